/*
 * Exercises the services the application object offers: dialogs, sound and music, message boxes,
 * the browser, the clipboard, files, images and system modal state. The tests call the application
 * directly or send it window messages and dispatch them, then look at its fields and at the logs
 * kept by the test application, the widget and the backend. A closed dialog leaves the widget
 * manager at once but waits in mDeferredDeletes, so a test may inspect it until
 * ProcessDeferredDeletes runs. Silence is checked by rendering from the headless audio device and
 * reading the sample values. Relative file names resolve in a working folder that the fixture
 * creates.
 */
#include "common/HostPath.h"
#include "graphics/Graphics.h"
#include "graphics/ImageAnimInfo.h"
#include "graphics/MemoryImage.h"
#include "platform/Folders.h"
#include "platform/HeadlessAudioDevice.h"
#include "platform/KeyCodes.h"
#include "platform/PngWriter.h"
#include "resources/ResourceManager.h"
#include "sound/AudiereMusicInterface.h"
#include "sound/DSoundManager.h"
#include "sound/MusicInterface.h"
#include "sound/SoundTestSupport.h"
#include "widgets/Dialog.h"
#include "widgets/DialogButton.h"

#include "InputTestSupport.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace Lume {
namespace {

using Testing::InputTest;

class ServicesTest : public InputTest {
protected:
    void SetUp() override
    {
        InputTest::SetUp();
        mPreviousFolder = std::filesystem::current_path();
        // Two levels deep, so a relative path that climbs one folder still stays inside the test
        // environment.
        std::filesystem::create_directories(mEnvironment.Path() / "work" / "sub");
        std::filesystem::current_path(mEnvironment.Path() / "work" / "sub");
    }
    void TearDown() override
    {
        // The working folder is left before the base fixture tears down, so the process does not
        // stand in a folder that goes away with the environment.
        std::filesystem::current_path(mPreviousFolder);
        InputTest::TearDown();
    }

