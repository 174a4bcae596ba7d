/*
 * Animates eight labelled panels of clips, all hanging from the root of one scene. Load reads the
 * images and then builds the tree, and has to succeed before Update or Draw, since Build creates
 * the walker and the falling body. Update steps those two and then the tree; Draw repaints the
 * panel backgrounds and lays the tree over them. The page installs its own global image host while
 * it exists, and Build saves and changes static physics bounds, which the destructor writes back.
 */
#include "ClipsPage.h"

#include "SampleArchives.h"
#include "TinyFont.h"

#include "clips/Clip.h"
#include "clips/Scene.h"
#include "graphics/Graphics.h"
#include "graphics/ImageHost.h"
#include "graphics/MemoryImage.h"
#include "resources/StandaloneResourceHost.h"
#include "scene/BezierPath.h"
#include "scene/Fader.h"
#include "scene/ImageExRenderable.h"
#include "scene/PathWalker.h"
#include "scene/SimplePhysic.h"
#include "scene/TransModifiers.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace Lume::Showcase {

namespace {

constexpr uint32_t kBackground = 0xFF141A24;
constexpr uint32_t kLabel = 0xFFB8C4D8;
constexpr int kMargin = 4;
constexpr float kPlaceTime = 1.0f;

const char* const kDiscImage = "2dGame\\data\\Game\\Common\\Placeholders\\Disc.png";
const char* const kCheckerImage = "2dGame\\data\\Game\\Common\\Placeholders\\Checker.png";
const char* const kBlockImage = "2dGame\\data\\Game\\Common\\Placeholders\\Block.png";
const char* const kWalkerImage = "2dGame\\data\\Game\\Common\\Placeholders\\Walker.png";
const char* const kCardImage = "2dGame\\data\\Game\\Common\\Placeholders\\Card.png";

// These values index mImages, which Load fills in the order of its path list, so the two must
// change together: kWalker is 3, the fourth path.
enum ImageIndex { kDisc, kChecker, kBlock, kWalker, kCard };

// The top left corner of panel (column, row), inside its margin. Clip contents
// draw centred on their clip's position.
float PanelX(int column)
{
    return float(column * kClipsPanelWidth + kMargin);
}
float PanelY(int row)
{
    return float(row * kClipsPanelHeight + kMargin);
}

class ClipsPage final : public TimedPage {
public:
    ClipsPage() : mHost(kClipsPageWidth, kClipsPageHeight), mPreviousImageHost(GetImageHost())
    {
        // The host in place before was saved in the initialiser list. Pages whose lifetimes
        // overlap have to be destroyed in reverse order, or one could bring back a host that is
        // already gone.
        SetImageHost(&mHost);
        mPicture.Create(kClipsPageWidth, kClipsPageHeight);
    }
    ~ClipsPage() override
    {
        TSimplePhysic::SetFloorY(mFloorY);
        TSimplePhysic::SetLeftWall(mLeftWall);
        TSimplePhysic::SetRightWall(mRightWall);
        // The clips and the fader were given bare pointers into mImages, so they are released
        // before the images are. The images in turn go while the page's own host is still
        // installed.
        mWalker.reset();
        mFalling.reset();
        mScene.reset();
        mFader.reset();
        mImages.clear();
        SetImageHost(mPreviousImageHost);
    }

    bool Load(std::string& error)
    {
        for (const char* path : {kDiscImage, kCheckerImage, kBlockImage, kWalkerImage, kCardImage}) {
            MemoryImage* image = mHost.LoadImageFile(path, true);
            // The first image that can't be read ends the load before Build, so such a page must
            // not be updated or drawn.
            if (image == nullptr) {
                error = std::string("cannot read ") + path;
                return false;
            }
            mImages.emplace_back(image);
        }
        Build();
        return true;
    }

    void Update(float seconds) override
    {
        mTime += seconds;
        mWalker->mUpdate(seconds);
        mFalling->Update(seconds);
        // Runs once. The 0.001 allows for rounding, as sixty float steps of 1/60 may add up to
        // slightly less than 1. Placing comes before the tree update, so the new content is
        // stepped in the same call.
        if (!mPlaced && mTime >= kPlaceTime - 0.001f) {
            mPlaced = true;
            // The path has to match the name Build gives the placeholder under the root.
            mScene->PlaceObject("_root.Slot", Renderable(kChecker), "Slot", true);
        }
        std::shared_ptr<ClipBase> root = mScene->GetRoot();
        UpdateClipPtr(root, seconds);
    }

