// The pause menu and its YES/NO question played through the window, and the
// screens the bar opens through the makers. The pause menu with the question
// is drawn into menu-bar-pause-yesno.png in the build tree.
#include "MenuBarTestSupport.h"

#include "game/QuestionScreen.h"
#include "game/TestScreen.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "support/RecordingImage.h"

namespace Lume::Testing {
namespace {

// Sound counts add up over a location's life, so a test reads this one as a running total: a step
// that should be silent leaves the number where the step before put it.
constexpr const char* kClick = "SND_COMMON_MENUCLICK";
// These objects show and hide as one group. "_root.YESNO" is left out because it takes their
// place: while the question is up the menu counts as open and all of these are hidden.
const char* const kMenuObjects[] = {"_root.continue",   "_root.settings", "_root.exit",
                                    "_root.MenuSquare", "_root.MenuImg",  "_root.continueIm",
                                    "_root.settingsIm", "_root.exitIm"};

class MenuBarPauseTest : public MenuBarTest {
protected:
    // Sends the click through the window at the middle of the button, so it reaches whatever
    // widget is in front at that point. A test that must get past a catcher calls the button's
    // mOnClick instead.
    void Click(const Widget& button)
    {
        ClickAt(button.mX + float(button.mWidth) / 2.0f, button.mY + float(button.mHeight) / 2.0f);
    }

