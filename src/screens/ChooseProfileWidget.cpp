/*
 * Runs a profile chooser: buttons are hung into a loaded clip scene and the profile names are
 * written over it. AddedToManager has to run before the rest is useful, as it loads the scene and
 * builds the buttons. RefreshList fills mEntries from the profile files, and row numbers from
 * clicks and hovering index that list, so they are checked against its size before use. While
 * mbQuestionShown is set, Ok and Exit change meaning to confirm or cancel a deletion. Results
 * leave through the callbacks for a loaded profile, a new profile and closing.
 */
#include "screens/ChooseProfileWidget.h"

#include "app/AppGlobals.h"
#include "app/LumeAppBase.h"
#include "common/StringUtils.h"
#include "clips/Clip.h"
#include "clips/ClipBase.h"
#include "clips/Scene.h"
#include "game/GamesBase.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "profiles/PlayerProfile.h"
#include "profiles/ProfileFiles.h"
#include "resources/ResourceManager.h"
#include "scene/Updatables.h"
#include "screens/ProfileNumbering.h"
#include "widgets/ButtonEx.h"
#include "widgets/WidgetManager.h"

#include <algorithm>

namespace {

constexpr const char* kChooserClickSound = "SND_COMMON_MENUCLICK";
constexpr const char* kChooserOverSound = "SND_COMMON_GUI_OVER";
constexpr const char* kChooserFont = "FONT_PLAYER_NAME_CHOOSE";
constexpr const char* kChooserRowsPath = "_root.ProfileButtons";
// Height of the first name before the font's ascent is added.
constexpr int kChooserRowTop = 165;

// Null without an application; the image helper passes that on as a null image.
Lume::ResourceManager* ChooserResources()
{
    Lume::LumeAppBase* app = Lume::gApplication;
    return app != nullptr ? app->mpResourceManager.get() : nullptr;
}

Lume::Image* ChooserImage(const char* id)
{
    Lume::ResourceManager* resources = ChooserResources();
    return resources != nullptr ? resources->GetImage(id).GetImage() : nullptr;
}

void ChooserPlay(const char* sound)
{
    if (Lume::LumeAppBase* app = Lume::gApplication)
        app->PlaySoundByName(sound);
}

} // namespace

ChooseProfileWidget::ChooseProfileWidget()
{
    // The widget takes the application's drawing size only if this image loads. Draw centres the
    // names on mWidth, so their place depends on it.
    mListImage = ChooserImage("IMAGE_MM_PROFILES_LIST");
    if (mListImage != nullptr && Lume::gApplication != nullptr)
        Resize(0, 0, Lume::gApplication->DrawWidth(), Lume::gApplication->DrawHeight());
    mRowImages = {ChooserImage("IMAGE_MM_PROFILES_BUTT"), ChooserImage("IMAGE_MM_PROFILES_BUTT_H"),
                  ChooserImage("IMAGE_MM_PROFILES_BUTT_O")};
    mScene = Scene::Create();
}

ChooseProfileWidget::~ChooseProfileWidget() = default;

std::shared_ptr<Lume::ButtonEx> ChooseProfileWidget::AddClipButton(const char* image,
                                                                   const std::string& clipPath,
                                                                   const char* overImage,
                                                                   const char* downImage)
{
    // The normal image gives the button its size; without it the button is 0 x 0.
    Lume::Image* normal = ChooserImage(image);
    auto button = std::make_shared<Lume::ButtonEx>(kButtonId, this);
    button->ResizeButton(0, 0, normal != nullptr ? normal->GetWidth() : 0,
                         normal != nullptr ? normal->GetHeight() : 0);
    // The controller centres the button on the clip and draws it with the scene. Without the clip
    // the button is still made and returned, so callers can set handlers on it.
    if (const std::shared_ptr<ClipBase> target = mScene->FindObject(clipPath))
        target->SetContent(std::make_shared<Lume::TWidgetControler>(button));
    button->SetImages(normal, ChooserImage(overImage), ChooserImage(downImage));
    // The widget itself stays hidden because the clip's controller draws it. Whether it takes the
    // mouse is a separate flag, off here and switched by Show.
    button->SetVisible(false);
    button->SetHitWhenHidden(false);
    button->SetOnMouseEnter([] { ChooserPlay(kChooserOverSound); });
    // The manager is given a raw pointer; ownership stays with the returned shared pointer and the
    // clip's controller.
    if (mWidgetManager != nullptr)
        AddTrackedWidget(button.get(), mWidgetManager);
    return button;
}

