// The menu bar's construction, its layout (scene, buttons, settings dialog,
// catchers, question screen) and its drawing.
#include "screens/MenuWidget.h"

#include "app/LumeAppBase.h"
#include "common/Log.h"
#include "clips/ClipBase.h"
#include "clips/Scene.h"
#include "game/GamesBase.h"
#include "game/Hint.h"
#include "game/QuestionScreen.h"
#include "registry/BinaryArchive.h"
#include "registry/XmlArchive.h"

#include "resources/ResourceManager.h"
#include "scene/Fader.h"
#include "scene/TransModifiers.h"
#include "scene/Updatables.h"
#include "screens/ScreenMakers.h"
#include "widgets/ButtonEx.h"
#include "widgets/WidgetManager.h"
#include <boost/archive/xml_oarchive.hpp>

#include <utility>

// Builds the menu bar for the game screen that owns it and draws it. LoadLayout loads the scene
// first, then hangs the buttons on its clips and adds the settings dialog, catchers and question
// screen around it, so a click or hover reaches the bar through a callback made by Bound. The
// scene draws the buttons' art, while the button widgets take the mouse. Draw and DrawOverlay
// paint that one scene with the tooltip on top, and UpdateScene moves it forward. Detach cuts the
// callbacks before it takes the widgets away and lets the owner go last.
BOOST_CLASS_EXPORT_IMPLEMENT(TMenuWidget)

namespace {

// The compass sways by this many degrees, this many times a second.
constexpr float kMenuLayoutCompassAmplitude = 20.0f;
constexpr float kMenuLayoutCompassFrequency = 0.5f;

// Gives an empty string when there is no owner or no application, so a tooltip text can be asked
// for without a check first.
std::wstring MenuLayoutText(GamesBase* owner, const char* id)
{
    Lume::LumeAppBase* app = owner != nullptr ? owner->AppOrGlobal() : nullptr;
    return app != nullptr ? app->GetString(id) : std::wstring();
}

} // namespace

// mSelf holds the bar's own address, and the callbacks keep only weak references to it. A null
// owner is accepted: font and image are then skipped, and LoadLayout, Draw and PlayOwnerSound
// return without doing anything.
TMenuWidget::TMenuWidget(GamesBase* owner) : mSelf(std::make_shared<TMenuWidget*>(this)), mOwner(owner)
{
    if (mOwner != nullptr) {
        Lume::LumeAppBase* app = mOwner->AppOrGlobal();
        if (app != nullptr && app->mpResourceManager) {
            mOwner->SetFont(app->mpResourceManager->GetFont("FONT_DEFAULT"));
            mOwner->SetImage(app->mpResourceManager->GetImage("IMAGE_BLACK_PIXEL").GetImage());
        }
    }
    // Made even without an owner, because the mouse-leave callback from SetupButton uses mTooltip
    // without a null check.
    mTooltip = std::make_shared<Hint>();
}

TMenuWidget::TMenuWidget() : TMenuWidget(GamesBase::GetCurrent()) {}

TMenuWidget::~TMenuWidget() = default;

// Wraps a call so that it runs only while mSelf exists. A button that outlives the bar, or is
// clicked after Detach, finds the weak pointer expired and does nothing. The lock keeps just the
// stored address alive, not the bar itself. A callback made after Detach never runs its call.
TMenuWidget::Callback TMenuWidget::Bound(std::function<void(TMenuWidget&)> call) const
{
    return [self = std::weak_ptr<TMenuWidget*>(mSelf), call = std::move(call)] {
        if (const std::shared_ptr<TMenuWidget*> bar = self.lock())
            call(**bar);
    };
}

// Cuts the bar off from its owner. The empty mSelf also marks the work as done, so a second call
// returns at once.
void TMenuWidget::Detach()
{
    if (!mSelf)
        return;
    // First: the leave calls the window makes as the buttons go find no bar.
    mSelf.reset();
    if (mOwner == nullptr)
        return;
    CancelTrackedCommands();
    RemoveButtons();
    ReleaseSettingsDialog();
    // Cleared last, since ReleaseSettingsDialog still needs the owner to take the dialog out of
    // its tracked widgets.
    mOwner = nullptr;
}

std::shared_ptr<TMenuIntereface> TMenuWidgetSpawner::CreateMenu(GamesBase* owner)
{
    return std::make_shared<TMenuWidget>(owner);
}

// --- Layout --------------------------------------------------------------------------

