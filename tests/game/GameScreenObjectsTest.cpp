// The hidden-object lists of a game screen: registered once, advanced every
// pass and told of every mouse release while they live; saved under their own
// name, coming back as one object through every shared and weak pointer.
#include "objects/HiddenObjectsList.h"

#include "game/TestScreen.h"
#include "registry/BinaryArchive.h"
#include "registry/SavedState.h"

#include <boost/serialization/shared_ptr.hpp>
#include <boost/serialization/weak_ptr.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Lume::Testing {
namespace {

TEST(GameScreenObjects, AHiddenObjectsListRoundTripsAsOneObjectThroughItsSharedAndWeakPointers)
{
    // Held through a base class pointer, so the archive has to record the real class to be able to
    // build it again on loading.
    const std::shared_ptr<TClipContent> content = std::make_shared<HiddenObjectsList>();
    const std::weak_ptr<HiddenObjectsList> weak = std::static_pointer_cast<HiddenObjectsList>(content);
    std::vector<std::uint8_t> bytes;
    // Both pointers go into one archive, which lets the object be tracked and written once instead
    // of once per pointer.
    ASSERT_TRUE(SaveToBytes(bytes, "list", [&](BinaryOArchive& ar) { ar << content << weak; }));
    const std::string key = "HiddenObjectsList";
    // The class is found by its plain name in the saved bytes, so renaming that key would break
    // existing saves.
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), key.begin(), key.end()), bytes.end());

    std::shared_ptr<TClipContent> loadedContent;
    std::weak_ptr<HiddenObjectsList> loadedWeak;
    // The reads follow the order of the writes: first the shared pointer, which owns the loaded
    // object, then the weak one.
    ASSERT_TRUE(LoadFromBytes(bytes, "list.sav", [&](BinaryIArchive& ar) {
        ar >> loadedContent;
        LoadWeakPtr(ar, loadedWeak);
    }));
    const auto loaded = std::dynamic_pointer_cast<HiddenObjectsList>(loadedContent);
    ASSERT_NE(loaded, nullptr);
    // Equal addresses prove that no second copy was made for the weak pointer.
    EXPECT_EQ(loadedWeak.lock(), loaded);
}

// Counts what its screen tells it.
class CountingList : public HiddenObjectsList {
public:
    // Neither override calls the base class, so the counters change only when the screen calls in.
    void Update() override { ++mUpdates; }
    void OnMouseUp() override { ++mMouseUps; }

    int mUpdates = 0;
    int mMouseUps = 0;
};

TEST_F(GameScreenTest, LiveListsAreAdvancedEveryPassAndHearEveryMouseRelease)
{
    const std::shared_ptr<TestScreen> screen = PushTestScreen();
    mApp.Step(50);
    const auto kept = std::make_shared<CountingList>();
    auto dropped = std::make_shared<CountingList>();
    screen->RegisterHiddenObjectsList(kept);
    // Registered twice on purpose: a duplicate entry would also show as 6 updates instead of 3
    // after the three steps below.
    screen->RegisterHiddenObjectsList(kept);
    screen->RegisterHiddenObjectsList(dropped);
    EXPECT_EQ(screen->GetHiddenObjectsLists().size(), 2u) << "a list registers once";

    mApp.Step(3);
    mApp.Click(300, 300);
    EXPECT_EQ(kept->mUpdates, 3);
    EXPECT_EQ(kept->mMouseUps, 1);
    EXPECT_EQ(dropped->mUpdates, 3);
    EXPECT_EQ(dropped->mMouseUps, 1);

    // This was the test's only owning pointer. The screen must not keep the list alive itself, and
    // has to cope with an entry that has expired.
    dropped.reset();
    mApp.Step(2);
    mApp.Click(300, 300);
    EXPECT_EQ(kept->mUpdates, 5) << "a list that is gone is skipped";
    EXPECT_EQ(kept->mMouseUps, 2);

    // Here kept is still alive, so its counters standing at 5 and 2 come from the reset and not
    // from an expired pointer.
    screen->Reset();
    mApp.Step();
    mApp.Click(300, 300);
    EXPECT_EQ(kept->mUpdates, 5) << "a reset drops the lists";
    EXPECT_EQ(kept->mMouseUps, 2);
}

} // namespace
} // namespace Lume::Testing
