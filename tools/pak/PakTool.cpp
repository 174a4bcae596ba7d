/*
 * Packs a folder into one archive, lists an archive and unpacks it. Packing gathers the files,
 * sorts and checks them, and writes the encoded directory followed by the scrambled contents in
 * the same order. Listing and unpacking map the archive and go by the directory read from it.
 * Errors travel as strings, where an empty string means success, and each step stops at the first
 * one.
 */
#include "pak/PakTool.h"

#include "platform/DirectoryListing.h"
#include "platform/MappedFile.h"
#include "resources/PakFormat.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <vector>

namespace Lume::PakTool {

namespace {

namespace fs = std::filesystem;

// One file to be packed: name is the entry name with backslashes between folders, hostPath is
// where to read it. The size is the one seen while listing, and the directory is built from it
// before the file is opened.
struct SourceFile {
    std::string name;
    std::string hostPath;
    uint64_t size = 0;
    PakFileTime time;
};

std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

std::string UpperAscii(std::string text)
{
    // The cast matters: toupper is undefined for the negative values that a plain char can hold
    // for bytes above 127.
    for (char& c : text)
        c = char(std::toupper((unsigned char)c));
    return text;
}

// Collects the regular files below hostFolder; entry names get the prefix.
std::string CollectFiles(const std::string& hostFolder, const std::string& prefix,
                         std::vector<SourceFile>& files)
{
    for (const Platform::DirectoryEntry& entry : Platform::ListDirectory(hostFolder, "*")) {
        const std::string hostPath = hostFolder + "/" + entry.name;
        // The backslash separates folders in entry names, so a file called "a\b" would look like b
        // inside a folder a.
        if (entry.name.find('\\') != std::string::npos)
            return Quoted(hostPath) + ": a backslash in a file name cannot be stored";
        if (entry.isDirectory) {
            // Only files are recorded, so an empty folder leaves no trace in the archive. Entries
            // that are neither folder nor regular file are skipped.
            if (std::string error = CollectFiles(hostPath, prefix + entry.name + "\\", files); !error.empty())
                return error;
        } else if (entry.isRegularFile) {
            files.push_back({prefix + entry.name, hostPath, entry.size,
                             PakFileTimeFromUnix(entry.modifiedSeconds, entry.modifiedNanoseconds)});
        }
    }
    return "";
}

std::string CheckFiles(const std::vector<SourceFile>& files, uint64_t directorySize)
{
    // Points into files, which must not change while the map is in use. It remembers the first
    // file of each name for the error message.
    std::map<std::string, const SourceFile*> byUpperName;
    // Starts with the directory, since the limit applies to the whole archive. Checking after each
    // file lets the message name the one that goes over.
    uint64_t total = directorySize;
    for (const SourceFile& file : files) {
        if (file.name.size() > PakMaxNameLength)
            return Quoted(file.hostPath) + ": the entry name is longer than 255 bytes";
        const auto [existing, added] = byUpperName.emplace(UpperAscii(file.name), &file);
        if (!added) {
            return Quoted(file.hostPath) + ": the name differs only in case from " +
                   Quoted(existing->second->hostPath) + "; archive names ignore case";
        }
        total += file.size;
        if (total > PakMaxArchiveSize)
            return Quoted(file.hostPath) + ": the archive would reach 2 GiB, the most it can hold";
    }
    return "";
}

// Appends one file's bytes, scrambled, checking that it still has the size listed.
std::string CopyScrambled(const SourceFile& file, std::FILE* out, const std::string& outName)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(file.hostPath.c_str(), "rb"), std::fclose);
    if (!in)
        return Quoted(file.hostPath) + ": cannot be read";
    // Each piece is scrambled on its own without an offset, while WriteEntry undoes a whole entry
    // in one call. This works only as long as the scrambling does not depend on the position in
    // the file.
    std::vector<uint8_t> buffer(1 << 16);
    uint64_t copied = 0;
    while (size_t got = std::fread(buffer.data(), 1, buffer.size(), in.get())) {
        copied += got;
        // The file has grown. The surplus is not written, and the size comparison after the loop
        // reports it.
        if (copied > file.size)
            break;
        ScramblePakBytes(buffer.data(), got, PakObfuscationKey);
        if (std::fwrite(buffer.data(), 1, got, out) != got)
            return Quoted(outName) + ": cannot be written";
    }
    // fread returns 0 at the end of the file and on an error alike; this tells them apart before
    // the size is judged.
    if (std::ferror(in.get()))
        return Quoted(file.hostPath) + ": read error";
    // The directory already written holds the listed size, so a different length would shift every
    // entry behind this one.
    if (copied != file.size)
        return Quoted(file.hostPath) + ": the file changed size while the archive was built";
    return "";
}

std::string WriteArchive(const std::string& archivePath, const std::vector<SourceFile>& files,
                         const std::vector<uint8_t>& directory)
{
    // Built beside the target and renamed over it, so a failure never leaves a
    // half-written archive.
    const std::string temporary = archivePath + ".tmp";
    std::FILE* out = std::fopen(temporary.c_str(), "wb");
    if (!out)
        return Quoted(temporary) + ": cannot be created";
    const std::string writeError = Quoted(temporary) + ": cannot be written";
    std::string error;
    if (std::fwrite(directory.data(), 1, directory.size(), out) != directory.size())
        error = writeError;
    for (size_t i = 0; i < files.size() && error.empty(); ++i)
        error = CopyScrambled(files[i], out, temporary);
    // Closed even after an error, and before the rename. Closing can itself fail when the last
    // buffered bytes are written, but an earlier error is kept as the one to report.
    if (std::fclose(out) != 0 && error.empty())
        error = writeError;
    std::error_code ec;
    if (error.empty()) {
        fs::rename(temporary, archivePath, ec);
        if (ec)
            error = Quoted(archivePath) + ": cannot be replaced (" + ec.message() + ")";
    }
    if (!error.empty())
        fs::remove(temporary, ec);
    return error;
}

