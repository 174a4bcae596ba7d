/*
 * Plays the splash sequence entirely from delayed calls. On arrival the file is read and each
 * splash is queued at its start time, with mNextStartTime running ahead as the total; the closing
 * call is queued at the final total. When a splash's turn comes, ShowSplash swaps the image and
 * colour, lifts a black overlay and queues the overlay that will hide it again. Draw just paints
 * whatever state those calls have left.
 */
#include "screens/SplashScreen.h"

#include "app/AppGlobals.h"
#include "app/LumeAppBase.h"
#include "game/GameHost.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "graphics/MemoryImage.h"
#include "resources/ResourceManager.h"
#include "resources/XMLParser.h"
#include "scene/Fader.h"
#include "scene/TransformTree.h"
#include "widgets/WidgetManager.h"

namespace {

constexpr int kSplashScreenWidth = 1024;
constexpr int kSplashScreenHeight = 768;

} // namespace

TSplashScreen::TSplashScreen(Lume::LumeAppBase* app)
    : TGameBaseWidget(app), mOverlayTree(std::make_shared<Lume::TTransformTree>())
{
    Lume::LumeAppBase* owner = AppOrGlobal();
    if (owner != nullptr && owner->mpResourceManager != nullptr)
        SetFont(owner->mpResourceManager->GetFont("FONT_DEFAULT"));
    // The overlays' origin is the middle of the screen, (512, 384).
    mOverlayTree->SetTranslation(kSplashScreenWidth / 2.0f, kSplashScreenHeight / 2.0f);
}

TSplashScreen::~TSplashScreen() = default;

void TSplashScreen::AddedToManager(Lume::WidgetManager* manager)
{
    // The game screen's own step (the screen fader) is left out on purpose.
    Lume::Widget::AddedToManager(manager);
    LoadSplashes();
    // Must follow LoadSplashes, which moves mNextStartTime to the end of the sequence. With no
    // file or no usable splash it is still 0, and the hand-over is queued without delay.
    QueueDelayedCall([this] { OnSplashesFinished(); }, mNextStartTime);
}

void TSplashScreen::Update()
{
    MarkDirty();
}

void TSplashScreen::KeyDown(int key)
{
    (void)key;
}

void TSplashScreen::LoadSplashes()
{
    mParser = std::make_shared<Lume::XMLParser>();
    if (!mParser->OpenFile(kSplashFileName))
        return;
    for (const SplashEntry& splash : ReadSplashFile(*mParser, kSplashFileName))
        QueueSplash(splash);
}

void TSplashScreen::QueueSplash(const SplashEntry& splash)
{
    // The splash is captured by value because the list it comes from is gone when LoadSplashes
    // returns.
    QueueDelayedCall([this, splash] { ShowSplash(splash); }, mNextStartTime);
    mNextStartTime += splash.fadeIn + splash.stay + splash.fadeOut + kSplashGap;
}

void TSplashScreen::ShowSplash(const SplashEntry& splash)
{
    // If no image can be loaded the pointer stays empty, and Draw shows the background colour
    // alone.
    mCurrentImage.reset();
    if (Lume::LumeAppBase* app = AppOrGlobal())
        mCurrentImage.reset(app->LoadImageFile(splash.path, true));
    mImageX = splash.x;
    mImageY = splash.y;
    mBackgroundColor = Lume::Color(splash.red, splash.green, splash.blue, 255);
    // No rise time makes the overlay black at once; its fall over fadeIn reveals the splash.
    FadeOverlay(0.0f, splash.fadeIn);
    // The new splash's overlay is opaque from the start, so the last one's
    // closing overlay is no longer needed to hide anything.
    for (const auto& closed : mClosedOverlays)
        mOverlayTree->RemoveChild(closed);
    mClosedOverlays.clear();
    // With 1 s in, 2 s stay and 1 s out, the closing overlay starts at 3 s and is black at 4 s;
    // the next splash comes at 4.02 s.
    QueueDelayedCall([this, fadeOut = splash.fadeOut] { FadeOverlay(fadeOut, 0.0f); },
                     splash.fadeIn + splash.stay);
}

void TSplashScreen::FadeOverlay(float fadeIn, float fadeOut)
{
    Lume::Image* black = nullptr;
    Lume::LumeAppBase* app = AppOrGlobal();
    if (app != nullptr && app->mpResourceManager != nullptr)
        black = app->mpResourceManager->GetImage("IMAGE_BLACK_PIXEL").GetImage();
    std::shared_ptr<Lume::TTransformTree> tree;
    const std::shared_ptr<Lume::TFader> fader =
        FadeRenderable(black, fadeIn, fadeOut, 0.0f, 1.0f, 1.0f, mOverlayTree, &tree);
    fader->SetSize(kSplashScreenWidth, kSplashScreenHeight);
    // A closing overlay that faded has no fall to take it away.
    if (fadeIn > 0.0f && fadeOut <= 0.0f)
        mClosedOverlays.push_back(tree);
}

void TSplashScreen::OnSplashesFinished()
{
    // Removal is deferred because this runs inside a delayed call of the screen being removed.
    if (Lume::LumeAppBase* app = AppOrGlobal())
        app->RemoveScreenLater(this);
    Lume::GetGameHost().AfterSplash();
}

void TSplashScreen::Draw(Lume::Graphics* g)
{
    g->SetColor(mBackgroundColor);
    g->FillRect(0, 0, mWidth, mHeight);
    if (mCurrentImage)
        g->DrawImage(mCurrentImage.get(), mImageX, mImageY);
    // Drawn last so that the black covers both the image and the background.
    mOverlayTree->DrawTree(g);
}
