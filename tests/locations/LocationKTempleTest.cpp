// Location K's set-up and its lava temple (K2, K3) played on the sample
// scenes: the built state, the altar of K2 with each essence, the fire's two
// flights, the explosion and the departure to L, the wheels on the altar of
// K3, the turning heads, the ambient loops, the observations and warnings,
// and scenes missing a definition.

#include "locations/TLocationK.h"
#include "locations/support/LocationTestSupport.h"

#include "clips/Clip.h"
#include "clips/ClipBase.h"
#include "game/ChangeLocationPtr.h"
#include "game/GameHost.h"
#include "game/MinigamePointer.h"
#include "game/TakeUseHints.h"
#include "minigames/Wheels2D.h"
#include "objects/Inventory.h"
#include "objects/Item.h"
#include "objects/ItemSlot.h"
#include "objects/NotebookInfo.h"
#include "objects/ObjectsContainer.h"
#include "resources/ResourceManager.h"
#include "scene/BezierPath.h"
#include "scene/Command.h"
#include "scene/Fader.h"
#include "scene/ParticleSystem.h"
#include "scene/Path.h"
#include "scene/Updatables.h"
#include "sound/MusicInterface.h"
#include "support/ManifestGroup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace Lume::Testing {
namespace {

namespace fs = std::filesystem;

// Location K noting its sounds (delayed ones with their delay), the sounds it
// stops and the messages it shows.
class TempleK : public NotingLocation<TLocationK> {
public:
    using NotingLocation<TLocationK>::NotingLocation;
    // Notes the name and the delay, then hands the call on unchanged, so the sound takes its
    // normal course while a test can read what was asked for. The other sounds are counted by
    // Played, which reads mSounds instead.
    void PlaySoundDelayed(float delay, const std::string& name, int pan, double volume, bool loop,
                          float stopAfter, bool fadeOnStop) override
    {
        mDelayed.emplace_back(name, delay);
        TLocationK::PlaySoundDelayed(delay, name, pan, volume, loop, stopAfter, fadeOnStop);
    }
    // Counts whole-name matches in mSounds. The list runs from the arrival on unless a test clears
    // it, which is why several tests call mSounds.clear() just before the action whose sounds they
    // count.
    int Played(const std::string& name) const
    {
        return int(std::count(mSounds.begin(), mSounds.end(), name));
    }
    // Compares whole texts, not parts of them, so a caller has to pass the message exactly as the
    // location shows it, or read it from the same scene table.
    bool Shown(const std::wstring& text) const
    {
        return std::find(mMessages.begin(), mMessages.end(), text) != mMessages.end();
    }

    // Pairs of sound name and delay in seconds, in the order of the calls. The explosion test
    // compares the complete list, so a delayed sound added to the set-up or to the entry into K2
    // would make that test fail too.
    std::vector<std::pair<std::string, float>> mDelayed;
};

// The wheels game's callbacks, read through a derived class.
struct LocationKWheelsPeek : TMinigameWheels2D {
    // Naming the member through the derived class gives access to it, while the resulting member
    // pointer belongs to the class that declares it. It can therefore be applied to a plain
    // TMinigameWheels2D without a cast. The reference returned lives no longer than the game.
    static const std::function<void()>& Won(TMinigameWheels2D& game)
    {
        return game.*(&LocationKWheelsPeek::mOnWon);
    }
    static const std::function<void(int)>& Exit(TMinigameWheels2D& game)
    {
        return game.*(&LocationKWheelsPeek::mOnExit);
    }
};

// A K1 scene with every definition the set-up reads, drawn with the test
// pictures.
std::string LocationKFirstScene()
{
    // Writes the scene in three parts: the definitions under variables, the shared clips under
    // library and the placed clips under root. An object needs both a definition and a placed clip
    // of its name, so both are written from the same list.
    std::ostringstream s;
    s << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<scene name=\"SceneK1Test\">\n  <variables>\n";
    std::vector<std::string> objects = {"K1Pylon1",      "K1Pylon2",    "K1Gate",       "K1Painting1",
                                        "K1Painting2",   "K1Painting3", "K1Painting4",  "K1SecretDoor1",
                                        "K1SecretDoor2", "K1Ornaments", "K1Postument1", "K1Postument2",
                                        "K1Postument3",  "K1Postument4"};
    // The three loops add 15, 7 and 4 names to the 14 above, 40 in total. HumanDeco counts from 0
    // while Deco and K1EssenceB count from 1.
    for (int n = 0; n <= 14; ++n)
        objects.push_back("HumanDeco" + std::to_string(n));
    for (int n = 1; n <= 7; ++n)
        objects.push_back("Deco" + std::to_string(n));
    for (int n = 1; n <= 4; ++n)
        objects.push_back("K1EssenceB" + std::to_string(n));
    // The definition's name is the object's name with Def appended, for example K1Gate and
    // K1GateDef. The test that takes single definitions out finds them under these names.
    for (const std::string& name : objects)
        s << "    <struct name=\"" << name << "Def\" Width=\"40\" Height=\"40\" Context=\"" << name
          << "\"/>\n";
    // Items take Lay, Icon and Tex pictures in place of the Width and Height of the plain objects,
    // so they are written by a loop of their own.
    for (const char* item : {"Machete", "HO_Human", "HO_Fish", "HO_Fire", "HO_Bird"})
        s << "    <struct name=\"" << item
          << "Def\" Lay=\"IMAGE_TU_KEY\" Icon=\"IMAGE_TU_KEY\" Tex=\"IMAGE_TU_KEY\" Context=\"" << item
          << "\"/>\n";
    s << "  </variables>\n  <library>\n"
         "    <clip name=\"Arrow\"><ImageEx name=\"OUT\" Path=\"IMAGE_TU_KEY\"/><ImageEx name=\"OVER\" "
         "Path=\"IMAGE_TU_KEY\" visible=\"0\"/></clip>\n";
    for (int n = 0; n <= 3; ++n)
        s << "    <clip name=\"Minigame" << n << "\"><Image name=\"Pic\" Path=\"IMAGE_TU_KEY\"/></clip>\n";
    s << "  </library>\n  <root>\n";
    // Places the objects 20 apart, from x = 20 to x = 800 for the fortieth. They are 40 wide and
    // so overlap, which does no harm here because the tests call the handlers directly instead of
    // clicking at window positions.
    int x = 20;
    for (const std::string& name : objects) {
        s << "    <clip name=\"" << name << "\" transx=\"" << x << "\" transy=\"300\"/>\n";
        x += 20;
    }
    // These clips share one spot, since their places are not checked. Machete and the four HO_
    // names need a clip here as well as the item definition written above.
    for (const char* name :
         {"M1", "M2", "M3", "ArrowK2", "ArrowK3", "Machete", "HO_Human", "HO_Fish", "HO_Fire", "HO_Bird"})
        s << "    <clip name=\"" << name << "\" transx=\"500\" transy=\"500\"/>\n";
    s << "    <clip name=\"Items\"/>\n    <clip name=\"Inventory\" transx=\"300\" transy=\"700\"/>\n"
         "    <clip name=\"Menu\"/>\n    <clip name=\"Picked\"/>\n  </root>\n</scene>\n";
    return s.str();
}

// Gives null for a null scene and for a path without a particle controller, so the callers need no
// checks of their own before asking about an effect.
std::shared_ptr<Pfx::pfxParticleSystem> LocationKParticles(const Scene* scene, const std::string& path)
{
    const auto controller = scene ? scene->GetObjectContentAs<TParticleControler>(path) : nullptr;
    return controller ? controller->GetParticleSystem() : nullptr;
}

// Whether the effect at path exists and runs (is not paused).
bool LocationKRunning(const Scene* scene, const std::string& path)
{
    // An effect that is absent reads the same as a paused one. Where the difference matters, a
    // test has to show the effect running at some other moment as well.
    const auto system = LocationKParticles(scene, path);
    return system && !system->IsPaused();
}

// Tells whether a fader is at work at this moment. It turns false again once the fader has
// finished, so a test has to ask inside the fader's time.
bool LocationKFaderRunning(const Scene* scene, const std::string& path)
{
    const auto fader = scene ? scene->GetObjectContentAs<TFaderInf>(path) : nullptr;
    return fader && fader->IsRunning();
}

// Whether an item of that name lies in the sub-scene.
bool LocationKLying(const TakeUseGamesBase::sSubGame& sub, const std::string& name)
{
    // A sub-scene without a container holds nothing. The cast to Item below keeps a plain active
    // object of the same name from being taken for an item lying there.
    if (!sub.mObjectsContainer)
        return false;
    for (const auto& object : sub.mObjectsContainer->GetObjects())
        if (dynamic_cast<const Item*>(object.get()) != nullptr && object->GetName() == name)
            return true;
    return false;
}

// Looks at the visibility of the arrow's placed clip, not at whether the arrow object exists. A
// null arrow, or one without a placed clip, reads as hidden.
bool LocationKTempleArrowShown(const std::shared_ptr<ChangeLocationPtr>& arrow)
{
    const auto clip = arrow ? std::dynamic_pointer_cast<Clip>(arrow->GetPlacedClip()) : nullptr;
    return clip && clip->IsVisible();
}

// Fixture for K on the sample scenes. Members are built before the constructor's body runs, so
// mFolder is there when the body overwrites SceneK1.xml in it. K2 and K3 stay as the samples have
// them, while K1 is the small generated scene. Tests arrive through ArriveK or ArriveIn, let time
// pass with Run, whose ticks are 10 ms, and end with DropLocation.
class LocationKTempleTest : public StaticLocationMakers, public LocationTest {
protected:
    LocationKTempleTest()
    {
        UseProfile();
        // The temple's images are replaced by plain 20 by 20 squares registered under the ids in
        // the list. A new image id used by the K2 or K3 scene has to be added here.
        std::vector<SolidImage> images;
        for (const char* id : {"IMAGE_ARROW",
                               "IMAGE_MINIGAME_POINTER",
                               "IMAGE_MK2_BACKGROUND",
                               "IMAGE_MK2_KIDNAPPERS",
                               "IMAGE_MK2_BRIDGE_B",
                               "IMAGE_MK2_SNAKE",
                               "IMAGE_MK2_SNAKE_ANIM",
                               "IMAGE_MK2_SNAKE_LAST",
                               "IMAGE_MK2_MONSTER_HAND_R1",
                               "IMAGE_MK2_MONSTER_HAND_R2",
                               "IMAGE_MK2_MONSTER_HAND_L",
                               "IMAGE_MK2_KIDNAPPER_HAND",
                               "IMAGE_MK2_HEAD_B",
                               "IMAGE_MK2_HEADS_B",
                               "IMAGE_MK3_BACKGROUND",
                               "IMAGE_MK3_BRIDGE_B",
                               "IMAGE_MK3_SNAKE",
                               "IMAGE_MK3_MONSTER_HAND_L1",
                               "IMAGE_MK3_MONSTER_HAND_L2",
                               "IMAGE_MK3_MONSTER_HAND_R",
                               "IMAGE_MK3_HEAD_B",
                               "IMAGE_MK3_CAT_EYES_2"})
            images.push_back({id, 20, 20, 0xFF808080u});
        LoadSolidImages("MacroKTest", images);
        // The temple's effects as the test's own effect.
        fs::path effect;
        // Searches the whole environment folder for the effect by its file name, so the test does
        // not depend on the subfolder it was put in. If none is found the check below records a
        // failure, but the constructor carries on, as EXPECT does not stop it.
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(mEnvironment.Path()))
            if (entry.path().filename() == "test.ppf")
                effect = entry.path();
        EXPECT_FALSE(effect.empty());
        // The six effect ids are given the same file. The tests can therefore tell whether an
        // effect runs and at which path, but not whether it is the right effect for that path.
        std::string manifest = "<ResourceManifest>\n<Resources id=\"KEffects\">\n<SetDefaults path=\"/\" "
                               "idprefix=\"\"/>\n";
        for (const char* id : {"PAR_MK_TEMPLE_ESSENCE", "PAR_MK_TEMPLE_EFFECT", "PAR_MK_TEMPLE_FIRE",
                               "PAR_MK_TEMPLE_EXPLOSION", "PAR_MK_TEMPLE_SPLASH", "PAR_MK_TEMPLE_LAVA"})
            manifest += "<Particle id=\"" + std::string(id) + "\" path=\"" + effect.string() + "\"/>\n";
        manifest += "</Resources>\n</ResourceManifest>\n";
        EXPECT_TRUE(Testing::LoadManifestGroup(*mApp.mpResourceManager, manifest, "KEffects_res.xml", "KEffects"));
        // K1 from the test's own small scene, whatever the sample data's is.
        std::ofstream(Properties() / "SceneK1.xml") << LocationKFirstScene();
        // L's stand-in.
        RegisterLocationClass("TLocationL", [this](LumeAppBase* app) {
            // The departure ends in a plain test location registered under L's name, so the screen
            // log says TLocTest2. It goes through Made, and the explosion test uses the size of
            // mMade to prove that L is built a single time.
            return Made(LocationBase::MakeArrival<TLocTest2>(app));
        });
    }

