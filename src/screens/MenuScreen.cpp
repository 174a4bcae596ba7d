/*
 * Runs the main menu: builds its scene and widgets, finds or creates the player's profile and
 * hands over to the locations, the trophy room or the credits. AddedToManager leads through Start
 * to SetUpMenu, which rebuilds the widgets and queues LoadStartProfile; that ends in the
 * player-name frame or the name entry. The active profile links these paths, since Play and the
 * name frame do nothing without one. Several buttons stay hidden for good and are switched by
 * their hit flag alone, so visibility does not tell what can be clicked. New screens go through
 * PushAfterFade, which waits until the fade has covered the menu.
 */
#include "screens/MenuScreen.h"

#include "app/LumeAppBase.h"
#include "common/Log.h"
#include "clips/ClipBase.h"
#include "clips/Scene.h"
#include "cutscenes/Cutscene.h"
#include "game/GameHost.h"
#include "graphics/Color.h"
#include "graphics/Graphics.h"
#include "profiles/PlayerProfile.h"
#include "profiles/ProfileFiles.h"
#include "profiles/TrophyTable.h"
#include "resources/ResourceManager.h"
#include "scene/Command.h"
#include "scene/Fader.h"
#include "scene/TextRenderables.h"
#include "scene/TransModifiers.h"
#include "scene/Updatables.h"
#include "screens/ChooseProfileWidget.h"
#include "screens/LocationFactory.h"
#include "screens/ProfileNumbering.h"
#include "screens/SettingsDialog.h"
#include "screens/TrophyRoom.h"
#include "sound/MusicInterface.h"
#include "widgets/ButtonEx.h"
#include "widgets/EditWidget.h"
#include "widgets/WidgetManager.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

constexpr const char* kMenuScreenClickSound = "SND_COMMON_MENUCLICK";
constexpr const char* kMenuScreenOverSound = "SND_COMMON_GUI_OVER";
constexpr const char* kMenuScreenTextFiles[] = {"properties\\localized\\MainMenu.xml",
                                                "properties\\localized\\Cutscenes.xml",
                                                "properties\\localized\\CritMoments.xml"};
// Text id for the message OnNameOk shows when a new profile gets no file; the wide string below
// stands in when there is no application to ask.
constexpr const char* kMenuScreenNotSavedId = "COMMON_PROFILE_NOT_SAVED";
constexpr const wchar_t* kMenuScreenNotSavedDefault = L"The profile could not be saved.";
constexpr float kMenuScreenMessageFade = 0.2f;
constexpr int kMenuScreenEnterKey = 13;
constexpr int kMenuScreenEscapeKey = 27;
constexpr int kMenuScreenWidth = 1024;
constexpr int kMenuScreenHeight = 768;
// A stored value is shown in the log only this far.
constexpr int kMenuScreenLoggedValueLength = 64;

// The clips that slide in when the menu is built: offset at once, then moved back.
struct MenuScreenEntrance {
    const char* clip;
    // The offset from the place the scene gives the clip. The move that follows covers -dx and
    // -dy, except that the panel's x distance comes from kMenuScreenPanelMove.
    float dx;
    float dy;
    float time;
};
constexpr MenuScreenEntrance kMenuScreenEntrances[] = {
    {"_root.Menu", 350.0f, 0.0f, 0.5f},   {"_root.Bar", 900.0f, 0.0f, 1.0f},
    {"_root.Frame2", 0.0f, -30.0f, 1.0f}, {"_root.Frame1", -30.0f, 0.0f, 1.0f},
    {"_root.Frame3", 30.0f, 0.0f, 1.0f},
};
// The panel's move is twice its offset: it overshoots and wobbles back.
constexpr float kMenuScreenPanelMove = -700.0f;
constexpr float kMenuScreenPanelWobble = -30.0f;
// Applied on the y axis once the player-name frame has slid in; the panel's wobble above works on
// x.
constexpr float kMenuScreenFrameWobble = 50.0f;
constexpr float kMenuScreenWobbleFrequency = 10.0f;
constexpr float kMenuScreenWobbleDamping = 0.025f;

// The clips ShowNameEntry switches as one group. The edit field and the OK and cancel buttons are
// widgets with conditions of their own and are switched separately.
constexpr const char* kMenuScreenNameEntryClips[] = {"_root.Square",      "_root.Profile",
                                                     "_root.OKButt",      "_root.FailButt",
                                                     "_root.OK_DISABLED", "_root.FAIL_DISABLED"};
// The order matters: GlowMenu treats the first entry as the panel's own glow.
constexpr const char* kMenuScreenGlows[] = {"_root.Menu.menu_glow", "_root.Menu.button1_glow",
                                            "_root.Menu.button2_glow", "_root.Menu.button3_glow"};

// Drops spaces, tabs and newlines everywhere, not only at the ends, so "a b" becomes "ab". The
// callers use the result only to recognise a blank name; the name that is stored keeps its spaces.
std::wstring MenuScreenTrimmed(const std::wstring& text)
{
    std::wstring kept;
    std::copy_if(text.begin(), text.end(), std::back_inserter(kept),
                 [](wchar_t c) { return c != L' ' && c != L'\t' && c != L'\n'; });
    return kept;
}

