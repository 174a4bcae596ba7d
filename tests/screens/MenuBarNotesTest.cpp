// The menu bar's notebook icon and trophy pop-up on the test location with the
// sample menu scene: the pointer moved over the icon through the window, the
// freeze, the new-note glow, the flight of a found point into the icon, the
// first pop-up turned into the tutorial, the normal pop-up closed by clicks in
// the window, and a picture of the pop-up written under the build tree.
#include "clips/Clip.h"
#include "clips/Scene.h"
#include "game/GamesBase.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "platform/PngWriter.h"
#include "profiles/PlayerProfile.h"
#include "scene/ImageExRenderable.h"
#include "scene/TextRenderables.h"
#include "scene/Updatables.h"
#include "screens/MenuBarSampleFixture.h"
#include "screens/ScreenMakers.h"
#include "support/RecordingImage.h"
#include "widgets/ButtonEx.h"
#include "widgets/WidgetManager.h"

#include "common/Format.h"
#include "common/Log.h"
#include "scene/ParticleSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace Lume::Testing {
namespace {

constexpr const char* kOpenSound = "SND_COMMON_NOTEBOOK_OPEN";

class MenuBarNotesTest : public MenuBarSampleTest {
protected:
    void SetUp() override
    {
        SetActiveProfile(mProfile);
        GamesBase::ClearNoticeQueue();
        Lume::SetLogHandler(
            [this](const char* format, va_list args) { mLog.push_back(VFormatString(format, args)); });
        mBar = &PushLocationWithBar();
    }
    void TearDown() override
    {
        Lume::SetLogHandler(nullptr);
        ResetScreenMakers();
        GamesBase::ClearNoticeQueue();
        MenuBarSampleTest::TearDown();
        SetActiveProfile(nullptr);
    }

    int Sounds(const std::string& name) const
    {
        return int(std::count(mLocation->mSounds.begin(), mLocation->mSounds.end(), name));
    }
    bool ParticlesPaused(const std::string& path) const
    {
        const std::shared_ptr<ClipBase> clip = Find(path);
        const auto controller =
            clip ? std::dynamic_pointer_cast<TParticleControler>(clip->GetContent()) : nullptr;
        return controller && controller->GetParticleSystem() && controller->GetParticleSystem()->IsPaused();
    }
    // Steps up to that game time after the call that started the clock.
    void RunTo(double seconds)
    {
        const int target = int(seconds * 100.0 + 0.5);
        mApp.Step(target - mStepsRun);
        mStepsRun = target;
    }
    void StartClock() { mStepsRun = 0; }
    void PointerOnIcon() { mApp.Move(60, 728); }
    void PointerAway() { mApp.Move(500, 300); }
    bool LogHas(const std::string& part) const
    {
        return std::any_of(mLog.begin(), mLog.end(),
                           [&](const std::string& line) { return line.find(part) != std::string::npos; });
    }

