// Overlay screens, their registry and the question-hint screen, with buttons
// in the headless application's widget manager and clicks through its window.
#include "game/OverlayScreens.h"
#include "game/QuestionScreen.h"

#include "app/AppGlobals.h"
#include "clips/ClipBase.h"
#include "clips/Scene.h"
#include "game/GameTestSupport.h"
#include "graphics/Color.h"
#include "graphics/Graphics.h"
#include "scene/ClipContent.h"
#include "support/RecordingImage.h"
#include "widgets/ButtonEx.h"
#include "widgets/ButtonListener.h"
#include "widgets/WidgetManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace Lume::Testing {
namespace {

using TestSupport::RecordingImage;

// Plays the game screen: its buttons go into the application's widget manager.
class TestScreensOwner : public cScreensOwner, public ButtonListener {
public:
    explicit TestScreensOwner(WidgetManager* manager) : mManager(manager) {}
    // The manager was handed bare pointers, so buttons that still have a parent are taken out
    // here, before mButtons lets go of them. A null mParent means the button has already been
    // removed and needs nothing.
    ~TestScreensOwner() override
    {
        for (const std::shared_ptr<ButtonEx>& button : mButtons)
            if (button->mParent != nullptr)
                button->mParent->RemoveWidget(button.get());
    }

    // Ownership is split: mButtons and the returned pointer keep the button alive, while the
    // manager gets a bare pointer. The three strings are ignored, so a test can pass null for
    // them.
    std::shared_ptr<ButtonEx> CreateOverlayButtonForScreen(const char*, const char*, const char*) override
    {
        auto button = std::make_shared<ButtonEx>(0, this);
        mManager->AddWidget(button.get());
        mButtons.push_back(button);
        return button;
    }
    // A press does nothing here, so the hiding and page switching that the click tests expect have
    // to come from the screens themselves.
    void ButtonDepress(int, int) override {}

    // How many of the manager's widgets are buttons this owner made.
    int ButtonsInManager() const
    {
        // Buttons that a screen has removed stay in mButtons, so the manager is asked about each
        // one. Counting mButtons alone would also include the leftovers of earlier Init runs.
        return int(std::count_if(mButtons.begin(), mButtons.end(),
                                 [&](const std::shared_ptr<ButtonEx>& b) { return mManager->HasWidget(b.get()); }));
    }

    WidgetManager* mManager;
    std::vector<std::shared_ptr<ButtonEx>> mButtons;
};

// Records the screens' updates and draws, in order, into one log.
class LoggingScreen : public cScreen {
public:
    LoggingScreen(std::string name, std::vector<std::string>& log) : mName(std::move(name)), mLog(log) {}

    // Does not remove the button of an earlier run, unlike the scene screens. After two runs the
    // screen therefore holds two buttons, which the registry test counts on.
    void Init() override
    {
        ++mInits;
        CreateButton(nullptr, nullptr, nullptr);
    }
    // Ignores the graphics object, which lets a test draw the whole registry with a null one.
    void Draw(Graphics*) override { mLog.push_back("draw " + mName); }
    void Update(float seconds) override
    {
        mLog.push_back("update " + mName);
        mUpdates.push_back(seconds);
    }

    std::string mName;
    // Held by reference so that several screens write into one sequence. The log has to outlive
    // the screens that write to it.
    std::vector<std::string>& mLog;
    std::vector<float> mUpdates;
    int mInits = 0;
};

// A clip content that records the transform it is drawn with and the colours it is given.
class RecordingContent : public TRenderable {
public:
    // Keeps the translation column of the matrix, which is the point where the content's origin
    // lands after every parent transform.
    void Draw(Graphics*, const LumeTransform2D& m) override { mDrawnAt.push_back({m.m[0][2], m.m[1][2]}); }
    void SetColor(const Color& color) override { mColors.push_back(color.ToARGB()); }
    // This content has no copy to offer, so pages built with it are meant to be used directly and
    // not cloned.
    std::shared_ptr<TClipContent> Clone() const override { return nullptr; }

