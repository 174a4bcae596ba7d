#include "app/main/SquareApp.h"

#include "graphics/Color.h"
#include "graphics/Graphics.h"
#include "widgets/WidgetManager.h"

namespace Lume {

void MovingSquare::Update()
{
    mSquareX = (mSquareX + 1) % (mWidth + kSize);
    MarkDirty();
}

void MovingSquare::Draw(Graphics* g)
{
    g->SetColor(Color(24, 28, 40));
    g->FillRect(0, 0, mWidth, mHeight);
    g->SetColor(Color(240, 200, 60));
    g->FillRect(mSquareX - kSize, (mHeight - kSize) / 2, kSize, kSize);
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
