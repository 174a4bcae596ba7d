// The showcase's dialogs page: after its scripted input the question holds
// the NO release, the list its hovered row and the log a selection, and the
// picture shows the drawn box, the selected row and the highlighted span.
#include "pages/DialogsPage.h"

#include "graphics/Font.h"
#include "widgets/Dialog.h"
#include "widgets/LabelWidget.h"
#include "widgets/ListWidget.h"
#include "widgets/TextWidget.h"

#include <gtest/gtest.h>

namespace Lume {
namespace {

uint32_t PixelAt(MemoryImage& image, int x, int y)
{
    return image.GetBits()[y * image.mWidth + x];
}

int CountInRect(MemoryImage& image, int left, int top, int width, int height, uint32_t pixel)
{
    int count = 0;
    for (int y = top; y < top + height; ++y)
        for (int x = left; x < left + width; ++x)
            count += PixelAt(image, x, y) == pixel;
    return count;
}

TEST(DialogsPage, TheScriptLeavesItsMarks)
{
    Showcase::DialogsScene scene;
    const std::unique_ptr<MemoryImage> page = Showcase::RenderDialogsPage(scene);
    ASSERT_EQ(page->mWidth, Showcase::kDialogsPageWidth);
    ASSERT_EQ(page->mHeight, Showcase::kDialogsPageHeight);

    EXPECT_EQ(scene.mQuestion->mResult, 1001);
    EXPECT_EQ(scene.mSliced->mResult, Dialog::kNoResult);
    EXPECT_EQ(scene.mResultLabel->mText, L"Dialog 1 released 1001");

    // Sorted by score, highest first, the names following their scores.
    ASSERT_EQ(scene.mScores->mLines.size(), 12u);
    EXPECT_EQ(scene.mScores->mLines[0], L"300");
    EXPECT_EQ(scene.mNames->mLines[0], L"Lantern");
    EXPECT_EQ(scene.mScores->mLines[11], L"5");
    EXPECT_EQ(scene.mNames->mSelectIdx, 2);
    // The hovered row 4 was drawn in the highlight colour before the page was taken down.
    const ListWidget& names = *scene.mNames;
    const int rowHeight = names.mFont->GetHeight();
    EXPECT_GT(CountInRect(*page, int(names.mX), int(names.mY) + 4 + 4 * rowHeight, names.mWidth, rowHeight,
                          names.GetColor(ListWidget::COLOR_HILITE).ToARGB()),
              20);
    EXPECT_EQ(CountInRect(*page, int(names.mX), int(names.mY) + 4 + 5 * rowHeight, names.mWidth, rowHeight,
                          names.GetColor(ListWidget::COLOR_HILITE).ToARGB()),
              0);

    const std::wstring selection = scene.mLog->GetSelection();
    EXPECT_FALSE(selection.empty());
    EXPECT_NE(selection.find(L"\r\n"), std::wstring::npos) << "the drag spans two lines";

    // The plain dialog's fill, and the log's highlighted span.
    const Dialog& question = *scene.mQuestion;
    EXPECT_EQ(PixelAt(*page, int(question.mX) + 16, int(question.mY) + question.mHeight - 16), 0xFF505050u);
    EXPECT_GT(CountInRect(*page, int(scene.mLog->mX), int(scene.mLog->mY), scene.mLog->mWidth,
                          scene.mLog->mHeight, 0xFF000080u),
              100);
}

} // namespace
} // namespace Lume
