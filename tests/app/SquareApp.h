// A small program on the framework's application object, run headless by the
// main-loop tests: a square crossing the screen at one pixel per step, a pad
// that takes the colour of the mouse button pressed on it, a hot area with the
// hand cursor and an image cursor drawn by the display; closed with the window.
#pragma once

#include "app/LumeAppBase.h"
#include "widgets/Widget.h"

#include <cstdint>
#include <memory>

namespace Pfx {
class ParticleSystemMaker;
}

namespace Lume {

class MemoryImage;

class MovingSquare final : public Widget {
public:
    static constexpr int kSize = 40;
    // kSize, or in a developer build the size last written in the source (Alt+R).
    static int Size();

    void Update() override;
    void Draw(Graphics* g) override;

    int mSquareX = 0;
};

// Red after a left press, green after a right one, blue after a middle one.
class ColorPad final : public Widget {
public:
    void Update() override { MarkDirty(); }
    void Draw(Graphics* g) override;
    void MouseDownByClickCount(int x, int y, int clickCode) override;

    uint32_t mColor = 0xFF606060;
};

// Shows the application's hand cursor while the mouse is over it.
class HotArea final : public Widget {
public:
    explicit HotArea(LumeAppBase* app) : mApp(app) {}
    void Update() override { MarkDirty(); }
    void Draw(Graphics* g) override;
    void MouseEnter() override;
    void MouseLeave() override;

private:
    LumeAppBase* mApp;
};

class SquareApp : public LumeAppBase {
public:
    SquareApp();
    ~SquareApp() override;

    void InitHook() override;
    void CloseRequest() override { BeginShutdown(); }

    // A 32 x 32 arrow drawn in code, held by the resource manager under this id.
    static constexpr const char* kCursorImageId = "IMAGE_CURSOR";
    static std::unique_ptr<MemoryImage> MakeCursorImage(ImageHost* host);

    std::unique_ptr<MovingSquare> mSquare;
    std::unique_ptr<ColorPad> mPad;
    std::unique_ptr<HotArea> mHotArea;
    // Makes the systems of the manifests' particle records.
    std::unique_ptr<Pfx::ParticleSystemMaker> mParticleMaker;
};

} // namespace Lume