    fs::path Properties() const { return mEnvironment.Path() / "temple" / "properties"; }

    // The static cast holds because the object handed to Arrive is a TempleK made in the same
    // line.
    std::shared_ptr<TempleK> ArriveK()
    {
        return std::static_pointer_cast<TempleK>(Arrive(std::make_shared<TempleK>(&mApp)));
    }

    // K arrived and put in K2 (or K3) without the entry cutscene.
    std::shared_ptr<TempleK> ArriveIn(bool k3 = false)
    {
        // The pending flag has to be cleared before the sub-scene changes. Still set, it would let
        // the entry into the temple start the cutscene, and the timed checks of the tests would
        // run against that.
        const std::shared_ptr<TempleK> k = ArriveK();
        k->SetFlag(TLocationK::kCutscenePending, false);
        k->ChangeSubScene(k3 ? k->K3() : k->K2());
        return k;
    }

    // Makes a bare item with just a name and a type, without a clip. That is enough for the altars
    // and the slot conditions, and with another type it also serves for figures, a rock and the
    // machete.
    static std::shared_ptr<Item> Essence(const char* name, const char* type = "Essence")
    {
        auto item = std::make_shared<Item>();
        item->SetName(name);
        item->msType = type;
        return item;
    }

    // Finds queued calls by the name of their bound handler and returns one delay per call. The
    // size of the result tells how many are waiting, which is how the tests notice an ambient loop
    // that is queued twice.
    static std::vector<float> QueuedDelays(TLocationK& location, const std::string& name)
    {
        std::vector<float> delays;
        for (const std::shared_ptr<TCommand>& command : location.GetCommandManager().GetCommands())
            if (command && BoundHandlerName(command->GetFunction()) == name)
                delays.push_back(command->GetDelay());
        return delays;
    }

    static std::shared_ptr<TakeUseGamesBase::cHintBase> Hint(TLocationK& location, int id)
    {
        for (const auto& hint : location.GetHints())
            if (hint->GetId() == id)
                return hint;
        return nullptr;
    }

    // Goes through the bar's places and the group at each of them, skipping empty entries. A
    // result of 2 would mean that the set-up handed the machete out again.
    static int MachetesInBar(TLocationK& location)
    {
        int count = 0;
        for (int place = 0; place < Inventory::kPlaceCount; ++place)
            for (const auto& item : location.GetInventory()->GetGroup(place).mItems)
                count += item && item->GetName() == "Machete" ? 1 : 0;
        return count;
    }

    // The window drawn into the pictures folder under the build tree.
    void Picture(const char* name)
    {
        // Creating the folder is harmless when it exists already, so tests can draw in any order
        // or alone.
        fs::create_directories(LUME_LOCATION_K_PICTURES_DIR);
        DrawWindowPng((fs::path(LUME_LOCATION_K_PICTURES_DIR) / name).string());
    }

    SamplePropertiesFolder mFolder{mEnvironment.Path() / "temple"};
};

// --- The set-up -------------------------------------------------------------------------------

