// The particle engine: emitters (particle systems) stepped at 30 steps a
// second, their own random generator, and the manager that runs up to 100
// systems and lowers or raises the process-wide quality factor with the
// frame rate.
#pragma once

#include "graphics/Matrix.h"
#include "resources/ResourceHost.h"
#include "scene/ParticleInfo.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Lume {
class Graphics;
class Image;
class ResourceManager;
class SoundManager;
class SoundInstance;
} // namespace Lume

namespace Pfx {

// The engine's generator: one 32-bit seed, a multiply-add per draw.
void SeedRandom(uint32_t seed);
// min + (max - min) x (seed >> 16) x 65537 / 2^32, after advancing the seed.
float RandomFloat(float min, float max);
// Seeds once per process with 0 (the framework generator's next value).
void SeedRandomOnce();
// The next SeedRandomOnce seeds again, as in a new process: an application
// made after another in one process then draws the particles a run of its
// own draws.
void ForgetRandomSeed();
uint32_t GetRandomSeed();

// The process-wide quality factor in [0, 1] and the measured frame rate.
float GetQualityFactor();
void SetQualityFactor(float quality);
float GetFrameRate();

// The managers that resolve sound names and make sound instances; unset,
// systems are silent.
void SetParticleServices(Lume::ResourceManager* resources, Lume::SoundManager* sounds);

struct BoundsRect {
    float x1 = 0.0f;
    float y1 = 0.0f;
    float x2 = 0.0f;
    float y2 = 0.0f;
    bool clean = true;

    void Extend(float x, float y);
    bool Contains(float x, float y) const;
    bool Intersects(const BoundsRect& other) const;
};

struct ParticleRecord {
    Lume::LumeTransform2D transform;
    float x, y;
    float vx, vy;
    float gravity;
    float radialAccel, tangentialAccel;
    float spin, spinDelta;
    float size, sizeDelta;
    pfxColor color;
    pfxColor colorKeys[3];
    pfxColor colorSlopes[3];
    float age;
    float life;
};
static_assert(sizeof(ParticleRecord) == 50 * sizeof(float));

inline constexpr int kMaxParticles = 500;
inline constexpr float kStepSeconds = 0.033333335f;

class pfxParticleSystem : public Lume::ParticleSystemBase {
public:
    explicit pfxParticleSystem(bool allocate = false);
    pfxParticleSystem(const PlainParticleDescription& plain, bool allocate);
    pfxParticleSystem(const pfxParticleSystem& other, bool allocate);
    pfxParticleSystem& operator=(const pfxParticleSystem&) = delete;
    ~pfxParticleSystem() override;

    // Loads description, texture and sounds; false when the description or the
    // texture could not be loaded (the system still runs).
    bool LoadFromFile(const std::string& path) override;
    bool LoadFromFile(const char* path) { return LoadFromFile(std::string(path ? path : "")); }
    // Parses a description held in memory; false (description unchanged) when refused.
    bool LoadFromBytes(const std::vector<uint8_t>& bytes);
    bool SaveInfo(const char* path) const;
    // Reads tagged records from an open game-data file until its end; false on a
    // bad length or count or a short record.
    bool ReadChunks(void* pakFile);

    void Update(float dt);
    void Step(float dt);
    void Render(Lume::Graphics* g);

    void Start();
    void StartAt(float x, float y);
    bool Stop(bool killParticles);
    void EndEmission();
    bool CanEmit() const;
    void SetPaused(bool paused);
    bool IsPaused() const { return mPaused; }
    void SetOptional(bool optional) { mOptional = optional; }
    bool IsOptional() const { return mOptional; }
    void SetInfinite(bool infinite) { mInfinite = infinite; }
    bool IsInfinite() const { return mInfinite; }
    void SetUserTag(int tag) { mUserTag = tag; }
    int GetUserTag() const { return mUserTag; }
    void SetManaged(bool managed) { mManaged = managed; }
    bool IsManaged() const { return mManaged; }

    void SetTransform(const Lume::LumeTransform2D& m, bool emitterOnly);
    const Lume::LumeTransform2D& GetTransform() const { return mTransform; }
    void SetPosition(float x, float y, bool emitterOnly);
    void GetPosition(float& x, float& y) const;
    void SetLocation(float x, float y);
    void SetOffset(float x, float y)
    {
        mOffsetX = x;
        mOffsetY = y;
    }
    void SetScale(float scale);
    void AddScale(float delta) { SetScale(mScale + delta); }
    float GetScale() const { return mScale; }
    void SetTint(float r, float g, float b, float a);
    void SetParentTint(float r, float g, float b, float a);
    void SetTintBytes(int r, int g, int b, int a);
    void SetParentTintBytes(int r, int g, int b, int a);
    void GetTint(float& r, float& g, float& b, float& a) const;
    void GetParentTint(float& r, float& g, float& b, float& a) const;
    float GetQuality() const;
    float GetDuration() const;
    BoundsRect GetBoundingBox() const;
    void SetBoundsTracking(bool tracking) { mBoundsTracking = tracking; }
    void StartPath(int mode);
    bool IsMovingOnPath() const { return mMovingOnPath; }
    bool IsInsideMask(int x, int y) const;
    bool SetStartSoundFile(const std::string& path);
    bool SetEndSoundFile(const std::string& path);

