// The profile files as the menus number them, and the profile chooser on the
// sample data set: profiles saved into a temporary data folder, the chooser
// driven through the window on the fake clock, its sounds and callbacks
// recorded. The chooser on two profiles is drawn into profile-chooser.png in
// the build tree.
#include "screens/ChooseProfileWidget.h"

#include "common/TempFolder.h"
#include "clips/Clip.h"
#include "clips/Scene.h"
#include "game/GameTestSupport.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "platform/Folders.h"
#include "platform/PngWriter.h"
#include "profiles/PlayerProfile.h"
#include "profiles/ProfileFiles.h"
#include "profiles/ProfileTestSupport.h"
#include "resources/PakInterface.h"
#include "resources/ResourceManager.h"
#include "screens/ProfileNumbering.h"
#include "screens/SampleDataMount.h"
#include "support/FakeFont.h"
#include "support/ForwardingSoundManager.h"
#include "widgets/ButtonEx.h"
#include "widgets/WidgetManager.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace Lume::Testing {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// Saves a profile of that name as profile number; none stays active.
void WriteProfile(int number, const std::wstring& name)
{
    auto profile = std::make_shared<PlayerProfile>();
    profile->mwsName = name;
    // SaveProfileXml is given a file base and no profile, so the profile to write has to be the
    // active one while it runs.
    SetActiveProfile(profile);
    ASSERT_TRUE(SaveProfileXml(ProfileFileBase(number))) << number;
    SetActiveProfile(nullptr);
}

void WriteText(const fs::path& path, const std::string& text)
{
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // when the function returns. An existing file is replaced, which is how a saved profile is
    // later turned into a corrupt one.
    std::ofstream(path, std::ios::binary) << text;
}

std::vector<int> Numbers(const std::vector<ChooseProfileWidget::ProfileEntry>& entries)
{
    // Reduces the entries to their numbers, in list order, so that a single comparison checks both
    // which profiles are listed and how they are sorted.
    std::vector<int> numbers;
    for (const ChooseProfileWidget::ProfileEntry& entry : entries)
        numbers.push_back(entry.number);
    return numbers;
}

// --- Profile files ----------------------------------------------------------------

class ProfileNumberingTest : public ::testing::Test {
protected:
    // The data folder is global state. mFolder is built before this body runs, so its path is
    // ready here.
    ProfileNumberingTest() { SetAppDataFolder(mFolder.Path().string()); }
    ~ProfileNumberingTest() override
    {
        // This body runs before mFolder is destroyed, so the globals have let go of the folder
        // before it goes.
        SetActiveProfile(nullptr);
        SetAppDataFolder("");
    }

    TempFolder mFolder{"profile-numbering"};
};

TEST_F(ProfileNumberingTest, FreeAndFirstNumbersAndTheListedRows)
{
    struct FilesCase {
        std::vector<int> present;
        int garbageWide;   // a profile whose wide-strings file is garbage, or 0
        int missingWide;   // a profile without its wide-strings file, or 0
        const char* free;  // null: no free number
        const char* first; // null: none
        // The profile numbers the chooser should list, in order. They can be fewer than the files
        // present, because a profile whose name cannot be read gets no row.
        std::vector<int> rows;
    };
    const std::vector<int> all = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // Numbering and listing are checked apart. In the third case number 7 has lost its wide
    // strings: it still occupies its number, so none is free, yet the rows skip it. In the last
    // case Profile_02 is found as the first profile although the list is empty.
    const FilesCase cases[] = {
        {{1, 2, 4}, 0, 0, "Profile_03", "Profile_01", {1, 2, 4}},
        {{1, 3}, 0, 0, "Profile_02", "Profile_01", {1, 3}},
        {all, 0, 7, nullptr, "Profile_01", {1, 2, 3, 4, 5, 6, 8, 9, 10}},
        {{}, 0, 0, "Profile_01", nullptr, {}},
        {{2}, 2, 0, "Profile_01", "Profile_02", {}},
    };
    for (const FilesCase& filesCase : cases) {
        // Each case needs an empty folder, because files left by the case before would fill the
        // gaps that the free-number search is meant to find.
        fs::remove_all(mFolder.Path());
        fs::create_directories(mFolder.Path());
        for (const int number : filesCase.present)
            WriteProfile(number, L"Player " + std::to_wstring(number));
        if (filesCase.garbageWide != 0)
            WriteText(ProfilePath(ProfileFileBase(filesCase.garbageWide), "_wide_strings.xml"),
                      "\x01<name>garbage");
        if (filesCase.missingWide != 0)
            fs::remove(ProfilePath(ProfileFileBase(filesCase.missingWide), "_wide_strings.xml"));
        const std::string label = "present: " + std::to_string(filesCase.present.size());

        // The marker text shows that a search without a result leaves its argument alone. It is
        // set again before the second search because the first may have overwritten it.
        std::string base = "unchanged";
        EXPECT_EQ(FindFreeProfileBase(base), filesCase.free != nullptr) << label;
        EXPECT_EQ(base, filesCase.free != nullptr ? filesCase.free : "unchanged") << label;
        base = "unchanged";
        EXPECT_EQ(FindFirstProfileBase(base), filesCase.first != nullptr) << label;
        EXPECT_EQ(base, filesCase.first != nullptr ? filesCase.first : "unchanged") << label;

        ChooseProfileWidget chooser;
        chooser.RefreshList();
        EXPECT_EQ(Numbers(chooser.GetEntries()), filesCase.rows) << label;
        // The names were written as "Player " and the number, so a match proves that each row
        // pairs a number with the name from that same profile.
        for (const ChooseProfileWidget::ProfileEntry& entry : chooser.GetEntries())
            EXPECT_EQ(entry.name, L"Player " + std::to_wstring(entry.number));
    }
}

