// The game-object records: a round trip of every kind of object with their
// links and handlers, unregistered handlers, and damaged records, which must
// fail the load cleanly whatever byte they break.
#include "ObjectArchiveFixture.h"
#include "objects/ActiveObject.h"
#include "objects/Inventory.h"
#include "objects/Item.h"
#include "objects/ItemContainer.h"
#include "objects/ItemSlot.h"
#include "objects/ObjectsContainer.h"
#include "registry/BoundCalls.h"
#include "registry/SavedState.h"
#include "registry/StoredPointers.h"
#include "support/CapturedLog.h"
#include "scene/ImageExRenderable.h"
#include "scene/ParticleSystem.h"
#include "scene/TransformTree.h"

#include <boost/serialization/shared_ptr.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

namespace ObjectGolden = ObjectArchiveGolden;
using Lume::BinaryIArchive;
using Lume::BinaryOArchive;
using Lume::Testing::CapturedLog;
using ObjectArchiveBytes = std::vector<std::uint8_t>;

// What the object table holds, entry by entry.
std::array<BaseObject*, 128> ArchiveTableSnapshot()
{
    std::array<BaseObject*, 128> entries{};
    for (unsigned i = 0; i < entries.size(); ++i)
        entries[i] = BaseObject::FromIndex(i);
    return entries;
}

const ItemContainer* AsContainer(const std::shared_ptr<Inventory>& inventory)
{
    return inventory.get();
}

const ItemContainer* AsContainer(const std::shared_ptr<ItemSlot>& slot)
{
    return slot.get();
}

class ObjectArchivesTest : public ::testing::Test {
protected:
    ObjectArchivesTest()
    {
        // A live object that every load must leave alone: it holds entry 0, so
        // the fixture's objects were saved with the entries after it.
        mSentinel = ActiveObject::Create("Sentinel", "_root", nullptr);
        mSentinel->msClickSound = "SND_SENTINEL";
        gActiveObjectSavedFlag = 1;
        {
            const ObjectGolden::Fixture live(&mEnvironment, mCounter);
            EXPECT_TRUE(Lume::SaveToBytes(mGolden, "objects.sav", [&](BinaryOArchive& ar) { live.Save(ar); }));
        }
        mTableBefore = ArchiveTableSnapshot();
    }
    ~ObjectArchivesTest() override { Lume::ClearPendingFixups(); }

    // Loads bytes into a fresh fixture; true when the load succeeded.
    bool Load(const ObjectArchiveBytes& bytes, ObjectGolden::Fixture& into)
    {
        return Lume::LoadFromBytes(bytes, "objects.sav", [&](BinaryIArchive& ar) { into.Load(ar); });
    }

    // A failed load: nothing of it stays in the table, the live object is as it was.
    void ExpectCleanFailure(const ObjectArchiveBytes& bytes, const std::string& what)
    {
        {
            ObjectGolden::Fixture loaded;
            EXPECT_FALSE(Load(bytes, loaded)) << what;
        }
        EXPECT_EQ(ArchiveTableSnapshot(), mTableBefore) << what;
        EXPECT_EQ(BaseObject::FromIndex(0), mSentinel.get()) << what;
        EXPECT_EQ(mSentinel->msClickSound, "SND_SENTINEL") << what;
        EXPECT_EQ(Lume::GetPendingFixupCount(), 0) << what;
    }

    // Every 4-byte position of the golden archive that holds the value is
    // tried with the replacement; answers the log lines of the loads whose
    // log names the field (there must be one: the field was found).
    template <typename T>
    std::vector<std::string> BreakField(T value, T replacement, const std::string& field)
    {
        std::vector<std::string> named;
        for (std::size_t at = 0; at + sizeof(T) <= mGolden.size(); ++at) {
            if (std::memcmp(mGolden.data() + at, &value, sizeof(T)) != 0)
                continue;
            ObjectArchiveBytes broken = mGolden;
            std::memcpy(broken.data() + at, &replacement, sizeof(T));
            CapturedLog log;
            {
                ObjectGolden::Fixture loaded;
                if (Load(broken, loaded))
                    continue;
            }
            EXPECT_EQ(ArchiveTableSnapshot(), mTableBefore) << field << " at " << at;
            if (log.Text().find(field) != std::string::npos) {
                EXPECT_EQ(log.Lines().size(), 1u) << log.Text();
                named.push_back(log.Text());
            }
        }
        return named;
    }

