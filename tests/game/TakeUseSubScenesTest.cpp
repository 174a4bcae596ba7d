// The take-and-use screen's construction, sub-scenes, start hints, reset and
// requests, played on the test location.
#include "game/TestLocation.h"

#include "clips/Scene.h"
#include "objects/Inventory.h"
#include "objects/Item.h"
#include "objects/ItemSlot.h"
#include "support/CapturedLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace Lume::Testing {
namespace {

// Matches a whole log line exactly, so a message with any extra prefix or suffix does not count.
bool SubScenesLogHas(const CapturedLog& log, const std::string& line)
{
    return std::find(log.Lines().begin(), log.Lines().end(), line) != log.Lines().end();
}

TEST_F(TakeUseTest, TheComboValuesComeFromTheApplicationVariablesAndAMissingOneReadsMinus66)
{
    // Constructed but not pushed, so there is no sub-scene list yet: GetSubGames is null and the
    // index is -1.
    const auto location = std::make_shared<TestLocation>(&mApp);
    EXPECT_EQ(location->GetCombo(), 5);
    EXPECT_EQ(location->GetComboDivider(), 2);
    EXPECT_EQ(location->GetComboPoints(), 10);
    EXPECT_EQ(location->GetCorrectActionPointsValue(), 100);
    EXPECT_EQ(location->GetComboTime(), 0.0f);
    EXPECT_NE(location->GetInventory(), nullptr);
    EXPECT_TRUE(location->IsUseEnabled());
    EXPECT_TRUE(location->IsGlimmerEnabled());
    EXPECT_EQ(location->GetSubGames(), nullptr);
    EXPECT_EQ(location->GetCurrentSubGameIndex(), -1);

    // The variables must be emptied before the second location is built, so that each of its four
    // combo getters falls back to -66.
    mVariables.clear();
    const auto bare = std::make_shared<TestLocation>(&mApp);
    EXPECT_EQ(bare->GetCombo(), -66);
    EXPECT_EQ(bare->GetComboDivider(), -66);
    EXPECT_EQ(bare->GetComboPoints(), -66);
    EXPECT_EQ(bare->GetCorrectActionPointsValue(), -66);
    // Without records, selecting by index does nothing.
    bare->SetCurrentSubGameByIndex(0);
    EXPECT_EQ(bare->GetCurrentSubGame(), nullptr);
}

TEST_F(TakeUseTest, AnIndexAboveFourSelectsTheFirstSubSceneAndANullRecordChangesNothing)
{
    const auto location = PushLocation();
    EXPECT_EQ(location->GetCurrentSubGameIndex(), 0);
    location->SetCurrentSubGameByIndex(1);
    EXPECT_EQ(location->GetCurrentSubGameIndex(), 1);
    EXPECT_EQ(location->GetCurrentScene(), location->Second().mScene.get());
    // unsigned(-1) wraps to 4294967295, so both values lie above four. The second sub-scene is
    // selected again before each try; otherwise a call that did nothing would also leave the first
    // one current and pass.
    for (const unsigned index : {unsigned(-1), 7u}) {
        location->SetCurrentSubGameByIndex(1);
        location->SetCurrentSubGameByIndex(index);
        EXPECT_EQ(location->GetCurrentSubGame(), &location->First()) << index;
    }
    CapturedLog log;
    // Index 3 is within the limit, so it gets no fallback to the first sub-scene. The first is
    // current already from the loop, and the two calls together must leave it so and log exactly
    // two lines.
    location->SetCurrentSubGameByIndex(3);
    location->SetCurrentSubGame(nullptr);
    EXPECT_EQ(location->GetCurrentSubGame(), &location->First());
    EXPECT_EQ(log.Lines().size(), 2u);

    // A record that is not in the list has no index.
    TakeUseGamesBase::sSubGame stray;
    location->SetCurrentSubGame(&stray);
    EXPECT_EQ(location->GetCurrentSubGameIndex(), -1);
    // The stray record is a local declared after the location and is destroyed before it, so the
    // selection goes back to a record that outlives this scope.
    location->SetCurrentSubGame(&location->First());
}

TEST_F(TakeUseTest, SubScenePropertiesAreReadOnceTheSceneIsLoadedAndOnlyOnce)
{
    const auto location = PushLocation();
    TakeUseGamesBase::sSubGame sub;
    sub.mScene->SetOwner(location.get());
    // Selecting a record whose scene is not loaded yet leaves mbPropertiesRead false, so a later
    // read can still fill it in.
    location->SetCurrentSubGame(&sub);
    EXPECT_FALSE(sub.mbPropertiesRead);
    ASSERT_TRUE(sub.mScene->Load(TakeUseScenePath(2)));
    location->ReadSubGameProperties(&sub);
    EXPECT_TRUE(sub.mbPropertiesRead);
    EXPECT_EQ(sub.LocationStartHint, L"The corridor.");
    EXPECT_EQ(sub.MajorHintSnd, "SOUND_TEST_SILENT");
    EXPECT_FALSE(sub.MajorHintHighlight);
    EXPECT_TRUE(sub.mbMajorHintAutoShow);
    EXPECT_FALSE(sub.mbNoWalkSnd);

    sVar changed;
    changed.mValue = L"Changed";
    // The scene variable now differs from the stored hint. A second read has to leave "The
    // corridor." in place, because mbPropertiesRead is already set.
    sub.mScene->SetVariable("LocationStartHint", changed);
    location->ReadSubGameProperties(&sub);
    EXPECT_EQ(sub.LocationStartHint, L"The corridor.");

    // The first sub-scene's highlight point and flag; a scene without a start hint leaves it empty.
    EXPECT_TRUE(location->First().MajorHintHighlight);
    EXPECT_EQ(location->First().HighlightPos.x, 450.0f);
    EXPECT_EQ(location->First().HighlightPos.y, 250.0f);
    TakeUseGamesBase::sSubGame plain;
    // The old text is there to be overwritten: an empty hint afterwards proves that the read ran
    // and cleared it, not that the field was never touched.
    plain.LocationStartHint = L"old";
    ASSERT_TRUE(plain.mScene->Load(TestScreenScenePath()));
    // No explicit ReadSubGameProperties here: with the scene loaded beforehand, selecting the
    // record is enough to read it.
    location->SetCurrentSubGame(&plain);
    EXPECT_TRUE(plain.LocationStartHint.empty());
    location->SetCurrentSubGame(&location->First());
}

TEST_F(TakeUseTest, EnteringBeforeTheMajorHintShowsAndPlaysNothingAndKeepsTheStartHintPending)
{
    const auto location = PushLocation(false);
    location->mSounds.clear();
    location->GoToSubGame(&location->Second());
    // Twenty ticks is longer than the twelve that later suffice for the delayed hint sound, so the
    // silence is not merely a sound still waiting.
    mApp.Step(20);
    EXPECT_TRUE(location->mSounds.empty());
    EXPECT_FALSE(location->IsTutorialBoxVisible());
    EXPECT_FALSE(location->Second().mbStartHintShown);
    // The old sub-scene's objects and slot with its item are hidden, the new one's shown.
    EXPECT_FALSE(location->Object(location->First(), "Door")->IsVisible());
    EXPECT_FALSE(location->Hook()->IsVisible());
    EXPECT_FALSE(location->FindItem("Key")->IsVisible());
    EXPECT_TRUE(location->Object(location->Second(), "Gate")->IsVisible());

    // Once the major hint has been shown, the next entry may show a start hint, and the first
    // sub-scene's is still pending.
    location->ShowMajorHint(false);
    location->GoToSubGame(&location->First());
    EXPECT_TRUE(location->Object(location->First(), "Door")->IsVisible());
    EXPECT_TRUE(location->FindItem("Key")->IsVisible());
    EXPECT_FALSE(location->Object(location->Second(), "Gate")->IsVisible());
    // The pending start hint: shown at once, highlighted, its sound 0.1 s later.
    EXPECT_TRUE(location->IsTutorialBoxVisible());
    EXPECT_EQ(location->PendingHighlight().x, 450.0f);
    EXPECT_EQ(location->PendingHighlight().y, 250.0f);
    EXPECT_TRUE(location->mSounds.empty());
    mApp.Step(12);
    EXPECT_EQ(location->mSounds, std::vector<std::string>{"SOUND_TEST_SILENT"});
}

TEST_F(TakeUseTest, AFirstEntryShowsTheStartHintASecondPlaysTheWalkSoundUnlessSilent)
{
    const auto location = PushLocation();
    location->mSounds.clear();
    location->GoToSubGame(&location->Second());
    EXPECT_TRUE(location->Second().mbStartHintShown);
    EXPECT_TRUE(location->IsTutorialBoxVisible());
    // No highlight is pending for this hint: x is -1, against 450 for the first sub-scene's.
    EXPECT_EQ(location->PendingHighlight().x, -1.0f);
    mApp.Step(12);
    EXPECT_EQ(location->mSounds, std::vector<std::string>{"SOUND_TEST_SILENT"});

    struct Case {
        bool noWalkSound;
        std::vector<std::string> sounds;
    };
    for (const Case& c : {Case{false, {"SND_COMMON_NEXT_LOCATION"}}, Case{true, {}}}) {
        // Marking the hint as shown by hand makes the entry count as a repeat. The walk sound then
        // depends on mbNoWalkSnd of the sub-scene being entered, and it is checked without a tick
        // because it plays at once.
        location->First().mbStartHintShown = true;
        location->First().mbNoWalkSnd = c.noWalkSound;
        location->mSounds.clear();
        location->GoToSubGame(&location->First());
        EXPECT_EQ(location->mSounds, c.sounds) << c.noWalkSound;
        // Leaves the first sub-scene so the next case enters it afresh; any sound this makes is
        // cleared at the start of that case.
        location->GoToSubGame(&location->Second());
    }
    EXPECT_EQ(location->GetCurrentSubGameIndex(), 1);

    // The question button replays the start hint and its sound at once.
    location->CloseTutorialBox();
    location->mSounds.clear();
    // No tick follows, so the sound must come without the 0.1 s delay of a first entry. The box
    // was closed beforehand, so its being visible shows that it was reopened.
    location->OnStepFinished();
    EXPECT_EQ(location->mSounds, std::vector<std::string>{"SOUND_TEST_SILENT"});
    EXPECT_TRUE(location->IsTutorialBoxVisible());
}

TEST_F(TakeUseTest, ResetDropsTheHeldItemAndRequestsAndKeepsTheComboAndTheRecords)
{
    const auto location = PushLocation();
    ASSERT_TRUE(location->TakeItem(location->FindItem("Hammer")));
    // Switched off so that Reset has something to restore; an inventory still active would pass
    // the later check without proof.
    location->GetInventory()->mSetActive(false);
    ASSERT_TRUE(location->TakeItem(location->FindItem("Key")));
    ASSERT_NE(location->GetHeldItem(), nullptr);
    location->MarkHintDone(0);
    // Two indices far apart, so clearing only the start of the hint table would fail the all_of
    // check.
    location->MarkHintDone(4095);
    location->RequestLoadState();
    // No tick runs before Reset, so both requests are still pending when it drops them.
    location->RequestSaveState();
    const int combo = location->GetCombo();
    // The combo started at 5. Having reached 6, it can show that Reset keeps the current value
    // instead of going back to the starting one.
    ASSERT_EQ(combo, 6);

    // The qualified call bypasses virtual dispatch and runs the base class's Reset alone.
    location->TakeUseGamesBase::Reset();
    EXPECT_EQ(location->GetHeldItem(), nullptr);
    EXPECT_TRUE(location->GetInventory()->IsActive());
    EXPECT_FALSE(location->IsLoadRequested());
    EXPECT_FALSE(location->IsSaveStateRequested());
    EXPECT_TRUE(std::all_of(location->GetHintDone().begin(), location->GetHintDone().end(),
                            [](std::uint8_t done) { return done == 0; }));
    // Only the selection is dropped: the list survives and its first entry is still the same
    // record.
    EXPECT_EQ(location->GetCurrentSubGame(), nullptr);
    EXPECT_EQ(location->GetCurrentSubGameIndex(), -1);
    EXPECT_EQ(location->GetCombo(), combo);
    ASSERT_NE(location->GetSubGames(), nullptr);
    EXPECT_EQ((*location->GetSubGames())[0], &location->First());
}

TEST_F(TakeUseTest, BothRequestsInOneTickLoadFirstThenSaveAndAPlainScreenSavesNothing)
{
    const auto location = PushLocation();
    CapturedLog log;
    // Save is requested before load on purpose, so the load message coming first cannot be a
    // result of the request order.
    location->RequestSaveState();
    location->RequestLoadState();
    mApp.Step(1);
    const std::vector<std::string>& lines = log.Lines();
    const auto load = std::find(lines.begin(), lines.end(), "Nie mogę wczytać : brak aktywnego profilu !");
    const auto save = std::find(lines.begin(), lines.end(), "Nie mogę zapisać : brak aktywnego profilu !");
    // Both messages must be found before their positions are compared. A missing save would be
    // end(), and any found load would count as earlier than that.
    ASSERT_NE(load, lines.end());
    ASSERT_NE(save, lines.end());
    EXPECT_LT(load, save);
    // Both requests are cleared even though neither could be carried out without an active
    // profile.
    EXPECT_FALSE(location->IsLoadRequested());
    EXPECT_FALSE(location->IsSaveStateRequested());

    // The test location saves as a location does; the plain screen's save stays empty.
    log.Clear();
    location->SaveLocation();
    EXPECT_TRUE(SubScenesLogHas(log, "Nie mogę zapisać : brak aktywnego profilu !"));
    // With a profile active, a real save would no longer be refused, so an unchanged directory and
    // an empty log show that the base version does nothing.
    ActivateTestProfile();
    log.Clear();
    // Counts entries at every depth. The iterator is single-pass, so each count builds a new one;
    // a file rewritten in place would not change the number.
    const auto before = std::distance(std::filesystem::recursive_directory_iterator(mEnvironment.Path()),
                                      std::filesystem::recursive_directory_iterator());
    location->TakeUseGamesBase::SaveLocation();
    const auto after = std::distance(std::filesystem::recursive_directory_iterator(mEnvironment.Path()),
                                     std::filesystem::recursive_directory_iterator());
    EXPECT_EQ(before, after);
    EXPECT_TRUE(log.Lines().empty());
}

} // namespace
} // namespace Lume::Testing
