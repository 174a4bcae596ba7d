// What the demo tests share: an application with an in-memory settings store,
// and the move of a recorded stream into an application that plays it.
#pragma once

#include "common/Buffer.h"
#include "platform/SettingsStore.h"

#include "support/AppTestSupport.h"

namespace Lume::Testing {

// Holds the folder a DemoTestApp saves its recording into; a base class, so
// that the folder outlives the application, which saves when it is destroyed.
class DemoFileFolder {
protected:
    TempFolder mDemoFolder{"demo-file"};
};

class DemoTestApp : private DemoFileFolder, public TestApp {
public:
    DemoTestApp()
    {
        // A recording application that was never started saves beside its
        // test's other files, not in the folder the tests run in.
        msDemoFile = (mDemoFolder.Path() / "lumeapp.dmo").string();
        msRegistryKey = "LumeTests\\Demo";
        auto store = std::make_unique<Platform::MemorySettingsStore>();
        mStore = store.get();
        SetSettingsStore(std::move(store));
    }

    // Plays `stream` from its start at update 0.
    void PlayStream(const Buffer& stream)
    {
        mbPlayingDemo = true;
        mbRecordingDemo = false;
        mDemoBuffer.Clear();
        mDemoBuffer.WriteBytes(stream.Data(), size_t(stream.ByteLength()));
        mDemoBuffer.Rewind();
        mbDemoNeedsHeader = true;
        miLastDemoUpdate = 0;
        miUpdateCount = 0;
    }

    const std::vector<Platform::LoggedMessageBox>& MessageBoxes() const { return mBackend->MessageBoxLog(); }

    Platform::MemorySettingsStore* mStore;
};

// Reads a record's header fields back from a stream written by the recorder.
struct RecordHeader {
    int delta;
    bool isShort;
    int id;
};

inline RecordHeader ReadHeader(Buffer& stream)
{
    RecordHeader header{};
    header.delta = stream.ReadBits(4, false);
    header.isShort = stream.ReadBits(1, false) != 0;
    header.id = stream.ReadBits(header.isShort ? 1 : 5, false);
    return header;
}

} // namespace Lume::Testing
