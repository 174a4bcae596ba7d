// An archive: the directory check on the bytes in memory, then the archive
// mounted from a file and every stream operation on each of its entries, with
// positions before, inside and past each entry.
#include "FuzzSupport.h"
#include "resources/PakFormat.h"
#include "resources/PakInterface.h"

#include <climits>
#include <vector>

using namespace Lume;

namespace {

void ExerciseEntry(PakInterface& pak, const std::string& name, int32_t size)
{
    PakFile* file = pak.FOpen(name, "rb");
    if (!file)
        return;
    std::vector<char> buffer(size_t(size) + 8);
    // Reads in uneven pieces up to and past the end.
    for (size_t piece : {size_t(1), size_t(3), size_t(size) + 2}) {
        pak.FSeek(file, 0, SEEK_SET);
        while (pak.FRead(buffer.data(), 1, piece, file) == piece && piece > 0) {
        }
        pak.FEof(file);
    }
    const long offsets[] = {0, 1, -1, 2, long(size) / 2, long(size) - 1, long(size), long(size) + 1, -long(size) - 1,
                            LONG_MAX, LONG_MIN, INT_MAX, INT_MIN};
    for (int origin : {SEEK_SET, SEEK_CUR, SEEK_END}) {
        for (long offset : offsets) {
            pak.FSeek(file, 0, SEEK_SET);
            pak.FSeek(file, long(size) / 3, SEEK_SET);
            if (pak.FSeek(file, offset, origin) != 0)
                continue;
            pak.FTell(file);
            pak.FGetC(file);
            pak.UnGetC('x', file);
            pak.FRead(buffer.data(), 2, 3, file);
            pak.FEof(file);
        }
    }
    pak.FSeek(file, 0, SEEK_SET);
    while (pak.FGetC(file) != EOF) {
    }
    pak.UnGetC('x', file);
    pak.UnGetC('y', file);
    pak.FTell(file);
    // Lines through buffers of two and a few bytes; a one-byte buffer holds
    // only the terminator, so it reads nothing however often it is asked.
    for (int length : {2, 5, 64}) {
        pak.FSeek(file, 0, SEEK_SET);
        std::vector<char> line(static_cast<size_t>(length));
        while (pak.FGetS(line.data(), length, file)) {
        }
    }
    pak.FSeek(file, 0, SEEK_SET);
    if (pak.FGetS(buffer.data(), 1, file) && (buffer[0] != '\0' || pak.FTell(file) != 0))
        __builtin_trap();
    pak.FGetS(buffer.data(), 0, file);
    pak.FSeek(file, 0, SEEK_SET);
    for (int32_t i = 0; i <= size && pak.FGetWC(file) != wchar_t(0xFFFF); ++i) {
    }
    pak.FClose(file);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (Fuzz::SilenceLogs(), true);
    (void)quiet;
    PakDirectory directory;
    std::string error;
    const bool valid = ReadPakDirectory(data, size, directory, error);

    const std::string path = Fuzz::WriteInput(data, size, "input.pak");
    PakInterface pak;
    const std::string prefix = (Fuzz::ScratchFolder() / "mounted").string() + "/";
    if (pak.AddPakFile(path, prefix) != valid)
        __builtin_trap(); // the mount must agree with the directory check
    if (!valid)
        return 0;
    for (const PakDirectoryRecord& record : directory.records)
        ExerciseEntry(pak, prefix + record.name, record.size);
    // The archive's own entry serves its raw bytes.
    ExerciseEntry(pak, path, int32_t(size));

    PakFindRecord found;
    if (PakFindData* search = pak.FindFirstFile(prefix + "*", &found)) {
        for (size_t count = 0; count <= directory.records.size() && pak.FindNextFile(search, &found); ++count) {
        }
        pak.FindClose(search);
    }
    return 0;
}
