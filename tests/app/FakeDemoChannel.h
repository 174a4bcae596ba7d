// A stand-in for the application's demo recorder: HTTP result records over a
// plain stream, with the record header and prefix rules and the update count
// set by the test.
#pragma once

#include "app/DemoResultChannel.h"
#include "common/Buffer.h"

namespace Lume::Testing {

class FakeDemoChannel : public DemoResultChannel {
public:
    FakeDemoChannel() { SetDemoResultChannel(this); }
    ~FakeDemoChannel() override { SetDemoResultChannel(nullptr); }

    bool IsRecordingDemo() const override { return recording; }
    bool IsPlayingDemo() const override { return playing; }

    bool TakeDemoHttpResult(int32_t transferId, int& result, std::string& content) override
    {
        if (!playing || !ReadHeader() || shortCommand || commandId != DemoCommandHttpResult)
            return false;
        const int32_t mark = stream.ReadBitPosition();
        if (stream.ReadInt32() != transferId) {
            stream.SetReadBitPosition(mark);
            return false;
        }
        result = stream.ReadByte();
        content = stream.ReadString();
        needsHeader = true;
        return true;
    }

    void RecordDemoHttpResult(int32_t transferId, int result, const std::string& content) override
    {
        if (!recording)
            return;
        WriteDemoRecordPrefix(stream, updateCount, lastUpdate);
        stream.WriteBits(0, 1);
        stream.WriteBits(DemoCommandHttpResult, 5);
        stream.WriteInt32(transferId);
        stream.WriteByte(uint8_t(result));
        stream.WriteString(content);
    }

    bool recording = false;
    bool playing = false;
    Buffer stream;
    int32_t updateCount = 0;
    int32_t lastUpdate = 0;
    bool needsHeader = true;
    bool shortCommand = false;
    int commandId = 0;

private:
    // Reads the pending record's header when none is read; true when it is due.
    bool ReadHeader()
    {
        if (needsHeader) {
            lastUpdate += stream.ReadBits(4, false);
            shortCommand = stream.ReadBits(1, false) != 0;
            commandId = stream.ReadBits(shortCommand ? 1 : 5, false);
            needsHeader = false;
        }
        return updateCount == lastUpdate;
    }
};

} // namespace Lume::Testing