TMenuWidget::ButtonRef TMenuWidget::MakeButton(const char* normal, const char* over, const char* down,
                                               const char* clip, Callback onClick)
{
    ButtonRef button = mOwner->CreateOverlayButton(normal, over, down, 0);
    button->SetOnClick(std::move(onClick));
    auto controller = std::make_shared<Lume::TWidgetControler>(button);
    // The scene draws the button's art; the controller only keeps the button on its clip.
    controller->SetVisible(false);
    if (mMenuScene) {
        if (const std::shared_ptr<ClipBase> target = mMenuScene->FindObject(clip))
            target->SetContent(std::shared_ptr<Lume::TClipContent>(controller));
    }
    return button;
}

// Makes a button of catcher size that starts hidden and is not hit while hidden, so it stays out
// of play until it is made visible.
TMenuWidget::ButtonRef TMenuWidget::MakeCatcher()
{
    ButtonRef catcher = mOwner->CreateOverlayButton("", "", "", 0);
    // The button's hit rectangle follows: a plain resize would leave it empty.
    catcher->ResizeButton(0, 0, kCatcherWidth, kCatcherHeight);
    catcher->SetVisible(false);
    catcher->SetHitWhenHidden(false);
    return catcher;
}

// Gives a button its tooltip and hides it while leaving it open to the mouse, as its picture comes
// from the scene. Buttons that must not react until they are shown switch SetHitWhenHidden off
// again after this call. The tooltip text is copied into the callback, so a changed text appears
// only after the layout is made again.
void TMenuWidget::SetupButton(const std::wstring& tooltip, const ButtonRef& button)
{
    button->SetOnMouseEnter(Bound([tooltip](TMenuWidget& bar) { bar.ShowTooltip(tooltip); }));
    button->SetOnMouseLeave(Bound([](TMenuWidget& bar) { bar.mTooltip->Hide(false); }));
    button->SetVisible(false);
    button->SetHitWhenHidden(true);
    button->mIsExclusiveHitTarget = true;
}

// The parent and the owner's tracked list refer to the dialog by raw pointer, so both entries go
// before the reset that may destroy it.
void TMenuWidget::ReleaseSettingsDialog()
{
    if (!mSettingsDialog)
        return;
    if (mSettingsDialog->mParent != nullptr)
        mSettingsDialog->mParent->RemoveWidget(mSettingsDialog.get());
    if (mOwner != nullptr)
        std::erase(mOwner->mTrackedWidgets, mSettingsDialog.get());
    mSettingsDialog.reset();
}