    std::filesystem::path mPreviousFolder;
};

TEST_F(ServicesTest, DialogsArePlacedAndReplaced)
{
    mApp.miWidth = 1024;
    mApp.miHeight = 768;
    auto* first = new Dialog(nullptr, nullptr, 7, false, L"Header", L"", L"", 2);
    mApp.AddDialog(first);
    // The expected numbers fit a dialog half as wide as the application and centred, (1024 - 512)
    // / 2 = 256, with its top a fifth of the way down, 768 / 5 = 153 with the fraction dropped.
    EXPECT_EQ(first->mX, 256.0f);
    EXPECT_EQ(first->mY, 153.0f);
    EXPECT_EQ(first->mWidth, 512);
    EXPECT_EQ(first->mHeight, first->GetHeightForWidth(512));
    EXPECT_EQ(mApp.FindDialog(7), first);

    EXPECT_EQ(first->mResult, Dialog::kNoResult);
    // Set by hand because -1 is the result that closing turns into 0; kNoResult is a separate
    // state, checked just before.
    first->mResult = -1;
    // The same id 7 makes AddDialog close the first dialog before the new one takes its place, so
    // the count stays at 1.
    auto* second = new Dialog(nullptr, nullptr, 7, false, L"", L"", L"", 0);
    mApp.AddDialog(second);
    EXPECT_EQ(mApp.FindDialog(7), second);
    EXPECT_EQ(mApp.DialogCount(), 1);
    EXPECT_EQ(first->mResult, 0) << "a dialog closed with the result -1 answers 0";
    EXPECT_EQ(first->mWidgetManager, nullptr);
    // The replaced dialog is detached but not yet freed, which is what allows its fields to be
    // read here.
    ASSERT_EQ(mApp.mDeferredDeletes.size(), 1u);
    EXPECT_EQ(mApp.mDeferredDeletes.front().second, first);

    // A result of 1001 survives the close unchanged, unlike the -1 above.
    second->mResult = 1001;
    EXPECT_TRUE(mApp.CloseDialog(7));
    EXPECT_EQ(second->mResult, 1001);
    EXPECT_FALSE(mApp.CloseDialog(7));
    EXPECT_EQ(mApp.DialogCount(), 0);
    // Frees both dialogs, so first and second must not be used after this call.
    mApp.ProcessDeferredDeletes();
}

// Dialogs left open, and widgets still waiting to be deleted, go with the application.
TEST(ServicesShutdown, OpenDialogsAndDeferredWidgetsAreDeleted)
{
    struct CountedDialog final : Dialog {
        CountedDialog(int id, bool modal, int& deletions)
            : Dialog(nullptr, nullptr, id, modal, L"", L"", L"", 0), mDeletions(deletions)
        {
        }
        ~CountedDialog() override { ++mDeletions; }
        int& mDeletions;
    };
    Testing::AppTestEnvironment environment("dialogs-at-exit");
    // Declared outside the inner scope because the dialogs' destructors still write to it while
    // the application is being destroyed.
    int deletions = 0;
    {
        Testing::TestApp app;
        app.UseScriptedDisplay();
        app.Init();
        app.AddDialog(new CountedDialog(1, false, deletions));
        app.AddDialog(new CountedDialog(2, true, deletions));
        app.AddDialog(new CountedDialog(3, false, deletions));
        // Dialog 3 moves to the deferred list while 1 and 2 stay open, so the final count of 3
        // covers both ways a dialog can be left over.
        app.CloseDialog(3);
        EXPECT_EQ(deletions, 0) << "a closed dialog waits for the end of the step";
    }
    EXPECT_EQ(deletions, 3);
}

TEST_F(ServicesTest, ModalDialogsTakeTheInput)
{
    Dialog* dialog = mApp.OpenDialog(3, true, L"Sure?", L"", L"", 1);
    EXPECT_EQ(mApp.mButtonLog, std::vector<std::string>{"modal opened"});
    EXPECT_EQ(mApp.mpWidgetManager->mModalWidget, dialog);
    EXPECT_EQ(mApp.mpWidgetManager->mFocusWidget, nullptr) << "the widget below loses the focus";
    Send(WM_KEYDOWN, VK_A);
    Send(WM_LBUTTONDOWN, 0, MakeLParam(2, 2));
    DispatchAll();
    EXPECT_TRUE(mWidget.Entries("keydown").empty()) << "the widget below the dialog hears nothing";
    EXPECT_TRUE(mWidget.Entries("down").empty());

    mApp.CloseDialog(3);
    // The application is told of the modal state once on opening and once on closing; the key and
    // the click in between add nothing to its log.
    EXPECT_EQ(mApp.mButtonLog, (std::vector<std::string>{"modal opened", "modal closed"}));
    EXPECT_EQ(mApp.mpWidgetManager->mModalWidget, nullptr);
    EXPECT_EQ(mApp.mpWidgetManager->mFocusWidget, &mWidget) << "the focus goes back";
    mApp.ProcessDeferredDeletes();
}

TEST_F(ServicesTest, DialogButtonsBecomeApplicationButtons)
{
    // A button id is turned into a base plus the dialog id: for dialog 5, 1000 becomes 2005 and
    // 1001 becomes 3005. The neighbours 999 and 1002 are there to show that other ids leave no
    // entry.
    for (const int button : {1000, 1001, 999, 1002}) {
        mApp.DialogButtonPress(5, button);
        mApp.DialogButtonDepress(5, button);
    }
    EXPECT_EQ(mApp.mButtonLog,
              (std::vector<std::string>{"press 2005", "depress 2005 -1", "press 3005", "depress 3005 -1"}));
}

// A plain dialog has no listener of its own: the application hears its
// buttons, and RunUntilResult waits in the main loop and closes it.
TEST_F(ServicesTest, PlainDialogsAnswerThroughTheApplication)
{
    auto& window = mApp.Window();
    Dialog* dialog = mApp.OpenDialog(4, true, L"Sure?", L"", L"", 1);
    EXPECT_EQ(dialog->mDialogListener, static_cast<DialogResultListener*>(&mApp));
    // The offset of 4 puts the pointer a little inside the button instead of on its corner.
    const TRect<int> yes = dialog->mYesButton->GetRect();
    Send(WM_MOUSEMOVE, 0, MakeLParam(yes.mX + 4, yes.mY + 4));
    Send(WM_LBUTTONDOWN, 0, MakeLParam(yes.mX + 4, yes.mY + 4));
    Send(WM_LBUTTONUP, 0, MakeLParam(yes.mX + 4, yes.mY + 4));
    DispatchAll();
    EXPECT_EQ(mApp.mButtonLog, (std::vector<std::string>{"modal opened", "press 2004", "depress 2004 -1"}));
    EXPECT_EQ(dialog->mResult, 1000);

    // Clears the 1000 left by the first click, so the 1001 returned below has to come from the
    // second one.
    dialog->mResult = Dialog::kNoResult;
    const TRect<int> no = dialog->mNoButton->GetRect();
    // The click is injected before RunUntilResult, because that call blocks until there is an
    // answer and nothing later in the test could supply one.
    window.InjectMouseMove(no.mX + 4, no.mY + 4);
    window.InjectMouseButton(Platform::MouseButton::Left, true, no.mX + 4, no.mY + 4);
    window.InjectMouseButton(Platform::MouseButton::Left, false, no.mX + 4, no.mY + 4);
    // Fetched while the dialog is open. The pointer stays valid after the close because the dialog
    // owns the button and is itself still waiting to be deleted.
    Widget* noButton = dialog->mNoButton.get();
    EXPECT_EQ(dialog->RunUntilResult(true), 1001);
    EXPECT_EQ(mApp.FindDialog(4), nullptr);
    EXPECT_EQ(dialog->mWidgetManager, nullptr);
    EXPECT_EQ(noButton->mWidgetManager, nullptr) << "the buttons leave with the dialog";
    EXPECT_EQ(mApp.mpWidgetManager->mModalWidget, nullptr);
    ASSERT_EQ(mApp.mDeferredDeletes.size(), 1u) << "deleted at the end of the step";
    EXPECT_EQ(mApp.mDeferredDeletes.front().second, dialog);
    mApp.ProcessDeferredDeletes();
}

TEST_F(ServicesTest, SoundShortcuts)
{
    // A cast to a reference throws std::bad_cast when the manager is of another type, so the test
    // cannot go on with a wrong object.
    auto& sounds = dynamic_cast<DSoundManager&>(*mApp.mpSoundManager);
    ASSERT_TRUE(sounds.IsReady()) << "the headless backend's mixer";
    sounds.SetSampleData(4, Testing::Constant16(1000));
    sounds.SetSampleData(9, Testing::Constant16(1000));
    auto instance = std::dynamic_pointer_cast<DSoundInstance>(mApp.PlaySoundByIdFull(4, -300, 0.25, true));
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->Pan(), -300);
    EXPECT_DOUBLE_EQ(instance->GetVolume(), 0.25);
    EXPECT_TRUE(instance->IsLooping());
    EXPECT_TRUE(instance->AutoRelease());
    EXPECT_TRUE(instance->IsPlaying());