    ObjectGolden::Environment mEnvironment;
    std::shared_ptr<ObjectGolden::ClickCounter> mCounter = std::make_shared<ObjectGolden::ClickCounter>();
    std::shared_ptr<ActiveObject> mSentinel;
    ObjectArchiveBytes mGolden;
    std::array<BaseObject*, 128> mTableBefore{};
};

// --- Round trip -------------------------------------------------------------------

TEST_F(ObjectArchivesTest, EveryRecordComesBackWithItsLinks)
{
    ASSERT_FALSE(mGolden.empty());
    gActiveObjectSavedFlag = 0;
    ObjectGolden::Fixture loaded;
    // The test resolves the read's fix-ups after it: its own scope keeps them.
    Lume::PendingFixupsScope fixups;
    ASSERT_TRUE(Load(mGolden, loaded));
    loaded.ResolveHandlers(mCounter);
    Lume::ClearPendingFixups();

    // The process-wide byte came back from the records.
    EXPECT_EQ(gActiveObjectSavedFlag, 1);

    // Container links: stacked and flying items answer the inventory, the
    // slot's item the slot, the lying item nothing.
    ASSERT_TRUE(loaded.inventory && loaded.slot && loaded.lever && loaded.feather && loaded.key);
    ASSERT_EQ(loaded.stones.size(), 2u);
    ASSERT_TRUE(loaded.stick && loaded.shell);
    for (const auto& item : {loaded.stones[0], loaded.stones[1], loaded.stick, loaded.shell})
        EXPECT_EQ(item->GetContainer().get(), AsContainer(loaded.inventory)) << item->GetName();
    EXPECT_EQ(loaded.key->GetContainer().get(), AsContainer(loaded.slot));
    EXPECT_EQ(loaded.feather->GetContainer(), nullptr);

    // The bar: place names, the stack order, the flight.
    EXPECT_EQ(loaded.inventory->GetGroup(0).msName, "Stone");
    EXPECT_EQ(loaded.inventory->GetGroup(1).msName, "Stick");
    EXPECT_EQ(loaded.inventory->GetGroup(2).msName, "Shell");
    EXPECT_EQ(loaded.inventory->GetGroup(3).msName, "");
    EXPECT_TRUE(loaded.stones[0]->IsActive());
    EXPECT_FALSE(loaded.stones[1]->IsActive());
    ASSERT_EQ(loaded.inventory->GetIncoming().size(), 1u);
    EXPECT_EQ(loaded.inventory->GetIncoming()[0].miGroup, 2);
    const Lume::LumeVector2 place2 = loaded.inventory->PlaceCentre(2);
    EXPECT_EQ(loaded.inventory->GetPosition(), Lume::LumeVector2(ObjectGolden::kBarX, ObjectGolden::kBarY));
    EXPECT_FLOAT_EQ(loaded.shell->GetTransform()->GetWorldPosition().x, place2.x - 270.0f);
    EXPECT_FALSE(loaded.shell->IsEnabled());
    EXPECT_EQ(loaded.shell->GetState(), 1);
    // Items in the bar draw unfiltered; the slot's item keeps its filtering.
    EXPECT_FALSE(loaded.shell->mCurrentImage->mbFiltering);
    EXPECT_FALSE(loaded.stick->mCurrentImage->mbFiltering);
    EXPECT_EQ(loaded.key->GetState(), 3);
    EXPECT_EQ(loaded.feather->GetState(), 0);

    // The stick's own record: hit masks, sounds, scale, colour, particle, animation.
    Lume::Image* mask = mEnvironment.GetImage(ObjectGolden::kMaskImageId);
    EXPECT_EQ(loaded.stick->mHitMasks, (std::array<Lume::Image*, 4>{mask, nullptr, nullptr, mask}));
    EXPECT_EQ(loaded.stick->msPickSound, "SND_ARCHIVE_PICK");
    EXPECT_EQ(loaded.stick->msDropSound, "SND_ARCHIVE_DROP");
    EXPECT_EQ(loaded.stick->msGatherSound, "SND_ARCHIVE_GATHER");
    EXPECT_EQ(loaded.stick->msType, "wood");
    EXPECT_EQ(loaded.stick->mfScale, 1.5f);
    EXPECT_EQ(loaded.stick->mfScale2, 0.5f);
    EXPECT_EQ(loaded.stick->mColor, Lume::Color(10, 20, 30, 40));
    ASSERT_TRUE(loaded.stick->mExtraParticle);
    EXPECT_EQ(loaded.stick->mExtraParticle->GetResourceName(), ObjectGolden::kParticleId);
    EXPECT_TRUE(loaded.stick->mUseAnimation);
    EXPECT_EQ(loaded.stick->mIconImage->GetImage(), mEnvironment.GetImage(ObjectGolden::kIconImageId));
    EXPECT_EQ(loaded.stick->mCurrentImage, loaded.stick->mIconImage);

    // The slot and its conditions, shared with the top-level ones.
    EXPECT_EQ(loaded.slot->mAcceptCondition.get(), static_cast<ItemCondition*>(loaded.nameCondition.get()));
    EXPECT_EQ(loaded.slot->mSuccessCondition.get(), static_cast<ItemCondition*>(loaded.typeCondition.get()));
    EXPECT_EQ(loaded.nameCondition->msValue, "Key");
    EXPECT_EQ(loaded.typeCondition->msValue, "tool");
    EXPECT_TRUE(loaded.slot->mbSnapItem);
    EXPECT_EQ(loaded.slot->mItemShift, Lume::LumeVector2(3.0f, -2.0f));
    EXPECT_TRUE(loaded.slot->mbSuccess);

    // Every object holds the table entry it was saved with.
    for (const auto& object : loaded.container->GetObjects())
        EXPECT_EQ(BaseObject::FromIndex(static_cast<unsigned>(object->GetIndex())), object.get());
    EXPECT_EQ(loaded.container->GetObjects().back(), loaded.feather);

    // The click handler calls the live location's member; the inventory's
    // switch, bound to true, turns the loaded bar on again.
    EXPECT_EQ(loaded.lever->msClickSound, "SND_ARCHIVE_LEVER");
    ASSERT_TRUE(loaded.lever->mOnClick);
    loaded.lever->mOnClick(*loaded.lever);
    EXPECT_EQ(mCounter->clicks, 1);
    EXPECT_EQ(mCounter->lastIndex, loaded.lever->GetIndex());
    loaded.inventory->mSetActive(false);
    ASSERT_TRUE(loaded.lever->mOnMouseEnter);
    loaded.lever->mOnMouseEnter();
    EXPECT_TRUE(loaded.inventory->IsActive());
}