TEST_F(ProfileNumberingTest, OnlyTheTenBasesAreProfileBasesAndOnlyPlainNamesAreLookedUp)
{
    for (int number = 1; number <= 10; ++number)
        EXPECT_TRUE(IsProfileBase(ProfileFileBase(number))) << number;
    EXPECT_EQ(ProfileFileBase(1), "Profile_01");
    EXPECT_EQ(ProfileFileBase(10), "Profile_10");
    // 0 and 11 are the nearest numbers outside the range, so these two lines hold both of its
    // ends.
    EXPECT_EQ(ProfileFileBase(0), "");
    EXPECT_EQ(ProfileFileBase(11), "");
    // Near misses of a valid base: wrong case, one digit, a number out of range, an extension, a
    // path. The text built with length 11 carries a null character after Profile_01, which a
    // comparison that stops at the null would take for the valid name. The message is cut to 20
    // characters for the sake of the 1023-character one.
    for (const std::string& text :
         {std::string("../x"), std::string("/Profile_01"), std::string("Profile_11"),
          std::string("profile_01"), std::string("Profile_1"), std::string("Profile_00"),
          std::string("Profile_01.xml"), std::string("Profile_0a"), std::string(""),
          std::string("Profile_01\0", 11), std::string(1023, 'a')})
        EXPECT_FALSE(IsProfileBase(text)) << text.substr(0, 20);

    // A file beside the data folder is never reached through a name.
    fs::create_directories(mFolder.Path() / "inner");
    SetAppDataFolder((mFolder.Path() / "inner").string());
    // Both files really exist, so when "../Profile_01.xml" is refused below, the form of the name
    // is the reason and not a missing file.
    WriteText(mFolder.Path() / "Profile_01.xml", "outside");
    WriteText(mFolder.Path() / "inner" / "Profile_02.xml", "inside");
    EXPECT_TRUE(ProfileFileExists("Profile_02.xml"));
    EXPECT_FALSE(ProfileFileExists("../Profile_01.xml"));
    EXPECT_FALSE(ProfileFileExists(".."));
    EXPECT_FALSE(ProfileFileExists(""));
    EXPECT_FALSE(ProfileFileExists("Profile_03.xml"));

    // The name starts with a value so that the last check can show that three failed reads left it
    // untouched.
    std::wstring name = L"kept";
    EXPECT_FALSE(ReadProfileName(-1, name));
    EXPECT_FALSE(ReadProfileName(10, name));
    EXPECT_FALSE(ReadProfileName(1, name)) << "no wide-strings file";
    EXPECT_EQ(name, L"kept");
}

// --- The chooser ------------------------------------------------------------------

// The application's sound manager, with every sound played written down by id.
class ChooserSounds : public ForwardingSoundManager {
public:
    // Takes over the application's real manager and shares the list of ids with the fixture, which
    // reads it.
    ChooserSounds(std::unique_ptr<SoundManager> inner, std::shared_ptr<std::vector<int>> played)
        : ForwardingSoundManager(std::move(inner)), mPlayed(std::move(played))
    {
    }
    std::shared_ptr<SoundInstance> CreateInstance(unsigned id) override
    {
        // The id is noted before the request is passed on, so it is recorded whatever the inner
        // manager returns.
        mPlayed->push_back(int(id));
        return Inner().CreateInstance(id);
    }

private:
    // Shared and not borrowed, because this manager is handed to the application and can outlive
    // the fixture's own members.
    std::shared_ptr<std::vector<int>> mPlayed;
};

