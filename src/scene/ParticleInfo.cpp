/*
 * Converts particle descriptions to and from archive bytes and files, and supplies the small
 * vector maths used with them. Loading runs from file to byte vector to a scratch description,
 * which replaces the caller's only after parsing and the limit check succeed. Saving builds all
 * the bytes in memory first and then hands them to the atomic file writer. The save and load
 * members must agree on field order, with load branching on the stored version for older layouts.
 */
#include "scene/ParticleInfo.h"

#include "common/Log.h"
#include "platform/AtomicFile.h"
#include "registry/BinaryArchive.h"
#include "resources/PakFile.h"
#include "scene/ParticleMath.h"
#include "scene/ValueSerialization.h"

#include <boost/serialization/split_member.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/vector.hpp>

#include <bit>
#include <cmath>
#include <exception>
#include <string_view>

namespace Pfx {

// Approximates 1 / sqrt(v): halving the bits and subtracting from the constant gives a first
// guess, which one Newton step refines. For v = 4 the guess is about 0.483 and the result about
// 0.499, so callers get nearly, not exactly, unit lengths.
float FastReciprocalSqrt(float v)
{
    const uint32_t i = 0x5F3759DFu - (std::bit_cast<uint32_t>(v) >> 1);
    const float y = std::bit_cast<float>(i);
    return y * (1.5f - v * 0.4999f * y * y);
}

void pfxVector::MakeUnit()
{
    // For a zero vector the factor is large but finite, about 2e19, so the vector stays zero and
    // no division by zero occurs.
    const float factor = FastReciprocalSqrt(x * x + y * y);
    x *= factor;
    y *= factor;
}

float pfxVector::Heading() const
{
    return std::atan2(y, x);
}

float pfxVector::Heading(const pfxVector& other) const
{
    pfxVector a = *this;
    pfxVector b = other;
    a.MakeUnit();
    b.MakeUnit();
    // The arc cosine carries no sign, so the result doesn't tell which side other lies on. A zero
    // vector gives a dot product of 0 and thus a quarter turn.
    return std::acos(a.x * b.x + a.y * b.y);
}

void pfxVector::Turn(float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // Held in a temporary because the next line still needs the old x. Turning (1, 0) by pi / 2
    // gives about (0, 1).
    const float nx = x * c - y * s;
    y = x * s + y * c;
    x = nx;
}

// Fills all four colour slots by repeating the start and end colours, but miColorCount keeps its
// default of 2. Members not listed, such as the texture name and the sounds, also keep their
// defaults.
TPfxParticleSystemInfo::TPfxParticleSystemInfo(const PlainParticleDescription& plain)
    : mfEmissionRate(static_cast<float>(plain.mEmissionRate)), mfSystemLife(plain.mSystemLife),
      mfLifeMin(plain.mLifeMin), mfLifeMax(plain.mLifeMax), mfDirection(plain.mDirection), mfSpread(plain.mSpread),
      mbRelative(plain.mRelative), mfSpeedMin(plain.mSpeedMin), mfSpeedMax(plain.mSpeedMax),
      mfGravityMin(plain.mGravityMin), mfGravityMax(plain.mGravityMax), mfRadialMin(plain.mRadialMin),
      mfRadialMax(plain.mRadialMax), mfTangentialMin(plain.mTangentialMin), mfTangentialMax(plain.mTangentialMax),
      mfSizeFrom(plain.mSizeFrom), mfSizeTo(plain.mSizeTo), mfSizeVar(plain.mSizeVar), mfSpinFrom(plain.mSpinFrom),
      mfSpinTo(plain.mSpinTo), mfSpinVar(plain.mSpinVar),
      mColors{plain.mStartColor, plain.mEndColor, plain.mStartColor, plain.mEndColor}, mfColorVar(plain.mColorVar),
      mfAlphaVar(plain.mAlphaVar)
{
}

bool TPfxParticleSystemInfo::IsAcceptable() const
{
    // The upper bound of 4 is the size of mColors; zero and negative counts are refused too.
    return miColorCount >= 2 && miColorCount <= 4 && msTexture.size() <= kMaxParticleNameBytes &&
           mMask.size() <= kMaxParticlePoints && mPath.size() <= kMaxParticlePoints;
}

// Writes the newest layout only. A change of fields here needs a higher class version and a
// matching branch in load, or existing files would be read out of step.
template <class Archive>
void TPfxParticleSystemInfo::save(Archive& ar, const unsigned int) const
{
    ar& msTexture;
    ar& mfEmissionRate;
    ar& mfSystemLife& mfLifeMin& mfLifeMax& mfDirection& mfSpread;
    ar& mbRelative;
    ar& mfSpeedMin& mfSpeedMax& mfGravityMin& mfGravityMax& mfRadialMin& mfRadialMax& mfTangentialMin&
        mfTangentialMax& mfSizeFrom& mfSizeTo& mfSizeVar& mfSpinFrom& mfSpinTo& mfSpinVar;
    for (const pfxColor& color : mColors)
        ar& color;
    ar& mfColorKeyPos[0] & mfColorKeyPos[1];
    ar& miColorCount;
    ar& mfColorVar& mfAlphaVar;
    ar& mbAdditive;
    ar& mLocation;
    ar& mMask;
    ar& mPath;
    ar& miPathMode;
    ar& mfPathTime;
    ar& miAreaShape;
    ar& mfAreaWidth& mfAreaHeight;
    ar& msStartSound& msEndSound;
    ar& mbStartSoundLoop;
    ar& mfStartSoundDelay;
}

template <class Archive>
void TPfxParticleSystemInfo::load(Archive& ar, const unsigned int version)
{
    ar& msTexture;
    // Layouts 0 to 2 store the rate as a 32-bit integer; reading it as a float would misinterpret
    // its bits.
    if (version <= 2) {
        int32_t rate = 0;
        ar& rate;
        mfEmissionRate = static_cast<float>(rate);
    } else {
        ar& mfEmissionRate;
    }
    ar& mfSystemLife& mfLifeMin& mfLifeMax& mfDirection& mfSpread;
    ar& mbRelative;
    ar& mfSpeedMin& mfSpeedMax& mfGravityMin& mfGravityMax& mfRadialMin& mfRadialMax& mfTangentialMin&
        mfTangentialMax& mfSizeFrom& mfSizeTo& mfSizeVar& mfSpinFrom& mfSpinTo& mfSpinVar;
    // Layouts 0 and 1 hold just two colours. Key positions and count are set explicitly because
    // the target may carry values from an earlier description; colour slots 2 and 3 are left as
    // they were.
    if (version <= 1) {
        ar& mColors[0];
        ar& mColors[1];
        mfColorKeyPos[0] = 0.33333334f;
        mfColorKeyPos[1] = 0.5f;
        miColorCount = 2;
    } else {
        for (pfxColor& color : mColors)
            ar& color;
        ar& mfColorKeyPos[0] & mfColorKeyPos[1];
        ar& miColorCount;
    }
    ar& mfColorVar& mfAlphaVar;
    ar& mbAdditive;
    ar& mLocation;
    ar& mMask;
    ar& mPath;
    ar& miPathMode;
    ar& mfPathTime;
    if (version >= 1) {
        ar& miAreaShape;
        ar& mfAreaWidth& mfAreaHeight;
    }
    if (version >= 4) {
        ar& msStartSound& msEndSound;
        ar& mbStartSoundLoop;
        ar& mfStartSoundDelay;
    } else {
        // Clears the sound settings so that an older file doesn't inherit those of the description
        // being replaced.
        msStartSound.clear();
        msEndSound.clear();
        mbStartSoundLoop = false;
        mfStartSoundDelay = 0.0f;
    }
}

template <class Archive>
void TPfxParticleSystemInfo::serialize(Archive& ar, const unsigned int version)
{
    boost::serialization::split_member(ar, *this, version);
}

bool LoadParticleInfoFromBytes(TPfxParticleSystemInfo& info, std::span<const uint8_t> bytes)
{
    if (bytes.size() > kMaxParticleFileBytes)
        return false;
    // Parsing works on a copy, since an exception halfway through would leave some fields already
    // overwritten.
    TPfxParticleSystemInfo copy = info;
    try {
        Lume::MemoryInputBuffer buffer(bytes);
        Lume::BinaryIArchive archive(buffer);
        archive >> boost::serialization::make_nvp("thePSinfo", copy);
    } catch (const std::exception&) {
        return false;
    }
    if (!copy.IsAcceptable())
        return false;
    info = std::move(copy);
    return true;
}

bool LoadParticleInfo(TPfxParticleSystemInfo& info, const std::string& path)
{
    Lume::PakFile* file = Lume::pak_fopen(path, "rb");
    if (file == nullptr)
        return false;
    std::vector<uint8_t> bytes;
    uint8_t chunk[4096];
    bool tooLong = false;
    for (;;) {
        const size_t got = Lume::pak_fread(chunk, 1, sizeof chunk, file);
        if (got == 0)
            break;
        bytes.insert(bytes.end(), chunk, chunk + got);
        // Checked after each chunk, so an oversized file is abandoned early: 256 full chunks make
        // exactly 1 MiB and pass, and any further byte stops the loop.
        if (bytes.size() > kMaxParticleFileBytes) {
            tooLong = true;
            break;
        }
    }
    // Both ways out of the loop reach this close, before the result is decided.
    Lume::pak_fclose(file);
    return !tooLong && LoadParticleInfoFromBytes(info, bytes);
}

std::vector<uint8_t> SaveParticleInfoToBytes(const TPfxParticleSystemInfo& info)
{
    std::vector<uint8_t> bytes;
    Lume::MemoryOutputBuffer buffer(bytes);
    {
        // The inner scope destroys the archive before bytes is returned, so anything it writes on
        // destruction is included.
        Lume::BinaryOArchive archive(buffer);
        archive << boost::serialization::make_nvp("thePSinfo", info);
    }
    return bytes;
}

bool SaveParticleInfo(const TPfxParticleSystemInfo& info, const std::string& path)
{
    const std::vector<uint8_t> bytes = SaveParticleInfoToBytes(info);
    // The view carries an explicit length because the binary data may contain zero bytes.
    const auto result = Lume::Platform::WriteFileAtomically(
        path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), 0644);
    if (!result) {
        Lume::LogFormat("Couldn't save particle: %s", path.c_str());
        return false;
    }
    return true;
}

} // namespace Pfx
