// The notebook screen on the sample data set: opened for a profile holding
// fixture notes, with a bar that records what the screen asks of it, driven on
// the fake clock. The empty notebook, chapter 2 on its last page, letters mode
// and the notebook after a map click are drawn into notebook-*.png in the
// build tree.
#include "screens/NotebookScreen.h"

#include "app/AppGlobals.h"
#include "common/Log.h"
#include "clips/ClipBase.h"
#include "clips/Scene.h"
#include "game/GameTestSupport.h"
#include "game/MenuInterface.h"
#include "game/TutorialArrow.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "objects/ActiveObject.h"
#include "objects/NotebookInfo.h"
#include "platform/Folders.h"
#include "platform/PngWriter.h"
#include "profiles/PlayerProfile.h"
#include "profiles/ProfileFiles.h"
#include "support/CapturedLog.h"
#include "resources/PakInterface.h"
#include "resources/ResourceManager.h"
#include "scene/Fader.h"
#include "scene/ImageExRenderable.h"
#include "scene/SavedReferences.h"
#include "scene/TextRenderables.h"
#include "scene/TransModifiers.h"
#include "screens/MenuWidget.h"
#include "screens/ScreenMakers.h"
#include "widgets/ButtonEx.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Lume::Testing {
namespace {

constexpr int kEscape = 27;
constexpr const char* kPageSound = "SND_COMMON_NOTEBOOK_PAGE";

// The recorded names carry their argument as 0 or 1, so a test can compare both the order of the
// calls and their values as plain strings. Draw is empty, so the bar adds nothing to the pictures.
class NotebookBar : public TMenuIntereface {
public:
    void BringButtonsToFront() override { mCalls.push_back("BringButtonsToFront"); }
    void LockButtons(bool locked) override { mCalls.push_back(locked ? "LockButtons 1" : "LockButtons 0"); }
    void SetYesNoOnly(bool only) override { mCalls.push_back(only ? "SetYesNoOnly 1" : "SetYesNoOnly 0"); }
    void Draw(Graphics*, const LumeTransform2D&) override {}
    std::vector<std::string> mCalls;
    std::vector<std::string> mLog;
};

// Each bar made is also kept here, so it outlives the screen that asked for it, and a test can
// read what was recorded after the screen has gone.
class NotebookBars : public TMenuSpawner {
public:
    std::shared_ptr<TMenuIntereface> CreateMenu(GamesBase*) override
    {
        mBars.push_back(std::make_shared<NotebookBar>());
        return mBars.back();
    }
    std::vector<std::shared_ptr<NotebookBar>> mBars;
};

// The override records and then forwards to the base, so the screen still goes through its normal
// sound path while being watched.
class RecordingNotebook : public NotebookScreen {
public:
    using NotebookScreen::NotebookScreen;
    bool PlaySound(const std::string& name, int pan, double volume, bool loop, float stopAfter,
                   bool fadeOnStop) override
    {
        if (name == kPageSound) {
            // A page sound with the wrong settings adds false rather than being skipped. Comparing
            // the vector with {true} therefore checks the number of sounds and their settings at
            // once.
            mPageSounds.push_back(pan == 0 && volume == 1.0 && !loop);
            (void)stopAfter, (void)fadeOnStop;
        }
        return NotebookScreen::PlaySound(name, pan, volume, loop, stopAfter, fadeOnStop);
    }
    // One entry per page sound: true when it played at pan 0, volume 1, once.
    std::vector<bool> mPageSounds;
};

// A plain aggregate, so note lists can be written as brace lists. The pointers are not owned and
// must point at string literals or something else that outlives the list. The name is what
// GetPageNames reports, the text is what the page shows, and the code is the location the note
// belongs to.
struct FixtureNote {
    std::int32_t type;
    const char* code;
    const char* name;
    const wchar_t* text;
};

class NotebookScreenTest : public GameTest {
protected:
    // The order matters: the folder comes first because the archive paths are relative to it, the
    // archives come before the manifests read from them, and the manifests come before the groups
    // they define. The checks are EXPECT because googletest's ASSERT macros cannot be used in a
    // constructor.
    NotebookScreenTest()
    {
        // The working folder belongs to the whole process, so it is remembered here and put back
        // by the destructor.
        mPreviousFolder = Platform::CurrentFolder();
        EXPECT_TRUE(Platform::ChangeFolder(LUME_SAMPLE_DATA_DIR));
        mArchives.emplace();
        mArchives->AddPakFile("2dGame\\data\\Game.pak", "..\\2DGAME\\DATA\\GAME\\");
        mArchives->AddPakFile("Properties.pak", "properties\\");
        ResourceManager& resources = *mApp.mpResourceManager;
        for (const char* manifest : {"properties\\KesaTovi_res.xml", "properties\\2DGame_res2.xml"})
            EXPECT_TRUE(resources.ParseResourcesFile(manifest)) << resources.GetErrorText();
        for (const char* group : {"Init", "CommonGame"})
            EXPECT_TRUE(resources.LoadResources(group)) << resources.GetErrorText();
        // This sets a global pointer into mApp, which the destructor sets back to null before the
        // app goes.
        SetReferenceResources(&resources);
        SetMenuSpawner(&mBars);
        InstallGameHost();
        // An unusual starting cursor: the screen switches to 0 while open, so finding 3 again
        // after it closes proves that it was restored and not merely reset.
        mApp.SetCursor(3);
        ResetGameClock();
    }
    ~NotebookScreenTest() override
    {
        // A screen that still has a parent is attached to the widget manager, so it is detached
        // before the list lets go of it. A screen that has already left has nothing to remove.
        for (const ScreenRef& screen : mApp.mScreens)
            if (screen->mParent != nullptr)
                mApp.mpWidgetManager->RemoveWidget(screen.get());
        mApp.mScreens.clear();
        // The fixture's own reference goes while the profile, the makers and the reference
        // resources are still in place, so a screen that dies here can still reach them.
        mScreen.reset();
        SetActiveProfile(nullptr);
        ResetScreenMakers();
        ResetGameClock();
        SetReferenceResources(nullptr);
        mLog.reset();
        Platform::ChangeFolder(mPreviousFolder);
    }

