// The game screen base widget: its command builders, particles, screen fader,
// buttons and keys, and its saved state, on the headless game application.
#include "game/GameBaseWidget.h"

#include "clips/Clip.h"
#include "game/GameHost.h"
#include "game/GameTestSupport.h"
#include "game/ResourceNames.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "graphics/MemoryImage.h"
#include "graphics/PixelBlend.h"
#include "registry/BinaryArchive.h"
#include "registry/Binders.h"
#include "registry/SavedState.h"
#include "support/CapturedLog.h"
#include "registry/StoredPointers.h"
#include "resources/ResourceManager.h"
#include "scene/Command.h"
#include "scene/CommandControllers.h"
#include "scene/Fader.h"
#include "scene/ParticleSystem.h"
#include "scene/Transform.h"
#include "scene/TransformTree.h"
#include "widgets/ButtonWidget.h"
#include "widgets/WidgetManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace Lume::Testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The controller a builder bound into its command.
template <typename Controller>
std::shared_ptr<Controller> ControllerOf(const std::shared_ptr<TCommand>& command,
                                         void (Controller::*member)(float))
{
    // The command stores its progress function type-erased. Asking for the exact binder type gives
    // null for a command built another way, and the comparison below turns down a binder of the
    // same controller that calls a different member.
    const auto* binder =
        command->GetProgressFunction().template target<SharedMemberBinder<void (Controller::*)(float)>>();
    if (binder == nullptr || binder->member != member)
        return nullptr;
    return binder->target;
}

// A pass of the widget's queue of the given length in seconds.
void Pass(TGameBaseWidget& widget, float seconds, int count = 1)
{
    // UpdateFrames counts in frames of 0.01 s, so a pass of 0.3 s is 30 frames handed over in a
    // single call.
    for (int i = 0; i < count; ++i)
        widget.UpdateFrames(seconds / 0.01f);
}

class GameWidgetTest : public GameTest {
protected:
    // Initialised after the GameTest constructor has started the application, so each test begins
    // with a covered screen already in the widget manager and holding the focus.
    std::shared_ptr<TestWidget> mWidget = AddTestWidget();
};

// --- Drawing the cover ---------------------------------------------------------

TEST_F(GameWidgetTest, TheScreenUncoversOverWhiteInFourTenthsOfASecond)
{
    // The fader arrives with alpha 1. FadeScreen returns the time still needed to reach full
    // cover, here none, and queues the uncovering.
    const std::shared_ptr<TWidgetFader> fader = mWidget->GetScreenFader();
    ASSERT_NE(fader, nullptr);
    EXPECT_EQ(mWidget->FadeScreen(), 0.0f);
    MemoryImage frame;
    frame.Create(1024, 768);
    const auto drawOverWhite = [&] {
        // The frame is refilled before each drawing, since a translucent cover would otherwise be
        // blended over the previous picture.
        std::fill_n(frame.GetBits(), 1024 * 768, 0xFFFFFFFFu);
        frame.BitsChanged();
        mApp.DrawWidgets(frame);
        return frame.GetBits();
    };

    mApp.Step(20);
    const uint32_t* pixels = drawOverWhite();
    // Twenty steps are 0.2 s, half of the uncovering. An alpha of 0.5 is 127.5 of 255, drawn as
    // 127.
    const uint32_t cover = OverM1(0xFFFFFFFFu, 0xFF000000u, 127);
    EXPECT_EQ(pixels[0], cover);
    // Index 384 * 1024 + 512 is the centre of the screen, and the next one lies a pixel in from
    // the bottom right corner. Together with the first pixel they show that the 1 x 1 image is
    // stretched over the whole area.
    EXPECT_EQ(pixels[384 * 1024 + 512], cover);
    EXPECT_EQ(pixels[766 * 1024 + 1022], cover);

    mApp.Step(20);
    pixels = drawOverWhite();
    EXPECT_EQ(pixels[0], 0xFFFFFFFFu);
    EXPECT_EQ(pixels[384 * 1024 + 512], 0xFFFFFFFFu);
    EXPECT_EQ(pixels[766 * 1024 + 1022], 0xFFFFFFFFu);
    EXPECT_NEAR(fader->GetAlpha(), 0.0f, 1e-5f);
    // Forty steps of 0.01 s add up to a hair under 0.4 s in single precision:
    // the command ends, disabling and hiding the fader, in the step after.
    mApp.Step(1);
    EXPECT_TRUE(fader->mDisabled);
    EXPECT_FALSE(fader->mVisible);
}

TEST_F(GameWidgetTest, TheTestApplicationHasItsTextsAndResources)
{
    EXPECT_EQ(mApp.GetString("TEST_GREETING"), L"Witaj");
    // An unknown text id gives an empty string, not an error.
    EXPECT_EQ(mApp.GetString("TEST_NONE"), L"");
    EXPECT_NE(mApp.mpResourceManager->GetFont(kTestFont), nullptr);
    EXPECT_GE(mApp.mpResourceManager->GetSoundThrow(kSilentSound), 0);
    EXPECT_EQ(mApp.GetImage(kButtonImage)->GetWidth(), 40);
}

TEST_F(GameWidgetTest, TheWidgetSwitchesOnPartialStepsAndStepsRunTicksThenFrames)
{
    EXPECT_TRUE(mApp.mbSmoothUpdates);
    // Updates are counted from here, while the clock below is absolute: the fixture has made no
    // step yet, so three steps of 10 ms read 30 ms.
    const int before = mApp.mUpdateAppCalls;
    mApp.Step(3);
    EXPECT_EQ(mApp.mUpdateAppCalls - before, 3);
    ASSERT_GE(mApp.mPartialSteps.size(), 3u);
    EXPECT_EQ(mApp.mPartialSteps.back(), 1.0f);
    EXPECT_EQ(mApp.mClockAtUpdate.back().gameTimeMs, 30);
    EXPECT_FLOAT_EQ(mApp.mClockAtUpdate.back().gameTimeSeconds, 0.03f);
}