std::shared_ptr<TWaver> MenuScreenWaver(float amplitudeX, float amplitudeY)
{
    auto waver = std::make_shared<TWaver>();
    waver->mfAmplitudeX = amplitudeX;
    waver->mfAmplitudeY = amplitudeY;
    // An axis without amplitude keeps the speed and damping that TWaver starts with.
    if (amplitudeX != 0.0f) {
        waver->mfSpeedX = kMenuScreenWobbleFrequency;
        waver->mfDampingX = kMenuScreenWobbleDamping;
    }
    if (amplitudeY != 0.0f) {
        waver->mfSpeedY = kMenuScreenWobbleFrequency;
        waver->mfDampingY = kMenuScreenWobbleDamping;
    }
    return waver;
}

} // namespace

TMenuScreen::TMenuScreen(Lume::LumeAppBase* app) : GamesBase(app)
{
    Lume::LumeAppBase* owner = AppOrGlobal();
    Lume::ResourceManager* resources = owner != nullptr ? owner->mpResourceManager.get() : nullptr;
    // Without a resource manager no font is fetched here; SetUpMenu checks mPlayerNameFont again
    // and falls back to the default font.
    if (resources != nullptr) {
        SetFont(resources->GetFont("FONT_DEFAULT"));
        mPlayerNameFont = resources->GetFont("FONT_PLYER_NAME_TYPE");
    }
    // The main menu has no in-game bar.
    mMenu.reset();
}

TMenuScreen::~TMenuScreen()
{
    // Stores the active profile's base name, which ReadCurrentProfilePath reads back when a later
    // menu has no active profile.
    SaveCurrentProfilePath();
}

// --- Life cycle ---------------------------------------------------------------------

void TMenuScreen::AddedToManager(Lume::WidgetManager* manager)
{
    GamesBase::AddedToManager(manager);
    ApplyFader();
    // mbStarted is still false only on the first arrival, because Start sets it at its end. A
    // return to the menu skips this and lets Start fade instead.
    if (!mbStarted)
        HideFader();
    Start();
}

void TMenuScreen::RemovedFromManager(Lume::WidgetManager* manager)
{
    GamesBase::RemovedFromManager(manager);
}

// The first call builds the menu at once. Later calls fade first and queue the rebuild for when
// the cover is complete, so the player does not see the widgets being replaced.
void TMenuScreen::Start()
{
    const bool again = mbStarted;
    const float coverTime = again ? FadeScreen() : 0.0f;
    Reset();
    if (again)
        QueueDelayedCall([this] { SetUpMenu(); }, coverTime);
    else
        SetUpMenu();
    mbStarted = true;
}

