// The pair-matching puzzle screen: each level shows a group of pictures and
// the player finds the two that are equal. The screen keeps the level set and
// its saved level, loads its scene and the level set into the model
// (TwoMatchingModel.h) at its first set-up and rebuilds only the current
// board when it is shown again, passes the element clicks to the model, runs
// the four-step tutorial, the hint and the reports and points, and finishes,
// is skipped and leaves on the minigame frame (MinigameFrame.h).
#pragma once

#include "game/TakeUseGamesBase.h"
#include "resources/ResourceGroups.h"

#include <functional>
#include <memory>
#include <string>

class Scene;

class TwoMatchingMinigame : public TakeUseGamesBase {
public:
    class TwoMatchingGame;

    // The tutorial's entry in the profile's completed list, the class name and
    // the tail of the profile key.
    static constexpr const char* kTypeName = "TwoMatchingMinigame";
    static constexpr const char* kSceneFile = "properties\\SceneTwoMatchingMinigame.xml";
    static constexpr const char* kQuestionHints = "properties/QuestionHints/Matching.xml";
    // The bar offers its end button this long after its minigame mode.
    static constexpr float kEndButtonCountdown = 60.0f;
    // The leave follows the finish after this long.
    static constexpr float kLeaveDelay = 2.0f;
    // The tutorial's steps run from 0 to kLastTutorialStep.
    static constexpr int kLastTutorialStep = 4;

    // Reads the saved level of the set from the active profile; a value below
    // 0 (the profile is a file the player can edit) is taken as 0.
    TwoMatchingMinigame(Lume::LumeAppBase* app, const std::string& levelSet);
    ~TwoMatchingMinigame() override;

    std::string GetTypeName() const override { return kTypeName; }

    // --- Screen operations ---
    // The base's arrival, then Start, then the group queued for loading.
    void AddedToManager(Lume::WidgetManager* manager) override;
    // The base's removal, the bar back to mode 0, then the current level
    // saved under the set's key (with a profile and a model).
    void RemovedFromManager(Lume::WidgetManager* manager) override;
    void UpdateTick() override;
    // Nothing until the scene has its root; then the scene, the particles,
    // the overlays and the base's drawing.
    void Draw(Lume::Graphics* g) override;
    // The base's reset, then Start again.
    void Reset() override;
    // The fade, then SetUpScene once it is over.
    void Start() override;
    // The leave fade, then the stage end and the statistics flag (both "on
    // the last level" as it stands when the leave starts; false before the
    // first set-up) and the frame's end of a minigame leave.
    void Leave() override;
    // Dust, then Finish; the level is not advanced, so the saved level is the
    // one skipped.
    void SkipGame() override;
    // A trail from the first to the second picture of the lowest equal pair;
    // false (the bar does not charge the hint) without a model or a pair.
    bool ShowHintNow() override;
    // The tutorial from its first step, when the profile has not completed it.
    void ShowStartHint() override;
    // Element buttons reach the model.
    void OnButtonEvent(int id) override;

    // First entry: the scene, the bar, the levels and the saved level's board;
    // later entries rebuild only the current board. Then the bar's minigame
    // mode, its question hints and its restart control, and the tutorial.
    void SetUpScene();
    // All levels done (or skipped): the end button away, the restart control
    // off, the finish callback with true, the finish sound, and the leave
    // kLeaveDelay later.
    void Finish();

    // --- Tutorial ---
    // One step, 0 .. kLastTutorialStep: the first text; the arrow on the
    // pair's first picture; on its second; the last text; then the name
    // completed, the end button offered and the level continued.
    void ShowTutorialStep(int step);
    void StartTutorialIfNew();
    // The bar's end-button count-down, when the tutorial is completed.
    void OfferEndButton();

    // "properties\\MinigameInstances\\TwoMatchingLevels\\<set>.xml".
    static std::string LevelSetPath(const std::string& levelSet);
    // The profile key of the set, e.g. "SecondTwoMatchingMinigame".
    std::string ProgressKey() const { return msLevelSet + kTypeName; }

    void SetFinishCallback(std::function<void(bool)> callback) { mFinishCallback = std::move(callback); }

    // Reads the level set (a scene file) into a new model that replaces the
    // old one, starting at the saved level, and puts the model's game clip
    // under "_root.Board" of the current scene. A file that does not load or
    // has no "_root.Board" is logged and leaves a model without levels; the
    // result is then false.
    bool LoadLevels(const std::string& path);
    // The step 2.0 s after a correct pair: with the tutorial completed, the
    // level-change dust and the next level 3.0 s later; otherwise nothing.
    void ContinueAfterMatch();

    // What the model reports; each does something only when the tutorial is
    // completed. Virtual so that the screen's tests can watch them.
    // A pair judged: a move report, and the points of a correct pair.
    virtual void ReportMatch(bool correct);
    virtual void ReportLevelStart(int level);
    // A level's pair found: a stage end, or on the last level the bar's end
    // button hidden (its own flag kept).
    virtual void ReportLevelDone();
    // The dust between levels and on a skip: seven clouds over the board and
    // their sound (TwoMatchingEffects.cpp).
    virtual void SpawnDust();

    const std::shared_ptr<TwoMatchingGame>& GetGame() const { return mGame; }
    const std::string& GetLevelSet() const { return msLevelSet; }
    int GetSavedLevel() const { return miSavedLevel; }
    const std::shared_ptr<Scene>& GetScene() const { return mScene; }

protected:
    Lume::ResourceGroupRef mGroup;
    std::string msLevelSet;
    sSubGame mSubGame;
    std::shared_ptr<Scene> mScene;
    std::shared_ptr<TwoMatchingGame> mGame;
    std::function<void(bool)> mFinishCallback;
    int miSavedLevel = 0;
};
