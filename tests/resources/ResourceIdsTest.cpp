// The generated resource-id table, read from the sample manifests: its numbers,
// the lookups, the groups' extraction and the groups the game registers.
#include "resources/ResourceIds.h"

#include "common/Format.h"
#include "common/Log.h"
#include "graphics/ImageRef.h"
#include "resources/FakeResourceHost.h"
#include "resources/GameGroups.h"
#include "resources/ResourceGroups.h"
#include "resources/ResourceManager.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace Lume {
namespace {

using Testing::FakeResourceHost;

// LUME_SAMPLE_PROPERTIES must be a string literal, since each path is made by joining adjacent
// literals at compile time. SetUp parses both files into one manager, so the tests see the records
// of the two together.
const char* const kManifests[] = {LUME_SAMPLE_PROPERTIES "/KesaTovi_res.xml", LUME_SAMPLE_PROPERTIES "/2DGame_res2.xml"};

// Sorts a name by its prefix alone. Whatever is neither a font nor a sound counts as an image, so
// QUESTION_WHEELS is an image although its prefix does not say so.
std::string KindOf(const std::string& name)
{
    if (name.starts_with("FONT_"))
        return "font";
    // SOUNDG_ needs its own check: such a name has a G where SOUND_ expects the underscore, so the
    // test before it does not match.
    if (name.starts_with("SND_") || name.starts_with("SOUND_") || name.starts_with("SOUNDG_"))
        return "sound";
    return "image";
}

// Every image is a small opaque square, with pixels enough for the largest
// cel grid of the manifests; fonts and sounds come from the fake makers.
class SmallImageHost : public FakeResourceHost {
public:
    // A square of 16 by 16 gives 256 pixels, and the manager refuses a grid with more cels than
    // pixels. A manifest grid of more than 256 cels would need a larger side.
    static constexpr int kSide = 16;
    // The path and the flags are ignored, so a load through this host succeeds whether or not the
    // file exists, and each call makes a new image.
    MemoryImage* LoadImageFile(const std::string&, bool, uint32_t) override
    {
        auto* image = new MemoryImage(this);
        image->Create(kSide, kSide);
        // The top byte 0xFF makes the pixels opaque. They are written straight into the buffer, so
        // BitsChanged has to follow.
        std::fill_n(image->GetBits(), kSide * kSide, 0xFF204060u);
        image->BitsChanged();
        return image;
    }
};

// The using-declarations make the record maps public here, so the tests can look at records
// without going through the getters.
class Manager : public ResourceManager {
public:
    using ResourceManager::ResourceManager;
    using ResourceManager::mFontMap;
    using ResourceManager::mImageMap;
    using ResourceManager::mResGroupMap;
    using ResourceManager::mSoundMap;

    // The group of the record of that name, of whichever kind.
    std::string GroupOf(const std::string& name)
    {
        // The three maps share one type and are searched in the order image, sound, font. The
        // first hit answers, so a name kept under two kinds would show only the earlier one.
        for (ResMap* map : {&mImageMap, &mSoundMap, &mFontMap}) {
            const auto found = map->find(name);
            if (found != map->end())
                return found->second->mResGroup;
        }
        // A text that no group bears makes a missing record fail the comparison with a readable
        // message.
        return "(none)";
    }

    // Alpha files are read past the host; an opaque image needs none.
    bool LoadWithoutAlphaFiles(const std::string& group)
    {
        // Changes the records themselves before the load, so the alpha paths stay cleared for
        // later loads of the group too. The cast is valid only behind the type check, because the
        // alpha paths are members of ImageRes.
        for (BaseRes* res : mResGroupMap[group]) {
            if (res->mType == ResType_Image) {
                static_cast<ImageRes*>(res)->mAlphaImage.clear();
                static_cast<ImageRes*>(res)->mAlphaGridImage.clear();
            }
        }
        return LoadResources(group);
    }
};

class ResourceIdsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so no test works
        // on half-parsed manifests.
        for (const char* manifest : kManifests)
            ASSERT_TRUE(mManager.ParseResourcesFile(manifest)) << mManager.GetErrorText();
    }

    // Takes a snapshot of the handles, both ends included: Handles(0, 19) has 20 entries.
    // Comparing two snapshots shows whether an extraction changed anything.
    std::vector<void*> Handles(ResourceId first, ResourceId last)
    {
        std::vector<void*> handles;
        for (ResourceId id = first; id <= last; ++id)
            handles.push_back(ResourcePtrFromId(id));
        return handles;
    }

    // The manager gets the host's address, so the host is declared first. It is then built before
    // the manager and destroyed after it.
    SmallImageHost mHost;
    Manager mManager{&mHost};
};

