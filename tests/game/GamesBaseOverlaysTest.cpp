// The game screen's boxes, arrows, highlighting and overlay screens: made with
// the screen, ticked with it, drawn in its overlay order, the cursor tooltip
// its buttons fill, and the overlay screens it registers.
#include "game/GamesBase.h"

#include "app/AppGlobals.h"
#include "game/Highlighting.h"
#include "game/Hint.h"
#include "game/OverlayScreens.h"
#include "game/TestScreen.h"
#include "game/TutorialArrow.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "platform/PngWriter.h"
#include "resources/ResourceManager.h"
#include "support/FakeFont.h"
#include "support/RecordingImage.h"
#include "widgets/ButtonEx.h"
#include "widgets/WidgetManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Lume::Testing {
namespace {

using TestSupport::FakeFont;
using TestSupport::RecordingImage;

// A screen that logs its updates and draws, the draws into the recording
// image it is drawn onto, and makes one button at every Init.
class MarkerScreen : public cScreen {
public:
    // Every call adds another button and raises the count, so a repeated Init leaves a trace in
    // both places. The registration test relies on this to tell a second Init of the kept screen
    // from an Init of the rejected one.
    void Init() override
    {
        ++mInits;
        CreateButton(nullptr, nullptr, nullptr);
    }
    void Update(float seconds) override { mUpdates.push_back(seconds); }
    // Only a draw onto a RecordingImage is logged; for any other target the cast gives null and
    // the log is skipped. The colour is stored either way and overwritten by each draw, so it
    // reflects the latest one.
    void Draw(Graphics* g) override
    {
        if (auto* recording = dynamic_cast<RecordingImage*>(g->mDestImage))
            recording->mCalls.push_back("overlay screen");
        mColorSeen = g->GetColor();
    }

    int mInits = 0;
    std::vector<float> mUpdates;
    Color mColorSeen;
};

// A screen whose registry has gone.
class ScreenWithoutRegistry : public TestScreen {
public:
    using TestScreen::TestScreen;
    // Leaves the screen alive with a null registry, so that AddScreen can be called in that state.
    void DropRegistry() { mScreens.reset(); }
};

class GamesBaseOverlaysTest : public GameScreenTest {
protected:
    GamesBaseOverlaysTest()
    {
        // The arrow's pictures, told apart by size in the recorded drawing.
        LoadSolidImages("OverlayImages", {
                         {"IMAGE_ARROW", 20, 20, 0xFF808080u},
                         {"IMAGE_GUI_POINTING_FRAME", 40, 40, 0xFF808080u},
                         {"IMAGE_GUI_MOUSE1", 11, 11, 0xFF808080u},
                         {"IMAGE_GUI_MOUSE2", 12, 12, 0xFF808080u},
                         {"IMAGE_GUI_MOUSE3", 13, 13, 0xFF808080u}});
        mSpot.Create(64, 64);
        Hint::SetHintFont(&mFont);
    }
    // Both flags are globals that outlive the fixture. One left set would make the screens of
    // later tests come up without arrows.
    ~GamesBaseOverlaysTest() override
    {
        gHiddenObjectTest = false;
        gStartCutscene = false;
    }

    // How many of the manager's widgets are the screen's buttons.
    int ButtonsInManager(const cScreen& screen)
    {
        int count = 0;
        for (const std::shared_ptr<ButtonEx>& button : screen.GetWidgets())
            count += mApp.mpWidgetManager->HasWidget(button.get()) ? 1 : 0;
        return count;
    }