    MemoryImage& Draw() override
    {
        uint32_t* bits = mPicture.GetBits();
        std::fill_n(bits, size_t(kClipsPageWidth) * size_t(kClipsPageHeight), kBackground);
        const char* const labels[] = {"tints",  "fader",       "waver",   "rotator",
                                      "scaler", "bezier path", "falling", "placed and copied"};
        for (int i = 0; i < 8; ++i) {
            // Index 5 gives column 1, row 1, the panel Build fills through PanelX(1) and
            // PanelY(1). The order of the labels therefore has to follow Build's placements.
            const int x = (i % 4) * kClipsPanelWidth + kMargin;
            const int y = (i / 4) * kClipsPanelHeight + kMargin;
            for (int row = y; row < y + kClipsPanelHeight - 2 * kMargin; ++row)
                std::fill_n(bits + size_t(row) * kClipsPageWidth + x, kClipsPanelWidth - 2 * kMargin,
                            kClipsPanelColor);
            Label(x + 6, y + 6, labels[i]);
        }
        // The fills and labels were written straight into the pixels, so the image is told before
        // Graphics draws over them.
        mPicture.BitsChanged();

        Graphics g(&mPicture);
        std::shared_ptr<ClipBase> root = mScene->GetRoot();
        DrawClipPtr(root, &g);
        mPicture.CommitBits();
        return mPicture;
    }

private:
    void Label(int x, int top, std::string_view text)
    {
        uint32_t* bits = mPicture.GetBits();
        for (char c : text) {
            const uint8_t* rows = GlyphRows(c);
            // Bit 0x10 is the leftmost of five columns, and the step of 6 leaves one pixel between
            // letters. Nothing is clipped, so the whole text has to fit on the page.
            for (int row = 0; row < 7; ++row)
                for (int column = 0; column < 5; ++column)
                    if (rows[row] & (0x10 >> column))
                        bits[size_t(top + row) * kClipsPageWidth + x + column] = kLabel;
            x += 6;
        }
    }

    std::shared_ptr<TImageExRenderable> Renderable(ImageIndex image) const
    {
        return std::make_shared<TImageExRenderable>(mImages[image].get());
    }

