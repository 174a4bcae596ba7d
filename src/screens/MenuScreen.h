// The main menu: the scene "properties\SceneMainMenu.xml" with its five menu
// buttons, the player-name frame and its change-profile button, the name
// entry for a new profile, the quit question, the profile chooser and the
// options dialog. It stays on the screen stack below the locations, the
// trophy room and the credits it starts, and is built again each time it
// comes back to the top.
#pragma once

#include "game/GamesBase.h"
#include "widgets/EditListener.h"

#include <cstdint>
#include <memory>
#include <string>

class ChooseProfileWidget;
class ClipBase;
class Scene;
class SettingsDialog;

namespace Lume {
class ButtonEx;
class EditWidget;
class Font;
class Graphics;
class LumeAppBase;
class WidgetManager;
} // namespace Lume

class TMenuScreen : public GamesBase, public Lume::EditListener {
public:
    static constexpr const char* kSceneFile = "properties\\SceneMainMenu.xml";
    static constexpr const char* kCreditsFile = "properties\\Cutscenes\\Credits.xml";
    static constexpr const char* kCurrentProfileValue = "CurrentProfilePath";
    static constexpr int kNameEditId = 6543;
    // The OK and cancel buttons share one id; their callbacks tell them apart.
    static constexpr int kNameButtonId = 8765;
    static constexpr int kNameMaxChars = 10;
    static constexpr float kStartProfileDelay = 1.5f;
    static constexpr int kMenuSongId = 6;
    // The player-name frame slides in from above over this time.
    static constexpr float kFrameSlideTime = 0.5f;
    static constexpr float kFrameOffset = 200.0f;

    explicit TMenuScreen(Lume::LumeAppBase* app);
    ~TMenuScreen() override;

    std::string GetTypeName() const override { return "TMenuScreen"; }

    // The game screen's arrival; the very first one without a fade-in; then Start.
    void AddedToManager(Lume::WidgetManager* manager) override;
    void RemovedFromManager(Lume::WidgetManager* manager) override;
    // Replaces the game screen's tick whole: only the name entry's OK button.
    void UpdateTick() override;
    void Draw(Lume::Graphics* g) override;
    // Escape with the name entry closed asks the quit question.
    void KeyDown(int key) override;
    // The first time the set-up runs at once; later after the fade.
    void Start() override;
    // Fades out; then the menu leaves the stack and the application quits,
    // or, when a screen pushed meanwhile covers it, that screen is closed.
    void Leave() override;
    // The options dialog.
    void OnEscape() override;
    virtual void ShowNameEntry(bool show);

    // Enter in the name edit: runs OnNameOk and keeps the key from the edit.
    bool AllowKey(int id, int key) override;
    void EditWidgetText(int id, const std::wstring& text) override { (void)id, (void)text; }

    void ShowQuitQuestion(bool show);
    void ShowPlayerNameFrame();
    void HidePlayerNameFrame();
    // The start-up choice of the active profile.
    void LoadStartProfile();
    // Rings the glows and the particles once the panel has stopped wobbling.
    void GlowMenu();

    // --- Button callbacks ---
    void OnPlay();
    void OnQuit();
    void OnQuitYes();
    void OnQuitNo();
    void OnTrophyRoom();
    void OnCredits();
    // A fade toward another screen (Play, the trophy room, the credits) is
    // under way: that screen has yet to be pushed.
    bool IsPushPending() const;
    void OnChangeProfile();
    void OnNameOk();
    void OnNameCancel();
    void TakeFocus();

    // --- Starting a game ---
    // The location of a name of the location table, built and pushed after
    // the fade; false for any other name, or when this build lacks the class.
    bool CreateLocationByName(const char* name);
    // The active profile's current location; false without a profile.
    bool ContinueGame();

    // The stored profile base when it is a profile base; "" otherwise (with a
    // log line for a value that is there but no base).
    std::string ReadCurrentProfilePath();
    // The active profile's base, when there is one.
    void SaveCurrentProfilePath();

