// A sound instance of the sound manager: its own volume, pan, pitch and
// position over the id's shared samples, played on one of the mixer's voices.
// Without samples it is silent and accepts every call.
#pragma once

#include "sound/SampleData.h"
#include "sound/SoundInstance.h"

#include <cstdint>
#include <memory>

namespace Lume {

class DSoundManager;
class EffectVoice;
class Mixer;

class DSoundInstance final : public SoundInstance {
public:
    // Plays on the mixer's effect voice voiceSlot; silent when samples or
    // mixer is null.
    DSoundInstance(DSoundManager* manager, std::shared_ptr<const SampleData> samples, Mixer* mixer,
                   int voiceSlot);
    ~DSoundInstance() override;
    DSoundInstance(const DSoundInstance&) = delete;
    DSoundInstance& operator=(const DSoundInstance&) = delete;

    void Release() override;
    void SetBaseVolume(double volume) override;
    void SetBasePan(int pan) override;
    void ShiftPitch(double semitones) override;
    void SetVolume(double volume) override;
    void SetPan(int pan) override;
    float GetDuration() override;
    bool Play(bool looping, bool autoRelease) override;
    void Stop() override;
    void Pause() override;
    bool IsPlaying() override;
    bool IsReleased() override;
    double GetVolume() override { return mVolume; }
    void StepFade() override;
    void SetFadeOutStep(float step) override;

    // Reapplies volume and pan, as after a change of the manager's overall volume.
    void ApplyVolume();
    // Stops without touching the auto-release flag.
    void StopKeepingAutoRelease();
    // Dropped by the manager: released, off its voice, and every call does
    // nothing from now on.
    void Detach();

    double BaseVolume() const { return mBaseVolume; }
    int BasePan() const { return mBasePan; }
    int Pan() const { return mPan; }
    bool AutoRelease() const { return mAutoRelease; }
    bool IsLooping() const;
    // The frequency the samples play at now, after pitch shifts; 0 when silent.
    uint32_t PlayFrequency() const { return mBuffer ? mPlayFrequency : 0; }

private:
    bool mDetached = false;
    DSoundManager* mManager;
    std::shared_ptr<const SampleData> mSource;
    // Null for a silent instance.
    std::unique_ptr<EffectVoice> mBuffer;
    Mixer* mMixer;
    int mVoiceSlot;
    bool mAutoRelease = false;
    bool mHasPlayed = false;
    bool mReleased = false;
    bool mPaused = false;
    int mBasePan = 0;
    double mBaseVolume = 1.0;
    int mPan = 0;
    double mVolume = 1.0;
    // At creation; pitch shifts are taken from it, so they never accumulate.
    uint32_t mFrequency = 44100;
    uint32_t mPlayFrequency = 44100;
    float mFadeOutStep = 0.0f;
};

} // namespace Lume
