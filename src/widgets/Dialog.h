// A dialog box: a widget with an id, a modal flag and a result, which the
// application places and registers by id.
#pragma once

#include "widgets/Widget.h"

#include <string>

namespace Lume {

class Dialog : public Widget {
public:
    // Mode 1: YES and NO buttons, 2: OK and CANCEL, 3: one button labelled
    // with the footer, any other: no buttons.
    Dialog(int id, bool modal, const std::wstring& header, const std::wstring& lines,
           const std::wstring& footer, int buttonMode);

    // The height that shows everything at the width.
    virtual int GetHeightForWidth(int width);
    virtual void PlaceDialog(int x, int y, int width, int height);
    virtual bool IsModal() const { return mIsModal; }

    int mId;
    bool mIsModal;
    std::wstring mHeader;
    std::wstring mLines;
    std::wstring mFooter;
    int mButtonMode;
    // The button released over, -1 while none was.
    int mResult = -1;
};

} // namespace Lume
