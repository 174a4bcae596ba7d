// The particle system's sounds, its chunk reader and its texture look-up.
#include "scene/ParticleSystem.h"

#include "common/PathUtils.h"
#include "graphics/FakeImageHost.h"
#include "graphics/Graphics.h"
#include "platform/Folders.h"
#include "support/CapturedLog.h"
#include "resources/PakFile.h"
#include "resources/PakTestFiles.h"
#include "resources/ResourceManager.h"
#include "resources/StandaloneResourceHost.h"
#include "scene/SceneText.h"
#include "sound/SoundInstance.h"
#include "sound/SoundManager.h"
#include "support/RecordingImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace Pfx {
namespace {

// An instance that logs what is asked of it. Once its manager has swept it
// away it answers as released and does nothing.
class FakeInstance : public Lume::SoundInstance {
public:
    explicit FakeInstance(unsigned id) : mId(id) {}
    // Sets a flag and nothing more. The object stays usable until the manager's Sweep, which is
    // when Play and Stop cease to be logged.
    void Release() override { mReleased = true; }
    void SetBaseVolume(double) override {}
    void SetBasePan(int) override {}
    void ShiftPitch(double) override {}
    void SetVolume(double) override {}
    void SetPan(int) override {}
    float GetDuration() override { return 1.0f; }
    // The log entry spells out both flags, so looping and auto-release together read "play loop
    // auto". A dropped instance returns false and logs nothing.
    bool Play(bool looping, bool autoRelease) override
    {
        if (mDropped)
            return false;
        mCalls.push_back(std::string("play ") + (looping ? "loop" : "once") + (autoRelease ? " auto" : ""));
        return true;
    }
    void Stop() override
    {
        if (!mDropped)
            mCalls.push_back("stop");
    }
    void Pause() override {}
    bool IsPlaying() override { return false; }
    bool IsReleased() override { return mReleased || mDropped; }
    double GetVolume() override { return 1.0; }
    void StepFade() override {}
    void SetFadeOutStep(float) override {}

    unsigned mId;
    // Two separate states: mReleased is a request to let go, while mDropped means that the manager
    // has acted on it. IsReleased answers true for either.
    bool mReleased = false;
    bool mDropped = false;
    std::vector<std::string> mCalls;
};

// Loads every sound it is given and drops released instances at its sweep.
class FakeSoundManager : public Lume::SoundManager {
public:
    // The next index in mLoaded serves as the free id. LoadSound ignores the id it is given and
    // appends, so an id matches its file as long as each load directly follows the request for its
    // id. Nothing is removed on unload, so ids are not reused.
    int FindFreeId() override { return static_cast<int>(mLoaded.size()); }
    bool LoadSound(unsigned, const std::string& fileName) override
    {
        mLoaded.push_back(fileName);
        return true;
    }
    void UnloadSound(unsigned) override {}
    bool SetSoundBaseVolume(unsigned, double) override { return true; }
    bool SetSoundBasePan(unsigned, int) override { return true; }
    bool IsReady() override { return true; }
    int FindOrLoadSound(const std::string&) override { return -1; }
    void SetOverallVolume(double) override {}
    std::shared_ptr<Lume::SoundInstance> CreateInstance(unsigned id) override
    {
        // The id is unsigned, so a -1 for a missing sound arrives as a huge number and is refused
        // here as well.
        if (id >= mLoaded.size())
            return nullptr;
        auto instance = std::make_shared<FakeInstance>(id);
        mInstances.push_back(instance);
        // The raw pointer lets a test inspect the instance after the manager has given up its own
        // share in mInstances.
        mMade.push_back(instance.get());
        return instance;
    }
    float GetSoundDuration(unsigned) override { return 1.0f; }
    void UnloadAllSounds() override {}
    void DeleteAllInstances() override {}
    double GetSystemMixerVolume() override { return 1.0; }
    void SetSystemMixerVolume(double) override {}
    void Idle() override {}
    void SetOwnerWindow(Lume::Platform::Window*, bool) override {}
    void StopAll() override {}
    int CountLoadedSounds() override { return static_cast<int>(mLoaded.size()); }
    void Update() override {}