// Can be run repeatedly. The scene has to come before the buttons, since MakeButton looks up each
// clip in mMenuScene.
void TMenuWidget::LoadLayout()
{
    if (mOwner == nullptr)
        return;
    // A layout made again (the owner's reset) replaces the earlier buttons,
    // which would otherwise still take clicks in the window.
    RemoveButtons();
    ReleaseSettingsDialog();

    // 1. The scene.
    mMenuScene = Scene::Create();
    mMenuScene->SetOwner(mOwner);
    mMenuScene->Load(kSceneFile);
    SetCurrentScene(mMenuScene.get());
    // The note and hint states belong to the scene just replaced, so they start over with the new
    // one.
    mPointerOverNote = false;
    mNoteOpen = false;
    mNoteAnimating = false;
    mHintReady = true;

    // 2. The buttons.
    mNoteButton = MakeButton("IMAGE_GUI_NOTE", "IMAGE_GUI_NOTE_H", "IMAGE_GUI_NOTE_H", "_root.Note",
                             Bound(&TMenuWidget::OpenNotebook));
    SetupButton(L"", mNoteButton);
    // Set after SetupButton, which would otherwise put its plain tooltip handlers in place of
    // these two.
    mNoteButton->SetOnMouseLeave(Bound(&TMenuWidget::OnNoteMouseLeave));
    mNoteButton->SetOnMouseEnter(Bound(&TMenuWidget::OnNoteMouseEnter));

    mTrophiesButton = MakeButton("IMAGE_GUI_HAT", "IMAGE_GUI_HAT_H", "IMAGE_GUI_HAT_H", "_root.Reset",
                                 Bound(&TMenuWidget::OpenTrophyRoom));
    SetupButton(MenuLayoutText(mOwner, "COMMON_TROPHIES"), mTrophiesButton);

    mHintButton = MakeButton("IMAGE_GUI_COMPASS", "IMAGE_GUI_COMPASS", "IMAGE_GUI_COMPASS", "_root.Hint",
                             Bound(&TMenuWidget::OnHintClicked));
    SetupButton(L"", mHintButton);

    mQuestionButton = MakeButton("IMAGE_GUI_QUESTION", "IMAGE_GUI_QUESTION_H", "IMAGE_GUI_QUESTION",
                                 "_root.Question", Bound(&TMenuWidget::OnQuestionClicked));
    SetupButton(MenuLayoutText(mOwner, "COMMON_QUESTION"), mQuestionButton);

    mRestartButton =
        MakeButton("IMAGE_GUI_MINIGAME_END_B", "IMAGE_GUI_MINIGAME_END_BO", "IMAGE_GUI_MINIGAME_END_BP",
                   "_root.ExMin.Button", Bound(&TMenuWidget::OnRestartClicked));
    SetupButton(L"", mRestartButton);
    mRestartButton->SetHitWhenHidden(false);

    mEndButton =
        MakeButton("IMAGE_GUI_MINIGAME_END_B", "IMAGE_GUI_MINIGAME_END_BO", "IMAGE_GUI_MINIGAME_END_BP",
                   "_root.MinigameEndButt.ButtonClip.Button", Bound(&TMenuWidget::OnEndClicked));
    SetupButton(L"", mEndButton);
    mEndButton->SetHitWhenHidden(false);
    // The end button starts out with its finish text showing and its skip text hidden.
    ShowClip("_root.MinigameEndButt.ButtonClip.FinishText", true);
    ShowClip("_root.MinigameEndButt.ButtonClip.SkipText", false);

    mPauseMenuButton = MakeButton("IMAGE_GUI_MENU_B_ON", "IMAGE_GUI_MENU_B_PRESS", "IMAGE_GUI_MENU_B",
                                  "_root.Menu", Bound(&TMenuWidget::OpenPauseMenu));
    SetupButton(MenuLayoutText(mOwner, "COMMON_MENU"), mPauseMenuButton);

    mContinueButton =
        MakeButton("IMAGE_GUI_IGM_CONTINUE", "IMAGE_GUI_IGM_CONTINUE_O", "IMAGE_GUI_IGM_CONTINUE_P",
                   "_root.continue", Bound([](TMenuWidget& bar) { bar.SetMenuOpen(false); }));
    SetupButton(L"", mContinueButton);
    mContinueButton->SetHitWhenHidden(false);

    mExitButton = MakeButton("IMAGE_GUI_IGM_EXIT", "IMAGE_GUI_IGM_EXIT_O", "IMAGE_GUI_IGM_EXIT_P",
                             "_root.exit", Bound(&TMenuWidget::OnExitClicked));
    SetupButton(L"", mExitButton);
    mExitButton->SetHitWhenHidden(false);

    // Yes gets no click handler here, whereas No always goes to OnNoClicked.
    mYesButton = MakeButton("IMAGE_MM_OK_SIGN", "IMAGE_MM_OK_SIGN_H", "IMAGE_MM_OK_SIGN_O",
                            "_root.YESNO.YES_CLIP.YesBtn", nullptr);
    mNoButton = MakeButton("IMAGE_MM_FAIL_SIGN", "IMAGE_MM_FAIL_SIGN_H", "IMAGE_MM_FAIL_SIGN_O",
                           "_root.YESNO.NO_CLIP.NoBtn", Bound(&TMenuWidget::OnNoClicked));
    // These two bypass SetupButton: they have no tooltip, ignore the mouse while hidden and do
    // without the alpha hit test.
    for (const ButtonRef& button : {mYesButton, mNoButton}) {
        button->SetVisible(false);
        button->SetHitWhenHidden(false);
        button->SetAlphaHitTest(false);
        button->mIsExclusiveHitTarget = true;
    }

    mSettingsButton =
        MakeButton("IMAGE_GUI_IGM_SETTINGS", "IMAGE_GUI_IGM_SETTINGS_O", "IMAGE_GUI_IGM_SETTINGS_P",
                   "_root.settings", Bound(&TMenuWidget::OnSettingsClicked));
    SetupButton(L"", mSettingsButton);
    mSettingsButton->SetHitWhenHidden(false);

    // 3. The settings dialog, when the game has one.
    if (const ScreenMakers::DialogMaker& maker = GetSettingsDialogMaker()) {
        mSettingsDialog = maker(Bound([](TMenuWidget& bar) { bar.SetMenuOpen(false); }));
        if (mSettingsDialog) {
            // Without a widget manager the dialog is kept but not added to one.
            if (mOwner->mWidgetManager != nullptr)
                mOwner->AddTrackedWidget(mSettingsDialog.get(), mOwner->mWidgetManager);
            mSettingsDialog->SetVisible(false);
        }
    }

    // 4. The catchers.
    mCatcherA = MakeCatcher();
    mCatcherB = MakeCatcher();
    mCatcherB->SetOnLeftDown(Bound(&TMenuWidget::OnTrophyCatcherPressed));
    mCatcherC = MakeCatcher();
    mCatcherC->mIsExclusiveHitTarget = true;

    // 5. The question screen.
    mQuestionScreen = std::dynamic_pointer_cast<cQuestionScreen>(
        mOwner->AddScreen("Question", std::make_shared<cQuestionScreen>()));

    // 6. The compass sways.
    if (const std::shared_ptr<ClipBase> compass = mMenuScene->FindObject("_root.Compass")) {
        auto waver = std::make_shared<TWaver>();
        waver->mfRotationAmplitude = kMenuLayoutCompassAmplitude;
        waver->mfRotationSpeed = kMenuLayoutCompassFrequency;
        compass->SetModifier(waver);
    }

    // 7. The trophy pop-up follows its fader.
    if (const std::shared_ptr<ClipBase> trophy = mMenuScene->FindObject("_root.Trophy")) {
        if (auto fader = mMenuScene->GetObjectContentAs<Lume::TFader>("_root.ControlFader"))
            trophy->SetFader(fader);
    }

    // 8. The compass's segments and the wheels.
    ResolveHintParts();
}