    FakeFont mFont;
    MemoryImage mSpot;
};

TEST_F(GamesBaseOverlaysTest, AScreenMakesItsBoxesArrowsHighlightingHoleHintAndRegistry)
{
    const std::shared_ptr<TestScreen> screen = MakeTestScreen();
    // These are fatal checks because the lines below dereference the boxes.
    ASSERT_NE(screen->GetMessageBox(), nullptr);
    ASSERT_NE(screen->GetTutorialBox(), nullptr);
    ASSERT_NE(screen->GetTooltipBox(), nullptr);
    for (const Hint* box : {screen->GetMessageBox().get(), screen->GetTutorialBox().get()}) {
        EXPECT_EQ(box->GetKind(), 0);
        EXPECT_TRUE(box->IsTimed());
    }
    EXPECT_FALSE(screen->GetMessageBox()->IsVisible());
    EXPECT_FALSE(screen->GetTutorialBox()->IsVisible());
    EXPECT_EQ(screen->GetTutorialBox()->GetWrapWidth(), 300.0f);
    EXPECT_EQ(screen->GetMessageBox()->GetWrapWidth(), 0.0f);
    EXPECT_EQ(screen->GetTooltipBox()->GetKind(), 2);
    // The cursor tooltip is the tooltip box itself, not a second hint, so text set through one is
    // seen through the other.
    EXPECT_EQ(screen->GetCursorTooltip(), screen->GetTooltipBox());
    EXPECT_NE(screen->GetTutorialArrow(1), nullptr);
    EXPECT_NE(screen->GetTutorialArrow(2), nullptr);
    EXPECT_NE(screen->GetTutorialArrow(1), screen->GetTutorialArrow(2));
    EXPECT_NE(screen->GetHighlighting(), nullptr);
    EXPECT_NE(screen->GetHoleHint(), nullptr);
    ASSERT_NE(screen->GetScreensManager(), nullptr);
    // The cast gives the screen's address as a cScreensOwner, the type the registry stores, so the
    // two pointers can be compared.
    EXPECT_EQ(screen->GetScreensManager()->GetOwner(), static_cast<cScreensOwner*>(screen.get()));

    // Cutscene and hidden-object runs have no arrows.
    for (bool* flag : {&gHiddenObjectTest, &gStartCutscene}) {
        *flag = true;
        // The flag has to be set before the screen is made, as the arrows are made with it. Each
        // flag is cleared before the next round, which shows that either one alone is enough to
        // leave the arrows out.
        const std::shared_ptr<TestScreen> plain = MakeTestScreen();
        EXPECT_EQ(plain->GetTutorialArrow(1), nullptr);
        EXPECT_EQ(plain->GetTutorialArrow(2), nullptr);
        EXPECT_NE(plain->GetMessageBox(), nullptr);
        *flag = false;
    }
}

TEST_F(GamesBaseOverlaysTest, OverlaysAreDrawnInTheirOrder)
{
    const std::shared_ptr<TestScreen> screen = PushTestScreen();
    auto marker = std::make_shared<MarkerScreen>();
    ASSERT_EQ(screen->AddScreen("Marker", marker), marker);
    Highlighting::SetSpotImage(&mSpot);
    screen->GetHighlighting()->Start(3600.0f, 192, 0.0f);
    screen->GetTooltipBox()->SetText(L"abcd");
    // The tooltip must still be showing when drawn. At about 0.01 seconds a tick, the 100 steps
    // below use roughly one of its five seconds.
    screen->GetTooltipBox()->Show(5);
    for (int number : {1, 2}) {
        // Without a picture each arrow adds a single BltMatrix call, which keeps the expected
        // total at six.
        screen->GetTutorialArrow(number)->SetPicture(TutorialArrow::kNoPicture);
        screen->GetTutorialArrow(number)->Point(100.0f, 100.0f, 300.0f, 100.0f * float(number), 10.0f, true);
    }
    mApp.Move(300, 400);
    mApp.Step(100);

    // Made after the steps, so it holds only the calls of the direct DrawOverlays below.
    RecordingImage image(1024, 768);
    Graphics g(&image);
    // An unusual colour, so that finding it again in the marker shows it came through from here.
    g.SetColor(Color(1, 2, 3, 4));
    screen->DrawOverlays(&g);
    // Fatal, since the entries are indexed next. One call comes from the tooltip, one from the
    // highlighting, two from the arrows, one from the marker and one from the closing fill.
    ASSERT_EQ(image.mCalls.size(), 6u);
    // The tooltip above the cursor: y = 400 - 1 x 12 / 2 - 12, its 28-pixel image centred there.
    EXPECT_EQ(image.mCalls[0], "Blt(296 368 0,0,50,28 255,255,255,255 0)");
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // that ignores the rest of the call. The 128x96 source is stretched eightfold to fill
    // 1024x768.
    EXPECT_EQ(image.mCalls[1].rfind("StretchBlt(0,0,1024,768 0,0,128,96 ", 0), 0u) << image.mCalls[1];
    EXPECT_EQ(image.mCalls[2].rfind("BltMatrix(", 0), 0u) << image.mCalls[2];
    EXPECT_EQ(image.mCalls[3].rfind("BltMatrix(", 0), 0u) << image.mCalls[3];
    EXPECT_EQ(image.mCalls[4], "overlay screen");
    EXPECT_EQ(image.mCalls[5], "FillRect(0,0,4,4 255,0,0,255 0)");
    // The arrows' drawing state does not reach the overlay screens.
    EXPECT_EQ(marker->mColorSeen, Color(1, 2, 3, 4));
    EXPECT_FALSE(g.GetColorizeImages());

    // Without the hint font the tooltip is not drawn.
    Hint::SetHintFont(nullptr);
    // A fresh recording starts the count at zero. With the tooltip gone the other five calls move
    // up one place, so the highlighting comes first.
    RecordingImage again(1024, 768);
    Graphics g2(&again);
    screen->DrawOverlays(&g2);
    ASSERT_EQ(again.mCalls.size(), 5u);
    EXPECT_EQ(again.mCalls[0].rfind("StretchBlt(", 0), 0u);
}

TEST_F(GamesBaseOverlaysTest, TheUpdateTickUpdatesTheOverlayScreens)
{
    const std::shared_ptr<TestScreen> screen = PushTestScreen();
    auto marker = std::make_shared<MarkerScreen>();
    screen->AddScreen("Marker", marker);
    // Taken as a baseline, so updates made before this point do not affect the result: three ticks
    // must add exactly three.
    const size_t before = marker->mUpdates.size();
    mApp.Step(3);
    EXPECT_EQ(marker->mUpdates.size(), before + 3);
    EXPECT_NEAR(marker->mUpdates.back(), 0.01f, 1e-4f);
}

TEST_F(GamesBaseOverlaysTest, AddScreenRegistersOnceUnderANameAndNeedsTheRegistry)
{
    const std::shared_ptr<TestScreen> screen = PushTestScreen();
    auto first = std::make_shared<MarkerScreen>();
    auto second = std::make_shared<MarkerScreen>();
    // The first screen under a name wins. Asking again with another object returns the first and
    // runs its Init a second time, while the newcomer is never initialised.
    EXPECT_EQ(screen->AddScreen("Question", first), first);
    EXPECT_EQ(screen->AddScreen("Question", second), first);
    EXPECT_EQ(first->mInits, 2);
    EXPECT_EQ(second->mInits, 0);
    EXPECT_EQ(screen->GetScreensManager()->GetScreens().size(), 1u);
    EXPECT_EQ(screen->AddScreen("Other", nullptr), nullptr);

    // A scene screen registered twice keeps one button in the window.
    auto major = std::make_shared<cFadingSceneScreen>();
    screen->AddScreen("MajorHint", major);
    screen->AddScreen("MajorHint", std::make_shared<cFadingSceneScreen>());
    // The list size shows that the second Init did not pile up a button; the next check shows that
    // the one listed is really held by the widget manager.
    EXPECT_EQ(major->GetWidgets().size(), 1u);
    EXPECT_EQ(ButtonsInManager(*major), 1);

    // Built directly instead of pushed, as only AddScreen is exercised. It must answer null when
    // there is no registry, even for a valid screen.
    ScreenWithoutRegistry bare(&mApp);
    bare.DropRegistry();
    EXPECT_EQ(bare.AddScreen("Question", std::make_shared<MarkerScreen>()), nullptr);
}

TEST_F(GamesBaseOverlaysTest, AButtonOfTheScreenShowsItsTooltipForFiveSecondsOnMouseEnter)
{
    const std::shared_ptr<TestScreen> screen = PushTestScreen();
    mApp.Step(100);
    const std::shared_ptr<ButtonEx> button = screen->CreateOverlayButton("", "", "", 7);
    button->ResizeButton(500, 500, 100, 40);
    button->SetOwnerScene(screen.get());
    button->SetTooltipText(L"Press");
    // Starts outside the button, so the next move crosses its edge and counts as an enter. The
    // button spans x 500 to 600 and y 500 to 540, which takes in (520, 510).
    mApp.Move(10, 10);
    mApp.Move(520, 510);
    const std::shared_ptr<Hint>& tooltip = screen->GetTooltipBox();
    EXPECT_EQ(tooltip->GetShowCount(), 1);
    // The five seconds are held as 5000 milliseconds, and the box's total runs 1600 longer.
    EXPECT_EQ(tooltip->GetDuration(), 5000 + 1600);
    EXPECT_EQ(tooltip->GetText(), L"Press");
    EXPECT_TRUE(tooltip->IsVisible());
    // Leaving hides the tooltip at once: no step runs in between, so its time cannot have run out.
    mApp.Move(10, 10);
    EXPECT_FALSE(tooltip->IsVisible());
}

} // namespace
} // namespace Lume::Testing