void ChooseProfileWidget::AddedToManager(Lume::WidgetManager* manager)
{
    // The base call goes first, because AddClipButton registers a button only if mWidgetManager is
    // set.
    Lume::Widget::AddedToManager(manager);
    mScene->Load(kSceneFile);
    for (int row = 0; row < kRowCount; ++row) {
        const std::string name = "Button_" + Lume::IntToString(row);
        const std::shared_ptr<Clip> clip = Clip::Create(name);
        std::shared_ptr<ClipBase> rowClip;
        if (const std::shared_ptr<ClipBase> rows = mScene->FindObject(kChooserRowsPath))
            rowClip = rows->AddChildCopy(clip);
        mRowClips[std::size_t(row)] = rowClip;
        std::shared_ptr<Lume::ButtonEx> button =
            AddClipButton("IMAGE_MM_PROFILES_BUTT", std::string(kChooserRowsPath) + "." + name,
                          "IMAGE_MM_PROFILES_BUTT", "IMAGE_MM_PROFILES_BUTT");
        button->SetOnClick([this, row] { SelectRow(row); });
        // Replaces the hover sound set by AddClipButton: OnRowHover plays it for filled rows
        // alone.
        button->SetOnMouseEnter([this, row] { OnRowHover(row, true); });
        button->SetOnMouseLeave([this, row] { OnRowHover(row, false); });
        mRowButtons[std::size_t(row)] = std::move(button);
        if (rowClip) {
            // Uses the same spacing as the names in Draw, so clips and text stay aligned. The clip
            // then stays hidden until SelectRow shows it as the marked row.
            rowClip->Translate(Lume::LumeVector2{0.0f, float(kRowSpacing * row)});
            rowClip->SetVisible(false);
        }
    }
    mNewButton = AddClipButton("IMAGE_MM_PLAYER_BUTT", "_root.BUTTONS.New", "IMAGE_MM_PLAYER_BUTT_H",
                               "IMAGE_MM_PLAYER_BUTT_O");
    mNewButton->SetOnClick([this] { OnNew(); });
    mDeleteButton = AddClipButton("IMAGE_MM_PLAYER_BUTT", "_root.BUTTONS.Delete", "IMAGE_MM_PLAYER_BUTT_H",
                                  "IMAGE_MM_PLAYER_BUTT_O");
    mDeleteButton->SetOnClick([this] { OnDelete(); });
    mOkButton = AddClipButton("IMAGE_MM_OK_SIGN", "_root.Ok", "IMAGE_MM_OK_SIGN_H", "IMAGE_MM_OK_SIGN_O");
    mOkButton->SetOnClick([this] { OnOk(); });
    mExitButton =
        AddClipButton("IMAGE_MM_FAIL_SIGN", "_root.Exit", "IMAGE_MM_FAIL_SIGN_H", "IMAGE_MM_FAIL_SIGN_O");
    mExitButton->SetOnClick([this] { OnExit(); });

    // An imageless button over a 1024 x 768 area, which takes the mouse only while the delete
    // question is shown.
    mBlocker = std::make_shared<Lume::ButtonEx>(kBlockerId, this);
    mBlocker->ResizeButton(0, 0, 1024, 768);
    mBlocker->SetVisible(false);
    mBlocker->SetHitWhenHidden(false);
    AddTrackedWidget(mBlocker.get(), manager);
    RefreshList();
}

void ChooseProfileWidget::RemovedFromManager(Lume::WidgetManager* manager)
{
    Lume::Widget::RemovedFromManager(manager);
}

