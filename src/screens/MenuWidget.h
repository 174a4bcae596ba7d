// The in-game menu bar of every game screen: scene content drawing its own
// scene ("properties\\Menu.xml"), with invisible buttons laid over the drawn
// parts, the pause menu and its YES/NO question, the bar's modes, the timer
// bar, the hint compass, the notebook icon and the trophy pop-up.
//
// The operations are split over several files: MenuWidget.cpp (construction,
// layout, buttons, drawing), MenuWidgetPause.cpp (the pause menu, YES/NO and
// opening screens), MenuWidgetInput.cpp (input, the tick, saved state),
// MenuWidgetModes.cpp (modes, the pause count, the tooltip),
// MenuWidgetExtras.cpp (the compass and question hints), MenuWidgetTimer.cpp
// (timer bar, end and restart buttons) and MenuWidgetNotes.cpp (notebook icon
// and trophy pop-up).
#pragma once

#include "game/MenuInterface.h"
#include "game/SceneControlHelper.h"

#include <boost/serialization/base_object.hpp>
#include <boost/serialization/export.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class ClipBase;
class cQuestionScreen;
class GamesBase;
class Hint;
class Scene;
class TCommand;

namespace Lume {
class ButtonEx;
class TFaderInf;
class Widget;
} // namespace Lume

class TMenuWidget : public TMenuIntereface, public SceneControlHelper {
public:
    using ButtonRef = std::shared_ptr<Lume::ButtonEx>;

    // The menu bar's scene file.
    static constexpr const char* kSceneFile = "properties\\Menu.xml";
    // The window the catchers cover.
    static constexpr int kCatcherWidth = 1024;
    static constexpr int kCatcherHeight = 768;
    // The tooltip box is drawn this far from the cursor.
    static constexpr int kTooltipOffsetX = 10;
    static constexpr int kTooltipOffsetY = -10;
    // Seconds a tooltip stays up.
    static constexpr int kTooltipSeconds = 20;
    // The ticks between two catch-up steps of the points shown.
    static constexpr int kPointsCatchUpTicks = 10;
    // Per update tick.
    static constexpr float kTickSeconds = 0.01f;
    // The screens opened by the bar are pushed this long after the fade has covered.
    static constexpr float kInputBlockExtra = 0.1f;
    // The escape key.
    static constexpr int kEscapeKey = 27;

    // The bar of the game screen: sets the owner's button font and fade image
    // and creates the tooltip box.
    explicit TMenuWidget(GamesBase* owner);
    // For loading: the owner is the current game screen.
    TMenuWidget();
    ~TMenuWidget() override;
    TMenuWidget(const TMenuWidget&) = delete;
    TMenuWidget& operator=(const TMenuWidget&) = delete;

    // --- Scene content ---
    // The menu scene, then the tooltip next to the cursor; nothing without an owner.
    void Draw(Lume::Graphics* g, const Lume::LumeTransform2D& m) override;

    // --- Modes (MenuWidgetModes.cpp) ---
    void SetTimerBarEnabled(bool enabled) override;
    void SetMode(int mode) override;
    void ChangeMode(int mode, Callback onDone) override;
    int GetMode() const override;
    void HideModeClips();
    // The mode's bar shown, its pictures made ready for the next frame's drawing.
    void ShowModeBar(char letter);
    // The named image renderable of the menu scene shown and its cell animation restarted.
    void PlayClipAnimation(const std::string& name);
    void FinishModeChange();
    // The new pause count.
    int PauseTimer() override;
    void ResumeTimer() override;
    bool IsTimerPaused() const override;
    // The text for 20 s (unless empty) and the hover sound in every case.
    void ShowTooltip(const std::wstring& text);
    // The mode's letter in clip names: 'I', 'E', 'S'; a space for any other.
    static char ModeLetter(int mode);

    // --- Timer bar and end button (MenuWidgetTimer.cpp) ---
    void StartTimer(Callback onTimeOut, float limit = 60.0f) override;
    // False while filling or outside mode 2.
    bool RefillTimer() override;
    void SetProgress(float progress) override;
    void RefreshProgress() override;
    float GetTimeLeft() const override;
    void SetShowEndButtonWhenEmpty(bool show) override;
    void SetEndButtonSkip(bool skip) override;
    void ShowMinigameEndButton();
    void HideMinigameEndButton(bool keepOutFlag = false) override;
    void SetRestartVisible(bool visible) override;
    void OnEndClicked();
    void OnRestartClicked();
    void OnTimerRunOut();
    // The timer's part of UpdateTick.
    void TimerStep();
    float GetDisplayedFill() const { return mDisplayedFill; }
    float GetTimeLimit() const { return mTimeLimit; }
    bool IsFilling() const { return mFilling; }
    bool IsDraining() const { return mDraining; }
    bool IsEndButtonOut() const { return mEndButtonOut; }
    bool IsEndButtonUsed() const { return mEndButtonUsed; }
    const Callback& GetTimeoutCallback() const { return mTimeoutCallback; }

