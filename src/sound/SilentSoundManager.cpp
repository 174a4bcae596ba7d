/*
 * Keeps the bookkeeping of sounds without producing any. CreateInstance checks the id, takes a
 * slot from FindInstanceSlot and gives the new instance the base volume and pan stored for that
 * id. The manager owns the instances and callers hold plain pointers, which die when their slot is
 * reclaimed: a released instance may be destroyed during any later CreateInstance. Update has to
 * be called regularly for fades to advance.
 */
#include "sound/SilentSoundManager.h"

#include "platform/Clock.h"

namespace Lume {

void SilentSoundInstance::Release()
{
    // Stop also clears auto-release. The object itself lives on until the manager empties its
    // slot.
    Stop();
    mReleased = true;
}

bool SilentSoundInstance::Play(bool looping, bool autoRelease)
{
    mHasPlayed = true;
    mPlaying = true;
    mLooping = looping;
    mAutoRelease = autoRelease;
    mPaused = false;
    // False because nothing started on a device, yet the state above is kept: after a looping
    // Play, IsPlaying answers true.
    return false;
}

void SilentSoundInstance::Pause()
{
    // Without this a paused sound could be reclaimed; only another Play can turn auto-release on
    // again.
    mAutoRelease = false;
    mPlaying = false;
    mPaused = true;
}

bool SilentSoundInstance::IsReleased()
{
    // Asking is what triggers the release. A one-shot played with autoRelease is released at the
    // first query, since IsPlaying is false unless it loops.
    if (!mReleased && mAutoRelease && mHasPlayed && !mPaused && !IsPlaying())
        Release();
    return mReleased;
}

void SilentSoundInstance::StepFade()
{
    if (mFadeOutStep <= 0.0f)
        return;
    // From volume 1.0 a step of 0.25 reaches zero on the fourth call, which releases the instance.
    mVolume -= mFadeOutStep;
    if (mVolume <= 0.0)
        Release();
}

SilentSoundManager::SilentSoundManager()
{
    mIdVolumes.fill(1.0);
}

SilentSoundManager::~SilentSoundManager() = default;

int SilentSoundManager::FindOrLoadSound(const std::string& fileName)
{
    // No name is ever recorded without a device, so every load takes the top id.
    const unsigned id = kMaxSounds - 1;
    return LoadSound(id, fileName) ? int(id) : -1;
}

bool SilentSoundManager::LoadSound(unsigned id, const std::string&)
{
    return id < unsigned(kMaxSounds);
}

bool SilentSoundManager::SetSoundBaseVolume(unsigned id, double volume)
{
    if (id >= unsigned(kMaxSounds))
        return false;
    mIdVolumes[id] = volume;
    return true;
}

bool SilentSoundManager::SetSoundBasePan(unsigned id, int pan)
{
    if (id >= unsigned(kMaxSounds))
        return false;
    mIdPans[id] = pan;
    return true;
}

int SilentSoundManager::FindInstanceSlot()
{
    const uint32_t now = Platform::GetClock().Ticks();
    // The unsigned difference stays right when the tick counter wraps. Between sweeps, the loop
    // below frees just the slot it hands out.
    if (now - mLastSweepTick > 1000) {
        for (auto& instance : mInstances)
            if (instance && instance->IsReleased())
                instance.reset();
        mLastSweepTick = now;
    }
    for (int slot = 0; slot < kMaxInstances; ++slot) {
        auto& instance = mInstances[size_t(slot)];
        if (!instance)
            return slot;
        if (instance->IsReleased()) {
            instance.reset();
            return slot;
        }
    }
    return -1;
}

SoundInstance* SilentSoundManager::CreateInstance(unsigned id)
{
    if (id >= unsigned(kMaxSounds))
        return nullptr;
    const int slot = FindInstanceSlot();
    if (slot < 0)
        return nullptr;
    auto& instance = mInstances[size_t(slot)];
    instance = std::make_unique<SilentSoundInstance>();
    // Copied once: changing an id's base pan or volume later does not reach instances that already
    // exist.
    instance->SetBasePan(mIdPans[id]);
    instance->SetBaseVolume(mIdVolumes[id]);
    return instance.get();
}

void SilentSoundManager::DeleteAllInstances()
{
    for (auto& instance : mInstances)
        instance.reset();
}

// Stopping keeps each instance's auto-release flag, and a silent instance has
// nothing else to stop.
void SilentSoundManager::StopAll() {}

void SilentSoundManager::Update()
{
    for (auto& instance : mInstances)
        if (instance)
            instance->StepFade();
}

int SilentSoundManager::CountLiveInstances() const
{
    int count = 0;
    for (const auto& instance : mInstances)
        count += instance ? 1 : 0;
    return count;
}

} // namespace Lume