TEST_F(LocationKTempleTest, TheSetUpBuildsTheFirstArrivalStateAndASecondOneRebuildsIt)
{
    // Checks the state right after a first arrival and then starts the same location again. The
    // first half names what has to exist and what is still switched off; the second half shows
    // that objects are rebuilt while the machete and the ambient loops are not doubled.
    const std::shared_ptr<TempleK> k = ArriveK();
    Picture("k-arrival.png");
    EXPECT_EQ(k->GetCurrentSubGame(), &k->K1());
    EXPECT_EQ(MachetesInBar(*k), 1);
    for (const char* figure : {"HO_Human", "HO_Fish", "HO_Fire", "HO_Bird"})
        EXPECT_TRUE(LocationKLying(k->K1(), figure)) << figure;
    // The right figure for each pedestal, by index: K1Postument1 takes HO_Fire and K1Postument4
    // takes HO_Human. The order matters, because the loop below derives both the right and the
    // wrong figure from it.
    const char* solvers[4] = {"HO_Fire", "HO_Fish", "HO_Bird", "HO_Human"};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const std::shared_ptr<ItemSlot>& slot = k->mK1Postuments[i];
        ASSERT_TRUE(slot);
        EXPECT_FALSE(slot->mHeldItem);
        EXPECT_TRUE(slot->mbSwap);
        std::shared_ptr<Item> right = Essence(solvers[i], "Figure");
        // The neighbour's figure serves as the wrong one. For i = 3, (3 + 1) % 4 is 0, so the last
        // pedestal is tried with HO_Fire.
        std::shared_ptr<Item> wrong = Essence(solvers[(i + 1) % 4], "Figure");
        std::shared_ptr<Item> notAFigure = Essence(solvers[i], "Rock");
        // Two separate conditions are at work. Acceptance goes by type, as the right name with the
        // type Rock is refused. Success goes by the figure itself, so a wrong one can stand on a
        // pedestal without solving it.
        EXPECT_TRUE(slot->mAcceptCondition->Check(right));
        EXPECT_FALSE(slot->mAcceptCondition->Check(notAFigure));
        EXPECT_TRUE(slot->mSuccessCondition->Check(right));
        EXPECT_FALSE(slot->mSuccessCondition->Check(wrong));
        EXPECT_EQ(BoundHandlerName(slot->mOnUse), "TLocationK::mK1PedestalUse");
        EXPECT_EQ(BoundHandlerName(slot->mOnChange), "TLocationK::mK1OnAnyFigure");
        EXPECT_EQ(BoundHandlerName(slot->mOnSuccess), "TLocationK::mK1OnFigureOK");
        // The essence buttons exist from the start but stay inactive, as do the secret doors
        // below. They are built up front and switched on by the game's progress.
        ASSERT_TRUE(k->mK1EssenceButtons[i]);
        EXPECT_FALSE(k->mK1EssenceButtons[i]->IsActive());
    }
    for (const auto& door : k->mK1SecretDoors) {
        ASSERT_TRUE(door);
        EXPECT_FALSE(door->IsActive());
    }
    for (const auto& pointer : k->mK1MinigamePointers) {
        ASSERT_TRUE(pointer);
        EXPECT_FALSE(pointer->IsEnabled());
    }
    for (const auto& arrow : k->mK1Arrows) {
        ASSERT_TRUE(arrow);
        EXPECT_FALSE(LocationKTempleArrowShown(arrow));
    }
    EXPECT_TRUE(LocationKTempleArrowShown(k->mK2ArrowK1));
    const auto k3Back = ObjectNamed(k->K3(), "K3GotoK1");
    ASSERT_TRUE(k3Back);
    EXPECT_EQ(BoundHandlerName(k3Back->mOnClick), "TLocationK::mGotoK1");
    ASSERT_TRUE(k->mK3MinigamePointer);
    EXPECT_FALSE(k->mK3MinigamePointer->IsEnabled());
    EXPECT_TRUE(k->mK2AltarObject && k->mK3Altar && k->mTargets[0] && k->mTargets[1] && k->mK2GotoK1);
    EXPECT_TRUE(ObjectNamed(k->K2(), "Kidnappers"));
    EXPECT_TRUE(ObjectNamed(k->K3(), "Kidnappers"));
    // The projectiles start where the K2 scene puts them.
    EXPECT_EQ(k->mProjectileStart[0].x, 480.0f);
    EXPECT_EQ(k->mProjectileStart[0].y, 500.0f);
    EXPECT_EQ(k->mProjectileStart[1].x, 520.0f);
    EXPECT_EQ(k->mProjectileStart[1].y, 500.0f);
    EXPECT_EQ(k->Played(TLocationK::kCrystalsSound), 1);
    EXPECT_TRUE(k->Flag(TLocationK::kCutscenePending));
    EXPECT_TRUE(Discovered("K1"));
    // The total number of hints over the three sub-scenes. Adding or removing a hint in the set-up
    // changes it, and this number has to follow.
    EXPECT_EQ(k->GetHints().size(), 37u);
    // Both ambient loops wait 5 s before their first look.
    EXPECT_EQ(QueuedDelays(*k, "TLocationK::mShowLavaBlow").size(), 1u);
    EXPECT_EQ(QueuedDelays(*k, "TLocationK::mMoveKidnapperHand").size(), 1u);

    // Copies taken before the second Start, which replaces the members. Comparing with them shows
    // that the set-up made new objects instead of keeping the former ones.
    const auto oldPointers = k->mK1MinigamePointers;
    const auto oldGate = k->mK1Gate;
    k->Start();
    // The set-up is finished over several ticks, so the loop waits for its counter. It gives up
    // after 200 ticks, which is 2 s, and the assertion after it then reports the failure in place
    // of an endless wait.
    for (int step = 0; step < 200 && k->GetSetUpCount() < 2; ++step)
        Run(1);
    ASSERT_EQ(k->GetSetUpCount(), 2);
    for (std::size_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(k->mK1MinigamePointers[i]);
        EXPECT_NE(k->mK1MinigamePointers[i], oldPointers[i]) << i;
    }
    EXPECT_NE(k->mK1Gate, oldGate);
    EXPECT_EQ(MachetesInBar(*k), 1);
    // The loops do not double.
    EXPECT_EQ(QueuedDelays(*k, "TLocationK::mShowLavaBlow").size(), 1u);
    EXPECT_EQ(QueuedDelays(*k, "TLocationK::mMoveKidnapperHand").size(), 1u);
    DropLocation();
}

TEST_F(LocationKTempleTest, ASceneMissingADefinitionStillSetsUpWithoutThatObjectAndItsSteps)
{
    // One row takes one definition out of one scene file. The check lists what has to be absent
    // with it, including objects that depend on it: without K3AltarDef the minigame pointer of K3
    // is gone as well.
    struct Case {
        const char* file;
        const char* definition;
        const char* logLine;
        std::function<void(TempleK&)> check;
    };
    const Case cases[] = {
        {"SceneK2.xml", "K2AltarDef", "TLocationK: sub-scene K2 has no definition 'K2AltarDef' - left out\n",
         [](TempleK& k) { EXPECT_FALSE(k.mK2AltarObject); }},
        {"SceneK2.xml", "K2GotoK1Def",
         "TLocationK: sub-scene K2 has no definition 'K2GotoK1Def' - left out\n",
         [](TempleK& k) { EXPECT_FALSE(k.mK2GotoK1 || k.mK2ArrowK1); }},
        {"SceneK2.xml", "K2TargetDef",
         "TLocationK: sub-scene K2 has no definition 'K2TargetDef' - left out\n",
         [](TempleK& k) { EXPECT_FALSE(k.mTargets[0]); }},
        {"SceneK3.xml", "K3AltarDef", "TLocationK: sub-scene K3 has no definition 'K3AltarDef' - left out\n",
         [](TempleK& k) { EXPECT_FALSE(k.mK3Altar || k.mK3MinigamePointer); }},
        {"SceneK3.xml", "K3GotoK1Def",
         "TLocationK: sub-scene K3 has no definition 'K3GotoK1Def' - left out\n",
         [](TempleK& k) { EXPECT_FALSE(ObjectNamed(k.K3(), "K3GotoK1")); }},
        {"SceneK1.xml", "K1SecretDoor1Def",
         "TLocationK: sub-scene K1 has no definition 'K1SecretDoor1Def' - left out\n",
         [](TempleK& k) { EXPECT_FALSE(k.mK1SecretDoors[0] || k.mK1MinigamePointers[1] || k.mK1Arrows[0]); }},
        {"SceneK1.xml", "K1Postument3Def",
         "TLocationK: sub-scene K1 has no definition 'K1Postument3Def' - left out\n",
         [](TempleK& k) { EXPECT_FALSE(k.mK1Postuments[2]); }},
        {"SceneK1.xml", "HO_FireDef", "TLocationK: sub-scene K1 has no definition 'HO_FireDef' - left out\n",
         [](TempleK& k) {
             // The loss stays limited to the one figure, so a neighbour from the same scene is
             // checked along with it.
             EXPECT_FALSE(LocationKLying(k.K1(), "HO_Fire"));
             EXPECT_TRUE(LocationKLying(k.K1(), "HO_Bird"));
         }},
    };
    // Whole copies of the three scenes are kept aside and put back before each case. A case then
    // lacks its own definition and nothing that an earlier case took out.
    const fs::path saved = mEnvironment.Path() / "temple-saved";
    fs::create_directories(saved);
    for (const char* file : {"SceneK1.xml", "SceneK2.xml", "SceneK3.xml"})
        fs::copy_file(Properties() / file, saved / file, fs::copy_options::overwrite_existing);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.definition);
        for (const char* file : {"SceneK1.xml", "SceneK2.xml", "SceneK3.xml"})
            fs::copy_file(saved / file, Properties() / file, fs::copy_options::overwrite_existing);
        const SceneWithoutDefinition lacking(Properties() / c.file, c.definition);
        // Exactly one definition has to go. With 0 removed, say after a rename in the scene, the
        // case would be testing a complete scene.
        ASSERT_EQ(lacking.Removed(), 1);
        // Capturing starts before the arrival because the line about the left-out definition is
        // written during the set-up.
        CapturedLog log;
        const std::shared_ptr<TempleK> k = ArriveK();
        EXPECT_TRUE(LocationLogHas(log, c.logLine));
        c.check(*k);
        // The rest is there and plays.
        EXPECT_EQ(MachetesInBar(*k), 1);
        // Walks through K2 and K3 and back to K1 with the object absent, then lets half a second
        // of queued calls run. The ways and the delayed steps have to cope with the null members.
        // The flag is cleared first to keep the cutscene out.
        k->SetFlag(TLocationK::kCutscenePending, false);
        k->mGoToK2();
        k->mGoToK3();
        k->mGoToK1();
        Run(50);
        DropLocation();
    }
}

