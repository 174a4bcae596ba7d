// The main menu on the sample data set, driven through the window on the fake
// clock with a recording screen stack, game host and music: the start-up
// choice of the profile, the name entry, the quit question, the entrance, the
// player-name frame, the screens it opens and Play through the location
// factory (test screens registered under the location names). The menu at
// 0.25 s, at 2 s (the name entry) and after a failed creation is drawn into
// main-menu-*.png in the build tree.
#include "screens/MenuScreen.h"

#include "app/AppGlobals.h"
#include "common/Format.h"
#include "common/Log.h"
#include "common/PathUtils.h"
#include "common/StringUtils.h"
#include "clips/Clip.h"
#include "clips/Scene.h"
#include "cutscenes/Cutscene.h"
#include "game/GameTestSupport.h"
#include "game/Hint.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "platform/Folders.h"
#include "platform/HeadlessWindow.h"
#include "platform/Message.h"
#include "platform/PngWriter.h"
#include "profiles/PlayerProfile.h"
#include "profiles/ProfileFiles.h"
#include "resources/PakInterface.h"
#include "resources/ResourceManager.h"
#include "scene/Fader.h"
#include "scene/SavedReferences.h"
#include "scene/TextRenderables.h"
#include "screens/ChooseProfileWidget.h"
#include "screens/LocationFactory.h"
#include "screens/LocationMakersScope.h"
#include "screens/ProfileNumbering.h"
#include "screens/SampleDataMount.h"
#include "screens/SettingsDialog.h"
#include "screens/TrophyRoom.h"
#include "sound/MusicInterface.h"
#include "widgets/ButtonEx.h"
#include "widgets/EditWidget.h"
#include "widgets/WidgetManager.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace Lume::Testing {
namespace {

namespace fs = std::filesystem;

// These are the key codes the tests hand to mApp.Key, which are also the ASCII codes of the two
// control characters.
constexpr int kEscape = 27;
constexpr int kEnter = 13;
// Steps of 10 ms.
constexpr int kStartProfileSteps = 151;
// The 0.4 s fade and a few steps of the fixed-step clock.
constexpr int kFadeSteps = 45;

// Stands in for the game's music and writes each call down as one line of text, so a test can
// compare names, arguments and order in a single vector.
class RecordingMusic : public MusicInterface {
public:
    void SelectPlayList(const std::string& name) override { mCalls.push_back("select " + name); }
    // The second argument is left unnamed and out of the log, so a change in it would not show in
    // a test.
    void StartPlayList(int preferredSongId, int) override
    {
        mCalls.push_back("start " + std::to_string(preferredSongId));
    }
    std::vector<std::string> mCalls;
};

// The menu with the sounds it plays and its profile loads written down.
class RecordingMenu : public TMenuScreen {
public:
    using TMenuScreen::TMenuScreen;
    // The name is recorded before the call goes on to the real menu, so a sound is listed whatever
    // the base class returns for it.
    bool PlaySound(const std::string& name, int pan, double volume, bool loop, float stopAfter,
                   bool fadeOnStop) override
    {
        mSounds.push_back(name);
        return TMenuScreen::PlaySound(name, pan, volume, loop, stopAfter, fadeOnStop);
    }
    std::vector<std::string> mSounds;
};

// A location of the factory's table: records the name it was made under.
class FactoryLocation : public GamesBase {
public:
    // The name is the one its maker was registered under. Start and Leave are empty, so pushing
    // this screen brings in no location logic and the Play tests see the menu's part alone.
    FactoryLocation(LumeAppBase* app, std::string name) : GamesBase(app), mName(std::move(name)) {}
    void Start() override {}
    void Leave() override {}
    std::string GetTypeName() const override { return mName; }
    std::string mName;
};

// Gives each test the mounted sample data, an application data folder of its own and a recording
// music object. The constructor changes several process-wide settings, and the destructor has to
// put each of them back, or the next test in the same process would inherit them.
class MenuScreenTest : public GameTest {
protected:
    MenuScreenTest()
    {
        // The current folder belongs to the whole process, so it is remembered here and restored
        // as the last step of the destructor.
        mPreviousFolder = Platform::CurrentFolder();
        // EXPECT is used because the ASSERT macros return from the function, which a constructor
        // does not allow.
        EXPECT_TRUE(Platform::ChangeFolder(LUME_SAMPLE_DATA_DIR));
        ResourceManager& resources = *mApp.mpResourceManager;
        // The mount answers with a text that is empty on success. Comparing it with "" makes a
        // failing test print that text.
        EXPECT_EQ(MountSampleData(mArchives, resources,
                                  {"properties\\KesaTovi_res.xml", "properties\\2DGame_res2.xml"},
                                  {"Init", "CommonGame", "TitleScreen"}),
                  "");
        SetReferenceResources(&resources);
        Hint::SetHintFont(resources.GetFont("FONT_DEFAULT"));
        // The folder is created first, because the profile files are written straight into it.
        fs::create_directories(mEnvironment.Path() / "appdata");
        SetAppDataFolder((mEnvironment.Path() / "appdata").string() + "/");
        mApp.mpMusic = std::make_unique<RecordingMusic>();
        mApp.msRegistryKey = "Software\\Lume\\MenuTest";
        // Null entries of the table are skipped. TLocationB is left without a maker on purpose:
        // the last but one test needs a location name that no maker answers to.
        for (const char* name : LocationClassNames) {
            if (name == nullptr || std::string(name) == "TLocationB")
                continue;
            // The lambda keeps its own string copy of the name, and it captures this to reach
            // mBuilt, so a maker may run only while the fixture is alive.
            RegisterLocationClass(name, [this, name = std::string(name)](LumeAppBase* app) {
                auto location = std::make_shared<FactoryLocation>(app, name);
                mBuilt.push_back(name);
                return location;
            });
        }
        ResetGameClock();
    }
    // Takes things down from the outside in: the screens leave the window, the screen list and the
    // menu are released, and after that the global settings go. The menu's destructor reads the
    // active profile, so the profile is cleared after the menu.
    ~MenuScreenTest() override
    {
        // A screen without a parent is not in the window at the moment, for instance a menu
        // covered by a pushed screen, and has nothing to be removed from.
        for (const ScreenRef& screen : mApp.mScreens)
            if (screen->mParent != nullptr)
                mApp.mpWidgetManager->RemoveWidget(screen.get());
        mApp.mScreens.clear();
        mMenu.reset();
        SetProfileFileWriter(nullptr);
        SetActiveProfile(nullptr);
        Hint::SetHintFont(nullptr);
        SetAppDataFolder("");
        ResetGameClock();
        // The global was pointed at the resource manager of mApp in the constructor, so it is
        // cleared before the base class is destroyed.
        SetReferenceResources(nullptr);
        Platform::ChangeFolder(mPreviousFolder);
    }