    // The three globals hold the same time in different forms and must be reset together. It runs
    // before and after each test, so none inherits the time of another.
    static void ResetGameClock()
    {
        gGameTimeMs = 0;
        gGameTimeMsF = 0.0f;
        gGameTimeSeconds = 0.0f;
    }

    // An active profile whose notebook holds the notes, oldest first; the
    // locations are discovered. Without tutorial, the profile has seen it.
    std::shared_ptr<PlayerProfile> MakeProfile(const std::vector<FixtureNote>& notes,
                                               const std::vector<const char*>& discovered,
                                               bool tutorial = false)
    {
        // The profile is made active before locations and notes are entered, because the notes
        // have to end up in it: the notebook they are added through is thrown away at the end.
        auto profile = std::make_shared<PlayerProfile>();
        profile->SetFileBase("Profile_01");
        // This is the same key that the tutorial test looks up with HasCompleted. With it set, the
        // tutorial steps show nothing, and the tests of other features are not covered by message
        // boxes.
        if (!tutorial)
            profile->AddCompleted("NotebookScreen");
        SetActiveProfile(profile);
        mGameHost.mNotebook = NotebookInfo();
        FillNotebookTable(mGameHost.mNotebook);
        for (const char* code : discovered)
            mGameHost.mNotebook.SetLocationDiscovered(code);
        for (const FixtureNote& note : notes)
            mGameHost.mNotebook.AddNote(note.type, note.code, note.name, note.text);
        // The screen reads the notebook back from the profile.
        mGameHost.mNotebook = NotebookInfo();
        // Only the table is filled again, not the notes. Notes that appear on the screen
        // afterwards must therefore have come from the profile.
        FillNotebookTable(mGameHost.mNotebook);
        return profile;
    }

    // The screen pushed and run until its set-up is done.
    std::shared_ptr<RecordingNotebook> Open(bool expectSetUp = true)
    {
        // The subclass is built directly, so its self reference, close callback and image are set
        // by hand before the push.
        auto screen = std::make_shared<RecordingNotebook>(&mApp);
        screen->mWeakSelf = screen;
        screen->mOnClose = [this] { mCalls.push_back("onClose"); };
        screen->SetImage(mApp.GetImage(kBlackImage));
        mScreen = screen;
        mApp.PushScreen(screen, false);
        // One step is 10 ms of fake time, so this waits at most 2 s. With expectSetUp false the
        // loop does not run at all, and the check below sees the screen as it is straight after
        // the push; such a test has to step the app itself.
        for (int step = 0; step < 200 && !screen->IsSetUp() && expectSetUp; ++step)
            mApp.Step(1);
        EXPECT_EQ(screen->IsSetUp(), expectSetUp);
        return screen;
    }
    // The newest bar. A screen must have asked for one first, since back() on an empty vector is
    // undefined.
    NotebookBar& Bar() { return *mBars.mBars.back(); }
    // 100 steps are 1 s, longer than the sample scene's text fade (0.25 s), bookmark slide (0.2 s)
    // and map fade (0.5 s), so these have ended afterwards.
    void Settle() { mApp.Step(100); }

    void Draw(const std::string& name)
    {
        MemoryImage picture;
        picture.Create(1024, 768);
        // Opaque black underneath, so places where no widget draws have a defined colour and full
        // alpha in the saved file.
        std::fill_n(picture.GetBits(), 1024 * 768, 0xFF000000u);
        picture.BitsChanged();
        mApp.DrawWidgets(picture);
        const std::string path = std::string(LUME_SCREENS_TEST_OUTPUT_DIR) + "/" + name;
        Platform::WritePng(path, picture.GetBits(), 1024, 768, Platform::PngAlpha::Keep);
        // Only the existence of the file is checked. The picture itself is for looking at and is
        // not compared with anything.
        EXPECT_TRUE(std::filesystem::exists(path));
    }