    // Counting starts at 1 because the instance above already holds a slot: 31 more looping sounds
    // fill all 32, and looping keeps them from ending and giving a slot back.
    for (int i = 1; i < SoundManager::kMaxInstances; ++i)
        ASSERT_NE(mApp.PlaySoundByIdFull(4, 0, 1.0, true), nullptr) << i;
    EXPECT_EQ(mApp.PlaySoundByIdFull(4, 0, 1.0, true), nullptr) << "all 32 slots play";
    EXPECT_EQ(mApp.PlaySoundById(5, false), nullptr) << "nothing loaded";

    ASSERT_TRUE(mApp.mpResourceManager->ParseResourcesText(
        "<ResourceManifest><Resources id=\"Test\"><Sound id=\"CLICK\" path=\"!program\"/></Resources>"
        "</ResourceManifest>",
        "sounds.xml"));
    // The manifest just makes the name CLICK known; this ties it to sample 9, which was filled
    // with data above.
    mApp.mpResourceManager->ReplaceSound("CLICK", 9);
    // Empties the occupied slots, without which the named sound would be refused like the 33rd
    // request above.
    mApp.mpSoundManager->DeleteAllInstances();
    const std::shared_ptr<SoundInstance> click = mApp.PlaySoundByName("CLICK");
    ASSERT_NE(click, nullptr);
    mApp.ReleaseSoundInstance(click);
    EXPECT_TRUE(click->IsReleased());
    // Without a manager both shortcuts must answer null. The instance is still held by its shared
    // pointer, so calling Play on it is valid and has to report failure.
    mApp.mpSoundManager.reset();
    EXPECT_EQ(mApp.PlaySoundByIdFull(4, 0, 1.0, false), nullptr);
    EXPECT_EQ(mApp.PlaySoundByName("CLICK"), nullptr);
    EXPECT_FALSE(instance->Play(true, false)) << "a kept instance outlives its manager harmlessly";
}