    std::shared_ptr<PlayerProfile> mProfile = std::make_shared<PlayerProfile>();
    std::vector<std::string> mLog;
    int mStepsRun = 0;
};

TEST_F(MenuBarNotesTest, IconOpensUnderThePointerAndClosesAfterItLeft)
{
    StartClock();
    PointerOnIcon();
    RunTo(0.01);
    EXPECT_TRUE(mBar->IsTooltipVisible());
    EXPECT_EQ(mBar->GetTooltip()->GetText(), L"Note");
    EXPECT_TRUE(mBar->IsNoteAnimating());
    EXPECT_FALSE(Shown("_root.Note"));
    EXPECT_TRUE(Shown("_root.NoteOpen"));
    EXPECT_TRUE(ImageOf("_root.NoteOpen")->mbPlaying);
    EXPECT_EQ(Sounds(kOpenSound), 1);
    PointerAway();
    RunTo(0.05);
    EXPECT_FALSE(mBar->IsTooltipVisible());

    // The opening runs to its end, then the icon closes by itself.
    RunTo(1.19);
    EXPECT_TRUE(Shown("_root.NoteOpen"));
    EXPECT_FALSE(Shown("_root.NoteClosed"));
    RunTo(1.22);
    EXPECT_FALSE(Shown("_root.NoteOpen"));
    EXPECT_TRUE(Shown("_root.NoteClosed"));
    EXPECT_EQ(Sounds(kOpenSound), 2);
    RunTo(1.89);
    EXPECT_FALSE(Shown("_root.Note"));
    RunTo(1.93);
    EXPECT_TRUE(Shown("_root.Note"));
    EXPECT_FALSE(Shown("_root.NoteClosed"));
    EXPECT_FALSE(mBar->IsNoteOpen());
    EXPECT_FALSE(mBar->IsNoteAnimating());
    // Rewound to its first cell and stopped.
    EXPECT_FALSE(ImageOf("_root.NoteOpen")->mbPlaying);
    EXPECT_EQ(ImageOf("_root.NoteOpen")->miCurrentCell, 0);

    // Back during the close: it opens again once closed.
    StartClock();
    PointerOnIcon();
    RunTo(0.05);
    PointerAway();
    RunTo(1.5);
    PointerOnIcon();
    RunTo(1.89);
    EXPECT_TRUE(Shown("_root.NoteClosed"));
    RunTo(1.93);
    EXPECT_TRUE(mBar->IsNoteOpen());
    EXPECT_TRUE(mBar->IsNoteAnimating());
    EXPECT_TRUE(Shown("_root.NoteOpen"));
    EXPECT_FALSE(Shown("_root.NoteClosed"));
}

TEST_F(MenuBarNotesTest, FreezeHoldsTheIconThenRunsTheLeave)
{
    StartClock();
    PointerOnIcon();
    RunTo(1.3);
    ASSERT_TRUE(mBar->IsNoteOpen());
    ASSERT_FALSE(mBar->IsNoteAnimating());
    StartClock();
    mBar->FreezeNoteIcon(2.0f);
    PointerAway();
    RunTo(0.1);
    EXPECT_TRUE(mBar->IsNoteOpen());
    EXPECT_FALSE(mBar->IsNoteAnimating());
    // Coming back does not start anything either.
    PointerOnIcon();
    RunTo(1.99);
    EXPECT_TRUE(mBar->IsNoteFrozen());
    EXPECT_FALSE(mBar->IsNoteAnimating());
    RunTo(2.005);
    EXPECT_FALSE(mBar->IsNoteFrozen());
    EXPECT_FALSE(mBar->IsNoteAnimating());
    RunTo(2.02);
    // The leave handling, though the pointer is still there.
    EXPECT_TRUE(mBar->IsNoteAnimating());
    EXPECT_TRUE(Shown("_root.NoteClosed"));
}

TEST_F(MenuBarNotesTest, NewNoteGlowsInsteadOfTheOpeningPicture)
{
    mBar->MarkNewNote();
    EXPECT_TRUE(mBar->IsNewNoteWaiting());
    EXPECT_TRUE(Shown("_root.NoteFader"));
    EXPECT_FALSE(Shown("_root.NoteOpen"));
    StartClock();
    PointerOnIcon();
    RunTo(0.05);
    EXPECT_FALSE(Shown("_root.NoteFader"));
    PointerAway();
    RunTo(2.0);
    EXPECT_TRUE(Shown("_root.Note"));
    EXPECT_TRUE(Shown("_root.NoteFader"));
    EXPECT_FALSE(Shown("_root.NoteOpen"));
}

TEST_F(MenuBarNotesTest, OpeningTheNotebookFreezesTheIconTwoSeconds)
{
    // A notebook that cannot be made: the bar still freezes its icon first.
    SetNotebookMaker([](ScreenMakers::Callback) { return std::shared_ptr<GamesBase>(); });
    const std::shared_ptr<ButtonEx> note = mBar->GetNoteButton();
    StartClock();
    ClickAt(note->mX + float(note->mWidth) / 2.0f, note->mY + float(note->mHeight) / 2.0f);
    mStepsRun = 1;
    EXPECT_TRUE(mBar->IsNoteFrozen());
    EXPECT_FALSE(mBar->IsTimerPaused());
    RunTo(1.99);
    EXPECT_TRUE(mBar->IsNoteFrozen());
    RunTo(2.02);
    EXPECT_FALSE(mBar->IsNoteFrozen());
}

TEST_F(MenuBarNotesTest, FlightTakesItsDistanceOverFiveHundredTwelve)
{
    const struct {
        float distance;
        float seconds;
    } cases[] = {{0.3f, 0.5f / 512.0f}, {600.0f, 600.0f / 512.0f}, {3000.0f, 1200.0f / 512.0f}};
    for (const auto& c : cases)
        EXPECT_EQ(TMenuWidget::NoteFlightTime(c.distance), c.seconds) << c.distance;

    const LumeVector2 icon = Find("_root.Note")->GetWorldPosition();
    // 600 pixels away: 1.17 s.
    StartClock();
    mBar->FlyToNotebook(icon.x - 360.0f, icon.y + 480.0f);
    EXPECT_FALSE(ParticlesPaused("_root.ObsParticleA"));
    EXPECT_FALSE(ParticlesPaused("_root.ObsParticleB"));
    RunTo(1.16);
    EXPECT_FALSE(ParticlesPaused("_root.ObsParticleA"));
    EXPECT_FALSE(mBar->IsNoteOpen());
    RunTo(1.19);
    EXPECT_TRUE(ParticlesPaused("_root.ObsParticleA"));
    EXPECT_TRUE(ParticlesPaused("_root.ObsParticleB"));
    EXPECT_TRUE(mBar->IsNoteOpen());
    for (const char* path : {"_root.ObsParticleA", "_root.ObsParticleB"}) {
        EXPECT_NEAR(Find(path)->GetWorldPosition().x, icon.x, 2.0f) << path;
        EXPECT_NEAR(Find(path)->GetWorldPosition().y, icon.y, 2.0f) << path;
    }
}

TEST_F(MenuBarNotesTest, TheTwoPathsBendByTheSmallerHalfDistance)
{
    const LumeVector2 t = Find("_root.Note")->GetWorldPosition();
    // 512 pixels away: one second; halfway along both curves after 0.5 s.
    const float x = t.x - 307.2f, y = t.y + 409.6f;
    const float m = std::min((t.x - x) / 2.0f, (y - t.y) / 2.0f);
    const auto half = [](float p0, float p1, float p2, float p3) {
        return (p0 + 3.0f * p1 + 3.0f * p2 + p3) / 8.0f;
    };
    StartClock();
    mBar->FlyToNotebook(x, y);
    RunTo(0.5);
    const LumeVector2 a = Find("_root.ObsParticleA")->GetWorldPosition();
    const LumeVector2 b = Find("_root.ObsParticleB")->GetWorldPosition();
    // One step of the walk is at most about 6 pixels.
    EXPECT_NEAR(a.x, half(x, x, t.x - m, t.x), 7.0f);
    EXPECT_NEAR(a.y, half(y, y - m, t.y, t.y), 7.0f);
    EXPECT_NEAR(b.x, half(x, x + m, t.x, t.x), 7.0f);
    EXPECT_NEAR(b.y, half(y, y, t.y + m, t.y), 7.0f);

    // Without the icon the particles fly to (110, 730).
    RunTo(1.1);
    Find("_root")->RemoveChild("Note");
    StartClock();
    mBar->FlyToNotebook(400.0f, 300.0f);
    RunTo(2.0);
    EXPECT_NEAR(Find("_root.ObsParticleA")->GetWorldPosition().x, 110.0f, 2.0f);
    EXPECT_NEAR(Find("_root.ObsParticleA")->GetWorldPosition().y, 730.0f, 2.0f);
}

// The bar's scene is no part of the location's state: a location saved (as
// when a screen covers it or the game closes) while a found point flies to
// the icon must read back, or its next start throws the whole state away.
TEST_F(MenuBarNotesTest, ALocationSavedDuringTheFlightReadsBack)
{
    const LumeVector2 icon = Find("_root.Note")->GetWorldPosition();
    StartClock();
    mBar->FlyToNotebook(icon.x - 360.0f, icon.y + 480.0f);
    RunTo(0.5);
    std::vector<std::uint8_t> saved;
    ASSERT_TRUE(mLocation->SaveStateToBytes(saved));
    EXPECT_EQ(mLocation->LoadStateFromBytes(saved, "Tester.locsave"), TakeUseGamesBase::LoadResult::Loaded);

    // The state read back brings a bar of its own, whose flights end at the icon.
    mBar = dynamic_cast<TMenuWidget*>(mLocation->GetMenu().get());
    ASSERT_NE(mBar, nullptr);
    StartClock();
    mBar->FlyToNotebook(icon.x - 360.0f, icon.y + 480.0f);
    RunTo(1.19);
    EXPECT_TRUE(ParticlesPaused("_root.ObsParticleA"));
    EXPECT_NEAR(Find("_root.ObsParticleA")->GetWorldPosition().x, icon.x, 2.0f);
    EXPECT_NEAR(Find("_root.ObsParticleA")->GetWorldPosition().y, icon.y, 2.0f);
}

TEST_F(MenuBarNotesTest, FirstTrophyOfAProfileBecomesTheTutorial)
{
    mBar->ShowTrophy(L"Gold");
    EXPECT_TRUE(mBar->IsTrophyPopupShown());
    EXPECT_TRUE(mBar->IsTrophyTutorialPending());
    EXPECT_FALSE(Shown("_root.Trophy.Frame1"));
    EXPECT_FALSE(mBar->GetCatcherB()->GetHitWhenHidden());
    const std::shared_ptr<ButtonEx> trophies = mBar->GetTrophiesButton();
    EXPECT_TRUE(trophies->mIsExclusiveHitTarget);
    EXPECT_TRUE(trophies->GetHitWhenHidden());
    EXPECT_EQ(mBar->GetTrophyMinTime(), 0.0f);
    // The tutorial's text from the scene's variable, in the message box.
    EXPECT_TRUE(mLocation->IsMessageBoxVisible());
    EXPECT_EQ(mLocation->GetMessageBox()->GetText(),
              L"You have earned a trophy! Click the hat to see all your trophies.");

    // The player follows the arrow.
    ClickAt(trophies->mX + float(trophies->mWidth) / 2.0f, trophies->mY + float(trophies->mHeight) / 2.0f);
    EXPECT_FALSE(mBar->IsTrophyTutorialPending());
    EXPECT_TRUE(mProfile->HasCompleted("Trophy"));
    EXPECT_FALSE(trophies->mIsExclusiveHitTarget);

    // Later pop-ups are normal.
    mBar->ShowTrophyPopup(false);
    mBar->ShowTrophy(L"Silver");
    EXPECT_TRUE(Shown("_root.Trophy.Frame1"));
    EXPECT_TRUE(mBar->GetCatcherB()->GetHitWhenHidden());
}

TEST_F(MenuBarNotesTest, PopUpStaysASecondAndAClickClosesIt)
{
    mProfile->AddCompleted("Trophy");
    GamesBase::QueueTrophyNotice(L"Gold", 1);
    const int trophySounds = SoundsMade("SND_COMMON_NEW_TROPHY");
    for (int step = 0; step < 300 && !mBar->IsTrophyPopupShown(); ++step)
        mApp.Step(1);
    ASSERT_TRUE(mBar->IsTrophyPopupShown());
    EXPECT_FALSE(mBar->IsTrophyTutorialPending());
    EXPECT_TRUE(mBar->IsTimerPaused());
    EXPECT_TRUE(mLocation->IsPaused());
    EXPECT_EQ(SoundsMade("SND_COMMON_NEW_TROPHY"), trophySounds + 1);
    EXPECT_TRUE(LogHas("TROPHY INFO !! - ms "));
    EXPECT_TRUE(Shown("_root.Trophy"));
    EXPECT_TRUE(Shown("_root.Trophy.Frame1"));
    const auto name =
        std::dynamic_pointer_cast<TRenderableString>(Find("_root.Trophy.TrophyName")->GetContent());
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->GetText(), L"Gold");
    EXPECT_TRUE(mBar->GetCatcherB()->GetHitWhenHidden());
    // In front of the bar's other buttons.
    const std::vector<Widget*> widgets(mApp.mpWidgetManager->mWidgets.begin(),
                                       mApp.mpWidgetManager->mWidgets.end());
    const auto catcherAt = std::find(widgets.begin(), widgets.end(), mBar->GetCatcherB().get());
    const auto pauseAt = std::find(widgets.begin(), widgets.end(), mBar->GetPauseMenuButton().get());
    ASSERT_NE(catcherAt, widgets.end());
    EXPECT_GT(catcherAt - pauseAt, 0);