    std::vector<std::pair<float, float>> mDrawnAt;
    std::vector<uint32_t> mColors;
};

// A scene whose root holds one child at (x, y) with a recording content.
std::shared_ptr<Scene> MakePage(std::shared_ptr<RecordingContent>& content, float x = 512.0f, float y = 384.0f)
{
    std::shared_ptr<Scene> scene = Scene::Create();
    // The root is reset before GetRoot is called, so the child goes under the root that the scene
    // will keep.
    scene->ResetRoot();
    // The caller's pointer is replaced by the new content, so the test watches the same object
    // that the clip draws. The default position is the centre of a 1024 by 768 screen.
    content = std::make_shared<RecordingContent>();
    std::shared_ptr<ClipBase> child = scene->GetRoot()->AddChild(std::shared_ptr<TRenderable>(content), "Page");
    child->SetTranslation(x, y);
    return scene;
}

class OverlayScreensTest : public GameTest {
protected:
    // The game clock is a global that outlives a test. It is zeroed here and again in the
    // destructor, so a time set by one test does not show up in the next one's first update.
    OverlayScreensTest() { gGameTimeSeconds = 0.0f; }
    ~OverlayScreensTest() override
    {
        // Runs while all members still exist: the owner that made the buttons and the log that the
        // logging screens refer to. Left to member destruction, the log would go first, as it is
        // declared last.
        mRegistry.Clear();
        gGameTimeSeconds = 0.0f;
    }

    // Updates the screen for that long in steps of 1/128 s, which add up exactly.
    static constexpr float kStep = 1.0f / 128.0f;
    // Turns the time into a whole number of steps: 0.5 s gives 64 and 0.375 s gives 48. As 1/128
    // is a power of two, the sums have no rounding error, and a test can stop exactly one step
    // before a limit and then cross it.
    static void Run(cScreen& screen, float seconds)
    {
        for (int step = 0, steps = int(std::lround(seconds / kStep)); step < steps; ++step)
            screen.Update(kStep);
    }

    WidgetManager& Manager() { return *mApp.mpWidgetManager; }

