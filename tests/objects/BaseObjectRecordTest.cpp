// The saved record of a base object: every field back, the button rebuilt
// for the screen that is current, and damaged records refused without
// touching the object table or the window; the registered name of
// mSetActive and its saved bound calls.
#include "objects/TestObjectScreen.h"

#include "clips/ClipBase.h"
#include "clips/Scene.h"
#include "objects/BaseObject.h"
#include "objects/ObjectArchive.h"
#include "registry/BinaryArchive.h"
#include "registry/BoundCalls.h"
#include "registry/SavedState.h"
#include "registry/StoredPointers.h"
#include "scene/TransformTree.h"
#include "widgets/ButtonEx.h"
#include "widgets/WidgetManager.h"

#include <boost/serialization/base_object.hpp>
#include <boost/serialization/export.hpp>
#include <boost/serialization/shared_ptr.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

// The smallest saved object: its record is the base record alone.
class RecordedBaseObject : public BaseObject {
public:
    // Boost builds an object of this class with the default constructor when it loads one through
    // a pointer, and only then reads the fields into it.
    RecordedBaseObject() = default;
    RecordedBaseObject(const char* name, const std::shared_ptr<Scene>& scene) : BaseObject(name, "_root", scene) {}
    std::shared_ptr<Lume::TClipContent> Clone() const override { return nullptr; }

private:
    // serialize is private, so the library can reach it only through this friend.
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        // Going through base_object, and not a plain cast, also registers the link between the two
        // classes. The archive needs that link to restore this class through a
        // shared_ptr<BaseObject>.
        ar& boost::serialization::base_object<BaseObject>(*this);
    }
};

// The export registers the class by name, so an object saved through a BaseObject pointer is read
// back as a RecordedBaseObject. Tracking makes repeated pointers to one object within an archive
// come back as one object.
BOOST_CLASS_EXPORT(RecordedBaseObject)
BOOST_CLASS_TRACKING(RecordedBaseObject, boost::serialization::track_always)

namespace Lume::Testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Fixture with the save and load round trip, plus a snapshot of what lies outside the record. Save
// and Load must keep the same order, scene and then object, because the archive has no other way
// to tell them apart.
class BaseObjectRecordTest : public ObjectScreenTest {
protected:
    ~BaseObjectRecordTest() override { ClearPendingFixups(); }

    // The object's scene first, as a screen saves its scenes before their objects.
    static Bytes Save(const std::shared_ptr<BaseObject>& object, const std::shared_ptr<Scene>& scene = nullptr)
    {
        Bytes bytes;
        // The check is an EXPECT because an ASSERT returns without a value and cannot be used in a
        // function that returns bytes. After a failed save the caller still gets whatever is in
        // the vector.
        EXPECT_TRUE(SaveToBytes(bytes, "objects", [&](BinaryOArchive& ar) { ar << scene << object; }));
        return bytes;
    }
    // Gives the object only when the whole load succeeded. A test that wants to see the refusal
    // itself passes the flag, which is written on both outcomes.
    std::shared_ptr<BaseObject> Load(const Bytes& bytes, bool* loaded = nullptr)
    {
        std::shared_ptr<BaseObject> object;
        // The scene goes into a member, not a local, since the object hands out its scene only as
        // a weak pointer. With a local the scene could be gone before a test compares it.
        const bool ok =
            LoadFromBytes(bytes, "objects.sav", [&](BinaryIArchive& ar) { ar >> mLoadedScene >> object; });
        // Runs after a good and a refused load alike, so no fixup left by one load is still
        // pending in the next.
        ClearPendingFixups();
        if (loaded != nullptr)
            *loaded = ok;
        // After a refusal the pointer may already hold a half-read object. Returning null drops
        // this reference when the function ends.
        return ok ? object : nullptr;
    }
    std::shared_ptr<Scene> mLoadedScene;
    // Every start of the guard word in the bytes.
    static std::vector<std::size_t> GuardOffsets(const Bytes& bytes)
    {
        const std::uint8_t guard[] = {0x78, 0x56, 0x34, 0x12};
        std::vector<std::size_t> offsets;
        // Each search resumes one byte after the last match, so words at odd offsets are found
        // too. The loop ends when the search returns the end of the bytes.
        for (auto at = bytes.begin(); (at = std::search(at, bytes.end(), guard, guard + 4)) != bytes.end(); ++at)
            offsets.push_back(std::size_t(at - bytes.begin()));
        return offsets;
    }
    // The state a refused load must leave alone.
    struct Outside {
        // Pointers are copied, so the comparison notices an entry that was filled, emptied or
        // given to another object, but not a change inside an object.
        std::array<BaseObject*, kClicableMapSize> table;
        std::size_t managerWidgets;
        std::size_t trackedWidgets;
        // The defaulted comparison covers the table and both widget counts, so a button left over
        // from a refused load shows even when the table is unchanged.
        bool operator==(const Outside&) const = default;
    };
    Outside OutsideState() const
    {
        // The manager must exist, but the screen may be null, in which case its tracked widgets
        // count as zero.
        return {ClicableMap, mApp.mpWidgetManager->mWidgets.size(), mScreen ? mScreen->mTrackedWidgets.size() : 0};
    }
};

