// The program the game executable runs until the game itself exists: a square
// crossing the screen at one pixel per step, moved to the row of a click,
// closed with the window.
#pragma once

#include "app/LumeAppBase.h"
#include "widgets/Widget.h"

#include <memory>

namespace Lume {

class MovingSquare final : public Widget {
public:
    static constexpr int kSize = 40;

    void Update() override;
    void Draw(Graphics* g) override;
    void MouseDownByClickCount(int x, int y, int clickCode) override;

    int mSquareX = 0;
    // Top of the square; -1 centres it.
    int mSquareY = -1;
};

class SquareApp : public LumeAppBase {
public:
    SquareApp();
    ~SquareApp() override;

    void InitHook() override;
    void CloseRequest() override { BeginShutdown(); }

    std::unique_ptr<MovingSquare> mSquare;
};

} // namespace Lume
