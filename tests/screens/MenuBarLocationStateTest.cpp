// The real bar inside a saved location: saved with the test location, read
// back into a fresh one, its mode and the shared hint recharge restored, and
// the location's own pointer to it joined to the new bar.
#include "MenuBarTestSupport.h"

#include "objects/Inventory.h"
#include "registry/Binders.h"
#include "registry/SavedState.h"
#include "registry/StoredPointers.h"

#include <cstdint>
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