    void Sweep()
    {
        // Only released instances leave the list. The dropped mark is set before the pointer is
        // erased because the particle system may still share the object and go on calling it.
        std::erase_if(mInstances, [](const std::shared_ptr<FakeInstance>& instance) {
            if (!instance->mReleased)
                return false;
            instance->mDropped = true;
            return true;
        });
    }

    std::vector<std::string> mLoaded;
    std::vector<std::shared_ptr<FakeInstance>> mInstances;
    std::vector<FakeInstance*> mMade; // valid while the system holds them
};

class ParticleSoundTest : public ::testing::Test {
protected:
    // The host is declared before the resource manager that receives its address, and the sounds
    // before both uses of them in the body; members are built in that order.
    ParticleSoundTest() : mResources(&mHost)
    {
        mHost.mSoundStore = &mSounds;
        // The services are global to the particle code and not part of one system, so systems
        // created later in the test pick them up.
        SetParticleServices(&mResources, &mSounds);
    }
    // This body runs before the members are destroyed, so the global pointers are cleared while
    // the objects they refer to still exist.
    ~ParticleSoundTest() override { SetParticleServices(nullptr, nullptr); }

    // A loaded system with the given sounds, started without end.
    std::unique_ptr<pfxParticleSystem> Loaded(const std::string& start, const std::string& end, bool loop,
                                              float delay, float life = -1.0f)
    {
        // A life of -1 keeps the system running, so the end sound stays out of the way unless a
        // test passes a life of its own.
        TPfxParticleSystemInfo info;
        info.msStartSound = start;
        info.msEndSound = end;
        info.mbStartSoundLoop = loop;
        info.mfStartSoundDelay = delay;
        info.mfSystemLife = life;
        auto system = std::make_unique<pfxParticleSystem>(true);
        // The description goes through the saved byte form, so the sound names are resolved by the
        // same loading code that an effect uses. The ids can be read as soon as this returns.
        EXPECT_TRUE(system->LoadFromBytes(SaveParticleInfoToBytes(info)));
        system->StartAt(0, 0);
        return system;
    }