// Checks both directions of the table. An id outside the table gives an empty name, and a name
// outside it gives the count, 1910, which is one past the last id.
TEST_F(ResourceIdsTest, NamesAndIds)
{
    struct Case {
        ResourceId id;
        const char* name;
    };
    // The rows include both ends of the table, 0 and 1909, and the first value beyond each end, -1
    // and 1910.
    const Case cases[] = {
        {0, "FONT_DEFAULT"},
        {19, "IMAGE_BLACK_PIXEL"},
        {20, "IMAGE_LOAD_SCR_TREES_TOP"},
        {23, "IMAGE_LOAD_SCR_LOAD_BAR_BORDER"},
        {24, "IMAGE_LOAD_SCR_LOAD_BAR"},
        {681, "IMAGE_DUNGEON_RIDDLE_TOOTH_01"},
        {688, "IMAGE_DUNGEON_RIDDLE_TOOTH_08"},
        {1909, "QUESTION_WHEELS"},
        {1910, ""},
        {-1, ""},
    };
    for (const Case& test : cases)
        EXPECT_STREQ(ResourceNameFromId(test.id), test.name) << test.id;
    // Tooth 1 is id 681 and tooth 8 is id 688. The std::string on the right makes EXPECT_EQ
    // compare the text and not two pointers.
    for (int tooth = 1; tooth <= 8; ++tooth)
        EXPECT_EQ(ResourceNameFromId(680 + tooth), "IMAGE_DUNGEON_RIDDLE_TOOTH_0" + std::to_string(tooth));

    EXPECT_EQ(ResourceIdCount, 1910);
    EXPECT_EQ(IMAGE_BLACK_PIXEL_ID, 19);
    EXPECT_EQ(ResourceIdFromName("IMAGE_BLACK_PIXEL"), 19);
    // A name must match whole and in its exact case: lower case, an empty text, one character too
    // many and a null pointer all give 1910.
    EXPECT_EQ(ResourceIdFromName("image_black_pixel"), 1910);
    EXPECT_EQ(ResourceIdFromName(""), 1910);
    EXPECT_EQ(ResourceIdFromName("IMAGE_BLACK_PIXEL_"), 1910);
    EXPECT_EQ(ResourceIdFromName(nullptr), 1910);
    // The round trip also proves the names unique, because two ids with one name could not both
    // come back. ASSERT stops at the first mismatch, so a shifted table does not report every id
    // behind it.
    for (ResourceId id = 0; id < ResourceIdCount; ++id)
        ASSERT_EQ(ResourceIdFromName(ResourceNameFromId(id)), id) << ResourceNameFromId(id);

    // Ids outside the table give null. Id 20 lies inside it and gives null as well, because none
    // of the extractions in these tests fills it.
    EXPECT_EQ(ResourcePtrFromId(1910), nullptr);
    EXPECT_EQ(ResourcePtrFromId(-1), nullptr);
    EXPECT_EQ(ResourcePtrFromId(20), nullptr);
}

