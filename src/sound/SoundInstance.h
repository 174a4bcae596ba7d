// One playing copy of a loaded sound, handed out by the sound manager.
#pragma once

namespace Lume {

class SoundInstance {
public:
    virtual ~SoundInstance() = default;
    // Stops the sound and gives it back to the manager, which drops it at its
    // next sweep or when it needs the slot.
    virtual void Release() = 0;
    virtual void SetBaseVolume(double volume) = 0;
    virtual void SetBasePan(int pan) = 0;
    virtual void ShiftPitch(double semitones) = 0;
    virtual void SetVolume(double volume) = 0;
    virtual void SetPan(int pan) = 0;
    virtual float GetDuration() = 0;
    virtual bool Play(bool looping, bool autoRelease) = 0;
    virtual void Stop() = 0;
    virtual void Pause() = 0;
    virtual bool IsPlaying() = 0;
    virtual bool IsReleased() = 0;
    virtual double GetVolume() = 0;
    virtual void StepFade() = 0;
    virtual void SetFadeOutStep(float step) = 0;
};

} // namespace Lume
