// Demo recording and playback: the record stream, recording dispatched input,
// replaying it at the recorded update steps, and the demo file.
#include "app/LumeAppBase.h"

#include "app/DemoCommands.h"
#include "common/Format.h"
#include "common/HostPath.h"
#include "common/Log.h"
#include "common/MersenneTwister.h"
#include "graphics/DDInterface.h"
#include "platform/AtomicFile.h"
#include "platform/CrashCapture.h"
#include "platform/Message.h"
#include "platform/MessageBox.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace Lume {

namespace {

// Every record is at least this long; fewer bits left are the padding of the last byte.
constexpr int kDemoSmallestRecordBits = 10;
// A mouse jump of this much in either axis is written as a whole position.
constexpr int kDemoMouseMoveLimit = 32;

bool IsMouseMessage(uint32_t id)
{
    // These Windows message ids are consecutive, so a range test is enough. The wheel message lies
    // past the range and has its own record.
    return id >= WM_MOUSEMOVE && id <= WM_MBUTTONUP;
}

// The click code of a button message; 0 for a move.
int ClickCode(uint32_t id, bool& down)
{
    down = id == WM_LBUTTONDOWN || id == WM_LBUTTONDBLCLK || id == WM_RBUTTONDOWN || id == WM_RBUTTONDBLCLK ||
           id == WM_MBUTTONDOWN;
    // The codes run from -2 to 3 and so fit the signed 3-bit field of the button record. A right
    // click, -1, is stored as binary 111 and read back with its sign.
    switch (id) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
        return 1;
    case WM_LBUTTONDBLCLK:
        return 2;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
        return -1;
    case WM_RBUTTONDBLCLK:
        return -2;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
        return 3;
    default:
        return 0;
    }
}

} // namespace

// Records hold steps since the previous record, not absolute update counts. The reader takes 4
// bits for this, so one header spans at most 15 steps, and a gap of 40 needs three: 15 + 15 + 10.
void LumeAppBase::WriteDemoCommandPrefix()
{
    WriteDemoRecordPrefix(mDemoBuffer, miUpdateCount, miLastDemoUpdate);
}

// With the 4-bit step count this header is 4 + 1 + 5 = 10 bits, the whole of a record without
// data. That is where kDemoSmallestRecordBits comes from.
void LumeAppBase::BeginDemoRecord(int commandId)
{
    WriteDemoCommandPrefix();
    mDemoBuffer.WriteBits(0, 1);
    mDemoBuffer.WriteBits(uint32_t(commandId), 5);
}

// The header is 6 bits here. A button record adds 4 bits and a move 12, so short records are never
// under 10 bits either.
void LumeAppBase::BeginDemoShortRecord(int subType)
{
    WriteDemoCommandPrefix();
    mDemoBuffer.WriteBits(1, 1);
    mDemoBuffer.WriteBits(uint32_t(subType), 1);
}

// Reads the next header once and holds it until whoever consumes the record sets mbDemoNeedsHeader
// again. Repeated calls therefore only peek. The result is true when the held record belongs to
// the current update.
bool LumeAppBase::ReadDemoCommandHeader()
{
    // After a fault the read position may lie inside a record.
    if (mbDemoStopped)
        return false;
    if (mbDemoNeedsHeader) {
        if (mDemoBuffer.BitLength() - mDemoBuffer.ReadBitPosition() < kDemoSmallestRecordBits) {
            mbDemoStreamEnded = true;
            return false;
        }
        miLastDemoUpdate += mDemoBuffer.ReadBits(4, false);
        mbDemoShortCommand = mDemoBuffer.ReadBits(1, false) != 0;
        miDemoCommandId = mDemoBuffer.ReadBits(mbDemoShortCommand ? 1 : 5, false);
        mbDemoNeedsHeader = false;
    }
    return miUpdateCount == miLastDemoUpdate;
}

// Once the shutdown has begun nothing can change the course of the run, so
// results are neither recorded nor read from then on; a recording that ends
// without a recorded close (a killed process) then still plays to its end.
bool LumeAppBase::DemoAnswersFromStream() const
{
    return mbPlayingDemo && !mbManualShutdown && !mbShutdown && !mbDemoStopped && !mbDemoStreamEnded;
}

bool LumeAppBase::RecordsDemoResults() const
{
    return mbRecordingDemo && !mbShutdown;
}

