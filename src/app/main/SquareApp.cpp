#include "app/main/SquareApp.h"

#include "graphics/Color.h"
#include "graphics/Graphics.h"
#include "widgets/WidgetManager.h"

// Last: the M macro must not meet the names of other headers.
#include "app/common/ModVal.h"

namespace Lume {

int MovingSquare::Size()
{
    // Edit the number and press Alt+R (after Ctrl+Alt+D) to see the square change.
    return M(40);
}

void MovingSquare::Update()
{
    mSquareX = (mSquareX + 1) % (mWidth + Size());
    MarkDirty();
}

void MovingSquare::Draw(Graphics* g)
{
    g->SetColor(Color(24, 28, 40));
    g->FillRect(0, 0, mWidth, mHeight);
    g->SetColor(Color(240, 200, 60));
    const int size = Size();
    g->FillRect(mSquareX - size, (mHeight - size) / 2, size, size);
}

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
    if (mSquare && mpWidgetManager)
        mpWidgetManager->RemoveWidget(mSquare.get());
}

void SquareApp::InitHook()
{
    mSquare = std::make_unique<MovingSquare>();
    mSquare->Resize(0.0f, 0.0f, miWidth, miHeight);
    mpWidgetManager->AddWidget(mSquare.get());
}

} // namespace Lume