TEST_F(ObjectArchivesTest, AnUnregisteredHandlerIsSavedAsNone)
{
    ObjectArchiveBytes withLambda;
    ObjectArchiveBytes withNothing;
    CapturedLog log;
    {
        const auto object = ActiveObject::Create("Lambda", "_root", nullptr);
        object->mOnClick = [](ActiveObject&) {};
        ASSERT_TRUE(Lume::SaveToBytes(withLambda, "lambda.sav", [&](BinaryOArchive& ar) { ar << object; }));
        EXPECT_EQ(log.Lines(), (std::vector<std::string>{"Saving boost::function failed - There is no function info\n"}));
        object->mOnClick = nullptr;
        ASSERT_TRUE(Lume::SaveToBytes(withNothing, "nothing.sav", [&](BinaryOArchive& ar) { ar << object; }));
    }
    // The same bytes as an empty handler: its flag byte 1 and nothing else.
    EXPECT_EQ(withLambda, withNothing);
    std::shared_ptr<ActiveObject> loaded;
    ASSERT_TRUE(Lume::LoadFromBytes(withLambda, "lambda.sav", [&](BinaryIArchive& ar) { ar >> loaded; }));
    Lume::ClearPendingFixups();
    ASSERT_TRUE(loaded);
    EXPECT_FALSE(loaded->mOnClick);
    EXPECT_EQ(loaded->GetName(), "Lambda");
}

// --- Damaged records ----------------------------------------------------------------