    // --- Hint compass and question hints (MenuWidgetExtras.cpp) ---
    void OnHintClicked();
    void OnLocationHint() override;
    void ResetHint() override;
    void ShowCompassReady();
    void ShowCompassRecharging();
    void SpinWheels(int group, float factor);
    void ShowHoleParticles(float x, float y, bool show) override;
    void LoadQuestionHints(const std::string& path, bool force, int index) override;
    void SetQuestionHints(int index, std::shared_ptr<Scene> hints) override;
    // The recharge's part of UpdateTick.
    void HintRechargeStep();
    // The hint recharge shared by all bars, in seconds of game time.
    static constexpr float kHintRechargeSeconds = 60.0f;
    static float GetHintRecharge();
    static void SetHintRecharge(float seconds);

    // --- Notebook icon and trophy pop-up (MenuWidgetNotes.cpp) ---
    void OnNoteMouseEnter();
    void OnNoteMouseLeave();
    void OpenNoteIcon();
    void OnNoteOpened();
    void CloseNoteIcon();
    void OnNoteClosed();
    void FreezeNoteIcon(float seconds);
    void MarkNewNote() override;
    void FlyToNotebook(float x, float y) override;
    void RunNotesStep(int step) override;
    void RunModeStep(int step, int first, int second) override;
    // The mode steps, queued on the owner and tracked.
    enum ModeStep {
        kModeStepHideClips = 0,
        kModeStepShowClip = 1,      // first: the mode letter; second: 1 shown, 0 hidden
        kModeStepPlayChange = 2,    // first, second: the letters of the modes
        kModeStepPlayAnimation = 3, // first: 0 "_root.C", 1 "_root.RC"
        kModeStepFinish = 4,
        kModeStepCancelTracked = 5,
        kModeStepHighlightSound = 6,
    };
    // A mode step queued on the owner and kept in the tracked list.
    std::shared_ptr<TCommand> AddTrackedStep(ModeStep step, float delay, int first = 0, int second = 0);
    // Seconds a found point takes to fly that far to the icon.
    static float NoteFlightTime(float distance);
    void ShowTrophy(const std::wstring& name) override;
    void ShowTrophyPopup(bool show);
    void OnTrophyCatcherPressed();
    void OnTrophyTutorialDone();
    bool IsNoteOpen() const { return mNoteOpen; }
    bool IsNoteAnimating() const { return mNoteAnimating; }
    bool IsNoteFrozen() const { return mNoteFrozen; }
    bool IsTrophyTutorialPending() const { return mTrophyTutorialPending; }

    // --- Layout and drawing (MenuWidget.cpp) ---
    void LoadLayout() override;
    // Its buttons, catchers and settings dialog leave the window and the
    // owner, its steps queued on the owner are cancelled, its callbacks go
    // dead and the owner is forgotten.
    void Detach() override;
    // A callback that runs the call on this bar until the owner lets the bar
    // go (Detach) or the bar is destroyed, and does nothing after. Every
    // callback the bar hands out (to its buttons and catchers, its dialog, the
    // owner's tutorial arrow, the screens it opens) is made by it, so that
    // nothing outliving the bar's time with its owner reaches it.
    Callback Bound(std::function<void(TMenuWidget&)> call) const;
    // Tooltip on enter, hidden on leave; invisible, hit when hidden, exclusive input.
    void SetupButton(const std::wstring& tooltip, const ButtonRef& button);
    void DrawOverlay(Lume::Graphics* g) override;
    void DrawYesNo(Lume::Graphics* g) override;
    void SetYesNoOnly(bool only) override { mYesNoOnly = only; }
    void UpdateScene(float seconds) override;
    std::shared_ptr<Scene> GetScene() const override { return mMenuScene; }

