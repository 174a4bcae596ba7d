// The ambient fish leap and bat flight on a harness game screen, followed step
// by step on the fake clock: the fish scene of tests/screens/fixtures, the
// sounds through a logging sound manager, the random draws against twin
// generators. fish-jump.png and bat-flight.png go to the build tree.
#include "screens/AmbientAnimations.h"

#include "common/Format.h"
#include "common/MersenneTwister.h"
#include "common/RuntimeRand.h"
#include "clips/Clip.h"
#include "clips/Scene.h"
#include "game/TestScreen.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "platform/PngWriter.h"
#include "registry/BinaryArchive.h"
#include "registry/Binders.h"
#include "registry/SavedState.h"
#include "registry/StoredPointers.h"
#include "resources/ResourceManager.h"
#include "scene/Command.h"
#include "scene/CommandControllers.h"
#include "scene/CommandManager.h"
#include "scene/ParticleSystem.h"
#include "scene/PathWalker.h"
#include "scene/TransformTree.h"
#include "scene/Updatables.h"
#include "sound/SoundInstance.h"
#include "support/ForwardingSoundManager.h"

#include <boost/serialization/export.hpp>
#include <boost/serialization/shared_ptr.hpp>
#include <boost/serialization/void_cast.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace AmbientSaving {

// The test screen as a saved step may name it: the fish's splashes are steps
// of the screen, and a location's state saves them with it. Its record holds
// nothing.
class LeapScreen : public Lume::Testing::TestScreen {
public:
    // Boost default-constructs an object that it loads through a pointer, so this constructor is
    // needed for reading; the loaded screen has no application.
    LeapScreen() : TestScreen(nullptr) {}
    explicit LeapScreen(Lume::LumeAppBase* app) : TestScreen(app) {}

    // Writes no data. The registration tells Boost how to convert between this class and
    // GamesBase, which it would otherwise learn from serializing the base object; without it a
    // pointer to the base could not be saved or loaded as a LeapScreen.
    template <class Archive>
    void serialize(Archive&, const unsigned int)
    {
        boost::serialization::void_cast_register<LeapScreen, GamesBase>();
    }
};

} // namespace AmbientSaving

// Gives the class the name under which archives record it when it is saved through a base pointer.
// The macro has to stand outside any namespace, which is why the class is not in the anonymous one
// below.
BOOST_CLASS_EXPORT_GUID(AmbientSaving::LeapScreen, "AmbientSaving::LeapScreen")

namespace Lume::Testing {
namespace {

constexpr const char* kFishSound = "SND_COMMON_FISH_JUMP";
constexpr const char* kFishBackSound = "SND_COMMON_FISH_JUMP_BACK";
constexpr const char* kBatSound = "SND_COMMON_NETOPEREK";
// The colours are opaque and differ from each other and from the black background, so a single
// pixel tells which image was drawn there.
constexpr uint32_t kWaterColour = 0xFF2050A0u;
constexpr uint32_t kFishColour = 0xFFF08020u;
constexpr uint32_t kBatColour = 0xFFC04090u;
constexpr int kBatCellWidth = 48;
constexpr int kBatCellHeight = 24;
// Seconds that one application step advances the clock; the tests use it to turn step counts into
// times.
constexpr float kTick = 0.01f;

// One sound played: its resource name, how it was set up, and the update step
// of the application when it started.
struct PlayedSound {
    std::string name;
    // The starting values differ from what the tests expect (pan 0, volume 1 or 0.7, no loop), so
    // a setting that was not made before playing shows up as a failure.
    int pan = -1;
    double volume = -1.0;
    bool loop = true;
    long step = 0;
};

// Wraps a real sound instance and passes each call on to it. Pan and volume are also noted on the
// way through, and Play turns the notes into a log entry.
class AmbientLoggedSound : public SoundInstance {
public:
    AmbientLoggedSound(std::shared_ptr<SoundInstance> inner, std::string name, const long* steps,
                       std::vector<PlayedSound>* log)
        : mInner(std::move(inner)), mSteps(steps), mLog(log)
    {
        mPlayed.name = std::move(name);
    }
    void SetPan(int pan) override
    {
        mPlayed.pan = pan;
        mInner->SetPan(pan);
    }
    void SetVolume(double volume) override
    {
        mPlayed.volume = volume;
        mInner->SetVolume(volume);
    }
    // Logs a copy of the settings as they stand now, so a pan or volume set later does not alter
    // the entry, and playing twice gives two entries. The step is read through the pointer at this
    // moment, not when the sound was created.
    bool Play(bool looping, bool autoRelease) override
    {
        mPlayed.loop = looping;
        mPlayed.step = *mSteps;
        mLog->push_back(mPlayed);
        return mInner->Play(looping, autoRelease);
    }
    void Release() override { mInner->Release(); }
    void SetBaseVolume(double volume) override { mInner->SetBaseVolume(volume); }
    void SetBasePan(int pan) override { mInner->SetBasePan(pan); }
    void ShiftPitch(double semitones) override { mInner->ShiftPitch(semitones); }
    float GetDuration() override { return mInner->GetDuration(); }
    void Stop() override { mInner->Stop(); }
    void Pause() override { mInner->Pause(); }
    bool IsPlaying() override { return mInner->IsPlaying(); }
    bool IsReleased() override { return mInner->IsReleased(); }
    double GetVolume() override { return mInner->GetVolume(); }
    void StepFade() override { mInner->StepFade(); }
    void SetFadeOutStep(float step) override { mInner->SetFadeOutStep(step); }

private:
    std::shared_ptr<SoundInstance> mInner;
    PlayedSound mPlayed;
    // Borrowed from the application and the fixture, not owned; both must still exist whenever
    // Play is called.
    const long* mSteps;
    std::vector<PlayedSound>* mLog;
};

// The application's sound manager, logging every instance it plays by the
// resource name of its sound.
class AmbientSoundLog : public ForwardingSoundManager {
public:
    AmbientSoundLog(std::unique_ptr<SoundManager> inner, const long* steps, std::vector<PlayedSound>* log)
        : ForwardingSoundManager(std::move(inner)), mSteps(steps), mLog(log)
    {
    }
    // Wraps what the inner manager creates, so callers get a logging instance without knowing it.
    // An id without a registered name is logged by number, 12 as "#12", and so fails a comparison
    // by name instead of going unnoticed.
    std::shared_ptr<SoundInstance> CreateInstance(unsigned id) override
    {
        std::shared_ptr<SoundInstance> instance = Inner().CreateInstance(id);
        // A refusal by the inner manager is passed on as null; a wrapper around nothing would
        // crash on its first call.
        if (!instance)
            return nullptr;
        const auto name = mNames.find(id);
        return std::make_shared<AmbientLoggedSound>(
            std::move(instance), name != mNames.end() ? name->second : "#" + std::to_string(id), mSteps,
            mLog);
    }

