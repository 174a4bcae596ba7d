// Songs made in memory, byte readers over them, a resource manager that knows
// a few music ids, and a small clip tree for the play-list reader.
#pragma once

#include "SoundTestSupport.h"
#include "SoundWriter.h"
#include "resources/PakTestFiles.h"

#include "common/Log.h"
#include "support/CapturedLog.h"
#include "resources/ResourceManager.h"
#include "sound/AudiereMusicInterface.h"

#include <cstdarg>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Lume::Testing {

namespace SM = SoundMaking;

// A mono 16-bit WAVE whose frame i holds value(i).
template <class Value> SM::Bytes MonoWave(int frames, int sampleRate, Value value)
{
    SM::Pcm pcm;
    pcm.channels = 1;
    pcm.sampleRate = sampleRate;
    for (int i = 0; i < frames; ++i)
        pcm.samples.push_back(int16_t(value(i)));
    return SM::WaveFile(SM::Pcm16Bytes(pcm), 1, sampleRate, 16);
}

inline SM::Bytes RampWave(int frames, int sampleRate = 44100)
{
    return MonoWave(frames, sampleRate, [](int i) { return i % 32768; });
}

inline SM::Bytes ConstantWave(int16_t value, int frames = 44100, int sampleRate = 44100)
{
    return MonoWave(frames, sampleRate, [value](int) { return value; });
}

// Memory bytes the reader owns; after limit bytes it reads nothing more.
class OwnedByteReader final : public ByteReader {
public:
    explicit OwnedByteReader(SM::Bytes bytes, std::string name = "song.wav", size_t limit = size_t(-1))
        : mBytes(std::move(bytes)), mReader(mBytes, std::move(name)), mLimit(limit)
    {
    }
    size_t Read(void* buffer, size_t count) override
    {
        const size_t allowed = mLimit > mServed ? mLimit - mServed : 0;
        const size_t got = mReader.Read(buffer, std::min(count, allowed));
        mServed += got;
        return got;
    }
    bool Seek(int64_t position) override { return mReader.Seek(position); }
    int64_t Tell() override { return mReader.Tell(); }
    int64_t Size() override { return mReader.Size(); }
    const std::string& Name() const override { return mReader.Name(); }

private:
    SM::Bytes mBytes;
    MemoryByteReader mReader;
    size_t mLimit;
    size_t mServed = 0;
};

// Music ids mapped to file names; other ids fail as the real manager does.
class MusicResources final : public ResourceManager {
public:
    std::string GetMusicThrow(const std::string& id) override
    {
        auto found = mMusic.find(id);
        if (found != mMusic.end())
            return found->second;
        LogFormat("Music resource not found: %s\n", id.c_str());
        throw ResourceManagerException("Music resource not found: " + id);
    }
    std::map<std::string, std::string> mMusic;
};

struct TestClip {
    struct Position {
        float x = 0.0f;
        float y = 0.0f;
    };
    std::string mName;
    Position mPosition;
    std::vector<TestClip> mChildren;

    const std::string& GetName() const { return mName; }
    Position GetPosition() const { return mPosition; }
    int GetChildCount() const { return int(mChildren.size()); }
    const TestClip* GetChild(int index) const { return &mChildren[size_t(index)]; }
};

// A headless mixer, a private current folder, the log captured and a player.
class MusicTest : public TempFolderTest, public MixerFixture {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        mLog.emplace();
        SeedRandom(1234);
    }
    void TearDown() override
    {
        mPlayer.reset();
        mLog.reset();
        TempFolderTest::TearDown();
    }
    bool Load(int id, SM::Bytes bytes, std::string name = "song.wav")
    {
        return mPlayer->LoadSongFrom(id, std::make_unique<OwnedByteReader>(std::move(bytes), std::move(name)));
    }
    // A song file in the folder under a music id.
    void AddMusic(const std::string& id, const SM::Bytes& bytes)
    {
        const std::string file = "music/" + id + ".wav";
        WriteFile(file, std::string(bytes.begin(), bytes.end()));
        mResources.mMusic[id] = file;
    }
    void Updates(int count)
    {
        for (int i = 0; i < count; ++i)
            mPlayer->Update();
    }

    std::optional<Lume::Testing::CapturedLog> mLog;
    MusicResources mResources;
    std::unique_ptr<AudiereMusicInterface> mPlayer = std::make_unique<AudiereMusicInterface>(mMixer, &mResources);
};

} // namespace Lume::Testing
