// The dialog's button: its face from a component image, the label shifted
// while pressed and the translation given back afterwards.
#include "widgets/DialogButton.h"

#include "graphics/Graphics.h"
#include "support/FakeFont.h"
#include "support/RecordingImage.h"

#include <gtest/gtest.h>

namespace Lume {
namespace {

using TestSupport::FakeFont;
using TestSupport::RecordingImage;

// Records where the context's translation put each label.
class ShiftFont : public FakeFont {
public:
    // The base class records the position it is passed, which does not contain the translation.
    // Adding it here, cut to whole pixels, makes the shift of a pressed label visible in mDrawn.
    void DrawString(Graphics* graphics, int x, int y, const std::wstring& text, const Color& color,
                    const TRect<int>& clipRect) override
    {
        FakeFont::DrawString(graphics, x + int(graphics->mTransX), y + int(graphics->mTransY), text, color,
                             clipRect);
    }
    // The button draws with a duplicate of the font it is given. Without this override that would
    // be a plain FakeFont, and a pressed label would seem to stay in place.
    Font* Duplicate() override { return new ShiftFont(*this); }
};

TEST(DialogButtonTest, ThePressedLabelMovesWithTheFace)
{
    RecordingImage component(30, 30);
    DialogButton button(&component, 1000, nullptr);
    EXPECT_TRUE(button.GetShowHandCursor());
    EXPECT_EQ(button.GetColor(ButtonWidget::COLOR_BKG), Color(212, 212, 212, 255));
    button.mLabel = L"OK";
    ShiftFont font;
    button.SetFont(&font);
    auto* drawn = static_cast<FakeFont*>(button.mFont.get());
    button.SetColor(ButtonWidget::COLOR_LABEL_HILITE, Color(1, 2, 3, 255));
    button.ResizeButton(0, 0, 100, 24);
    // "OK" is 20 wide, so it starts at (100 - 20) / 2 = 40; pressed, it moves one pixel right and
    // down. The highlight colour follows the mouse being over the button, pressed or not.
    struct Case {
        bool down, over;
        int x, y;
        Color color;
    };
    const Case cases[] = {
        {false, false, 40, 15, Color(255, 255, 255, 255)},
        {false, true, 40, 15, Color(1, 2, 3, 255)},
        {true, true, 41, 16, Color(1, 2, 3, 255)},
        // Held with the mouse elsewhere is not pressed.
        {true, false, 40, 15, Color(255, 255, 255, 255)},
    };
    for (const Case& c : cases) {
        button.mIsDown = c.down;
        button.mIsOver = c.over;
        drawn->mDrawn.clear();
        RecordingImage image(200, 100);
        Graphics g(&image);
        button.Draw(&g);
        ASSERT_EQ(drawn->mDrawn.size(), 1u);
        EXPECT_EQ(drawn->mDrawn[0].x, c.x);
        EXPECT_EQ(drawn->mDrawn[0].y, c.y);
        EXPECT_EQ(drawn->mDrawn[0].color, c.color);
        EXPECT_FALSE(image.mCalls.empty());
        // A translation left behind would shift whatever is drawn next with the same context.
        EXPECT_EQ(g.mTransX, 0.0f);
    }
    // With this flag set, not even the face reaches the image.
    button.mBtnNoDraw = true;
    RecordingImage none(200, 100);
    Graphics g(&none);
    button.Draw(&g);
    EXPECT_TRUE(none.mCalls.empty());
}

} // namespace
} // namespace Lume
