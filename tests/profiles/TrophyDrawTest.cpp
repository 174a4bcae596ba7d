// The trophy list's rows, drawn into a memory image with solid placeholder
// images and a font that records what it writes.
#include "app/LumeAppBase.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "profiles/TrophyKinds.h"
#include "resources/ResourceManager.h"
#include "scene/SavedReferences.h"
#include "support/FakeFont.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace {

constexpr std::uint32_t kBarBackground = 0xFF203040;
constexpr std::uint32_t kBar = 0xFF30C050;
constexpr std::uint32_t kFailSign = 0xFFE02020;
constexpr std::uint32_t kOkSign = 0xFF20E020;
constexpr std::uint32_t kIcon = 0xFF8080FF;
constexpr std::uint32_t kPage = 0xFF000000 | 0x00FFFFF0;

// Row 1 with a scroll of 20 starts at y 170.
constexpr int kRow = 1;
constexpr int kScroll = 20;
constexpr int kTop = 170;

class TrophyDrawTest : public ::testing::Test {
protected:
    TrophyDrawTest()
    {
        resources.ParseResourcesText("<ResourceManifest><Resources id=\"Trophies\">"
                                     "<Image id=\"IMAGE_TROP_BAR_BKG\" path=\"a\"/>"
                                     "<Image id=\"IMAGE_TROP_BAR\" path=\"b\"/>"
                                     "<Image id=\"IMAGE_TROP_FAIL_SIGN\" path=\"c\"/>"
                                     "<Image id=\"IMAGE_TROP_OK_SIGN\" path=\"d\"/>"
                                     "<Image id=\"IMAGE_TROP_ARCH1\" path=\"e\"/>"
                                     "</Resources></ResourceManifest>",
                                     "trophy images");
        resources.ReplaceImage("IMAGE_TROP_BAR_BKG", Solid(100, 10, kBarBackground));
        resources.ReplaceImage("IMAGE_TROP_BAR", Solid(100, 10, kBar));
        resources.ReplaceImage("IMAGE_TROP_FAIL_SIGN", Solid(12, 12, kFailSign));
        resources.ReplaceImage("IMAGE_TROP_OK_SIGN", Solid(12, 12, kOkSign));
        resources.ReplaceImage("IMAGE_TROP_ARCH1", Solid(20, 20, kIcon));
        EXPECT_TRUE(LoadTrophyImages(&resources));
        SetTrophyPointsFont(&pointsFont);
        Lume::SetReferenceResources(&resources);

        page.Create(1024, 400);
        std::fill_n(page.GetBits(), 1024 * 400, kPage);
        page.BitsChanged();
        // The context takes its clip rectangle from the image as it is now.
        graphics = std::make_unique<Lume::Graphics>(&page);
        graphics->SetFont(&rowFont);
    }
    ~TrophyDrawTest() override
    {
        Lume::SetReferenceResources(nullptr);
        SetTrophyPointsFont(nullptr);
        LoadTrophyImages(nullptr);
    }

    static Lume::MemoryImage* Solid(int width, int height, std::uint32_t color)
    {
        auto* image = new Lume::MemoryImage();
        image->Create(width, height);
        std::fill_n(image->GetBits(), width * height, color);
        image->BitsChanged();
        return image;
    }

    // The pixel, as the placeholder colour it came from: blending an opaque
    // image may move a channel by one, and this test is about where things go.
    std::uint32_t At(int x, int y)
    {
        const std::uint32_t pixel = page.GetBits()[y * 1024 + x];
        for (const std::uint32_t color : {kBarBackground, kBar, kFailSign, kOkSign, kIcon, kPage}) {
            bool near = true;
            for (int shift = 0; shift < 32; shift += 8) {
                const int difference = int((pixel >> shift) & 0xFF) - int((color >> shift) & 0xFF);
                near = near && difference >= -1 && difference <= 1;
            }
            if (near)
                return color;
        }
        return pixel;
    }

    // The first x at or after from on row y whose pixel is not colour, or the width.
    int RunEnd(int from, int y, std::uint32_t color)
    {
        int x = from;
        while (x < 1024 && At(x, y) == color)
            ++x;
        return x;
    }