// Runs for each Start, so what it makes replaces the previous set. The scene has to be loaded
// before the buttons are made, because the button helpers look up their clips in it and skip
// attaching a button whose clip is not found.
void TMenuScreen::SetUpMenu()
{
    Lume::LumeAppBase* app = AppOrGlobal();
    // 1-3. Mode, music, texts.
    mbNameEntryMode = false;
    if (app != nullptr && app->mpMusic)
        app->mpMusic->SelectPlayList(GetTypeName());
    if (app != nullptr)
        for (const char* file : kMenuScreenTextFiles)
            app->LoadProperties(file, false);

    // A rebuild replaces the widgets of the last set-up: the list of widgets
    // that leave with the menu must not keep pointers to them.
    for (Lume::Widget* old :
         {static_cast<Lume::Widget*>(mNameEdit.get()), static_cast<Lume::Widget*>(mOkButton.get()),
          static_cast<Lume::Widget*>(mCancelButton.get()), static_cast<Lume::Widget*>(mProfileChooser.get()),
          static_cast<Lume::Widget*>(mSettingsDialog.get())})
        if (old != nullptr)
            std::erase(mTrackedWidgets, old);
    // The OK and cancel buttons are not in this list because CreateNameButton makes them directly
    // instead of through CreateOverlayButton.
    for (const std::shared_ptr<Lume::ButtonEx>& old :
         {mPlayButton, mOptionsButton, mQuitButton, mTrophyRoomButton, mCreditsButton, mScreenBlocker,
          mQuestionBlocker, mYesButton, mNoButton, mChangeProfileButton})
        DropOverlayButton(old);

    // 4. The scene.
    mMenuScene = Scene::Create();
    mMenuScene->SetOwner(this);
    mMenuScene->Load(kSceneFile);
    SetCurrentScene(mMenuScene.get());
    // Cleared first so that a scene without the frame does not keep the distance measured in the
    // previous one.
    mfFrameOffset = 0.0f;
    // The distance is measured while the frame is still where the scene put it;
    // ShowPlayerNameFrame and HidePlayerNameFrame both build their slides from it.
    if (const std::shared_ptr<ClipBase> frame = FindClip("_root.PlayerNameFrame"))
        mfFrameOffset = frame->GetWorldPosition().y + kFrameOffset;

    // 5. The five menu buttons.
    mPlayButton = CreateMenuButton("_root.Menu.button1", &TMenuScreen::OnPlay);
    mOptionsButton = CreateMenuButton("_root.Menu.button2", &TMenuScreen::OnEscape);
    mQuitButton = CreateMenuButton("_root.Menu.button3", &TMenuScreen::OnQuit);
    mTrophyRoomButton = CreateMenuButton("_root.Bar.button4", &TMenuScreen::OnTrophyRoom);
    mCreditsButton = CreateMenuButton("_root.Bar.button5", &TMenuScreen::OnCredits);

    // 6. The screen blocker.
    mScreenBlocker = CreateOverlayButton("", "", "", 0);
    // The hit rectangle follows only a button resize.
    mScreenBlocker->ResizeButton(0, 0, kMenuScreenWidth, kMenuScreenHeight);
    mScreenBlocker->SetVisible(false);
    // The blocker stays hidden throughout; ShowNameEntry and PushAfterFade turn it on through this
    // flag.
    mScreenBlocker->SetHitWhenHidden(false);
    // Without a picture there is no alpha to test: the whole rectangle catches.
    mScreenBlocker->SetAlphaHitTest(false);
    // A press beside the name entry only moves the keyboard focus from the edit field to the menu.
    mScreenBlocker->SetOnLeftDown([this] { TakeFocus(); });

    // 7. The name edit.
    mNameEdit = std::make_shared<Lume::EditWidget>(kNameEditId, this);
    Lume::Font* editFont = mPlayerNameFont;
    if (editFont == nullptr && app != nullptr && app->mpResourceManager)
        editFont = app->mpResourceManager->GetFont("FONT_DEFAULT");
    if (editFont != nullptr)
        mNameEdit->SetFont(editFont);
    mNameEdit->Resize(330.0f, 380.0f, 360, 50);
    mNameEdit->mDrawBackground = false;
    mNameEdit->mDrawOutline = false;
    mNameEdit->SetVisible(false);
    mNameEdit->SetMaxChars(kNameMaxChars);

    // 8-9. OK and cancel.
    mOkButton = CreateNameButton("_root.OKButtH", "IMAGE_OK_SIGN", "IMAGE_OK_SIGN_H", &TMenuScreen::OnNameOk);
    mCancelButton = CreateNameButton("_root.FailButtH", "IMAGE_FAIL_SIGN", "IMAGE_FAIL_SIGN_H",
                                     &TMenuScreen::OnNameCancel);

    // 10-12. The quit question.
    mQuestionBlocker = CreateOverlayButton("", "", "", 0);
    mQuestionBlocker->ResizeButton(0, 0, kMenuScreenWidth, kMenuScreenHeight);
    mQuestionBlocker->SetVisible(false);
    mQuestionBlocker->SetHitWhenHidden(false);
    mQuestionBlocker->SetAlphaHitTest(false);
    mYesButton = CreateQuestionButton("_root.YESNO.YES_CLIP.YesBtn", "IMAGE_MM_OK_SIGN", "IMAGE_MM_OK_SIGN_H",
                                      "IMAGE_MM_OK_SIGN_O", &TMenuScreen::OnQuitYes);
    mNoButton = CreateQuestionButton("_root.YESNO.NO_CLIP.NoBtn", "IMAGE_MM_FAIL_SIGN",
                                     "IMAGE_MM_FAIL_SIGN_H", "IMAGE_MM_FAIL_SIGN_O", &TMenuScreen::OnQuitNo);

    // 13. The name entry's widgets leave the window with the menu.
    if (mWidgetManager != nullptr)
        for (Lume::Widget* widget :
             {static_cast<Lume::Widget*>(mNameEdit.get()), static_cast<Lume::Widget*>(mOkButton.get()),
              static_cast<Lume::Widget*>(mCancelButton.get())})
            AddTrackedWidget(widget, mWidgetManager);

    // 14. The change-profile button; its hit flag also says the frame is shown.
    mChangeProfileButton =
        CreateOverlayButton("IMAGE_MM_CHANGE_PRF", "IMAGE_MM_CHANGE_PRF_OVER", "IMAGE_MM_CHANGE_PRF_ON", 0);
    mChangeProfileButton->SetOnClick([this] { OnChangeProfile(); });
    if (const std::shared_ptr<ClipBase> clip = FindClip("_root.PlayerNameFrame.Button"))
        clip->SetContent(std::make_shared<Lume::TWidgetControler>(mChangeProfileButton));
    mChangeProfileButton->SetVisible(false);
    // Must start false: ShowPlayerNameFrame takes a set flag to mean that the frame is already out
    // and returns.
    mChangeProfileButton->SetHitWhenHidden(false);
    mChangeProfileButton->SetOnMouseEnter([this] { MakeHoverSound(); });

    // 15. The entrance.
    StartEntranceAnimations();

    // 16. The profile chooser.
    mProfileChooser = std::make_shared<ChooseProfileWidget>();
    // The chooser is opened by OnChangeProfile, which hides the name frame first. Loading a
    // profile or closing the chooser brings the frame back, while asking for a new profile leads
    // to the name entry, which shows it when it ends.
    mProfileChooser->SetOnNewProfile([this] { ShowNameEntry(true); });
    mProfileChooser->SetOnProfileLoaded([this] { ShowPlayerNameFrame(); });
    mProfileChooser->SetOnClosed([this] { ShowPlayerNameFrame(); });
    // Hidden without notify, so the closed callback does not slide the name frame in before
    // LoadStartProfile has run.
    mProfileChooser->Show(false, false);
    if (mWidgetManager != nullptr)
        AddTrackedWidget(mProfileChooser.get(), mWidgetManager);

    // 17. The options dialog.
    mSettingsDialog = std::make_shared<SettingsDialog>();
    if (mWidgetManager != nullptr)
        AddTrackedWidget(mSettingsDialog.get(), mWidgetManager);
    mSettingsDialog->SetVisible(false);

    // 18-19. The start-up profile, the song.
    QueueDelayedCall([this] { LoadStartProfile(); }, kStartProfileDelay);
    if (app != nullptr && app->mpMusic)
        app->mpMusic->StartPlayList(kMenuSongId, 0);
}

