// The process-wide object table: which entry a new object takes, the names
// of unnamed objects, a full table, handles and delegates that outlive their
// object, the name search, and releasing an entry.
#include "objects/TestObjectScreen.h"

#include "objects/BaseObject.h"
#include "widgets/ButtonEx.h"
#include "widgets/WidgetManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace Lume::Testing {
namespace {

// Counts the drawing that reaches it.
class TableObject : public BaseObject {
public:
    // By default the object is unnamed and has no scene. The clip path goes to the base as null,
    // and the Door case below expects it to read back as _root.
    explicit TableObject(const char* name = nullptr, const std::shared_ptr<Scene>& scene = nullptr)
        : BaseObject(name, nullptr, scene)
    {
    }
    std::shared_ptr<TClipContent> Clone() const override { return nullptr; }
    void DrawObject(Graphics*) override { ++mDrawn; }
    int mDrawn = 0;
};

using TableObjects = std::vector<std::unique_ptr<TableObject>>;

// On an empty table the objects fill the entries in order, so objects[i] sits in entry i. Each
// object is held by its own pointer because the table keeps raw addresses, which must not change
// when the vector grows.
TableObjects MakeTableObjects(int count, const char* name = nullptr)
{
    TableObjects objects;
    for (int i = 0; i < count; ++i)
        objects.push_back(std::make_unique<TableObject>(name));
    return objects;
}

TEST_F(ObjectScreenTest, NewObjectsTakeTheLowestFreeEntryAndUnnamedOnesAreNamedAfterIt)
{
    TableObjects objects = MakeTableObjects(5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(objects[i]->GetIndex(), i);
        EXPECT_EQ(ClicableMap[i], objects[i].get());
    }
    EXPECT_EQ(objects[0]->GetName(), "BaseObject00");
    EXPECT_EQ(objects[4]->GetName(), "BaseObject04");

    // Entry 4 is still taken, so this leaves a hole at 3. The next object must fill the hole and
    // not go to 5.
    objects[3].reset();
    EXPECT_EQ(ClicableMap[3], nullptr);
    objects[3] = std::make_unique<TableObject>();
    EXPECT_EQ(objects[3]->GetIndex(), 3);
    EXPECT_EQ(objects[3]->GetName(), "BaseObject03");
    // With 0 to 4 occupied again, the lowest free entry is 5. A given name is kept as it is,
    // without a number.
    const TableObject named("Door");
    EXPECT_EQ(named.GetIndex(), 5);
    EXPECT_EQ(named.GetName(), "Door");
    EXPECT_EQ(named.GetClipPath(), "_root");
}

TEST_F(ObjectScreenTest, TheObjectBeyondAFullTableHasNoEntryAndTheNameOfIndexMinusOne)
{
    TableObjects objects = MakeTableObjects(kClicableMapSize);
    // A copy and not a reference, so that a write to any entry by the extra object shows up in the
    // comparisons.
    const std::array<BaseObject*, kClicableMapSize> full = ClicableMap;
    {
        const TableObject extra;
        EXPECT_EQ(extra.GetIndex(), -1);
        EXPECT_EQ(extra.GetName(), "BaseObject-1");
        EXPECT_EQ(ClicableMap, full);
    }
    // Its destruction clears nobody's entry.
    EXPECT_EQ(ClicableMap, full);
    EXPECT_EQ(BaseObject::FromIndex(127), objects[127].get());
    // The last valid index is 127. Both 128 and -1, which turns into the largest unsigned value,
    // must answer null instead of reading outside the table.
    EXPECT_EQ(BaseObject::FromIndex(128), nullptr);
    EXPECT_EQ(BaseObject::FromIndex(static_cast<unsigned>(-1)), nullptr);
}

TEST_F(ObjectScreenTest, AHandleOrDelegateOfADestroyedObjectDesignatesNothingUntilTheIndexIsTakenAgain)
{
    auto first = std::make_unique<TableObject>();
    first->SetOwnerDrawn(false);
    // The handle and the delegate are built from the index alone, so neither keeps the object
    // alive nor notices which object holds the entry.
    const BaseObjectRef handle(first->GetIndex());
    BaseObject::BaseRenderDelegate delegate(first->GetIndex());
    EXPECT_TRUE(handle.IsValid());
    EXPECT_EQ(handle.Get(), first.get());
    delegate.Draw(nullptr, LumeTransform2D());
    EXPECT_EQ(first->mDrawn, 1);

    first.reset();
    EXPECT_FALSE(handle.IsValid());
    EXPECT_EQ(handle.Get(), nullptr);
    // The entry is empty now. The call has to return without touching the freed object, so there
    // is no count left to check.
    delegate.Draw(nullptr, LumeTransform2D());

    // Takes the lowest free entry, 0, which is the index the old handle and delegate still carry.
    // They now reach this object, so a stored handle is no proof of identity.
    TableObject second;
    second.SetOwnerDrawn(false);
    EXPECT_TRUE(handle.IsValid());
    EXPECT_EQ(handle.Get(), &second);
    delegate.Draw(nullptr, LumeTransform2D());
    EXPECT_EQ(second.mDrawn, 1);
    EXPECT_FALSE(BaseObjectRef().IsValid());
    EXPECT_EQ(BaseObjectRef(4), BaseObjectRef(4));
    EXPECT_FALSE(BaseObjectRef(4) == BaseObjectRef(5));
}

TEST_F(ObjectScreenTest, TheNameSearchScansAfterTheGivenIndexAndEndsAfterTheLastEntry)
{
    // Entries 0 .. 127: "X" at 10, 40 and 127, "Y" at 126, the rest unnamed.
    TableObjects objects;
    // The table starts empty, so the loop counter is also the entry each object gets.
    for (int i = 0; i < kClicableMapSize; ++i)
        objects.push_back(std::make_unique<TableObject>(i == 10 || i == 40 || i == 127 ? "X" : i == 126 ? "Y" : nullptr));
    struct Case {
        int after;
        const char* name;
        int found;
    };
    // The search starts at the entry after the given one: from 10 it passes over the X at 10 and
    // finds 40, and from 127 nothing is left. A start below -1 acts like -1. Names compare
    // case-sensitively, and an empty name matches no unnamed object, since those carry generated
    // names.
    const Case cases[] = {
        {-5, "X", 10}, {-1, "X", 10}, {10, "X", 40}, {40, "X", 127}, {126, "X", 127},
        {127, "X", -1}, {500, "X", -1}, {125, "Y", 126}, {126, "Y", -1}, {-1, "x", -1},
        {-1, "", -1},
    };
    for (const Case& c : cases) {
        // Starting from 77 shows that the handle's own index plays no part in the search, and that
        // a failed search overwrites it with -1.
        BaseObjectRef ref(77);
        EXPECT_EQ(ref.FindNextByName(c.after, c.name).GetIndex(), c.found) << c.after << " " << c.name;
    }
    EXPECT_EQ(BaseObjectRef().FindByName("X").GetIndex(), 10);
    EXPECT_EQ(BaseObjectRef().FindNextByName(0, nullptr).GetIndex(), -1);

    // A walk over the X objects that skips the one at 127 ends.
    std::vector<int> visited;
    BaseObjectRef ref;
    int steps = 0;
    // The handle moves through 10, 40, 127 and then -1, which ends the loop after three steps. The
    // continue for 127 still runs the advance, and the limit of 10 steps stops a search that would
    // never end.
    for (ref.FindByName("X"); ref.IsValid() && steps < 10; ref.FindNextByName(ref.GetIndex(), "X"), ++steps) {
        if (ref.GetIndex() == 127)
            continue;
        visited.push_back(ref.GetIndex());
    }
    EXPECT_EQ(visited, (std::vector<int>{10, 40}));
    EXPECT_EQ(steps, 3);
}

TEST_F(ObjectScreenTest, AReleasedEntryCanBeTakenAndTheReleasedObjectNoLongerClearsIt)
{
    const std::shared_ptr<TestObjectScreen> screen = PushObjectScreen();
    auto released = std::make_unique<TableObject>("Old", mScene);
    released->SetOwner(screen.get());
    ASSERT_TRUE(released->CreateButton(20, 20));
    // Kept for the lookups below, because GetButton answers null once the entry is released.
    Widget* oldButton = released->GetButton().get();
    EXPECT_TRUE(mApp.mpWidgetManager->HasWidget(oldButton));

    released->ReleaseTableEntry();
    EXPECT_EQ(ClicableMap[0], nullptr);
    EXPECT_EQ(released->GetIndex(), -1);
    EXPECT_EQ(released->GetButton(), nullptr);
    EXPECT_FALSE(mApp.mpWidgetManager->HasWidget(oldButton));
    EXPECT_TRUE(screen->mTrackedWidgets.empty());

    TableObject successor("New", mScene);
    EXPECT_EQ(successor.GetIndex(), 0);
    // The released object has index -1, so its destructor must leave entry 0 to the successor that
    // now holds it.
    released.reset();
    EXPECT_EQ(ClicableMap[0], &successor);
}

} // namespace
} // namespace Lume::Testing
