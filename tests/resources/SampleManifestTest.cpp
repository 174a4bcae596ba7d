// The sample manifests as the game reads them: from the built archives, every
// group loaded with the widget layer's fonts and a silent sound manager.
#include "resources/ResourceManager.h"

#include "common/Format.h"
#include "common/Log.h"
#include "common/PathUtils.h"
#include "common/TextEncoding.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "platform/Folders.h"
#include "platform/HeadlessAudioDevice.h"
#include "resources/PakInterface.h"
#include "resources/PropertiesParser.h"
#include "resources/StandaloneResourceHost.h"
#include "scene/ParticleInfo.h"
#include "sound/DSoundManager.h"
#include "sound/Mixer.h"
#include "support/CapturedLog.h"
#include "widgets/WidgetFontMaker.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace Lume {
namespace {

class SampleManifestTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mPreviousFolder = Platform::CurrentFolder();
        ASSERT_TRUE(Platform::ChangeFolder(LUME_SAMPLE_DATA_DIR));
        mArchives.AddPakFile("2dGame\\data\\Game.pak", "..\\2DGAME\\DATA\\GAME\\");
        mArchives.AddPakFile("Properties.pak", "properties\\");
        mHost.mFontMaker = &mFonts;
        mHost.mSoundStore = &mSounds;
    }
    void TearDown() override
    {
        Platform::ChangeFolder(mPreviousFolder);
    }

    struct Manager : ResourceManager {
        using ResourceManager::ResourceManager;
        using ResourceManager::mResGroupMap;
        using ResourceManager::mParticleMap;
    };

    std::string mPreviousFolder;
    PakInterface mArchives;
    StandaloneResourceHost mHost;
    WidgetFontMaker mFonts{mHost};
    DSoundManager mSounds{std::make_shared<Mixer>(std::make_unique<Platform::HeadlessAudioDevice>()), false};
    Manager mManager{&mHost};
    Testing::CapturedLog mLog;
};

TEST_F(SampleManifestTest, EveryGroupLoadsFromTheArchives)
{
    ASSERT_TRUE(mManager.ParseResourcesFile("properties\\KesaTovi_res.xml")) << mManager.GetErrorText();
    ASSERT_TRUE(mManager.ParseResourcesFile("properties\\2DGame_res2.xml")) << mManager.GetErrorText();

    struct GroupCase {
        const char* name;
        int count;
    };
    for (const GroupCase& group : {GroupCase{"Init", 20}, GroupCase{"TitleScreen_0", 1},
                                   GroupCase{"TitleScreen", 61}, GroupCase{"CommonGame", 377}}) {
        SCOPED_TRACE(group.name);
        mLog.Clear();
        EXPECT_EQ(mManager.GetNumResources(group.name), group.count);
        // A failure names the id, the group and the file in the log line.
        EXPECT_TRUE(mManager.LoadResources(group.name))
            << mManager.GetErrorText() << "\n" << (mLog.Lines().empty() ? "" : mLog.Lines().back());
        for (const ResourceManager::BaseRes* res : mManager.mResGroupMap[group.name]) {
            if (res->mType == ResourceManager::ResType_Image) {
                EXPECT_NE(mManager.GetImage(res->mId).GetImage(), nullptr) << res->mId;
            } else if (res->mType == ResourceManager::ResType_Sound) {
                EXPECT_GE(mManager.GetSound(res->mId), 0) << res->mId;
            } else if (res->mType == ResourceManager::ResType_Font) {
                EXPECT_NE(mManager.GetFont(res->mId), nullptr) << res->mId;
            }
        }
    }
    EXPECT_EQ(mManager.GetMusicThrow("MUSIC_MAIN_THEME"), "..\\2dGame\\data\\Game\\Music/main_theme");
}

