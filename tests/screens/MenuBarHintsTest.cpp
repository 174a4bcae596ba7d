// The bar's hint compass on the test location with the sample menu scene: a
// hint asked through the window, the 60 s recharge with its segments going
// dark (compass-*.png in the build tree), the saved recharge, the ready and
// recharging displays, the wheels, the hole particles and the question hints.
#include "MenuBarSampleFixture.h"

#include "clips/Clip.h"
#include "clips/ClipBase.h"
#include "clips/Scene.h"
#include "game/QuestionScreen.h"
#include "game/TakeUseHints.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "platform/PngWriter.h"
#include "registry/SavedState.h"
#include "support/CapturedLog.h"
#include "scene/Fader.h"
#include "scene/ParticleSystem.h"
#include "scene/TransModifiers.h"
#include "scene/Updatables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace Lume::Testing {
namespace {

// The faders are numbered from 1 in the scene and from 0 here: index 0 is Load.1 and index 7 is
// Load.8.
constexpr int kSegments = 8;
constexpr float kCompassX = 170.0f;
constexpr float kCompassY = 728.0f;

class MenuBarHintsTest : public MenuBarSampleTest {
protected:
    std::shared_ptr<TFaderInf> Segment(TMenuWidget& bar, int i)
    {
        return bar.GetScene()->GetObjectContentAs<TFaderInf>("_root.CompassIm.Load." + std::to_string(i + 1));
    }
    // The bar's faders advance when the bar is drawn: one draw after every tick.
    void DrawSegments(TMenuWidget& bar)
    {
        // Takes the place of a full draw in the long loops. A fader at rest is left alone, as
        // ticking is only wanted while one is rising or falling.
        for (int i = 0; i < kSegments; ++i)
            if (const std::shared_ptr<TFaderInf> segment = Segment(bar, i); segment->IsRunning())
                segment->Tick();
    }
    // Null both when the clip is missing and when its modifier is not a rotator, so a caller that
    // may meet either has to check before use.
    std::shared_ptr<TRotator> Wheel(TMenuWidget& bar, const char* name)
    {
        const std::shared_ptr<ClipBase> clip = bar.GetScene()->FindObject(name);
        return clip ? std::dynamic_pointer_cast<TRotator>(clip->GetModifier()) : nullptr;
    }
    std::shared_ptr<Pfx::pfxParticleSystem> Particles(TMenuWidget& bar, const char* name)
    {
        const auto controller = bar.GetScene()->GetObjectContentAs<TParticleControler>(name);
        return controller ? controller->GetParticleSystem() : nullptr;
    }
    // Counts over everything the location has recorded so far, so the tests expect running totals
    // and not the sounds of the last step.
    int Sounds(const std::string& name)
    {
        return int(std::count(mLocation->mSounds.begin(), mLocation->mSounds.end(), name));
    }
    // The compass pressed through the window.
    void ClickCompass()
    {
        // The pointer is moved and given a tick of its own before the click. The whole press
        // therefore costs two ticks, which the recharge counts below have to allow for.
        mApp.Move(int(kCompassX), int(kCompassY));
        mApp.Step(1);
        mApp.Click(int(kCompassX), int(kCompassY));
        mApp.Step(1);
    }
    // The recharge ticks run since the last hint.
    static int TicksRun()
    {
        // A hundred ticks make a second: with 40 s left, (60 - 40) * 100 gives 2000. Rounding
        // takes away the float error that many small subtractions leave, so the loops can compare
        // whole ticks.
        return int(
            std::lround((TMenuWidget::kHintRechargeSeconds - TMenuWidget::GetHintRecharge()) * 100.0f));
    }
    // The window with the bar over it, which is that tick's draw of the bar.
    void WritePicture(TMenuWidget& bar, const std::string& name)
    {
        // Starts from opaque black, draws the widgets and then the bar over them. Drawing the bar
        // also advances its faders, so a tick that writes a picture must not call DrawSegments as
        // well, or the segments would run a draw ahead.
        MemoryImage picture;
        picture.Create(1024, 768);
        std::fill_n(picture.GetBits(), 1024 * 768, 0xFF000000u);
        picture.BitsChanged();
        mApp.DrawWidgets(picture);
        Graphics g(&picture);
        bar.Draw(&g, LumeTransform2D());
        const std::string path = std::string(LUME_SCREENS_TEST_OUTPUT_DIR) + "/" + name;
        Platform::WritePng(path, picture.GetBits(), 1024, 768, Platform::PngAlpha::Keep);
        EXPECT_TRUE(std::filesystem::exists(path));
    }
};

TEST_F(MenuBarHintsTest, TheSampleSceneHoldsTheCompassParts)
{
    TMenuWidget& bar = PushLocationWithBar();
    const std::shared_ptr<Scene> scene = bar.GetScene();
    for (const char* path : {"_root.Compass.Glow", "_root.HintRefFader"})
        EXPECT_NE(scene->GetObjectContentAs<TFaderInf>(path), nullptr) << path;
    for (const char* path : {"_root.HintText", "_root.HoleParticles", "_root.HintParticleA",
                             "_root.HintParticleB", "_root.HoleParticles.1", "_root.HoleParticles.2"})
        EXPECT_NE(scene->FindObject(path), nullptr) << path;
    // The helpers loop over kSegments and dereference each fader, so the scene must hold exactly
    // that many children.
    EXPECT_EQ(scene->FindObject("_root.CompassIm.Load")->GetChildCount(), kSegments);
    for (int i = 0; i < kSegments; ++i) {
        SCOPED_TRACE(i);
        const std::shared_ptr<TFaderInf> segment = Segment(bar, i);
        ASSERT_NE(segment, nullptr);
        // A quarter of a second is 25 draws at one draw per tick. The recharge test depends on it
        // for the tick at which the first segment goes dark.
        EXPECT_FLOAT_EQ(segment->GetRiseTime(), 0.25f);
        EXPECT_FLOAT_EQ(segment->GetFallTime(), 0.25f);
        EXPECT_FLOAT_EQ(segment->GetMaxAlpha(), 1.0f);
        EXPECT_FALSE(segment->GetLoop());
    }
    for (const char* wheel : {"_root.Wheel1_1", "_root.Wheel1_2", "_root.Wheel3_1", "_root.Wheel3_2"})
        EXPECT_NE(Wheel(bar, wheel), nullptr) << wheel;
    for (const char* id : {"PARTICLE_COMMON_HINT_PICK", "PARTICLE_COMMON_HINT",
                           "PARTICLE_COMMON_HINT_ON_MINIGAME", "PARTICLE_COMMON_HINT_ON_INVENTORY"})
        EXPECT_NE(mLocation->CreateParticleSystem(id, 0.0f, 0.0f), nullptr) << id;
    EXPECT_GE(mApp.mpResourceManager->GetSound("SND_COMMON_HIGHLIGHT"), 0);
}

TEST_F(MenuBarHintsTest, AHintRechargesTheCompassForExactly6000Ticks)
{
    TMenuWidget& bar = PushLocationWithBar();
    mLocation->CloseTutorialBox();
    // The recharge is static, shared by every bar, so a value left by an earlier test would still
    // count. The reset makes the compass ready whatever ran before.
    bar.ResetHint();

    // Nothing to show: silent and still ready.
    ClickCompass();
    EXPECT_TRUE(bar.IsHintReady());
    EXPECT_EQ(Sounds("SND_COMMON_HINT"), 0);

    // From here a press has something to show, so the same click that was silent above now plays
    // the sound and starts the recharge.
    mLocation->AddClickHint(1, &mLocation->First(), "Lamp", 5);
    ClickCompass();
    ASSERT_FALSE(bar.IsHintReady());
    EXPECT_EQ(Sounds("SND_COMMON_HINT"), 1);
    const std::shared_ptr<TRotator> wheel = Wheel(bar, "_root.Wheel1_1");
    ASSERT_NE(wheel, nullptr);
    EXPECT_FLOAT_EQ(wheel->mfDamping, 0.25f);

    // Segment i goes dark on the first tick at which (8 - i) / 8 > r / 60 and
    // it is fully lit; a fresh recharge lit them all, rising over 25 draws.
    std::vector<int> darkAt(kSegments, 0);
    int ticks = TicksRun();
    // The tick that handled the click has already counted once against the recharge.
    ASSERT_EQ(ticks, 1);
    for (int i = 0; i < kSegments; ++i)
        EXPECT_TRUE(Segment(bar, i)->GetRising()) << i;
    // Each pass draws once and then ticks, the order in which the window would do it. It stops one
    // tick short of 6000 so that the last tick can be checked by itself.
    while (ticks < 5999) {
        // The names come from whole hundreds: ticks 1, 800, 3000 and 5900 give compass-0,
        // compass-8, compass-30 and compass-59.
        if (ticks == 1 || ticks == 800 || ticks == 3000 || ticks == 5900)
            WritePicture(bar, "compass-" + std::to_string(ticks / 100) + ".png");
        else
            DrawSegments(bar);
        // The press runs two ticks with a single draw, from 5000 to 5002. No fader is moving then:
        // the seventh segment started to fall at 4501 and the eighth waits until 5251.
        if (ticks == 5000) {
            // Clicks while recharging do nothing, not even a sound.
            ClickCompass();
            EXPECT_EQ(Sounds("SND_COMMON_HINT"), 1);
        } else {
            mApp.Step(1);
        }
        ticks = TicksRun();
        for (int i = 0; i < kSegments; ++i)
            if (darkAt[std::size_t(i)] == 0 && !Segment(bar, i)->GetRising())
                darkAt[std::size_t(i)] = ticks;
        ASSERT_FALSE(bar.IsHintReady()) << ticks;
    }
    // Segment 0 qualifies at once, as 1 > r / 60 from the first tick, but has to finish its 25
    // draws of rising, hence 26. Segment 1 needs r below 7/8 of 60, or 52.5 s: 7.5 s are 750
    // ticks, so 751. Segment 7 needs r below 7.5 s, which is first true at 5251.
    EXPECT_EQ(darkAt[0], 26);
    EXPECT_EQ(darkAt[1], 751);
    EXPECT_EQ(darkAt[7], 5251);
    EXPECT_FLOAT_EQ(TMenuWidget::GetHintRecharge(), 0.01f);
    mApp.Step(1);
    EXPECT_TRUE(bar.IsHintReady());
    // Compared exactly: the recharge must end on zero itself, with no small remainder from 6000
    // float steps.
    EXPECT_EQ(TMenuWidget::GetHintRecharge(), 0.0f);
}

TEST_F(MenuBarHintsTest, ASavedRechargeComesBackRecharging)
{
    TMenuWidget& bar = PushLocationWithBar();
    mLocation->CloseTutorialBox();
    bar.ResetHint();
    mLocation->AddClickHint(1, &mLocation->First(), "Lamp", 5);
    ClickCompass();
    ASSERT_FALSE(bar.IsHintReady());
    // Runs to a third of the recharge, 2000 ticks of 6000, which leaves 40 s and some segments on
    // each side of the limit.
    while (TicksRun() < 2000) {
        DrawSegments(bar);
        mApp.Step(1);
    }
    ASSERT_EQ(TMenuWidget::GetHintRecharge(), 40.0f);
    std::vector<std::uint8_t> saved;
    ASSERT_TRUE(SaveToBytes(saved, "menu", [&](BinaryOArchive& ar) { bar.SaveState(ar); }));

    // Wipes the shared recharge first, so that what is checked below can only have come from the
    // saved bytes.
    bar.ResetHint();
    ASSERT_TRUE(LoadFromBytes(saved, "menu", [&](BinaryIArchive& ar) { bar.LoadState(ar); }));
    mApp.Step(1);
    EXPECT_FALSE(bar.IsHintReady());
    // The load restored 40 s and the one tick since took off a hundredth.
    EXPECT_FLOAT_EQ(TMenuWidget::GetHintRecharge(), 39.99f);
    DrawSegments(bar);
    // With 39.99 s left, r / 60 is about 0.667. Segments 0 to 2 have limits of 1, 0.875 and 0.75,
    // all above it, so they come back dark at once without fading. Segment 3 has 0.625, below it,
    // so it and the later ones light up.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Segment(bar, i)->GetAlpha(), 0.0f) << i;
    for (int i = 3; i < kSegments; ++i) {
        EXPECT_TRUE(Segment(bar, i)->GetRising()) << i;
        EXPECT_GT(Segment(bar, i)->GetAlpha(), 0.0f) << i;
    }
}

TEST_F(MenuBarHintsTest, ReadyAndRechargingDisplays)
{
    TMenuWidget& bar = PushLocationWithBar();
    const std::shared_ptr<Scene> scene = bar.GetScene();
    // Lights every segment first, otherwise the check that the ready display darkens them could
    // pass without it doing anything.
    for (int i = 0; i < kSegments; ++i)
        Segment(bar, i)->SetAlpha(1.0f);
    bar.ShowCompassReady();
    EXPECT_TRUE(bar.IsHintReady());
    for (int i = 0; i < kSegments; ++i)
        EXPECT_EQ(Segment(bar, i)->GetAlpha(), 0.0f) << i;
    const std::shared_ptr<ClipBase> text = scene->FindObject("_root.HintText");
    // The text starts at a tenth of its size and grows. It is looked at part of the way after 10
    // ticks, and must rest at exactly full size after 30.
    EXPECT_NEAR(text->GetScale().x, 0.1f, 1e-6f);
    mApp.Step(10);
    EXPECT_GT(text->GetScale().x, 0.1f);
    mApp.Step(20);
    EXPECT_EQ(text->GetScale().x, 1.0f);
    EXPECT_EQ(text->GetScale().y, 1.0f);
    const std::shared_ptr<TFaderInf> glow = scene->GetObjectContentAs<TFaderInf>("_root.Compass.Glow");
    ASSERT_NE(glow, nullptr);
    EXPECT_TRUE(glow->GetLoop());
    EXPECT_TRUE(glow->GetRising());
    const auto waver = std::dynamic_pointer_cast<TWaver>(scene->FindObject("_root.Compass")->GetModifier());
    ASSERT_NE(waver, nullptr);
    EXPECT_EQ(waver->mfRotationAmplitude, 20.0f);
    EXPECT_EQ(waver->mfRotationSpeed, 0.5f);
    EXPECT_FALSE(Particles(bar, "_root.HintParticleA")->IsPaused());

    struct Case {
        float recharge;
        float speed;
    };
    // The speeds fit 200 * recharge / 60: 30 s gives 100 and 60 s gives 200. Zero would give
    // wheels that stand still, but it spins them at the full 200. The second wheel of the pair
    // turns the other way at the same speed.
    for (const Case c : {Case{30.0f, 100.0f}, Case{0.0f, 200.0f}, Case{60.0f, 200.0f}}) {
        TMenuWidget::SetHintRecharge(c.recharge);
        bar.ShowCompassRecharging();
        EXPECT_FALSE(bar.IsHintReady());
        EXPECT_FLOAT_EQ(Wheel(bar, "_root.Wheel1_1")->mfSpeed, c.speed) << c.recharge;
        EXPECT_FLOAT_EQ(Wheel(bar, "_root.Wheel1_2")->mfSpeed, -c.speed) << c.recharge;
        EXPECT_FLOAT_EQ(Wheel(bar, "_root.Wheel1_2")->mfDamping, 0.25f);
    }
    // The glow that was looping upward for the ready display has to be on its way down now.
    EXPECT_FALSE(glow->GetRising());
    EXPECT_FALSE(Particles(bar, "_root.HintParticleB")->IsPaused());
    // Group 3 is the pause menu's.
    bar.SpinWheels(3, 0.5f);
    EXPECT_FLOAT_EQ(Wheel(bar, "_root.Wheel3_1")->mfSpeed, 100.0f);
    EXPECT_FLOAT_EQ(Wheel(bar, "_root.Wheel3_2")->mfSpeed, -100.0f);
    // Puts the static recharge back to zero so that the last case's 60 s does not reach the next
    // test.
    TMenuWidget::SetHintRecharge(0.0f);
}

TEST_F(MenuBarHintsTest, ALocationHintSpinsTheWheelsWithoutARecharge)
{
    TMenuWidget& bar = PushLocationWithBar();
    mLocation->CloseTutorialBox();
    bar.ResetHint();
    // The click hint belongs to Second(), and the door leads there from First(). The press is
    // therefore answered with the way to go, which plays the sound but leaves the compass ready.
    mLocation->AddClickHint(1, &mLocation->Second(), "Gate", 1);
    mLocation->AddLocationHint(&mLocation->First(), "Door", &mLocation->Second());
    ClickCompass();
    EXPECT_TRUE(bar.IsHintReady());
    EXPECT_EQ(TMenuWidget::GetHintRecharge(), 0.0f);
    EXPECT_EQ(Sounds("SND_COMMON_HINT"), 1);
    // Spun at 200 and slowing down from there.
    EXPECT_GT(Wheel(bar, "_root.Wheel1_1")->mfSpeed, 190.0f);
    EXPECT_LE(Wheel(bar, "_root.Wheel1_1")->mfSpeed, 200.0f);
    EXPECT_LT(Wheel(bar, "_root.Wheel1_2")->mfSpeed, -190.0f);
}

TEST_F(MenuBarHintsTest, HoleParticlesAndTheirDelayedSound)
{
    TMenuWidget& bar = PushLocationWithBar();
    bar.ShowHoleParticles(400.0f, 300.0f, true);
    const std::shared_ptr<ClipBase> holes = bar.GetScene()->FindObject("_root.HoleParticles");
    EXPECT_EQ(holes->GetPosition().x, 400.0f);
    EXPECT_EQ(holes->GetPosition().y, 300.0f);
    for (const char* name : {"_root.HoleParticles.1", "_root.HoleParticles.2"})
        EXPECT_FALSE(Particles(bar, name)->IsPaused()) << name;
    // The sound waits about a tenth of a second: silent after 9 ticks, heard by 11. The gap leaves
    // the exact tick open.
    mApp.Step(9);
    EXPECT_EQ(Sounds("SND_COMMON_HIGHLIGHT"), 0);
    mApp.Step(2);
    EXPECT_EQ(Sounds("SND_COMMON_HIGHLIGHT"), 1);

    // Cancelled with the bar's tracked commands before it plays.
    bar.ShowHoleParticles(100.0f, 100.0f, true);
    // Five ticks are well inside the delay, so the sound is still pending when it is cancelled.
    // The 20 that follow are more than enough for it to have played, and the total must stay at 1.
    mApp.Step(5);
    bar.CancelTrackedCommands();
    mApp.Step(20);
    EXPECT_EQ(Sounds("SND_COMMON_HIGHLIGHT"), 1);

    bar.ShowHoleParticles(0.0f, 0.0f, false);
    for (const char* name : {"_root.HoleParticles.1", "_root.HoleParticles.2"})
        EXPECT_TRUE(Particles(bar, name)->IsPaused()) << name;
    // Hiding pauses the particles but ignores the position passed with it: the clip stays at 100
    // and does not jump to 0.
    EXPECT_EQ(holes->GetPosition().x, 100.0f);

    // The screen's reset cancels it too.
    bar.ShowHoleParticles(100.0f, 100.0f, true);
    mApp.Step(5);
    mLocation->Reset();
    mApp.Step(20);
    EXPECT_EQ(Sounds("SND_COMMON_HIGHLIGHT"), 1);
}

TEST_F(MenuBarHintsTest, QuestionHintsLoadOnceUnlessForcedAndAFailureKeepsThem)
{
    TMenuWidget& bar = PushLocationWithBar();
    const std::filesystem::path folder = mEnvironment.Path() / "questions";
    std::filesystem::create_directories(folder);
    // Writes a small scene with one clip and returns its path. The two files differ in name, and
    // the pages loaded from them are told apart by pointer.
    const auto write = [&](const char* name) {
        const std::filesystem::path path = folder / name;
        std::ofstream(path) << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<scene name=\"" << name
                            << "\">\n  <root>\n    <clip name=\"Page\"/>\n  </root>\n</scene>\n";
        return path.string();
    };
    const std::string first = write("first.xml");
    const std::string second = write("second.xml");
    ASSERT_NE(bar.GetQuestionScreen(), nullptr);

    bar.LoadQuestionHints(first, false, 0);
    // Holding the first page keeps it alive after it is replaced, so the new page cannot land at
    // the same address and the pointer comparison stays meaningful.
    const std::shared_ptr<Scene> page = bar.GetQuestionScreen()->GetPage(0);
    ASSERT_NE(page, nullptr);
    bar.LoadQuestionHints(second, false, 0);
    // Page 0 is already filled and the load is not forced, so the second file must leave the very
    // same object in place.
    EXPECT_EQ(bar.GetQuestionScreen()->GetPage(0), page);
    bar.LoadQuestionHints(second, true, 0);
    const std::shared_ptr<Scene> replaced = bar.GetQuestionScreen()->GetPage(0);
    ASSERT_NE(replaced, nullptr);
    EXPECT_NE(replaced, page);
    {
        // The capture covers only the load that is meant to fail and ends with the block.
        CapturedLog log;
        bar.LoadQuestionHints((folder / "missing.xml").string(), true, 0);
    }
    // Even a forced load must have its new scene before it gives up the old page.
    EXPECT_EQ(bar.GetQuestionScreen()->GetPage(0), replaced);
}

} // namespace
} // namespace Lume::Testing
