// Outside results that can change the course of a run: settings, files,
// synchronised values and waits. Recording appends each answer to the demo
// stream; playback answers from the stream and leaves the system alone.
#include "app/LumeAppBase.h"

#include "app/DemoCommands.h"
#include "common/FileUtils.h"
#include "common/Format.h"
#include "common/HostPath.h"
#include "common/PathUtils.h"
#include "common/WaitHandle.h"
#include "platform/AtomicFile.h"
#include "platform/SettingsStore.h"
#include "resources/PakInterface.h"

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>

namespace Lume {

namespace {

// The registry's type codes, which the settings store keeps as they are.
constexpr uint32_t REG_SZ = 1;
constexpr uint32_t REG_BINARY = 3;
constexpr uint32_t REG_DWORD = 4;

// The whole file through the archives, or from the disk when no archive holds it.
bool ReadWholeFile(const std::string& path, std::string& bytes)
{
    // The disk branch below runs only when GetPakInterface returns null. Once there is an
    // interface, a failed FOpen ends the read with false.
    if (PakInterface* pak = GetPakInterface()) {
        PakFile* file = pak->FOpen(path, "rb");
        if (file == nullptr)
            return false;
        pak->FSeek(file, 0, SEEK_END);
        const int32_t size = pak->FTell(file);
        pak->FSeek(file, 0, SEEK_SET);
        // A negative size from FTell becomes 0, since converting it to size_t directly would ask
        // for a huge buffer.
        bytes.resize(size_t(std::max(size, 0)));
        const size_t read = pak->FRead(bytes.data(), 1, bytes.size(), file);
        pak->FClose(file);
        // FRead may deliver less than the measured size. With an element size of 1 its result
        // counts bytes, so the string is cut to what really arrived.
        bytes.resize(read);
        return true;
    }
    std::ifstream file(ToHostPath(path), std::ios::binary);
    if (!file)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return true;
}

// Picks its source the same way as ReadWholeFile, so a file reported here is looked for in the
// same place when it is read. A file that is present but cannot be opened counts as absent.
bool CanOpenForReading(const std::string& path)
{
    if (PakInterface* pak = GetPakInterface()) {
        PakFile* file = pak->FOpen(path, "rb");
        if (file == nullptr)
            return false;
        pak->FClose(file);
        return true;
    }
    return std::ifstream(ToHostPath(path), std::ios::binary).is_open();
}

} // namespace

// Takes the next record only when both its command and its owner id match. On another owner's
// record the header stays current and the id is unread again, so the right owner can still take
// it. The header is marked as used up only on a match.
bool LumeAppBase::TakeDemoRecordFor(int commandId, int32_t ownerId)
{
    if (!DemoAnswersFromStream() || !ReadDemoCommandHeader() || mbDemoShortCommand ||
        miDemoCommandId != commandId)
        return false;
    // The mark lies after the header and before the id, so going back to it repeats only the id.
    const int32_t mark = mDemoBuffer.ReadBitPosition();
    int32_t recordedId = 0;
    if (!ReadDemoInt32(recordedId))
        return false;
    if (recordedId != ownerId) {
        mDemoBuffer.SetReadBitPosition(mark);
        return false;
    }
    mbDemoNeedsHeader = true;
    return true;
}

// When the stream cannot supply the bit, ok keeps the value the caller gave it.
bool LumeAppBase::ReadDemoOkBit(bool& ok)
{
    int32_t bit = 0;
    if (!ReadDemoBits(1, false, bit))
        return false;
    ok = bit != 0;
    return true;
}

// Live, this runs the operation and records its success bit. In playback the operation is not
// called at all, so whatever it would write or erase stays as it is, and the recorded bit is
// returned. If no matching record can be read, the answer is true.
bool LumeAppBase::DemoSuccessResult(int commandId, const std::function<bool()>& operation)
{
    if (mbPlayingDemo) {
        bool ok = true;
        if (DemoAnswersFromStream() && TakeDemoResultRecord(commandId) && ReadDemoOkBit(ok))
            return ok;
        return true;
    }
    // The operation finishes before its record is opened, because its outcome is the record's
    // whole payload.
    const bool ok = operation();
    if (RecordsDemoResults()) {
        RecordDemoOkBit(commandId, ok);
        PublishDemoForCrash();
    }
    return ok;
}

// Opens the record and writes one bit. Callers with more to store append it directly afterwards,
// and playback has to read it back in exactly that order.
void LumeAppBase::RecordDemoOkBit(int commandId, bool ok)
{
    BeginDemoRecord(commandId);
    mDemoBuffer.WriteBits(ok ? 1 : 0, 1);
}

// --- Settings ---

bool LumeAppBase::RegistryReadValue(const std::string& valueName, Platform::SettingValue& value)
{
    // Without a registry key the call fails before it touches the stream, so it neither writes nor
    // takes a record.
    if (msRegistryKey.empty())
        return false;
    // A missing record, a recorded failure and a truncated payload all look the same to the
    // caller: the value was not found.
    if (mbPlayingDemo) {
        bool ok = false;
        if (!DemoAnswersFromStream() || !TakeDemoResultRecord(DemoCommandRegistryRead) ||
            !ReadDemoOkBit(ok) || !ok)
            return false;
        int32_t type = 0;
        int32_t length = 0;
        if (!ReadDemoInt32(type) || !ReadDemoInt32(length) || !ReadDemoByteCount(length, value.bytes))
            return false;
        value.type = Platform::SettingType(type);
        return true;
    }
    const Platform::SettingsStore* store = GetSettingsStore();
    const bool ok = store != nullptr && store->Read(valueName, value);
    // Failed reads are recorded too, as a lone 0 bit, so that playback meets the same miss at the
    // same call. Type, length and bytes follow only after a 1.
    if (RecordsDemoResults()) {
        RecordDemoOkBit(DemoCommandRegistryRead, ok);
        if (ok) {
            mDemoBuffer.WriteInt32(int32_t(value.type));
            mDemoBuffer.WriteInt32(int32_t(value.bytes.size()));
            mDemoBuffer.WriteBytes(value.bytes.data(), value.bytes.size());
        }
        PublishDemoForCrash();
    }
    return ok;
}

// On entry size is the capacity of data, on return the length of the stored value. If the value
// does not fit, the call returns false with type and size already set and data untouched: a
// capacity of 4 and a value of 10 bytes give size 10 and false.
bool LumeAppBase::RegistryRead(const std::string& valueName, uint32_t& type, uint8_t* data, uint32_t& size)
{
    Platform::SettingValue value;
    if (!RegistryReadValue(valueName, value))
        return false;
    const uint32_t capacity = size;
    type = uint32_t(value.type);
    size = uint32_t(value.bytes.size());
    if (size > capacity)
        return false;
    // An empty value may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (size > 0)
        std::memcpy(data, value.bytes.data(), size);
    return true;
}

bool LumeAppBase::RegistryReadString(const std::string& valueName, std::string& text)
{
    char buffer[1024];
    uint32_t type = 0;
    // One byte is held back for the terminator, so values of up to 1023 bytes fit. A longer one
    // makes the read fail and leaves text unchanged.
    uint32_t size = sizeof buffer - 1;
    if (!RegistryRead(valueName, type, reinterpret_cast<uint8_t*>(buffer), size) || type != REG_SZ)
        return false;
    // RegistryWriteString stores no terminator, so one is added here. The text then ends at the
    // first zero byte, wherever that lies in the value.
    buffer[size] = '\0';
    // Some values carry a terminating zero in their bytes.
    text = buffer;
    return true;
}

// Accepts only a REG_DWORD of exactly four bytes; on anything else value is left as it was.
bool LumeAppBase::RegistryReadInteger(const std::string& valueName, int& value)
{
    uint8_t bytes[4];
    uint32_t type = 0;
    uint32_t size = sizeof bytes;
    if (!RegistryRead(valueName, type, bytes, size) || type != REG_DWORD || size != sizeof bytes)
        return false;
    // The lowest byte comes first: 2C 01 00 00 gives 0x2C + 0x01 * 256 = 300. Widening to uint32_t
    // before the shift keeps the top byte from being shifted into the sign bit of an int.
    value = int(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                uint32_t(bytes[3]) << 24);
    return true;
}

bool LumeAppBase::RegistryReadBoolean(const std::string& valueName, bool& value)
{
    int number = 0;
    if (!RegistryReadInteger(valueName, number))
        return false;
    value = number != 0;
    return true;
}

// Goes straight to RegistryReadValue, so it has no fixed size limit such as RegistryReadString
// has. In playback a value of another type has already used up its record when the call returns
// false.
bool LumeAppBase::RegistryReadData(const std::string& valueName, std::vector<uint8_t>& bytes)
{
    Platform::SettingValue value;
    if (!RegistryReadValue(valueName, value) || value.type != Platform::SettingType::Binary)
        return false;
    bytes = std::move(value.bytes);
    return true;
}

bool LumeAppBase::RegistryWrite(const std::string& valueName, uint32_t type, const uint8_t* bytes,
                                uint32_t size)
{
    if (msRegistryKey.empty())
        return false;
    // DemoSuccessResult calls the lambda before it returns, so capturing the arguments by
    // reference is enough. A missing store is recorded as a failed write.
    return DemoSuccessResult(DemoCommandRegistryWrite, [&] {
        Platform::SettingsStore* store = GetSettingsStore();
        Platform::SettingValue value;
        value.type = Platform::SettingType(type);
        value.bytes.assign(bytes, bytes + size);
        return store != nullptr && store->Write(valueName, value);
    });
}

bool LumeAppBase::RegistryWriteString(const std::string& valueName, const std::string& text)
{
    return RegistryWrite(valueName, REG_SZ, reinterpret_cast<const uint8_t*>(text.data()),
                         uint32_t(text.size()));
}

bool LumeAppBase::RegistryWriteInteger(const std::string& valueName, int value)
{
    const auto bits = uint32_t(value);
    // Splits the number lowest byte first whatever the host's byte order, matching
    // RegistryReadInteger: 300 is stored as 2C 01 00 00.
    const uint8_t bytes[4] = {uint8_t(bits), uint8_t(bits >> 8), uint8_t(bits >> 16), uint8_t(bits >> 24)};
    return RegistryWrite(valueName, REG_DWORD, bytes, sizeof bytes);
}

bool LumeAppBase::RegistryWriteBoolean(const std::string& valueName, bool value)
{
    return RegistryWriteInteger(valueName, value ? 1 : 0);
}

bool LumeAppBase::RegistryWriteData(const std::string& valueName, const std::vector<uint8_t>& bytes)
{
    return RegistryWrite(valueName, REG_BINARY, bytes.data(), uint32_t(bytes.size()));
}

void LumeAppBase::RegistryEraseValue(const std::string& valueName)
{
    if (Platform::SettingsStore* store = GetSettingsStore())
        store->EraseValue(valueName);
}

bool LumeAppBase::RegistryEraseKey(const std::string& keyName)
{
    if (msRegistryKey.empty())
        return false;
    return DemoSuccessResult(DemoCommandRegistryEraseKey, [&] {
        Platform::SettingsStore* store = GetSettingsStore();
        return store != nullptr && store->EraseKey(keyName);
    });
}

bool LumeAppBase::RegistryGetSubKeys(const std::string& keyName, std::vector<std::string>& subKeys)
{
    // Cleared before any early return, so the caller does not see names from a previous call.
    subKeys.clear();
    if (msRegistryKey.empty())
        return false;
    if (mbPlayingDemo) {
        // If no answer can be read from the stream, the result is true with an empty list; only a
        // recorded failure gives false.
        bool ok = true;
        if (!DemoAnswersFromStream() || !TakeDemoResultRecord(DemoCommandRegistrySubKeys) ||
            !ReadDemoOkBit(ok))
            return true;
        if (!ok)
            return false;
        int32_t count = 0;
        if (!ReadDemoInt32(count))
            return true;
        // Each name takes at least its 16-bit length.
        if (count < 0 ||
            int64_t(count) * 16 > int64_t(mDemoBuffer.BitLength()) - mDemoBuffer.ReadBitPosition()) {
            // The count is checked before the loop trusts it. With 800 bits left, 50 names could
            // just fit (50 * 16 = 800), while 51 would need 816 and stop playback. The product is
            // taken in 64 bits so that a large count cannot wrap around and pass.
            StopDemoPlayback(FormatString("record %d gives a count of %d, more than the stream holds",
                                          DemoCommandRegistrySubKeys, count));
            return true;
        }
        for (int32_t i = 0; i < count; ++i) {
            std::string name;
            if (!ReadDemoString(name)) {
                // Names read so far are dropped, so a truncated record gives an empty list and not
                // a partial one.
                subKeys.clear();
                return true;
            }
            subKeys.push_back(std::move(name));
        }
        return true;
    }
    std::string keyPath = keyName;
    // Trailing separators are cut before the store is asked: "Scores\/" becomes "Scores", and a
    // name made only of separators becomes empty.
    while (!keyPath.empty() && (keyPath.back() == '\\' || keyPath.back() == '/'))
        keyPath.pop_back();
    const Platform::SettingsStore* store = GetSettingsStore();
    const bool ok = store != nullptr && store->SubKeys(keyPath, subKeys);
    if (RecordsDemoResults()) {
        RecordDemoOkBit(DemoCommandRegistrySubKeys, ok);
        if (ok) {
            mDemoBuffer.WriteInt32(int32_t(subKeys.size()));
            for (const std::string& name : subKeys)
                mDemoBuffer.WriteString(name);
        }
        PublishDemoForCrash();
    }
    return ok;
}

// --- Files ---

bool LumeAppBase::FileExists(const std::string& path)
{
    // The record holds the success bit but not the path. Playback therefore matches answers by
    // command and order, and the calls must come in the same sequence as when recorded.
    return DemoSuccessResult(DemoCommandFileExists, [&] { return CanOpenForReading(path); });
}

bool LumeAppBase::ReadBufferFromFile(const std::string& path, Buffer& buffer, bool bypassDemo)
{
    // With bypassDemo the file is really read even in playback, and no record is written while
    // recording. A given call must pass the same flag in both runs, or the stream falls out of
    // step.
    if (mbPlayingDemo && !bypassDemo) {
        bool ok = false;
        int32_t length = 0;
        std::vector<uint8_t> bytes;
        if (!DemoAnswersFromStream() || !TakeDemoResultRecord(DemoCommandFileRead) || !ReadDemoOkBit(ok) ||
            !ok || !ReadDemoInt32(length) || !ReadDemoByteCount(length, bytes))
            return false;
        buffer.Assign(bytes.data(), bytes.size());
        return true;
    }
    std::string bytes;
    const bool ok = ReadWholeFile(path, bytes);
    if (ok)
        buffer.Assign(bytes.data(), bytes.size());
    if (RecordsDemoResults() && !bypassDemo) {
        RecordDemoOkBit(DemoCommandFileRead, ok);
        // The whole content goes into the demo, so playback does not need the file to be present.
        if (ok) {
            mDemoBuffer.WriteInt32(int32_t(bytes.size()));
            mDemoBuffer.WriteBytes(bytes.data(), bytes.size());
        }
        PublishDemoForCrash();
    }
    return ok;
}

bool LumeAppBase::WriteBytesToFile(const std::string& path, const void* bytes, size_t count)
{
    return DemoSuccessResult(DemoCommandFileWrite, [&] {
        // The target folder is created first, since the write needs it. The outcome of MakeDirs is
        // not looked at here; the write's own result decides.
        MakeDirs(GetFileDir(path));
        return bool(Platform::WriteFileAtomically(ToHostPath(path),
                                                  std::string_view(static_cast<const char*>(bytes), count)));
    });
}

bool LumeAppBase::WriteBufferToFile(const std::string& path, const Buffer& buffer)
{
    return WriteBytesToFile(path, buffer.Data(), size_t(buffer.ByteLength()));
}

// --- Synchronised values ---

void LumeAppBase::DemoSyncBuffer(Buffer& buffer)
{
    // Playback replaces the caller's content with the recorded bytes. If the record cannot be
    // read, the live content stays.
    if (mbPlayingDemo) {
        int32_t length = 0;
        std::vector<uint8_t> bytes;
        if (!DemoAnswersFromStream() || !TakeDemoResultRecord(DemoCommandSyncBuffer) ||
            !ReadDemoInt32(length) || !ReadDemoByteCount(length, bytes))
            return;
        buffer.Clear();
        buffer.WriteBytes(bytes.data(), bytes.size());
        // Reading has to start at the first byte again, because the callers below read their value
        // straight back out.
        buffer.Rewind();
    } else if (RecordsDemoResults()) {
        BeginDemoRecord(DemoCommandSyncBuffer);
        mDemoBuffer.WriteInt32(buffer.ByteLength());
        mDemoBuffer.WriteBytes(buffer.Data(), size_t(buffer.ByteLength()));
        PublishDemoForCrash();
    }
}

// Sends the value through DemoSyncBuffer and reads it back; outside recording and playback it
// returns as it was. The integer, boolean and string forms share one command and store no type, so
// both runs must make these calls in the same order and with the same types.
void LumeAppBase::DemoSyncInt(int& value)
{
    Buffer buffer;
    buffer.WriteInt32(value);
    DemoSyncBuffer(buffer);
    value = buffer.ReadInt32();
}

void LumeAppBase::DemoSyncBool(bool& value)
{
    Buffer buffer;
    buffer.WriteBool(value);
    DemoSyncBuffer(buffer);
    value = buffer.ReadBool();
}

void LumeAppBase::DemoSyncString(std::string& value)
{
    Buffer buffer;
    buffer.WriteString(value);
    DemoSyncBuffer(buffer);
    value = buffer.ReadString();
}

void LumeAppBase::DemoAssertStringEqual(const std::string& text)
{
    if (mbPlayingDemo) {
        std::string recorded;
        if (DemoAnswersFromStream() && TakeDemoResultRecord(DemoCommandAssertString))
            ReadDemoString(recorded);
    } else if (RecordsDemoResults()) {
        BeginDemoRecord(DemoCommandAssertString);
        mDemoBuffer.WriteString(text);
        PublishDemoForCrash();
    }
}

void LumeAppBase::DemoAssertIntEqual(int value)
{
    if (mbPlayingDemo) {
        int32_t recorded = 0;
        if (DemoAnswersFromStream() && TakeDemoResultRecord(DemoCommandAssertInt))
            ReadDemoInt32(recorded);
    } else if (RecordsDemoResults()) {
        BeginDemoRecord(DemoCommandAssertInt);
        mDemoBuffer.WriteInt32(value);
        PublishDemoForCrash();
    }
}

// --- Wait handles ---

void LumeAppBase::DemoRegisterHandle(WaitHandle* handle)
{
    // Ids follow the order of registration and are what ties a recorded completion to a handle.
    // Both runs must therefore register their handles in the same order. Registering a handle
    // again gives it a new id.
    if (mbRecordingDemo || mbPlayingDemo)
        mDemoHandles[handle] = miNextDemoHandleId++;
}

void LumeAppBase::DemoWaitForHandle(WaitHandle* handle)
{
    // This wait is real in playback as well and leaves no record. The registration is dropped
    // afterwards because the completion has now been consumed.
    handle->Wait();
    if (mbRecordingDemo || mbPlayingDemo)
        mDemoHandles.erase(handle);
}

bool LumeAppBase::DemoIsHandleComplete(WaitHandle* handle)
{
    const auto registered = mDemoHandles.find(handle);
    if (mbPlayingDemo) {
        // In playback the handle's own state is not asked. Completion is reported only when the
        // stream's next record is this handle's, so it falls where it was recorded even if the
        // work finished sooner.
        if (registered == mDemoHandles.end() ||
            !TakeDemoRecordFor(DemoCommandHandleComplete, registered->second))
            return false;
        // The work may run slower now than when it was recorded, so this blocks until it is really
        // done before true is returned.
        handle->Wait();
        mDemoHandles.erase(registered);
        return true;
    }
    if (!handle->IsSignalled())
        return false;
    if (RecordsDemoResults() && registered != mDemoHandles.end()) {
        BeginDemoRecord(DemoCommandHandleComplete);
        mDemoBuffer.WriteInt32(registered->second);
        // Erasing comes after the id is written, because it invalidates the iterator. It also
        // keeps later polls from recording the completion a second time.
        mDemoHandles.erase(registered);
        PublishDemoForCrash();
    }
    return true;
}

// --- HTTP results ---

bool LumeAppBase::TakeDemoHttpResult(int32_t transferId, int& result, std::string& content)
{
    if (!mbPlayingDemo || !TakeDemoRecordFor(DemoCommandHttpResult, transferId))
        return false;
    // Both parts are read into locals first, so a truncated record leaves the caller's result and
    // content unchanged.
    int32_t recordedResult = 0;
    std::string recordedContent;
    if (!ReadDemoBits(8, false, recordedResult) || !ReadDemoString(recordedContent))
        return false;
    result = recordedResult;
    content = std::move(recordedContent);
    return true;
}

void LumeAppBase::RecordDemoHttpResult(int32_t transferId, int result, const std::string& content)
{
    if (!RecordsDemoResults())
        return;
    BeginDemoRecord(DemoCommandHttpResult);
    // The transfer id comes first because TakeDemoRecordFor reads it to decide whether the record
    // belongs to the caller.
    mDemoBuffer.WriteInt32(transferId);
    // Only the low eight bits are stored, so a result must lie between 0 and 255 to come back
    // unchanged.
    mDemoBuffer.WriteByte(uint8_t(result));
    mDemoBuffer.WriteString(content);
    PublishDemoForCrash();
}

void LumeAppBase::ManualShutdown()
{
    // Set before the call so that whatever BeginShutdown runs already sees the flag.
    mbManualShutdown = true;
    BeginShutdown();
}

} // namespace Lume
