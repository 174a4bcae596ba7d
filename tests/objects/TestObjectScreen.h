// The object test harness: a game screen that owns scene objects as the
// screens that take and use items do, recording what the objects ask of it,
// a scene with clips for objects, and a fixture that fails a test leaving an
// object-table entry set.
#pragma once

#include "game/TestScreen.h"
#include "objects/GameObjectOwner.h"
#include "support/CapturedLog.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class Scene;

namespace Lume {
class MemoryImage;
}

namespace Lume::Testing {

// The scene of object tests (tests/objects/fixtures/object_screen.xml): the
// empty clips "_root.Obj" at (100, 100), "_root.Other" at (300, 200) and
// "_root.Shelf.Box" at (500, 400) (its parent at (400, 300)), and
// "_root.Taken", an image clip that already has content.
std::string ObjectScreenScenePath();

// A TestScreen that owns objects: their buttons go into its parent (tracked),
// its messages, sounds and hint counts are recorded before they run as usual.
class TestObjectScreen : public TestScreen, public GameObjectOwner {
public:
    struct Message {
        std::wstring text;
        // -1 for ShowMessage.
        int seconds;
        float fade;
    };
    struct Sound {
        std::string name;
        double volume;
    };

    explicit TestObjectScreen(LumeAppBase* app) : TestScreen(app) {}

    ButtonListener* GetButtonListener() override { return this; }
    Font* GetButtonFont() override { return GetFont(); }
    void AddObjectButton(Widget* button) override;
    void RemoveObjectButton(Widget* button) override;
    std::shared_ptr<Pfx::pfxParticleSystem> SpawnParticles(const std::string& id, float x, float y,
                                                           bool flag) override;
    float ShowMessage(const std::wstring& text, float fade) override;
    float ShowMessageFor(const std::wstring& text, int seconds, float fade) override;
    bool PlaySound(const std::string& name, int pan = 0, double volume = 1.0, bool loop = false,
                   float stopAfter = 0.0f, bool fadeOnStop = false) override;
    std::shared_ptr<CursorTooltip> GetCursorTooltip() override { return GamesBase::GetCursorTooltip(); }
    int GetCursorTooltipShowCount() override;
    TCommandManager& GetCommandManager() override { return TGameBaseWidget::GetCommandManager(); }
    void OnObjectClickedForHints(ActiveObject& object) override;
    // The hidden-object lists' calls, as the game screen answers them.
    void RegisterHiddenObjectsList(const std::weak_ptr<HiddenObjectsList>& list) override
    {
        GamesBase::RegisterHiddenObjectsList(list);
    }
    void UnregisterHiddenObjectsList(const HiddenObjectsList* list) override
    {
        GamesBase::UnregisterHiddenObjectsList(list);
    }
    bool IsOwnerPaused() const override { return IsPaused(); }
    std::shared_ptr<Scene> GetCurrentSubGameScene() const override { return mObjectScene; }
    LumeVector2 GetStoredCursor() const override { return LumeVector2(GetCursorX(), GetCursorY()); }
    void StartCursorPath(std::shared_ptr<Path> path, float duration) override
    {
        GamesBase::StartCursorPath(std::move(path), duration);
    }
    void ResetTimer(const std::string& name) override { GamesBase::ResetTimer(name); }
    float RemoveTimer(const std::string& name) override { return GamesBase::RemoveTimer(name); }
    void ReportHiddenObjectsFinished(bool success, float seconds) override
    {
        GamesBase::ReportHiddenObjectsFinished(success, seconds);
    }
    void SetHasMainHOList(bool has) override { (void)has; }
    // Records the presses of object buttons.
    void ButtonDepress(int id, int button) override;

    // A fresh copy of the object scene, owned by this screen and drawn as its
    // current scene.
    std::shared_ptr<Scene> LoadObjectScene();

    std::vector<Message> mMessages;
    std::vector<Sound> mSounds;
    // The names of the objects counted for the click hints, in order.
    std::vector<std::string> mClickedForHints;
    std::vector<int> mPressedIds;

private:
    std::shared_ptr<Scene> mObjectScene;
};

// A game test with an object screen on the stack; every object-table entry
// must be free again when the test ends.
class ObjectScreenTest : public GameScreenTest {
protected:
    ObjectScreenTest();
    ~ObjectScreenTest() override;
    void TearDown() override;

    // A TestObjectScreen pushed and run until it is the current screen with
    // the object scene loaded (mScene). Its own arrival set-up is off.
    std::shared_ptr<TestObjectScreen> PushObjectScreen();

    // A w x h image of one colour, or with the alpha of each pixel from the
    // function, owned by the fixture.
    MemoryImage* MakeImage(int width, int height, std::uint32_t argb);
    MemoryImage* MakeAlphaImage(int width, int height, int (*alphaAt)(int x, int y));
    // The 64 x 64 mask of the object tests: opaque (alpha 255) inside the
    // circle of radius 28 about (32, 32), clear outside.
    MemoryImage* MakeRoundMask();

    std::shared_ptr<TestObjectScreen> mScreen;
    std::shared_ptr<Scene> mScene;
    // Every log line written while the test runs, up to its screen's going.
    std::optional<CapturedLog> mLog;

private:
    std::vector<std::unique_ptr<MemoryImage>> mImages;
};

} // namespace Lume::Testing
