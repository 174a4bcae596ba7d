#include "widgets/Widget.h"

#include "widgets/WidgetManager.h"

namespace Lume {

Widget::~Widget()
{
    if (mWidgetManager != nullptr)
        mWidgetManager->RemoveWidget(this);
}

bool Widget::Contains(int x, int y) const
{
    return float(x) >= mX && float(y) >= mY && float(x) < mX + float(mWidth) &&
           float(y) < mY + float(mHeight);
}

void Widget::Resize(float x, float y, int width, int height)
{
    mX = x;
    mY = y;
    mWidth = width;
    mHeight = height;
    MarkDirty();
}

void Widget::MarkDirty()
{
    mDirty = true;
    if (mWidgetManager != nullptr)
        mWidgetManager->mDirty = true;
}

void Widget::SetVisible(bool visible)
{
    if (mVisible != visible) {
        mVisible = visible;
        MarkDirty();
    }
}

} // namespace Lume
