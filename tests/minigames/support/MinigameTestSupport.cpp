/*
 * Runs a small test minigame inside the real game application and steers it with injected window
 * input on a stepped clock. The fixture starts the game, pushes an opener screen, and a click on
 * its "Launch" object makes the minigame through a factory, fades the screen and pushes the
 * minigame on top. Both screens build their scene after a fade and keep logs of calls, sounds,
 * particles and set-up times for tests to compare. Input helpers inject an event and then step the
 * game, since the game reads window messages on a step. A test therefore pushes the opener,
 * presses "Launch", runs until the minigame is playing, and only then presses its controls.
 */
#include "minigames/support/MinigameTestSupport.h"

#include "app/AppGlobals.h"
#include "common/Log.h"
#include "clips/ClipBase.h"
#include "clips/Scene.h"
#include "game/Hint.h"
#include "graphics/MemoryImage.h"
#include "locations/support/PlaythroughInput.h"
#include "minigames/LevelFileReader.h"
#include "minigames/MinigameFrame.h"
#include "minigames/support/TestLevelCells.h"
#include "objects/ActiveObject.h"
#include "objects/BaseObject.h"
#include "platform/HeadlessWindow.h"
#include "profiles/PlayerProfile.h"
#include "resources/ResourceManager.h"
#include "resources/XMLParser.h"
#include "scene/Fader.h"
#include "widgets/ButtonEx.h"

#include <algorithm>
#include <stdexcept>

