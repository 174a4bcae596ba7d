// What a check box tells its owner, under the id the owner gave it.
#pragma once

namespace Lume {

class CheckboxListener {
public:
    virtual ~CheckboxListener() = default;

    // The check box was toggled; its new state.
    virtual void CheckboxChecked(int id, bool checked) { (void)id, (void)checked; }
};

} // namespace Lume
