// The bar's input order and locks, its update tick and its part of a saved location.
#include "MenuBarTestSupport.h"

#include "app/AppGlobals.h"
#include "profiles/PlayerProfile.h"
#include "registry/ArchiveGuard.h"
#include "registry/BoundCalls.h"
#include "registry/SavedState.h"

#include <cmath>
#include <limits>

namespace Lume::Testing {
namespace {

// A plain function has no object to keep its count in, so the count is global. The test that uses
// it sets it to zero first.
int gMenuBarDone = 0;
void MenuBarDone()
{
    ++gMenuBarDone;
}
// Ties the function to a name, because a saved callback is stored by name and looked up again on
// load. Without an entry the load is refused, as the unknown callback case below shows.
nsFunctionInfo::cFunctionInfo<void (*)()> gMenuBarDoneInfo("MenuBarInputTest::Done", &MenuBarDone);

using Bytes = std::vector<std::uint8_t>;

TEST_F(MenuBarTest, ButtonsComeToTheFrontInTheirOrderWithCatcherCLast)
{
    const std::shared_ptr<TestLocation> location = PushPlainLocation();
    TMenuWidget& bar = Bar(*location);
    bar.BringButtonsToFront();
    // Twelve buttons and three catchers, from back to front. Catcher C comes last, in front of all
    // the others.
    const std::vector<Widget*> expected = {
        bar.GetNoteButton().get(),     bar.GetPauseMenuButton().get(), bar.GetHintButton().get(),
        bar.GetQuestionButton().get(), bar.GetRestartButton().get(),   bar.GetTrophiesButton().get(),
        bar.GetEndButton().get(),      bar.GetCatcherA().get(),        bar.GetCatcherB().get(),
        bar.GetContinueButton().get(), bar.GetExitButton().get(),      bar.GetSettingsButton().get(),
        bar.GetYesButton().get(),      bar.GetNoButton().get(),        bar.GetCatcherC().get()};
    const std::vector<Widget*> order = WindowOrder();
    // The next check steps back from the end by the expected count, which would leave the list if
    // it were shorter.
    ASSERT_GE(order.size(), expected.size());
    EXPECT_EQ(std::vector<Widget*>(order.end() - std::ptrdiff_t(expected.size()), order.end()), expected);
}

TEST_F(MenuBarTest, LocksAndDisablingTouchTheirButtonsOnly)
{
    const std::shared_ptr<TestLocation> location = PushPlainLocation();
    TMenuWidget& bar = Bar(*location);
    EXPECT_FALSE(bar.AreButtonsLocked());
    // The four buttons that both kinds of lock reach. The pause menu button answers to the full
    // lock alone.
    const std::vector<TMenuWidget::ButtonRef> hintButtons = {
        bar.GetNoteButton(), bar.GetHintButton(), bar.GetTrophiesButton(), bar.GetQuestionButton()};
    const struct {
        const char* name;
        bool full;
        bool locked;
    } cases[] = {{"lock", true, true},
                 {"unlock", true, false},
                 {"hint lock", false, true},
                 {"hint unlock", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from everything unlocked, so a lock left by the case before cannot
        // decide its result.
        bar.LockButtons(false);
        if (c.full)
            bar.LockButtons(c.locked);
        else
            bar.LockHintButtons(c.locked);
        for (const TMenuWidget::ButtonRef& button : hintButtons)
            EXPECT_EQ(button->GetHitWhenHidden(), !c.locked);
        // For the hint lock, full is false and the pause button can still be hit, yet
        // AreButtonsLocked reports true: a partial lock counts as locked.
        EXPECT_EQ(bar.GetPauseMenuButton()->GetHitWhenHidden(), !(c.full && c.locked));
        EXPECT_EQ(bar.AreButtonsLocked(), c.locked);
        // The other buttons keep their state.
        EXPECT_FALSE(bar.GetContinueButton()->GetHitWhenHidden());
        EXPECT_FALSE(bar.GetEndButton()->GetHitWhenHidden());
    }
    bar.DisableButtons(true);
    for (const TMenuWidget::ButtonRef& button : hintButtons)
        EXPECT_TRUE(button->mDisabled);
    EXPECT_FALSE(bar.GetPauseMenuButton()->mDisabled);
    bar.DisableButtons(false);
    for (const TMenuWidget::ButtonRef& button : hintButtons)
        EXPECT_FALSE(button->mDisabled);

    // Removed, the buttons leave the window and stay with the bar.
    bar.RemoveButtons();
    for (const TMenuWidget::ButtonRef& button : bar.GetButtons())
        EXPECT_EQ(OrderOf(button.get()), -1);
    // Checked by itself because GetButtons holds the twelve buttons without the catchers.
    EXPECT_EQ(OrderOf(bar.GetCatcherC().get()), -1);
    EXPECT_EQ(bar.GetButtons().size(), 12u);
}

TEST_F(MenuBarTest, ThePointsShownCatchUpAtMostEveryTenthTickAcrossBars)
{
    const std::shared_ptr<PlayerProfile> profile = ActivateTestProfile();
    const std::shared_ptr<TestLocation> location = PushPlainLocation();
    TMenuWidget& bar = Bar(*location);
    // A second bar of the same screen shares the counter.
    TMenuWidget second(location.get());
    // Both bars begin with the same points shown, so a later difference comes from the ticks
    // alone.
    const int start = bar.GetPointsShown();
    second.SetPoints(start);
    profile->miPoints = start + 5;
    bar.UpdateTick();
    EXPECT_EQ(bar.GetPointsShown(), start + 5);
    // The countdown keeps cycling even when no points change. Fifty ticks are five whole rounds of
    // ten, which leave it at 9, where the catch-up above put it.
    for (int tick = 0; tick < 50; ++tick)
        bar.UpdateTick();
    profile->miPoints += 5;
    // The counter is not back to 0: the second bar waits, and its tick counts.
    second.UpdateTick();
    EXPECT_EQ(second.GetPointsShown(), start);
    // The second bar's tick took the shared countdown from 9 to 8, and these eight take it to 0
    // without showing the new points. The tick after them finds 0, catches up and starts again at
    // 9.
    for (int tick = 0; tick < 8; ++tick) {
        bar.UpdateTick();
        ASSERT_EQ(bar.GetPointsShown(), start + 5) << tick;
    }
    bar.UpdateTick();
    EXPECT_EQ(bar.GetPointsShown(), start + 10);
    EXPECT_EQ(TMenuWidget::GetPointsCountdown(), TMenuWidget::kPointsCatchUpTicks - 1);
}

TEST_F(MenuBarTest, TheStateRoundTripsAndALoadedCallbackRunsOnTheNextTick)
{
    const std::shared_ptr<TestLocation> location = PushPlainLocation();
    TMenuWidget& bar = Bar(*location);
    bar.SetMode(1);
    TMenuWidget::SetHintRecharge(20.0f);
    Bytes saved;
    ASSERT_TRUE(SaveToBytes(saved, "menu", [&](BinaryOArchive& ar) { bar.SaveState(ar); }));

    // Clears the shared recharge, and the load goes into a fresh bar, so both the mode and the
    // recharge must come from the bytes.
    TMenuWidget::SetHintRecharge(0.0f);
    TMenuWidget loaded(location.get());
    ASSERT_TRUE(LoadFromBytes(saved, "menu", [&](BinaryIArchive& ar) { loaded.LoadState(ar); }));
    EXPECT_EQ(loaded.GetMode(), 1);
    EXPECT_FLOAT_EQ(TMenuWidget::GetHintRecharge(), 20.0f);
    EXPECT_FALSE(loaded.GetDeferredCallback());

    // A change saved while running keeps its callback, which runs once on the next tick.
    const std::function<void()> done = BindFree(&MenuBarDone);
    // Writes by hand what SaveState would: the mode, whether a callback follows, the recharge,
    // then the callback. The order and the types must match what LoadState reads.
    ASSERT_TRUE(SaveToBytes(saved, "menu", [&](BinaryOArchive& ar) {
        ar << std::int32_t(2) << true << 0.0f;
        SaveBoostFunction(ar, done);
    }));
    gMenuBarDone = 0;
    ASSERT_TRUE(LoadFromBytes(saved, "menu", [&](BinaryIArchive& ar) { bar.LoadState(ar); }));
    EXPECT_EQ(bar.GetMode(), 2);
    // Loading only stores the callback. The next tick runs it, and the later ticks must not run it
    // again.
    EXPECT_EQ(gMenuBarDone, 0);
    mApp.Step(1);
    EXPECT_EQ(gMenuBarDone, 1);
    mApp.Step(3);
    EXPECT_EQ(gMenuBarDone, 1);
}

TEST_F(MenuBarTest, ABadSavedStateFailsTheLoadWithOneLineAndChangesNothing)
{
    const std::shared_ptr<TestLocation> location = PushPlainLocation();
    TMenuWidget& bar = Bar(*location);
    bar.SetMode(1);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* name;
        std::int32_t mode;
        float recharge;
        const char* callback;
        const char* logged;
    } cases[] = {
        {"mode 3", 3, 0.0f, nullptr, "mode 3"},
        {"mode -1", -1, 0.0f, nullptr, "mode -1"},
        // The archive itself refuses numbers that are not finite.
        {"recharge NaN", 0, nan, nullptr, "not a number (NaN)"},
        {"recharge infinite", 0, inf, nullptr, "an infinite number"},
        {"recharge negative", 0, -1.0f, nullptr, "outside 0..60 seconds"},
        {"recharge above a minute", 0, 1e9f, nullptr, "outside 0..60 seconds"},
        {"unknown callback", 0, 0.0f, "No::Such", "No::Such"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes saved;
        ASSERT_TRUE(SaveToBytes(saved, "menu", [&](BinaryOArchive& ar) {
            // The same layout as a real save. With no callback the flag is false and nothing
            // follows the recharge; otherwise a call header is written by hand, since the name in
            // it belongs to no registered function.
            ar << c.mode << (c.callback != nullptr) << c.recharge;
            if (c.callback != nullptr) {
                BoundCallDetail::WriteCallFlag(ar);
                BoundCallDetail::WriteHeader(ar, c.callback, 0, 0);
            }
        }));
        // Seven seconds and mode 1 differ from the values in every case, so a load that applied
        // some fields before failing would show. A negative recharge, for instance, follows a
        // valid mode 0 that must not stick.
        TMenuWidget::SetHintRecharge(7.0f);
        mLog.clear();
        EXPECT_FALSE(LoadFromBytes(saved, "menu", [&](BinaryIArchive& ar) { bar.LoadState(ar); }));
        // The load's one line; an unknown name also has the registry's own line before it.
        EXPECT_EQ(mLog.size(), c.callback != nullptr ? 2u : 1u);
        // Guards the call to back() below, which needs at least one line.
        ASSERT_FALSE(mLog.empty());
        EXPECT_NE(mLog.back().find(c.logged), std::string::npos) << mLog.back();
        EXPECT_EQ(bar.GetMode(), 1);
        EXPECT_FLOAT_EQ(TMenuWidget::GetHintRecharge(), 7.0f);
        EXPECT_FALSE(bar.GetDeferredCallback());
    }
}

} // namespace
} // namespace Lume::Testing
