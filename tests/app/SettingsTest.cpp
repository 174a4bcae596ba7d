/*
 * Checks how the application saves and loads its settings through a replaceable store and how
 * muting affects the volumes. Most tests plant values in a memory store, or read them back,
 * through a pointer the fixture keeps after giving the store away. InProgress works as a crash
 * marker: loading sets it to 1 and saving returns it to 0, so finding a 1 at load time means the
 * last run did not finish. Two further tests run the application to its end with the file store,
 * once with a folder that cannot be written. The last one covers the test environment's handling
 * of the user folder variables.
 */
#include "platform/SettingsStore.h"

#include "platform/FileContent.h"
#include "platform/HeadlessWindow.h"
#include "platform/Log.h"
#include "platform/Message.h"

#include "support/AppTestSupport.h"
#include "sound/DSoundManager.h"
#include "sound/MusicInterface.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>

namespace Lume {
namespace {

using Platform::MemorySettingsStore;

// A store whose every change fails to be kept, as with a full disk.
class UnsavableStore final : public Platform::SettingsStore {
public:
    UnsavableStore() : SettingsStore(true) {}

protected:
    // The store accepts a change in the usual way and fails at the saving step, so the failure has
    // to travel back through the application's write calls.
    bool Save(const Platform::SettingKeys&) override { return false; }
};

class SettingsTest : public ::testing::Test {
protected:
    SettingsTest()
    {
        mApp.msRegistryKey = "LumeTests\\Settings";
        auto store = std::make_unique<MemorySettingsStore>("LumeTests\\Settings");
        mStore = store.get();
        // Replaces the application's store before a test touches any setting, so nothing is read
        // from or written to a file.
        mApp.SetSettingsStore(std::move(store));
    }

    int Stored(const char* name) const
    {
        // A value that cannot be read leaves this number in place, which tells a missing entry
        // apart from a stored 0 or -1.
        int32_t value = -12345;
        mStore->ReadInteger(name, value);
        return value;
    }