    // All three clock globals are zeroed together so that they agree. It runs at both ends of a
    // test, which makes step counts start from zero.
    static void ResetGameClock()
    {
        gGameTimeMs = 0;
        gGameTimeMsF = 0.0f;
        gGameTimeSeconds = 0.0f;
    }

    fs::path Data(const std::string& name) const { return mEnvironment.Path() / "appdata" / name; }

    // A profile of that name saved as the base, and none active afterwards.
    void SaveProfile(const std::string& base, const std::wstring& name, const std::string& location = "None")
    {
        // SaveProfileXml is given a file base and no profile, because it saves the active one. The
        // new profile therefore has to be active for the moment of the save. A failed ASSERT
        // leaves this helper but not the calling test.
        auto profile = std::make_shared<PlayerProfile>();
        profile->mwsName = name;
        profile->msCurLocation = location;
        SetActiveProfile(profile);
        ASSERT_TRUE(SaveProfileXml(base));
        SetActiveProfile(nullptr);
    }

    // The menu pushed as the first screen.
    std::shared_ptr<RecordingMenu> OpenMenu()
    {
        // The weak reference to itself can be set only once the shared pointer exists, so it is
        // filled in after construction and before the push.
        auto menu = std::make_shared<RecordingMenu>(&mApp);
        menu->mWeakSelf = menu;
        menu->SetImage(mApp.GetImage(kBlackImage));
        mApp.PushScreen(menu, false);
        // The fixture keeps a reference of its own. A test that wants the menu destroyed has to
        // clear mScreens, reset mMenu and hold no local pointer.
        mMenu = menu;
        return menu;
    }
    // Returns with the start-up choice already made: 151 steps of 10 ms are 1.51 s, just past the
    // delay of 1.5 s. By then a saved profile has been loaded or the name entry is open.
    std::shared_ptr<RecordingMenu> OpenMenuAndChooseProfile()
    {
        std::shared_ptr<RecordingMenu> menu = OpenMenu();
        mApp.Step(kStartProfileSteps);
        return menu;
    }

    // Aims at the centre of the button, so one at x 100 with a width of 50 is clicked at 125. The
    // pointer moves a step ahead of the press, so the button has seen it arrive, and the last step
    // lets the click take effect. Each call thus costs two steps, or 20 ms, which tests that time
    // a fade must count.
    void ClickButton(const ButtonEx& button)
    {
        const int x = int(button.mX) + button.mWidth / 2;
        const int y = int(button.mY) + button.mHeight / 2;
        mApp.Move(x, y);
        mApp.Step(1);
        mApp.Click(x, y);
        mApp.Step(1);
    }
    // Typed through the window into the widget with the keyboard focus.
    void Type(const std::wstring& text)
    {
        // All characters are queued as window messages before the one step that follows, so a
        // whole word costs 10 ms.
        for (const wchar_t c : text)
            mApp.Window().InjectMessage(Message{WM_CHAR, uint32_t(c), 0});
        mApp.Step(1);
    }

    void Draw(MemoryImage& picture, const std::string& name)
    {
        picture.Create(1024, 768);
        // The picture starts as opaque black because the widgets are drawn over it and the PNG
        // keeps the alpha channel. BitsChanged follows since the pixels were written directly.
        std::fill_n(picture.GetBits(), 1024 * 768, 0xFF000000u);
        picture.BitsChanged();
        mApp.DrawWidgets(picture);
        const std::string path = std::string(LUME_SCREENS_TEST_OUTPUT_DIR) + "/" + name;
        Platform::WritePng(path, picture.GetBits(), 1024, 768, Platform::PngAlpha::Keep);
        EXPECT_TRUE(fs::exists(path));
    }
    // Steps, drawing the menu's scene each time: its modifiers move only when drawn.
    void StepDrawn(int steps)
    {
        // The picture is a mere target here and is thrown away; what counts is the movement that
        // drawing causes. One step and one drawing go together, so 50 calls stand for half a
        // second of animation.
        MemoryImage picture;
        picture.Create(1024, 768);
        for (int i = 0; i < steps; ++i) {
            mApp.Step(1);
            Graphics g(&picture);
            mMenu->Draw(&g);
        }
    }

    // False also when the path finds nothing or finds something other than a clip, since the cast
    // then gives a null pointer.
    bool ClipVisible(const std::string& path) const
    {
        const auto clip = std::dynamic_pointer_cast<Clip>(mMenu->GetScene()->FindObject(path));
        return clip && clip->IsVisible();
    }
    // The path must name an object of the scene, as the result is used without a null check. The
    // same holds for ClipY.
    float ClipX(const std::string& path) const
    {
        return mMenu->GetScene()->FindObject(path)->GetPosition().x;
    }
    float ClipY(const std::string& path) const
    {
        return mMenu->GetScene()->FindObject(path)->GetPosition().y;
    }

    // Gives the word "none" when no profile is active, so a comparison with a file base needs no
    // null check in the tests.
    std::string ActiveBase() const
    {
        const auto profile = GetActiveProfile();
        return profile ? profile->GetFileBase() : std::string("none");
    }
    int Count(const std::vector<std::string>& list, const std::string& item) const
    {
        return int(std::count(list.begin(), list.end(), item));
    }
    // The cast holds because the constructor installs a RecordingMusic; a test must not put
    // another kind of music in its place.
    RecordingMusic& Music() { return static_cast<RecordingMusic&>(*mApp.mpMusic); }