    // With the sample resources loaded, the screen reads its scene from a
    // folder of the test's own holding this text (no file when empty).
    void UseSceneText(const std::string& text)
    {
        // The archives are dropped first, so that the scene's relative path leads to the test's
        // own folder and not to the packed sample scene. What the constructor has loaded stays in
        // the resource manager. Call this before Open, which is when the scene is read.
        mArchives.reset();
        const std::filesystem::path folder = mEnvironment.Path() / "notebook";
        // The folder is made even for an empty text, so the scene file is the one thing missing.
        std::filesystem::create_directories(folder / "properties");
        if (!text.empty())
            std::ofstream(folder / "properties" / "SceneNotebook.xml") << text;
        EXPECT_TRUE(Platform::ChangeFolder(folder.string()));
        // A second call keeps the capture already running and the lines gathered so far.
        if (!mLog)
            mLog.emplace();
    }
    // A scene with the exits, the arrows, a bookmark pair and the given variables.
    static std::string SceneWith(const std::string& variables)
    {
        // Only the given variables and the two button sizes are defined, so a setting that a test
        // leaves out is really absent. The bookmark places, (100, 100) and (200, 100), are the
        // base for the positions expected later.
        return "<scene name=\"Fixture\"><variables>" + variables +
               "<struct name=\"Exit2Def\" Width=\"40\" Height=\"40\"/>"
               "<struct name=\"BookmarkButtonDef\" Width=\"40\" Height=\"40\"/></variables><root>"
               "<clip name=\"Exit2\" transx=\"900\" transy=\"700\"/><clip name=\"Exit3\"/>"
               "<clip name=\"BookmarkLetters\" transx=\"100\" transy=\"100\"/>"
               "<clip name=\"BookmarkNotes\" transx=\"200\" transy=\"100\"/>"
               "<clip name=\"ArrowLeft\"><clip name=\"ArrowClip\"/></clip>"
               "<clip name=\"ArrowRight\"><clip name=\"ArrowClip\"/></clip>"
               "<clip name=\"Text\"/><clip name=\"ChapterNameText\"/><clip name=\"PageNrText\"/>"
               "</root></scene>";
    }
    // Also false when no capture has been started, so it tells nothing in a test that has not
    // called UseSceneText.
    bool Logged(const std::string& part) const
    {
        return mLog && std::any_of(mLog->Lines().begin(), mLog->Lines().end(), [&part](const std::string& line) {
                   return line.find(part) != std::string::npos;
               });
    }

    // An unknown id gives an empty text. Two missing texts would compare equal, which is why the
    // empty-notebook test first checks that its text is not empty.
    std::wstring Text(const char* id) { return mApp.GetStringDefault(id, L""); }

    // Gives null when the location has no button. The callers dereference the result at once, so
    // they must ask for a location they have discovered.
    std::shared_ptr<ActiveObject> MapButton(const NotebookScreen& screen, const std::string& code)
    {
        for (const std::shared_ptr<ActiveObject>& icon : screen.GetMapButtons())
            if (icon->GetName() == "ICON_" + code)
                return icon;
        return nullptr;
    }