TEST_F(LocationKTempleTest, AStateSavedAfterTheWheelsComesBackWithItsObjectsAndHandlers)
{
    // Saves K after the wheels are won, drops it and lets a second K read the state. It checks
    // flags, objects and handlers separately, since a member could come back as a pointer to
    // nothing, or to an object without its handler.
    std::shared_ptr<TLocationK> first =
        std::static_pointer_cast<TLocationK>(Arrive(std::make_shared<TLocationK>(&mApp)));
    first->SetFlag(TLocationK::kCutscenePending, false);
    first->SetFlag(TLocationK::kCutsceneSeen, true);
    first->ChangeSubScene(first->K3());
    // The win is called directly; opening the game is not needed for the state it leaves behind,
    // namely the won flag, the turned heads and the used-up altar hint.
    first->mK3WheelsGameWon();
    Run(10);
    first->SaveLocation();
    const StateBytes saved = ReadFileBytes(ProfileStatePath());
    ASSERT_FALSE(saved.empty());
    // The test's own pointer has to go before the location is dropped, or it would keep the old K
    // alive next to the new one.
    first.reset();
    DropLocation();

    const std::shared_ptr<TLocationK> k =
        std::static_pointer_cast<TLocationK>(Arrive(std::make_shared<TLocationK>(&mApp)));
    EXPECT_TRUE(k->Flag(TLocationK::kWheelsWon));
    EXPECT_TRUE(k->Flag(TLocationK::kHeadsRotated));
    EXPECT_TRUE(k->Flag(TLocationK::kCutsceneSeen));
    EXPECT_FALSE(k->Flag(TLocationK::kCutscenePending));
    ASSERT_TRUE(k->mK2AltarObject && k->mK3Altar && k->mK2GotoK1 && k->mTargets[0] && k->mTargets[1]);
    // The members have to be the very objects that lie in the restored sub-scenes. A second altar
    // made beside the restored one would pass a null check but would not be the one the player
    // clicks.
    EXPECT_EQ(k->mK2AltarObject, ObjectNamed(k->K2(), "K2Altar"));
    EXPECT_EQ(k->mK3Altar, ObjectNamed(k->K3(), "K3Altar"));
    EXPECT_EQ(k->mK2GotoK1, ObjectNamed(k->K2(), "K2GotoK1"));
    EXPECT_EQ(BoundHandlerName(k->mK2AltarObject->mOnUse), "TLocationK::mK2AltarUse");
    EXPECT_EQ(BoundHandlerName(k->mK3Altar->mOnClick), "TLocationK::mK3AltarClick");
    ASSERT_TRUE(k->mK3AltarHint && k->mK3MinigamePointer);
    EXPECT_EQ(k->mK3AltarHint->GetCount(), 0);
    EXPECT_FALSE(k->mK3MinigamePointer->IsEnabled());
    // The fire now closes the way back and hits the target.
    k->ChangeSubScene(k->K2());
    // Uses the restored state instead of just reading it: with the heads turned, the fire takes
    // the ending's branch, so the way back and the target are switched off.
    std::shared_ptr<Item> fire = Essence("FireEssence");
    EXPECT_EQ(k->mK2AltarObject->mOnUse(*k->mK2AltarObject, fire), eUseWarning);
    EXPECT_FALSE(k->mK2GotoK1->IsActive());
    EXPECT_FALSE(k->mTargets[0]->IsActive());
    DropLocation();
}

// --- The altar of K2 ---------------------------------------------------------------------------