    std::string mPreviousFolder;
    PakInterface mArchives;
    std::shared_ptr<RecordingMenu> mMenu;
    // A member is built before the constructor body runs, so the scope is already open when the
    // location makers are registered.
    LocationMakersScope mMakers;
    // Filled by the registered makers, one entry for each location built, in the order of
    // building.
    std::vector<std::string> mBuilt;
};

// --- Start-up and drawing ---------------------------------------------------------------

TEST_F(MenuScreenTest, FirstStartOpensTheNameEntryAfterOneAndAHalfSeconds)
{
    // No profile has been saved, which is what makes this a first start. 25 steps are 0.25 s, well
    // ahead of the start-up choice.
    std::shared_ptr<RecordingMenu> menu = OpenMenu();
    mApp.Step(25);
    MemoryImage early;
    Draw(early, "main-menu-0.25s.png");
    EXPECT_FALSE(menu->IsNameEntryMode());
    // The set-up ran at once: the music first, the menu's song last.
    EXPECT_EQ(Music().mCalls, (std::vector<std::string>{"select TMenuScreen", "start 6"}));
    ASSERT_TRUE(menu->GetPlayButton());
    // The tests read mHitWhenHidden as the sign that a button takes clicks although it is not
    // drawn as a widget.
    EXPECT_TRUE(menu->GetPlayButton()->mHitWhenHidden);

    // Counted from the push, this makes 151 steps in all, the same moment OpenMenuAndChooseProfile
    // stops at.
    mApp.Step(kStartProfileSteps - 25);
    EXPECT_TRUE(menu->IsNameEntryMode());
    EXPECT_TRUE(menu->GetNameEdit()->mVisible);
    // The start-up entry offers no way out, because there is no profile to go back to. The next
    // test shows Cancel present when the entry is opened with ShowNameEntry(true).
    EXPECT_FALSE(menu->GetCancelButton()->mVisible);
    EXPECT_TRUE(menu->GetCancelButton()->mDisabled);
    EXPECT_FALSE(menu->GetPlayButton()->mHitWhenHidden);
    // The blocker goes live as Play goes dead, so clicks cannot reach the menu behind the entry.
    EXPECT_TRUE(menu->GetScreenBlocker()->mHitWhenHidden);
    EXPECT_TRUE(ClipVisible("_root.Square"));
    EXPECT_EQ(mApp.mpWidgetManager->mFocusWidget, menu->GetNameEdit().get());
    EXPECT_EQ(menu->GetNameEdit()->mMaxChars, 10);

    // 151 and 50 steps make 2.01 s, the moment the picture is named after.
    mApp.Step(50);
    MemoryImage entry;
    Draw(entry, "main-menu-2s.png");
    EXPECT_EQ(ActiveBase(), "none");
}

// Bob is saved first so that the table has an existing name to collide with, and so that a profile
// is active to compare against after each refused name.
TEST_F(MenuScreenTest, TheEditKeepsTenCharactersAndOffersOkOnlyForANewName)
{
    SaveProfile("Profile_01", L"Bob");
    std::shared_ptr<RecordingMenu> menu = OpenMenuAndChooseProfile();
    EXPECT_EQ(ActiveBase(), "Profile_01");
    // The chooser's rows are read when it opens; New brings the entry.
    menu->GetProfileChooser()->Show(true, false);
    menu->ShowNameEntry(true);
    EXPECT_TRUE(menu->GetCancelButton()->mVisible);
    EXPECT_FALSE(menu->GetCancelButton()->mDisabled);

    struct NameCase {
        std::wstring text;
        bool ok;
    };
    // The empty name, one of blanks alone and an existing name are refused. "bob" passes next to
    // "Bob", so the comparison of names is case-sensitive.
    for (const NameCase& test : std::vector<NameCase>{
             {L"", false}, {L" \t\n", false}, {L"Bob", false}, {L"bob", true}, {L"Ann", true}}) {
        menu->GetNameEdit()->SetText(test.text);
        // The text is set directly, without key messages; the step gives the menu the chance to
        // look at it and update OK.
        mApp.Step(1);
        EXPECT_EQ(menu->GetOkButton()->mVisible, test.ok) << WStringToString(test.text);
        // Enter on an acceptable name would create the profile and close the entry, which the
        // remaining cases still need open.
        if (test.ok)
            continue;
        // Enter takes no name that OK would not offer.
        mApp.mpWidgetManager->SetFocus(menu->GetNameEdit().get());
        // The focus is set again in each round because Enter moves it from the edit to the menu.
        mApp.Key(kEnter);
        mApp.Step(1);
        EXPECT_TRUE(menu->IsNameEntryMode()) << WStringToString(test.text);
        EXPECT_EQ(ActiveBase(), "Profile_01") << WStringToString(test.text);
        // Profile_02 is the next free number after Bob's, so this is the file a wrongly accepted
        // name would leave behind.
        EXPECT_FALSE(fs::exists(Data("Profile_02.xml"))) << WStringToString(test.text);
    }
    menu->GetNameEdit()->SetText(L"");
    mApp.mpWidgetManager->SetFocus(menu->GetNameEdit().get());
    // Eleven characters go through the window, one more than the limit of ten, and the last one,
    // K, is dropped.
    Type(L"ABCDEFGHIJK");
    EXPECT_EQ(menu->GetNameEdit()->GetText(), L"ABCDEFGHIJ");
}

TEST_F(MenuScreenTest, EnterCreatesTheProfileAsOkDoes)
{
    std::shared_ptr<RecordingMenu> menu = OpenMenuAndChooseProfile();
    ASSERT_TRUE(menu->IsNameEntryMode());
    // Enter on an empty edit: the click and the focus change only.
    menu->mSounds.clear();
    mApp.Key(kEnter);
    mApp.Step(1);
    EXPECT_EQ(menu->mSounds, (std::vector<std::string>{"SND_COMMON_MENUCLICK"}));
    // The focus has gone to the menu, so the edit must be given it again before a name can be
    // typed.
    EXPECT_EQ(mApp.mpWidgetManager->mFocusWidget, menu.get());
    EXPECT_TRUE(menu->IsNameEntryMode());
    EXPECT_EQ(ActiveBase(), "none");

    // A notice is left waiting so that the check on the queue further down proves something:
    // creating a profile has to empty it.
    GamesBase::QueueTrophyNotice(L"Waiting", 1);
    mApp.mpWidgetManager->SetFocus(menu->GetNameEdit().get());
    Type(L"Ann");
    mApp.Key(kEnter);
    mApp.Step(1);
    // With no files in the folder, number 1 is the first one free.
    EXPECT_EQ(ActiveBase(), "Profile_01");
    EXPECT_EQ(GetActiveProfile()->mwsName, L"Ann");
    EXPECT_TRUE(fs::exists(Data("Profile_01.xml")));
    // A saved profile consists of two files, and both have to be there after the creation.
    EXPECT_TRUE(fs::exists(Data("Profile_01_wide_strings.xml")));
    EXPECT_FALSE(menu->IsNameEntryMode());
    EXPECT_FALSE(menu->GetNameEdit()->mVisible);
    EXPECT_TRUE(GamesBase::GetNoticeQueue().empty());
    EXPECT_TRUE(ClipVisible("_root.Menu.NewGameImg"));
    EXPECT_TRUE(menu->GetPlayButton()->mHitWhenHidden);
    EXPECT_TRUE(menu->GetChangeProfileButton()->mHitWhenHidden);
    EXPECT_TRUE(ClipVisible("_root.PlayerNameFrame"));
    // The frame slides in from above its resting place.
    EXPECT_LT(ClipY("_root.PlayerNameFrame"), 0.0f);
    // 60 steps are 0.6 s, time enough for the slide to end at y 60 after starting above the
    // screen's edge.
    mApp.Step(60);
    EXPECT_NEAR(ClipY("_root.PlayerNameFrame"), 60.0f, 0.5f);
}

// Takes the place of the real file writer and refuses every write with an access error. The
// message starts with the path, which lets the test look for the file in the log. The data and the
// last argument are unnamed because nothing is written.
Platform::AtomicWriteResult FailingProfileWriter(const std::string& path, std::string_view, unsigned)
{
    Platform::AtomicWriteResult result;
    result.error = EACCES;
    result.message = path + ": writing the temporary file: Permission denied";
    return result;
}

TEST_F(MenuScreenTest, AFailedCreationKeepsTheEntryOpenAndSaysSo)
{
    // Two ways to fail with the same outcome for the player: in one the files cannot be written,
    // in the other no number from 1 to 10 is left.
    struct FailureCase {
        const char* name;
        bool tenFiles;
    };
    for (const FailureCase& test :
         {FailureCase{"unwritable folder: every write refused", false}, FailureCase{"ten profiles", true}}) {
        SCOPED_TRACE(test.name);
        if (test.tenFiles) {
            for (int n = 1; n <= 10; ++n)
                SaveProfile(ProfileFileBase(n), L"P" + std::to_wstring(n));
            // One of them without its name: unlisted, but its number is taken.
            fs::remove(Data("Profile_04_wide_strings.xml"));
            // The first of them is loaded at the start: it is the profile to keep.
        }
        std::shared_ptr<RecordingMenu> menu = OpenMenu();
        mApp.Step(kStartProfileSteps);
        // Null in the first case and the first saved profile in the second. The pointer is kept so
        // that the later check demands the same object and not an equal copy.
        const std::shared_ptr<PlayerProfile> before = GetActiveProfile();
        EXPECT_EQ(before != nullptr, test.tenFiles);
        // In the first case the entry is open already and in the second it is not; this call
        // brings both to the same state.
        menu->ShowNameEntry(true);
        // The writer is replaced after the start-up, so the failure falls on the creation alone.
        // The case with ten files keeps the real writer, since it must fail for want of a number.
        if (!test.tenFiles)
            SetProfileFileWriter(&FailingProfileWriter);
        Type(L"Ann");
        mApp.Step(1);
        // The two cases start with different buttons live, so their state is noted and compared
        // afterwards instead of being expected as fixed values.
        const bool playBefore = menu->GetPlayButton()->mHitWhenHidden;
        const bool frameBefore = menu->GetChangeProfileButton()->mHitWhenHidden;
        {
            std::vector<std::string> lines;
            // The handler holds a reference to the local lines, so it is taken off again before
            // the block ends.
            SetLogHandler(
                [&lines](const char* format, va_list args) { lines.push_back(VFormatString(format, args)); });
            menu->OnNameOk();
            SetLogHandler(nullptr);
            EXPECT_FALSE(lines.empty());
            // "appdata" is part of the folder set in the constructor, so a line containing it has
            // named the file or folder concerned.
            const bool namesFile = std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
                return line.find("appdata") != std::string::npos;
            });
            EXPECT_TRUE(namesFile);
        }
        EXPECT_EQ(GetActiveProfile(), before);
        EXPECT_TRUE(menu->IsNameEntryMode());
        EXPECT_TRUE(menu->GetNameEdit()->mVisible);
        EXPECT_EQ(menu->GetPlayButton()->mHitWhenHidden, playBefore);
        EXPECT_EQ(menu->GetChangeProfileButton()->mHitWhenHidden, frameBefore);
        // This has an effect in the first case only: with ten files a loaded profile may rightly
        // show the new-game picture.
        EXPECT_FALSE(ClipVisible("_root.Menu.NewGameImg") && !test.tenFiles);
        ASSERT_TRUE(menu->GetMessageBox());
        EXPECT_TRUE(menu->IsMessageBoxVisible());
        EXPECT_EQ(menu->GetMessageBox()->GetText(), L"The profile could not be saved.");
        mApp.Step(30);
        if (!test.tenFiles) {
            MemoryImage picture;
            Draw(picture, "main-menu-profile-not-saved.png");
        }
        // Null puts the normal writer back, which the next case needs for saving its ten profiles.
        SetProfileFileWriter(nullptr);
        mApp.mpWidgetManager->RemoveWidget(menu.get());
        mApp.mScreens.clear();
        mMenu.reset();
    }
}

