// The options dialog of the main menu. Until the real dialog with its sliders
// and check boxes exists, this is a plain widget over the whole screen that
// draws nothing and closes on any click, telling its owner that it closed.
#pragma once

#include "widgets/Widget.h"

#include <functional>

class SettingsDialog : public Lume::Widget {
public:
    using Callback = std::function<void()>;

    SettingsDialog();

    // Runs whenever the dialog closes.
    void SetOnClose(Callback onClose) { mOnClose = std::move(onClose); }
    // Hides the dialog and runs the close callback.
    void Close();

    void MouseUp(int x, int y, int button, int clicks) override;

private:
    Callback mOnClose;
};
