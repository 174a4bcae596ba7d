// The in-game menu bar as the game screens see it, and the factory that gives
// every game screen its bar. The bar itself lives with the screens above this
// layer; every operation here has a neutral default (does nothing, answers
// false, 0 or empty), so a screen without a real bar behaves as one whose bar
// never shows anything.
#pragma once

#include "scene/ClipContent.h"

#include <boost/serialization/base_object.hpp>
#include <boost/serialization/export.hpp>

#include <functional>
#include <memory>
#include <string>

class GamesBase;
class Scene;

namespace Lume {
class BinaryIArchive;
class BinaryOArchive;
class ButtonEx;
class Graphics;
} // namespace Lume

class TMenuIntereface : public Lume::TRenderable {
public:
    using Callback = std::function<void()>;

    // Modes and the timer bar.
    virtual void SetTimerBarEnabled(bool enabled) { (void)enabled; }
    virtual void SetMode(int mode) { (void)mode; }
    virtual void ChangeMode(int mode, Callback onChanged) { (void)mode, (void)onChanged; }
    virtual int GetMode() const { return 0; }
    // The minigames' limits are 60, 6 and 3 seconds.
    virtual void StartTimer(Callback onTimeOut, float limit = 60.0f) { (void)onTimeOut, (void)limit; }
    // False when the bar cannot refill now.
    virtual bool RefillTimer() { return false; }
    // The new pause count.
    virtual int PauseTimer() { return 0; }
    virtual void ResumeTimer() {}
    virtual void SetProgress(float progress) { (void)progress; }
    virtual void BringButtonsToFront() {}
    virtual void OnLocationHint() {}
    virtual void AddPoints(int points) { (void)points; }
    virtual void SetPoints(int points) { (void)points; }
    virtual void ShowHoleParticles(float x, float y, bool show) { (void)x, (void)y, (void)show; }
    virtual void MarkNewNote() {}
    virtual void FlyToNotebook(float x, float y) { (void)x, (void)y; }
    // A timed step of the notebook icon, queued on the owner by number.
    virtual void RunNotesStep(int step) { (void)step; }
    // A timed step of a mode change (or of the hole highlight), queued on the owner by number.
    virtual void RunModeStep(int step, int first, int second) { (void)step, (void)first, (void)second; }
    virtual void ShowTrophy(const std::wstring& name) { (void)name; }
    virtual std::shared_ptr<Scene> GetScene() const { return nullptr; }
    virtual float GetTimeLeft() const { return 0.0f; }
    virtual bool IsMenuOpen() const { return false; }
    virtual bool IsTimerPaused() const { return false; }
    virtual bool IsTrophyPopupShown() const { return false; }
    virtual void BlockInput(float seconds) { (void)seconds; }
    virtual void LockButtons(bool locked) { (void)locked; }
    virtual bool AreButtonsLocked() const { return false; }
    // Builds the bar's scene and buttons; the screen calls it when it is
    // added to the window and when it resets.
    virtual void LoadLayout() {}
    // Drawn by the screen after everything else.
    virtual void DrawOverlay(Lume::Graphics* g) { (void)g; }
    // Once per update step of the screen.
    virtual void UpdateTick() {}
    virtual void UpdateScene(float seconds) { (void)seconds; }
    virtual void KeyDown(int key) { (void)key; }
    virtual void SetShowEndButtonWhenEmpty(bool show) { (void)show; }
    virtual void SetEndButtonSkip(bool skip) { (void)skip; }
    // Closes the pause menu and the question; the screen calls it when it leaves the window.
    virtual void CloseAll() {}
    virtual void AskYesNo(Callback onYes) { (void)onYes; }
    virtual void SaveState(Lume::BinaryOArchive& ar) { (void)ar; }
    virtual void LoadState(Lume::BinaryIArchive& ar) { (void)ar; }
    virtual bool IsQuestionScreenVisible() const { return false; }
    virtual void DrawYesNo(Lume::Graphics* g) { (void)g; }
    virtual void SetYesNoOnly(bool only) { (void)only; }

    // What the other screens and the minigames call.
    virtual void HideMinigameEndButton(bool keepOutFlag = false) { (void)keepOutFlag; }
    virtual void Refresh() {}
    virtual void DisableButtons(bool disabled) { (void)disabled; }
    virtual void RemoveButtons() {}
    // The screen is done with this bar (it made a new one, or it is going):
    // the bar takes back everything it gave the screen (buttons, catchers, its
    // dialog, its queued steps), none of the callbacks it handed out reaches
    // it any more, and it forgets the screen. Once only; later calls do nothing.
    virtual void Detach() {}
    virtual std::shared_ptr<Lume::ButtonEx> GetQuestionButton() const { return nullptr; }
    virtual bool IsModeChanging() const { return false; }
    virtual bool IsInputBlocked() const { return false; }
    virtual void SetMenuOpen(bool open) { (void)open; }
    virtual void LockHintButtons(bool locked) { (void)locked; }
    virtual void CancelTrackedCommands() {}
    virtual void ResetHint() {}
    virtual void SetQuestionHints(int index, std::shared_ptr<Scene> hints) { (void)index, (void)hints; }
    virtual void LoadQuestionHints(const std::string& path, bool force, int index)
    {
        (void)path, (void)force, (void)index;
    }
    virtual std::shared_ptr<Lume::ButtonEx> GetNoteButton() const { return nullptr; }
    virtual std::shared_ptr<Lume::ButtonEx> GetTrophiesButton() const { return nullptr; }
    // The bar's tooltip box is up.
    virtual bool IsTooltipVisible() const { return false; }
    // The restart control and its button.
    virtual void SetRestartVisible(bool visible) { (void)visible; }
    // The progress shown again, and the end button when it is due.
    virtual void RefreshProgress() {}

private:
    friend class boost::serialization::access;
    template <class Archive> void serialize(Archive& ar, const unsigned int)
    {
        ar& boost::serialization::make_nvp("TRenderable",
                                           boost::serialization::base_object<Lume::TRenderable>(*this));
    }
};

BOOST_CLASS_EXPORT_KEY2(TMenuIntereface, "TMenuIntereface")

// Makes the bar of a game screen; installed once by the game application.
class TMenuSpawner {
public:
    virtual ~TMenuSpawner() = default;
    // The bar for the screen; empty for a screen without one.
    virtual std::shared_ptr<TMenuIntereface> CreateMenu(GamesBase* owner) = 0;
};

// Not owned; null removes it. While none is installed game screens get no bar.
void SetMenuSpawner(TMenuSpawner* spawner);
TMenuSpawner* GetMenuSpawner();