TEST_F(BaseObjectRecordTest, EveryFieldComesBackAndTheButtonIsRebuiltForTheCurrentScreen)
{
    const std::shared_ptr<TestObjectScreen> screen = PushObjectScreen();
    // The five fillers hold entries 0 to 4 for the whole test, so the object gets index 5. An
    // index that was lost and left at zero would therefore be noticed.
    std::vector<std::unique_ptr<RecordedBaseObject>> below;
    for (int i = 0; i < 5; ++i)
        below.push_back(std::make_unique<RecordedBaseObject>("Filler", nullptr));
    Image* mask = mApp.GetImage(kButtonImage);
    Image* cells = mApp.GetImage(kCellsImage);
    ASSERT_NE(mask, nullptr);
    ASSERT_NE(cells, nullptr);

    // Two objects: a button of width and height with its own hit mask, and an image button.
    for (const bool imageButton : {false, true}) {
        Bytes bytes;
        // Declared outside the inner scope because the index and the bytes must outlive the object
        // they came from.
        int index = -1;
        {
            auto object = std::make_shared<RecordedBaseObject>("Obj", mScene);
            // The self pointer is weak, so it does not keep the object alive past the scope. The
            // null check on the table entry below depends on that.
            object->SetSelf(object);
            object->SetOwner(screen.get());
            object->SetPosition(250.0f, 150.0f);
            if (imageButton) {
                ASSERT_TRUE(object->CreateButton(cells));
            } else {
                ASSERT_TRUE(object->CreateButton(40, 30));
                // A sized button has no image to take a mask from, so the mask is set separately.
                // The image button gets its mask from the image it was made with.
                object->SetHitMaskImage(mask);
            }
            object->GetButton()->SetOverCursor(13);
            object->SetMessageTime(7);
            object->SetMessageText(L"Drzwi są zamknięte");
            object->SetTooltipText(L"Żółw");
            object->SetTooltipTime(3.5f);
            object->SetSecondTime(0.25f);
            object->SetOwnerDrawn(false);
            object->SetSpareFlag(true);
            object->SetDrawable(false);
            // Deactivation comes before the two mouse hooks. An object that has the mouse is made
            // to leave it when deactivated, which would undo the mouse-over state saved here.
            object->mSetActive(false);
            // The hooks are called directly, with no mouse event, just to set the pressed and
            // mouse-over states.
            object->OnLeftDown();
            object->OnMouseEnter();
            object->SetDisabled(true);
            object->SetHidden(true);
            object->SetAlphaHitTest(true);
            object->SetGlimmering(true);
            object->SetRenderFlags(true);
            index = object->GetIndex();
            bytes = Save(object, mScene);
        }
        // The entry has to be free before the load, since a record whose index is taken is
        // refused.
        ASSERT_EQ(ClicableMap[index], nullptr);
        const std::shared_ptr<BaseObject> loaded = Load(bytes);
        ASSERT_NE(loaded, nullptr);
        // The pointer is to the base class, so this cast shows that the exported class was
        // restored and not just its base part.
        ASSERT_NE(dynamic_cast<RecordedBaseObject*>(loaded.get()), nullptr);
        EXPECT_EQ(loaded->GetIndex(), index);
        EXPECT_EQ(ClicableMap[index], loaded.get());
        // The screen is still pushed, so the loaded object finds it as the current owner.
        EXPECT_EQ(loaded->GetOwner(), static_cast<GameObjectOwner*>(screen.get()));
        EXPECT_EQ(loaded->GetMessageTime(), 7);
        EXPECT_EQ(loaded->GetMessageText(), L"Drzwi są zamknięte");
        EXPECT_EQ(loaded->GetTooltipText(), L"Żółw");
        EXPECT_EQ(loaded->GetTooltipTime(), 3.5f);
        EXPECT_EQ(loaded->GetSecondTime(), 0.25f);
        EXPECT_EQ(loaded->GetPosition(), LumeVector2(250.0f, 150.0f));
        EXPECT_FALSE(loaded->IsOwnerDrawn());
        EXPECT_TRUE(loaded->GetSpareFlag());
        EXPECT_FALSE(loaded->IsDrawable());
        EXPECT_TRUE(loaded->IsPressed());
        EXPECT_TRUE(loaded->IsMouseOver());
        EXPECT_FALSE(loaded->IsEnabled());
        EXPECT_FALSE(loaded->IsVisible());
        EXPECT_FALSE(loaded->IsActive());
        EXPECT_TRUE(loaded->GetAlphaHitTest());
        EXPECT_TRUE(loaded->IsGlimmering());
        EXPECT_EQ(loaded->GetName(), "Obj");
        EXPECT_EQ(loaded->GetClipPath(), "_root");
        // The self pointer must lead to the loaded object, as the saved one is already destroyed.
        EXPECT_EQ(loaded->GetSelf().lock(), loaded);
        ASSERT_NE(mLoadedScene, nullptr);
        EXPECT_EQ(loaded->GetOwnerScene().lock(), mLoadedScene);
        EXPECT_EQ(loaded->GetClip(), mLoadedScene->FindObject("_root.Obj"));
        ASSERT_NE(loaded->GetRenderDelegate(), nullptr);
        // The delegate knows its object by table index, so its number has to match the restored
        // entry.
        EXPECT_EQ(loaded->GetRenderDelegate()->GetObjectIndex(), index);
        EXPECT_TRUE(loaded->GetRenderDelegate()->GetFollow());

        const std::shared_ptr<ButtonEx> button = loaded->GetButton();
        ASSERT_NE(button, nullptr);
        // The button id is 1000 plus the table index, here 1005.
        EXPECT_EQ(button->mId, 1000 + index);
        EXPECT_TRUE(button->mDisabled);
        EXPECT_EQ(button->mOverCursor, 13);
        EXPECT_EQ(button->mParent, mApp.mpWidgetManager.get());
        if (imageButton) {
            EXPECT_EQ(button->mNormalImage, cells);
            EXPECT_EQ(loaded->GetHitMaskImage(), cells);
            EXPECT_EQ(loaded->GetWidth(), 50);
            EXPECT_EQ(loaded->GetHeight(), 10);
            // The hit area spans the whole image, 100 wide, while the object takes one cell of 50.
            // The button is placed by the object's width: 250 - 50 / 2 = 225.
            EXPECT_EQ(button->mHitRect, TRect<int>(0, 0, 100, 10));
            EXPECT_EQ(button->mX, 225.0f);
        } else {
            EXPECT_EQ(button->mNormalImage, nullptr);
            EXPECT_EQ(loaded->GetHitMaskImage(), mask);
            EXPECT_EQ(button->mHitMaskImage, mask);
            EXPECT_EQ(loaded->GetWidth(), 40);
            EXPECT_EQ(loaded->GetHeight(), 30);
            EXPECT_EQ(button->mHitRect, TRect<int>(0, 0, 40, 30));
            // Half the size is taken off the position: 250 - 40 / 2 = 230 and 150 - 30 / 2 = 135.
            EXPECT_EQ(button->mX, 230.0f);
            EXPECT_EQ(button->mY, 135.0f);
        }
    }
}

