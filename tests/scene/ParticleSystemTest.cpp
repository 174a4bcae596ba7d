/*
 * Checks the particle code against worked numbers: its random generator, single systems, colour
 * conversion, the manager and the renderable that draws a system. A typical system test fills in a
 * description, starts the system, advances it with Step or Update and then reads counts, ages or
 * positions. The fixed step is 1/30 s, so a rate of 30 gives one particle per step. The quality
 * factor is shared by the whole process, so tests that change it put it back to 1.
 */
#include "scene/ParticleSystem.h"

#include "common/MersenneTwister.h"
#include "registry/SavedState.h"
#include "scene/ParticleRenderable.h"

#include <boost/serialization/shared_ptr.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>
#include <vector>

namespace Pfx {
namespace {

TEST(ParticleGeneratorTest, SeedOneGivesTheKnownSequence)
{
    SeedRandom(1);
    const float first = RandomFloat(0.0f, 1.0f);
    // The first number drawn from seed 1 is 41 on a scale of 0 to 65535, which gives about
    // 0.000626 in the range 0 to 1.
    EXPECT_EQ(first, static_cast<float>(41 * 1.5259021893143654e-05));
    const float second = RandomFloat(0.0f, 65536.0f);
    // The second number is 51235, above 32767, so all 16 upper bits of the seed take part. Scaled
    // to 65536 it is about 51235.78; neighbouring floats lie 1/256 apart there, which the
    // tolerance of 0.01 allows for.
    EXPECT_NEAR(second, 51235.0f * 65537.0f / 65536.0f, 0.01f);
    // Seeding again restarts the sequence, and after three draws the upper half of the seed holds
    // the third number.
    SeedRandom(1);
    RandomFloat(0, 1);
    RandomFloat(0, 1);
    RandomFloat(0, 1);
    EXPECT_EQ(GetRandomSeed() >> 16, 6334u);
    SeedRandom(0);
    EXPECT_NE(GetRandomSeed(), 0u);
}

// A second application in one process (a recorded run and its replay) draws
// its particles as a process of its own: once forgotten, the seed is taken
// again from the framework's generator by the next system made, and only by
// that one.
TEST(ParticleGeneratorTest, AForgottenSeedIsTakenAgainFromTheFrameworkGenerator)
{
    const pfxParticleSystem earlier; // the process's own seeding, whenever it was
    std::vector<uint32_t> seeds;
    for (int run = 0; run < 2; ++run) {
        Lume::SeedRandom(1234);
        // The framework's generator is seeded before the particle seed is forgotten, so the next
        // system takes the first number after 1234 in both rounds.
        ForgetRandomSeed();
        const pfxParticleSystem first;
        seeds.push_back(GetRandomSeed());
        // This draw moves the particle seed on. If the second system seeded again, the seed would
        // no longer equal the advanced value.
        RandomFloat(0.0f, 1.0f);
        const uint32_t advanced = GetRandomSeed();
        const pfxParticleSystem second;
        EXPECT_EQ(GetRandomSeed(), advanced);
    }
    EXPECT_EQ(seeds[0], seeds[1]);
    Lume::SeedRandom(1234);
    EXPECT_EQ(seeds[0], Lume::RandomNext());
}

TEST(ParticleGeneratorTest, FastReciprocalSqrt)
{
    // The expected values are those of the estimate, about 0.16 percent below the exact 0.5 and 1.
    // With a tolerance of 1e-6 an exact square root would fail here, as would a different
    // approximation.
    EXPECT_NEAR(FastReciprocalSqrt(4.0f), 0.49919868f, 1e-6f);
    EXPECT_NEAR(FastReciprocalSqrt(1.0f), 0.99839735f, 1e-6f);
}

// A system with a plain description, allocated, started at the origin.
pfxParticleSystem& Running(pfxParticleSystem& system, float rate, float lifeMin = 10.0f, float lifeMax = 10.0f)
{
    TPfxParticleSystemInfo& info = system.GetInfo();
    info.mfEmissionRate = rate;
    // A negative system life means no end, so the tests can step for as long as they like while
    // emission goes on.
    info.mfSystemLife = -1.0f;
    info.mfLifeMin = lifeMin;
    info.mfLifeMax = lifeMax;
    // Each channel runs from 1 to 0 over a particle's life, so its value can be read as one minus
    // the share of life used.
    info.mColors[0] = {1, 1, 1, 1};
    info.mColors[1] = {0, 0, 0, 0};
    system.StartAt(0, 0);
    return system;
}

TEST(ParticleSystemTest, FixedSteps)
{
    pfxParticleSystem system(true);
    Running(system, 0.0f);
    // One step of 1/30 s fits into 0.05 s and the remaining 1/60 s waits in the accumulator for
    // the next update.
    system.Update(0.05f);
    EXPECT_FLOAT_EQ(system.GetStepAccumulator(), 0.016666665f);
    pfxParticleSystem idle(true);
    Running(idle, 0.0f);
    // 0.02 s is shorter than a step, so no step runs and the whole time is kept.
    idle.Update(0.02f);
    EXPECT_FLOAT_EQ(idle.GetStepAccumulator(), 0.02f);
    EXPECT_EQ(idle.GetAge(), -1.0f);
}

TEST(ParticleSystemTest, EmissionCarriesTheRemainder)
{
    pfxParticleSystem system(true);
    Running(system, 10.0f);
    // Ten particles a second is a third of a particle per step. The fraction has to be kept
    // between steps, or a slow emitter would never emit.
    const int expected[] = {0, 0, 1};
    for (int step = 0; step < 3; ++step) {
        system.Step(kStepSeconds);
        EXPECT_EQ(system.GetParticleCount(), expected[step]) << "step " << step;
    }
}

TEST(ParticleSystemTest, OptionalSystemAtQualityZeroActsAsFifthQuality)
{
    SetQualityFactor(0.0f);
    pfxParticleSystem system(true);
    system.SetOptional(true);
    // At 30000 a second one step asks for 1000 particles, or 200 at a fifth of the rate, so the
    // 100 expected below is a ceiling on the count. The life of 10 s becomes 10 * 0.2 = 2 s,
    // longer than the five steps, so no particle dies meanwhile.
    Running(system, 30000.0f, 10.0f, 10.0f);
    EXPECT_FLOAT_EQ(system.GetQuality(), 0.2f);
    for (int step = 0; step < 5; ++step)
        system.Step(kStepSeconds);
    EXPECT_EQ(system.GetParticleCount(), 100);
    EXPECT_FLOAT_EQ(system.GetParticles()[0].life, 2.0f);
    SetQualityFactor(1.0f);
}

TEST(ParticleSystemTest, HugeAndNaNRatesStayInTheBuffer)
{
    pfxParticleSystem huge(true);
    // The number due in one step is far beyond the int range here, so it has to be limited before
    // it is used as a count. A NaN rate emits nothing.
    Running(huge, 1e30f);
    huge.Step(kStepSeconds);
    EXPECT_EQ(huge.GetParticleCount(), kMaxParticles);
    pfxParticleSystem nan(true);
    Running(nan, std::nanf(""));
    nan.Step(kStepSeconds);
    EXPECT_EQ(nan.GetParticleCount(), 0);
}

TEST(ParticleSystemTest, ColourSegments)
{
    // One expected segment for a particle of life 6: the number of colours, two key positions, the
    // time asked for, and the segment's index and start time.
    struct Case {
        int count;
        float pos0, pos1;
        float t;
        int segment;
        float start;
    };
    // With three colours the border lies at 0.5 * 6 = 3. With four, the first border is 6 / 3 = 2
    // and the second position counts within the remaining time: 2 + 0.5 * (6 - 2) = 4, not 3. With
    // two colours there is a single segment and the positions play no part.
    const Case cases[] = {
        {2, 0.33333334f, 0.5f, 5.9f, 0, 0.0f},  {3, 0.5f, 0.5f, 2.9f, 0, 0.0f},
        {3, 0.5f, 0.5f, 3.1f, 1, 3.0f},         {4, 1.0f / 3, 0.5f, 1.9f, 0, 0.0f},
        {4, 1.0f / 3, 0.5f, 2.1f, 1, 2.0f},     {4, 1.0f / 3, 0.5f, 4.1f, 2, 4.0f},
    };
    for (const Case& c : cases) {
        pfxParticleSystem system(false);
        system.GetInfo().miColorCount = c.count;
        system.GetInfo().mfColorKeyPos[0] = c.pos0;
        system.GetInfo().mfColorKeyPos[1] = c.pos1;
        // Starting from -1 shows that the start time is written for segment 0 as well.
        float start = -1.0f;
        EXPECT_EQ(system.ColorSegment(c.t, 6.0f, start), c.segment) << c.count << " at " << c.t;
        EXPECT_NEAR(start, c.start, 1e-5f);
    }
}

TEST(ParticleSystemTest, ParticlesFadeOverTheirLife)
{
    pfxParticleSystem system(true);
    Running(system, 30.0f, 1.0f, 1.0f);
    system.Step(kStepSeconds);
    // Stopping without killing keeps the one particle but adds no others, so slot 0 stays the
    // particle under test.
    system.Stop(false);
    ASSERT_EQ(system.GetParticleCount(), 1);
    for (int i = 0; i < 15; ++i)
        system.Step(kStepSeconds);
    const ParticleRecord& p = system.GetParticles()[0];
    // With a life of 1 s the age in seconds is also the share of life used, and the colours set by
    // Running fall from 1 to 0.
    EXPECT_NEAR(p.color.r, 1.0f - p.age, 1e-4f);
    EXPECT_NEAR(p.color.a, 1.0f - p.age, 1e-4f);
}

TEST(ParticleSystemTest, TwoDeathsInOneStep)
{
    pfxParticleSystem system(true);
    Running(system, 90.0f, 1.0f, 1.0f);
    system.Step(kStepSeconds);
    system.Stop(false);
    ASSERT_EQ(system.GetParticleCount(), 3);
    ParticleRecord* p = system.GetParticles();
    // Both outer particles have less life than one step lasts, so they die together with the
    // survivor between them. A removal that refills a slot must still examine the particle moved
    // into it.
    p[0].life = 0.02f;
    p[1].life = 5.0f;
    p[2].life = 0.02f;
    const float survivorAge = p[1].age;
    system.Step(kStepSeconds);
    ASSERT_EQ(system.GetParticleCount(), 1);
    EXPECT_EQ(p[0].life, 5.0f);
    // The survivor ends in slot 0 and has aged by exactly one step, neither skipped nor counted
    // twice. The pointer taken before the step is read again here, so the particles must stay in
    // the same buffer.
    EXPECT_FLOAT_EQ(p[0].age, survivorAge + kStepSeconds);
}

TEST(ParticleSystemTest, LifetimeAndInfinity)
{
    pfxParticleSystem endless(true);
    Running(endless, 0.0f);
    for (int i = 0; i < 10; ++i)
        endless.Step(kStepSeconds);
    EXPECT_EQ(endless.GetAge(), -1.0f);
    EXPECT_EQ(endless.GetDuration(), 3.4028235e38f);

    pfxParticleSystem timed(true);
    timed.GetInfo().mfSystemLife = 0.1f;
    timed.GetInfo().mfLifeMax = 2.0f;
    // The duration is the system's own 0.1 s plus the longest particle life of 2 s, since the last
    // particle may be born at the very end.
    EXPECT_FLOAT_EQ(timed.GetDuration(), 2.1f);
    timed.SetInfinite(true);
    timed.StartAt(0, 0);
    for (int i = 0; i < 5; ++i)
        timed.Step(kStepSeconds);
    // Five steps make about 0.167 s, past the life of 0.1 s. Being infinite does not prolong
    // emission; it keeps the system in its manager, as FinishedSystemsGoInfiniteOnesStay shows.
    EXPECT_TRUE(timed.IsEmissionStopped());
    EXPECT_FALSE(timed.CanEmit());
    EXPECT_GE(timed.GetAge(), 0.1f);
}

TEST(ParticleSystemTest, StopKillsOrLetsFade)
{
    pfxParticleSystem system(true);
    Running(system, 300.0f);
    system.Step(kStepSeconds);
    ASSERT_EQ(system.GetParticleCount(), 10);
    // A rate of 300 gave ten particles with 10 s to live, so the count can stay at ten through
    // another step. Stop(true) empties the system at once, without a step.
    system.Stop(false);
    system.Step(kStepSeconds);
    EXPECT_EQ(system.GetParticleCount(), 10);
    system.Stop(true);
    EXPECT_EQ(system.GetParticleCount(), 0);
}

TEST(ParticleSystemTest, PathOnceClearsMovingAfterOneSegment)
{
    pfxParticleSystem system(true);
    system.GetInfo().mPath = {{0, 0}, {100, 0}};
    system.GetInfo().mfPathTime = 0.2f;
    system.StartPath(0);
    EXPECT_TRUE(system.IsMovingOnPath());
    system.Step(kStepSeconds);
    float x = 0, y = 0;
    system.GetPosition(x, y);
    // One of the two segments takes half the path time, 0.1 s, so one step covers a third of 100
    // units. The position is a whole number, 33 and not 33.33.
    EXPECT_EQ(x, 33.0f);
    // Three more steps bring the time to 4/30 s, past the end of the segment.
    for (int i = 0; i < 3; ++i)
        system.Step(kStepSeconds);
    EXPECT_FALSE(system.IsMovingOnPath());
}

TEST(ParticleSystemTest, ScaleAndTintClamp)
{
    pfxParticleSystem system(false);
    system.SetScale(0.0f);
    EXPECT_EQ(system.GetScale(), 0.01f);
    system.SetScale(1000.0f);
    EXPECT_EQ(system.GetScale(), 100.0f);
    system.SetTint(2.0f, -1.0f, 0.5f, 1.0f);
    float r, g, b, a;
    system.GetTint(r, g, b, a);
    EXPECT_EQ(r, 1.0f);
    EXPECT_EQ(g, 0.0f);
    EXPECT_EQ(b, 0.5f);
}

TEST(ParticleSystemTest, MaskWinding)
{
    pfxParticleSystem system(false);
    // The first point is repeated to close the triangle. (8, 8) lies within its bounding box but
    // beyond the slanted side, where x + y = 10.
    system.GetInfo().mMask = {{0, 0}, {10, 0}, {0, 10}, {0, 0}};
    EXPECT_TRUE(system.IsInsideMask(2, 2));
    EXPECT_FALSE(system.IsInsideMask(8, 8));
    EXPECT_FALSE(system.IsInsideMask(-1, 2));
}

TEST(ParticleColorTest, ToARGBSaturates)
{
    // 0.5 * 255 is 127.5, which is cut to 127 and not rounded to 128.
    EXPECT_EQ((pfxColor{1, 0.5f, 0, 1}).ToARGB(), 0xFFFF7F00u);
    EXPECT_EQ((pfxColor{std::nanf(""), 0, 0, 0}).ToARGB(), 0u);
}

// Four conversions at once answer what SaturatingInt answers for each, in its own place: the
// edges of the int range and just inside them, infinities, NaN, fractions of either sign, each
// value in every place beside the others. A colour's bytes, out of range too, pack as the
// conversions one at a time would pack them.
TEST(ParticleColorTest, FourConversionsAtOnceMatchOneAtATime)
{
    // 2147483520 is the largest float that fits an int and 2147483648 the first that does not.
    // -2147483648 still fits, while -2147483904 is the next float below it.
    const float values[] = {0.0f,
                            -0.0f,
                            0.999f,
                            -0.999f,
                            254.9f,
                            255.0f,
                            -1.5f,
                            16777217.0f,
                            2147483520.0f,
                            2147483648.0f,
                            -2147483648.0f,
                            -2147483904.0f,
                            3e38f,
                            -3e38f,
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            std::nanf(""),
                            -std::nanf(""),
                            std::numeric_limits<float>::denorm_min()};
    constexpr size_t kCount = std::size(values);
    for (size_t first = 0; first < kCount; ++first) {
        // The offsets 0, 1, 5 and 11 differ within the 19 values, so over the whole loop each
        // value stands once in each place.
        const float four[4] = {values[first], values[(first + 1) % kCount], values[(first + 5) % kCount],
                               values[(first + 11) % kCount]};
        int out[4];
        SaturatingInts(four[0], four[1], four[2], four[3], out);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(out[k], SaturatingInt(four[k])) << "value " << four[k] << " in place " << k;
    }
    // Channels are added, not masked, so one out of range spills into its neighbour: a red of 1.2
    // is 306, which leaves 50 in the red byte and carries 1 into alpha. The unsigned arithmetic
    // makes negative channels wrap in a defined way.
    const auto oneAtATime = [](const pfxColor& c) {
        const auto channel = [](float value) { return static_cast<uint32_t>(SaturatingInt(value * 255.0f)); };
        return (channel(c.a) << 24) + (channel(c.r) << 16) + (channel(c.g) << 8) + channel(c.b);
    };
    const pfxColor colors[] = {
        {1, 0.5f, 0, 1},          {1.2f, -0.1f, 0.999f, 0.5f}, {2, 3, -4, 1.01f},
        {1e10f, -1e10f, 0, 1},    {std::nanf(""), 1, 0.25f, 0}, {0, 0, 0, std::numeric_limits<float>::infinity()},
        {0.0039f, 0.004f, 1, -1}, {0.1f, 0.2f, 0.3f, 0.4f},
    };
    for (const pfxColor& c : colors)
        EXPECT_EQ(c.ToARGB(), oneAtATime(c)) << c.r << "," << c.g << "," << c.b << "," << c.a;
}

TEST(ParticleManagerTest, HoldsAtMostOneHundred)
{
    pfxParticleManager manager;
    pfxParticleSystem prototype(true);
    // The prototype's life has no end, so the count changes only through the calls made here.
    prototype.GetInfo().mfSystemLife = -1.0f;
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(manager.SpawnSystem(&prototype, 0, 0));
    EXPECT_FALSE(manager.SpawnSystem(&prototype, 0, 0));
    EXPECT_EQ(manager.GetCount(), 100);
    manager.RemoveSystem(manager.GetSystem(3));
    EXPECT_EQ(manager.GetCount(), 99);
    manager.SetClearEnabled(false);
    manager.RemoveAll();
    EXPECT_EQ(manager.GetCount(), 99);
    manager.SetClearEnabled(true);
    manager.RemoveAll();
    EXPECT_EQ(manager.GetCount(), 0);
}

TEST(ParticleManagerTest, FinishedSystemsGoInfiniteOnesStay)
{
    pfxParticleManager manager;
    pfxParticleSystem prototype(true);
    prototype.GetInfo().mfSystemLife = 0.05f;
    auto finite = manager.SpawnSystem(&prototype, 0, 0);
    auto infinite = manager.SpawnSystem(&prototype, 0, 0);
    infinite->SetInfinite(true);
    manager.Update(0.1f);
    // The pointer is still held here, so its address stays valid for the lookup after the manager
    // has let the system go.
    EXPECT_FALSE(manager.Contains(finite.get()));
    EXPECT_TRUE(manager.Contains(infinite.get()));
}

TEST(ParticleManagerTest, QualityFollowsTheFrameRate)
{
    SetQualityFactor(1.0f);
    for (int i = 0; i < 9; ++i)
        MeasureFrame(0.0);
    // Nine frames of no time and one of 1000 ms make ten frames in a second. The quality falls by
    // 25 / 10 * 0.015 = 0.0375, to 0.9625.
    MeasureFrame(1000.0);
    EXPECT_FLOAT_EQ(GetQualityFactor(), static_cast<float>(1.0 - (25.0 / 10.0) * 0.014999999664723873));
    SetQualityFactor(0.5f);
    for (int i = 0; i < 2999; ++i)
        MeasureFrame(0.0);
    // 3000 frames in one second raise the quality from 0.5 up to its limit of 1.
    MeasureFrame(1000.0);
    EXPECT_EQ(GetQualityFactor(), 1.0f);
    // One frame in five seconds would be 0.2 a second, but the rate is reported as 1.
    MeasureFrame(5000.0);
    EXPECT_EQ(GetFrameRate(), 1.0f);
    SetQualityFactor(1.0f);
}

} // namespace
} // namespace Pfx


namespace Lume {
namespace {

TEST(ParticleRenderableTest, CloneIsNullAndTheSystemIsNotSaved)
{
    auto system = std::make_shared<Pfx::pfxParticleSystem>(true);
    const std::shared_ptr<TClipContent> renderable = std::make_shared<TParticleRenderable>(system);
    EXPECT_EQ(renderable->Clone(), nullptr);
    std::vector<std::uint8_t> bytes;
    // Writing through the base pointer makes the archive record the real class, which the cast
    // after loading depends on.
    ASSERT_TRUE(SaveToBytes(bytes, "particles", [&](BinaryOArchive& ar) { ar << renderable; }));
    std::shared_ptr<TClipContent> loaded;
    ASSERT_TRUE(LoadFromBytes(bytes, "particles.sav", [&](BinaryIArchive& ar) { ar >> loaded; }));
    auto* back = dynamic_cast<TParticleRenderable*>(loaded.get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetSystem(), nullptr);
    // A loaded renderable has no system, so drawing it must return without using the null
    // argument.
    back->Draw(nullptr, LumeTransform2D());
}

} // namespace
} // namespace Lume