// Names are tested as text, with both kinds of slash as separators. "C:x", "\x" and "a\..\b" are
// refused, while "a..b" passes, because only a whole component equal to ".." counts.
bool ClimbsOrIsAbsolute(const std::string& name)
{
    if (name.empty() || name[0] == '\\' || name[0] == '/' || (name.size() >= 2 && name[1] == ':'))
        return true;
    size_t start = 0;
    // The last component ends at the end of the name, which moves start one past it and ends the
    // loop.
    while (start <= name.size()) {
        size_t end = name.find_first_of("\\/", start);
        if (end == std::string::npos)
            end = name.size();
        if (name.compare(start, end - start, "..") == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// Maps and reads an archive's directory.
std::string OpenArchive(const std::string& archivePath, std::unique_ptr<Platform::MappedFile>& file,
                        PakDirectory& directory)
{
    std::string error;
    // The mapping is handed to the caller because the records hold only positions; it must stay
    // open for as long as contents are read.
    file = Platform::MappedFile::Open(archivePath, &error);
    if (!file)
        return Quoted(archivePath) + ": cannot be opened (" + error + ")";
    if (!ReadPakDirectory(file->Data(), file->Size(), directory, error))
        return Quoted(archivePath) + ": " + error;
    return "";
}

std::string WriteEntry(const Platform::MappedFile& archive, const PakDirectory& directory,
                       const PakDirectoryRecord& record, const fs::path& target)
{
    std::error_code ec;
    // An error here is not reported separately: if the folder is missing, opening the file fails
    // next.
    fs::create_directories(target.parent_path(), ec);
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::fopen(target.c_str(), "wb"), std::fclose);
    if (!out)
        return Quoted(target.string()) + ": cannot be created";
    // Copied because the scrambling works in place. The range is not tested here, so start and
    // size must already lie inside the mapping.
    std::vector<uint8_t> bytes(archive.Data() + record.start, archive.Data() + record.start + record.size);
    ScramblePakBytes(bytes.data(), bytes.size(), directory.key);
    const bool written =
        bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), out.get()) == bytes.size();
    // Released before closing so that the smart pointer does not close the file again. After a
    // failed write the close is skipped here and left to the pointer.
    if (!written || std::fclose(out.release()) != 0)
        return Quoted(target.string()) + ": cannot be written";
    return "";
}

} // namespace

std::string CreateArchive(const std::string& archivePath, const std::string& folder)
{
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return Quoted(folder) + ": not a folder";
    std::vector<SourceFile> files;
    if (std::string error = CollectFiles(folder, "", files); !error.empty())
        return error;
    // Byte order of the names makes the archive independent of the order in which the system lists
    // files.
    std::sort(files.begin(), files.end(),
              [](const SourceFile& a, const SourceFile& b) { return a.name < b.name; });

    std::vector<PakDirectoryRecord> records;
    records.reserve(files.size());
    // Header, one record of 14 bytes plus the name per file, end flags.
    uint64_t directorySize = 8 + 1;
    for (const SourceFile& file : files) {
        directorySize += 14 + file.name.size();
        // The size is capped before it is narrowed to 32 bits. A capped value never reaches an
        // archive, because CheckFiles adds up the real sizes and refuses the file.
        records.push_back(
            {file.name, int32_t(std::min<uint64_t>(file.size, PakMaxArchiveSize)), file.time, 0});
    }
    // Must come before the directory is encoded, so that only accepted names and sizes go into it.
    if (std::string error = CheckFiles(files, directorySize); !error.empty())
        return error;
    return WriteArchive(archivePath, files, EncodePakDirectory(records));
}

std::string ListArchive(const std::string& archivePath, std::ostream& out)
{
    std::unique_ptr<Platform::MappedFile> file;
    PakDirectory directory;
    if (std::string error = OpenArchive(archivePath, file, directory); !error.empty())
        return error;
    for (const PakDirectoryRecord& record : directory.records)
        out << record.name << '\t' << record.size << '\n';
    return "";
}

std::string ExtractArchive(const std::string& archivePath, const std::string& folder)
{
    std::unique_ptr<Platform::MappedFile> file;
    PakDirectory directory;
    if (std::string error = OpenArchive(archivePath, file, directory); !error.empty())
        return error;
    // All names are checked before the first file is written, so one refused entry means that
    // nothing is unpacked. An error in the second loop, by contrast, leaves the files written up
    // to then.
    for (const PakDirectoryRecord& record : directory.records) {
        if (ClimbsOrIsAbsolute(record.name))
            return Quoted(archivePath) + ": entry " + Quoted(record.name) +
                   " would be written outside the target folder";
    }
    for (const PakDirectoryRecord& record : directory.records) {
        std::string relative = record.name;
        // Forward slashes let the path split into folders on every platform.
        std::replace(relative.begin(), relative.end(), '\\', '/');
        if (std::string error = WriteEntry(*file, directory, record, fs::path(folder) / relative);
            !error.empty())
            return error;
    }
    return "";
}

} // namespace Lume::PakTool