void ChooseProfileWidget::Show(bool show, bool notify)
{
    SetVisible(show);
    // Before the buttons exist there is only the visibility to set.
    if (!mRowButtons[0])
        return;
    // A pending question is dropped on showing and on hiding alike.
    ShowDeleteQuestion(false);
    // The closing callback runs before the loops below touch the buttons, so it must leave this
    // widget alive.
    if (show)
        RefreshList();
    else if (notify && mOnClosed)
        mOnClosed();
    for (const std::shared_ptr<Lume::ButtonEx>& button : mRowButtons)
        button->SetHitWhenHidden(show);
    for (const auto* button : {&mNewButton, &mDeleteButton, &mOkButton, &mExitButton})
        (*button)->SetHitWhenHidden(show);
}

void ChooseProfileWidget::RefreshList()
{
    mEntries.clear();
    for (int index = 0; index < kRowCount; ++index) {
        std::wstring name;
        // Empty slots close up, so a row is not a file number: with slots 0 and 2 in use, rows 0
        // and 1 carry the numbers 1 and 3. File access therefore goes through the entry's number.
        if (ReadProfileName(index, name))
            mEntries.push_back({std::move(name), index + 1});
    }
}

void ChooseProfileWidget::ShowDeleteQuestion(bool show)
{
    mbQuestionShown = show;
    if (const std::shared_ptr<ClipBase> question = mScene->FindObject("_root.YESNO"))
        question->SetVisible(show);
    if (mBlocker)
        mBlocker->SetHitWhenHidden(show);
    if (const std::shared_ptr<ClipBase> buttons = mScene->FindObject("_root.BUTTONS"))
        buttons->SetVisible(!show);
    if (show && mWidgetManager != nullptr) {
        // The order matters: the blocker is raised over the rows first, then Exit and Ok over the
        // blocker, so these two can still be clicked.
        for (const auto* button : {&mBlocker, &mExitButton, &mOkButton}) {
            if (*button)
                mWidgetManager->BringToFront(button->get());
        }
    }
}

void ChooseProfileWidget::OnRowHover(int row, bool entered)
{
    if (!entered) {
        miHover = -1;
        return;
    }
    miHover = row;
    if (row >= 0 && row < EntryCount())
        ChooserPlay(kChooserOverSound);
}

void ChooseProfileWidget::SelectRow(int row)
{
    if (row >= 0)
        PlayClick();
    // The row is stored even when it has no entry, so users of miSelected check its range again. A
    // row of -1 clears the mark without a click sound.
    miSelected = row;
    for (const std::shared_ptr<ClipBase>& clip : mRowClips) {
        if (clip)
            clip->SetVisible(false);
    }
    if (row >= 0 && row < kRowCount && row < EntryCount() && mRowClips[std::size_t(row)])
        mRowClips[std::size_t(row)]->SetVisible(true);
}

void ChooseProfileWidget::OnNew()
{
    // A full list ignores the button, without even a click.
    if (EntryCount() >= kRowCount)
        return;
    PlayClick();
    // Closes without the closing callback, since the new-profile callback follows instead.
    Show(false, false);
    if (mOnNewProfile)
        mOnNewProfile();
}

void ChooseProfileWidget::OnDelete()
{
    PlayClick();
    // Needs two entries or more, so the last profile cannot be deleted from here.
    if (EntryCount() >= 2 && miSelected >= 0 && miSelected < EntryCount())
        ShowDeleteQuestion(true);
}

void ChooseProfileWidget::OnOk()
{
    PlayClick();
    // Tested first, so that Ok answers an open question and does not load a profile.
    if (mbQuestionShown) {
        ConfirmDelete();
        return;
    }
    // An empty list has no row to clamp to: Ok then only clicks.
    if (mEntries.empty())
        return;
    // With three entries, -1 becomes 0 and 7 becomes 2.
    miSelected = std::clamp(miSelected, 0, EntryCount() - 1);
    // The active profile is saved before loading puts another in its place. If the load fails, the
    // chooser stays open and no callback runs.
    GamesBase::SaveActiveProfile();
    if (!LoadProfileXml(ProfileFileBase(mEntries[std::size_t(miSelected)].number)))
        return;
    if (mOnProfileLoaded)
        mOnProfileLoaded();
    Show(false, true);
}