TEST_F(ServicesTest, EffectsFallSilentWhileTheFocusIsAway)
{
    auto& sounds = dynamic_cast<DSoundManager&>(*mApp.mpSoundManager);
    auto& device = static_cast<Platform::HeadlessAudioDevice&>(sounds.GetMixer()->Device());
    sounds.SetSampleData(0, Testing::Constant16(10000));
    mApp.SetSfxVolume(1.0);
    const auto loop = mApp.PlaySoundById(0, true);
    // Clearing first makes index 0 the frame rendered by this call; otherwise at(0) would keep
    // returning the oldest sample.
    const auto firstLeft = [&device] {
        device.ClearSamples();
        device.Render(1);
        return device.Samples().at(0);
    };
    // At full volume the constant sample comes through unscaled, so 10000 means heard and 0 means
    // silent.
    EXPECT_EQ(firstLeft(), 10000);
    Send(WM_ACTIVATEAPP, 0);
    DispatchAll();
    EXPECT_EQ(firstLeft(), 0);
    EXPECT_TRUE(loop->IsPlaying()) << "it goes on, unheard";
    Send(WM_ACTIVATEAPP, 1);
    DispatchAll();
    EXPECT_EQ(firstLeft(), 10000);

    // With the flag off, losing the focus must leave the output alone. The loop has been running
    // all along, so it needs no restart here.
    mApp.mbMuteOnLostFocus = false;
    Send(WM_ACTIVATEAPP, 0);
    DispatchAll();
    EXPECT_EQ(firstLeft(), 10000) << "heard in the background when the application wants it";
}

// A mono 16-bit WAVE at 44,100 Hz holding one value.
std::vector<uint8_t> ConstantSong(int16_t value, uint32_t frames)
{
    std::vector<uint8_t> bytes;
    // Appends the low bytes of v with the least significant first, the order RIFF uses: put(44100,
    // 4) gives 44 AC 00 00 in hex.
    const auto put = [&bytes](uint32_t v, int size) {
        for (int i = 0; i < size; ++i)
            bytes.push_back(uint8_t(v >> (8 * i)));
    };
    const auto tag = [&bytes](const char* t) { bytes.insert(bytes.end(), t, t + 4); };
    tag("RIFF");
    // The RIFF size counts what follows this field: 36 more header bytes and two bytes per frame.
    // For 44100 frames that is 88236.
    put(36 + frames * 2, 4);
    tag("WAVE");
    tag("fmt ");
    // The fmt chunk is 16 bytes long and says PCM, one channel, 44100 frames a second, 88200 bytes
    // a second (44100 * 2), 2 bytes per frame and 16 bits per sample. These fields have to agree
    // with each other and with the data below.
    put(16, 4);
    put(1, 2);
    put(1, 2);
    put(44100, 4);
    put(88200, 4);
    put(2, 2);
    put(16, 2);
    tag("data");
    put(frames * 2, 4);
    // The cast to uint16_t keeps the two's-complement bits of a negative value, so -1 is stored as
    // FF FF.
    for (uint32_t i = 0; i < frames; ++i)
        put(uint16_t(value), 2);
    return bytes;
}

