// An open file of the archive layer, served from a mounted archive or from disk,
// and the stdio-style functions through which every reader of game data goes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace Lume {

struct PakEntry;

struct PakFile {
    // Set for a file served from an archive. Shared with the archive table: an
    // archive mounted later that replaces the entry leaves this one as it was
    // (the mixing thread may be reading it).
    std::shared_ptr<const PakEntry> entry;
    // Read position within the entry, 0..size; unused for disk files.
    int32_t position = 0;
    // Set for a file opened on disk.
    std::FILE* stream = nullptr;
    // UTF-16 byte order chosen by this file's own signature.
    bool swapUtf16Bytes = false;
};

// Each wrapper forwards to the published PakInterface when there is one and
// otherwise works on disk files with the C runtime.
PakFile* pak_fopen(const std::string& name, const char* mode);
int pak_fclose(PakFile* file);
int pak_fseek(PakFile* file, long offset, int origin);
int32_t pak_ftell(PakFile* file);
size_t pak_fread(void* buffer, size_t elementSize, size_t count, PakFile* file);
int pak_fgetc(PakFile* file);
// One UTF-16 character (a surrogate pair joined), 0xFFFF at the end.
wchar_t pak_fgetwc(PakFile* file);
int pak_feof(PakFile* file);

// Reads one UTF-16 character through pak_fread: little-endian unless the file
// began with a byte-order signature, which is consumed when atStart is true. A
// lead surrogate must be followed by a trail surrogate. False, with *result
// untouched, when no character could be read.
bool ReadUtf16Unit(PakFile* file, bool atStart, wchar_t* result);

// The disk half shared by PakInterface and the wrappers.
// Opens a data name on disk through the host path ('\\' separators, any case).
PakFile* OpenDiskFile(const std::string& name, const char* mode);
// fseek, except that origin 2 counts a positive offset back from the end, as
// archive entries do, and the result is kept within the file.
int SeekDiskFile(PakFile* file, long offset, int origin);
// One character for pak_fgetwc: ReadUtf16Unit, 0xFFFF when it fails.
wchar_t ReadWideChar(PakFile* file, bool atStart);

} // namespace Lume