    const Lume::TestSupport::FakeFont::Drawn* DrawnAt(const Lume::TestSupport::FakeFont& font, int x, int y)
    {
        for (const auto& drawn : font.mDrawn)
            if (drawn.x == x && drawn.y == y)
                return &drawn;
        return nullptr;
    }

    Lume::ResourceManager resources;
    Lume::TestSupport::FakeFont rowFont;
    Lume::TestSupport::FakeFont pointsFont;
    Lume::MemoryImage page;
    std::unique_ptr<Lume::Graphics> graphics;
};

TEST_F(TrophyDrawTest, ProgressRowHasTitleBarPointsAndIcon)
{
    AAFATrophy trophy(35, "TROPHIES_TRAP", 4, "TrapMiniGame");
    trophy.iTotal = 3;
    trophy.sDesc = "TROPHIES_TRAP_INFO";
    trophy.sIcoName = "IMAGE_TROP_ARCH1";
    trophy.LookUpIcon();
    trophy.Draw(kRow, kScroll, graphics.get());

    // 3 of 4 of a 100 pixel bar: 75 pixels from x 279, over the background at (285, y+160).
    EXPECT_EQ(RunEnd(279, kTop + 155, kBar), 354);
    EXPECT_EQ(At(278, kTop + 155), kPage);
    EXPECT_EQ(At(380, kTop + 165), kBarBackground);
    EXPECT_EQ(RunEnd(354, kTop + 165, kBarBackground), 385);
    EXPECT_EQ(At(300, kTop + 169), kBarBackground);
    // The icon centred on (200, y+130), no sign on an open trophy.
    EXPECT_EQ(At(190, kTop + 120), kIcon);
    EXPECT_EQ(At(209, kTop + 139), kIcon);
    EXPECT_EQ(At(189, kTop + 120), kPage);
    EXPECT_EQ(At(650, kTop + 120), kPage);

    const auto* title = DrawnAt(rowFont, 285, kTop + 90);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text, L"NO TEXT:TROPHIES_TRAP : 3/4");
    EXPECT_EQ(title->color, Lume::Color(0, 0, 0));
    ASSERT_EQ(pointsFont.mDrawn.size(), 1u);
    EXPECT_EQ(pointsFont.mDrawn[0].text, L"35");
    EXPECT_EQ(pointsFont.mDrawn[0].x, 800);
    EXPECT_EQ(pointsFont.mDrawn[0].y, kTop + 135);
    // The description's first line: its top at y+120, the baseline an ascent lower.
    const auto* description = DrawnAt(rowFont, 285, kTop + 120 + 8);
    ASSERT_NE(description, nullptr);
    EXPECT_EQ(description->text, L"NO DESC:TROPHIES_TRAP_INFO");
}

TEST_F(TrophyDrawTest, BarWidthStaysInsideTheBarWhateverTheCounts)
{
    struct Case {
        std::int32_t total;
        std::int32_t required;
        int barEnd; // 279 when no bar is drawn
    };
    const Case cases[] = {
        {3, 0, 279}, {3, -1, 279}, {9, 4, 379}, {-2, 4, 279}, {0, 4, 279}, {4, 4, 379}, {1, 3, 312},
        {2147483647, 2147483647, 379},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.total) + "/" + std::to_string(c.required));
        std::fill_n(page.GetBits(), 1024 * 400, kPage);
        page.BitsChanged();
        ArchTrophy trophy(1, "A", c.required);
        trophy.iTotal = c.total;
        trophy.Draw(kRow, kScroll, graphics.get());
        EXPECT_EQ(RunEnd(279, kTop + 155, kBar), c.barEnd);
        EXPECT_EQ(At(285, kTop + 160), c.barEnd > 285 ? kBar : kBarBackground);
        EXPECT_EQ(At(384, kTop + 169), kBarBackground);
    }
}