// --- Commands --------------------------------------------------------------------

TEST_F(GameWidgetTest, ADelayedCallRunsOnceInTheFirstPassThatReachesItsDelay)
{
    int inner = 0;
    mWidget->QueueDelayedCall(
        [&] {
            // A call queued from inside a running call waits for the next pass, even with a delay
            // of zero.
            mWidget->QueueDelayedCall([&] { ++inner; }, 0.0f);
            EXPECT_EQ(inner, 0);
        },
        0.0f);
    Pass(*mWidget, 0.01f);
    EXPECT_EQ(inner, 0) << "not in the pass that queued it";
    Pass(*mWidget, 0.01f);
    EXPECT_EQ(inner, 1);
    Pass(*mWidget, 0.01f, 5);
    EXPECT_EQ(inner, 1);

    std::vector<int> passes;
    int pass = 0;
    mWidget->QueueDelayedCall([&] { passes.push_back(pass); }, 0.5f);
    // The passes end at 0.2, 0.4 and 0.6 s, so the delay of 0.5 s is reached in the third. The
    // lambda reads pass by reference, which is why the loop uses the outer variable.
    for (pass = 1; pass <= 5; ++pass)
        Pass(*mWidget, 0.2f);
    EXPECT_EQ(passes, std::vector<int>{3});
}

TEST_F(GameWidgetTest, AMoveCoversSpeedTimesDurationExactly)
{
    auto t = std::make_shared<TTransform>();
    // 50 units per second along x for two seconds. Six passes of 0.3 s give 1.8 s and 90 units;
    // the seventh has just 0.2 s left to use and must stop at 100 instead of 105.
    mWidget->MoveTransform(t, 50, 0, 2, 0, false);
    Pass(*mWidget, 0.3f, 6);
    EXPECT_NEAR(t->GetPosition().x, 90.0f, 1e-3f);
    Pass(*mWidget, 0.3f);
    EXPECT_NEAR(t->GetPosition().x, 100.0f, 1e-3f) << "the seventh pass uses only 0.2 s";
    Pass(*mWidget, 0.3f, 3);
    EXPECT_NEAR(t->GetPosition().x, 100.0f, 1e-3f);
    EXPECT_EQ(t->GetPosition().y, 0.0f);

    // Without a transform the command makes one of its own, held by its controller alone. It is
    // moved like one handed in: 50 units after a second.
    const std::shared_ptr<TCommand> empty = mWidget->MoveTransform(nullptr, 50, 0, 2, 0, false);
    const std::shared_ptr<cMoveControler> controller = ControllerOf(empty, &cMoveControler::mUpdate);
    ASSERT_NE(controller, nullptr);
    ASSERT_NE(controller->transform, nullptr);
    EXPECT_EQ(controller->transform.use_count(), 1) << "the command's own transform";
    Pass(*mWidget, 1.0f);
    EXPECT_NEAR(controller->transform->GetPosition().x, 50.0f, 1e-3f);
}

TEST_F(GameWidgetTest, RotationsAndScalingsFollowTheirRates)
{
    auto turned = std::make_shared<TTransform>();
    // A positive rate lowers the angle: 90 degrees per second for one second ends at -90.
    mWidget->RotateTransform(turned, 90, 1, 0, false);

    struct Case {
        const char* name;
        bool signedScale;
        float expectedX;
    };
    // Both start from an x scale of -1 and gain 0.2 in a second. The plain form works on the
    // magnitude and ends at 1.2; the signed form adds to -1 and ends at -0.8.
    const Case cases[] = {{"ScaleTransform", false, 1.2f}, {"ScaleTransformSigned", true, -0.8f}};
    std::vector<std::shared_ptr<TTransform>> scaled;
    for (const Case& c : cases) {
        auto t = std::make_shared<TTransform>();
        t->SetScale(-1.0f, 1.0f);
        if (c.signedScale)
            mWidget->ScaleTransformSigned(t, 0.2f, 0, 1, 0, false);
        else
            mWidget->ScaleTransform(t, 0.2f, 0, 1, 0, false);
        scaled.push_back(t);
    }
    auto both = std::make_shared<TTransform>();
    mWidget->ScaleRenderable(both, 0.5f, 1, 0, false);
    // The twelve passes last 1.2 s, longer than the one-second commands, so values that ran past
    // the end would show.
    Pass(*mWidget, 0.1f, 12);

    EXPECT_NEAR(turned->GetRotation(), -90.0f, 1e-3f);
    for (size_t i = 0; i < scaled.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_NEAR(scaled[i]->GetSignedScale().x, cases[i].expectedX, 1e-4f);
        // Compared by magnitude, because the sign is already covered by GetSignedScale above.
        EXPECT_NEAR(std::abs(scaled[i]->GetScale().x), std::abs(cases[i].expectedX), 1e-4f);
        EXPECT_NEAR(scaled[i]->GetScale().y, 1.0f, 1e-4f);
    }
    EXPECT_NEAR(both->GetScale().x, 1.5f, 1e-4f);
    EXPECT_NEAR(both->GetScale().y, 1.5f, 1e-4f);
}

