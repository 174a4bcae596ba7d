// The developer keys in the running game, pressed through the headless
// window's real key path (key events, their messages, the window procedure and
// the dispatch of the game's tick): F2 twice shows the profiler's results.
#include "app/AppGlobals.h"
#include "common/DeveloperTools.h"
#include "app/game/GameAppTestSupport.h"
#include "platform/Folders.h"
#include "platform/HeadlessBackend.h"
#include "platform/HeadlessWindow.h"
#include "platform/InputTranslation.h"
#include "resources/Profiler.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace Lume::Testing {
namespace {

namespace fs = std::filesystem;
namespace Hid = Platform::Hid;

// The game application on a copy of the sample data's archives and loose files.
class DebugKeysGameApp : public TestGameApp {
public:
    explicit DebugKeysGameApp(const fs::path& dataFolder) { msWorkingFolder = dataFolder.string(); }
};

// The working folder goes back in the destructor, also after a failed
// assertion, so that later tests do not run in the deleted copy.
class GameAppDebugKeysTest : public ::testing::Test {
protected:
    GameAppDebugKeysTest() { CopySampleArchives(LUME_SAMPLE_DATA_DIR, mData); }
    ~GameAppDebugKeysTest() override { Platform::ChangeFolder(mPreviousFolder); }

    AppTestEnvironment mEnvironment{"gameapp-debug-keys"};
    GameAppProcessReset mReset;
    const fs::path mData = mEnvironment.Path() / "data";
    const std::string mPreviousFolder = Platform::CurrentFolder();
};

TEST_F(GameAppDebugKeysTest, F2PressedTwiceShowsThePerfResults)
{
    if (!kDeveloperToolsBuilt)
        GTEST_SKIP() << "the debug keys are not built";
    {
        DebugKeysGameApp app(mData);
        app.Init();
        // The splash screens are running.
        app.TickTimes(20);
        ASSERT_FALSE(app.mScreens.empty());
        auto& window = dynamic_cast<Platform::HeadlessWindow&>(*app.mpWindow);
        const auto key = [&](uint16_t usage, bool down, bool control = false, bool alt = false) {
            window.InjectKey({usage, 0, down, false, alt, control});
        };
        const auto pressF2 = [&] {
            key(Hid::F1 + 1, true);
            key(Hid::F1 + 1, false);
            app.TickTimes(2);
        };
        // Ctrl+Alt+D switches the debug keys on.
        key(Hid::LeftControl, true, true);
        key(Hid::LeftAlt, true, true, true);
        key(Hid::A + 3, true, true, true);
        key(Hid::A + 3, false, true, true);
        key(Hid::LeftAlt, false, true);
        key(Hid::LeftControl, false);
        app.TickTimes(2);
        ASSERT_TRUE(app.mbDebugKeys);

        auto& backend = dynamic_cast<Platform::HeadlessBackend&>(*app.mpBackend);
        const size_t boxesBefore = backend.MessageBoxLog().size();
        pressF2();
        EXPECT_TRUE(Profiler::IsActive());
        EXPECT_EQ(backend.MessageBoxLog().size(), boxesBefore) << "the first press only starts the profiler";
        app.TickTimes(10);
        pressF2();
        EXPECT_FALSE(Profiler::IsActive());
        ASSERT_EQ(backend.MessageBoxLog().size(), boxesBefore + 1);
        const Platform::LoggedMessageBox& box = backend.MessageBoxLog().back();
        EXPECT_EQ(box.caption, "Perf Results");
        EXPECT_EQ(box.text, Profiler::ResultsText());
        EXPECT_FALSE(box.text.empty());
    }
}

} // namespace
} // namespace Lume::Testing