    // A second trophy while it is up changes the name alone.
    mBar->ShowTrophy(L"Silver");
    EXPECT_EQ(name->GetText(), L"Silver");
    EXPECT_EQ(SoundsMade("SND_COMMON_NEW_TROPHY"), trophySounds + 1);

    // The overlay draws the bar's scene again, the pop-up with it.
    TestSupport::RecordingImage recorded(1024, 768);
    Graphics recording(&recorded);
    mBar->DrawOverlay(&recording);
    EXPECT_FALSE(recorded.mCalls.empty());
    {
        const std::unique_ptr<MemoryImage> image = Picture();
        Graphics g(image.get());
        mBar->DrawOverlay(&g);
        const std::string path = std::string(LUME_SCREENS_TEST_OUTPUT_DIR) + "/menu-bar-trophy.png";
        Platform::WritePng(path, image->GetBits(), 1024, 768, Platform::PngAlpha::Keep);
        EXPECT_TRUE(std::filesystem::exists(path));
    }

    // Too early: the click is ignored.
    mApp.Step(48);
    ClickAt(500, 300);
    EXPECT_TRUE(mBar->IsTrophyPopupShown());
    mApp.Step(51);
    ClickAt(500, 300);
    EXPECT_FALSE(mBar->IsTrophyPopupShown());
    EXPECT_FALSE(mBar->IsTimerPaused());
    EXPECT_FALSE(mLocation->IsPaused());
    EXPECT_TRUE(GamesBase::GetNoticeQueue().empty());
    EXPECT_FALSE(mBar->GetCatcherB()->GetHitWhenHidden());
    // Closed, the overlay draws nothing.
    recorded.mCalls.clear();
    mBar->DrawOverlay(&recording);
    EXPECT_TRUE(recorded.mCalls.empty());

    // Opening the trophy room hides a pop-up at once, its minimum time or not.
    SetTrophyRoomMaker([](ScreenMakers::Callback) { return std::shared_ptr<GamesBase>(); });
    mBar->ShowTrophy(L"Bronze");
    ASSERT_TRUE(mBar->IsTrophyPopupShown());
    mBar->OpenTrophyRoom();
    EXPECT_FALSE(mBar->IsTrophyPopupShown());
    EXPECT_FALSE(mBar->IsTimerPaused());
}

} // namespace
} // namespace Lume::Testing
