// The part of the demo stream that records and replays outside results (HTTP
// results, for one): the application's recorder implements it and registers
// itself, so the transfer code needs no application object.
#pragma once

#include <cstdint>
#include <string>

namespace Lume {

class Buffer;

class DemoResultChannel {
public:
    virtual ~DemoResultChannel() = default;

    virtual bool IsRecordingDemo() const = 0;
    virtual bool IsPlayingDemo() const = 0;

    // Playback: when the pending record is due and is the HTTP result of this
    // transfer, consumes it and gives its result and content. A record of
    // another transfer, or of another kind, stays pending for its own reader.
    virtual bool TakeDemoHttpResult(int32_t transferId, int& result, std::string& content) = 0;
    // Recording: appends the HTTP result of a transfer.
    virtual void RecordDemoHttpResult(int32_t transferId, int result, const std::string& content) = 0;
};

// The channel of the running application, or null when there is none.
DemoResultChannel* GetDemoResultChannel();
void SetDemoResultChannel(DemoResultChannel* channel);

// Long-record command ids shared by the writers of outside results.
inline constexpr int DemoCommandHttpResult = 17;
inline constexpr int DemoCommandIdle = 31;

// Writes the update delta that starts a record at updateCount: a delta holds
// at most 15 steps, so longer gaps first get idle records of 15.
void WriteDemoRecordPrefix(Buffer& stream, int32_t updateCount, int32_t& lastRecordUpdate);

} // namespace Lume