// The note button is the first one LoadLayout makes, so its absence means there is no layout yet
// and the list is empty. The catchers are not included.
std::vector<TMenuWidget::ButtonRef> TMenuWidget::GetButtons() const
{
    if (!mNoteButton)
        return {};
    return {mNoteButton,      mTrophiesButton, mHintButton, mQuestionButton, mRestartButton, mEndButton,
            mPauseMenuButton, mContinueButton, mExitButton, mYesButton,      mNoButton,      mSettingsButton};
}

void TMenuWidget::ShowClip(const std::string& path, bool visible)
{
    if (mMenuScene)
        SetVisibleIn(path, mMenuScene.get(), visible);
}

void TMenuWidget::PlayOwnerSound(const std::string& name)
{
    if (mOwner != nullptr)
        mOwner->PlaySound(name);
}

// --- Drawing ---------------------------------------------------------------------------

void TMenuWidget::Draw(Lume::Graphics* g, const Lume::LumeTransform2D& m)
{
    (void)m;
    if (mOwner == nullptr)
        return;
    if (mMenuScene && mMenuScene->GetRoot())
        mMenuScene->GetRoot()->Draw(g);
    if (IsTooltipVisible())
        mTooltip->DrawAt(g, int(mOwner->GetCursorX()) + kTooltipOffsetX,
                         int(mOwner->GetCursorY()) + kTooltipOffsetY);
}

// In yes/no mode only that clip is drawn, without the tooltip. Otherwise the whole scene appears
// for an open menu or a trophy pop-up. With the menu closed, a pop-up whose tutorial is still
// pending draws no scene, yet a visible tooltip is drawn all the same.
void TMenuWidget::DrawOverlay(Lume::Graphics* g)
{
    if (mYesNoOnly) {
        DrawYesNo(g);
        return;
    }
    if (mMenuOpen || (mTrophyPopupShown && !mTrophyTutorialPending)) {
        if (mMenuScene && mMenuScene->GetRoot())
            mMenuScene->GetRoot()->Draw(g);
    }
    if (mOwner != nullptr && IsTooltipVisible())
        mTooltip->DrawAt(g, int(mOwner->GetCursorX()) + kTooltipOffsetX,
                         int(mOwner->GetCursorY()) + kTooltipOffsetY);
}

void TMenuWidget::DrawYesNo(Lume::Graphics* g)
{
    if (!mMenuScene)
        return;
    if (const std::shared_ptr<ClipBase> yesNo = mMenuScene->FindObject("_root.YESNO"))
        yesNo->Draw(g);
}

// Moves the scene's clips on by the given seconds. Neither draw method does this, so drawing alone
// leaves the animations standing still.
void TMenuWidget::UpdateScene(float seconds)
{
    if (mMenuScene && mMenuScene->GetRoot())
        mMenuScene->GetRoot()->Update(seconds);
}

bool TMenuWidget::IsTooltipVisible() const
{
    return mTooltip && mTooltip->IsVisible();
}
