// The trophy room on the sample data set: opened for a profile, driven through
// the window (clicks, the pointer, Escape) on the fake clock, with a bar that
// records what the room asks of it. The list and the showcase are drawn into
// trophy-room-list.png and trophy-room-showcase.png in the build tree.
#include "screens/TrophyRoom.h"

#include "app/AppGlobals.h"
#include "clips/Clip.h"
#include "clips/Scene.h"
#include "game/GameTestSupport.h"
#include "game/MenuInterface.h"
#include "game/TestLocation.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "objects/ActiveObject.h"
#include "platform/Folders.h"
#include "platform/PngWriter.h"
#include "profiles/PlayerProfile.h"
#include "profiles/ProfileFiles.h"
#include "profiles/TrophyBase.h"
#include "profiles/TrophyTable.h"
#include "resources/PakInterface.h"
#include "resources/ResourceManager.h"
#include "scene/Fader.h"
#include "scene/SavedReferences.h"
#include "screens/MenuWidget.h"
#include "screens/SampleDataMount.h"
#include "screens/ScreenMakers.h"
#include "widgets/ButtonEx.h"
#include "widgets/Slider.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace Lume::Testing {
namespace {

constexpr int kEscape = 27;
// The top row of the list line's placeholder: its border, half its colour.
constexpr std::uint32_t kListLineColour = 0x40301Fu;
constexpr std::uint32_t kFillColour = 0x8080C0u;

// A bar that records the calls the room makes of it.
class TrophyRoomBar : public TMenuIntereface {
public:
    void RemoveButtons() override { mCalls.push_back("RemoveButtons"); }
    void DisableButtons(bool disabled) override
    {
        mCalls.push_back(disabled ? "DisableButtons 1" : "DisableButtons 0");
    }
    void Draw(Graphics*, const LumeTransform2D&) override {}
    std::vector<std::string> mCalls;
};

class TrophyRoomBars : public TMenuSpawner {
public:
    std::shared_ptr<TMenuIntereface> CreateMenu(GamesBase*) override
    {
        mBars.push_back(std::make_shared<TrophyRoomBar>());
        return mBars.back();
    }
    std::vector<std::shared_ptr<TrophyRoomBar>> mBars;
};

// The room with the sounds it plays written down.
class RecordingRoom : public TTrophyRoom {
public:
    using TTrophyRoom::TTrophyRoom;
    bool PlaySound(const std::string& name, int pan, double volume, bool loop, float stopAfter,
                   bool fadeOnStop) override
    {
        mSounds.push_back(name);
        return TTrophyRoom::PlaySound(name, pan, volume, loop, stopAfter, fadeOnStop);
    }
    std::vector<std::string> mSounds;
};

class TrophyRoomTest : public GameTest {
protected:
    TrophyRoomTest()
    {
        mPreviousFolder = Platform::CurrentFolder();
        EXPECT_TRUE(Platform::ChangeFolder(LUME_SAMPLE_DATA_DIR));
        ResourceManager& resources = *mApp.mpResourceManager;
        EXPECT_EQ(MountSampleData(mArchives, resources,
                                  {"properties\\KesaTovi_res.xml", "properties\\2DGame_res2.xml"},
                                  {"Init", "CommonGame"}),
                  "");
        mApp.LoadProperties("properties\\localized\\Trophies.xml", false);
        LoadTrophyImages(&resources);
        SetReferenceResources(&resources);
        SetMenuSpawner(&mBars);
        mApp.SetCursor(3);
        ResetGameClock();
    }
    ~TrophyRoomTest() override
    {
        // The room leaves before the images and fonts it points at.
        for (const ScreenRef& screen : mApp.mScreens)
            if (screen->mParent != nullptr)
                mApp.mpWidgetManager->RemoveWidget(screen.get());
        mApp.mScreens.clear();
        mRoom.reset();
        ResetScreenMakers();
        TMenuWidget::ResetGlobals();
        ResetGameClock();
        LoadTrophyImages(nullptr);
        SetReferenceResources(nullptr);
        SetTrophyPointsFont(nullptr);
        Platform::ChangeFolder(mPreviousFolder);
    }

    // A profile with the game's nineteen trophies; the ids given are won, failed.
    std::shared_ptr<PlayerProfile> MakeProfile(const std::vector<int>& won, const std::vector<int>& failed)
    {
        auto profile = std::make_shared<PlayerProfile>();
        profile->SetFileBase("Profile_01");
        BuildTrophyTable(profile);
        EXPECT_EQ(profile->mTrophies.size(), 19u);
        for (const std::shared_ptr<Trophy>& trophy : profile->mTrophies) {
            auto& base = dynamic_cast<TrophyBase&>(*trophy);
            base.bFinished = std::find(won.begin(), won.end(), base.iID) != won.end();
            base.bFailed = std::find(failed.begin(), failed.end(), base.iID) != failed.end();
            // As a profile read from its file has them.
            base.LookUpIcon();
        }
        SetActiveProfile(profile);
        return profile;
    }