TEST_F(TrophyDrawTest, TimeRowsShowNameOnlyAndTheSignOfTheirEnd)
{
    SpeedTrophy failed(5, "TROPHIES_RUNNER", 120.0f, 2);
    failed.Fail();
    failed.Draw(kRow, kScroll, graphics.get());
    EXPECT_EQ(At(650, kTop + 120), kFailSign);
    EXPECT_EQ(At(661, kTop + 131), kFailSign);
    ASSERT_NE(DrawnAt(rowFont, 285, kTop + 90), nullptr);
    EXPECT_EQ(DrawnAt(rowFont, 285, kTop + 90)->text, L"NO TEXT:TROPHIES_RUNNER");
    // The time-sum kind writes its description higher; neither kind has a bar.
    EXPECT_NE(DrawnAt(rowFont, 285, kTop + 110 + 8), nullptr);
    EXPECT_EQ(At(300, kTop + 165), kPage);

    rowFont.mDrawn.clear();
    std::fill_n(page.GetBits(), 1024 * 400, kPage);
    page.BitsChanged();
    HoUnderTimeTrophy won(5, "TROPHIES_HUNTER1", 60.0f, 1);
    won.bFinished = true;
    won.Draw(kRow, kScroll, graphics.get());
    EXPECT_EQ(At(650, kTop + 120), kOkSign);
    EXPECT_NE(DrawnAt(rowFont, 285, kTop + 120 + 8), nullptr);
    EXPECT_EQ(DrawnAt(rowFont, 285, kTop + 90)->text, L"NO TEXT:TROPHIES_HUNTER1");
}

TEST_F(TrophyDrawTest, WithoutImagesOrPointsFontTheRowStillDraws)
{
    LoadTrophyImages(nullptr);
    SetTrophyPointsFont(nullptr);
    ArchTrophy trophy(7, "A", 4);
    trophy.iTotal = 2;
    trophy.bFailed = true;
    trophy.sIcoName = "IMAGE_NOT_THERE";
    trophy.LookUpIcon();
    EXPECT_EQ(trophy.GetIcon(), nullptr);
    trophy.Draw(kRow, kScroll, graphics.get());
    EXPECT_EQ(RunEnd(0, kTop + 155, kPage), 1024);
    EXPECT_EQ(RunEnd(0, kTop + 120, kPage), 1024);
    // The points go to the row's own font.
    EXPECT_NE(DrawnAt(rowFont, 800, kTop + 135), nullptr);
}

// A row drawn every frame keeps its texts between frames; each frame must still
// show the text as it is then: the localized string appearing or changing, its
// id changing, the counts moving.
TEST_F(TrophyDrawTest, EachFrameShowsTheTextsAsTheyAreThen)
{
    AAFATrophy trophy(35, "TROPHIES_TRAP", 4, "TrapMiniGame");
    trophy.sDesc = "TROPHIES_TRAP_INFO";
    const auto frame = [&] {
        rowFont.mDrawn.clear();
        trophy.Draw(kRow, kScroll, graphics.get());
        const auto* title = DrawnAt(rowFont, 285, kTop + 90);
        const auto* description = DrawnAt(rowFont, 285, kTop + 120 + 8);
        return std::make_pair(title != nullptr ? title->text : L"(none)",
                              description != nullptr ? description->text : L"(none)");
    };
    using Texts = std::pair<std::wstring, std::wstring>;
    EXPECT_EQ(frame(), Texts(L"NO TEXT:TROPHIES_TRAP : 0/4", L"NO DESC:TROPHIES_TRAP_INFO"));

    Lume::LumeAppBase app;
    app.SetString("TROPHIES_TRAP", L"Trapper");
    EXPECT_EQ(frame(), Texts(L"Trapper : 0/4", L"NO DESC:TROPHIES_TRAP_INFO"));
    app.SetString("TROPHIES_TRAP_INFO", L"Set the trap");
    trophy.iTotal = -12;
    EXPECT_EQ(frame(), Texts(L"Trapper : -12/4", L"Set the trap"));
    app.SetString("TROPHIES_TRAP", L"Trapped");
    app.SetString("TROPHIES_TRAP_INFO", L"Set the trap twice");
    trophy.iTotal = 2147483647;
    EXPECT_EQ(frame(), Texts(L"Trapped : 2147483647/4", L"Set the trap twice"));
    trophy.sName = "TROPHIES_OTHER";
    trophy.sDesc = "TROPHIES_TRAP";
    EXPECT_EQ(frame(), Texts(L"NO TEXT:TROPHIES_OTHER : 2147483647/4", L"Trapped"));
    ASSERT_EQ(pointsFont.mDrawn.size(), 5u);
    EXPECT_EQ(pointsFont.mDrawn.back().text, L"35");
}

} // namespace
