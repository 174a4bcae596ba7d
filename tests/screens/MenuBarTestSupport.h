// The menu bar tests' fixture: the test location with a real TMenuWidget, the
// bar's pictures as one-colour images of sizes of their own, the bar's texts,
// the bar's scene file read from tests/screens/fixtures (the current folder
// while a test runs) and the log captured line by line.
#pragma once

#include "app/AppGlobals.h"
#include "common/Format.h"
#include "common/Log.h"
#include "clips/Clip.h"
#include "clips/Scene.h"
#include "game/TestLocation.h"
#include "platform/Folders.h"
#include "screens/MenuWidget.h"
#include "screens/ScreenMakers.h"
#include "widgets/ButtonEx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <memory>
#include <string>
#include <vector>

namespace Lume::Testing {

// Sets up global state that a menu bar test depends on and puts it back afterwards, so tests can
// run in one process in any order. The constructor installs the bar's spawner, the pictures, the
// texts, the log handler and the folder before the test body runs. A test then pushes a location
// with PushPlainLocation, takes its bar with Bar, and asks about clips through ClipOf and Shown.
// Sounds are read from the location, log lines from mLog, and widget order from the application's
// widget manager. The destructor undoes the process-wide settings while the members they refer to
// still exist.
class MenuBarTest : public TakeUseTest {
protected:
    // The pictures' colours, as the drawn picture shows them.
    static constexpr uint32_t kSquareColour = 0xFF2040A0u;
    static constexpr uint32_t kYesNoColour = 0xFFC0A020u;
    static constexpr uint32_t kBarColour = 0xFF603020u;

    MenuBarTest()
    {
        // Taken before UseFolder moves away at the end of the constructor; read later, it would
        // name the fixtures folder and the destructor would have nothing to go back to.
        mPreviousFolder = Platform::CurrentFolder();
        // The game clock of an earlier test would hold the input block of this one's first fade.
        ResetGameClock();
        SetMenuSpawner(&mBarSpawner);
        // Each entry is id, width, height and colour. The states of one button share a size and
        // differ in colour, while some pictures differ by a single pixel, such as FINISH at 70 by
        // 14 and SKIP at 71 by 14, so a size alone tells them apart.
        LoadSolidImages("MenuBar", {{"IMAGE_BLACK_PIXEL", 1, 1, 0xFF000000u},
                                    {"IMAGE_GUI_NOTE", 60, 50, 0xFF808080u},
                                    {"IMAGE_GUI_NOTE_H", 60, 50, 0xFF909090u},
                                    {"IMAGE_GUI_HAT", 50, 50, 0xFF808080u},
                                    {"IMAGE_GUI_HAT_H", 50, 50, 0xFF909090u},
                                    {"IMAGE_GUI_COMPASS", 70, 70, 0xFF808080u},
                                    {"IMAGE_GUI_QUESTION", 40, 40, 0xFF808080u},
                                    {"IMAGE_GUI_QUESTION_H", 40, 40, 0xFF909090u},
                                    {"IMAGE_GUI_MINIGAME_END_B", 80, 30, 0xFF808080u},
                                    {"IMAGE_GUI_MINIGAME_END_BO", 80, 30, 0xFF909090u},
                                    {"IMAGE_GUI_MINIGAME_END_BP", 80, 30, 0xFFA0A0A0u},
                                    {"IMAGE_GUI_MENU_B_ON", 90, 40, 0xFF808080u},
                                    {"IMAGE_GUI_MENU_B_PRESS", 90, 40, 0xFF909090u},
                                    {"IMAGE_GUI_MENU_B", 90, 40, 0xFFA0A0A0u},
                                    {"IMAGE_GUI_IGM_CONTINUE", 200, 40, 0xFF808080u},
                                    {"IMAGE_GUI_IGM_CONTINUE_O", 200, 40, 0xFF909090u},
                                    {"IMAGE_GUI_IGM_CONTINUE_P", 200, 40, 0xFFA0A0A0u},
                                    {"IMAGE_GUI_IGM_EXIT", 200, 40, 0xFF808080u},
                                    {"IMAGE_GUI_IGM_EXIT_O", 200, 40, 0xFF909090u},
                                    {"IMAGE_GUI_IGM_EXIT_P", 200, 40, 0xFFA0A0A0u},
                                    {"IMAGE_GUI_IGM_SETTINGS", 200, 40, 0xFF808080u},
                                    {"IMAGE_GUI_IGM_SETTINGS_O", 200, 40, 0xFF909090u},
                                    {"IMAGE_GUI_IGM_SETTINGS_P", 200, 40, 0xFFA0A0A0u},
                                    {"IMAGE_MM_OK_SIGN", 64, 48, 0xFF20C020u},
                                    {"IMAGE_MM_OK_SIGN_H", 64, 48, 0xFF30D030u},
                                    {"IMAGE_MM_OK_SIGN_O", 64, 48, 0xFF40E040u},
                                    {"IMAGE_MM_FAIL_SIGN", 64, 48, 0xFFC02020u},
                                    {"IMAGE_MM_FAIL_SIGN_H", 64, 48, 0xFFD03030u},
                                    {"IMAGE_MM_FAIL_SIGN_O", 64, 48, 0xFFE04040u},
                                    {"IMAGE_MB_BAR", 1024, 100, kBarColour},
                                    {"IMAGE_MB_FINISH", 70, 14, 0xFFFFFFFFu},
                                    {"IMAGE_MB_SKIP", 71, 14, 0xFFFFFFFFu},
                                    {"IMAGE_MB_TROPHY", 250, 120, 0xFFE0C000u},
                                    {"IMAGE_MB_SQUARE", 400, 300, kSquareColour},
                                    {"IMAGE_MB_TITLE", 380, 60, 0xFF4060C0u},
                                    {"IMAGE_MB_CONTINUE", 200, 41, 0xFFE0E0E0u},
                                    {"IMAGE_MB_SETTINGS", 200, 42, 0xFFE0E0E0u},
                                    {"IMAGE_MB_EXIT", 200, 43, 0xFFE0E0E0u},
                                    {"IMAGE_MB_YESNO", 300, 150, kYesNoColour}});
        // Each text is its own id widened character by character, so COMMON_MENU reads
        // L"COMMON_MENU" and a test can tell from a text which id was asked for.
        for (const char* id : {"COMMON_TROPHIES", "COMMON_QUESTION", "COMMON_MENU", "COMMON_NOTE"})
            mApp.SetString(id, std::wstring(id, id + std::char_traits<char>::length(id)));
        // Installed after the pictures are loaded, so mLog holds nothing from that step. The
        // arguments are formatted at once because a va_list is valid only during the call. The
        // lambda keeps this, so it must be removed before the fixture goes.
        Lume::SetLogHandler(
            [this](const char* format, va_list args) { mLog.push_back(VFormatString(format, args)); });
        UseFolder(LUME_SCREENS_FIXTURES_DIR);
    }

