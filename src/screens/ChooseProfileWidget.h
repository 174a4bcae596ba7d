// The profile chooser: a full-screen panel over the main menu that lists the
// stored profiles by name and lets the player pick one (it becomes the active
// profile), ask for a new one (the menu's name entry makes it) or delete one
// after a yes/no question. Its buttons work through their callbacks only.
#pragma once

#include "widgets/ButtonListener.h"
#include "widgets/Widget.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class ClipBase;
class Scene;

namespace Lume {
class ButtonEx;
class Graphics;
class Image;
class WidgetManager;
} // namespace Lume

class ChooseProfileWidget : public Lume::Widget, public Lume::ButtonListener {
public:
    using Callback = std::function<void()>;

    // One listed profile: its display name and its number (1 to 10).
    struct ProfileEntry {
        std::wstring name;
        int number = 0;
    };

    static constexpr int kRowCount = 10;
    static constexpr int kRowSpacing = 45;
    static constexpr int kButtonId = 15005;
    static constexpr int kBlockerId = 45345402;
    static constexpr const char* kSceneFile = "properties/ProfilesWidget.xml";

    // Takes the application's size when the list image exists; the scene is
    // loaded and the buttons made once the widget is added to a manager.
    ChooseProfileWidget();
    ~ChooseProfileWidget() override;
    ChooseProfileWidget(const ChooseProfileWidget&) = delete;
    ChooseProfileWidget& operator=(const ChooseProfileWidget&) = delete;

    // New: the menu opens its name entry. Profile loaded: Ok made another
    // profile active. Closed: the chooser was closed with notify.
    void SetOnNewProfile(Callback callback) { mOnNewProfile = std::move(callback); }
    void SetOnProfileLoaded(Callback callback) { mOnProfileLoaded = std::move(callback); }
    void SetOnClosed(Callback callback) { mOnClosed = std::move(callback); }

    // Shows the panel (the list is read again) or hides it, running the closed
    // callback when notify is set; the buttons take the mouse only while shown.
    virtual void Show(bool show, bool notify);
    // Reads the names of profiles 1 to 10; unreadable ones are left out.
    void RefreshList();

    void AddedToManager(Lume::WidgetManager* manager) override;
    void RemovedFromManager(Lume::WidgetManager* manager) override;
    void Draw(Lume::Graphics* g) override;
    void ButtonDepress(int, int) override {}

    // --- The buttons' callbacks ---
    void SelectRow(int row);
    void OnRowHover(int row, bool entered);
    void OnNew();
    void OnDelete();
    void OnOk();
    void OnExit();
    void ConfirmDelete();
    void ShowDeleteQuestion(bool show);

    // --- State, for the menu and the tests ---
    const std::vector<ProfileEntry>& GetEntries() const { return mEntries; }
    int GetSelected() const { return miSelected; }
    int GetHover() const { return miHover; }
    bool IsQuestionShown() const { return mbQuestionShown; }
    const std::shared_ptr<Scene>& GetScene() const { return mScene; }
    const std::shared_ptr<Lume::ButtonEx>& GetRowButton(int row) const
    {
        return mRowButtons[std::size_t(row)];
    }
    const std::shared_ptr<ClipBase>& GetRowClip(int row) const { return mRowClips[std::size_t(row)]; }
    const std::shared_ptr<Lume::ButtonEx>& GetDeleteButton() const { return mDeleteButton; }
    const std::shared_ptr<Lume::ButtonEx>& GetNewButton() const { return mNewButton; }
    const std::shared_ptr<Lume::ButtonEx>& GetOkButton() const { return mOkButton; }
    const std::shared_ptr<Lume::ButtonEx>& GetExitButton() const { return mExitButton; }
    const std::shared_ptr<Lume::ButtonEx>& GetBlocker() const { return mBlocker; }

private:
    std::shared_ptr<Lume::ButtonEx> AddClipButton(const char* image, const std::string& clipPath,
                                                  const char* overImage, const char* downImage);
    void PlayClick() const;
    int EntryCount() const { return static_cast<int>(mEntries.size()); }

    std::shared_ptr<Scene> mScene;
    std::array<std::shared_ptr<Lume::ButtonEx>, kRowCount> mRowButtons{};
    std::array<std::shared_ptr<ClipBase>, kRowCount> mRowClips{};
    std::shared_ptr<Lume::ButtonEx> mDeleteButton;
    std::shared_ptr<Lume::ButtonEx> mNewButton;
    std::shared_ptr<Lume::ButtonEx> mOkButton;
    std::shared_ptr<Lume::ButtonEx> mExitButton;
    std::shared_ptr<Lume::ButtonEx> mBlocker;
    Lume::Image* mListImage = nullptr;
    std::array<Lume::Image*, 3> mRowImages{};
    int miHover = -1;
    int miSelected = -1;
    bool mbQuestionShown = false;
    Callback mOnNewProfile;
    Callback mOnProfileLoaded;
    Callback mOnClosed;
    std::vector<ProfileEntry> mEntries;
};

// True when an entry's name equals the name exactly.
bool ProfileNameExists(const std::vector<ChooseProfileWidget::ProfileEntry>& entries,
                       const std::wstring& name);
