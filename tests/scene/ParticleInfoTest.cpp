/*
 * Checks how particle descriptions are read from older file layouts, refused when damaged, and
 * carried through memory and disk. OldLayout writes a description as a given version would hold
 * it, the version trait stamps that number into the archive, and the loader under test reads the
 * bytes into a description already filled with other values. Those earlier values show which
 * fields a version overwrites, resets or leaves alone. Whole descriptions are compared through
 * their saved bytes.
 */
#include "registry/BinaryArchive.h"
#include "support/CapturedLog.h"
#include "resources/PakTestFiles.h"
#include "scene/ParticleInfo.h"
#include "scene/ParticleSystem.h"
#include "scene/ValueSerialization.h"

#include <boost/serialization/string.hpp>
#include <boost/serialization/vector.hpp>

#include <gtest/gtest.h>

#include <cstring>

namespace Pfx {
namespace {

// Writes a description in the layout of an older file version.
template <int V>
struct OldLayout {
    // Holds the values to write. Versions up to 2 store the rate as an integer, so intRate takes
    // the place of mfEmissionRate for them.
    TPfxParticleSystemInfo info;
    int32_t intRate = 0;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        // A binary archive has no field names, so the order and the types written here are the
        // format itself. Moving a line would make the loader read the wrong bytes. V replaces the
        // version argument, which goes unused.
        ar& info.msTexture;
        if constexpr (V <= 2)
            ar& intRate;
        else
            ar& info.mfEmissionRate;
        ar& info.mfSystemLife& info.mfLifeMin& info.mfLifeMax& info.mfDirection& info.mfSpread;
        ar& info.mbRelative;
        ar& info.mfSpeedMin& info.mfSpeedMax& info.mfGravityMin& info.mfGravityMax& info.mfRadialMin&
            info.mfRadialMax& info.mfTangentialMin& info.mfTangentialMax& info.mfSizeFrom& info.mfSizeTo&
                info.mfSizeVar& info.mfSpinFrom& info.mfSpinTo& info.mfSpinVar;
        // Versions 0 and 1 hold two colours and no key positions or colour count; version 2
        // brought four colours together with both.
        const int colors = V <= 1 ? 2 : 4;
        for (int i = 0; i < colors; ++i)
            ar& info.mColors[i];
        if constexpr (V >= 2) {
            ar& info.mfColorKeyPos[0] & info.mfColorKeyPos[1];
            ar& info.miColorCount;
        }
        ar& info.mfColorVar& info.mfAlphaVar;
        ar& info.mbAdditive;
        ar& info.mLocation;
        ar& info.mMask;
        ar& info.mPath;
        ar& info.miPathMode;
        ar& info.mfPathTime;
        // Version 0 ends before the area fields. No version writes sounds here.
        if constexpr (V >= 1) {
            ar& info.miAreaShape;
            ar& info.mfAreaWidth& info.mfAreaHeight;
        }
    }
};

template <int V>
std::vector<uint8_t> OldFile(const OldLayout<V>& layout)
{
    std::vector<uint8_t> bytes;
    Lume::MemoryOutputBuffer buffer(bytes);
    {
        // The inner scope destroys the archive before the bytes are returned, so anything it
        // writes on destruction is included.
        Lume::BinaryOArchive archive(buffer);
        archive << layout;
    }
    return bytes;
}

pfxColor Rgba(float r, float g, float b, float a)
{
    return pfxColor{r, g, b, a};
}

template <int V>
OldLayout<V> SampleOld()
{
    OldLayout<V> layout;
    TPfxParticleSystemInfo& info = layout.info;
    info.msTexture = "dot.png";
    // Both forms of the rate hold 25, so the tests can expect the same value whichever one a
    // version writes.
    info.mfEmissionRate = 25.0f;
    layout.intRate = 25;
    info.mfSystemLife = 3.0f;
    info.mfLifeMin = 1.0f;
    info.mfLifeMax = 2.0f;
    info.mfSpeedMin = 4.0f;
    info.mColors[0] = Rgba(1, 0, 0, 1);
    info.mColors[1] = Rgba(0, 0, 1, 0.5f);
    info.mfColorKeyPos[0] = 0.25f;
    info.mfColorKeyPos[1] = 0.75f;
    info.miColorCount = 3;
    info.mLocation = {5, 6};
    info.mMask = {{0, 0}, {10, 0}};
    info.mPath = {{1, 2}, {3, 4}, {5, 6}};
    info.miPathMode = 2;
    info.mfPathTime = 1.5f;
    info.miAreaShape = 2;
    info.mfAreaWidth = 7;
    info.mfAreaHeight = 8;
    return layout;
}

} // namespace
} // namespace Pfx

