/*
 * Runs a small demo: a square one pixel further right each step, over a dark background, with a
 * drawn arrow as cursor. InitHook builds the square and hands it to the widget manager.
 */
#include "app/main/SquareApp.h"

#include "graphics/Color.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "resources/ResourceManager.h"
#include "widgets/WidgetManager.h"

#include <algorithm>

namespace Lume {

void MovingSquare::Update()
{
    // The count runs from 0 to mWidth + kSize - 1 and Draw subtracts kSize: at width 800 the left
    // edge goes from -40, just out of sight, to 799, then starts again.
    mSquareX = (mSquareX + 1) % (mWidth + kSize);
    MarkDirty();
}

void MovingSquare::Draw(Graphics* g)
{
    g->SetColor(Color(24, 28, 40));
    g->FillRect(0, 0, mWidth, mHeight);
    g->SetColor(Color(240, 200, 60));
    g->FillRect(mSquareX - kSize, mSquareY >= 0 ? mSquareY : (mHeight - kSize) / 2, kSize, kSize);
}

void MovingSquare::MouseDownByClickCount(int, int y, int)
{
    // Centres the square on the click, held inside the screen: a click at y = 10 gives 0, not -10.
    mSquareY = std::clamp(y - kSize / 2, 0, mHeight - kSize);
    MarkDirty();
}

namespace {
// A 12 x 19 arrow, white with a black edge, tip at the top left.
std::unique_ptr<MemoryImage> MakeArrowImage()
{
    constexpr int kWidth = 12;
    constexpr int kHeight = 19;
    auto image = std::make_unique<MemoryImage>();
    image->Create(kWidth, kHeight);
    uint32_t* bits = image->GetBits();
    for (int y = 0; y < kHeight; ++y) {
        // Rows 0 to 11 grow from 1 to 12 pixels, rows 12 to 15 are a 4-pixel stem, and the rest
        // stay transparent.
        const int rowWidth = y < 12 ? y + 1 : (y < 16 ? 4 : 0);
        for (int x = 0; x < kWidth; ++x) {
            uint32_t pixel = 0;
            if (x < rowWidth)
                pixel = (x == 0 || x == rowWidth - 1 || y == 11) ? 0xFF000000u : 0xFFFFFFFFu;
            bits[y * kWidth + x] = pixel;
        }
    }
    image->CommitBits();
    return image;
}
} // namespace

SquareApp::SquareApp()
{
    msCompanyName = "Lume";
    msProductName = "SquareDemo";
    msRegistryKey = "Lume\\SquareDemo";
    msTitle = L"Lume";
    mbWindowed = true;
}

SquareApp::~SquareApp()
{
    // The manager holds a plain pointer, so the square leaves it before mSquare frees it.
    if (mSquare && mpWidgetManager)
        mpWidgetManager->RemoveWidget(mSquare.get());
}

void SquareApp::InitHook()
{
    mSquare = std::make_unique<MovingSquare>();
    mSquare->Resize(0.0f, 0.0f, miWidth, miHeight);
    mpWidgetManager->AddWidget(mSquare.get());

    // The image cursor shows where a played demo's mouse is.
    std::unique_ptr<MemoryImage> arrow = MakeArrowImage();
    // Taken before the move below, which empties arrow.
    Image* cursor = arrow.get();
    mpResourceManager->AddImage("IMAGE_CURSOR_ARROW", std::move(arrow));
    SetCursorImage(0, cursor);
}

} // namespace Lume
