// The showcase's controls page: after its scripted input the controls hold
// what the mouse and the keys did, and the picture shows the name field's
// selection and the hovered link.
#include "pages/ControlsPage.h"

#include "graphics/Font.h"
#include "widgets/Checkbox.h"
#include "widgets/EditWidget.h"
#include "widgets/HyperlinkWidget.h"
#include "widgets/Slider.h"

#include <gtest/gtest.h>

namespace Lume {
namespace {

uint32_t PixelAt(MemoryImage& image, int x, int y)
{
    return image.GetBits()[y * image.mWidth + x];
}

TEST(ControlsPage, TheScriptLeavesItsMarks)
{
    Showcase::ControlsScene scene;
    const std::unique_ptr<MemoryImage> page = Showcase::RenderControlsPage(scene);
    ASSERT_EQ(page->mWidth, Showcase::kControlsPageWidth);
    ASSERT_EQ(page->mHeight, Showcase::kControlsPageHeight);

    EditWidget& name = *scene.mNameField;
    EXPECT_EQ(name.GetText(), L"Adventurer") << "ten characters kept";
    EXPECT_EQ(name.mHilitePos, 10);
    EXPECT_EQ(name.mCursorPos, 6);
    EXPECT_EQ(scene.mPasswordField->GetText(), L"secret");
    EXPECT_GT(scene.mMusicSlider->GetRealValue(), 60.0) << "the thumb was dragged right";
    EXPECT_EQ(scene.mSoundSlider->GetRealValue(), 35.0);
    EXPECT_NEAR(scene.mVerticalSlider->GetRealValue(), 70.0, 1.0);
    for (size_t i = 0; i < scene.mCheckboxes.size(); ++i)
        EXPECT_EQ(scene.mCheckboxes[i]->IsChecked(), i >= 3) << i;

    // The selection is a black block over the end of the name; the field is white before it.
    const int rowY = int(name.mY) + name.mHeight / 2;
    int black = 0;
    for (int x = int(name.mX) + 4; x < int(name.mX) + name.mWidth - 4; ++x)
        black += PixelAt(*page, x, rowY) == 0xFF000000u;
    EXPECT_GT(black, 20);
    EXPECT_EQ(PixelAt(*page, int(name.mX) + name.mWidth - 10, rowY), 0xFFFFFFFFu);

    // The link was hovered when the picture was taken: its underline is in the over colour.
    const HyperlinkWidget& link = *scene.mLink;
    const int labelWidth = link.mFont->StringWidth(link.mLabel);
    const int left = int(link.mX) + (link.mWidth - labelWidth) / 2;
    int solidRows = 0;
    for (int y = int(link.mY); y < int(link.mY) + link.mHeight; ++y) {
        bool solid = true;
        for (int x = left; x < left + labelWidth; ++x)
            solid = solid && PixelAt(*page, x, y) == link.mOverColor.ToARGB();
        solidRows += solid;
    }
    EXPECT_EQ(solidRows, 2) << "two underline rows";
}

} // namespace
} // namespace Lume