// --- The start-up profile ---------------------------------------------------------------

TEST_F(MenuScreenTest, TheStoredProfileIsUsedOnlyWhenItIsAProfileBase)
{
    // One row is a stored name, whether the second profile is deleted first, the base that must
    // end up active, and whether the stored name is refused in the log.
    struct StartCase {
        std::string stored;
        bool deleteSecond;
        std::string loaded;
        bool logsRefusal;
    };
    // The second row differs from those below it: Profile_02 is a proper name whose files are
    // gone, so the menu falls back to Profile_01 without a refusal. The others are refused for
    // their form: path characters, a number above ten, lower case, a missing zero, an extension or
    // sheer length.
    const std::vector<StartCase> cases = {
        {"Profile_02", false, "Profile_02", false},
        {"Profile_02", true, "Profile_01", false},
        {"../x", false, "Profile_01", true},
        {"/Profile_01", false, "Profile_01", true},
        {"Profile_11", false, "Profile_01", true},
        {"profile_01", false, "Profile_01", true},
        {"Profile_1", false, "Profile_01", true},
        {"Profile_01.xml", false, "Profile_01", true},
        {std::string(1023, 'a'), false, "Profile_01", true},
    };
    for (const StartCase& test : cases) {
        SCOPED_TRACE(test.stored.substr(0, 20));
        SaveProfile("Profile_01", L"One");
        // Both are saved anew in each round, because the round before may have deleted the second.
        SaveProfile("Profile_02", L"Two");
        if (test.deleteSecond)
            DeleteProfileFiles("Profile_02");
        // A profile outside the ten where "../x" joined into a path would find it.
        SaveProfile("x", L"Outside");
        // Moved one folder up, the files lie exactly where "../x" leads from appdata, so loading
        // them would succeed if the name were not refused.
        for (const char* suffix : {".xml", "_wide_strings.xml"})
            fs::rename(Data(std::string("x") + suffix), mEnvironment.Path() / (std::string("x") + suffix));
        mApp.RegistryWriteString("CurrentProfilePath", test.stored);
        std::vector<std::string> lines;
        SetLogHandler(
            [&lines](const char* format, va_list args) { lines.push_back(VFormatString(format, args)); });
        OpenMenuAndChooseProfile();
        SetLogHandler(nullptr);
        EXPECT_EQ(ActiveBase(), test.loaded);
        // Exactly one load is expected, so a refused name followed by the fallback must not count
        // as two.
        EXPECT_EQ(Count(lines, "Profile loaded\n"), 1);
        const long refusals = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.find("not a profile name") != std::string::npos;
        });
        EXPECT_EQ(refusals, test.logsRefusal ? 1 : 0);
        EXPECT_TRUE(mMenu->GetChangeProfileButton()->mHitWhenHidden);
        mApp.mpWidgetManager->RemoveWidget(mMenu.get());
        mApp.mScreens.clear();
        mMenu.reset();
        SetActiveProfile(nullptr);
    }
}