TEST_F(SampleManifestTest, TheBackgroundGroupsLoadFromTheArchives)
{
    ASSERT_TRUE(mManager.ParseResourcesFile("properties\\KesaTovi_res.xml")) << mManager.GetErrorText();
    ASSERT_TRUE(mManager.ParseResourcesFile("properties\\2DGame_res2.xml")) << mManager.GetErrorText();
    const char* const groups[] = {"CampGame", "EntranceGame", "MemoGame", "MacroDGame", "MacroEGame",
                                  "DungeonGame", "MacroHGame", "RotateGame", "MacroIGame", "MacroKGame",
                                  "MacroLGame", "MacroFGame", "MacroJGame", "Labirynth", "SlidersGame",
                                  "TrapMiniGame", "HiddenMatchingElements", "WheelsMinigame2D",
                                  "RiddleMinigame", "TwoMatchingMinigame"};
    int total = 0;
    for (const char* group : groups) {
        SCOPED_TRACE(group);
        total += mManager.GetNumResources(group);
        EXPECT_TRUE(mManager.LoadResources(group)) << mManager.GetErrorText();
        mManager.DeleteResources(group);
    }
    // 1475, and the stone-ring board's 82 images and its backdrop in group "MacroDGame".
    EXPECT_EQ(total, 1558);
}

// Effects the locations and minigames spawn by id that sit outside the
// generated id table: each one is in the group its screen loads, and loads.
TEST_F(SampleManifestTest, TheEffectsNamedByTheScreensAreInTheirGroups)
{
    ASSERT_TRUE(mManager.ParseResourcesFile("properties\\KesaTovi_res.xml")) << mManager.GetErrorText();
    ASSERT_TRUE(mManager.ParseResourcesFile("properties\\2DGame_res2.xml")) << mManager.GetErrorText();
    struct EffectCase {
        const char* id;
        const char* group;
    };
    for (const EffectCase& effect :
         {EffectCase{"PARTICLE_ENTRANCE_SIGN_SPARKLE", "EntranceGame"},
          EffectCase{"PARTICLE_ENTRANCE_CRYS_BAD", "EntranceGame"},
          EffectCase{"PARTICLE_ROT_RESET", "RotateGame"}, EffectCase{"PARTICLE_ROT_HINT", "RotateGame"},
          EffectCase{"PARTICLE_WHEELS2D_ARROW", "WheelsMinigame2D"},
          EffectCase{"RIDDLE_PARTICLE_FIRE_LAMP", "RiddleMinigame"}}) {
        SCOPED_TRACE(effect.id);
        const auto found = mManager.mParticleMap.find(effect.id);
        ASSERT_NE(found, mManager.mParticleMap.end());
        EXPECT_EQ(found->second->mResGroup, effect.group);
        EXPECT_TRUE(mManager.LoadResources(effect.group)) << mManager.GetErrorText();
        mManager.DeleteResources(effect.group);
    }
}

