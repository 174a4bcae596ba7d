#include "app/SquareApp.h"

#include "graphics/Color.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "resources/ResourceManager.h"
#include "scene/ParticleSystem.h"
#include "widgets/WidgetManager.h"

// Last: the M macro must not meet the names of other headers.
#include "common/ModVal.h"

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

void ColorPad::Draw(Graphics* g)
{
    g->SetColor(Color(mColor));
    g->FillRect(0, 0, mWidth, mHeight);
}

void ColorPad::MouseDownByClickCount(int, int, int clickCode)
{
    if (clickCode < 0)
        mColor = 0xFF30B040;
    else if (clickCode == 3)
        mColor = 0xFF3060E0;
    else
        mColor = 0xFFD03030;
    MarkDirty();
}

void HotArea::Draw(Graphics* g)
{
    g->SetColor(Color(mIsOver ? 0xFFE0A020u : 0xFF806020u));
    g->FillRect(0, 0, mWidth, mHeight);
}

void HotArea::MouseEnter()
{
    mApp->SetCursor(1);
}

void HotArea::MouseLeave()
{
    mApp->SetCursor(0);
}

std::unique_ptr<MemoryImage> SquareApp::MakeCursorImage(ImageHost* host)
{
    auto image = std::make_unique<MemoryImage>(host);
    image->Create(32, 32);
    uint32_t* bits = image->GetBits();
    // A white arrow with a black outline, its tip at the centre of the picture,
    // where the display centres the cursor on the mouse.
    for (int row = 0; row < 16; ++row) {
        for (int column = 0; column <= row / 2 + 1 && column < 16; ++column) {
            const bool edge = column == 0 || column == row / 2 + 1 || row == 15;
            bits[(16 + row) * 32 + 16 + column] = edge ? 0xFF000000u : 0xFFFFFFFFu;
        }
    }
    image->BitsChanged();
    return image;
}

SquareApp::SquareApp()
{
    msCompanyName = "Lume";
    msProductName = "SquareDemo";
    msRegistryKey = "Lume\\SquareDemo";
    msTitle = L"Lume";
    mbWindowed = true;
    // Particle records become particle systems from the first manifest on.
    mParticleMaker = std::make_unique<Pfx::ParticleSystemMaker>();
    mpParticleMaker = mParticleMaker.get();
    // As the game does: the capability test may switch hardware drawing on.
    mbAuto3D = true;
}

SquareApp::~SquareApp()
{
    Pfx::SetParticleServices(nullptr, nullptr);
    if (!mpWidgetManager)
        return;
    for (Widget* widget : {static_cast<Widget*>(mSquare.get()), static_cast<Widget*>(mPad.get()),
                           static_cast<Widget*>(mHotArea.get())})
        if (widget != nullptr)
            mpWidgetManager->RemoveWidget(widget);
}

void SquareApp::InitHook()
{
    // Particle systems resolve their sound names and play them through these.
    Pfx::SetParticleServices(mpResourceManager.get(), mpSoundManager.get());
    mSquare = std::make_unique<MovingSquare>();
    mSquare->Resize(0.0f, 0.0f, miWidth, miHeight);
    mpWidgetManager->AddWidget(mSquare.get());
    mPad = std::make_unique<ColorPad>();
    mPad->Resize(20.0f, 20.0f, 160, 100);
    mpWidgetManager->AddWidget(mPad.get());
    mHotArea = std::make_unique<HotArea>(this);
    mHotArea->Resize(float(miWidth - 180), float(miHeight - 100), 160, 80);
    mpWidgetManager->AddWidget(mHotArea.get());

    mpResourceManager->ParseResourcesText(std::string("<ResourceManifest><Resources id=\"Square\"><Image id=\"") +
                                              kCursorImageId + "\" path=\"!program\"/></Resources></ResourceManifest>",
                                          "SquareApp");
    mpResourceManager->ReplaceImage(kCursorImageId, MakeCursorImage(this).release());
    SetCursorImage(0, mpResourceManager->GetImage(kCursorImageId));
    SetCustomCursorsEnabled(true);
}

} // namespace Lume
