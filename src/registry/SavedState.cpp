#include "registry/SavedState.h"

#include "common/Log.h"
#include "registry/StoredPointers.h"
#include "registry/XmlArchive.h"

#include <boost/archive/archive_exception.hpp>

#include <new>
#include <optional>

namespace Lume {

namespace {

void LogFailure(const std::string& source, const char* what, std::size_t offset)
{
    LogFormat("%s: %s at byte %zu\n", source.c_str(), what, offset);
}

// Runs work and logs whatever it throws; offset says where the stream stood.
template <typename Work, typename Offset>
bool RunGuarded(const std::string& source, Work&& work, Offset&& offset)
{
    try {
        work();
        return true;
    } catch (const SavedStateError& error) {
        LogFailure(source, error.what(), error.GetOffset());
    } catch (const boost::archive::archive_exception& error) {
        LogFailure(source, error.what(), offset());
    } catch (const std::bad_alloc&) {
        LogFailure(source, "out of memory", offset());
    } catch (const std::exception& error) {
        LogFailure(source, error.what(), offset());
    } catch (...) {
        LogFailure(source, "unknown error", offset());
    }
    return false;
}

bool RefuseOversized(std::span<const std::uint8_t> bytes, const std::string& source)
{
    if (bytes.size() <= kMaxSavedStateBytes)
        return false;
    LogFailure(source, ("file of " + std::to_string(bytes.size()) + " bytes is too large").c_str(), 0);
    return true;
}

// XML 1.0 allows no NUL character anywhere in a document, neither as a byte
// nor as a character reference (which the text reader would decode): where
// the first one starts, if there is one.
std::optional<std::size_t> FindNulCharacter(std::span<const std::uint8_t> bytes)
{
    const auto isDigit = [](std::uint8_t c, bool hex) {
        return (c >= '0' && c <= '9') || (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
    };
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        if (bytes[at] == 0)
            return at;
        if (bytes[at] != '&' || at + 1 >= bytes.size() || bytes[at + 1] != '#')
            continue;
        std::size_t next = at + 2;
        const bool hex = next < bytes.size() && (bytes[next] == 'x' || bytes[next] == 'X');
        if (hex)
            ++next;
        const std::size_t digits = next;
        bool zero = true;
        for (; next < bytes.size() && isDigit(bytes[next], hex); ++next)
            zero = zero && bytes[next] == '0';
        if (next > digits && zero && next < bytes.size() && bytes[next] == ';')
            return at;
    }
    return std::nullopt;
}

bool RefuseNulCharacter(std::span<const std::uint8_t> bytes, const std::string& source)
{
    const std::optional<std::size_t> at = FindNulCharacter(bytes);
    if (!at)
        return false;
    LogFailure(source, "a NUL character, which XML does not allow,", *at);
    return true;
}

// Bytes of UTF-8 that the first `characters` of text take.
std::size_t Utf8Bytes(std::wstring_view text, std::size_t characters)
{
    std::size_t bytes = 0;
    for (const wchar_t c : text.substr(0, characters)) {
        const auto code = static_cast<std::uint32_t>(c);
        bytes += code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
    }
    return bytes;
}

// Reads the bytes through an archive of the given kind, every failure caught
// and logged once under the source's name.
template <typename Archive>
bool LoadGuarded(std::span<const std::uint8_t> bytes, const std::string& source,
                 const std::function<void(Archive&)>& loadFn)
{
    if (RefuseOversized(bytes, source))
        return false;
    MemoryInputBuffer input(bytes);
    PendingFixupsScope fixups;
    const bool loaded = RunGuarded(
        source,
        [&] {
            Archive archive(input);
            loadFn(archive);
            // While the archive still owns what it read, so that every slot is there.
            fixups.Settle();
        },
        [&] { return input.GetOffset(); });
    // The pending fix-ups of a failed load point into objects that are discarded.
    if (!loaded)
        fixups.Discard();
    return loaded;
}

} // namespace

bool LoadFromBytes(std::span<const std::uint8_t> bytes, const std::string& source,
                   const std::function<void(BinaryIArchive&)>& loadFn)
{
    return LoadGuarded(bytes, source, loadFn);
}

bool LoadXmlFromBytes(std::span<const std::uint8_t> bytes, const std::string& source,
                      const std::function<void(XmlIArchive&)>& loadFn)
{
    if (RefuseNulCharacter(bytes, source))
        return false;
    return LoadGuarded(bytes, source, loadFn);
}

bool LoadWideXmlFromBytes(std::span<const std::uint8_t> bytes, const std::string& source,
                          const std::function<void(XmlWIArchive&)>& loadFn)
{
    if (RefuseOversized(bytes, source) || RefuseNulCharacter(bytes, source))
        return false;
    std::wstring text;
    std::optional<MemoryWideInputBuffer> input;
    PendingFixupsScope fixups;
    const bool loaded = RunGuarded(
        source,
        [&] {
            text = DecodeUtf8(bytes);
            input.emplace(text);
            try {
                XmlWIArchive archive(*input);
                loadFn(archive);
                fixups.Settle();
            } catch (const SavedStateError& error) {
                // The archive counts characters; the file is bytes.
                throw SavedStateError(error.what(), Utf8Bytes(text, error.GetOffset()));
            }
        },
        [&] { return input ? Utf8Bytes(text, input->GetOffset()) : std::size_t{0}; });
    if (!loaded)
        fixups.Discard();
    return loaded;
}

bool SaveToBytes(std::vector<std::uint8_t>& bytes, const std::string& source,
                 const std::function<void(BinaryOArchive&)>& saveFn)
{
    bytes.clear();
    MemoryOutputBuffer output(bytes);
    const bool saved = RunGuarded(
        source,
        [&] {
            BinaryOArchive archive(output);
            saveFn(archive);
        },
        [&] { return output.GetOffset(); });
    if (!saved)
        bytes.clear();
    return saved;
}

} // namespace Lume