class ProfileChooserTest : public GameTest {
protected:
    ProfileChooserTest()
    {
        mPreviousFolder = Platform::CurrentFolder();
        // The sample archives and manifests are named by relative paths, so the current folder has
        // to change before they are mounted. It belongs to the whole process, which is why the old
        // one is kept for the destructor.
        EXPECT_TRUE(Platform::ChangeFolder(LUME_SAMPLE_DATA_DIR));
        ResourceManager& resources = *mApp.mpResourceManager;
        EXPECT_EQ(MountSampleData(mArchives, resources,
                                  {"properties\\KesaTovi_res.xml", "properties\\2DGame_res2.xml"},
                                  {"Init", "CommonGame", "TitleScreen"}),
                  "");
        // The old manager moves into the recorder before the assignment happens, so replacing the
        // pointer does not destroy it.
        mApp.mpSoundManager = std::make_unique<ChooserSounds>(std::move(mApp.mpSoundManager), mPlayedHolder);
        fs::create_directories(Data());
        SetAppDataFolder(Data().string());
    }
    ~ProfileChooserTest() override
    {
        // The window was given a bare pointer, so the chooser has to leave it before mChooser is
        // released. The parent is checked because some tests have already removed the chooser
        // themselves.
        if (mChooser && mChooser->mParent != nullptr)
            mApp.mpWidgetManager->RemoveWidget(mChooser.get());
        mChooser.reset();
        SetActiveProfile(nullptr);
        SetAppDataFolder("");
        Platform::ChangeFolder(mPreviousFolder);
    }

    fs::path Data() const { return mEnvironment.Path() / "profiles"; }

    // The chooser as the menu makes it: callbacks set, hidden, added to the
    // window; then opened.
    ChooseProfileWidget& Open()
    {
        // Assigning here releases the chooser of an earlier call. A test that opens several in a
        // loop must therefore remove the old one from the window before it calls Open again.
        mChooser = std::make_shared<ChooseProfileWidget>();
        // The three callbacks write into one list, so a test can check their order as well as
        // whether they ran.
        mChooser->SetOnNewProfile([this] { mEvents.push_back("new"); });
        mChooser->SetOnProfileLoaded([this] { mEvents.push_back("loaded"); });
        mChooser->SetOnClosed([this] { mEvents.push_back("closed"); });
        mChooser->Show(false, false);
        mApp.mpWidgetManager->AddWidget(mChooser.get());
        mChooser->Show(true, false);
        mApp.Step(2);
        // Sounds made while opening are dropped, so Sounds() starts with the test's first action.
        // mEvents is not cleared here; tests that loop do that themselves.
        mPlayed.clear();
        return *mChooser;
    }

    void Click(const std::shared_ptr<ButtonEx>& button)
    {
        ASSERT_TRUE(button);
        // Aims at the middle of the button: one at x 100 with a width of 40 is clicked at 120. The
        // chooser's own corner is at 0, 0, so no offset has to be added.
        const int x = int(button->mX) + button->mWidth / 2;
        const int y = int(button->mY) + button->mHeight / 2;
        mApp.Move(x, y);
        // The step between moving and clicking lets the hover be handled first, which is why a
        // click on a button gives "over" and then "click".
        mApp.Step(1);
        mApp.Click(x, y);
        mApp.Step(1);
    }
    void ClickRow(int row) { Click(mChooser->GetRowButton(row)); }

    // The sounds played since the chooser opened, as "click" and "over".
    Strings Sounds() const
    {
        const int click = mApp.mpResourceManager->GetSound("SND_COMMON_MENUCLICK");
        const int over = mApp.mpResourceManager->GetSound("SND_COMMON_GUI_OVER");
        Strings names;
        // An id that is neither of the two sounds is kept as its number, so an unexpected sound
        // shows up as a mismatch and is not lost.
        for (const int id : mPlayed)
            names.push_back(id == click ? "click" : id == over ? "over" : std::to_string(id));
        return names;
    }