// Counts the whole table by kind first, then walks it group by group and compares each id with the
// group its record has in the manifests.
TEST_F(ResourceIdsTest, KindsAndGroupsOfTheIds)
{
    int fonts = 0, sounds = 0, images = 0;
    for (ResourceId id = 0; id < ResourceIdCount; ++id) {
        const std::string kind = KindOf(ResourceNameFromId(id));
        // Each comparison adds 0 or 1. The three totals, 19, 221 and 1670, make up the 1910 ids.
        fonts += kind == "font";
        sounds += kind == "sound";
        images += kind == "image";
    }
    EXPECT_EQ(fonts, 19);
    EXPECT_EQ(sounds, 221);
    EXPECT_EQ(images, 1670);

    // The range includes both ends, and the three counts must add up to its length. The extractor
    // is only checked for null here and is not run.
    struct Group {
        const char* name;
        bool (*extract)(ResourceManager*);
        ResourceId first, last;
        int fonts, images, sounds;
    };
    // The rows stand in id order, which the walk below relies on. As an example, TitleScreen runs
    // from 21 to 81, which is 61 ids: 60 images and 1 sound.
    const Group groups[] = {
        {"Init", ExtractInitResources, 0, 19, 19, 1, 0},
        {"TitleScreen", ExtractTitleScreenResources, 21, 81, 0, 60, 1},
        {"CommonGame", ExtractCommonGameResources, 82, 434, 0, 246, 107},
        {"MemoGame", ExtractMemoGameResources, 435, 474, 0, 35, 5},
        {"EntranceGame", ExtractEntranceGameResources, 475, 574, 0, 90, 10},
        {"DungeonGame", ExtractDungeonGameResources, 575, 666, 0, 84, 8},
        {"RiddleMinigame", ExtractRiddleMinigameResources, 667, 690, 0, 20, 4},
        {"CampGame", ExtractCampGameResources, 691, 759, 0, 69, 0},
        {"MacroHGame", ExtractMacroHGameResources, 760, 919, 0, 142, 18},
        {"RotateGame", ExtractRotateGameResources, 920, 948, 0, 29, 0},
        {"SlidersGame", ExtractSlidersGameResources, 949, 968, 0, 20, 0},
        {"MacroIGame", ExtractMacroIGameResources, 969, 1102, 0, 126, 8},
        {"MacroEGame", ExtractMacroEGameResources, 1103, 1278, 0, 174, 2},
        {"MacroKGame", ExtractMacroKGameResources, 1279, 1408, 0, 115, 15},
        {"MacroLGame", ExtractMacroLGameResources, 1409, 1470, 0, 58, 4},
        {"MacroFGame", ExtractMacroFGameResources, 1471, 1546, 0, 67, 9},
        {"MacroJGame", ExtractMacroJGameResources, 1547, 1616, 0, 69, 1},
        {"MacroDGame", ExtractMacroDGameResources, 1617, 1730, 0, 114, 0},
        {"Labirynth", ExtractLabirynthResources, 1731, 1749, 0, 12, 7},
        {"TrapMiniGame", ExtractTrapMiniGameResources, 1750, 1801, 0, 40, 12},
        {"TwoMatchingMinigame", ExtractTwoMatchingMinigameResources, 1802, 1858, 0, 53, 4},
        {"HiddenMatchingElements", ExtractHiddenMatchingElementsResources, 1859, 1890, 0, 27, 5},
        {"WheelsMinigame2D", ExtractWheelsMinigame2DResources, 1891, 1909, 0, 18, 1},
    };
    ResourceId next = 0;
    for (const Group& group : groups) {
        SCOPED_TRACE(group.name);
        EXPECT_NE(group.extract, nullptr);
        // Id 20 belongs to the group TitleScreen_0, which has no row. After Init ends at 19, next
        // is 20 and is moved on to 21, where TitleScreen begins.
        if (next == 20)
            ++next;
        EXPECT_EQ(group.first, next) << "the groups follow one another";
        next = group.last + 1;
        // Slot 0 counts fonts, slot 1 images and slot 2 sounds, matching the three checks after
        // the loop.
        int counted[3] = {};
        for (ResourceId id = group.first; id <= group.last; ++id) {
            EXPECT_EQ(mManager.GroupOf(ResourceNameFromId(id)), group.name) << ResourceNameFromId(id);
            const std::string kind = KindOf(ResourceNameFromId(id));
            ++counted[kind == "font" ? 0 : kind == "image" ? 1 : 2];
        }
        EXPECT_EQ(counted[0], group.fonts);
        EXPECT_EQ(counted[1], group.images);
        EXPECT_EQ(counted[2], group.sounds);
        // The stone-ring board's 82 images and its backdrop, and the menu bar's 24
        // images, sit in unmarked sections of their groups.
        const int outsideTable = std::string(group.name) == "MacroDGame"   ? 83
                                 : std::string(group.name) == "CommonGame" ? 24
                                                                           : 0;
        // The manager also counts records that have no id. For CommonGame that is 353 ids plus 24,
        // or 377; for MacroDGame it is 114 plus 83, or 197.
        EXPECT_EQ(mManager.GetNumResources(group.name), group.last - group.first + 1 + outsideTable);
    }
    // The last row ends at 1909, so next is 1910 here. A smaller value would mean ids left over at
    // the end of the table.
    EXPECT_EQ(next, ResourceIdCount);
    EXPECT_EQ(mManager.GroupOf("IMAGE_LOAD_SCR_TREES_TOP"), "TitleScreen_0") << "id 20 is in no extracted group";
}