TEST_F(BaseObjectRecordTest, AnObjectReadWithoutACurrentOwnerHasNoOwnerAndNoButton)
{
    Bytes bytes;
    {
        PushObjectScreen();
        auto object = std::make_shared<RecordedBaseObject>("Obj", mScene);
        object->SetOwner(mScreen.get());
        object->CreateButton(40, 30);
        // No scene is passed, so a null scene is written ahead of the object and read back as
        // null.
        bytes = Save(object);
        // The object goes first, while its owner still exists, and frees its table entry for the
        // load. Removing the screen then leaves no current owner.
        object.reset();
        mApp.RemoveScreen(mScreen.get());
    }
    ASSERT_EQ(GameObjectOwner::GetCurrent(), nullptr);
    const std::shared_ptr<BaseObject> loaded = Load(bytes);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetOwner(), nullptr);
    EXPECT_EQ(loaded->GetButton(), nullptr);
    // The size belongs to the object's own record, so it comes back even though no button is made.
    EXPECT_EQ(loaded->GetWidth(), 40);
    EXPECT_EQ(ClicableMap[loaded->GetIndex()], loaded.get());
}

// The record of an object at index 37 with its scene, following, with a button.
class DamagedRecordTest : public BaseObjectRecordTest {
protected:
    void SetUp() override
    {
        PushObjectScreen();
        for (int i = 0; i < 37; ++i)
            mFillers.push_back(std::make_unique<RecordedBaseObject>("Filler", nullptr));
        // One maker serves both objects, so their records can differ only where the table index
        // enters.
        const auto make = [this] {
            auto object = std::make_shared<RecordedBaseObject>("Obj", mScene);
            object->SetRenderFlags(true);
            object->SetOwner(mScreen.get());
            object->CreateButton(40, 30);
            return object;
        };
        std::shared_ptr<RecordedBaseObject> object = make();
        EXPECT_EQ(object->GetIndex(), 37);
        mBytes = Save(object);
        // A twin at index 38: the second byte that differs is where the index
        // is (the first is in the delegate's record).
        object.reset();
        Bytes twin;
        {
            // The first object's entry 37 is free again. This filler takes it, which pushes the
            // twin to 38.
            const RecordedBaseObject filler("Filler", nullptr);
            twin = Save(make());
        }
        // The three-iterator mismatch below does not check the end of the twin, so equal sizes are
        // a precondition and not just a result.
        ASSERT_EQ(twin.size(), mBytes.size());
        const auto first = std::mismatch(mBytes.begin(), mBytes.end(), twin.begin());
        // The second search starts one byte past the first difference. 37 and 38 differ only in
        // their lowest byte, so each copy of the index gives a single differing byte.
        mIndexAt = std::size_t(std::mismatch(first.first + 1, mBytes.end(), first.second + 1).first - mBytes.begin());
        // Taken once both objects and the extra filler are gone, so the snapshot holds the 37
        // fillers and entry 37 is free for a load.
        mOutside = OutsideState();
    }
    void TearDown() override
    {
        // The fillers are destroyed before the base fixture is torn down. As members they would
        // otherwise live on until the fixture's own destruction, after TearDown.
        mFillers.clear();
        BaseObjectRecordTest::TearDown();
    }
    // Loads the bytes, expecting a refusal with one log line and nothing changed outside.
    void ExpectRefused(const Bytes& bytes, const std::string& what)
    {
        const std::size_t lines = mLog->Lines().size();
        // Starts as true so that only a value written by Load can pass the check.
        bool loaded = true;
        Load(bytes, &loaded);
        EXPECT_FALSE(loaded) << what;
        EXPECT_EQ(mLog->Lines().size(), lines + 1) << what;
        EXPECT_TRUE(OutsideState() == mOutside) << what;
    }