    // --- Fields, for the tests ---
    bool IsNameEntryMode() const { return mbNameEntryMode; }
    bool IsStarted() const { return mbStarted; }
    const std::shared_ptr<Scene>& GetScene() const { return mMenuScene; }
    Lume::Font* GetPlayerNameFont() const { return mPlayerNameFont; }
    const std::shared_ptr<Lume::EditWidget>& GetNameEdit() const { return mNameEdit; }
    const std::shared_ptr<Lume::ButtonEx>& GetOkButton() const { return mOkButton; }
    const std::shared_ptr<Lume::ButtonEx>& GetCancelButton() const { return mCancelButton; }
    const std::shared_ptr<Lume::ButtonEx>& GetYesButton() const { return mYesButton; }
    const std::shared_ptr<Lume::ButtonEx>& GetNoButton() const { return mNoButton; }
    const std::shared_ptr<Lume::ButtonEx>& GetQuestionBlocker() const { return mQuestionBlocker; }
    const std::shared_ptr<Lume::ButtonEx>& GetPlayButton() const { return mPlayButton; }
    const std::shared_ptr<Lume::ButtonEx>& GetOptionsButton() const { return mOptionsButton; }
    const std::shared_ptr<Lume::ButtonEx>& GetQuitButton() const { return mQuitButton; }
    const std::shared_ptr<Lume::ButtonEx>& GetTrophyRoomButton() const { return mTrophyRoomButton; }
    const std::shared_ptr<Lume::ButtonEx>& GetCreditsButton() const { return mCreditsButton; }
    const std::shared_ptr<Lume::ButtonEx>& GetScreenBlocker() const { return mScreenBlocker; }
    const std::shared_ptr<SettingsDialog>& GetSettingsDialog() const { return mSettingsDialog; }
    const std::shared_ptr<ChooseProfileWidget>& GetProfileChooser() const { return mProfileChooser; }
    const std::shared_ptr<Lume::ButtonEx>& GetChangeProfileButton() const { return mChangeProfileButton; }

protected:
    // Blocker on, the fade, and the screen pushed when the fade has covered the menu.
    void PushAfterFade(std::shared_ptr<Lume::Widget> screen, bool blockInput);

private:
    // The nineteen steps that build the menu.
    void SetUpMenu();
    std::shared_ptr<Lume::ButtonEx> CreateMenuButton(const char* clip, void (TMenuScreen::*onClick)());
    std::shared_ptr<Lume::ButtonEx> CreateNameButton(const char* clip, const char* image,
                                                     const char* overImage, void (TMenuScreen::*onClick)());
    std::shared_ptr<Lume::ButtonEx> CreateQuestionButton(const char* clip, const char* image,
                                                         const char* overImage, const char* downImage,
                                                         void (TMenuScreen::*onClick)());
    void StartEntranceAnimations();
    void MakeHoverSound();
    void Click();
    std::shared_ptr<ClipBase> FindClip(const std::string& path) const;
    // The fade's step that pushes the next screen; empty once it has run or
    // its list let it go.
    std::weak_ptr<TCommand> mPendingPush;

    bool mbNameEntryMode = false;
    bool mbStarted = false;
    std::shared_ptr<Scene> mMenuScene;
    Lume::Font* mPlayerNameFont = nullptr;
    std::shared_ptr<Lume::EditWidget> mNameEdit;
    std::shared_ptr<Lume::ButtonEx> mOkButton;
    std::shared_ptr<Lume::ButtonEx> mCancelButton;
    std::shared_ptr<Lume::ButtonEx> mYesButton;
    std::shared_ptr<Lume::ButtonEx> mNoButton;
    std::shared_ptr<Lume::ButtonEx> mQuestionBlocker;
    std::shared_ptr<Lume::ButtonEx> mPlayButton;
    std::shared_ptr<Lume::ButtonEx> mOptionsButton;
    std::shared_ptr<Lume::ButtonEx> mQuitButton;
    std::shared_ptr<Lume::ButtonEx> mTrophyRoomButton;
    std::shared_ptr<Lume::ButtonEx> mCreditsButton;
    std::shared_ptr<Lume::ButtonEx> mScreenBlocker;
    std::shared_ptr<SettingsDialog> mSettingsDialog;
    std::shared_ptr<ChooseProfileWidget> mProfileChooser;
    std::shared_ptr<Lume::ButtonEx> mChangeProfileButton;
    // The player-name frame's slide, taken once from each loaded scene: at
    // each show and hide it would park the frame out of sight after the first hide.
    float mfFrameOffset = 0.0f;
};
