// A game screen showing, hiding, fading and pausing the named objects of its
// scene, placing particle effects on them, and doing so after a delay.
#include "game/TestScreen.h"

#include "clips/Clip.h"
#include "clips/Scene.h"
#include "graphics/MemoryImage.h"
#include "graphics/Graphics.h"
#include "registry/BinaryArchive.h"
#include "registry/Binders.h"
#include "registry/BoundCalls.h"
#include "registry/SavedState.h"
#include "registry/StoredPointers.h"
#include "scene/Command.h"
#include "scene/Fader.h"
#include "scene/ImageExRenderable.h"
#include "scene/ParticleSystem.h"
#include "scene/Updatables.h"

#include <boost/serialization/export.hpp>
#include <boost/serialization/void_cast.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace SceneControlSaving {

// A screen that a saved call may name as its target: its record holds nothing,
// a loaded copy stands in until the live screen replaces it.
class SavedCallScreen : public Lume::Testing::TestScreen {
public:
    // Boost creates an object with its default constructor when it loads one through a pointer, so
    // this one must exist. At that point no application is at hand, hence the null.
    SavedCallScreen() : TestScreen(nullptr) {}
    explicit SavedCallScreen(Lume::LumeAppBase* app) : TestScreen(app) {}

    template <class Archive>
    void serialize(Archive&, const unsigned int)
    {
        // The record never calls base_object, which is what normally tells Boost how this class
        // relates to its base. Registering the pair here does that job; without it, saving or
        // loading this class through a GamesBase pointer would fail with an unregistered cast.
        boost::serialization::void_cast_register<SavedCallScreen, GamesBase>();
    }
};

} // namespace SceneControlSaving

// The macro has to stand at global scope. The quoted text is the key written to the archive for an
// object saved through a base pointer, and loading finds the class by the same text.
BOOST_CLASS_EXPORT_GUID(SceneControlSaving::SavedCallScreen, "SceneControlSaving::SavedCallScreen")

