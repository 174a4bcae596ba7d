/*
 * Gives the program one set of stdio-like file calls that go to the installed PakInterface, or to
 * plain disk files when there is none. Each pak_ function asks for the interface anew, so a file
 * has to be used and closed under the same interface, or lack of one, that opened it. The other
 * functions here do the disk work, including seeking and reading UTF-16 text.
 */
#include "resources/PakFile.h"

#include "common/HostPath.h"
#include "resources/PakInterface.h"

namespace Lume {

namespace {

// Builds the unit from single bytes, so the result does not depend on the host's byte order. A
// lone last byte counts as a failed read.
bool ReadLittleEndianUnit(PakFile* file, uint16_t* unit)
{
    uint8_t bytes[2];
    if (pak_fread(bytes, 2, 1, file) != 1)
        return false;
    *unit = uint16_t(bytes[0] | (bytes[1] << 8));
    return true;
}

uint16_t InFileOrder(const PakFile* file, uint16_t unit)
{
    return file->swapUtf16Bytes ? uint16_t((unit >> 8) | (unit << 8)) : unit;
}

} // namespace

PakFile* OpenDiskFile(const std::string& name, const char* mode)
{
    if (!mode)
        return nullptr;
    // Text and binary mode are the same here; 't' is not a C mode letter.
    std::string hostMode;
    // For example, "rt" opens as "r", while "rb" passes unchanged.
    for (const char* c = mode; *c; ++c) {
        if (*c != 't' && *c != 'T')
            hostMode += *c;
    }
    std::FILE* stream = std::fopen(ToHostPath(name).c_str(), hostMode.c_str());
    if (!stream)
        return nullptr;
    PakFile* file = new PakFile;
    file->stream = stream;
    return file;
}

int SeekDiskFile(PakFile* file, long offset, int origin)
{
    // Offsets from the end count backwards, unlike in fseek. In a 100-byte file, 10 leads to
    // position 90, 120 stops at 0, and 0 or -5 stops at 100.
    if (origin != SEEK_END)
        return std::fseek(file->stream, offset, origin);
    if (std::fseek(file->stream, 0, SEEK_END) != 0)
        return -1;
    const long size = std::ftell(file->stream);
    if (size < 0)
        return -1;
    // A negative offset would count past the end, where the position stops.
    const long target = offset >= size ? 0 : offset <= 0 ? size : size - offset;
    return std::fseek(file->stream, target, SEEK_SET);
}

bool ReadUtf16Unit(PakFile* file, bool atStart, wchar_t* result)
{
    uint16_t unit = 0;
    if (!ReadLittleEndianUnit(file, &unit))
        return false;
    // A byte-order mark is consumed and the unit after it returned. Bytes FE FF read as 0xFFFE and
    // turn swapping on for the rest of the file. The recursion passes false, so a second mark
    // counts as text.
    if (atStart && (unit == 0xFEFF || unit == 0xFFFE)) {
        file->swapUtf16Bytes = unit == 0xFFFE;
        return ReadUtf16Unit(file, false, result);
    }
    unit = InFileOrder(file, unit);
    // A lead surrogate needs its trail: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. A
    // missing or wrong trail fails the read, with the units already consumed.
    if ((unit & 0xFC00) == 0xD800) {
        uint16_t trail = 0;
        if (!ReadLittleEndianUnit(file, &trail))
            return false;
        trail = InFileOrder(file, trail);
        if ((trail & 0xFC00) != 0xDC00)
            return false;
        *result = wchar_t(0x10000 + ((unit - 0xD800) << 10) + (trail - 0xDC00));
        return true;
    }
    *result = wchar_t(unit);
    return true;
}

// 0xFFFF stands for the end of the file and for a malformed pair alike.
wchar_t ReadWideChar(PakFile* file, bool atStart)
{
    wchar_t result = 0;
    return ReadUtf16Unit(file, atStart, &result) ? result : wchar_t(0xFFFF);
}

PakFile* pak_fopen(const std::string& name, const char* mode)
{
    if (PakInterface* pak = GetPakInterface())
        return pak->FOpen(name, mode);
    return OpenDiskFile(name, mode);
}

int pak_fclose(PakFile* file)
{
    if (PakInterface* pak = GetPakInterface())
        return pak->FClose(file);
    if (!file)
        return EOF;
    // The handle is deleted even if fclose reports an error, so it must not be used again.
    const int result = file->stream ? std::fclose(file->stream) : 0;
    delete file;
    return result;
}

int pak_fseek(PakFile* file, long offset, int origin)
{
    if (PakInterface* pak = GetPakInterface())
        return pak->FSeek(file, offset, origin);
    return file && file->stream ? SeekDiskFile(file, offset, origin) : -1;
}

int32_t pak_ftell(PakFile* file)
{
    if (PakInterface* pak = GetPakInterface())
        return pak->FTell(file);
    return file && file->stream ? int32_t(std::ftell(file->stream)) : -1;
}

size_t pak_fread(void* buffer, size_t elementSize, size_t count, PakFile* file)
{
    if (PakInterface* pak = GetPakInterface())
        return pak->FRead(buffer, elementSize, count, file);
    return file && file->stream ? std::fread(buffer, elementSize, count, file->stream) : 0;
}

int pak_fgetc(PakFile* file)
{
    if (PakInterface* pak = GetPakInterface())
        return pak->FGetC(file);
    return file && file->stream ? std::fgetc(file->stream) : EOF;
}

wchar_t pak_fgetwc(PakFile* file)
{
    if (PakInterface* pak = GetPakInterface())
        return pak->FGetWC(file);
    // Position 0 decides whether a byte-order mark is expected, so seeking back to the start looks
    // for it again.
    return file && file->stream ? ReadWideChar(file, std::ftell(file->stream) == 0) : wchar_t(0xFFFF);
}

int pak_feof(PakFile* file)
{
    if (PakInterface* pak = GetPakInterface())
        return pak->FEof(file);
    // As in stdio, this turns true only after a read has run into the end. A missing file counts
    // as ended, so reading loops stop.
    return file && file->stream ? std::feof(file->stream) : 1;
}

} // namespace Lume
