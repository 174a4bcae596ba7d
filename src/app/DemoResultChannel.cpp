/*
 * Holds the process-wide pointer to the demo channel, which it does not own, and writes the update
 * delta that opens a record.
 */
#include "app/DemoResultChannel.h"

#include "common/Buffer.h"

#include <atomic>

namespace Lume {

namespace {
std::atomic<DemoResultChannel*> gChannel{nullptr};
}

DemoResultChannel* GetDemoResultChannel()
{
    return gChannel.load();
}

void SetDemoResultChannel(DemoResultChannel* channel)
{
    gChannel.store(channel);
}

void WriteDemoRecordPrefix(Buffer& stream, int32_t updateCount, int32_t& lastRecordUpdate)
{
    // A gap of 40 gives two idle records, then a delta of 10; a gap of 15 needs none.
    while (updateCount - lastRecordUpdate > 15) {
        stream.WriteBits(15, 4);
        lastRecordUpdate += 15;
        stream.WriteBits(0, 1);
        stream.WriteBits(DemoCommandIdle, 5);
    }
    stream.WriteBits(uint32_t(updateCount - lastRecordUpdate), 4);
    lastRecordUpdate = updateCount;
}

} // namespace Lume