    void Build()
    {
        mScene->ResetRoot();
        // The library is separate from the root, and Update and Draw pass on the root alone, so a
        // library clip is seen through its copies.
        mScene->SetLibrary(Clip::Create("_libray", mScene));
        const std::shared_ptr<ClipBase> root = mScene->GetRoot();

        // Tints multiply down the tree: orange, then blue under it, then a
        // translucent grey under that. A colour reaches the children a clip
        // has when it is set, so the tree is built first.
        const auto tinted = root->AddChild(Renderable(kCard), "Tinted");
        tinted->SetTranslation(PanelX(0) + 60, PanelY(0) + 60);
        const auto inner = tinted->AddChild(Renderable(kCard), "Inner");
        inner->SetTranslation(40, 55);
        const auto innermost = inner->AddChild(Renderable(kCard), "Innermost");
        innermost->SetTranslation(40, 55);
        innermost->SetColor(static_cast<int>(0xC0C0C0C0u));
        // Multiplied by the orange above it, this blue has green 0xA0 * 0xC0 / 255, about 0x78,
        // and ends near 0xFF807860.
        inner->SetColor(static_cast<int>(0xFF80C0FFu));
        tinted->SetColor(static_cast<int>(0xFFFFA060u));

        // An endless fader, ticked each time its clip draws it, drives a subtree.
        mFader = std::make_shared<TFaderInf>(mImages[kDisc].get());
        mFader->SetRiseTime(0.6f);
        mFader->SetFallTime(0.6f);
        mFader->SetLoop(true);
        root->AddChild(mFader, "Fader")->SetTranslation(PanelX(1) + 40, PanelY(0) + 190);
        const auto faded = root->AddChild(Renderable(kChecker), "Faded");
        faded->SetTranslation(PanelX(1) + 110, PanelY(0) + 70);
        // The fader shown in its own clip is the same object, so both follow one cycle of 0.6 up
        // and 0.6 down.
        faded->SetFader(mFader);
        faded->AddChild(Renderable(kDisc), "FadedChild")->SetTranslation(10, 80);

        // A waver, a rotator and a scaler, each carrying a green child.
        auto waver = std::make_shared<TWaver>();
        waver->mfAmplitudeX = 30;
        waver->mfSpeedX = 4;
        waver->mfRotationAmplitude = 15;
        waver->mfRotationSpeed = 3;
        auto rotator = std::make_shared<TRotator>();
        rotator->mfSpeed = 90;
        auto scaler = std::make_shared<TScaler>();
        scaler->mfAmplitudeX = 0.4f;
        scaler->mfSpeedX = 5;
        scaler->mfAmplitudeY = 0.4f;
        scaler->mfSpeedY = 5;
        // The columns and rows match labels 2, 3 and 4 in Draw: (2, 0), (3, 0) and (0, 1).
        const struct {
            std::shared_ptr<TTransModifer> modifier;
            int column, row;
        } carriers[] = {{waver, 2, 0}, {rotator, 3, 0}, {scaler, 0, 1}};
        for (int i = 0; i < 3; ++i) {
            const auto carrier = root->AddChild(Renderable(kDisc), "Modified" + std::to_string(i));
            carrier->SetTranslation(PanelX(carriers[i].column) + 70, PanelY(carriers[i].row) + 80);
            carrier->SetModifier(carriers[i].modifier);
            const auto child = carrier->AddChild(Renderable(kDisc), "Child");
            child->SetTranslation(40, 40);
            child->SetColor(static_cast<int>(0xFF60FF60u));
        }

        // A clip walking a Bezier curve, and one falling to the panel's floor.
        const auto walking = root->AddChild(Renderable(kWalker), "Walking");
        walking->AddChild(Renderable(kWalker), "Rider")->SetTranslation(0, -26);
        walking->SetTranslation(PanelX(1) + 30, PanelY(1) + 190);
        cBezierPath curve;
        for (const LumeVector2& p :
             {LumeVector2(0, 0), LumeVector2(30, -160), LumeVector2(120, 40), LumeVector2(150, -100)})
            curve.AddPoint(p);
        curve.SetDuration(2.0f);
        // Update steps the walker separately from the tree. Rider has no path of its own; its
        // offset is relative to Walking, which carries it along.
        mWalker = std::make_shared<PathWalker>(walking);
        mWalker->Add(curve);

        // The bounds are static, shared by all TSimplePhysic objects, so they are saved before
        // being changed.
        mFloorY = TSimplePhysic::GetFloorY();
        mLeftWall = TSimplePhysic::GetLeftWall();
        mRightWall = TSimplePhysic::GetRightWall();
        TSimplePhysic::SetFloorY(float(kClipsPageHeight - kMargin - 10));
        TSimplePhysic::SetLeftWall(PanelX(2));
        // PanelX(3) less two margins is the right edge of the third panel's fill; the further 48
        // equals the body's width given below.
        TSimplePhysic::SetRightWall(PanelX(3) - 2 * kMargin - 48);
        const auto falling = root->AddChild(Renderable(kDisc), "Falling");
        falling->SetTranslation(PanelX(2) + 40, PanelY(1) + 60);
        falling->AddChild(Renderable(kWalker), "Passenger")->SetTranslation(12, -24);
        mFalling = std::make_shared<TSimplePhysic>(LumeVector2(48, 48), falling);
        mFalling->SetVelocity(4, -3);

        // A placeholder that PlaceObject replaces at kPlaceTime, keeping its place.
        root->AddChild(Renderable(kBlock), "Slot")->SetTranslation(PanelX(3) + 60, PanelY(1) + 70);

        // A library clip copied twice onto a shelf (the second copy unnamed).
        const auto star = mScene->GetLibrary()->AddChild(Renderable(kDisc), "Star");
        star->SetColor(static_cast<int>(0xFFFFE040u));
        star->AddChild(Renderable(kWalker), "Spark")->SetTranslation(30, -10);
        // Has no renderable and serves as an anchor: the copies are placed relative to it. The
        // star gets its tint and its child before the first copy is made.
        const auto shelf = root->AddChild(std::shared_ptr<TRenderable>(), "Shelf");
        shelf->SetTranslation(PanelX(3) + 40, PanelY(1) + 150);
        mScene->AddClipCopy("_root.Shelf", star);
        star->SetName("");
        mScene->AddClipCopy("_root.Shelf", star)->SetTranslation(90, 30);
    }

    StandaloneResourceHost mHost;
    ImageHost* mPreviousImageHost;
    std::vector<std::unique_ptr<MemoryImage>> mImages;
    std::shared_ptr<Scene> mScene = Scene::Create();
    std::shared_ptr<TFaderInf> mFader;
    std::shared_ptr<PathWalker> mWalker;
    std::shared_ptr<TSimplePhysic> mFalling;
    // Sum of the seconds passed to Update, used to time the placement.
    float mTime = 0.0f;
    bool mPlaced = false;
    float mFloorY = 0.0f;
    float mLeftWall = 0.0f;
    float mRightWall = 0.0f;
    MemoryImage mPicture{nullptr};
};

} // namespace

std::unique_ptr<TimedPage> MakeClipsPage(const std::string& dataFolder, std::string& error)
{
    // Open for the length of this function, which is enough because Load reads all the images
    // before it returns. If either step fails the result is null and error comes from that step.
    SampleArchives archives;
    if (!archives.Open(dataFolder, error))
        return nullptr;
    auto page = std::make_unique<ClipsPage>();
    if (!page->Load(error))
        return nullptr;
    return page;
}

} // namespace Lume::Showcase
