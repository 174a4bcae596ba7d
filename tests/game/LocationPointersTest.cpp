// The test location's minigame pointer over the door and its location arrow:
// placing the library copies, enabling and disabling, the slide and bounce
// (drawn into minigame-pointer.png in the build tree), and their records.
#include "game/TestLocation.h"

#include "clips/Clip.h"
#include "clips/ClipBase.h"
#include "clips/Scene.h"
#include "game/ChangeLocationPtr.h"
#include "game/MinigamePointer.h"
#include "graphics/MemoryImage.h"
#include "objects/ActiveObject.h"
#include "registry/BinaryArchive.h"
#include "registry/Binders.h"
#include "registry/BoundCalls.h"
#include "registry/SavedState.h"
#include "support/CapturedLog.h"
#include "registry/StoredPointers.h"
#include "scene/Command.h"
#include "scene/ImageRenderables.h"
#include "scene/TransModifiers.h"
#include "widgets/ButtonEx.h"

#include <boost/serialization/shared_ptr.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace Lume::Testing {
namespace {

// The class-wide text and cursor ids that the fixture installs. The two ids differ, so a test can
// tell whether a pointer or an arrow set an object's cursor.
constexpr const wchar_t* kPointerText = L"Solve the puzzle";
constexpr int kPointerCursor = 13;
constexpr int kArrowCursor = 14;

// Builds a test location with its door and placeholders and offers short ways to read what a
// pointer or arrow changes: the placed clip, its height on the screen, its modifier, cursors and
// played sounds. Time moves only through mApp.Step, where ten steps are 0.1 s, so slide positions
// can be worked out exactly.
class LocationPointersTest : public TakeUseTest {
protected:
    // These values belong to the classes, not to single pointers. Setting them here for every test
    // also undoes what an earlier test changed, such as the emptied tooltip text or the negative
    // ids.
    LocationPointersTest()
    {
        MinigamePointer::SetCursorId(kPointerCursor);
        MinigamePointer::SetTooltipText(kPointerText);
        ChangeLocationPtr::SetCursorId(kArrowCursor);
    }