TEST_F(MenuScreenTest, TheDestructorStoresTheActiveProfileOnly)
{
    mApp.RegistryWriteString("CurrentProfilePath", "Profile_05");
    {
        OpenMenu();
        // 0.05 s is far short of the start-up choice, so the menu is destroyed with no profile
        // active and has to leave the stored value alone.
        mApp.Step(5);
        mApp.mpWidgetManager->RemoveWidget(mMenu.get());
        mApp.mScreens.clear();
        mMenu.reset();
    }
    std::string stored;
    EXPECT_TRUE(mApp.RegistryReadString("CurrentProfilePath", stored));
    EXPECT_EQ(stored, "Profile_05");

    SaveProfile("Profile_02", L"Two");
    mApp.RegistryWriteString("CurrentProfilePath", "Profile_02");
    OpenMenuAndChooseProfile();
    ASSERT_EQ(ActiveBase(), "Profile_02");
    // The value is blanked after the menu has loaded it, so the name found at the end can have
    // come from the destructor alone.
    mApp.RegistryWriteString("CurrentProfilePath", "");
    mApp.mpWidgetManager->RemoveWidget(mMenu.get());
    mApp.mScreens.clear();
    // No local pointer was kept, so this drops the last reference and the destructor runs before
    // the registry is read.
    mMenu.reset();
    EXPECT_TRUE(mApp.RegistryReadString("CurrentProfilePath", stored));
    EXPECT_EQ(stored, "Profile_02");
}

TEST_F(MenuScreenTest, ComingBackRebuildsTheMenuAfterTheFadeWithoutReloading)
{
    SaveProfile("Profile_01", L"Ann");
    std::shared_ptr<RecordingMenu> menu = OpenMenuAndChooseProfile();
    const std::shared_ptr<PlayerProfile> active = GetActiveProfile();
    ASSERT_TRUE(active);
    // Holding the first scene keeps its address in use, so a new scene cannot be mistaken for it
    // when the pointers are compared.
    const std::shared_ptr<Scene> firstScene = menu->GetScene();
    // Files gone: a reload would fail and open the name entry.
    DeleteProfileFiles("Profile_01");
    // Taking the menu out of the window and adding it again does what a screen pushed over it and
    // closed later would do.
    mApp.mpWidgetManager->RemoveWidget(menu.get());
    mApp.Step(1);
    // It arrives covered: the set-up runs at the first command update, behind the cover.
    mApp.mpWidgetManager->AddWidget(menu.get());
    ASSERT_TRUE(menu->GetScreenFader());
    EXPECT_EQ(menu->GetScreenFader()->GetAlpha(), 1.0f);
    EXPECT_EQ(menu->GetScene(), firstScene);
    const std::shared_ptr<EditWidget> firstEdit = menu->GetNameEdit();
    // Noted before the second set-up, which replaces the menu's widgets during the next steps.
    const std::size_t overlayButtons = menu->GetOverlayButtons().size();
    const std::shared_ptr<ChooseProfileWidget> firstChooser = menu->GetProfileChooser();
    mApp.Step(2);
    EXPECT_NE(menu->GetScene(), firstScene);
    // The widgets of the first set-up no longer leave the window with the menu.
    for (const Widget* old :
         {static_cast<const Widget*>(firstEdit.get()), static_cast<const Widget*>(firstChooser.get())})
        EXPECT_EQ(std::count(menu->mTrackedWidgets.begin(), menu->mTrackedWidgets.end(), old), 0);
    EXPECT_EQ(
        std::count(menu->mTrackedWidgets.begin(), menu->mTrackedWidgets.end(), menu->GetNameEdit().get()), 1);
    // Two steps are 20 ms of a 0.4 s fade, which leaves an even fade near 0.95, so the new scene
    // was built while still almost fully covered.
    EXPECT_GT(menu->GetScreenFader()->GetAlpha(), 0.9f);
    EXPECT_EQ(menu->GetOverlayButtons().size(), overlayButtons) << "the second set-up adds no overlay button";
    // The whole start-up delay passes again, so a second choice of profile would have happened by
    // now.
    mApp.Step(kStartProfileSteps);
    EXPECT_EQ(GetActiveProfile(), active);
    EXPECT_FALSE(menu->IsNameEntryMode());
    EXPECT_TRUE(menu->GetChangeProfileButton()->mHitWhenHidden);
}

