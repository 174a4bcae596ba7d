// What a button tells its owner. Every notification carries the id the owner
// gave the button, so one listener serves many buttons.
#pragma once

namespace Lume {

class ButtonListener {
public:
    virtual ~ButtonListener() = default;

    // A mouse button (0 left, 1 right, 2 middle) went down on the button. The
    // three forms reach each other only through these defaults.
    virtual void ButtonPress(int id, int button, int clicks)
    {
        (void)button;
        ButtonPress(id, clicks);
    }
    virtual void ButtonPress(int id, int clicks)
    {
        (void)clicks;
        ButtonPress(id);
    }
    virtual void ButtonPress(int id) { (void)id; }
    // The button was clicked: released over it while the application had the focus.
    virtual void ButtonDepress(int id, int button) = 0;
    // Once per update step while held down with the mouse over it.
    virtual void ButtonDownTick(int id) { (void)id; }
    virtual void ButtonMouseEnter(int id) { (void)id; }
    virtual void ButtonMouseLeave(int id) { (void)id; }
    // Coordinates relative to the button.
    virtual void ButtonMouseMove(int id, int x, int y)
    {
        (void)id;
        (void)x;
        (void)y;
    }
    virtual void ButtonMouseDrag(int id, int x, int y)
    {
        (void)id;
        (void)x;
        (void)y;
    }
};

} // namespace Lume
