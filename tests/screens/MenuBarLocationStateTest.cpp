// The real bar inside a saved location: saved with the test location, read
// back into a fresh one, its mode and the shared hint recharge restored, and
// the location's own pointer to it joined to the new bar.
#include "MenuBarTestSupport.h"

#include "game/Hint.h"
#include "objects/ActiveObject.h"
#include "objects/Inventory.h"
#include "registry/Binders.h"
#include "registry/SavedState.h"
#include "registry/StoredPointers.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace Lume::Testing {
namespace {

class MenuBarLocationStateTest : public MenuBarTest {
protected:
    MenuBarLocationStateTest() { mSavedMembers = true; }
};

TEST_F(MenuBarLocationStateTest, TheBarsModeAndRechargeComeBackWithTheLocation)
{
    std::vector<std::uint8_t> saved;
    {
        const std::shared_ptr<TestLocation> location = PushPlainLocation();
        Bar(*location).SetMode(1);
        TMenuWidget::SetHintRecharge(20.0f);
        ASSERT_TRUE(location->SaveStateToBytes(saved));
        DropLocation();
    }
    TMenuWidget::SetHintRecharge(0.0f);
    const std::shared_ptr<TestLocation> fresh = PushPlainLocation();
    const std::shared_ptr<TMenuIntereface> oldBar = fresh->GetMenu();
    ASSERT_TRUE(LoadFromBytes(saved, "Tester.locsave", [&](BinaryIArchive& ar) { fresh->LoadState(ar); }));
    EXPECT_NE(fresh->GetMenu(), oldBar) << "a new bar reads the state";
    EXPECT_EQ(Bar(*fresh).GetMode(), 1);
    EXPECT_FLOAT_EQ(TMenuWidget::GetHintRecharge(), 20.0f);
    EXPECT_EQ(fresh->mBar, fresh->GetMenu());
    EXPECT_EQ(GetPendingFixupCount(), 0);
    std::vector<std::uint8_t> resaved;
    ASSERT_TRUE(fresh->SaveStateToBytes(resaved));
    EXPECT_EQ(resaved, saved);
}

// A load that lands while the bar's mode change is still running frees that
// bar: the steps it queued on the location must go with it.
TEST_F(MenuBarLocationStateTest, ALoadDuringAModeChangeDropsTheOldBarsSteps)
{
    const std::shared_ptr<TestLocation> location = PushPlainLocation();
    std::vector<std::uint8_t> saved;
    ASSERT_TRUE(location->SaveStateToBytes(saved));
    int done = 0;
    Bar(*location).ChangeMode(1, [&] { ++done; });
    mApp.Step(10);
    ASSERT_TRUE(LoadFromBytes(saved, "Tester.locsave", [&](BinaryIArchive& ar) { location->LoadState(ar); }));
    mApp.Step(300);
    EXPECT_EQ(done, 0) << "the freed bar's finish never runs";
    EXPECT_EQ(Bar(*location).GetMode(), 0);
}

// A save taken while the bar turns holds what the turn's end gives back (the
// inventory after a game, say): the loaded location's new bar gives it.
TEST_F(MenuBarLocationStateTest, ASaveDuringAModeChangeGivesItsEndToTheLoadedLocation)
{
    std::vector<std::uint8_t> saved;
    {
        const std::shared_ptr<TestLocation> location = PushPlainLocation();
        ASSERT_TRUE(location->GetInventory());
        location->GetInventory()->mSetActive(false);
        Bar(*location).ChangeMode(1, BindMember(&Inventory::mSetActive, location->GetInventory(), true));
        mApp.Step(10);
        ASSERT_FALSE(location->GetInventory()->IsActive()) << "the turn runs";
        ASSERT_TRUE(location->SaveStateToBytes(saved));
        DropLocation();
    }
    const std::shared_ptr<TestLocation> fresh = PushPlainLocation();
    ASSERT_TRUE(LoadFromBytes(saved, "Tester.locsave", [&](BinaryIArchive& ar) { fresh->LoadState(ar); }));
    ASSERT_TRUE(fresh->GetInventory());
    EXPECT_FALSE(fresh->GetInventory()->IsActive());
    EXPECT_EQ(GetPendingFixupCount(), 0);
    mApp.Step(300);
    EXPECT_TRUE(fresh->GetInventory()->IsActive()) << "the turn's end given after the load";
    EXPECT_EQ(Bar(*fresh).GetMode(), 1);
}

// A location continued from a save gets a new bar. What the old bar put into
// the window and into the location (buttons, catchers, settings dialog) goes
// with it, and nothing reaches the old bar any more: neither the pointer over
// the bar, with the new bar's buttons free or locked by a tutorial (they then
// take no pointer, as in the camp's first steps), nor the old dialog's close.
// Whether the old bar is gone or something still holds it.
TEST_F(MenuBarLocationStateTest, AfterALoadThePointerAndTheOldCallbacksReachOnlyTheNewBar)
{
    std::vector<std::shared_ptr<Widget>> dialogs;
    std::vector<ScreenMakers::Callback> dialogCloses;
    SetSettingsDialogMaker([&](ScreenMakers::Callback onClose) {
        dialogCloses.push_back(std::move(onClose));
        dialogs.push_back(std::make_shared<Widget>());
        return dialogs.back();
    });
    const struct {
        const char* name;
        bool oldBarHeld;
        bool tutorialLocksBar;
    } cases[] = {
        {"old bar gone, new bar locked by a tutorial", false, true},
        {"old bar gone, new bar free", false, false},
        {"old bar held, new bar locked by a tutorial", true, true},
        {"old bar held, new bar free", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mApp.Move(500, 300);
        const std::shared_ptr<TestLocation> location = PushPlainLocation();
        std::vector<std::uint8_t> saved;
        ASSERT_TRUE(location->SaveStateToBytes(saved));
        const TMenuWidget* const oldBar = &Bar(*location);
        const std::shared_ptr<TMenuIntereface> held = c.oldBarHeld ? location->GetMenu() : nullptr;
        // The notebook, hint, question, trophies and pause-menu buttons; all
        // but the hint show a tooltip.
        std::vector<std::pair<float, float>> spots;
        for (const TMenuWidget::ButtonRef& button :
             {oldBar->GetNoteButton(), oldBar->GetHintButton(), oldBar->GetQuestionButton(),
              oldBar->GetTrophiesButton(), oldBar->GetPauseMenuButton()})
            spots.emplace_back(button->mX + float(button->mWidth) / 2.0f,
                               button->mY + float(button->mHeight) / 2.0f);
        const ScreenMakers::Callback oldDialogClose = dialogCloses.back();

        ASSERT_EQ(location->LoadStateFromBytes(saved, "Tester.locsave"),
                  TakeUseGamesBase::LoadResult::Loaded);
        mApp.Step(60);
        TMenuWidget& bar = Bar(*location);
        ASSERT_NE(&bar, oldBar);

        // Out of the window and out of the location: every dialog but the new
        // bar's, and the widgets of an old bar still there to name them.
        const std::vector<Widget*>& tracked = location->mTrackedWidgets;
        const auto& overlays = location->GetOverlayButtons();
        const auto expectGone = [&](const Widget* widget) {
            EXPECT_EQ(OrderOf(widget), -1) << "an old bar's widget in the window";
            EXPECT_EQ(std::count(tracked.begin(), tracked.end(), widget), 0) << "an old bar's widget tracked";
            EXPECT_TRUE(std::none_of(overlays.begin(), overlays.end(), [&](const auto& button) {
                return button.get() == widget;
            })) << "an old bar's button kept by the location";
        };
        ASSERT_EQ(bar.GetSettingsDialog(), dialogs.back());
        for (std::size_t i = 0; i + 1 < dialogs.size(); ++i)
            expectGone(dialogs[i].get());
        int oldShows = 0;
        if (held) {
            for (const TMenuWidget::ButtonRef& button : oldBar->GetButtons())
                expectGone(button.get());
            for (const TMenuWidget::ButtonRef& catcher :
                 {oldBar->GetCatcherA(), oldBar->GetCatcherB(), oldBar->GetCatcherC()})
                expectGone(catcher.get());
            oldShows = oldBar->GetTooltip()->GetShowCount();
        }

        if (c.tutorialLocksBar)
            location->PointTutorialArrowAtObject(location->Object(location->First(), "Door").get(), nullptr,
                                                 0);
        ASSERT_EQ(bar.AreButtonsLocked(), c.tutorialLocksBar);
        const int newShows = bar.GetTooltip()->GetShowCount();
        for (const auto& [x, y] : spots) {
            mApp.Move(int(x), int(y));
            mApp.Step(1);
        }
        ClickAt(spots.back().first, spots.back().second);
        EXPECT_EQ(bar.GetTooltip()->GetShowCount(), newShows + (c.tutorialLocksBar ? 0 : 4));
        EXPECT_EQ(bar.IsMenuOpen(), !c.tutorialLocksBar);
        if (held) {
            EXPECT_EQ(oldBar->GetTooltip()->GetShowCount(), oldShows) << "the old bar answered the pointer";
            EXPECT_FALSE(oldBar->IsMenuOpen()) << "the old bar opened its menu";
        }

        // The old dialog's close reaches no bar: the new bar's menu stays as it is.
        oldDialogClose();
        EXPECT_EQ(bar.IsMenuOpen(), !c.tutorialLocksBar);
        DropLocation();
        dialogs.clear();
        dialogCloses.clear();
    }
}

TEST_F(MenuBarLocationStateTest, AFailedLoadLeavesTheSharedRechargeAndALoadedOneRestoresIt)
{
    std::vector<std::uint8_t> saved;
    {
        const std::shared_ptr<TestLocation> location = PushPlainLocation();
        Bar(*location).SetMode(1);
        TMenuWidget::SetHintRecharge(20.0f);
        ASSERT_TRUE(location->SaveStateToBytes(saved));
        DropLocation();
    }
    const std::shared_ptr<TestLocation> fresh = PushPlainLocation();
    TMenuWidget::SetHintRecharge(33.0f);
    // Cut inside the bar's own state, which the trial read has started on.
    const std::vector<std::uint8_t> cut(saved.begin(), saved.end() - 1);
    EXPECT_EQ(fresh->LoadStateFromBytes(cut, "Tester.locsave"), TakeUseGamesBase::LoadResult::Failed);
    EXPECT_FLOAT_EQ(TMenuWidget::GetHintRecharge(), 33.0f);
    EXPECT_EQ(fresh->mStatesLoaded, 0);
    EXPECT_EQ(fresh->LoadStateFromBytes(saved, "Tester.locsave"), TakeUseGamesBase::LoadResult::Loaded);
    EXPECT_FLOAT_EQ(TMenuWidget::GetHintRecharge(), 20.0f);
    EXPECT_EQ(Bar(*fresh).GetMode(), 1);
    EXPECT_EQ(fresh->mBar, fresh->GetMenu());
}

} // namespace
} // namespace Lume::Testing