// The button is hidden but still takes the mouse, and a controller set as the clip's content
// represents it in the scene. This is the reverse of CreateNameButton, where the controller is
// hidden and the button is shown.
std::shared_ptr<Lume::ButtonEx> TMenuScreen::CreateMenuButton(const char* clip,
                                                              void (TMenuScreen::*onClick)())
{
    std::shared_ptr<Lume::ButtonEx> button =
        CreateOverlayButton("IMAGE_MM_BUTTON", "IMAGE_MM_BUTTON_G", "IMAGE_MM_BUTTON_O", 0);
    if (const std::shared_ptr<ClipBase> target = FindClip(clip))
        target->SetContent(std::make_shared<Lume::TWidgetControler>(button));
    button->SetVisible(false);
    button->SetHitWhenHidden(true);
    button->SetOnMouseEnter([this] { MakeHoverSound(); });
    button->SetOnClick([this, onClick] { (this->*onClick)(); });
    return button;
}

std::shared_ptr<Lume::ButtonEx> TMenuScreen::CreateNameButton(const char* clip, const char* image,
                                                              const char* overImage,
                                                              void (TMenuScreen::*onClick)())
{
    Lume::LumeAppBase* app = AppOrGlobal();
    Lume::ResourceManager* resources = app != nullptr ? app->mpResourceManager.get() : nullptr;
    // Gives a null image when there is no resource manager, so the button is still made and the
    // callers need no check of their own.
    const auto fetch = [resources](const char* id) {
        return resources != nullptr ? resources->GetImage(id).GetImage() : nullptr;
    };
    auto button = std::make_shared<Lume::ButtonEx>(kNameButtonId, this);
    button->ResizeButton(700, 390, 80, 80);
    if (const std::shared_ptr<ClipBase> target = FindClip(clip)) {
        auto controller = std::make_shared<Lume::TWidgetControler>(button);
        // The manager draws the button; the clip only places it.
        controller->SetVisible(false);
        target->SetContent(controller);
    }
    if (resources != nullptr)
        button->SetFont(resources->GetFont("FONT_DEFAULT"));
    button->SetVisible(false);
    button->SetImages(fetch(image), fetch(overImage), fetch(image));
    button->SetOnClick([this, onClick] { (this->*onClick)(); });
    button->SetOnMouseEnter([this] { MakeHoverSound(); });
    button->SetAlphaHitTest(false);
    return button;
}

std::shared_ptr<Lume::ButtonEx> TMenuScreen::CreateQuestionButton(const char* clip, const char* image,
                                                                  const char* overImage,
                                                                  const char* downImage,
                                                                  void (TMenuScreen::*onClick)())
{
    std::shared_ptr<Lume::ButtonEx> button = CreateOverlayButton(image, overImage, downImage, 0);
    button->SetVisible(false);
    // Hidden and deaf to the mouse until ShowQuitQuestion sets both flags together.
    button->SetHitWhenHidden(false);
    button->SetOnClick([this, onClick] { (this->*onClick)(); });
    if (const std::shared_ptr<ClipBase> target = FindClip(clip)) {
        target->SetContent(std::make_shared<Lume::TWidgetControler>(button));
        // ShowQuitQuestion later switches the button itself and the parent clip _root.YESNO; it
        // does not name this clip.
        target->SetVisible(false);
    }
    button->SetAlphaHitTest(false);
    return button;
}

