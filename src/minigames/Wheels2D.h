// The wheel puzzle of locations D and K: wheels at the ends of the table's
// arms, each linked to another wheel that turns with it, solved when every
// wheel in play shows the stage's target. Stages of 4 .. "MaxWheels" wheels;
// after each one more arm swings in and the target moves on. This holds the
// screen (set-up from "properties\\SceneWheels2D.xml", clicks, stages, reset,
// finish, leave, tutorial), the puzzle's model (wheels, links, turn rule,
// scramble, target and colour, settings, stored progress), the hint's search
// (Wheels2DHint.h) and the table's angles and animation (Wheels2DTable.cpp).
#pragma once

#include "game/TakeUseGamesBase.h"

#include <array>
#include <memory>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class ActiveObject;
class ClipBase;
class Scene;
class TCommand;

namespace Lume {
class TImageExRenderable;
}

class TMinigameWheels2D : public TakeUseGamesBase {
public:
    // Wheels of the first stage.
    static constexpr int kFirstWheels = 4;
    // The hint's state holds seven wheels, and the scene has that many arms.
    static constexpr int kMostWheels = 7;
    static constexpr int kOrientations = 4;

    // The settings' defaults, taken when the scene lacks a value or holds a bad one.
    static constexpr int kDefaultMaxWheels = 5;
    static constexpr float kDefaultRotationTime = 0.5f;
    static constexpr float kDefaultNextStageTime = 1.0f;
    static constexpr int kDefaultComplexity = 3;
    static constexpr float kDefaultResetTime = 1.0f;
    // The shortest and longest time a setting may give.
    static constexpr float kShortestTime = 0.01f;
    static constexpr float kLongestTime = 60.0f;
    // The most turns a scramble may take.
    static constexpr int kMostComplexity = 1000;
    // The hint arrows' speed (pixels a second) and full turns.
    static constexpr float kHintArrowSpeed = 200.0f;
    static constexpr float kHintArrowTurns = 3.0f;
    // Location K's background: its fires and lava blows; a blow comes again
    // after 1 s plus up to this spread.
    static constexpr int kFires = 12;
    static constexpr int kLavaBlows = 4;
    static constexpr float kLavaBlowSpread = 3.0f;

    // Target colours (packed ARGB) of targets 0 .. 3; they tint the good glows.
    static constexpr uint32_t kTargetColors[kOrientations] = {0xFFFCD25A, 0xFFDC00EF, 0xFF21FAF2, 0xFF8AE106};

    // prefix is the opening location's letter ("D" or "K"); with an active
    // profile the stored stage is read (not yet checked against "MaxWheels":
    // ClampSavedWheels does that once the settings are read).
    TMinigameWheels2D(Lume::LumeAppBase* app, const std::string& prefix);
    ~TMinigameWheels2D() override;

    std::string GetTypeName() const override { return "TMinigameWheels2D"; }

    // --- The screen ---
    // Added: the frame's arrival, the fader, then the start (no group: the
    // opening location holds and loads "WheelsMinigame2D").
    void AddedToManager(Lume::WidgetManager* manager) override;
    // Removed: pending commands and the turn loops stop; the stage reached is
    // written to the profile.
    void RemovedFromManager(Lume::WidgetManager* manager) override;
    void UpdateTick() override;
    void Draw(Lume::Graphics* g) override;
    // The commands cleared, the frame's reset, and SetUpScene behind the fade.
    void Start() override;
    // The location called back (exit with the stages solved, or won), then
    // the frame's leave.
    void Leave() override;
    // Finish without solving the stage on screen.
    void SkipGame() override;

