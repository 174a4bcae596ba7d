/*
 * Fills a 4 x 3 grid of panels with renderables that are built once and then redrawn for each
 * frame. Load mounts the archives, reads the images and the fountain, seeds the random generators
 * and calls Build, which sorts its objects into renderables with a fixed place and tree nodes
 * whose transforms are recomputed in Draw. Update moves only the particles on; modifiers and fader
 * are stepped while drawing. The page installs its own image host for as long as it lives, and
 * MakeRenderablesPage runs Load from inside the data folder because the paths are relative to it.
 */
#include "RenderablesPage.h"
#include "SampleArchives.h"

#include "app/AppGlobals.h"
#include "common/MersenneTwister.h"
#include "graphics/Graphics.h"
#include "graphics/ImageAnimInfo.h"
#include "graphics/ImageHost.h"
#include "graphics/MemoryImage.h"
#include "platform/Folders.h"
#include "resources/ResourceManager.h"
#include "resources/StandaloneResourceHost.h"
#include "scene/Fader.h"
#include "scene/ImageExRenderable.h"
#include "scene/ImageRenderables.h"
#include "scene/ParticleSystem.h"
#include "scene/TextRenderables.h"
#include "scene/TransModifiers.h"
#include "scene/TransformTree.h"
#include "scene/Updatables.h"
#include "widgets/SysFont.h"
#include "widgets/Widget.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace Lume::Showcase {

namespace {

constexpr uint32_t kBackground = 0xFF141A24;
constexpr uint32_t kPanel = 0xFF222B3A;
// Both divisions come out even: 1024 / 4 gives 256 and 600 / 3 gives 200, so the grid covers the
// page with no strip left over.
constexpr int kPanelWidth = kRenderablesPageWidth / 4;
constexpr int kPanelHeight = kRenderablesPageHeight / 3;
constexpr int kMargin = 4;
constexpr uint32_t kParticleSeed = 20261214;
constexpr uint32_t kFrameworkSeed = 4357;
const char* const kPlaceholders = "..\\2dGame\\data\\Game\\Common\\Placeholders\\";

// The middle of panel (column, row), a little below centre to leave room for its caption.
LumeTransform2D PanelCentre(int column, int row, float dx = 0.0f, float dy = 0.0f)
{
    // Panel (2, 1) gives x = 2 * 256 + 128 = 640 and y = 200 + 100 + 8 = 308, before dx and dy are
    // added.
    return MakeTranslationTransform(float(column * kPanelWidth + kPanelWidth / 2) + dx,
                                    float(row * kPanelHeight + kPanelHeight / 2 + 8) + dy);
}

// The order of the factors matters: one order scales about the placed point, the other scales the
// translation as well, which at 2.0 would throw (896, 108) to (1792, 216), outside the page.
LumeTransform2D Scaled(const LumeTransform2D& m, float scale)
{
    LumeTransform2D result;
    result = m * MakeScaleTransform(scale, scale);
    return result;
}

// A framed box, drawn by a widget controller wherever its node has put it.
class BoxWidget final : public Widget {
public:
    BoxWidget()
    {
        mWidth = 44;
        mHeight = 28;
    }
    void Draw(Graphics* g) override
    {
        g->SetColor(Color(60, 150, 90));
        g->FillRect(0, 0, mWidth, mHeight);
        g->SetColor(Color(220, 250, 220));
        // One less than the filled size, so that the right and bottom lines fall on the box's last
        // column and row, 43 and 27.
        g->DrawRect(0, 0, mWidth - 1, mHeight - 1);
    }
};

// A node whose local transform is its base times its modifier's, as a clip applies one.
struct ModifiedNode {
    // The same node hangs in the page's tree, so a transform set here is the one DrawTree uses.
    std::shared_ptr<TTransformTree> node;
    std::shared_ptr<TTransModifer> modifier;
    LumeTransform2D base;

