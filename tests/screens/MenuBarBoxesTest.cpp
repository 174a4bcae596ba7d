// The boxes of the sample menu bar that the player reads over a location: the
// open pause menu and its exit question, drawn over whatever the location drew,
// hide it, and are drawn at their pictures' own size.
#include "clips/ClipBase.h"
#include "graphics/Image.h"
#include "scene/ImageRenderables.h"
#include "screens/MenuBarSampleFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace Lume::Testing {
namespace {

class MenuBarBoxesTest : public MenuBarSampleTest {
protected:
    void SetUp() override { mBar = &PushLocationWithBar(); }

    // The box's picture where the bar draws it, centred on its clip; a
    // stretched placeholder would stretch the caption it carries.
    void ExpectOpaqueAtItsOwnSize(const std::string& path)
    {
        SCOPED_TRACE(path);
        const std::shared_ptr<ClipBase> clip = Find(path);
        ASSERT_NE(clip, nullptr);
        const auto picture = std::dynamic_pointer_cast<TImageRenderable>(clip->GetContent());
        ASSERT_NE(picture, nullptr);
        ASSERT_NE(picture->GetImage(), nullptr);
        const LumeTransform2D placed = clip->GetWorldTransform();
        EXPECT_EQ(placed.GetScale().x, 1.0f);
        EXPECT_EQ(placed.GetScale().y, 1.0f);
        const int width = picture->GetImage()->GetWidth();
        const int height = picture->GetImage()->GetHeight();
        const int left = int(std::lround(placed.GetTranslation().x)) - width / 2;
        const int top = int(std::lround(placed.GetTranslation().y)) - height / 2;
        const auto drawBar = [this](MemoryImage& picture) {
            Graphics g(&picture);
            mBar->DrawOverlay(&g);
        };
        EXPECT_EQ(PixelsShowingThrough(drawBar, left, top, width, height), 0)
            << "the location shows through the box at (" << left << ", " << top << ") " << width << " x "
            << height;
    }
};

TEST_F(MenuBarBoxesTest, ThePauseMenuAndItsQuestionHideTheLocation)
{
    mBar->SetMenuOpen(true);
    mApp.Step(2);
    ASSERT_TRUE(Shown("_root.MenuImg"));
    for (const char* path : {"_root.MenuImg.Picture", "_root.MenuSquare.Picture"})
        ExpectOpaqueAtItsOwnSize(path);

    mBar->OnExitClicked();
    mApp.Step(2);
    ASSERT_TRUE(Shown("_root.YESNO"));
    ASSERT_FALSE(Shown("_root.MenuImg"));
    ExpectOpaqueAtItsOwnSize("_root.YESNO.Back");
}

} // namespace
} // namespace Lume::Testing
