// The stalactite melody: eight stalactites hang over water; the game plays a
// melody by striking them one after the other and the player strikes them in
// the same order. Three melodies in turn; after each one repeated the water
// sinks and the location is told, after the third the game is won.
//
// H1OrderGame.cpp holds the melody text, the strikes, the demonstration, the
// player's strikes, the completed melody, the skip, the leave and the screen
// operations with the custom cursor; H1OrderSetUp.cpp the scene set-up, the
// first-time tutorial and the hint. Main thread only.
#pragma once

#include "game/TakeUseGamesBase.h"
#include "resources/ResourceGroups.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class ActiveObject;

namespace Lume {
class Image;
}

class TH1OrderGame : public TakeUseGamesBase {
public:
    static constexpr const char* kTypeName = "TH1OrderGame";
    static constexpr const char* kGroupName = "MacroHGame";
    static constexpr const char* kSceneFile = "properties\\SceneH_Order.xml";
    static constexpr const char* kLocalizedFile = "properties\\localized\\Order.xml";
    static constexpr const char* kQuestionHints = "properties/QuestionHints/Order.xml";
    static constexpr const char* kProgressKey = "H1Order";
    static constexpr const char* kCursorImageId = "IMAGE_ORDER_MG_MACHETE_CURSOR";
    static constexpr const wchar_t* kDefaultMelody = L"0:1.5   2:0.5   1:1   3:0.8   2:0.5   5:1.5   7:1";
    static constexpr int kStalactiteCount = 8;
    static constexpr int kMelodyCount = 3;
    // The application cursor that shows the machete.
    static constexpr int kCursorIndex = 15;
    // The buttons of the stalactites' objects: their depress is taken here.
    static constexpr int kFirstStalactiteButton = 1000;
    static constexpr int kLastStalactiteButton = 1009;
    // A demonstration's first note comes this long after it is started.
    static constexpr float kDemoDelay = 2.0f;
    // The bar's end button is offered this long after the tutorial.
    static constexpr float kEndButtonCountdown = 60.0f;
    // The water clip sinks this long, starting this long after the melody.
    static constexpr float kWaterTime = 0.5f;
    static constexpr float kWaterDelay = 0.5f;
    static constexpr float kWaterBaseSpeed = 200.0f;
    static constexpr float kWaterSpeedStep = 10.0f;
    // After the last melody: the finish sound, then the leave.
    static constexpr float kFinishSoundDelay = 0.5f;
    static constexpr float kWinLeaveDelay = 2.0f;
    // The tutorial's first step after the set-up.
    static constexpr float kTutorialDelay = 0.1f;

    // Defaults of the scene values.
    static constexpr float kDefaultOscSpeed = 100.0f;
    static constexpr float kDefaultOscScale = 5.0f;
    static constexpr float kDefaultOscDamping = 0.05f;
    static constexpr float kDefaultDipSpeed = 50.0f;
    static constexpr float kDefaultDipTime = 1.0f;
    static constexpr float kDefaultWaterLevel = 400.0f;

    // (stalactite index 0..7, seconds of the pause after it)
    using Note = std::pair<std::int32_t, float>;
    using Melody = std::vector<Note>;

    // The melody text: tokens split at runs of spaces; the decimal index
    // before the first colon and the decimal duration after it. A token
    // without a colon is skipped; one whose numbers do not read, or whose
    // index lies outside 0..7, is dropped with a log line naming the token.
    static Melody ParseMelody(const std::wstring& text);

    // With an active profile the melodies left are read from "H1Order"
    // (default 3); a stored value outside 0..3 is clamped with a log line.
    explicit TH1OrderGame(Lume::LumeAppBase* app);
    // Clears the application's cursor image 15.
    ~TH1OrderGame() override;

    std::string GetTypeName() const override { return kTypeName; }

    // --- Screen operations ---
    // The base's arrival, the fader in front, Start, then the group queued.
    void AddedToManager(Lume::WidgetManager* manager) override;
    // The base's removal, the standard cursor, the melodies left stored.
    void RemovedFromManager(Lume::WidgetManager* manager) override;
    // The base's tick, a redraw, then the cursor: image 15 given again when
    // it was taken away; cursor 0 while the bar wants the standard pointer or
    // custom cursors are off, else 15.
    void UpdateTick() override;
    void Draw(Lume::Graphics* g) override;
    // The take-and-use reset; the scene is forgotten until the next set-up.
    void Reset() override;
    // The fade, the reset, then SetUpScene once the fade is over.
    void Start() override;
    // The fade, then the stage end and statistics flag (won when no melody
    // is left) and the leave.
    void Leave() override;
    // The callback with every value from the melodies left down to 0, then
    // the leave; the melodies left are kept.
    void SkipGame() override;
    void OnStepFinished() override {}
    // Refused (false) while busy; else the notes not yet struck demonstrated
    // after 2.0 s, the input kept.
    bool ChooseHint() override;
    void OnButtonEvent(int id) override { (void)id; }
    // The stalactites' buttons are taken here; every other id goes to the base.
    void ButtonDepress(int id, int button) override;

    // --- New operations ---
    virtual void SetUpScene();
    // The bar's end-button count-down of 60 s.
    virtual void StartEndButtonTimer();

    void SetFinishCallback(std::function<void(int)> callback) { mOnStageDone = std::move(callback); }

    // The melody of the melodies left: the first with three, the third with one.
    const Melody& CurrentMelody() const;
    // The waver, sound, dip and effect of one strike.
    void StrikeStalactite(int index, bool good);
    // Every stalactite swings, then the recorded melody plays.
    void PlayIntro();
    // The current melody demonstrated from its start after 2.0 s; busy until its end.
    void StartMelody(bool clearInput);
    void PlayNextNote();
    // The click handler of stalactite index (0..7).
    void OnStalactiteClick(ActiveObject& object, int index);
    void CompleteMelody();

    // --- Tutorial (H1OrderSetUp.cpp) ---
    void TutorialStep1();
    void TutorialStep2();
    void TutorialStep3();
    void TutorialStep4();
    void TutorialEnd();

    // The stalactite's object button; null before the set-up.
    Lume::Widget* StalactiteButton(int index) const;

    // --- Members ---
    std::array<std::shared_ptr<ActiveObject>, kStalactiteCount> mvStalactites;
    Lume::ResourceGroupRef mGroup;
    sSubGame mSubGame;
    std::vector<std::int32_t> mvInput;
    std::function<void(int)> mOnStageDone;
    Lume::Image* mpCursorImage = nullptr;
    std::int32_t miMelodiesLeft = kMelodyCount;
    // The stage the last set-up reported: 4 - the melodies left.
    std::int32_t miStageReported = 0;
    float mfOscSpeed = kDefaultOscSpeed;
    float mfOscScale = kDefaultOscScale;
    float mfOscDamping = kDefaultOscDamping;
    bool mbBusy = false;
    bool mbStarted = false;
    bool mbTutorialDue = true;
    Melody mvMelody;
    Melody mvPlayQueue;
    std::array<Melody, kMelodyCount> mvSequences;
    std::function<void()> mOnDemoEnd;
};
