/*
 * Sets up a fixed arrangement of faders, sprites and bars once, then lets timed commands change
 * them. Load reads the images and calls SetUp, which gives each object a place in a draw list and
 * hands most of them to a command as well. Both sides share the objects through shared pointers,
 * so Update only has to advance the command manager. Draw repaints the whole picture from whatever
 * state the commands have left. Load must succeed before the first Draw, because the draw lists
 * are empty until then.
 */
#include "CommandsPage.h"

#include "SampleArchives.h"

#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "registry/Binders.h"
#include "resources/ImageLib.h"
#include "scene/CommandControllers.h"
#include "scene/CommandManager.h"
#include "scene/Fader.h"
#include "scene/ProgressBarWidget.h"
#include "scene/Transform.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace Lume::Showcase {

namespace {

constexpr uint32_t kBackground = 0xFF1A2028;
constexpr uint32_t kPanel = 0xFF242C38;
constexpr const char* kImageFolder = "..\\2dGame\\data\\Game\\Common\\Placeholders\\";

// The order must match kImageFiles: Load appends images in file order, and SetUp uses these names
// as indices into mImages. kImageCount has to stay last, since it sizes the array and ends the
// load loop.
enum ImageName { kGlow, kSquare, kSprite, kMarker, kBar, kBarBack, kBarFrame, kBarTall, kImageCount };
constexpr std::array<const char*, kImageCount> kImageFiles = {
    "CommandsGlow.png", "CommandsSquare.png",  "CommandsSprite.png",   "CommandsMarker.png",
    "CommandsBar.png",  "CommandsBarBack.png", "CommandsBarFrame.png", "CommandsBarTall.png",
};

// An image drawn centred on a transform, through a fully opaque fader.
struct Sprite {
    // Shared with the controller that moves, turns or scales the sprite, so Draw sees each change
    // without being told.
    std::shared_ptr<TTransform> transform;
    std::shared_ptr<TFader> image;
};

class CommandsPage final : public TimedPage {
public:
    CommandsPage()
    {
        mPicture.Create(kCommandsPageWidth, kCommandsPageHeight);
    }

    // Stops at the first archive or image that fails and leaves the reason in error. A page that
    // failed here has no scene and must not be drawn.
    bool Load(const std::string& dataFolder, std::string& error)
    {
        SampleArchives archives;
        if (!archives.Open(dataFolder, error))
            return false;
        for (int i = 0; i < kImageCount; ++i) {
            const std::string path = std::string(kImageFolder) + kImageFiles[i];
            std::unique_ptr<ImageLib::Image> file(ImageLib::GetImage(path, false));
            if (!file) {
                error = "cannot read " + path + " from Game.pak";
                return false;
            }
            mImages.push_back(std::make_unique<MemoryImage>(nullptr));
            mImages.back()->SetBits(file->GetBits(), file->GetWidth(), file->GetHeight(), true);
        }
        // Has to follow the loop, because SetUp takes raw pointers to the finished images.
        SetUp();
        return true;
    }

    void Update(float seconds) override { mCommands.Update(seconds); }

    // The same picture is overwritten and returned by each call, so a caller who wants to keep a
    // frame must copy it before the next one.
    MemoryImage& Draw() override
    {
        uint32_t* bits = mPicture.GetBits();
        std::fill_n(bits, size_t(kCommandsPageWidth) * size_t(kCommandsPageHeight), kBackground);
        // Each panel is 84 pixels tall and starts 100 below the last, which leaves gaps of 16; the
        // fourth ends at 392, 8 above the lower edge.
        for (const int top : {8, 108, 208, 308})
            for (int y = top; y < top + 84; ++y)
                std::fill_n(bits + size_t(y) * kCommandsPageWidth + 8, kCommandsPageWidth - 16, kPanel);
        // The pixels were written directly, so the image is told before Graphics starts to draw on
        // it.
        mPicture.BitsChanged();

        Graphics g(&mPicture);
        for (const auto& [fader, x, y] : mFaders)
            fader->DrawAt(&g, x, y, 0, 1);
        // The matrix blit centres the image on the transform's origin.
        for (const Sprite& sprite : mSprites)
            sprite.image->Draw(&g, sprite.transform->GetWorldTransform());
        // mBars and mBarPlaces are matched by index and need equal lengths.
        for (size_t i = 0; i < mBars.size(); ++i)
            mBars[i]->Draw(&g, mBarPlaces[i]);
        return mPicture;
    }

private:
    // Returns the base type, so a caller who needs the methods of TFaderInf keeps its own pointer
    // and ignores the result.
    std::shared_ptr<TFader> AddFader(std::shared_ptr<TFader> fader, int x, int y)
    {
        mFaders.push_back({fader, x, y});
        return fader;
    }

