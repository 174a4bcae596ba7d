// The labyrinth screen: a take-and-use game screen that owns the board
// (cLabLevel), builds its scene around it with the menu bar and a start
// button, turns pointer input into arrow placement, runs a four-step
// tutorial the first time, shows the route to the exit as a hint and, when
// the exit is reached with every key or the game is skipped, leaves for the
// screen that follows it (mNextScreen, set by the location that opens it).
// The board spawns its effects through the screen (ParticlesSpawner) and
// plays its looping sounds through the screen's tracked sounds.
//
// Everything runs on the main thread.
#pragma once

#include "game/ParticlesSpawner.h"
#include "game/TakeUseGamesBase.h"
#include "resources/ResourceGroups.h"

#include <functional>
#include <memory>
#include <string>

class ActiveObject;
class cLabLevel;

namespace Lume {
class ButtonEx;
class Image;
class Widget;
} // namespace Lume

class TLabirynth : public TakeUseGamesBase, public ParticlesSpawner {
public:
    static constexpr const char* kTypeName = "TLabirynth";
    static constexpr const char* kDefaultLevel = "properties\\MinigameInstances\\Labirynth\\1.bin";
    static constexpr const char* kGroup = "Labirynth";
    static constexpr const char* kLocalizedFile = "properties\\localized\\Labirynth.xml";
    static constexpr const char* kSceneFile = "properties\\SceneLabirynth.xml";
    static constexpr const char* kQuestionHints = "properties/QuestionHints/Labirynth.xml";
    // The not-enough-keys message is shown at most once in this many seconds
    // of application time.
    static constexpr float kKeysMessageInterval = 2.0f;
    // The end button's count-down once the tutorial is done.
    static constexpr float kEndButtonCountdown = 60.0f;
    // The first tutorial step comes this long after the set-up.
    static constexpr float kTutorialDelay = 0.1f;

    // The level file is the first sample level; the group "Labirynth" is
    // looked up, the default font taken and the sub-scene made current.
    explicit TLabirynth(Lume::LumeAppBase* app);
    ~TLabirynth() override;

    std::string GetTypeName() const override { return kTypeName; }
    // Takes effect at the next set-up.
    void SetLevelFile(const std::string& path) { msLevelFile = path; }
    const std::string& GetLevelFile() const { return msLevelFile; }

    // --- ParticlesSpawner ---
    // The named effect at (x, y), managed by this screen's particle manager.
    std::shared_ptr<Pfx::pfxParticleSystem> SpawnParticleAt(const std::string& name, float x,
                                                            float y) override;

    // --- Life cycle ---
    // The base's arrival, the fader, the start and the group's load.
    void AddedToManager(Lume::WidgetManager* manager) override;
    // Stops the board's looping sounds, then the base.
    void RemovedFromManager(Lume::WidgetManager* manager) override;
    // Fade, reset, and the set-up once the fade is over.
    void Start() override;
    // The leave: after the fade the next screen (after a win or a skip), the
    // removal and the statistics; mOnLeave at once.
    void Leave() override;
    // The finish callback, the character stopped, the leave as skipped.
    void SkipGame() override;
    // The scene, the board and its callbacks, the bar, the tutorial or the
    // count-down, and the start button. Stops after logging when the tile set
    // is missing.
    void SetUpScene();
    // The start button: the character starts; the button takes no click until
    // the board's walk back is over (EnableStartButton).
    void StartRun();
    void EnableStartButton();

    // --- Updates, drawing and input ---
    // The base's tick; then, unless paused, the board's hover and update.
    void UpdateTick() override;
    void Draw(Lume::Graphics* g) override;
    void MouseDown(int x, int y, int button, int clicks) override;
    // The board's click unless the tutorial locks it, then the base.
    void MouseUpAt(int x, int y) override;
    void OnStepFinished() override {}

    // The board's exit: with every key the game is won; with keys left the
    // message comes at most once every kKeysMessageInterval seconds.
    void OnExitReached(bool allKeys);

    // --- Hint ---
    // The arrow effect from the character to the exit; true in every case.
    bool ShowHintNow() override;
    bool ChooseHint() override;

    // --- Tutorial ---
    void TutorialStep1();
    void TutorialStep2();
    void TutorialStep3();
    void TutorialStep4();
    void TutorialEnd();

    // The application time of the last not-enough-keys message, one value for
    // the whole process (0 at start); tests set it back.
    static float sfLastKeysMessageTime;

    const std::shared_ptr<cLabLevel>& GetLevel() const { return mLevel; }
    const std::shared_ptr<Lume::ButtonEx>& GetStartButton() const { return mStartButton; }
    const std::shared_ptr<ActiveObject>& GetArrowTutorialPoint() const { return mArrowTutorialPoint; }
    Scene* GetLabScene() const { return mSubGame.mScene.get(); }
    bool IsFinished() const { return mbFinished; }
    bool IsSkipped() const { return mbSkipped; }
    bool IsTutorialLocked() const { return mbTutorialLock; }

    // Set by the opening location: the screen pushed after a win or a skip.
    std::shared_ptr<Lume::Widget> mNextScreen;
    // Nothing in the game assigns them; called when set.
    std::function<void()> mOnFinish;
    std::function<void()> mOnLeave;

protected:
    sSubGame mSubGame;
    std::shared_ptr<Lume::ButtonEx> mStartButton;
    std::shared_ptr<ActiveObject> mArrowTutorialPoint;
    std::string msLevelFile = kDefaultLevel;
    Lume::ResourceGroupRef mGroup;
    Lume::Image* mpTilesetImage = nullptr;
    Lume::Image* mpRockImage = nullptr;
    std::shared_ptr<cLabLevel> mLevel;
    bool mbRightButton = false;
    bool mbMousePressed = false;
    bool mbFinished = false;
    bool mbSkipped = false;
    bool mbFirstActivation = false;
    bool mbTutorialLock = false;
    // A leave has started: no second leave (a skip or a win in its fade).
    bool mbLeaving = false;
};
