/*
 * Exercises the desktop services that work without a display: scripted message boxes, recorded web
 * addresses, cursors, the clipboard, and windows fed by injected input or by a text file. Input
 * for a window ends up in a queue which the tests empty with PollMessage; polling is also what
 * makes the window read new lines of the file it follows and carry them out. The log sink is
 * shared, so a test that replaces it puts the previous one back when it is done.
 */
#include "platform/HeadlessBackend.h"

#include "common/TempFolder.h"
#include "platform/Log.h"
#include "platform/ReadPng.h"

#include "platform/HeadlessWindow.h"
#include "platform/KeyCodes.h"
#include "platform/MessageBox.h"
#include "platform/WebAddress.h"
#include "platform/Window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace Lume::Platform {
namespace {

TEST(MessageBoxes, ScriptedAnswersAndDefaults)
{
    struct Case {
        const char* name;
        uint32_t type;
        std::vector<int> script; // empty: no scripted answer
        int answer;
    };
    // A scripted answer counts only if the box has that button: IDRETRY on a Yes/No box is passed
    // over and the default, IDYES, is given. The default is the first button, or the second with
    // MB_DEFBUTTON2, unless the box has just one button.
    const Case cases[] = {
        {"OK without script", MB_OK, {}, IDOK},
        {"Yes/No default", MB_YESNO | MB_ICONQUESTION, {}, IDYES},
        {"Yes/No with the second button default", MB_YESNO | MB_DEFBUTTON2, {}, IDNO},
        {"second default on a one-button box", MB_OK | MB_DEFBUTTON2, {}, IDOK},
        {"Yes/No answered No", MB_YESNO, {IDNO}, IDNO},
        {"Retry/Cancel answered Cancel", MB_RETRYCANCEL | MB_ICONERROR, {IDCANCEL}, IDCANCEL},
        {"Retry/Cancel answered Retry", MB_RETRYCANCEL, {IDRETRY}, IDRETRY},
        {"answer that is not a button", MB_YESNO, {IDRETRY}, IDYES},
        {"OK/Cancel answered Cancel", MB_OKCANCEL, {IDCANCEL}, IDCANCEL},
    };
    for (const Case& c : cases) {
        // A new backend for each case, so that neither an unused answer nor a log entry carries
        // over into the next one.
        HeadlessBackend backend;
        for (const int answer : c.script)
            backend.ScriptAnswers({answer});
        EXPECT_EQ(backend.ShowMessageBox("text", "caption", c.type), c.answer) << c.name;
        ASSERT_EQ(backend.MessageBoxLog().size(), 1u);
        EXPECT_EQ(backend.MessageBoxLog()[0].answer, c.answer);
    }
}

TEST(MessageBoxes, ScriptIsUsedInOrderAndLogged)
{
    HeadlessBackend backend;
    backend.ScriptAnswers({IDNO, IDCANCEL});
    EXPECT_EQ(backend.ShowMessageBox("Quit?", "Game", MB_YESNO), IDNO);
    EXPECT_EQ(backend.ShowMessageBox("Disk full", "Error", MB_RETRYCANCEL), IDCANCEL);
    // The two scripted answers are used up by now, so this box gets its default button.
    EXPECT_EQ(backend.ShowMessageBox("Quit?", "Game", MB_YESNO), IDYES);
    const auto& log = backend.MessageBoxLog();
    // Boxes answered by default are logged as well as the scripted ones.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[1].text, "Disk full");
    EXPECT_EQ(log[1].caption, "Error");
    EXPECT_EQ(log[1].type, MB_RETRYCANCEL);
}

TEST(WebAddresses, OnlyHttpAndHttpsAreOpened)
{
    const std::pair<const char*, bool> cases[] = {
        {"http://example.com/", true},
        {"https://example.com/page?a=1&b=2", true},
        {"HTTPS://EXAMPLE.COM", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.com", false},
        {"/usr/bin/xterm", false},
        {"--help", false},
        {"example.com", false},
        {"http://", false},
        {"http:///path", false},
        {"https://example.com/a b", false},
        {"https://example.com/\n--option", false},
        {"", false},
    };
    for (const auto& [address, openable] : cases) {
        EXPECT_EQ(IsOpenableWebAddress(address), openable) << address;
        HeadlessBackend backend;
        EXPECT_EQ(backend.OpenWebAddress(address), openable) << address;
        // A refused address leaves no entry, so the list holds just what was really opened.
        EXPECT_EQ(backend.OpenedAddresses().size(), openable ? 1u : 0u) << address;
        // Refused before anything is started, whatever the backend.
        if (!openable) {
            EXPECT_FALSE(LaunchWebBrowser(address)) << address;
        }
    }
}

TEST(Cursors, MasksBecomeDataAndMask)
{
    // One row of four pixels: transparent, black, white, inverted.
    MonochromeCursorShape shape;
    shape.width = 4;
    shape.height = 1;
    // The highest bit is the leftmost pixel. Read as (AND, XOR) pairs, the four pixels are (1,0)
    // transparent, (0,0) black, (0,1) white and (1,1) inverted.
    shape.andMask = {0b1001'0000};
    shape.xorMask = {0b0011'0000};
    std::vector<uint8_t> data, mask;
    ToDataAndMask(shape, data, mask);
    // The mask is the AND mask turned over: 1001 becomes 0110, set for the black and the white
    // pixel. A data bit is set where AND and XOR agree, at the black and the inverted pixel, which
    // gives 0101. The row is four pixels wide, so the low half of the byte is padding and is left
    // out of the comparison.
    EXPECT_EQ(data[0] & 0xF0, 0b0101'0000);
    EXPECT_EQ(mask[0] & 0xF0, 0b0110'0000);

    HeadlessBackend backend;
    EXPECT_NE(backend.CreateMonochromeCursor(shape), nullptr);
    // The columns run from 0 to 3, so 4 is the first value outside.
    shape.hotX = 4;
    EXPECT_EQ(backend.CreateMonochromeCursor(shape), nullptr) << "hot spot outside";
    // The hot spot goes back inside first, so that the missing mask is the only reason left to
    // refuse the shape.
    shape.hotX = 0;
    shape.xorMask.clear();
    EXPECT_EQ(backend.CreateMonochromeCursor(shape), nullptr) << "mask too short";
}

TEST(HeadlessWindow, InjectedInputArrivesInOrder)
{
    HeadlessBackend backend;
    auto window = backend.OpenWindow({"Test", 800, 600});
    auto& headless = static_cast<HeadlessWindow&>(*window);
    headless.InjectMouseMove(10, 20);
    headless.InjectMouseButton(MouseButton::Left, true, 10, 20);
    headless.InjectMouseButton(MouseButton::Left, false, 10, 20);
    // The last argument is the click count; 2 turns the press into a double click message.
    headless.InjectMouseButton(MouseButton::Left, true, 10, 20, 2);
    headless.InjectWheel(-1);
    // The flags are down, repeat and Alt. With Alt held, Return arrives as a system key and types
    // no character, so the nine calls give exactly nine messages.
    headless.InjectKey({Hid::LeftAlt, 0, true, false, true});
    headless.InjectKey({Hid::Return, 0, true, false, true});
    headless.InjectText("q");
    headless.InjectMessage({WM_CLOSE, 0, 0});

    const uint32_t expected[] = {WM_MOUSEMOVE,     WM_LBUTTONDOWN, WM_LBUTTONUP,  WM_LBUTTONDBLCLK, WM_MOUSEWHEEL,
                                 WM_SYSKEYDOWN, WM_SYSKEYDOWN,  WM_CHAR, WM_CLOSE};
    std::vector<Message> received;
    Message message;
    while (window->PollMessage(message))
        received.push_back(message);
    ASSERT_EQ(received.size(), std::size(expected));
    for (size_t i = 0; i < received.size(); ++i)
        EXPECT_EQ(received[i].id, expected[i]) << i << " " << MessageName(received[i].id);
    // The buttons in wParam are those held after the event: the press includes its own button, the
    // release no longer does.
    EXPECT_EQ(received[1].wParam, MK_LBUTTON);
    EXPECT_EQ(received[2].wParam, 0u);
    // InjectWheel takes no position; the message carries the place where the pointer was last put.
    EXPECT_EQ(received[4].lParam, MakeLParam(10, 20));
    EXPECT_EQ(HighWordSigned(received[4].wParam), -120);
    EXPECT_EQ(received[6].wParam, VK_RETURN);

    int x = 0, y = 0;
    EXPECT_TRUE(window->MousePosition(x, y));
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 20);
    // The window is 800 wide, so the pointer is now outside it and MousePosition reports that by
    // its result.
    headless.InjectMouseMove(900, 20);
    EXPECT_FALSE(window->MousePosition(x, y));
}

// "frames N" holds the lines after it, those already written and those still
// to come, until N more frames have been presented; the polls meanwhile give
// nothing, and a bad count is logged and skipped.
TEST(HeadlessWindow, AFramesLineHoldsTheCommandsAfterItForThatManyPresents)
{
    const Testing::TempFolder folder("headless-frames");
    const std::filesystem::path input = folder.Path() / "input.txt";
    HeadlessBackend backend;
    auto window = backend.OpenWindow({"Test", 8, 8});
    auto& headless = static_cast<HeadlessWindow&>(*window);
    headless.FollowInputFile(input.string());
    std::vector<std::string> logged;
    // The sink writes into the local vector by reference, so it must be taken out again before the
    // vector goes.
    const LogSink previous = SetLogSink([&](std::string_view line) { logged.emplace_back(line); });
    // Polls until the queue is empty and keeps just the ids. As the lines of the file are read
    // during these polls, a drain also moves the script on.
    const auto drain = [&] {
        std::vector<uint32_t> ids;
        Message message;
        while (window->PollMessage(message))
            ids.push_back(message.id);
        return ids;
    };
    const std::vector<uint32_t> pixels(8 * 8, 0xFF000000u);
    // The pitch is in bytes: 8 pixels of 4 bytes each.
    const auto present = [&] { window->GetPresenter().Present({pixels.data(), 8, 8, 8 * 4}); };

    // "key a" gives a press and a release, then "frames 2" holds the rest. Of the lines behind it,
    // "frames x" is the bad one; "frames 0" is accepted and holds nothing.
    std::ofstream(input, std::ios::binary) << "key a\nframes 2\nclose\nframes x\nframes 0\nkey b\n";
    EXPECT_EQ(drain().size(), 2u) << "the key before the wait";
    present();
    // Appended in the middle of the wait: it has to queue behind the close and the key b instead
    // of overtaking them.
    std::ofstream(input, std::ios::binary | std::ios::app) << "key c\n";
    EXPECT_TRUE(drain().empty()) << "one frame of two";
    present();
    // The second present ends the wait, and a single drain carries out all the held lines.
    const std::vector<uint32_t> after = drain();
    ASSERT_EQ(after.size(), 1u + 2u + 2u) << "the close, then the keys b and c in order";
    EXPECT_EQ(after[0], uint32_t(WM_CLOSE));
    // Only "frames x" is logged, and only once, although the file was polled several times.
    ASSERT_EQ(logged.size(), 1u) << ::testing::PrintToString(logged);
    EXPECT_NE(logged[0].find("expected frames N"), std::string::npos) << logged[0];
    SetLogSink(previous);
}

TEST(HeadlessWindow, FollowsTheCommandsAppendedToItsInputFile)
{
    const Testing::TempFolder folder("headless-input");
    const std::filesystem::path input = folder.Path() / "input.txt";
    const std::filesystem::path shot = folder.Path() / "shot.png";
    HeadlessBackend backend;
    auto window = backend.OpenWindow({"Test", 64, 48});
    auto& headless = static_cast<HeadlessWindow&>(*window);
    headless.FollowInputFile(input.string());
    std::vector<std::string> logged;
    const LogSink previous = SetLogSink([&](std::string_view line) { logged.emplace_back(line); });
    const auto drain = [&] {
        std::vector<Message> received;
        Message message;
        while (window->PollMessage(message))
            received.push_back(message);
        return received;
    };
    // No file yet: no input.
    EXPECT_TRUE(drain().empty());

    // The good lines give 3 messages for the click, 3 for escape, which also types a character, 2
    // for the key a, 3 for the text and 1 for the close, twelve in all. The comment and the empty
    // line are passed over without a log entry. "key ret" has no line break yet and must not be
    // taken for a complete command.
    std::ofstream(input, std::ios::binary) << "# a comment\n\nclick 10 20\nkey escape\nkey a\ntype Ann\nclose\nwave\nkey f12\nclick 3\n"
                                              "shot " << shot.string() << "\nkey ret";
    const std::vector<Message> received = drain();
    const uint32_t expected[] = {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_KEYDOWN, WM_CHAR, WM_KEYUP,
                                 WM_KEYDOWN,   WM_KEYUP,       WM_CHAR,      WM_CHAR,    WM_CHAR,
                                 WM_CLOSE};
    ASSERT_EQ(received.size(), std::size(expected));
    for (size_t i = 0; i < received.size(); ++i)
        EXPECT_EQ(received[i].id, expected[i]) << i << " " << MessageName(received[i].id);
    EXPECT_EQ(received[1].lParam, MakeLParam(10, 20));
    EXPECT_EQ(received[3].wParam, VK_ESCAPE);
    // A key command gives the virtual key code, which is upper case for a letter; the typed text
    // further on keeps the case it was written in.
    EXPECT_EQ(received[6].wParam, uint32_t('A'));
    EXPECT_EQ(received[8].wParam, uint32_t('A'));
    EXPECT_EQ(received[10].wParam, uint32_t('n'));
    // The bad lines are logged with the file's name and skipped; the picture
    // needs a frame, which there was none of yet.
    ASSERT_EQ(logged.size(), 4u) << ::testing::PrintToString(logged);
    EXPECT_NE(logged[0].find("input.txt: not a command"), std::string::npos) << logged[0];
    EXPECT_NE(logged[1].find("\"key f12\""), std::string::npos) << logged[1];
    EXPECT_NE(logged[2].find("expected click X Y"), std::string::npos) << logged[2];
    EXPECT_NE(logged[3].find("shot.png"), std::string::npos) << logged[3];
    EXPECT_FALSE(std::filesystem::exists(shot));

    // The unfinished last line waits for its line break; then a frame is pictured.
    const std::vector<uint32_t> pixels(64 * 48, 0xFF204060u);
    // Presented before the next poll, so that the new shot line finds a frame to write.
    window->GetPresenter().Present({pixels.data(), 64, 48, 64 * 4});
    // The first bytes complete the waiting line to "key return", which gives the three messages
    // below; the shot adds none.
    std::ofstream(input, std::ios::binary | std::ios::app) << "urn\nshot " << shot.string() << "\n";
    const std::vector<Message> later = drain();
    ASSERT_EQ(later.size(), 3u);
    EXPECT_EQ(later[0].wParam, VK_RETURN);
    const Testing::PngPixels png = Testing::ReadPng(shot.string());
    EXPECT_EQ(png.width, 64);
    EXPECT_EQ(png.height, 48);
    // The picture is complete under its own name, with no partial file left beside it.
    EXPECT_FALSE(std::filesystem::exists(shot.string() + ".part"));
    EXPECT_TRUE(drain().empty()) << "each line is carried out once";

    // In full screen a click names the frame's pixel, not the letterboxed desktop's.
    ASSERT_TRUE(window->SetFullscreen(true));
    Placement placement;
    // Source, destination and target are the same size, so the click must come back with the very
    // numbers it was written with.
    placement.source = placement.dest = {0, 0, 64, 48};
    placement.targetWidth = 64;
    placement.targetHeight = 48;
    ASSERT_TRUE(window->GetPresenter().Present({pixels.data(), 64, 48, 64 * 4}, placement));
    std::ofstream(input, std::ios::binary | std::ios::app) << "click 32 24\n";
    const std::vector<Message> clicked = drain();
    ASSERT_EQ(clicked.size(), 3u);
    EXPECT_EQ(clicked[1].id, uint32_t(WM_LBUTTONDOWN));
    EXPECT_EQ(clicked[1].lParam, MakeLParam(32, 24));
    // A move is the pointer alone, at the frame's pixel; a move without its Y is logged.
    logged.clear();
    std::ofstream(input, std::ios::binary | std::ios::app) << "move 40 12\nmove 5\n";
    const std::vector<Message> moved = drain();
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0].id, uint32_t(WM_MOUSEMOVE));
    EXPECT_EQ(moved[0].lParam, MakeLParam(40, 12));
    ASSERT_EQ(logged.size(), 1u) << ::testing::PrintToString(logged);
    EXPECT_NE(logged[0].find("expected move X Y"), std::string::npos) << logged[0];
    SetLogSink(previous);
}

TEST(HeadlessWindow, KeepsWhatTheProgramSet)
{
    HeadlessBackend backend;
    auto window = backend.OpenWindow({"First", 640, 480, false, true});
    auto& headless = static_cast<HeadlessWindow&>(*window);
    EXPECT_EQ(window->Width(), 640);
    EXPECT_TRUE(window->GetPresenter().VSync());
    window->SetTitle("Second");
    EXPECT_EQ(headless.Title(), "Second");
    EXPECT_TRUE(window->SetFullscreen(true));
    EXPECT_TRUE(window->IsFullscreen());
    // The window gets a bare pointer and the ownership stays with hand, so the comparison is of
    // the same object, not of an equal cursor.
    const auto hand = backend.CreateSystemCursor(SystemCursor::Hand);
    window->SetCursor(hand.get());
    EXPECT_EQ(headless.CurrentCursor(), hand.get());
    window->Raise();
    EXPECT_EQ(headless.RaiseCount(), 1);
    // Letters outside ASCII take several bytes in UTF-8 and must come back whole.
    EXPECT_TRUE(backend.SetClipboardText("zażółć"));
    EXPECT_EQ(backend.GetClipboardText(), "zażółć");
}

// getenv gives null when the variable is not set. ASSERT_STREQ accepts null and reports a
// mismatch, so the test stops there before a backend is created.
TEST(BackendSelection, HeadlessWhenAsked)
{
    // Tests run with LUME_HEADLESS=1; the backend must respect it whatever the display.
    ASSERT_STREQ(std::getenv("LUME_HEADLESS"), "1");
    EXPECT_TRUE(CreateBackend()->IsHeadless());
}

} // namespace
} // namespace Lume::Platform