TEST_F(LocationKTempleTest, TheAltarOfK2AnswersTwoAndEachEssencePlaysItsOwnEffect)
{
    // One row per thing put on the altar. The result is the numeric value of the answer, 2 being
    // eUseWarning. The particle, sound and effect names hold while the heads have not turned; the
    // heads-turned variant has its own test.
    struct Case {
        const char* item;
        const char* type;
        int result;
        bool usedUp;
        const char* particle; // the essence's glow, "" for none
        const char* sound;    // the blow, "" for none
        const char* effect;   // before the heads turned
        const char* message;  // after 3 s
    };
    const Case cases[] = {
        {"", "", 2, false, "", "", "", ""},
        {"Machete", "Machete", 2, false, "", "", "", "MacheteAltarWarning"},
        {"Rock", "Rock", 0, false, "", "", "", ""},
        {"WaterEssence", "Essence", 2, true, "_root.WaterParticle", "SND_MK_WATER_BLOW", "_root.EffectUp1",
         "NothingHappened"},
        {"EarthEssence", "Essence", 2, true, "_root.EarthParticle", "SND_MK_EARTH_BLOW", "_root.EffectUp2",
         "NothingHappened"},
        {"AirEssence", "Essence", 2, true, "_root.AirParticle", "SND_MK_AIR_BLOW", "_root.EffectUp3",
         "NothingHappened"},
        {"FireEssence", "Essence", 2, true, "_root.FireParticle", "SND_MK_FIRE_BLOW", "", "K2_FIRE_ON_ALTAR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        const std::shared_ptr<TempleK> k = ArriveIn();
        Scene* k2 = k->K2().mScene.get();
        // Starts from the opposite of what a used-up essence leaves behind. The hint's count has
        // to go from 0 to 1 at once and the flag has to be cleared later, so either change, or its
        // absence for the machete and the rock, can be seen.
        k->SetFlag(TLocationK::kEssenceTaken, true);
        k->mEssenceHints[0]->SetCount(0);
        std::shared_ptr<Item> item = *c.item ? Essence(c.item, c.type) : nullptr;
        k->mSounds.clear();
        // An empty name means a bare click. The click handler's own result is not used: the comma
        // operator supplies eUseWarning, so for that row the check of the result holds by
        // construction and the checks after it do the work.
        const eUseResult result = *c.item ? k->mK2AltarUse(*k->mK2AltarObject, item)
                                          : (k->mmK2AltarClick(*k->mK2AltarObject), eUseWarning);
        EXPECT_EQ(int(result), c.result);
        // The altar takes the item by reference and empties the pointer when it uses the essence
        // up. For the rock, the item is still there and usedUp is false, so both sides are false;
        // for the bare click there was no item, so both are true.
        EXPECT_EQ(!item, c.usedUp || !*c.item);
        if (!c.usedUp) {
            EXPECT_TRUE(k->Flag(TLocationK::kEssenceTaken));
            EXPECT_EQ(k->mEssenceHints[0]->GetCount(), 0);
            EXPECT_FALSE(LocationKRunning(k2, "_root.Projectile1"));
            EXPECT_FALSE(ClipShown(*k2, "_root.Baloon1"));
            // Waits 3.5 s, past the 3 s after which the altar's messages come, so a message that
            // ought not to appear would have shown by now.
            Run(350);
            EXPECT_EQ(k->Shown(L"I won't hack at an altar."), std::string(c.message) == "MacheteAltarWarning");
            DropLocation();
            continue;
        }
        EXPECT_EQ(k->mEssenceHints[0]->GetCount(), 1);
        EXPECT_TRUE(LocationKRunning(k2, c.particle));
        EXPECT_EQ(k->Played(c.sound), 1);
        EXPECT_TRUE(ClipShown(*k2, "_root.Baloon1"));
        // Goes through both sets of effects to show that no other one was started. The fire's row
        // has an empty effect name, which matches none of the paths, so for it the six have to
        // stay still.
        for (const char* effect : {"_root.Effect1", "_root.Effect2", "_root.Effect3", "_root.EffectUp1",
                                   "_root.EffectUp2", "_root.EffectUp3"})
            EXPECT_EQ(LocationKRunning(k2, effect), std::string(effect) == c.effect) << effect;
        // The ticks add up to 1.9 s, 2.1 s, 3.1 s and 4.2 s after the essence was used. Each stop
        // lies shortly before or after a change: the glow ends at 2 s, the message comes at 3 s
        // and the baloon goes at 4 s.
        Run(190);
        EXPECT_TRUE(LocationKRunning(k2, c.particle)) << "still glowing before 2 s";
        EXPECT_TRUE(k->Flag(TLocationK::kEssenceTaken));
        Run(20);
        EXPECT_FALSE(LocationKRunning(k2, c.particle));
        EXPECT_FALSE(k->Flag(TLocationK::kEssenceTaken));
        // The altar's answers are the K2 scene's texts; the fire's is the text table's.
        const std::wstring message =
            *c.message ? k->K2().mScene->GetWString(c.message, k->AppOrGlobal()->GetString(c.message)) : std::wstring();
        EXPECT_FALSE(k->Shown(message));
        Run(100);
        EXPECT_TRUE(k->Shown(message));
        if (*c.effect)
            EXPECT_FALSE(LocationKRunning(k2, c.effect));
        EXPECT_TRUE(ClipShown(*k2, "_root.Baloon1"));
        Run(110);
        EXPECT_FALSE(ClipShown(*k2, "_root.Baloon1")) << "the baloon shows for 4 s";
        DropLocation();
    }
}

TEST_F(LocationKTempleTest, AfterTheHeadsTurnedTheEssencesLaunchTheLowEffects)
{
    // The same essences as before, now with the heads turned: air starts Effect3 instead of
    // EffectUp3. The flag is read when the essence is used, so setting it by hand is enough.
    const std::shared_ptr<TempleK> k = ArriveIn();
    Scene* k2 = k->K2().mScene.get();
    k->SetFlag(TLocationK::kHeadsRotated, true);
    std::shared_ptr<Item> air = Essence("AirEssence");
    EXPECT_EQ(k->mK2Altar(air), eUseWarning);
    EXPECT_TRUE(LocationKRunning(k2, "_root.Effect3"));
    EXPECT_FALSE(LocationKRunning(k2, "_root.EffectUp3"));
    // A second essence stops the first one's effect.
    std::shared_ptr<Item> water = Essence("WaterEssence");
    k->mK2Altar(water);
    EXPECT_FALSE(LocationKRunning(k2, "_root.Effect3"));
    EXPECT_TRUE(LocationKRunning(k2, "_root.Effect1"));
    DropLocation();
}

// --- The fire ------------------------------------------------------------------------------

TEST_F(LocationKTempleTest, TheFireFallsIntoTheLavaOrHitsTheTargetAlongItsArcs)
{
    // The fire has two ways to go, chosen by the heads, and the way into the lava has two shapes.
    // Without the scene's Bezier1 the first projectile falls back to a fixed arc, which the second
    // row forces by removing the path.
    struct Case {
        const char* name;
        bool headsTurned;
        bool withBezier;
    };
    const Case cases[] = {
        {"into the lava along the path", false, true},
        {"into the lava along the arc", false, false},
        {"onto the target", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<TempleK> k = ArriveIn();
        Scene* k2 = k->K2().mScene.get();
        k->SetFlag(TLocationK::kHeadsRotated, c.headsTurned);
        // Fetched before the path may be removed from the scene. The shared pointer is also what
        // the expected end is worked out from further down.
        std::shared_ptr<cBezierPath> bezier = k2->GetObjectContentAs<cBezierPath>("_root.Bezier1");
        ASSERT_TRUE(bezier);
        if (!c.withBezier)
            ASSERT_TRUE(k2->RemoveObject("_root.Bezier1"));
        // The projectiles start from their stored places, wherever they were.
        for (const char* path : {"_root.Projectile1", "_root.Projectile2"})
            k2->FindObject(path)->GetTransform()->SetTranslation(5.0f, 5.0f);
        std::shared_ptr<Item> fire = Essence("FireEssence");
        EXPECT_EQ(k->mK2Altar(fire), eUseWarning);
        EXPECT_EQ(k->Played(TLocationK::kFireBlowSound), 1);
        EXPECT_TRUE(LocationKRunning(k2, "_root.Projectile1"));
        EXPECT_TRUE(LocationKRunning(k2, "_root.Projectile2"));
        // While the heads are unturned the player may leave and try again. Once they are turned
        // the fire starts the ending, so the way back, its arrow and both targets are shut in the
        // same call.
        EXPECT_EQ(k->mK2GotoK1->IsActive(), !c.headsTurned);
        EXPECT_EQ(LocationKTempleArrowShown(k->mK2ArrowK1), !c.headsTurned);
        EXPECT_EQ(k->mTargets[0]->IsActive(), !c.headsTurned);
        EXPECT_EQ(k->mTargets[1]->IsActive(), !c.headsTurned);
        EXPECT_EQ(ClipShown(*k2, "_root.Baloon1"), !c.headsTurned);
        // Matches name and delay together: the splash into the lava is asked for with a delay of
        // exactly 1 s, and not at all when the fire flies at the target.
        const bool lavaSound =
            std::find(k->mDelayed.begin(), k->mDelayed.end(),
                      std::make_pair(std::string(TLocationK::kFireToLavaSound), 1.0f)) != k->mDelayed.end();
        EXPECT_EQ(lavaSound, !c.headsTurned);

        // Where each projectile ends: its start plus the path's whole move.
        const auto whole = [](const Path& path) {
            // Takes the difference between the path's end and its beginning, so where the path
            // itself lies does not matter. A path from (100, 50) to (160, 250) moves a projectile
            // by (60, 200) from its own start.
            const float end = path.GetDuration();
            const LumeVector2 a = path.GetPosition(0.0f);
            const LumeVector2 b = path.GetPosition(end);
            return LumeVector2(b.x - a.x, b.y - a.y);
        };
        std::shared_ptr<Path> first;
        if (c.headsTurned)
            first = std::make_shared<CirclePath>(450.0f, -45.0f, 60.0f, -500.0f);
        else if (c.withBezier) {
            // Works on a copy with a duration of 1 s. Setting the duration on the scene's own path
            // would change the object under test.
            auto copy = std::make_shared<cBezierPath>(*bezier);
            copy->SetDuration(1.0f);
            first = copy;
        } else
            first = std::make_shared<CirclePath>(450.0f, -110.0f, 50.0f, -500.0f);
        // These arcs repeat the figures of the location's own flights. A change to an arc in the
        // location has to be made here too, or the expected ends move away from the real ones.
        const CirclePath second = c.headsTurned ? CirclePath(350.0f, -135.0f, 44.0f, 300.0f)
                                                : CirclePath(550.0f, -40.0f, 26.0f, 300.0f);
        const float longest = std::max(first->GetDuration(), second.GetDuration());
        Run(30);
        if (c.headsTurned)
            Picture("k2-fire-in-flight.png");
        // Together with the 30 ticks before, this comes to 5 ticks more than the longer flight.
        // For a flight of 1 s it is 30 + 75 = 105 ticks, so both projectiles have landed 0.05 s
        // earlier.
        Run(int(std::ceil(longest * 100.0f)) - 25);
        const LumeVector2 moves[2] = {whole(*first), whole(second)};
        const LumeVector2 ends[2] = {
            LumeVector2(k->mProjectileStart[0].x + moves[0].x, k->mProjectileStart[0].y + moves[0].y),
            LumeVector2(k->mProjectileStart[1].x + moves[1].x, k->mProjectileStart[1].y + moves[1].y)};
        for (int i = 0; i < 2; ++i) {
            const LumeVector2 at =
                k2->FindObject(i == 0 ? "_root.Projectile1" : "_root.Projectile2")->GetPosition();
            // Allows 1.5 pixels for the movement being made in ticks.
            EXPECT_NEAR(at.x, ends[i].x, 1.5f) << i;
            EXPECT_NEAR(at.y, ends[i].y, 1.5f) << i;
        }
        // The fire's end: paused in the lava, or the explosion on the target.
        EXPECT_EQ(LocationKRunning(k2, "_root.Projectile2"), false);
        EXPECT_EQ(LocationKRunning(k2, "_root.Explosion"), c.headsTurned);
        DropLocation();
    }
}

TEST_F(LocationKTempleTest, WithoutAProjectileTheFireLogsAndNothingMoves)
{
    for (const char* missing : {"_root.Projectile1", "_root.Projectile2"}) {
        SCOPED_TRACE(missing);
        const std::shared_ptr<TempleK> k = ArriveIn();
        Scene* k2 = k->K2().mScene.get();
        ASSERT_TRUE(k2->RemoveObject(missing));
        // The queue's length is taken before the launch. The launch has to stop before it queues
        // anything, so that no flight and no later explosion is left waiting when one projectile
        // is absent.
        const std::size_t commands = k->GetCommandManager().GetCommands().size();
        CapturedLog log;
        k->mK2LaunchParticles(true);
        EXPECT_TRUE(LocationLogHas(log, "No particle!\n"));
        EXPECT_EQ(k->Played(TLocationK::kFireBlowSound), 0);
        EXPECT_EQ(k->GetCommandManager().GetCommands().size(), commands);
        // Three seconds are given to show that no explosion comes late; without both projectiles
        // the fire has no effect beyond the log line.
        Run(300);
        EXPECT_FALSE(LocationKRunning(k2, "_root.Explosion"));
        DropLocation();
    }
}

// --- The explosion and the departure ----------------------------------------------------------------

TEST_F(LocationKTempleTest, TheExplosionPlaysItsStepsInTimeAndHandsOverToLAfterSixSeconds)
{
    const std::shared_ptr<TempleK> k = ArriveIn();
    Scene* k2 = k->K2().mScene.get();
    Scene* k3 = k->K3().mScene.get();
    // The projectile is set running by hand because the explosion is called without the flight
    // before it. Otherwise the check that the explosion pauses it would prove nothing.
    k->SetParticlesPausedIn(k2, "_root.Projectile1", false);
    const LumeVector2 snakeStart = k2->FindObject("_root.SnakeFire")->GetPosition();
    k->mK2Explosion();
    EXPECT_FALSE(LocationKRunning(k2, "_root.Projectile1"));
    EXPECT_TRUE(LocationKRunning(k2, "_root.Explosion"));
    EXPECT_TRUE(LocationKRunning(k2, "_root.SnakeFire"));
    // K2 and K3 show the same target and bridge, so the explosion has to change both scenes,
    // whichever the player stands in.
    for (Scene* scene : {k2, k3}) {
        EXPECT_FALSE(ClipShown(*scene, "_root.Target"));
        EXPECT_TRUE(ClipShown(*scene, "_root.TargetAnim"));
    }
    const std::vector<std::pair<std::string, float>> delayed = {{TLocationK::kBridgeCrushSound, 0.1f},
                                                                {TLocationK::kCapturedSound, 2.0f}};
    EXPECT_EQ(k->mDelayed, delayed);

    // The expected picture at one moment. Ticks are counted from the explosion, not from the row
    // before.
    struct Step {
        int ticks; // 10 ms each, from the explosion
        bool snakeRuns, bridge, targetAnim, targetDown, splash, baloon2;
    };
    // The rows come in pairs around the moments of change: 0.8 s for the snake's end and the
    // bridge, 1 s for the falling target and the splash, 1.5 s for the second baloon and 5.5 s for
    // its end, 4 s after it appeared.
    const Step steps[] = {
        {79, true, false, true, false, false, false}, {81, false, true, true, false, false, false},
        {99, false, true, true, false, false, false}, {101, false, true, false, true, true, false},
        {149, false, true, false, true, true, false}, {151, false, true, false, true, true, true},
        {549, false, true, false, true, true, true},  {553, false, true, false, true, true, false},
    };
    int now = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.ticks);
        // Runs just the ticks still due, for example 81 - 79 = 2, so the rows have to stay in
        // rising order.
        Run(step.ticks - now);
        now = step.ticks;
        if (now == 101)
            Picture("k2-explosion.png");
        EXPECT_EQ(LocationKRunning(k2, "_root.SnakeFire"), step.snakeRuns);
        for (Scene* scene : {k2, k3}) {
            EXPECT_EQ(LocationKFaderRunning(scene, "_root.Bridge"), step.bridge);
            EXPECT_EQ(ClipShown(*scene, "_root.TargetAnim"), step.targetAnim);
            EXPECT_EQ(LocationKFaderRunning(scene, "_root.TargetDown"), step.targetDown);
            EXPECT_EQ(LocationKRunning(scene, "_root.Splash"), step.splash);
        }
        EXPECT_EQ(ClipShown(*k2, "_root.Baloon2"), step.baloon2);
        EXPECT_TRUE(k->GetNextLocation() == nullptr);
    }
    // The snake of fire moved (-40, 400) px/s for 0.8 s.
    const LumeVector2 snakeEnd = k2->FindObject("_root.SnakeFire")->GetPosition();
    // A speed of -40 px/s over 0.8 s gives -32, and 400 px/s gives 320. The snake stopped long
    // before this check, so the distance is final.
    EXPECT_NEAR(snakeEnd.x - snakeStart.x, -32.0f, 0.5f);
    EXPECT_NEAR(snakeEnd.y - snakeStart.y, 320.0f, 0.5f);

    const std::size_t log = mApp.mScreenLog.size();
    k->mSounds.clear();
    CapturedLog events;
    // The steps ended at 553 ticks, so this reaches 6.13 s, just past the hand-over at 6 s. At the
    // last step there was still no next location.
    Run(60);
    ASSERT_TRUE(k->GetNextLocation());
    EXPECT_EQ(k->GetNextLocation()->GetTypeName(), "TLocTest2");
    EXPECT_EQ(k->Played(LocationBase::kNextLocationSound), 0);
    // The change of screens takes its own time after the next location is set, so another second
    // passes before the log is read.
    Run(100);
    const std::vector<std::string> after = ScreenLogFrom(log);
    EXPECT_NE(events.Text().find("LevelEnd on 'TLocationK' '1'"), std::string::npos);
    EXPECT_EQ(std::count(after.begin(), after.end(), "change screen TLocTest2"), 1);
    // A second finish does not build a second L.
    k->mK2FinishScene();
    Run(100);
    // Finishing again has to leave the L that exists as it is; a second one would raise the count
    // to 2.
    EXPECT_EQ(mMade.size(), 1u);
    DropLocation();
}

