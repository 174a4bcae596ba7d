// The program the game executable runs until the game itself exists: a square
// crossing the screen at one pixel per step, closed with the window.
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

    int mSquareX = 0;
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
