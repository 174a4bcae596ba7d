// Active objects: the hit test of held items, clicks with their message and
// hint count, the click sound, use and right-click handlers, the cursor
// tooltip, buttons, and copies.
#include "objects/TestObjectScreen.h"

#include "clips/Clip.h"
#include "clips/ClipBase.h"
#include "clips/Scene.h"
#include "game/Hint.h"
#include "graphics/MemoryImage.h"
#include "objects/ActiveObject.h"
#include "platform/HeadlessWindow.h"
#include "resources/ResourceManager.h"
#include "widgets/ButtonEx.h"
#include "widgets/WidgetManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Lume::Testing {
namespace {

// Puts the object screen up and gives Hint a font before each test. The hint values belong to the
// class and would outlast the test, so the destructor resets them. Tests inject mouse input
// through mApp and call Step before they check what it did.
class ActiveObjectTest : public ObjectScreenTest {
protected:
    ActiveObjectTest()
    {
        PushObjectScreen();
        Hint::SetHintFont(mApp.mpResourceManager->GetFont(kTestFont));
    }
    ~ActiveObjectTest() override { Hint::ResetClassValues(); }

    // An object of the object scene, owned by the screen, at (x, y).
    std::shared_ptr<ActiveObject> MakeActive(const char* name, float x = 100.0f, float y = 100.0f)
    {
        std::shared_ptr<ActiveObject> object = ActiveObject::Create(name, "_root", mScene);
        // The owner has to be set before CreateButton or Click is used, as both return false on an
        // object without one.
        object->SetOwner(mScreen.get());
        object->SetPosition(x, y);
        return object;
    }
    Hint& Tooltip() { return *mScreen->GetTooltipBox(); }
};

// --- Hit test ------------------------------------------------------------------

TEST_F(ActiveObjectTest, TheRectangleHitTestCountsItsEdgesAsInsideAndMissesWhenInactive)
{
    const std::shared_ptr<ActiveObject> object = MakeActive("Obj");
    // Centred on (100, 100), 41 by 31 pixels reach from 80 to 120 and from 85 to 115. The odd
    // sizes put both edges on whole numbers, so the table can test the edge itself and one pixel
    // beyond it.
    object->CreateButton(41, 31);
    struct Case {
        float x, y;
        bool hit;
    };
    const Case cases[] = {
        {100, 100, true}, {80, 100, true}, {120, 100, true}, {79, 100, false}, {121, 100, false},
        {100, 85, true},  {100, 115, true}, {100, 84, false}, {100, 116, false}, {120.5f, 100, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(object->HitTest(c.x, c.y), c.hit) << c.x << ", " << c.y;
    object->mSetActive(false);
    EXPECT_FALSE(object->HitTest(100, 100));
}

TEST_F(ActiveObjectTest, TheMaskHitTestReadsAlphaAbove128WithinTheMaskOnly)
{
    // Alpha 128 on the left half, 129 on the right half; the last column opaque.
    MemoryImage* halves = MakeAlphaImage(64, 64, [](int x, int) { return x == 63 ? 255 : x < 32 ? 128 : 129; });
    // Opaque only in the last column.
    MemoryImage* edge = MakeAlphaImage(64, 64, [](int x, int) { return x == 63 ? 255 : 0; });
    MemoryImage* small = MakeImage(32, 32, 0xFF000000u);
    struct Case {
        MemoryImage* mask;
        float x, y;
        bool hit;
    };
    // The object spans 68 .. 132 both ways; column = x - 68, clamped to 0 .. 63.
    const Case cases[] = {
        {halves, 80, 100, false}, {halves, 110, 100, true}, {halves, 68, 68, false}, {halves, 132, 132, true},
        {edge, 132, 100, true},   {edge, 131, 100, true},   {edge, 130, 100, false}, {edge, 68, 100, false},
        {small, 70, 70, true},    {small, 99, 99, true},    {small, 100, 80, false}, {small, 80, 100, false},
        {small, 132, 132, false},
    };
    for (const Case& c : cases) {
        const std::shared_ptr<ActiveObject> object = MakeActive("Obj");
        object->CreateButton(64, 64);
        object->SetHitMaskImage(c.mask);
        EXPECT_EQ(object->HitTest(c.x, c.y), c.hit) << c.mask->GetWidth() << " " << c.x << ", " << c.y;
    }
    // The round mask of the harness: its centre hits, its corners miss.
    const std::shared_ptr<ActiveObject> round = MakeActive("Obj");
    // The mask gives the button its size as well as its alpha, so no width or height is passed.
    ASSERT_TRUE(round->CreateButton(MakeRoundMask()));
    EXPECT_TRUE(round->HitTest(100, 100));
    EXPECT_FALSE(round->HitTest(70, 70));
}

// --- Clicks --------------------------------------------------------------------

TEST_F(ActiveObjectTest, AClickShowsTheMessageCountsTheClickAndRunsTheHandler)
{
    struct Case {
        const char* what;
        bool active;
        bool showMessage;
        std::wstring text;
        int time;
        bool handler;
        bool answer;
        std::vector<TestObjectScreen::Message> messages;
        bool counted;
    };
    // A shown message leaves two entries: an empty one with time -1, then the text with the
    // object's own time. An empty text leaves neither. Without a handler the message and the hint
    // count still happen, but Click answers false; an inactive object does nothing at all.
    const Case cases[] = {
        {"inactive", false, true, L"Door", 7, true, false, {}, false},
        {"for 7 s", true, true, L"Door", 7, true, true, {{L"", -1, 0.2f}, {L"Door", 7, 0.2f}}, true},
        {"by length", true, true, L"Door", -1, true, true, {{L"", -1, 0.2f}, {L"Door", -1, 0.2f}}, true},
        {"no message", true, false, L"Door", 7, true, true, {}, true},
        {"empty text", true, true, L"", 7, true, true, {}, true},
        {"no handler", true, true, L"Door", -1, false, false, {{L"", -1, 0.2f}, {L"Door", -1, 0.2f}}, true},
    };
    for (const Case& c : cases) {
        // The rows share one screen, so its records are emptied before each of them.
        mScreen->mMessages.clear();
        mScreen->mClickedForHints.clear();
        const std::shared_ptr<ActiveObject> object = MakeActive("Obj");
        object->mSetActive(c.active);
        object->mbShowMessage = c.showMessage;
        object->SetMessageText(c.text);
        object->SetMessageTime(c.time);
        int clicks = 0;
        // A handler given the wrong object adds 100 and not 1, which makes that failure stand
        // apart from a missing call.
        if (c.handler)
            object->mOnClick = [&](ActiveObject& clicked) { clicks += &clicked == object.get() ? 1 : 100; };
        EXPECT_EQ(object->Click(), c.answer) << c.what;
        EXPECT_EQ(clicks, c.answer ? 1 : 0) << c.what;
        ASSERT_EQ(mScreen->mMessages.size(), c.messages.size()) << c.what;
        for (std::size_t i = 0; i < c.messages.size(); ++i) {
            EXPECT_EQ(mScreen->mMessages[i].text, c.messages[i].text) << c.what;
            EXPECT_EQ(mScreen->mMessages[i].seconds, c.messages[i].seconds) << c.what;
            EXPECT_FLOAT_EQ(mScreen->mMessages[i].fade, c.messages[i].fade) << c.what;
        }
        EXPECT_EQ(mScreen->mClickedForHints, c.counted ? std::vector<std::string>{"Obj"} : std::vector<std::string>{})
            << c.what;
    }
    // The message box really shows the text.
    EXPECT_TRUE(mScreen->IsMessageBoxVisible());

    // A handler that clears the object's handler still runs to its end on its
    // own captures (large enough to live on the heap).
    const std::shared_ptr<ActiveObject> once = MakeActive("Once");
    std::size_t seen = 0;
    const std::string label(64, 'x');
    // Clearing mOnClick from inside the call would destroy the running closure if Click invoked
    // the member directly. Reading label after the clear shows that the captures outlive it: seen
    // grows by the full 64.
    once->mOnClick = [label, &seen](ActiveObject& clicked) {
        clicked.mOnClick = nullptr;
        seen += label.size();
    };
    EXPECT_TRUE(once->Click());
    EXPECT_EQ(seen, 64u);
    EXPECT_FALSE(once->mOnClick);

    // Without an owner a click is refused, with a log line.
    const std::shared_ptr<ActiveObject> orphan = ActiveObject::Create("Obj", "_root", mScene);
    orphan->mOnClick = [](ActiveObject&) { FAIL(); };
    // The count is taken just before the click, so the one extra line must come from the refusal.
    const std::size_t lines = mLog->Lines().size();
    EXPECT_FALSE(orphan->Click());
    EXPECT_EQ(mLog->Lines().size(), lines + 1);
}

TEST_F(ActiveObjectTest, ALeftPressPlaysTheClickSoundOnlyOnAVisibleActiveObject)
{
    struct Case {
        const char* what;
        bool visible;
        bool active;
        bool handler;
        bool sound;
    };
    // The sound needs both visibility and activity but no handler. A hidden object that is active
    // stays silent and yet runs its handler and counts for hints, which the checks on clicks and
    // mClickedForHints below pin down.
    const Case cases[] = {
        {"visible and active", true, true, true, true},
        {"without a handler", true, true, false, true},
        {"invisible", false, true, true, false},
        {"inactive", true, false, true, false},
    };
    for (const Case& c : cases) {
        mScreen->mSounds.clear();
        mScreen->mClickedForHints.clear();
        const std::shared_ptr<ActiveObject> object = MakeActive("Obj");
        object->CreateButton(40, 30);
        object->msClickSound = kSilentSound;
        int clicks = 0;
        if (c.handler)
            object->mOnClick = [&](ActiveObject&) { ++clicks; };
        object->SetHidden(!c.visible);
        object->mSetActive(c.active);
        // An enabled button even when hidden: the press reaches the object.
        object->SetDisabled(true);
        object->SetDisabled(false);
        mApp.Click(100, 100);
        mApp.Step();
        ASSERT_EQ(mScreen->mSounds.size(), c.sound ? 1u : 0u) << c.what;
        if (c.sound) {
            EXPECT_EQ(mScreen->mSounds[0].name, kSilentSound);
            EXPECT_EQ(mScreen->mSounds[0].volume, 1.0);
        }
        EXPECT_EQ(clicks, c.handler && c.active ? 1 : 0) << c.what;
        EXPECT_EQ(mScreen->mClickedForHints.size(), c.active ? 1u : 0u) << c.what;
        // The click holds a press and a release, so no row may leave the object pressed.
        EXPECT_FALSE(object->IsPressed()) << c.what;
    }
}

TEST_F(ActiveObjectTest, TheStateClipShowsFromALeftPressOnAVisibleActiveObjectToItsRelease)
{
    struct Case {
        const char* what;
        bool visible;
        bool active;
        bool handlerDeactivates;
        bool shownWhileDown;
    };
    // The clip appears on the press under the same two conditions as the click sound. The second
    // row also deactivates the object from its own handler, and there the clip must stay visible
    // after the release.
    const Case cases[] = {
        {"visible and active", true, true, false, true},
        // As a button that ends its screen: disabling it released the button,
        // and the pressed look stays while the screen goes.
        {"handler deactivates it", true, true, true, true},
        {"invisible", false, true, false, false},
        {"inactive", true, false, false, false},
    };
    const auto box = std::dynamic_pointer_cast<Clip>(mScene->FindObject("_root.Shelf.Box"));
    ASSERT_TRUE(box);
    for (const Case& c : cases) {
        // The box belongs to the scene and outlives each object. The row that deactivates its
        // object leaves it visible, so it is hidden again for the next row.
        box->SetVisible(false);
        const std::shared_ptr<ActiveObject> object = MakeActive("Obj");
        object->CreateButton(40, 30);
        object->msStateClip = "_root.Shelf.Box";
        if (c.handlerDeactivates)
            object->mOnClick = [](ActiveObject& clicked) { clicked.mSetActive(false); };
        object->SetHidden(!c.visible);
        object->mSetActive(c.active);
        // An enabled button even when hidden or inactive: the press reaches the object.
        object->SetDisabled(true);
        object->SetDisabled(false);
        mApp.Window().InjectMouseMove(100, 100);
        // Press and release are injected with a Step after each, since the clip has to be checked
        // while the button is still down.
        mApp.Window().InjectMouseButton(Platform::MouseButton::Left, true, 100, 100);
        mApp.Step();
        EXPECT_EQ(box->IsVisible(), c.shownWhileDown) << c.what;
        mApp.Window().InjectMouseButton(Platform::MouseButton::Left, false, 100, 100);
        mApp.Step();
        EXPECT_EQ(box->IsVisible(), c.handlerDeactivates) << c.what;
        // The pointer leaves the area before the next row builds its object in the same place.
        mApp.Move(700, 700);
    }

    // A path the scene lacks: the press and release go on as before, each with a log line.
    const std::shared_ptr<ActiveObject> object = MakeActive("Obj");
    object->msStateClip = "_root.Shelf.Missing";
    int clicks = 0;
    object->mOnClick = [&](ActiveObject&) { ++clicks; };
    const std::size_t lines = mLog->Lines().size();
    // The press and release are called directly, as this object has no button to receive them.
    // Each looks for the missing clip and logs once, which makes the two lines expected below, and
    // the handler still runs once.
    object->OnLeftDown();
    object->OnLeftUp();
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(object->IsPressed());
    EXPECT_EQ(mLog->Lines().size(), lines + 2);
    // A copy keeps the path.
    EXPECT_EQ(ActiveObject(*object).msStateClip, "_root.Shelf.Missing");
}

TEST_F(ActiveObjectTest, UseAndRightClickAnswerTheHandlerOnlyOnAnActiveObjectWithOne)
{
    struct Case {
        bool active;
        bool handler;
        eUseResult handlerAnswer;
        eUseResult use;
        bool rightClick;
    };
    // An active object passes on whatever its use handler answers. When it is inactive or has no
    // handler, the answer is eUseNotTaken and RightClick returns false.
    const Case cases[] = {
        {true, true, eUseUsed, eUseUsed, true},
        {true, true, eUseWarning, eUseWarning, true},
        {true, true, eUseNotTaken, eUseNotTaken, true},
        {false, true, eUseUsed, eUseNotTaken, false},
        {true, false, eUseUsed, eUseNotTaken, false},
    };
    for (const Case& c : cases) {
        const std::shared_ptr<ActiveObject> object = MakeActive("Obj");
        object->mSetActive(c.active);
        int rightClicks = 0;
        if (c.handler) {
            object->mOnUse = [&](ActiveObject&, std::shared_ptr<Item>& item) {
                // The pointer comes by reference, so resetting it here empties the caller's item
                // too.
                item.reset();
                return c.handlerAnswer;
            };
            object->mOnRightClick = [&](ActiveObject&) { ++rightClicks; };
        }
        // Items come later; the handlers here only look at the pointer.
        const auto itemOwner = std::make_shared<int>(0);
        // The pointer shares ownership of the int and only carries its address as an Item.
        // Releasing it frees the int, so no Item is ever built or destroyed, and nothing may look
        // through the pointer.
        std::shared_ptr<Item> item(itemOwner, reinterpret_cast<Item*>(itemOwner.get()));
        EXPECT_EQ(object->Use(item), c.use);
        // The handler may take the item.
        EXPECT_EQ(item == nullptr, c.handler && c.active);
        EXPECT_EQ(object->RightClick(), c.rightClick);
        EXPECT_EQ(rightClicks, c.rightClick ? 1 : 0);
    }
    // A right press through the window reaches the handler.
    const std::shared_ptr<ActiveObject> object = MakeActive("Obj");
    object->CreateButton(40, 30);
    int rightClicks = 0;
    object->mOnRightClick = [&](ActiveObject&) { ++rightClicks; };
    mApp.Window().InjectMouseButton(Platform::MouseButton::Right, true, 100, 100);
    mApp.Window().InjectMouseButton(Platform::MouseButton::Right, false, 100, 100);
    // One Step handles both the press and the release, and together they must count as a single
    // right click.
    mApp.Step();
    EXPECT_EQ(rightClicks, 1);
}

// --- Buttons -------------------------------------------------------------------

TEST_F(ActiveObjectTest, TheDefaultButtonIs16PixelsAndAnImageButtonTestsAlpha)
{
    const std::shared_ptr<ActiveObject> object = MakeActive("Obj");
    ASSERT_TRUE(object->CreateButton());
    EXPECT_EQ(object->GetWidth(), 16);
    EXPECT_EQ(object->GetHeight(), 16);
    // A 16 pixel button centred on x 100 starts at 100 - 8 = 92.
    EXPECT_EQ(object->GetButton()->mX, 92.0f);
    EXPECT_FALSE(object->GetButton()->mAlphaHitTest);

    MemoryImage* mask = MakeRoundMask();
    // A second CreateButton on the same object takes over from the first: the width goes from 16
    // to the mask's 64, and the hit test changes from the rectangle to alpha.
    ASSERT_TRUE(object->CreateButton(mask));
    EXPECT_TRUE(object->GetButton()->mAlphaHitTest);
    EXPECT_EQ(object->GetWidth(), 64);
    // The button's alpha test follows the mask: a corner of the area misses.
    mApp.Click(70, 70);
    mApp.Click(100, 100);
    mApp.Step();
    // Two clicks were injected but one id is expected, as (70, 70) lies on a clear corner of the
    // mask. A button's id is 1000 plus the object's index.
    EXPECT_EQ(mScreen->mPressedIds, std::vector<int>{1000 + object->GetIndex()});

    const std::shared_ptr<ActiveObject> orphan = ActiveObject::Create("Obj", "_root", mScene);
    EXPECT_FALSE(orphan->CreateButton());
    EXPECT_FALSE(orphan->CreateButton(mask));
}

// --- Tooltip -------------------------------------------------------------------

TEST_F(ActiveObjectTest, TheTooltipShowsWhileTheMouseIsOverAndIsLeftToAnotherObjectThatShowedIt)
{
    const std::shared_ptr<ActiveObject> door = MakeActive("Obj");
    door->CreateButton(40, 30);
    door->SetTooltipText(L"OK");
    int enters = 0;
    int leaves = 0;
    door->mOnMouseEnter = [&] { ++enters; };
    door->mOnMouseLeave = [&] { ++leaves; };
    mApp.Move(100, 100);
    mApp.Step();
    EXPECT_TRUE(Tooltip().IsVisible());
    EXPECT_EQ(Tooltip().GetText(), L"OK");
    // The duration for an object with no tooltip time of its own is kept as the base for the
    // comparison further down.
    const int fiveSeconds = Tooltip().GetDuration();
    EXPECT_EQ(enters, 1);
    mApp.Move(10, 10);
    mApp.Step();
    EXPECT_FALSE(Tooltip().IsVisible());
    EXPECT_EQ(leaves, 1);

    // The time is cut to whole seconds.
    door->SetTooltipTime(7.9f);
    mApp.Move(100, 100);
    mApp.Step();
    // 7.9 is cut to 7, two whole seconds above the stored default, so the difference is 2000;
    // keeping the fraction would give 2900.
    EXPECT_EQ(Tooltip().GetDuration() - fiveSeconds, 2000);

    // Another object shows the box while the mouse is still over the door:
    // leaving the door leaves the other object's tooltip up.
    const std::shared_ptr<ActiveObject> shelf = MakeActive("Other", 300, 200);
    shelf->SetTooltipText(L"OK OK");
    // The enter is called by hand because the real pointer must stay over the door. The box now
    // belongs to the shelf, so when the door is left its own handler still runs, making leaves 2,
    // but the box is not hidden until the shelf is left.
    shelf->OnMouseEnter();
    mApp.Move(10, 10);
    mApp.Step();
    EXPECT_TRUE(Tooltip().IsVisible());
    EXPECT_EQ(leaves, 2);
    shelf->OnMouseLeave();
    EXPECT_FALSE(Tooltip().IsVisible());

    // Without a tooltip text the box is left alone.
    door->SetTooltipText(L"");
    mApp.Move(100, 100);
    mApp.Step();
    EXPECT_FALSE(Tooltip().IsVisible());
    // This shows that the pointer did arrive, so the hidden box is due to the empty text and not
    // to a missed enter.
    EXPECT_TRUE(door->IsMouseOver());
}

// --- Life cycle ----------------------------------------------------------------

TEST_F(ActiveObjectTest, ADestroyedCopyLeavesTheOriginalsButtonDelegateAndEntryInPlace)
{
    const std::shared_ptr<ActiveObject> original = MakeActive("Obj");
    original->CreateButton(40, 30);
    original->msClickSound = kSilentSound;
    int clicks = 0;
    original->mOnClick = [&](ActiveObject&) { ++clicks; };
    // The clip is looked up before the copy exists, so its content can be compared once the copy
    // has gone.
    const std::shared_ptr<ClipBase> clip = mScene->FindObject("_root.Obj");
    {
        // The inner scope ends the copy's life before the checks below. The copy shares the index,
        // sound, handler and owner but has no button, so its Click runs the same handler and makes
        // clicks 1.
        ActiveObject copy(*original);
        EXPECT_EQ(copy.GetIndex(), original->GetIndex());
        EXPECT_EQ(copy.GetButton(), nullptr);
        EXPECT_EQ(copy.msClickSound, kSilentSound);
        EXPECT_TRUE(copy.Click());
        EXPECT_EQ(clicks, 1);
    }
    // The map entry, the clip's content and the button's parent are the three ties that the copy's
    // destructor must leave alone. The click through the window then proves they still work
    // together, bringing clicks to 2.
    EXPECT_EQ(ClicableMap[original->GetIndex()], original.get());
    EXPECT_EQ(clip->GetContent(), original->GetRenderDelegate());
    EXPECT_EQ(original->GetButton()->mParent, mApp.mpWidgetManager.get());
    mApp.Click(100, 100);
    mApp.Step();
    EXPECT_EQ(clicks, 2);
}

TEST_F(ActiveObjectTest, CreateFillsTheSelfPointerThatSharedFromThisUses)
{
    const std::shared_ptr<ActiveObject> object = ActiveObject::Create("Obj", "_root", mScene);
    EXPECT_EQ(object->SharedFromThis(), object);
    EXPECT_EQ(object->GetSelf().lock(), object);
    EXPECT_EQ(object->Clone(), nullptr);
    // An object built directly, not through Create, has no self pointer, so SharedFromThis returns
    // null. Code that needs a shared pointer to the object has to start from Create.
    ActiveObject unowned("Other", "_root", mScene);
    EXPECT_EQ(unowned.SharedFromThis(), nullptr);
}

} // namespace
} // namespace Lume::Testing