    std::string mPreviousFolder;
    // Optional so that UseSceneText can close the archives in the middle of a test.
    std::optional<PakInterface> mArchives;
    NotebookBars mBars;
    // Keeps the screen alive after the app has dropped it from its list.
    std::shared_ptr<RecordingNotebook> mScreen;
    std::vector<std::string> mCalls;
    // The log from the first UseSceneText on.
    std::optional<CapturedLog> mLog;
};

// Oldest first, and the order counts: the last entry is an observation at D2, which makes the
// notebook open in notes mode on the last page of chapter 2. The letter at A belongs to chapter 1
// and checks that chapter and mode both filter the pages.
const std::vector<FixtureNote> kChapterTwoNotes = {
    {NotebookInfo::kNoteLetter, "A", "A_Letter1", L"A letter from the mill."},
    {NotebookInfo::kNoteObservation, "C", "B_ChildrenTrace", L"Small footprints by the well."},
    {NotebookInfo::kNoteObservation, "D1", "D1_Obs", L"A broken lantern."},
    {NotebookInfo::kNoteObservation, "D2", "D2_Obs", L"The door was forced."},
};

TEST_F(NotebookScreenTest, EmptyNotebookOpensOnChapterOneAndSetsUpInOrder)
{
    MakeProfile({}, {});
    const std::shared_ptr<RecordingNotebook> screen = Open();

    EXPECT_EQ(screen->GetTypeName(), "NotebookScreen");
    EXPECT_EQ(screen->GetChapter(), "1");
    EXPECT_FALSE(screen->IsLettersMode());
    EXPECT_EQ(screen->GetPage(), 0);
    EXPECT_FALSE(Text("NOTE_EMPTY_PAGE").empty());
    EXPECT_EQ(screen->GetPageText(), Text("NOTE_EMPTY_PAGE"));
    // With no pages the number is a single space, not an empty string.
    EXPECT_EQ(screen->GetPageNumber(), L" ");
    EXPECT_EQ(screen->GetChapterTitle(), Text("NOTE_CHAPTER_NAME_1"));
    ASSERT_TRUE(screen->GetArrowLeft() && screen->GetArrowRight());
    EXPECT_FALSE(screen->GetArrowLeft()->IsActive());
    EXPECT_FALSE(screen->GetArrowRight()->IsActive());
    EXPECT_TRUE(screen->GetMapButtons().empty());
    ASSERT_TRUE(screen->GetExit2() && screen->GetExit3());
    // The sample scene's settings.
    EXPECT_FLOAT_EQ(screen->GetTextFadingTime(), 0.25f);
    EXPECT_FLOAT_EQ(screen->GetBookmarkSlideTime(), 0.2f);
    EXPECT_FLOAT_EQ(screen->GetMapFadeTime(), 0.5f);

    // The major hint brings the buttons forward too; the set-up ends with these three.
    ASSERT_GE(Bar().mCalls.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(Bar().mCalls.end() - 3, Bar().mCalls.end()),
              (std::vector<std::string>{"BringButtonsToFront", "LockButtons 1", "SetYesNoOnly 1"}));
    EXPECT_TRUE(screen->IsMajorHintShown());
    // The group "Notebook" is not registered: nothing is loaded for it.
    EXPECT_EQ(mGameHost.mCalls, (std::vector<std::string>{"FindGroupExtractor Notebook"}));
    // The fixture's cursor 3 is saved for the way out, while 0 is in use as long as the screen is
    // open.
    EXPECT_EQ(screen->GetSavedCursor(), 3);
    EXPECT_EQ(mApp.GetCursor(), 0);
    // The notes bookmark (the current mode) is out of play.
    EXPECT_FALSE(screen->GetBookmarkNotes()->IsActive());
    EXPECT_TRUE(screen->GetBookmarkLetters()->IsActive());

    // GetPageText gives the chosen text at once, but the drawn string takes it over only after the
    // fade, hence the wait before looking at it.
    Settle();
    EXPECT_EQ(screen->GetTextString()->mText, Text("NOTE_EMPTY_PAGE"));
    Draw("notebook-empty.png");
}

TEST_F(NotebookScreenTest, ThreeObservationsOpenOnTheLastPageAndTurn)
{
    MakeProfile(kChapterTwoNotes, {"A", "C", "D1", "D2"});
    const std::shared_ptr<RecordingNotebook> screen = Open();

    EXPECT_EQ(screen->GetChapter(), "2");
    EXPECT_FALSE(screen->IsLettersMode());
    // Notes mode never shows the letter of chapter 1; chapter 2 has three observations.
    EXPECT_EQ(screen->GetPageNames(), (std::vector<std::string>{"B_ChildrenTrace", "D1_Obs", "D2_Obs"}));
    // The page index counts from 0 and the shown number from 1, so index 2 of three pages reads
    // 3/3.
    EXPECT_EQ(screen->GetPage(), 2);
    EXPECT_EQ(screen->GetPageNumber(), L"3/3");
    EXPECT_EQ(screen->GetPageText(), L"The door was forced.");
    EXPECT_FALSE(screen->GetArrowRight()->IsActive());
    EXPECT_TRUE(screen->GetArrowLeft()->IsActive());
    Settle();
    Draw("notebook-chapter2.png");

    // "next" on the last page does nothing.
    screen->NextPage();
    EXPECT_EQ(screen->GetPage(), 2);
    EXPECT_TRUE(screen->mPageSounds.empty());

    // A turn: the texts stay until exactly the fading time has passed.
    screen->PreviousPage();
    EXPECT_EQ(screen->GetPage(), 1);
    EXPECT_EQ(screen->mPageSounds, (std::vector<bool>{true}));
    // Page index, number text and arrows change within the call. Only the drawn strings lag
    // behind, as the steps below show.
    EXPECT_EQ(screen->GetPageNumber(), L"2/3");
    EXPECT_TRUE(screen->GetArrowRight()->IsActive());
    EXPECT_TRUE(screen->GetArrowLeft()->IsActive());
    // 24 steps are 0.24 s, just short of the 0.25 s fading time, so the old text still stands. Two
    // more make 0.26 s and the new one is in.
    mApp.Step(24);
    EXPECT_EQ(screen->GetTextString()->mText, L"The door was forced.");
    mApp.Step(2);
    EXPECT_EQ(screen->GetTextString()->mText, L"A broken lantern.");
    EXPECT_EQ(screen->GetPageNrString()->mText, L"2/3");

    screen->PreviousPage();
    EXPECT_EQ(screen->GetPage(), 0);
    EXPECT_FALSE(screen->GetArrowLeft()->IsActive());
    EXPECT_TRUE(screen->GetArrowRight()->IsActive());
    // "previous" on page 0 does nothing.
    screen->PreviousPage();
    EXPECT_EQ(screen->GetPage(), 0);
    // Three calls to PreviousPage but two sounds: the one on page 0 turned nothing and stayed
    // silent.
    EXPECT_EQ(screen->mPageSounds.size(), 2u);

    // Page 0's note has a sketch in the sample data; page 1's has none.
    Settle();
    const std::shared_ptr<ClipBase> sketch = screen->GetSubGame().mScene->FindObject("_root.Sketch.image");
    ASSERT_TRUE(sketch);
    EXPECT_TRUE(sketch->GetRenderable());
}

TEST_F(NotebookScreenTest, NewestLetterOpensLettersModeAndModesSwitch)
{
    std::vector<FixtureNote> notes = kChapterTwoNotes;
    // As the newest note, this letter decides both how the notebook opens, in letters mode, and
    // where, in the chapter of location C.
    notes.push_back({NotebookInfo::kNoteLetter, "C", "C_Letter", L"Meet me at the bridge."});
    MakeProfile(notes, {"A", "C"});
    const std::shared_ptr<RecordingNotebook> screen = Open();
    EXPECT_EQ(screen->GetChapter(), "2");
    EXPECT_TRUE(screen->IsLettersMode());
    EXPECT_EQ(screen->GetPageNames(), (std::vector<std::string>{"C_Letter"}));
    EXPECT_EQ(screen->GetPageNumber(), L"1/1");
    EXPECT_FALSE(screen->GetBookmarkLetters()->IsActive());
    Settle();

    const std::shared_ptr<ClipBase> letters =
        screen->GetSubGame().mScene->FindObject("_root.BookmarkLetters");
    const std::shared_ptr<ClipBase> notesMark =
        screen->GetSubGame().mScene->FindObject("_root.BookmarkNotes");
    // Taken in letters mode: the letters bookmark is in its pulled-out place, the notes bookmark
    // at rest. Switching to notes therefore moves the first by (+1, +10) back to rest and the
    // second by (-1, -10) out.
    const LumeVector2 lettersAt = letters->GetPosition();
    const LumeVector2 notesAt = notesMark->GetPosition();

    // Notes: page 1 of the observations, the bookmarks slide back and forth.
    screen->ShowNotes();
    EXPECT_FALSE(screen->IsLettersMode());
    // Switching modes starts at the first page, unlike opening the notebook, which goes to the
    // newest note.
    EXPECT_EQ(screen->GetPage(), 0);
    EXPECT_EQ(screen->GetPageNumber(), L"1/3");
    Settle();
    EXPECT_NEAR(letters->GetPosition().x, lettersAt.x + 1.0f, 0.01f);
    EXPECT_NEAR(letters->GetPosition().y, lettersAt.y + 10.0f, 0.01f);
    EXPECT_NEAR(notesMark->GetPosition().x, notesAt.x - 1.0f, 0.01f);
    EXPECT_NEAR(notesMark->GetPosition().y, notesAt.y - 10.0f, 0.01f);
    EXPECT_TRUE(screen->GetBookmarkLetters()->IsActive());
    EXPECT_FALSE(screen->GetBookmarkNotes()->IsActive());

    // Letters again: page 1 of the letters, not the newest.
    screen->ShowLetters();
    EXPECT_TRUE(screen->IsLettersMode());
    EXPECT_EQ(screen->GetPage(), 0);
    Settle();
    EXPECT_NEAR(letters->GetPosition().y, lettersAt.y, 0.01f);
    Draw("notebook-letters.png");

    // Hovering a bookmark lifts it once; leaving puts it back.
    screen->GetBookmarkNotes()->mOnMouseEnter();
    screen->GetBookmarkNotes()->mOnMouseEnter();
    Settle();
    // One lift is (-3, -25) from rest. Had the second enter counted as well, the bookmark would
    // stand at (-6, -50).
    EXPECT_NEAR(notesMark->GetPosition().x, notesAt.x - 3.0f, 0.01f);
    EXPECT_NEAR(notesMark->GetPosition().y, notesAt.y - 25.0f, 0.01f);
    screen->GetBookmarkNotes()->mOnMouseLeave();
    Settle();
    EXPECT_NEAR(notesMark->GetPosition().y, notesAt.y, 0.01f);
}

TEST_F(NotebookScreenTest, MapIconsChooseTheChapter)
{
    // D2 is left out although it has a note. It gets no icon, yet its page is still counted: the
    // notebook opens on page index 2 of chapter 2.
    MakeProfile(kChapterTwoNotes, {"A", "B", "C", "D1"});
    const std::shared_ptr<RecordingNotebook> screen = Open();
    std::vector<std::string> names;
    for (const auto& icon : screen->GetMapButtons())
        names.push_back(icon->GetName());
    EXPECT_EQ(names, (std::vector<std::string>{"ICON_A", "ICON_B", "ICON_C", "ICON_D1"}));
    EXPECT_EQ(MapButton(*screen, "A")->GetTooltipText(), Text("NOTE_LOCATION_NAME_A"));
    Settle();

    const std::shared_ptr<ClipBase> glow1 = screen->GetSubGame().mScene->FindObject("_root.MAP_1_GLOW");
    const std::shared_ptr<ClipBase> glow2 = screen->GetSubGame().mScene->FindObject("_root.MAP_2_GLOW");
    ASSERT_TRUE(glow1 && glow2);
    const auto fader1 = std::dynamic_pointer_cast<TFaderInf>(glow1->GetRenderable());
    const auto fader2 = std::dynamic_pointer_cast<TFaderInf>(glow2->GetRenderable());
    ASSERT_TRUE(fader1 && fader2);
    // The chapter on show has a glow with a minimum alpha of 0.5; a chapter that is left drops to
    // 0.
    EXPECT_FLOAT_EQ(fader2->GetMinAlpha(), 0.5f);

    // The current chapter's icon changes nothing.
    screen->OnMapClick("ICON_D1");
    EXPECT_EQ(screen->GetChapter(), "2");
    EXPECT_EQ(screen->GetPage(), 2);

    // Another chapter's icon: the glows swap, the last page of chapter 1 in notes mode.
    MapButton(*screen, "A")->Click();
    EXPECT_EQ(screen->GetChapter(), "1");
    EXPECT_FALSE(screen->IsLettersMode());
    EXPECT_FLOAT_EQ(fader2->GetMinAlpha(), 0.0f);
    EXPECT_FLOAT_EQ(fader1->GetMinAlpha(), 0.5f);
    EXPECT_EQ(screen->GetPage(), 0);
    // Chapter 1 holds just the letter from A, and a map click keeps to notes mode here, so the
    // empty-page text appears.
    EXPECT_EQ(screen->GetPageText(), Text("NOTE_EMPTY_PAGE"));
    Settle();
    Draw("notebook-map-click.png");
}

TEST_F(NotebookScreenTest, TutorialRunsOnceForAProfile)
{
    const std::shared_ptr<PlayerProfile> profile = MakeProfile({}, {"C"}, true);
    const std::shared_ptr<RecordingNotebook> screen = Open();
    // Nothing before 0.3 s.
    EXPECT_FALSE(screen->IsMessageBoxVisible());
    // 0.4 s, enough to pass the 0.3 s delay before a step shows its text. The same wait follows
    // each closed text below.
    mApp.Step(40);
    // Each text closed runs the next step.
    for (int step = 0; step < 4; ++step) {
        EXPECT_TRUE(screen->IsMessageBoxVisible()) << step;
        EXPECT_FALSE(profile->HasCompleted("NotebookScreen")) << step;
        screen->HideTutorial();
        mApp.Step(40);
    }
    // The profile is marked when the fourth text has been closed, not when the tutorial starts, so
    // leaving halfway does not count as having seen it.
    EXPECT_TRUE(profile->HasCompleted("NotebookScreen"));
    EXPECT_EQ(Bar().mCalls.back(), "LockButtons 1");

    // Completed: the steps show nothing.
    Settle();
    Bar().mCalls.clear();
    screen->TutorialStep(0);
    screen->TutorialStep(4);
    EXPECT_TRUE(Bar().mCalls.empty());
    EXPECT_FALSE(screen->IsMessageBoxVisible());
}

TEST_F(NotebookScreenTest, EscapeStaysAndAnExitLeavesInOrder)
{
    MakeProfile({}, {});
    const std::shared_ptr<RecordingNotebook> screen = Open();
    Settle();
    mApp.Key(kEscape);
    Settle();
    EXPECT_TRUE(mCalls.empty());
    EXPECT_EQ(mApp.mScreens.size(), 1u);

    // Leaving has two stages. The callback runs within the click, with the screen's cursor 0 still
    // set; the removal from the list and the return of cursor 3 come during later steps.
    screen->GetExit2()->Click();
    EXPECT_EQ(mCalls, (std::vector<std::string>{"onClose"}));
    EXPECT_EQ(mApp.GetCursor(), 0);
    Settle();
    EXPECT_TRUE(mApp.mScreens.empty());
    EXPECT_EQ(mApp.GetCursor(), 3);
    // A second close does nothing more.
    screen->Leave();
    EXPECT_EQ(mCalls.size(), 1u);
}

TEST_F(NotebookScreenTest, NotebookMakerOpensTheScreen)
{
    MakeProfile({}, {});
    // The lambda holds this test's address, so it must not outlive the test; the destructor's
    // ResetScreenMakers takes it out again.
    SetNotebookMaker(
        [this](ScreenMakers::Callback onClose) { return NotebookScreen::Create(&mApp, std::move(onClose)); });
    bool closed = false;
    const std::shared_ptr<GamesBase> made = GetNotebookMaker()([&closed] { closed = true; });
    const auto screen = std::dynamic_pointer_cast<NotebookScreen>(made);
    ASSERT_TRUE(screen);
    // Called directly, without pushing the screen: the point is that the callback given to the
    // maker has arrived in the screen.
    screen->mOnClose();
    EXPECT_TRUE(closed);
}

TEST_F(NotebookScreenTest, DiscoveredMapsFadeInAndArrowsWobbleUnderThePointer)
{
    MakeProfile(kChapterTwoNotes, {"C", "D1"});
    const std::shared_ptr<RecordingNotebook> screen = Open();
    Scene& scene = *screen->GetSubGame().mScene;
    // Gives null both for a missing clip and for a clip whose renderable is of another type, so
    // the ASSERT on it covers both cases.
    const auto image = [&scene](const std::string& path) {
        const std::shared_ptr<ClipBase> clip = scene.FindObject(path);
        return clip ? std::dynamic_pointer_cast<TImageExRenderable>(clip->GetRenderable()) : nullptr;
    };
    for (const char* path : {"_root.MAP_2", "_root.ICON_C.icon", "_root.ICON_D1.icon"}) {
        ASSERT_TRUE(image(path)) << path;
        EXPECT_TRUE(image(path)->mbVisible) << path;
        // Visible but nearly transparent: the fade has only just begun when Open returns.
        EXPECT_LT(image(path)->GetFader()->GetAlpha(), 0.1f) << path;
    }
    // Chapters 1 and 3 have no discovered location, and D2 has a note but is not discovered. A
    // note alone does not bring up an icon.
    for (const char* path : {"_root.MAP_1", "_root.MAP_3", "_root.ICON_D2.icon"})
        EXPECT_FALSE(image(path)->mbVisible) << path;
    // MapFadeTime is 0.5 s.
    mApp.Step(25);
    EXPECT_GT(image("_root.MAP_2")->GetFader()->GetAlpha(), 0.3f);
    EXPECT_LT(image("_root.MAP_2")->GetFader()->GetAlpha(), 0.7f);
    mApp.Step(30);
    EXPECT_FLOAT_EQ(image("_root.ICON_C.icon")->GetFader()->GetAlpha(), 1.0f);

    // The pointer on an arrow: its glow and its waver; off it, neither.
    screen->GetArrowLeft()->mOnMouseEnter();
    EXPECT_TRUE(image("_root.ArrowLeft.ArrowClip.glow")->mbVisible);
    EXPECT_TRUE(screen->GetWaverLeft()->mbEnabled);
    screen->GetArrowLeft()->mOnMouseLeave();
    EXPECT_FALSE(image("_root.ArrowLeft.ArrowClip.glow")->mbVisible);
    EXPECT_FALSE(screen->GetWaverLeft()->mbEnabled);

    // The hover glow of a location icon.
    MapButton(*screen, "C")->mOnMouseEnter();
    EXPECT_TRUE(image("_root.ICON_C.glow")->mbVisible);
    MapButton(*screen, "C")->mOnMouseLeave();
    EXPECT_FALSE(image("_root.ICON_C.glow")->mbVisible);
}

TEST_F(NotebookScreenTest, TutorialArrowPointsAtTheFirstMapButton)
{
    MakeProfile({}, {"C", "D1"}, true);
    const std::shared_ptr<RecordingNotebook> screen = Open();
    mApp.Step(40);
    screen->HideTutorial();
    mApp.Step(40);
    // Step 1: the pointing arrow at the middle of the first icon's button.
    const std::shared_ptr<TutorialArrow>& arrow = screen->GetTutorialArrow(2);
    ASSERT_TRUE(arrow);
    EXPECT_TRUE(arrow->IsVisible());
    const ButtonEx& first = *MapButton(*screen, "C")->GetButton();
    // The width becomes a float before it is halved, so an odd size keeps its half pixel: 41 gives
    // 20.5, not 20.
    EXPECT_FLOAT_EQ(arrow->GetTargetX(), first.mX + float(first.mWidth) / 2.0f);
    EXPECT_FLOAT_EQ(arrow->GetTargetY(), first.mY + float(first.mHeight) / 2.0f);
    // Step 2 hides it.
    screen->HideTutorial();
    mApp.Step(40);
    EXPECT_TRUE(screen->IsMessageBoxVisible());
    Settle();
    EXPECT_FALSE(arrow->IsVisible());
}

TEST_F(NotebookScreenTest, SavingLeavesTheLocationFileAlone)
{
    const std::shared_ptr<PlayerProfile> profile = MakeProfile({}, {});
    const std::filesystem::path file = ProfilePath("Profile_01", ".locsave");
    std::filesystem::create_directories(file.parent_path());
    // The stream is a temporary, so the file is closed and written out at the end of this
    // statement, before the screen opens.
    std::ofstream(file, std::ios::binary) << "LOCATION";
    const std::shared_ptr<RecordingNotebook> screen = Open();
    screen->SaveIfRequested();
    screen->SaveLocation();
    Settle();
    std::ifstream in(file, std::ios::binary);
    // The extra parentheses round the first iterator keep the line from being parsed as a function
    // declaration.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, "LOCATION");
}

TEST_F(NotebookScreenTest, ArrowsBookmarksAndExitAnswerClicksThroughTheWindow)
{
    MakeProfile(kChapterTwoNotes, {"C"});
    const std::shared_ptr<RecordingNotebook> screen = Open();
    Settle();
    // Goes through the app's pointer input instead of calling the handlers, so it also checks that
    // the button's area lies where it should and is not covered. The step after the move lets the
    // hover take effect before the click, and the last one lets the click's result be processed.
    const auto click = [this](const ActiveObject& object) {
        const ButtonEx& button = *object.GetButton();
        const int x = int(button.mX) + button.mWidth / 2;
        const int y = int(button.mY) + button.mHeight / 2;
        mApp.Move(x, y);
        mApp.Step(1);
        mApp.Click(x, y);
        mApp.Step(1);
    };
    click(*screen->GetArrowLeft());
    EXPECT_EQ(screen->GetPage(), 1);
    EXPECT_EQ(screen->mPageSounds.size(), 1u);
    click(*screen->GetArrowRight());
    EXPECT_EQ(screen->GetPage(), 2);
    // Chapter 2 has no letter in these notes, yet the mode still switches.
    click(*screen->GetBookmarkLetters());
    EXPECT_TRUE(screen->IsLettersMode());
    click(*screen->GetExit2());
    EXPECT_EQ(mCalls, (std::vector<std::string>{"onClose"}));
    Settle();
    EXPECT_TRUE(mApp.mScreens.empty());
    EXPECT_EQ(mApp.GetCursor(), 3);
}

// The way the arrow drawn by the pixels points: away from its flat tail, the
// widest edge of the pixels' bounds, toward the narrow tip across from it;
// "unclear" when no edge stands out as the tail.
std::string PointingWay(const std::vector<std::pair<int, int>>& pixels)
{
    // Example: a triangle pointing left with a right-hand column of 21 pixels and one pixel on
    // each other edge gives the counts 1, 1, 1, 21. The tail is edge 3, the tip edge 2, and the
    // answer is "left".
    if (pixels.empty())
        return "nothing drawn";
    int left = pixels[0].first, right = left, top = pixels[0].second, bottom = top;
    for (const auto& [x, y] : pixels) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
    }
    // The pixels on each edge of the bounds, in the order of the way an arrow
    // with its tail on that edge points: down, up, right, left.
    int edges[4] = {};
    for (const auto& [x, y] : pixels) {
        edges[0] += y == top;
        edges[1] += y == bottom;
        edges[2] += x == left;
        edges[3] += x == right;
    }
    const char* const ways[4] = {"down", "up", "right", "left"};
    const int tail = int(std::max_element(std::begin(edges), std::end(edges)) - std::begin(edges));
    // Opposite edges sit next to each other in the array, 0 with 1 and 2 with 3, so flipping the
    // lowest bit gives the edge across. Reordering the counts would break this.
    const int tip = tail ^ 1;
    // Another edge with at least half the tail's pixels makes the tail doubtful. A filled square
    // has four equal edges and ends here, as does a single pixel.
    for (int edge = 0; edge < 4; ++edge)
        if (edge != tail && 2 * edges[edge] >= edges[tail])
            return "unclear";
    // The tip has a stricter limit, a third of the tail. With a tail of 9 and a tip of 4 the loop
    // above passes, since 8 is less than 9, but 9 is less than 12 and the result is "unclear".
    return edges[tail] >= 3 * std::max(edges[tip], 1) ? ways[tail] : "unclear";
}

