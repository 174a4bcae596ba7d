// Profile files: building the two XML documents of a profile with the 19
// trophies, 1,000 variables and 200 wide texts in memory, reading them back
// through the guarded readers, beside a plain copy of the same bytes; then the
// durable write of both files (temporary file, fsync, rename, folder fsync)
// timed apart, and a whole SaveProfileXml. The save runs on the main thread
// whenever a location starts.
#include "common/PathUtils.h"
#include "clips/Scene.h"
#include "platform/AtomicFile.h"
#include "profiles/PlayerProfile.h"
#include "profiles/ProfileFiles.h"
#include "profiles/TrophyTable.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace {

// Builds the same profile on each call, which lets the benchmarks that make their own be compared
// with those sharing BenchDocuments(). The texts and the name hold letters outside ASCII, so the
// wide strings exercise more than plain characters.
std::shared_ptr<PlayerProfile> MakeBenchProfile()
{
    auto profile = std::make_shared<PlayerProfile>();
    BuildTrophyTable(profile, *Scene::Create());
    for (int i = 0; i < 1000; ++i)
        profile->SetInt("NOTEBOOK_NOTE_" + std::to_string(i) + "_LOC", i * 7);
    for (int i = 0; i < 200; ++i)
        profile->SetWString("NOTEBOOK_NOTE_" + std::to_string(i) + "_CONTENT",
                            L"Notatka " + std::to_wstring(i) + L": \u015bcie\u017cka w d\u017cungli, kt\u00f3r\u0105 "
                                                               L"trzeba przej\u015b\u0107 przed zmrokiem.");
    profile->mwsName = L"Zo\u00eb";
    return profile;
}

// The two halves of one saved profile: ReadProfileRecord takes the first, ReadProfileWideStrings
// the second.
struct Documents {
    std::string record;
    std::string wide;
};

const Documents& BenchDocuments()
{
    // Made once, on first use, so the read, copy and durable write benchmarks all work on
    // identical bytes.
    static const Documents documents = [] {
        Documents made;
        WriteProfileDocuments(*MakeBenchProfile(), made.record, made.wide);
        return made;
    }();
    return documents;
}

// A view, not a copy: the string must outlive the span and stay unchanged while it is in use.
std::span<const std::uint8_t> Bytes(const std::string& text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The rate covers both documents together; the two counters show how the total divides.
void SetSizes(benchmark::State& state, const Documents& documents)
{
    const auto bytes = static_cast<std::int64_t>(documents.record.size() + documents.wide.size());
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["record_bytes"] = static_cast<double>(documents.record.size());
    state.counters["wide_bytes"] = static_cast<double>(documents.wide.size());
}

void BM_WriteDocumentsInMemory(benchmark::State& state)
{
    const auto profile = MakeBenchProfile();
    Documents documents;
    for (auto _ : state) {
        WriteProfileDocuments(*profile, documents.record, documents.wide);
        benchmark::DoNotOptimize(documents.record.data());
    }
    // Must follow the loop, because the documents are empty until the first iteration has filled
    // them.
    SetSizes(state, documents);
}
BENCHMARK(BM_WriteDocumentsInMemory)->Unit(benchmark::kMillisecond);

void BM_ReadDocumentsFromMemory(benchmark::State& state)
{
    const Documents& documents = BenchDocuments();
    for (auto _ : state) {
        // A new profile each time, so no read finds variables left by the one before. Building and
        // destroying it is therefore part of the measured time.
        PlayerProfile fresh;
        const bool read = ReadProfileRecord(Bytes(documents.record), "bench", fresh) &&
                          ReadProfileWideStrings(Bytes(documents.wide), "bench", fresh);
        if (!read)
            state.SkipWithError("the documents did not read back");
        benchmark::DoNotOptimize(fresh.m_vars.size());
    }
    SetSizes(state, documents);
}
BENCHMARK(BM_ReadDocumentsFromMemory)->Unit(benchmark::kMillisecond);

// The floor: the same bytes copied.
void BM_CopyDocumentBytes(benchmark::State& state)
{
    const Documents& documents = BenchDocuments();
    // One buffer for both documents, the wide strings placed right after the record.
    std::vector<char> copy(documents.record.size() + documents.wide.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), documents.record.data(), documents.record.size());
        std::memcpy(copy.data() + documents.record.size(), documents.wide.data(), documents.wide.size());
        benchmark::ClobberMemory();
    }
    SetSizes(state, documents);
}
BENCHMARK(BM_CopyDocumentBytes)->Unit(benchmark::kMillisecond);

// A temporary folder that is also the application data folder while the object lives. That setting
// belongs to the whole process, so only one of these should exist at a time.
class BenchFolder {
public:
    BenchFolder()
    {
        mPath = std::filesystem::temp_directory_path() / ("lume-profile-bench-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(mPath);
        Lume::SetAppDataFolder(mPath.string());
    }
    ~BenchFolder()
    {
        // The setting is moved off the folder before the folder is deleted, so it does not go on
        // naming a directory that is gone.
        Lume::SetAppDataFolder("");
        std::error_code ignored;
        std::filesystem::remove_all(mPath, ignored);
    }
    std::string File(const std::string& name) const { return (mPath / name).string(); }

private:
    std::filesystem::path mPath;
};

// Both files through the durable write, fsyncs included.
void BM_DurableWriteOfBothFiles(benchmark::State& state)
{
    const Documents& documents = BenchDocuments();
    const BenchFolder folder;
    for (auto _ : state) {
        // The names stay the same, so from the second iteration on each write replaces an existing
        // file.
        Lume::Platform::WriteFileAtomically(folder.File("Profile_01_wide_strings.xml"), documents.wide);
        Lume::Platform::WriteFileAtomically(folder.File("Profile_01.xml"), documents.record);
    }
    SetSizes(state, documents);
}
// Waiting for the disk uses hardly any processor time, so wall-clock time is what has to be
// measured here.
BENCHMARK(BM_DurableWriteOfBothFiles)->Unit(benchmark::kMillisecond)->UseRealTime();

// What a location start costs: the documents and both durable writes.
void BM_SaveProfileXml(benchmark::State& state)
{
    const BenchFolder folder;
    // SaveProfileXml receives only a name; the profile it saves is the active one, which must be
    // set before the loop. It is cleared afterwards so that it does not stay active for later
    // benchmarks.
    SetActiveProfile(MakeBenchProfile());
    for (auto _ : state) {
        if (!SaveProfileXml("Profile_01"))
            state.SkipWithError("the save failed");
    }
    SetActiveProfile(nullptr);
    // The sizes come from the documents built in memory from an equal profile, not from the files
    // on disk.
    SetSizes(state, BenchDocuments());
}
BENCHMARK(BM_SaveProfileXml)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