    Testing::AppTestEnvironment mEnvironment{"settings"};
    Testing::TestApp mApp;
    // Borrowed: the application owns the store, so this pointer dangles once a test installs
    // another one.
    MemorySettingsStore* mStore;
};

TEST_F(SettingsTest, SaveWritesEveryValueWithItsDefault)
{
    // The flag is stored the other way round: windowed off becomes ScreenMode 1. The default
    // volumes of 0.85 are stored as the percentage 85.
    mApp.mbWindowed = false;
    mApp.SaveSettingsToRegistry();
    const std::pair<const char*, int> expected[] = {
        {"MusicVolume", 85}, {"SfxVolume", 85},    {"Muted", 0},      {"ScreenMode", 1},   {"PreferredX", -1},
        {"PreferredY", -1},  {"CustomCursors", 0}, {"InProgress", 0}, {"WaitForVSync", 0},
    };
    for (const auto& [name, value] : expected)
        EXPECT_EQ(Stored(name), value) << name;
}

TEST_F(SettingsTest, LoadReadsEveryValueAndMarksTheRunInProgress)
{
    const std::pair<const char*, int> stored[] = {
        {"MusicVolume", 50}, {"SfxVolume", 20},    {"Muted", 2},        {"ScreenMode", 0}, {"PreferredX", 30},
        {"PreferredY", 40},  {"CustomCursors", 7}, {"WaitForVSync", 1}, {"InProgress", 1},
    };
    for (const auto& [name, value] : stored)
        mStore->WriteInteger(name, value);
    // Percentages become fractions, ScreenMode 0 means windowed, and the 7 stored for
    // CustomCursors simply counts as on.
    mApp.LoadSettingsFromRegistry();
    EXPECT_TRUE(mApp.mbSettingsRead);
    EXPECT_DOUBLE_EQ(mApp.mdMusicVolume, 0.5);
    EXPECT_DOUBLE_EQ(mApp.mdSfxVolume, 0.2);
    EXPECT_EQ(mApp.miMuteCount, 2);
    EXPECT_TRUE(mApp.mbWindowed);
    EXPECT_EQ(mApp.miPreferredX, 30);
    EXPECT_EQ(mApp.miPreferredY, 40);
    EXPECT_TRUE(mApp.mbCustomCursorsEnabled);
    EXPECT_TRUE(mApp.mbWaitForVSync);
    EXPECT_FALSE(mApp.mbNotInProgress) << "the last run did not end cleanly";
    // The marker is 1 again for the present run; the save below takes it back to 0 while the
    // loaded volume returns unchanged.
    EXPECT_EQ(Stored("InProgress"), 1);

    mApp.SaveSettingsToRegistry();
    EXPECT_EQ(Stored("InProgress"), 0);
    EXPECT_EQ(Stored("MusicVolume"), 50);
}

TEST_F(SettingsTest, MissingOrWrongTypedValuesLeaveTheirFields)
{
    // Neither the text "50" nor four raw bytes are converted to an integer, so both fields keep
    // their defaults.
    mStore->WriteText("MusicVolume", "50");
    mStore->WriteData("PreferredX", {1, 2, 3, 4});
    mApp.LoadSettingsFromRegistry();
    EXPECT_DOUBLE_EQ(mApp.mdMusicVolume, 0.85);
    EXPECT_EQ(mApp.miPreferredX, -1);
    EXPECT_TRUE(mApp.mbWindowed);
    // With no marker stored at all, the previous run counts as cleanly ended.
    EXPECT_TRUE(mApp.mbNotInProgress);
}

TEST_F(SettingsTest, ScreenSaverRunsLeaveNoCrashMarker)
{
    mApp.mbScreenSaver = true;
    mApp.LoadSettingsFromRegistry();
    EXPECT_EQ(Stored("InProgress"), -12345);
}

TEST_F(SettingsTest, VolumesSurviveARoundTrip)
{
    // 29, 57 and 58 are the awkward cases: 0.29 * 100 is 28.999999999999996 in a double, and plain
    // truncation would store 28, losing a percent on each round trip.
    for (const int percent : {0, 29, 50, 57, 58, 85, 100}) {
        mStore->WriteInteger("MusicVolume", percent);
        mApp.LoadSettingsFromRegistry();
        EXPECT_DOUBLE_EQ(mApp.mdMusicVolume, percent / 100.0);
        mApp.SaveSettingsToRegistry();
        EXPECT_EQ(Stored("MusicVolume"), percent);
    }
    mApp.mdSfxVolume = 0.567;
    mApp.SaveSettingsToRegistry();
    EXPECT_EQ(Stored("SfxVolume"), 56) << "real fractions still truncate";
}

TEST_F(SettingsTest, OnlyManualMutesAreStored)
{
    mApp.Mute(true);
    mApp.Mute(true);
    // Mute(true) raises both counters, but Unmute(false) lowers just miMuteCount, which leaves 1
    // and 2. The manual share, 1 - 2, would be negative and is stored as 0.
    mApp.Unmute(false);
    EXPECT_EQ(mApp.miMuteCount, 1);
    EXPECT_EQ(mApp.miAutoMuteCount, 2);
    EXPECT_TRUE(mApp.IsMuted());
    mApp.SaveSettingsToRegistry();
    EXPECT_EQ(Stored("Muted"), 0);

    mApp.miMuteCount = 0;
    mApp.miAutoMuteCount = 0;
    // A manual mute raises miMuteCount alone, so the difference 1 - 0 is stored as 1.
    mApp.Mute(false);
    mApp.SaveSettingsToRegistry();
    EXPECT_EQ(Stored("Muted"), 1);
    mApp.Unmute(false);
    EXPECT_FALSE(mApp.IsMuted());
    mApp.Unmute(false);
    EXPECT_EQ(mApp.miMuteCount, 0) << "unmuting below zero changes nothing";
}

TEST_F(SettingsTest, SubKeysTextsAndLimits)
{
    // The last part of the path names the value and the parts before it are keys, so listing A
    // gives B and not C.
    mStore->WriteText("A\\B\\C", "deep");
    std::string text;
    EXPECT_TRUE(mApp.RegistryReadString("A\\B\\C", text));
    EXPECT_EQ(text, "deep");
    std::vector<std::string> subKeys;
    EXPECT_TRUE(mApp.RegistryGetSubKeys("A\\", subKeys));
    EXPECT_EQ(subKeys, std::vector<std::string>{"B"});

    // The limit lies between 1023 and 1024 characters. A text over it is refused whole, not
    // shortened, and the caller's string stays as it was.
    mStore->WriteText("Long", std::string(1024, 'x'));
    text = "kept";
    EXPECT_FALSE(mApp.RegistryReadString("Long", text));
    EXPECT_EQ(text, "kept");
    mStore->WriteText("Long", std::string(1023, 'x'));
    EXPECT_TRUE(mApp.RegistryReadString("Long", text));

    // The length of 6 takes in the null character after the five visible ones; reading drops it.
    mStore->WriteText("DemoJumpTime", std::string("12:30\0", 6));
    EXPECT_TRUE(mApp.RegistryReadString("DemoJumpTime", text));
    EXPECT_EQ(text, "12:30");

    int number = 0;
    // The value exists but holds text, so asking for a number fails instead of converting.
    EXPECT_FALSE(mApp.RegistryReadInteger("DemoJumpTime", number));
    EXPECT_TRUE(mApp.RegistryWriteData("Blob", {9, 8}));
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(mApp.RegistryReadData("Blob", bytes));
    EXPECT_EQ(bytes, (std::vector<uint8_t>{9, 8}));
    mApp.RegistryEraseValue("Blob");
    EXPECT_FALSE(mApp.RegistryReadData("Blob", bytes));
    // Erasing the key takes the value C below it along, which the next read confirms.
    EXPECT_TRUE(mApp.RegistryEraseKey("A\\B"));
    EXPECT_FALSE(mApp.RegistryReadString("A\\B\\C", text));
}

TEST_F(SettingsTest, EmptyKeyTouchesNothing)
{
    mApp.msRegistryKey.clear();
    mApp.LoadSettingsFromRegistry();
    EXPECT_TRUE(mApp.mbSettingsRead);
    EXPECT_FALSE(mApp.RegistryWriteInteger("InProgress", 1));
    int value = 0;
    EXPECT_FALSE(mApp.RegistryReadInteger("InProgress", value));
    // The old entry shows that the list is emptied even though the call fails.
    std::vector<std::string> subKeys{"stale"};
    EXPECT_FALSE(mApp.RegistryGetSubKeys("", subKeys));
    EXPECT_TRUE(subKeys.empty());
    mApp.SaveSettingsToRegistry();
    // Looks into the store directly, past the application, to show that neither loading nor saving
    // wrote anything.
    EXPECT_EQ(Stored("InProgress"), -12345);
    EXPECT_EQ(Stored("MusicVolume"), -12345);
}

TEST_F(SettingsTest, AWriteTheStoreCannotKeepFails)
{
    mApp.SetSettingsStore(std::make_unique<UnsavableStore>());
    EXPECT_FALSE(mApp.RegistryWriteInteger("MusicVolume", 50));
    EXPECT_FALSE(mApp.RegistryWriteString("Name", "x"));
    int value = 0;
    // The refused write must not remain readable in memory either.
    EXPECT_FALSE(mApp.RegistryReadInteger("MusicVolume", value));
}

TEST_F(SettingsTest, TheFileStoreLivesUnderTheKeyWithoutTheRegistryRoot)
{
    // Without an injected store the application falls back to its own file store, and mStore is no
    // longer valid in this test.
    mApp.SetSettingsStore(nullptr);
    // Each backslash separates two folders in the path below; the trailing one adds no further
    // folder.
    mApp.msRegistryKey = "LumeTests\\FileStore\\";
    EXPECT_TRUE(mApp.RegistryWriteInteger("MusicVolume", 42));
    const std::filesystem::path file = mEnvironment.Path() / "config" / "LumeTests" / "FileStore" / "settings.conf";
    EXPECT_FALSE(std::filesystem::exists(file)) << "written with the rest of the loop pass's changes";
    mApp.FlushSettings();
    EXPECT_TRUE(std::filesystem::exists(file));
}

// Muted volumes reach the players as 0 while the stored volumes stay.
class RecordingMusic final : public MusicInterface {
public:
    void SetVolume(double volume) override { mVolume = volume; }
    // No real volume is negative, so -1 would reveal that SetVolume was not called.
    double mVolume = -1.0;
};

TEST_F(SettingsTest, MutedMusicAndSoundGetZero)
{
    auto music = std::make_unique<RecordingMusic>();
    RecordingMusic* musicSeen = music.get();
    mApp.mpMusic = std::move(music);
    auto sound = std::make_unique<DSoundManager>(nullptr, false);
    DSoundManager* soundSeen = sound.get();
    mApp.mpSoundManager = std::move(sound);

    mApp.SetMusicVolume(0.6);
    mApp.SetSfxVolume(0.4);
    EXPECT_DOUBLE_EQ(musicSeen->mVolume, 0.6);
    EXPECT_DOUBLE_EQ(soundSeen->OverallVolume(), 0.4);
    // Muting sends 0 to both players but leaves the application's own volumes alone, which is how
    // Unmute can bring back 0.6 and 0.4.
    mApp.Mute(false);
    EXPECT_DOUBLE_EQ(musicSeen->mVolume, 0.0);
    EXPECT_DOUBLE_EQ(soundSeen->OverallVolume(), 0.0);
    EXPECT_DOUBLE_EQ(mApp.GetMusicVolume(), 0.6);
    mApp.Unmute(false);
    // One more than the number of mutes: the counter must stop at 0, or the next Mute would have
    // no effect.
    mApp.Unmute(false);
    EXPECT_EQ(mApp.miMuteCount, 0);
    EXPECT_DOUBLE_EQ(musicSeen->mVolume, 0.6);
    EXPECT_DOUBLE_EQ(soundSeen->OverallVolume(), 0.4);

    mApp.SetMasterSfxVolume(0.3);
    // 0.3 * 65535 is 19660.5 and the fraction is dropped, so the master volume reads back slightly
    // below 0.3, while the effects volume keeps the exact value.
    EXPECT_DOUBLE_EQ(mApp.GetMasterVolume(), 19660.0 / 65535.0) << "in steps of 1/65,535";
    EXPECT_DOUBLE_EQ(mApp.GetSfxVolume(), 0.3);
}

// The application's own file store, written by a run that changes a setting
// every tenth step and ends at step 200 by a close or by SIGTERM.
class SettingsRunApp final : public Testing::TestApp {
public:
    // The key is set during construction because Init already reads the settings stored under it.
    explicit SettingsRunApp(bool terminate) : mTerminate(terminate) { msRegistryKey = "LumeTests\\Run"; }
    // Once the settings are read, a file takes the place of the config folder.
    void InitHook() override
    {
        if (mBlockedFolder.empty())
            return;
        std::filesystem::remove_all(mBlockedFolder);
        std::ofstream(mBlockedFolder) << "in the way";
    }
    void UpdateApp() override
    {
        TestApp::UpdateApp();
        // Step 200 is itself a tenth step, so the last value is written just before the end is
        // requested. This is the change most easily lost.
        if (miUpdateCount % 10 == 0)
            RegistryWriteInteger("Counter", miUpdateCount);
        if (miUpdateCount != 200)
            return;
        // Depends on a SIGTERM handler being installed by then, since the default action would end
        // the whole test process.
        if (mTerminate)
            std::raise(SIGTERM);
        else
            dynamic_cast<Platform::HeadlessWindow&>(*mpWindow).InjectMessage(Message{WM_CLOSE, 0, 0});
    }