void LumeAppBase::StopDemoPlayback(const std::string& fault)
{
    if (mbDemoStopped)
        return;
    // Set before the message box opens, so anything that runs while it is up finds playback
    // already stopped. Only the first fault is reported.
    mbDemoStopped = true;
    const std::string text = FormatString("Demo playback stopped: %s, update %d: %s", ToHostPath(msDemoFile).c_str(),
                                          miUpdateCount, fault.c_str());
    LogFormat("%s\n", text.c_str());
    MessageBoxNarrow(text, "Demo playback", MB_OK | MB_ICONERROR);
}

// For results the program asks for itself: the next record must be this command and due now. The
// end of the stream is a plain failure, but any other record means the run has left the recorded
// course, so playback stops. On success the caller must read the record's data next.
bool LumeAppBase::TakeDemoResultRecord(int commandId)
{
    const bool due = ReadDemoCommandHeader();
    if (mbDemoStreamEnded)
        return false;
    if (!due || mbDemoShortCommand || miDemoCommandId != commandId) {
        StopDemoPlayback(FormatString("record %d expected, found %s record %d for update %d", commandId,
                                      mbDemoShortCommand ? "short" : "long", miDemoCommandId,
                                      miLastDemoUpdate));
        return false;
    }
    mbDemoNeedsHeader = true;
    return true;
}

// On failure value is left untouched and playback stops. The sign flag matters: six set bits read
// as -1 when signed and as 63 when not.
bool LumeAppBase::ReadDemoBits(int count, bool isSigned, int32_t& value)
{
    if (mDemoBuffer.BitLength() - mDemoBuffer.ReadBitPosition() < count) {
        StopDemoPlayback(FormatString("record %d runs past the end of the stream", miDemoCommandId));
        return false;
    }
    value = mDemoBuffer.ReadBits(count, isSigned);
    return true;
}

bool LumeAppBase::ReadDemoInt32(int32_t& value)
{
    return ReadDemoBits(32, true, value);
}

bool LumeAppBase::ReadDemoByteCount(int32_t count, std::vector<uint8_t>& bytes)
{
    // Counted in 64 bits because a damaged length could overflow: 268435456 bytes times 8 is
    // already 2^31. The check comes before the resize, so such a length cannot ask for a huge
    // block.
    const int64_t bitsLeft = int64_t(mDemoBuffer.BitLength()) - mDemoBuffer.ReadBitPosition();
    if (count < 0 || int64_t(count) * 8 > bitsLeft) {
        StopDemoPlayback(FormatString("record %d gives a length of %d, more than the stream holds",
                                      miDemoCommandId, count));
        return false;
    }
    bytes.resize(size_t(count));
    mDemoBuffer.ReadBytes(bytes.data(), bytes.size());
    return true;
}

bool LumeAppBase::ReadDemoString(std::string& text)
{
    int32_t length = 0;
    std::vector<uint8_t> bytes;
    if (!ReadDemoBits(16, false, length) || !ReadDemoByteCount(length, bytes))
        return false;
    text.assign(bytes.begin(), bytes.end());
    return true;
}

// The view carries addresses and lengths as they are at this moment. Adding records or markers
// changes the lengths and may move the storage, so it has to be published again afterwards.
void LumeAppBase::PublishDemoForCrash()
{
    Platform::CrashDemoView view;
    view.stream = mDemoBuffer.Data();
    view.bitLength = mDemoBuffer.BitLength();
    view.seed = muRandomSeed;
    view.markerBlock = mDemoMarkerBlock.data();
    view.markerBytes = uint32_t(mDemoMarkerBlock.size());
    view.updateCount = miUpdateCount;
    view.lastRecordUpdate = miLastDemoUpdate;
    Platform::PublishCrashDemoState(view);
}

