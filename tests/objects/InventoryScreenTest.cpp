// The inventory bar in the running game application: the hover sound through
// the application's sound effects, and a picture of a bar with stacks, counts
// and an item in flight, written under the build tree.
#include "game/GameTestSupport.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "objects/Inventory.h"
#include "objects/Item.h"
#include "platform/PngWriter.h"
#include "resources/ResourceManager.h"
#include "sound/SoundInstance.h"
#include "support/ForwardingSoundManager.h"
#include "widgets/SysFont.h"
#include "support/ManifestGroup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Lume::Testing {
namespace {

// The application's sound manager, counting the instances it makes.
class CountingSoundManager : public ForwardingSoundManager {
public:
    CountingSoundManager(std::unique_ptr<SoundManager> inner, std::shared_ptr<int> made)
        : ForwardingSoundManager(std::move(inner)), mMade(std::move(made))
    {
    }

    std::shared_ptr<SoundInstance> CreateInstance(unsigned id) override
    {
        std::shared_ptr<SoundInstance> instance = Inner().CreateInstance(id);
        if (instance)
            ++*mMade;
        return instance;
    }

private:
    std::shared_ptr<int> mMade;
};

class InventoryScreenTest : public GameTest {
protected:
    InventoryScreenTest()
    {
        mApp.mpSoundManager = std::make_unique<CountingSoundManager>(std::move(mApp.mpSoundManager), mSoundsMade);
        mBar->SetTransform(MakeTranslationTransform(100.0f, 700.0f));
    }

    std::shared_ptr<Item> MakeItem(const std::string& name, Image* icon)
    {
        return Item::Create(name.c_str(), "_root", nullptr, icon, icon, icon, "", "");
    }

    std::shared_ptr<int> mSoundsMade = std::make_shared<int>(0);
    std::shared_ptr<Inventory> mBar = Inventory::Create();
};

TEST_F(InventoryScreenTest, HoveringAStoredItemPlaysTheHoverSound)
{
    // The hover sound, as the sample manifest gives it, over the test's silent sound.
    const std::string manifest = "<ResourceManifest>\n<Resources id=\"Hover\">\n<Sound id=\"SND_COMMON_GUI_OVER\" path=\"" +
                                 (mEnvironment.Path() / "silent").string() + "\"/>\n</Resources>\n</ResourceManifest>\n";
    ResourceManager& resources = *mApp.mpResourceManager;
    ASSERT_TRUE(Testing::LoadManifestGroup(resources, manifest, "Hover_res.xml", "Hover"));

    std::shared_ptr<Item> item = MakeItem("Stone", mApp.GetImage(kWhiteImage));
    std::shared_ptr<Item> given = item;
    ASSERT_TRUE(mBar->AddItem(given));
    mBar->OnItemEnter(*item);
    EXPECT_EQ(*mSoundsMade, 1);
    // Not for a disabled item, nor while the bar is off.
    item->SetDisabled(true);
    mBar->OnItemEnter(*item);
    item->SetDisabled(false);
    mBar->mSetActive(false);
    mBar->OnItemEnter(*item);
    EXPECT_EQ(*mSoundsMade, 1);
}

TEST_F(InventoryScreenTest, InventoryPictureIsWrittenUnderTheBuildTree)
{
    // Icons of three colours: stacks of 1, 2 and 3, and one more on its way.
    std::vector<std::unique_ptr<MemoryImage>> icons;
    for (const uint32_t colour : {0xFFD04030u, 0xFF40B050u, 0xFF4060D0u, 0xFFE0C040u}) {
        icons.push_back(std::make_unique<MemoryImage>());
        icons.back()->Create(40, 40);
        std::fill_n(icons.back()->GetBits(), 40 * 40, colour);
        icons.back()->BitsChanged();
    }
    std::vector<std::shared_ptr<Item>> kept;
    const char* names[] = {"One", "Two", "Three"};
    for (int stack = 0; stack < 3; ++stack) {
        for (int i = 0; i <= stack; ++i) {
            kept.push_back(MakeItem(names[stack], icons[static_cast<std::size_t>(stack)].get()));
            std::shared_ptr<Item> given = kept.back();
            ASSERT_TRUE(mBar->AddItem(given));
        }
    }
    kept.push_back(MakeItem("Four", icons[3].get()));
    kept.back()->MoveTo(500.0f, 600.0f);
    std::shared_ptr<Item> flying = kept.back();
    ASSERT_TRUE(mBar->PutItem(flying));
    for (int frame = 0; frame < 5; ++frame)
        mBar->UpdateIncomingItems();

    SysFont countFont("DejaVu Sans", 12, true);
    Inventory::SetCountFont(&countFont);
    MemoryImage picture;
    picture.Create(1024, 768);
    std::fill_n(picture.GetBits(), 1024 * 768, 0xFF303840u);
    picture.BitsChanged();
    Graphics g(&picture);
    g.SetColor(Color(70, 60, 50, 255));
    g.FillRect(100, 700, 720, 64);
    mBar->Draw(&g, LumeTransform2D());
    const std::string path = std::string(LUME_OBJECTS_TEST_OUTPUT_DIR) + "/inventory.png";
    Platform::WritePng(path, picture.GetBits(), 1024, 768, Platform::PngAlpha::Keep);
    EXPECT_TRUE(std::filesystem::exists(path));
    // The first stack's icon is drawn on its place's centre (130, 724).
    EXPECT_EQ(picture.GetBits()[724 * 1024 + 130], 0xFFD04030u);
    // The count "3" of place 2 starts at x 225: some pixel of its glyph near
    // there is near white, which neither the icons nor the bar are.
    const auto nearWhite = [](uint32_t pixel) {
        return ((pixel >> 16) & 0xFFu) > 0xC0u && ((pixel >> 8) & 0xFFu) > 0xC0u && (pixel & 0xFFu) > 0xC0u;
    };
    bool white = false;
    for (int y = 728; y < 768 && !white; ++y)
        for (int x = 225; x < 240 && !white; ++x)
            white = nearWhite(picture.GetBits()[y * 1024 + x]);
    EXPECT_TRUE(white);
    Inventory::SetCountFont(nullptr);
}

} // namespace
} // namespace Lume::Testing
