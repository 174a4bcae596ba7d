// The bar's construction and layout: the spawner's set-up of the owner, the
// twelve buttons on their clips, the catchers, the question screen, and the
// bar without its scene file.
#include "MenuBarTestSupport.h"

#include "game/QuestionScreen.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "registry/SavedState.h"
#include "registry/XmlArchive.h"
#include "resources/ResourceManager.h"
#include "scene/TransModifiers.h"
#include "scene/Updatables.h"

#include <boost/archive/xml_oarchive.hpp>
#include <boost/serialization/nvp.hpp>
#include <boost/serialization/shared_ptr.hpp>

#include <sstream>

namespace Lume::Testing {
namespace {

TEST_F(MenuBarTest, TheSpawnerGivesTheOwnerItsFadeImageAndTheBarItsTooltip)
{
    // The location is made directly and not pushed, so the bar has had no layout yet; the tests
    // below go through PushPlainLocation, after which the twelve buttons exist.
    auto location = std::make_shared<TestLocation>(&mApp);
    TMenuWidget& bar = Bar(*location);
    EXPECT_EQ(bar.GetOwner(), location.get());
    EXPECT_EQ(location->GetImage(), mApp.GetImage("IMAGE_BLACK_PIXEL"));
    EXPECT_EQ(location->GetFont(), mApp.mpResourceManager->GetFont("FONT_DEFAULT"));
    EXPECT_TRUE(bar.GetTooltip());
    EXPECT_TRUE(bar.IsHintReady());
    EXPECT_TRUE(bar.IsTimerBarEnabled());
    EXPECT_EQ(bar.GetMode(), 0);
    EXPECT_FALSE(bar.IsTimerPaused());
    EXPECT_TRUE(bar.GetButtons().empty());
    // Before the layout the bar's buttons are missing: the operations do nothing.
    bar.SetMenuOpen(true);
    bar.KeyDown(TMenuWidget::kEscapeKey);
    bar.BringButtonsToFront();
    bar.LockButtons(true);
    // The lock is a state of the bar itself: it is remembered even though there was no button to
    // lock.
    EXPECT_TRUE(bar.AreButtonsLocked());
}

TEST_F(MenuBarTest, TheLayoutPutsTwelveButtonsOnTheirClips)
{
    const std::shared_ptr<TestLocation> location = PushPlainLocation();
    TMenuWidget& bar = Bar(*location);
    ASSERT_TRUE(bar.GetScene());
    // The bar plays in a scene of its own, apart from the location's, so the "_root" paths below
    // are looked up in the bar's scene.
    EXPECT_EQ(location->GetCurrentScene() != bar.GetScene().get(), true);
    EXPECT_EQ(bar.GetCurrentScene(), bar.GetScene().get());

    const struct {
        const char* image;
        const char* clip;
        // True for the five buttons on the bar itself (note, reset, hint, question, menu), false
        // for those of the minigame, the pause menu and YES/NO. As mVisible is false for all
        // twelve after the layout, this flag is what tells the two groups apart.
        bool hitWhenHidden;
    } table[] = {
        {"IMAGE_GUI_NOTE", "_root.Note", true},
        {"IMAGE_GUI_HAT", "_root.Reset", true},
        {"IMAGE_GUI_COMPASS", "_root.Hint", true},
        {"IMAGE_GUI_QUESTION", "_root.Question", true},
        {"IMAGE_GUI_MINIGAME_END_B", "_root.ExMin.Button", false},
        {"IMAGE_GUI_MINIGAME_END_B", "_root.MinigameEndButt.ButtonClip.Button", false},
        {"IMAGE_GUI_MENU_B_ON", "_root.Menu", true},
        {"IMAGE_GUI_IGM_CONTINUE", "_root.continue", false},
        {"IMAGE_GUI_IGM_EXIT", "_root.exit", false},
        {"IMAGE_MM_OK_SIGN", "_root.YESNO.YES_CLIP.YesBtn", false},
        {"IMAGE_MM_FAIL_SIGN", "_root.YESNO.NO_CLIP.NoBtn", false},
        {"IMAGE_GUI_IGM_SETTINGS", "_root.settings", false},
    };
    const std::vector<TMenuWidget::ButtonRef> buttons = bar.GetButtons();
    // The loop pairs button i with row i, so the rows must stand in the order GetButtons gives.
    // The count is asserted first because one button more would read past the table's end.
    ASSERT_EQ(buttons.size(), std::size(table));
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        SCOPED_TRACE(table[i].clip);
        const TMenuWidget::ButtonRef& button = buttons[i];
        ASSERT_TRUE(button);
        EXPECT_EQ(button->mNormalImage, mApp.GetImage(table[i].image));
        EXPECT_FALSE(button->mVisible);
        EXPECT_EQ(button->GetHitWhenHidden(), table[i].hitWhenHidden);
        EXPECT_TRUE(button->mIsExclusiveHitTarget);
        EXPECT_EQ(button->mWidgetManager, mApp.mpWidgetManager.get());
        // The link is checked from the clip's side too: the clip's content is a controller, and it
        // must hold the very same button, not an equal one.
        const auto controller = bar.GetScene()->GetObjectContentAs<TWidgetControler>(table[i].clip);
        ASSERT_TRUE(controller);
        EXPECT_EQ(controller->GetWidget(), button);
    }
    // The buttons follow their clips: the pause-menu button is centred on "_root.Menu".
    EXPECT_FLOAT_EQ(bar.GetPauseMenuButton()->mX, 960.0f - 45.0f);
    // The clip's point is (960, 720) and mX, mY are the button's top left corner, so half the
    // size, 45 by 20, is taken off: 915, 700.
    EXPECT_FLOAT_EQ(bar.GetPauseMenuButton()->mY, 720.0f - 20.0f);
    // YES and NO take the whole rectangle, not only the picture's opaque pixels.
    EXPECT_FALSE(bar.GetYesButton()->mAlphaHitTest);
    EXPECT_TRUE(bar.GetContinueButton()->mAlphaHitTest);

