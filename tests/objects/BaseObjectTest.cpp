// A base object's button, its flags and the enabling rule, and its render
// delegate in the scene: what the player's mouse and the clip tree reach.
#include "objects/TestObjectScreen.h"

#include "clips/ClipBase.h"
#include "clips/Scene.h"
#include "game/TutorialArrow.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "objects/BaseObject.h"
#include "platform/HeadlessWindow.h"
#include "scene/ParticleSystem.h"
#include "resources/ResourceManager.h"
#include "scene/TransformTree.h"
#include "widgets/ButtonEx.h"
#include "widgets/WidgetManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Lume::Testing {
namespace {

// Logs the hooks and the drawing that reach it.
class HookObject : public BaseObject {
public:
    HookObject(const char* name, const char* clipPath, const std::shared_ptr<Scene>& scene)
        : BaseObject(name, clipPath, scene)
    {
    }
    std::shared_ptr<TClipContent> Clone() const override { return nullptr; }
    void DrawObject(Graphics*) override { mHooks.push_back("Draw"); }
    // Each override logs first and then calls the base hook, so the log keeps the order of arrival
    // and the object's own state still changes.
    void OnLeftDown() override { mHooks.push_back("LeftDown"), BaseObject::OnLeftDown(); }
    void OnRightDown() override { mHooks.push_back("RightDown"), BaseObject::OnRightDown(); }
    void OnLeftUp() override { mHooks.push_back("LeftUp"), BaseObject::OnLeftUp(); }
    void OnMouseEnter() override { mHooks.push_back("Enter"), BaseObject::OnMouseEnter(); }
    void OnMouseLeave() override { mHooks.push_back("Leave"), BaseObject::OnMouseLeave(); }
    // Hands over the log and leaves it empty, so each check sees only what came after the previous
    // one.
    std::vector<std::string> TakeHooks() { return std::exchange(mHooks, {}); }
    std::vector<std::string> mHooks;
};

// Fixture for objects that live in the test scene. Tests push a screen before MakeObject, because
// both the scene and the owner come from the fixture.
class BaseObjectTest : public ObjectScreenTest {
protected:
    // An object of the object scene, owned by the screen, placed at (x, y).
    std::unique_ptr<HookObject> MakeObject(const char* name, float x = 100.0f, float y = 100.0f)
    {
        // The owner is set before the object is handed out, since CreateButton fails without one.
        auto object = std::make_unique<HookObject>(name, "_root", mScene);
        object->SetOwner(mScreen.get());
        object->SetPosition(x, y);
        return object;
    }
    // The log lines of delegates that could not be attached.
    std::vector<std::string> DelegateLines() const
    {
        std::vector<std::string> lines;
        // Picks the lines by a word of the attach message, so other log output does not disturb
        // the counts.
        for (const std::string& line : mLog->Lines())
            if (line.find("delegata") != std::string::npos)
                lines.push_back(line);
        return lines;
    }
    static TRect<int> ButtonRect(const BaseObject& object)
    {
        // The object must have a button, as the pointer is not checked. The float position is cut
        // to whole numbers, which is exact for the positions used here.
        const ButtonEx& button = *object.GetButton();
        return {int(button.mX), int(button.mY), button.mWidth, button.mHeight};
    }
};

TEST_F(BaseObjectTest, ASizedButtonIsCentredOnTheObjectByIntegerHalves)
{
    PushObjectScreen();
    struct Case {
        int width, height;
        TRect<int> rect;
    };
    // Halves are rounded down: 41 / 2 = 20 and 31 / 2 = 15, so the second case starts at (80, 85)
    // like the first. For a size of 1 the half is 0 and the button starts at the object itself.
    const Case cases[] = {
        {40, 30, {80, 85, 40, 30}},
        {41, 31, {80, 85, 41, 31}},
        {1, 1, {100, 100, 1, 1}},
    };
    for (const Case& c : cases) {
        const std::unique_ptr<HookObject> object = MakeObject("Obj");
        ASSERT_TRUE(object->CreateButton(c.width, c.height));
        EXPECT_EQ(ButtonRect(*object), c.rect) << c.width;
        EXPECT_EQ(object->GetWidth(), c.width);
        EXPECT_EQ(object->GetHeight(), c.height);
        EXPECT_EQ(object->GetButton()->mHitRect, TRect<int>(0, 0, c.width, c.height));
    }
    // Moving the object moves the button; so does a new size.
    const std::unique_ptr<HookObject> object = MakeObject("Obj");
    object->CreateButton(40, 30);
    object->SetPosition(200.0f, 50.0f);
    // 200 - 40 / 2 = 180 and 50 - 30 / 2 = 35, with no further call after SetPosition.
    EXPECT_EQ(ButtonRect(*object), TRect<int>(180, 35, 40, 30));
    object->SetSize(10, 10);
    // The new size is followed by an explicit update of the button's rectangle: 200 - 10 / 2 = 195
    // and 50 - 10 / 2 = 45.
    object->UpdateButtonRect();
    EXPECT_EQ(ButtonRect(*object), TRect<int>(195, 45, 10, 10));
}

TEST_F(BaseObjectTest, AnImageButtonTakesTheWholeImageAndTheObjectOneCell)
{
    PushObjectScreen();
    MemoryImage* image = MakeImage(64, 32, 0xFF00FF00u);
    // Two columns in an image 64 wide make a cell of 32, which is the width the object takes.
    image->mNumCols = 2;
    const std::unique_ptr<HookObject> object = MakeObject("Obj");
    ASSERT_TRUE(object->CreateButton(image));
    const ButtonEx& button = *object->GetButton();
    EXPECT_EQ(button.mHitRect, TRect<int>(0, 0, 64, 32));
    EXPECT_EQ(button.mWidth, 64);
    EXPECT_EQ(object->GetWidth(), 32);
    EXPECT_EQ(object->GetHeight(), 32);
    // The corner comes from the cell and the size from the image: 100 - 32 / 2 = 84 on both axes,
    // but the width stays 64.
    EXPECT_EQ(ButtonRect(*object), TRect<int>(84, 84, 64, 32));
    EXPECT_EQ(button.mNormalImage, image);
    EXPECT_EQ(object->GetHitMaskImage(), image);
    // The base form leaves the alpha test as the object's flag says.
    EXPECT_FALSE(button.mAlphaHitTest);
    object->SetAlphaHitTest(true);
    EXPECT_TRUE(object->GetButton()->mAlphaHitTest);

    // Without an image the alpha test stays off on the button, but the object keeps the flag.
    const std::unique_ptr<HookObject> plain = MakeObject("Obj");
    plain->CreateButton(10, 10);
    plain->SetAlphaHitTest(true);
    EXPECT_TRUE(plain->GetAlphaHitTest());
    EXPECT_FALSE(plain->GetButton()->mAlphaHitTest);
    const std::unique_ptr<HookObject> nothing = MakeObject("Obj");
    // The cast names the image overload. A null image still gives a button, with the object one
    // pixel wide and no hit mask.
    ASSERT_TRUE(nothing->CreateButton(static_cast<Image*>(nullptr)));
    EXPECT_EQ(nothing->GetWidth(), 1);
    EXPECT_EQ(nothing->GetHitMaskImage(), nullptr);
}

TEST_F(BaseObjectTest, TheButtonIsAnInvisibleInputAreaOfTheOwnerThatLeavesTheManagerWithIt)
{
    const std::shared_ptr<TestObjectScreen> screen = PushObjectScreen();
    Font* font = mApp.mpResourceManager->GetFont(kTestFont);
    ASSERT_NE(font, nullptr);
    screen->SetFont(font);
    // Takes entry 0, so the object under test gets index 1 and its button the id 1001. It has no
    // button of its own and adds nothing to the tracked widgets.
    const std::unique_ptr<HookObject> other = MakeObject("Other");
    const std::unique_ptr<HookObject> object = MakeObject("Obj");
    ASSERT_TRUE(object->CreateButton(40, 30));
    // A second reference to the button, so it can still be examined after the object has replaced
    // it.
    const std::shared_ptr<ButtonEx> button = object->GetButton();
    EXPECT_EQ(button->mId, 1001);
    EXPECT_EQ(button->mButtonListener, static_cast<ButtonListener*>(screen.get()));
    EXPECT_FALSE(button->mVisible);
    // The button is not visible, so without this setting it would take no clicks.
    EXPECT_TRUE(button->GetHitWhenHidden());
    EXPECT_FALSE(button->GetShowHandCursor());
    ASSERT_NE(button->mFont, nullptr);
    // The button has a font of its own, not the screen's font object.
    EXPECT_NE(button->mFont.get(), font);
    EXPECT_EQ(button->mParent, mApp.mpWidgetManager.get());
    EXPECT_EQ(screen->mTrackedWidgets, std::vector<Widget*>{button.get()});

    // A press on the area reaches the owner with the button's id.
    mApp.Click(100, 100);
    // The input is handled during the step, so the ids can be checked only after it.
    mApp.Step();
    EXPECT_EQ(screen->mPressedIds, std::vector<int>{1001});

    // A new button replaces the old one everywhere.
    ASSERT_TRUE(object->CreateButton(10, 10));
    EXPECT_EQ(button->mParent, nullptr);
    EXPECT_EQ(screen->mTrackedWidgets, std::vector<Widget*>{object->GetButton().get()});

    mApp.RemoveScreen(screen.get());
    // The object still holds its button after the screen is gone. What ends is the button's link
    // to the manager, so it must not be taken as a working input area.
    EXPECT_EQ(object->GetButton()->mParent, nullptr);
    EXPECT_EQ(object->GetButton()->mWidgetManager, nullptr);
}

TEST_F(BaseObjectTest, WithoutAnOwnerThereIsNoButtonAndAnOwnerInNoContainerAddsItNowhere)
{
    PushObjectScreen();
    HookObject orphan("Obj", "_root", mScene);
    // Creation reports the lack of an owner by returning false, and the object's button stays
    // null.
    EXPECT_FALSE(orphan.CreateButton(40, 30));
    EXPECT_FALSE(orphan.CreateButton());
    EXPECT_EQ(orphan.GetButton(), nullptr);
    EXPECT_EQ(orphan.SpawnParticles(kTestParticles, false), nullptr);

    // This screen is never pushed, so it has no container to put a button into. It is declared
    // before the object, which keeps a plain pointer to it, and so outlives it.
    TestObjectScreen loose(&mApp);
    {
        HookObject object("Obj", "_root", mScene);
        object.SetOwner(&loose);
        // Creation succeeds all the same, but the button has no parent and the screen does not
        // track it.
        ASSERT_TRUE(object.CreateButton(40, 30));
        EXPECT_EQ(object.GetButton()->mParent, nullptr);
        EXPECT_TRUE(loose.mTrackedWidgets.empty());
    }
    EXPECT_TRUE(loose.mTrackedWidgets.empty());
}

TEST_F(BaseObjectTest, TheButtonsCallbacksReachTheHooksThroughTheWindow)
{
    PushObjectScreen();
    const std::unique_ptr<HookObject> object = MakeObject("Obj");
    object->CreateButton(40, 30);
    // The mouse starts off the button, so the next move is a real entry.
    mApp.Move(10, 10);
    mApp.Step();
    mApp.Move(100, 100);
    mApp.Step();
    EXPECT_TRUE(object->IsMouseOver());
    // Press and release go in separate steps so that the pressed state can be seen between them.
    mApp.Window().InjectMouseButton(Platform::MouseButton::Left, true, 100, 100);
    mApp.Step();
    EXPECT_TRUE(object->IsPressed());
    mApp.Window().InjectMouseButton(Platform::MouseButton::Left, false, 100, 100);
    // The right button goes down and up in the same step as the left release, and the hooks still
    // arrive in the order of injection.
    mApp.Window().InjectMouseButton(Platform::MouseButton::Right, true, 100, 100);
    mApp.Window().InjectMouseButton(Platform::MouseButton::Right, false, 100, 100);
    mApp.Step();
    EXPECT_FALSE(object->IsPressed());
    mApp.Move(10, 10);
    mApp.Step();
    EXPECT_FALSE(object->IsMouseOver());
    // The right release leaves no entry because HookObject has no hook for it.
    EXPECT_EQ(object->TakeHooks(), (std::vector<std::string>{"Enter", "LeftDown", "LeftUp", "RightDown", "Leave"}));
}

TEST_F(BaseObjectTest, TheButtonIsEnabledOnlyWhileTheObjectIsVisibleEnabledAndActive)
{
    PushObjectScreen();
    struct Case {
        bool visible, enabled, active;
    };
    // The three low bits run through all eight combinations. For example, 5 means visible and
    // active but not enabled, so the button must be disabled; only 7 leaves it enabled.
    for (int bits = 0; bits < 8; ++bits) {
        const Case c{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0};
        const std::unique_ptr<HookObject> object = MakeObject("Obj");
        object->CreateButton(10, 10);
        object->SetDisabled(!c.enabled);
        object->SetHidden(!c.visible);
        object->mSetActive(c.active);
        // The button shows the three flags combined, while the object keeps each flag apart, as
        // the next three checks confirm.
        EXPECT_EQ(object->GetButton()->mDisabled, !(c.visible && c.enabled && c.active))
            << c.visible << c.enabled << c.active;
        EXPECT_EQ(object->IsVisible(), c.visible);
        EXPECT_EQ(object->IsEnabled(), c.enabled);
        EXPECT_EQ(object->IsActive(), c.active);
    }

    // Showing an inactive object keeps its button disabled.
    const std::unique_ptr<HookObject> inactive = MakeObject("Obj");
    inactive->CreateButton(10, 10);
    inactive->mSetActive(false);
    inactive->SetHidden(true);
    inactive->SetHidden(false);
    EXPECT_TRUE(inactive->GetButton()->mDisabled);

    // Enabling a hidden object enables its button: visible and active are not consulted.
    const std::unique_ptr<HookObject> hidden = MakeObject("Obj");
    hidden->CreateButton(10, 10);
    hidden->SetDisabled(true);
    EXPECT_TRUE(hidden->GetButton()->mDisabled);
    // Disabling also takes away the hit test of the invisible button, and enabling gives it back.
    // Both settings have to change together.
    EXPECT_FALSE(hidden->GetButton()->GetHitWhenHidden());
    hidden->SetHidden(true);
    hidden->SetDisabled(false);
    EXPECT_FALSE(hidden->GetButton()->mDisabled);
    EXPECT_TRUE(hidden->GetButton()->GetHitWhenHidden());
    // Setting the flag it already has touches nothing.
    hidden->GetButton()->mDisabled = true;
    hidden->SetDisabled(false);
    EXPECT_TRUE(hidden->GetButton()->mDisabled);
}

TEST_F(BaseObjectTest, DeactivatingAnObjectUnderTheMouseLeavesItFirst)
{
    PushObjectScreen();
    const std::unique_ptr<HookObject> object = MakeObject("Obj");
    object->CreateButton(40, 30);
    mApp.Move(100, 100);
    mApp.Step();
    // Throws away the entry caused by the move, so the log starts with the deactivation.
    object->TakeHooks();
    object->mSetActive(false);
    // The object leaves before its button is disabled (the manager then lets
    // the disabled button go as well).
    const std::vector<std::string> hooks = object->TakeHooks();
    // This must stop the test, since front() on an empty vector is undefined.
    ASSERT_FALSE(hooks.empty());
    EXPECT_EQ(hooks.front(), "Leave");
    EXPECT_FALSE(object->IsMouseOver());
    // Enabled again under the mouse, it is entered again.
    object->mSetActive(true);
    // No step is run in between, so the entry happens within mSetActive itself.
    EXPECT_EQ(object->TakeHooks(), std::vector<std::string>{"Enter"});
    EXPECT_TRUE(object->IsMouseOver());
    // Not under the mouse: no leave.
    mApp.Move(10, 10);
    mApp.Step();
    object->TakeHooks();
    object->mSetActive(false);
    EXPECT_TRUE(object->TakeHooks().empty());
}

// --- The render delegate --------------------------------------------------------

TEST_F(BaseObjectTest, AnObjectWhoseClipHoldsContentIsLoggedAtEveryAttachAndDrawnOnlyByItsOwner)
{
    PushObjectScreen();
    const std::shared_ptr<ClipBase> taken = mScene->FindObject("_root.Taken");
    // Keeps the clip's first content for comparison, to show that a failed attach does not replace
    // it.
    const std::shared_ptr<TClipContent> image = taken->GetContent();
    HookObject object("Taken", "_root", mScene);
    // With this setting, drawing the clip would reach the object if its delegate were attached.
    // The empty log below is therefore due to the failed attach and not to the flag.
    object.SetOwnerDrawn(false);
    object.Attach();
    // Two equal lines are expected: one from the constructor, which tries to attach, and one from
    // the explicit Attach.
    EXPECT_EQ(DelegateLines(), (std::vector<std::string>(2, "Nie mogłem dodać delegata '_root.Taken' ")));
    EXPECT_EQ(taken->GetContent(), image);

    MemoryImage canvas;
    canvas.Create(64, 64);
    Graphics g(&canvas);
    taken->Draw(&g);
    EXPECT_TRUE(object.TakeHooks().empty());
    object.SetOwnerDrawn(true);
    // Drawing by the owner does not pass through the clip, so it works even though the delegate
    // was never attached.
    object.DrawOwned(&g);
    EXPECT_EQ(object.TakeHooks(), std::vector<std::string>{"Draw"});

    // A missing clip is logged the same way; a scene that is gone is not.
    HookObject missing("Nowhere", "_root.Shelf", mScene);
    EXPECT_EQ(DelegateLines().back(), "Nie mogłem dodać delegata '_root.Shelf.Nowhere' ");
    const std::size_t lines = DelegateLines().size();
    {
        // With a null scene there is nowhere to look for a clip, so Attach only returns false and
        // the count of log lines stays the same.
        HookObject sceneless("Obj", "_root", nullptr);
        EXPECT_FALSE(sceneless.Attach());
        EXPECT_EQ(sceneless.GetClip(), nullptr);
    }
    EXPECT_EQ(DelegateLines().size(), lines);
}

TEST_F(BaseObjectTest, TheOwnerDrawnFlagLetsExactlyOneWayOfDrawingReachTheObject)
{
    PushObjectScreen();
    HookObject object("Obj", "_root", mScene);
    const std::shared_ptr<ClipBase> clip = mScene->FindObject("_root.Obj");
    // The constructor has already attached the delegate, since this clip was empty.
    EXPECT_EQ(clip->GetContent(), object.GetRenderDelegate());
    MemoryImage canvas;
    canvas.Create(64, 64);
    Graphics g(&canvas);
    for (const bool ownerDrawn : {true, false}) {
        object.SetOwnerDrawn(ownerDrawn);
        clip->Draw(&g);
        // With the flag set, the clip's drawing gives no entry and the owner's gives one. With it
        // cleared the two swap, so the object is never drawn twice in a pass that uses both ways.
        EXPECT_EQ(object.TakeHooks().size(), ownerDrawn ? 0u : 1u);
        object.DrawOwned(&g);
        EXPECT_EQ(object.TakeHooks().size(), ownerDrawn ? 1u : 0u);
    }
}

TEST_F(BaseObjectTest, AFollowingObjectMovesWithItsClipAndItsButtonWithIt)
{
    PushObjectScreen();
    const std::unique_ptr<HookObject> object = MakeObject("Box", 0.0f, 0.0f);
    object->SetClipPath("_root.Shelf");
    object->CreateButton(20, 10);
    const std::shared_ptr<ClipBase> shelf = mScene->FindObject("_root.Shelf");
    shelf->SetTranslation(450.0f, 300.0f);
    // Following is still off, so moving the parent clip does not change the object's position.
    EXPECT_EQ(object->GetPosition(), LumeVector2(0.0f, 0.0f));

    EXPECT_TRUE(object->SetRenderFlags(true));
    shelf->SetTranslation(400.0f, 250.0f);
    // The shelf is at (400, 250) and the object lands 100 further on each axis, so the position
    // comes from the clip's place in the whole tree and not from the shelf alone.
    EXPECT_EQ(object->GetPosition(), LumeVector2(500.0f, 350.0f));
    // The button is centred again on the new position: 500 - 20 / 2 = 490 and 350 - 10 / 2 = 345.
    EXPECT_EQ(ButtonRect(*object), TRect<int>(490, 345, 20, 10));
    EXPECT_FALSE(object->SetRenderFlags(false));
    shelf->SetTranslation(0.0f, 0.0f);
    // Switching off does not restore the old position; the object stays where following last put
    // it.
    EXPECT_EQ(object->GetPosition(), LumeVector2(500.0f, 350.0f));

    const std::shared_ptr<TClipContent> copy = object->GetRenderDelegate()->Clone();
    const auto* delegate = dynamic_cast<BaseObject::BaseRenderDelegate*>(copy.get());
    ASSERT_NE(delegate, nullptr);
    // The copied delegate carries the same index, so it stands for the same object and does not
    // create another.
    EXPECT_EQ(delegate->GetObjectIndex(), object->GetIndex());
}

TEST_F(BaseObjectTest, RenamingMovesTheDelegateToTheClipOfTheNewName)
{
    PushObjectScreen();
    HookObject object("Obj", "_root", mScene);
    const std::shared_ptr<ClipBase> first = mScene->FindObject("_root.Obj");
    const std::shared_ptr<ClipBase> second = mScene->FindObject("_root.Other");
    EXPECT_EQ(first->GetContent(), object.GetRenderDelegate());
    // The move happens within the setter: the old clip is emptied and the new one filled without a
    // call to Attach.
    object.SetName("Other");
    EXPECT_EQ(first->GetContent(), nullptr);
    EXPECT_EQ(second->GetContent(), object.GetRenderDelegate());
    EXPECT_EQ(object.GetClip(), second);
    // The path changes while the name is still Other, and the shelf has no such clip. The object
    // leaves its old clip, logs one failure and stays unattached until a name that fits is set.
    object.SetClipPath("_root.Shelf");
    EXPECT_EQ(second->GetContent(), nullptr);
    EXPECT_EQ(DelegateLines(), std::vector<std::string>{"Nie mogłem dodać delegata '_root.Shelf.Other' "});
    object.SetName("Box");
    EXPECT_EQ(mScene->FindObject("_root.Shelf.Box")->GetContent(), object.GetRenderDelegate());
}

TEST_F(BaseObjectTest, DestroyingAnObjectEmptiesItsClipButLeavesOtherContentAlone)
{
    PushObjectScreen();
    const std::shared_ptr<ClipBase> clip = mScene->FindObject("_root.Obj");
    {
        // The scope ends the object's life while the test still holds the clip.
        HookObject object("Obj", "_root", mScene);
        EXPECT_NE(clip->GetContent(), nullptr);
    }
    EXPECT_EQ(clip->GetContent(), nullptr);
    const std::shared_ptr<ClipBase> taken = mScene->FindObject("_root.Taken");
    const std::shared_ptr<TClipContent> image = taken->GetContent();
    {
        // This object never got its delegate into the clip, so its destructor must not empty what
        // it finds there.
        HookObject object("Taken", "_root", mScene);
    }
    EXPECT_EQ(taken->GetContent(), image);
}

TEST_F(BaseObjectTest, ParticlesStartAtTheObjectThroughItsOwner)
{
    PushObjectScreen();
    // The two coordinates differ, so swapping them would be noticed.
    const std::unique_ptr<HookObject> object = MakeObject("Obj", 120.0f, 340.0f);
    const std::shared_ptr<Pfx::pfxParticleSystem> system = object->SpawnParticles(kTestParticles, false);
    ASSERT_NE(system, nullptr);
    float x = 0.0f;
    float y = 0.0f;
    system->GetPosition(x, y);
    EXPECT_EQ(x, 120.0f);
    EXPECT_EQ(y, 340.0f);
    // A null name and an unknown one both give a null system, so callers have to check the result.
    EXPECT_EQ(object->SpawnParticles(nullptr, false), nullptr);
    EXPECT_EQ(object->SpawnParticles("PARTICLE_UNKNOWN", false), nullptr);
}

// --- The tutorial arrow ----------------------------------------------------------

TEST_F(BaseObjectTest, TheTutorialArrowAtAnObjectPointsAtItsButtonWhichAloneTakesTheMouseUntilPressed)
{
    const std::shared_ptr<TestObjectScreen> screen = PushObjectScreen();
    // The arrow is asked for with the same number that is later passed as the picture, and has to
    // exist before it can be pointed.
    const std::shared_ptr<TutorialArrow>& arrow = screen->GetTutorialArrow(2);
    ASSERT_NE(arrow, nullptr);
    const std::unique_ptr<HookObject> target = MakeObject("Obj", 100.0f, 600.0f);
    target->CreateButton(40, 20);
    const std::unique_ptr<HookObject> other = MakeObject("Other", 300.0f, 600.0f);
    other->CreateButton(40, 20);
    // The callback captures this counter by reference, so a second call or an early one would show
    // in the count.
    int reached = 0;
    screen->PointTutorialArrowAtObject(target.get(), [&] { ++reached; }, 2);
    EXPECT_EQ(arrow->GetAnchorX(), 220.0f);
    EXPECT_EQ(arrow->GetPicture(), 2);
    EXPECT_TRUE(mApp.mpWidgetManager->mExclusiveHitMode);

    mApp.Click(300, 600);
    mApp.Step();
    // While the exclusive mode is on, a click in the middle of another enabled button does not
    // reach it at all, not even as an entry.
    EXPECT_TRUE(other->TakeHooks().empty());
    mApp.Click(100, 600);
    mApp.Step();
    // The press on the target runs the callback once and ends the exclusive mode.
    EXPECT_EQ(reached, 1);
    EXPECT_FALSE(mApp.mpWidgetManager->mExclusiveHitMode);
    // The press still goes to the screen as an ordinary button press. The single id also shows
    // that the earlier click on the other button was not passed on.
    EXPECT_EQ(screen->mPressedIds, std::vector<int>{1000 + target->GetIndex()});

    // Nothing without an object or a button.
    HookObject buttonless("Other", "_root", mScene);
    screen->PointTutorialArrowAtObject(&buttonless, [&] { ++reached; }, 1);
    screen->PointTutorialArrowAtObject(nullptr, [&] { ++reached; }, 1);
    EXPECT_FALSE(mApp.mpWidgetManager->mExclusiveHitMode);
    // Both calls asked for picture 1. The arrow still shows 2, so it was left as it was.
    EXPECT_EQ(arrow->GetPicture(), 2);
}

} // namespace
} // namespace Lume::Testing