    // Starts from the unchanged base at each call, so nothing adds up in the node from frame to
    // frame; progress is kept in the modifier alone. Has to run before the tree is drawn.
    void Apply()
    {
        modifier->Update();
        LumeTransform2D local;
        local = base * modifier->GetTransform();
        node->SetLocalTransform(local);
    }
};

// Update copes with a page that is not built yet, but Draw uses the fader, tree, widget and
// particles without a check, so it may be called only after Load has returned true.
class RenderablesPage final : public TimedPage {
public:
    // The current image host is read in the initialiser list, before the body installs mHost, so
    // that the destructor can put it back.
    RenderablesPage()
        : mHost(kRenderablesPageWidth, kRenderablesPageHeight),
          mPreviousImageHost(GetImageHost()),
          mFont("Tahoma", 10, true),
          mTextFont("Tahoma", 13)
    {
        mHost.mParticleMaker = &mMaker;
        SetImageHost(&mHost);
        mPicture.Create(kRenderablesPageWidth, kRenderablesPageHeight);
    }
    // Also runs after a failed Load, when some images may still be null; deleting those does
    // nothing. The page owns the five images, and its own host stays installed until they are
    // gone.
    ~RenderablesPage() override
    {
        mTree.reset();
        mFountain.reset();
        mResources.reset();
        for (Image* image : {mSheet, mChecker, mDisc, mStrip, mColumn})
            delete image;
        SetImageHost(mPreviousImageHost);
    }

    // Expects the data folder to be the current folder. Stops at the first failure with the reason
    // in error, and leaves what was read so far to the destructor.
    bool Load(std::string& error)
    {
        if (!mArchives.Mount(std::filesystem::current_path().string(), error))
            return false;
        // The numbers are columns, rows and frame delay. The sheet is cut into 4 x 2 = 8 cells,
        // the strip and the column into 4 each; a delay of 0 leaves an image without animation
        // data.
        if (!LoadImage("Cells.png", 4, 2, 150, mSheet, error) || !LoadImage("Checker.png", 1, 1, 0, mChecker, error) ||
            !LoadImage("Disc.png", 1, 1, 0, mDisc, error) || !LoadImage("Strip.png", 4, 1, 200, mStrip, error) ||
            !LoadImage("Column.png", 1, 4, 200, mColumn, error))
            return false;

        mResources = std::make_unique<ResourceManager>(&mHost);
        if (!mResources->ParseResourcesFile("properties\\2DGame_res2.xml")) {
            error = mResources->GetErrorText();
            return false;
        }
        // There are two ways to fail: the manager throws for the resource, or it returns something
        // that gives no particle system, which the null check below catches.
        try {
            mFountain = Pfx::AsParticleSystem(mResources->GetParticleThrow("PARTICLE_FOUNTAIN"));
        } catch (const ResourceManagerException& e) {
            error = e.mMessage;
            return false;
        }
        if (!mFountain) {
            error = "the sample fountain did not load (see the log)";
            return false;
        }
        // Seeding comes right before Build, which copies and starts the fountain, so random
        // numbers drawn from there on follow the same sequence in each run.
        Pfx::SeedRandom(kParticleSeed);
        Lume::SeedRandom(kFrameworkSeed);
        Build();
        return true;
    }

    void Update(float seconds) override
    {
        if (mParticles)
            mParticles->Update(seconds);
    }

    // Returns the page's own picture, so the next call overwrites what the caller was given. Later
    // layers cover earlier ones: panels, captions, placed renderables, tree, widget, particles.
    MemoryImage& Draw() override
    {
        uint32_t* bits = mPicture.GetBits();
        std::fill_n(bits, size_t(kRenderablesPageWidth) * size_t(kRenderablesPageHeight), kBackground);
        // Leaves a 4 pixel margin on each side, so neighbouring panels are 8 pixels apart. Panel
        // (1, 0) fills x 260 to 507 and y 4 to 195.
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 4; ++column)
                for (int y = row * kPanelHeight + kMargin; y < (row + 1) * kPanelHeight - kMargin; ++y)
                    std::fill_n(bits + size_t(y) * kRenderablesPageWidth + column * kPanelWidth + kMargin,
                                kPanelWidth - 2 * kMargin, kPanel);
        // The pixels were written straight into the buffer, so the image has to be told before
        // Graphics draws on it.
        mPicture.BitsChanged();

        Graphics g(&mPicture);
        DrawCaptions(g);