TEST_F(ResourceIdsTest, ExtractingInitFillsItsHandlesWithTheManagersObjects)
{
    // ResourcePtrFromId takes no manager, so the handles are not tied to this fixture. The check
    // for 20 nulls needs a process in which no earlier test has extracted Init.
    const std::vector<void*> before = Handles(0, 19);
    EXPECT_EQ(before, std::vector<void*>(20, nullptr));
    EXPECT_FALSE(ExtractInitResources(&mManager)) << "the group is not loaded yet";
    EXPECT_NE(mManager.GetErrorText().find("FONT_CREDITS"), std::string::npos)
        << "the first name in byte order stops it: " << mManager.GetErrorText();
    // The failed extraction stopped at its first name, so not one of the 20 handles was written.
    EXPECT_EQ(Handles(0, 19), before);

    ASSERT_TRUE(mManager.LoadWithoutAlphaFiles("Init")) << mManager.GetErrorText();
    ASSERT_TRUE(ExtractInitResources(&mManager));
    // A handle must be the very object the manager holds, and the look-up by id must lead to the
    // same object as the named variable.
    EXPECT_EQ(FONT_DEFAULT, mManager.GetFontThrow("FONT_DEFAULT"));
    EXPECT_EQ(IMAGE_BLACK_PIXEL, mManager.GetImageThrow("IMAGE_BLACK_PIXEL").GetImage());
    EXPECT_EQ(ResourcePtrFromId(FONT_DEFAULT_ID), static_cast<void*>(FONT_DEFAULT));
    const std::vector<void*> first = Handles(0, 19);
    EXPECT_EQ(std::count(first.begin(), first.end(), nullptr), 0);

    // The group is still loaded, so extracting again finds the same objects and the handles do not
    // move. Id 20, next to the range, stays null.
    EXPECT_TRUE(ExtractInitResources(&mManager)) << "a second extraction";
    EXPECT_EQ(Handles(0, 19), first);
    EXPECT_EQ(ResourcePtrFromId(IMAGE_LOAD_SCR_TREES_TOP_ID), nullptr);
}

TEST_F(ResourceIdsTest, AMissingSoundLeavesTheImagesBeforeItExtracted)
{
    ASSERT_TRUE(mManager.LoadWithoutAlphaFiles("TitleScreen")) << mManager.GetErrorText();
    // The group is loaded in full first, then its sound is set to -1, the value the getters give
    // for no sound. Only the extraction can fail after that.
    ASSERT_TRUE(mManager.ReplaceSound("SOUND_LOAD_SCR_GAME_ENTER", -1));
    EXPECT_FALSE(ExtractTitleScreenResources(&mManager));
    // Ids 22 to 81 are 60 ids, as many as the group has images. A failed extraction does not take
    // back the handles it has already filled.
    for (ResourceId id = 22; id <= 81; ++id)
        EXPECT_NE(ResourcePtrFromId(id), nullptr) << ResourceNameFromId(id);
    EXPECT_EQ(SOUND_LOAD_SCR_GAME_ENTER, 0) << "the missing sound's handle keeps its value";
}

// The application's side of the loader, recording each call.
class RecordingLoaderHost : public GroupLoaderHost {
public:
    // Registers itself on construction, so loading must not be started before the host exists.
    explicit RecordingLoaderHost(Manager& manager) : mManager(manager) { SetGroupLoaderHost(this); }
    ~RecordingLoaderHost() override
    {
        // The loader calls into this object, so it has to finish before the host is unregistered
        // and its members are destroyed.
        JoinGroupLoader();
        SetGroupLoaderHost(nullptr);
    }
    bool ShowTitleScreen(int total) override
    {
        Record("title " + std::to_string(total));
        return true;
    }
    bool LoadGroupWithProgress(const std::string& group, GroupExtractor extract) override
    {
        Record("load " + group);
        // Extraction needs the loaded objects, so a failed load skips it and makes the whole step
        // fail. The call is recorded before the load, so a failed attempt would show up too.
        return mManager.LoadWithoutAlphaFiles(group) && extract(&mManager);
    }
    void GroupsLoaded() override { Record("loaded"); }
    ResourceManager* GetGroupResourceManager() override { return &mManager; }

