// The scene set-up services of the take-and-use screen on the test location:
// objects, slots and items from definitions, their log lines, arrows, scene
// particles and positions.
#include "game/TestLocation.h"

#include "clips/Clip.h"
#include "clips/ClipBase.h"
#include "clips/Scene.h"
#include "clips/SceneDefinitions.h"
#include "objects/ActiveObject.h"
#include "objects/Inventory.h"
#include "objects/Item.h"
#include "objects/ItemSlot.h"
#include "objects/ObjectsContainer.h"
#include "platform/PngWriter.h"
#include "registry/Binders.h"
#include "registry/FunctionInfo.h"
#include "support/CapturedLog.h"
#include "resources/ResourceManager.h"
#include "scene/ParticleInfo.h"
#include "scene/Updatables.h"
#include "widgets/ButtonEx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <typeindex>
#include <vector>

namespace Lume::Testing {
namespace {

// A path that finds nothing, or finds something other than a Clip, answers false just as a hidden
// clip does. An EXPECT_FALSE on it therefore proves little alone, so the tests also show the same
// path visible at another moment.
bool SetUpClipVisible(Scene& scene, const std::string& path)
{
    const auto clip = std::dynamic_pointer_cast<Clip>(scene.FindObject(path));
    return clip && clip->IsVisible();
}

// Compares addresses, so an equal-looking object under the same name would not count. The list is
// held in a local so that begin and end belong to one list, even if GetObjects builds a new one at
// each call.
bool SetUpContains(const TakeUseGamesBase::sSubGame& sub, const BaseObject* object)
{
    const auto objects = sub.mObjectsContainer->GetObjects();
    return std::any_of(objects.begin(), objects.end(),
                       [object](const std::shared_ptr<BaseObject>& o) { return o.get() == object; });
}

TEST_F(TakeUseTest, ObjectDefinitionsGiveTheButtonTextsSoundAndDefaultsForMissingKeys)
{
    const std::shared_ptr<TestLocation> location = PushLocation();
    const std::shared_ptr<ActiveObject> door = location->Object(location->First(), "Door");
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->GetWidth(), 160);
    EXPECT_EQ(door->GetHeight(), 240);
    EXPECT_EQ(door->GetMessageTime(), 4);
    EXPECT_EQ(door->GetMessageText(), L"A heavy door.");
    EXPECT_EQ(door->GetTooltipText(), L"Door");
    EXPECT_EQ(door->msClickSound, "SOUND_TEST_SILENT");
    EXPECT_EQ(door->GetOwner(), static_cast<GameObjectOwner*>(location.get()));
    // Placed where its clip lies, no longer following it.
    EXPECT_EQ(door->GetPosition().x, 150.0f);
    EXPECT_EQ(door->GetPosition().y, 300.0f);
    EXPECT_FALSE(door->GetRenderDelegate()->GetFollow());
    EXPECT_TRUE(location->Object(location->First(), "Chest")->IsGlimmering());
    EXPECT_TRUE(SetUpContains(location->First(), door.get()));

    // Made by hand after the scene's own objects, from a definition that gives a text but no size,
    // message time or click sound of its own. The 32 by 32 pixels, the -1 and the common click
    // below are what the creation falls back on.
    const std::shared_ptr<ActiveObject> plain =
        location->CreateActiveObjectFromDef("_root", "Spare1", "PlainDef");
    EXPECT_EQ(plain->GetWidth(), 32);
    EXPECT_EQ(plain->GetHeight(), 32);
    EXPECT_EQ(plain->GetMessageTime(), -1);
    EXPECT_EQ(plain->GetMessageText(), L"Plain");
    EXPECT_EQ(plain->msClickSound, "SND_COMMON_CLICK");
    EXPECT_FALSE(plain->IsGlimmering());
    // Its clip lies at (0, 0): it stays where it was made.
    EXPECT_EQ(plain->GetPosition().x, 0.0f);
    EXPECT_EQ(location->First().mObjects.back(), plain);