namespace Lume::Testing {

std::string MinigameFixturePath(const std::string& name)
{
    return std::string(LUME_MINIGAME_FIXTURES_DIR) + "/" + name;
}

int CountOf(const std::vector<std::string>& list, const std::string& entry)
{
    return int(std::count(list.begin(), list.end(), entry));
}

// --- TTestMinigame -------------------------------------------------------------------

namespace {

// Handed to the bar's timer when its change to mode 2 completes; PressEnd waits for the end button
// that follows.
constexpr float kTestMinigameEndCountdown = 1.0f;

} // namespace

// The group is looked up here, so it must be registered before the minigame is made; the fixture
// does that in its constructor. The stored level is read with the bounds 1 and 3.
TTestMinigame::TTestMinigame(LumeAppBase* app) : TakeUseGamesBase(app)
{
    mGroup = LookUpGroup(kGroup);
    miLevel = ReadProgress(kKey, kDefaultLevel, 1, kMaxLevel);
}

TTestMinigame::~TTestMinigame() = default;

void TTestMinigame::AddedToManager(WidgetManager* manager)
{
    TakeUseGamesBase::AddedToManager(manager);
    Start();
    QueueGroupLoad(mGroup);
}

// The only place where the level is saved: Win raises miLevel in memory, and the new value reaches
// the stored progress when the screen is removed.
void TTestMinigame::RemovedFromManager(WidgetManager* manager)
{
    WriteProgress(kKey, miLevel);
    TakeUseGamesBase::RemovedFromManager(manager);
}

void TTestMinigame::Start()
{
    Reset();
    QueueSetUpAfterFade(
        *this, [this] { SetUp(); }, mSetUpForm);
}

// May run more than once on the same object, so it rebuilds the sub-game and clears what the last
// run left. The recorders are not cleared: mSetUpTimes gains an entry per run, which lets a test
// count set-ups.
void TTestMinigame::SetUp()
{
    mSetUpTimes.push_back(gGameTimeSeconds);
    mbSkipped = false;
    mSub.Reset();
    // The sub-game is made current before anything is loaded or created, because WinButton later
    // searches this same mSub for the "Win" object.
    SetCurrentSubGame(&mSub);
    Scene& scene = *mSub.mScene;
    scene.SetOwner(this);
    if (!scene.Load(MinigameFixturePath("test_minigame.xml")))
        throw std::runtime_error("the test minigame's scene did not load");
    PlaceMenu(*this, scene);

    // Emptied before reading, so cells of an earlier set-up cannot pass for this one's. A failed
    // read does not throw, unlike a failed scene load; it is left in mbLevelRead for the test to
    // check.
    mCells.clear();
    mbLevelRead =
        ReadLevelFile(MinigameFixturePath("TestLevel.xml"), "TestLevelDefinition",
                      [this](XMLParser& parser, const XMLElement&) { ReadTestLevelCells(parser, mCells); });

    // If the object cannot be made the set-up goes on without it, and the lack shows later as a
    // null WinButton.
    if (const std::shared_ptr<ActiveObject> win = CreateActiveObjectFromDef("_root", "Win", "WinDef")) {
        win->mOnClick = [this](ActiveObject&) { Win(); };
        win->mOnRightClick = [this](ActiveObject&) { ++mRightClicks; };
    }

    if (const std::shared_ptr<TMenuIntereface>& menu = GetMenu()) {
        // The menu stores this callback, so a shared pointer in it would make the menu keep itself
        // alive. The weak one also lets the callback do nothing if the menu has gone before the
        // mode change ends.
        const std::weak_ptr<TMenuIntereface> weakMenu = menu;
        menu->SetTimerBarEnabled(true);
        menu->ChangeMode(2, [weakMenu] {
            if (const std::shared_ptr<TMenuIntereface> live = weakMenu.lock())
                live->StartTimer(nullptr, kTestMinigameEndCountdown);
        });
    }
    LoadQuestionHintsOnce(*this, MinigameFixturePath("test_hints.xml"), 0);
    ShowRestartControl(*this);
    PlaySound("SND_COMMON_MG_START");
    if (TutorialDue(kTutorial))
        AddCommand([this] { ShowTutorial(); }, 0.0f, 0.0f);
    if (mbShowMajorHint)
        ShowMajorHint(true);
}

// The text is logged when it is shown, but the tutorial is marked completed only in the closing
// callback. A screen left with the text still open has logged it without marking it.
void TTestMinigame::ShowTutorial()
{
    const std::wstring text = L"Press the button in the middle.";
    mTutorialTexts.push_back(text);
    ShowTutorialText(
        text,
        [this] {
            HideTutorial();
            MarkProfileCompleted(kTutorial);
        },
        true);
}

// The level stops at kMaxLevel: successive wins from 1 give 2, 3 and 3 again. The finish callback
// runs before the sound and before leaving starts, so the opener records "finish" while the
// minigame is still on the screen stack.
void TTestMinigame::Win()
{
    if (miLevel < kMaxLevel)
        ++miLevel;
    if (mOnFinish)
        mOnFinish();
    PlaySound("SND_COMMON_MG_FINISH");
    Leave();
}

void TTestMinigame::SkipGame()
{
    // Set before Win, because the stage report queued by Leave reads it. A skip otherwise takes
    // the whole path of a win, including the raised level and the finish callback.
    mbSkipped = true;
    Win();
}

void TTestMinigame::Leave()
{
    // The steps are given in order: the stage report, then the leaving of the screen. The report
    // reads mbSkipped when it runs, so it passes false after a skip and true otherwise.
    StartLeave(*this, {[this] { ReportStageEnd(!mbSkipped); }, [this] { LeaveMinigameScreen(*this); }});
}

// Returns false and counts nothing while there is no "Win" button. The particle goes to the
// button's middle: a button at x 100 with width 50 gives 125.
bool TTestMinigame::ShowHintNow()
{
    const Widget* button = WinButton();
    if (button == nullptr)
        return false;
    ++mHints;
    SpawnParticles(GetMinigameHintParticle(), float(button->mX) + float(button->mWidth) / 2.0f,
                   float(button->mY) + float(button->mHeight) / 2.0f, false);
    return true;
}

// Looks the object up on each call instead of keeping a pointer, since every set-up replaces the
// sub-game's objects. Also null when the object exists without a button.
Widget* TTestMinigame::WinButton() const
{
    for (const std::shared_ptr<ActiveObject>& object : mSub.mObjects)
        if (object && object->GetName() == "Win")
            return object->GetButton().get();
    return nullptr;
}

void TTestMinigame::Draw(Graphics* g)
{
    DrawSceneParticlesOverlays(*this, GetCurrentScene(), g);
    TakeUseGamesBase::Draw(g);
}

// Logs the requested name before passing the call on, so the log holds requests whether or not a
// sound results. SoundsMade counts at the application instead.
bool TTestMinigame::PlaySound(const std::string& name, int pan, double volume, bool loop, float stopAfter,
                              bool fadeOnStop)
{
    mSounds.push_back(name);
    return TakeUseGamesBase::PlaySound(name, pan, volume, loop, stopAfter, fadeOnStop);
}

// Logs the particle with its place and the game time, then spawns it as usual; ShowHintNow goes
// through here, so hints appear in mParticles.
std::shared_ptr<Pfx::pfxParticleSystem> TTestMinigame::SpawnParticles(const std::string& id, float x, float y,
                                                                      bool managerDraws)
{
    mParticles.push_back({id, x, y, gGameTimeSeconds});
    return TakeUseGamesBase::SpawnParticles(id, x, y, managerDraws);
}

// --- MinigameOpener --------------------------------------------------------------------

MinigameOpener::MinigameOpener(LumeAppBase* app, Factory factory)
    : TakeUseGamesBase(app), mFactory(std::move(factory))
{
}

MinigameOpener::~MinigameOpener() = default;

void MinigameOpener::AddedToManager(WidgetManager* manager)
{
    TakeUseGamesBase::AddedToManager(manager);
    Start();
}

void MinigameOpener::Start()
{
    Reset();
    // FadeIn returns the time the cover needs, and the set-up is queued for after it so that the
    // scene is not seen being built.
    const float coverTime = FadeIn();
    AddCommand([this] { SetUp(); }, 0.0f, coverTime);
}

void MinigameOpener::Leave()
{
    StartHook();
    const float coverTime = FadeIn();
    AddCommand([this] { FinishLeave(); }, 0.0f, coverTime);
}

void MinigameOpener::SetUp()
{
    // Counted at the top, yet a test that sees the new count between steps also finds "Launch"
    // built, as the whole set-up runs in one call.
    ++mSetUps;
    mSub.Reset();
    SetCurrentSubGame(&mSub);
    mSub.mScene->SetOwner(this);
    if (!mSub.mScene->Load(MinigameFixturePath("opener.xml")))
        throw std::runtime_error("the opener's scene did not load");
    if (const std::shared_ptr<ActiveObject> launch =
            CreateActiveObjectFromDef("_root", "Launch", "LaunchDef"))
        launch->mOnClick = [this](ActiveObject& object) { mLaunch(object); };
}

void MinigameOpener::Draw(Graphics* g)
{
    // There is no scene to draw until the set-up has made the sub-game current, while overlays are
    // drawn from the start.
    if (Scene* scene = GetCurrentScene()) {
        if (const std::shared_ptr<ClipBase> root = scene->GetRoot())
            root->Draw(g);
    }
    DrawOverlays(g);
    TakeUseGamesBase::Draw(g);
}

// The callback holds a plain pointer to the opener, so it must not run after the opener is gone.
// Calls without an argument are recorded with 0.
std::function<void()> MinigameOpener::Recorder(const std::string& name)
{
    return [this, name] { mCalls.push_back({name, 0, gGameTimeSeconds}); };
}

std::function<void(int)> MinigameOpener::IntRecorder(const std::string& name)
{
    return [this, name](int argument) { mCalls.push_back({name, argument, gGameTimeSeconds}); };
}

// Makes the minigame on the first click and keeps it, so later launches push the same object again
// and mMinigamesMade stays at 1. If the factory returns null, nothing fades and the next click
// tries again.
void MinigameOpener::mLaunch(ActiveObject& object)
{
    (void)object;
    if (!mMinigame) {
        mMinigame = mFactory(*this);
        if (!mMinigame)
            return;
        ++mMinigamesMade;
        // Set before the push, so the minigame can already refer to itself when it is added to the
        // window and starts.
        mMinigame->mWeakSelf = mMinigame;
        mMinigame->SetOnRemoved(Recorder("exit"));
    }
    const float coverTime = FadeIn();
    // The delayed call does nothing itself; it only lasts as long as the fade, and its finish
    // callback pushes the minigame once the screen is covered. Passing false keeps the opener in
    // the stack beneath it.
    QueueDelayedCall([] {}, coverTime)->AddFinishCallback([this] {
        if (LumeAppBase* app = AppOrGlobal())
            app->PushScreen(mMinigame, false);
    });
}

ActiveObject* MinigameOpener::LaunchObject() const
{
    for (const std::shared_ptr<ActiveObject>& object : mSub.mObjects)
        if (object && object->GetName() == "Launch")
            return object.get();
    return nullptr;
}

// --- MinigameHostTest: the opener and input ---------------------------------------------

MinigameOpener& MinigameHostTest::PushOpener()
{
    // This factory runs when "Launch" is clicked, not here, so a test may still set mConfigure
    // after pushing the opener.
    return PushOpener([this](MinigameOpener& opener) {
        auto minigame = std::make_shared<TTestMinigame>(&mApp.App());
        minigame->SetImage(mApp.FadeImage());
        minigame->SetFinishCallback(opener.Recorder("finish"));
        if (mConfigure)
            mConfigure(*minigame);
        // Kept as a weak pointer, so the list does not prolong the minigame's life and a test can
        // see whether it was destroyed.
        mMade.push_back(minigame);
        return minigame;
    });
}

MinigameOpener& MinigameHostTest::PushOpener(MinigameOpener::Factory factory)
{
    mOpener = std::make_shared<MinigameOpener>(&mApp.App(), std::move(factory));
    mOpener->mWeakSelf = mOpener;
    mOpener->SetImage(mApp.FadeImage());
    mRun.PushScreenOnTop(mOpener);
    // The set-up happens under the cover, so its count alone is not enough: the fader must also
    // have gone before clicks are useful. The limit of 300 steps is 3 seconds of game time.
    if (!StepUntil([&] { return mOpener->mSetUps > 0 && !mOpener->GetScreenFader()->mVisible; }, 300))
        throw std::runtime_error("the opener was not set up");
    return *mOpener;
}

// Null before the opener is pushed, before "Launch" has made the minigame, and when a test's own
// factory made another type.
TTestMinigame* MinigameHostTest::Minigame() const
{
    return mOpener ? dynamic_cast<TTestMinigame*>(mOpener->GetMinigame().get()) : nullptr;
}

std::vector<std::string> MinigameHostTest::CallNames() const
{
    std::vector<std::string> names;
    if (mOpener)
        for (const MinigameOpener::sCall& call : mOpener->mCalls)
            names.push_back(call.name);
    return names;
}

void MinigameHostTest::PressButton(const Widget& widget)
{
    const ScreenPoint at = WidgetCentre(widget);
    ClickAt(float(at.x), float(at.y));
}

void MinigameHostTest::PressLaunch()
{
    ActiveObject* launch = mOpener ? mOpener->LaunchObject() : nullptr;
    if (launch == nullptr || !launch->GetButton())
        throw std::runtime_error("no Launch object");
    PressButton(*launch->GetButton());
}

void MinigameHostTest::PressWin()
{
    Widget* button = Minigame() ? Minigame()->WinButton() : nullptr;
    if (button == nullptr)
        throw std::runtime_error("no Win button");
    PressButton(*button);
}

// Waits up to 1000 steps, 10 seconds of game time, for the button to be out and ready for hits,
// then throws. The wait is needed because the button comes only after the bar's mode change and
// count-down.
void MinigameHostTest::PressEnd()
{
    auto* bar = Minigame() ? dynamic_cast<TMenuWidget*>(Minigame()->GetMenu().get()) : nullptr;
    if (bar == nullptr)
        throw std::runtime_error("the minigame has no bar");
    if (!StepUntil([&] { return bar->IsEndButtonOut() && bar->GetEndButton()->GetHitWhenHidden(); }, 1000))
        throw std::runtime_error("the end button never came out");
    // Once it has slid up and settled.
    mApp.Step(60);
    PressButton(*bar->GetEndButton());
}

void MinigameHostTest::PressRestart()
{
    auto* bar = Minigame() ? dynamic_cast<TMenuWidget*>(Minigame()->GetMenu().get()) : nullptr;
    if (bar == nullptr || !bar->GetRestartButton())
        throw std::runtime_error("the minigame has no restart control");
    PressButton(*bar->GetRestartButton());
}

void MinigameHostTest::AdvanceTutorial()
{
    // Uses the base type instead of Minigame(), so it also serves minigames made by a test's own
    // factory.
    GamesBase* minigame = mOpener ? mOpener->GetMinigame().get() : nullptr;
    const std::optional<ScreenPoint> at = minigame != nullptr ? BoxClosePoint(*minigame) : std::nullopt;
    if (!at)
        throw std::runtime_error("no tutorial text is shown");
    ClickAt(float(at->x), float(at->y));
}

void MinigameHostTest::PressKey(uint32_t key)
{
    InjectKeyPress(mApp.Window(), key);
    mApp.Step(1);
}

void MinigameHostTest::RightClickAt(float x, float y)
{
    mApp.Window().InjectMouseMove(int(x), int(y));
    InjectClick(mApp.Window(), Platform::MouseButton::Right, int(x), int(y));
    mApp.Step(1);
}

// The press has a step of its own before the pointer moves, so the game sees it at the starting
// point. From x 100 to 200 in 4 steps the pointer visits 125, 150, 175 and 200, and the release
// takes one step more. A count below 1 is taken as 1, which also avoids dividing by zero.
void MinigameHostTest::Drag(const LumeVector2& from, const LumeVector2& to, int steps)
{
    mApp.Window().InjectMouseMove(int(from.x), int(from.y));
    mApp.Window().InjectMouseButton(Platform::MouseButton::Left, true, int(from.x), int(from.y));
    mApp.Step(1);
    const int count = steps < 1 ? 1 : steps;
    for (int step = 1; step <= count; ++step) {
        const float t = float(step) / float(count);
        mApp.Window().InjectMouseMove(int(from.x + (to.x - from.x) * t), int(from.y + (to.y - from.y) * t));
        mApp.Step(1);
    }
    mApp.Window().InjectMouseButton(Platform::MouseButton::Left, false, int(to.x), int(to.y));
    mApp.Step(1);
}

void MinigameHostTest::PressHint()
{
    auto* bar = Minigame() ? dynamic_cast<TMenuWidget*>(Minigame()->GetMenu().get()) : nullptr;
    if (bar == nullptr || !bar->GetHintButton())
        throw std::runtime_error("the minigame has no hint button");
    PressButton(*bar->GetHintButton());
}

bool MinigameHostTest::StepUntil(const std::function<bool()>& done, int most)
{
    return StepUntilDone([this] { mApp.Step(1); }, done, most);
}

bool MinigameHostTest::RunUntilPlaying(int most)
{
    return StepUntil(
        [&] {
            TTestMinigame* minigame = Minigame();
            if (minigame == nullptr || mApp.mScreens.empty() || mApp.mScreens.back().get() != minigame)
                return false;
            const std::shared_ptr<TMenuIntereface>& bar = minigame->GetMenu();
            const std::shared_ptr<TWidgetFader>& fader = minigame->GetScreenFader();
            // A missing bar or fader counts as ready, so only one that exists can hold the wait
            // back.
            return !minigame->mSetUpTimes.empty() && !(bar && bar->IsInputBlocked()) &&
                   !(fader && fader->mVisible) && !(bar && bar->IsModeChanging());
        },
        most);
}

// Being on top is not enough: the opener's own fader must have gone too, or the next click could
// fall on a covered screen.
bool MinigameHostTest::RunUntilBack(int most)
{
    return StepUntil(
        [&] {
            if (mApp.mScreens.empty() || mApp.mScreens.back() != mOpener)
                return false;
            const std::shared_ptr<TWidgetFader>& fader = mOpener->GetScreenFader();
            return !(fader && fader->mVisible);
        },
        most);
}

void MinigameHostTest::Run(float seconds)
{
    // The added half rounds to the nearest step: 0.3 s gives 30 steps, 0.007 s gives 1 and 0.004 s
    // gives none.
    mApp.Step(int(seconds * 100.0f + 0.5f));
}

// Needs a pushed opener, unlike CallNames, which returns an empty list without one. A callback
// from Recorder reads as "finish 0".
std::vector<std::string> MinigameHostTest::CallsWithArguments() const
{
    std::vector<std::string> names;
    for (const MinigameOpener::sCall& call : mOpener->mCalls)
        names.push_back(call.name + " " + std::to_string(call.argument));
    return names;
}

// Advances the game by 30 steps even when no text is shown, so timers move on with each call.
std::wstring MinigameHostTest::ShownTutorialText(const GamesBase& screen)
{
    Run(0.3f);
    if (screen.IsTutorialBoxVisible())
        return screen.GetTutorialBox()->GetText();
    if (screen.IsMessageBoxVisible())
        return screen.GetMessageBox()->GetText();
    return {};
}

void MinigameHostTest::WritePicture(const std::string& path)
{
    MemoryImage picture;
    picture.Create(1024, 768);
    // Filled with opaque black because the PNG keeps its alpha; pixels no widget covers would
    // otherwise stay undefined or transparent. The picture is told of the change since the bits
    // were written directly.
    std::fill_n(picture.GetBits(), 1024 * 768, 0xFF000000u);
    picture.BitsChanged();
    mApp.DrawWidgets(picture);
    WriteFramePng(path, picture, Platform::PngAlpha::Keep);
}

// --- MinigameHostApp and the fixture's game ------------------------------------------

MinigameHostApp::MinigameHostApp(Playthrough& run)
    : mScreens(run.App().mScreens), mpResourceManager(run.App().mpResourceManager),
      mpWidgetManager(run.App().mpWidgetManager), mScreenLog(run.App().mScreenCalls), mRun(run)
{
}

Image* MinigameHostApp::FadeImage()
{
    return GetImage("IMAGE_BLACK_PIXEL");
}

Image* MinigameHostApp::GetImage(const std::string& id)
{
    return mpResourceManager->GetImage(id).GetImage();
}

void MinigameHostApp::Move(int x, int y)
{
    Window().InjectMouseMove(x, y);
}

void MinigameHostApp::DrawWidgets(MemoryImage& picture)
{
    DrawVisibleWidgets(*App().mpWidgetManager, picture);
}

namespace {

// The game started before the view of it is made.
Playthrough& MinigameHostStartedRun(Playthrough& run)
{
    // MinigameHostApp binds references to the application's screen stack and managers when
    // constructed, so the game is started first. This also relies on mRun being declared before
    // mApp in the fixture.
    run.Start();
    return run;
}

} // namespace

MinigameHostTest::MinigameHostTest()
    : mRun("minigame-host", LUME_SAMPLE_DATA_DIR, LUME_MINIGAME_HOST_OUTPUT_DIR),
      mApp(MinigameHostStartedRun(mRun))
{
    // The load function only reports success, as the group has no files. It must be registered
    // before the first TTestMinigame, whose constructor looks it up.
    RegisterTestGroup(TTestMinigame::kGroup, [](ResourceManager*) { return true; });
    // The test hears of the requests made from its own start on, not of the game's way to its menu.
    mRun.App().mScreenCalls.clear();
    mRun.App().mGroupLookUps.clear();
    // The sound list is left whole and its length remembered, so SoundsMade can skip what came
    // before.
    mSoundsBefore = mRun.App().mSoundIds.size();
}

MinigameHostTest::~MinigameHostTest()
{
    // Run here rather than in TearDown: the test's own fixture has let go of
    // the screens it held by now, and they go before the game's pictures.
    WaitForGroupLoader();
    // Drops the fixture's hold on the opener, and mConfigure with whatever it captured, before the
    // game stops. The application's own stack may still hold the screens until Stop.
    mOpener.reset();
    mConfigure = nullptr;
    // The game closes with every screen; the objects of its screens go with them.
    mRun.Stop();
    // Checked after the stop, when the screens' objects should have left the table. Each leftover
    // entry fails the test without ending the loop, and is cleared so that it does not fail the
    // next test as well.
    for (int index = 0; index < kClicableMapSize; ++index) {
        if (ClicableMap[index] != nullptr) {
            ADD_FAILURE() << "object table entry " << index << " is still set";
            ClicableMap[index] = nullptr;
        }
    }
}

void MinigameHostTest::RegisterTestGroup(const std::string& name, std::function<bool(ResourceManager*)> load)
{
    // A name the game has already would not be the test's group.
    if (!mRun.App().mGroupExtractors.Register(name.c_str(), std::move(load)))
        throw std::runtime_error("the test group '" + name + "' is not new to the game");
}

void MinigameHostTest::UseNoProfile()
{
    SetActiveProfile(nullptr);
}

// The profile is filled before it is made active, so the game never sees it with only part of its
// values.
std::shared_ptr<PlayerProfile> MinigameHostTest::UseProfile(const std::vector<std::string>& completed,
                                                            const std::map<std::string, int>& values)
{
    std::shared_ptr<PlayerProfile> profile = MakeRecordedTestProfile(mStatsEvents);
    for (const std::string& name : completed)
        profile->AddCompleted(name);
    for (const auto& [key, value] : values)
        profile->SetInt(key, value);
    SetActiveProfile(profile);
    return profile;
}

std::vector<std::string> MinigameHostTest::TakeStatsEvents()
{
    return TakeEventNames(mStatsEvents);
}

std::shared_ptr<TestScreen> MinigameHostTest::MakeTestScreen()
{
    auto screen = std::make_shared<TestScreen>(&mApp.App());
    screen->mWeakSelf = screen;
    screen->SetImage(mApp.FadeImage());
    return screen;
}

std::shared_ptr<TestScreen> MinigameHostTest::PushTestScreen()
{
    std::shared_ptr<TestScreen> screen = MakeTestScreen();
    mApp.PushScreen(screen, false);
    return screen;
}

// Fractions are cut off, so 100.9 clicks at 100. The pointer is moved there first, then the click
// is injected, and one step lets the game read both.
void MinigameHostTest::ClickAt(float x, float y)
{
    mApp.Window().InjectMouseMove(int(x), int(y));
    InjectClick(mApp.Window(), Platform::MouseButton::Left, int(x), int(y));
    mApp.Step(1);
}

// Compares resource numbers, not names, and starts at the remembered length: with 12 sounds before
// the test and 15 now, only the last three are searched.
int MinigameHostTest::SoundsMade(const char* id)
{
    const std::vector<int>& sounds = mRun.App().mSoundIds;
    const int wanted = mRun.App().mpResourceManager->GetSound(id);
    return int(std::count(sounds.begin() + std::ptrdiff_t(mSoundsBefore), sounds.end(), wanted));
}

} // namespace Lume::Testing
