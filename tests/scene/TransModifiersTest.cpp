/*
 * Drives the waver, scaler and rotator by setting the global game clock and calling Update, then
 * reads back their fields and transform. A modifier takes its start time from the clock when it is
 * constructed, so a test that needs another start sets the clock first. Update works out the new
 * transform and GetTransform only hands it out. The last tests save modifiers to bytes and load
 * them again to see which state survives.
 */
#include "app/AppGlobals.h"
#include "registry/SavedState.h"
#include "scene/TransModifiers.h"

#include <boost/serialization/shared_ptr.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Lume {
namespace {

// Compares all nine elements with a tolerance, because the expected matrices come from separate
// sine and product calculations that may round differently.
void ExpectNearMatrix(const LumeMatrix3& actual, const LumeMatrix3& expected)
{
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            EXPECT_NEAR(actual.m[row][column], expected.m[row][column], 1e-4f) << row << "," << column;
}

LumeTransform2D Rotation(float degrees)
{
    LumeTransform2D rotation;
    rotation.RotateDegrees(degrees);
    return rotation;
}

// The clock is a global shared with other code, so it is put back to zero on both sides of each
// test. A modifier constructed without setting it starts at 0 s.
class TransModifiersTest : public ::testing::Test {
protected:
    void SetUp() override { gGameTimeSeconds = 0.0f; }
    void TearDown() override { gGameTimeSeconds = 0.0f; }
};

TEST_F(TransModifiersTest, AnUndampedWaverFollowsItsSineAndNeverFinishes)
{
    // Starting away from zero shows that the phase counts from construction and not from the
    // clock's origin: at 3.25 s the offset is 10 * sin(2 * 0.25), about 4.79.
    gGameTimeSeconds = 3.0f;
    TWaver waver;
    waver.mfAmplitudeX = 10.0f;
    waver.mfSpeedX = 2.0f;
    int finished = 0;
    waver.SetOnFinished([&] { ++finished; });
    for (const float t : {0.25f, 1.0f, 2.5f, 100.0f}) {
        gGameTimeSeconds = 3.0f + t;
        waver.Update();
        ExpectNearMatrix(waver.GetTransform(), MakeTranslationTransform(10.0f * std::sin(2.0f * t), 0.0f));
    }
    EXPECT_EQ(finished, 0);
}

// The damping works per update, not per second: each one multiplies the amplitude by 1 - 0.1 =
// 0.9. After 28 updates 10 * 0.9^28 is about 0.523; the 29th gives about 0.471, which is below the
// limit of 0.5, so the amplitude becomes exactly 0 and the waver finishes. The eleven updates
// after that must not report again.
TEST_F(TransModifiersTest, ADampedWaverDiesOnItsTwentyNinthUpdateAndReportsOnce)
{
    TWaver waver;
    waver.mfAmplitudeX = 10.0f;
    waver.mfSpeedX = 1.0f;
    waver.mfDampingX = 0.1f;
    int finishedAt = 0;
    int finished = 0;
    // Declared outside the loop so that the callback can note which update it was called from.
    int update = 0;
    waver.SetOnFinished([&] {
        ++finished;
        finishedAt = update;
    });
    for (update = 1; update <= 40; ++update) {
        gGameTimeSeconds = 0.01f * float(update);
        waver.Update();
        if (update < 29)
            EXPECT_NEAR(waver.mfAmplitudeX, 10.0f * std::pow(0.9f, float(update)), 1e-3f) << update;
        else
            EXPECT_EQ(waver.mfAmplitudeX, 0.0f) << update;
    }
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(finishedAt, 29);
    ExpectNearMatrix(waver.GetTransform(), LumeTransform2D());
}

TEST_F(TransModifiersTest, AWaverRotatesThenTranslates)
{
    TWaver waver;
    waver.mfAmplitudeX = 10.0f;
    waver.mfSpeedX = 1.0f;
    waver.mfAmplitudeY = 5.0f;
    waver.mfSpeedY = 3.0f;
    waver.mfRotationAmplitude = 30.0f;
    waver.mfRotationSpeed = 2.0f;
    gGameTimeSeconds = 0.5f;
    waver.Update();
    // The rotation stands on the left of the product, and swapping the factors would give a
    // different translation. At 0.5 s the angle is 30 * sin(1), about 25.2 degrees, and the offset
    // about (4.79, 4.99).
    const LumeMatrix3 expected =
        Rotation(30.0f * std::sin(1.0f)) * MakeTranslationTransform(10.0f * std::sin(0.5f), 5.0f * std::sin(1.5f));
    ExpectNearMatrix(waver.GetTransform(), expected);
}

TEST_F(TransModifiersTest, ADisabledWaverHoldsItsPhaseAtZero)
{
    TWaver waver;
    waver.mfAmplitudeX = 10.0f;
    waver.mfSpeedX = 2.0f;
    gGameTimeSeconds = 0.4f;
    waver.Update();
    const LumeTransform2D before = waver.GetTransform();
    waver.mbEnabled = false;
    // An update while disabled leaves the transform alone but moves the start time to now. After
    // enabling, the phase at 5.25 s is therefore 2 * (5.25 - 5.0) = 0.5, and the time spent
    // disabled does not count.
    gGameTimeSeconds = 5.0f;
    waver.Update();
    EXPECT_EQ(waver.GetTransform(), before) << "a disabled waver changes nothing";
    waver.mbEnabled = true;
    gGameTimeSeconds = 5.25f;
    waver.Update();
    ExpectNearMatrix(waver.GetTransform(), MakeTranslationTransform(10.0f * std::sin(0.5f), 0.0f));
}

TEST_F(TransModifiersTest, AWaverCloneKeepsTheCallback)
{
    TWaver waver;
    int calls = 0;
    // A waver with no amplitude set finishes on its first update, which makes the callback easy to
    // trigger. The clone calls the same function, and its finishing does not use up the original's
    // own report.
    waver.SetOnFinished([&] { ++calls; });
    const std::shared_ptr<TTransModifer> clone = waver.Clone();
    clone->Update();
    EXPECT_EQ(calls, 1);
    waver.Update();
    EXPECT_EQ(calls, 2);
}

TEST_F(TransModifiersTest, ScalerDampingAndRestart)
{
    TScaler scaler;
    scaler.mfAmplitudeX = 0.4f;
    scaler.mfSpeedX = 1.0f;
    scaler.mfDampingX = 0.01f;
    scaler.mfAmplitudeY = 2.0f;
    scaler.mfSpeedY = 1.0f;
    // X is damped to 0.4 * 0.99 = 0.396, under the limit of 0.5, and drops to 0, so its scale is
    // 1. Y has no damping and keeps its full amplitude: 1 + 2 * sin(0.5), about 1.96.
    gGameTimeSeconds = 0.5f;
    scaler.Update();
    EXPECT_EQ(scaler.mfAmplitudeX, 0.0f) << "below 0.5 with a damping: gone on the first update";
    ExpectNearMatrix(scaler.GetTransform(), MakeScaleTransform(1.0f, 1.0f + 2.0f * std::sin(0.5f)));

    // Restart clears the amplitudes and takes the current clock as the new start, but keeps the
    // speeds: the last check below still relies on the X speed of 1.
    scaler.Restart();
    EXPECT_EQ(scaler.mfAmplitudeY, 0.0f);
    gGameTimeSeconds = 0.9f;
    scaler.Update();
    EXPECT_EQ(scaler.GetTransform(), LumeTransform2D());
    scaler.mfAmplitudeX = 1.0f;
    // Without this the next update would damp the new amplitude to 0.99.
    scaler.mfDampingX = 0.0f;
    gGameTimeSeconds = 1.0f;
    scaler.Update();
    // Restarted at 0.5 s.
    ExpectNearMatrix(scaler.GetTransform(), MakeScaleTransform(1.0f + std::sin(0.5f), 1.0f));
}

// Runs the rotator in steps of 0.01 s and answers the time its damping switched off.
float RunRotator(TRotator& rotator, float seconds)
{
    // A negative time means the damping has not switched off yet. It is also the answer for a run
    // that never settles, which the caller's check for a positive time catches.
    float switchedOff = -1.0f;
    for (int step = 1; step <= int(seconds * 100.0f); ++step) {
        gGameTimeSeconds = 0.01f * float(step);
        rotator.Update();
        if (switchedOff < 0.0f && rotator.mfDamping == 0.0f)
            switchedOff = gGameTimeSeconds;
    }
    return switchedOff;
}

TEST_F(TransModifiersTest, RotatorSpeedLimits)
{
    struct Case {
        const char* name;
        float speed;
        float damping;
        float minSpeed;
        float maxSpeed;
        float settledSpeed;
    };
    // A positive damping shrinks the speed and a negative one lets it grow. In steps of 0.01 s the
    // factors are 0.995 and 1.02, so 90 falls to 10 after about 4.4 s and 10 grows to 50 after
    // about 0.8 s. Shrinking by a factor alone never reaches 0: after 20 s about 0.004 would be
    // left, so the second case needs the rotator to cut the speed to 0 itself.
    const Case cases[] = {
        {"slows to its minimum", 90.0f, 0.5f, 10.0f, 3.4028235e38f, 10.0f},
        {"a minimum of 0 stops it", 90.0f, 0.5f, 0.0f, 3.4028235e38f, 0.0f},
        {"the maximum caps a growing speed", 10.0f, -2.0f, 0.0f, 50.0f, 50.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gGameTimeSeconds = 0.0f;
        TRotator rotator;
        rotator.mfSpeed = c.speed;
        rotator.mfDamping = c.damping;
        rotator.mfMinSpeed = c.minSpeed;
        rotator.mfMaxSpeed = c.maxSpeed;
        const float settled = RunRotator(rotator, 20.0f);
        ASSERT_GT(settled, 0.0f) << "the damping switched itself off";
        EXPECT_EQ(rotator.mfSpeed, c.settledSpeed);
        const float angle = rotator.mfAngle;
        // With the damping off, a single step of one second must turn the angle by just the
        // settled speed in degrees.
        gGameTimeSeconds += 1.0f;
        rotator.Update();
        EXPECT_NEAR(rotator.mfAngle - angle, c.settledSpeed, 1e-2f) << "steady afterwards";
        ExpectNearMatrix(rotator.GetTransform(), Rotation(rotator.mfAngle));
    }
}

TEST_F(TransModifiersTest, RotatorSlowsBelowItsMinimumBeforeSettling)
{
    TRotator rotator;
    rotator.mfSpeed = 90.0f;
    rotator.mfDamping = 0.5f;
    rotator.mfMinSpeed = 10.0f;
    float lastDamped = 90.0f;
    // Stops at the update that switched the damping off, with lastDamped still holding the speed
    // from before it. The step limit keeps the loop from running forever if that never happens.
    for (int step = 1; rotator.mfDamping != 0.0f && step < 10000; ++step) {
        lastDamped = rotator.mfSpeed;
        gGameTimeSeconds = 0.01f * float(step);
        rotator.Update();
    }
    EXPECT_GE(lastDamped, 10.0f);
    // One more damped step must have taken the speed below the minimum, so it lies between 10 and
    // 10 / 0.995, about 10.05.
    EXPECT_LT(lastDamped * (1.0f - 0.5f * 0.01f), 10.0f) << "it switched when the speed fell below 10";
}

TEST_F(TransModifiersTest, ADisabledRotatorStandsStill)
{
    TRotator rotator;
    rotator.mfSpeed = 90.0f;
    rotator.mbEnabled = false;
    // The disabled update still moves the last time to 2 s. Only the half second after it counts,
    // 90 * 0.5 = 45 degrees; without that the rotator would jump by 225.
    gGameTimeSeconds = 2.0f;
    rotator.Update();
    rotator.mbEnabled = true;
    gGameTimeSeconds = 2.5f;
    rotator.Update();
    EXPECT_FLOAT_EQ(rotator.mfAngle, 45.0f);
}

// Takes the base class pointer so that the concrete type goes through the archive too. EXPECT is
// used because ASSERT works only in functions returning void; after Load the callers check the
// cast pointer before using it.
std::vector<std::uint8_t> Save(const std::shared_ptr<TTransModifer>& modifier)
{
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(SaveToBytes(bytes, "modifier", [&](BinaryOArchive& ar) { ar << modifier; }));
    return bytes;
}

std::shared_ptr<TTransModifer> Load(const std::vector<std::uint8_t>& bytes)
{
    std::shared_ptr<TTransModifer> loaded;
    EXPECT_TRUE(LoadFromBytes(bytes, "modifier.sav", [&](BinaryIArchive& ar) { ar >> loaded; }));
    return loaded;
}

// Finds the first place where the float's four bytes occur in memory order, which shows the order
// in which fields were written. A value that does not occur gives bytes.size().
size_t FindFloat(const std::vector<std::uint8_t>& bytes, float value)
{
    std::uint8_t pattern[4];
    std::memcpy(pattern, &value, 4);
    return size_t(std::search(bytes.begin(), bytes.end(), pattern, pattern + 4) - bytes.begin());
}

TEST_F(TransModifiersTest, WaverRoundTripWritesDampingXFirstAndNoCallback)
{
    gGameTimeSeconds = 7.0f;
    auto waver = std::make_shared<TWaver>();
    // Each field gets its own value, so two fields swapped between saving and loading would show.
    // All of them are exact in binary, which lets the checks use plain equality.
    waver->mfAmplitudeX = 1.5f;
    waver->mfSpeedX = 2.5f;
    waver->mfAmplitudeY = 3.5f;
    waver->mfSpeedY = 4.5f;
    waver->mfRotationAmplitude = 5.5f;
    waver->mfRotationSpeed = 6.5f;
    waver->mfDampingX = 0.125f;
    waver->mfDampingY = 0.375f;
    waver->mfRotationDamping = 0.625f;
    waver->mbEnabled = false;
    int calls = 0;
    waver->SetOnFinished([&] { ++calls; });
    const auto bytes = Save(waver);
    EXPECT_LT(FindFloat(bytes, 0.125f), FindFloat(bytes, 0.375f));
    EXPECT_LT(FindFloat(bytes, 0.375f), FindFloat(bytes, 0.625f));

    const auto loaded = std::dynamic_pointer_cast<TWaver>(Load(bytes));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->mfAmplitudeX, 1.5f);
    EXPECT_EQ(loaded->mfSpeedX, 2.5f);
    EXPECT_EQ(loaded->mfAmplitudeY, 3.5f);
    EXPECT_EQ(loaded->mfSpeedY, 4.5f);
    EXPECT_EQ(loaded->mfRotationAmplitude, 5.5f);
    EXPECT_EQ(loaded->mfRotationSpeed, 6.5f);
    EXPECT_EQ(loaded->mfDampingX, 0.125f);
    EXPECT_EQ(loaded->mfDampingY, 0.375f);
    EXPECT_EQ(loaded->mfRotationDamping, 0.625f);
    EXPECT_EQ(loaded->mfStartTime, 7.0f);
    EXPECT_FALSE(loaded->mbEnabled);
    // Zero amplitudes make the next update finish, and the waver must be enabled for that. A
    // callback carried over by the archive would then be counted.
    loaded->mfAmplitudeX = loaded->mfAmplitudeY = loaded->mfRotationAmplitude = 0.0f;
    loaded->mbEnabled = true;
    loaded->Update();
    EXPECT_EQ(calls, 0) << "the callback is not saved";
}

TEST_F(TransModifiersTest, RotatorAndScalerRoundTrips)
{
    gGameTimeSeconds = 3.0f;
    auto rotator = std::make_shared<TRotator>();
    rotator->mfDamping = -2.0f;
    rotator->mfSpeed = 45.0f;
    rotator->mfMinSpeed = 4.0f;
    rotator->mfMaxSpeed = 400.0f;
    // One second of growth gives the rotator a speed and an angle other than those it was set up
    // with, so the round trip covers running state as well.
    gGameTimeSeconds = 4.0f;
    rotator->Update();
    const auto loadedRotator = std::dynamic_pointer_cast<TRotator>(Load(Save(rotator)));
    ASSERT_TRUE(loadedRotator);
    EXPECT_EQ(loadedRotator->mfDamping, rotator->mfDamping);
    EXPECT_EQ(loadedRotator->mfSpeed, rotator->mfSpeed);
    EXPECT_EQ(loadedRotator->mfMinSpeed, 4.0f);
    EXPECT_EQ(loadedRotator->mfMaxSpeed, 400.0f);
    EXPECT_EQ(loadedRotator->mfAngle, rotator->mfAngle);
    EXPECT_EQ(loadedRotator->mfLastTime, 4.0f);
    EXPECT_EQ(loadedRotator->GetTransform(), rotator->GetTransform());

    gGameTimeSeconds = 1.0f;
    auto scaler = std::make_shared<TScaler>();
    scaler->mfDampingX = 0.25f;
    scaler->mfSpeedX = 2.0f;
    scaler->mfAmplitudeX = 3.0f;
    scaler->mfDampingY = 0.5f;
    scaler->mfSpeedY = 4.0f;
    scaler->mfAmplitudeY = 5.0f;
    scaler->mbEnabled = false;
    // The clock moves on between construction and loading so that the two possible start times
    // differ: 1 for the saved scaler, 9 for the loaded one. A loaded scaler thus begins its sine
    // anew.
    gGameTimeSeconds = 9.0f;
    const auto loadedScaler = std::dynamic_pointer_cast<TScaler>(Load(Save(scaler)));
    ASSERT_TRUE(loadedScaler);
    EXPECT_EQ(loadedScaler->mfStartTime, 9.0f) << "the constructor's start time, not the saved one";
    EXPECT_EQ(loadedScaler->mfDampingX, 0.25f);
    EXPECT_EQ(loadedScaler->mfSpeedX, 2.0f);
    EXPECT_EQ(loadedScaler->mfAmplitudeX, 3.0f);
    EXPECT_EQ(loadedScaler->mfDampingY, 0.5f);
    EXPECT_EQ(loadedScaler->mfSpeedY, 4.0f);
    EXPECT_EQ(loadedScaler->mfAmplitudeY, 5.0f);
    EXPECT_FALSE(loadedScaler->mbEnabled);
}

} // namespace
} // namespace Lume
