/*
 * Animates sprites along paths, under simple physics, through transform commands and through a
 * fader, each group in a panel of its own. Load reads three images and the SetUp methods queue
 * commands on one command manager. A command moves a transform that it shares with a sprite, so
 * Update only has to run the manager and record trace dots, and Draw only has to read the
 * transforms. The image host and the physics floor and walls are shared by the whole program, and
 * the page replaces them while it lives.
 */
#include "PathsPage.h"

#include "SampleArchives.h"
#include "TinyFont.h"

#include "graphics/Graphics.h"
#include "graphics/ImageHost.h"
#include "graphics/MemoryImage.h"
#include "resources/StandaloneResourceHost.h"
#include "scene/BezierPath.h"
#include "scene/CommandBuilders.h"
#include "scene/CommandManager.h"
#include "scene/Fader.h"
#include "scene/PathWalker.h"
#include "scene/SimplePhysic.h"
#include "scene/Transform.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <string_view>
#include <vector>

namespace Lume::Showcase {

namespace {

constexpr uint32_t kBackground = 0xFF161C26;
constexpr uint32_t kPanel = 0xFF222B3A;
constexpr uint32_t kLabel = 0xFFB8C4D8;
constexpr int kMargin = 8;
constexpr int kTopHeight = 260;
// Each of the four panels takes its width plus one margin, and one more margin stands at the left
// edge. The division rounds down, so up to three pixels can be left over at the right.
constexpr int kTopWidth = (kPathsPageWidth - kMargin) / 4 - kMargin;
constexpr int kBottomTop = kMargin * 2 + kTopHeight;
constexpr int kBottomHeight = kPathsPageHeight - kBottomTop - kMargin;
constexpr int kPhysicsWidth = 464;
// The two side panels share what the physics panel and the four margins around the three panels
// leave.
constexpr int kSideWidth = (kPathsPageWidth - kPhysicsWidth - 4 * kMargin) / 2;
// Trace dots are left every this many 10 ms steps.
constexpr int kTraceEvery = 5;

const char* const kWalkerSprite = "2dGame\\data\\Game\\Common\\Placeholders\\Walker.png";
const char* const kBlockSprite = "2dGame\\data\\Game\\Common\\Placeholders\\Block.png";
const char* const kCardSprite = "2dGame\\data\\Game\\Common\\Placeholders\\Card.png";

struct PanelRect {
    int x, y, width, height;
};

PanelRect TopPanel(int index)
{
    return {kMargin + index * (kTopWidth + kMargin), kMargin, kTopWidth, kTopHeight};
}

const PanelRect kPhysicsPanel{kMargin, kBottomTop, kPhysicsWidth, kBottomHeight};
const PanelRect kTransformPanel{2 * kMargin + kPhysicsWidth, kBottomTop, kSideWidth, kBottomHeight};
const PanelRect kFaderPanel{3 * kMargin + kPhysicsWidth + kSideWidth, kBottomTop, kSideWidth, kBottomHeight};

// A sprite on its own transform, with the dots it has left behind.
struct Sprite {
    // Not owned: it points into the page's mImages.
    Image* image = nullptr;
    // Shared with the walker, body or command that moves the sprite; this is the only link between
    // the motion and the drawing.
    std::shared_ptr<TTransform> transform = std::make_shared<TTransform>();
    bool traced = false;
    std::vector<LumeVector2> trace;
};

class PathsPage final : public TimedPage {
public:
    PathsPage() : mHost(kPathsPageWidth, kPathsPageHeight), mPreviousImageHost(GetImageHost())
    {
        SetImageHost(&mHost);
        mPicture.Create(kPathsPageWidth, kPathsPageHeight);
    }
    ~PathsPage() override
    {
        TSimplePhysic::SetFloorY(mFloorY);
        TSimplePhysic::SetLeftWall(mLeftWall);
        TSimplePhysic::SetRightWall(mRightWall);
        mFader.reset();
        // The sprites hold bare pointers into mImages, so they go first, and the images go while
        // this page's host is still installed.
        mSprites.clear();
        mImages.clear();
        SetImageHost(mPreviousImageHost);
    }