    // The room pushed over the screen below and run until its set-up is done.
    std::shared_ptr<RecordingRoom> OpenRoom()
    {
        auto room = std::make_shared<RecordingRoom>(&mApp);
        room->mWeakSelf = room;
        room->SetImage(mApp.GetImage(kBlackImage));
        mApp.PushScreen(room, false);
        for (int step = 0; step < 200 && !room->IsSetUp(); ++step)
            mApp.Step(1);
        EXPECT_TRUE(room->IsSetUp());
        mRoom = room;
        return room;
    }
    TrophyRoomBar& Bar() { return *mBars.mBars.back(); }

    // A game clock left by an earlier test would hold this one's first fade.
    static void ResetGameClock()
    {
        gGameTimeMs = 0;
        gGameTimeMsF = 0.0f;
        gGameTimeSeconds = 0.0f;
    }

    // Steps until the fades are over.
    void Settle() { mApp.Step(60); }

    void ClickButton(const Lume::ButtonEx& button)
    {
        const int x = int(button.mX) + button.mWidth / 2;
        const int y = int(button.mY) + button.mHeight / 2;
        mApp.Move(x, y);
        mApp.Step(1);
        mApp.Click(x, y);
        mApp.Step(1);
    }

    // The window drawn into the picture, written to the build tree.
    void Draw(MemoryImage& picture, const std::string& name)
    {
        picture.Create(1024, 768);
        std::fill_n(picture.GetBits(), 1024 * 768, 0xFF000000u);
        picture.BitsChanged();
        mApp.DrawWidgets(picture);
        // The harness draws the screens only; the slider is the room's child.
        if (mRoom && mRoom->GetSlider() && mRoom->GetSlider()->mVisible && mRoom->mParent != nullptr) {
            Graphics g(&picture);
            g.Translate(int(mRoom->GetSlider()->mX), int(mRoom->GetSlider()->mY));
            mRoom->GetSlider()->Draw(&g);
        }
        const std::string path = std::string(LUME_SCREENS_TEST_OUTPUT_DIR) + "/" + name;
        Platform::WritePng(path, picture.GetBits(), 1024, 768, Platform::PngAlpha::Keep);
        EXPECT_TRUE(std::filesystem::exists(path));
    }
    static std::uint32_t At(MemoryImage& picture, int x, int y)
    {
        return picture.GetBits()[y * 1024 + x] & 0x00FFFFFFu;
    }

    static bool ClipVisible(TTrophyRoom& room, const std::string& path)
    {
        const auto clip = std::dynamic_pointer_cast<Clip>(room.Showcase().mScene->FindObject(path));
        return clip && clip->IsVisible();
    }

