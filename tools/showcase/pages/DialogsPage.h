// The showcase's "dialogs" page: a drawn yes/no dialog and one drawn from
// generated nine-slice images, a sorted two-column list with its scroll bar, a
// horizontal scroll bar and a coloured log pane with wrapped lines.
#pragma once

#include "graphics/MemoryImage.h"
#include "widgets/DialogResultListener.h"
#include "widgets/ListListener.h"

#include <memory>
#include <vector>

namespace Lume {
class Dialog;
class Font;
class LabelWidget;
class ListWidget;
class ScrollbarWidget;
class TextWidget;
class Widget;
class WidgetManager;
} // namespace Lume

namespace Lume::Showcase {

inline constexpr int kDialogsPageWidth = 1024;
inline constexpr int kDialogsPageHeight = 768;

class DialogsScene : public DialogResultListener, public ListListener {
public:
    DialogsScene();
    ~DialogsScene() override;
    DialogsScene(const DialogsScene&) = delete;
    DialogsScene& operator=(const DialogsScene&) = delete;

    void AddTo(WidgetManager& manager);
    void RemoveFrom(WidgetManager& manager);

    // Shows the released button's id under the dialogs.
    void DialogButtonPressed(int dialogId, int buttonId) override;
    void DialogButtonReleased(int dialogId, int buttonId) override;

    Dialog* mQuestion = nullptr;
    Dialog* mSliced = nullptr;
    ListWidget* mNames = nullptr;
    ListWidget* mScores = nullptr;
    ScrollbarWidget* mListBar = nullptr;
    ScrollbarWidget* mHorizontalBar = nullptr;
    TextWidget* mLog = nullptr;
    ScrollbarWidget* mLogBar = nullptr;
    LabelWidget* mResultLabel = nullptr;

private:
    std::vector<std::unique_ptr<MemoryImage>> mImages;
    std::vector<std::unique_ptr<Font>> mFonts;
    // Top-level widgets, in the order they join the manager.
    std::vector<std::unique_ptr<Widget>> mWidgets;
};

// Replays the script (hover a list row, press and release NO on the question,
// drag a selection over the log) and answers the screen image at the end.
std::unique_ptr<MemoryImage> RenderDialogsPage();
// The same on the given scene, which keeps the state the script left.
std::unique_ptr<MemoryImage> RenderDialogsPage(DialogsScene& scene);

} // namespace Lume::Showcase