    std::vector<std::unique_ptr<RecordedBaseObject>> mFillers;
    Bytes mBytes;
    std::size_t mIndexAt = 0;
    // A test that fills or frees table entries itself must take this snapshot again before calling
    // ExpectRefused.
    Outside mOutside;
};

TEST_F(DamagedRecordTest, AWrongByteInAnyGuardWordIsRefused)
{
    const std::vector<std::size_t> guards = GuardOffsets(mBytes);
    ASSERT_EQ(guards.size(), 4u);
    for (const std::size_t guard : guards) {
        for (std::size_t byte = 0; byte < 4; ++byte) {
            Bytes damaged = mBytes;
            // Flipping one bit makes the byte differ whatever its value was.
            damaged[guard + byte] ^= 0x01;
            ExpectRefused(damaged, "guard at " + std::to_string(guard) + " byte " + std::to_string(byte));
            const std::string& line = mLog->Lines().back();
            // The message names the start of the guard word, whichever of its four bytes was
            // damaged.
            EXPECT_NE(line.find("bad guard word at byte " + std::to_string(guard)), std::string::npos) << line;
        }
    }
    bool loaded = false;
    // The intact bytes still load after all the refusals, which shows that the damage was the
    // cause and that entry 37 stayed free.
    Load(mBytes, &loaded);
    EXPECT_TRUE(loaded);
}

TEST_F(DamagedRecordTest, ASavedIndexOutsideTheTableOrOfATakenEntryIsRefusedBeforeAButtonIsMade)
{
    ASSERT_LT(mIndexAt + 4, mBytes.size());
    ASSERT_EQ(mBytes[mIndexAt], 37);
    const std::size_t indexAt = mIndexAt;
    struct Case {
        std::int32_t index;
        const char* message;
    };
    // 128 and -1 lie just outside the two ends of the table, and 5 is in range but held by a
    // filler.
    for (const Case& c : {Case{128, "object table index 128 outside 0..127"},
                          Case{-1, "object table index -1 outside 0..127"}, Case{5, "object table index 5 is taken"}}) {
        Bytes damaged = mBytes;
        // Overwrites all four bytes of the index. Changing only the low byte could not give -1,
        // which needs every byte set.
        std::memcpy(&damaged[indexAt], &c.index, 4);
        ExpectRefused(damaged, c.message);
        EXPECT_NE(mLog->Lines().back().find(c.message), std::string::npos) << mLog->Lines().back();
    }
    // The entry of the saved index itself taken meanwhile.
    {
        const RecordedBaseObject occupant("Occupant", nullptr);
        ASSERT_EQ(occupant.GetIndex(), 37);
        // The occupant now stands in the table, so the old snapshot would no longer match even
        // after a clean refusal.
        mOutside = OutsideState();
        ExpectRefused(mBytes, "taken");
    }
}

