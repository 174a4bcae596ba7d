/*
 * Checks how a crash report is produced, with CrashFacts filled in by hand in place of a real
 * fault. The parts are tested alone first: replacing addresses by names from a linker map, and
 * building a demo file from the state saved at the crash. ProduceCrashReport then joins them: it
 * takes the facts and an environment of callbacks, folders and a user interface, and fills a
 * result. The files it writes go to a temporary folder and are read back from there.
 */
#include "app/CrashReportProcess.h"

#include "app/CrashDemoFile.h"
#include "app/MapFileSymbols.h"
#include "common/Buffer.h"
#include "common/TempFolder.h"
#include "platform/FileContent.h"
#include "platform/Log.h"

#include "ReadDemoFile.h"

#include <gtest/gtest.h>

#include <csignal>

namespace Lume {
namespace {

void WriteText(const std::filesystem::path& path, const std::string& text)
{
    // Binary mode keeps the "\r\n" line ends of the map as they are, and the temporary stream
    // closes the file before the next statement reads it.
    std::ofstream(path, std::ios::binary) << text;
}

// A linker map with one symbol at 0000:00001000 and line records for it.
const char* const SampleMap =
    " Address         Publics by Value              Rva+Base       Lib:Object\r\n"
    "\r\n"
    " 0000:00001000       _Z9CrashHerei                00401000 f   game.obj\r\n"
    "\r\n"
    "Line numbers for .\\Release\\game.obj(c:\\src\\game.cpp) segment .text\r\n"
    "\r\n"
    "    10 0000:00001000    11 0000:00001004    12 0000:00001010    13 0000:00002000\r\n";

TEST(MapFileSymbols, ReplacesLogicalAddressesWithNamesAndLines)
{
    Testing::TempFolder folder("mapfile");
    WriteText(folder.Path() / "game.map", SampleMap);
    ASSERT_EQ(FindMapFile(folder.Path().string()), (folder.Path() / "game.map").string());

    const struct {
        const char* report;
        const char* expected;
    } cases[] = {
        {"at 0000:00001008 here", "at CrashHere(int)+0x8\r\n    c:\\src\\game.cpp line 11 +0x4 here"},
        {"0000:00001000", "CrashHere(int)\r\n    c:\\src\\game.cpp line 10 +0x0"},
        // Another section, or an address below every symbol, stays a number.
        {"0001:00001008", "0001:00001008"},
        {"0000:00000FFF", "0000:00000FFF"},
        {"no address: here", "no address: here"},
    };
    for (const auto& c : cases) {
        // ApplyMapFileSymbols changes the text in place, so it works on a copy of the case's
        // report.
        std::string report = c.report;
        ApplyMapFileSymbols(report, (folder.Path() / "game.map").string());
        EXPECT_EQ(report, c.expected) << c.report;
    }
}

TEST(MapFileSymbols, ANameThatLooksLikeAnAddressIsInsertedOnce)
{
    Testing::TempFolder folder("mapname");
    // The symbol's own name contains the address it stands for. If inserted text were searched
    // again, the name would be expanded inside itself. With no line records in this map, only the
    // name and the offset are inserted.
    WriteText(folder.Path() / "game.map", " 0000:00001000       a0000:00001000 00401000 f   game.obj\r\n");
    std::string report = "at 0000:00001000, 0000:00001004";
    ApplyMapFileSymbols(report, (folder.Path() / "game.map").string());
    EXPECT_EQ(report, "at a0000:00001000, a0000:00001000+0x4");
}

TEST(MapFileSymbols, NoMapFileLeavesTheReport)
{
    Testing::TempFolder folder("nomap");
    // No map is reported as an empty path, and a path that cannot be opened leaves the report
    // unchanged, so neither case stops a report from being made.
    EXPECT_EQ(FindMapFile(folder.Path().string()), "");
    std::string report = "0000:00001008";
    ApplyMapFileSymbols(report, (folder.Path() / "missing.map").string());
    EXPECT_EQ(report, "0000:00001008");
}

Platform::CrashFacts FactsWithApplication(const Testing::TempFolder& folder)
{
    Platform::CrashFacts facts;
    facts.signal = SIGSEGV;
    // This address belongs to no loaded module, so the report shows it as 0000:00001008, which
    // falls into the symbol of SampleMap. Another value here would break the expected name, offset
    // and line below.
    facts.pc = 0x1008;
    facts.hasApplication = true;
    facts.application.productName = "Lume";
    facts.application.productVersion = "1.0";
    // With an application present, crash.txt is written to its data folder.
    facts.application.dataFolder = folder.Path().string();
    return facts;
}

TEST(CrashReportProcess, ClipboardBeforeMapNamesAndCrashFileAfter)
{
    Testing::TempFolder folder("clipboard");
    WriteText(folder.Path() / "game.map", SampleMap);
    std::string clipboard;
    CrashReportEnvironment environment;
    // The callback keeps the text as it was when it was copied, so the test can tell it from the
    // final report: the clipboard still has the bare address, the file has the name.
    environment.copyToClipboard = [&](const std::string& text) { clipboard = text; };
    environment.mapFolder = folder.Path().string();
    CrashReportResult result;
    ProduceCrashReport(FactsWithApplication(folder), environment, result);

    EXPECT_NE(clipboard.find("0000:00001008"), std::string::npos);
    EXPECT_EQ(clipboard.find("CrashHere"), std::string::npos);
    EXPECT_EQ(result.crashFilePath, (folder.Path() / "crash.txt").string());
    const std::string saved = Testing::FileContent(folder.Path() / "crash.txt");
    // The file holds the report text plus one closing newline, which the result does not contain.
    EXPECT_EQ(saved, result.report.text + "\n");
    EXPECT_NE(saved.find("CrashHere(int)+0x8\r\n    c:\\src\\game.cpp line 11 +0x4"), std::string::npos);
    // The mask leaves just the read, write and execute bits of owner, group and others. The file
    // must be readable and writable by its owner and closed to everyone else.
    EXPECT_EQ(std::filesystem::status(folder.Path() / "crash.txt").permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST(CrashReportProcess, NoApplicationMeansNoClipboardAndTheFallbackFolder)
{
    Testing::TempFolder folder("noapp");
    bool copied = false;
    CrashReportEnvironment environment;
    environment.copyToClipboard = [&](const std::string&) { copied = true; };
    // The facts name no data folder, so this one receives the report.
    environment.fallbackFolder = folder.Path().string();
    Platform::CrashFacts facts;
    facts.signal = SIGSEGV;
    CrashReportResult result;
    std::vector<std::string> log;
    // The sink refers to the local log vector, so the previous sink must be put back before the
    // test ends; otherwise later log lines would go to a destroyed object.
    const Platform::LogSink previous =
        Platform::SetLogSink([&](std::string_view line) { log.emplace_back(line); });
    ProduceCrashReport(facts, environment, result);
    Platform::SetLogSink(previous);
    EXPECT_FALSE(copied);
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / "crash.txt"));
    // Without a window to show it, the only word of where the report went.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], "crash report written to \"" + (folder.Path() / "crash.txt").string() + "\"");
}

TEST(CrashDemoFile, EndsWithAnIdleRecordAfterTheGap)
{
    // One record (key down 0x41 at step 2), then the crash at step 40.
    Buffer recorded;
    // A record starts with the steps since the one before it in 4 bits, then a 0 bit, then its
    // type in 5 bits. The key follows in 8 bits, which makes 18 bits in all.
    recorded.WriteBits(2, 4);
    recorded.WriteBits(0, 1);
    recorded.WriteBits(3, 5);
    recorded.WriteBits(0x41, 8);
    Buffer markers;
    markers.WriteInt32(0);

    Platform::CrashDemoState state;
    state.valid = true;
    state.stream.assign(recorded.Data(), recorded.Data() + recorded.ByteLength());
    // The 18 bits do not fill whole bytes, so their count is passed along with the data. The idle
    // records have to continue right after the last bit, not at the next byte.
    state.bitLength = recorded.BitLength();
    state.seed = 1234;
    state.markerBlock.assign(markers.Data(), markers.Data() + markers.ByteLength());
    // The step of the crash also becomes the length of the finished demo.
    state.updateCount = 40;
    state.lastRecordUpdate = 2;

    Testing::ReadDemo demo;
    ASSERT_TRUE(Testing::ReadDemoFile(BuildCrashDemoFile(state, "1.0"), demo));
    EXPECT_EQ(demo.version, 3);
    EXPECT_EQ(demo.seed, 1234u);
    EXPECT_EQ(demo.productVersion, "1.0");
    EXPECT_EQ(demo.markerBlock.size(), 4u);
    EXPECT_EQ(demo.length, 40);

    Buffer& stream = demo.stream;
    EXPECT_EQ(stream.ReadBits(4, false), 2);
    EXPECT_EQ(stream.ReadBits(1, false), 0);
    EXPECT_EQ(stream.ReadBits(5, false), 3);
    EXPECT_EQ(stream.ReadBits(8, false), 0x41);
    // 38 steps later: two idle gap records of 15, then the idle record with 8.
    for (const int delta : {15, 15, 8}) {
        // Four bits hold at most 15, so a longer gap needs several records: 38 - 15 - 15 = 8.
        EXPECT_EQ(stream.ReadBits(4, false), delta);
        EXPECT_EQ(stream.ReadBits(1, false), 0);
        EXPECT_EQ(stream.ReadBits(5, false), 31);
    }
    EXPECT_EQ(stream.ReadBits(8, false), 0);
}

TEST(CrashReportProcess, RecordingDemoIsFinishedAndOffered)
{
    Testing::TempFolder folder("demo");
    Platform::CrashFacts facts = FactsWithApplication(folder);
    facts.application.recordingDemo = true;
    facts.application.demoPath = (folder.Path() / "lumeapp.dmo").string();
    // No stream is given, so the demo starts directly with the idle record, three steps in.
    facts.demo.valid = true;
    facts.demo.updateCount = 3;

    struct RecordingUi : HeadlessCrashUi {
        // Keeps a copy of each window for the checks below and leaves the rest to the headless
        // base class, which needs no display.
        void ShowWindow(const CrashWindow& window) override
        {
            shown.push_back(window);
            HeadlessCrashUi::ShowWindow(window);
        }
        std::vector<CrashWindow> shown;
    } ui;
    CrashReportEnvironment environment;
    // The environment holds just a pointer, so ui must live until ProduceCrashReport returns.
    environment.ui = &ui;
    CrashReportResult result;
    ProduceCrashReport(facts, environment, result);
    EXPECT_TRUE(result.demoWritten);
    Testing::ReadDemo demo;
    ASSERT_TRUE(Testing::ReadDemoFile(Testing::FileContent(folder.Path() / "lumeapp.dmo"), demo));
    EXPECT_EQ(demo.stream.ReadBits(4, false), 3);
    EXPECT_EQ(demo.stream.ReadBits(1, false), 0);
    // Type 31 is the idle record, the same one that closes the longer demo above.
    EXPECT_EQ(demo.stream.ReadBits(5, false), 31);
    // Without a report host only Close Now is offered.
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].Find(CrashSendButton), nullptr);
    EXPECT_NE(ui.shown[0].Find(CrashCloseButton), nullptr);
}

} // namespace
} // namespace Lume
