// What a slider tells its owner, under the id the owner gave it.
#pragma once

namespace Lume {

class SliderListener {
public:
    virtual ~SliderListener() = default;

    // The value from 0 to 1, and the same value mapped into the slider's range;
    // sent while dragging whenever it changes and once more on release.
    virtual void SliderValueChanged(int id, double value, double rangedValue) = 0;
    // The mouse button was released after dragging, after the last value change.
    virtual void SliderReleased(int id) { (void)id; }
};

} // namespace Lume