    bool SceneVisible(const std::string& path) const
    {
        // A path that leads to nothing, or to an object that is not a Clip, counts as not visible.
        const auto clip = std::dynamic_pointer_cast<Clip>(mChooser->GetScene()->FindObject(path));
        return clip && clip->IsVisible();
    }
    int MarkedRow() const
    {
        int marked = -1;
        // The loop goes on after the first marked row so that a second one is noticed. With no
        // marked row the result stays -1.
        for (int row = 0; row < ChooseProfileWidget::kRowCount; ++row) {
            const auto clip = std::dynamic_pointer_cast<Clip>(mChooser->GetRowClip(row));
            if (clip && clip->IsVisible()) {
                EXPECT_EQ(marked, -1) << "one marked row at most";
                marked = row;
            }
        }
        return marked;
    }
    std::wstring ActiveName() const
    {
        const std::shared_ptr<PlayerProfile> active = GetActiveProfile();
        return active ? active->mwsName : L"(none)";
    }
    // The last n widgets of the window, front last.
    std::vector<Widget*> Front(std::size_t n) const
    {
        const WidgetList& widgets = mApp.mpWidgetManager->mWidgets;
        // Copied into a vector so that the end can be stepped back by a count. With five widgets
        // and n = 3 the last three are returned; an n above the size returns them all.
        std::vector<Widget*> front(widgets.begin(), widgets.end());
        return std::vector<Widget*>(front.end() - std::ptrdiff_t(std::min(n, front.size())), front.end());
    }

    std::string mPreviousFolder;
    PakInterface mArchives;
    // Must stay declared before mPlayed: members are initialized in order of declaration, and the
    // reference binds to the list this pointer holds.
    std::shared_ptr<std::vector<int>> mPlayedHolder = std::make_shared<std::vector<int>>();
    std::vector<int>& mPlayed = *mPlayedHolder;
    std::shared_ptr<ChooseProfileWidget> mChooser;
    Strings mEvents;
};

TEST_F(ProfileChooserTest, BuildsItsRowsAndButtonsOnTheSceneAndTakesTheMouseOnlyWhileShown)
{
    WriteProfile(1, L"Ann");
    WriteProfile(3, L"Bob");
    ChooseProfileWidget& chooser = Open();

    EXPECT_EQ(chooser.GetRect(), (TRect<int>(0, 0, 1024, 768)));
    EXPECT_EQ(Numbers(chooser.GetEntries()), (std::vector<int>{1, 3}));
    for (int row = 0; row < ChooseProfileWidget::kRowCount; ++row) {
        const std::shared_ptr<ButtonEx>& button = chooser.GetRowButton(row);
        ASSERT_TRUE(button);
        EXPECT_EQ(button->mId, ChooseProfileWidget::kButtonId);
        // The row buttons are invisible but still take the mouse. What marks a row on the screen
        // is the scene's clip, checked just below.
        EXPECT_FALSE(button->mVisible);
        EXPECT_TRUE(button->mHitWhenHidden);
        ASSERT_TRUE(chooser.GetRowClip(row));
        EXPECT_EQ(chooser.GetRowClip(row)->GetName(), "Button_" + std::to_string(row));
        // The rows lie 45 pixels apart under the list's clip.
        EXPECT_EQ(button->mX, chooser.GetRowButton(0)->mX);
        EXPECT_EQ(button->mY, chooser.GetRowButton(0)->mY + 45.0f * float(row));
    }
    EXPECT_EQ(MarkedRow(), -1);
    for (const auto& button : {chooser.GetNewButton(), chooser.GetDeleteButton(), chooser.GetOkButton(),
                               chooser.GetExitButton()}) {
        ASSERT_TRUE(button);
        EXPECT_EQ(button->mId, ChooseProfileWidget::kButtonId);
        EXPECT_TRUE(button->mHitWhenHidden);
    }
    ASSERT_TRUE(chooser.GetBlocker());
    EXPECT_EQ(chooser.GetBlocker()->mId, ChooseProfileWidget::kBlockerId);
    EXPECT_FALSE(chooser.GetBlocker()->mHitWhenHidden);

    // Hovering a listed row sounds; an empty row does not.
    Click(chooser.GetRowButton(1));
    EXPECT_EQ(chooser.GetHover(), 1);
    EXPECT_EQ(Sounds(), (Strings{"over", "click"}));
    mPlayed.clear();
    // Two profiles fill rows 0 and 1, so row 5 has a button but no entry. The hover follows the
    // mouse there without a sound, and the selection stays on row 1.
    mApp.Move(int(chooser.GetRowButton(5)->mX) + 5, int(chooser.GetRowButton(5)->mY) + 5);
    mApp.Step(1);
    EXPECT_EQ(chooser.GetHover(), 5);
    EXPECT_TRUE(Sounds().empty());
    EXPECT_EQ(chooser.GetSelected(), 1);
    EXPECT_EQ(MarkedRow(), 1);

    // Hidden without notice: nothing runs and no button takes the mouse.
    chooser.Show(false, false);
    EXPECT_FALSE(chooser.mVisible);
    EXPECT_TRUE(mEvents.empty());
    EXPECT_FALSE(chooser.GetRowButton(0)->mHitWhenHidden);
    EXPECT_FALSE(chooser.GetOkButton()->mHitWhenHidden);
    Click(chooser.GetOkButton());
    // Row 1 is still selected, so a press that got through would have made Bob active.
    EXPECT_EQ(ActiveName(), L"(none)") << "a hidden Ok is not pressed";

    // Shown again, the list is read from disk again.
    WriteProfile(2, L"Cid");
    chooser.Show(true, false);
    // Cid was saved last but as number 2, so the new list has it between the other two: rows
    // follow the numbers, not the order of saving.
    EXPECT_EQ(Numbers(chooser.GetEntries()), (std::vector<int>{1, 2, 3}));
    // The second argument makes the difference: hiding with false ran no callback above, hiding
    // with true runs the closed one.
    chooser.Show(false, true);
    EXPECT_EQ(mEvents, Strings{"closed"});
}

