// A sound manager that hands every call to another one, for tests that wrap the
// application's sound manager to watch what it makes: a wrapper overrides
// CreateInstance and forwards the rest through this class.
#pragma once

#include "sound/SoundManager.h"

#include <memory>
#include <string>
#include <utility>

namespace Lume::Testing {

// Arguments and results pass through unchanged, and the wrapper keeps no state beyond the inner
// manager. Only calls made on the wrapper can be watched: when the inner manager calls one of its
// own methods, that call does not come back through an override here.
class ForwardingSoundManager : public SoundManager {
public:
    // The inner manager must not be null, since the methods dereference it unchecked. Moving the
    // pointer does not move the object, so raw pointers to it taken earlier stay valid.
    explicit ForwardingSoundManager(std::unique_ptr<SoundManager> inner) : mInner(std::move(inner)) {}

    std::shared_ptr<SoundInstance> CreateInstance(unsigned id) override { return mInner->CreateInstance(id); }
    int FindFreeId() override { return mInner->FindFreeId(); }
    bool LoadSound(unsigned id, const std::string& fileName) override { return mInner->LoadSound(id, fileName); }
    void UnloadSound(unsigned id) override { mInner->UnloadSound(id); }
    bool SetSoundBaseVolume(unsigned id, double volume) override { return mInner->SetSoundBaseVolume(id, volume); }
    bool SetSoundBasePan(unsigned id, int pan) override { return mInner->SetSoundBasePan(id, pan); }
    bool IsReady() override { return mInner->IsReady(); }
    int FindOrLoadSound(const std::string& fileName) override { return mInner->FindOrLoadSound(fileName); }
    void SetOverallVolume(double volume) override { mInner->SetOverallVolume(volume); }
    float GetSoundDuration(unsigned id) override { return mInner->GetSoundDuration(id); }
    void UnloadAllSounds() override { mInner->UnloadAllSounds(); }
    void DeleteAllInstances() override { mInner->DeleteAllInstances(); }
    double GetSystemMixerVolume() override { return mInner->GetSystemMixerVolume(); }
    void SetSystemMixerVolume(double volume) override { mInner->SetSystemMixerVolume(volume); }
    void Idle() override { mInner->Idle(); }
    void SetOwnerWindow(Platform::Window* window, bool windowed) override { mInner->SetOwnerWindow(window, windowed); }
    void StopAll() override { mInner->StopAll(); }
    int CountLoadedSounds() override { return mInner->CountLoadedSounds(); }
    // An override has to forward this too, or work the inner manager does per update, such as
    // stepping fade-outs, stops.
    void Update() override { mInner->Update(); }

protected:
    // Lets a derived wrapper reach the wrapped manager directly; the reference is valid only while
    // the wrapper lives.
    SoundManager& Inner() { return *mInner; }

private:
    std::unique_ptr<SoundManager> mInner;
};

} // namespace Lume::Testing