    bool Load(std::string& error)
    {
        // The order here fixes the indices used with mImages later: 0 is the walker, 1 the block,
        // 2 the card.
        for (const char* path : {kWalkerSprite, kBlockSprite, kCardSprite}) {
            MemoryImage* image = mHost.LoadImageFile(path, true);
            if (image == nullptr) {
                error = std::string("cannot read ") + path;
                return false;
            }
            // The page takes over the loaded image and deletes it with the list.
            mImages.emplace_back(image);
        }
        SetUpWalkers();
        SetUpBodies();
        SetUpTransforms();
        SetUpFader();
        return true;
    }

    void Update(float seconds) override
    {
        // The commands run first, so a dot marks the position reached in this step.
        mCommands.Update(seconds);
        // Counts calls, not seconds: the first dot comes with the fifth call, whatever time was
        // passed in.
        if (++mSteps % kTraceEvery == 0)
            for (Sprite& sprite : mSprites)
                if (sprite.traced)
                    sprite.trace.push_back(sprite.transform->GetWorldPosition());
    }

    MemoryImage& Draw() override
    {
        // Panels and labels are written straight into the pixels, so they are all done before
        // BitsChanged and before the Graphics calls that draw over them.
        uint32_t* bits = mPicture.GetBits();
        std::fill_n(bits, size_t(kPathsPageWidth) * size_t(kPathsPageHeight), kBackground);
        for (int i = 0; i < 4; ++i)
            FillPanel(TopPanel(i));
        FillPanel(kPhysicsPanel);
        FillPanel(kTransformPanel);
        FillPanel(kFaderPanel);
        const char* const topLabels[] = {"line", "arcs", "bezier", "looping"};
        for (int i = 0; i < 4; ++i)
            Label(TopPanel(i), topLabels[i]);
        Label(kPhysicsPanel, "falling bodies");
        Label(kTransformPanel, "rotate scale move 2d");
        Label(kFaderPanel, "fader");
        mPicture.BitsChanged();

        Graphics g(&mPicture);
        g.SetColor(Color(70, 84, 104));
        // The lines are drawn from the values the physics itself uses, so they show where the
        // bodies really stop. The left wall has no line because it coincides with the panel's
        // edge.
        g.FillRect(kPhysicsPanel.x, int(TSimplePhysic::GetFloorY()), kPhysicsPanel.width, 2);
        // Starting 20 pixels down clears the label, which ends 6 + 7 = 13 pixels below the panel's
        // top.
        g.FillRect(int(TSimplePhysic::GetRightWall()), kPhysicsPanel.y + 20, 2,
                   int(TSimplePhysic::GetFloorY()) - kPhysicsPanel.y - 20);
        g.SetColor(Color(250, 220, 120));
        // The dots of all sprites are drawn before any sprite, so that no trace covers a sprite.
        for (const Sprite& sprite : mSprites)
            for (const LumeVector2& dot : sprite.trace)
                g.FillRect(int(std::lround(dot.x)) - 1, int(std::lround(dot.y)) - 1, 3, 3);
        for (const Sprite& sprite : mSprites)
            g.DrawImageMatrix(sprite.image, sprite.transform->GetWorldTransform(), 0, 0);
        // DrawAt centres the card on the point.
        mFader->DrawAt(&g, int(mCardAt.x), int(mCardAt.y), 0.0, 1.0f);
        mPicture.CommitBits();
        return mPicture;
    }

private:
    void FillPanel(const PanelRect& panel)
    {
        uint32_t* bits = mPicture.GetBits();
        for (int y = panel.y; y < panel.y + panel.height; ++y)
            std::fill_n(bits + size_t(y) * kPathsPageWidth + panel.x, panel.width, kPanel);
    }

    // Writes 5 by 7 glyphs directly, without clipping, so the text has to fit its panel: the
    // longest label here has 20 characters and takes 20 * 6 = 120 pixels.
    void Label(const PanelRect& panel, std::string_view text)
    {
        uint32_t* bits = mPicture.GetBits();
        int x = panel.x + 6;
        const int top = panel.y + 6;
        for (char c : text) {
            const uint8_t* rows = GlyphRows(c);
            for (int row = 0; row < 7; ++row)
                for (int column = 0; column < 5; ++column)
                    if (rows[row] & (0x10 >> column))
                        bits[size_t(top + row) * kPathsPageWidth + x + column] = kLabel;
            // Five columns and one blank one between letters.
            x += 6;
        }
    }

