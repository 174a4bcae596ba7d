// The description of a particle emitter and its ".psi" file form: a binary
// archive holding one description, read in any of the layouts 0 to 4 and
// always written in layout 4.
#pragma once

#include "graphics/Point.h"
#include "scene/ParticleMath.h"

#include <boost/serialization/access.hpp>
#include <boost/serialization/version.hpp>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Lume {
class Image;
}

namespace Pfx {

float FastReciprocalSqrt(float v);

struct pfxColor {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    // A x 2^24 + R x 2^16 + G x 2^8 + B, each channel x 255 truncated (saturating, NaN 0).
    // Inline: every particle drawn takes one.
    uint32_t ToARGB() const
    {
        int channels[4];
        SaturatingInts(a * 255.0f, r * 255.0f, g * 255.0f, b * 255.0f, channels);
        return (static_cast<uint32_t>(channels[0]) << 24) + (static_cast<uint32_t>(channels[1]) << 16) +
               (static_cast<uint32_t>(channels[2]) << 8) + static_cast<uint32_t>(channels[3]);
    }
    float& operator[](int i) { return (&r)[i]; }
    float operator[](int i) const { return (&r)[i]; }

    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar& r;
        ar& g;
        ar& b;
        ar& a;
    }
};

struct pfxVector {
    float x = 0.0f;
    float y = 0.0f;

    void MakeUnit();
    float Heading() const;
    // The angle between this and other, both made unit length.
    float Heading(const pfxVector& other) const;
    void Turn(float angle);

    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar& x;
        ar& y;
    }
};

// The fixed record some tools hand over instead of a description.
struct PlainParticleDescription {
    Lume::Image* mImage = nullptr; // ignored
    int32_t mEmissionRate = 0;
    float mSystemLife = 0.0f;
    float mLifeMin = 0.0f;
    float mLifeMax = 0.0f;
    float mDirection = 0.0f;
    float mSpread = 0.0f;
    bool mRelative = false;
    float mSpeedMin = 0.0f, mSpeedMax = 0.0f;
    float mGravityMin = 0.0f, mGravityMax = 0.0f;
    float mRadialMin = 0.0f, mRadialMax = 0.0f;
    float mTangentialMin = 0.0f, mTangentialMax = 0.0f;
    float mSizeFrom = 0.0f, mSizeTo = 0.0f, mSizeVar = 0.0f;
    float mSpinFrom = 0.0f, mSpinTo = 0.0f, mSpinVar = 0.0f;
    pfxColor mStartColor;
    pfxColor mEndColor;
    float mColorVar = 0.0f;
    float mAlphaVar = 0.0f;
};

// Limits a file must keep to be accepted.
inline constexpr int kMaxParticleNameBytes = 259;
inline constexpr std::size_t kMaxParticlePoints = 4096;
inline constexpr std::size_t kMaxParticleFileBytes = 1024 * 1024;

struct TPfxParticleSystemInfo {
    TPfxParticleSystemInfo() = default;
    explicit TPfxParticleSystemInfo(const PlainParticleDescription& plain);

    std::string msTexture;
    float mfEmissionRate = 0.0f;
    float mfSystemLife = 0.0f;
    float mfLifeMin = 0.0f;
    float mfLifeMax = 0.0f;
    float mfDirection = 0.0f;
    float mfSpread = 0.0f;
    bool mbRelative = false;
    float mfSpeedMin = 0.0f, mfSpeedMax = 0.0f;
    float mfGravityMin = 0.0f, mfGravityMax = 0.0f;
    float mfRadialMin = 0.0f, mfRadialMax = 0.0f;
    float mfTangentialMin = 0.0f, mfTangentialMax = 0.0f;
    float mfSizeFrom = 0.0f, mfSizeTo = 0.0f, mfSizeVar = 0.0f;
    float mfSpinFrom = 0.0f, mfSpinTo = 0.0f, mfSpinVar = 0.0f;
    pfxColor mColors[4];
    float mfColorKeyPos[2] = {0.33333334f, 0.5f};
    int32_t miColorCount = 2;
    float mfColorVar = 0.0f;
    float mfAlphaVar = 0.0f;
    std::string msStartSound;
    std::string msEndSound;
    bool mbStartSoundLoop = false;
    float mfStartSoundDelay = 0.0f;
    bool mbAdditive = false;
    pfxVector mLocation;
    std::vector<Lume::TPoint<int>> mMask;
    std::vector<Lume::TPoint<int>> mPath;
    int32_t miPathMode = 0;
    float mfPathTime = 0.0f;
    int32_t miAreaShape = 0;
    float mfAreaWidth = 0.0f;
    float mfAreaHeight = 0.0f;

    // Whether a description read from a file is one the engine can run safely.
    bool IsAcceptable() const;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void save(Archive& ar, const unsigned int version) const;
    template <class Archive>
    void load(Archive& ar, const unsigned int version);
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// Parses an effect file held in memory into info; info is changed only on success.
bool LoadParticleInfoFromBytes(TPfxParticleSystemInfo& info, std::span<const uint8_t> bytes);
// Reads the named game-data file (through the pack layer, at most 1 MiB) and parses it.
bool LoadParticleInfo(TPfxParticleSystemInfo& info, const std::string& path);
// The file form of info (layout 4).
std::vector<uint8_t> SaveParticleInfoToBytes(const TPfxParticleSystemInfo& info);
// Writes through a temporary file and a rename; false (and a log line) on failure.
bool SaveParticleInfo(const TPfxParticleSystemInfo& info, const std::string& path);

} // namespace Pfx

BOOST_CLASS_VERSION(Pfx::TPfxParticleSystemInfo, 4)