        for (const auto& [renderable, m] : mPlaced)
            renderable->Draw(&g, m);
        for (ModifiedNode& modified : mModified)
            modified.Apply();
        mTree->DrawTree(&g);
        // The identity transform adds nothing here: the widget and the particles get their places
        // from the tree nodes they were attached to in BuildModifiedNodes.
        mWidget->Draw(&g, LumeTransform2D());
        mParticles->Draw(&g, LumeTransform2D());
        return mPicture;
    }

private:
    // The image goes straight into the member passed by reference, which owns it from then on; on
    // failure that member is null and error names the file.
    bool LoadImage(const char* name, int columns, int rows, int frameDelay, Image*& image, std::string& error)
    {
        image = mHost.LoadImageFile(std::string(kPlaceholders) + name, false);
        if (image == nullptr) {
            error = std::string("cannot read ") + name + " from Game.pak";
            return false;
        }
        image->mNumCols = columns;
        image->mNumRows = rows;
        if (frameDelay > 0) {
            image->mAnimInfo = std::make_unique<ImageAnimInfo>();
            image->mAnimInfo->mAnimType = ImageAnimInfo::AnimType_Loop;
            image->mAnimInfo->mFrameDelay = frameDelay;
            image->mAnimInfo->Compute(columns * rows, 0, 0, 0);
        }
        return true;
    }

    // Draw walks this list in order, so a renderable placed later covers an earlier one where they
    // overlap.
    void Place(std::shared_ptr<TRenderable> renderable, const LumeTransform2D& m)
    {
        mPlaced.emplace_back(std::move(renderable), m);
    }

    // Each call makes a new renderable over the one shared image, so that every panel can have its
    // own cell, direction and colour.
    std::shared_ptr<TImageExRenderable> Sheet()
    {
        auto sheet = std::make_shared<TImageExRenderable>(mSheet);
        return sheet;
    }

    void Build()
    {
        // Row 0: the sheet forward, reversed, paused, and a crop of one cell.
        auto forward = Sheet();
        forward->Play();
        Place(forward, PanelCentre(0, 0));
        auto reversed = Sheet();
        reversed->SetReversed(true);
        reversed->Play();
        Place(reversed, PanelCentre(1, 0));
        auto paused = Sheet();
        paused->PlayAnim(3);
        paused->PauseAnim();
        Place(paused, PanelCentre(2, 0));
        auto crop = Sheet();
        crop->miCurrentCell = 5;
        // A 40 x 40 piece of the cell, drawn at twice its size, takes up 80 x 80 of the 256 x 200
        // panel.
        crop->SetSourceRect(12, 12, 40, 40);
        Place(crop, Scaled(PanelCentre(3, 0), 2.0f));

        // Row 1: scrolling with wrap, additive discs, filtering, base colour and fader.
        auto scroll = std::make_shared<TImageExRenderable>(mChecker);
        scroll->SetScrollSpeed(40.0f, 25.0f);
        scroll->SetColor(Color(120, 200, 255));
        Place(scroll, Scaled(PanelCentre(0, 1), 2.0f));
        // The offsets are (-22, -6), (0, 12) and (22, -6), a triangle with red at the left, green
        // at the bottom and blue at the right, close together so that their colours can add up.
        for (int i = 0; i < 3; ++i) {
            auto disc = std::make_shared<TImageExRenderable>(mDisc);
            disc->SetDrawMode(1);
            disc->SetColor(i == 0 ? Color(255, 60, 60) : i == 1 ? Color(60, 255, 60) : Color(60, 60, 255));
            Place(disc, PanelCentre(1, 1, float(i - 1) * 22.0f, float(i % 2) * 18.0f - 6.0f));
        }
        // Scaled and turned, because filtering hardly shows on a cell drawn pixel for pixel. The
        // filtered one stands on the left, as the caption says.
        for (const bool filtered : {true, false}) {
            auto turned = Sheet();
            turned->miCurrentCell = 6;
            turned->SetFiltering(filtered);
            LumeTransform2D m = PanelCentre(2, 1, filtered ? -55.0f : 55.0f);
            m = m * MakeScaleTransform(1.4f, 1.4f);
            m = m * LumeTransform2D(0.4f);
            Place(turned, m);
        }
        auto based = Sheet();
        based->miCurrentCell = 1;
        based->SetBaseColor(Color(255, 140, 0));
        based->SetUseBaseColor(true);
        Place(based, PanelCentre(3, 1, -55.0f));
        // Kept in a member as well as in the placed list, because DrawCaptions sets its fader for
        // each frame.
        mFaded = Sheet();
        mFaded->miCurrentCell = 2;
        Place(mFaded, PanelCentre(3, 1, 55.0f));

        // Row 2: cell strips, texts, modifiers, followers.
        Place(std::make_shared<TImageCellRenderable>(mStrip, true, false), PanelCentre(0, 2, -50.0f));
        Place(std::make_shared<TImageCellRenderable>(mColumn, false, false), PanelCentre(0, 2, 40.0f));
        Place(std::make_shared<TImageCellRenderable>(mColumn, false, true), PanelCentre(0, 2, 95.0f));
        BuildTexts();
        BuildModifiedNodes();
    }

