/*
 * Builds and draws a still scene of hint boxes, a highlight and a tutorial arrow over a checkered
 * backdrop. MakeOverlaysPage enters the data folder for the time of Load, which mounts the
 * archives, loads two groups and hands fonts and images to the static setters of Hint and
 * Highlighting. Draw then repaints the whole picture from the stored backdrop. Because the image
 * host and those class values are shared state, the destructor clears or restores them, and it
 * does so before the resources behind them go.
 */
#include "OverlaysPage.h"
#include "SampleArchives.h"

#include "app/LumeAppBase.h"
#include "game/Highlighting.h"
#include "game/Hint.h"
#include "game/TutorialArrow.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/ImageHost.h"
#include "platform/Folders.h"
#include "platform/HeadlessAudioDevice.h"
#include "resources/ResourceManager.h"
#include "resources/StandaloneResourceHost.h"
#include "scene/ParticleSystem.h"
#include "sound/DSoundManager.h"
#include "sound/Mixer.h"
#include "widgets/WidgetFontMaker.h"

#include <algorithm>
#include <filesystem>

namespace Lume::Showcase {

namespace {

constexpr uint32_t kBackdropLight = 0xFF4A6078u;
constexpr uint32_t kBackdropDark = 0xFF34465Au;
constexpr int kBackdropCell = 32;
// The button the arrow points at.
constexpr int kButtonX = 420;
constexpr int kButtonY = 600;
constexpr int kButtonWidth = 140;
constexpr int kButtonHeight = 40;

// The application object: the boxes size themselves by its screen and the
// arrow takes its pictures from its resource manager.
class OverlaysApplication : public LumeAppBase {
public:
    OverlaysApplication()
    {
        msCompanyName = "Lume";
        miWidth = kOverlaysPageWidth;
        miHeight = kOverlaysPageHeight;
    }
};

// Installs its own image host for as long as it lives and puts back the one it found, so pages
// that overlap in time must be destroyed in reverse order of creation.
class OverlaysPage final : public TimedPage {
public:
    OverlaysPage() : mPreviousImageHost(GetImageHost())
    {
        mHost.mParticleMaker = &mMaker;
        mHost.mFontMaker = &mFonts;
        mHost.mSoundStore = &mSounds;
        SetImageHost(&mHost);
        mPicture.Create(kOverlaysPageWidth, kOverlaysPageHeight);
        DrawBackdrop();
    }
    ~OverlaysPage() override
    {
        // The arrow and the class-wide values may point at images of the resource manager, so they
        // are let go before it is reset.
        mArrow.reset();
        Hint::ResetClassValues();
        Highlighting::SetSpotImage(nullptr);
        TutorialArrow::ResetClassValues();
        // The resources go while the host that loaded them is still here.
        mApplication.mpResourceManager.reset();
        SetImageHost(mPreviousImageHost);
    }

    // Reads the sample data of the current folder.
    bool Load(std::string& error)
    {
        // Relies on the caller having made the data folder the current one.
        if (!mArchives.Mount(std::filesystem::current_path().string(), error))
            return false;
        mApplication.mpResourceManager = std::make_unique<ResourceManager>(&mHost);
        ResourceManager& resources = *mApplication.mpResourceManager;
        // Both manifests are parsed before any group is loaded.
        for (const char* manifest : {"properties\\KesaTovi_res.xml", "properties\\2DGame_res2.xml"}) {
            if (!resources.ParseResourcesFile(manifest)) {
                error = resources.GetErrorText();
                return false;
            }
        }
        for (const char* group : {"Init", "CommonGame"}) {
            if (!resources.LoadResources(group)) {
                error = "group " + std::string(group) + ": " + resources.GetErrorText();
                return false;
            }
        }
        // What the game application's loading step sets.
        Hint::SetHintFont(resources.GetFont("FONT_HINT_FONT"));
        Hint::SetFrameImage(resources.GetImage("IMAGE_HINT_FRAME"));
        Hint::SetWrapJustification(0);
        Highlighting::SetSpotImage(resources.GetImage("IMAGE_HIGHTLIGHT"));
        mButtonFont = resources.GetFont("FONT_DEFAULT");

        mTooltip.SetText(L"A tooltip: kind 2, a dark box");
        mFramed.SetKind(1);
        // The doubled backslash passes the two characters backslash and n to the box, not a
        // newline character.
        mFramed.SetText(L"A framed box (kind 1)\\nwith two lines");
        mWrapped.SetKind(0);
        mWrapped.SetWrapWidth(300.0f);
        mWrapped.SetText(L"A box of kind 0 has no background: its text is wrapped to 300 pixels and centred, "
                         L"as the tutorial box is.");
        for (Hint* box : {&mTooltip, &mFramed, &mWrapped})
            box->Show(5);

        mHighlighting.Start(3600.0f, 192, 0.5f);
        // The first spot is centred on the button at (420 + 70, 600 + 20) = (490, 620). The
        // second, at (800, 300), is where Draw puts the cross, so move the two together.
        mHighlighting.AddSpot(kButtonX + kButtonWidth / 2, kButtonY + kButtonHeight / 2, 240);
        mHighlighting.AddSpot(800, 300, 160);

        mArrow = std::make_unique<TutorialArrow>();
        mArrow->SetPicture(2);
        // The target is the middle of the button's left edge, (420, 620), level with the 620 of
        // the first point.
        mArrow->Point(250.0f, 620.0f, float(kButtonX), float(kButtonY + kButtonHeight / 2), 10.0f, true);
        return true;
    }