    // Checks the drawn objects and the three buttons together, since a hidden item whose button
    // still took hits would be clickable without being seen. False does not mean that the menu is
    // closed: with the question or the settings dialog up, the menu is open and its items are
    // hidden.
    void ExpectMenu(const TMenuWidget& bar, bool itemsShown)
    {
        for (const char* path : kMenuObjects)
            EXPECT_EQ(Shown(bar, path), itemsShown) << path;
        for (const TMenuWidget::ButtonRef& button :
             {bar.GetContinueButton(), bar.GetExitButton(), bar.GetSettingsButton()})
            EXPECT_EQ(button->GetHitWhenHidden(), itemsShown);
    }
};

TEST_F(MenuBarPauseTest, ThePauseMenuOpensAndContinueClosesItSilently)
{
    const std::shared_ptr<TestLocation> location = PushPlainLocation();
    TMenuWidget& bar = Bar(*location);
    Click(*bar.GetPauseMenuButton());
    EXPECT_EQ(SoundCount(*location, kClick), 1);
    EXPECT_TRUE(bar.IsMenuOpen());
    EXPECT_TRUE(bar.IsTimerPaused());
    EXPECT_TRUE(location->IsPaused());
    EXPECT_FALSE(Shown(bar, "_root.Trophy"));
    // This catcher takes hits for as long as the menu is open, also under the question, and must
    // give them up on closing.
    EXPECT_TRUE(bar.GetCatcherA()->GetHitWhenHidden());
    ExpectMenu(bar, true);

    Click(*bar.GetContinueButton());
    // Still the one click of the pause button: Continue adds none.
    EXPECT_EQ(SoundCount(*location, kClick), 1);
    EXPECT_FALSE(bar.IsMenuOpen());
    EXPECT_FALSE(bar.IsTimerPaused());
    EXPECT_FALSE(location->IsPaused());
    EXPECT_FALSE(bar.GetCatcherA()->GetHitWhenHidden());
    ExpectMenu(bar, false);
}

TEST_F(MenuBarPauseTest, ThePauseButtonClicksWhileInputIsBlockedAndDoesNothingElse)
{
    const std::shared_ptr<TestLocation> location = PushPlainLocation();
    TMenuWidget& bar = Bar(*location);
    bar.BlockInput(1.0f);
    EXPECT_TRUE(bar.GetCatcherC()->GetHitWhenHidden());
    // The block's catcher is in front of everything: the button hears the click only directly.
    bar.GetPauseMenuButton()->mOnClick();
    // The click sounds although the menu stays closed, so the sound must not depend on whether the
    // menu could open.
    EXPECT_EQ(SoundCount(*location, kClick), 1);
    EXPECT_FALSE(bar.IsMenuOpen());
    // The refusal sits in SetMenuOpen as well, so opening the menu from code or by Escape is held
    // back just like the button.
    bar.SetMenuOpen(true);
    EXPECT_FALSE(bar.IsMenuOpen());
    bar.KeyDown(TMenuWidget::kEscapeKey);
    EXPECT_FALSE(bar.IsMenuOpen());
    // The block ends once the game time passes its end.
    mApp.Step(110);
    // A step is a hundredth of a second of game time, so 110 steps make 1.1 s, just past the
    // block's 1.0 s.
    EXPECT_FALSE(bar.IsInputBlocked());
    EXPECT_FALSE(bar.GetCatcherC()->GetHitWhenHidden());
    bar.GetPauseMenuButton()->mOnClick();
    EXPECT_TRUE(bar.IsMenuOpen());
}

TEST_F(MenuBarPauseTest, ExitAsksAndNoClosesTheMenu)
{
    const std::shared_ptr<TestLocation> location = PushPlainLocation();
    TMenuWidget& bar = Bar(*location);
    Click(*bar.GetPauseMenuButton());
    Click(*bar.GetExitButton());
    EXPECT_EQ(SoundCount(*location, kClick), 2);
    // The question is a state of the open menu, not a menu of its own: the items go, while the
    // menu and its catcher stay.
    EXPECT_TRUE(bar.IsMenuOpen());
    ExpectMenu(bar, false);
    EXPECT_TRUE(bar.GetCatcherA()->GetHitWhenHidden());
    EXPECT_TRUE(Shown(bar, "_root.YESNO"));
    for (const TMenuWidget::ButtonRef& button : {bar.GetYesButton(), bar.GetNoButton()}) {
        EXPECT_TRUE(button->mVisible);
        EXPECT_TRUE(button->GetHitWhenHidden());
    }
    // YES, then NO, to the front of the window.
    const std::vector<Widget*> order = WindowOrder();
    // With fewer than two widgets, size() - 2 would wrap round to a huge unsigned index, so the
    // test has to stop here.
    ASSERT_GE(order.size(), 2u);
    EXPECT_EQ(order[order.size() - 2], bar.GetYesButton().get());
    EXPECT_EQ(order.back(), bar.GetNoButton().get());

    Click(*bar.GetNoButton());
    // NO closes the whole menu and does not go back to its items.
    EXPECT_FALSE(bar.IsMenuOpen());
    EXPECT_FALSE(bar.IsTimerPaused());
    EXPECT_FALSE(location->IsPaused());
    EXPECT_FALSE(Shown(bar, "_root.YESNO"));
    EXPECT_FALSE(bar.GetYesButton()->mVisible);
    EXPECT_FALSE(bar.GetNoButton()->GetHitWhenHidden());
    EXPECT_FALSE(location->IsClosingScreen());
}

TEST_F(MenuBarPauseTest, YesLeavesTheMenuOpenAndClosesTheScreen)
{
    const std::shared_ptr<TestLocation> location = PushPlainLocation();
    TMenuWidget& bar = Bar(*location);
    Click(*bar.GetPauseMenuButton());
    Click(*bar.GetExitButton());
    Click(*bar.GetYesButton());
    EXPECT_TRUE(bar.IsMenuOpen());
    EXPECT_TRUE(bar.IsTimerPaused());
    EXPECT_TRUE(location->IsClosingScreen());
    // The location's pause and the bar's timer part here: the location has to run on so that it
    // can close, while the timer stays stopped. Elsewhere in these tests opening and closing the
    // menu moves both together.
    EXPECT_FALSE(location->IsPaused());
    // The screen leaves after its fade, the bar still frozen.
    mApp.Step(60);
    // The test's own pointer keeps the location alive once it has left the window, so its bar can
    // still be asked.
    EXPECT_TRUE(bar.IsTimerPaused());
    EXPECT_TRUE(bar.IsMenuOpen());
}

TEST_F(MenuBarPauseTest, EscapeTogglesTheMenuAndOtherKeysDoNothing)
{
    const std::shared_ptr<TestLocation> location = PushPlainLocation();
    TMenuWidget& bar = Bar(*location);
    // Each row starts from the state the row before left: Escape opens, 13 and 32 leave the menu
    // open, Escape closes, and 13 does not open it again.
    const struct {
        int key;
        bool open;
    } steps[] = {{TMenuWidget::kEscapeKey, true},
                 {13, true},
                 {32, true},
                 {TMenuWidget::kEscapeKey, false},
                 {13, false}};
    for (const auto& step : steps) {
        bar.KeyDown(step.key);
        EXPECT_EQ(bar.IsMenuOpen(), step.open) << step.key;
        EXPECT_EQ(location->IsPaused(), step.open) << step.key;
    }
    // Escape also closes an open question.
    bar.AskYesNo(nullptr);
    // The loop left the menu closed, so the question opened it. One Escape must close both, not
    // just take the question away and leave the menu up.
    bar.KeyDown(TMenuWidget::kEscapeKey);
    EXPECT_FALSE(bar.IsMenuOpen());
    EXPECT_FALSE(Shown(bar, "_root.YESNO"));
    EXPECT_FALSE(bar.IsTimerPaused());
}

TEST_F(MenuBarPauseTest, AskYesNoOpensTheMenuWithItsQuestion)
{
    const std::shared_ptr<TestLocation> location = PushPlainLocation();
    TMenuWidget& bar = Bar(*location);
    int yes = 0;
    location->AskYesNo([&yes] { ++yes; });
    // Asking through the location makes the click sound even though no button was pressed.
    EXPECT_EQ(SoundCount(*location, kClick), 1);
    EXPECT_TRUE(bar.IsMenuOpen());
    EXPECT_TRUE(location->IsPaused());
    ExpectMenu(bar, false);
    EXPECT_TRUE(Shown(bar, "_root.YESNO"));
    Click(*bar.GetYesButton());
    EXPECT_EQ(yes, 1);
}

TEST_F(MenuBarPauseTest, ThePauseMenuWithTheQuestionIsDrawnOverTheLocation)
{
    const std::shared_ptr<TestLocation> location = PushPlainLocation();
    TMenuWidget& bar = Bar(*location);
    Click(*bar.GetPauseMenuButton());
    Click(*bar.GetExitButton());
    mApp.Step(5);

    const std::unique_ptr<MemoryImage> picture =
        DrawWindowPng(std::string(LUME_SCREENS_TEST_OUTPUT_DIR) + "/menu-bar-pause-yesno.png");
    // The pixels lie row by row, 1024 to a row: (512, 370) is entry 370 * 1024 + 512 = 379392.
    const auto pixel = [&](int x, int y) { return picture->GetBits()[y * 1024 + x]; };
    // The question in the middle, over the menu's square, over the bar.
    EXPECT_EQ(pixel(512, 370), kYesNoColour);
    // The question hid the menu's items: no square around it.
    EXPECT_NE(pixel(330, 460), kSquareColour);
    EXPECT_EQ(pixel(5, 760), kBarColour);

    // With the question only, nothing but "_root.YESNO" is drawn: its three pictures.
    TestSupport::RecordingImage target(1024, 768);
    Graphics g(&target);
    bar.SetYesNoOnly(true);
    bar.DrawOverlay(&g);
    EXPECT_EQ(target.mCalls.size(), 1u);
    for (const std::string& call : target.mCalls)
        EXPECT_NE(call.find("300,150"), std::string::npos) << call;
    // The recorder keeps adding calls, so without this the next count would be 1 + 3 = 4.
    target.mCalls.clear();
    // Otherwise the open menu draws the whole scene: the bar, the end button's text and the question.
    bar.SetYesNoOnly(false);
    bar.DrawOverlay(&g);
    EXPECT_EQ(target.mCalls.size(), 3u);
}

// --- Opening screens ---------------------------------------------------------------

class MenuBarScreensTest : public MenuBarPauseTest {
protected:
    // Screens made by the makers, each with the close callback it was given.
    std::shared_ptr<GamesBase> MakeScreen(ScreenMakers::Callback onClose)
    {
        // The close callback becomes the screen's removal callback, so taking the screen out of
        // the window is what tells the bar to start its timer again.
        std::shared_ptr<TestScreen> screen = MakeTestScreen();
        screen->SetOnRemoved(std::move(onClose));
        mMade.push_back(screen);
        return screen;
    }