    void BuildTexts()
    {
        // The texts share a block 232 wide, from x = 268 to 500, which leaves 12 pixels on either
        // side of panel 1. The x values are its left edge, its middle at 384 and its right edge,
        // one for each justification; the lines stand at y = 430, 466, 502 and 538.
        const float left = float(kPanelWidth + 12);
        const float top = float(2 * kPanelHeight + 30);
        const struct {
            const wchar_t* text;
            int justification;
            int advance;
            float x;
        } texts[] = {
            {L"Left of the node", -1, 0, left},
            {L"Centred", 0, 0, left + 116.0f},
            {L"Right of it", 1, 0, left + 232.0f},
            {L"ADVANCE", 0, 22, left + 116.0f},
        };
        float y = top;
        for (const auto& t : texts) {
            auto text = std::make_shared<TRenderableString>(t.text, &mTextFont, false);
            text->SetWrapWidth(232, false);
            text->SetCharAdvance(t.advance, false);
            text->SetJustification(t.justification, false);
            text->SetColor(Color(250, 230, 160));
            text->SetText(t.text);
            Place(text, MakeTranslationTransform(t.x, y));
            y += 36.0f;
        }
    }

    void BuildModifiedNodes()
    {
        mTree = std::make_shared<TTransformTree>();
        // Puts one node into both the tree and the list that Draw applies modifiers from; in only
        // one of them it would either stand still or not be drawn. A null renderable makes a bare
        // hub, and the returned node lets the caller hang children on it.
        const auto addModified = [&](std::shared_ptr<TTransModifer> modifier, const LumeTransform2D& base,
                                     std::shared_ptr<TRenderable> renderable) {
            auto node = std::make_shared<TTransformTree>(std::move(renderable));
            mTree->AddChild(node);
            mModified.push_back({node, std::move(modifier), base});
            return node;
        };
        auto waver = std::make_shared<TWaver>();
        waver->mfAmplitudeX = 30.0f;
        waver->mfSpeedX = 3.0f;
        waver->mfRotationAmplitude = 25.0f;
        waver->mfRotationSpeed = 5.0f;
        auto waved = Sheet();
        waved->miCurrentCell = 4;
        addModified(waver, PanelCentre(2, 2, -70.0f), waved);
        auto rotator = std::make_shared<TRotator>();
        rotator->mfSpeed = 120.0f;
        auto turned = Sheet();
        turned->miCurrentCell = 5;
        addModified(rotator, PanelCentre(2, 2), turned);
        auto scaler = std::make_shared<TScaler>();
        scaler->mfAmplitudeX = 0.5f;
        scaler->mfSpeedX = 4.0f;
        scaler->mfAmplitudeY = 0.3f;
        scaler->mfSpeedY = 6.0f;
        auto scaled = Sheet();
        scaled->miCurrentCell = 7;
        addModified(scaler, PanelCentre(2, 2, 70.0f), scaled);

        // Followers: a widget and a fountain on arms of turning nodes.
        auto widgetArm = std::make_shared<TRotator>();
        // The hub turns in place, and its child sits 40 pixels off, so the box is carried round
        // the hub in a circle of that radius.
        widgetArm->mfSpeed = 90.0f;
        auto widgetHub = addModified(widgetArm, PanelCentre(3, 2, -55.0f, -10.0f), nullptr);
        auto widgetNode = std::make_shared<TTransformTree>();
        widgetNode->SetTranslation(0.0f, 40.0f);
        mWidget = std::make_shared<TWidgetControler>(std::make_shared<BoxWidget>());
        widgetNode->SetUpdatable(mWidget);
        widgetHub->AddChild(widgetNode);

        // This hub is moved sideways by a waver instead of being turned, and the fountain's node
        // has no offset of its own.
        auto fountainArm = std::make_shared<TWaver>();
        fountainArm->mfAmplitudeX = 40.0f;
        fountainArm->mfSpeedX = 2.0f;
        auto fountainHub = addModified(fountainArm, PanelCentre(3, 2, 55.0f, 50.0f), nullptr);
        auto fountainNode = std::make_shared<TTransformTree>();
        // Runs a copy and leaves mFountain, the loaded effect, unstarted. The controller is kept
        // in a member because Update and Draw call it directly.
        auto system = std::make_shared<Pfx::pfxParticleSystem>(*mFountain, true);
        system->Start();
        mParticles = std::make_shared<TParticleControler>(system, false);
        fountainNode->SetUpdatable(mParticles);
        fountainHub->AddChild(fountainNode);
    }