TEST_F(GameWidgetTest, WhilePausedNothingAdvancesButTheWidgetIsRedrawnEveryFrame)
{
    auto t = std::make_shared<TTransform>();
    // The move waits 0.5 s, so the 60 passes of 0.01 s leave it a tenth of a second under way. The
    // pause then has a running command, a moved transform and a living particle system to hold
    // still.
    const std::shared_ptr<TCommand> move = mWidget->MoveTransform(t, 50, 0, 2, 0.5f, false);
    const std::shared_ptr<Pfx::pfxParticleSystem> system = mWidget->SpawnParticles(kTestParticles, 5, 5, true);
    ASSERT_NE(system, nullptr);
    Pass(*mWidget, 0.01f, 60);
    const float remaining = move->GetRemaining();
    const float age = system->GetAge();
    const float x = t->GetPosition().x;
    mWidget->SetPaused(true);
    for (int frame = 0; frame < 100; ++frame) {
        // Cleared each time so that the paused update itself has to mark the widget again for
        // drawing.
        mWidget->mDirty = false;
        mWidget->UpdateFrames(1.0f);
        ASSERT_TRUE(mWidget->mDirty) << frame;
    }
    EXPECT_EQ(move->GetRemaining(), remaining);
    EXPECT_EQ(system->GetAge(), age);
    EXPECT_EQ(t->GetPosition().x, x);
    mWidget->SetPaused(false);
    // A single frame after the pause must advance the command, which shows that the pause stopped
    // it without ending it.
    Pass(*mWidget, 0.01f);
    EXPECT_LT(move->GetRemaining(), remaining);
}