    // --- Pause menu, YES/NO, opening screens (MenuWidgetPause.cpp) ---
    void OpenPauseMenu();
    void SetMenuOpen(bool open) override;
    void HideMenuItems();
    void OnSettingsClicked();
    void OnExitClicked();
    void ShowYesNo(bool show, Callback onYes);
    void OnExitConfirmed();
    void OnNoClicked();
    void AskYesNo(Callback onYes) override;
    void CloseAll() override;
    void OpenTrophyRoom();
    void OpenNotebook();
    void OnQuestionClicked();
    bool IsMenuOpen() const override { return mMenuOpen; }
    bool IsTrophyPopupShown() const override { return mTrophyPopupShown; }
    bool IsQuestionScreenVisible() const override;

    // --- Input, the tick and saved state (MenuWidgetInput.cpp) ---
    void BringButtonsToFront() override;
    void Refresh() override { BringButtonsToFront(); }
    void LockButtons(bool locked) override;
    void LockHintButtons(bool locked) override;
    bool AreButtonsLocked() const override;
    void DisableButtons(bool disabled) override;
    void RemoveButtons() override;
    void BlockInput(float seconds) override;
    void KeyDown(int key) override;
    void CancelTrackedCommands() override;
    void UpdateTick() override;
    void AddPoints(int points) override { mPointsShown += points; }
    void SetPoints(int points) override { mPointsShown = points; }
    void SaveState(Lume::BinaryOArchive& ar) override;
    // Throws SavedStateError for a mode outside 0..2, a recharge that is not
    // finite or an unknown callback; the bar is then left as it was.
    void LoadState(Lume::BinaryIArchive& ar) override;
    // The points counter shared by all bars.
    static int GetPointsCountdown();

    // --- Queries ---
    bool IsModeChanging() const override { return mModeChangeRunning; }
    bool IsInputBlocked() const override { return mInputBlocked; }
    bool IsTooltipVisible() const override;
    std::shared_ptr<Lume::ButtonEx> GetNoteButton() const override { return mNoteButton; }
    std::shared_ptr<Lume::ButtonEx> GetTrophiesButton() const override { return mTrophiesButton; }
    std::shared_ptr<Lume::ButtonEx> GetQuestionButton() const override { return mQuestionButton; }
    GamesBase* GetOwner() const { return mOwner; }
    int GetPointsShown() const { return mPointsShown; }
    bool IsYesNoOnly() const { return mYesNoOnly; }
    bool IsTimerBarEnabled() const { return mTimerBarEnabled; }
    bool IsHintReady() const { return mHintReady; }
    bool IsNewNoteWaiting() const { return mNewNoteWaiting; }
    float GetTrophyMinTime() const { return mTrophyMinTime; }
    float GetInputBlockEnd() const { return mInputBlockEnd; }
    const Callback& GetDeferredCallback() const { return mDeferredCallback; }
    const Callback& GetPendingModeCallback() const { return mPendingModeCallback; }
    const std::shared_ptr<Hint>& GetTooltip() const { return mTooltip; }
    const std::shared_ptr<cQuestionScreen>& GetQuestionScreen() const { return mQuestionScreen; }
    const std::shared_ptr<Lume::Widget>& GetSettingsDialog() const { return mSettingsDialog; }
    const std::vector<std::shared_ptr<TCommand>>& GetTrackedCommands() const { return mTrackedCommands; }
    // The twelve buttons in the order LoadLayout makes them: notebook,
    // trophies, hint, question, restart, end, pause menu, continue, exit,
    // YES, NO, settings (empty before the layout).
    std::vector<ButtonRef> GetButtons() const;
    const ButtonRef& GetCatcherA() const { return mCatcherA; }
    const ButtonRef& GetCatcherB() const { return mCatcherB; }
    const ButtonRef& GetCatcherC() const { return mCatcherC; }
    const ButtonRef& GetYesButton() const { return mYesButton; }
    const ButtonRef& GetNoButton() const { return mNoButton; }
    const ButtonRef& GetPauseMenuButton() const { return mPauseMenuButton; }
    const ButtonRef& GetContinueButton() const { return mContinueButton; }
    const ButtonRef& GetExitButton() const { return mExitButton; }
    const ButtonRef& GetSettingsButton() const { return mSettingsButton; }
    const ButtonRef& GetHintButton() const { return mHintButton; }
    const ButtonRef& GetRestartButton() const { return mRestartButton; }
    const ButtonRef& GetEndButton() const { return mEndButton; }