// Each clip is displaced at once and then moved back by a timed command. Only the panel has a
// second stage: when its move finishes it wobbles, and when the wobble finishes GlowMenu runs.
void TMenuScreen::StartEntranceAnimations()
{
    for (const MenuScreenEntrance& entrance : kMenuScreenEntrances) {
        const std::shared_ptr<ClipBase> clip = FindClip(entrance.clip);
        if (!clip)
            continue;
        clip->Translate(Lume::LumeVector2(entrance.dx, entrance.dy));
        const bool panel = std::string(entrance.clip) == "_root.Menu";
        const float moveX = panel ? kMenuScreenPanelMove : -entrance.dx;
        // MoveTransform is given speeds, so distances are divided by the time: _root.Bar moves
        // -900 / 1.0 = -900 per second, the panel -700 / 0.5 = -1400 per second.
        std::shared_ptr<TCommand> move =
            MoveTransform(clip->GetTransform(), moveX / entrance.time, -entrance.dy / entrance.time,
                          entrance.time, 0.0f, false);
        if (!panel || !move)
            continue;
        std::shared_ptr<TWaver> waver = MenuScreenWaver(kMenuScreenPanelWobble, 0.0f);
        waver->SetOnFinished([this] { GlowMenu(); });
        // The clip is held weakly because a rebuild may drop its scene before the move ends. The
        // waver is held strongly, since nothing else owns it until it becomes the clip's modifier.
        // If the clip is gone, neither the wobble nor the glow starts.
        move->AddFinishCallback([weakClip = std::weak_ptr<ClipBase>(clip), waver] {
            if (const std::shared_ptr<ClipBase> target = weakClip.lock()) {
                waver->Restart();
                target->SetModifier(waver);
            }
        });
    }
}

void TMenuScreen::GlowMenu()
{
    // The loop variable is a copy of the array's own pointer, so comparing it with entry 0 by
    // address is enough.
    for (const char* glow : kMenuScreenGlows) {
        const std::shared_ptr<Lume::TFaderInf> fader = Fade(glow, 0.0f, false);
        // Only the panel's own glow starts from full transparency.
        if (!fader || glow != kMenuScreenGlows[0])
            continue;
        // The minimum is lowered to 0 for the first rise only. It is put back after one rise time,
        // so later pulses sink to the usual minimum and not to full transparency.
        const float minimum = fader->GetMinAlpha();
        fader->SetMinAlpha(0.0f);
        fader->Restart();
        QueueDelayedCall(
            [weakFader = std::weak_ptr<Lume::TFaderInf>(fader), minimum] {
                if (const std::shared_ptr<Lume::TFaderInf> target = weakFader.lock())
                    target->SetMinAlpha(minimum);
            },
            fader->GetRiseTime());
    }
    FireParticles("_root.Menu.part_above");
}

// --- Profiles -----------------------------------------------------------------------

std::string TMenuScreen::ReadCurrentProfilePath()
{
    Lume::LumeAppBase* app = AppOrGlobal();
    std::string value;
    // A missing application or value gives the same empty result as a rejected one.
    if (app == nullptr || !app->RegistryReadString(kCurrentProfileValue, value))
        return {};
    if (IsProfileBase(value))
        return value;
    // A value edited outside the game is never joined into a path.
    Lume::LogFormat("Ignoring the stored profile \"%.*s\" (%zu bytes): not a profile name\n",
                    kMenuScreenLoggedValueLength, value.c_str(), value.size());
    // The empty result sends LoadStartProfile to the first stored profile instead.
    return {};
}

void TMenuScreen::SaveCurrentProfilePath()
{
    const std::shared_ptr<PlayerProfile> profile = GetActiveProfile();
    Lume::LumeAppBase* app = AppOrGlobal();
    // The name must pass the same IsProfileBase test that ReadCurrentProfilePath applies. With no
    // active profile nothing is written, and the value stored earlier stays.
    if (!profile || app == nullptr || !IsProfileBase(profile->GetFileBase()))
        return;
    app->RegistryWriteString(kCurrentProfileValue, profile->GetFileBase());
}

// Tries the sources in order: a profile that is already active, as on a return to the menu, then
// the stored name if its file exists, then the first profile found. If none of them loads, the
// player is asked for a name.
void TMenuScreen::LoadStartProfile()
{
    if (GetActiveProfile()) {
        ShowPlayerNameFrame();
        return;
    }
    std::string path = ReadCurrentProfilePath();
    if (path.empty() || !ProfileFileExists(path + ".xml"))
        FindFirstProfileBase(path);
    // Only one file is tried. If it exists but does not load, the name entry opens and the other
    // profiles are not searched.
    if (!path.empty() && LoadProfileXml(path)) {
        Lume::LogFormat("Profile loaded\n");
        SetVisible("_root.Menu.NewGameImg", true);
        if (mPlayButton)
            mPlayButton->SetHitWhenHidden(true);
        ShowPlayerNameFrame();
        return;
    }
    // The Play button is always hidden, so clearing its hit flag is what switches it off until
    // OnNameOk has saved a profile.
    if (mPlayButton)
        mPlayButton->SetHitWhenHidden(false);
    ShowNameEntry(true);
}

// --- Name entry -----------------------------------------------------------------------