void LumeAppBase::RecordDemoMessage(const Message& message)
{
    if (!mbRecordingDemo || mbShutdown)
        return;
    const uint32_t id = message.id;
    if (IsMouseMessage(id)) {
        const int x = LowWordSigned(uint32_t(message.lParam));
        const int y = HighWordSigned(uint32_t(message.lParam));
        // Moves are relative to the last recorded position, which the player rebuilds by adding up
        // the same steps.
        const int dx = x - miDemoMouseX;
        const int dy = y - miDemoMouseY;
        // A signed 6-bit field holds -32 to 31. Going from x = 100 to 131 is a short move of 31,
        // while going to 132 writes the whole position.
        if (std::abs(dx) >= kDemoMouseMoveLimit || std::abs(dy) >= kDemoMouseMoveLimit) {
            BeginDemoRecord(DemoCommandMousePosition);
            mDemoBuffer.WriteBits(uint32_t(x), 12);
            mDemoBuffer.WriteBits(uint32_t(y), 12);
        } else if (dx != 0 || dy != 0) {
            BeginDemoShortRecord(DemoShortMouseMove);
            mDemoBuffer.WriteBits(uint32_t(dx), 6);
            mDemoBuffer.WriteBits(uint32_t(dy), 6);
        }
        bool down = false;
        // The move is written before the button, so a press at a new place gives two records. The
        // player then presses at the position it has just replayed.
        const int code = ClickCode(id, down);
        if (code != 0) {
            BeginDemoShortRecord(DemoShortMouseButton);
            mDemoBuffer.WriteBits(down ? 1 : 0, 1);
            mDemoBuffer.WriteBits(uint32_t(code), 3);
        }
        miDemoMouseX = x;
        miDemoMouseY = y;
    } else if (id == WM_MOUSEWHEEL) {
        BeginDemoRecord(DemoCommandMouseWheel);
        // One wheel notch is 120, so a turn of -120 becomes -1, stored as 0xFF and read back
        // signed.
        mDemoBuffer.WriteBits(uint32_t(HighWordSigned(message.wParam) / WHEEL_DELTA), 8);
    } else if (id == WM_KEYDOWN || id == WM_SYSKEYDOWN || id == WM_KEYUP || id == WM_SYSKEYUP) {
        BeginDemoRecord(id == WM_KEYDOWN || id == WM_SYSKEYDOWN ? DemoCommandKeyDown : DemoCommandKeyUp);
        mDemoBuffer.WriteBits(message.wParam, 8);
    } else if (id == WM_CHAR) {
        BeginDemoRecord(DemoCommandCharacter);
        // This flag tells the player that 16 bits of character follow; with 0 it would read 8.
        mDemoBuffer.WriteBits(1, 1);
        mDemoBuffer.WriteBits(message.wParam, 16);
    } else if (id == WM_ACTIVATEAPP) {
        BeginDemoRecord(DemoCommandActivate);
        mDemoBuffer.WriteBits(message.wParam != 0 ? 1 : 0, 1);
    } else if (id == WM_SIZE) {
        BeginDemoRecord(DemoCommandSize);
        // The player reads this flag as 8 bits but the activation flag as a single bit, so the two
        // ways of writing must not be swapped.
        mDemoBuffer.WriteBool(message.wParam == SIZE_MINIMIZED);
    } else if (id == WM_CLOSE) {
        BeginDemoRecord(DemoCommandClose);
    } else {
        // Other messages add nothing to the stream, so there is nothing new to publish.
        return;
    }
    PublishDemoForCrash();
}

void LumeAppBase::RecordDemoMouseInWindow(bool inside)
{
    if (!mbRecordingDemo || mbShutdown)
        return;
    BeginDemoRecord(inside ? DemoCommandMouseEnter : DemoCommandMouseLeave);
    PublishDemoForCrash();
}

void LumeAppBase::RecordDemoVideoData()
{
    // The refresh rate is taken over even when no demo is being recorded.
    if (mpDisplay)
        miRefreshRate = int(mpDisplay->mRefreshRate);
    if (!mbRecordingDemo)
        return;
    BeginDemoRecord(DemoCommandVideoData);
    mDemoBuffer.WriteBool(mbWindowed);
    mDemoBuffer.WriteByte(uint8_t(miRefreshRate));
    PublishDemoForCrash();
}

void LumeAppBase::RecordDemoLoadingComplete()
{
    if (!mbRecordingDemo)
        return;
    BeginDemoRecord(DemoCommandLoadingComplete);
    PublishDemoForCrash();
}

void LumeAppBase::RecordDemoLoadingScreenDropped()
{
    if (!RecordsDemoResults())
        return;
    BeginDemoRecord(DemoCommandLoadingScreenDropped);
    PublishDemoForCrash();
}

bool LumeAppBase::DemoRecordsLoadingScreenDrops() const
{
    // The version comes from ReadDemoFile, so this answer means nothing before the file has been
    // read.
    return mbPlayingDemo && muDemoFileVersion >= 3;
}