void ChooseProfileWidget::OnExit()
{
    PlayClick();
    if (mbQuestionShown) {
        ShowDeleteQuestion(false);
        return;
    }
    // With no active profile the first one on disk is tried, and success is judged by asking for
    // the active profile again. If there is still none, the chooser stays open.
    if (!GetActiveProfile()) {
        std::string base;
        if (FindFirstProfileBase(base))
            LoadProfileXml(base);
        if (!GetActiveProfile())
            return;
    }
    // An active profile missing from the list cannot simply be returned to, so Exit then acts as
    // Ok and loads the selected or nearest row.
    if (ProfileNameExists(mEntries, GetActiveProfile()->mwsName))
        Show(false, true);
    else
        OnOk();
}

void ChooseProfileWidget::ConfirmDelete()
{
    ShowDeleteQuestion(false);
    if (miSelected >= 0 && miSelected < EntryCount()) {
        // This reference points into mEntries and ends with the RefreshList below, so it must not
        // be used after that.
        const ProfileEntry& entry = mEntries[std::size_t(miSelected)];
        DeleteProfileFiles(ProfileFileBase(entry.number));
        const std::shared_ptr<PlayerProfile> active = GetActiveProfile();
        // The match is by name, as the entry holds no link to the loaded profile.
        if (active && active->mwsName == entry.name)
            GamesBase::ClearActiveProfile();
    }
    RefreshList();
    // Rows may have moved up after the deletion, so the old selection is dropped.
    SelectRow(-1);
    if (mEntries.empty()) {
        GamesBase::ClearActiveProfile();
        OnNew();
    }
}

void ChooseProfileWidget::Draw(Lume::Graphics* g)
{
    // The scene is drawn first so that the names lie on top; without the font it is all that
    // appears.
    if (const std::shared_ptr<ClipBase> root = mScene->GetRoot())
        root->Draw(g);
    Lume::ResourceManager* resources = ChooserResources();
    Lume::Font* font = resources != nullptr ? resources->GetFont(kChooserFont) : nullptr;
    if (font == nullptr)
        return;
    Lume::Font* previousFont = g->GetFont();
    g->SetFont(font);
    const int ascent = font->GetAscent();
    const int centreX = mWidth / 2;
    const int rows = std::min(EntryCount(), kRowCount);
    for (int row = 0; row < rows; ++row) {
        const std::wstring& name = mEntries[std::size_t(row)].name;
        // With an ascent of 20, row 0 is written at 185.
        const int top = ascent + kChooserRowTop + kRowSpacing * row;
        g->SetColor(Lume::Color(128, 128, 128));
        // A grey copy one pixel up and left lies under the name as an edge.
        g->WriteString(name, centreX - 1, top - 1, 0, 0);
        // Selection wins over hovering when both fall on the same row.
        if (row == miSelected)
            g->SetColor(Lume::Color(255, 64, 64));
        else if (row == miHover)
            g->SetColor(Lume::Color(192, 192, 255));
        else
            g->SetColor(Lume::Color(255, 255, 255));
        g->WriteString(name, centreX, top, 0, 0);
    }
    g->SetFont(previousFont);
}

void ChooseProfileWidget::PlayClick() const
{
    ChooserPlay(kChooserClickSound);
}

bool ProfileNameExists(const std::vector<ChooseProfileWidget::ProfileEntry>& entries,
                       const std::wstring& name)
{
    // An exact, case-sensitive comparison; an empty list gives false.
    return std::any_of(entries.begin(), entries.end(),
                       [&](const ChooseProfileWidget::ProfileEntry& entry) { return entry.name == name; });
}