    // Besides the captions this sets the fader, so it has to run before the placed renderables are
    // drawn. Alpha is 0 at 0 seconds, 0.5 at half a second, 1 at one second and 0 again at two,
    // taken from the global game time and not from Update's seconds.
    void DrawCaptions(Graphics& g)
    {
        static const wchar_t* const kCaptions[3][4] = {
            {L"forward", L"reversed", L"paused at 3", L"crop x2"},
            {L"scroll with wrap", L"additive", L"filtered | not", L"base colour | faded"},
            {L"cell strips", L"texts", L"waver rotator scaler", L"widget, particles follow"},
        };
        g.SetFont(&mFont);
        g.SetColor(Color(170, 185, 205));
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 4; ++column)
                g.DrawString(kCaptions[row][column], column * kPanelWidth + 10, row * kPanelHeight + 20);
        // The fader runs from clear to solid and back every two seconds.
        mFaded->GetFader()->SetAlpha(0.5f - 0.5f * std::cos(gGameTimeSeconds * 3.1415927f));
    }

    // Declared first and so destroyed last, after the members that may still refer to it.
    StandaloneResourceHost mHost;
    ImageHost* mPreviousImageHost;
    Pfx::ParticleSystemMaker mMaker;
    SampleArchives mArchives;
    std::unique_ptr<ResourceManager> mResources;
    SysFont mFont;
    // The placed texts hold a pointer to this font; it is declared before mPlaced, so it outlives
    // them.
    SysFont mTextFont;
    Image* mSheet = nullptr;
    Image* mChecker = nullptr;
    Image* mDisc = nullptr;
    Image* mStrip = nullptr;
    Image* mColumn = nullptr;
    std::shared_ptr<Pfx::pfxParticleSystem> mFountain;
    std::vector<std::pair<std::shared_ptr<TRenderable>, LumeTransform2D>> mPlaced;
    std::shared_ptr<TImageExRenderable> mFaded;
    std::shared_ptr<TTransformTree> mTree;
    std::vector<ModifiedNode> mModified;
    std::shared_ptr<TWidgetControler> mWidget;
    std::shared_ptr<TParticleControler> mParticles;
    MemoryImage mPicture{nullptr};
};

} // namespace

// The folder is changed only while the page is made and loaded, and is put back before the result
// is looked at. A page that failed to load is destroyed on return, which also restores the image
// host.
std::unique_ptr<TimedPage> MakeRenderablesPage(const std::string& dataFolder, std::string& error)
{
    const std::string previousFolder = Platform::CurrentFolder();
    if (!Platform::ChangeFolder(dataFolder)) {
        error = "cannot enter the data folder " + dataFolder;
        return nullptr;
    }
    auto page = std::make_unique<RenderablesPage>();
    const bool loaded = page->Load(error);
    Platform::ChangeFolder(previousFolder);
    if (!loaded)
        return nullptr;
    return page;
}

} // namespace Lume::Showcase
