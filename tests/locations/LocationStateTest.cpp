// A location's own saved fields: the one list, the round trip through the
// profile's state file into a fresh arrival, and the states it refuses.

#include "locations/support/LocationTestSupport.h"

#include "game/ChangeLocationPtr.h"
#include "game/MinigamePointer.h"
#include "locations/LocationPart.h"
#include "objects/Item.h"
#include "objects/ItemSlot.h"
#include "profiles/PlayerProfile.h"
#include "profiles/ProfileFiles.h"
#include "registry/BoundCalls.h"
#include "registry/SavedState.h"
#include "support/CapturedLog.h"
#include "scene/Command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace Lume::Testing {
namespace {

using StateBytes = std::vector<std::uint8_t>;

StateBytes LocationReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return StateBytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void LocationWriteFile(const std::string& path, const StateBytes& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

StateBytes LocationStateOf(TakeUseGamesBase& location)
{
    StateBytes bytes;
    EXPECT_TRUE(location.SaveStateToBytes(bytes));
    return bytes;
}

class LocationStateTest : public LocationTest {
protected:
    LocationStateTest() { UseProfile(); }

    static std::string StatePath() { return ProfilePath("Profile_01", ".locsave"); }

    // Mid-play: the door opened (the pending command queued), the chest's
    // call armed, the key hanging on the hook (the arrow enabled). Null when
    // the key could not be taken into the hand (the failure is reported).
    std::shared_ptr<TLocTest> PlayUntilMidway()
    {
        const std::shared_ptr<TLocTest> location = ArriveTLocTest();
        EXPECT_TRUE(location->mDoor->Click());
        EXPECT_TRUE(location->mChest->Click());
        HoldKey(*location);
        if (HasFatalFailure() || !location->GetHeldItem())
            return nullptr;
        location->GetHeldItem()->MoveTo(450.0f, 250.0f);
        EXPECT_TRUE(location->UseHeldItem());
        EXPECT_FALSE(location->GetHeldItem());
        EXPECT_TRUE(location->mbKeyHung);
        Run(10);
        return location;
    }
};

TEST_F(LocationStateTest, TheRecorderListsTheFieldsInTheirOrder)
{
    TLocTest location;
    const std::vector<LocationFieldRecord> expected = {
        {"mbDoorOpen", "flag"},       {"mbKeyHung", "flag"},    {"mbLampLit", "flag"},
        {"miPendingRuns", "counter"}, {"miCounter", "counter"}, {"mfLampLevel", "number"},
        {"mDoor", "pointer"},         {"mChest", "pointer"},    {"mLamp", "pointer"},
        {"mArrowObject", "pointer"},  {"mKey", "pointer"},      {"mHook", "pointer"},
        {"mArrow", "pointer"},        {"mPointer", "pointer"},  {"mKeyHint", "pointer"},
        {"mArrowHint", "pointer"},    {"mPending", "pointer"},  {"mArmedCall", "call"},
    };
    EXPECT_EQ(location.RecordFields(), expected);
}

TEST_F(LocationStateTest, AStateSavedMidPlayComesBackIntoAFreshArrival)
{
    std::shared_ptr<TLocTest> first = PlayUntilMidway();
    ASSERT_TRUE(first);
    CapturedLog log;
    first->SaveLocation();
    EXPECT_TRUE(std::find(log.Lines().begin(), log.Lines().end(), "Zapisano stan gry!") != log.Lines().end());
    const StateBytes saved = LocationReadFile(StatePath());
    ASSERT_EQ(saved, LocationStateOf(*first));
    first.reset();
    DropLocation();

    // The fresh arrival builds its set-up, then reads the file over it.
    const std::shared_ptr<TLocTest> location = ArriveTLocTest();
    EXPECT_TRUE(location->mbDoorOpen);
    EXPECT_TRUE(location->mbKeyHung);
    ASSERT_TRUE(location->mChest);
    EXPECT_TRUE(location->mChest->IsActive());
    ASSERT_TRUE(location->mHook);
    EXPECT_EQ(location->mKey->GetContainer(), location->mHook->GetSharedContainer());
    EXPECT_EQ(location->mArrow->GetOwner(), location);
    EXPECT_EQ(location->mKeyHint, location->GetHints()[0]);
    // The placeholders read with the scenes hold the live parts again.
    ExpectSharedPartsBound(*location);
    // Read again with no time passing, the state saves the same bytes.
    ASSERT_TRUE(location->LoadLocationState());
    const StateBytes again = LocationStateOf(*location);
    const auto differ = std::mismatch(again.begin(), again.end(), saved.begin(), saved.end());
    EXPECT_TRUE(differ.first == again.end() && differ.second == saved.end())
        << "first difference at byte " << (differ.first - again.begin());

    // The pending command and the armed call run on the live location.
    EXPECT_EQ(location->miPendingRuns, 0);
    Run(int(TLocTest::kPendingDelay * 100.0f));
    EXPECT_EQ(location->miPendingRuns, 1);
    ASSERT_TRUE(location->mArmedCall);
    location->mArmedCall();
    EXPECT_TRUE(location->mbLampLit);
    // So does the arrow's hand-over.
    EXPECT_TRUE(location->mArrowObject->Click());
    EXPECT_EQ(mMade.size(), 1u);
}

// A save taken while a departure waits behind its fade holds the departure's
// steps under registered names: the fresh arrival that reads the state leaves
// the way the saved one would have, its level reported ended.
TEST_F(LocationStateTest, ADepartureSavedMidFadeGoesOnAfterTheLoad)
{
    struct Case {
        const char* kind;
        std::function<void(TLocTest&)> depart;
        std::vector<std::string> screenLog;
        const char* levelEnd;
    };
    const Case cases[] = {
        {"hand-over", [](TLocTest& l) { l.mGoToNextLevelNow(); }, {"change screen TLocTest2", "remove later"},
         "level end 1"},
        {"leave", [](TLocTest& l) { l.Leave(); }, {"pop later"}, "level end 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        std::filesystem::remove(StatePath());
        const int unregistered = GetUnregisteredSaveCount();
        {
            std::shared_ptr<TLocTest> first = ArriveTLocTest();
            c.depart(*first);
            Run(10);
            first->SaveLocation();
            first.reset();
            DropLocation();
        }
        EXPECT_EQ(GetUnregisteredSaveCount(), unregistered) << "a step saved bound to an unregistered callable";
        const std::shared_ptr<TLocTest> loaded = ArriveTLocTest();
        const std::size_t mark = mApp.mScreenLog.size();
        CapturedLog log;
        Run(60);
        std::vector<std::string> screens = ScreenLogFrom(mark);
        screens.resize(std::min(screens.size(), c.screenLog.size()));
        EXPECT_EQ(screens, c.screenLog) << "the whole log: " << ::testing::PrintToString(ScreenLogFrom(mark));
        const bool ended = std::any_of(log.Lines().begin(), log.Lines().end(), [](const std::string& line) {
            return line.rfind("LevelEvent : LevelEnd on 'TLocTest'", 0) == 0;
        });
        EXPECT_TRUE(ended) << "the level end reported";
        // The save rewired the profile's statistics: the listener still hears it.
        const std::vector<std::string> after = ScreenLogFrom(mark);
        EXPECT_EQ(std::count(after.begin(), after.end(), c.levelEnd), 1) << ::testing::PrintToString(after);
        DropLocation();
    }
}

TEST_F(LocationStateTest, ARefusedStateLeavesTheSetUpAndIsMovedAside)
{
    std::shared_ptr<TLocTest> first = PlayUntilMidway();
    ASSERT_TRUE(first);
    const StateBytes lampDark = LocationStateOf(*first);
    first->mbLampLit = true;
    const StateBytes lampLit = LocationStateOf(*first);
    ASSERT_EQ(lampDark.size(), lampLit.size());
    std::size_t flagAt = lampDark.size();
    int differences = 0;
    for (std::size_t at = 0; at < lampDark.size(); ++at) {
        if (lampDark[at] != lampLit[at]) {
            flagAt = at;
            ++differences;
        }
    }
    ASSERT_EQ(differences, 1);
    first.reset();
    DropLocation();

    struct Case {
        const char* name;
        StateBytes bytes;
    };
    StateBytes flagTwo = lampLit;
    flagTwo[flagAt] = 2;
    const Case cases[] = {
        {"truncated", StateBytes(lampLit.begin(), lampLit.begin() + std::ptrdiff_t(lampLit.size() * 2 / 3))},
        {"flag byte 2", flagTwo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(StatePath() + ".bad");
        LocationWriteFile(StatePath(), c.bytes);
        const std::shared_ptr<TLocTest> location = ArriveTLocTest();
        // The set-up's state stands.
        EXPECT_FALSE(location->mbDoorOpen);
        EXPECT_FALSE(location->mbLampLit);
        EXPECT_FALSE(location->mChest->IsActive());
        EXPECT_FALSE(location->mbKeyHung);
        EXPECT_NE(location->mKey->GetContainer(), location->mHook->GetSharedContainer());
        EXPECT_FALSE(location->mArmedCall);
        EXPECT_TRUE(std::filesystem::exists(StatePath() + ".bad"));
        EXPECT_EQ(LocationReadFile(StatePath() + ".bad"), c.bytes);
        EXPECT_FALSE(std::filesystem::exists(StatePath()));
        // And it plays on.
        EXPECT_TRUE(location->mDoor->Click());
        Run(int(TLocTest::kPendingDelay * 100.0f) + 1);
        EXPECT_EQ(location->miPendingRuns, 1);
        DropLocation();
    }
}

// A location that has arrived and not yet read its saved state holds nothing of
// the player's: a save asked of it then (a logout while the loading screen
// stands over it) leaves the file as it was. Once it has read the state, or
// set itself up without one, it saves.
TEST_F(LocationStateTest, ALocationThatHasNotReadItsStateLeavesTheFileAsItWas)
{
    std::shared_ptr<TLocTest> first = PlayUntilMidway();
    ASSERT_TRUE(first);
    first->SaveLocation();
    const StateBytes saved = LocationReadFile(StatePath());
    first.reset();
    DropLocation();

    auto location = std::make_shared<TLocTest>(&mApp);
    location->mWeakSelf = location;
    location->SetImage(mApp.GetImage(kBlackImage));
    mApp.PushScreen(location, false);
    ASSERT_EQ(location->GetSetUpCount(), 0) << "the set-up waits for the next update";
    EXPECT_TRUE(location->IsAwaitingSavedState());
    CapturedLog log;
    location->SaveLocation();
    EXPECT_FALSE(log.Contains("Zapisano stan gry!"));
    EXPECT_EQ(LocationReadFile(StatePath()), saved);

    for (int step = 0; step < 200 && location->IsAwaitingSavedState(); ++step)
        Run(1);
    ASSERT_FALSE(location->IsAwaitingSavedState());
    EXPECT_TRUE(location->mbKeyHung) << "the state read";
    location->mbLampLit = true;
    location->SaveLocation();
    EXPECT_EQ(LocationReadFile(StatePath()), LocationStateOf(*location));
}

// A state written before its location was set up holds the set-up step still
// pending, and the set-up asks for the load: such a file (an older version
// wrote one on a logout during the loading screen) is read once, and the
// location is set up anew, not loaded again and again.
TEST_F(LocationStateTest, AStateWithItsSetUpPendingIsReadOnceNotInALoop)
{
    {
        auto unread = std::make_shared<TLocTest>(&mApp);
        unread->mWeakSelf = unread;
        unread->SetImage(mApp.GetImage(kBlackImage));
        mApp.PushScreen(unread, false);
        ASSERT_EQ(unread->GetSetUpCount(), 0);
        ASSERT_TRUE(unread->SaveLocationState());
        DropLocation();
    }

    CapturedLog log;
    const std::shared_ptr<TLocTest> location = ArriveTLocTest();
    Run(300);
    const auto loads = std::count_if(log.Lines().begin(), log.Lines().end(),
                                     [](const std::string& line) { return line.find("Wczytano stan gry!") != std::string::npos; });
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(location->GetSetUpCount(), 2) << "the arrival's set-up and the one the state held";
    EXPECT_FALSE(location->IsLoadRequested());
    // Set up anew, it plays.
    EXPECT_TRUE(location->mDoor->Click());
    Run(int(TLocTest::kPendingDelay * 100.0f) + 1);
    EXPECT_EQ(location->miPendingRuns, 1);
}

// A part's kind selects which of the location's parts it draws: a kind the
// location has no part for is a damaged file, not a part that draws nothing.
TEST(LocationPartStateTest, AKindOutsideTheFourIsRefused)
{
    constexpr std::int32_t kMarker = 0x5A6B7C1D;
    const auto saved = std::make_shared<LocationPart>(LocationPart::Kind::List, kMarker,
                                                      std::weak_ptr<Lume::TRenderable>());
    StateBytes bytes;
    ASSERT_TRUE(SaveToBytes(bytes, "part", [&](BinaryOArchive& ar) { ar << saved; }));
    const std::uint8_t marker[4] = {0x1D, 0x7C, 0x6B, 0x5A};
    const auto at = std::search(bytes.begin(), bytes.end(), std::begin(marker), std::end(marker));
    ASSERT_NE(at, bytes.end());
    const std::size_t kindAt = std::size_t(at - bytes.begin()) - 4;
    const auto withKind = [&](std::int32_t kind) {
        StateBytes changed = bytes;
        std::memcpy(changed.data() + kindAt, &kind, sizeof kind);
        return changed;
    };
    for (const std::int32_t kind : {0, 1, 2, 3, 4, -1, 0x7FFFFFFF}) {
        SCOPED_TRACE(kind);
        std::shared_ptr<LocationPart> loaded;
        const bool read =
            LoadFromBytes(withKind(kind), "part.sav", [&](BinaryIArchive& ar) { ar >> loaded; });
        EXPECT_EQ(read, kind >= 0 && kind <= 3);
        LocationPart::ForgetLoadedParts();
    }
}

} // namespace
} // namespace Lume::Testing