// --- The menu ---------------------------------------------------------------------------

TEST_F(MenuScreenTest, TheChooserOpensFromTheFrameAndHandsNewToTheNameEntry)
{
    SaveProfile("Profile_01", L"Ann");
    SaveProfile("Profile_02", L"Bob");
    std::shared_ptr<RecordingMenu> menu = OpenMenuAndChooseProfile();
    // Lets the name frame come to rest before its button is clicked.
    mApp.Step(60);
    const std::shared_ptr<ChooseProfileWidget> chooser = menu->GetProfileChooser();
    ASSERT_TRUE(chooser);
    EXPECT_FALSE(chooser->mVisible);

    ClickButton(*menu->GetChangeProfileButton());
    EXPECT_TRUE(chooser->mVisible);
    EXPECT_EQ(chooser->GetEntries().size(), 2u);
    // The button goes dead at the click, while the frame needs the following steps to slide out of
    // sight.
    EXPECT_FALSE(menu->GetChangeProfileButton()->mHitWhenHidden);
    mApp.Step(60);
    EXPECT_FALSE(ClipVisible("_root.PlayerNameFrame"));

    // New: the chooser closes and the menu's name entry opens, cancellable.
    ClickButton(*chooser->GetNewButton());
    EXPECT_FALSE(chooser->mVisible);
    EXPECT_TRUE(menu->IsNameEntryMode());
    EXPECT_TRUE(menu->GetCancelButton()->mVisible);
    ClickButton(*menu->GetCancelButton());
    EXPECT_FALSE(menu->IsNameEntryMode());
    EXPECT_TRUE(menu->GetChangeProfileButton()->mHitWhenHidden);
    // Cancelling the entry leaves the profile that was active before it.
    EXPECT_EQ(ActiveBase(), "Profile_01");

    // Exit: closed, and the frame comes back.
    mApp.Step(60);
    ClickButton(*menu->GetChangeProfileButton());
    ASSERT_TRUE(chooser->mVisible);
    ClickButton(*chooser->GetExitButton());
    EXPECT_FALSE(chooser->mVisible);
    EXPECT_TRUE(menu->GetChangeProfileButton()->mHitWhenHidden);
}

TEST_F(MenuScreenTest, EscapeAsksTheQuestionOrOpensTheOptions)
{
    SaveProfile("Profile_01", L"Ann");
    std::shared_ptr<RecordingMenu> menu = OpenMenuAndChooseProfile();
    mApp.Step(60);
    // With the file deleted, finding it again after Escape proves that the question saved the
    // profile.
    fs::remove(Data("Profile_01.xml"));
    // The key goes to the widget with the focus, and the menu has to be the one to answer it.
    mApp.mpWidgetManager->SetFocus(menu.get());
    mApp.Key(kEscape);
    mApp.Step(1);
    EXPECT_TRUE(ClipVisible("_root.YESNO"));
    EXPECT_TRUE(menu->GetYesButton()->mVisible);
    EXPECT_TRUE(menu->GetNoButton()->mHitWhenHidden);
    EXPECT_TRUE(menu->GetQuestionBlocker()->mHitWhenHidden);
    // The blocker behind the question takes clicks without being drawn.
    EXPECT_FALSE(menu->GetQuestionBlocker()->mVisible);
    EXPECT_TRUE(fs::exists(Data("Profile_01.xml")));
    EXPECT_FALSE(menu->GetSettingsDialog()->mVisible);

    // NO closes it and brings the frame back.
    menu->HidePlayerNameFrame();
    // The frame is fully away before NO is pressed, so its return is the work of NO.
    mApp.Step(60);
    ClickButton(*menu->GetNoButton());
    EXPECT_FALSE(ClipVisible("_root.YESNO"));
    EXPECT_FALSE(menu->GetYesButton()->mHitWhenHidden);
    EXPECT_TRUE(menu->GetChangeProfileButton()->mHitWhenHidden);

    // The entry open, the focus back on the menu after a click beside the edit: the options.
    menu->ShowNameEntry(true);
    mApp.Click(100, 100);
    mApp.Step(1);
    EXPECT_EQ(mApp.mpWidgetManager->mFocusWidget, menu.get());
    mApp.Key(kEscape);
    mApp.Step(1);
    EXPECT_TRUE(menu->GetSettingsDialog()->mVisible);
    EXPECT_FALSE(ClipVisible("_root.YESNO"));

    // OnQuit with the edit visible: the click and the save only.
    fs::remove(Data("Profile_01.xml"));
    // The list is emptied so that it holds just what the direct call to OnQuit plays.
    menu->mSounds.clear();
    menu->OnQuit();
    EXPECT_EQ(menu->mSounds, (std::vector<std::string>{"SND_COMMON_MENUCLICK"}));
    EXPECT_TRUE(fs::exists(Data("Profile_01.xml")));
    EXPECT_FALSE(ClipVisible("_root.YESNO"));
    EXPECT_TRUE(menu->IsNameEntryMode());
}