TEST_F(ServicesTest, MusicFallsSilentWhileTheFocusIsAway)
{
    auto* music = dynamic_cast<AudiereMusicInterface*>(mApp.mpMusic.get());
    ASSERT_NE(music, nullptr);
    auto& sounds = dynamic_cast<DSoundManager&>(*mApp.mpSoundManager);
    auto& device = static_cast<Platform::HeadlessAudioDevice&>(sounds.GetMixer()->Device());
    // One second of a constant level, so whichever frame of the song is rendered, its sample is
    // 10000.
    const std::vector<uint8_t> song = ConstantSong(10000, 44100);
    ASSERT_TRUE(music->LoadSongFrom(1, std::make_unique<MemoryByteReader>(song, "song.wav")));
    mApp.SetMusicVolume(1.0);
    music->PlaySong(1, -1, false);
    const auto firstLeft = [&device] {
        device.ClearSamples();
        device.Render(1);
        return device.Samples().at(0);
    };
    EXPECT_EQ(firstLeft(), 10000);
    Send(WM_ACTIVATEAPP, 0);
    DispatchAll();
    EXPECT_EQ(firstLeft(), 0);
    Send(WM_ACTIVATEAPP, 1);
    DispatchAll();
    EXPECT_EQ(firstLeft(), 10000);
    music->UnloadAllSongs();

    // With sound switched off the application still creates a music object, so callers get
    // something other than null, but it is not the Audiere player.
    mApp.mbNoSound = true;
    const std::unique_ptr<MusicInterface> silent = mApp.CreateMusicInterface();
    ASSERT_NE(silent, nullptr);
    EXPECT_EQ(dynamic_cast<AudiereMusicInterface*>(silent.get()), nullptr);
}

TEST_F(ServicesTest, AResourceErrorThatEndsTheProgramReportsFailure)
{
    // The wrong root element makes parsing fail and leaves the error text in the manager, where
    // ShowResourceError picks it up.
    EXPECT_FALSE(mApp.mpResourceManager->ParseResourcesText("<Nothing/>", "broken_res.xml"));
    try {
        // The test application throws ProcessExit where the program would end, so returning
        // normally is the failing case, and the exit code can be read from the exception.
        mApp.ShowResourceError(true);
        ADD_FAILURE() << "the process goes on";
    } catch (const Testing::ProcessExit& exit) {
        EXPECT_EQ(exit.code, 1);
    }
    ASSERT_FALSE(mApp.mBackend->MessageBoxLog().empty());
    EXPECT_EQ(mApp.mBackend->MessageBoxLog().back().text, "Expecting ResourceManifest tag on Line 1 in File 'broken_res.xml'");
}

TEST_F(ServicesTest, ScreenSaverMessagesGoToAFile)
{
    {
        // This line must be gone afterwards, which the count of three lines below verifies. The
        // braces close the stream before the application opens the same file.
        std::ofstream old("ScrError.txt");
        old << "from an earlier run\n";
    }
    mApp.mbScreenSaver = true;
    EXPECT_EQ(mApp.MessageBoxNarrow("first", "caption", 0), 1);
    EXPECT_EQ(mApp.MessageBoxWide(L"second", L"caption", 0), 1);
    mApp.FatalMessageNarrow("third");
    EXPECT_TRUE(mApp.mBackend->MessageBoxLog().empty()) << "nothing is shown";

    std::ifstream file("ScrError.txt");
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 3u) << "the first message of the process starts the file anew";
    const char* const texts[] = {"first", "second", "third"};
    for (size_t i = 0; i < lines.size(); ++i) {
        char text[16] = {};
        int hours = -1;
        int minutes = -1;
        int seconds = -1;
        unsigned ticks = 0;
        char rest = 0;
        // Exactly 5 conversions mean that the line matched and ended after the ticks; a trailing
        // character would fill rest and give 6. The width in %15s leaves room for the terminator
        // in the 16-byte buffer.
        ASSERT_EQ(std::sscanf(lines[i].c_str(), "%15s %2d:%2d:%2d %u%c", text, &hours, &minutes, &seconds,
                              &ticks, &rest),
                  5)
            << lines[i];
        // %2d also accepts a single digit, so the place of the colon is checked too. After the
        // text come a space and two digits, which puts it at index 5 + 3 = 8 for "first".
        EXPECT_EQ(lines[i][std::strlen(text) + 3], ':') << "two-digit hours";
        EXPECT_STREQ(text, texts[i]);
        EXPECT_TRUE(hours < 24 && minutes < 60 && seconds < 61) << lines[i];
        EXPECT_EQ(ticks, mEnvironment.mClock.Ticks());
    }
}