    // Pushes the location and runs 0.45 s so that clicks and drawings reach it. The same location
    // is also kept in mLocation, which Count and the record tests use.
    std::shared_ptr<TestLocation> Location()
    {
        const std::shared_ptr<TestLocation> location = PushLocation(false);
        // Uncovered.
        mApp.Step(45);
        return location;
    }
    static std::shared_ptr<ClipBase> Find(TestLocation& location, const std::string& path)
    {
        return location.GetCurrentScene()->FindObject(path);
    }
    // The image the first child of the clip shows.
    static Image* PictureOf(const std::shared_ptr<ClipBase>& clip, const std::string& child)
    {
        const std::shared_ptr<ClipBase> picture = clip ? clip->FindChild(child) : nullptr;
        const auto image =
            picture ? std::dynamic_pointer_cast<TImageRenderable>(picture->GetContent()) : nullptr;
        return image ? image->GetImage() : nullptr;
    }
    // World height, not the clip's own translation: the copy sits at the placeholder through its
    // parent transform, so its own translation at rest is 0.
    static float ClipY(const std::shared_ptr<ClipBase>& clip) { return clip->GetWorldPosition().y; }
    // Null while the clip has no modifier or one of another type, which is how the tests see that
    // the bounce has not started yet.
    static const TWaver* Bounce(const std::shared_ptr<ClipBase>& clip)
    {
        return dynamic_cast<const TWaver*>(clip->GetModifier().get());
    }
    // Also false for a null clip or one that is not a Clip.
    static bool Shown(const std::shared_ptr<ClipBase>& clip)
    {
        const auto asClip = std::dynamic_pointer_cast<Clip>(clip);
        return asClip && asClip->IsVisible();
    }
    static int Cursor(const std::shared_ptr<BaseObject>& object) { return object->GetButton()->mOverCursor; }
    // Counts all plays since the location was made, so a replayed slide shows up as a higher
    // number.
    std::size_t Count(const std::string& sound) const
    {
        return std::size_t(std::count(mLocation->mSounds.begin(), mLocation->mSounds.end(), sound));
    }
};

TEST_F(LocationPointersTest, APointerCopiesTheLibraryClipOfItsDirectionOverThePlaceholder)
{
    const std::shared_ptr<TestLocation> location = Location();
    const std::shared_ptr<ActiveObject> door = location->Object(location->First(), "Door");
    const struct {
        const char* name;
        const char* picture;
        int width;
        int height;
        LumeVector2 at;
    } cases[] = {
        // "Dir" 7 stands for direction 3, across.
        {"M1", "IMAGE_TU_HAMMER", 104, 64, {600.0f, 150.0f}},
        // No "Dir": direction 0, upright.
        {"Spare1", "IMAGE_TU_KEY", 64, 104, {0.0f, 0.0f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t objects = location->First().mObjects.size();
        // Created disabled on purpose: enabling would start the slide and move the clip 100 pixels
        // below its place, and the position check below expects it at rest.
        const std::shared_ptr<MinigamePointer> pointer = location->CreateMinigamePointer(c.name, door, false);
        ASSERT_NE(pointer, nullptr);
        const std::string path = std::string("_root.") + c.name;
        EXPECT_EQ(pointer->GetClipPath(), path);
        const std::shared_ptr<ClipBase> placed = Find(*location, path);
        // The pointer's copy answers to the placeholder's path, so code that looks up this path in
        // the scene now finds the copy.
        ASSERT_EQ(placed, pointer->GetPlacedClip());
        EXPECT_EQ(PictureOf(placed, "Pic"), mApp.GetImage(c.picture));
        EXPECT_EQ(placed->GetWorldPosition(), c.at);
        EXPECT_EQ(pointer->GetClipTransform(), placed->GetTransform());
        EXPECT_EQ(pointer->GetScene(), location->First().mScene);

        // Its own clickable object, in the sub-scene, sized by the direction, following the clip.
        const std::shared_ptr<BaseObject> object = pointer->GetPointerObject();
        ASSERT_NE(object, nullptr);
        // One new object for each pointer, added to the sub-scene's list next to the door, which
        // stays the target.
        EXPECT_EQ(location->First().mObjects.size(), objects + 1);
        EXPECT_EQ(object->GetName(), c.name);
        EXPECT_EQ(object->GetClip(), placed);
        EXPECT_EQ(object->GetWidth(), c.width);
        EXPECT_EQ(object->GetHeight(), c.height);
        EXPECT_TRUE(object->GetRenderDelegate()->GetFollow());
        EXPECT_FALSE(object->IsGlimmering());
        EXPECT_EQ(pointer->GetTarget(), door);
        // Created disabled: hidden and inactive.
        EXPECT_FALSE(pointer->IsEnabled());
        EXPECT_FALSE(Shown(placed));
    }
}

TEST_F(LocationPointersTest, InitialisationRefusesWithoutItsPiecesAndKeepsNothing)
{
    const std::shared_ptr<TestLocation> location = PushLocation(false);
    const std::shared_ptr<ActiveObject> door = location->Object(location->First(), "Door");
    // The sub-scene keeps the scene alive through its own shared pointer, so this reference can be
    // used to put the current scene back after it was set to null.
    Scene& scene = *location->First().mScene;
    const std::size_t objects = location->First().mObjects.size();
    const std::shared_ptr<ClipBase> spare = scene.FindObject("_root.Spare2");

    // No owner.
    MinigamePointer orphan(std::weak_ptr<TakeUseGamesBase>(), "M1");
    EXPECT_FALSE(orphan.Init(door, true));
    EXPECT_EQ(orphan.GetPointerObject(), nullptr);
    EXPECT_EQ(orphan.GetPlacedClip(), nullptr);
    EXPECT_TRUE(orphan.GetClipPath().empty());
    ChangeLocationPtr lost(std::weak_ptr<TakeUseGamesBase>(), "Arrow", "Arrow", "");
    EXPECT_FALSE(lost.Init(door, true));
    EXPECT_EQ(lost.GetArrowObject(), nullptr);

    // No placeholder, no library clip.
    EXPECT_EQ(location->CreateMinigamePointer("Nowhere", door, true), nullptr);
    EXPECT_EQ(location->CreateChangeLocationPtr("Nowhere", "Arrow", "", door, true), nullptr);
    // Here the placeholder exists and only the library clip is missing, the opposite of the two
    // calls before.
    EXPECT_EQ(location->CreateChangeLocationPtr("Spare2", "NoSuchClip", "", door, true), nullptr);
    // Spare2 takes the library clip of direction 0. With that clip gone the creation fails, and
    // the placeholder must still be the same object in the scene, so the copy has to be found
    // before the placeholder is given up.
    ASSERT_TRUE(scene.RemoveObject("_libray.Minigame0"));
    EXPECT_EQ(location->CreateMinigamePointer("Spare2", door, true), nullptr);
    EXPECT_EQ(scene.FindObject("_root.Spare2"), spare);

    // No scene.
    location->SetCurrentScene(nullptr);
    EXPECT_EQ(location->CreateMinigamePointer("M1", door, true), nullptr);
    EXPECT_EQ(location->CreateChangeLocationPtr("Arrow", "Arrow", "", door, true), nullptr);
    location->SetCurrentScene(&scene);
    // Every refused creation asked for an enabled pointer or arrow, so an early start would have
    // played its sound or left an object in the list.
    EXPECT_TRUE(location->mSounds.empty());
    EXPECT_EQ(location->First().mObjects.size(), objects);

    // A second initialisation.
    const std::shared_ptr<MinigamePointer> pointer = location->CreateMinigamePointer("M1", door, false);
    // M1 uses the clip of direction 3, so the removal of Minigame0 does not stop it.
    ASSERT_NE(pointer, nullptr);
    const std::shared_ptr<BaseObject> object = pointer->GetPointerObject();
    // Both calls pass true, yet the pointer stays disabled with its first object and target: a
    // refused initialisation must not reach the enabling step either.
    EXPECT_FALSE(pointer->Init(door, true));
    EXPECT_FALSE(pointer->InitWithHandler([] {}, true));
    EXPECT_EQ(pointer->GetPointerObject(), object);
    EXPECT_EQ(pointer->GetTarget(), door);
    EXPECT_FALSE(pointer->IsEnabled());
    EXPECT_EQ(location->First().mObjects.size(), objects + 1);
}

TEST_F(LocationPointersTest, AnEnabledPointerTakesTheTargetsPartSlidesInAndBounces)
{
    const std::shared_ptr<TestLocation> location = Location();
    const std::shared_ptr<ActiveObject> door = location->Object(location->First(), "Door");
    // Read before the pointer exists, because enabling it replaces the door's cursor.
    const int doorCursor = Cursor(door);
    ASSERT_EQ(door->GetTooltipText(), L"Door");
    const std::shared_ptr<MinigamePointer> pointer = location->CreateMinigamePointer("M1", door, true);
    ASSERT_NE(pointer, nullptr);
    const std::shared_ptr<BaseObject> object = pointer->GetPointerObject();
    const std::shared_ptr<ClipBase> clip = pointer->GetPlacedClip();

    EXPECT_TRUE(pointer->IsEnabled());
    EXPECT_TRUE(Shown(clip));
    EXPECT_EQ(object->GetTooltipText(), kPointerText);
    EXPECT_EQ(Cursor(object), kPointerCursor);
    EXPECT_EQ(door->GetTooltipText(), kPointerText);
    EXPECT_EQ(Cursor(door), kPointerCursor);
    // The door's own text and cursor are put aside at enabling. They are the only copy to restore
    // from once the door shows the pointer's values.
    EXPECT_EQ(pointer->GetSavedTooltip(), L"Door");
    EXPECT_EQ(pointer->GetSavedCursor(), doorCursor);
    EXPECT_EQ(Count("SND_COMMON_MINIGAME_PTR"), 1u);
    // The door highlights the pointer's arrow pictures too.
    EXPECT_TRUE(door->mOnMouseEnter);

    // 100 px below, back up at 400 px/s for 0.25 s, then the bounce.
    EXPECT_FLOAT_EQ(ClipY(clip), 250.0f);
    mApp.Step(10);
    // Ten steps are 0.1 s, and 400 * 0.1 = 40 pixels up from 250. The remaining fifteen steps
    // cover the last 60 pixels and end at 150.
    EXPECT_NEAR(ClipY(clip), 210.0f, 0.01f);
    // The modifier is attached only when the slide command ends, so that the two movements do not
    // add up.
    EXPECT_EQ(Bounce(clip), nullptr);
    mApp.Step(15);
    EXPECT_NEAR(ClipY(clip), 150.0f, 0.01f);
    const TWaver* bounce = Bounce(clip);
    ASSERT_NE(bounce, nullptr);
    EXPECT_EQ(bounce->mfAmplitudeY, -40.0f);
    EXPECT_EQ(bounce->mfSpeedY, 10.0f);
    EXPECT_EQ(bounce->mfDampingY, 0.01f);
    // The bounce is purely vertical, without a sideways swing or a rotation.
    EXPECT_EQ(bounce->mfAmplitudeX, 0.0f);
    EXPECT_EQ(bounce->mfRotationAmplitude, 0.0f);
    EXPECT_TRUE(pointer->GetSlideCommand()->IsFinished());

    // A click on the pointer, through the window, does what a click on the door does.
    ClickAt(600.0f, 150.0f);
    // One entry, named after the pointer's own object and not after the door, although the door's
    // handler ran.
    EXPECT_EQ(location->mClicks, std::vector<std::string>{"M1"});

    // The window with the pointer just landed: the hammer picture, twice its size, at (600, 150).
    const std::unique_ptr<MemoryImage> picture =
        DrawWindowPng(std::string(LUME_GAME_TEST_OUTPUT_DIR) + "/minigame-pointer.png");
    // The window is 1024 pixels wide, so a pixel's index is row * 1024 + column, and the mask
    // leaves out alpha. Column 645 is 45 right of the centre: inside the 52 of a clip lying
    // across, but past the 32 of an upright one.
    EXPECT_EQ(picture->GetBits()[150 * 1024 + 600] & 0x00FFFFFFu, 0xC03030u);
    EXPECT_EQ(picture->GetBits()[150 * 1024 + 645] & 0x00FFFFFFu, 0xC03030u);
}

TEST_F(LocationPointersTest, EnablingTwiceReplaysTheSlideAndDisablingRestoresTheTarget)
{
    const std::shared_ptr<TestLocation> location = Location();
    const std::shared_ptr<ActiveObject> door = location->Object(location->First(), "Door");
    const int doorCursor = Cursor(door);
    const std::shared_ptr<MinigamePointer> pointer = location->CreateMinigamePointer("M1", door, true);
    ASSERT_NE(pointer, nullptr);
    const std::shared_ptr<ClipBase> clip = pointer->GetPlacedClip();
    // Stops at 210, 40 pixels into the slide, so that the second enabling interrupts a running
    // command.
    mApp.Step(10);
    const std::shared_ptr<TCommand> first = pointer->GetSlideCommand();
    ASSERT_NE(first, nullptr);

    // Mid-slide: the first slide stops and the new one starts 100 px below the place.
    pointer->mMinigamePointerEnable(true);
    EXPECT_FALSE(first->IsAlive());
    EXPECT_NE(pointer->GetSlideCommand(), first);
    EXPECT_FLOAT_EQ(ClipY(clip), 250.0f);
    EXPECT_EQ(Count("SND_COMMON_MINIGAME_PTR"), 2u);
    // The door still shows the minigame's cursor and text, and its own are kept.
    EXPECT_EQ(Cursor(door), kPointerCursor);
    EXPECT_EQ(door->GetTooltipText(), kPointerText);
    // The second enabling must not save again. The door now carries the pointer's cursor and text,
    // and saving those would make the later disabling restore the wrong values.
    EXPECT_EQ(pointer->GetSavedCursor(), doorCursor);
    EXPECT_EQ(pointer->GetSavedTooltip(), L"Door");
    // 0.3 s is longer than the 0.25 s of the slide, so the clip has landed and bounces.
    mApp.Step(30);
    EXPECT_NEAR(ClipY(clip), 150.0f, 0.01f);
    EXPECT_NE(Bounce(clip), nullptr);

    pointer->mMinigamePointerEnable(false);
    EXPECT_FALSE(pointer->IsEnabled());
    EXPECT_FALSE(pointer->GetPointerObject()->IsActive());
    EXPECT_FALSE(Shown(clip));
    EXPECT_EQ(Cursor(door), doorCursor);
    EXPECT_EQ(door->GetTooltipText(), L"Door");
    // Enabling gave the door its highlight handlers, and disabling takes both away, so hovering no
    // longer reaches the hidden arrow pictures.
    EXPECT_FALSE(door->mOnMouseEnter);
    EXPECT_FALSE(door->mOnMouseLeave);
    // Disabling is silent: the count is still that of the two enablings.
    EXPECT_EQ(Count("SND_COMMON_MINIGAME_PTR"), 2u);

    // Enabled again from disabled: the door's own part is kept again.
    pointer->mMinigamePointerEnable(true);
    EXPECT_TRUE(Shown(clip));
    EXPECT_EQ(pointer->GetSavedTooltip(), L"Door");
    pointer->mMinigamePointerEnable(false);
    EXPECT_EQ(door->GetTooltipText(), L"Door");

    // Reset disables and lets go of every piece.
    pointer->Reset();
    EXPECT_EQ(pointer->GetPointerObject(), nullptr);
    EXPECT_EQ(pointer->GetTarget(), nullptr);
    EXPECT_EQ(pointer->GetPlacedClip(), nullptr);
    EXPECT_FALSE(pointer->IsEnabled());
}

TEST_F(LocationPointersTest, APointerWithoutTargetRunsItsHandlerAndAnEmptyTextChangesNoTooltip)
{
    const std::shared_ptr<TestLocation> location = Location();
    const std::shared_ptr<ActiveObject> door = location->Object(location->First(), "Door");
    const int doorCursor = Cursor(door);

    int calls = 0;
    // With a handler there is no target, so there is no object whose cursor, text or highlight
    // could be taken over.
    const std::shared_ptr<MinigamePointer> handled = location->CreateMinigamePointerWithHandler(
        "M1", [&calls] { ++calls; }, true);
    ASSERT_NE(handled, nullptr);
    EXPECT_EQ(handled->GetTarget(), nullptr);
    // The click goes to the resting place, so the slide has to be over first; during it the clip
    // and the object that follows it are lower.
    mApp.Step(30);
    ClickAt(600.0f, 150.0f);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(location->mClicks.empty());
    EXPECT_EQ(door->GetTooltipText(), L"Door");
    EXPECT_EQ(Cursor(door), doorCursor);
    EXPECT_FALSE(door->mOnMouseEnter);

    // Without the class-wide text the tooltips stay; the cursor still changes.
    MinigamePointer::SetTooltipText(L"");
    // The cursor and the tooltip are handled separately: an empty text leaves the door's tooltip
    // alone, while the cursor id is still set and later restored.
    const std::shared_ptr<MinigamePointer> plain = location->CreateMinigamePointer("Spare1", door, true);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(door->GetTooltipText(), L"Door");
    EXPECT_TRUE(plain->GetPointerObject()->GetTooltipText().empty());
    EXPECT_EQ(Cursor(door), kPointerCursor);
    plain->mMinigamePointerEnable(false);
    EXPECT_EQ(Cursor(door), doorCursor);
}

// Any negative id is stored as -1, so -5 and -2 both read back as the single value for no cursor,
// which is also what a reset leaves.
TEST_F(LocationPointersTest, ClassWideCursorIdsStoreNegativesAsNone)
{
    EXPECT_EQ(MinigamePointer::GetCursorId(), kPointerCursor);
    MinigamePointer::SetCursorId(-5);
    EXPECT_EQ(MinigamePointer::GetCursorId(), -1);
    ChangeLocationPtr::SetCursorId(-2);
    EXPECT_EQ(ChangeLocationPtr::GetCursorId(), -1);
    MinigamePointer::ResetClassValues();
    ChangeLocationPtr::ResetClassValues();
    EXPECT_EQ(MinigamePointer::GetCursorId(), -1);
    EXPECT_TRUE(MinigamePointer::GetTooltipText().empty());
    EXPECT_EQ(ChangeLocationPtr::GetCursorId(), -1);
}

TEST_F(LocationPointersTest, AnArrowHighlightsSlidesInAndHidesWithoutTouchingItsButton)
{
    const std::shared_ptr<TestLocation> location = Location();
    // The object that takes the mouse is made by the test and handed to the arrow, while a
    // minigame pointer creates its own.
    const std::shared_ptr<ActiveObject> hit =
        location->CreateActiveObject("_root", "ArrowHit", 900.0f, 400.0f, 80, 80, L"", {});
    const std::shared_ptr<ChangeLocationPtr> arrow =
        location->CreateChangeLocationPtr("Arrow", "Arrow", "SND_COMMON_LOCATION_PTR", hit, true);
    ASSERT_NE(arrow, nullptr);
    const std::shared_ptr<ClipBase> clip = arrow->GetPlacedClip();
    ASSERT_EQ(clip, Find(*location, "_root.Arrow"));
    EXPECT_EQ(arrow->GetArrowObject(), hit);
    EXPECT_EQ(PictureOf(clip, "OUT"), mApp.GetImage("IMAGE_TU_LAMP"));

    EXPECT_TRUE(hit->GetButton()->GetShowHandCursor());
    EXPECT_EQ(Cursor(hit), kArrowCursor);
    EXPECT_EQ(Count("SND_COMMON_LOCATION_PTR"), 1u);
    EXPECT_TRUE(Shown(clip));
    // Hovering shows the copy's OVER picture instead of its OUT one.
    ASSERT_TRUE(hit->mOnMouseEnter);
    // The handlers are called directly, without moving the mouse. Enter swaps OUT for OVER, and
    // leave must hide OVER again.
    hit->mOnMouseEnter();
    EXPECT_TRUE(Shown(Find(*location, "_root.Arrow.OVER")));
    EXPECT_FALSE(Shown(Find(*location, "_root.Arrow.OUT")));
    hit->mOnMouseLeave();
    EXPECT_FALSE(Shown(Find(*location, "_root.Arrow.OVER")));

    // The same movement as the pointer's: 100 pixels below the place at 400, and back after 25
    // steps.
    EXPECT_FLOAT_EQ(ClipY(clip), 500.0f);
    mApp.Step(25);
    EXPECT_NEAR(ClipY(clip), 400.0f, 0.01f);
    EXPECT_NE(Bounce(clip), nullptr);

    // Disabling hides the copy and removes the highlight only. Unlike the pointer, the arrow saves
    // no cursor, so there is nothing it could put back.
    arrow->SetEnabled(false);
    EXPECT_FALSE(Shown(clip));
    EXPECT_FALSE(hit->mOnMouseEnter);
    EXPECT_FALSE(hit->mOnMouseLeave);
    // The button stays as it was: its cursor, its hand, its activity.
    EXPECT_EQ(Cursor(hit), kArrowCursor);
    EXPECT_TRUE(hit->GetButton()->GetShowHandCursor());
    EXPECT_TRUE(hit->IsActive());

    // An arrow without a sound plays none.
    const std::size_t sounds = location->mSounds.size();
    // A second copy of the same library clip at another placeholder, sharing the mouse object. The
    // empty sound name must add nothing to the list.
    const std::shared_ptr<ChangeLocationPtr> quiet =
        location->CreateChangeLocationPtr("Spare3", "Arrow", "", hit, true);
    ASSERT_NE(quiet, nullptr);
    EXPECT_EQ(location->mSounds.size(), sounds);
    arrow->Reset();
    EXPECT_EQ(arrow->GetArrowObject(), nullptr);
    EXPECT_EQ(arrow->GetPlacedClip(), nullptr);
}

// --- Records ------------------------------------------------------------------------

// A pointer over the door and an arrow, both saved 0.1 s into their slides.
class LocationPointersRecordTest : public LocationPointersTest {
protected:
    using Bytes = std::vector<std::uint8_t>;

    // What one load gives back, in the order the stream holds it. The last member is the handler
    // that Save bound to the pointer with false.
    struct Loaded {
        std::shared_ptr<TakeUseGamesBase> screen;
        std::shared_ptr<Scene> scene;
        std::shared_ptr<MinigamePointer> pointer;
        std::shared_ptr<ChangeLocationPtr> arrow;
        std::function<void()> disable;
    };

    // Fixture members live until the fixture is destroyed, which is after TearDown. Without these
    // resets they would keep the pointers and objects alive while the base class takes its world
    // down.
    void TearDown() override
    {
        mPointer.reset();
        mArrow.reset();
        mHit.reset();
        mDoor.reset();
        LocationPointersTest::TearDown();
    }

    // Returns nothing because ASSERT_TRUE needs a void function. A failure there ends Fill only,
    // not the test that called it.
    void Fill()
    {
        Location();
        mDoor = mLocation->Object(mLocation->First(), "Door");
        // Taken before the pointer is made, so that it is the door's own cursor and can be
        // compared after the reload.
        mDoorCursor = Cursor(mDoor);
        mPointer = mLocation->CreateMinigamePointer("M1", mDoor, true);
        mHit = mLocation->CreateActiveObject("_root", "ArrowHit", 900.0f, 400.0f, 80, 80, L"", {});
        mArrow = mLocation->CreateChangeLocationPtr("Arrow", "Arrow", "SND_COMMON_LOCATION_PTR", mHit, true);
        ASSERT_TRUE(mPointer && mArrow);
        // 0.1 s of the 0.25 s slide: the pointer is at 210, the arrow at 460, and 0.15 s remain.
        mApp.Step(10);
    }

    // The screen and its scene first, as the location writes them, then the
    // two records; answers where the records start.
    std::size_t Save(Bytes& bytes)
    {
        // Held as the base type, because the reading side reads into a pointer of that type and
        // both sides of the archive have to agree.
        const std::shared_ptr<TakeUseGamesBase> screen = mLocation;
        const std::shared_ptr<Scene> scene = mLocation->First().mScene;
        std::size_t recordsAt = 0;
        EXPECT_TRUE(SaveToBytes(bytes, "location", [&](BinaryOArchive& ar) {
            ar << screen << scene;
            // The archive writes straight into bytes, so its size at this moment is the offset of
            // the first record.
            recordsAt = bytes.size();
            ar << mPointer << mArrow;
            // A handler that switches the pointer off, as a location keeps one.
            SaveBoostFunction(ar, std::function<void()>(
                                      BindMember(&MinigamePointer::mMinigamePointerEnable, mPointer, false)));
        }));
        return recordsAt;
    }

    // The live pieces let go, so that the loaded objects can take their table entries.
    void DropLive()
    {
        mPointer.reset();
        mArrow.reset();
        mHit.reset();
        mDoor.reset();
        mLocation->Reset();
    }

    static bool Load(const Bytes& bytes, Loaded& into)
    {
        // The reads follow the writes one by one: screen, scene, pointer, arrow, handler. The
        // stream is read in sequence, so a change to the order here needs the same change in Save.
        // The result is false when the data ends early.
        return LoadFromBytes(bytes, "location.locsave", [&](BinaryIArchive& ar) {
            ar >> into.screen >> into.scene >> into.pointer >> into.arrow;
            LoadBoostFunction(ar, into.disable);
        });
    }

    std::shared_ptr<ActiveObject> mDoor;
    std::shared_ptr<ActiveObject> mHit;
    std::shared_ptr<MinigamePointer> mPointer;
    std::shared_ptr<ChangeLocationPtr> mArrow;
    int mDoorCursor = 0;
};

TEST_F(LocationPointersRecordTest, APointerAndAnArrowSavedMidSlideReloadComplete)
{
    Fill();
    Bytes bytes;
    Save(bytes);
    DropLive();

    Loaded loaded;
    // The test resolves the read's fix-ups after it: its own scope keeps them.
    PendingFixupsScope fixups;
    ASSERT_TRUE(Load(bytes, loaded));
    // The stream's references to its screen are resolved to the live location, which is why both
    // owners compare equal to mLocation below. Shared and raw references are kept apart and need a
    // call each, and both calls must come before the pending list is cleared.
    ResolveSharedFixups(loaded.screen.get(), mLocation);
    ResolveRawFixups(loaded.screen.get(), mLocation.get());
    ClearPendingFixups();
    // The loaded scene takes the live one's place in the sub-scene before that is made current, so
    // that the location works on the loaded clips.
    mLocation->First().mScene = loaded.scene;
    mLocation->SetCurrentSubGame(&mLocation->First());

    // The pointer: every field, its pieces in the loaded scene.
    const std::shared_ptr<MinigamePointer>& pointer = loaded.pointer;
    ASSERT_NE(pointer, nullptr);
    EXPECT_EQ(pointer->GetOwner(), mLocation);
    EXPECT_EQ(pointer->GetName(), "M1");
    EXPECT_EQ(pointer->GetClipPath(), "_root.M1");
    EXPECT_EQ(pointer->GetSavedTooltip(), L"Door");
    // The door was saved while it wore the pointer's cursor, so its own cursor survives only in
    // this record.
    EXPECT_EQ(pointer->GetSavedCursor(), mDoorCursor);
    EXPECT_EQ(pointer->GetScene(), loaded.scene);
    // The copy's own translation; its parent transform puts it at the placeholder.
    EXPECT_EQ(pointer->GetPosition(), LumeVector2(0.0f, 0.0f));
    const std::shared_ptr<ClipBase> clip = loaded.scene->FindObject("_root.M1");
    ASSERT_EQ(pointer->GetPlacedClip(), clip);
    EXPECT_NEAR(ClipY(clip), 210.0f, 0.01f);
    ASSERT_TRUE(pointer->GetPointerObject() && pointer->GetTarget());
    EXPECT_EQ(pointer->GetPointerObject()->GetName(), "M1");
    EXPECT_EQ(Cursor(pointer->GetPointerObject()), kPointerCursor);
    EXPECT_TRUE(pointer->IsEnabled());
    const std::shared_ptr<BaseObject> door = pointer->GetTarget();
    EXPECT_EQ(door->GetName(), "Door");
    EXPECT_EQ(door->GetTooltipText(), kPointerText);
    EXPECT_EQ(Cursor(door), kPointerCursor);

    // The slide goes on where it stopped and ends in the bounce.
    const std::shared_ptr<TCommand> slide = pointer->GetSlideCommand();
    ASSERT_NE(slide, nullptr);
    EXPECT_NEAR(slide->GetRemaining(), 0.15f, 1e-4f);
    // Two updates of 0.1 s pass the remaining 0.15 s. Unlimited movement would reach 210 - 80 =
    // 130, so the slide has to stop at its goal of 150 and then attach the bounce.
    slide->Update(0.1f);
    slide->Update(0.1f);
    EXPECT_NEAR(ClipY(clip), 150.0f, 0.01f);
    EXPECT_NE(Bounce(clip), nullptr);
    EXPECT_TRUE(slide->IsFinished());

    // The saved handler, by its registered name, disables the loaded pointer:
    // the loaded door gets its own part back and the copy is hidden.
    ASSERT_TRUE(loaded.disable);
    loaded.disable();
    EXPECT_FALSE(pointer->IsEnabled());
    EXPECT_EQ(door->GetTooltipText(), L"Door");
    EXPECT_EQ(Cursor(door), mDoorCursor);
    EXPECT_FALSE(Shown(clip));

    // The arrow.
    const std::shared_ptr<ChangeLocationPtr>& arrow = loaded.arrow;
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(arrow->GetOwner(), mLocation);
    EXPECT_EQ(arrow->GetName(), "Arrow");
    EXPECT_EQ(arrow->GetClipPath(), "_root.Arrow");
    EXPECT_EQ(arrow->GetLibraryClip(), "Arrow");
    EXPECT_EQ(arrow->GetSound(), "SND_COMMON_LOCATION_PTR");
    EXPECT_EQ(arrow->GetPosition(), LumeVector2(0.0f, 0.0f));
    const std::shared_ptr<ClipBase> arrowClip = loaded.scene->FindObject("_root.Arrow");
    ASSERT_EQ(arrow->GetPlacedClip(), arrowClip);
    // 500 at the start less 40 for the first 0.1 s: the arrow's slide was saved halfway too.
    EXPECT_NEAR(ClipY(arrowClip), 460.0f, 0.01f);
    ASSERT_NE(arrow->GetArrowObject(), nullptr);
    EXPECT_EQ(arrow->GetArrowObject()->GetName(), "ArrowHit");
    EXPECT_EQ(Cursor(arrow->GetArrowObject()), kArrowCursor);
    arrow->SetEnabled(false);
    EXPECT_FALSE(Shown(arrowClip));
    // The cast to a reference throws if the loaded object is not an ActiveObject, so it also
    // checks that the derived type came back through the base pointer.
    EXPECT_FALSE(dynamic_cast<ActiveObject&>(*arrow->GetArrowObject()).mOnMouseEnter);
}

TEST_F(LocationPointersRecordTest, ARecordCutShortFailsWithOneLineAtEveryByte)
{
    Fill();
    Bytes bytes;
    const std::size_t recordsAt = Save(bytes);
    // An offset of 0 would mean that the screen and the scene were not written, and the loop below
    // would then cut in the wrong part.
    ASSERT_GT(recordsAt, 0u);
    DropLive();
    // Every cut inside the two records (the screen and the scene before them
    // are read whole); the stand-in screen read back says goodbye when it goes,
    // so the load's lines are counted before.
    for (std::size_t size = recordsAt; size < bytes.size(); ++size) {
        Loaded loaded;
        // Declared after loaded, so it is destroyed first, and what the loaded objects log when
        // they go falls outside the capture.
        CapturedLog log;
        EXPECT_FALSE(Load(Bytes(bytes.begin(), bytes.begin() + std::ptrdiff_t(size)), loaded)) << size;
        EXPECT_EQ(log.Lines().size(), 1u) << size << log.Text();
        // A failed load has to drop the references it had already noted, since they would point
        // into objects that go away with loaded at the end of this round.
        EXPECT_EQ(GetPendingFixupCount(), 0) << size;
    }
}

} // namespace
} // namespace Lume::Testing