    // The scene set-up: scene, settings, arms' wheel buttons, reset button,
    // the replay of the stored stages, links, scramble, bar, sound, tutorial.
    void SetUpScene();
    void OnWheelClicked(ActiveObject& object);
    void OnWheelRightClicked(ActiveObject& object);
    void OnStageSolved(bool instant, bool report);
    void StartNextStage(bool instant, bool report);
    void OnResetClicked(ActiveObject& object);
    // Finish sound, finished, the leave 2.0 s later.
    void Finish();
    void EnableInput();
    void DisableInput();
    // With the tutorial completed, the bar's end button counts down 3 s.
    void OfferEndButton();
    // The tutorial's steps 0 .. 3; nothing once the profile completed it.
    void RunTutorialStep(int step);

    // --- The table ---
    // The background of the opening location; with "K" the four lava blows start.
    void SetUpBackground();
    // Lava blow (1 .. 4) fired, and again 1 to 4 s later.
    virtual void FireLavaBlow(int blow);
    // Every wheel in play turned the short way to its orientation over time.
    void TurnWheelsToOrientation(float time);
    // The reset whirl: full turns of every wheel in play within time.
    void SpinWheels(float time);
    // The arms of the wheels in play moved to their places (at once when
    // instant, else over NextStageTime), the new wheel shown; input returns
    // at the end.
    void LayOutArms(bool instant, int wheels);
    // The arm's wheel (1-based) faded in; when not instant with its spawn
    // effect and sound.
    void ShowWheel(int arm, bool instant);
    // The dust under the moving arms' wheels, 1 .. arms, started; all stopped.
    void StartDust(int arms);
    void StopDust();
    // The wheel buttons moved onto their wheels.
    void SyncWheelButtons();
    // The good glow shown, in the target's colour, on every wheel at the target.
    void UpdateGoodGlows(bool animate);
    void FadeOutGoodGlows();

    // The wheel buttons (arm 1 first) and the reset button; empty before the set-up.
    const std::vector<std::shared_ptr<ActiveObject>>& GetWheelButtons() const { return mvWheelButtons; }
    const std::shared_ptr<ActiveObject>& GetResetButton() const { return mResetButton; }
    bool IsFinished() const { return mbFinished; }

    void SetFinishCallback(std::function<void()> onWon) { mOnWon = std::move(onWon); }
    void SetExitCallback(std::function<void(int)> onExit) { mOnExit = std::move(onExit); }

    // The profile key of the stage reached: prefix + "TMinigameWheels2D_LAST_WHEELS_NR".
    std::string ProfileKey() const { return msPrefix + "TMinigameWheels2D_LAST_WHEELS_NR"; }

    // --- The settings ---
    // "MaxWheels", "WheelsRotationTime", "NextStageTime", "Complexity" and
    // "ResetTime" from the scene's variables. A missing or malformed value
    // takes its default with a log line; "MaxWheels" is held to 4 .. 7,
    // "Complexity" to at least 1 and the times to at least 0.01 s.
    void ReadSettings(const Scene& scene);
    // The stored stage held to 4 .. miMaxWheels, with a log line when it was outside.
    void ClampSavedWheels();

    // --- The rules ---
    // Turns wheel (0-based) and its linked wheel a quarter turn, forward
    // (+1) or backward (-1), orientations wrapping 3 <-> 0. With animate
    // both wheels' clips turn a quarter over the rotation time, with the sounds.
    void RotateWheel(bool forward, int wheel, bool animate);
    // Every wheel in play shows the target.
    bool IsSolved() const;
    // New links: 0 .. miWheels - 1 shuffled with the runtime's shuffle until
    // no wheel links itself and no two wheels link each other.
    void BuildLinks();
    // From the solved position, count backward turns of runtime-random
    // wheels, repeated on top while the wheels come out solved.
    void Scramble(int count);
    // The target moves on by one (3 wraps to 0) and takes its colour.
    void AdvanceTarget();
    void SetTargetColor();

    // --- The hint ---
    // The wheels (0-based) of the forward turns from the current position to
    // the target, in playing order; empty when solved or when none was found.
    std::vector<uint8_t> FindHintMovesNow() const;
    // The hint button: the first one to four turns of the found path as
    // arrows, one a second, and the hint sound; false (nothing shown, no
    // sound) when the wheels are solved or no path was found.
    bool ChooseHint() override;
    // An arrow circling wheel (1-based) on the circle of the order-th turn.
    virtual void ShowHintArrow(int wheel, int order);

