#include "widgets/WidgetManager.h"

#include "graphics/Graphics.h"
#include "graphics/ImageHost.h"
#include "graphics/MemoryImage.h"
#include "widgets/Widget.h"

#include <algorithm>

namespace Lume {

WidgetManager::WidgetManager(ImageHost* host) : mHost(host) {}

WidgetManager::~WidgetManager()
{
    for (Widget* widget : mWidgets)
        widget->mWidgetManager = nullptr;
}

void WidgetManager::AddWidget(Widget* widget)
{
    if (std::find(mWidgets.begin(), mWidgets.end(), widget) != mWidgets.end())
        return;
    mWidgets.push_back(widget);
    widget->mWidgetManager = this;
    widget->MarkDirty();
}

void WidgetManager::RemoveWidget(Widget* widget)
{
    const auto found = std::find(mWidgets.begin(), mWidgets.end(), widget);
    if (found == mWidgets.end())
        return;
    ForgetWidget(widget);
    mWidgets.erase(found);
    widget->mWidgetManager = nullptr;
}

void WidgetManager::Resize(const TRect<int>& screenRect, const TRect<int>& mouseSourceRect)
{
    mScreenRect = screenRect;
    mMouseSourceRect = mouseSourceRect;
    mWidth = screenRect.mWidth + 2 * screenRect.mX;
    mHeight = screenRect.mHeight + 2 * screenRect.mY;
}

void WidgetManager::MarkAllDirty()
{
    mDirty = true;
    for (Widget* widget : mWidgets)
        widget->MarkDirty();
}

bool WidgetManager::UpdateFrame()
{
    ++mUpdateCnt;
    // A widget may remove itself while it updates.
    const std::vector<Widget*> widgets = mWidgets;
    for (Widget* widget : widgets)
        widget->Update();
    return mDirty;
}

bool WidgetManager::UpdateFrameFraction(float fraction)
{
    const std::vector<Widget*> widgets = mWidgets;
    for (Widget* widget : widgets)
        widget->UpdateF(fraction);
    return mDirty;
}

bool WidgetManager::DrawScreen()
{
    if (mImage == nullptr)
        return false;
    const bool anyDirty =
        std::any_of(mWidgets.begin(), mWidgets.end(), [](const Widget* widget) { return widget->mDirty; });
    if (!anyDirty)
        return false;
    Graphics screen(mImage);
    screen.Translate(-mScreenRect.mX, -mScreenRect.mY);
    const bool is3D = mHost != nullptr && mHost->Is3DAccelerated();
    bool drewSomething = false;
    for (Widget* widget : mWidgets) {
        // An invisible widget keeps its dirty flag until it shows again.
        if (!widget->mDirty || !widget->mVisible)
            continue;
        Graphics widgetGraphics(screen);
        widgetGraphics.SetFastStretch(!is3D);
        widgetGraphics.SetLinearBlend(is3D);
        widgetGraphics.TranslateF(widget->mX, widget->mY);
        widget->Draw(&widgetGraphics);
        widget->mDirty = false;
        drewSomething = true;
    }
    return drewSomething;
}

} // namespace Lume