TEST_F(ProfileChooserTest, TenRowsMakeNewSilentAndDeleteAsksBeforeItRemovesTheThreeFiles)
{
    for (int number = 1; number <= 10; ++number)
        WriteProfile(number, L"P" + std::to_wstring(number));
    // Written by hand so that all three kinds of file exist when the profile is deleted. Its
    // content does not matter, since the test checks just that it goes.
    WriteText(ProfilePath("Profile_03", ".locsave"), "state");
    ChooseProfileWidget& chooser = Open();
    ASSERT_EQ(chooser.GetEntries().size(), 10u);

    // Ten profiles use up the ten numbers, so New has none to give: the hover still sounds, but
    // there is no click and no callback.
    Click(chooser.GetNewButton());
    EXPECT_TRUE(Sounds() == Strings{"over"}) << "no click";
    EXPECT_TRUE(mEvents.empty());
    EXPECT_TRUE(chooser.mVisible);

    // With all ten numbers present, row 2 is profile number 3, the one that was given the extra
    // file.
    ClickRow(2);
    mPlayed.clear();
    Click(chooser.GetDeleteButton());
    EXPECT_EQ(Sounds(), (Strings{"over", "click"}));
    EXPECT_TRUE(chooser.IsQuestionShown());
    EXPECT_TRUE(SceneVisible("_root.YESNO"));
    EXPECT_FALSE(SceneVisible("_root.BUTTONS"));
    EXPECT_TRUE(chooser.GetBlocker()->mHitWhenHidden);
    // The order is what makes the question modal. The blocker lies over the other widgets and
    // catches their clicks, while Exit and Ok are in front of it and can still be pressed.
    EXPECT_EQ(Front(3), (std::vector<Widget*>{chooser.GetBlocker().get(), chooser.GetExitButton().get(),
                                              chooser.GetOkButton().get()}));
    // Under the question a row cannot be reached.
    ClickRow(5);
    EXPECT_EQ(chooser.GetSelected(), 2);

    // Exit keeps the profile.
    Click(chooser.GetExitButton());
    // While the question is up, Exit just answers it. The chooser stays open and the closed
    // callback does not run.
    EXPECT_FALSE(chooser.IsQuestionShown());
    EXPECT_FALSE(SceneVisible("_root.YESNO"));
    EXPECT_TRUE(SceneVisible("_root.BUTTONS"));
    EXPECT_FALSE(chooser.GetBlocker()->mHitWhenHidden);
    EXPECT_TRUE(chooser.mVisible);
    EXPECT_TRUE(fs::exists(ProfilePath("Profile_03", ".xml")));
    EXPECT_TRUE(mEvents.empty());

    // Ok deletes its three files.
    Click(chooser.GetDeleteButton());
    Click(chooser.GetOkButton());
    for (const char* suffix : {".xml", "_wide_strings.xml", ".locsave"})
        EXPECT_FALSE(fs::exists(ProfilePath("Profile_03", suffix))) << suffix;
    EXPECT_TRUE(fs::exists(ProfilePath("Profile_04", ".xml")));
    EXPECT_EQ(chooser.GetEntries().size(), 9u);
    // The selection is dropped and does not pass to P4, which has moved up into row 2.
    EXPECT_EQ(chooser.GetSelected(), -1);
    EXPECT_EQ(MarkedRow(), -1);
    EXPECT_TRUE(chooser.mVisible);
    EXPECT_TRUE(mEvents.empty());
}