    // Declared before the registry, which takes its address. Members are destroyed in reverse, so
    // the owner also outlives the registry.
    TestScreensOwner mOwner{mApp.mpWidgetManager.get()};
    cScreensManager mRegistry{&mOwner};
    std::vector<std::string> mLog;
};

// --- The registry --------------------------------------------------------------

TEST_F(OverlayScreensTest, AUsedNameRunsInitAgainOnTheRegisteredScreenWithoutPilingButtons)
{
    auto first = std::make_shared<LoggingScreen>("first", mLog);
    auto second = std::make_shared<LoggingScreen>("second", mLog);
    EXPECT_EQ(mRegistry.AddScreen("Hint", first), first);
    EXPECT_EQ(first->GetManager(), &mRegistry);
    // The name is taken, so the second screen is dropped: the call answers the first one and runs
    // its Init again. The second gets neither an Init nor a manager.
    EXPECT_EQ(mRegistry.AddScreen("Hint", second), first);
    EXPECT_EQ(first->mInits, 2);
    EXPECT_EQ(second->mInits, 0);
    EXPECT_EQ(second->GetManager(), nullptr);
    EXPECT_EQ(mRegistry.GetScreens().size(), 1u);
    // A null screen under a new name registers nothing. Under a used name, as with "MajorHint" and
    // "Question" below, it still reruns Init on the registered screen.
    EXPECT_EQ(mRegistry.AddScreen("Other", nullptr), nullptr);
    EXPECT_EQ(mRegistry.GetScreens().size(), 1u);

    // The scene screens' Init removes the buttons of its previous run first.
    auto scene = std::make_shared<cFadingSceneScreen>();
    // Three calls mean three runs of Init on the same scene screen, yet one button is left at the
    // end.
    mRegistry.AddScreen("MajorHint", scene);
    mRegistry.AddScreen("MajorHint", std::make_shared<cFadingSceneScreen>());
    mRegistry.AddScreen("MajorHint", nullptr);
    EXPECT_EQ(scene->GetWidgets().size(), 1u);
    auto question = std::make_shared<cQuestionScreen>();
    mRegistry.AddScreen("Question", question);
    mRegistry.AddScreen("Question", nullptr);
    EXPECT_EQ(question->GetWidgets().size(), 2u);
    // LoggingScreen keeps its two buttons; the others one and two.
    EXPECT_EQ(mOwner.ButtonsInManager(), 2 + 1 + 2);
}

TEST_F(OverlayScreensTest, UpdatePassesTheGameTimeSinceThePreviousCallAndDrawKeepsTheOrder)
{
    auto a = std::make_shared<LoggingScreen>("a", mLog);
    auto b = std::make_shared<LoggingScreen>("b", mLog);
    // The names sort the other way round from the order of adding. A draw order of a, b therefore
    // proves that the registry goes by insertion and not by name.
    mRegistry.AddScreen("b-name", a);
    mRegistry.AddScreen("a-name", b);
    gGameTimeSeconds = 2.0f;
    mRegistry.Update();
    gGameTimeSeconds = 2.25f;
    mRegistry.Update();
    mRegistry.Update();
    // The clock goes 0, 2, 2.25, 2.25, so the differences are 2, 0.25 and 0. The last call shows
    // that an unchanged clock still updates the screens, with zero seconds.
    EXPECT_EQ(a->mUpdates, (std::vector<float>{2.0f, 0.25f, 0.0f}));
    EXPECT_EQ(b->mUpdates, a->mUpdates);
    mLog.clear();
    mRegistry.Draw(nullptr);
    EXPECT_EQ(mLog, (std::vector<std::string>{"draw a", "draw b"}));
    EXPECT_EQ(mRegistry.BringAllToFront(), 2);

    // The local pointers keep both screens alive past the clearing, so their lost link to the
    // registry can be checked.
    mRegistry.Clear();
    EXPECT_EQ(a->GetManager(), nullptr);
    EXPECT_EQ(b->GetManager(), nullptr);
    EXPECT_TRUE(mRegistry.GetScreens().empty());
    EXPECT_EQ(mRegistry.GetScreen("a-name"), nullptr);
    // An unregistered screen gets no buttons.
    EXPECT_EQ(a->CreateButton(nullptr, nullptr, nullptr), nullptr);
}

TEST_F(OverlayScreensTest, BringAllToFrontPutsTheOverlayButtonsAboveLaterWidgets)
{
    auto screen = std::make_shared<LoggingScreen>("a", mLog);
    mRegistry.AddScreen("a", screen);
    // Added after the screen's button, so it starts above it. This button is not made by the
    // owner's factory method and is missing from its list, so the test has to remove it itself
    // before the local pointer releases it.
    auto later = std::make_shared<ButtonEx>(5, &mOwner);
    Manager().AddWidget(later.get());
    EXPECT_TRUE(Manager().IsBelow(screen->GetWidgets()[0].get(), later.get()));
    mRegistry.BringAllToFront();
    EXPECT_TRUE(Manager().IsBelow(later.get(), screen->GetWidgets()[0].get()));
    Manager().RemoveWidget(later.get());
}

// --- Fading screens ------------------------------------------------------------

// A fading screen with one button, registered hidden and transparent.
class ButtonFadingScreen : public cFadingScreen {
public:
    void Init() override
    {
        // The button is made before the screen is hidden, and the test then finds it disabled. The
        // alpha is set by hand because a fading screen starts out opaque, and the first Show is
        // meant to fade in from zero.
        CreateButton(nullptr, nullptr, nullptr);
        SetVisible(false);
        mAlpha = 0.0f;
    }
};

TEST_F(OverlayScreensTest, AFadingScreenFadesInAndOutAtItsSpeed)
{
    auto screen = std::make_shared<ButtonFadingScreen>();
    mRegistry.AddScreen("Fading", screen);
    const std::shared_ptr<ButtonEx> button = screen->GetWidgets()[0];
    EXPECT_TRUE(button->mDisabled);

    screen->Show();
    EXPECT_TRUE(screen->IsVisible());
    EXPECT_FALSE(button->mDisabled);
    // Half a second brings the alpha to 0.5, so this screen fades at 1 per second. The second half
    // reaches 1, where the fade-in ends.
    Run(*screen, 0.5f);
    EXPECT_NEAR(screen->GetAlpha(), 0.5f, 1e-4f);
    Run(*screen, 0.5f);
    EXPECT_EQ(screen->GetAlpha(), 1.0f);
    EXPECT_FALSE(screen->IsFadingIn());

    int hiddenCalls = 0;
    // The callback is used up by the first completed hide: afterwards HasOnHidden is false, and a
    // further round of showing and hiding leaves the count at 1.
    screen->SetOnHidden([&] { ++hiddenCalls; });
    screen->Hide();
    Run(*screen, 0.5f);
    // The buttons stay enabled until the fade ends; the callback waits for it too.
    EXPECT_TRUE(screen->IsVisible());
    EXPECT_FALSE(button->mDisabled);
    EXPECT_EQ(hiddenCalls, 0);
    // Showing while fading out is ignored: the fade-out completes.
    screen->Show();
    Run(*screen, 0.5f);
    EXPECT_FALSE(screen->IsVisible());
    EXPECT_EQ(screen->GetAlpha(), 0.0f);
    EXPECT_TRUE(button->mDisabled);
    EXPECT_EQ(hiddenCalls, 1);
    EXPECT_FALSE(screen->HasOnHidden());

    // The next showing and hiding do not call it again.
    screen->Show();
    Run(*screen, 1.0f);
    screen->Hide();
    Run(*screen, 1.0f);
    EXPECT_FALSE(screen->IsVisible());
    EXPECT_EQ(hiddenCalls, 1);
}

TEST_F(OverlayScreensTest, HidingWhileFadingInTurnsBackFromTheCurrentAlpha)
{
    auto screen = std::make_shared<ButtonFadingScreen>();
    mRegistry.AddScreen("Fading", screen);
    screen->Show();
    // The alpha rises to 0.375 and the hide starts from there, not from 1. After 0.125 s it is
    // 0.25, and another 0.25 s brings it to zero. These are all exact binary fractions, so
    // equality can be tested.
    Run(*screen, 0.375f);
    screen->Hide();
    EXPECT_TRUE(screen->IsFadingOut());
    Run(*screen, 0.125f);
    EXPECT_EQ(screen->GetAlpha(), 0.25f);
    Run(*screen, 0.25f);
    EXPECT_FALSE(screen->IsVisible());
    // Hiding a hidden screen does nothing.
    screen->Hide();
    EXPECT_FALSE(screen->IsFadingOut());
}

TEST_F(OverlayScreensTest, ASceneScreenStartsHiddenWithOneFullScreenButton)
{
    auto screen = std::make_shared<cFadingSceneScreen>();
    EXPECT_TRUE(screen->IsVisible());
    EXPECT_EQ(screen->GetAlpha(), 1.0f);
    // Registering runs Init, and Init is what turns the visible, opaque screen into a hidden one.
    // A scene screen that is never registered stays visible from the start.
    mRegistry.AddScreen("MajorHint", screen);
    EXPECT_FALSE(screen->IsVisible());
    EXPECT_EQ(screen->GetAlpha(), 0.0f);
    ASSERT_EQ(screen->GetWidgets().size(), 1u);
    const ButtonEx& button = *screen->GetWidgets()[0];
    EXPECT_EQ(button.GetRect(), TRect<int>(0, 0, 1024, 768));
    // The button is invisible but has mHitWhenHidden set, so it can still catch clicks over the
    // whole 1024 by 768 area. While the screen is hidden, mDisabled is what keeps it from
    // swallowing them.
    EXPECT_FALSE(button.mVisible);
    EXPECT_TRUE(button.mHitWhenHidden);
    EXPECT_TRUE(button.mIsExclusiveHitTarget);
    EXPECT_TRUE(button.mDisabled);
}

TEST_F(OverlayScreensTest, ASceneScreenHidesItselfAfterItsDisplayTime)
{
    auto screen = std::make_shared<cFadingSceneScreen>();
    std::shared_ptr<RecordingContent> content;
    screen->SetScene(MakePage(content));
    mRegistry.AddScreen("MajorHint", screen);
    // The display time runs from Show and includes the fade-in: 0.5 s of fading, then 4.5 s less
    // one step, then the last step make exactly 5 s.
    screen->SetDisplayTime(5.0f);
    screen->Show();
    Run(*screen, 0.5f);
    EXPECT_EQ(screen->GetAlpha(), 1.0f);
    EXPECT_EQ(screen->GetColor(), 0xFFFFFFFFu);
    EXPECT_EQ(content->mColors.back(), 0xFFFFFFFFu);
    Run(*screen, 5.0f - 0.5f - kStep);
    EXPECT_FALSE(screen->IsFadingOut());
    Run(*screen, kStep);
    EXPECT_TRUE(screen->IsFadingOut());
    // This fade takes 64 steps of 1/64 alpha. The step that ended the display time left the alpha
    // at 1, so after 63 more steps 1/64 remains and the screen is still visible. The next step
    // hides it.
    Run(*screen, 0.5f - kStep);
    EXPECT_TRUE(screen->IsVisible());
    Run(*screen, kStep);
    EXPECT_FALSE(screen->IsVisible());
    EXPECT_EQ(screen->GetAlpha(), 0.0f);
    // The step that hides the screen still passes the colour on, so the scene root ends fully
    // transparent.
    EXPECT_EQ(content->mColors.back(), 0x00FFFFFFu);
}

TEST_F(OverlayScreensTest, TheSceneRootTakesWhiteWithTheFadeAlpha)
{
    const struct {
        // The alpha is scaled to 255 and cut off, not rounded: 0.5 gives 127.5 and so 0x7F.
        // Rounding up would give 0x80.
        float alpha;
        uint32_t color;
    } cases[] = {{1.0f, 0xFFFFFFFFu}, {0.5f, 0x7FFFFFFFu}, {0.0f, 0x00FFFFFFu}};
    for (const auto& c : cases) {
        EXPECT_EQ(OverlayAlphaColor(c.alpha), c.color);
        cFadingSceneScreen screen;
        std::shared_ptr<RecordingContent> content;
        screen.SetScene(MakePage(content));
        screen.SetAlpha(c.alpha);
        // An update of zero seconds hands the colour to the scene root without moving any fade.
        // The screen is not registered, so it has no buttons, and this works without them.
        screen.Update(0.0f);
        EXPECT_EQ(screen.GetColor(), c.color);
        ASSERT_FALSE(content->mColors.empty());
        EXPECT_EQ(content->mColors.back(), c.color);
    }
}

TEST_F(OverlayScreensTest, AClickAnywhereHidesASceneScreenAlsoInExclusiveInputMode)
{
    for (const bool exclusive : {false, true}) {
        auto screen = std::make_shared<cFadingSceneScreen>();
        std::shared_ptr<RecordingContent> content;
        screen->SetScene(MakePage(content));
        // Each pass needs its own name. With a used one the registry would keep the first screen
        // and drop the new one, and the clicks below would test the wrong object.
        mRegistry.AddScreen(exclusive ? "exclusive" : "plain", screen);
        Manager().mExclusiveHitMode = exclusive;
        // Hidden, the button takes no clicks.
        mApp.Click(100, 100);
        EXPECT_FALSE(screen->IsFadingOut());
        screen->Show();
        Run(*screen, 0.5f);
        mApp.Click(1000, 700);
        EXPECT_TRUE(screen->IsFadingOut()) << exclusive;
        Run(*screen, 0.5f);
        EXPECT_FALSE(screen->IsVisible()) << exclusive;
        // The mode belongs to the manager, not to the screen, so it is switched back after each
        // pass.
        Manager().mExclusiveHitMode = false;
    }
}

TEST_F(OverlayScreensTest, ASceneScreenDrawsItsRootOnlyWhileVisibleAndKeepsItsSceneWhenALoadFails)
{
    // Left unregistered on purpose: without Init the screen is visible at once and can be drawn
    // without a Show.
    cFadingSceneScreen screen;
    std::shared_ptr<RecordingContent> content;
    const std::shared_ptr<Scene> scene = MakePage(content, 10.0f, 20.0f);
    screen.SetScene(scene);
    RecordingImage image(1024, 768);
    Graphics g(&image);
    screen.Draw(&g);
    ASSERT_EQ(content->mDrawnAt.size(), 1u);
    EXPECT_EQ(content->mDrawnAt[0], std::make_pair(10.0f, 20.0f));
    screen.SetVisible(false);
    screen.Draw(&g);
    EXPECT_EQ(content->mDrawnAt.size(), 1u);

    // A failed load answers false and leaves the previous scene in place, so the screen still has
    // something to draw.
    EXPECT_FALSE(screen.LoadScene("properties\\NoSuchScene.xml"));
    EXPECT_EQ(screen.GetScene(), scene);
}

// --- The question-hint screen --------------------------------------------------

class QuestionScreenTest : public OverlayScreensTest {
protected:
    QuestionScreenTest() { mRegistry.AddScreen("Question", mScreen); }