    // The image is an index into mImages. Sprites are drawn in the order they are added. The
    // returned reference stays valid while more are added, because a deque does not move its
    // elements when it grows at the end.
    Sprite& AddSprite(int image, float x, float y, bool traced)
    {
        Sprite& sprite = mSprites.emplace_back();
        sprite.image = mImages[image].get();
        sprite.transform->SetTranslation(x, y);
        sprite.traced = traced;
        return sprite;
    }

    void SetUpWalkers()
    {
        // A line there and a line down, two seconds in all.
        const PanelRect line = TopPanel(0);
        // Starting points are set on the transform, relative to the panel; the walker then works
        // on that same transform.
        Sprite& liner = AddSprite(0, float(line.x + 30), float(line.y + 50), true);
        auto lineWalker = std::make_shared<PathWalker>(liner.transform);
        // The offsets follow one another: from (30, 50) in the panel the sprite goes to (190, 50)
        // and on to (110, 220), in 1.2 + 0.8 = 2 seconds.
        lineWalker->Add(LinePath(1.2f, LumeVector2(160, 0))).Add(LinePath(0.8f, LumeVector2(-80, 170)));
        QueuePathWalkerCommand(lineWalker, mCommands, 0.0f);

        // A half circle by its start angle, then an arc through a point at a speed.
        const PanelRect arcs = TopPanel(1);
        Sprite& arcer = AddSprite(0, float(arcs.x + 40), float(arcs.y + 100), true);
        auto arcWalker = std::make_shared<PathWalker>(arcer.transform);
        arcWalker->Add(CirclePath(70.0f, 0.0f, 180.0f, 180.0f))
            .Add(CirclePath(LumeVector2(-100, 60), 70.0f, 180.0f, false, true));
        QueuePathWalkerCommand(arcWalker, mCommands, 0.0f);

        // Two Bezier segments sharing their middle point.
        const PanelRect curve = TopPanel(2);
        Sprite& curver = AddSprite(0, float(curve.x + 25), float(curve.y + 140), true);
        // Seven points make two cubic segments, with the fourth, (95, 0), ending one and starting
        // the other. Its neighbours (90, -110) and (100, 110) both lie (5, 110) away on opposite
        // sides, so the curve passes through it without a kink. Keep that balance, and the order,
        // when points are changed.
        cBezierPath bezier;
        for (const LumeVector2& p : {LumeVector2(0, 0), LumeVector2(30, -110), LumeVector2(90, -110),
                                     LumeVector2(95, 0), LumeVector2(100, 110), LumeVector2(160, 110),
                                     LumeVector2(180, 0)})
            bezier.AddPoint(p);
        bezier.SetDuration(2.5f);
        auto curveWalker = std::make_shared<PathWalker>(curver.transform);
        curveWalker->Add(bezier);
        QueuePathWalkerCommand(curveWalker, mCommands, 0.0f);

        // Round a square for ever.
        const PanelRect loop = TopPanel(3);
        Sprite& looper = AddSprite(0, float(loop.x + 50), float(loop.y + 60), true);
        // The four offsets add up to zero, so each lap of 4 * 0.4 = 1.6 seconds ends at the point
        // where it began.
        auto loopWalker = std::make_shared<PathWalker>(looper.transform);
        loopWalker->Add(LinePath(0.4f, LumeVector2(120, 0)))
            .Add(LinePath(0.4f, LumeVector2(0, 150)))
            .Add(LinePath(0.4f, LumeVector2(-120, 0)))
            .Add(LinePath(0.4f, LumeVector2(0, -150)));
        loopWalker->SetLooping(true);
        QueuePathWalkerCommand(loopWalker, mCommands, 0.0f);
    }