    EXPECT_TRUE(Shown(bar, "_root.MinigameEndButt.ButtonClip.FinishText"));
    EXPECT_FALSE(Shown(bar, "_root.MinigameEndButt.ButtonClip.SkipText"));

    // A catcher covers the whole 1024 by 768 window. It has to start hidden and without hits while
    // hidden, or it would take the pointer from everything beneath it.
    for (const TMenuWidget::ButtonRef& catcher : {bar.GetCatcherA(), bar.GetCatcherB(), bar.GetCatcherC()}) {
        ASSERT_TRUE(catcher);
        EXPECT_EQ(catcher->mX, 0);
        EXPECT_EQ(catcher->mY, 0);
        EXPECT_EQ(catcher->mWidth, 1024);
        EXPECT_EQ(catcher->mHeight, 768);
        EXPECT_FALSE(catcher->mVisible);
        EXPECT_FALSE(catcher->GetHitWhenHidden());
    }
    EXPECT_FALSE(bar.GetCatcherA()->mIsExclusiveHitTarget);
    EXPECT_TRUE(bar.GetCatcherC()->mIsExclusiveHitTarget);

    // The question screen is the owner's registered "Question".
    ASSERT_TRUE(bar.GetQuestionScreen());
    EXPECT_EQ(location->GetScreensManager()->GetScreen("Question"), bar.GetQuestionScreen());
    EXPECT_FALSE(bar.IsQuestionScreenVisible());
    // The trophy pop-up keeps no fader without "_root.ControlFader"; no line was logged for the file.
    EXPECT_FALSE(LogHas("Menu.xml"));
}

TEST_F(MenuBarTest, ALayoutMadeAgainReplacesTheButtonsInTheWindow)
{
    const std::shared_ptr<TestLocation> location = PushPlainLocation();
    TMenuWidget& bar = Bar(*location);
    // Holding the first set keeps the old buttons alive through the second layout, so no new
    // button can get an old one's address and confuse the comparisons below.
    const std::vector<TMenuWidget::ButtonRef> first = bar.GetButtons();
    const TMenuWidget::ButtonRef firstCatcher = bar.GetCatcherC();
    // The push has already run the layout once; this is the second run on the same bar.
    bar.LoadLayout();
    for (const TMenuWidget::ButtonRef& button : first) {
        EXPECT_EQ(OrderOf(button.get()), -1);
        // The location keeps its own list of overlay buttons beside the window's, so a replaced
        // button has to leave both.
        EXPECT_EQ(
            std::count(location->GetOverlayButtons().begin(), location->GetOverlayButtons().end(), button),
            0);
    }
    EXPECT_EQ(OrderOf(firstCatcher.get()), -1);
    for (const TMenuWidget::ButtonRef& button : bar.GetButtons())
        EXPECT_NE(OrderOf(button.get()), -1);
    // The question screen registered again is the same one.
    EXPECT_EQ(location->GetScreensManager()->GetScreen("Question"), bar.GetQuestionScreen());
}

TEST_F(MenuBarTest, WithoutTheSceneFileTheSceneIsEmptyAndTheBarStillWorks)
{
    // The folder is switched before the push because the push runs the layout, which reads the
    // scene file.
    UseFolder(mEnvironment.Path().string());
    const std::shared_ptr<TestLocation> location = PushPlainLocation();
    TMenuWidget& bar = Bar(*location);
    ASSERT_TRUE(bar.GetScene());
    ASSERT_TRUE(bar.GetScene()->GetRoot());
    // Scene and root still exist, so a clip lookup has somewhere to search and simply finds
    // nothing.
    EXPECT_EQ(bar.GetScene()->GetRoot()->GetChildCount(), 0);
    EXPECT_TRUE(LogHas("Menu.xml"));
    // The buttons exist without their clips; nothing that needs a clip breaks.
    EXPECT_EQ(bar.GetButtons().size(), 12u);
    bar.SetMenuOpen(true);
    EXPECT_TRUE(bar.IsMenuOpen());
    bar.AskYesNo(nullptr);
    bar.SetYesNoOnly(true);
    MemoryImage picture;
    picture.Create(1024, 768);
    Graphics g(&picture);
    // No pixel is compared: the drawing only has to get through with the menu open and no clips.
    location->DrawOverlays(&g);
    bar.CloseAll();
    EXPECT_FALSE(bar.IsMenuOpen());
}

TEST_F(MenuBarTest, TheBarIsExportedUnderItsNameWithItsBasesOnly)
{
    // Read back, a bar belongs to the current game screen.
    const std::shared_ptr<TestLocation> location = PushPlainLocation();
    ASSERT_EQ(GamesBase::GetCurrent(), location.get());
    // The pointer is of the base type on purpose: only then does the archive write the real
    // class's name and need it to build the object again.
    const std::shared_ptr<TMenuIntereface> bar = std::make_shared<TMenuWidget>(location.get());

    std::ostringstream out;
    {
        // The archive writes its closing tags when it is destroyed, so it must go out of scope
        // before the text is taken.
        boost::archive::xml_oarchive archive(out);
        archive << boost::serialization::make_nvp("bar", bar);
    }
    const std::string xml = out.str();
    EXPECT_NE(xml.find("class_name=\"TMenuWidget\""), std::string::npos) << xml;
    // Each search starts at the previous match, so the four bases must open in this order, not
    // merely be present.
    std::size_t at = 0;
    for (const char* element : {"<TMenuIntereface", "<TRenderable", "<TTimeUpdatable", "<TClipContent"}) {
        const std::size_t next = xml.find(element, at);
        ASSERT_NE(next, std::string::npos) << element << "\n" << xml;
        at = next;
    }
    std::shared_ptr<TMenuIntereface> fromXml;
    ASSERT_TRUE(
        LoadXmlFromBytes(std::span(reinterpret_cast<const std::uint8_t*>(xml.data()), xml.size()), "bar.xml",
                         [&](XmlIArchive& ar) { ar >> boost::serialization::make_nvp("bar", fromXml); }));
    // The cast proves that the whole derived bar was built again, not just its base.
    const auto* readXml = dynamic_cast<TMenuWidget*>(fromXml.get());
    ASSERT_NE(readXml, nullptr);
    EXPECT_EQ(readXml->GetOwner(), location.get());

    std::vector<std::uint8_t> bytes;
    // Boost registers an exported class for each archive type, so the XML round trip does not
    // vouch for the binary one.
    ASSERT_TRUE(SaveToBytes(bytes, "bar", [&](BinaryOArchive& ar) { ar << bar; }));
    std::shared_ptr<TMenuIntereface> fromBinary;
    ASSERT_TRUE(LoadFromBytes(bytes, "bar", [&](BinaryIArchive& ar) { ar >> fromBinary; }));
    EXPECT_NE(dynamic_cast<TMenuWidget*>(fromBinary.get()), nullptr);
}

} // namespace
} // namespace Lume::Testing
