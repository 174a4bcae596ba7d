/*
 * Shows the main-menu cutscene as a still picture under a loading bar, then plays it and hands
 * over to the menu. AddedToManager loads the cutscene without starting it, OnLoadingFinished
 * starts it, and its finish callback leads to OnCutsceneFinished. Whether the cutscene is playing
 * is the one state that drives both the frame updates and the bar.
 */
#include "screens/TitleScreen.h"

#include "app/LumeAppBase.h"
#include "cutscenes/Cutscene.h"
#include "game/GameHost.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "resources/ResourceManager.h"
#include "screens/MenuScreen.h"
#include "sound/MusicInterface.h"

namespace {

// After this long the music player lets paused songs play again.
constexpr float kTitleMusicDelay = 2.0f;
constexpr const char* kTitleEnterSound = "SOUND_LOAD_SCR_GAME_ENTER";

} // namespace

TitleScreen::TitleScreen(Lume::LumeAppBase* app) : mApp(app) {}

TitleScreen::~TitleScreen() = default;

void TitleScreen::AddedToManager(Lume::WidgetManager* manager)
{
    Lume::Widget::AddedToManager(manager);
    mCutscene = std::make_shared<Cutscene>(mApp, kCutsceneFile);
    mCutscene->Load();
    mCutscene->SetUseFade(false);
}

void TitleScreen::RemovedFromManager(Lume::WidgetManager* manager)
{
    Lume::Widget::RemovedFromManager(manager);
}

void TitleScreen::Update()
{
    Lume::Widget::Update();
}

void TitleScreen::UpdateFrames(float frames)
{
    Lume::Widget::UpdateFrames(frames);
    // Frames are held back until the cutscene has been started, which keeps it at its beginning
    // during loading.
    if (mCutscene && mCutscene->IsPlaying())
        mCutscene->UpdateFrames(frames);
    MarkDirty();
}

void TitleScreen::Draw(Lume::Graphics* g)
{
    if (mCutscene)
        mCutscene->Draw(g);
    if (!mCutscene || !mCutscene->IsPlaying())
        DrawLoadingBar(g);
}

void TitleScreen::DrawLoadingBar(Lume::Graphics* g)
{
    if (mApp == nullptr || mApp->mpResourceManager == nullptr)
        return;
    Lume::Image* bar = mApp->mpResourceManager->GetImage("IMAGE_LOAD_SCR_LOAD_BAR").GetImage();
    Lume::Image* border = mApp->mpResourceManager->GetImage("IMAGE_LOAD_SCR_LOAD_BAR_BORDER").GetImage();
    if (bar == nullptr)
        return;
    const int width = bar->GetWidth();
    const int height = bar->GetHeight();
    // The bar is cropped, not scaled: at progress 0.5 a 400-pixel image shows its left 200 pixels.
    const int fill = int(mApp->GetLoadingProgress() * width);
    const int x = mWidth / 2 - width / 2;
    // The border is cut to the bar's size and shares its corner, so both images must line up from
    // their top left.
    if (border != nullptr)
        g->DrawImageSrc(border, x, kLoadingBarY, Lume::TRect<float>(0.0f, 0.0f, float(width), float(height)));
    if (fill > 0)
        g->DrawImageSrc(bar, x, kLoadingBarY, Lume::TRect<float>(0.0f, 0.0f, float(fill), float(height)));
}

void TitleScreen::OnLoadingFinished()
{
    // Built before the cutscene starts, so the menu is ready to be pushed when it ends.
    mMenuScreen = std::make_shared<TMenuScreen>(mApp);
    if (mApp != nullptr && mApp->mpMusic)
        mApp->mpMusic->ResumeAllSongsAfter(kTitleMusicDelay);
    if (mCutscene) {
        // Set before Start, so the callback is in place however soon the cutscene ends.
        mCutscene->SetOnFinished([this] { OnCutsceneFinished(); });
        mCutscene->Start();
    }
    if (mApp != nullptr)
        mApp->PlaySoundByName(kTitleEnterSound);
}

void TitleScreen::OnCutsceneFinished()
{
    Lume::GetGameHost().DropTitleScreen();
    if (mApp == nullptr)
        return;
    // The menu is pushed before this screen is marked for removal, so it is already there when
    // this one goes.
    mApp->PushScreen(mMenuScreen, false);
    mApp->RemoveScreenLater(this);
}
