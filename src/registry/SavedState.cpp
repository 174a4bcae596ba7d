#include "registry/SavedState.h"

#include "app/common/Log.h"
#include "registry/StoredPointers.h"

#include <boost/archive/archive_exception.hpp>

#include <new>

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

} // namespace

bool LoadFromBytes(std::span<const std::uint8_t> bytes, const std::string& source,
                   const std::function<void(BinaryIArchive&)>& loadFn)
{
    if (bytes.size() > kMaxSavedStateBytes) {
        LogFailure(source, ("file of " + std::to_string(bytes.size()) + " bytes is too large").c_str(), 0);
        return false;
    }
    MemoryInputBuffer input(bytes);
    const bool loaded = RunGuarded(
        source,
        [&] {
            BinaryIArchive archive(input);
            loadFn(archive);
        },
        [&] { return input.GetOffset(); });
    // The pending fix-ups of a failed load point into objects that are discarded.
    if (!loaded)
        DiscardPendingFixups();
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