    // Holds the made screens from the click until the test removes them, through the fade in which
    // the window does not have them yet.
    std::vector<std::shared_ptr<TestScreen>> mMade;
};

TEST_F(MenuBarScreensTest, TrophiesAndNotebookPushTheirScreenAfterTheFade)
{
    SetTrophyRoomMaker([this](ScreenMakers::Callback onClose) { return MakeScreen(std::move(onClose)); });
    SetNotebookMaker([this](ScreenMakers::Callback onClose) { return MakeScreen(std::move(onClose)); });
    for (const bool notebook : {false, true}) {
        SCOPED_TRACE(notebook ? "notebook" : "trophies");
        const std::shared_ptr<TestLocation> location = PushPlainLocation();
        TMenuWidget& bar = Bar(*location);
        // A waiting note and a tracked sound are set up first so that the click has something to
        // change: either screen drops the sound, but only the notebook uses up the note.
        bar.MarkNewNote();
        location->PlaySound(kSilentSound, 0, 1.0, true);
        ASSERT_EQ(location->GetTrackedSounds().size(), 1u);
        const std::size_t pushed = mApp.mScreens.size();
        const float start = gGameTimeSeconds;
        Click(notebook ? *bar.GetNoteButton() : *bar.GetTrophiesButton());
        ASSERT_EQ(mMade.size(), 1u);
        EXPECT_EQ(SoundCount(*location, kClick), 1);
        EXPECT_TRUE(bar.IsTimerPaused());
        EXPECT_TRUE(bar.IsInputBlocked());
        // The block outlasts the fade by a tenth of a second. The tolerance covers the step or so
        // of game time that the click itself takes.
        EXPECT_NEAR(bar.GetInputBlockEnd() - start, TGameBaseWidget::kScreenFadeTime + 0.1f, 0.02f);
        EXPECT_EQ(bar.IsNewNoteWaiting(), !notebook);
        EXPECT_TRUE(location->GetTrackedSounds().empty());
        // The screen is already made but not yet pushed; that waits for the fade, which 45 steps,
        // 0.45 s, are enough to finish.
        EXPECT_EQ(mApp.mScreens.size(), pushed);
        mApp.Step(45);
        ASSERT_EQ(mApp.mScreens.size(), pushed + 1);
        EXPECT_EQ(mApp.mScreens.back(), mMade.back());
        // The location stays below the new screen; the timer waits for the screen to close.
        EXPECT_NE(OrderOf(location.get()), -1);
        EXPECT_TRUE(bar.IsTimerPaused());
        mApp.RemoveScreen(mMade.back().get());
        EXPECT_FALSE(bar.IsTimerPaused());
        // Emptied for the second round, which again expects exactly one made screen.
        mMade.clear();
        mApp.RemoveScreen(location.get());
        mLocation.reset();
    }
}

TEST_F(MenuBarScreensTest, WithoutMakersTheButtonsOnlyClickAndLog)
{
    const std::shared_ptr<TestLocation> location = PushPlainLocation();
    TMenuWidget& bar = Bar(*location);
    Click(*bar.GetTrophiesButton());
    Click(*bar.GetNoteButton());
    bar.SetMenuOpen(true);
    bar.OnSettingsClicked();
    // Trophies, notebook and settings click once each, maker or not; SetMenuOpen is silent.
    EXPECT_EQ(SoundCount(*location, kClick), 3);
    EXPECT_TRUE(LogHas("no trophy room"));
    EXPECT_TRUE(LogHas("no notebook screen"));
    EXPECT_TRUE(LogHas("no settings dialog"));
    // Only the open menu pauses the timer; nothing fades and the menu's items stay.
    EXPECT_FALSE(bar.IsInputBlocked());
    bar.SetMenuOpen(false);
    // A pause left behind by one of the failed openings would show here, once the menu no longer
    // holds the timer.
    EXPECT_FALSE(bar.IsTimerPaused());
    bar.SetMenuOpen(true);
    bar.OnSettingsClicked();
    ExpectMenu(bar, true);
}

TEST_F(MenuBarScreensTest, SettingsShowTheDialogInFrontAndItsCloseClosesTheMenu)
{
    std::shared_ptr<Widget> dialog;
    ScreenMakers::Callback close;
    // Set before the location is pushed, because the bar makes its dialog along with its layout
    // and not at the first click on settings.
    SetSettingsDialogMaker([&](ScreenMakers::Callback onClose) {
        close = std::move(onClose);
        dialog = std::make_shared<Widget>();
        return dialog;
    });
    const std::shared_ptr<TestLocation> location = PushPlainLocation();
    TMenuWidget& bar = Bar(*location);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(bar.GetSettingsDialog(), dialog);
    EXPECT_FALSE(dialog->mVisible);
    EXPECT_NE(OrderOf(dialog.get()), -1);
    // Closed, the menu ignores the button.
    bar.OnSettingsClicked();
    EXPECT_FALSE(dialog->mVisible);
    Click(*bar.GetPauseMenuButton());
    Click(*bar.GetSettingsButton());
    EXPECT_TRUE(dialog->mVisible);
    EXPECT_EQ(WindowOrder().back(), dialog.get());
    ExpectMenu(bar, false);
    EXPECT_TRUE(bar.IsMenuOpen());
    ASSERT_TRUE(close);
    // Stands for the player closing the dialog: the bar learns of it through this callback alone,
    // and closes the menu with it.
    close();
    EXPECT_FALSE(bar.IsMenuOpen());
    EXPECT_FALSE(location->IsPaused());
}

TEST_F(MenuBarScreensTest, ALayoutMadeAgainLeavesNoOldDialogInTheOwnersList)
{
    // Keeps the old dialogs alive, so a new one cannot get the address of an old one and spoil the
    // pointer comparisons below.
    std::vector<std::shared_ptr<Widget>> dialogs;
    SetSettingsDialogMaker([&](ScreenMakers::Callback) {
        dialogs.push_back(std::make_shared<Widget>());
        return dialogs.back();
    });
    const std::shared_ptr<TestLocation> location = PushPlainLocation();
    TMenuWidget& bar = Bar(*location);
    bar.LoadLayout();
    ASSERT_GE(dialogs.size(), 2u);
    const std::vector<Widget*>& tracked = location->mTrackedWidgets;
    // Written as i + 1 < size() to leave out the last dialog, the one in use, which must be in the
    // list exactly once.
    for (size_t i = 0; i + 1 < dialogs.size(); ++i)
        EXPECT_EQ(std::count(tracked.begin(), tracked.end(), dialogs[i].get()), 0) << i;
    EXPECT_EQ(std::count(tracked.begin(), tracked.end(), dialogs.back().get()), 1);
}

TEST_F(MenuBarScreensTest, TheQuestionButtonShowsTheHintsOrReplaysTheStartHint)
{
    const std::shared_ptr<TestLocation> location = PushPlainLocation();
    TMenuWidget& bar = Bar(*location);
    Click(*bar.GetQuestionButton());
    EXPECT_EQ(SoundCount(*location, kClick), 1);
    EXPECT_TRUE(location->IsTutorialBoxVisible());
    EXPECT_FALSE(bar.IsQuestionScreenVisible());
    location->CloseTutorialBox();
    mApp.Step(200);

    // With hints set for the bar, the same button shows the question screen; before, without them,
    // it brought up the tutorial box.
    bar.SetQuestionHints(0, Scene::Create());
    bar.OnQuestionClicked();
    EXPECT_TRUE(bar.IsQuestionScreenVisible());
}

} // namespace
} // namespace Lume::Testing
