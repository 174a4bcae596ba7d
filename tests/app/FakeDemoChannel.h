// A stand-in for the application's demo recorder: the record header and
// prefix rules over a plain stream, with the update count set by the test.
#pragma once

#include "app/DemoResultChannel.h"
#include "app/common/Buffer.h"

namespace Lume::Testing {

class FakeDemoChannel : public DemoResultChannel {
public:
    FakeDemoChannel() { SetDemoResultChannel(this); }
    ~FakeDemoChannel() override { SetDemoResultChannel(nullptr); }

    bool IsRecordingDemo() const override { return recording; }
    bool IsPlayingDemo() const override { return playing; }
    Buffer& DemoBuffer() override { return stream; }

    bool ReadDemoCommandHeader() override
    {
        if (needsHeader) {
            lastUpdate += stream.ReadBits(4, false);
            shortCommand = stream.ReadBits(1, false) != 0;
            commandId = stream.ReadBits(shortCommand ? 1 : 5, false);
            needsHeader = false;
        }
        return updateCount == lastUpdate;
    }
    bool IsDemoShortCommand() const override { return shortCommand; }
    int DemoCommandId() const override { return commandId; }
    void SetDemoNeedsHeader() override { needsHeader = true; }
    void WriteDemoCommandPrefix() override { WriteDemoRecordPrefix(stream, updateCount, lastUpdate); }

    bool recording = false;
    bool playing = false;
    Buffer stream;
    int32_t updateCount = 0;
    int32_t lastUpdate = 0;
    bool needsHeader = true;
    bool shortCommand = false;
    int commandId = 0;
};

} // namespace Lume::Testing