TEST_F(ServicesTest, OpenInBrowserOpensOnlyWebPages)
{
    EXPECT_TRUE(mApp.OpenInBrowser("http://x/y?a=b", false));
    EXPECT_EQ(mApp.mBackend->OpenedAddresses(), std::vector<std::string>{"http://x/y?a=b"});
    EXPECT_TRUE(mApp.mbOpeningUrl);
    // The repeated request counts as success but opens nothing: the list of addresses stays at one
    // until OnBrowserOpened ends the pending request.
    EXPECT_TRUE(mApp.OpenInBrowser("http://x/y?a=b", false)) << "already being opened";
    EXPECT_EQ(mApp.mBackend->OpenedAddresses().size(), 1u);
    mApp.OnBrowserOpened("http://x/y?a=b");

    // These cover other schemes, a space, a tab and a control character. A refusal must be
    // reported once and leave no request pending, or the next address would meet a stale one.
    for (const char* address : {"file:///etc/passwd", "javascript:x", "http://x/a b", "http://x/a\tb",
                                "https://x/\x01", "ftp://x/"}) {
        mApp.mBrowserFailed = 0;
        EXPECT_FALSE(mApp.OpenInBrowser(address, false)) << address;
        EXPECT_EQ(mApp.mBrowserFailed, 1) << address;
        EXPECT_FALSE(mApp.mbOpeningUrl);
    }
    EXPECT_EQ(mApp.mBackend->OpenedAddresses().size(), 1u);

    // The second argument asks to quit, but the shutdown flag is checked after OnBrowserOpened,
    // the call that confirms the page.
    EXPECT_TRUE(mApp.OpenInBrowser("https://example.org/", true));
    mApp.OnBrowserOpened("https://example.org/");
    EXPECT_TRUE(mApp.mbShutdown) << "quit after the page opened";
}

TEST_F(ServicesTest, ClipboardIsUtf8OnTheDesktop)
{
    // A narrow string holds one byte per character here: E9 stands for U+00E9 and reaches the
    // desktop as the UTF-8 pair C3 A9.
    mApp.CopyToClipboard("caf\xE9");
    EXPECT_EQ(mApp.mBackend->GetClipboardText(), "caf\xC3\xA9");
    EXPECT_EQ(mApp.GetClipboard(), L"caf\u00E9");
    // During demo playback the desktop clipboard is neither written nor read: its old text stays
    // and GetClipboard answers with an empty string.
    mApp.mbPlayingDemo = true;
    mApp.CopyToClipboard("other");
    EXPECT_EQ(mApp.mBackend->GetClipboardText(), "caf\xC3\xA9");
    EXPECT_EQ(mApp.GetClipboard(), L"");
}

TEST_F(ServicesTest, WideClipboardTextKeepsEveryCharacter)
{
    WidgetHost& host = mApp;
    // U+017C and U+0142 do not fit in one byte, so a detour through the narrow form would lose
    // them. In UTF-8 the three letters take two bytes each and w takes one, seven in all.
    host.CopyToClipboard(std::wstring(L"\u017C\u00F3\u0142w"));
    EXPECT_EQ(mApp.mBackend->GetClipboardText(), "\xC5\xBC\xC3\xB3\xC5\x82w");
    EXPECT_EQ(host.GetClipboard(), L"\u017C\u00F3\u0142w");
    mApp.mbPlayingDemo = true;
    host.CopyToClipboard(std::wstring(L"other"));
    EXPECT_EQ(mApp.mBackend->GetClipboardText(), "\xC5\xBC\xC3\xB3\xC5\x82w");
    EXPECT_FALSE(host.UsesSystemCaret());
}

TEST_F(ServicesTest, EraseFileKeepsFilesDuringPlayback)
{
    std::ofstream("doomed.txt") << "x";
    mApp.mbPlayingDemo = true;
    // Playback reports success without touching the file, so the result alone does not tell
    // whether anything was erased.
    EXPECT_TRUE(mApp.EraseFile("doomed.txt"));
    EXPECT_TRUE(std::filesystem::exists("doomed.txt"));
    mApp.mbPlayingDemo = false;
    EXPECT_TRUE(mApp.EraseFile("doomed.txt"));
    EXPECT_FALSE(std::filesystem::exists("doomed.txt"));
    EXPECT_FALSE(mApp.EraseFile("doomed.txt"));
}

class RecordingMusic : public MusicInterface {
public:
    // Keeps every call in order, so a test can tell a single change from several.
    void SetVolume(double volume) override { mVolumes.push_back(volume); }
    std::vector<double> mVolumes;
};