    Lume::StandaloneResourceHost mHost;
    FakeSoundManager mSounds;
    Lume::ResourceManager mResources;
};

TEST_F(ParticleSoundTest, StartSoundPlaysAfterItsDelayLoopingPerTheFlag)
{
    for (const bool loop : {true, false}) {
        SCOPED_TRACE(loop);
        // The first pass leaves a pointer to an instance of its own system, and the counts below
        // have to start from zero.
        mSounds.mMade.clear();
        auto system = Loaded(".\\sfx\\fizz", "", loop, 0.09f);
        EXPECT_GE(system->GetStartSoundId(), 0);
        // The delay of 0.09 seconds is longer than two steps and is used up by the third, so
        // nothing may be created yet.
        system->Step(kStepSeconds);
        system->Step(kStepSeconds);
        EXPECT_TRUE(mSounds.mMade.empty());
        system->Step(kStepSeconds);
        ASSERT_EQ(mSounds.mMade.size(), 1u);
        // One more step shows that the start sound is triggered once and not on every step after
        // the delay.
        system->Step(kStepSeconds);
        ASSERT_EQ(mSounds.mMade.size(), 1u);
        EXPECT_EQ(mSounds.mMade[0]->mCalls,
                  std::vector<std::string>{loop ? "play loop auto" : "play once auto"});
    }
}

TEST_F(ParticleSoundTest, EndSoundPlaysOnceWhenTheLifetimeEnds)
{
    // A life of 0.05 seconds lies between one step and two: the first step stays silent and the
    // second ends the system.
    auto system = Loaded("", ".\\sfx\\pop", false, 0.0f, 0.05f);
    system->Step(kStepSeconds);
    EXPECT_TRUE(mSounds.mMade.empty());
    system->Step(kStepSeconds);
    ASSERT_EQ(mSounds.mMade.size(), 1u);
    EXPECT_EQ(mSounds.mMade[0]->mCalls, std::vector<std::string>{"play once auto"});
    // Starting the system again and running it well past its lifetime must not create a second end
    // sound.
    system->Start();
    for (int i = 0; i < 5; ++i)
        system->Step(kStepSeconds);
    EXPECT_EQ(mSounds.mMade.size(), 1u);
}

TEST_F(ParticleSoundTest, PauseStopsTheStartSoundAndUnpauseReplaysIt)
{
    // Without a delay the sound starts in the first step, so there is an instance to pause.
    auto system = Loaded(".\\sfx\\fizz", "", true, 0.0f);
    system->Step(kStepSeconds);
    ASSERT_EQ(mSounds.mMade.size(), 1u);
    FakeInstance* instance = mSounds.mMade[0];
    system->SetPaused(true);
    system->SetPaused(false);
    // All three entries are in the log of one instance: resuming plays the existing sound again
    // and does not create another.
    EXPECT_EQ(instance->mCalls, (std::vector<std::string>{"play loop auto", "stop", "play loop auto"}));

    // Released and swept by the manager: the system's instance is inert.
    instance->Release();
    // The sweep removes the manager's share, while the system keeps its own pointer. The pause,
    // the resume and the step that follow reach an instance that ignores them, so the log stays at
    // three entries and no replacement is made.
    mSounds.Sweep();
    ASSERT_TRUE(mSounds.mInstances.empty());
    system->SetPaused(true);
    system->SetPaused(false);
    system->Step(kStepSeconds);
    EXPECT_EQ(instance->mCalls.size(), 3u);
    EXPECT_EQ(mSounds.mMade.size(), 1u);
}

TEST_F(ParticleSoundTest, UnknownNamesAndNoServicesAreSilent)
{
    {
        Lume::Testing::CapturedLog log;
        // Neither name can be resolved, so both ids are -1. The short life makes the four steps
        // pass the start as well as the end, the two moments at which a sound could be played.
        auto system = Loaded("SOUND_NO_SUCH", "SOUND_NOR_THIS", true, 0.0f, 0.05f);
        EXPECT_EQ(system->GetStartSoundId(), -1);
        EXPECT_EQ(system->GetEndSoundId(), -1);
        for (int i = 0; i < 4; ++i)
            system->Step(kStepSeconds);
    }
    // The same names that load in the other tests now give -1, because without the services there
    // is nothing to look them up with. The check at the end covers both halves of the test.
    SetParticleServices(nullptr, nullptr);
    auto silent = Loaded(".\\sfx\\fizz", ".\\sfx\\pop", true, 0.0f, 0.05f);
    EXPECT_EQ(silent->GetStartSoundId(), -1);
    for (int i = 0; i < 4; ++i)
        silent->Step(kStepSeconds);
    EXPECT_TRUE(mSounds.mMade.empty());
}

TEST_F(ParticleSoundTest, SoundFileNamesAreRelativeToTheProgramFolder)
{
    // The current folder belongs to the whole process. It is put back before the results are
    // checked, so a failing check cannot leave later tests in the wrong folder.
    const std::string previous = Lume::Platform::CurrentFolder();
    ASSERT_TRUE(Lume::Platform::ChangeFolder(Lume::Platform::ExecutableFolder()));
    pfxParticleSystem system(true);
    // The stored form differs from what is passed in: a leading dot and backslash are added and
    // the forward slash is turned, so "sfx/fizz.wav" becomes ".\sfx\fizz.wav".
    EXPECT_TRUE(system.SetStartSoundFile("sfx/fizz.wav"));
    EXPECT_TRUE(system.SetEndSoundFile("pop.wav"));
    Lume::Platform::ChangeFolder(previous);
    EXPECT_EQ(system.GetInfo().msStartSound, ".\\sfx\\fizz.wav");
    EXPECT_EQ(system.GetInfo().msEndSound, ".\\pop.wav");
}

// ---------------------------------------------------------------------------

class ParticleChunkTest : public Lume::Testing::TempFolderTest {
protected:
    // Runs the chunk reader over the bytes, written as a loose file.
    bool Read(pfxParticleSystem& system, const std::string& bytes)
    {
        WriteFile("chunks.bin", bytes);
        Lume::PakFile* file = Lume::pak_fopen("chunks.bin", "rb");
        EXPECT_NE(file, nullptr);
        // The result is kept in a variable so that the file is closed on refusal as well as on
        // success.
        const bool ok = system.ReadChunks(file);
        Lume::pak_fclose(file);
        return ok;
    }
};

template <typename T> std::string Raw(T value)
{
    // The bytes are copied in the machine's own order, and their number follows from the type.
    // Counts are therefore written as Raw<int32_t>, which fixes them at four bytes whatever the
    // type of the literal.
    std::string bytes(sizeof(T), '\0');
    std::memcpy(bytes.data(), &value, sizeof(T));
    return bytes;
}

TEST_F(ParticleChunkTest, TaggedRecordsFillTheDescription)
{
    Lume::Test::FakeImageHost images;
    Lume::Test::ScopedImageHost scope(&images);
    // The leading zero is built with a count because a literal "\0" would be taken as an empty
    // string. Each record is a tag byte followed by its data without padding or a terminator: the
    // texture name has length 7 for "dot.png". The bytes of "junk?" are each read as an unknown
    // tag too, as none of them is a known one.
    const std::string bytes = std::string(1, '\0') + '\1' +                       // additive
                              '\1' + Raw(3.5f) + Raw(-4.0f) +                        // location
                              '\x09' + "junk?" +                                     // unknown tags: skipped
                              '\2' + Raw<int32_t>(7) + "dot.png" +                   // texture
                              '\3' + Raw<int32_t>(2) + Raw<int32_t>(1) + Raw<int32_t>(2) + Raw<int32_t>(3) +
                              Raw<int32_t>(4) +                                      // mask
                              '\4' + Raw<int32_t>(1) + Raw<int32_t>(-5) + Raw<int32_t>(6) + // path
                              '\5' + Raw(2.5f) + Raw<int32_t>(2);                    // path time and mode
    pfxParticleSystem system(true);
    ASSERT_TRUE(Read(system, bytes));
    const TPfxParticleSystemInfo& info = system.GetInfo();
    EXPECT_TRUE(info.mbAdditive);
    EXPECT_EQ(info.mLocation.x, 3.5f);
    EXPECT_EQ(info.mLocation.y, -4.0f);
    EXPECT_EQ(info.msTexture, "dot.png");
    // The texture is loaded as part of reading, so the image host has to be in place before the
    // reader runs.
    EXPECT_NE(system.GetTexture(), nullptr);
    // The mask count is in points and not in numbers: 2 is followed by four integers.
    ASSERT_EQ(info.mMask.size(), 2u);
    EXPECT_EQ(info.mMask[1], Lume::TPoint<int>(3, 4));
    ASSERT_EQ(info.mPath.size(), 1u);
    EXPECT_EQ(info.mPath[0], Lume::TPoint<int>(-5, 6));
    EXPECT_EQ(info.mfPathTime, 2.5f);
    EXPECT_EQ(info.miPathMode, 2);
}

TEST_F(ParticleChunkTest, BadLengthsCountsAndShortRecordsAreRefused)
{
    const std::string point = Raw<int32_t>(1) + Raw<int32_t>(2);
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The name of length 260 comes with all its 260 bytes, so it is refused for its length and not
    // for running out of data. In the rows that end early the count itself is acceptable but the
    // file is too short: 3 mask points are announced and 2 follow.
    const Case cases[] = {
        {"name length -1", '\2' + Raw<int32_t>(-1)},
        {"name length 260", '\2' + Raw<int32_t>(260) + std::string(260, 'x')},
        {"name shorter than its length", '\2' + Raw<int32_t>(8) + "dot"},
        {"mask count -1", '\3' + Raw<int32_t>(-1)},
        {"mask count past the end", '\3' + Raw<int32_t>(3) + point + point},
        {"path count -1", '\4' + Raw<int32_t>(-1) + point},
        {"path count past the end", '\4' + Raw<int32_t>(2) + point},
        {"truncated location", '\1' + Raw(1.0f)},
        {"truncated path timing", '\5' + Raw(1.0f) + "\1\2"},
        {"tag without its flag", std::string(1, '\0')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new system, so fields filled by one broken record cannot affect the
        // next.
        pfxParticleSystem system(true);
        EXPECT_FALSE(Read(system, c.bytes));
    }
    pfxParticleSystem empty(true);
    // Running out of data between records is the normal end. An empty file is therefore valid,
    // whereas a lone tag is not.
    EXPECT_TRUE(Read(empty, ""));
}

// ---------------------------------------------------------------------------

// Refuses the first place the texture is looked for.
class SecondChanceHost : public Lume::Test::FakeImageHost {
public:
    Lume::MemoryImage* LoadImageFile(const std::string& path, bool commitBits, uint32_t alpha) override
    {
        // The refused path is recorded too, which makes the list non-empty and lets later calls
        // through. One host refuses once in its life, so each test needs its own.
        if (mLoads.empty()) {
            mLoads.push_back(path);
            return nullptr;
        }
        return FakeImageHost::LoadImageFile(path, commitBits, alpha);
    }
};

class ParticleTextureTest : public Lume::Testing::TempFolderTest {};

TEST_F(ParticleTextureTest, SecondCandidateIsTheNameRelativeToTheAbsoluteFolder)
{
    SecondChanceHost images;
    Lume::Test::ScopedImageHost scope(&images);
    TPfxParticleSystemInfo info;
    info.msTexture = "dot.png";
    ASSERT_TRUE(SaveParticleInfo(info, "effect.psi"));
    pfxParticleSystem system(true);
    EXPECT_TRUE(system.LoadFromFile(".\\effect.psi"));
    // Exactly two attempts: the refused one beside the effect file and the one that succeeds.
    ASSERT_EQ(images.mLoads.size(), 2u);
    EXPECT_EQ(images.mLoads[0], Lume::NormalizePath(".\\dot.png"));
    const std::string folder = Lume::GetFullPath(".\\");
    EXPECT_EQ(images.mLoads[1], Lume::AddTrailingSlash(folder, true) +
                                    Lume::MakeRelativePath(folder, Lume::GetFullPath("dot.png")));
    // The description does not keep the absolute path that was loaded but the name relative to the
    // effect's folder.
    EXPECT_EQ(system.GetInfo().msTexture, Lume::MakeRelativePath(folder, Lume::GetFullPath("dot.png")));
    EXPECT_NE(system.GetTexture(), nullptr);
}

TEST_F(ParticleTextureTest, MissingTextureLogsBothLinesAndDrawsNothing)
{
    Lume::Test::FakeImageHost images;
    images.mFailLoads = true;
    Lume::Test::ScopedImageHost scope(&images);
    TPfxParticleSystemInfo info;
    info.msTexture = "gone.png";
    // At 300 particles per second and a life of 5 seconds, an update of 0.1 seconds leaves live
    // particles behind.
    info.mfEmissionRate = 300.0f;
    info.mfSystemLife = -1.0f;
    info.mfLifeMin = info.mfLifeMax = 5.0f;
    ASSERT_TRUE(SaveParticleInfo(info, "effect.psi"));
    Lume::Testing::CapturedLog log;
    pfxParticleSystem system(true);
    // Loading reports failure because of the texture alone; the rest of the description is in
    // place, and the system can still be started and updated below.
    EXPECT_FALSE(system.LoadFromFile("effect.psi"));
    const std::string text = log.Text();
    const size_t first = text.find("Couldn't to load particle texture: " + std::string("gone.png"));
    const size_t second = text.find("Lack texture in particle: effect.psi");
    EXPECT_NE(first, std::string::npos) << text;
    EXPECT_NE(second, std::string::npos) << text;
    // The line about the image has to come before the one that names the effect.
    EXPECT_LT(first, second);
    system.StartAt(0, 0);
    system.Update(0.1f);
    // Confirms that there was something to draw, so the empty log at the end is due to the missing
    // texture.
    EXPECT_GT(system.GetParticleCount(), 0);
    Lume::TestSupport::RecordingImage target(64, 64);
    Lume::Graphics g(&target);
    system.Render(&g);
    EXPECT_TRUE(target.mCalls.empty());
}

} // namespace
} // namespace Pfx