    TPfxParticleSystemInfo& GetInfo() { return mInfo; }
    const TPfxParticleSystemInfo& GetInfo() const { return mInfo; }
    float GetAge() const { return mAge; }
    float GetStepAccumulator() const { return mStepAccumulator; }
    int GetParticleCount() const { return mParticleCount; }
    ParticleRecord* GetParticles() { return mParticles.data(); }
    bool IsEmissionStopped() const { return mEmissionStopped; }
    int GetStartSoundId() const { return mStartSoundId; }
    int GetEndSoundId() const { return mEndSoundId; }
    const std::shared_ptr<Lume::Image>& GetTexture() const { return mTexture; }
    void SetTexture(std::shared_ptr<Lume::Image> texture) { mTexture = std::move(texture); }
    const std::string& GetResourceName() const { return mName; }

    // The colour segment containing time t of a particle with life L, and its start time.
    int ColorSegment(float t, float life, float& start) const;

private:
    void Emit(float dt);
    void AdvancePath(float dt);
    void ResolveSounds();
    void RecomputeColor();
    bool LoadTexture();

    bool mPaused = false;
    bool mEmissionStopped = false;
    bool mManaged = false;
    float mTint[4] = {1, 1, 1, 1};       // a, r, g, b
    float mParentTint[4] = {1, 1, 1, 1}; // a, r, g, b
    float mColor[4] = {1, 1, 1, 1};      // a, r, g, b
    Lume::LumeTransform2D mTransform{true};
    int mUserTag = 0;
    bool mOptional = false;
    std::shared_ptr<Lume::SoundInstance> mStartSound;
    std::shared_ptr<Lume::SoundInstance> mEndSound;
    int mStartSoundId = -1;
    int mEndSoundId = -1;
    float mSoundClock = 0.0f;
    bool mInfinite = false;
    TPfxParticleSystemInfo mInfo;
    std::shared_ptr<Lume::Image> mTexture;
    std::string mFolder;
    float mPathAccumulator = 0.0f;
    float mPathSegmentTime = 0.0f;
    bool mMovingOnPath = false;
    int mPathIndex = 0;
    int mPathDirection = 0;
    float mStepAccumulator = 0.0f;
    float mScale = 1.0f;
    float mAge = -2.0f;
    float mEmissionRemainder = 0.0f;
    float mPrevX = 0.0f;
    float mPrevY = 0.0f;
    float mOffsetX = 0.0f;
    float mOffsetY = 0.0f;
    int mParticleCount = 0;
    BoundsRect mBounds;
    bool mBoundsTracking = false;
    std::vector<ParticleRecord> mParticles;
};

// Makes the systems of particle resources.
class ParticleSystemMaker : public Lume::ParticleMaker {
public:
    std::shared_ptr<Lume::ParticleSystemBase> MakeParticleSystem() override;
};

// The engine's system behind what the resource manager answers; null for anything else.
std::shared_ptr<pfxParticleSystem> AsParticleSystem(const std::shared_ptr<Lume::ParticleSystemBase>& system);

inline constexpr int kMaxManagedSystems = 100;

class pfxParticleManager {
public:
    pfxParticleManager();
    pfxParticleManager(const pfxParticleManager&) = delete;
    pfxParticleManager& operator=(const pfxParticleManager&) = delete;
    virtual ~pfxParticleManager();

    std::shared_ptr<pfxParticleSystem> SpawnSystem(const pfxParticleSystem* prototype, float x, float y);
    std::shared_ptr<pfxParticleSystem> SpawnSystemFromFile(const char* path, float x, float y);
    std::shared_ptr<pfxParticleSystem> SpawnSystemFromDescription(const PlainParticleDescription& plain, float x,
                                                                  float y);
    void AddSystem(std::shared_ptr<pfxParticleSystem> system, bool drawn);
    void RemoveSystem(std::shared_ptr<pfxParticleSystem> system);
    void RemoveAll();
    void SetClearEnabled(bool enabled) { mClearEnabled = enabled; }
    void SetDrawnElsewhere(const std::shared_ptr<pfxParticleSystem>& system, bool elsewhere);
    bool Contains(const pfxParticleSystem* system) const;
    void SetOffset(float x, float y);
    void SetEmissionAll(int rate);
    void StopAll();
    void Update(float dt);
    virtual void Render(Lume::Graphics* g);

    int GetCount() const { return mCount; }
    const std::shared_ptr<pfxParticleSystem>& GetSystem(int i) const { return mSlots[i].system; }

private:
    std::shared_ptr<pfxParticleSystem> Place(std::shared_ptr<pfxParticleSystem> system, bool resetMeter);
    static void ResetRateMeter();

    struct Slot {
        std::shared_ptr<pfxParticleSystem> system;
        bool drawn = false;
    };
    bool mClearEnabled = true;
    Slot mSlots[kMaxManagedSystems];
    int mCount = 0;
    float mOffsetX = 0.0f;
    float mOffsetY = 0.0f;
};

// Frame-rate meter hooks for tests: feeds one frame whose stopwatch shows elapsedMs.
void MeasureFrame(double elapsedMs);

} // namespace Pfx