TEST_F(ProfileChooserTest, DeletingTheActiveProfileLeavesNoneActiveAndOneRowCannotBeDeleted)
{
    WriteProfile(1, L"Ann");
    WriteProfile(2, L"Bob");
    ASSERT_TRUE(LoadProfileXml("Profile_02"));
    ChooseProfileWidget& chooser = Open();

    ClickRow(1);
    Click(chooser.GetDeleteButton());
    Click(chooser.GetOkButton());
    // Bob was active through the load above, so this shows that the deletion let go of the profile
    // in memory as well as its files.
    EXPECT_EQ(ActiveName(), L"(none)");
    EXPECT_TRUE(chooser.mVisible);
    EXPECT_EQ(chooser.GetSelected(), -1);
    EXPECT_EQ(Numbers(chooser.GetEntries()), std::vector<int>{1});

    // The last one: Delete only clicks.
    ClickRow(0);
    mPlayed.clear();
    Click(chooser.GetDeleteButton());
    EXPECT_EQ(Sounds(), (Strings{"over", "click"}));
    EXPECT_FALSE(chooser.IsQuestionShown());
    EXPECT_TRUE(fs::exists(ProfilePath("Profile_01", ".xml")));
    EXPECT_TRUE(mEvents.empty());
}

TEST_F(ProfileChooserTest, OkLoadsTheSelectedRowClampedIntoTheList)
{
    struct OkCase {
        int row; // -1: nothing selected
        int marked;
        const wchar_t* loaded;
    };
    // Ok clamps the selection into the list. With three entries, -1 becomes 0 and loads Ann, 1
    // loads Bob, and 7 becomes 2 and loads Cid, whose file number is 4. Clicking the empty row 7
    // marks nothing.
    for (const OkCase& okCase : {OkCase{-1, -1, L"Ann"}, OkCase{1, 1, L"Bob"}, OkCase{7, -1, L"Cid"}}) {
        SCOPED_TRACE(okCase.row);
        WriteProfile(1, L"Ann");
        WriteProfile(2, L"Bob");
        WriteProfile(4, L"Cid");
        SetActiveProfile(nullptr);
        mEvents.clear();
        ChooseProfileWidget& chooser = Open();
        if (okCase.row >= 0)
            ClickRow(okCase.row);
        EXPECT_EQ(MarkedRow(), okCase.marked);
        mPlayed.clear();
        Click(chooser.GetOkButton());
        EXPECT_EQ(ActiveName(), okCase.loaded);
        EXPECT_EQ(mEvents, (Strings{"loaded", "closed"}));
        EXPECT_FALSE(chooser.mVisible);
        EXPECT_EQ(Sounds(), (Strings{"over", "click"}));
        // The window must release this chooser before Open replaces it in the next round.
        mApp.mpWidgetManager->RemoveWidget(mChooser.get());
    }
}

TEST_F(ProfileChooserTest, AFailedLoadKeepsTheChooserOpenAfterTheProfileLeftWasSaved)
{
    WriteProfile(1, L"Ann");
    WriteProfile(2, L"Bob");
    WriteText(ProfilePath("Profile_02", ".xml"), "<not a profile");
    ASSERT_TRUE(LoadProfileXml("Profile_01"));
    const std::shared_ptr<PlayerProfile> ann = GetActiveProfile();
    // Changed in memory alone, so the value can be read back from disk at the end only if the
    // chooser saved Ann first.
    ann->miPoints = 1234;
    ProfileTesting::CapturedLog log;
    ChooseProfileWidget& chooser = Open();
    // A corrupt record still lists: the name comes from the wide strings.
    ASSERT_EQ(Numbers(chooser.GetEntries()), (std::vector<int>{1, 2}));

    ClickRow(1);
    Click(chooser.GetOkButton());
    // Compares the pointers: the same object is still active, not a copy read again from the file.
    EXPECT_EQ(GetActiveProfile(), ann);
    EXPECT_TRUE(chooser.mVisible);
    EXPECT_TRUE(mEvents.empty());
    EXPECT_NE(std::find(log.Lines().begin(), log.Lines().end(), "Load failed\n"), log.Lines().end());
    // Ann's points reached her file before the load was tried.
    ASSERT_TRUE(LoadProfileXml("Profile_01"));
    EXPECT_EQ(GetActiveProfile()->miPoints, 1234);
}