TEST_F(NotebookScreenTest, EachPageArrowPointsTheWayItsPageTurns)
{
    MakeProfile(kChapterTwoNotes, {"C"});
    const std::shared_ptr<RecordingNotebook> screen = Open();
    // The middle page: both arrows shown.
    screen->PreviousPage();
    Settle();
    ASSERT_TRUE(screen->GetArrowLeft()->IsActive() && screen->GetArrowRight()->IsActive());
    const auto frame = [this] {
        auto picture = std::make_unique<MemoryImage>();
        picture->Create(1024, 768);
        std::fill_n(picture->GetBits(), 1024 * 768, 0xFF000000u);
        picture->BitsChanged();
        mApp.DrawWidgets(*picture);
        return picture;
    };
    Scene& scene = *screen->GetSubGame().mScene;
    // Both frames are drawn without a step between them, so no animation moves on and the arrows
    // are the only thing changed on purpose.
    const std::unique_ptr<MemoryImage> shown = frame();
    for (const char* arrow : {"_root.ArrowLeft", "_root.ArrowRight"})
        scene.FindObject(arrow)->SetVisible(false);
    const std::unique_ptr<MemoryImage> hidden = frame();

    // What each arrow draws: the pixels round its place that change without it.
    const std::pair<const char*, const char*> arrows[] = {{"_root.ArrowLeft", "left"},
                                                          {"_root.ArrowRight", "right"}};
    for (const auto& [arrow, way] : arrows) {
        const LumeVector2 at = scene.FindObject(arrow)->GetWorldPosition();
        std::vector<std::pair<int, int>> pixels;
        // A window of 96 by 96 pixels round the arrow's place. Both arrows are missing from the
        // second frame, so the window also keeps the other arrow's pixels out of the count. The
        // bounds test keeps the index y * 1024 + x inside the picture.
        for (int y = int(at.y) - 48; y < int(at.y) + 48; ++y)
            for (int x = int(at.x) - 48; x < int(at.x) + 48; ++x)
                if (x >= 0 && y >= 0 && x < 1024 && y < 768 &&
                    shown->GetBits()[y * 1024 + x] != hidden->GetBits()[y * 1024 + x])
                    pixels.emplace_back(x, y);
        EXPECT_EQ(PointingWay(pixels), way) << arrow;
    }
}