TEST_F(GameWidgetTest, AFadedRenderableRisesHoldsFallsAndLeavesItsParent)
{
    Image* image = mApp.GetImage(kWhiteImage);
    auto parent = std::make_shared<TTransformTree>();
    std::shared_ptr<TTransformTree> tree;
    // The rise takes until 0.5 s, the hold until 1.5 s and the fall until 2 s. The passes below
    // look at 0.25, 0.5, 1.5 and 2 s.
    const std::shared_ptr<TFader> fader = mWidget->FadeRenderable(image, 0.5f, 0.5f, 1, 1, 1, parent, &tree);
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(parent->GetChildCount(), 1);
    EXPECT_EQ(parent->GetChild(0), tree);
    EXPECT_EQ(fader->GetAlpha(), 0.0f);
    Pass(*mWidget, 0.25f);
    EXPECT_NEAR(fader->GetAlpha(), 0.5f, 1e-4f);
    Pass(*mWidget, 0.25f);
    EXPECT_NEAR(fader->GetAlpha(), 1.0f, 1e-4f);
    Pass(*mWidget, 0.5f, 2);
    EXPECT_NEAR(fader->GetAlpha(), 1.0f, 1e-4f) << "held until 1.5 s";
    EXPECT_EQ(parent->GetChildCount(), 1);
    Pass(*mWidget, 0.25f, 2);
    EXPECT_NEAR(fader->GetAlpha(), 0.0f, 1e-4f);
    // Reaching alpha 0 does not detach the tree yet; that happens in the pass after.
    Pass(*mWidget, 0.01f);
    EXPECT_EQ(parent->GetChildCount(), 0);

    struct Case {
        const char* name;
        float fadeIn;
        float fadeOut;
        float alphaAtOnce;
        int childrenAtEnd;
    };
    // With no rise the alpha stands at 0.7 at once, and the fall later removes the child. With no
    // fall the child starts at 0 and stays in its parent for good.
    const Case cases[] = {{"no rise", 0, 0.5f, 0.7f, 0}, {"no fall", 0.5f, 0, 0.0f, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto holder = std::make_shared<TTransformTree>();
        const std::shared_ptr<TFader> made = mWidget->FadeRenderable(image, c.fadeIn, c.fadeOut, 0, 0.7f, 0.7f, holder);
        EXPECT_NEAR(made->GetAlpha(), c.alphaAtOnce, 1e-6f);
        // 1.5 s is well past the half-second rise or fall of either case.
        Pass(*mWidget, 0.5f, 3);
        EXPECT_EQ(holder->GetChildCount(), c.childrenAtEnd);
    }
}

TEST_F(GameWidgetTest, APulseRunsByItselfWithinItsLimits)
{
    // The pulse must not add to the widget's queue, so the number of commands is taken before it
    // is made and compared at the end.
    const size_t commands = mWidget->GetCommandManager().GetCommands().size();
    const std::shared_ptr<TFaderInf> pulse =
        mWidget->PulseRenderable(mApp.GetImage(kWhiteImage), 0, 0, 1.5f, 2, 0, true, nullptr);
    // The arguments include zeros and values above 1. The pulse still ends up with alpha limits of
    // 0 and 1 and with times of 0.001 s, which are never zero.
    EXPECT_EQ(pulse->GetMaxAlpha(), 1.0f);
    EXPECT_EQ(pulse->GetMinAlpha(), 0.0f);
    EXPECT_EQ(pulse->GetRiseTime(), 0.001f);
    EXPECT_EQ(pulse->GetFallTime(), 0.001f);
    EXPECT_TRUE(pulse->GetLoop());
    EXPECT_TRUE(pulse->GetRising());
    EXPECT_TRUE(pulse->IsRunning());
    EXPECT_EQ(mWidget->GetCommandManager().GetCommands().size(), commands);
}

TEST_F(GameWidgetTest, AnImageIsStretchedAlongItsSegment)
{
    Image* cells = mApp.GetImage(kCellsImage);
    // The image is 100 pixels wide with two cells. The stretch has to be reckoned from one
    // 50-pixel cell: a segment of 100 then needs a scale of 2, not 1.
    ASSERT_EQ(cells->GetCelWidth(), 50);
    struct Case {
        const char* name;
        LumeVector2 from;
        LumeVector2 to;
    };
    // 100 / sqrt(2) is about 70.7, so the slanted segment is 100 long like the two others.
    const float d = 100.0f / std::sqrt(2.0f);
    const Case cases[] = {{"level", {10, 20}, {110, 20}},
                          {"90 degrees", {10, 20}, {10, 120}},
                          {"225 degrees", {10, 20}, {10 - d, 20 - d}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<Clip> clip = mWidget->AddImage(cells, c.from, c.to);
        ASSERT_EQ(clip->GetChildCount(), 1);
        const std::shared_ptr<TTransform> inner = clip->GetChild(0)->GetTransform();
        const LumeTransform2D world = inner->GetWorldTransform();
        const LumeVector2 centre = world.TransformPoint(LumeVector2(0, 0));
        EXPECT_NEAR(centre.x, (c.from.x + c.to.x) / 2, 1e-3f);
        EXPECT_NEAR(centre.y, (c.from.y + c.to.y) / 2, 1e-3f);
        // The image's left and right edge centres, drawn.
        const LumeVector2 left = world.TransformPoint(LumeVector2(-25, 0));
        const LumeVector2 right = world.TransformPoint(LumeVector2(25, 0));
        // The edge centres are taken 25 to each side of the middle, half a cell. Checking that the
        // right one lands on the segment's end fixes the direction too; an image turned by 180
        // degrees would pass on length and centre alone.
        EXPECT_NEAR(std::hypot(right.x - left.x, right.y - left.y), 100.0f, 1e-3f);
        EXPECT_NEAR(right.x, c.to.x, 1e-3f);
        EXPECT_NEAR(right.y, c.to.y, 1e-3f);
        EXPECT_NEAR(inner->GetScale().x, 2.0f, 1e-4f);
        // The height grows by the same factor as the length, so the image keeps its proportions.
        EXPECT_NEAR(inner->GetScale().y, 2.0f, 1e-4f);
    }
}

TEST_F(GameWidgetTest, AFaderFadeReachesItsTargetAndOutlivesItsFader)
{
    auto fader = std::make_shared<TFader>();
    fader->SetAlpha(0.2f);
    // From 0.2 to 1 in two seconds: halfway, after one second, the alpha is 0.6.
    QueueFaderFadeCommand(fader, mWidget->GetCommandManager(), 1.0f, 2.0f, 0.0f);
    Pass(*mWidget, 0.5f, 2);
    EXPECT_NEAR(fader->GetAlpha(), 0.6f, 1e-4f);
    Pass(*mWidget, 0.5f, 2);
    EXPECT_NEAR(fader->GetAlpha(), 1.0f, 1e-4f);

    auto doomed = std::make_shared<TFader>();
    const std::shared_ptr<TCommand> orphan = QueueFaderFadeCommand(doomed, mWidget->GetCommandManager(), 1, 2, 0);
    Pass(*mWidget, 0.5f);
    // The test gives up its fader a quarter of the way through the fade. The command must still
    // run to its end and report itself finished.
    doomed.reset();
    Pass(*mWidget, 0.5f, 4);
    EXPECT_TRUE(orphan->IsFinished());

    auto instant = std::make_shared<TFader>();
    // With no duration the value jumps once the delay is over: nothing has changed at 0.2 s, and
    // at 0.4 s it is already 0.8.
    QueueFaderFadeCommand(instant, mWidget->GetCommandManager(), 0.8f, 0.0f, 0.3f);
    Pass(*mWidget, 0.2f);
    EXPECT_EQ(instant->GetAlpha(), 0.0f);
    Pass(*mWidget, 0.2f);
    EXPECT_NEAR(instant->GetAlpha(), 0.8f, 1e-4f);
}

// --- Particles ---------------------------------------------------------------------

TEST_F(GameWidgetTest, ParticlesSpawnFromTheManifestUpToTheManagersLimit)
{
    const auto& manager = mWidget->GetParticleManager();
    // An unknown effect id gives null from both calls and leaves nothing behind in the manager.
    EXPECT_EQ(mWidget->SpawnParticles("PARTICLE_NONE", 1, 2, true), nullptr);
    EXPECT_EQ(mWidget->CreateParticleSystem("PARTICLE_NONE", 1, 2), nullptr);
    EXPECT_EQ(manager->GetCount(), 0);
    for (int i = 0; i < Pfx::kMaxManagedSystems; ++i)
        ASSERT_NE(mWidget->SpawnParticles(kTestParticles, 1, 2, true), nullptr) << i;
    // One system more than the manager holds is refused with null, and the count stays at the
    // limit.
    EXPECT_EQ(mWidget->SpawnParticles(kTestParticles, 1, 2, true), nullptr);
    EXPECT_EQ(manager->GetCount(), Pfx::kMaxManagedSystems);
    mWidget->Reset();
    EXPECT_EQ(manager->GetCount(), 0);
}

TEST_F(GameWidgetTest, ASystemDrawnElsewhereIsUpdatedButNotRenderedByTheManager)
{
    // Draws the manager's particles onto a black 64 x 64 picture and counts the pixels that
    // changed. The test effect is white, so a rendered particle stands out.
    const auto renderedPixels = [&] {
        MemoryImage picture;
        picture.Create(64, 64);
        std::fill_n(picture.GetBits(), 64 * 64, 0xFF000000u);
        picture.BitsChanged();
        Graphics g(&picture);
        mWidget->DrawParticles(&g);
        return int(std::count_if(picture.GetBits(), picture.GetBits() + 64 * 64,
                                 [](uint32_t pixel) { return pixel != 0xFF000000u; }));
    };
    const std::shared_ptr<Pfx::pfxParticleSystem> elsewhere = mWidget->SpawnParticles(kTestParticles, 32, 32, false);
    ASSERT_NE(elsewhere, nullptr);
    Pass(*mWidget, 0.1f, 3);
    // The particles are there, so the empty picture below comes from the drawing being left out
    // and not from a system that was never updated.
    EXPECT_GT(elsewhere->GetParticleCount(), 0);
    EXPECT_EQ(renderedPixels(), 0);

    // The counterpart at the same place, now drawn by the manager. It proves that the picture
    // would have shown the first system too.
    mWidget->SpawnParticles(kTestParticles, 32, 32, true);
    Pass(*mWidget, 0.1f, 3);
    EXPECT_GT(renderedPixels(), 0);
}

TEST_F(GameWidgetTest, ACreatedSystemFiresAtItsPointOutsideTheManager)
{
    const std::shared_ptr<Pfx::pfxParticleSystem> system = mWidget->CreateParticleSystem(kTestParticles, 30, 40);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(mWidget->GetParticleManager()->GetCount(), 0);
    EXPECT_FALSE(mWidget->GetParticleManager()->Contains(system.get()));
    float x = 0;
    float y = 0;
    system->GetPosition(x, y);
    EXPECT_EQ(x, 30.0f);
    EXPECT_EQ(y, 40.0f);
    // The manager does not know this system, so the test updates it directly. At 20 particles per
    // second, 0.1 s is enough for some to appear.
    system->Update(0.1f);
    EXPECT_GT(system->GetParticleCount(), 0) << "started";
}

TEST_F(GameWidgetTest, DelayedParticlesSpawnAfterTheirDelay)
{
    mWidget->SpawnParticlesDelayed(kTestParticles, 3, 4, true, 0.3f);
    // The passes end at 0.1, 0.2 and 0.4 s. The delay of 0.3 s is first reached in the last one,
    // and until then the manager holds no system.
    Pass(*mWidget, 0.1f, 2);
    EXPECT_EQ(mWidget->GetParticleManager()->GetCount(), 0);
    Pass(*mWidget, 0.2f);
    ASSERT_EQ(mWidget->GetParticleManager()->GetCount(), 1);
    float x = 0;
    float y = 0;
    mWidget->GetParticleManager()->GetSystem(0)->GetPosition(x, y);
    EXPECT_EQ(x, 3.0f);
    EXPECT_EQ(y, 4.0f);
}

// --- Screen fader -------------------------------------------------------------------

struct FaderCase {
    const char* name;
    bool fadeImage;
    // The fader's alpha when FadeScreen is called. fadeTime is the value the call should return,
    // and the last two fields are the alphas after 40 and 80 steps.
    float cover;
    float fadeTime;
    float alphaAt04;
    float alphaAt08;
};

class ScreenFaderTest : public GameTest, public ::testing::WithParamInterface<FaderCase> {};

TEST_P(ScreenFaderTest, FadeScreenCoversThenUncovers)
{
    const FaderCase& c = GetParam();
    // Made in the test body and not in the fixture, because the case decides whether there is a
    // fade image.
    const std::shared_ptr<TestWidget> widget = AddTestWidget(c.fadeImage);
    const std::shared_ptr<TWidgetFader> fader = widget->GetScreenFader();
    if (!c.fadeImage) {
        EXPECT_EQ(fader, nullptr);
        EXPECT_EQ(widget->FadeScreen(), 0.0f);
        // The time to reveal is reported even without a fader, so a caller that waits for it
        // behaves the same either way. The remaining calls must queue nothing.
        EXPECT_EQ(widget->RevealScreen(), 0.4f);
        widget->HideFader();
        widget->ApplyFader();
        EXPECT_TRUE(widget->GetCommandManager().GetCommands().empty());
        return;
    }
    ASSERT_NE(fader, nullptr);
    EXPECT_EQ(fader->GetAlpha(), 1.0f) << "every screen arrives covered";
    EXPECT_TRUE(fader->mDisabled);
    EXPECT_EQ(fader->GetRect(), TRect<int>(0, 0, 1024, 768));
    // Names the fader's own width explicitly, apart from the widget rectangle checked above: the
    // drawn cover has to be as large as the area that takes the clicks.
    EXPECT_EQ(fader->TFader::GetWidth(), 1024);
    fader->SetAlpha(c.cover);
    // From an alpha of 0.3 the cover first closes in 0.4 s, reaching 1 at step 40, and opens again
    // by step 80. From 1 the closing is skipped and the cover is already open at step 40.
    EXPECT_FLOAT_EQ(widget->FadeScreen(), c.fadeTime);
    EXPECT_TRUE(fader->mVisible);
    EXPECT_FALSE(fader->mDisabled);
    // Widgets are drawn in list order, so the last one lies over the rest.
    EXPECT_EQ(mApp.mpWidgetManager->mWidgets.back(), fader.get()) << "front-most";
    mApp.Step(40);
    EXPECT_NEAR(fader->GetAlpha(), c.alphaAt04, 1e-3f);
    mApp.Step(40);
    EXPECT_NEAR(fader->GetAlpha(), c.alphaAt08, 1e-3f);
    // The uncovering may end a step after its alpha reaches 0, and it is this end that hides and
    // disables the fader.
    mApp.Step(1);
    EXPECT_TRUE(fader->mDisabled);
    EXPECT_FALSE(fader->mVisible);
}

// The name of each case becomes part of the test's name, where GoogleTest accepts letters and
// digits, so the names have no spaces.
INSTANTIATE_TEST_SUITE_P(Covers, ScreenFaderTest,
                         ::testing::Values(FaderCase{"Covered", true, 1.0f, 0.0f, 0.0f, 0.0f},
                                           FaderCase{"HalfCovered", true, 0.3f, 0.4f, 1.0f, 0.0f},
                                           FaderCase{"NoFadeImage", false, 0, 0, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameWidgetTest, AFadingCoverTakesTheClicksOfTheWidgetsBelow)
{
    // The button takes the image's size and sits at the origin, so its area is 40 x 20 and the
    // clicks at (10, 10) fall inside it.
    const std::shared_ptr<ButtonWidget> button =
        mWidget->CreateButton(nullptr, L"OK", mApp.GetImage(kButtonImage), 7);
    mApp.Click(10, 10);
    EXPECT_EQ(mWidget->mDepressed, std::vector<int>{7}) << "the cover a screen arrives with is disabled";
    mWidget->mDepressed.clear();

    mWidget->FadeScreen();
    // Five steps are 0.05 s, so the cover is still opening and enabled. The later 40 steps bring
    // the total to 0.45 s, past the 0.4 s it needs.
    mApp.Step(5);
    mApp.Click(10, 10);
    EXPECT_TRUE(mWidget->mDepressed.empty());
    mApp.Step(40);
    mApp.Click(10, 10);
    EXPECT_EQ(mWidget->mDepressed, std::vector<int>{7}) << "uncovered";
}

TEST_F(GameWidgetTest, AFadeImageSetAfterTheWidgetIsAddedWaitsForTheNextAdd)
{
    const std::shared_ptr<TestWidget> late = AddTestWidget(false);
    // The fader is made when the widget is added to the manager, so an image set afterwards has no
    // effect until the widget is taken out and added again.
    late->SetImage(mApp.GetImage(kBlackImage));
    EXPECT_EQ(late->GetScreenFader(), nullptr);
    EXPECT_EQ(late->FadeScreen(), 0.0f);
    mApp.mpWidgetManager->RemoveWidget(late.get());
    mApp.mpWidgetManager->AddWidget(late.get());
    ASSERT_NE(late->GetScreenFader(), nullptr);
    EXPECT_TRUE(mApp.mpWidgetManager->HasWidget(late->GetScreenFader().get()));
    mApp.mpWidgetManager->RemoveWidget(late.get());
    EXPECT_FALSE(mApp.mpWidgetManager->HasWidget(late->GetScreenFader().get())) << "it leaves with the screen";
}

// Arriving again without having left (added to the manager a second time): the
// new fader replaces the old one in the tree, even while a queued uncover still
// holds the old one, and the new one leaves with the screen.
TEST_F(GameWidgetTest, ASecondArrivalReplacesTheScreenFader)
{
    // Holding the old fader here keeps its address from being reused, so the comparison with the
    // new one means something.
    const std::shared_ptr<TWidgetFader> first = mWidget->GetScreenFader();
    ASSERT_NE(first, nullptr);
    mWidget->RevealScreen();
    // Called directly to stand for a second arrival without a removal in between. The uncovering
    // queued just above still refers to the first fader.
    mWidget->AddedToManager(mApp.mpWidgetManager.get());
    const std::shared_ptr<TWidgetFader> second = mWidget->GetScreenFader();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_FALSE(mApp.mpWidgetManager->HasWidget(first.get())) << "one fader per screen";
    EXPECT_TRUE(mApp.mpWidgetManager->HasWidget(second.get()));
    // 0.6 s outlasts the 0.4 s uncovering, so the command queued for the old fader has run out
    // before the screen is removed.
    mApp.Step(60);
    mApp.mpWidgetManager->RemoveWidget(mWidget.get());
    EXPECT_FALSE(mApp.mpWidgetManager->HasWidget(second.get())) << "it leaves with the screen";
    EXPECT_FALSE(mApp.mpWidgetManager->HasWidget(first.get()));
}

// --- Buttons and keys ----------------------------------------------------------------

TEST_F(GameWidgetTest, AButtonIsMadeForTheWidgetAndLeavesWithIt)
{
    Font* font = mApp.mpResourceManager->GetFont(kTestFont);
    ASSERT_NE(font, nullptr);
    // The font is set before the button is made, because the button copies the widget's font at
    // that moment.
    mWidget->SetFont(font);
    Image* image = mApp.GetImage(kButtonImage);
    const std::shared_ptr<ButtonWidget> button = mWidget->CreateButton(nullptr, L"OK", image, 7);
    EXPECT_TRUE(mApp.mpWidgetManager->HasWidget(button.get()));
    EXPECT_EQ(button->mId, 7);
    EXPECT_EQ(button->mButtonListener, mWidget.get());
    EXPECT_EQ(button->GetRect(), TRect<int>(0, 0, 40, 20));
    EXPECT_EQ(button->mHitRect, TRect<int>(0, 0, 40, 20));
    EXPECT_EQ(button->mNormalImage, image);
    EXPECT_EQ(button->mLabel, L"OK");
    EXPECT_TRUE(button->mShowHandCursor);
    ASSERT_NE(button->mFont, nullptr);
    EXPECT_NE(button->mFont.get(), font) << "its own copy";

    // The test never removes the button itself: taking the screen out of the manager has to take
    // it along.
    mApp.mpWidgetManager->RemoveWidget(mWidget.get());
    EXPECT_FALSE(mApp.mpWidgetManager->HasWidget(button.get()));
}

TEST_F(GameWidgetTest, TheReservedIdsRunTheScreenProtocol)
{
    // Start records the flag as it stands inside the call, so the recorded value is true while the
    // check afterwards finds it cleared. Id 10002 does the same with Leave and the closing flag.
    mWidget->ButtonDepress(10001, 0);
    EXPECT_EQ(mWidget->mStarts, std::vector<bool>{true});
    EXPECT_FALSE(mWidget->IsStarting());
    mWidget->ButtonDepress(10002, 0);
    EXPECT_EQ(mWidget->mLeaves, std::vector<bool>{true});
    EXPECT_FALSE(mWidget->IsClosing());
    mWidget->ButtonDepress(10003, 0);
    EXPECT_EQ(mWidget->mEscapes, 1);
    // Neither the next id after the reserved ones nor an ordinary button id may start, leave or
    // escape the screen.
    mWidget->ButtonDepress(10004, 0);
    mWidget->ButtonDepress(7, 0);
    EXPECT_EQ(mWidget->mStarts.size(), 1u);
    EXPECT_EQ(mWidget->mLeaves.size(), 1u);
    EXPECT_EQ(mWidget->mEscapes, 1);
}

TEST_F(GameWidgetTest, EscapeReachesOnEscapeAndTabChangesNothing)
{
    TestWidget other(&mApp);
    mApp.mpWidgetManager->AddWidget(&other);
    // Gives Tab somewhere to go, so the focus staying where it is shows that the key is ignored.
    mWidget->mTabNext = &other;
    mApp.mpWidgetManager->SetFocus(mWidget.get());
    // 27 is the key code of Escape and 9 that of Tab.
    mApp.Key(27);
    EXPECT_EQ(mWidget->mEscapes, 1);
    mApp.Key(9);
    EXPECT_EQ(mApp.mpWidgetManager->mFocusWidget, mWidget.get());
    EXPECT_EQ(mWidget->mEscapes, 1);
    // The second widget lives on the test's stack, so it has to leave the manager before it goes
    // out of scope.
    mApp.mpWidgetManager->RemoveWidget(&other);
}

// --- Saved state ----------------------------------------------------------------------

Bytes SaveState(const TGameBaseWidget& widget)
{
    Bytes bytes;
    // A failed save adds a failure but does not stop the test, so the caller may get an incomplete
    // buffer back.
    EXPECT_TRUE(SaveToBytes(bytes, "widget", [&](BinaryOArchive& ar) { widget.SaveWidgetState(ar); }));
    return bytes;
}

bool LoadState(const Bytes& bytes, TGameBaseWidget& widget)
{
    const bool loaded = LoadFromBytes(bytes, "widget.sav", [&](BinaryIArchive& ar) { widget.LoadWidgetState(ar); });
    // Pointers still waiting to be resolved are dropped whether the load succeeded or not, so that
    // one load cannot affect the next.
    ClearPendingFixups();
    return loaded;
}

TEST_F(GameWidgetTest, TheWidgetStateRoundTripsInItsOrder)
{
    auto t = std::make_shared<TTransform>();
    const std::shared_ptr<TCommand> move = mWidget->MoveTransform(t, 50, 0, 2, 0, true);
    const std::shared_ptr<TCommand> turn = mWidget->RotateTransform(nullptr, 10, 5, 0, true);
    // One pass of a second brings the move halfway, to x = 50, with a second left to run after
    // loading.
    Pass(*mWidget, 1.0f);
    // The removed command stays in the list until a later pass, so the saved state holds two
    // commands and one pending removal.
    mWidget->GetCommandManager().Remove(turn);
    mWidget->SetPaused(true);
    const Bytes bytes = SaveState(*mWidget);
    EXPECT_FALSE(mWidget->GetCommandManager().IsUpdating());

    Bytes empty;
    // Saving nothing under the same tag gives the length of what comes before the state, and so
    // the position of its first byte.
    ASSERT_TRUE(SaveToBytes(empty, "widget", [](BinaryOArchive&) {}));
    ASSERT_GT(bytes.size(), empty.size() + 3);
    EXPECT_EQ(bytes[empty.size()], 1) << "paused";
    EXPECT_EQ(bytes[empty.size() + 1], 0) << "starting";
    EXPECT_EQ(bytes[empty.size() + 2], 0) << "closing";

    TestWidget loaded(&mApp);
    ASSERT_TRUE(LoadState(bytes, loaded));
    EXPECT_TRUE(loaded.IsPaused());
    EXPECT_FALSE(loaded.IsStarting());
    EXPECT_FALSE(loaded.IsClosing());
    const TCommandManager& manager = loaded.GetCommandManager();
    EXPECT_FALSE(manager.IsUpdating());
    ASSERT_EQ(manager.GetCommands().size(), 2u);
    ASSERT_EQ(manager.GetPendingRemovals().size(), 1u);
    // The removal list must point at the loaded command itself. A separate copy would match
    // nothing, and the command would go on running.
    EXPECT_EQ(manager.GetPendingRemovals()[0], manager.GetCommands()[1]) << "one object";
    const std::shared_ptr<cMoveControler> controller =
        ControllerOf(manager.GetCommands()[0], &cMoveControler::mUpdate);
    ASSERT_NE(controller, nullptr);
    ASSERT_NE(controller->transform, nullptr);
    EXPECT_NEAR(controller->transform->GetPosition().x, 50.0f, 1e-3f);
    loaded.SetPaused(false);
    // 1.5 s covers the remaining second of the move, which adds the missing 50 units. By the end
    // both commands are gone, one finished and one removed.
    Pass(loaded, 0.5f, 3);
    EXPECT_NEAR(controller->transform->GetPosition().x, 100.0f, 1e-3f);
    EXPECT_TRUE(loaded.GetCommandManager().GetCommands().empty());
}

TEST_F(GameWidgetTest, TheClosingFlagIsSavedThirdAndTheStartingFlagSecond)
{
    Bytes empty;
    ASSERT_TRUE(SaveToBytes(empty, "widget", [](BinaryOArchive&) {}));
    Bytes duringLeave;
    Bytes duringStart;
    // The flags are set just while Leave and Start run, so the state has to be saved from inside
    // those calls to catch them.
    mWidget->mOnLeave = [&] { duringLeave = SaveState(*mWidget); };
    mWidget->mOnStart = [&] { duringStart = SaveState(*mWidget); };
    mWidget->Close();
    mWidget->RunStart();
    ASSERT_GT(duringLeave.size(), empty.size() + 3);
    ASSERT_GT(duringStart.size(), empty.size() + 3);
    // The bytes follow the order paused, starting, closing, so offset 1 is the starting flag and
    // offset 2 the closing flag.
    EXPECT_EQ(duringLeave[empty.size() + 1], 0);
    EXPECT_EQ(duringLeave[empty.size() + 2], 1);
    EXPECT_EQ(duringStart[empty.size() + 1], 1);
    EXPECT_EQ(duringStart[empty.size() + 2], 0);

    TestWidget loaded(&mApp);
    ASSERT_TRUE(LoadState(duringLeave, loaded));
    EXPECT_TRUE(loaded.IsClosing());
}

TEST_F(GameWidgetTest, ATruncatedStateFailsWithOneLogLineAndLeavesTheWidgetAlone)
{
    mWidget->MoveTransform(std::make_shared<TTransform>(), 50, 0, 2, 0, true);
    const std::shared_ptr<TCommand> turn = mWidget->RotateTransform(nullptr, 10, 5, 0, true);
    mWidget->GetCommandManager().Remove(turn);
    // The saved state is paused and has a pending removal, while the live widget has neither. A
    // load that applied part of its data would therefore show.
    mWidget->SetPaused(true);
    const Bytes bytes = SaveState(*mWidget);

    TestWidget live(&mApp);
    // A marker that must still be the same object after each failed load.
    const std::shared_ptr<TCommand> kept = live.QueueDelayedCall([] {}, 1.0f);
    // Tries each length from zero to one byte short of the whole, so the cut falls in every part
    // of the data once.
    for (size_t size = 0; size < bytes.size(); ++size) {
        // Made anew for each length, so the count covers the messages of one load.
        CapturedLog log;
        const Bytes cut(bytes.begin(), bytes.begin() + std::ptrdiff_t(size));
        EXPECT_FALSE(LoadState(cut, live)) << size;
        EXPECT_EQ(log.Lines().size(), 1u) << size;
        EXPECT_FALSE(live.IsPaused());
        ASSERT_EQ(live.GetCommandManager().GetCommands().size(), 1u);
        EXPECT_EQ(live.GetCommandManager().GetCommands()[0], kept);
        EXPECT_TRUE(live.GetCommandManager().GetPendingRemovals().empty());
    }
}

// --- The harness's screen stack ---------------------------------------------------------

TEST_F(GameWidgetTest, TheScreenStackRecordsAndRunsItsLaterCallsAtTheNextStep)
{
    auto next = std::make_shared<TestWidget>(&mApp);
    next->SetImage(mApp.GetImage(kBlackImage));
    // Keeps the first screen in the manager, hidden and disabled, which is why it can simply be
    // shown again after the pop.
    mApp.PushScreen(next, false);
    EXPECT_TRUE(mApp.mpWidgetManager->HasWidget(next.get()));
    EXPECT_NE(next->GetScreenFader(), nullptr) << "added with its fader";
    EXPECT_FALSE(mWidget->mVisible);
    EXPECT_EQ(mApp.mpWidgetManager->mFocusWidget, next.get());

    mApp.PopScreenLater();
    // The request alone changes nothing; the screen leaves at the start of the next step.
    EXPECT_TRUE(mApp.mpWidgetManager->HasWidget(next.get()));
    mApp.Step();
    EXPECT_FALSE(mApp.mpWidgetManager->HasWidget(next.get()));
    // The test's own reference keeps the popped screen alive, so its fader can still be asked for.
    EXPECT_FALSE(mApp.mpWidgetManager->HasWidget(next->GetScreenFader().get()));
    EXPECT_TRUE(mWidget->mVisible);
    // The fixture's widget was put on the stack without PushScreen, so the log starts with the
    // second screen.
    EXPECT_EQ(mApp.mScreenLog, (std::vector<std::string>{"push keep", "pop later", "popped"}));
}

// --- Process-wide values ----------------------------------------------------------------

class RecordingHost : public GameHost {
public:
    // Overrides just the calls this test looks at; the others keep the answers of GameHost itself.
    void CloseTopScreenAndQuit() override { mCalls.push_back("quit"); }
    void AfterSplash() override { mCalls.push_back("after splash"); }
    bool UsesCustomCursors() const override { return true; }
    std::vector<std::string> mCalls;
};

TEST(GameProcessStateTest, TheHostAndTheNameCallbackAnswerEmptyUntilSetAndAreReset)
{
    // This test has no fixture, so it clears the process-wide values itself, here and again at the
    // end.
    ResetGameProcessState();
    // With no host set, calls are still accepted and the questions get empty answers: no notebook,
    // no custom cursors. Callers need not check for a host first.
    GetGameHost().CloseTopScreenAndQuit();
    GetGameHost().ChangeScreen(nullptr);
    EXPECT_EQ(GetGameHost().GetNotebookInfo(), nullptr);
    EXPECT_FALSE(GetGameHost().UsesCustomCursors());
    EXPECT_EQ(GetResourceNameById(3), "");

    RecordingHost host;
    SetGameHost(&host);
    SetResourceNameCallback([](int id) { return "IMAGE_" + std::to_string(id); });
    GetGameHost().CloseTopScreenAndQuit();
    GetGameHost().AfterSplash();
    EXPECT_TRUE(GetGameHost().UsesCustomCursors());
    EXPECT_EQ(host.mCalls, (std::vector<std::string>{"quit", "after splash"}));
    EXPECT_EQ(GetResourceNameById(3), "IMAGE_3");

    // The host is a local object, so its registration has to be cleared before the test returns.
    ResetGameProcessState();
    EXPECT_FALSE(GetGameHost().UsesCustomCursors());
    EXPECT_EQ(GetResourceNameById(3), "");
}

} // namespace
} // namespace Lume::Testing
