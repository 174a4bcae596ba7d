/*
 * Simulates particle effects on the CPU and draws them as tinted images. A system gathers frame
 * time in Update and spends it in fixed steps: a step ages the system, moves it along its path,
 * moves or drops live particles and then emits new ones. Render only reads the resulting records,
 * mapping them from the emitter's space to the screen. The manager keeps systems in a packed
 * array, updates and draws them, and drops those that have run out. Seed, quality, frame rate and
 * the sound and resource services are one process-wide state, so the services must be set before a
 * system looks up its sounds.
 */
#include "scene/ParticleSystem.h"

#include "common/Log.h"
#include "common/MersenneTwister.h"
#include "common/PathUtils.h"
#include "common/StopWatch.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "graphics/ImageHost.h"
#include "graphics/MemoryImage.h"
#include "graphics/TransformBuilder2D.h"
#include "raster/FillSpans.h"
#include "raster/TexturedFill.h"
#include "raster/TriangleFillTable.h"
#include "resources/PakFile.h"
#include "resources/ResourceManager.h"
#include "scene/ParticleMath.h"
#include "scene/SceneText.h"
#include "sound/SoundInstance.h"
#include "sound/SoundManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <mutex>
#include <numbers>
#include <vector>

namespace Pfx {

namespace {

// Shared by all systems and managers. Quality stays within 0 to 1; the service pointers are
// borrowed, not owned.
struct EngineState {
    uint32_t seed = 0;
    float quality = 1.0f;
    float frameRate = 100.0f;
    int frameCounter = 0;
    Lume::StopWatch stopWatch;
    Lume::ResourceManager* resources = nullptr;
    Lume::SoundManager* sounds = nullptr;
};

// Built on first use, so a caller running during static initialization still finds it ready.
EngineState& Engine()
{
    static EngineState state;
    return state;
}

// Whether the engine's generator has taken its seed in this run.
std::mutex gSeedMutex;
// Read and written only under gSeedMutex; the seed itself is advanced without that lock.
bool gSeeded = false;

// About 1/65535, which maps the largest 16-bit draw to the top of a range.
constexpr double kRandomScale = 1.5259021893143654e-05;
constexpr double kHalfPi = 1.5707963705062866;
constexpr double kQualityStep = 0.014999999664723873;

float Clamp01(float v)
{
    return std::clamp(v, 0.0f, 1.0f);
}

// Puts the textured, alpha-blended, colour-tinted point-sampled routine (entry 26
// of each format's block) into the rasterizer's table, so that the software
// renderer draws tinted particles whatever was registered there before.
void RegisterParticleFill()
{
    // Only tested for null and never read through here, so a relaxed load is enough.
    const bool spans = Lume::gSpanTable.load(std::memory_order_relaxed) != nullptr;
    for (const int format :
         {Lume::kPixelFormat8888, Lume::kPixelFormat888, Lume::kPixelFormat565, Lume::kPixelFormat555}) {
        Lume::FillBlock block;
        // Filling the whole block first leaves a callable routine in entries that the placement
        // below does not set.
        block.fill(&Lume::EmptyTriangleFill);
        Lume::PlacePointSampledFills(block, format, spans);
        Lume::SetSoftwareTriangleFunc(true, true, false, true, format, false,
                                      block[Lume::kFillTextured | Lume::kFillAlpha | Lume::kFillGlobalColor]);
    }
}

} // namespace

void SeedRandom(uint32_t seed)
{
    // Zero is not usable as a fixed seed: it asks for one from Lume's generator.
    Engine().seed = seed != 0 ? seed : Lume::RandomNext();
}

void SeedRandomOnce()
{
    const std::lock_guard<std::mutex> lock(gSeedMutex);
    if (gSeeded)
        return;
    // Set under the lock, so two systems built at once cannot both reseed.
    gSeeded = true;
    SeedRandom(0);
}

// Leaves the current seed alone; the next system built through a seeding constructor draws a new
// one.
void ForgetRandomSeed()
{
    const std::lock_guard<std::mutex> lock(gSeedMutex);
    gSeeded = false;
}

uint32_t GetRandomSeed()
{
    return Engine().seed;
}

// Advances the shared seed by one linear congruential step and uses its upper 16 bits, since the
// low bits of such a generator repeat quickly. Both ends can come up: for 2 to 4, r = 0 gives 2
// and r = 65535 gives about 4. Every call moves the seed, so adding or reordering draws changes
// all later ones for a given seed.
float RandomFloat(float min, float max)
{
    uint32_t& seed = Engine().seed;
    seed = seed * 214013u + 2531011u;
    const uint32_t r = seed >> 16;
    return static_cast<float>(static_cast<double>(min) +
                              static_cast<double>(max - min) * static_cast<double>(r) * kRandomScale);
}

float GetQualityFactor()
{
    return Engine().quality;
}

void SetQualityFactor(float quality)
{
    // Only a starting point while a manager renders: MeasureFrame goes on adjusting it.
    Engine().quality = Clamp01(quality);
}

float GetFrameRate()
{
    return Engine().frameRate;
}

// Both must outlive their use here. A system built before this call keeps sound ids of -1 until
// its sounds are resolved again.
void SetParticleServices(Lume::ResourceManager* resources, Lume::SoundManager* sounds)
{
    Engine().resources = resources;
    Engine().sounds = sounds;
}

void BoundsRect::Extend(float x, float y)
{
    // A clean box holds no point yet, so its old corners are ignored and it collapses onto the
    // first one.
    if (clean) {
        x1 = x2 = x;
        y1 = y2 = y;
        clean = false;
        return;
    }
    x1 = std::min(x1, x);
    x2 = std::max(x2, x);
    y1 = std::min(y1, y);
    y2 = std::max(y2, y);
}

// Half-open: left and top edges are inside, right and bottom edges are not, so a box around a
// single point contains nothing.
bool BoundsRect::Contains(float x, float y) const
{
    return x1 <= x && x < x2 && y1 <= y && y < y2;
}

// Compares twice the distance between centres with the summed extents. In x, 0..10 and 8..12 give
// 14 > 10 and overlap; 0..10 and 10..12 give 12 > 12, so boxes that only touch do not.
bool BoundsRect::Intersects(const BoundsRect& other) const
{
    const float widths = (x2 - x1) + (other.x2 - other.x1);
    const float heights = (y2 - y1) + (other.y2 - other.y1);
    return widths > std::fabs((x1 + x2) - (other.x1 + other.x2)) &&
           heights > std::fabs((y1 + y2) - (other.y1 + other.y2));
}

// ---------------------------------------------------------------------------

pfxParticleSystem::pfxParticleSystem(bool allocate)
{
    SeedRandomOnce();
    RegisterParticleFill();
    // Without records the capacity is 0 and Emit creates nothing; such a system can still be a
    // prototype, as SpawnSystem's copies allocate their own.
    if (allocate)
        mParticles.resize(kMaxParticles);
}

pfxParticleSystem::pfxParticleSystem(const PlainParticleDescription& plain, bool allocate) : mInfo(plain)
{
    SeedRandomOnce();
    mInfo.mbAdditive = false;
    // -1 is none of the modes AdvancePath follows, so a path needs a mode from StartPath first.
    mInfo.miPathMode = -1;
    ResolveSounds();
    if (allocate)
        mParticles.resize(kMaxParticles);
}

// Takes over live particles, tints and timing as they stand, but not the sound instances or the
// progress along a path. A prototype can therefore be copied while it runs.
pfxParticleSystem::pfxParticleSystem(const pfxParticleSystem& other, bool allocate)
    : Lume::ParticleSystemBase(other), mPaused(other.mPaused), mEmissionStopped(other.mEmissionStopped),
      mManaged(other.mManaged), mTransform(other.mTransform), mUserTag(other.mUserTag), mOptional(other.mOptional),
      mSoundClock(other.mSoundClock), mInfinite(other.mInfinite), mInfo(other.mInfo), mTexture(other.mTexture),
      mFolder(other.mFolder), mPathAccumulator(other.mPathAccumulator), mPathSegmentTime(other.mPathSegmentTime),
      mStepAccumulator(other.mStepAccumulator), mScale(other.mScale), mAge(other.mAge),
      mEmissionRemainder(other.mEmissionRemainder), mPrevX(other.mPrevX), mPrevY(other.mPrevY),
      mOffsetX(other.mOffsetX), mOffsetY(other.mOffsetY), mParticleCount(other.mParticleCount),
      mBounds(other.mBounds), mBoundsTracking(other.mBoundsTracking), mParticles(other.mParticles)
{
    std::copy(std::begin(other.mTint), std::end(other.mTint), mTint);
    std::copy(std::begin(other.mParentTint), std::end(other.mParentTint), mParentTint);
    std::copy(std::begin(other.mColor), std::end(other.mColor), mColor);
    mInfo.miPathMode = -1;
    mMovingOnPath = false;
    mPathIndex = 0;
    mPathDirection = other.mPathDirection;
    if (allocate && mParticles.size() < static_cast<size_t>(kMaxParticles))
        mParticles.resize(kMaxParticles);
    // The source may count more particles than this copy has records; the loops index up to the
    // count, so it must not exceed the array.
    mParticleCount = std::min(mParticleCount, static_cast<int>(mParticles.size()));
    ResolveSounds();
}

pfxParticleSystem::~pfxParticleSystem() = default;

// Looks up ids only; Step creates the instances when they are due. Dropping the old instances lets
// both sounds play anew, and an id of -1 means there is none.
void pfxParticleSystem::ResolveSounds()
{
    mStartSound.reset();
    mEndSound.reset();
    mStartSoundId = -1;
    mEndSoundId = -1;
    Lume::ResourceManager* resources = Engine().resources;
    if (resources == nullptr)
        return;
    if (!mInfo.msStartSound.empty())
        mStartSoundId = resources->GetSound(mInfo.msStartSound);
    if (!mInfo.msEndSound.empty())
        mEndSoundId = resources->GetSound(mInfo.msEndSound);
}

// Tries the name below the effect's folder first, then rebuilds it as a path relative to that
// folder and tries again.
bool pfxParticleSystem::LoadTexture()
{
    Lume::ImageHost* host = Lume::GetImageHost();
    const std::string first = Lume::NormalizePath(mFolder + mInfo.msTexture);
    Lume::MemoryImage* image = host ? host->LoadImageFile(first, true) : nullptr;
    if (image == nullptr && host != nullptr) {
        const std::string folder = Lume::GetFullPath(mFolder);
        const std::string texture = Lume::GetFullPath(mInfo.msTexture);
        const std::string relative = Lume::MakeRelativePath(folder, texture);
        image = host->LoadImageFile(Lume::AddTrailingSlash(folder, true) + relative, true);
        // Kept only after a successful load, so that saving the info writes a name that can be
        // found from the folder.
        if (image != nullptr)
            mInfo.msTexture = relative;
    }
    if (image == nullptr) {
        Lume::LogFormat("Couldn't to load particle texture: %s", first.c_str());
        // A failed load also drops the previous texture, after which Render draws nothing.
        mTexture.reset();
        return false;
    }
    mTexture.reset(static_cast<Lume::Image*>(image));
    return true;
}

bool pfxParticleSystem::LoadFromFile(const std::string& path)
{
    // A bare file name lies in the current folder, not at the root.
    const std::string folder = Lume::GetFileDir(path);
    mFolder = folder.empty() ? std::string() : folder + "\\";
    // The path without its leading parent prefix goes first, the path as given only if that fails.
    bool ok = LoadParticleInfo(mInfo, Lume::SkipParentDirPrefix(path.c_str()));
    if (!ok)
        ok = LoadParticleInfo(mInfo, path);
    if (ok) {
        if (!LoadTexture()) {
            Lume::LogFormat("Lack texture in particle: %s", path.c_str());
            // The description stays loaded although false is returned: only the image is lacking.
            ok = false;
        }
        // Previous and current location start out equal, or the first emission would be spread
        // along a line from the old place.
        mPrevX = mInfo.mLocation.x;
        mPrevY = mInfo.mLocation.y;
    } else {
        Lume::LogFormat("Couldn't load particle: %s", path.c_str());
    }
    ResolveSounds();
    return ok;
}

// Does not touch the texture or the folder; a caller that needs an image must load it separately.
bool pfxParticleSystem::LoadFromBytes(const std::vector<uint8_t>& bytes)
{
    if (!LoadParticleInfoFromBytes(mInfo, bytes))
        return false;
    mPrevX = mInfo.mLocation.x;
    mPrevY = mInfo.mLocation.y;
    ResolveSounds();
    return true;
}

bool pfxParticleSystem::SaveInfo(const char* path) const
{
    return path != nullptr && SaveParticleInfo(mInfo, path);
}

// Reads a run of tagged chunks until no further tag byte can be read, which counts as success.
// Chunks take effect as they are read, so after a false return the earlier ones remain applied.
bool pfxParticleSystem::ReadChunks(void* pakFile)
{
    auto* file = static_cast<Lume::PakFile*>(pakFile);
    // A short read counts as failure, so no half-filled value is used.
    const auto read = [file](void* dest, size_t bytes) { return Lume::pak_fread(dest, 1, bytes, file) == bytes; };
    const auto readPoints = [&](std::vector<Lume::TPoint<int>>& points) {
        int32_t count = 0;
        if (!read(&count, 4) || count < 0)
            return false;
        const int32_t here = Lume::pak_ftell(file);
        // The distance to the end of the file bounds the count before any point is stored; the
        // position is then put back.
        if (Lume::pak_fseek(file, 0, SEEK_END) != 0)
            return false;
        const int32_t end = Lume::pak_ftell(file);
        Lume::pak_fseek(file, here, SEEK_SET);
        // A point takes 8 bytes, so a count of 3 needs 24 left. The 64-bit product cannot
        // overflow, and since points are appended, the limit covers old and new ones together.
        if (static_cast<int64_t>(count) * 8 > static_cast<int64_t>(end) - here ||
            points.size() + static_cast<size_t>(count) > kMaxParticlePoints)
            return false;
        for (int32_t i = 0; i < count; ++i) {
            int32_t xy[2];
            if (!read(xy, 8))
                return false;
            points.push_back(Lume::TPoint<int>(xy[0], xy[1]));
        }
        return true;
    };
    uint8_t tag = 0;
    while (read(&tag, 1)) {
        switch (tag) {
        case 0: {
            uint8_t additive = 0;
            if (!read(&additive, 1))
                return false;
            mInfo.mbAdditive = additive != 0;
            break;
        }
        case 1: {
            float xy[2];
            if (!read(xy, 8))
                return false;
            // Moves the previous location too, so the next emission leaves no trail from the old
            // one.
            mInfo.mLocation.x = mPrevX = xy[0];
            mInfo.mLocation.y = mPrevY = xy[1];
            break;
        }
        case 2: {
            int32_t length = 0;
            // Checked before the string is sized, so a bad length cannot cause a huge allocation.
            if (!read(&length, 4) || length < 0 || length > kMaxParticleNameBytes)
                return false;
            std::string name(static_cast<size_t>(length), '\0');
            if (length > 0 && !read(name.data(), name.size()))
                return false;
            mInfo.msTexture = name;
            // The result is ignored on purpose of reading on: a missing image does not end the
            // chunk run.
            if (!name.empty())
                LoadTexture();
            break;
        }
        case 3:
            if (!readPoints(mInfo.mMask))
                return false;
            break;
        case 4:
            if (!readPoints(mInfo.mPath))
                return false;
            break;
        case 5: {
            float time = 0.0f;
            int32_t mode = 0;
            if (!read(&time, 4) || !read(&mode, 4))
                return false;
            // Only stored; nothing moves until StartPath is called.
            mInfo.mfPathTime = time;
            mInfo.miPathMode = mode;
            break;
        }
        default:
            break;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------

void pfxParticleSystem::Update(float dt)
{
    // Fixed steps make the motion independent of the frame rate. A frame of 2.5 steps runs two and
    // carries the half over to the next call; a long frame runs many steps in a row.
    mStepAccumulator += dt;
    while (mStepAccumulator >= kStepSeconds) {
        Step(kStepSeconds);
        mStepAccumulator -= kStepSeconds;
    }
}

// Finds the colour segment that time t falls in and the time it starts. A key position is a
// fraction of the time left after the previous key, not of the whole life: with four colours, life
// 10 and positions 0.5 and 0.5, segments end at 5, 7.5 and 10, so t = 6 gives segment 1 with start
// 5.
int pfxParticleSystem::ColorSegment(float t, float life, float& start) const
{
    // Two to four colours make one to three segments; the last needs no key, as it runs to the end
    // of life.
    const int segments = std::clamp(mInfo.miColorCount, 2, 4) - 1;
    float begin = 0.0f;
    for (int i = 0; i < segments - 1; ++i) {
        const float next = begin + mInfo.mfColorKeyPos[i] * (life - begin);
        // A time exactly on a boundary belongs to the earlier segment; Emit relies on this when it
        // walks backwards.
        if (t <= next) {
            start = begin;
            return i;
        }
        begin = next;
    }
    start = begin;
    return segments - 1;
}

void pfxParticleSystem::Step(float dt)
{
    EngineState& engine = Engine();
    // 1. The start sound, after its delay.
    mSoundClock += dt;
    // The kept instance makes this happen once; if none could be created, the next step tries
    // again.
    if (mSoundClock >= mInfo.mfStartSoundDelay && mStartSoundId >= 0 && !mStartSound && engine.sounds) {
        mStartSound = engine.sounds->CreateInstance(static_cast<unsigned>(mStartSoundId));
        if (mStartSound)
            mStartSound->Play(mInfo.mbStartSoundLoop, true);
    }
    // 2. The system's own age.
    if (mAge >= 0.0f && !mPaused && !(mInfinite && mEmissionStopped)) {
        // Negative ages never get here: -1 runs without end and -2 has ended.
        mAge += dt;
        if (mAge >= mInfo.mfSystemLife) {
            // An infinite system keeps its age and only stops emitting; any other is marked as
            // ended, which lets the manager drop it once its particles are gone.
            if (mInfinite)
                mEmissionStopped = true;
            else
                mAge = -2.0f;
            if (mEndSoundId >= 0 && !mEndSound && engine.sounds) {
                mEndSound = engine.sounds->CreateInstance(static_cast<unsigned>(mEndSoundId));
                if (mEndSound)
                    mEndSound->Play(false, true);
            }
        }
    }
    // 3. The path.
    if (mMovingOnPath)
        AdvancePath(dt);
    // 4, 5. The live particles.
    if (mBoundsTracking)
        mBounds.clean = true;
    // Particles live in the space of this location, and the transform is applied only when
    // drawing. A path moves the transform, so it does not shift the centre of the radial pull.
    const float locX = mInfo.mLocation.x;
    const float locY = mInfo.mLocation.y;
    for (int i = 0; i < mParticleCount;) {
        ParticleRecord& p = mParticles[i];
        p.age += dt;
        if (p.age >= p.life) {
            // The last record fills the gap and the index stays. With five live and index 1
            // expiring, record 4 moves to 1 and is stepped next, still only once in this pass.
            // Particle order, and with it drawing order, is not kept.
            p = mParticles[mParticleCount - 1];
            --mParticleCount;
            continue;
        }
        const float dx = p.x - locX;
        const float dy = p.y - locY;
        const float n = FastReciprocalSqrt(dx * dx + dy * dy);
        const float nx = dx * n;
        const float ny = dy * n;
        // (nx, ny) points away from the location and (-ny, nx) is that turned by a quarter. To the
        // right of the centre, radial acceleration therefore acts along x and tangential along y.
        const float ax = nx * p.radialAccel - ny * p.tangentialAccel;
        const float ay = ny * p.radialAccel + nx * p.tangentialAccel;
        p.vx += ax * dt;
        p.vy += ay * dt;
        p.vy += p.gravity * dt;
        // Velocity is distance per step, while accelerations are scaled by dt; changing
        // kStepSeconds would change how fast particles travel.
        p.x += p.vx;
        p.y += p.vy;
        p.spin += p.spinDelta * dt;
        p.size += p.sizeDelta * dt;
        float start = 0.0f;
        const int k = ColorSegment(p.age, p.life, start);
        // Worked out from the segment's key each time instead of being summed up, so rounding
        // errors do not build up.
        for (int c = 0; c < 4; ++c)
            p.color[c] = p.colorKeys[k][c] + (p.age - start) * p.colorSlopes[k][c];
        if (mBoundsTracking)
            mBounds.Extend(p.x, p.y);
        ++i;
    }
    // 6. Emission.
    if (CanEmit())
        Emit(dt);
    // 7.
    mPrevX = mInfo.mLocation.x;
    mPrevY = mInfo.mLocation.y;
}

// Runs after the live particles have moved, so a new one stays at its birthplace until the next
// step.
void pfxParticleSystem::Emit(float dt)
{
    const float q = GetQuality();
    // The fraction is carried over: a rate of 150 at full quality with a step of 0.01 gives 1.5,
    // so one is born and 0.5 kept, and the next step has 2.
    const float n = q * mInfo.mfEmissionRate * dt + mEmissionRemainder;
    const int capacity = static_cast<int>(mParticles.size());
    const int free = capacity - mParticleCount;
    int count = SaturatingInt(n);
    // A NaN kept in the remainder would spoil every later step.
    if (std::isnan(n)) {
        mEmissionRemainder = 0.0f;
        return;
    }
    // Taken before the count is limited to the free records, so births that found no room are
    // dropped, not owed.
    mEmissionRemainder = n - static_cast<float>(count);
    if (!std::isfinite(mEmissionRemainder))
        mEmissionRemainder = 0.0f;
    count = std::clamp(count, 0, free);
    const TPfxParticleSystemInfo& info = mInfo;
    const int colorCount = std::clamp(info.miColorCount, 2, 4);
    for (int e = 0; e < count; ++e) {
        // Lower quality also lowers the ceiling: at 0.2 a system holds at most a fifth of
        // kMaxParticles.
        if (mParticleCount >= capacity || static_cast<float>(mParticleCount) >= q * kMaxParticles)
            break;
        ParticleRecord& p = mParticles[mParticleCount];
        p.age = 0.0f;
        // Shortened by quality as well; the rates below divide by this life, so sizes and colours
        // still reach their end values.
        p.life = RandomFloat(info.mfLifeMin, info.mfLifeMax) * q;
        // A point emitter scatters births along the way covered since the last step, so a fast one
        // leaves a continuous trail, with a jitter of up to 2 on either axis.
        if (info.miAreaShape == 0) {
            const float t = RandomFloat(0.0f, 1.0f);
            p.x = mPrevX + (info.mLocation.x - mPrevX) * t;
            p.y = mPrevY + (info.mLocation.y - mPrevY) * t;
            p.x += RandomFloat(-2.0f, 2.0f);
            p.y += RandomFloat(-2.0f, 2.0f);
        } else {
            p.x = info.mLocation.x;
            p.y = info.mLocation.y;
        }
        if (info.miAreaShape == 1) {
            // Shape offsets come from Lume's generator, so SeedRandom does not make them
            // repeatable.
            const float u = Lume::RandomFloat(1.0f);
            const float angle = 2.0f * u * std::numbers::pi_v<float>;
            const float r = Lume::RandomFloat(1.0f);
            p.x += std::cos(angle) * info.mfAreaWidth * r;
            p.y += std::sin(angle) * info.mfAreaHeight * r;
        } else if (info.miAreaShape == 2) {
            // Width and height are half extents: a width of 30 spreads births from -30 to 30
            // around the location.
            p.x += Lume::RandomFloat(2.0f) * info.mfAreaWidth - info.mfAreaWidth;
            p.y += Lume::RandomFloat(2.0f) * info.mfAreaHeight - info.mfAreaHeight;
        }
        // Taking off a quarter turn makes direction 0 point towards negative y. The spread is the
        // full opening angle, centred on the direction: 1.0 gives half a radian to either side.
        float a = static_cast<float>(RandomFloat(0.0f, info.mfSpread) + (info.mfDirection - kHalfPi) -
                                     info.mfSpread * 0.5f);
        // For relative emission, the direction counts from the vector back to the previous
        // location; the quarter turn added here cancels the one taken off above.
        if (info.mbRelative) {
            const pfxVector moved{mPrevX - info.mLocation.x, mPrevY - info.mLocation.y};
            a = static_cast<float>(a + moved.Heading() + kHalfPi);
        }
        const float speed = RandomFloat(info.mfSpeedMin, info.mfSpeedMax);
        p.vx = std::cos(a) * speed;
        p.vy = std::sin(a) * speed;
        p.gravity = RandomFloat(info.mfGravityMin, info.mfGravityMax);
        p.radialAccel = RandomFloat(info.mfRadialMin, info.mfRadialMax);
        p.tangentialAccel = RandomFloat(info.mfTangentialMin, info.mfTangentialMax);
        // The variance says how far towards the final size a start may lie. From 1 to 3 with 0.5,
        // it starts between 1 and 2; one that starts at 2 and lives 4 seconds grows 0.25 a second
        // and dies at 3.
        p.size = RandomFloat(info.mfSizeFrom, info.mfSizeFrom + (info.mfSizeTo - info.mfSizeFrom) * info.mfSizeVar);
        p.sizeDelta = (info.mfSizeTo - p.size) / p.life;
        p.spin = RandomFloat(info.mfSpinFrom, info.mfSpinFrom + (info.mfSpinTo - info.mfSpinFrom) * info.mfSpinVar);
        p.spinDelta = (info.mfSpinTo - p.spin) / p.life;
        // Each particle keeps its own transform, so the emitter can later move on without it.
        p.transform = mTransform;
        float t = p.life;
        // Fills the segments from last to first, the start of one serving as the end of the one
        // before. With three colours, life 10 and a key at 0.4, the first pass covers 4 to 10 and
        // the second 0 to 4.
        for (int j = colorCount - 2; j >= 0; --j) {
            float start = 0.0f;
            ColorSegment(t, p.life, start);
            const pfxColor& from = info.mColors[j];
            const pfxColor& to = info.mColors[j + 1];
            for (int c = 0; c < 4; ++c) {
                // Component 3 is alpha and has a variance of its own.
                const float v = c == 3 ? info.mfAlphaVar : info.mfColorVar;
                p.colorKeys[j][c] = RandomFloat(from[c], from[c] + (to[c] - from[c]) * v);
                p.colorSlopes[j][c] = (to[c] - p.colorKeys[j][c]) / (t - start);
            }
            t = start;
        }
        // A system can be drawn before its next step, so the first colour has to be in place
        // already.
        p.color = p.colorKeys[0];
        if (mBoundsTracking)
            mBounds.Extend(p.x, p.y);
        ++mParticleCount;
    }
}

void pfxParticleSystem::AdvancePath(float dt)
{
    const int points = static_cast<int>(mInfo.mPath.size());
    mPathAccumulator += dt;
    // A loop, since one step may pass several short segments; the time beyond a segment carries
    // into the next.
    while (mMovingOnPath && mPathSegmentTime < mPathAccumulator) {
        mPathAccumulator -= mPathSegmentTime;
        switch (mInfo.miPathMode) {
        case 0:
            ++mPathIndex;
            if (mPathIndex >= points - 1)
                mMovingOnPath = false;
            break;
        case 1:
            // Wraps over segments, not points: four points have three segments, so the index runs
            // 0, 1, 2, 0.
            mPathIndex = points > 1 ? (mPathIndex + 1) % (points - 1) : 0;
            break;
        case 2:
            if (mPathDirection == 0) {
                ++mPathIndex;
                if (mPathIndex >= points) {
                    mPathIndex = points - 1;
                    mPathDirection = 1;
                }
            } else {
                --mPathIndex;
                if (mPathIndex < 0) {
                    mPathIndex = 0;
                    mPathDirection = 0;
                }
            }
            break;
        // Any other mode, including the -1 set by the constructors, ends the movement when its
        // first segment is over.
        default:
            mMovingOnPath = false;
            break;
        }
    }
    if (mMovingOnPath && mPathIndex >= 0 && mPathIndex < points - 1) {
        const Lume::TPoint<int>& from = mInfo.mPath[mPathIndex];
        const Lume::TPoint<int>& to = mInfo.mPath[mPathIndex + 1];
        const float t = mPathSegmentTime > 0.0f ? mPathAccumulator / mPathSegmentTime : 0.0f;
        // Halfway measures work the same for both axes: from 10 to 20 at a quarter of the segment
        // gives 12.5, which is made whole before use.
        const float x = static_cast<float>(from.mX) + static_cast<float>(to.mX - from.mX) * t;
        const float y = static_cast<float>(from.mY) + static_cast<float>(to.mY - from.mY) * t;
        // Carries the live particles along with the emitter.
        SetPosition(static_cast<float>(SaturatingInt(x)), static_cast<float>(SaturatingInt(y)), false);
    }
}

// Mode 3 keeps the stored mode; other values replace it. Fewer than two points make no segment, so
// nothing starts.
void pfxParticleSystem::StartPath(int mode)
{
    if (mode != 3)
        mInfo.miPathMode = mode;
    const int points = static_cast<int>(mInfo.mPath.size());
    if (points < 2) {
        mMovingOnPath = false;
        return;
    }
    StartAt(static_cast<float>(mInfo.mPath[0].mX), static_cast<float>(mInfo.mPath[0].mY));
    mMovingOnPath = true;
    mPathIndex = 0;
    // Divided by points, not segments: 2 seconds over four points give 0.5 seconds a segment.
    mPathSegmentTime = mInfo.mfPathTime / static_cast<float>(points);
    // Written as a negation to catch NaN too. With a time of zero, the loop in AdvancePath would
    // never use up its time on a repeating path.
    if (!(mPathSegmentTime > 0.0f))
        mPathSegmentTime = 0.05f;
    mPathAccumulator = 0.0f;
}

// Non-zero winding test. The point list must already be closed, with the first point repeated at
// the end, as Render arranges. In a square from 0 to 10, the point (5, 5) gets +1 from the edge at
// x = 10 and nothing from the one at x = 0, so it is inside.
bool pfxParticleSystem::IsInsideMask(int x, int y) const
{
    const auto& mask = mInfo.mMask;
    int winding = 0;
    for (size_t i = 0; i + 1 < mask.size(); ++i) {
        // Widened to 64 bits because products of coordinate differences can exceed an int.
        const int64_t x0 = mask[i].mX, y0 = mask[i].mY;
        const int64_t x1 = mask[i + 1].mX, y1 = mask[i + 1].mY;
        const int64_t side = (x1 - x0) * (y - y0) - (x - x0) * (y1 - y0);
        // An edge includes its first height but not its last, so a corner shared by two edges is
        // not counted twice.
        if (y0 <= y && y < y1 && side > 0)
            ++winding;
        else if (y1 <= y && y < y0 && side < 0)
            --winding;
    }
    return winding != 0;
}

// ---------------------------------------------------------------------------

void pfxParticleSystem::Start()
{
    SetPaused(false);
    mEmissionStopped = false;
    // A life of -1 gives an age of -1, which Step never advances: such a system emits until it is
    // stopped.
    mAge = mInfo.mfSystemLife == -1.0f ? -1.0f : 0.0f;
    mStepAccumulator = 0.0f;
}

void pfxParticleSystem::StartAt(float x, float y)
{
    // Stop must come first, as Start clears the marks it sets. Live particles are kept and move to
    // the new position.
    Stop(false);
    SetTransform(Lume::MakeTranslationTransform(x, y), false);
    Start();
}

// Sets both end marks, because CanEmit reads one or the other depending on mInfinite. Unless
// killed, live particles play out their lives.
bool pfxParticleSystem::Stop(bool killParticles)
{
    mAge = -2.0f;
    mEmissionStopped = true;
    if (killParticles) {
        mParticleCount = 0;
        mBounds.clean = true;
    }
    return true;
}

// Sets just the mark that CanEmit reads for this kind of system.
void pfxParticleSystem::EndEmission()
{
    if (mInfinite)
        mEmissionStopped = true;
    else
        mAge = -2.0f;
}

bool pfxParticleSystem::CanEmit() const
{
    if (mPaused)
        return false;
    // Comparing with -2 exactly is sound, since that value is only assigned, never computed.
    return mInfinite ? !mEmissionStopped : mAge != -2.0f;
}

// Pausing halts the system's age and emission, but Step still moves the live particles.
void pfxParticleSystem::SetPaused(bool paused)
{
    mPaused = paused;
    if (mStartSound && !mStartSound->IsReleased()) {
        if (paused)
            mStartSound->Stop();
        else
            mStartSound->Play(mInfo.mbStartSoundLoop, true);
    }
}

void pfxParticleSystem::SetTransform(const Lume::LumeTransform2D& m, bool emitterOnly)
{
    mTransform = m;
    // When only the emitter moves, live particles keep the transform they have and stay behind.
    if (!emitterOnly)
        for (int i = 0; i < mParticleCount; ++i)
            mParticles[i].transform = m;
}

void pfxParticleSystem::SetPosition(float x, float y, bool emitterOnly)
{
    SetTransform(Lume::MakeTranslationTransform(x, y), emitterOnly);
}

void pfxParticleSystem::GetPosition(float& x, float& y) const
{
    const Lume::LumeVector2 t = mTransform.GetTranslation();
    x = t.x;
    y = t.y;
}

// Setting the previous location as well keeps the next births from being strung out along the
// jump.
void pfxParticleSystem::SetLocation(float x, float y)
{
    mPrevX = mInfo.mLocation.x = x;
    mPrevY = mInfo.mLocation.y = y;
    mTransform = Lume::MakeTranslationTransform(x, y);
}

void pfxParticleSystem::SetScale(float scale)
{
    // NaN is handled apart because clamp would let it through.
    mScale = std::isnan(scale) ? 1.0f : std::clamp(scale, 0.01f, 100.0f);
}

void pfxParticleSystem::RecomputeColor()
{
    // Alpha comes first in all three arrays, then red, green and blue. A tint of 0.5 under a
    // parent's 0.5 gives 0.25.
    for (int i = 0; i < 4; ++i)
        mColor[i] = mTint[i] * mParentTint[i];
}

void pfxParticleSystem::SetTint(float r, float g, float b, float a)
{
    mTint[0] = Clamp01(a);
    mTint[1] = Clamp01(r);
    mTint[2] = Clamp01(g);
    mTint[3] = Clamp01(b);
    RecomputeColor();
}

void pfxParticleSystem::SetParentTint(float r, float g, float b, float a)
{
    mParentTint[0] = Clamp01(a);
    mParentTint[1] = Clamp01(r);
    mParentTint[2] = Clamp01(g);
    mParentTint[3] = Clamp01(b);
    RecomputeColor();
}

void pfxParticleSystem::SetTintBytes(int r, int g, int b, int a)
{
    // 255 maps to 1; values outside 0 to 255 are clamped by SetTint.
    SetTint(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
}

void pfxParticleSystem::SetParentTintBytes(int r, int g, int b, int a)
{
    SetParentTint(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
}

void pfxParticleSystem::GetTint(float& r, float& g, float& b, float& a) const
{
    a = mTint[0];
    r = mTint[1];
    g = mTint[2];
    b = mTint[3];
}

void pfxParticleSystem::GetParentTint(float& r, float& g, float& b, float& a) const
{
    a = mParentTint[0];
    r = mParentTint[1];
    g = mParentTint[2];
    b = mParentTint[3];
}

// Only optional systems follow the measured quality, and never below 0.2, so they thin out without
// vanishing.
float pfxParticleSystem::GetQuality() const
{
    if (!mOptional)
        return 1.0f;
    const float q = Engine().quality;
    return q <= 0.2f ? 0.2f : q;
}

// An upper bound: emission for 3 seconds with lives up to 2 may take 5. A negative system life has
// no end and yields the largest float.
float pfxParticleSystem::GetDuration() const
{
    if (mInfo.mfSystemLife < 0.0f)
        return std::numeric_limits<float>::max();
    return mInfo.mfSystemLife + mInfo.mfLifeMax;
}

// Scaled about the origin, from positions alone: particle size, transform and offset are not
// included, and the box grows only while tracking is on.
BoundsRect pfxParticleSystem::GetBoundingBox() const
{
    BoundsRect bounds = mBounds;
    bounds.x1 *= mScale;
    bounds.y1 *= mScale;
    bounds.x2 *= mScale;
    bounds.y2 *= mScale;
    return bounds;
}

bool pfxParticleSystem::SetStartSoundFile(const std::string& path)
{
    const std::string absolute = Lume::AddTrailingSlash(Lume::GetFileDir(Lume::GetFullPath(path)), true) +
                                 Lume::GetPathFileName(path);
    // Stored relative to the application's folder. The id is not looked up here, so the change
    // takes effect when sounds are next resolved.
    mInfo.msStartSound = Lume::MakeRelativePath(Lume::GetAppDir(), absolute);
    return true;
}

bool pfxParticleSystem::SetEndSoundFile(const std::string& path)
{
    const std::string absolute = Lume::AddTrailingSlash(Lume::GetFileDir(Lume::GetFullPath(path)), true) +
                                 Lume::GetPathFileName(path);
    mInfo.msEndSound = Lume::MakeRelativePath(Lume::GetAppDir(), absolute);
    return true;
}

void pfxParticleSystem::Render(Lume::Graphics* g)
{
    if (g == nullptr || !mTexture)
        return;
    Lume::Image* texture = mTexture.get();
    // Draw mode, colour and colorizing are changed below and put back at the end. Only modes 0 and
    // 1 are swapped; a caller's other mode stays in force.
    const int oldMode = g->GetDrawMode();
    if (mInfo.mbAdditive && oldMode == 0)
        g->SetDrawMode(1);
    else if (!mInfo.mbAdditive && oldMode == 1)
        g->SetDrawMode(0);
    const bool oldColorize = g->GetColorizeImages();
    g->SetColorizeImages(true);
    const Lume::Color oldColor = g->GetColor();
    auto& mask = mInfo.mMask;
    const bool closeMask = mask.size() > 2;
    // Closes the polygon for IsInsideMask. The added point must come off again before returning,
    // so no early exit may be placed in between. Masks of one or two points do not clip.
    if (closeMask)
        mask.push_back(mask.front());
    const Lume::ImageHost* host = Lume::GetImageHost();
    const bool accelerated = host != nullptr && host->Is3DAccelerated();
    const float w = static_cast<float>(texture->GetWidth());
    const float h = static_cast<float>(texture->GetHeight());
    // The stretched particles are gathered and drawn in runs, in their order: a run ends where a
    // particle is drawn by the transform instead.
    thread_local std::vector<Lume::StretchSprite> run;
    run.clear();
    const auto drawRun = [&] {
        g->DrawImageStretchSprites(texture, run.data(), run.size());
        run.clear();
    };
    for (int i = 0; i < mParticleCount; ++i) {
        const ParticleRecord& p = mParticles[i];
        // The records were stepped long before (those of every other system since), and a record
        // spans several cache lines: the fields drawn from (transform to colour) of one a few
        // ahead are asked for now.
        const ParticleRecord& ahead = mParticles[std::min(i + 6, mParticleCount - 1)];
        __builtin_prefetch(&ahead.transform);
        __builtin_prefetch(&ahead.size);
        __builtin_prefetch(&ahead.color.a);
        // The mask is tested against the position before the transform, with only the offset
        // added.
        if (closeMask &&
            !IsInsideMask(SaturatingInt(p.x + mOffsetX), SaturatingInt(p.y + mOffsetY)))
            continue;
        const uint32_t argb = p.color.ToARGB();
        const int channels[4] = {static_cast<int>((argb >> 16) & 0xFF), static_cast<int>((argb >> 8) & 0xFF),
                                 static_cast<int>(argb & 0xFF), static_cast<int>(argb >> 24)};
        int tinted[4];
        // Here mColor has alpha first while the channels have it last, hence the crossed indices.
        // A red of 200 under a tint of 0.5 becomes 100.
        SaturatingInts(channels[0] * mColor[1], channels[1] * mColor[2], channels[2] * mColor[3],
                       channels[3] * mColor[0], tinted);
        const Lume::Color color(tinted[0], tinted[1], tinted[2], tinted[3]);
        // An unturned transform (m10 of either zero, m00 above zero) has the angle m10 itself,
        // as the arc tangent answers; most particles never turn.
        const float m10 = p.transform.m[1][0];
        const float m00 = p.transform.m[0][0];
        const float r0 = m10 == 0.0f && m00 > 0.0f ? m10 : std::atan2(m10, m00);
        // Relative to the location, so the transform turns around the emitter. With the location
        // at (100, 100), a particle at (110, 100) and a translation to (300, 50), it lands at
        // (310, 50) before the offset.
        const Lume::LumeVector2 local{p.x - mInfo.mLocation.x, p.y - mInfo.mLocation.y};
        const Lume::LumeVector2 mapped = p.transform.TransformPoint(local);
        const float px = mapped.x + mOffsetX;
        const float py = mapped.y + mOffsetY;
        if (!accelerated && mInfo.mbAdditive && r0 == 0.0f) {
            int rect[4];
            // Centred on the mapped point: a width of 32 at size 0.5 around x = 100 starts at 92
            // and is 16 wide.
            SaturatingInts(px - w * p.size / 2, py - h * p.size / 2, w * p.size, h * p.size, rect);
            run.push_back({rect[0], rect[1], rect[2], rect[3], color});
            continue;
        }
        // Draws what has been gathered before this particle, or it would end up beneath later
        // ones.
        drawRun();
        g->mColor = color;
        // The turn and scale only the transformed draws use (a sine and a cosine a particle).
        Lume::TransformBuilder2D builder;
        // Spin is a rate and the angle is age times spin, so a change of spin also rescales the
        // turn already made.
        builder.RotateRadians(p.age * p.spin + r0);
        builder.Scale(mScale * p.size, mScale * p.size);
        if (accelerated)
            g->DrawImageTransformF(texture, builder, px, py);
        else
            g->DrawImageTransform(texture, builder, px, py);
    }
    drawRun();
    if (closeMask)
        mask.pop_back();
    g->SetColor(oldColor);
    g->SetColorizeImages(oldColorize);
    g->SetDrawMode(oldMode);
}

// ---------------------------------------------------------------------------

std::shared_ptr<Lume::ParticleSystemBase> ParticleSystemMaker::MakeParticleSystem()
{
    return std::make_shared<pfxParticleSystem>(true);
}

// Yields null for a null pointer or for a system of another kind.
std::shared_ptr<pfxParticleSystem> AsParticleSystem(const std::shared_ptr<Lume::ParticleSystemBase>& system)
{
    return std::dynamic_pointer_cast<pfxParticleSystem>(system);
}

// ---------------------------------------------------------------------------

pfxParticleManager::pfxParticleManager() = default;

pfxParticleManager::~pfxParticleManager()
{
    for (Slot& slot : mSlots)
        slot.system.reset();
}

// Called as the first system arrives, so idle time before it does not count towards the frame
// rate.
void pfxParticleManager::ResetRateMeter()
{
    EngineState& engine = Engine();
    engine.stopWatch.Start();
    engine.frameRate = 100.0f;
    engine.frameCounter = 0;
}

// The caller must have checked that a slot is free and that the system is not null.
std::shared_ptr<pfxParticleSystem> pfxParticleManager::Place(std::shared_ptr<pfxParticleSystem> system,
                                                             bool resetMeter)
{
    system->SetOffset(mOffsetX, mOffsetY);
    system->SetManaged(true);
    if (resetMeter && mCount == 0)
        ResetRateMeter();
    mSlots[mCount].system = system;
    mSlots[mCount].drawn = true;
    ++mCount;
    return system;
}

std::shared_ptr<pfxParticleSystem> pfxParticleManager::SpawnSystem(const pfxParticleSystem* prototype, float x,
                                                                   float y)
{
    if (mCount >= kMaxManagedSystems || prototype == nullptr)
        return nullptr;
    // The copy is what gets started and placed; the prototype stays as it was.
    auto system = std::make_shared<pfxParticleSystem>(*prototype, true);
    system->StartAt(x, y);
    return Place(std::move(system), true);
}

std::shared_ptr<pfxParticleSystem> pfxParticleManager::SpawnSystemFromFile(const char* path, float x, float y)
{
    if (mCount >= kMaxManagedSystems)
        return nullptr;
    auto system = std::make_shared<pfxParticleSystem>(true);
    // The result is not checked: after a failed load the caller still gets a system, which draws
    // nothing for want of a texture. The path must not be null, as it becomes a string.
    system->LoadFromFile(path);
    system->StartAt(x, y);
    return Place(std::move(system), false);
}

std::shared_ptr<pfxParticleSystem> pfxParticleManager::SpawnSystemFromDescription(const PlainParticleDescription& plain,
                                                                                  float x, float y)
{
    if (mCount >= kMaxManagedSystems)
        return nullptr;
    auto system = std::make_shared<pfxParticleSystem>(plain, true);
    system->StartAt(x, y);
    return Place(std::move(system), true);
}

// Unlike Place, it leaves the system's offset and managed mark alone. A null system or a full
// manager is passed over silently.
void pfxParticleManager::AddSystem(std::shared_ptr<pfxParticleSystem> system, bool drawn)
{
    if (mCount >= kMaxManagedSystems || !system)
        return;
    if (mCount == 0)
        ResetRateMeter();
    mSlots[mCount].system = std::move(system);
    mSlots[mCount].drawn = drawn;
    ++mCount;
}

// Taken by value so that the system stays alive while its slot is overwritten.
void pfxParticleManager::RemoveSystem(std::shared_ptr<pfxParticleSystem> system)
{
    for (int i = 0; i < mCount; ++i) {
        if (mSlots[i].system != system)
            continue;
        // Whoever still holds it steps it from now on.
        system->SetManaged(false);
        // Shifting the rest down keeps the drawing order and leaves no gap below mCount.
        for (int j = i; j + 1 < mCount; ++j)
            mSlots[j] = mSlots[j + 1];
        --mCount;
        mSlots[mCount].system.reset();
        mSlots[mCount].drawn = false;
        return;
    }
}

void pfxParticleManager::RemoveAll()
{
    // While clearing is disabled, the call does nothing.
    if (!mClearEnabled)
        return;
    for (int i = 0; i < mCount; ++i)
        mSlots[i] = Slot{};
    mCount = 0;
}

// The system is still updated here; only drawing it is left to others.
void pfxParticleManager::SetDrawnElsewhere(const std::shared_ptr<pfxParticleSystem>& system, bool elsewhere)
{
    for (int i = 0; i < mCount; ++i)
        if (mSlots[i].system == system)
            mSlots[i].drawn = !elsewhere;
}

bool pfxParticleManager::Contains(const pfxParticleSystem* system) const
{
    for (int i = 0; i < mCount; ++i)
        if (mSlots[i].system.get() == system)
            return true;
    return false;
}

void pfxParticleManager::SetOffset(float x, float y)
{
    // Remembered as well, since Place hands it to systems spawned later.
    mOffsetX = x;
    mOffsetY = y;
    for (int i = 0; i < mCount; ++i)
        mSlots[i].system->SetOffset(x, y);
}

void pfxParticleManager::SetEmissionAll(int rate)
{
    for (int i = 0; i < mCount; ++i)
        mSlots[i].system->GetInfo().mfEmissionRate = static_cast<float>(rate);
}

void pfxParticleManager::StopAll()
{
    // Live particles play out; Update then drops the systems that are not infinite or paused.
    for (int i = 0; i < mCount; ++i)
        mSlots[i].system->Stop(false);
}

void pfxParticleManager::Update(float dt)
{
    for (int i = 0; i < mCount;) {
        // A copy of the pointer, so the system outlives its removal from the slot.
        const std::shared_ptr<pfxParticleSystem> system = mSlots[i].system;
        system->Update(dt);
        if (system->GetAge() == -2.0f && system->GetParticleCount() == 0 && !system->IsInfinite() &&
            !system->IsPaused()) {
            RemoveSystem(system);
            // Removal moved the next system into slot i, so the index must stay or that one would
            // miss its update.
            continue;
        }
        ++i;
    }
}

// Counts a frame on every call and measures only when at least a second is reported. At 60 frames
// a second quality rises by about 0.036, at 20 it falls by about 0.019; from 25 to 30 it holds
// still.
void MeasureFrame(double elapsedMs)
{
    EngineState& engine = Engine();
    ++engine.frameCounter;
    if (elapsedMs < 1000.0)
        return;
    engine.frameRate = static_cast<float>(engine.frameCounter * 1000.0 / elapsedMs);
    // Also bounds the division below: one measurement takes off at most about 0.375.
    if (engine.frameRate < 1.0f)
        engine.frameRate = 1.0f;
    engine.frameCounter = 0;
    double quality = engine.quality;
    if (engine.frameRate < 25.0f)
        quality -= (25.0 / engine.frameRate) * kQualityStep;
    else if (engine.frameRate > 30.0f)
        quality += (engine.frameRate / 25.0) * kQualityStep;
    engine.quality = Clamp01(static_cast<float>(quality));
}

void pfxParticleManager::Render(Lume::Graphics* g)
{
    EngineState& engine = Engine();
    const double elapsed = engine.stopWatch.GetDuration();
    const bool measured = elapsed >= 1000.0;
    if (measured)
        engine.stopWatch.Stop();
    // Passing 0 before the second is up only counts the frame. The counter is shared, so every
    // manager that renders adds to it.
    MeasureFrame(measured ? engine.stopWatch.GetDuration() : 0.0);
    if (measured)
        engine.stopWatch.Start();
    for (int i = 0; i < mCount; ++i)
        if (mSlots[i].drawn)
            mSlots[i].system->Render(g);
}

} // namespace Pfx