    // The returned copy points to the same transform and fader as the entry in mSprites, so
    // changing it changes what is drawn.
    Sprite AddSprite(ImageName image, float x, float y)
    {
        Sprite sprite{std::make_shared<TTransform>(), std::make_shared<TFader>(mImages[image].get())};
        sprite.transform->SetTranslation(x, y);
        sprite.image->SetAlpha(1);
        mSprites.push_back(sprite);
        return sprite;
    }

    void SetUp()
    {
        // Row 1: four alphas, the third tinted; then one faded in and one out by controllers.
        const float alphas[] = {0.25f, 0.5f, 0.75f, 1.0f};
        for (int i = 0; i < 4; ++i) {
            auto fader = AddFader(std::make_shared<TFader>(mImages[kGlow].get()), 50 + 80 * i, 50);
            fader->SetAlpha(alphas[i]);
            if (i == 2)
                fader->SetColor(Color(255, 120, 60));
        }
        auto fadeIn = std::make_shared<cFaderControler>();
        // 0.5 a second for 2 seconds adds up to 1, the full alpha range. The fade out below
        // mirrors this with -0.5, which is why its alpha is first set to 1.
        fadeIn->speed = 0.5f;
        fadeIn->fader = AddFader(std::make_shared<TFader>(mImages[kGlow].get()), 450, 50);
        mCommands.AddProgressCall(BindMember(&cFaderControler::mUpdate, fadeIn), 2.0f, 0.0f);
        auto fadeOut = std::make_shared<cFaderControler2>();
        fadeOut->speed = -0.5f;
        mFadingOut = AddFader(std::make_shared<TFader>(mImages[kGlow].get()), 530, 50);
        mFadingOut->SetAlpha(1);
        fadeOut->fader = mFadingOut;
        mCommands.AddProgressCall(BindMember(&cFaderControler2::mUpdate, fadeOut), 2.0f, 0.0f);

        // Row 2: self-running faders: looping, repeating twice, turned down at 1 s.
        auto looping = std::make_shared<TFaderInf>(mImages[kGlow].get());
        looping->SetRiseTime(0.6f);
        looping->SetFallTime(0.6f);
        looping->SetHoldMaxTime(0.2f);
        AddFader(looping, 50, 150);
        auto twice = std::make_shared<TFaderInf>(mImages[kGlow].get());
        twice->SetLoop(false);
        twice->SetRepeatCount(2);
        twice->SetRiseTime(0.3f);
        twice->SetFallTime(0.3f);
        twice->SetColor(Color(120, 200, 255));
        AddFader(twice, 130, 150);
        auto turned = std::make_shared<TFaderInf>(mImages[kGlow].get());
        // With a rise of 2 s, the call at 1 s arrives halfway up, so the fader is turned down
        // before it reaches its peak.
        turned->SetRiseTime(2.0f);
        turned->SetFallTime(1.0f);
        AddFader(turned, 210, 150);
        // The page keeps the faders; the call needs no saved form.
        mCommands.AddCall([turned] { turned->FadeTowards(false); }, 0.0f, 1.0f);

        // Row 2, right: a marker moving in bursts.
        auto marker = AddSprite(kMarker, 320, 150);
        auto burst = std::make_shared<cMoveControler>();
        burst->velocity = LumeVector2(180, 0);
        burst->transform = marker.transform;
        mCommands.Add(std::make_shared<TCommandWithStops>(BindMember(&cMoveControler::mUpdate, burst), 1.5f, 0.0f,
                                                          0.25f, 0.25f, true));

        // Row 3: a square moved, one turned, one scaled; two mirrored sprites grown by each scale member.
        auto moved = AddSprite(kSquare, 50, 250);
        auto move = std::make_shared<cMoveControler>();
        // 60 a second for 2 seconds is 120 pixels, so the square goes from x 50 to 170 and stops
        // short of the one at 230.
        move->velocity = LumeVector2(60, 0);
        move->transform = moved.transform;
        mCommands.AddProgressCall(BindMember(&cMoveControler::mUpdate, move), 2.0f, 0.0f);
        auto turnedSquare = AddSprite(kSquare, 230, 250);
        auto turn = std::make_shared<cRotationControler>();
        turn->speed = 45;
        turn->transform = turnedSquare.transform;
        mCommands.AddProgressCall(BindMember(&cRotationControler::mUpdate, turn), 2.0f, 0.0f);
        auto scaled = AddSprite(kSquare, 330, 250);
        auto grow = std::make_shared<cScaleControler>();
        grow->rate = LumeVector2(0.25f, 0.25f);
        grow->transform = scaled.transform;
        mCommands.AddProgressCall(BindMember(&cScaleControler::mUpdate, grow), 2.0f, 0.0f);
        // Both sprites get the same mirrored scale, rate and duration, so any difference between
        // them comes from the member function alone.
        for (const auto& [member, x] : {std::pair{&cScaleControler::mUpdate, 460.0f},
                                        std::pair{&cScaleControler::mUpdate2, 580.0f}}) {
            auto mirrored = AddSprite(kSprite, x, 250);
            mirrored.transform->SetScale(-1, 1);
            auto scale = std::make_shared<cScaleControler>();
            scale->rate = LumeVector2(0.25f, 0.25f);
            scale->transform = mirrored.transform;
            mCommands.AddProgressCall(BindMember(member, scale), 2.0f, 0.0f);
        }

        // Row 4: three bars filled over 2 s: from the left, from the right, upward.
        for (int i = 0; i < 3; ++i) {
            // The maximum of 2.0 equals the command's 2 seconds. The call below adds each step's
            // dt to the value, so the bar is full just as the command ends; change the two
            // together.
            auto bar = std::make_shared<ProgressBarWidget>(2.0f, i < 2);
            bar->SetBackgroundImage(mImages[kBarBack].get());
            // The third bar is the upright one: it takes the tall image and has no frame.
            bar->SetBarImage(mImages[i < 2 ? kBar : kBarTall].get());
            if (i < 2)
                bar->SetOverlayImage(mImages[kBarFrame].get());
            bar->SetFromRight(i == 1);
            mCommands.AddProgressCall([bar](float dt) { bar->SetValue(bar->mValue + dt); }, 2.0f, 0.0f);
            mBars.push_back(bar);
        }
        // Same order as the bars were added above.
        mBarPlaces = {MakeTranslationTransform(130, 350), MakeTranslationTransform(380, 350),
                      MakeTranslationTransform(600, 350)};
    }

    struct PlacedFader {
        std::shared_ptr<TFader> fader;
        int x;
        int y;
    };

    // Declared before the faders and bars, which hold raw pointers to these images. Members are
    // destroyed in reverse order, so the images go after their users.
    std::vector<std::unique_ptr<MemoryImage>> mImages;
    TCommandManager mCommands;
    std::vector<PlacedFader> mFaders;
    std::shared_ptr<TFader> mFadingOut;
    std::vector<Sprite> mSprites;
    std::vector<std::shared_ptr<ProgressBarWidget>> mBars;
    std::vector<LumeTransform2D> mBarPlaces;
    MemoryImage mPicture{nullptr};
};

} // namespace

// The page is handed over only after a complete load; on failure it is destroyed here.
std::unique_ptr<TimedPage> MakeCommandsPage(const std::string& dataFolder, std::string& error)
{
    auto page = std::make_unique<CommandsPage>();
    if (!page->Load(dataFolder, error))
        return nullptr;
    return page;
}

} // namespace Lume::Showcase
