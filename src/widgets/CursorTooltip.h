// The tooltip that follows the cursor in a scene, and the scene that owns it.
// Widgets fill and show it; the game framework implements both.
#pragma once

#include <memory>
#include <string>

namespace Lume {

class CursorTooltip {
public:
    virtual ~CursorTooltip() = default;

    // Lays the text out into the tooltip box.
    virtual void SetText(const std::wstring& text) = 0;
    // Shows the tooltip for that long, fading in and out around it.
    virtual void Show(double seconds) = 0;
    // At once without fade, else starts the fade-out.
    virtual void Hide(bool fade) = 0;
};

class CursorTooltipOwner {
public:
    virtual ~CursorTooltipOwner() = default;

    // The owner's one tooltip: the same object until the owner replaces it.
    virtual std::shared_ptr<CursorTooltip> GetCursorTooltip() = 0;
};

} // namespace Lume