    int GetWheels() const { return miWheels; }
    int GetSavedWheels() const { return miSavedWheels; }
    int GetTarget() const { return miTarget; }
    uint32_t GetTargetColor() const { return miTargetColor; }
    int GetMaxWheels() const { return miMaxWheels; }
    float GetRotationTime() const { return mfRotationTime; }
    float GetNextStageTime() const { return mfNextStageTime; }
    int GetComplexity() const { return miComplexity; }
    float GetResetTime() const { return mfResetTime; }
    const std::vector<int>& GetOrientations() const { return mviOrientation; }
    const std::vector<int>& GetLinks() const { return mviLink; }
    const std::string& GetPrefix() const { return msPrefix; }

protected:
    // A quarter turn of wheel (0-based) by sense over the rotation time.
    void AnimateWheelTurn(int wheel, int sense);
    // The wheel's clip, "_root.Table.Arm<wheel + 1>.Wheel"; null when missing.
    std::shared_ptr<ClipBase> WheelClip(int wheel) const;
    std::shared_ptr<ClipBase> FindClip(const std::string& path) const;
    // The wheel's (0-based) glow fades to shown or hidden over 1.0 s, its
    // visible flag following at 0.95 s; a change still running on that glow
    // is dropped first, so an earlier fade cannot hide a glow shown since.
    void QueueGoodGlowChange(int wheel, const std::shared_ptr<Lume::TImageExRenderable>& image, bool show);

    sSubGame mSubGame;
    std::vector<std::shared_ptr<ActiveObject>> mvWheelButtons;
    std::shared_ptr<ActiveObject> mResetButton;
    std::vector<int> mviOrientation;
    std::vector<int> mviLink;
    int miWheels = kFirstWheels;
    int miSavedWheels = kFirstWheels;
    int miTarget = 1;
    uint32_t miTargetColor = 0;
    bool mbForward = true;
    bool mbFinished = false;
    bool mbStartSoundPlayed = false;
    std::string msPrefix;
    int miMaxWheels = kDefaultMaxWheels;
    float mfRotationTime = kDefaultRotationTime;
    float mfNextStageTime = kDefaultNextStageTime;
    int miComplexity = kDefaultComplexity;
    float mfResetTime = kDefaultResetTime;
    std::function<void()> mOnWon;
    std::function<void(int)> mOnExit;
    // Per wheel, the fade and the visible-flag step of its glow's last change.
    std::array<std::array<std::shared_ptr<TCommand>, 2>, kMostWheels> mGoodGlowCommands;
};

// --- The table's angles, in degrees ---
// A transform's turn angle is its negated rotation, plus 360 once when that
// is negative; setting a rotation of a gives a turn angle of a.

// The turn angle of a transform whose rotation is rotation.
float Wheels2DTurnAngle(float rotation);
// Where a wheel stands when it shows orientation (0 .. 3): (o + 0.5) * 90.
float Wheels2DOrientationAngle(int orientation);
// Where arm (1-based) stands with wheels in play: 360 / wheels * (arm - 0.5).
float Wheels2DArmAngle(int arm, int wheels);
// The turn from current to target the short way round: a difference of more
// than 180 degrees goes the other way.
float Wheels2DShortestTurn(float current, float target);
// The turn of an arm standing at current to its place with wheels in play;
// never positive, as the arms close up towards smaller angles.
float Wheels2DArmTurn(float current, int arm, int wheels);
// The delays of the reset whirl's full turns for one wheel: 0, 0.1, 0.2 ...
// (accumulated in steps of 0.1) while not past half the reset time; none for
// a negative time. A time past TMinigameWheels2D::kLongestTime counts as that.
std::vector<float> Wheels2DSpinDelays(float resetTime);