    // Filled from outside after construction, because the ids are known only once the resources
    // are loaded.
    std::map<unsigned, std::string> mNames;

private:
    const long* mSteps;
    std::vector<PlayedSound>* mLog;
};

// Something the leap did, and the number of steps after the call when it was seen.
struct LeapEvent {
    std::string what;
    long step = 0;
};

// Paths below _root.Fish. RunLeap keeps its ages in this same order, and the strings double as
// event names in LeapTimeline, so both places have to agree with them.
const char* const kLeapEffects[] = {"jumpOut.parSplash",  "jumpOut.parRounds1", "jumpOut.parRounds2",
                                    "jumpOut.parRounds3", "jumpIn.parSplash",   "jumpIn.parRounds1",
                                    "jumpIn.parRounds2",  "jumpIn.parRounds3"};

class AmbientAnimationsTest : public GameScreenTest {
protected:
    AmbientAnimationsTest()
    {
        // The application's own manager is moved into the logging one, which then takes its place.
        // This comes before the resources are loaded, so their ids are handed out through the new
        // manager.
        auto sounds =
            std::make_unique<AmbientSoundLog>(std::move(mApp.mpSoundManager), &mApp.mSteps, &mSounds);
        // Taken while the pointer still has its concrete type. The object itself does not move
        // when ownership passes to the application, so the reference remains valid for filling in
        // the names.
        AmbientSoundLog& log = *sounds;
        mApp.mpSoundManager = std::move(sounds);
        LoadAmbientResources();
        for (const char* name : {kFishSound, kFishBackSound, kBatSound})
            log.mNames[unsigned(mApp.mpResourceManager->GetSound(name))] = name;
        auto screen = std::make_shared<AmbientSaving::LeapScreen>(&mApp);
        screen->mWeakSelf = screen;
        screen->SetImage(mApp.GetImage(kBlackImage));
        mApp.PushScreen(screen, false);
        mScreen = screen;
        // Lets 0.6 seconds pass on the fake clock with the new screen in place before a test
        // begins.
        mApp.Step(60);
    }
    // The screen holds the scene only by raw pointer, and mScene is destroyed before mScreen, so
    // the pointer is cleared first.
    ~AmbientAnimationsTest() override
    {
        if (mScreen)
            mScreen->SetCurrentScene(nullptr);
    }

