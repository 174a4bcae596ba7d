/*
 * Supplies the screen and the fixture that the object tests run on. The screen notes messages,
 * sounds, hint clicks and pressed ids in lists before passing most of them on to its base classes,
 * so a test can read what an object asked for. The fixture pushes such a screen, steps the app
 * once and only then loads the object scene, which both of them keep. It also owns the images it
 * makes, and after each test it reports table entries that are still set.
 */
#include "objects/TestObjectScreen.h"

#include "clips/Scene.h"
#include "game/Hint.h"
#include "graphics/MemoryImage.h"
#include "objects/ActiveObject.h"
#include "objects/BaseObject.h"
#include "widgets/Widget.h"

#include "common/Log.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <stdexcept>

namespace Lume::Testing {

std::string ObjectScreenScenePath()
{
    return std::string(LUME_OBJECT_FIXTURES_DIR) + "/object_screen.xml";
}

// --- TestObjectScreen -------------------------------------------------------------

void TestObjectScreen::AddObjectButton(Widget* button)
{
    // A screen that has not been added to a parent has nowhere to put the button, so the request
    // is dropped.
    if (mParent != nullptr)
        AddTrackedWidget(button, mParent);
}

// The button leaves its own parent, if it has one, and is struck from the tracked list in either
// case, so no pointer to it stays there. A button that was not tracked does no harm.
void TestObjectScreen::RemoveObjectButton(Widget* button)
{
    if (button->mParent != nullptr)
        button->mParent->RemoveWidget(button);
    std::erase(mTrackedWidgets, button);
}

std::shared_ptr<Pfx::pfxParticleSystem> TestObjectScreen::SpawnParticles(const std::string& id, float x, float y,
                                                                         bool flag)
{
    return GamesBase::SpawnParticles(id, x, y, flag);
}

float TestObjectScreen::ShowMessage(const std::wstring& text, float fade)
{
    // The -1 marks a message shown without a duration, which tells it apart from those of
    // ShowMessageFor.
    mMessages.push_back({text, -1, fade});
    return GamesBase::ShowMessage(text, fade);
}

float TestObjectScreen::ShowMessageFor(const std::wstring& text, int seconds, float fade)
{
    mMessages.push_back({text, seconds, fade});
    return GamesBase::ShowMessageFor(text, seconds, fade);
}

bool TestObjectScreen::PlaySound(const std::string& name, int pan, double volume, bool loop, float stopAfter,
                                 bool fadeOnStop)
{
    // Noted before the base runs, so the request counts whatever the base makes of it. Only the
    // name and volume are kept.
    mSounds.push_back({name, volume});
    return GamesBase::PlaySound(name, pan, volume, loop, stopAfter, fadeOnStop);
}

int TestObjectScreen::GetCursorTooltipShowCount()
{
    return mCursorTooltip ? mCursorTooltip->GetShowCount() : 0;
}

void TestObjectScreen::OnObjectClickedForHints(ActiveObject& object)
{
    mClickedForHints.push_back(object.GetName());
}

void TestObjectScreen::ButtonDepress(int id, int button)
{
    mPressedIds.push_back(id);
    TestScreen::ButtonDepress(id, button);
}

// The owner is set before loading. A failed load throws before mObjectScene is assigned, so the
// screen keeps the scene it had.
std::shared_ptr<Scene> TestObjectScreen::LoadObjectScene()
{
    auto scene = Scene::Create();
    scene->SetOwner(this);
    if (!scene->Load(ObjectScreenScenePath()))
        throw std::runtime_error("the object scene did not load");
    mObjectScene = scene;
    SetCurrentScene(mObjectScene.get());
    return scene;
}

// --- ObjectScreenTest ---------------------------------------------------------------

ObjectScreenTest::ObjectScreenTest()
{
    mLog.emplace();
}

// The images are members and die after this body, so everything that may point at them is let go
// here. Screens are taken out of the widget manager while mScreens still holds them, and the list
// is cleared afterwards.
ObjectScreenTest::~ObjectScreenTest()
{
    mLog.reset();
    mScene.reset();
    // The screen leaves before the images its objects' buttons point at.
    for (const ScreenRef& screen : mApp.mScreens)
        if (screen->mParent != nullptr)
            mApp.mpWidgetManager->RemoveWidget(screen.get());
    mApp.mScreens.clear();
    mScreen.reset();
}

// Runs once the test's local objects are gone, so an entry still set belongs to something that
// outlived the test body. The failure is not fatal: the loop goes on and clears every entry, and
// the next test can count on starting at entry 0.
void ObjectScreenTest::TearDown()
{
    // An entry left set would point at a freed object in the next test.
    for (int index = 0; index < kClicableMapSize; ++index) {
        if (ClicableMap[index] != nullptr) {
            ADD_FAILURE() << "object table entry " << index << " is still set";
            ClicableMap[index] = nullptr;
        }
    }
}

std::shared_ptr<TestObjectScreen> ObjectScreenTest::PushObjectScreen()
{
    auto screen = std::make_shared<TestObjectScreen>(&mApp);
    screen->mWeakSelf = screen;
    // No fade image: without its start the screen would stay covered.
    screen->mStartOnArrival = false;
    mApp.PushScreen(screen, false);
    mApp.Step(1);
    mScreen = screen;
    mScene = screen->LoadObjectScene();
    return screen;
}

// The fixture owns the image, and the returned pointer stays good until the fixture is destroyed,
// even as more images are added. BitsChanged follows the direct write to the pixels.
MemoryImage* ObjectScreenTest::MakeImage(int width, int height, std::uint32_t argb)
{
    auto image = std::make_unique<MemoryImage>();
    image->Create(width, height);
    std::fill_n(image->GetBits(), std::size_t(width) * std::size_t(height), argb);
    image->BitsChanged();
    mImages.push_back(std::move(image));
    return mImages.back().get();
}

// Pixels are white with the alpha in the top byte: 255 gives 0xFFFFFFFF and 0 gives 0x00FFFFFF.
// alphaAt should answer 0 to 255, as higher bits are shifted out. The image was already announced
// as filled with 0, so BitsChanged is needed again after the loop.
MemoryImage* ObjectScreenTest::MakeAlphaImage(int width, int height, int (*alphaAt)(int x, int y))
{
    MemoryImage* image = MakeImage(width, height, 0);
    std::uint32_t* bits = image->GetBits();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bits[std::size_t(y) * std::size_t(width) + std::size_t(x)] =
                (std::uint32_t(alphaAt(x, y)) << 24) | 0x00FFFFFFu;
    image->BitsChanged();
    return image;
}

// An opaque disc of radius 28 around (32, 32), edge included: at (60, 32) the squared distance is
// 784, equal to 28 * 28, so it is opaque, while (61, 32) gives 841 and is transparent.
MemoryImage* ObjectScreenTest::MakeRoundMask()
{
    return MakeAlphaImage(64, 64, [](int x, int y) {
        const int dx = x - 32;
        const int dy = y - 32;
        return dx * dx + dy * dy <= 28 * 28 ? 255 : 0;
    });
}

} // namespace Lume::Testing