    // The process-wide values (points counter, hint recharge) back to their start.
    static void ResetGlobals();

private:
    // Visibility of a clip of the menu scene; nothing without it.
    void ShowClip(const std::string& path, bool visible);
    // The eight objects of the pause menu shown or hidden.
    void ShowMenuObjects(bool visible);
    // The owner's sound, when there is an owner.
    void PlayOwnerSound(const std::string& name);
    // Whether the button takes clicks while hidden; nothing without a button.
    static void SetHit(const ButtonRef& button, bool hit);
    // An owner that holds items gives the held one back to its inventory.
    void ReturnHeldItem();
    // The owner's fade; input blocked until covered; then the screen pushed.
    void PushScreenAfterFade(std::shared_ptr<Lume::Widget> screen);
    ButtonRef MakeButton(const char* normal, const char* over, const char* down, const char* clip,
                         Callback onClick);
    ButtonRef MakeCatcher();
    // The settings dialog out of the window and out of the owner's tracked widgets.
    void ReleaseSettingsDialog();
    void BringToFront(Lume::Widget* widget);
    void PointsStep();

    friend class boost::serialization::access;
    template <class Archive> void serialize(Archive& ar, const unsigned int)
    {
        ar& boost::serialization::make_nvp("TMenuIntereface",
                                           boost::serialization::base_object<TMenuIntereface>(*this));
    }

    // What the callbacks of Bound hold instead of the bar: Detach and the
    // destructor drop it, and the callbacks find nothing.
    std::shared_ptr<TMenuWidget*> mSelf;
    std::shared_ptr<cQuestionScreen> mQuestionScreen;
    ButtonRef mTrophiesButton;
    ButtonRef mPauseMenuButton;
    ButtonRef mNoteButton;
    ButtonRef mCatcherA;
    ButtonRef mQuestionButton;
    ButtonRef mRestartButton;
    ButtonRef mHintButton;
    // No operation creates it; brought to the front with the others when set.
    ButtonRef mSpareButton;
    ButtonRef mCatcherB;
    ButtonRef mCatcherC;
    ButtonRef mEndButton;
    ButtonRef mContinueButton;
    ButtonRef mExitButton;
    ButtonRef mSettingsButton;
    ButtonRef mYesButton;
    ButtonRef mNoButton;
    std::shared_ptr<Hint> mTooltip;
    std::shared_ptr<Scene> mQuestionHints;
    std::shared_ptr<Lume::Widget> mSettingsDialog;
    std::shared_ptr<Scene> mMenuScene;
    GamesBase* mOwner = nullptr;
    Callback mPendingModeCallback;
    Callback mTimeoutCallback;
    Callback mDeferredCallback;
    std::vector<std::shared_ptr<TCommand>> mTrackedCommands;
    float mDisplayedFill = 0.0f;
    float mPauseStart = 0.0f;
    float mTimeLimit = 0.0f;
    float mFillTarget = 0.0f;
    float mTimerStart = 0.0f;
    float mInputBlockEnd = 0.0f;
    float mTrophyMinTime = 0.0f;
    int mPointsShown = 0;
    int mPauseCount = 0;
    bool mFilling = false;
    bool mDraining = false;
    bool mInputBlocked = false;
    bool mModeChangeRunning = false;
    bool mPointerOverNote = false;
    bool mNoteOpen = false;
    bool mNoteAnimating = false;
    bool mNoteFrozen = false;
    bool mHintReady = true;
    bool mMenuOpen = false;
    bool mNewNoteWaiting = false;
    bool mTrophyPopupShown = false;
    bool mTrophyTutorialPending = true;
    bool mShowEndButtonWhenEmpty = true;
    bool mEndButtonOut = false;
    bool mEndButtonUsed = false;
    bool mTimerBarEnabled = true;
    bool mYesNoOnly = false;
    int mMode = 0;

    // The compass's recharge segments (the faders "_root.CompassIm.Load.<n>"
    // and the clips under "_root.CompassIm.Load") and the wheels of groups 1
    // and 3, found once per layout (MenuWidgetExtras.cpp).
    void ResolveHintParts();
    std::vector<std::weak_ptr<Lume::TFaderInf>> mSegmentFaders;
    std::vector<std::weak_ptr<ClipBase>> mSegmentClips;
    std::vector<std::pair<std::string, std::weak_ptr<ClipBase>>> mWheelClips;
};

BOOST_CLASS_EXPORT_KEY2(TMenuWidget, "TMenuWidget")

// Gives every game screen a TMenuWidget.
class TMenuWidgetSpawner : public TMenuSpawner {
public:
    std::shared_ptr<TMenuIntereface> CreateMenu(GamesBase* owner) override;
};
