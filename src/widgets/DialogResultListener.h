// What a dialog tells whoever shows it about its buttons, under the dialog's id.
#pragma once

namespace Lume {

class DialogResultListener {
public:
    virtual ~DialogResultListener() = default;

    // A button of the dialog went down (button id 1000 or 1001).
    virtual void DialogButtonPressed(int dialogId, int buttonId) = 0;
    // A button of the dialog was released over it.
    virtual void DialogButtonReleased(int dialogId, int buttonId) = 0;
};

} // namespace Lume