TEST_F(ProfileChooserTest, OkOnAnEmptyListOnlyClicks)
{
    ChooseProfileWidget& chooser = Open();
    ASSERT_TRUE(chooser.GetEntries().empty());
    // Called directly and not through the mouse, so no hover sound comes before the click.
    chooser.OnOk();
    EXPECT_EQ(Sounds(), Strings{"click"});
    EXPECT_EQ(chooser.GetSelected(), -1);
    EXPECT_TRUE(chooser.mVisible);
    EXPECT_TRUE(mEvents.empty());
    EXPECT_EQ(ActiveName(), L"(none)");
}

TEST_F(ProfileChooserTest, ExitLoadsTheFirstProfileWhenNoneIsActiveOrElseRunsOk)
{
    struct ExitCase {
        const char* label;
        std::vector<int> present;
        const wchar_t* active; // an unsaved profile of that name, or null for none
        const wchar_t* after;
        Strings events;
        Strings sounds;
        bool open;
    };
    // In the first case Exit loads Bob, the lowest number, without the loaded callback. In the
    // second the active Cid has a row and is kept. Zed has none, so Exit runs Ok: a second click
    // sounds, the missing selection is clamped to row 0 and Bob is loaded. With no profiles at all
    // there is nothing to load and the chooser stays open.
    const ExitCase cases[] = {
        {"none active", {2, 3}, nullptr, L"Bob", {"closed"}, {"click"}, false},
        {"active and listed", {2, 3}, L"Cid", L"Cid", {"closed"}, {"click"}, false},
        {"active, not listed", {2, 3}, L"Zed", L"Bob", {"loaded", "closed"}, {"click", "click"}, false},
        {"no profile at all", {}, nullptr, L"(none)", {}, {"click"}, true},
    };
    // Indexed by profile number; the entry at 0 just shifts the others so that number 2 finds Bob.
    const std::wstring names[] = {L"", L"Ann", L"Bob", L"Cid"};
    for (const ExitCase& exitCase : cases) {
        SCOPED_TRACE(exitCase.label);
        fs::remove_all(Data());
        fs::create_directories(Data());
        for (const int number : exitCase.present)
            WriteProfile(number, names[number]);
        if (exitCase.active != nullptr) {
            // A new object that shares no more than the name with a saved profile, so the "active
            // and listed" case rests on the name being matched.
            auto profile = std::make_shared<PlayerProfile>();
            profile->mwsName = exitCase.active;
            SetActiveProfile(profile);
        }
        mEvents.clear();
        ChooseProfileWidget& chooser = Open();
        chooser.OnExit();
        EXPECT_EQ(ActiveName(), exitCase.after);
        EXPECT_EQ(mEvents, exitCase.events);
        EXPECT_EQ(Sounds(), exitCase.sounds);
        EXPECT_EQ(chooser.mVisible, exitCase.open);
        mApp.mpWidgetManager->RemoveWidget(mChooser.get());
        SetActiveProfile(nullptr);
    }
}