namespace boost::serialization {
// Boost stores this number with the object, and the loader sees it as the file's version. It is a
// hand-written partial specialization because BOOST_CLASS_VERSION names a single type, not a
// template. It must stay ahead of the first use of OldFile with a concrete V, or the default
// version would be used.
template <int V>
struct version<Pfx::OldLayout<V>> {
    typedef mpl::integral_c_tag tag;
    typedef mpl::int_<V> type;
    BOOST_STATIC_CONSTANT(int, value = V);
};
} // namespace boost::serialization

namespace Pfx {
namespace {

// What a caller's description holds before an older file is read into it.
TPfxParticleSystemInfo CallersInfo()
{
    TPfxParticleSystemInfo info;
    // These differ from the sample file's values, so a test can tell a field that was kept from
    // one that was read.
    info.mColors[2] = Rgba(0.1f, 0.2f, 0.3f, 0.4f);
    info.mColors[3] = Rgba(0.5f, 0.6f, 0.7f, 0.8f);
    info.miAreaShape = 1;
    info.mfAreaWidth = 11;
    info.mfAreaHeight = 12;
    info.msStartSound = "old";
    info.mbStartSoundLoop = true;
    info.mfStartSoundDelay = 9;
    return info;
}

void ExpectColor(const pfxColor& actual, const pfxColor& expected)
{
    // EXPECT_FLOAT_EQ allows a few units of rounding in the last place.
    for (int c = 0; c < 4; ++c)
        EXPECT_FLOAT_EQ(actual[c], expected[c]) << "channel " << c;
}

TEST(ParticleInfoFileTest, Version2ReadsTheIntegerRate)
{
    // The file stores the integer 25, which must arrive as 25.0f. Reading its four bytes as a
    // float would give a tiny number instead.
    TPfxParticleSystemInfo info = CallersInfo();
    ASSERT_TRUE(LoadParticleInfoFromBytes(info, OldFile(SampleOld<2>())));
    EXPECT_EQ(info.mfEmissionRate, 25.0f);
    EXPECT_EQ(info.miColorCount, 3);
    EXPECT_EQ(info.mfColorKeyPos[0], 0.25f);
    EXPECT_EQ(info.miAreaShape, 2);
}

TEST(ParticleInfoFileTest, Version1FillsTheColourKeys)
{
    TPfxParticleSystemInfo info = CallersInfo();
    ASSERT_TRUE(LoadParticleInfoFromBytes(info, OldFile(SampleOld<1>())));
    ExpectColor(info.mColors[0], Rgba(1, 0, 0, 1));
    ExpectColor(info.mColors[1], Rgba(0, 0, 1, 0.5f));
    // The file has only two colours, so slots 2 and 3 keep what the caller had.
    ExpectColor(info.mColors[2], Rgba(0.1f, 0.2f, 0.3f, 0.4f));
    ExpectColor(info.mColors[3], Rgba(0.5f, 0.6f, 0.7f, 0.8f));
    // The key positions and the count are missing from version 1, so the loader supplies fixed
    // ones. The sample's own 0.25, 0.75 and 3 were never written.
    EXPECT_EQ(info.mfColorKeyPos[0], 0.33333334f);
    EXPECT_EQ(info.mfColorKeyPos[1], 0.5f);
    EXPECT_EQ(info.miColorCount, 2);
    EXPECT_EQ(info.miAreaShape, 2);
    EXPECT_EQ(info.mfAreaWidth, 7.0f);
}

TEST(ParticleInfoFileTest, Version0KeepsTheAreaFields)
{
    TPfxParticleSystemInfo info = CallersInfo();
    ASSERT_TRUE(LoadParticleInfoFromBytes(info, OldFile(SampleOld<0>())));
    // Shape and size stay the caller's 1, 11 and 12, not the sample's 2, 7 and 8, while the path,
    // mask and location do come from the file.
    EXPECT_EQ(info.miAreaShape, 1);
    EXPECT_EQ(info.mfAreaWidth, 11.0f);
    EXPECT_EQ(info.mfAreaHeight, 12.0f);
    EXPECT_EQ(info.mPath.size(), 3u);
    EXPECT_EQ(info.mMask.size(), 2u);
    EXPECT_EQ(info.mLocation.x, 5.0f);
}

TEST(ParticleInfoFileTest, OldVersionsHaveNoSounds)
{
    // The index in this list equals the file version, so the trace below names the version that
    // failed.
    const std::vector<std::vector<uint8_t>> files = {OldFile(SampleOld<0>()), OldFile(SampleOld<1>()),
                                                     OldFile(SampleOld<2>()), OldFile(SampleOld<3>())};
    for (size_t v = 0; v < files.size(); ++v) {
        SCOPED_TRACE(v);
        TPfxParticleSystemInfo info = CallersInfo();
        ASSERT_TRUE(LoadParticleInfoFromBytes(info, files[v]));
        // Unlike the area fields, the start sound settings are reset when absent: the caller's
        // "old", loop flag and delay of 9 must be gone.
        EXPECT_TRUE(info.msStartSound.empty());
        EXPECT_TRUE(info.msEndSound.empty());
        EXPECT_FALSE(info.mbStartSoundLoop);
        EXPECT_EQ(info.mfStartSoundDelay, 0.0f);
        EXPECT_EQ(info.mfEmissionRate, 25.0f);
    }
}

TEST(ParticleInfoFileTest, Version0SavedAndReadBackKeepsItsValues)
{
    TPfxParticleSystemInfo first;
    ASSERT_TRUE(LoadParticleInfoFromBytes(first, OldFile(SampleOld<0>())));
    const std::vector<uint8_t> saved = SaveParticleInfoToBytes(first);
    TPfxParticleSystemInfo second = CallersInfo();
    ASSERT_TRUE(LoadParticleInfoFromBytes(second, saved));
    // Saving the reloaded description must give identical bytes, which compares all saved fields
    // at once.
    EXPECT_EQ(SaveParticleInfoToBytes(second), saved);
    EXPECT_EQ(second.msTexture, "dot.png");
    // The first description started from defaults and version 0 has no area shape, so 0 was saved
    // and then replaced the caller's 1.
    EXPECT_EQ(second.miAreaShape, 0);
    EXPECT_TRUE(second.msStartSound.empty());
}

TEST(ParticleInfoFileTest, PlainDescriptionConversion)
{
    PlainParticleDescription plain;
    plain.mEmissionRate = 12;
    plain.mSystemLife = 2.5f;
    plain.mRelative = true;
    plain.mSpinVar = 0.25f;
    plain.mStartColor = Rgba(1, 0, 0, 1);
    plain.mEndColor = Rgba(0, 1, 0, 0);
    plain.mAlphaVar = 0.5f;
    const TPfxParticleSystemInfo info(plain);
    EXPECT_EQ(info.mfEmissionRate, 12.0f);
    EXPECT_EQ(info.mfSystemLife, 2.5f);
    EXPECT_TRUE(info.mbRelative);
    EXPECT_EQ(info.mfSpinVar, 0.25f);
    // The start and end colours are expected in slots 2 and 3, with a colour count of 2.
    ExpectColor(info.mColors[2], plain.mStartColor);
    ExpectColor(info.mColors[3], plain.mEndColor);
    EXPECT_EQ(info.miColorCount, 2);
    EXPECT_EQ(info.mfAlphaVar, 0.5f);
    EXPECT_EQ(info.mfPathTime, 0.0f);
}

TPfxParticleSystemInfo Version4Sample()
{
    // Borrows only the filled description. The tests save it with SaveParticleInfoToBytes, so
    // OldLayout never writes a version 4 file.
    TPfxParticleSystemInfo info = SampleOld<4>().info;
    info.msStartSound = "SOUND_FIZZ";
    info.msEndSound = "SOUND_POP";
    info.mbStartSoundLoop = true;
    info.mfStartSoundDelay = 0.5f;
    return info;
}

class ParticleInfoDiskTest : public Lume::Testing::TempFolderTest {};

TEST_F(ParticleInfoDiskTest, BadFilesAreRefusedAndLeaveTheDescription)
{
    const std::vector<uint8_t> good = SaveParticleInfoToBytes(Version4Sample());
    struct Case {
        std::string name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    std::vector<uint8_t> foreign = good;
    // One flipped bit near the start of the archive is enough for the file to be refused.
    foreign[5] ^= 0x20;
    cases.push_back({"foreign header", foreign});
    // Covers each shorter length from empty to one byte missing, so a file that lacks just the end
    // of its last field is refused too.
    for (size_t length = 0; length < good.size(); ++length)
        cases.push_back({"truncated at " + std::to_string(length),
                         std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(length))});
    // The description has four colour slots, so 7 exceeds them, while 1 and -1 are too few; counts
    // of 2 and 3 load in the tests above. Saving does not check the count, which is how such files
    // can be made here.
    for (const int count : {7, 1, -1}) {
        TPfxParticleSystemInfo info = Version4Sample();
        info.miColorCount = count;
        cases.push_back({"colour count " + std::to_string(count), SaveParticleInfoToBytes(info)});
    }
    {
        TPfxParticleSystemInfo info = Version4Sample();
        info.msTexture.assign(300, 'x');
        cases.push_back({"long name", SaveParticleInfoToBytes(info)});
        // Starts from the sample again so that the long mask is the only thing wrong with this
        // file.
        info = Version4Sample();
        info.mMask.assign(5000, Lume::TPoint<int>(1, 1));
        cases.push_back({"long mask", SaveParticleInfoToBytes(info)});
    }
    const std::vector<uint8_t> callers = SaveParticleInfoToBytes(CallersInfo());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPfxParticleSystemInfo info = CallersInfo();
        EXPECT_FALSE(LoadParticleInfoFromBytes(info, c.bytes));
        // A refused load must leave the description as it was, even when the fault comes after
        // many fields that could be read. Comparing saved bytes covers the fields without naming
        // each one.
        EXPECT_EQ(SaveParticleInfoToBytes(info), callers);

        // The same bytes as a file, read directly and by a particle system.
        WriteFile("bad.psi", std::string(c.bytes.begin(), c.bytes.end()));
        EXPECT_FALSE(LoadParticleInfo(info, "bad.psi"));
        EXPECT_EQ(SaveParticleInfoToBytes(info), callers);
        // Created anew for each case, so the message found below belongs to this load and not to
        // an earlier one.
        Lume::Testing::CapturedLog log;
        pfxParticleSystem system(false);
        EXPECT_FALSE(system.LoadFromFile("bad.psi"));
        EXPECT_NE(log.Text().find("Couldn't load particle: bad.psi"), std::string::npos);
    }
    TPfxParticleSystemInfo info;
    // The undamaged bytes must load, which shows that the refusals above come from the changes
    // made to them.
    EXPECT_TRUE(LoadParticleInfoFromBytes(info, good));
    EXPECT_EQ(info.msEndSound, "SOUND_POP");
}

TEST_F(ParticleInfoDiskTest, SaveAndLoadThroughFiles)
{
    const TPfxParticleSystemInfo sample = Version4Sample();
    ASSERT_TRUE(SaveParticleInfo(sample, "effect.psi"));
    TPfxParticleSystemInfo info;
    ASSERT_TRUE(LoadParticleInfo(info, "effect.psi"));
    EXPECT_EQ(SaveParticleInfoToBytes(info), SaveParticleInfoToBytes(sample));
    EXPECT_FALSE(LoadParticleInfo(info, "missing.psi"));

    Lume::Testing::CapturedLog log;
    // The folder does not exist, so the file cannot be created; the call must return false and log
    // the path.
    EXPECT_FALSE(SaveParticleInfo(sample, "no-such-folder/effect.psi"));
    EXPECT_NE(log.Text().find("Couldn't save particle: no-such-folder/effect.psi"), std::string::npos);
}

TEST_F(ParticleInfoDiskTest, LoadFromFileReportsMissingFilesAndTextures)
{
    Lume::Testing::CapturedLog log;
    pfxParticleSystem missing(true);
    EXPECT_FALSE(missing.LoadFromFile("nothing.psi"));
    EXPECT_NE(log.Text().find("Couldn't load particle: nothing.psi"), std::string::npos);

    ASSERT_TRUE(SaveParticleInfo(Version4Sample(), "effect.psi"));
    // The sample names dot.png, which this test never creates, so the description loads and the
    // texture does not.
    pfxParticleSystem noTexture(true);
    EXPECT_FALSE(noTexture.LoadFromFile("effect.psi"));
    EXPECT_NE(log.Text().find("Couldn't to load particle texture: "), std::string::npos);
    EXPECT_NE(log.Text().find("Lack texture in particle: effect.psi"), std::string::npos);
    // The load reports failure but keeps the description it has read, and the system can still run
    // with it.
    EXPECT_EQ(noTexture.GetInfo().mfEmissionRate, 25.0f);
    noTexture.StartAt(0, 0);
    // 25 particles per second for 0.5 s is about 12. Lives of 1 to 2 s mean none has expired yet,
    // so the count must be above zero.
    noTexture.Update(0.5f);
    EXPECT_GT(noTexture.GetParticleCount(), 0);
}

} // namespace
} // namespace Pfx