    // The slot: size, shift and snap from its definition; the last of the objects.
    const std::shared_ptr<ItemSlot> hook = location->Hook();
    ASSERT_NE(hook, nullptr);
    EXPECT_EQ(hook->GetWidth(), 60);
    EXPECT_EQ(hook->GetHeight(), 60);
    EXPECT_TRUE(hook->mbSnapItem);
    EXPECT_EQ(hook->mItemShift.y, 10.0f);
    EXPECT_EQ(hook->GetTooltipText(), L"Hook");
    ASSERT_NE(hook->mAcceptCondition, nullptr);
    // Spare1 was appended above and is now back(), so the hook is looked up by its index: the
    // scene's own objects end with it at 3. Another object added to the test scene before the hook
    // would shift this number.
    EXPECT_EQ(location->First().mObjects[3], hook);
}

TEST_F(TakeUseTest, ImageIdsOfAnObjectDefinitionAreAppliedOrLoggedAndTheObjectIsMadeAllTheSame)
{
    const std::shared_ptr<TestLocation> location = PushLocation();
    struct Case {
        const char* name;
        const char* definition;
        std::vector<std::string> lines;
        bool imagesSet;
    };
    // Whole line lists are compared, so the three lines of BadImagesDef must come in this order,
    // and the other two cases must log nothing at all. imagesSet then drives the three image
    // checks, which pass or fail together for a definition.
    const std::vector<Case> cases = {
        {"Spare1", "PlainDef", {}, false},
        {"Spare2",
         "BadImagesDef",
         {"Nie mogę załadować hitmapy 'IMAGE_TU_NOWHERE' dla _root.Spare2",
          "Nie mogę załadować OVER image 'IMAGE_TU_NOWHERE' dla _root.Spare2",
          "Nie mogę załadować ON image 'IMAGE_TU_NOWHERE' dla _root.Spare2"},
         false},
        {"Spare3", "GoodImagesDef", {}, true},
    };
    for (const Case& c : cases) {
        // Made anew in each pass and before the creation, so it holds the lines of this case
        // alone. Otherwise Spare3, which expects silence, would see the three lines of Spare2.
        CapturedLog log;
        const std::shared_ptr<ActiveObject> object =
            location->CreateActiveObjectFromDef("_root", c.name, c.definition);
        ASSERT_NE(object, nullptr) << c.name;
        EXPECT_EQ(log.Lines(), c.lines) << c.name;
        EXPECT_EQ(object->GetHitMaskImage() != nullptr, c.imagesSet) << c.name;
        EXPECT_EQ(object->GetButton()->mOverImage != nullptr, c.imagesSet) << c.name;
        EXPECT_EQ(object->GetButton()->mDownImage != nullptr, c.imagesSet) << c.name;
    }
}

TEST_F(TakeUseTest, ItemCreationFailuresLogTheirLinesAndMakeNothing)
{
    const std::shared_ptr<TestLocation> location = PushLocation();
    // Shared by the lambdas so that an item made on the way to a failure lives until the loop has
    // checked its log. The loop resets it after each case, so the next one does not start with an
    // item left over.
    std::shared_ptr<Item> made;
    struct Case {
        const char* what;
        std::function<bool()> run;
        std::string line;
    };
    const std::vector<Case> cases = {
        {"no definition",
         [&] {
             return (made = location->CreateItemFromDef({"Key", "Key", "NoSuchDef"})) != nullptr;
         },
         "Nie mogę załadować teksturek  pItem  pItemIco  pItemLay  dla itemu Key"},
        {"no icon",
         [&] {
             return (made = location->CreateItemFromDef({"Key", "Key", "IconlessDef"})) != nullptr;
         },
         "Nie mogę załadować teksturek  pItemIco  dla itemu Key"},
        {"full table",
         [&] {
             // Each free entry gets the door's address, so the new item finds no index. The filled
             // indexes are remembered because only those may be cleared again: wiping the whole
             // table would also drop the entries of the live objects, and leaving it full would
             // make the later cases fail for the wrong reason.
             std::vector<int> filled;
             for (int index = 0; index < kClicableMapSize; ++index)
                 if (ClicableMap[index] == nullptr) {
                     ClicableMap[index] = location->Object(location->First(), "Door").get();
                     filled.push_back(index);
                 }
             made = location->CreateItemFromDef({"Key", "Key", "KeyDef"});
             for (int index : filled)
                 ClicableMap[index] = nullptr;
             return made != nullptr;
         },
         "Nie mogłem nadać ID obiektowi 'Key', sprawdź czy nie przepełnila się tablica 'ClicableMap'"},
        {"failed place",
         [&] {
             made = location->CreateItemFromDef({"Spare1", "Key", "KeyDef"});
             // The local pointer keeps the container and its objects alive while the sub-scene has
             // none. It is put back before the lambda returns, since the next cases work on the
             // same location.
             std::shared_ptr<ObjectsContainer> container = location->First().mObjectsContainer;
             location->First().mObjectsContainer.reset();
             const bool placed = location->AddItemToScreen(made, false);
             location->First().mObjectsContainer = container;
             return placed;
         },
         "Błąd przy dodawaniu itema Spare1 na ekran"},
        {"refused give",
         [&] {
             // A switched-off bar is what makes the give fail here. It must be switched on again
             // whatever the outcome, so the result is stored first and returned last.
             location->GetInventory()->mSetActive(false);
             const bool given = location->GiveItem({"Spare2", "Key", "KeyDef"}, made);
             location->GetInventory()->mSetActive(true);
             return given;
         },
         "Nie mogłem przenieść przedmiotu 'Spare2' do ekwipunku !"},
        {"no sub-scene",
         [&] {
             TakeUseGamesBase::sSubGame* current = location->GetCurrentSubGame();
             // The qualified name calls the base class's own Reset, whatever TestLocation
             // overrides, and leaves the location without a current sub-scene. The pointer was
             // taken beforehand because it could not be asked for afterwards. The answer joins
             // both attempts with or, so the expected false means that neither the creation nor
             // the placing went through.
             location->TakeUseGamesBase::Reset();
             made = location->CreateItemFromDef({"Key", "Key", "KeyDef"});
             const bool added = location->AddItemToScreen(made, false);
             location->SetCurrentSubGame(current);
             return made != nullptr || added;
         },
         "Błąd : Nie ma wybranej aktywnej sceny!"},
    };
    for (const Case& c : cases) {
        CapturedLog log;
        EXPECT_FALSE(c.run()) << c.what;
        // Searches for the line among the captured ones instead of comparing the whole log, so a
        // case may log more than its own line. The full text is printed when the line is missing.
        EXPECT_NE(std::find(log.Lines().begin(), log.Lines().end(), c.line), log.Lines().end())
            << c.what << ": " << log.Text();
        made.reset();
    }
}

TEST_F(TakeUseTest, TheItemElementsOfASceneFileBecomeItemsLyingInTheSubScene)
{
    const std::shared_ptr<TestLocation> location = PushLocation();
    Item* key = location->FindItem("Key");
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->msType, "Key");
    EXPECT_EQ(key->GetTooltipText(), L"Key");
    EXPECT_EQ(key->GetMessageText(), L"A small key.");
    EXPECT_EQ(key->msGatherSound, "SND_COMMON_ITEM_COLLECT");
    EXPECT_TRUE(key->IsGlimmering());
    EXPECT_EQ(key->GetState(), Item::kStateInScene);
    EXPECT_TRUE(key->IsActive());
    EXPECT_EQ(key->GetPosition().x, 300.0f);
    EXPECT_EQ(key->GetPosition().y, 560.0f);
    EXPECT_EQ(key->GetOwner(), static_cast<GameObjectOwner*>(location.get()));
    EXPECT_TRUE(SetUpContains(location->First(), key));
    EXPECT_EQ(location->FindItem("Hammer")->msType, "Tool");

