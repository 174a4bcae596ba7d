// The sound-effect manager: 256 ids of loaded samples with their base volume
// and pan, and 32 instance slots playing on the mixer's effect voices.
// Without a mixer (sound off, or no audio device) it answers every call, and
// nothing is loaded or heard.
#pragma once

#include "sound/DSoundInstance.h"
#include "sound/SampleData.h"
#include "sound/SoundManager.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Lume {

class Mixer;

// Volume (normally 0..1, not clamped) to hundredths of a decibel: 0 at full
// volume, -10000 (silence) for everything quieter than -2000.
int VolumeToAttenuation(double volume);

class DSoundManager;

// The file readers LoadSound tries, each given the name with its extension.
// A reader that succeeds stores the samples with SetSampleData; an empty one
// always fails.
struct SoundReaders {
    using Reader = std::function<bool(DSoundManager& manager, unsigned id, const std::string& path)>;
    Reader wave;
    Reader mp3;
    Reader ogg;
    Reader au;
};

class DSoundManager final : public SoundManager {
public:
    // A null mixer runs silent. fmodEnabled lets ".mp3" files be tried.
    DSoundManager(std::shared_ptr<Mixer> mixer, bool fmodEnabled);
    ~DSoundManager() override;
    DSoundManager(const DSoundManager&) = delete;
    DSoundManager& operator=(const DSoundManager&) = delete;

    bool IsReady() override { return mMixer != nullptr; }
    int FindOrLoadSound(const std::string& fileName) override;
    bool LoadSound(unsigned id, const std::string& fileName) override;
    void UnloadSound(unsigned id) override;
    void SetOverallVolume(double volume) override;
    bool SetSoundBaseVolume(unsigned id, double volume) override;
    bool SetSoundBasePan(unsigned id, int pan) override;
    std::shared_ptr<SoundInstance> CreateInstance(unsigned id) override;
    float GetSoundDuration(unsigned id) override;
    void UnloadAllSounds() override;
    void DeleteAllInstances() override;
    double GetSystemMixerVolume() override;
    void SetSystemMixerVolume(double volume) override;
    void Idle() override {}
    // The mixer plays whatever window has the focus.
    void SetOwnerWindow(Platform::Window*, bool) override {}
    void StopAll() override;
    int FindFreeId() override;
    int CountLoadedSounds() override;
    void Update() override;

    // What a reader stores for an id (an id above 255 is ignored).
    void SetSampleData(unsigned id, std::shared_ptr<const SampleData> samples);
    void SetReaders(SoundReaders readers) { mReaders = std::move(readers); }
    // The samples under an id; null when it holds none.
    std::shared_ptr<const SampleData> GetSampleData(unsigned id) const
    {
        return id < unsigned(kMaxSounds) ? mSamples[id] : nullptr;
    }

    double OverallVolume() const { return mOverallVolume; }
    Mixer* GetMixer() const { return mMixer.get(); }
    int CountLiveInstances() const;
    const std::string& FileName(unsigned id) const { return mFileNames[id % kMaxSounds]; }

private:
    int FindInstanceSlot();
    void DropInstance(int slot);

    std::array<std::shared_ptr<const SampleData>, kMaxSounds> mSamples;
    std::array<std::string, kMaxSounds> mFileNames;
    std::array<int32_t, kMaxSounds> mDataSizes{};
    std::array<double, kMaxSounds> mIdVolumes;
    std::array<int32_t, kMaxSounds> mIdPans{};
    std::array<std::shared_ptr<DSoundInstance>, kMaxInstances> mInstances;
    double mOverallVolume = 1.0;
    uint32_t mLastSweepTick = 0;
    std::shared_ptr<Mixer> mMixer;
    bool mFmodEnabled;
    SoundReaders mReaders;
    // The master gain of a run without a mixer, in 1/65,535 steps.
    uint32_t mSilentSystemVolume = 65535;
};

} // namespace Lume