// The quit waits with the application, which pops the menu and quits once
// the fade has covered it: nothing of it is left on the menu's own list, which
// stops whenever a pushed screen takes the menu out of the window.
TEST_F(MenuScreenTest, YesFadesAndHandsTheQuitToTheApplication)
{
    // The host is local to the test and the game keeps a pointer to it, so it is taken off again
    // in the last line.
    RecordingGameHost host;
    SetGameHost(&host);
    SaveProfile("Profile_01", L"Ann");
    std::shared_ptr<RecordingMenu> menu = OpenMenuAndChooseProfile();
    mApp.Step(60);
    menu->OnQuit();
    mApp.Step(1);
    ClickButton(*menu->GetYesButton());
    // The fade time is part of the logged text, so this checks the duration handed over as well as
    // the call.
    ASSERT_EQ(host.mCalls, (std::vector<std::string>{"QuitAfterCover " + std::to_string(TGameBaseWidget::kScreenFadeTime)}));
    EXPECT_EQ(host.mQuitScreen, menu.get());
    ASSERT_TRUE(menu->GetScreenFader());
    EXPECT_TRUE(menu->GetScreenFader()->mVisible) << "the fade rises";
    // 90 steps are 0.9 s, over twice the fade. The menu must add no second call and no pop of its
    // own in that time.
    mApp.Step(2 * kFadeSteps);
    EXPECT_EQ(host.mCalls.size(), 1u);
    EXPECT_EQ(Count(mApp.mScreenLog, "pop later"), 0);
    SetGameHost(nullptr);
}

TEST_F(MenuScreenTest, TheEntranceSlidesThePanelsInAndTheGlowsFollowTheWobble)
{
    std::shared_ptr<RecordingMenu> menu = OpenMenu();
    // The menu panel starts 350 to the right of this value, at 1480, and ends 350 to its left, at
    // 780, after about half a second. The bar travels from 1412 to 512 and is checked after 101
    // drawn steps.
    const float menuX = 1130.0f;
    EXPECT_FLOAT_EQ(ClipX("_root.Menu"), menuX + 350.0f);
    EXPECT_FLOAT_EQ(ClipX("_root.Bar"), 512.0f + 900.0f);
    StepDrawn(51);
    EXPECT_NEAR(ClipX("_root.Menu"), menuX - 350.0f, 0.5f);
    StepDrawn(50);
    EXPECT_NEAR(ClipX("_root.Bar"), 512.0f, 0.5f);
    const auto glow = menu->GetScene()->GetObjectContentAs<TFaderInf>("_root.Menu.menu_glow");
    ASSERT_TRUE(glow);
    // Read before the waver has died down, and asserted to be above zero, so that the zero seen
    // later is a real change.
    const float minimum = glow->GetMinAlpha();
    ASSERT_GT(minimum, 0.0f);
    // The waver dies down within a few seconds of drawing.
    for (int i = 0; i < 400 && glow->GetMinAlpha() != 0.0f; ++i)
        StepDrawn(1);
    // The loop ends when the value reaches zero or after 400 steps, which are 4 s, so the result
    // has to be checked again here.
    EXPECT_EQ(glow->GetMinAlpha(), 0.0f);
    EXPECT_TRUE(ClipVisible("_root.Menu.menu_glow"));
    // The rise time in seconds times 100 gives steps of 10 ms, and two more cover rounding and the
    // start. A rise of 0.5 s would take 52 steps, after which the glow has its minimum back.
    StepDrawn(int(glow->GetRiseTime() * 100.0f) + 2);
    EXPECT_FLOAT_EQ(glow->GetMinAlpha(), minimum);
}

TEST_F(MenuScreenTest, ThePlayerNameFrameEndsInOnePlaceAfterShowHideShow)
{
    SaveProfile("Profile_01", L"Ann");
    std::shared_ptr<RecordingMenu> menu = OpenMenuAndChooseProfile();
    mApp.Step(60);
    // The resting place is noted so that a slide that adds its distance again on every showing
    // would be noticed below.
    const float shown = ClipY("_root.PlayerNameFrame");
    EXPECT_NEAR(shown, 60.0f, 0.5f);
    // The name is held twice, as the text and as its shadow, and both must be filled from the
    // profile.
    for (const char* label : {"_root.PlayerNameFrame.name", "_root.PlayerNameFrame.nameShadow"}) {
        const auto name = menu->GetScene()->GetObjectContentAs<TRenderableString>(label);
        ASSERT_TRUE(name) << label;
        EXPECT_EQ(name->GetText(), L"Ann") << label;
    }
    menu->HidePlayerNameFrame();
    mApp.Step(60);
    EXPECT_FALSE(ClipVisible("_root.PlayerNameFrame"));
    EXPECT_FALSE(menu->GetChangeProfileButton()->mHitWhenHidden);
    menu->ShowPlayerNameFrame();
    mApp.Step(60);
    EXPECT_TRUE(ClipVisible("_root.PlayerNameFrame"));
    EXPECT_NEAR(ClipY("_root.PlayerNameFrame"), shown, 0.5f);
    // Without a profile the frame stays away.
    menu->HidePlayerNameFrame();
    mApp.Step(60);
    SetActiveProfile(nullptr);
    menu->ShowPlayerNameFrame();
    EXPECT_FALSE(menu->GetChangeProfileButton()->mHitWhenHidden);
}