// --- The altar of K3, the wheels and the heads ----------------------------------------------------

TEST_F(LocationKTempleTest, TheAltarOfK3OpensTheWheelsOnceUntilTheHeadsTurn)
{
    // Follows the wheels game from the first click to its removal and back. The three handlers
    // checked first are how the game reports to K: that it is won, how far it got on leaving, and
    // that its screen is gone.
    const std::shared_ptr<TempleK> k = ArriveIn(true);
    ActiveObject& altar = *k->mK3Altar;
    k->mK3AltarClick(altar);
    const std::shared_ptr<TMinigameWheels2D> game = k->mWheelsGame;
    ASSERT_TRUE(game);
    EXPECT_EQ(BoundHandlerName(LocationKWheelsPeek::Won(*game)), "TLocationK::mK3WheelsGameWon");
    EXPECT_EQ(BoundHandlerName(LocationKWheelsPeek::Exit(*game)), "TLocationK::mK3WheelsGameExit");
    EXPECT_EQ(BoundHandlerName(game->GetOnRemoved()), "TLocationK::mKReturnFromMinigame");
    EXPECT_EQ(std::count(mApp.mScreens.begin(), mApp.mScreens.end(), ScreenRef(game)), 0)
        << "pushed only after the fade";
    Run(60);
    EXPECT_EQ(std::count(mApp.mScreens.begin(), mApp.mScreens.end(), ScreenRef(game)), 1);
    // Taking the screen off by hand has the effect of the player leaving the game. The ticks after
    // it let the return to K finish before the altar is clicked again.
    mApp.RemoveScreen(game.get());
    Run(10);
    k->mK3AltarClick(altar);
    // The game is kept in mWheelsGame and shown again, so whatever the player had turned stays as
    // it was.
    EXPECT_EQ(k->mWheelsGame, game) << "made once";
    Run(60);
    mApp.RemoveScreen(game.get());
    Run(10);

    // With the heads turned the altar has done its work; the number of screens must not grow even
    // after the time a fade would take.
    k->SetFlag(TLocationK::kHeadsRotated, true);
    const std::size_t screens = mApp.mScreens.size();
    k->mK3AltarClick(altar);
    Run(60);
    EXPECT_EQ(mApp.mScreens.size(), screens);
    DropLocation();
}