void TMenuScreen::ShowNameEntry(bool show)
{
    if (mNameEdit)
        mNameEdit->SetVisible(show);
    // Hidden in both directions: when the entry opens, UpdateTick shows the button as soon as the
    // typed name is acceptable.
    if (mOkButton)
        mOkButton->SetVisible(false);
    if (mCancelButton) {
        std::string firstBase;
        // Cancel is offered only when a stored profile exists to go back to, since OnNameCancel
        // may have to load one. The files are not searched when the entry is being closed.
        const bool cancellable = show && FindFirstProfileBase(firstBase);
        mCancelButton->SetVisible(cancellable);
        mCancelButton->SetDisabled(!cancellable);
    }
    // KeyDown reads this to keep Escape from opening the quit question, and Draw to paint the
    // prompt.
    mbNameEntryMode = show;
    if (mScreenBlocker)
        mScreenBlocker->SetHitWhenHidden(show);
    for (const char* clip : kMenuScreenNameEntryClips)
        SetVisible(clip, show);
    if (mWidgetManager == nullptr)
        return;
    // The screen blocker is now active over the whole window, so the buttons are raised to stay
    // within reach of the mouse.
    if (show) {
        if (mOkButton)
            mWidgetManager->BringToFront(mOkButton.get());
        if (mCancelButton)
            mWidgetManager->BringToFront(mCancelButton.get());
        if (mNameEdit) {
            mWidgetManager->SetFocus(mNameEdit.get());
            mNameEdit->SetText(L"");
        }
    } else {
        mWidgetManager->SetFocus(this);
    }
}

// Checks the typed text on each tick instead of waiting for a change. OK is shown only for a name
// that is not blank and not listed: with "Ann" listed, "Ann" hides the button but "Ann " shows it,
// because the comparison is exact and uses the untrimmed text.
void TMenuScreen::UpdateTick()
{
    if (!mNameEdit || !mNameEdit->mVisible || !mOkButton)
        return;
    const std::wstring text = mNameEdit->GetText();
    if (text.empty() || MenuScreenTrimmed(text).empty()) {
        mOkButton->SetVisible(false);
        return;
    }
    const bool listed = mProfileChooser && ProfileNameExists(mProfileChooser->GetEntries(), text);
    mOkButton->SetVisible(!listed);
}

// Enter acts as a press on OK and is refused as input; other keys are allowed through.
bool TMenuScreen::AllowKey(int id, int key)
{
    (void)id;
    if (key != kMenuScreenEnterKey)
        return true;
    OnNameOk();
    return false;
}

// The new profile is made active before it is saved, because SaveProfileXml receives only a file
// name and no profile. The previous profile is kept so that it can be restored if no number is
// free or the write fails.
void TMenuScreen::OnNameOk()
{
    Click();
    TakeFocus();
    if (!mNameEdit)
        return;
    const std::wstring name = mNameEdit->GetText();
    // The same names the OK button is hidden for: Enter reaches here without it.
    if (MenuScreenTrimmed(name).empty() ||
        (mProfileChooser && ProfileNameExists(mProfileChooser->GetEntries(), name)))
        return;
    const std::shared_ptr<PlayerProfile> previous = GetActiveProfile();
    auto profile = std::make_shared<PlayerProfile>();
    profile->mwsName = name;
    BuildTrophyTable(profile);
    SetActiveProfile(profile);
    std::string base;
    // Stays false on both failing branches: when no number is free the save is not attempted,
    // otherwise the else-if assigns its result.
    bool saved = false;
    if (!FindFreeProfileBase(base))
        Lume::LogFormat("No free profile number in %s: all ten profile files exist\n",
                        ProfilePath("", "").c_str());
    else if (!(saved = SaveProfileXml(base)))
        Lume::LogFormat("The new profile could not be written to %s\n", ProfilePath(base, ".xml").c_str());
    if (!saved) {
        // A profile without a file would lose everything played with it.
        SetActiveProfile(previous);
        Lume::LumeAppBase* app = AppOrGlobal();
        const std::wstring message =
            app != nullptr ? app->GetStringDefault(kMenuScreenNotSavedId, kMenuScreenNotSavedDefault)
                           : std::wstring(kMenuScreenNotSavedDefault);
        ShowMessage(message, kMenuScreenMessageFade);
        // Returns with the name entry still open, so the player can try again or cancel.
        return;
    }
    ShowNameEntry(false);
    ClearNoticeQueue();
    SetVisible("_root.Menu.NewGameImg", true);
    // LoadStartProfile may have switched Play off for want of a profile; now there is one.
    if (mPlayButton)
        mPlayButton->SetHitWhenHidden(true);
    ShowPlayerNameFrame();
}

void TMenuScreen::OnNameCancel()
{
    Click();
    TakeFocus();
    // The entry can be open without an active profile. The first stored one is then loaded, and if
    // that fails the entry stays open, because the menu would otherwise be left with no profile.
    if (!GetActiveProfile()) {
        std::string base;
        if (!FindFirstProfileBase(base) || !LoadProfileXml(base))
            return;
    }
    ShowNameEntry(false);
    ShowPlayerNameFrame();
}

void TMenuScreen::TakeFocus()
{
    if (mWidgetManager != nullptr)
        mWidgetManager->SetFocus(this);
}

// --- Player-name frame ----------------------------------------------------------------