    void SetUpBodies()
    {
        // The floor and walls are the panel's while the page lives.
        mFloorY = TSimplePhysic::GetFloorY();
        mLeftWall = TSimplePhysic::GetLeftWall();
        mRightWall = TSimplePhysic::GetRightWall();
        TSimplePhysic::SetFloorY(float(kPhysicsPanel.y + kPhysicsPanel.height - 12));
        TSimplePhysic::SetLeftWall(float(kPhysicsPanel.x));
        // The wall stands 60 pixels inside the panel, which leaves room to show the third body,
        // whose side walls are off, going past it.
        TSimplePhysic::SetRightWall(float(kPhysicsPanel.x + kPhysicsPanel.width - 60));
        const struct {
            float x, y, vx, vy;
            bool sideWalls;
        } bodies[] = {
            {60, 60, 3.0f, -4.0f, true},
            {290, 90, 5.0f, -3.0f, true},
            {330, 40, 4.0f, -2.0f, false},
        };
        // Body positions are given relative to the panel's corner. The page keeps no pointer to a
        // body and sees only its transform.
        for (const auto& b : bodies) {
            Sprite& sprite = AddSprite(0, float(kPhysicsPanel.x) + b.x, float(kPhysicsPanel.y) + b.y, true);
            auto body = std::make_shared<TSimplePhysic>(LumeVector2(24, 24), sprite.transform);
            body->SetVelocity(b.vx, b.vy);
            body->SetSideWalls(b.sideWalls);
            QueueFallingBodyCommand(body, mCommands, 0.0f);
        }
    }

    void SetUpTransforms()
    {
        // The four blocks stand in one column, 60 pixels apart. The third starts 60 pixels left of
        // the centre line to leave room for its sideways move.
        const float x = float(kTransformPanel.x + kTransformPanel.width / 2);
        const float top = float(kTransformPanel.y + 50);
        Sprite& rotated = AddSprite(1, x, top, false);
        QueueRotateCommand(mCommands, rotated.transform, 90.0f, 2.0f, 0.5f);
        Sprite& scaled = AddSprite(1, x, top + 60, false);
        QueueScaleCommand(mCommands, scaled.transform, -0.25f, 2.0f, 0.5f);
        Sprite& moved = AddSprite(1, x - 60, top + 120, false);
        QueueMoveCommand(mCommands, moved.transform, 40.0f, 0.0f, 3.0f, 0.0f);
        Sprite& stretched = AddSprite(1, x, top + 180, false);
        QueueScale2DCommand(mCommands, stretched.transform, 0.5f, -0.25f, 2.0f, 0.5f);
    }

    void SetUpFader()
    {
        // The fader is not a sprite: Draw calls it directly, so the page keeps its own reference
        // beside the one passed to the commands.
        mFader = std::make_shared<TFader>(mImages[2].get());
        // The centre of the panel, which suits DrawAt because it centres the card on the point.
        mCardAt = LumeVector2(float(kFaderPanel.x + kFaderPanel.width / 2), float(kFaderPanel.y + kFaderPanel.height / 2));
        QueueFaderCommand(mFader, mCommands, true, 1.0f, 0.2f);
        QueueFaderChangeCommand(mFader, mCommands, -0.6f, 1.0f, 1.7f);
    }

    // Declared first and so destroyed last, after the images it loaded.
    StandaloneResourceHost mHost;
    ImageHost* mPreviousImageHost;
    std::vector<std::unique_ptr<MemoryImage>> mImages;
    // Sprites are referred to while others are added.
    std::deque<Sprite> mSprites;
    TCommandManager mCommands;
    std::shared_ptr<TFader> mFader;
    LumeVector2 mCardAt;
    // Number of Update calls so far, used only to space the trace dots.
    long mSteps = 0;
    float mFloorY = 0.0f;
    float mLeftWall = 0.0f;
    float mRightWall = 0.0f;
    MemoryImage mPicture{nullptr};
};

} // namespace

std::unique_ptr<TimedPage> MakePathsPage(const std::string& dataFolder, std::string& error)
{
    // The archives are open only until this function returns, so the page must read everything it
    // needs in Load; nothing may be fetched later from Update or Draw.
    SampleArchives archives;
    if (!archives.Open(dataFolder, error))
        return nullptr;
    auto page = std::make_unique<PathsPage>();
    if (!page->Load(error))
        return nullptr;
    return page;
}

} // namespace Lume::Showcase