    // The images and sounds of the animations: the water, the fish, and the
    // bat's cell strip in a group of its own ("AmbientBat") that only the bat
    // tests load. The sounds are the harness's silent sound.
    void LoadAmbientResources()
    {
        const std::filesystem::path folder = mEnvironment.Path();
        // Writes a picture of one solid colour into the test's folder and returns its path, so it
        // can be called in the middle of building the manifest.
        const auto image = [&](const char* file, int width, int height, uint32_t colour) {
            const std::vector<uint32_t> pixels(size_t(width) * size_t(height), colour);
            const std::string path = (folder / file).string();
            Platform::WritePng(path, pixels.data(), width, height, Platform::PngAlpha::Keep);
            return path;
        };
        const std::string silent = (folder / "silent").string();
        const std::string manifest = "<ResourceManifest>\n<Resources id=\"AmbientTest\">\n"
                                     "<Image id=\"IMAGE_AMBIENT_WATER\" path=\"" +
                                     image("water.png", 1024, 268, kWaterColour) +
                                     "\"/>\n"
                                     "<Image id=\"IMAGE_AMBIENT_FISH\" path=\"" +
                                     image("fish.png", 40, 16, kFishColour) +
                                     "\"/>\n"
                                     "<Sound id=\"" +
                                     std::string(kFishSound) + "\" path=\"" + silent +
                                     "\"/>\n"
                                     "<Sound id=\"" +
                                     std::string(kFishBackSound) + "\" path=\"" + silent +
                                     "\"/>\n"
                                     "<Sound id=\"" +
                                     std::string(kBatSound) + "\" path=\"" + silent +
                                     "\"/>\n"
                                     "</Resources>\n<Resources id=\"AmbientBat\">\n"
                                     "<Image id=\"" +
                                     std::string(kBatImage) + "\" path=\"" +
                                     image("bat.png", 4 * kBatCellWidth, kBatCellHeight, kBatColour) +
                                     "\" cols=\"4\" anim=\"loop\" framedelay=\"5\"/>\n"
                                     "</Resources>\n</ResourceManifest>\n";
        // The manifest declares both groups, but only AmbientTest is loaded here. The bat's image
        // therefore stays unavailable until LoadBat, which NoBatFliesWithoutItsImage depends on.
        ResourceManager& resources = *mApp.mpResourceManager;
        // A failed ASSERT leaves only this function; the constructor that called it carries on,
        // with the failure recorded.
        ASSERT_TRUE(resources.ParseResourcesText(manifest, "ambient_res.xml")) << resources.GetErrorText();
        ASSERT_TRUE(resources.LoadResources("AmbientTest")) << resources.GetErrorText();
    }
    void LoadBat()
    {
        ASSERT_TRUE(mApp.mpResourceManager->LoadResources("AmbientBat"))
            << mApp.mpResourceManager->GetErrorText();
    }

    // The scene becomes the screen's current one; the effects run a few steps
    // so that a fire shows as their age dropping.
    void UseScene(std::shared_ptr<Scene> scene)
    {
        mScene = std::move(scene);
        mScreen->SetCurrentScene(mScene.get());
        // Five steps are 0.05 seconds, enough for a running effect to have an age above zero.
        mApp.Step(5);
    }
    void UseFishScene()
    {
        auto scene = Scene::Create();
        scene->SetOwner(mScreen.get());
        ASSERT_TRUE(scene->Load(std::string(LUME_SCREENS_FIXTURES_DIR) + "/fish_scene.xml"));
        UseScene(std::move(scene));
    }
    void UseSceneText(const std::string& text)
    {
        auto scene = Scene::Create();
        scene->SetOwner(mScreen.get());
        ASSERT_TRUE(scene->LoadText(text, "ambient_inline.xml"));
        UseScene(std::move(scene));
    }
    // Replaces a variable after the scene is loaded. It has to be called before the leap, which
    // works from the values it finds at its call.
    void SetVar(const char* name, const wchar_t* value) { mScene->SetVariable(name, sVar{value, nullptr}); }

    std::shared_ptr<ClipBase> Object(const std::string& path) const { return mScene->FindObject(path); }
    // The effect's age, a finished effect counting as infinitely old, so that
    // only a fire makes it drop.
    float EffectAge(const char* name) const
    {
        // The cast and the lookup are not checked, so this needs a scene in which each of the
        // eight effects exists; RunLeap is therefore not used on the reduced inline scenes.
        const auto controller = std::dynamic_pointer_cast<TParticleControler>(
            Object(std::string("_root.Fish.") + name)->GetContent());
        const float age = controller->GetParticleSystem()->GetAge();
        // An effect at 0.05 that starts again at 0.01 has dropped, and so has one going from
        // infinity to 0.01. One that ends goes from 0.05 to infinity, which is no drop and gives
        // no event.
        return age < 0.0f ? std::numeric_limits<float>::infinity() : age;
    }
    bool FishShown() const
    {
        return std::dynamic_pointer_cast<Clip>(Object("_root.Fish.imClip.im"))->IsVisible();
    }

    // Calls the leap and follows the scene for steps update steps, logging the
    // fires, the image shown or hidden, the sounds and the moves of the group.
    std::vector<LeapEvent> RunLeap(int steps, float* delay = nullptr)
    {
        // The state is taken before the leap is called, so that changes made inside the call
        // itself are seen by the first look.
        std::vector<float> ages;
        for (const char* name : kLeapEffects)
            ages.push_back(EffectAge(name));
        bool shown = FishShown();
        LumeVector2 at = Object("_root.Fish")->GetWorldPosition();
        const long start = mApp.mSteps;
        const size_t soundsBefore = mSounds.size();
        std::vector<LeapEvent> events;
        // Compares the scene with the previous look and then keeps the new state, so each change
        // is reported once. Something that changes and changes back between two looks leaves no
        // event.
        const auto look = [&](long step) {
            for (size_t i = 0; i < ages.size(); ++i) {
                const float age = EffectAge(kLeapEffects[i]);
                if (age < ages[i])
                    events.push_back({kLeapEffects[i], step});
                ages[i] = age;
            }
            if (FishShown() != shown) {
                shown = !shown;
                events.push_back({shown ? "image shown" : "image hidden", step});
            }
            const LumeVector2 now = Object("_root.Fish")->GetWorldPosition();
            // The comparison is exact, so a group that drifted instead of jumping would add an
            // event for each step and break the expected count.
            if (now != at) {
                at = now;
                events.push_back({FormatString("fish at %g %g", at.x, at.y), step});
            }
        };
        const float next = AnimateFishJump(*mScreen);
        if (delay != nullptr)
            *delay = next;
        // Step 0 stands for what the call did at once, before any time has passed.
        look(0);
        for (int step = 1; step <= steps; ++step) {
            mApp.Step(1);
            look(step);
        }
        // Sounds carry the application's own step count, so the count at the start is subtracted.
        // They are appended after the other events, which leaves the list out of time order;
        // ExpectTimeline searches by name for that reason.
        for (size_t i = soundsBefore; i < mSounds.size(); ++i)
            events.push_back({mSounds[i].name, mSounds[i].step - start});
        return events;
    }

