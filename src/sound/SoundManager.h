// The sound-effect manager: sounds loaded under small ids (the store that
// resource loading fills), and up to 32 instances of them playing at once.
#pragma once

#include "resources/ResourceHost.h"

#include <memory>
#include <string>

namespace Lume {

class SoundInstance;

namespace Platform {
class Window;
}

class SoundManager : public SoundStore {
public:
    static constexpr int kMaxSounds = 256;
    static constexpr int kMaxInstances = 32;

    ~SoundManager() override = default;
    virtual bool IsReady() = 0;
    // The id of a name loaded before, else a new load into the highest free id; -1 on failure.
    virtual int FindOrLoadSound(const std::string& fileName) = 0;
    // Applied to every live instance.
    virtual void SetOverallVolume(double volume) = 0;
    // Null when the id has no sound or all instances are in use. The manager
    // keeps its own reference until it sweeps the instance away; a caller's
    // copy then answers as released and plays nothing.
    virtual std::shared_ptr<SoundInstance> CreateInstance(unsigned id) = 0;
    virtual float GetSoundDuration(unsigned id) = 0;
    virtual void UnloadAllSounds() = 0;
    virtual void DeleteAllInstances() = 0;
    virtual double GetSystemMixerVolume() = 0;
    virtual void SetSystemMixerVolume(double volume) = 0;
    virtual void Idle() = 0;
    virtual void SetOwnerWindow(Platform::Window* window, bool windowed) = 0;
    virtual void StopAll() = 0;
    virtual int CountLoadedSounds() = 0;
    // Once per update step.
    virtual void Update() = 0;
};

} // namespace Lume