TEST_F(NotebookScreenTest, ArrivesCoveredAndSetsUpAtTheNextUpdate)
{
    MakeProfile({}, {});
    // Built without Open, because Open steps the app until the set-up is done and the state before
    // the first update is what counts here.
    auto screen = std::make_shared<RecordingNotebook>(&mApp);
    screen->mWeakSelf = screen;
    screen->SetImage(mApp.GetImage(kBlackImage));
    mScreen = screen;
    mApp.PushScreen(screen, false);
    EXPECT_FLOAT_EQ(screen->FadeScreen(), 0.0f);
    EXPECT_FALSE(screen->IsSetUp());
    mApp.Step(1);
    EXPECT_TRUE(screen->IsSetUp());
}

TEST_F(NotebookScreenTest, MissingSceneLeavesAtOnceWithTheCursorItFound)
{
    MakeProfile({}, {});
    UseSceneText("");
    // Different from the fixture's 3, so the cursor found at the end must be the one in use when
    // the screen opened.
    mApp.SetCursor(5);
    // Open takes no step here; the failed set-up and the leaving both happen during Settle.
    const std::shared_ptr<RecordingNotebook> screen = Open(false);
    Settle();
    EXPECT_FALSE(screen->IsSetUp());
    EXPECT_TRUE(Logged("properties\\SceneNotebook.xml"));
    EXPECT_EQ(mCalls, (std::vector<std::string>{"onClose"}));
    EXPECT_TRUE(mApp.mScreens.empty());
    EXPECT_EQ(mApp.GetCursor(), 5);
}