    std::vector<std::string> Calls()
    {
        // Returns a copy made under the lock, so the caller can compare it while another thread
        // may still be recording.
        std::lock_guard<std::mutex> lock(mMutex);
        return mCalls;
    }

private:
    void Record(const std::string& call)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mCalls.push_back(call);
    }

    Manager& mManager;
    // Guards mCalls, which loader callbacks write and the test reads.
    std::mutex mMutex;
    std::vector<std::string> mCalls;
};

TEST_F(ResourceIdsTest, TheWorkerLoadsAndExtractsQueuedGameGroups)
{
    std::vector<std::string> log;
    std::mutex logMutex;
    // The handler refers to log and logMutex by reference and may be called from the loader's
    // thread. It therefore takes the lock, and it must be removed before the two go out of scope.
    SetLogHandler([&](const char* format, va_list args) {
        std::lock_guard<std::mutex> lock(logMutex);
        log.push_back(VFormatString(format, args));
    });
    {
        // Declared first in the block, the host is destroyed last, after the references and the
        // group list. Its destructor waits for the loader, so log can be read without the lock
        // after the block.
        RecordingLoaderHost host(mManager);
        ResourceGroupList groups;
        RegisterGameGroups(groups);
        ResourceGroupRef camp = groups.GetRef("CampGame");
        ResourceGroupRef memo = groups.GetRef("MemoGame");
        EXPECT_TRUE(camp.QueueLoad());
        EXPECT_TRUE(memo.QueueLoad());
        // Both groups are queued before the start, so they form one batch. The join makes the
        // checks below see the finished state.
        StartGroupLoading();
        JoinGroupLoader();
        // The total is the sum of both groups' records: 69 for CampGame and 40 for MemoGame make
        // 109. The groups load in the order in which they were queued.
        EXPECT_EQ(host.Calls(), (std::vector<std::string>{"title 109", "load CampGame", "load MemoGame", "loaded"}));
        EXPECT_TRUE(camp.GetGroup()->mLoaded);
        EXPECT_FALSE(memo.GetGroup()->mQueued);
        EXPECT_TRUE(GetGroupLoaderState().mQueue.empty());
        EXPECT_EQ(GetGroupLoaderState().mPendingTotal, 0);
        for (ResourceId id : {IMAGE_CAMP_CHEST_KEY_ID, CUTSCENE1_C1_WALLBUSH_ID, IMAGE_BACKGROUND_1a_ID, QUESTION_RES_GLOW_ID})
            EXPECT_NE(ResourcePtrFromId(id), nullptr) << ResourceNameFromId(id);
        EXPECT_EQ(IMAGE_CAMP_SKY, mManager.GetImageThrow("IMAGE_CAMP_SKY").GetImage());

        // Dropping the last reference unloads the group. MemoGame stays loaded because memo still
        // refers to it.
        camp.Reset();
        EXPECT_FALSE(mManager.IsGroupLoaded("CampGame")) << "its last handle went";
        EXPECT_TRUE(mManager.IsGroupLoaded("MemoGame"));
    }
    SetLogHandler(nullptr);
    // The line is logged once for the batch and not once for each group.
    EXPECT_EQ(std::count(log.begin(), log.end(), "Loading ended"), 1);
}

// The list has 20 names. Init, TitleScreen and CommonGame have extractors but are not registered
// here, and the order is not that of the ids.
TEST(GameGroupsTest, RegistersTheBackgroundGroupsInTheGamesOrder)
{
    ResourceGroupList list;
    RegisterGameGroups(list);
    EXPECT_EQ(list.Names(),
              (std::vector<std::string>{"CampGame", "EntranceGame", "MemoGame", "MacroDGame", "MacroEGame",
                                        "DungeonGame", "MacroHGame", "RotateGame", "MacroIGame", "MacroKGame",
                                        "MacroLGame", "MacroFGame", "MacroJGame", "Labirynth", "SlidersGame",
                                        "TrapMiniGame", "HiddenMatchingElements", "WheelsMinigame2D",
                                        "RiddleMinigame", "TwoMatchingMinigame"}));
}

} // namespace
} // namespace Lume