    std::string mPreviousFolder;
    PakInterface mArchives;
    TrophyRoomBars mBars;
    std::shared_ptr<RecordingRoom> mRoom;
};

TEST_F(TrophyRoomTest, OpensOnTheListWithTheBarOutOfPlay)
{
    MakeProfile({3, 5}, {4});
    const std::shared_ptr<RecordingRoom> room = OpenRoom();

    EXPECT_EQ(room->GetTypeName(), "TTrophyRoom");
    EXPECT_EQ(room->GetPageCounter(), 1);
    EXPECT_EQ(room->GetCurrentSubGame(), &room->List());
    EXPECT_EQ(room->GetScroll(), 135);
    ASSERT_TRUE(room->GetSlider());
    EXPECT_TRUE(room->GetSlider()->mVisible);
    EXPECT_EQ(room->GetSlider()->mParent, room.get());
    EXPECT_EQ(room->GetSlider()->GetRect(), (TRect<int>(897, 190, 24, 425)));
    EXPECT_EQ(Bar().mCalls, (std::vector<std::string>{"RemoveButtons", "DisableButtons 1"}));
    // The cursor found at the set-up is kept, and the room shows cursor 0.
    EXPECT_EQ(room->GetSavedCursor(), 3);
    EXPECT_EQ(mApp.GetCursor(), 0);
    // Both buttons follow their clips, hidden, and take the mouse all the same.
    for (const auto& button : {room->GetExitButton(), room->GetShowButton()}) {
        ASSERT_TRUE(button);
        EXPECT_FALSE(button->mVisible);
        EXPECT_TRUE(button->mHitWhenHidden);
    }
    EXPECT_NE(room->GetExitButton()->mX, room->GetShowButton()->mX);
}

TEST_F(TrophyRoomTest, SliderScrollsTheListBetweenItsEnds)
{
    struct ScrollCase {
        double value;
        int scroll;
    };
    MakeProfile({}, {});
    const std::shared_ptr<RecordingRoom> room = OpenRoom();
    Settle();
    for (const ScrollCase& scrollCase :
         {ScrollCase{1.0, -2295}, ScrollCase{0.0, 135}, ScrollCase{0.5, -1080}}) {
        room->OnSliderMoved(TTrophyRoom::kSliderId, scrollCase.value);
        EXPECT_EQ(room->GetScroll(), scrollCase.scroll) << scrollCase.value;
    }
    // A click at the bottom of the track, through the window, scrolls to the last rows.
    const TRect<int> track = room->GetSlider()->GetRect();
    mApp.Move(track.mX + 12, track.mY + track.mHeight - 1);
    mApp.Step(1);
    mApp.Click(track.mX + 12, track.mY + track.mHeight - 1);
    mApp.Step(1);
    const double value = room->GetSlider()->mVal;
    EXPECT_GT(value, 0.99);
    EXPECT_EQ(room->GetScroll(), 135 - int(value * 2430.0));
}

TEST_F(TrophyRoomTest, ScrollToTheNewestTrophy)
{
    struct RowCase {
        int row;
        double value;
        int scroll;
    };
    for (const RowCase& rowCase :
         {RowCase{0, 0.0, 135}, RowCase{1, 0.0, 135}, RowCase{2, 150.0 / 2430.0, -15},
          RowCase{17, 2400.0 / 2430.0, -2265}, RowCase{40, 1.0, -2295}}) {
        const auto [value, scroll] = TTrophyRoom::ScrollToRow(rowCase.row);
        EXPECT_DOUBLE_EQ(value, rowCase.value) << rowCase.row;
        EXPECT_EQ(scroll, rowCase.scroll) << rowCase.row;
    }
}

TEST_F(TrophyRoomTest, OpensScrolledToTheTrophyWonLastOnce)
{
    const std::shared_ptr<PlayerProfile> profile = MakeProfile({17}, {});
    profile->miLastTrophyId = 17;
    {
        const std::shared_ptr<RecordingRoom> room = OpenRoom();
        EXPECT_DOUBLE_EQ(room->GetSlider()->mVal, 2400.0 / 2430.0);
        EXPECT_EQ(room->GetScroll(), -2265);
        EXPECT_EQ(profile->miLastTrophyId, -1);
        Settle();
        // Row 17 starts at y 285: its line is at y 345, inside the list's window.
        MemoryImage picture;
        Draw(picture, "trophy-room-row17.png");
        EXPECT_EQ(At(picture, 500, 345), kListLineColour);
        // Row 18's line (y 495) is inside too; row 16's (y 195) as well, row 15's (y 45) is clipped.
        EXPECT_EQ(At(picture, 500, 495), kListLineColour);
        EXPECT_NE(At(picture, 500, 45), kListLineColour);
        room->KeyDown(kEscape);
        Settle();
    }
    const std::shared_ptr<RecordingRoom> again = OpenRoom();
    EXPECT_EQ(again->GetScroll(), 135);
    EXPECT_DOUBLE_EQ(again->GetSlider()->mVal, 0.0);
}

TEST_F(TrophyRoomTest, ShowSwitchesPagesAndKeepsTheBarDisabled)
{
    MakeProfile({3}, {});
    const std::shared_ptr<RecordingRoom> room = OpenRoom();
    Settle();
    room->mSounds.clear();
    Bar().mCalls.clear();

    ClickButton(*room->GetShowButton());
    EXPECT_EQ(room->GetPageCounter(), 0);
    EXPECT_EQ(room->GetCurrentSubGame(), &room->Showcase());
    EXPECT_FALSE(room->GetSlider()->mVisible);

    ClickButton(*room->GetShowButton());
    EXPECT_EQ(room->GetPageCounter(), 1);
    EXPECT_EQ(room->GetCurrentSubGame(), &room->List());
    EXPECT_TRUE(room->GetSlider()->mVisible);

    const auto changes = std::count(room->mSounds.begin(), room->mSounds.end(), "SND_COMMON_CHANGE_VIEW");
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(Bar().mCalls, (std::vector<std::string>{"DisableButtons 1", "DisableButtons 1"}));
}

TEST_F(TrophyRoomTest, ShowcaseShowsWonFiguresThatGlowUnderThePointer)
{
    const std::shared_ptr<PlayerProfile> profile = MakeProfile({3, 5}, {4});
    // A trophy from a profile file with an id outside the table.
    auto stranger = std::make_shared<ProgressTrophy>(10, "STRANGER", 3);
    stranger->iID = 40;
    stranger->bFinished = true;
    profile->mTrophies.push_back(stranger);
    const std::shared_ptr<RecordingRoom> room = OpenRoom();
    Settle();

    for (const TTrophyRoom::sShowcaseEntry& entry : TTrophyRoom::kShowcase) {
        const bool won = entry.id == 3 || entry.id == 5;
        EXPECT_EQ(ClipVisible(*room, std::string("_root.") + entry.name), won) << entry.name;
        const std::shared_ptr<ActiveObject> object = room->GetShowcaseObject(entry.id);
        ASSERT_TRUE(object) << entry.name;
        EXPECT_EQ(object->IsActive(), won) << entry.name;
    }
    EXPECT_FALSE(room->GetShowcaseObject(40));
    // Scrolled by three rows, the list shows trophies 3 (won), 4 (failed) and 5 (won).
    const double threeRows = 450.0 / 2430.0;
    room->GetSlider()->SetValue(threeRows);
    room->OnSliderMoved(TTrophyRoom::kSliderId, threeRows);
    EXPECT_EQ(room->GetScroll(), -315);
    MemoryImage list;
    Draw(list, "trophy-room-list.png");
    EXPECT_EQ(At(list, 500, 195), kListLineColour);
    EXPECT_EQ(At(list, 10, 400), kFillColour);
    // At the end of the list the twentieth row, trophy 40's, has its line at
    // y 615, the last line of the list's window.
    room->OnSliderMoved(TTrophyRoom::kSliderId, 1.0);
    MemoryImage end;
    Draw(end, "trophy-room-end.png");
    EXPECT_EQ(At(end, 500, 615), kListLineColour);
    room->OnSliderMoved(TTrophyRoom::kSliderId, threeRows);

    ClickButton(*room->GetShowButton());
    Settle();
    const std::shared_ptr<ActiveObject> trap = room->GetShowcaseObject(3);
    const LumeVector2 at = trap->GetPosition();
    mApp.Move(int(at.x), int(at.y));
    mApp.Step(2);
    const auto glow = std::dynamic_pointer_cast<Clip>(room->Showcase().mScene->FindObject("_root.glow"));
    ASSERT_TRUE(glow);
    EXPECT_TRUE(glow->IsVisible());
    EXPECT_EQ(glow->GetPosition().x, at.x);
    EXPECT_EQ(glow->GetPosition().y, at.y);
    MemoryImage showcase;
    Draw(showcase, "trophy-room-showcase.png");

    // An unwon figure does not glow.
    mApp.Move(5, 5);
    mApp.Step(2);
    EXPECT_FALSE(glow->IsVisible());
    const LumeVector2 sliders = room->GetShowcaseObject(4)->GetPosition();
    mApp.Move(int(sliders.x), int(sliders.y));
    mApp.Step(2);
    EXPECT_FALSE(glow->IsVisible());
}

TEST_F(TrophyRoomTest, WithoutAProfileNothingIsListedOrShown)
{
    SetActiveProfile(nullptr);
    const std::shared_ptr<RecordingRoom> room = OpenRoom();
    Settle();
    for (const TTrophyRoom::sShowcaseEntry& entry : TTrophyRoom::kShowcase) {
        EXPECT_FALSE(ClipVisible(*room, std::string("_root.") + entry.name)) << entry.name;
        EXPECT_FALSE(room->GetShowcaseObject(entry.id)->IsActive()) << entry.name;
    }
    MemoryImage picture;
    Draw(picture, "trophy-room-empty.png");
    EXPECT_NE(At(picture, 500, 195), kListLineColour);
}

TEST_F(TrophyRoomTest, EscapeOrExitClosesOnceAfterTheFade)
{
    enum class Way { Escape, Exit, EscapeTwice };
    for (const Way way : {Way::Escape, Way::Exit, Way::EscapeTwice}) {
        SCOPED_TRACE(int(way));
        MakeProfile({}, {});
        mApp.mScreenLog.clear();
        const std::shared_ptr<RecordingRoom> room = OpenRoom();
        Settle();
        room->mSounds.clear();
        if (way == Way::Exit) {
            const std::shared_ptr<ButtonEx>& exit = room->GetExitButton();
            mApp.Move(int(exit->mX) + exit->mWidth / 2, int(exit->mY) + exit->mHeight / 2);
            mApp.Step(1);
            EXPECT_EQ(room->mSounds, (std::vector<std::string>{"SND_COMMON_GUI_OVER"}));
            room->mSounds.clear();
            ClickButton(*exit);
        } else {
            mApp.Key(kEscape);
            if (way == Way::EscapeTwice)
                mApp.Key(kEscape);
            mApp.Step(1);
        }
        EXPECT_EQ(room->mSounds, (std::vector<std::string>{"SND_COMMON_MENUCLICK"}));
        EXPECT_EQ(mApp.GetCursor(), 0);
        Settle();
        EXPECT_EQ(std::count(mApp.mScreenLog.begin(), mApp.mScreenLog.end(), "pop later"), 1);
        EXPECT_TRUE(mApp.mScreens.empty());
        EXPECT_EQ(mApp.GetCursor(), 3);
    }
}

TEST_F(TrophyRoomTest, EscapeDuringTheOpeningFadeGivesTheFirstCursorBack)
{
    MakeProfile({}, {});
    auto room = std::make_shared<RecordingRoom>(&mApp);
    room->mWeakSelf = room;
    room->SetImage(mApp.GetImage(kBlackImage));
    mRoom = room;
    // Before any set-up the room already holds the cursor it found.
    EXPECT_EQ(room->GetSavedCursor(), 3);
    mApp.PushScreen(room, false);
    mApp.Step(5);
    ASSERT_TRUE(room->GetScreenFader());
    EXPECT_TRUE(room->GetScreenFader()->mVisible);
    mApp.Key(kEscape);
    mApp.Step(1);
    Settle();
    EXPECT_EQ(room->mSounds, (std::vector<std::string>{"SND_COMMON_MENUCLICK"}));
    EXPECT_TRUE(mApp.mScreens.empty());
    EXPECT_EQ(mApp.GetCursor(), 3);
}

TEST_F(TrophyRoomTest, QuittingOverTheRoomLeavesTheLocationStateAlone)
{
    MakeProfile({3}, {});
    const std::string path = ProfilePath("Profile_01", ".locsave");
    const std::string bytes("TLocationA\0state", 16);
    {
        std::ofstream out(path, std::ios::binary);
        out << bytes;
    }
    const std::shared_ptr<RecordingRoom> room = OpenRoom();
    room->SetExitPending();
    room->SaveLocation();
    room->RequestSave();
    room->SaveIfRequested();
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bytes);
}