// What the screens do with the effects they spawn by id. An effect spawned once
// is left to the screen's particle manager, or to a clip that never stops it:
// it has to end by itself, or it plays on at its place for as long as the
// screen lives (a pick-up's fountain at every found item). An effect that runs
// until it is stopped belongs to a system the code keeps and stops, or to a
// scene's own particle that the scene loops.
TEST_F(SampleManifestTest, EffectsSpawnedOnceEndAndOnlyKeptOrSceneEffectsRunOn)
{
    ASSERT_TRUE(mManager.ParseResourcesFile("properties\\KesaTovi_res.xml")) << mManager.GetErrorText();
    ASSERT_TRUE(mManager.ParseResourcesFile("properties\\2DGame_res2.xml")) << mManager.GetErrorText();
    const std::set<std::string> spawnedOnce = {
        // The take-and-use frame: the pick-up (and a slot's success), the idle glimmer,
        // the noticed-clue burst, the hint markers, the timer running out.
        "PARTICLE_COMMON_ITEM_PICK_UP", "PARTICLE_COMMON_GLIMMERING", "PARTICLE_COMMON_OBSERVABLE",
        "PARTICLE_COMMON_HINT", "PARTICLE_COMMON_HINT_PICK", "PARTICLE_COMMON_HINT_ON_MINIGAME",
        "PARTICLE_COMMON_HINT_ON_INVENTORY", "PARTICLE_COMMON_ON_TIME_END",
        // The locations: A's torch and chest (and B's wall, E's statues, H's masks,
        // the memory board's gems), B's signs and crystals, E's rock and axe, G's
        // lamp, H's water and stalactites, I's crystals, eyes and smoke (a new one
        // each period), J's pieces.
        "PARTICLE_COMMON_TORCH", "PARTICLE_JEWEL_SPARKLE", "PARTICLE_ENTRANCE_SIGN_SPARKLE",
        "PARTICLE_ENTRANCE_CRYS_BAD", "PARTICLE_MARCO_E_HAMMER", "COMMON_SIGN_SPARKLE",
        "RIDDLE_PARTICLE_FIRE_LAMP", "PARTICLE_MARCO_H_WATER_SPARKLE", "PARTICLE_MARCO_H_SOUND_EFFECT_GOOD",
        "PARTICLE_MARCO_H_SOUND_EFFECT_BAD", "PAR_MI_GREEN_CRYS_1", "PAR_MI_GREEN_CRYS_2",
        "PAR_MI_GREEN_CRYS_3", "PAR_MI_GREEN_CRYS_4", "PAR_MI_GREEN_CRYS_5", "PAR_MI_EYE_BLINK",
        "PAR_MI_EYE_SMALL_BLINK", "PAR_MI_SMOKE_1", "PAR_MI_SMOKE_2", "PAR_MI_SMOKE_3",
        "PAR_MACRO_J_ELEMENT_FIT",
        // The minigames.
        "PARTICLE_ROT_RESET", "PARTICLE_ROT_HINT", "PARTICLE_TRAP_HINT", "PARTICLE_TRAP_CRYSTAL_FLARE",
        "PARTICLE_TRAP_NEW_LEVEL", "PARTICLE_TRAP_NEW_BOARD", "PARTICLE_TRAP_KESA_ON_LINE",
        "PARTICLE_TRAP_STATUE_DESTROY", "PARTICLE_ANCIENT_CHEST_SIGN1_WIN",
        "PARTICLE_ANCIENT_CHEST_SIGN2_WIN", "PARTICLE_ANCIENT_CHEST_SIGN3_WIN",
        "PARTICLE_ANCIENT_CHEST_SIGN4_WIN", "PARTICLE_ANCIENT_CHEST_A", "PARTICLE_ANCIENT_CHEST_X",
        "PARTICLE_ANCIENT_CHEST_Z", "PARTICLE_ANCIENT_CHEST_HINT", "PARTICLE_CRYSTALS_APPEAR",
        "PARTICLE_SIGN_SPARKLE2", "PARTICLE_CRYSTALS_DISAPPEAR", "PARTICLE_JEWEL_GOOD", "PARTICLE_JEWEL_BAD",
        "PARTICLE_ITEM_BANG", "PARTICLE_BOARD_BANG", "PARTICLE_HOLE_HINT", "PARTICLE_LAB_KEY_SPAWN",
        "PARTICLE_LAB_KEY_COLLECT", "PARTICLE_LAB_ARROW_DISAPPEAR", "PARTICLE_SLIDERS_CREATE_BOARD",
        "PARTICLE_SLIDERS_KEY_GLOW_1", "PARTICLE_SLIDERS_KNOCKER", "PARTICLE_9NC",
        "PARTICLE_HIDDEN_EL_CHEST_MATCH", "PARTICLE_HIDDEN_EL_CHEST_POINTS",
        "PARTICLE_HIDDEN_EL_CHEST_COUNTER", "PARTICLE_SIGN1_WIN", "PARTICLE_SIGN2_WIN", "PARTICLE_SIGN3_WIN",
        "PARTICLE_SIGN4_WIN", "PARTICLE_SPARKLE_STARS", "PARTICLE_FLYS", "PARTICLE_WHEELS2D_ARROW",
        "PARTICLE_FIND_TWO_MATCH_ONE_TYPED", "PARTICLE_FIND_TWO_MATCH_DUST_ENTER_R",
        "PARTICLE_FIND_TWO_MATCH_DUST_ENTER_L", "PARTICLE_FIND_TWO_MATCH_DUST_COAT",
        "PARTICLE_FIND_TWO_MATCH_DUST_COAT_SMALL", "PARTICLE_FIND_TWO_MATCH_SHINY_STAR"};
    const std::set<std::string> keptAndStopped = {
        // An item's floating trail, stopped when the bar or a slot takes the item.
        "PARTICLE_ITEM_FLOATING",
        // The sliding-block key's trail, stopped when its flight ends.
        "PARTICLE_SLIDERS_KEY_FLYING_1",
        // The trap's fireball, stopped and dropped after its flight; a statue's mouth
        // flame, paused while it shoots and gone with the board.
        "PARTICLE_TRAP_FIRE_FIGURE", "PARTICLE_TRAP_FIRE_ON_FIGURE",
        // The labyrinth's arrow and its hint trail, held by the level.
        "PARTICLE_LAB_ARROW",
        // The pair's trails, paused after their time.
        "PARTICLE_FIND_TWO_MATCH_TWO_MATCHED",
        // The showcase's particle pages, each with a manager of its own.
        "PARTICLE_FOUNTAIN", "PARTICLE_PATH"};
    for (const std::string& id : spawnedOnce)
        EXPECT_EQ(keptAndStopped.count(id), 0u) << id << " is both spawned once and kept";

    // The system life of each effect the manifests name, -1 for one that runs until stopped.
    std::map<std::string, float> lives;
    for (const auto& [id, res] : mManager.mParticleMap) {
        Pfx::TPfxParticleSystemInfo info;
        const bool read = Pfx::LoadParticleInfo(info, SkipParentDirPrefix(res->mPath.c_str())) ||
                          Pfx::LoadParticleInfo(info, res->mPath);
        EXPECT_TRUE(read) << id << ": " << res->mPath;
        if (read)
            lives[id] = info.mfSystemLife;
    }
    ASSERT_GT(lives.size(), 90u);

    for (const std::string& id : spawnedOnce) {
        const auto life = lives.find(id);
        if (life == lives.end()) {
            ADD_FAILURE() << id << " is spawned but resolves to no effect";
            continue;
        }
        EXPECT_GE(life->second, 0.0f) << id << " is spawned once but resolves to "
                                      << mManager.mParticleMap[id]->mPath << ", which runs until stopped";
    }
    for (const std::string& id : keptAndStopped)
        EXPECT_EQ(lives.count(id), 1u) << id << " is kept but resolves to no effect";

    // Every scene's own particles, by the effects they name.
    const std::filesystem::path folder = std::filesystem::path(LUME_SAMPLE_DATA_DIR) / "properties";
    const std::regex particle(R"re(<particle\s[^>]*\bPath="([^"]+)")re");
    std::set<std::string> looped;
    for (const std::filesystem::directory_entry& entry :
         std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.path().extension() != ".xml")
            continue;
        std::ifstream file(entry.path(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        for (std::sregex_iterator it(text.begin(), text.end(), particle), end; it != end; ++it)
            looped.insert((*it)[1].str());
    }
    EXPECT_GT(looped.size(), 10u) << folder;
    for (const auto& [id, life] : lives)
        if (life < 0.0f)
            EXPECT_TRUE(keptAndStopped.count(id) > 0 || looped.count(id) > 0)
                << id << " resolves to " << mManager.mParticleMap[id]->mPath
                << ", which runs until stopped, but no screen keeps it to stop it and no scene loops it";
}

TEST_F(SampleManifestTest, RecordsUseTheirAttributes)
{
    ASSERT_TRUE(mManager.ParseResourcesFile("properties\\KesaTovi_res.xml")) << mManager.GetErrorText();
    ASSERT_TRUE(mManager.LoadResources("TitleScreen")) << mManager.GetErrorText();
    auto* sun = dynamic_cast<MemoryImage*>(mManager.GetImage("IMAGE_MM_SUN_1").GetImage());
    ASSERT_NE(sun, nullptr);
    EXPECT_EQ(sun->mNumRows, 2);
    EXPECT_EQ(sun->mNumCols, 2);
    ASSERT_NE(sun->mAnimInfo, nullptr);
    EXPECT_EQ(sun->mAnimInfo->mTotalAnimTime, 32);
    EXPECT_EQ(mManager.GetImage("IMAGE_MM_OK_SIGN").GetImage() == mManager.GetImage("IMAGE_MM_OK_SIGN_O").GetImage(),
              false)
        << "two variants of one file are two images";
    auto* glow = dynamic_cast<MemoryImage*>(mManager.GetImage("IMAGE_MM_MENU_GLOW").GetImage());
    ASSERT_NE(glow, nullptr);
    EXPECT_EQ(glow->GetBits()[0] & 0x00FFFFFF, 0xFFD060u) << "an alpha file alone takes the record's colour";
}

TEST_F(SampleManifestTest, TheBatIsAStripOfFourLoopingCells)
{
    ASSERT_TRUE(mManager.ParseResourcesFile("properties\\2DGame_res2.xml")) << mManager.GetErrorText();
    ASSERT_TRUE(mManager.LoadResources("CommonGame")) << mManager.GetErrorText();
    auto* bat = dynamic_cast<MemoryImage*>(mManager.GetImage("IMAGE_NETOPEREK").GetImage());
    ASSERT_NE(bat, nullptr);
    EXPECT_EQ(bat->mNumCols, 4);
    EXPECT_EQ(bat->mNumRows, 1);
    EXPECT_EQ(bat->GetCelWidth(), 48);
    EXPECT_EQ(bat->GetCelHeight(), 24);
    EXPECT_NE(bat->mAnimInfo, nullptr);
    for (const char* sound : {"SND_COMMON_NETOPEREK", "SND_COMMON_FISH_JUMP", "SND_COMMON_FISH_JUMP_BACK"})
        EXPECT_GE(mManager.GetSound(sound), 0) << sound;
}

// The texts a properties file gives, by id.
struct SampleTexts : PropertiesHost {
    void SetString(const std::string& id, const std::wstring& value) override { strings[id] = value; }
    void SetBoolean(const std::string&, bool) override {}
    void SetInteger(const std::string&, int) override {}
    void SetDouble(const std::string&, double) override {}
    void InsertStringArray(const std::string&, const std::vector<std::string>&) override {}
    std::map<std::string, std::wstring> strings;
};

TEST_F(SampleManifestTest, TheTutorialTextsHoldTheHiddenObjectSteps)
{
    SampleTexts texts;
    PropertiesParser parser(&texts);
    ASSERT_TRUE(parser.ParseFile("properties\\localized\\Tutorial.xml")) << parser.GetErrorText();
    for (const char* id : {"HO_TUT_LAUNCH", "HO_TUT_LIST", "HO_TUT_FIND", "HO_TUT_FOUND"})
        EXPECT_FALSE(texts.strings[id].empty()) << id;
}

// A text that reads as its own id shows the player a key, not words.
TEST_F(SampleManifestTest, NoLocalisedTextReadsAsItsId)
{
    const std::filesystem::path folder = std::filesystem::path(LUME_SAMPLE_DATA_DIR) / "properties" / "localized";
    std::size_t files = 0;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".xml")
            continue;
        ++files;
        const std::string name = entry.path().filename().string();
        SampleTexts texts;
        PropertiesParser parser(&texts);
        ASSERT_TRUE(parser.ParseFile("properties\\localized\\" + name)) << name << ": " << parser.GetErrorText();
        for (const auto& [id, text] : texts.strings)
            EXPECT_NE(text, std::wstring(id.begin(), id.end())) << name << ": " << id;
    }
    EXPECT_GT(files, 30u) << folder;
}

// A scene's text variable holds the words themselves (or "L#" and a text id): a value equal to its
// own name is a placeholder the player would read as a key.
TEST_F(SampleManifestTest, NoSceneTextReadsAsItsName)
{
    const std::filesystem::path folder = std::filesystem::path(LUME_SAMPLE_DATA_DIR) / "properties";
    const std::regex variable(R"re(<(?:var|string)\s+name="([^"]+)"\s+value="([^"]*)")re");
    const std::regex hint(R"re(\sHint="([^"]*)")re");
    std::size_t scenes = 0;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() != ".xml" || name.rfind("Scene", 0) != 0)
            continue;
        ++scenes;
        std::ifstream file(entry.path(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        std::set<std::string> names;
        for (std::sregex_iterator it(text.begin(), text.end(), variable), end; it != end; ++it) {
            names.insert((*it)[1].str());
            EXPECT_NE((*it)[1].str(), (*it)[2].str()) << name << ": " << (*it)[1].str();
        }
        // A definition's hint is shown as it stands: naming a text variable shows the name.
        for (std::sregex_iterator it(text.begin(), text.end(), hint), end; it != end; ++it)
            EXPECT_EQ(names.count((*it)[1].str()), 0u) << name << ": Hint=\"" << (*it)[1].str() << '"';
    }
    EXPECT_GT(scenes, 25u) << folder;
}

// A game screen shows its texts in two boxes, each a frame with the hint font's
// text word-wrapped and centred inside: the message box (remarks, refusals,
// clues and the steps of the tutorials), its frame "IMAGE_HINT_FRAME" drawn at
// its own size and its text wrapped 32 pixels narrower; and the tutorial box
// (the start hints and the first step of a tutorial), its frame
// "IMAGE_GUI_MAJOR_HINT_FRAME" drawn at least 100 pixels high and its text
// wrapped at 400. Every sample text fits the box that shows it with a few
// pixels to spare on every side: a text no box shows is held to the message
// box, the smaller one.
TEST_F(SampleManifestTest, EveryTextFitsTheBoxThatShowsIt)
{
    ASSERT_TRUE(mManager.ParseResourcesFile("properties\\KesaTovi_res.xml")) << mManager.GetErrorText();
    ASSERT_TRUE(mManager.ParseResourcesFile("properties\\2DGame_res2.xml")) << mManager.GetErrorText();
    for (const char* group : {"Init", "CommonGame"})
        ASSERT_TRUE(mManager.LoadResources(group)) << group << ": " << mManager.GetErrorText();
    Font* const font = mManager.GetFont("FONT_HINT_FONT");
    Image* const messageFrame = mManager.GetImage("IMAGE_HINT_FRAME");
    Image* const tutorialFrame = mManager.GetImage("IMAGE_GUI_MAJOR_HINT_FRAME");
    ASSERT_TRUE(font && messageFrame && tutorialFrame);
    struct Box {
        const char* name;
        int wrapWidth;
        int frameWidth;
        int frameHeight;
    };
    const Box message{"the message box", messageFrame->GetWidth() - 32, messageFrame->GetWidth(),
                      messageFrame->GetHeight()};
    const Box tutorial{"the tutorial box", 400, tutorialFrame->GetWidth(),
                       std::max(tutorialFrame->GetHeight(), 100)};
    // The frame's own edge and some room inside it.
    constexpr int kClear = 8;
    // The tutorial box's texts: the localized ids and the scene variables its
    // callers pass, and every scene's start hint.
    const std::set<std::string> tutorialTexts = {
        "A_TUTORIAL_HINT_8",        "HO_TUT_LAUNCH",          "ANCIENT_CHEST_TUTORIAL_1",
        "LABIRYNTH_HINT_1",         "LABIRYNTH_HINT_4",       "ROTATE_HINT_1",
        "SLIDERS_TUT_LAUNCH",       "WHEELS2D_TUT_LAUNCH",    "TWOMATCHING_TUTORIAL_1",
        "TWOMATCHING_TUTORIAL_4",   "SceneA.xml TutorialHint1", "SceneA.xml TutorialHint2",
        "SceneA.xml TutorialHint9", "SceneB.xml TutorialHint6", "SceneH_Order.xml TutorialHint1",
        "SceneTrap.xml TUTORIAL_1", "SceneTrap.xml TUTORIAL_5"};
    std::size_t checked = 0;
    const auto check = [&](const std::string& where, const std::string& key, const std::wstring& text) {
        const bool inTutorial = tutorialTexts.count(key) > 0 || key.ends_with(" LocationStartHint");
        const Box& box = inTutorial ? tutorial : message;
        int widest = 0;
        const int height = GetWordWrappedHeight(font, box.wrapWidth, text, font->GetLineSpacing(), &widest);
        ++checked;
        EXPECT_TRUE(height + 2 * kClear <= box.frameHeight && widest + 2 * kClear <= box.frameWidth)
            << where << ": " << key << " wraps to " << widest << " x " << height << " pixels, more than "
            << box.name << " (" << box.frameWidth << " x " << box.frameHeight << ") holds";
    };

    const std::filesystem::path properties = std::filesystem::path(LUME_SAMPLE_DATA_DIR) / "properties";
    for (const std::filesystem::directory_entry& entry :
         std::filesystem::directory_iterator(properties / "localized")) {
        if (entry.path().extension() != ".xml")
            continue;
        const std::string name = entry.path().filename().string();
        SampleTexts texts;
        PropertiesParser parser(&texts);
        ASSERT_TRUE(parser.ParseFile("properties\\localized\\" + name))
            << name << ": " << parser.GetErrorText();
        for (const auto& [id, text] : texts.strings)
            check(name, id, text);
    }
    const std::regex variable(R"re(<(?:var|string)\s+name="([^"]+)"\s+value="([^"]*)")re");
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(properties)) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() != ".xml" || name.rfind("Scene", 0) != 0)
            continue;
        std::ifstream file(entry.path(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        for (std::sregex_iterator it(text.begin(), text.end(), variable), end; it != end; ++it) {
            const std::string value = (*it)[2].str();
            if (value.rfind("L#", 0) == 0)
                continue; // a text id: its text is checked with its table
            check(name, name + " " + (*it)[1].str(), Utf8ToWide(value));
        }
    }
    EXPECT_GT(checked, 500u);
}

// The hover text of a scene's object or item ("Context") is shown as it stands: a key such as
// "wallRuins", "E1Gate2" or "Eye_Blue" would show the player the data's name instead of a word.
TEST_F(SampleManifestTest, NoHoverTextReadsAsAKey)
{
    const std::filesystem::path folder = std::filesystem::path(LUME_SAMPLE_DATA_DIR) / "properties";
    const std::regex context(R"re(\sContext="([^"]*)")re");
    const std::regex keyLike(R"re(^[a-z]|[0-9_]|[a-z][A-Z])re");
    std::size_t texts = 0;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() != ".xml" || name.rfind("Scene", 0) != 0)
            continue;
        std::ifstream file(entry.path(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        for (std::sregex_iterator it(text.begin(), text.end(), context), end; it != end; ++it) {
            ++texts;
            const std::string shown = (*it)[1].str();
            if (shown.rfind("L#", 0) == 0)
                continue; // a text id the scene loader looks up
            EXPECT_FALSE(std::regex_search(shown, keyLike)) << name << ": Context=\"" << shown << '"';
        }
    }
    EXPECT_GT(texts, 400u) << folder;
}

} // namespace
} // namespace Lume
