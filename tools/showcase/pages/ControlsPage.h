// The showcase's "controls" page, an options-like screen: sliders with
// generated track and thumb images and one without images, check boxes of the
// three looks, the name and password fields, labels in the three alignments
// and a link.
#pragma once

#include "graphics/MemoryImage.h"
#include "widgets/CheckboxListener.h"
#include "widgets/EditListener.h"
#include "widgets/SliderListener.h"

#include <memory>
#include <vector>

namespace Lume {
class Checkbox;
class EditWidget;
class HyperlinkWidget;
class Font;
class LabelWidget;
class Slider;
class Widget;
class WidgetManager;
} // namespace Lume

namespace Lume::Showcase {

inline constexpr int kControlsPageWidth = 1024;
inline constexpr int kControlsPageHeight = 768;

// The widgets of the page; the same scene serves the picture and the window.
class ControlsScene : public SliderListener, public CheckboxListener, public EditListener {
public:
    ControlsScene();
    ~ControlsScene() override;
    ControlsScene(const ControlsScene&) = delete;
    ControlsScene& operator=(const ControlsScene&) = delete;

    void AddTo(WidgetManager& manager);
    void RemoveFrom(WidgetManager& manager);

    void SliderValueChanged(int id, double value, double rangedValue) override;

    Slider* mMusicSlider = nullptr;
    Slider* mSoundSlider = nullptr;
    Slider* mVerticalSlider = nullptr;
    // Unchecked and checked of each look: image pair, sheet, image-less.
    std::vector<Checkbox*> mCheckboxes;
    EditWidget* mNameField = nullptr;
    EditWidget* mPasswordField = nullptr;
    std::vector<LabelWidget*> mAlignedLabels;
    HyperlinkWidget* mLink = nullptr;
    // The rows of the three aligned labels, in page coordinates.
    static constexpr int kAlignedLabelX = 330;
    static constexpr int kAlignedLabelWidth = 360;

private:
    std::vector<std::unique_ptr<MemoryImage>> mImages;
    std::vector<std::unique_ptr<Font>> mFonts;
    std::vector<std::unique_ptr<Widget>> mWidgets;
};

// Replays the script (drag a slider's thumb, press the vertical slider and a
// check box, type a password and a name that is too long, select the end of
// the name, hover the link) and answers the screen image at the end.
std::unique_ptr<MemoryImage> RenderControlsPage();
// The same on the given scene, which keeps the state the script left.
std::unique_ptr<MemoryImage> RenderControlsPage(ControlsScene& scene);

} // namespace Lume::Showcase