// The game's bar, over a location, opens the room through its hook; the room
// takes its own bar's buttons out of play, and leaving it resumes the location's timer.
TEST_F(TrophyRoomTest, TheBarOpensTheRoomThroughItsHook)
{
    MakeProfile({3}, {});
    TMenuWidgetSpawner bars;
    SetMenuSpawner(&bars);
    std::shared_ptr<TTrophyRoom> opened;
    SetTrophyRoomMaker([this, &opened](ScreenMakers::Callback onClose) -> std::shared_ptr<GamesBase> {
        opened = TTrophyRoom::Create(&mApp, std::move(onClose));
        return opened;
    });
    auto location = std::make_shared<TestLocation>(&mApp);
    location->mWeakSelf = location;
    location->mShowMajorHintAtSetUp = false;
    mApp.PushScreen(location, false);
    Settle();
    auto* locationBar = dynamic_cast<TMenuWidget*>(location->GetMenu().get());
    ASSERT_NE(locationBar, nullptr);

    locationBar->OpenTrophyRoom();
    Settle();
    ASSERT_TRUE(opened);
    ASSERT_EQ(mApp.mScreens.size(), 2u);
    EXPECT_EQ(mApp.mScreens.back().get(), opened.get());
    EXPECT_TRUE(opened->IsSetUp());
    EXPECT_TRUE(locationBar->IsTimerPaused());
    auto* roomBar = dynamic_cast<TMenuWidget*>(opened->GetMenu().get());
    ASSERT_NE(roomBar, nullptr);
    const std::shared_ptr<ButtonEx> trophies = roomBar->GetTrophiesButton();
    ASSERT_TRUE(trophies);
    EXPECT_TRUE(trophies->mDisabled);
    EXPECT_FALSE(mApp.mpWidgetManager->HasWidget(trophies.get()));

    mApp.Key(kEscape);
    Settle();
    ASSERT_EQ(mApp.mScreens.size(), 1u);
    EXPECT_EQ(mApp.mScreens.back().get(), location.get());
    EXPECT_FALSE(locationBar->IsTimerPaused());
}

} // namespace
} // namespace Lume::Testing