    // The walker and the turn the leap queued, when it queued them.
    std::shared_ptr<PathWalker> QueuedWalker() const
    {
        // A std::function gives up its target only when asked for the exact stored type. The
        // binder for a PathWalker method therefore picks the walk out of the queued commands, and
        // the others answer null.
        for (const std::shared_ptr<TCommand>& command : mScreen->GetTrackedCommands()) {
            using Binder = SharedMemberBinder<void (PathWalker::*)(float)>;
            if (const auto* binder = command->GetProgressFunction().target<Binder>())
                return binder->target;
        }
        return nullptr;
    }
    // Finds the turn in the same way by its binder type. The command is returned for its remaining
    // time and the speed goes out through the pointer, which is left untouched when there is no
    // turn.
    std::shared_ptr<TCommand> QueuedTurn(float* speed) const
    {
        for (const std::shared_ptr<TCommand>& command : mScreen->GetTrackedCommands()) {
            using Binder = SharedMemberBinder<void (cRotationControler::*)(float)>;
            if (const auto* binder = command->GetProgressFunction().target<Binder>()) {
                *speed = binder->target->speed;
                return command;
            }
        }
        return nullptr;
    }

    // The window drawn into the build tree under name, with the sprite over it when given.
    MemoryImage Picture(const char* name, Lume::TTransformTree* sprite = nullptr)
    {
        MemoryImage picture;
        picture.Create(1024, 768);
        // Opaque black marks the places where nothing was drawn. The fill writes through the raw
        // pixel pointer, so the image is told of the change before it is used.
        std::fill_n(picture.GetBits(), 1024 * 768, 0xFF000000u);
        picture.BitsChanged();
        mApp.DrawWidgets(picture);
        // The sprite is handed to the caller of the animation and is not drawn with the widgets,
        // so it is drawn here on top of them.
        if (sprite != nullptr) {
            Graphics g(&picture);
            sprite->DrawTree(&g);
        }
        const std::string path = std::string(LUME_SCREENS_TEST_OUTPUT_DIR) + "/" + name;
        Platform::WritePng(path, picture.GetBits(), 1024, 768, Platform::PngAlpha::Keep);
        EXPECT_TRUE(std::filesystem::exists(path));
        return picture;
    }
    // Fractions are cut off: 450.0, 419.5 reads column 450 of row 419. There is no range check, so
    // the point must lie inside the 1024 by 768 picture.
    static uint32_t PixelAt(MemoryImage& picture, float x, float y)
    {
        return picture.GetBits()[int(y) * 1024 + int(x)];
    }

