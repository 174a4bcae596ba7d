/*
 * Supplies a small screen with one scene, a menu bar that logs the calls made to it, and a fixture
 * that ties them to an application. The screen goes from Start through a fade to SetUp, which
 * loads the scene, and a mouse release then sends its ball towards the pointer. Screen and bar can
 * write to a draw log, which lets a test compare the order of their layers. The fixture installs
 * its spawner before any screen is made and removes the screens before the spawner goes. Profile
 * helpers collect statistics events in a log that is emptied as it is read.
 */
#include "game/TestScreen.h"

#include "common/Format.h"
#include "clips/ClipBase.h"
#include "clips/Scene.h"
#include "game/GameHost.h"
#include "graphics/Color.h"
#include "graphics/Graphics.h"
#include "profiles/PlayerProfile.h"
#include "profiles/ProfileHost.h"
#include "registry/BinaryArchive.h"
#include "scene/Command.h"
#include "scene/Transform.h"

#include <stdexcept>

// Registers the class with Boost.Serialization, so that a bar can be saved and loaded through a
// pointer to its base class.
BOOST_CLASS_EXPORT_IMPLEMENT(Lume::Testing::RecordingMenu)

namespace Lume::Testing {

std::string TestScreenScenePath()
{
    return std::string(LUME_GAME_FIXTURES_DIR) + "/test_screen.xml";
}

// --- TestScreen -----------------------------------------------------------------

void TestScreen::AddedToManager(WidgetManager* manager)
{
    GamesBase::AddedToManager(manager);
    if (mStartOnArrival)
        Start();
}

void TestScreen::Start()
{
    ++mStarts;
    Reset();
    const float coverTime = FadeIn();
    // The scene is loaded by a queued command timed by the fade, so mStarts rises at once and
    // mSetUps some steps later.
    AddCommand([this] { SetUp(); }, 0.0f, coverTime);
}

void TestScreen::SetUp()
{
    ++mSetUps;
    // Loaded into a local first: if the load fails, the throw leaves the previous scene and the
    // current selection as they were.
    auto scene = Scene::Create();
    scene->SetOwner(this);
    if (!scene->Load(TestScreenScenePath()))
        throw std::runtime_error("the test screen's scene did not load");
    mLoadedScene = std::move(scene);
    // Receives a plain pointer, so mLoadedScene has to hold the scene for as long as it is the
    // current one.
    SetCurrentScene(mLoadedScene.get());
}

void TestScreen::Leave()
{
    ++mLeaves;
    StartHook();
    const float coverTime = FadeIn();
    AddCommand([this] { FinishLeave(); }, 0.0f, coverTime);
}

void TestScreen::Draw(Graphics* g)
{
    if (Scene* scene = GetCurrentScene()) {
        if (const std::shared_ptr<ClipBase> root = scene->GetRoot())
            root->Draw(g);
        // Logged whenever there is a current scene, even if it has no root to draw.
        if (mDrawLog != nullptr)
            mDrawLog->push_back("scene");
    }
    DrawParticles(g);
    DrawOverlays(g);
    GamesBase::Draw(g);
}

void TestScreen::MouseUpAt(int x, int y)
{
    GamesBase::MouseUpAt(x, y);
    Scene* scene = GetCurrentScene();
    // Before the set-up there is no scene and so no ball; the release then goes to the base class
    // alone.
    const std::shared_ptr<ClipBase> ball = scene != nullptr ? scene->FindObject("_root.Ball") : nullptr;
    if (!ball)
        return;
    const LumeVector2 from = ball->GetPosition();
    // MoveTransform is given a speed, so the distance is divided by the time the move lasts. If
    // that were 2 seconds, a ball at x 100 and a release at x 300 would give 100 a second.
    TrackCommand(MoveTransform(ball->GetTransform(), (float(x) - from.x) / kBallMoveTime,
                               (float(y) - from.y) / kBallMoveTime, kBallMoveTime, 0.0f, false));
}

LumeVector2 TestScreen::BallPosition() const
{
    Scene* scene = GetCurrentScene();
    const std::shared_ptr<ClipBase> ball = scene != nullptr ? scene->FindObject("_root.Ball") : nullptr;
    // The point (-1, -1) stands for no scene or no ball.
    return ball ? ball->GetPosition() : LumeVector2(-1, -1);
}

// --- RecordingMenu and its spawner ------------------------------------------------

void RecordingMenu::ShowTrophy(const std::wstring& name)
{
    // Each wide character is narrowed to one char, so names to be compared should be plain ASCII.
    mCalls.push_back("ShowTrophy " + std::string(name.begin(), name.end()));
}

void RecordingMenu::BlockInput(float seconds)
{
    // Two decimals give a fixed text to compare: 1.5 is logged as "BlockInput 1.50".
    mCalls.push_back(FormatString("BlockInput %.2f", seconds));
}

void RecordingMenu::DrawOverlay(Graphics* g)
{
    ++mOverlaysDrawn;
    // Takes the colour apart as red, green and blue bytes and draws it opaque: 0x204060 would give
    // 32, 64 and 96.
    g->SetColor(Color(int((kOverlayColor >> 16) & 0xFF), int((kOverlayColor >> 8) & 0xFF),
                      int(kOverlayColor & 0xFF), 255));
    g->FillRect(0, 0, 4, 4);
    if (mDrawLog != nullptr)
        mDrawLog->push_back("bar overlay");
}

void RecordingMenu::SaveState(Lume::BinaryOArchive& ar)
{
    // The mode is the whole record. The logged calls and counters are not saved, so a loaded bar
    // does not bring them back.
    ar << mMode;
}

void RecordingMenu::LoadState(Lume::BinaryIArchive& ar)
{
    ar >> mMode;
}

std::shared_ptr<TMenuIntereface> TestMenuSpawner::CreateMenu(GamesBase* owner)
{
    // With mGiveBars off a screen gets no bar, and BarOf then returns null for it.
    if (!mGiveBars)
        return nullptr;
    auto menu = std::make_shared<RecordingMenu>();
    menu->mOwner = owner;
    // The spawner's share keeps the bar readable after its screen has gone, so mOwner may by then
    // name a screen that no longer exists.
    mMenus.push_back(menu);
    return menu;
}

// --- GameScreenTest -----------------------------------------------------------------

GameScreenTest::GameScreenTest()
{
    // Hands out the address of a member, so no screen may ask for a bar once this fixture is
    // destroyed.
    SetMenuSpawner(&mSpawner);
}

GameScreenTest::~GameScreenTest()
{
    // The screens go before the spawner and the profile they point at.
    for (const ScreenRef& screen : mApp.mScreens)
        if (screen->mParent != nullptr)
            mApp.mpWidgetManager->RemoveWidget(screen.get());
    mApp.mScreens.clear();
    ResetGameProcessState();
}

std::shared_ptr<TestScreen> GameScreenTest::MakeTestScreen()
{
    auto screen = std::make_shared<TestScreen>(&mApp);
    // make_shared does not fill this in, so it is set by hand before the screen is used.
    screen->mWeakSelf = screen;
    screen->SetImage(mApp.GetImage(kBlackImage));
    return screen;
}

std::shared_ptr<TestScreen> GameScreenTest::PushTestScreen()
{
    std::shared_ptr<TestScreen> screen = MakeTestScreen();
    mApp.PushScreen(screen, false);
    return screen;
}

RecordingMenu* GameScreenTest::BarOf(const GamesBase& screen)
{
    return dynamic_cast<RecordingMenu*>(screen.GetMenu().get());
}

std::shared_ptr<PlayerProfile> MakeRecordedTestProfile(StatsEventLog& events)
{
    auto profile = std::make_shared<PlayerProfile>();
    profile->mwsName = L"Tester";
    // Creates the collector that the next calls use, so it has to come first.
    profile->EnsureStatsCollector();
    // As the game wires it: the profile hears every event first.
    profile->GetStatsCollector()->SetOwner(profile.get());
    profile->GetStatsCollector()->AddListener(
        std::make_shared<ProfileTesting::RecordingListener>("stats", events));
    return profile;
}

std::vector<std::string> TakeEventNames(StatsEventLog& events)
{
    std::vector<std::string> names;
    for (const ProfileTesting::Event& event : events)
        names.push_back(event.what);
    // Emptying the log means that each call returns just the events since the one before.
    events.clear();
    return names;
}

std::shared_ptr<PlayerProfile> GameScreenTest::ActivateTestProfile()
{
    // Profiles made here share the fixture's one log, so events of a second profile join those of
    // the first.
    std::shared_ptr<PlayerProfile> profile = MakeRecordedTestProfile(mStatsEvents);
    SetActiveProfile(profile);
    return profile;
}

std::vector<std::string> GameScreenTest::TakeStatsEvents()
{
    return TakeEventNames(mStatsEvents);
}

} // namespace Lume::Testing
