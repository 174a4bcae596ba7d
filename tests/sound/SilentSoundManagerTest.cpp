/*
 * Checks that the manager without sound output still keeps the rules callers depend on: id limits,
 * stored volumes, a fixed number of instance slots, and the release of instances by hand, after
 * playing or by a fade. Nothing is rendered, so the tests read the state of the manager and its
 * instances.
 */
#include "sound/SilentSoundManager.h"

#include "platform/Clock.h"

#include <gtest/gtest.h>

namespace Lume {
namespace {

TEST(SilentSoundManager, AnswersLikeAManagerWithoutADevice)
{
    SilentSoundManager manager;
    EXPECT_FALSE(manager.IsReady());
    // Valid ids end at 255. No such sound file is provided; loading succeeds without it, and the
    // count of loaded sounds stays 0.
    EXPECT_TRUE(manager.LoadSound(255, "sounds\\click"));
    EXPECT_FALSE(manager.LoadSound(256, "sounds\\click"));
    EXPECT_EQ(manager.FindOrLoadSound("sounds\\click"), 255);
    EXPECT_EQ(manager.CountLoadedSounds(), 0);
    EXPECT_EQ(manager.CreateInstance(256), nullptr);

    manager.SetOverallVolume(0.4);
    EXPECT_DOUBLE_EQ(manager.GetOverallVolume(), 0.4);
    manager.SetSystemMixerVolume(0.7);
    EXPECT_DOUBLE_EQ(manager.GetSystemMixerVolume(), 0.7);

    ASSERT_TRUE(manager.SetSoundBaseVolume(3, 0.5));
    ASSERT_TRUE(manager.SetSoundBasePan(3, -200));
    // The base volume and pan of the sound are taken over when the instance is created, so they
    // are set first.
    auto* instance = dynamic_cast<SilentSoundInstance*>(manager.CreateInstance(3));
    ASSERT_NE(instance, nullptr);
    EXPECT_DOUBLE_EQ(instance->BaseVolume(), 0.5);
    EXPECT_EQ(instance->BasePan(), -200);
    EXPECT_FALSE(instance->IsPlaying());
}

TEST(SilentSoundManager, ThirtyTwoInstancesAndReleasedSlotsAreReused)
{
    Platform::FakeClock clock(500);
    // Puts the fake clock in place before the manager exists; it stays at 500 throughout, so no
    // slot comes free through time passing.
    Platform::ScopedClock useClock(clock);
    SilentSoundManager manager;
    std::vector<SoundInstance*> instances;
    for (int i = 0; i < SoundManager::kMaxInstances; ++i) {
        instances.push_back(manager.CreateInstance(1));
        ASSERT_NE(instances.back(), nullptr) << i;
    }
    EXPECT_EQ(manager.CreateInstance(1), nullptr);
    instances[7]->Release();
    EXPECT_NE(manager.CreateInstance(1), nullptr) << "a released slot is taken during the scan";
    EXPECT_EQ(manager.CreateInstance(1), nullptr);

    // An auto-release instance that played gives its slot back once it is silent.
    instances[3]->Play(false, true);
    EXPECT_NE(manager.CreateInstance(1), nullptr);
    EXPECT_EQ(manager.CountLiveInstances(), SoundManager::kMaxInstances);
}

TEST(SilentSoundManager, FadesReleaseTheInstance)
{
    SilentSoundManager manager;
    SoundInstance* instance = manager.CreateInstance(0);
    instance->SetVolume(0.05);
    instance->SetFadeOutStep(0.02f);
    manager.Update();
    // Volume 0.05 falls to 0.03 and then 0.01, still above zero. The third step would go below
    // zero, and that releases the instance.
    manager.Update();
    EXPECT_FALSE(instance->IsReleased());
    manager.Update();
    EXPECT_TRUE(instance->IsReleased());
}

} // namespace
} // namespace Lume
