/*
 * Checks the models behind the demo dialogs first with plain numbers, then the playback keys that
 * open them. In the second part a scripted host stands in for the screen: it hands back prepared
 * answers and keeps what it was shown, so a test sees both what the application offered and what
 * it did with the reply. The answers must be queued before the key is handled.
 */
#include "app/DemoDialogs.h"

#include "DemoTestSupport.h"

#include <gtest/gtest.h>

namespace Lume {
namespace {

TEST(DemoMarkerList, ListsOnlyMarkersAheadWithTheirTimeBeforeTheEnd)
{
    // With 10 ms updates, 372300 updates are 3723 seconds, shown as 01:02:03. "Past" lies exactly
    // at the current update 20000 and is left out, so a marker must be strictly ahead to be
    // listed.
    const int length = 400000;
    const std::vector<DemoMarker> markers = {
        {"Start", 100}, {"Gate", length - 372300}, {"Past", 20000}, {"Ending", length}};
    const DemoMarkerListModel model(markers, 20000, length, 10);
    ASSERT_EQ(model.Lines().size(), 2u);
    EXPECT_EQ(model.Lines()[0].text, L"Gate (01:02:03)");
    EXPECT_EQ(model.Lines()[0].update, length - 372300);
    EXPECT_EQ(model.Lines()[1].text, L"Ending (00:00:00)");

    int target = 0;
    EXPECT_TRUE(model.DoubleClick(0, 20000, target));
    EXPECT_EQ(target, length - 372300);
    target = -1;
    // The current update is passed in again at the click, because a listed marker can be reached
    // meanwhile. A refusal leaves the target untouched.
    EXPECT_FALSE(model.DoubleClick(0, length - 372300, target)) << "no longer ahead";
    EXPECT_FALSE(model.DoubleClick(2, 0, target));
    EXPECT_EQ(target, -1);
}

TEST(DemoJumpTime, TextsAsSecondsAndTargets)
{
    const std::pair<const char*, int> cases[] = {
        {"1:30", 90}, {"1:02:03", 3723}, {"45", 45}, {"", 0}, {"2:", 120}, {"x:7", 7},
        {"99999999999999999999", 2147483647}, {"999999999:59:59", 2147483647},
    };
    for (const auto& [text, seconds] : cases)
        EXPECT_EQ(DemoJumpTimeModel::ParseSeconds(text), seconds) << text;
    // 90 seconds typed give 9100 updates, not 9000: the jump goes one second further back.
    EXPECT_EQ(DemoJumpTimeModel::TargetUpdate("1:30", 30000, 10), 30000 - 9100);
    EXPECT_LT(DemoJumpTimeModel::TargetUpdate("999999999:59:59", 30000, 10), 0) << "before the start, no overflow";
}

class DemoDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto host = std::make_unique<ScriptedDemoDialogHost>();
        // The application takes ownership, so the raw pointer is kept for scripting.
        mHost = host.get();
        mApp.mpDemoDialogHost = std::move(host);
        mApp.PlayStream(Buffer());
        mApp.miDemoLength = 30000;
        mApp.miUpdateCount = 1000;
        mApp.mDemoMarkers = {{"Early", 500}, {"Late", 25000}};
    }

    Testing::AppTestEnvironment mEnvironment{"demo-dialogs"};
    Testing::DemoTestApp mApp;
    ScriptedDemoDialogHost* mHost = nullptr;
};

TEST_F(DemoDialogsTest, MarkerListRunsToTheMarkerDoubleClicked)
{
    mHost->mMarkerAnswers = {0, -1};
    mApp.HandleDemoPlaybackKey('L');
    ASSERT_EQ(mHost->mShownMarkerLists.size(), 1u);
    ASSERT_EQ(mHost->mShownMarkerLists[0].size(), 1u);
    EXPECT_EQ(mHost->mShownMarkerLists[0][0].text, L"Late (00:00:50)");
    EXPECT_EQ(mApp.miFastForwardTo, 25000);

    mApp.miFastForwardTo = 0;
    mApp.HandleDemoPlaybackKey('l');
    EXPECT_EQ(mApp.miFastForwardTo, 0) << "closed without a choice";
}

TEST_F(DemoDialogsTest, JumpBoxStoresTheTextOutsideTheDemo)
{
    mApp.mStore->WriteText("DemoJumpTime", "0:45");
    mHost->mJumpAnswers = {{true, "1:30"}, {false, "9:99"}};
    mApp.HandleDemoPlaybackKey('J');
    EXPECT_EQ(mHost->mShownJumpTexts, std::vector<std::string>{"0:45"});
    EXPECT_EQ(mApp.miFastForwardTo, 30000 - 9100);
    std::string stored;
    ASSERT_TRUE(mApp.mStore->ReadText("DemoJumpTime", stored));
    // The length is given because a plain literal would end at the zero.
    EXPECT_EQ(stored, std::string("1:30\0", 5)) << "with its terminating zero";
    EXPECT_EQ(mApp.mDemoBuffer.ReadBitPosition(), 0) << "the demo stream is not asked";
    EXPECT_FALSE(mApp.mbDemoStopped);

    mApp.HandleDemoPlaybackKey('j');
    EXPECT_EQ(mHost->mShownJumpTexts.back(), "1:30");
    EXPECT_EQ(mApp.miFastForwardTo, 30000 - 9100) << "Cancel changes nothing";
    ASSERT_TRUE(mApp.mStore->ReadText("DemoJumpTime", stored));
    EXPECT_EQ(stored, std::string("1:30\0", 5));
}

} // namespace
} // namespace Lume
