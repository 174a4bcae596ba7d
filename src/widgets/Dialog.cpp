#include "widgets/Dialog.h"

namespace Lume {

namespace {
// Until dialogs draw text, a dialog is as tall as a line per part plus its buttons.
constexpr int kLineHeight = 20;
constexpr int kButtonRowHeight = 32;
constexpr int kInsets = 24;
} // namespace

Dialog::Dialog(int id, bool modal, const std::wstring& header, const std::wstring& lines,
               const std::wstring& footer, int buttonMode)
    : mId(id), mIsModal(modal), mHeader(header), mLines(lines), mFooter(footer), mButtonMode(buttonMode)
{
}

int Dialog::GetHeightForWidth(int)
{
    int height = kInsets;
    for (const std::wstring* part : {&mHeader, &mLines, &mFooter})
        if (!part->empty())
            height += kLineHeight;
    if (mButtonMode >= 1 && mButtonMode <= 3)
        height += kButtonRowHeight;
    return height;
}

void Dialog::PlaceDialog(int x, int y, int width, int height)
{
    Resize(float(x), float(y), width, height);
}

} // namespace Lume