void TMenuScreen::ShowPlayerNameFrame()
{
    const std::shared_ptr<PlayerProfile> profile = GetActiveProfile();
    const std::shared_ptr<ClipBase> frame = FindClip("_root.PlayerNameFrame");
    // The hit flag marks the frame as shown, so repeated calls do nothing. It also means that a
    // changed name appears only after HidePlayerNameFrame has run.
    if (!profile || !mChangeProfileButton || mChangeProfileButton->GetHitWhenHidden() || !frame)
        return;
    const float offset = mfFrameOffset;
    // With an offset of 100 the frame jumps to -100 and slides by 2 * 100 to end at +100.
    // HidePlayerNameFrame slides it back to -100 and then adds 100, so each round trip ends where
    // it began.
    frame->Translate(Lume::LumeVector2(0.0f, -offset));
    frame->SetVisible(true);
    std::shared_ptr<TCommand> move = MoveTransform(
        frame->GetTransform(), 0.0f, 2.0f * offset / kFrameSlideTime, kFrameSlideTime, 0.0f, false);
    if (move)
        move->AddFinishCallback([weakFrame = std::weak_ptr<ClipBase>(frame)] {
            if (const std::shared_ptr<ClipBase> target = weakFrame.lock()) {
                std::shared_ptr<TWaver> waver = MenuScreenWaver(0.0f, kMenuScreenFrameWobble);
                waver->Restart();
                target->SetModifier(waver);
            }
        });
    if (mMenuScene)
        for (const char* text : {"_root.PlayerNameFrame.name", "_root.PlayerNameFrame.nameShadow"})
            if (auto label = mMenuScene->GetObjectContentAs<Lume::TRenderableString>(text))
                label->SetText(profile->mwsName);
    // Set when the slide starts, not when it ends, so a second call during the slide cannot
    // displace the frame again.
    mChangeProfileButton->SetHitWhenHidden(true);
}

void TMenuScreen::HidePlayerNameFrame()
{
    if (!mChangeProfileButton || !mChangeProfileButton->GetHitWhenHidden())
        return;
    if (const std::shared_ptr<ClipBase> frame = FindClip("_root.PlayerNameFrame")) {
        const float offset = mfFrameOffset;
        std::shared_ptr<TCommand> move = MoveTransform(
            frame->GetTransform(), 0.0f, -2.0f * offset / kFrameSlideTime, kFrameSlideTime, 0.0f, false);
        if (move)
            move->AddFinishCallback([weakFrame = std::weak_ptr<ClipBase>(frame), offset] {
                // The frame is hidden before it is put back at its scene position, so the jump is
                // not seen.
                if (const std::shared_ptr<ClipBase> target = weakFrame.lock()) {
                    target->SetVisible(false);
                    target->Translate(Lume::LumeVector2(0.0f, offset));
                }
            });
    }
    mChangeProfileButton->SetHitWhenHidden(false);
}

void TMenuScreen::OnChangeProfile()
{
    Click();
    HidePlayerNameFrame();
    if (mProfileChooser)
        mProfileChooser->Show(true, false);
}

// --- Quit, options, keys --------------------------------------------------------------

void TMenuScreen::OnQuit()
{
    Click();
    ShowQuitQuestion(true);
    // Saves when the question is asked, whichever answer follows.
    SaveActiveProfile();
}

void TMenuScreen::ShowQuitQuestion(bool show)
{
    // While a name is being typed the question is neither opened nor closed.
    if (mNameEdit && mNameEdit->mVisible)
        return;
    // No name is being typed at this point, but the call still turns the screen blocker off and
    // gives the menu the keyboard focus.
    ShowNameEntry(false);
    if (mSettingsDialog)
        mSettingsDialog->SetVisible(false);
    // Closed without notify: the callback would slide the name frame in while the question is up.
    // OnQuitNo shows the frame later.
    if (mProfileChooser)
        mProfileChooser->Show(false, false);
    SetVisible("_root.YESNO", show);
    if (mQuestionBlocker)
        mQuestionBlocker->SetHitWhenHidden(show);
    for (const std::shared_ptr<Lume::ButtonEx>& button : {mYesButton, mNoButton}) {
        if (!button)
            continue;
        button->SetVisible(show);
        button->SetHitWhenHidden(show);
    }
    // The order counts: the blocker is raised first and the two buttons after it, otherwise it
    // would cover them and take their clicks.
    if (show && mWidgetManager != nullptr)
        for (const std::shared_ptr<Lume::ButtonEx>& button : {mQuestionBlocker, mYesButton, mNoButton})
            if (button)
                mWidgetManager->BringToFront(button.get());
}

void TMenuScreen::OnQuitYes()
{
    Click();
    Leave();
}

void TMenuScreen::OnQuitNo()
{
    Click();
    ShowQuitQuestion(false);
    // Opening the question may have closed the chooser while the name frame was hidden, so the
    // frame is brought back here. If it is already shown, the call does nothing.
    ShowPlayerNameFrame();
}

void TMenuScreen::Leave()
{
    // The quit waits with the application, not on this screen's command list:
    // a screen pushed meanwhile (Play, the trophy room, the credits) takes the
    // menu out of the window, and its list stops until the menu comes back.
    const float coverTime = FadeScreen();
    Lume::GetGameHost().QuitAfterCover(this, coverTime);
}