    // An item element switched off is made inactive.
    TakeUseGamesBase::sSubGame extra;
    extra.mScene->SetOwner(location.get());
    // The sub-scene must be current before the text is loaded: the item elements are turned into
    // items during the load, and the coin is expected in this sub-scene's container. The scene's
    // owner is set first for the same reason, as it is the location that makes the items.
    location->SetCurrentSubGame(&extra);
    ASSERT_TRUE(extra.mScene->LoadText("<scene><variables><struct name=\"CoinDef\" Lay=\"IMAGE_TU_KEY\" "
                                       "Icon=\"IMAGE_TU_KEY\" Tex=\"IMAGE_TU_KEY\"/>"
                                       "</variables><root><item name=\"Coin\" def=\"CoinDef\" bEnabled=\"0\" "
                                       "transx=\"10\" transy=\"20\"/></root>"
                                       "</scene>",
                                       "coin.xml"));
    Item* coin = location->FindItem("Coin");
    ASSERT_NE(coin, nullptr);
    EXPECT_FALSE(coin->IsActive());
    EXPECT_TRUE(SetUpContains(extra, coin));
    // extra is a local and dies at the end of the test, before the location pointer does. Without
    // this line the location would keep pointing at a destroyed sub-scene.
    location->SetCurrentSubGame(&location->First());
}