    std::filesystem::path mBlockedFolder;

private:
    bool mTerminate;
};

TEST(SettingsRun, NothingWrittenIsLostAtTheEndOfARun)
{
    for (const bool terminate : {false, true}) {
        SCOPED_TRACE(terminate ? "SIGTERM" : "close");
        // A new environment for each pass keeps the file saved by the close run from satisfying
        // the SIGTERM run.
        Testing::AppTestEnvironment environment("settings-run");
        SettingsRunApp app(terminate);
        app.Init();
        app.Start();
        const std::string saved =
            Testing::FileContent(Platform::FileSettingsStore::FilePath("LumeTests\\Run"));
        // 200 is the value from the final step; MusicVolume shows that the regular settings were
        // saved in the same file too.
        EXPECT_NE(saved.find("Counter = int32 200"), std::string::npos) << saved;
        EXPECT_NE(saved.find("MusicVolume = int32"), std::string::npos) << saved;
    }
}

TEST(SettingsRun, AConfigFolderThatCannotBeWrittenIsReportedOncePerRun)
{
    Testing::AppTestEnvironment environment("settings-bad");
    std::vector<std::string> log;
    // The sink holds a reference to log, so the previous sink has to be back in place before log
    // goes out of scope.
    const Platform::LogSink previous =
        Platform::SetLogSink([&](std::string_view line) { log.emplace_back(line); });
    {
        // The inner scope destroys the application while the sink is still active, so messages
        // from its destruction are captured as well.
        SettingsRunApp app(false);
        app.mBlockedFolder = environment.Path() / "config";
        app.Init();
        app.Start();
    }
    Platform::SetLogSink(previous);
    size_t settingsLines = 0;
    for (const std::string& line : log)
        settingsLines += line.find("settings") != std::string::npos ? 1 : 0;
    // The run changes Counter twenty times, at steps 10 to 200, so a report for each failed save
    // would give far more than one line.
    EXPECT_EQ(settingsLines, 1u) << ::testing::PrintToString(log);
}

// Settings and profiles are written under XDG_CONFIG_HOME and XDG_DATA_HOME:
// left pointing into a removed test folder, a later case would make it again.
TEST(AppTestEnvironmentTest, PutsTheUserFolderVariablesBackWhenItGoes)
{
    const char* names[] = {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"};
    // This case's own outer environment keeps the variables away from the
    // real user folders and puts them back after it.
    Testing::AppTestEnvironment outer("env-vars-outer");
    // Both starting states matter: a variable that was set must get its old value back, and one
    // that was unset must be unset again, not left as an empty string.
    for (const bool wasSet : {true, false}) {
        for (const char* name : names) {
            if (wasSet)
                setenv(name, "/before", 1);
            else
                unsetenv(name);
        }
        {
            Testing::AppTestEnvironment environment("env-vars");
            for (const char* name : names)
                EXPECT_NE(std::getenv(name), nullptr) << name;
        }
        for (const char* name : names) {
            const char* value = std::getenv(name);
            if (wasSet)
                EXPECT_STREQ(value, "/before") << name;
            else
                EXPECT_EQ(value, nullptr) << name;
        }
    }
}

} // namespace
} // namespace Lume