TEST_F(LocationKTempleTest, TheWheelsProgressLightsTheCatEyesOfItsStage)
{
    // The stage is the progress reported when the game is left. Stages 1 to 3 light as many pairs
    // of eyes as their number, while 0, 4 and -1 light none, which covers values on both sides of
    // the range.
    struct Case {
        int stage;
        bool eyes[3]; // CatEyes2, CatEyes3, CatEyes4
    };
    const Case cases[] = {
        {0, {false, false, false}}, {1, {true, false, false}},  {2, {true, true, false}},
        {3, {true, true, true}},    {4, {false, false, false}}, {-1, {false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage);
        // A fresh arrival for each stage, as eyes lit by one row would still count as running in
        // the next.
        const std::shared_ptr<TempleK> k = ArriveIn(true);
        k->mK3WheelsGameExit(c.stage);
        // The clips are numbered from 2, hence the shift by 2: CatEyes2 is read from eyes[0].
        for (int eyes = 2; eyes <= 4; ++eyes)
            EXPECT_EQ(LocationKFaderRunning(k->K3().mScene.get(), "_root.CatEyes" + std::to_string(eyes)),
                      c.eyes[eyes - 2])
                << eyes;
        DropLocation();
    }
}

TEST_F(LocationKTempleTest, WinningTheWheelsTurnsTheHeadsOfBothScenesAndShowsTheBaloonForFourSeconds)
{
    // Run twice because the essence hint depends on whether an essence is in the player's
    // possession: the count drops from 1 to 0 while one is carried and stays 1 otherwise.
    for (const bool carrying : {false, true}) {
        SCOPED_TRACE(carrying ? "an essence carried" : "no essence carried");
        const std::shared_ptr<TempleK> k = ArriveIn(true);
        Scene* k2 = k->K2().mScene.get();
        Scene* k3 = k->K3().mScene.get();
        k->SetFlag(TLocationK::kEssenceTaken, carrying);
        k->mEssenceHints[0]->SetCount(1);
        // Switched on first, so that finding it off after the win shows that the win did it.
        k->mK3MinigamePointer->mMinigamePointerEnable(true);
        const float k2Before = k2->FindObject("_root.HeadL1")->GetTransform()->GetRotation();
        const float k3Before = k3->FindObject("_root.HeadR1")->GetTransform()->GetRotation();
        k->mK3WheelsGameWon();
        for (int eyes = 2; eyes <= 4; ++eyes)
            EXPECT_TRUE(LocationKFaderRunning(k3, "_root.CatEyes" + std::to_string(eyes)));
        EXPECT_TRUE(k->Flag(TLocationK::kWheelsWon));
        EXPECT_TRUE(k->Flag(TLocationK::kHeadsRotated));
        EXPECT_FALSE(k->mK3MinigamePointer->IsEnabled());
        EXPECT_EQ(k->mK3AltarHint->GetCount(), 0);
        EXPECT_EQ(k->mEssenceHints[0]->GetCount(), carrying ? 0 : 1);
        EXPECT_EQ(k->Played(TLocationK::kStatueMoveSound), 1);
        for (const char* fader : {"_root.HeadR1", "_root.HeadR2"})
            EXPECT_TRUE(LocationKFaderRunning(k2, fader)) << fader;
        for (const char* fader : {"_root.HeadL1", "_root.HeadL2"})
            EXPECT_TRUE(LocationKFaderRunning(k3, fader)) << fader;
        EXPECT_TRUE(ClipShown(*k3, "_root.Baloon"));
        EXPECT_TRUE(LocationKRunning(k3, "_root.HeadParticle"));
        // The heads turn for 2 s; 2.05 s leaves a small margin before the final angles are read.
        Run(205);
        if (carrying)
            Picture("k3-heads-turned.png");
        // "Rotation" is 30 in the scene: 30 degrees a second for 2 s, each head
        // its own way (a positive speed reads back as a negative rotation).
        EXPECT_NEAR(k2->FindObject("_root.HeadL1")->GetTransform()->GetRotation() - k2Before, -60.0f, 0.5f);
        EXPECT_NEAR(k3->FindObject("_root.HeadR1")->GetTransform()->GetRotation() - k3Before, 60.0f, 0.5f);
        // 205 + 190 ticks make 3.95 s, when the baloon still shows. The 10 ticks after that make
        // 4.05 s, when it has gone.
        Run(190);
        EXPECT_TRUE(ClipShown(*k3, "_root.Baloon"));
        Run(10);
        EXPECT_FALSE(ClipShown(*k3, "_root.Baloon"));
        const auto particles = LocationKParticles(k3, "_root.HeadParticle");
        ASSERT_TRUE(particles);
        // The effect is ended by stopping its emission, not by pausing it, so the check asks for
        // that and not for IsPaused.
        EXPECT_TRUE(particles->IsEmissionStopped());
        DropLocation();
    }
}

// --- Ambience -----------------------------------------------------------------------------------

TEST_F(LocationKTempleTest, TheAmbientLoopsWaitOutsideTheTempleAndActInIt)
{
    // Each row calls the lava blow's loop once and looks at the delay of the call it queues. In K1
    // it asks again in 5 s, a delay still to come is passed on, a scene without blows is retried
    // after 1 s, and a blow is followed by the next in 3 to 10 s.
    struct Case {
        const char* name;
        int subScene; // 1..3
        float delay;
        bool blowsThere;
        float minNext, maxNext; // of the lava blow's next call
    };
    const Case cases[] = {
        {"K1, no delay", 1, 0.0f, true, 5.0f, 5.0f},        {"K1, a delay", 1, 2.5f, true, 5.0f, 5.0f},
        {"K2, a delay", 2, 2.5f, true, 2.5f, 2.5f},         {"K3, no delay", 3, 0.0f, true, 3.0f, 10.0f},
        {"K2, no blows there", 2, 0.0f, false, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<TempleK> k = ArriveIn(c.subScene == 3);
        if (c.subScene == 1)
            k->ChangeSubScene(k->K1());
        if (!c.blowsThere)
            for (int n = 1; n <= 4; ++n)
                k->GetCurrentScene()->RemoveObject("_root.lavaBlow_" + std::to_string(n));
        // Drops the calls that the set-up queued. What is found afterwards then comes from the
        // single call below.
        k->GetCommandManager().Clear();
        k->mShowLavaBlow(c.delay);
        const std::vector<float> next = QueuedDelays(*k, "TLocationK::mShowLavaBlow");
        ASSERT_EQ(next.size(), 1u);
        EXPECT_GE(next[0], c.minNext);
        EXPECT_LE(next[0], c.maxNext);
        if (c.subScene != 1 && c.delay <= 0.0f && c.blowsThere) {
            int running = 0;
            for (int n = 1; n <= 4; ++n)
                running +=
                    LocationKRunning(k->GetCurrentScene(), "_root.lavaBlow_" + std::to_string(n)) ? 1 : 0;
            // The number of blows started is not fixed, so at least one is asked for.
            EXPECT_GE(running, 1);
        }
        DropLocation();
    }
}

TEST_F(LocationKTempleTest, TheKidnappersHandTurnsNinetyDegreesAndBackInTheTempleOnly)
{
    // The hand's loop keeps itself going in both cases. Outside the temple it just looks again in
    // 5 s; inside it turns the hand and comes back after 4 to 8 s, long after the movement of
    // about 1 s has ended.
    for (const bool inTemple : {false, true}) {
        SCOPED_TRACE(inTemple ? "K2" : "K1");
        const std::shared_ptr<TempleK> k = ArriveIn();
        if (!inTemple)
            k->ChangeSubScene(k->K1());
        Scene* k2 = k->K2().mScene.get();
        const auto hand = k2->FindObject("_root.KidnapperHand")->GetTransform();
        const float before = hand->GetRotation();
        k->GetCommandManager().Clear();
        k->mMoveKidnapperHand(0.0f);
        const std::vector<float> next = QueuedDelays(*k, "TLocationK::mMoveKidnapperHand");
        ASSERT_EQ(next.size(), 1u);
        if (inTemple) {
            EXPECT_GE(next[0], 4.0f);
            EXPECT_LT(next[0], 8.0f);
        } else {
            EXPECT_EQ(next[0], 5.0f);
        }
        // 90 degrees a second for 0.5 s (a positive speed reads back negative), then back.
        Run(50);
        EXPECT_NEAR(hand->GetRotation() - before, inTemple ? -45.0f : 0.0f, 1.0f);
        // The ticks reach 0.5 s, 0.75 s and 1.05 s. At 0.5 s the hand stands at 90 x 0.5 = 45
        // degrees, 0.25 s later it has come back by 22.5, and at the end it is where it began.
        Run(25);
        EXPECT_NEAR(hand->GetRotation() - before, inTemple ? -22.5f : 0.0f, 1.0f) << "half way back";
        Run(30);
        EXPECT_NEAR(hand->GetRotation() - before, 0.0f, 1.0f) << "and back";
        DropLocation();
    }
}

// --- Observations, warnings, the ways and the cutscene's end ---------------------------------------

TEST_F(LocationKTempleTest, TheGateIsObservedOnceAndTheHeadsAndTargetShareOneNote)
{
    // A note is revealed by the first click on something that belongs to it. The heads and the
    // target belong to one note, so after a head the target gives a message and no second reveal.
    // The gate has its own note, and a repeated click on it stays silent.
    struct Case {
        const char* name;
        std::vector<std::string> clicks;    // "gate", "target" or "head"
        std::vector<std::wstring> messages; // after the first reveal of each note
        int notes;                          // revealed
    };
    const Case cases[] = {
        {"gate twice", {"gate", "gate"}, {}, 1},
        {"target first", {"target", "head", "target"}, {L"Strange carvings cover the stones.", L"The air is damp and still."}, 1},
        {"head first", {"head", "head", "target"}, {L"Strange carvings cover the stones.", L"The air is damp and still."}, 1},
        {"all", {"head", "gate", "target"}, {L"The air is damp and still."}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<TempleK> k = ArriveIn();
        CapturedLog log;
        k->mMessages.clear();
        for (const std::string& click : c.clicks) {
            const char* name = click == "gate" ? "K2Gate" : click == "target" ? "K2Target" : "K2HeadB";
            const std::shared_ptr<ActiveObject> object = ObjectNamed(k->K2(), name);
            ASSERT_TRUE(object && object->mOnClick) << name;
            object->mOnClick(*object);
            Run(1);
        }
        EXPECT_EQ(k->mMessages, c.messages);
        // Each reveal is an observable event of the statistics.
        int reveals = 0;
        // Counts reveals in the captured log, because the message list holds just the texts of the
        // later clicks.
        for (const std::string& line : log.Lines())
            reveals += line.find("Observable on 'TLocationK'") != std::string::npos ? 1 : 0;
        EXPECT_EQ(reveals, c.notes);
        DropLocation();
    }
}

TEST_F(LocationKTempleTest, TheTempleWarnsOfTheMacheteOnly)
{
    // The handlers share one signature, so a pointer to the member function is enough to run the
    // same checks on the four of them.
    struct Case {
        eUseResult (TLocationK::*use)(ActiveObject&, std::shared_ptr<Item>&);
        const char* warning;
    };
    const Case cases[] = {
        {&TLocationK::mK23HeadDecoUse, "MacheteHeadsWarning"},
        {&TLocationK::mK23BigHeadUse, "MacheteBigheadWarning"},
        {&TLocationK::mK23TargetUse, "MacheteTargetWarning"},
        {&TLocationK::mK3AltarUse, "MacheteAltarWarning"},
    };
    const std::shared_ptr<TempleK> k = ArriveIn();
    // One object serves for the four calls; the answers looked at here depend on the item, not on
    // the object clicked.
    ActiveObject& object = *k->mTargets[0];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.warning);
        k->mMessages.clear();
        std::shared_ptr<Item> machete = Essence("Machete", "Machete");
        std::shared_ptr<Item> fire = Essence("FireEssence");
        EXPECT_EQ((k.get()->*c.use)(object, machete), eUseWarning);
        EXPECT_TRUE(machete) << "the machete stays in the hand";
        EXPECT_EQ((k.get()->*c.use)(object, fire), eUseNotTaken);
        // Compared after both uses, so a single entry shows that the machete gave its warning and
        // that the essence gave none. The fallback text would stand out if the scene had no such
        // entry.
        EXPECT_EQ(k->mMessages,
                  (std::vector<std::wstring>{k->K2().mScene->GetWString(c.warning, L"?")}));
    }
    DropLocation();
}

TEST_F(LocationKTempleTest, TheWaysRecordTheTempleInTheNotebookAndTheCutscenesEndSwitchesTheMusic)
{
    // Goes by the ways between the sub-scenes and checks that entering K3 and K2 records them in
    // the notebook, then calls the end of the cutscene directly and looks at what it sets going.
    const std::shared_ptr<TempleK> k = ArriveK();
    k->SetFlag(TLocationK::kCutscenePending, false);
    k->mGoToK3();
    EXPECT_EQ(k->GetCurrentSubGame(), &k->K3());
    EXPECT_TRUE(Discovered("K3"));
    k->mGotoK1(*k->mK2GotoK1);
    EXPECT_EQ(k->GetCurrentSubGame(), &k->K1());
    k->mGotoK2(*k->mK2GotoK1);
    EXPECT_EQ(k->GetCurrentSubGame(), &k->K2());
    EXPECT_TRUE(Discovered("K2"));

    std::vector<std::string> lists;
    struct Spy : MusicInterface {
        explicit Spy(std::vector<std::string>& l) : lists(l) {}
        void SelectPlayList(const std::string& name) override { lists.push_back(name); }
        std::vector<std::string>& lists;
    };
    // The music player is exchanged for the spy during the one call and put back before the
    // checks. The spy refers to the local list, so it must not stay in the application after the
    // test returns, which a failing ASSERT could otherwise bring about.
    std::unique_ptr<MusicInterface> saved = std::move(mApp.mpMusic);
    mApp.mpMusic = std::make_unique<Spy>(lists);
    k->mSounds.clear();
    k->mK2K3CutscenFinished();
    mApp.mpMusic = std::move(saved);
    EXPECT_TRUE(k->Flag(TLocationK::kCutsceneSeen));
    EXPECT_EQ(lists, (std::vector<std::string>{"TLocationK_2"}));
    EXPECT_EQ(k->Played(TLocationK::kLavaSound), 1);
    std::string code, name;
    std::int32_t type = 0;
    // The cutscene's end also adds a note about the kidnappers. Reading the last note works
    // because nothing else is recorded between that call and this line.
    ASSERT_TRUE(GetGameHost().GetNotebookInfo()->GetLastNote(code, name, type));
    EXPECT_EQ(code, "K2");
    EXPECT_EQ(name, "K2_Kidnapers");
    EXPECT_EQ(type, 2);
    DropLocation();
}

} // namespace
} // namespace Lume::Testing