bool LumeAppBase::TakeDemoLoadingScreenDropped()
{
    // Recording writes none once the shutdown has begun.
    if (!mbPlayingDemo || mbShutdown || mbDemoStopped || mbDemoStreamEnded)
        return false;
    // Unlike in TakeDemoResultRecord, a different record is no fault here: its header stays held
    // for its own reader. The short flag is tested first because short and long ids overlap.
    if (!ReadDemoCommandHeader() || mbDemoShortCommand || miDemoCommandId != DemoCommandLoadingScreenDropped)
        return false;
    mbDemoNeedsHeader = true;
    return true;
}

bool LumeAppBase::ReadDemoVideoData()
{
    if (!TakeDemoResultRecord(DemoCommandVideoData))
        return false;
    int32_t windowed = 0;
    int32_t refreshRate = 0;
    // Both fields are read before either member changes, so a truncated record leaves the current
    // video settings alone.
    if (!ReadDemoBits(8, false, windowed) || !ReadDemoBits(8, false, refreshRate))
        return false;
    mbWindowed = windowed != 0;
    miRefreshRate = refreshRate;
    return true;
}

void LumeAppBase::PlayDemoInput()
{
    while (mbPlayingDemo && !mbShutdown && !mbDemoStopped) {
        // After the last record of update 3 the loop reads the next header. If that is two steps
        // on, miLastDemoUpdate becomes 5 and the loop returns, then does nothing until
        // miUpdateCount is 5 as well.
        if (miUpdateCount != miLastDemoUpdate || !ReadDemoCommandHeader())
            return;
        // Records of outside results wait for the code that asked for them.
        if (!mbDemoShortCommand &&
            (miDemoCommandId == DemoCommandHttpResult || miDemoCommandId == DemoCommandHandleComplete))
            return;
        // A result asked for while the record runs (a click handler reading a
        // setting) reads its own record next.
        mbDemoNeedsHeader = true;
        ExecuteDemoRecord();
    }
}

void LumeAppBase::AddDemoMarker(const std::string& name)
{
    if (mbRecordingDemo) {
        mDemoMarkers.push_back({name, miUpdateCount});
        // The whole list is encoded again, so the crash view has every marker up to now.
        mDemoMarkerBlock = EncodeDemoMarkers(mDemoMarkers);
        PublishDemoForCrash();
    } else if (mbPlayingDemo) {
        // While playing, the markers come from the file. Reaching one ends a fast run to the next
        // marker.
        mbFastForwardToMarker = false;
    }
}

bool LumeAppBase::ReadDemoFile(std::string& error)
{
    std::ifstream file(ToHostPath(msDemoFile), std::ios::binary);
    if (!file) {
        error = "Demo file not found: " + ToHostPath(msDemoFile);
        return false;
    }
    // The extra parentheses keep this from being parsed as a function declaration.
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    DemoFileContents contents;
    // No member has changed up to here, so a missing or undecodable file leaves the state as it
    // was, with the reason in error.
    if (!DecodeDemoFile(bytes, msProductVersion, contents, error))
        return false;
    muRandomSeed = contents.seed;
    muDemoFileVersion = contents.version;
    // Playback must draw the same random numbers as the recorded run, or the replayed input would
    // meet a different course of events.
    SeedRandom(muRandomSeed);
    mDemoMarkers = std::move(contents.markers);
    miDemoLength = contents.demoLength;
    mDemoBuffer.Clear();
    // The stream comes back in whole bytes, so its last bits may be padding. ReadDemoCommandHeader
    // takes fewer than 10 remaining bits as the end.
    mDemoBuffer.WriteBytes(contents.stream.data(), contents.stream.size());
    mDemoBuffer.Rewind();
    return true;
}

void LumeAppBase::WriteDemoFile()
{
    if (!mbRecordingDemo)
        return;
    // A run that ended other than by a recorded close (killed, or shut down from
    // another thread) would otherwise replay only up to its last record.
    BeginDemoRecord(DemoCommandIdle);
    const std::string bytes =
        EncodeDemoFile(muRandomSeed, msProductVersion, EncodeDemoMarkers(mDemoMarkers), miUpdateCount,
                       mDemoBuffer.Data(), size_t(mDemoBuffer.ByteLength()));
    // A failed save is logged and does not stop the caller.
    const Platform::AtomicWriteResult written = Platform::WriteFileAtomically(ToHostPath(msDemoFile), bytes);
    if (!written)
        LogFormat("Demo file not saved: %s\n", written.message.c_str());
}

} // namespace Lume
