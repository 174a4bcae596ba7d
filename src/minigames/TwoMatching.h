// The pair-matching puzzle screen: each level shows a group of pictures and
// the player finds the two that are equal. This holds what the model
// (TwoMatchingModel.h) needs of the screen: the level set and its saved
// level, the loading of the level set into a new model, the step after a
// correct pair, and the reports and points the model hands over. The
// screen's own set-up, board effects, tutorial, hint and leave grow here.
#pragma once

#include "game/TakeUseGamesBase.h"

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

    // Reads the saved level of the set from the active profile; a value below
    // 0 (the profile is a file the player can edit) is taken as 0.
    TwoMatchingMinigame(Lume::LumeAppBase* app, const std::string& levelSet);
    ~TwoMatchingMinigame() override;

    std::string GetTypeName() const override { return kTypeName; }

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
    // The dust between levels; the board effects come with the screen's
    // effects and draw nothing yet.
    virtual void SpawnDust() {}

    const std::shared_ptr<TwoMatchingGame>& GetGame() const { return mGame; }
    const std::string& GetLevelSet() const { return msLevelSet; }
    int GetSavedLevel() const { return miSavedLevel; }
    const std::shared_ptr<Scene>& GetScene() const { return mScene; }

protected:
    std::string msLevelSet;
    std::shared_ptr<Scene> mScene;
    std::shared_ptr<TwoMatchingGame> mGame;
    std::function<void(bool)> mFinishCallback;
    int miSavedLevel = 0;
};