namespace Lume::Testing {
namespace {

// The helpers below go through the screen's current scene on every call and keep nothing, so a
// check reads the state of that moment. They must not be used while the screen has no current
// scene.
class GameScreenSceneControlTest : public GameScreenTest {
protected:
    // A screen pushed, arrived, uncovered and with its scene loaded.
    std::shared_ptr<TestScreen> SceneScreen()
    {
        std::shared_ptr<TestScreen> screen = PushTestScreen();
        mApp.Step(60);
        // An EXPECT rather than an ASSERT, because the ASSERT macros return without a value and
        // cannot be used in a function that returns one.
        EXPECT_NE(screen->GetCurrentScene(), nullptr);
        return screen;
    }
    static std::shared_ptr<ClipBase> ObjectOf(const TestScreen& screen, const std::string& path)
    {
        return screen.GetCurrentScene()->FindObject(path);
    }
    // Gives null both for an unknown object and for content of another type. The delayed attach
    // test uses that null as its "not yet" answer; callers that dereference the result at once
    // must name an object with the right content.
    template <typename T>
    static std::shared_ptr<T> ContentOf(const TestScreen& screen, const std::string& path)
    {
        const std::shared_ptr<ClipBase> object = ObjectOf(screen, path);
        return object ? std::dynamic_pointer_cast<T>(object->GetContent()) : nullptr;
    }
    // The cast result is used unchecked, so the path must name an existing object that is a Clip.
    static bool ClipShown(const TestScreen& screen, const std::string& path)
    {
        return std::dynamic_pointer_cast<Clip>(ObjectOf(screen, path))->IsVisible();
    }
    // Asks the controller anew each time, so a check after firing sees whichever system the
    // controller holds by then.
    static std::shared_ptr<Pfx::pfxParticleSystem> SparksOf(const TestScreen& screen)
    {
        return ContentOf<TParticleControler>(screen, "_root.Sparks")->GetParticleSystem();
    }
};

TEST_F(GameScreenSceneControlTest, VisibilityFollowsTheContentOfTheObject)
{
    const std::shared_ptr<TestScreen> screen = SceneScreen();
    const TestScreen& s = *screen;
    // Each row pairs an object with the switch that belongs to its content: a flag for the image,
    // running for the fader, not paused for the particles, and the clip's own visibility for the
    // last two.
    const struct {
        const char* path;
        std::function<bool()> shown;
    } cases[] = {
        {"_root.Lamp", [&] { return ContentOf<TImageExRenderable>(s, "_root.Lamp")->mbVisible; }},
        {"_root.Glow", [&] { return ContentOf<TFaderInf>(s, "_root.Glow")->IsRunning(); }},
        {"_root.Sparks", [&] { return !SparksOf(s)->IsPaused(); }},
        {"_root.Ball", [&] { return ClipShown(s, "_root.Ball"); }},
        {"_root.Plain", [&] { return ClipShown(s, "_root.Plain"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Every object must start out shown. Otherwise the check after hiding could pass for an
        // object that had been hidden all along.
        ASSERT_TRUE(c.shown());
        EXPECT_TRUE(screen->SetVisible(c.path, false));
        EXPECT_FALSE(c.shown());
        EXPECT_TRUE(screen->SetVisible(c.path, true));
        EXPECT_TRUE(c.shown());
        // Its clip stays shown for every content that has its own switch.
        EXPECT_TRUE(ClipShown(s, c.path));
    }
    // The loop looks at the clip only after showing the object again. This repeats the hiding for
    // the particle object to look at the clip in between, and it leaves the effect paused for the
    // end of the test.
    EXPECT_TRUE(screen->SetVisible("_root.Sparks", false));
    EXPECT_TRUE(ClipShown(s, "_root.Sparks")) << "a particle object is paused, not hidden";

    // An unknown path and a null scene are answered with false.
    EXPECT_FALSE(screen->SetVisible("_root.Nothing", false));
    EXPECT_FALSE(screen->SetVisibleIn("_root.Lamp", nullptr, false));
    // From here until a scene is set again the screen has no current scene, and each call has to
    // report failure in its own way: false from most of them, a null fader from Fade.
    screen->SetCurrentScene(nullptr);
    EXPECT_FALSE(screen->SetVisible("_root.Lamp", false));
    EXPECT_FALSE(screen->SetParticlesPaused("_root.Sparks", true));
    EXPECT_FALSE(screen->FireParticles("_root.Sparks"));
    EXPECT_EQ(screen->Fade("_root.Glow", 1.0f, true), nullptr);
    EXPECT_FALSE(screen->SetAlpha("_root.Glow", true, true));

    // Another scene is reached through the "In" forms.
    EXPECT_TRUE(screen->SetVisibleIn("_root.Plain", screen->GetLoadedScene().get(), false));
    // The scene comes before the path here, while SetVisibleIn takes the path first. The effect is
    // still paused from above, so unpausing it is a change the last check can see.
    EXPECT_TRUE(screen->SetParticlesPausedIn(screen->GetLoadedScene().get(), "_root.Sparks", false));
    // Making the loaded scene current again lets the helpers look at what the two calls did while
    // no scene was current.
    screen->SetCurrentScene(screen->GetLoadedScene().get());
    EXPECT_FALSE(ClipShown(s, "_root.Plain"));
    EXPECT_FALSE(SparksOf(s)->IsPaused());
}

TEST_F(GameScreenSceneControlTest, ParticleControlsActOnlyOnParticleObjects)
{
    const std::shared_ptr<TestScreen> screen = SceneScreen();
    EXPECT_TRUE(screen->SetParticlesPaused("_root.Sparks", true));
    EXPECT_TRUE(SparksOf(*screen)->IsPaused());
    // An image and a plain clip are refused. The check after these two shows that a refused pause
    // does not fall back on hiding the clip.
    EXPECT_FALSE(screen->SetParticlesPaused("_root.Lamp", true));
    EXPECT_FALSE(screen->SetParticlesPaused("_root.Plain", true));
    EXPECT_TRUE(ClipShown(*screen, "_root.Plain"));

    // Fire starts the effect again from its beginning, running.
    mApp.Step(30);
    // The effect is still paused from the first call and now stops emitting too, so the paused and
    // emission checks below would fail if firing left either state alone.
    SparksOf(*screen)->EndEmission();
    EXPECT_TRUE(screen->FireParticles("_root.Sparks"));
    EXPECT_FALSE(SparksOf(*screen)->IsPaused());
    EXPECT_FALSE(SparksOf(*screen)->IsEmissionStopped());
    // No step is taken between firing and this check, so the age can be compared with zero
    // exactly.
    EXPECT_EQ(SparksOf(*screen)->GetAge(), 0.0f);
    EXPECT_FALSE(screen->FireParticles("_root.Glow"));
    EXPECT_FALSE(screen->FireParticles("_root.Nothing"));
}

TEST_F(GameScreenSceneControlTest, FadingPlacesTheLoopingFaderInItsCycle)
{
    const std::shared_ptr<TestScreen> screen = SceneScreen();
    const std::shared_ptr<TFaderInf> glow = ContentOf<TFaderInf>(*screen, "_root.Glow");
    // Both flags are set to the opposite of what the restart should give, so the checks below
    // prove that the call changed them.
    glow->SetRising(false);
    glow->SetLoop(false);

    // The call returns the object's own fader, the same pointer as the one held here, and not a
    // copy.
    EXPECT_EQ(screen->Fade("_root.Glow", 1.2f, true), glow);
    EXPECT_TRUE(glow->GetRising());
    EXPECT_TRUE(glow->GetLoop());
    EXPECT_FLOAT_EQ(glow->GetPhaseTime(), 1.2f);

    // Without the restart the direction and loop stay as they are.
    glow->SetRising(false);
    glow->SetLoop(false);
    // A restart would turn both flags to true, as above, so finding them still false while the
    // phase time moves from 1.2 to 0.5 shows that only the position was set.
    EXPECT_EQ(screen->FadeIn("_root.Glow", screen->GetCurrentScene(), 0.5f, false), glow);
    EXPECT_FALSE(glow->GetRising());
    EXPECT_FALSE(glow->GetLoop());
    EXPECT_FLOAT_EQ(glow->GetPhaseTime(), 0.5f);
    // The lamp holds an image and no fader, so there is nothing to return.
    EXPECT_EQ(screen->Fade("_root.Lamp", 1.0f, true), nullptr);

    // Immediate: the fader turns now from its current alpha; otherwise the
    // direction waits for the end of the phase. Either is what the fader
    // itself does with the request.
    const struct {
        bool immediate;
        std::function<void(TFaderInf&)> request;
    } alphaCases[] = {{true, [](TFaderInf& f) { f.FadeTowards(true); }},
                      {false, [](TFaderInf& f) { f.StopAtPhase(true); }}};
    // Each round runs the request on a clone and the screen's call on the real fader, then
    // compares the two. No expected numbers are needed, and the second round may start from
    // whatever phase the first one left.
    for (const auto& c : alphaCases) {
        SCOPED_TRACE(c.immediate);
        glow->SetRising(false);
        glow->SetLoop(true);
        // The clone has to be taken after the flags are set and before SetAlpha. Any other order
        // would compare two faders with different starting states.
        const auto expected = std::dynamic_pointer_cast<TFaderInf>(glow->Clone());
        ASSERT_TRUE(expected);
        c.request(*expected);
        // No step is taken between the request on the clone and this call, so neither fader moves
        // on and the values can be compared directly.
        EXPECT_TRUE(screen->SetAlpha("_root.Glow", true, c.immediate));
        EXPECT_EQ(glow->GetRising(), expected->GetRising());
        EXPECT_EQ(glow->GetLoop(), expected->GetLoop());
        EXPECT_EQ(glow->GetRepeatCount(), expected->GetRepeatCount());
        EXPECT_EQ(glow->IsFinished(), expected->IsFinished());
        EXPECT_FLOAT_EQ(glow->GetPhaseTime(), expected->GetPhaseTime());
        EXPECT_FLOAT_EQ(glow->GetAlpha(), expected->GetAlpha());
    }
    EXPECT_FALSE(screen->SetAlpha("_root.Sparks", true, true));
}

TEST_F(GameScreenSceneControlTest, TheRegisteredCallFromASavedRecordShowsAndHides)
{
    using SceneControlSaving::SavedCallScreen;
    // The screen is built by hand instead of through the fixture's helper, because the saved call
    // needs a target of the exported class. The lines up to the push therefore set its self
    // reference and image here.
    auto screen = std::make_shared<SavedCallScreen>(&mApp);
    screen->mWeakSelf = screen;
    screen->SetImage(mApp.GetImage(kBlackImage));
    mApp.PushScreen(screen, false);
    mApp.Step(60);
    ASSERT_NE(screen->GetCurrentScene(), nullptr);
    // Held as a pointer to the base, since the bound member belongs to GamesBase and the loaded
    // call's target is compared with this pointer.
    GamesBase* live = screen.get();

    using Member = bool (GamesBase::*)(std::string, bool);
    // mEnableImageC is a member function: it is bound here by pointer and called directly at the
    // end. The path is given as a std::string, the type of the member's parameter.
    const std::function<bool()> hide = BindMember(&GamesBase::mEnableImageC, live, std::string("_root.Plain"), false);
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(SaveToBytes(bytes, "calls", [&](BinaryOArchive& ar) { SaveBoostFunction(ar, hide); }));
    std::function<bool()> loaded;
    // The test resolves the read's fix-ups after it: its own scope keeps them.
    PendingFixupsScope fixups;
    // The load has to run while the scope above is alive, so that the fix-up it leaves for the
    // target is still there to be resolved.
    ASSERT_TRUE(LoadFromBytes(bytes, "calls.sav", [&](BinaryIArchive& ar) { LoadBoostFunction(ar, loaded); }));
    // std::function hands out its target only when the type matches exactly and gives null
    // otherwise. A result therefore shows that loading rebuilt the same kind of bound call, and it
    // gives access to the stored path and target.
    auto* binder = loaded.target<BoundMemberBinder<Member>>();
    ASSERT_NE(binder, nullptr);
    EXPECT_EQ(std::get<0>(binder->values), "_root.Plain");
    ResolveRawFixups(binder->target, live);
    ClearPendingFixups();
    ASSERT_EQ(binder->target, live);

    // The true is the member's own answer passed through the call. The false for hiding came out
    // of the record as well, which the clip's state shows next.
    EXPECT_TRUE(loaded());
    EXPECT_FALSE(ClipShown(*screen, "_root.Plain"));
    EXPECT_FALSE(screen->mEnableImageC("_root.Nothing", true));
}

TEST_F(GameScreenSceneControlTest, ParticlesAtAnObjectStartAtItsWorldPosition)
{
    const std::shared_ptr<TestScreen> screen = SceneScreen();
    const auto& manager = screen->GetParticleManager();
    const LumeVector2 ball = ObjectOf(*screen, "_root.Ball")->GetWorldPosition();
    // An unknown object does not stop the effect from being made: it is expected at the origin.
    // The variant that adds a child clip returns null in that case.
    const struct {
        const char* path;
        LumeVector2 at;
    } cases[] = {{"_root.Ball", ball}, {"_root.Nothing", LumeVector2(0.0f, 0.0f)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const std::shared_ptr<Pfx::pfxParticleSystem> system =
            screen->SpawnParticlesAtObject(kTestParticles, c.path, true);
        ASSERT_TRUE(system);
        EXPECT_TRUE(manager->Contains(system.get()));
        // Starting at -1 keeps the second case honest: had GetPosition written nothing, zeros here
        // would pass for the origin.
        float x = -1.0f, y = -1.0f;
        system->GetPosition(x, y);
        EXPECT_EQ(LumeVector2(x, y), c.at);
    }
}

TEST_F(GameScreenSceneControlTest, AnEffectNamedOnAnObjectIsDrawnByItsChildClipNotByTheManager)
{
    const std::shared_ptr<TestScreen> screen = SceneScreen();
    const std::shared_ptr<ClipBase> ball = ObjectOf(*screen, "_root.Ball");
    // Counted before spawning, so the test depends on the difference and not on how many children
    // the scene gives the ball.
    const int children = ball->GetChildCount();
    const std::shared_ptr<ClipBase> child = screen->SpawnParticlesAtObjectNamed(kTestParticles, "_root.Ball");
    ASSERT_TRUE(child);
    EXPECT_EQ(child->GetParent(), ball);
    EXPECT_EQ(child->GetName(), "");
    EXPECT_EQ(ball->GetChildCount(), children + 1);
    const auto controller = std::dynamic_pointer_cast<TParticleControler>(child->GetContent());
    ASSERT_TRUE(controller);
    const std::shared_ptr<Pfx::pfxParticleSystem> system = controller->GetParticleSystem();
    // The manager holds the effect although it does not draw it, which the two pictures below tell
    // apart.
    EXPECT_TRUE(screen->GetParticleManager()->Contains(system.get()));

    mApp.Step(30);
    // Without live particles the empty picture from the manager would prove nothing, so the test
    // stops here if there are none.
    ASSERT_GT(system->GetParticleCount(), 0);
    // Counts the pixels whose top eight bits are not zero: 0x01000000 counts, 0x00FFFFFF does not.
    // Rows lie one after another, so in an image 10 wide the pixel at x 3, y 2 is number 23.
    const auto countLit = [](MemoryImage& image) {
        int lit = 0;
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int x = 0; x < image.GetWidth(); ++x)
                lit += (image.GetBits()[std::size_t(y) * std::size_t(image.GetWidth()) + std::size_t(x)] >> 24) != 0;
        return lit;
    };
    MemoryImage byManager;
    byManager.Create(mApp.miWidth, mApp.miHeight);
    {
        // The inner block ends the Graphics before the pixels are counted.
        Graphics g(&byManager);
        screen->GetParticleManager()->Render(&g);
    }
    EXPECT_EQ(countLit(byManager), 0) << "the manager does not draw it";
    MemoryImage byClip;
    byClip.Create(mApp.miWidth, mApp.miHeight);
    {
        Graphics g(&byClip);
        // Only the child is drawn, into an image of its own, so the lit pixels can come from
        // nowhere else.
        child->Draw(&g);
    }
    EXPECT_GT(countLit(byClip), 0);

    // A missing object and an unknown effect both give null, and the unchanged child count shows
    // that neither leaves an empty clip behind.
    EXPECT_EQ(screen->SpawnParticlesAtObjectNamed(kTestParticles, "_root.Nothing"), nullptr);
    EXPECT_EQ(screen->SpawnParticlesAtObjectNamed("PARTICLE_NOT_THERE", "_root.Ball"), nullptr);
    EXPECT_EQ(ball->GetChildCount(), children + 1);
}

// One owner steps each effect: an effect named on an object, whose child
// clip's controller holds it while the manager keeps it, ages as fast as one
// the manager alone holds and one a controller alone holds, and lives as many
// frames as the manager's own.
TEST_F(GameScreenSceneControlTest, ANamedEffectAgesAtTheSpeedOfTheGame)
{
    const struct {
        const char* what;
        std::function<std::shared_ptr<Pfx::pfxParticleSystem>(TestScreen&)> spawn;
    } cases[] = {
        {"manager", [](TestScreen& s) { return s.SpawnParticlesAtObject(kTestParticles, "_root.Ball", true); }},
        {"named",
         [](TestScreen& s) {
             // A failed spawn is passed on as null, so the assertion in the loop reports it
             // instead of the test crashing on the cast.
             const std::shared_ptr<ClipBase> child = s.SpawnParticlesAtObjectNamed(kTestParticles, "_root.Ball");
             return child ? std::dynamic_pointer_cast<TParticleControler>(child->GetContent())->GetParticleSystem()
                          : nullptr;
         }},
        {"attached",
         [](TestScreen& s) {
             const std::shared_ptr<ClipBase> plain = s.AttachParticlesToObject(kTestParticles, "_root.Plain");
             return plain ? std::dynamic_pointer_cast<TParticleControler>(plain->GetContent())->GetParticleSystem()
                          : nullptr;
         }},
    };
    std::vector<int> lives;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a screen of its own, taken through the same 60 steps, so the three lives
        // are measured from equal starts.
        const std::shared_ptr<TestScreen> screen = SceneScreen();
        const std::shared_ptr<Pfx::pfxParticleSystem> system = c.spawn(*screen);
        ASSERT_TRUE(system);
        // A hundred steps make one second. The tolerance of 0.04 leaves room for two sixtieths,
        // about 0.033, while an effect stepped by two owners would be near 1.0.
        mApp.Step(50);
        // The system steps in sixtieths of a second, the rest carried over.
        EXPECT_NEAR(system->GetAge(), 0.5f, 0.04f) << "half a second in 50 frames";
        // Starts at 50 for the steps already taken above, so the number pushed is the whole life
        // since the spawn.
        int frames = 50;
        // Both conditions must be met before the life counts as over: the age reads -2 and no
        // particle is left. The limit of 1000 frames, ten seconds, keeps the loop from running
        // without end.
        while (frames < 1000 && (system->GetAge() != -2.0f || system->GetParticleCount() > 0)) {
            mApp.Step(1);
            ++frames;
        }
        lives.push_back(frames);
    }
    ASSERT_EQ(lives.size(), 3u);
    EXPECT_GT(lives[0], 100) << "a one-second effect outlives its emission";
    // The frame counts must be equal, not merely close. Stepping an effect twice per frame would
    // shorten its life and show up here.
    EXPECT_EQ(lives[1], lives[0]) << "named";
    EXPECT_EQ(lives[2], lives[0]) << "attached";
}

// A copy of a managed effect's controller (a clip copied with it) is in no
// manager: its own controller steps it.
TEST_F(GameScreenSceneControlTest, ACopiedControllerStepsItsCopyOfAManagedEffect)
{
    const std::shared_ptr<TestScreen> screen = SceneScreen();
    const std::shared_ptr<ClipBase> child = screen->SpawnParticlesAtObjectNamed(kTestParticles, "_root.Ball");
    ASSERT_TRUE(child);
    const auto controller = std::dynamic_pointer_cast<TParticleControler>(child->GetContent());
    const auto copy = std::dynamic_pointer_cast<TParticleControler>(controller->Clone());
    ASSERT_TRUE(copy);
    const std::shared_ptr<Pfx::pfxParticleSystem> copied = copy->GetParticleSystem();
    EXPECT_FALSE(copied->IsManaged());
    const float before = copied->GetAge();
    // The controller is updated directly and the application takes no step, so nothing but this
    // call can move the copy's age.
    copy->Update(0.25f);
    // A quarter of a second is 15 sixtieths. The tolerance of 0.02 allows for one of them, about
    // 0.017, being carried over by rounding.
    EXPECT_NEAR(copied->GetAge(), before + 0.25f, 0.02f);
}

TEST_F(GameScreenSceneControlTest, AnAttachedEffectReplacesTheContentOutsideTheManager)
{
    const std::shared_ptr<TestScreen> screen = SceneScreen();
    const int managed = screen->GetParticleManager()->GetCount();
    const std::shared_ptr<ClipBase> plain = screen->AttachParticlesToObject(kTestParticles, "_root.Plain");
    // The returned clip is the named object itself, not a new child as with the named variant.
    ASSERT_EQ(plain, ObjectOf(*screen, "_root.Plain"));
    const auto controller = std::dynamic_pointer_cast<TParticleControler>(plain->GetContent());
    ASSERT_TRUE(controller);
    float x = -1.0f, y = -1.0f;
    controller->GetParticleSystem()->GetPosition(x, y);
    EXPECT_EQ(LumeVector2(x, y), plain->GetWorldPosition());
    // The manager's count is the same as before attaching, so the controller in the clip is the
    // effect's only holder of the two.
    EXPECT_EQ(screen->GetParticleManager()->GetCount(), managed);

    // Keeping the old content lets the test check that a failed attach leaves the very same object
    // in place.
    const std::shared_ptr<TClipContent> lamp = ObjectOf(*screen, "_root.Lamp")->GetContent();
    EXPECT_EQ(screen->AttachParticlesToObject("PARTICLE_NOT_THERE", "_root.Lamp"), nullptr);
    EXPECT_EQ(ObjectOf(*screen, "_root.Lamp")->GetContent(), lamp);
    EXPECT_EQ(screen->AttachParticlesToObject(kTestParticles, "_root.Nothing"), nullptr);

    // Another scene than the current one.
    const std::shared_ptr<Scene> other = Scene::Create();
    // The root is set up before the child is added to it. The child's name then gives the path
    // "_root.Spot" used below.
    other->ResetRoot();
    other->GetRoot()->AddChild(nullptr, "Spot");
    ASSERT_TRUE(screen->AttachParticlesToObject(kTestParticles, "_root.Spot", other.get()));
    EXPECT_TRUE(std::dynamic_pointer_cast<TParticleControler>(other->FindObject("_root.Spot")->GetContent()));
}

TEST_F(GameScreenSceneControlTest, DelayedOperationsActAfterTheirDelayUnlessTheScreenResets)
{
    const struct {
        const char* what;
        std::function<void(TestScreen&)> queue;
        std::function<bool(const TestScreen&)> done;
    } cases[] = {
        {"visible", [](TestScreen& s) { s.SetVisibleDelayed("_root.Plain", false, 0.5f); },
         [](const TestScreen& s) { return !ClipShown(s, "_root.Plain"); }},
        {"fade",
         [](TestScreen& s) {
             // The direction is set to falling before the call is queued, so that a rising fader
             // later can be taken as the sign that the delayed restart has acted.
             ContentOf<TFaderInf>(s, "_root.Glow")->SetRising(false);
             s.FadeObjectDelayed("_root.Glow", 0.1f, true, 0.5f);
         },
         [](const TestScreen& s) { return ContentOf<TFaderInf>(s, "_root.Glow")->GetRising(); }},
        {"paused", [](TestScreen& s) { s.SetParticlesPausedDelayed("_root.Sparks", true, 0.5f); },
         [](const TestScreen& s) { return SparksOf(s)->IsPaused(); }},
        {"paused in",
         [](TestScreen& s) { s.SetParticlesPausedInDelayed(s.GetLoadedScene().get(), "_root.Sparks", true, 0.5f); },
         [](const TestScreen& s) { return SparksOf(s)->IsPaused(); }},
        {"attached", [](TestScreen& s) { s.AttachParticlesToObjectDelayed(kTestParticles, "_root.Plain", 0.5f); },
         [](const TestScreen& s) { return ContentOf<TParticleControler>(s, "_root.Plain") != nullptr; }},
    };
    // Every operation runs twice on fresh screens: once left alone to act, and once with a reset
    // right after it was queued.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            const std::shared_ptr<TestScreen> screen = SceneScreen();
            c.queue(*screen);
            // Forty steps are 0.4 seconds, short of the half second asked for. The twenty after
            // them bring it to 0.6, past the delay.
            mApp.Step(40);
            EXPECT_FALSE(c.done(*screen)) << "not before the delay";
            mApp.Step(20);
            EXPECT_TRUE(c.done(*screen));
        }
        {
            const std::shared_ptr<TestScreen> screen = SceneScreen();
            c.queue(*screen);
            screen->Reset();
            // The checks read through the current scene, so it is set again after the reset. The
            // operation itself was queued before the reset.
            screen->SetCurrentScene(screen->GetLoadedScene().get());
            // A full second is twice the delay, long enough for a call that survived the reset to
            // have acted.
            mApp.Step(100);
            EXPECT_FALSE(c.done(*screen)) << "cancelled by the reset";
        }
    }
}

} // namespace
} // namespace Lume::Testing