// Opens the options dialog for the second menu button. The Escape key does not come here; KeyDown
// sends it to OnQuit.
void TMenuScreen::OnEscape()
{
    Click();
    if (mSettingsDialog)
        mSettingsDialog->SetVisible(true);
}

void TMenuScreen::KeyDown(int key)
{
    if (key == kMenuScreenEscapeKey && !mbNameEntryMode) {
        OnQuit();
        return;
    }
    GamesBase::KeyDown(key);
}

// --- Other screens ----------------------------------------------------------------------

void TMenuScreen::PushAfterFade(std::shared_ptr<Lume::Widget> screen, bool blockInput)
{
    // Keeps further clicks off the menu while the fade runs; the credits leave this out.
    if (blockInput && mScreenBlocker)
        mScreenBlocker->SetHitWhenHidden(true);
    const float coverTime = FadeScreen();
    // The queued call itself is empty and only provides a command that lasts as long as the fade.
    // Its finish callback does the push and keeps the new screen alive until then.
    std::shared_ptr<TCommand> command = QueueDelayedCall([] {}, coverTime);
    command->AddFinishCallback([this, screen] {
        // Cleared before the push, so IsPushPending is already false while the new screen is being
        // added.
        mPendingPush.reset();
        if (Lume::LumeAppBase* app = AppOrGlobal())
            app->PushScreen(screen, true);
    });
    mPendingPush = command;
}

bool TMenuScreen::IsPushPending() const
{
    // The reference is weak, so the answer also turns false if the command is destroyed without
    // finishing.
    return !mPendingPush.expired();
}

void TMenuScreen::OnTrophyRoom()
{
    Click();
    PushAfterFade(TTrophyRoom::Create(GetApp(), {}), true);
}

void TMenuScreen::OnCredits()
{
    Click();
    auto credits = std::make_shared<Cutscene>(GetApp(), kCreditsFile);
    // Assigned from outside because no shared pointer to the object exists yet while its
    // constructor runs.
    credits->mWeakSelf = credits;
    credits->SetUseFade(true);
    PushAfterFade(credits, false);
}

// True means that the push has been queued, not that the location is on screen. A null name, a
// name outside the table or one without a maker gives false and starts no fade.
bool TMenuScreen::CreateLocationByName(const char* name)
{
    if (name == nullptr || FindLocationClass(name) < 0)
        return false;
    std::shared_ptr<GamesBase> location = MakeLocation(name, GetApp());
    if (!location)
        return false;
    PushAfterFade(std::move(location), true);
    return true;
}

bool TMenuScreen::ContinueGame()
{
    const std::shared_ptr<PlayerProfile> profile = GetActiveProfile();
    return profile && CreateLocationByName(profile->msCurLocation.c_str());
}

// Continues at the profile's location if it can be built. If "TLocationD" has no maker, its index
// 3 is still valid and nothing more happens; an empty or unknown name gives -1 and starts a new
// game at entry 0, "TLocationA".
void TMenuScreen::OnPlay()
{
    const std::shared_ptr<PlayerProfile> profile = GetActiveProfile();
    if (!profile)
        return;
    Click();
    if (ContinueGame())
        return;
    // A table name this build cannot make: a new game would overwrite that
    // location's saved state.
    if (FindLocationClass(profile->msCurLocation) >= 0)
        return;
    std::shared_ptr<GamesBase> location = MakeLocation(LocationClassNames[0], GetApp());
    if (location)
        PushAfterFade(std::move(location), true);
}

// --- Drawing ----------------------------------------------------------------------------

void TMenuScreen::Draw(Lume::Graphics* g)
{
    // Painted from back to front: the scene, the name-entry prompt, the base class's drawing and
    // last the overlays, so that they lie on top.
    if (mMenuScene)
        if (const std::shared_ptr<ClipBase> root = mMenuScene->GetRoot())
            root->Draw(g);
    if (mbNameEntryMode) {
        Lume::LumeAppBase* app = AppOrGlobal();
        Lume::Font* font = app != nullptr ? app->mpResourceManager->GetFont("FONT_LARGE_FONT") : nullptr;
        if (font != nullptr) {
            // The font is put back because the same graphics object is used for the drawing that
            // follows.
            Lume::Font* previous = g->GetFont();
            g->SetFont(font);
            g->SetColor(Lume::Color(255, 255, 255, 255));
            g->DrawString(app->GetString("COMMON_CREATE_PROFILE"), 400, 340);
            g->SetFont(previous);
        }
    }
    GamesBase::Draw(g);
    DrawOverlays(g);
}

// --- Helpers ----------------------------------------------------------------------------

void TMenuScreen::MakeHoverSound()
{
    PlaySound(kMenuScreenOverSound);
}

void TMenuScreen::Click()
{
    PlaySound(kMenuScreenClickSound);
}

std::shared_ptr<ClipBase> TMenuScreen::FindClip(const std::string& path) const
{
    // Gives an empty pointer while there is no scene, so callers have to test the result before
    // using it.
    return mMenuScene ? mMenuScene->FindObject(path) : nullptr;
}