TEST_F(ServicesTest, HideApplication)
{
    auto music = std::make_unique<RecordingMusic>();
    // Ownership moves to the application on the next line; this raw pointer stays usable as long
    // as mpMusic is not replaced.
    RecordingMusic* recorded = music.get();
    mApp.mpMusic = std::move(music);
    mApp.mbMouseInWindow = true;
    mApp.SetCursor(4);
    mApp.HideApplication();
    EXPECT_EQ(recorded->mVolumes, std::vector<double>{0.0});
    EXPECT_TRUE(mApp.Window().Hidden());
    EXPECT_TRUE(mApp.mbHidden);
    const auto* cursor = dynamic_cast<const Platform::HeadlessCursor*>(mApp.Window().CurrentCursor());
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(cursor->Shape(), Platform::SystemCursor::Arrow);
}

TEST_F(ServicesTest, LoadImageFileSkipsAParentPrefix)
{
    const uint32_t pixels[] = {0xFF102030, 0xFF405060};
    Platform::WritePng("x.png", pixels, 2, 1);
    // The picture lies in the current folder and not in its parent, so loading works just because
    // the prefix is skipped. mFilePath still keeps the name as it was asked for.
    std::unique_ptr<MemoryImage> image(mApp.LoadImageFile("..\\x.png", true));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->mFilePath, "..\\x.png");
    EXPECT_EQ(image->GetWidth(), 2);
    EXPECT_EQ(image->GetBits()[1], 0xFF405060u);
    EXPECT_EQ(mApp.LoadImageFile("missing.png", true), nullptr);
}

TEST_F(ServicesTest, CopyImageTakesPixelsAndAttributes)
{
    MemoryImage source;
    source.Create(8, 4);
    // Every pixel carries its own index, so a copied value tells which source position it came
    // from.
    for (int i = 0; i < 32; ++i)
        source.GetBits()[i] = 0xFF000000u | uint32_t(i);
    source.mNumCols = 4;
    source.mNumRows = 2;
    source.mAnimInfo = std::make_unique<ImageAnimInfo>();
    source.mAnimInfo->mFrameDelay = 7;
    // The rectangle starts at column 2 of row 1 and is 3 wide and 2 high. Copy index 0 is
    // therefore source index 1 * 8 + 2 = 10, and the last, index 5, is 2 * 8 + 4 = 20.
    std::unique_ptr<MemoryImage> copy(mApp.CopyImage(&source, TRect<int>(2, 1, 3, 2)));
    ASSERT_EQ(copy->GetWidth(), 3);
    ASSERT_EQ(copy->GetHeight(), 2);
    EXPECT_EQ(copy->GetBits()[0], source.GetBits()[1 * 8 + 2]);
    EXPECT_EQ(copy->GetBits()[5], source.GetBits()[2 * 8 + 4]);
    // The column and row counts are taken over as they are, not scaled down to the smaller
    // rectangle.
    EXPECT_EQ(copy->mNumCols, 4);
    EXPECT_EQ(copy->mNumRows, 2);
    ASSERT_NE(copy->mAnimInfo, nullptr);
    EXPECT_EQ(copy->mAnimInfo->mFrameDelay, 7);
}

TEST_F(ServicesTest, LeaveSystemModalForgetsHeldInput)
{
    Send(WM_KEYDOWN, VK_CONTROL);
    Send(WM_KEYDOWN, VK_MENU);
    Send(WM_LBUTTONDOWN, 0, MakeLParam(4, 4));
    DispatchAll();
    ASSERT_TRUE(mApp.Window().MouseCaptured());
    // No release is sent for the two keys or the button, so the cleared flags, the freed capture
    // and the widget's "up 4,4 1" all come from this pair of calls.
    mApp.EnterSystemModal();
    mApp.LeaveSystemModal();
    EXPECT_FALSE(mApp.mbCtrlDown);
    EXPECT_FALSE(mApp.mbAltDown);
    EXPECT_FALSE(mApp.mpWidgetManager->mKeyDown[VK_CONTROL]);
    EXPECT_FALSE(mApp.mpWidgetManager->mKeyDown[VK_MENU]);
    EXPECT_EQ(mApp.mpWidgetManager->mDownButtons, 0);
    EXPECT_FALSE(mApp.Window().MouseCaptured());
    EXPECT_EQ(mWidget.Entries("up"), std::vector<std::string>{"up 4,4 1"});
}

} // namespace
} // namespace Lume