TEST_F(TakeUseTest, AHiddenObjectItemWithoutItsImagesIsNotMadeAndMakesNoList)
{
    const std::shared_ptr<TestLocation> location = PushLocation();
    CapturedLog log;
    // Only the name is filled in, so no image can be found. The null result, the single log line
    // and the missing main list together show that the call gives up before it sets up a list for
    // the group.
    ItemCreateParams params;
    params.name = "Shell";
    EXPECT_FALSE(location->CreateHOItem(params, "_root", "Shells", L"Shell"));
    EXPECT_EQ(log.Lines().size(), 1u);
    EXPECT_FALSE(location->HasMainHOList());
}

TEST_F(TakeUseTest, ArrowsSwitchTheirOverAndOutPicturesThroughSavableBoundCalls)
{
    const std::shared_ptr<TestLocation> location = PushLocation();
    Scene& scene = *location->First().mScene;
    ASSERT_TRUE(SetUpClipVisible(scene, "_root.Arrow.OUT"));
    location->mEnableArrow("_root.Arrow", true, &scene);
    EXPECT_TRUE(SetUpClipVisible(scene, "_root.Arrow.OVER"));
    EXPECT_FALSE(SetUpClipVisible(scene, "_root.Arrow.OUT"));
    // No name, no scene, no such children: nothing changes.
    location->mEnableArrow("", false, &scene);
    location->mEnableArrow("_root.Arrow", false, nullptr);
    location->mEnableArrow("_root.Door", false, &scene);
    // The three calls above all ask for false, which on a proper arrow would hide OVER. Because
    // the arrow was left switched on, a call that wrongly took effect would show here.
    EXPECT_TRUE(SetUpClipVisible(scene, "_root.Arrow.OVER"));
    location->mEnableArrow("_root.Arrow", false, &scene);
    EXPECT_FALSE(SetUpClipVisible(scene, "_root.Arrow.OVER"));
    EXPECT_TRUE(SetUpClipVisible(scene, "_root.Arrow.OUT"));

    const std::shared_ptr<ActiveObject> door = location->Object(location->First(), "Door");
    location->BindArrowHighlight(door.get(), "_root.Arrow", &scene);
    using Member = void (TakeUseGamesBase::*)(std::string, bool, Scene*);
    // Both handlers must hold the bound-member type, not a lambda: the registry finds a function
    // by the type of the handler's target, and a saved state needs the name it gives. A lambda
    // would work in play but have no registered name.
    for (std::function<void()>* handler : {&door->mOnMouseEnter, &door->mOnMouseLeave}) {
        ASSERT_TRUE(*handler);
        EXPECT_EQ(std::type_index(handler->target_type()),
                  std::type_index(typeid(BoundMemberBinder<Member>)));
        nsFunctionInfo::sFunWrapperImpl<void()> wrapper(handler);
        const nsFunctionInfo::cFunctionInfoBase* info =
            nsFunctionInfo::FindFunctionInfo(wrapper, std::type_index(handler->target_type()));
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->GetName(), "TakeUseGamesBase::mEnableArrow");
    }
    // Calling the handlers directly stands for the pointer entering and leaving. Enter was bound
    // with true and leave with false, so one pair of calls switches the arrow on and off again.
    door->mOnMouseEnter();
    EXPECT_TRUE(SetUpClipVisible(scene, "_root.Arrow.OVER"));
    door->mOnMouseLeave();
    EXPECT_TRUE(SetUpClipVisible(scene, "_root.Arrow.OUT"));

    // Missing pieces bind nothing.
    const std::shared_ptr<ActiveObject> lamp = location->Object(location->First(), "Lamp");
    // The lamp is used because the door's handlers are already bound by now, and an unwanted
    // binding could not be told from the earlier one.
    location->BindArrowHighlight(lamp.get(), "", &scene);
    location->BindArrowHighlight(lamp.get(), "_root.Arrow", nullptr);
    EXPECT_FALSE(lamp->mOnMouseEnter);
}