TEST_F(NotebookScreenTest, BadVariablesReadZeroAndZeroTimesActAtOnce)
{
    MakeProfile(kChapterTwoNotes, {"C", "D1"});
    // Three kinds of bad value: one that is not a number, zero times, and a damping of 3, which
    // comes back as 1. WaverScale is left out altogether, and its name must turn up in the log
    // too.
    UseSceneText(SceneWith("<var name=\"ButtonsFadeTime\" value=\"x\"/>"
                           "<var name=\"TextFadingTime\" value=\"0\"/>"
                           "<var name=\"WaverDamping\" value=\"3\"/>"
                           "<var name=\"BookmarkSlideTime\" value=\"0\"/>"
                           "<var name=\"MapFadeTime\" value=\"0\"/>"));
    const std::shared_ptr<RecordingNotebook> screen = Open();
    EXPECT_TRUE(Logged("ButtonsFadeTime"));
    EXPECT_TRUE(Logged("WaverScale"));
    EXPECT_FLOAT_EQ(screen->GetWaverDamping(), 1.0f);
    EXPECT_FLOAT_EQ(screen->GetTextFadingTime(), 0.0f);
    ASSERT_TRUE(screen->GetWaverLeft());
    EXPECT_FLOAT_EQ(screen->GetWaverLeft()->mfDampingX, 1.0f);

    // The current mode's bookmark moved by (-1, -10) in one step.
    const std::shared_ptr<ClipBase> notesMark =
        screen->GetSubGame().mScene->FindObject("_root.BookmarkNotes");
    // From the fixture's (200, 100): 200 - 1 = 199 and 100 - 10 = 90.
    EXPECT_FLOAT_EQ(notesMark->GetPosition().x, 199.0f);
    EXPECT_FLOAT_EQ(notesMark->GetPosition().y, 90.0f);
    screen->GetBookmarkLetters()->mOnMouseEnter();
    const std::shared_ptr<ClipBase> letters =
        screen->GetSubGame().mScene->FindObject("_root.BookmarkLetters");
    // No step since the pointer entered: with a slide time of 0 the bookmark jumps within the
    // call, from (100, 100) by (-3, -25) to (97, 75).
    EXPECT_FLOAT_EQ(letters->GetPosition().x, 97.0f);
    EXPECT_FLOAT_EQ(letters->GetPosition().y, 75.0f);

    // A turn shows the new text at the next update, with finite alphas.
    screen->PreviousPage();
    mApp.Step(2);
    EXPECT_EQ(screen->GetTextString()->mText, L"A broken lantern.");
    const float alpha = screen->GetTextString()->GetFader()->GetAlpha();
    // A fade computed as elapsed time over a duration of 0 could give infinity or NaN, so
    // finiteness is checked apart from the final value.
    EXPECT_TRUE(std::isfinite(alpha));
    EXPECT_FLOAT_EQ(alpha, 1.0f);
}

} // namespace
} // namespace Lume::Testing