    std::vector<PlayedSound> mSounds;
    std::shared_ptr<TestScreen> mScreen;
    // Owns the scene that the screen refers to by raw pointer, so it must live as long as it is
    // the screen's current one.
    std::shared_ptr<Scene> mScene;
};

// Local transforms compared by their rotation part, as SetRotation makes it.
::testing::AssertionResult TurnedLike(const Lume::TTransform& t, float degrees)
{
    Lume::TTransform reference;
    reference.SetRotation(degrees);
    const LumeTransform2D a = t.GetLocalTransform();
    const LumeTransform2D b = reference.GetLocalTransform();
    // Only the 2 by 2 part is compared, so a shift does not matter. Angles a full turn apart, such
    // as 225 and -135, count as equal.
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 2; ++column)
            if (std::fabs(a.m[row][column] - b.m[row][column]) > 1e-4f)
                return ::testing::AssertionFailure()
                       << "m[" << row << "][" << column << "] is " << a.m[row][column] << ", "
                       << b.m[row][column] << " for " << degrees << " degrees";
    return ::testing::AssertionSuccess();
}

// The expected events at their times, each seen once within a tick, and nothing else.
void ExpectTimeline(const std::vector<LeapEvent>& events,
                    const std::vector<std::pair<float, std::string>>& expected)
{
    for (const auto& entry : expected) {
        const float time = entry.first;
        const std::string& what = entry.second;
        SCOPED_TRACE(what);
        // Counting by name catches an effect that fires twice, which a search for the first match
        // would miss.
        const auto count =
            std::count_if(events.begin(), events.end(), [&](const LeapEvent& e) { return e.what == what; });
        EXPECT_EQ(count, 1);
        if (count == 0)
            continue;
        const auto found =
            std::find_if(events.begin(), events.end(), [&](const LeapEvent& e) { return e.what == what; });
        // Events are seen only at whole steps. A landing at 2.3643 seconds may show at step 236 or
        // 237, which is 0.0043 or 0.0057 away; the extra hundredth leaves room for rounding.
        EXPECT_NEAR(float(found->step) * kTick, time, kTick * 1.01f);
    }
    // With each expected name found once, a larger total means that something not on the list
    // happened.
    EXPECT_EQ(events.size(), expected.size());
}

// Builds the events of one leap from its air time. For 2.364 seconds the image hides at 2.364 and
// the group leaves the screen at 3.964; the rings follow each splash at 0, 0.5 and 1.5 seconds.
// That makes eight events, or fourteen with rings.
std::vector<std::pair<float, std::string>> LeapTimeline(float airTime, float x, float y, bool rounds)
{
    std::vector<std::pair<float, std::string>> timeline = {
        {0.0f, "image shown"},     {0.0f, "jumpOut.parSplash"},
        {0.0f, kFishSound},        {0.0f, FormatString("fish at %g %g", x, y)},
        {airTime, "image hidden"}, {airTime, "jumpIn.parSplash"},
        {airTime, kFishBackSound}, {airTime + 1.6f, "fish at -100 -100"},
    };
    if (rounds) {
        timeline.insert(timeline.end(), {{0.0f, "jumpOut.parRounds1"},
                                         {0.5f, "jumpOut.parRounds2"},
                                         {1.5f, "jumpOut.parRounds3"},
                                         {airTime, "jumpIn.parRounds1"},
                                         {airTime + 0.5f, "jumpIn.parRounds2"},
                                         {airTime + 1.5f, "jumpIn.parRounds3"}});
    }
    return timeline;
}

// --- The fish ----------------------------------------------------------------------

TEST_F(AmbientAnimationsTest, AFishLeapsAlongTheArcAndNosesDownAsItFalls)
{
    constexpr float kAirTime = 2.3642659f;
    // The left case mirrors the right one. The angle ends at the start plus the turn, 225 - 90 =
    // 135 going right and -45 + 90 = 45 going left.
    const struct {
        const char* name;
        const wchar_t* left;
        float landX;
        float startAngle;
        float turn;
    } cases[] = {
        {"right", L"0", 300.0f, 225.0f, -90.0f},
        {"left", L"1", -300.0f, -45.0f, 90.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UseFishScene();
        SetVar("FishJumpLeft_3", c.left);
        // The fixed seed decides which place the fish leaps from. The tests change only the
        // variables ending in _3 and expect the fish at 300, 500, so they rely on this seed
        // choosing the third place.
        RuntimeSrand(1);
        AnimateFishJump(*mScreen);

        const std::shared_ptr<PathWalker> walker = QueuedWalker();
        ASSERT_TRUE(walker);
        EXPECT_NEAR(walker->GetTotalDuration(), kAirTime, 1e-4f);
        float speed = 0.0f;
        const std::shared_ptr<TCommand> turn = QueuedTurn(&speed);
        ASSERT_TRUE(turn);
        // The speed is in degrees per second, about -38.07 for the right-hand leap, so that the
        // whole turn takes exactly as long as the walk.
        EXPECT_NEAR(speed * kAirTime, c.turn, 1e-3f);
        EXPECT_NEAR(turn->GetRemaining(), kAirTime, 1e-4f);
        EXPECT_EQ(Object("_root.Fish")->GetWorldPosition(), LumeVector2(300.0f, 500.0f));
        // The landing effects are placed relative to the group, so the sign of the distance alone
        // says to which side the fish leaps.
        EXPECT_EQ(Object("_root.Fish.jumpIn")->GetPosition(), LumeVector2(c.landX, 0.0f));
        // The walk moves imClip while the turn acts on its first child, so the two commands do not
        // overwrite each other's transform.
        const std::shared_ptr<ClipBase> fish = Object("_root.Fish.imClip")->GetChild(0);
        EXPECT_TRUE(TurnedLike(*fish, c.startAngle));

        const std::shared_ptr<ClipBase> mover = Object("_root.Fish.imClip");
        float highest = 0.0f;
        // Runs 238 steps, 2.38 seconds, just past the landing at 2.364. The end position and angle
        // are then final, and the walk must not overshoot them.
        for (long step = 0; float(step) * kTick < kAirTime + kTick; ++step) {
            mApp.Step(1);
            // The y axis points down, so the top of the arc is the smallest y, about -80.5.
            highest = std::min(highest, mover->GetPosition().y);
        }
        EXPECT_NEAR(mover->GetPosition().x, c.landX, 1e-2f);
        EXPECT_NEAR(mover->GetPosition().y, 0.0f, 1e-2f);
        EXPECT_NEAR(-highest, 80.50f, 0.05f);
        EXPECT_TRUE(TurnedLike(*fish, c.startAngle + c.turn));
    }
}

TEST_F(AmbientAnimationsTest, TheLeapPlaysItsSplashesRingsSoundsAndLeavesTheScreenOnTime)
{
    constexpr float kAirTime = 2.3642659f;
    // A null rounds entry leaves the scene's own setting, with which the rings are shown. A
    // distance that is not a number must behave like 0, giving no time in the air.
    const struct {
        const char* name;
        const wchar_t* distance;
        const wchar_t* rounds;
        float airTime;
    } cases[] = {
        {"leap with rings", L"300", nullptr, kAirTime},
        {"no rings", L"300", L"0", kAirTime},
        {"distance 0", L"0", nullptr, 0.0f},
        {"distance not a number", L"nan", nullptr, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UseFishScene();
        SetVar("FishJumpDist_3", c.distance);
        if (c.rounds != nullptr)
            SetVar("FishShowRounds", c.rounds);
        // Earlier cases leave their sounds in the log, and the loop below looks at all that it
        // holds.
        mSounds.clear();
        RuntimeSrand(1);
        // Follows the leap for 0.4 seconds beyond its last expected event, 436 steps for the long
        // leaps, so that a late extra event is caught as well. With no air time the image still
        // has to be seen shown at one look and hidden at a later one.
        const std::vector<LeapEvent> events = RunLeap(int((c.airTime + 2.0f) / kTick));
        ExpectTimeline(events, LeapTimeline(c.airTime, 300.0f, 500.0f, c.rounds == nullptr));
        for (const PlayedSound& sound : mSounds) {
            EXPECT_EQ(sound.pan, 0);
            EXPECT_EQ(sound.volume, 1.0);
            EXPECT_FALSE(sound.loop);
        }
        if (c.airTime == 0.0f) {
            // Without air time there is no walk and no turn: the image stays at the group's
            // origin, at its starting angle.
            EXPECT_EQ(Object("_root.Fish.imClip")->GetPosition(), LumeVector2(0.0f, 0.0f));
            EXPECT_TRUE(TurnedLike(*Object("_root.Fish.imClip")->GetChild(0), 225.0f)) << "no turn";
        }
    }
}

// The turn's speed is an angle over the air time, which has no value when that time is 0, so
// neither command may be queued.
TEST_F(AmbientAnimationsTest, TheLeapOfADistanceZeroQueuesNoWalkerAndNoTurn)
{
    UseFishScene();
    SetVar("FishJumpDist_3", L"0");
    RuntimeSrand(1);
    AnimateFishJump(*mScreen);
    float speed = 0.0f;
    EXPECT_FALSE(QueuedWalker());
    EXPECT_FALSE(QueuedTurn(&speed));
}

TEST_F(AmbientAnimationsTest, ASceneWithoutPlacesHasNoFishAndTheNextLeapIsTenSecondsAway)
{
    UseSceneText(
        "<scene name=\"NoFish\"><root><clip name=\"Fish\" transx=\"5\" transy=\"6\"/></root></scene>");
    // Both lists are counted before the call, since the screen may already have commands of its
    // own; only growth would show that a leap was started.
    const size_t commands = mScreen->GetTrackedCommands().size();
    const size_t queued = mScreen->GetCommandManager().GetCommands().size();
    EXPECT_EQ(AnimateFishJump(*mScreen), 10.0f);
    EXPECT_EQ(mScreen->GetTrackedCommands().size(), commands);
    EXPECT_EQ(mScreen->GetCommandManager().GetCommands().size(), queued);
    EXPECT_TRUE(mSounds.empty());
    // The group exists but no place is defined, so it must stay where the scene put it.
    EXPECT_EQ(Object("_root.Fish")->GetWorldPosition(), LumeVector2(5.0f, 6.0f));

    mScreen->SetCurrentScene(nullptr);
    EXPECT_EQ(AnimateFishJump(*mScreen), 10.0f) << "no scene at all";
}

TEST_F(AmbientAnimationsTest, ASceneWithOnlyTheFishGroupLeapsWithoutTheRest)
{
    // There is one place with a distance but no position, and the image, the effects and the
    // landing group are all absent. The leap has to pass over each of them and still move the
    // group out and away.
    UseSceneText("<scene name=\"BareFish\"><root><clip name=\"Fish\"/></root><variables>"
                 "<var name=\"FishJumpCount\" value=\"1\"/><var name=\"FishJumpDist_1\" value=\"120\"/>"
                 "</variables></scene>");
    AnimateFishJump(*mScreen);
    EXPECT_EQ(Object("_root.Fish")->GetWorldPosition(), LumeVector2(100.0f, 100.0f)) << "the default place";
    // Four seconds cover the time in the air and the 1.6 seconds before the group is moved off the
    // screen.
    mApp.Step(400);
    EXPECT_EQ(Object("_root.Fish")->GetWorldPosition(), LumeVector2(-100.0f, -100.0f));
}

TEST_F(AmbientAnimationsTest, TheNextLeapIsTheMeanDelayPlusOrMinusThreeSeconds)
{
    UseSceneText("<scene name=\"Delays\"><root/><variables><var name=\"FishJumpCount\" value=\"2\"/>"
                 "<var name=\"FishJumpNextTime\" value=\"6\"/><var name=\"FishShowRounds\" value=\"0\"/>"
                 "</variables></scene>");
    constexpr uint32_t kSeed = 6363;
    SeedRandom(kSeed);
    // A second generator with the same seed predicts each draw. It stays in step over the thousand
    // calls only if a call takes exactly one number from the shared generator.
    MersenneTwister twin(kSeed);
    for (int call = 0; call < 1000; ++call) {
        const float delay = AnimateFishJump(*mScreen);
        ASSERT_GE(delay, 3.0f) << call;
        ASSERT_LE(delay, 9.0f) << call;
        // A draw of 0 gives 3 seconds and a draw of 4.5 gives 7.5. The comparison is exact, so the
        // terms stand in an order that rounds the same way as the leap's own sum.
        ASSERT_EQ(delay, 6.0f + twin.NextFloat(6.0f) - 3.0f) << call;
    }
}

TEST_F(AmbientAnimationsTest, AFishAtHalfItsLeapIsDrawnAboveTheWater)
{
    UseFishScene();
    RuntimeSrand(1);
    AnimateFishJump(*mScreen);
    constexpr float kAirTime = 2.3642659f;
    // Half of the air time is 118.2 steps, rounded to 118.
    mApp.Step(int(std::lround(kAirTime / 2.0f / kTick)));
    const LumeVector2 fish = Object("_root.Fish.imClip.im")->GetWorldPosition();
    // Halfway along a distance of 300 from x 300 is 450, and the top of the arc is 80.5 above the
    // starting height, at y 419.5. The tolerance of a pixel covers the rounded step.
    EXPECT_NEAR(fish.x, 450.0f, 1.0f);
    EXPECT_NEAR(fish.y, 500.0f - 80.5f, 1.0f);
    MemoryImage picture = Picture("fish-jump.png");
    EXPECT_EQ(PixelAt(picture, fish.x, fish.y), kFishColour);
    EXPECT_EQ(PixelAt(picture, fish.x, 600.0f), kWaterColour);
    // At y 449.5 the background must still show, so the fish is in the air and not on the water.
    EXPECT_EQ(PixelAt(picture, fish.x, fish.y + 30.0f), 0xFF000000u) << "air between the fish and the water";
}

TEST_F(AmbientAnimationsTest, ASavedLeapKeepsItsWalkAndItsMoveOffTheScreen)
{
    UseFishScene();
    RuntimeSrand(1);
    AnimateFishJump(*mScreen);
    std::vector<std::uint8_t> bytes;
    // The scene goes first, as in a saved location: the commands refer into it.
    ASSERT_TRUE(SaveToBytes(bytes, "leap", [&](BinaryOArchive& ar) {
        ar << mScene;
        // Saved straight after the call, with no step in between, so the walk is still at its
        // start and the move still has its whole delay ahead.
        SaveCommandVector(ar, mScreen->GetCommandManager().GetCommands());
    }));
    std::shared_ptr<Scene> scene;
    TCommandVector loaded;
    ASSERT_TRUE(LoadFromBytes(bytes, "leap.sav", [&](BinaryIArchive& ar) {
        ar >> scene;
        LoadCommandVector(ar, loaded);
    }));
    // The loaded copy of the screen goes now, while the display it was made
    // for still stands; the checks below only look at what the steps are.
    DiscardPendingFixups();
    int walks = 0;
    int moves = 0;
    for (const std::shared_ptr<TCommand>& command : loaded) {
        // Matching the binder type shows that the loaded command would again call a PathWalker
        // method, not merely that some command came back.
        if (command->GetProgressFunction().target<SharedMemberBinder<void (PathWalker::*)(float)>>() !=
            nullptr)
            ++walks;
        using Move = SharedBoundMemberBinder<void (TTransform::*)(float, float)>;
        if (const auto* move = command->GetFunction().target<Move>()) {
            ++moves;
            EXPECT_EQ(std::get<0>(move->values), -100.0f);
            EXPECT_EQ(std::get<1>(move->values), -100.0f);
            // The delay is the air time plus 1.6, about 3.964 seconds.
            EXPECT_NEAR(command->GetDelay(), 2.3642659f + 1.6f, 1e-3f) << "still waiting";
            ASSERT_TRUE(scene);
            // Compares addresses: the command must act on the very group inside the loaded scene,
            // not on a second copy of it. This works because scene and commands share one archive.
            EXPECT_EQ(move->target, scene->FindObject("_root.Fish")) << "the loaded scene's fish group";
        }
    }
    EXPECT_EQ(walks, 1);
    EXPECT_EQ(moves, 1);
}

// --- The bat -----------------------------------------------------------------------

// A seed whose first draw below 2 is dir.
uint32_t SeedForDirection(int dir)
{
    // Tries seeds from 1 upwards until one fits. The draw is 0 or 1, so dir must be one of these
    // or the search does not end.
    for (uint32_t seed = 1;; ++seed)
        if (MersenneTwister(seed).NextBelow(2) == uint32_t(dir))
            return seed;
}

// Flies both directions, replaying the random draws on a twin generator to work out the expected
// line, then follows the sprite to its end.
TEST_F(AmbientAnimationsTest, ABatCrossesTheScreenOnceAtAThousandPixelsASecond)
{
    LoadBat();
    const float w = float(kBatCellWidth);
    const float h = float(kBatCellHeight);
    for (int dir = 0; dir < 2; ++dir) {
        SCOPED_TRACE(dir);
        mSounds.clear();
        const uint32_t seed = SeedForDirection(dir);
        SeedRandom(seed);
        MersenneTwister twin(seed);
        // The draws must be taken in the order the flight uses: direction, start y, end
        // coordinate. The direction is already known here, but it has to be drawn to keep the twin
        // in step.
        twin.NextBelow(2);
        const LumeVector2 start(-w, twin.NextFloat(512.0f));
        // Direction 0 leaves on the right at x 1072, one cell beyond the edge. Direction 1 leaves
        // over the top at y -24, with x between about 341 and 1024.
        const LumeVector2 end = dir == 0 ? LumeVector2(w + 1024.0f, twin.NextFloat(512.0f))
                                         : LumeVector2(1024.0f - twin.NextFloat(2048.0f / 3.0f), -h);
        const float length = std::hypot(end.x - start.x, end.y - start.y);

        std::shared_ptr<TTransformTree> sprite;
        float duration = -1.0f;
        ASSERT_TRUE(AnimateBatFlight(*mScreen, kBatSound, &duration, sprite));
        ASSERT_TRUE(sprite);
        // The flight empties the caller's pointer when it ends. This second reference keeps the
        // sprite alive so that its last position can still be read.
        const std::shared_ptr<TTransformTree> bat = sprite;
        // Equal next numbers show that the flight took exactly as many draws as the twin.
        EXPECT_EQ(RandomNext(), twin.Next()) << "three draws: dir, start y, end coordinate";
        EXPECT_FLOAT_EQ(duration, length / 1000.0f);
        EXPECT_EQ(bat->GetPosition(), start);
        ASSERT_EQ(mSounds.size(), 1u);
        EXPECT_EQ(mSounds[0].name, kBatSound);
        EXPECT_EQ(mSounds[0].pan, 0);
        EXPECT_NEAR(mSounds[0].volume, 0.7, 1e-6);
        EXPECT_FALSE(mSounds[0].loop);

        // With a sprite still in place the call must refuse before it does anything: no draw, no
        // sound, and the flying bat left as it is.
        SeedRandom(seed);
        EXPECT_FALSE(AnimateBatFlight(*mScreen, kBatSound, nullptr, sprite)) << "one bat at a time";
        EXPECT_EQ(RandomNext(), MersenneTwister(seed).Next()) << "nothing drawn";
        EXPECT_EQ(sprite, bat);
        EXPECT_EQ(mSounds.size(), 1u);

        // For a flight of 1.125 seconds this is 113 steps. After 112 of them the bat is at 1.12
        // seconds and still flying, and two more take it past the end.
        const int steps = int(std::ceil(duration / kTick));
        mApp.Step(steps - 1);
        EXPECT_TRUE(sprite) << "still flying";
        const LumeVector2 mid = bat->GetPosition();
        // The share of the line covered so far, at 1000 pixels a second: 1120 of 1125 pixels in
        // that example.
        const float flown = float(steps - 1) * kTick * 1000.0f / length;
        EXPECT_NEAR(mid.x, start.x + (end.x - start.x) * flown, 0.5f);
        EXPECT_NEAR(mid.y, start.y + (end.y - start.y) * flown, 0.5f);
        mApp.Step(2);
        EXPECT_FALSE(sprite) << "gone when the flight ends";
        EXPECT_NEAR(bat->GetPosition().x, end.x, 0.5f);
        EXPECT_NEAR(bat->GetPosition().y, end.y, 0.5f);
        if (dir == 1)
            EXPECT_LE(bat->GetPosition().y + h, 0.5f) << "above the screen by its cell height";
    }
    // An empty pointer is what permits a flight, so a new one can start once the last has ended.
    std::shared_ptr<TTransformTree> next;
    EXPECT_TRUE(AnimateBatFlight(*mScreen, kBatSound, nullptr, next)) << "a new bat may start";
}

// The bat's group is not loaded here. The call must give up before its first draw and leave both
// outputs alone, so the duration keeps the -1 it was given.
TEST_F(AmbientAnimationsTest, NoBatFliesWithoutItsImage)
{
    constexpr uint32_t kSeed = 6364;
    SeedRandom(kSeed);
    std::shared_ptr<TTransformTree> sprite;
    float duration = -1.0f;
    EXPECT_FALSE(AnimateBatFlight(*mScreen, kBatSound, &duration, sprite));
    EXPECT_FALSE(sprite);
    EXPECT_EQ(duration, -1.0f);
    EXPECT_TRUE(mSounds.empty());
    EXPECT_EQ(RandomNext(), MersenneTwister(kSeed).Next()) << "nothing drawn";
}

TEST_F(AmbientAnimationsTest, ABatMidFlightIsDrawnWhereItFlies)
{
    LoadBat();
    // Direction 0 crosses from left to right, so halfway through the flight the bat is well inside
    // the window.
    SeedRandom(SeedForDirection(0));
    std::shared_ptr<TTransformTree> sprite;
    float duration = 0.0f;
    ASSERT_TRUE(AnimateBatFlight(*mScreen, kBatSound, &duration, sprite));
    mApp.Step(int(duration / 2.0f / kTick));
    ASSERT_TRUE(sprite);
    const LumeVector2 at = sprite->GetWorldPosition();
    MemoryImage picture = Picture("bat-flight.png", sprite.get());
    // The sprite's position is the top left corner of its cell, so two pixels in is on the bat.
    // The second point lies 52 pixels along, past the 48 of one cell; the whole strip, 192 wide,
    // would cover it.
    EXPECT_EQ(PixelAt(picture, at.x + 2.0f, at.y + 2.0f), kBatColour);
    EXPECT_NE(PixelAt(picture, at.x + float(kBatCellWidth) + 4.0f, at.y + 2.0f), kBatColour)
        << "one cell only";
}

} // namespace
} // namespace Lume::Testing