TEST_F(TakeUseTest, ASceneParticleLivesUnderTheRootForTheEffectsDuration)
{
    const std::shared_ptr<TestLocation> location = PushLocation();
    const std::shared_ptr<ClipBase> root = location->First().mScene->GetRoot();
    const int children = root->GetChildCount();
    const std::shared_ptr<TParticleControler> controller =
        location->SpawnSceneParticle(kTestParticles, 200.0f, 100.0f);
    ASSERT_NE(controller, nullptr);
    ASSERT_EQ(root->GetChildCount(), children + 1);
    const std::shared_ptr<ClipBase> clip = root->GetChild(children);
    EXPECT_EQ(clip->GetContent(), controller);
    EXPECT_EQ(clip->GetPosition().x, 200.0f);
    EXPECT_EQ(clip->GetPosition().y, 100.0f);
    // One second of emission and half a second of life.
    mApp.Step(140);
    // A step is a hundredth of a second. After 140 steps, 1.4 s, the effect is still inside its
    // 1.5 s and its clip is there; 20 more make 1.6 s and the clip is gone from the root.
    EXPECT_EQ(root->GetChildCount(), children + 1);
    mApp.Step(20);
    EXPECT_EQ(root->GetChildCount(), children);

    // An effect without end stays.
    const std::filesystem::path folder = mEnvironment.Path() / "endless";
    std::filesystem::create_directories(folder);
    const std::uint32_t dot[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    Platform::WritePng((folder / "dot.png").string(), dot, 2, 2, Platform::PngAlpha::Keep);
    Pfx::PlainParticleDescription plain;
    plain.mEmissionRate = 20;
    // The negative system life marks the effect as endless, while each particle still lives half a
    // second. The 300 steps below are 3 s, twice what the finite effect lasted, so a clip removed
    // by particle life or by a default duration would be noticed.
    plain.mSystemLife = -1.0f;
    plain.mLifeMin = 0.5f;
    plain.mLifeMax = 0.5f;
    Pfx::TPfxParticleSystemInfo info(plain);
    info.msTexture = "dot.png";
    const std::vector<std::uint8_t> bytes = Pfx::SaveParticleInfoToBytes(info);
    // The stream is a temporary, destroyed at the end of this statement, which closes the file
    // before the resource manager reads it. Binary mode keeps the bytes from being translated.
    std::ofstream(folder / "endless.ppf", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    ResourceManager& resources = *mApp.mpResourceManager;
    ASSERT_TRUE(resources.ParseResourcesText("<ResourceManifest>\n<Resources id=\"TakeUseEndless\">\n"
                                             "<Particle id=\"PARTICLE_TU_ENDLESS\" path=\"" +
                                                 (folder / "endless.ppf").string() +
                                                 "\"/>\n</Resources>\n</ResourceManifest>\n",
                                             "TakeUseEndless_res.xml"))
        << resources.GetErrorText();
    ASSERT_TRUE(resources.LoadResources("TakeUseEndless")) << resources.GetErrorText();
    ASSERT_NE(location->SpawnSceneParticle("PARTICLE_TU_ENDLESS", 10.0f, 10.0f), nullptr);
    mApp.Step(300);
    EXPECT_EQ(root->GetChildCount(), children + 1);
    // An unknown effect places nothing.
    EXPECT_EQ(location->SpawnSceneParticle("PARTICLE_TU_NONE", 0.0f, 0.0f), nullptr);
    EXPECT_EQ(root->GetChildCount(), children + 1);
}

TEST_F(TakeUseTest, ObjectPositionsAreWorldPositionsOfTheCurrentScene)
{
    const std::shared_ptr<TestLocation> location = PushLocation();
    // Starts at values the hook cannot have, so the two checks show that the call really wrote the
    // position.
    LumeVector2 at(-1.0f, -1.0f);
    EXPECT_TRUE(location->GetObjectPosition("_root.Hook", at));
    EXPECT_EQ(at.x, 450.0f);
    EXPECT_EQ(at.y, 250.0f);
    EXPECT_FALSE(location->GetObjectPosition("_root.Nowhere", at));
    TakeUseGamesBase::sSubGame* current = location->GetCurrentSubGame();
    // With no current sub-scene there is no scene to search, so even a path that was found a
    // moment ago answers false. The saved pointer restores the location afterwards.
    location->TakeUseGamesBase::Reset();
    EXPECT_FALSE(location->GetObjectPosition("_root.Hook", at));
    location->SetCurrentSubGame(current);
}

} // namespace
} // namespace Lume::Testing
