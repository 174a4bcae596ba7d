// The stone-ring board: rings of stones around a monument, each showing one
// of four positions; turning a ring one step turns the next ring one step the
// other way, and the board is solved when every ring shows the position of
// the symbol in the middle. Boards of 4, 5 and 6 rings in a row, each against
// a 300 s timer. This holds the ring records and their turn rule with its
// stone frames, the scramble that never hands over a solved board, the ring
// input, the timer, the win and the hand-over to the next board or location
// E, the flies and the bat, the start and the leave, the layout table and the
// resource ids of each board, the scene set-up (the board's trees, pictures
// and buttons) and the drawing. Nothing in the game opens this screen.
#pragma once

#include "game/GamesBase.h"
#include "resources/ResourceGroups.h"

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
    // Location D's group, texts and the board's scene.
    static constexpr const char* kGroup = "MacroDGame";
    static constexpr const char* kLocalizedFile = "properties\\localized\\D.xml";
    static constexpr const char* kSceneFile = "properties\\SceneWheels.xml";
    // The start hint ("LocationStartHint") is shown with ShowMessage(text, 10.0).
    static constexpr float kStartHintTime = 10.0f;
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

    // The first board: 4 rings of 4 stone strips each; the handle of the
    // group "MacroDGame", queued when the screen is added.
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
    // The base's arrival, the flies, the board's start, the first bat 3 to
    // 13 s later and the group's load.
    void AddedToManager(Lume::WidgetManager* manager) override;
    // The bat in its place, the scene, the overlays, then the particles.
    void Draw(Lume::Graphics* g) override;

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
    // The board's set-up: D's texts, the scene with the bar, the board and
    // the flies in place, the monument, a new symbol with the rings solved on
    // it (SetUpRings), the symbol, the ring pictures and buttons, and the
    // start hint for 10 s.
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
    const std::shared_ptr<Scene>& GetBoardScene() const { return mBoardScene; }
    const std::shared_ptr<Lume::TTransformTree>& GetBoard() const { return mBoard; }
    const std::shared_ptr<Lume::TTransformTree>& GetSymbolTree() const { return mSymbolTree; }
    const std::shared_ptr<Lume::TTransformTree>& GetRingTree(int ring) const
    {
        return mvRingTrees[size_t(ring)];
    }
    // The ring's button; null before the set-up or outside the board.
    Lume::ButtonWidget* GetRingButton(int ring) const;
    const Lume::ResourceGroupRef& GetGroup() const { return mGroup; }

protected:
    // The press being answered came from another of this screen's buttons
    // with the ring's id (the base's blockers and overlay buttons use id 0).
    bool PressedElsewhere(int id) const;
    // Resets the timer and takes the board out of play, as a start does.
    void ResetTimer();

    // The named image of the loaded resources; null when it is missing.
    Lume::Image* BoardImage(const std::string& id) const;

    Lume::ResourceGroupRef mGroup;
    int miRings = kFirstRings;
    int miStonesPerRing = kStonesPerRing;
    // The board's scene; the base's current scene points at it.
    std::shared_ptr<Scene> mBoardScene;
    // Placed at "_root.Wheels": the monument, the symbol, the rings and their buttons.
    std::shared_ptr<Lume::TTransformTree> mBoard;
    std::array<std::shared_ptr<Lume::TTransformTree>, kMostRings> mButtonTrees;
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
