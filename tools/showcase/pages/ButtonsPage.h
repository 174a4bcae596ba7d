// The showcase's "buttons" page: bevelled and image buttons in each state
// after a scripted mouse, a fading and an alpha-masked image button, a
// callback button with its cursor tooltip, layout placements, a number from a
// digit strip and a shadowed centred title, all in system fonts.
#pragma once

#include "graphics/MemoryImage.h"
#include "graphics/Rect.h"

#include <cstdint>
#include <memory>

namespace Lume::Showcase {

inline constexpr int kButtonsPageWidth = 800;
inline constexpr int kButtonsPageHeight = 480;

inline constexpr uint32_t kButtonsBackground = 0xFF3A4250;
// The bevel buttons' label colour while the mouse is over them.
inline constexpr uint32_t kHoverLabelColor = 0xFF1040C0;
// The generated faces of the image buttons: the fill inside their rim.
inline constexpr uint32_t kFaceNormalColor = 0xFF2E6FB8;
inline constexpr uint32_t kFaceOverColor = 0xFF58A8F0;
inline constexpr uint32_t kFaceDownColor = 0xFF1A4478;
inline constexpr uint32_t kTooltipColor = 0xFFFFF4B0;
inline constexpr uint32_t kDigitCellColor = 0xFF203040;

// Where things are and what the script left behind, for tests.
struct ButtonsPageInfo {
    TRect<int> bevelRest;
    TRect<int> bevelHovered;
    TRect<int> bevelPressed;
    TRect<int> bevelDisabled;
    TRect<int> bevelInverted;
    TRect<int> imageNormal;
    TRect<int> imageOver;
    TRect<int> imageDown;
    TRect<int> imageFading;
    TRect<int> imageMasked;
    TRect<int> callbackButton;
    TRect<int> tooltip;
    TRect<int> layoutPanel;
    TRect<int> layoutCentred;
    TRect<int> layoutRightOf;
    TRect<int> layoutBelow;
    // The first digit cell of the number and the cell's size.
    TRect<int> firstDigit;
    int digitSpacing = 0;
    int number = 0;
    double fadingOverAlpha = 0.0;
    bool maskedIsOver = false;
    bool tooltipShown = false;
};

// Runs the scripted hovers, presses and update steps, then answers the picture.
std::unique_ptr<MemoryImage> RenderButtonsPage(ButtonsPageInfo* info);
std::unique_ptr<MemoryImage> RenderButtonsPage();

} // namespace Lume::Showcase