    // The passed time is not used: the boxes, the highlight and the arrow are touched only in
    // Draw.
    void Update(float) override {}

    // Needs a successful Load, since the arrow exists only after it. The order of the calls is the
    // stacking order: button, highlight, boxes, arrow, cross. The returned picture is the page's
    // own and is overwritten by the next call.
    MemoryImage& Draw() override
    {
        // Copying the full backdrop wipes the previous frame, so half-transparent drawing does not
        // build up from frame to frame.
        std::copy(mBackdrop.begin(), mBackdrop.end(), mPicture.GetBits());
        mPicture.BitsChanged();
        Graphics g(&mPicture);
        g.SetColor(Color(0xE0, 0xC0, 0x60, 255));
        g.FillRect(kButtonX, kButtonY, kButtonWidth, kButtonHeight);
        // Without the font the button is drawn with no label.
        if (mButtonFont != nullptr) {
            g.SetFont(mButtonFont);
            g.SetColor(Color(0x20, 0x20, 0x20, 255));
            g.DrawString(L"Button", kButtonX + 40, kButtonY + 26);
        }
        mHighlighting.Draw(&g);
        mTooltip.DrawAt(&g, 120, 120);
        mFramed.DrawAt(&g, 520, 120);
        mWrapped.DrawAt(&g, 120, 330);
        mArrow->Draw(&g);
        DrawCross(&g, 800.0f, 300.0f, 0xFFFF4040u);
        mPicture.CommitBits();
        return mPicture;
    }

private:
    void DrawBackdrop()
    {
        // The pattern is computed once and kept. A cell is light when its column and row add up to
        // an even number: pixel (40, 10) lies in cell (1, 0) and is dark, (40, 40) in cell (1, 1)
        // and is light.
        mBackdrop.resize(size_t(kOverlaysPageWidth) * kOverlaysPageHeight);
        for (int y = 0; y < kOverlaysPageHeight; ++y)
            for (int x = 0; x < kOverlaysPageWidth; ++x)
                mBackdrop[size_t(y) * kOverlaysPageWidth + x] =
                    ((x / kBackdropCell + y / kBackdropCell) % 2 == 0) ? kBackdropLight : kBackdropDark;
    }

    // As the first member this is destroyed last, after mHost, which is why the destructor resets
    // its resource manager by hand.
    OverlaysApplication mApplication;
    StandaloneResourceHost mHost{kOverlaysPageWidth, kOverlaysPageHeight};
    Pfx::ParticleSystemMaker mMaker;
    WidgetFontMaker mFonts{mHost};
    DSoundManager mSounds{std::make_shared<Mixer>(std::make_unique<Platform::HeadlessAudioDevice>()), false};
    ImageHost* mPreviousImageHost;
    SampleArchives mArchives;
    Font* mButtonFont = nullptr;
    Hint mTooltip;
    Hint mFramed;
    Hint mWrapped;
    Highlighting mHighlighting;
    std::unique_ptr<TutorialArrow> mArrow;
    std::vector<uint32_t> mBackdrop;
    MemoryImage mPicture{nullptr};
};

} // namespace

std::unique_ptr<TimedPage> MakeOverlaysPage(const std::string& dataFolder, std::string& error)
{
    const std::string previousFolder = Platform::CurrentFolder();
    if (!Platform::ChangeFolder(dataFolder)) {
        error = "cannot enter the data folder " + dataFolder;
        return nullptr;
    }
    auto page = std::make_unique<OverlaysPage>();
    const bool loaded = page->Load(error);
    // The current folder belongs to the whole process, so it is put back before the result is
    // looked at, on failure as on success.
    Platform::ChangeFolder(previousFolder);
    if (!loaded)
        return nullptr;
    return page;
}

} // namespace Lume::Showcase
