// The stone-ring board: rings of stones around a monument, each showing one
// of four positions; turning a ring one step turns the next ring one step the
// other way, and the board is solved when every ring shows the position of
// the symbol in the middle. Boards of 4, 5 and 6 rings in a row, each against
// a 300 s timer. This holds the ring records and their turn rule with its
// stone frames, the scramble that never hands over a solved board, the ring
// input, the timer, the win and the hand-over to the next board or location
// E, the flies and the bat, the start and the leave, the layout table and the
// resource ids of each board. The scene set-up (the board's trees, pictures
// and buttons) and the drawing grow here.
#pragma once

#include "game/GamesBase.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace Lume {
class ButtonWidget;
class Image;
class TTransformTree;
} // namespace Lume

class TWheelsBoard : public GamesBase {
public:
    static constexpr int kFirstRings = 4;
    static constexpr int kMostRings = 6;
    static constexpr int kStonesPerRing = 4;
    // Seconds to solve one board.
    static constexpr float kBoardTime = 300.0f;
    // One tick of the timer.
    static constexpr float kTickTime = 0.01f;
    // Seconds of one ring turn's animation.
    static constexpr float kTurnTime = 0.7f;
    // Seconds from a win to the next board, or to location E after the last.
    static constexpr float kNextBoardDelay = 5.0f;
    // Where the board and the symbol stand: the board at the screen's centre,
    // the symbol above the board's centre; the win particles are offset from it.
    static constexpr float kBoardX = 512.0f;
    static constexpr float kBoardY = 384.0f;
    static constexpr float kSymbolOffsetY = -106.0f;
    static constexpr float kWinParticleDX = 10.0f;
    static constexpr float kWinParticleDY = -20.0f;
    // Where the flies gather.
    static constexpr float kFliesX = 1084.0f;
    static constexpr float kFliesY = 350.0f;
    // The location the last board hands over to.
    static constexpr const char* kNextLocation = "TLocationE";
    // The frame's close button: it restarts the board while it is playable.
    static constexpr int kCloseButton = 10001;

    struct sRing {
        bool mbLastForward = true;
        int miNext = 0;
        int miBusy = 0;
        int miPositions = 4;
        int miPosition = 0;
        int miFrames = 4;
        int miFrame = 0;
    };

    // Ring centres relative to the board, one row per board of 4, 5 and 6 rings.
    struct sCentre {
        float x, y;
    };
    static const sCentre kLayout[3][kMostRings];

    // The first board: 4 rings of 4 stone strips each.
    explicit TWheelsBoard(Lume::LumeAppBase* app);
    ~TWheelsBoard() override;

    std::string GetTypeName() const override { return "TWheelsBoard"; }

    // A board starts: 300 s, out of play, ring buttons off; after the fade the
    // board start (StartBoard).
    void Start() override;
    // Fades out and leaves the screen stack; no callback, no statistics.
    void Leave() override;
    // Keys do nothing on this screen.
    void KeyDown(int key) override { (void)key; }
    // The base's arrival, the flies, the board's start and the first bat
    // 3 to 13 s later.
    void AddedToManager(Lume::WidgetManager* manager) override;

    // --- Decoration ---
    // The flies' effect at (1084, 350), drawn by the scene rather than the
    // particle manager; again after its lifetime, its longest particle life
    // and 3 to 18 s more.
    void SpawnFlies();
    // A bat across the screen; again 3 to 13 s after its flight.
    void FlyBat();
    const std::shared_ptr<Lume::TTransformTree>& GetFlies() const { return mFlies; }
    const std::shared_ptr<Lume::TTransformTree>& GetBat() const { return mBat; }

    // --- Resource ids (1-based rings and stones) ---
    static std::string MonumentImageId(int rings);
    static std::string SymbolImageId(int symbol);
    static std::string StoneImageId(int rings, int ring, int stone);
    static std::string ButtonOverImageId(int rings, int ring);
    static std::string WinParticleId(int symbol);
    // The centre of ring (0-based) on a board of rings; (0, 0) outside the table.
    static sCentre RingCentre(int rings, int ring);

    // --- The rings ---
    // The board's set-up; so far its rings: a new symbol and the solved ring
    // records (SetUpRings). The scene, the pictures and the buttons come here.
    void SetUpBoard();
    // After the start's fade: the set-up, and the board handed over scrambled.
    void StartBoard();
    // A new symbol (RandomInt of 4) and every ring of the board solved on it,
    // each turning the next one (the last ring turning ring 0).
    void SetUpRings();
    // One step of ring: forward to the position before (3 after 0), and the
    // next stone frame unless the last turn went backward; backward the other
    // way. Answers the animation time.
    float TurnRing(int ring, bool forward, bool instant);
    // Turns ring forward for a positive angle, else backward, and its next ring
    // the other way; refused (0) while either ring still turns. Not instant:
    // both rings are busy until their turn's animation ends.
    float RotateRing(int ring, float angle, bool instant);
    bool IsBoardSolved() const;
    // Stones x rings x 2 instant backward turns of runtime-random rings, never
    // the same ring twice in a row; AfterScramble follows on the next update.
    void ScrambleBoard();
    // Scrambles again while solved; otherwise the board is playable.
    void AfterScramble();
    void RefreshRingImages();
    // Every ring button, last ring first.
    void SetRingButtonsDisabled(bool disabled);
    void SetRingBusy(int ring, bool add);

    // Ring buttons 0 .. rings - 1: the left button turns forward, any other
    // backward; the close button restarts the board while it is playable.
    void ButtonDepress(int id, int button) override;
    // One tick of the timer while playable; at 0 or below the board starts
    // again (Start) with a new symbol and scramble.
    void CountDownTick();
    // The base's tick, the timer, a redraw, and the win of a solved board in play.
    void UpdateTick() override;
    // Only while playable: the symbol's win particle; the next, larger board
    // 5.0 s later; after the last board the sparkles, the fade, and 5.0 s
    // later this screen removed and location E pushed over it.
    void WinBoard();

    int GetRings() const { return miRings; }
    int GetStonesPerRing() const { return miStonesPerRing; }
    int GetSymbol() const { return miSymbol; }
    bool IsReady() const { return mbReady; }
    float GetTimeLeft() const { return mfTimeLeft; }
    const sRing& GetRing(int ring) const { return mRings[size_t(ring)]; }

protected:
    // Resets the timer and takes the board out of play, as a start does.
    void ResetTimer();

    int miRings = kFirstRings;
    int miStonesPerRing = kStonesPerRing;
    std::shared_ptr<Lume::TTransformTree> mSymbolTree;
    std::shared_ptr<Lume::TTransformTree> mFlies;
    // The flying bat's sprite while it flies.
    std::shared_ptr<Lume::TTransformTree> mBat;
    std::vector<std::shared_ptr<Lume::TTransformTree>> mvRingTrees;
    std::vector<std::vector<Lume::Image*>> mvRingImages;
    std::array<std::shared_ptr<Lume::ButtonWidget>, kMostRings> mRingButtons;
    int miSymbol = 0;
    std::array<sRing, kMostRings> mRings;
    bool mbReady = false;
    float mfTimeLeft = kBoardTime;
};

// The ring picks of one scramble: count draws of RandomInt(rings), each drawn
// again while it equals the one before.
std::vector<int> WheelsBoardScramblePicks(int rings, int count);