    // Shows the screen and lets the zoom and fade finish.
    void ShowFully()
    {
        mScreen->Show();
        // The zoom and the fade both run at 2 per second, so 0.5 s completes them.
        Run(*mScreen, 0.5f);
    }

    std::shared_ptr<cQuestionScreen> mScreen = std::make_shared<cQuestionScreen>();
};

TEST_F(QuestionScreenTest, InitMakesTheHidingButtonAndThePageButton)
{
    EXPECT_FALSE(mScreen->IsVisible());
    EXPECT_EQ(mScreen->GetAlpha(), 0.0f);
    ASSERT_EQ(mScreen->GetWidgets().size(), 2u);
    EXPECT_EQ(mScreen->GetWidgets()[0]->GetRect(), TRect<int>(0, 0, 1024, 768));
    const std::shared_ptr<ButtonEx>& page = mScreen->GetPageButton();
    ASSERT_EQ(page, mScreen->GetWidgets()[1]);
    // The values are left, top, width and height, so the button covers x from 448 to 588 and y
    // from 640 to 680. The clicks at (500, 660) in the next test land inside it.
    EXPECT_EQ(page->GetRect(), TRect<int>(448, 640, 140, 40));
    EXPECT_FALSE(page->mHitWhenHidden);
    EXPECT_TRUE(page->mIsExclusiveHitTarget);
    EXPECT_TRUE(page->mDisabled);
}

TEST_F(QuestionScreenTest, ThePageButtonSwitchesPagesOnlyWhenASecondPageExists)
{
    std::shared_ptr<RecordingContent> first;
    std::shared_ptr<RecordingContent> second;
    mScreen->SetPage(0, MakePage(first));
    ShowFully();
    // With one page the click falls through to the hiding button.
    mApp.Click(500, 660);
    EXPECT_EQ(mScreen->GetCurrentPage(), 0);
    EXPECT_TRUE(mScreen->IsFadingOut());
    // Lets the fade-out finish, because a Show during it would not bring the screen back.
    Run(*mScreen, 0.5f);

    // An index past the end lands on the second page, just as a negative one lands on the first.
    // Once that page exists, the page button takes clicks although it is not drawn.
    mScreen->SetPage(5, MakePage(second));
    EXPECT_TRUE(mScreen->GetPageButton()->mHitWhenHidden);
    ShowFully();
    std::vector<int> pages;
    for (int click = 0; click < 3; ++click) {
        mApp.Click(500, 660);
        pages.push_back(mScreen->GetCurrentPage());
    }
    // Starting from page 0, each click moves to the other page, and none of them reaches the
    // hiding button beneath.
    EXPECT_EQ(pages, (std::vector<int>{1, 0, 1}));
    EXPECT_TRUE(mScreen->IsVisible());
    EXPECT_FALSE(mScreen->IsFadingOut());
    // Elsewhere a click hides it.
    mApp.Click(100, 100);
    EXPECT_TRUE(mScreen->IsFadingOut());
}

TEST_F(QuestionScreenTest, SetPageShiftsTheContentAtEveryCall)
{
    std::shared_ptr<RecordingContent> content;
    const std::shared_ptr<Scene> page = MakePage(content, 600.0f, 400.0f);
    // The content is moved by minus half the screen: 600 - 512 = 88 and 400 - 384 = 16. The shift
    // changes the scene itself, so setting the same scene again moves it once more, to -424 and
    // -368.
    mScreen->SetPage(-3, page);
    EXPECT_EQ(mScreen->GetPage(0), page);
    EXPECT_EQ(page->GetRoot()->GetChild(0)->GetPosition().x, 88.0f);
    EXPECT_EQ(page->GetRoot()->GetChild(0)->GetPosition().y, 16.0f);
    mScreen->SetPage(0, page);
    EXPECT_EQ(page->GetRoot()->GetChild(0)->GetPosition().x, -424.0f);
    EXPECT_EQ(page->GetRoot()->GetChild(0)->GetPosition().y, -368.0f);
    // Taking the second page away makes the page button stop catching clicks.
    mScreen->SetPage(1, nullptr);
    EXPECT_FALSE(mScreen->GetPageButton()->mHitWhenHidden);
}

TEST_F(QuestionScreenTest, ShowingZoomsOutOfTheCornerWithTheFade)
{
    std::shared_ptr<RecordingContent> content;
    mScreen->SetPage(0, MakePage(content));
    RecordingImage image(1024, 768);
    Graphics g(&image);
    mScreen->Show();
    EXPECT_FLOAT_EQ(mScreen->GetScale(), 0.01f);
    mScreen->Draw(&g);
    ASSERT_EQ(content->mDrawnAt.size(), 1u);
    // The zoom starts at the point (160, 730): x is 160 + 352 * scale and y is 730 - 346 * scale.
    // At scale 0.01 this gives 163.52 and 726.54, and at scale 1 the centre, 512 and 384.
    EXPECT_NEAR(content->mDrawnAt[0].first, 163.52f, 1e-3f);
    EXPECT_NEAR(content->mDrawnAt[0].second, 726.54f, 1e-3f);
    Run(*mScreen, 0.25f);
    // The scale grows by 2 per second from 0.01, hence 0.51 after 0.25 s. At 0.5 s it would be
    // 1.01, so it is held at 1 and the zoom speed drops to zero.
    EXPECT_NEAR(mScreen->GetScale(), 0.51f, 1e-4f);
    EXPECT_NEAR(mScreen->GetAlpha(), 0.5f, 1e-4f);
    Run(*mScreen, 0.25f);
    EXPECT_EQ(mScreen->GetScale(), 1.0f);
    EXPECT_EQ(mScreen->GetZoomSpeed(), 0.0f);
    EXPECT_EQ(mScreen->GetAlpha(), 1.0f);
    EXPECT_EQ(content->mColors.back(), 0xFFFFFFFFu);
    mScreen->Draw(&g);
    ASSERT_EQ(content->mDrawnAt.size(), 2u);
    EXPECT_NEAR(content->mDrawnAt[1].first, 512.0f, 1e-3f);
    EXPECT_NEAR(content->mDrawnAt[1].second, 384.0f, 1e-3f);
}

TEST_F(QuestionScreenTest, HidingShrinksFromFullSizeAndShowingWhileFadingOutOnlyResetsTheTime)
{
    std::shared_ptr<RecordingContent> content;
    mScreen->SetPage(0, MakePage(content));
    mScreen->SetDisplayTime(3.0f);
    mScreen->Show();
    Run(*mScreen, 0.25f);
    ASSERT_NEAR(mScreen->GetScale(), 0.51f, 1e-4f);
    // Hiding sets the scale to full size at once, even when the zoom-in has only reached 0.51, and
    // the shrinking starts from there.
    mScreen->Hide();
    EXPECT_EQ(mScreen->GetScale(), 1.0f);
    Run(*mScreen, 0.125f);
    // The display time keeps running during the fade-out: 0.25 s before the hide and 0.125 s after
    // it are gone. In the same 0.125 s the scale went from 1 to 0.75.
    EXPECT_EQ(mScreen->GetTimeLeft(), 3.0f - 0.375f);
    mScreen->Show();
    EXPECT_EQ(mScreen->GetTimeLeft(), 3.0f);
    EXPECT_EQ(mScreen->GetScale(), 0.75f);
    EXPECT_LT(mScreen->GetZoomSpeed(), 0.0f);
    // After 47 steps of 1/64 the scale is 0.75 - 0.734375 = 0.015625, still above the minimum. The
    // 48th step would reach zero, so the scale is held at 0.01 and the zoom stops.
    Run(*mScreen, 0.375f - kStep);
    EXPECT_GT(mScreen->GetScale(), 0.01f);
    Run(*mScreen, kStep);
    EXPECT_FLOAT_EQ(mScreen->GetScale(), 0.01f);
    EXPECT_EQ(mScreen->GetZoomSpeed(), 0.0f);
    EXPECT_FALSE(mScreen->IsVisible());
    EXPECT_FALSE(mScreen->IsVisible());
    RecordingImage image(1024, 768);
    Graphics g(&image);
    mScreen->Draw(&g);
    EXPECT_TRUE(content->mDrawnAt.empty());
}

TEST_F(QuestionScreenTest, TheDisplayTimeHidesTheScreen)
{
    // No page is set, so this also shows that the timing works without a scene. The 0.5 s of
    // fading in counts towards the 1 s.
    mScreen->SetDisplayTime(1.0f);
    ShowFully();
    Run(*mScreen, 0.5f - kStep);
    EXPECT_FALSE(mScreen->IsFadingOut());
    Run(*mScreen, kStep);
    EXPECT_TRUE(mScreen->IsFadingOut());
}

} // namespace
} // namespace Lume::Testing