    // The body runs before the members and the base class are destroyed, so the log handler is
    // taken off while mLog is still alive, and lines logged during the later teardown are not
    // captured.
    ~MenuBarTest() override
    {
        Lume::SetLogHandler(nullptr);
        Platform::ChangeFolder(mPreviousFolder);
        ResetScreenMakers();
        TMenuWidget::ResetGlobals();
        ResetGameClock();
    }

    // The clock is held in three globals, whole milliseconds, fractional milliseconds and seconds,
    // which have to be zeroed together to agree.
    static void ResetGameClock()
    {
        gGameTimeMs = 0;
        gGameTimeMsF = 0.0f;
        gGameTimeSeconds = 0.0f;
    }

    // The bar's scene file is read from the current folder, as in the game.
    void UseFolder(const std::string& folder) { EXPECT_TRUE(Platform::ChangeFolder(folder)) << folder; }

    // The test location pushed without its start hint, its first fade over.
    std::shared_ptr<TestLocation> PushPlainLocation()
    {
        std::shared_ptr<TestLocation> location = PushLocation(false);
        location->CloseTutorialBox();
        // A fixed count of ticks, with no check of the fader afterwards; a longer first fade would
        // need a larger number here.
        mApp.Step(60);
        return location;
    }

    static TMenuWidget& Bar(const GamesBase& screen)
    {
        // A missing menu and a menu of another type both give null here, so both end in the
        // exception. The reference returned does not keep the bar alive; the screen must outlive
        // its use.
        auto* bar = dynamic_cast<TMenuWidget*>(screen.GetMenu().get());
        if (bar == nullptr)
            throw std::runtime_error("the screen has no menu bar");
        return *bar;
    }

    // The clip of the bar's scene; null when missing.
    static std::shared_ptr<Clip> ClipOf(const TMenuWidget& bar, const std::string& path)
    {
        // Null also when the object found is not a Clip.
        return bar.GetScene() ? std::dynamic_pointer_cast<Clip>(bar.GetScene()->FindObject(path)) : nullptr;
    }

    // A missing clip counts as not shown, so a false answer alone does not prove that the path
    // exists.
    static bool Shown(const TMenuWidget& bar, const std::string& path)
    {
        const std::shared_ptr<Clip> clip = ClipOf(bar, path);
        return clip != nullptr && clip->IsVisible();
    }

    int SoundCount(const TestLocation& location, const std::string& name) const
    {
        return int(std::count(location.mSounds.begin(), location.mSounds.end(), name));
    }

    // The part must lie within one captured line; text spread over two log calls is not found.
    bool LogHas(const std::string& part) const
    {
        return std::any_of(mLog.begin(), mLog.end(),
                           [&](const std::string& line) { return line.find(part) != std::string::npos; });
    }

    // The window's widgets in their order, back first.
    std::vector<Widget*> WindowOrder() const
    {
        // A copy of the list, so it stays as it was when widgets are later added or moved; the
        // pointers do not own the widgets.
        return std::vector<Widget*>(mApp.mpWidgetManager->mWidgets.begin(),
                                    mApp.mpWidgetManager->mWidgets.end());
    }

    // The position of the widget in the window's order; -1 when not there.
    std::ptrdiff_t OrderOf(const Widget* widget) const
    {
        const std::vector<Widget*> order = WindowOrder();
        const auto at = std::find(order.begin(), order.end(), widget);
        // Counted from the back: in the order a, b, c the answer for c is 2, and a larger number
        // is nearer the front. As -1 is below every real position, check that a widget is present
        // before comparing two positions.
        return at == order.end() ? -1 : at - order.begin();
    }

    TMenuWidgetSpawner mBarSpawner;
    // Grows through the whole test and is not cleared by the helpers, so LogHas also sees lines
    // from earlier steps.
    std::vector<std::string> mLog;
    std::string mPreviousFolder;
};

} // namespace Lume::Testing