TEST_F(ProfileChooserTest, RowsAreWrittenCentredWithTheirShadowInTheStateColour)
{
    // The pointer is kept after the font is handed over, because the test reads and clears the
    // texts drawn through it.
    auto* font = new TestSupport::FakeFont;
    ASSERT_TRUE(mApp.mpResourceManager->ReplaceFont("FONT_PLAYER_NAME_CHOOSE", font));
    WriteProfile(1, L"Ann");
    WriteProfile(2, L"Bobby");
    // Number 5 is the third entry, so its name belongs in row 2, 90 pixels below the first. The
    // place follows the list, not the number.
    WriteProfile(5, L"Cid");
    ChooseProfileWidget& chooser = Open();
    ClickRow(1);
    // Row 1 stays selected while the mouse rests on row 2, so one drawing shows all three colours:
    // plain, selected and hovered.
    mApp.Move(int(chooser.GetRowButton(2)->mX) + 5, int(chooser.GetRowButton(2)->mY) + 5);
    mApp.Step(1);
    ASSERT_EQ(chooser.GetHover(), 2);

    MemoryImage picture;
    picture.Create(1024, 768);
    font->mDrawn.clear();
    Graphics g(&picture);
    chooser.Draw(&g);

    struct Written {
        std::wstring text;
        int x, y;
        Color color;
    };
    // cx = 512, ascent 10, every character 10 wide.
    const Written expected[] = {
        {L"Ann", 512 - 1 - 15, 10 + 164, Color(128, 128, 128)},
        {L"Ann", 512 - 15, 10 + 165, Color(255, 255, 255)},
        {L"Bobby", 512 - 1 - 25, 10 + 164 + 45, Color(128, 128, 128)},
        {L"Bobby", 512 - 25, 10 + 165 + 45, Color(255, 64, 64)},
        {L"Cid", 512 - 1 - 15, 10 + 164 + 90, Color(128, 128, 128)},
        {L"Cid", 512 - 15, 10 + 165 + 90, Color(192, 192, 255)},
    };
    std::vector<TestSupport::FakeFont::Drawn> names;
    // Other texts drawn with this font are left out. The drawing order is kept, so the rest can be
    // compared by index.
    for (const TestSupport::FakeFont::Drawn& drawn : font->mDrawn) {
        if (drawn.text == L"Ann" || drawn.text == L"Bobby" || drawn.text == L"Cid")
            names.push_back(drawn);
    }
    // Stops the test on a different count, since the loop below uses the same index for both
    // lists.
    ASSERT_EQ(names.size(), std::size(expected));
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(names[i].text, expected[i].text) << i;
        EXPECT_EQ(names[i].x, expected[i].x) << i;
        EXPECT_EQ(names[i].y, expected[i].y) << i;
        EXPECT_EQ(names[i].color, expected[i].color) << i;
    }
    // Hovering the selected row keeps it marked in the selection colour.
    mApp.Move(int(chooser.GetRowButton(1)->mX) + 5, int(chooser.GetRowButton(1)->mY) + 5);
    mApp.Step(1);
    font->mDrawn.clear();
    chooser.Draw(&g);
    // Searched from the back because the shadow is written first: the last Bobby is the name
    // itself, in its state colour.
    const auto bobby =
        std::find_if(font->mDrawn.rbegin(), font->mDrawn.rend(),
                     [](const TestSupport::FakeFont::Drawn& drawn) { return drawn.text == L"Bobby"; });
    ASSERT_NE(bobby, font->mDrawn.rend());
    EXPECT_EQ(bobby->color, Color(255, 64, 64));
}

TEST_F(ProfileChooserTest, DrawsTheChooserOnTwoProfiles)
{
    WriteProfile(1, L"Ann");
    WriteProfile(2, L"Bob");
    ChooseProfileWidget& chooser = Open();
    ClickRow(1);
    // Takes the mouse off the row, so that the picture shows a selected row rather than a hovered
    // one.
    mApp.Move(0, 0);
    mApp.Step(1);

    MemoryImage picture;
    picture.Create(1024, 768);
    // Opaque black: the file is written with its alpha kept, so the background needs a full alpha
    // of its own.
    std::fill_n(picture.GetBits(), 1024 * 768, 0xFF000000u);
    // The fill wrote straight into the pixel buffer, so the image has to be told before it is
    // drawn on.
    picture.BitsChanged();
    mApp.DrawWidgets(picture);
    const std::string path = std::string(LUME_SCREENS_TEST_OUTPUT_DIR) + "/profile-chooser.png";
    Platform::WritePng(path, picture.GetBits(), 1024, 768, Platform::PngAlpha::Keep);
    EXPECT_TRUE(fs::exists(path));

    // The selected row's bar is drawn under its name, the others are not.
    const std::shared_ptr<ButtonEx>& marked = chooser.GetRowButton(1);
    const std::shared_ptr<ButtonEx>& unmarked = chooser.GetRowButton(0);
    // Pixels lie row after row, 1024 to a row, so x 3, y 2 is index 2051. The mask drops the top
    // byte and leaves the colour to compare.
    const auto at = [&](float x, float y) { return picture.GetBits()[int(y) * 1024 + int(x)] & 0x00FFFFFFu; };
    // Both samples are 3 pixels inside the upper left corner of their button, the same spot in
    // each row and away from the centred names.
    EXPECT_NE(at(marked->mX + 3, marked->mY + 3), at(unmarked->mX + 3, unmarked->mY + 3));
}

} // namespace
} // namespace Lume::Testing