TEST_F(MenuScreenTest, TrophyRoomAndCreditsArePushedAfterTheFade)
{
    SaveProfile("Profile_01", L"Ann");
    std::shared_ptr<RecordingMenu> menu = OpenMenuAndChooseProfile();
    mApp.Step(60);
    const std::size_t before = mApp.mScreenLog.size();
    ClickButton(*menu->GetCreditsButton());
    // Credits leave the blocker off, unlike the trophy room further down.
    EXPECT_FALSE(menu->GetScreenBlocker()->mHitWhenHidden);
    EXPECT_EQ(mApp.mScreenLog.size(), before);
    // 45 steps are 0.45 s, a little over the fade, so the push that was held back has happened.
    mApp.Step(kFadeSteps);
    ASSERT_EQ(mApp.mScreenLog.size(), before + 1);
    EXPECT_EQ(mApp.mScreenLog.back(), "push remove");
    EXPECT_TRUE(std::dynamic_pointer_cast<Cutscene>(mApp.mScreens.back()));

    // Back on the menu: the trophy room blocks the menu while it fades.
    mApp.mpWidgetManager->RemoveWidget(mApp.mScreens.back().get());
    // The top screen is taken off the list by hand, and the menu is then put back into the window.
    mApp.mScreens.pop_back();
    mApp.Step(1);
    mApp.mpWidgetManager->AddWidget(menu.get());
    // Enough time for the cover to fade and for the start-up delay of the second set-up to pass.
    mApp.Step(kFadeSteps + kStartProfileSteps);
    const std::size_t back = mApp.mScreenLog.size();
    ClickButton(*menu->GetTrophyRoomButton());
    EXPECT_TRUE(menu->GetScreenBlocker()->mHitWhenHidden);
    EXPECT_EQ(mApp.mScreenLog.size(), back);
    mApp.Step(kFadeSteps);
    ASSERT_EQ(mApp.mScreenLog.size(), back + 1);
    EXPECT_EQ(mApp.mScreenLog.back(), "push remove");
    EXPECT_TRUE(std::dynamic_pointer_cast<TTrophyRoom>(mApp.mScreens.back()));
}

// --- Play -------------------------------------------------------------------------------

TEST_F(MenuScreenTest, PlayBuildsTheProfilesLocationOrANewGame)
{
    // Pairs the location stored in the profile with the one that must be built for it.
    struct PlayCase {
        std::string current;
        std::string built;
    };
    // "None" and the empty text mean a new game. A name has to match exactly, so lower case or a
    // trailing blank also ends in TLocationA, as does TLocationC.
    const std::vector<PlayCase> cases = {
        {"None", "TLocationA"},        {"", "TLocationA"},           {"tlocationa", "TLocationA"},
        {"TLocationA ", "TLocationA"}, {"TLocationC", "TLocationA"}, {"TMemoBoard", "TMemoBoard"},
        {"TLocationL", "TLocationL"},
    };
    for (const PlayCase& test : cases) {
        SCOPED_TRACE(test.current);
        SaveProfile("Profile_01", L"Ann", test.current);
        std::shared_ptr<RecordingMenu> menu = OpenMenuAndChooseProfile();
        mApp.Step(60);
        mBuilt.clear();
        const std::size_t before = mApp.mScreenLog.size();
        ClickButton(*menu->GetPlayButton());
        // The location is built at the click itself, while the push waits for the fade; the
        // unchanged screen log on the next line shows the difference.
        EXPECT_EQ(mBuilt, (std::vector<std::string>{test.built}));
        EXPECT_EQ(mApp.mScreenLog.size(), before);
        EXPECT_TRUE(menu->GetScreenBlocker()->mHitWhenHidden);
        // A second press in the fade is swallowed by the blocker.
        ClickButton(*menu->GetPlayButton());
        EXPECT_EQ(mBuilt.size(), 1u);
        // The two clicks have already used four steps, so they are taken off the 45 to end at the
        // same moment as a single full wait.
        mApp.Step(kFadeSteps - 4);
        ASSERT_EQ(mApp.mScreenLog.size(), before + 1);
        EXPECT_EQ(mApp.mScreenLog.back(), "push remove");
        ASSERT_TRUE(std::dynamic_pointer_cast<FactoryLocation>(mApp.mScreens.back()));
        EXPECT_EQ(std::dynamic_pointer_cast<FactoryLocation>(mApp.mScreens.back())->mName, test.built);
        // The pushed location is in the window and the menu is not, so screens without a parent
        // are passed over.
        for (const ScreenRef& screen : mApp.mScreens)
            if (screen->mParent != nullptr)
                mApp.mpWidgetManager->RemoveWidget(screen.get());
        mApp.mScreens.clear();
        mMenu.reset();
        SetActiveProfile(nullptr);
    }
}

TEST_F(MenuScreenTest, PlayDoesNothingWithoutAProfileOrForAClassThisBuildLacks)
{
    std::shared_ptr<RecordingMenu> menu = OpenMenu();
    // After 0.1 s the menu is set up but has not yet chosen a profile, so Play has nothing to
    // start and stays silent.
    mApp.Step(10);
    menu->mSounds.clear();
    menu->OnPlay();
    EXPECT_TRUE(menu->mSounds.empty());
    EXPECT_TRUE(mBuilt.empty());

    SaveProfile("Profile_01", L"Ann", "TLocationB");
    // SaveProfile leaves no profile active, so it is loaded by hand here instead of waiting for
    // the start-up choice.
    ASSERT_TRUE(LoadProfileXml("Profile_01"));
    std::vector<std::string> lines;
    SetLogHandler(
        [&lines](const char* format, va_list args) { lines.push_back(VFormatString(format, args)); });
    menu->OnPlay();
    SetLogHandler(nullptr);
    // The length of a fade goes by, so a push that was merely waiting would show up in the checks
    // below.
    mApp.Step(kFadeSteps);
    EXPECT_TRUE(mBuilt.empty());
    EXPECT_EQ(Count(lines, "Location class 'TLocationB' is not available\n"), 1);
    // The menu is still the one screen on the stack.
    EXPECT_EQ(mApp.mScreens.size(), 1u);
}

TEST_F(MenuScreenTest, ACoveredMenuPushesAtTheNextCommandUpdate)
{
    SaveProfile("Profile_01", L"Ann", "TLocationL");
    std::shared_ptr<RecordingMenu> menu = OpenMenuAndChooseProfile();
    mApp.Step(60);
    ASSERT_TRUE(menu->GetScreenFader());
    // An alpha of 1 means the cover is already complete, so there is no fade left to wait for.
    menu->GetScreenFader()->SetAlpha(1.0f);
    const std::size_t before = mApp.mScreenLog.size();
    ASSERT_TRUE(menu->CreateLocationByName("TLocationL"));
    // Even then the push is not made inside the call; it comes with the step that follows.
    EXPECT_EQ(mApp.mScreenLog.size(), before);
    mApp.Step(1);
    ASSERT_EQ(mApp.mScreenLog.size(), before + 1);
    EXPECT_EQ(mApp.mScreenLog.back(), "push remove");
}

} // namespace
} // namespace Lume::Testing
