/*
 * Keeps two tables: loaded samples by id and live instances by slot, where a slot is also the
 * number of the mixer voice. LoadSound runs readers that hand their result back through
 * SetSampleData, and CreateInstance joins an id's samples to a free slot. Slots are reclaimed
 * lazily, when a new instance needs one, by asking the old ones whether they are released. Update
 * is to be called regularly, since it drives both fades and devices that render on demand.
 */
#include "sound/DSoundManager.h"

#include "common/Log.h"
#include "platform/Clock.h"
#include "sound/Mixer.h"
#include "sound/SoundFiles.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

namespace Lume {

int VolumeToAttenuation(double volume)
{
    // Maps 0..1 onto 1..10, so the logarithm less one runs from -1 to 0. Volume 0.5 gives level
    // 5.5 and attenuation -605; 0.04 gives -2021, which the cut-off below turns into -10000.
    const double level = volume * 9.0 + 1.0;
    // Zero, negative (a fade that overshot) and NaN volumes are silence.
    if (!(level > 0.0))
        return -10000;
    const double attenuation = std::trunc((std::log10(level) - 1.0) * 2333.0);
    if (attenuation < -2000.0)
        return -10000;
    // Volumes above 1 come out positive and are limited to int here; ChannelGains later treats
    // them as 0.
    return attenuation > double(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                                 : int(attenuation);
}

DSoundManager::DSoundManager(std::shared_ptr<Mixer> mixer, bool fmodEnabled)
    : mMixer(std::move(mixer)), mFmodEnabled(fmodEnabled),
      mReaders{ReadWaveFile, ReadMp3File, ReadOggFile, ReadAuFile}
{
    mIdVolumes.fill(1.0);
}

DSoundManager::~DSoundManager()
{
    // Instances go first, while the mixer is still alive: they hold raw pointers to it and to this
    // manager, and callers may keep them longer than either.
    DeleteAllInstances();
    UnloadAllSounds();
}

int DSoundManager::FindOrLoadSound(const std::string& fileName)
{
    // An id keeps its name after a failed load, so a missing sound is not read again.
    if (!fileName.empty())
        for (int id = 0; id < kMaxSounds; ++id)
            if (mFileNames[size_t(id)] == fileName)
                return id;
    // Searches downwards, whereas FindFreeId searches upwards, so ids taken by name and ids picked
    // by number meet last. An id whose load failed counts as free and may be taken over.
    for (int id = kMaxSounds - 1; id >= 0; --id)
        if (!mSamples[size_t(id)])
            return LoadSound(unsigned(id), fileName) ? id : -1;
    return -1;
}

bool DSoundManager::LoadSound(unsigned id, const std::string& fileName)
{
    if (id >= unsigned(kMaxSounds))
        return false;
    UnloadSound(id);
    // Counts as success but records nothing, so with empty tables FindOrLoadSound answers 255 for
    // every name.
    if (!mMixer)
        return true;
    mFileNames[id] = fileName;
    // A missing file is quietly passed over; a bad one is logged once and the
    // next form is tried. The id holds a sound only when a reader succeeded.
    const auto tryReader = [&](const SoundReaders::Reader& reader, const char* extension) {
        if (!reader)
            return false;
        try {
            return reader(*this, id, fileName + extension);
        } catch (const std::exception& error) {
            // A reader may have stored samples before it threw; clearing them keeps the id empty
            // for the next form.
            mSamples[id].reset();
            mDataSizes[id] = 0;
            LogFormat("%s\n", error.what());
            return false;
        }
    };
    // The first success ends the chain, so a ".wav" wins over an ".ogg" of the same name.
    return tryReader(mReaders.wave, ".wav") || (mFmodEnabled && tryReader(mReaders.mp3, ".mp3")) ||
           tryReader(mReaders.ogg, ".ogg") || tryReader(mReaders.au, ".au");
}

void DSoundManager::UnloadSound(unsigned id)
{
    if (id >= unsigned(kMaxSounds) || !mSamples[id])
        return;
    // Drops only the table's share; instances already made hold their own and keep sounding.
    mSamples[id].reset();
    mFileNames[id].clear();
}

void DSoundManager::SetSampleData(unsigned id, std::shared_ptr<const SampleData> samples)
{
    if (id >= unsigned(kMaxSounds))
        return;
    // The size is read before the move below empties the pointer.
    mDataSizes[id] = samples ? int32_t(samples->bytes.size()) : 0;
    mSamples[id] = std::move(samples);
}

void DSoundManager::SetOverallVolume(double volume)
{
    mOverallVolume = volume;
    // Each voice holds gains with the old overall volume already worked in, so every live instance
    // must recompute.
    for (const auto& instance : mInstances)
        if (instance)
            instance->ApplyVolume();
}

bool DSoundManager::SetSoundBaseVolume(unsigned id, double volume)
{
    if (id >= unsigned(kMaxSounds))
        return false;
    // Read when an instance is created; existing instances keep the base volume they have.
    mIdVolumes[id] = volume;
    return true;
}

bool DSoundManager::SetSoundBasePan(unsigned id, int pan)
{
    if (id >= unsigned(kMaxSounds))
        return false;
    mIdPans[id] = pan;
    return true;
}

void DSoundManager::DropInstance(int slot)
{
    auto& instance = mInstances[size_t(slot)];
    if (!instance)
        return;
    // Callers may still hold it: it leaves the mix and ignores them from now on.
    instance->Detach();
    instance.reset();
}

int DSoundManager::FindInstanceSlot()
{
    // For example, from 0xFFFFFF00 to 0x00000300 the difference is 1024 ticks, which is enough for
    // a sweep.
    const uint32_t now = Platform::GetClock().Ticks();
    // Unsigned difference: correct across the 32-bit wrap of the ticks.
    if (now - mLastSweepTick > 1000) {
        // The search below stops at the first usable slot, so without this sweep released
        // instances in higher slots would linger.
        for (int slot = 0; slot < kMaxInstances; ++slot)
            if (mInstances[size_t(slot)] && mInstances[size_t(slot)]->IsReleased())
                DropInstance(slot);
        mLastSweepTick = now;
    }
    for (int slot = 0; slot < kMaxInstances; ++slot) {
        const auto& instance = mInstances[size_t(slot)];
        if (!instance)
            return slot;
        if (instance->IsReleased()) {
            DropInstance(slot);
            return slot;
        }
    }
    return -1;
}

std::shared_ptr<SoundInstance> DSoundManager::CreateInstance(unsigned id)
{
    if (id >= unsigned(kMaxSounds))
        return nullptr;
    // Found before the samples are checked, so even a request for an empty id can trigger the
    // sweep.
    const int slot = FindInstanceSlot();
    if (slot < 0)
        return nullptr;
    // Only a run with a mixer needs samples; without one the caller gets a silent instance.
    if (mMixer && !mSamples[id])
        return nullptr;
    // The slot doubles as the mixer voice, so kMaxInstances must not exceed kEffectVoices:
    // SetEffectVoice ignores higher slots.
    auto instance = std::make_shared<DSoundInstance>(this, mSamples[id], mMixer.get(), slot);
    mInstances[size_t(slot)] = instance;
    instance->SetBasePan(mIdPans[id]);
    instance->SetBaseVolume(mIdVolumes[id]);
    return instance;
}

float DSoundManager::GetSoundDuration(unsigned id)
{
    if (id >= unsigned(kMaxSounds) || !mSamples[id])
        return 0.0f;
    return mSamples[id]->Duration();
}

void DSoundManager::UnloadAllSounds()
{
    for (auto& samples : mSamples)
        samples.reset();
}

void DSoundManager::DeleteAllInstances()
{
    for (int slot = 0; slot < kMaxInstances; ++slot)
        DropInstance(slot);
}

double DSoundManager::GetSystemMixerVolume()
{
    const uint32_t value = mMixer ? mMixer->SystemVolume() : mSilentSystemVolume;
    return double(value) / double(Mixer::kFullSystemVolume);
}

void DSoundManager::SetSystemMixerVolume(double volume)
{
    // NaN would survive the clamp and have no valid integer value. For ordinary input the product
    // is cut down: 0.5 is stored as 32767.
    if (std::isnan(volume))
        return;
    const auto value = uint32_t(std::clamp(volume, 0.0, 1.0) * double(Mixer::kFullSystemVolume));
    if (mMixer)
        mMixer->SetSystemVolume(value);
    else
        mSilentSystemVolume = value;
}

void DSoundManager::StopAll()
{
    for (const auto& instance : mInstances)
        if (instance)
            instance->StopKeepingAutoRelease();
}

int DSoundManager::FindFreeId()
{
    for (int id = 0; id < kMaxSounds; ++id)
        if (!mSamples[size_t(id)])
            return id;
    return -1;
}

int DSoundManager::CountLoadedSounds()
{
    int count = 0;
    for (const auto& samples : mSamples)
        count += samples ? 1 : 0;
    return count;
}

int DSoundManager::CountLiveInstances() const
{
    int count = 0;
    for (const auto& instance : mInstances)
        count += instance ? 1 : 0;
    return count;
}

void DSoundManager::Update()
{
    // Without sound hardware this is when the sound plays, so one-shots end in time.
    if (mMixer)
        mMixer->RenderDue();
    for (const auto& instance : mInstances)
        if (instance)
            instance->StepFade();
}

} // namespace Lume
