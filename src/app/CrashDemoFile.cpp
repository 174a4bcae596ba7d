/*
 * Rebuilds a demo file from the recording state a crash left behind. The copied bits go into a new
 * stream, an idle record closes it, and the encoded result replaces the target file atomically.
 */
#include "app/CrashDemoFile.h"

#include "app/DemoResultChannel.h"
#include "common/Buffer.h"
#include "platform/AtomicFile.h"

namespace Lume {

void AppendCrashIdleRecord(Buffer& stream, int32_t updateCount, int32_t lastRecordUpdate)
{
    WriteDemoRecordPrefix(stream, updateCount, lastRecordUpdate);
    stream.WriteBits(0, 1);
    stream.WriteBits(DemoCommandIdle, 5);
}

std::string BuildCrashDemoFile(const Platform::CrashDemoState& demo, const std::string& productVersion)
{
    // The copied bytes carry bits past the stream's end; the stream goes on
    // from its bit length, as the live recorder would have.
    Buffer stream;
    const int32_t fullBytes = demo.bitLength / 8;
    stream.WriteBytes(demo.stream.data(), size_t(fullBytes));
    // With 21 bits, two whole bytes are copied and 5 bits come from the third; copying that byte
    // whole would put stray bits before the idle record.
    if (demo.bitLength % 8 != 0)
        stream.WriteBits(demo.stream[size_t(fullBytes)], demo.bitLength % 8);
    AppendCrashIdleRecord(stream, demo.updateCount, demo.lastRecordUpdate);
    return EncodeDemoFile(demo.seed, productVersion, demo.markerBlock, demo.updateCount, stream.Data(),
                          size_t(stream.ByteLength()));
}

bool WriteCrashDemoFile(const Platform::CrashFacts& facts, std::string& error)
{
    if (!facts.demo.valid || facts.application.demoPath.empty()) {
        error = "no demo recording to finish";
        return false;
    }
    const std::string bytes = BuildCrashDemoFile(facts.demo, facts.application.productVersion);
    const Platform::AtomicWriteResult written = Platform::WriteFileAtomically(facts.application.demoPath, bytes);
    // The message is copied on success as well, so the return value alone tells the outcome.
    error = written.message;
    return bool(written);
}

} // namespace Lume
