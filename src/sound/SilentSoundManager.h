// The sound manager of a run without an audio device: it answers every call
// as the device-backed manager does, keeps the volumes and the 32 instance
// slots, and nothing is heard.
#pragma once

#include "sound/SoundInstance.h"
#include "sound/SoundManager.h"

#include <array>
#include <cstdint>
#include <memory>

namespace Lume {

// Remembers what it was told so that the getters can answer, and works out from its flags when it
// is finished. No setter clamps its argument.
class SilentSoundInstance final : public SoundInstance {
public:
    void Release() override;
    void SetBaseVolume(double volume) override { mBaseVolume = volume; }
    void SetBasePan(int pan) override { mBasePan = pan; }
    void ShiftPitch(double) override {}
    void SetVolume(double volume) override { mVolume = volume; }
    void SetPan(int pan) override { mPan = pan; }
    float GetDuration() override { return 0.0f; }
    bool Play(bool looping, bool autoRelease) override;
    // Ends playback but leaves mPaused and mHasPlayed alone. With auto-release cleared, a stopped
    // instance keeps its slot until Release is called on it or all instances are deleted.
    void Stop() override
    {
        mAutoRelease = false;
        mPlaying = false;
    }
    void Pause() override;
    // Nothing is heard, so a sound that does not loop ends as it starts.
    bool IsPlaying() override { return mPlaying && mLooping; }
    bool IsReleased() override;
    double GetVolume() override { return mVolume; }
    void StepFade() override;
    void SetFadeOutStep(float step) override { mFadeOutStep = step; }

    double BaseVolume() const { return mBaseVolume; }
    int BasePan() const { return mBasePan; }
    int Pan() const { return mPan; }
    bool Looping() const { return mLooping; }
    bool AutoRelease() const { return mAutoRelease; }

private:
    // Set by Play alone; Stop, Pause and Release clear it.
    bool mAutoRelease = false;
    bool mHasPlayed = false;
    // One-way: nothing clears it, not even a later Play.
    bool mReleased = false;
    bool mPaused = false;
    bool mPlaying = false;
    bool mLooping = false;
    int mBasePan = 0;
    double mBaseVolume = 1.0;
    int mPan = 0;
    double mVolume = 1.0;
    // Volume taken off by one StepFade call; zero or less means no fade is running.
    float mFadeOutStep = 0.0f;
};

// Ids index the per-id arrays and must be below kMaxSounds; the setters and CreateInstance refuse
// others.
class SilentSoundManager final : public SoundManager {
public:
    SilentSoundManager();
    ~SilentSoundManager() override;

    // False even though LoadSound accepts valid ids and CreateInstance returns instances.
    bool IsReady() override { return false; }
    int FindOrLoadSound(const std::string& fileName) override;
    bool LoadSound(unsigned id, const std::string& fileName) override;
    void UnloadSound(unsigned) override {}
    void SetOverallVolume(double volume) override { mOverallVolume = volume; }
    bool SetSoundBaseVolume(unsigned id, double volume) override;
    bool SetSoundBasePan(unsigned id, int pan) override;
    // Null for an id out of range or when no slot is free. The manager keeps ownership, so callers
    // must not delete the result.
    SoundInstance* CreateInstance(unsigned id) override;
    float GetSoundDuration(unsigned) override { return 0.0f; }
    void UnloadAllSounds() override {}
    void DeleteAllInstances() override;
    double GetSystemMixerVolume() override { return mMixerVolume; }
    void SetSystemMixerVolume(double volume) override { mMixerVolume = volume; }
    void Idle() override {}
    void SetOwnerWindow(Platform::Window*, bool) override {}
    void StopAll() override;
    // Nothing is ever loaded, so every id is free.
    int FindFreeId() override { return 0; }
    int CountLoadedSounds() override { return 0; }
    // One fade step per live instance, so the length of a fade depends on how often this is
    // called.
    void Update() override;

    double GetOverallVolume() const { return mOverallVolume; }
    int CountLiveInstances() const;

private:
    int FindInstanceSlot();

    // Has no initialiser here: the constructor fills it with 1.0, where zeroing would make new
    // instances start at base volume 0.
    std::array<double, kMaxSounds> mIdVolumes;
    std::array<int, kMaxSounds> mIdPans{};
    // A null entry is a free slot.
    std::array<std::unique_ptr<SilentSoundInstance>, kMaxInstances> mInstances;
    double mOverallVolume = 1.0;
    double mMixerVolume = 1.0;
    uint32_t mLastSweepTick = 0;
};

} // namespace Lume
