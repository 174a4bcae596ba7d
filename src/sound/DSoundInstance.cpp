/*
 * Plays one sound by owning an EffectVoice over shared samples and registering it in one of the
 * mixer's slots. Setters store their value here, and ApplyVolume multiplies the volumes, adds the
 * pans and hands the result to the voice. Whatever the mix reads is changed under the mixer's
 * lock, while flags such as mPaused stay outside it. IsReleased retires finished one-shots, and
 * Detach cuts the ties to mixer and manager.
 */
#include "sound/DSoundInstance.h"

#include "sound/DSoundManager.h"
#include "sound/EffectVoice.h"
#include "sound/Mixer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Lume {

namespace {

// The twelfth root of two, so twelve semitones double the frequency.
constexpr double kSemitone = 1.0594630943592953;

} // namespace

DSoundInstance::DSoundInstance(DSoundManager* manager, std::shared_ptr<const SampleData> samples,
                               Mixer* mixer, int voiceSlot)
    : mManager(manager), mSource(std::move(samples)), mMixer(mixer), mVoiceSlot(voiceSlot)
{
    // A null mBuffer marks a silent instance from here on; later methods test it before touching
    // mMixer.
    if (mSource && mMixer) {
        mBuffer = std::make_unique<EffectVoice>(mSource);
        mFrequency = uint32_t(mSource->sampleRate);
        mPlayFrequency = mFrequency;
    }
    // The level is set before the mixer can see the voice. ApplyVolume takes and drops the lock
    // itself, so the registration below does not lock twice.
    ApplyVolume();
    if (mBuffer)
        mMixer->SetEffectVoice(mVoiceSlot, mBuffer.get());
}

DSoundInstance::~DSoundInstance()
{
    Detach();
}

void DSoundInstance::Detach()
{
    // The mixer must forget the raw pointer before the voice is freed. Taking the lock also waits
    // out a mix in progress. A second Detach finds no buffer and skips this.
    if (mBuffer)
        mMixer->ClearEffectVoice(mVoiceSlot, mBuffer.get());
    mBuffer.reset();
    mMixer = nullptr;
    mManager = nullptr;
    mReleased = true;
    mDetached = true;
}

void DSoundInstance::ApplyVolume()
{
    if (mDetached || !mBuffer)
        return;
    const double overall = mManager ? mManager->OverallVolume() : 1.0;
    const int attenuation = VolumeToAttenuation(mVolume * mBaseVolume * overall);
    // The plain sum, as stored; the mixer clamps it.
    const long long pan =
        std::clamp<long long>(static_cast<long long>(mBasePan) + mPan, std::numeric_limits<int>::min(),
                              std::numeric_limits<int>::max());
    // Locked only now, because the mutex is not recursive and the mix waits for it.
    const auto lock = mMixer->Lock();
    mBuffer->SetLevel(attenuation, int(pan));
}

void DSoundInstance::Release()
{
    if (mDetached)
        return;
    // Stop does nothing once detached, but a released instance keeps its voice registered until
    // the manager drops it.
    Stop();
    mReleased = true;
}

void DSoundInstance::SetBaseVolume(double volume)
{
    if (mDetached)
        return;
    mBaseVolume = volume;
    ApplyVolume();
}

void DSoundInstance::SetVolume(double volume)
{
    if (mDetached)
        return;
    mVolume = volume;
    ApplyVolume();
}

void DSoundInstance::SetBasePan(int pan)
{
    if (mDetached)
        return;
    mBasePan = pan;
    ApplyVolume();
}

void DSoundInstance::SetPan(int pan)
{
    if (mDetached)
        return;
    mPan = pan;
    ApplyVolume();
}

void DSoundInstance::ShiftPitch(double semitones)
{
    if (mDetached || !mBuffer)
        return;
    // Twelve semitones on 22050 Hz samples give about 44100.
    const double frequency = std::pow(kSemitone, semitones) * double(mFrequency);
    // NaN would pass through the clamp and make the integer conversion undefined; infinity clamps
    // to 100000.
    if (std::isnan(frequency))
        return;
    mPlayFrequency = uint32_t(std::clamp(frequency, 100.0, 100000.0));
    const auto lock = mMixer->Lock();
    mBuffer->SetFrequency(mPlayFrequency);
}

float DSoundInstance::GetDuration()
{
    return mSource ? mSource->Duration() : 0.0f;
}

bool DSoundInstance::Play(bool looping, bool autoRelease)
{
    if (mDetached)
        return false;
    // Recorded even for a silent instance, so an auto-released one counts as finished at the next
    // IsReleased.
    mHasPlayed = true;
    mAutoRelease = autoRelease;
    mPaused = false;
    if (!mBuffer)
        return false;
    const auto lock = mMixer->Lock();
    // Start does not move the position: after Pause it resumes, after Stop it begins at frame 0.
    mBuffer->Start(looping);
    return true;
}

void DSoundInstance::StopKeepingAutoRelease()
{
    if (mDetached || !mBuffer)
        return;
    const auto lock = mMixer->Lock();
    mBuffer->Halt(true);
}

void DSoundInstance::Stop()
{
    if (mDetached)
        return;
    StopKeepingAutoRelease();
    // A stopped instance is no longer released by itself and can be played again.
    mAutoRelease = false;
}

void DSoundInstance::Pause()
{
    if (mDetached)
        return;
    if (mBuffer) {
        const auto lock = mMixer->Lock();
        mBuffer->Halt(false);
    }
    mAutoRelease = false;
    mPaused = true;
}

bool DSoundInstance::IsPlaying()
{
    if (mDetached || !mHasPlayed || !mBuffer)
        return false;
    const auto lock = mMixer->Lock();
    return mBuffer->Playing();
}

bool DSoundInstance::IsLooping() const
{
    if (!mBuffer)
        return false;
    const auto lock = mMixer->Lock();
    return mBuffer->Looping();
}

bool DSoundInstance::IsReleased()
{
    // Asking can itself release: a one-shot that has run out is released here. The pause test
    // keeps a halted but unfinished sound from counting as ended.
    if (!mReleased && mAutoRelease && mHasPlayed && !mPaused && !IsPlaying())
        Release();
    return mReleased;
}

void DSoundInstance::SetFadeOutStep(float step)
{
    if (!mDetached)
        mFadeOutStep = step;
}

void DSoundInstance::StepFade()
{
    if (mDetached || mFadeOutStep <= 0.0f)
        return;
    // One step per manager update: from 1.0 with step 0.25 the fourth call reaches 0 and releases.
    mVolume -= mFadeOutStep;
    if (mVolume <= 0.0)
        Release();
    else
        ApplyVolume();
}

} // namespace Lume