TEST_F(ObjectArchivesTest, ABrokenGuardWordFailsTheItemRecord)
{
    ObjectArchiveBytes item;
    {
        const auto stone = Item::Create("Stone", "_root", nullptr, nullptr, nullptr, nullptr, "", "");
        ASSERT_TRUE(Lume::SaveToBytes(item, "item.sav", [&](BinaryOArchive& ar) { ar << stone; }));
    }
    const std::array<std::uint8_t, 4> guard{0x78, 0x56, 0x34, 0x12};
    const auto first = std::search(item.begin(), item.end(), guard.begin(), guard.end());
    ASSERT_NE(first, item.end());
    const std::size_t afterFirst = static_cast<std::size_t>(first - item.begin()) + 4;
    struct Case {
        const char* what;
        ObjectArchiveBytes bytes;
    };
    ObjectArchiveBytes cut(item.begin(), item.begin() + static_cast<long>(afterFirst));
    ObjectArchiveBytes wrong = item;
    wrong[afterFirst - 1] = 0x13;
    for (const Case& c : {Case{"cut after the first guard", cut}, Case{"guard 78 56 34 13", wrong}}) {
        CapturedLog log;
        std::shared_ptr<Item> loaded;
        EXPECT_FALSE(Lume::LoadFromBytes(c.bytes, "item.sav", [&](BinaryIArchive& ar) { ar >> loaded; })) << c.what;
        EXPECT_FALSE(loaded) << c.what;
        ASSERT_EQ(log.Lines().size(), 1u) << c.what << ": " << log.Text();
        EXPECT_EQ(log.Lines()[0].rfind("item.sav: ", 0), 0u) << log.Text();
        EXPECT_EQ(ArchiveTableSnapshot(), mTableBefore) << c.what;
    }
    {
        CapturedLog log;
        std::shared_ptr<Item> loaded;
        EXPECT_FALSE(Lume::LoadFromBytes(wrong, "item.sav", [&](BinaryIArchive& ar) { ar >> loaded; }));
        EXPECT_NE(log.Text().find("bad guard word at byte " + std::to_string(afterFirst - 4)), std::string::npos)
            << log.Text();
    }
}

TEST_F(ObjectArchivesTest, AnUnknownHandlerNameFailsTheLoad)
{
    const std::string name = "ObjectArchiveGolden::ClickCounter::mClicked";
    const std::string unknown = "ObjectArchiveGolden::ClickCounter::mClickeX";
    const auto at = std::search(mGolden.begin(), mGolden.end(), name.begin(), name.end());
    ASSERT_NE(at, mGolden.end());
    ObjectArchiveBytes renamed = mGolden;
    std::copy(unknown.begin(), unknown.end(), renamed.begin() + (at - mGolden.begin()));
    CapturedLog log;
    ExpectCleanFailure(renamed, "unknown name");
    ASSERT_EQ(log.Lines().size(), 2u) << log.Text();
    EXPECT_EQ(log.Lines()[0], "Loading boost::function failed - Can't find function info named '" + unknown + "'\n");
    EXPECT_NE(log.Lines()[1].find("unknown function"), std::string::npos) << log.Lines()[1];
}

TEST_F(ObjectArchivesTest, OutOfRangeFieldsAreRefusedByName)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The fixture's key is in state 3, its shell flies to place 2; the bar has
    // 12 places of 60 px.
    EXPECT_FALSE(BreakField<std::int32_t>(3, 4, "item state 4 outside 0..3").empty());
    EXPECT_FALSE(BreakField<std::int32_t>(3, -1, "item state -1 outside 0..3").empty());
    EXPECT_FALSE(BreakField<std::int32_t>(2, 12, "inventory flight place 12 outside 0..11").empty());
    EXPECT_FALSE(BreakField<std::int32_t>(2, -1, "inventory flight place -1 outside 0..11").empty());
    EXPECT_FALSE(BreakField<std::uint32_t>(12, 11, "inventory place count 11").empty());
    EXPECT_FALSE(BreakField<std::uint32_t>(12, 13, "inventory place count 13").empty());
    for (const float width : {0.0f, -60.0f})
        EXPECT_FALSE(BreakField<float>(60.0f, width, "inventory slot width").empty()) << width;
    // A width that is not a number is refused by the archive itself, as every such float is.
    EXPECT_FALSE(BreakField<float>(60.0f, nan, "not a number (NaN)").empty());
}

TEST_F(ObjectArchivesTest, TruncationAtEveryByteFailsCleanly)
{
    ASSERT_FALSE(mGolden.empty());
    CapturedLog log;
    for (std::size_t length = 0; length < mGolden.size(); ++length) {
        const ObjectArchiveBytes cut(mGolden.begin(), mGolden.begin() + static_cast<long>(length));
        {
            ObjectGolden::Fixture loaded;
            ASSERT_FALSE(Load(cut, loaded)) << length;
        }
        ASSERT_EQ(ArchiveTableSnapshot(), mTableBefore) << length;
        ASSERT_EQ(Lume::GetPendingFixupCount(), 0) << length;
    }
    EXPECT_EQ(BaseObject::FromIndex(0), mSentinel.get());
}

} // namespace
