// What a scroll bar tells its owner, under the id the owner gave it.
#pragma once

namespace Lume {

class ScrollListener {
public:
    virtual ~ScrollListener() = default;

    // The scroll bar's value changed to the given value.
    virtual void ScrollPosition(int id, double value) { (void)id, (void)value; }
};

} // namespace Lume