TEST_F(DamagedRecordTest, ARecordCutAtAnyByteIsRefused)
{
    // Starts with no bytes at all and stops one short of the full record, which would load.
    for (std::size_t size = 0; size < mBytes.size(); ++size)
        ExpectRefused(Bytes(mBytes.begin(), mBytes.begin() + std::ptrdiff_t(size)), "cut at " + std::to_string(size));
}

TEST_F(ObjectScreenTest, TheGuardWordIsFourRawBytesAndAnythingElseOrLessIsABadGuardWord)
{
    Bytes bytes;
    ASSERT_TRUE(SaveToBytes(bytes, "guard", [](BinaryOArchive& ar) { WriteArchiveGuard(ar); }));
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(Bytes(bytes.end() - 4, bytes.end()), (Bytes{0x78, 0x56, 0x34, 0x12}));
    // What the archive writes before the guard is kept intact, so the only damage is in the tail.
    const std::size_t header = bytes.size() - 4;
    // The three tails are a word one byte short, the four bytes in reverse order, and nothing.
    for (const Bytes& tail : {Bytes{0x78, 0x56, 0x34}, Bytes{0x12, 0x34, 0x56, 0x78}, Bytes{}}) {
        Bytes damaged(bytes.begin(), bytes.begin() + std::ptrdiff_t(header));
        damaged.insert(damaged.end(), tail.begin(), tail.end());
        std::size_t offset = 0;
        std::string what;
        const bool loaded = LoadFromBytes(damaged, "guard", [&](BinaryIArchive& ar) {
            // The error is caught only to look at it. Throwing it again lets LoadFromBytes see the
            // failure and return false.
            try {
                ReadArchiveGuard(ar);
            } catch (const SavedStateError& error) {
                offset = error.GetOffset();
                what = error.what();
                throw;
            }
        });
        EXPECT_FALSE(loaded);
        EXPECT_EQ(what, "bad guard word");
        // The offset is where the guard begins, even when some of its bytes were there to be read.
        EXPECT_EQ(offset, header);
    }
    EXPECT_TRUE(LoadFromBytes(bytes, "guard", [](BinaryIArchive& ar) { ReadArchiveGuard(ar); }));
}

// --- Registered names ----------------------------------------------------------

TEST_F(ObjectScreenTest, BoundCallsOfSetActiveAreFoundByNameAndSurviveASave)
{
    ASSERT_NE(nsFunctionInfo::FindFunctionInfoByName("BaseObject::mSetActive"), nullptr);
    Bytes bytes;
    {
        auto object = std::make_shared<RecordedBaseObject>("Lamp", nullptr);
        // The shared pointer is stored in the call, so the call owns a share of the object along
        // with the argument false.
        const std::function<void()> call = BindMember(&BaseObject::mSetActive, std::shared_ptr<BaseObject>(object), false);
        // Saved before the call is made, so the record holds a lamp that is still active.
        ASSERT_TRUE(SaveToBytes(bytes, "calls", [&](BinaryOArchive& ar) { SaveBoostFunction(ar, call); }));
        call();
        EXPECT_FALSE(object->IsActive());
    }
    std::function<void()> loaded;
    ASSERT_TRUE(LoadFromBytes(bytes, "calls.sav", [&](BinaryIArchive& ar) { LoadBoostFunction(ar, loaded); }));
    ClearPendingFixups();
    ASSERT_TRUE(loaded);
    // The loaded call keeps its object to itself, so the test reaches it through the table. Entry
    // 0 was freed when the first lamp went out of scope.
    BaseObject* lamp = ClicableMap[0];
    ASSERT_NE(lamp, nullptr);
    EXPECT_EQ(lamp->GetName(), "Lamp");
    EXPECT_TRUE(lamp->IsActive());
    loaded();
    EXPECT_FALSE(lamp->IsActive());
    // The call held the last reference, so dropping it destroys the lamp and empties its entry.
    loaded = nullptr;
    EXPECT_EQ(ClicableMap[0], nullptr);
}

} // namespace
} // namespace Lume::Testing
