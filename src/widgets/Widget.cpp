#include "widgets/Widget.h"

#include "widgets/WidgetManager.h"

namespace Lume {

Widget::~Widget()
{
    if (mWidgetManager != nullptr)
        mWidgetManager->RemoveWidget(this);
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
