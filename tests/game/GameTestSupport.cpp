/*
 * Supplies the headless application, resources and helpers that the game tests run on. The
 * GameTest fixture clears the process-wide game values, then starts a GameTestApp, which writes
 * small generated images, a font, a sound and a particle effect into the test folder and loads
 * them through a manifest built as text. The application keeps a stack of screens and a list of
 * postponed calls; Step sets the clock, runs those calls, delivers the window's messages and then
 * updates the widgets. Click, Move and Key deliver their input at once, without a step. The
 * drawing helpers render the widget manager's visible widgets into memory so that tests can read
 * the pixels.
 */
#include "game/GameTestSupport.h"

#include "app/GameScreenSize.h"
#include "common/MersenneTwister.h"
#include "common/RuntimeRand.h"
#include "game/ChangeLocationPtr.h"
#include "game/GameHost.h"
#include "game/GamesBase.h"
#include "game/Highlighting.h"
#include "game/Hint.h"
#include "game/MenuInterface.h"
#include "game/MinigamePointer.h"
#include "game/ResourceNames.h"
#include "game/TakeUseGamesBase.h"
#include "game/TutorialArrow.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "objects/HiddenObjectsList.h"
#include "objects/Inventory.h"
#include "platform/HeadlessWindow.h"
#include "platform/Message.h"
#include "platform/PngWriter.h"
#include "profiles/PlayerProfile.h"
#include "profiles/ProfileHost.h"
#include "resources/ResourceManager.h"
#include "scene/ParticleHost.h"
#include "scene/ParticleInfo.h"
#include "widgets/WidgetManager.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace Lume::Testing {

namespace {

constexpr uint32_t kSeed = 20240;

void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream file(path, std::ios::binary);
    // A stream that failed to open ignores the write and stays in its failed state, so the one
    // check below covers both cases.
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!file)
        throw std::runtime_error("cannot write " + path.string());
}

void WriteImage(const std::filesystem::path& path, int width, int height, uint32_t pixel)
{
    // The pixels are 32-bit values with alpha in the top byte: 0xFF000000 is opaque black. Each
    // factor is widened first so that the product is computed in size_t.
    const std::vector<uint32_t> pixels(size_t(width) * size_t(height), pixel);
    Platform::WritePng(path.string(), pixels.data(), width, height, Platform::PngAlpha::Keep);
}

// Appends the low count bytes of value, lowest first. The sample rate 22050 is 0x5622, so with a
// count of 4 it becomes 22 56 00 00 in hex.
void PutLittleEndian(std::vector<uint8_t>& bytes, uint32_t value, int count)
{
    for (int i = 0; i < count; ++i)
        bytes.push_back(uint8_t(value >> (8 * i)));
}

// 0.1 s of silence, 16-bit mono at 22050 Hz.
std::vector<uint8_t> SilentWav()
{
    constexpr uint32_t kRate = 22050;
    // A tenth of a second is 2205 samples of two bytes each, 4410 bytes.
    constexpr uint32_t kDataBytes = kRate / 10 * 2;
    std::vector<uint8_t> bytes;
    for (char c : std::string("RIFF"))
        bytes.push_back(uint8_t(c));
    // The RIFF size leaves out its own eight-byte header: 4 bytes for "WAVE", 24 for the format
    // chunk and 8 for the data chunk's header make 36, and with the samples 4446.
    PutLittleEndian(bytes, 36 + kDataBytes, 4);
    for (char c : std::string("WAVEfmt "))
        bytes.push_back(uint8_t(c));
    // The format chunk has a body of 16 bytes: PCM, one channel, the sample rate, 44100 bytes per
    // second, 2 bytes per sample frame and 16 bits per sample.
    PutLittleEndian(bytes, 16, 4);
    PutLittleEndian(bytes, 1, 2);
    PutLittleEndian(bytes, 1, 2);
    PutLittleEndian(bytes, kRate, 4);
    PutLittleEndian(bytes, kRate * 2, 4);
    PutLittleEndian(bytes, 2, 2);
    PutLittleEndian(bytes, 16, 2);
    for (char c : std::string("data"))
        bytes.push_back(uint8_t(c));
    PutLittleEndian(bytes, kDataBytes, 4);
    // Zero is silence for signed 16-bit samples. With the 44 header bytes the whole file is 4454
    // bytes long.
    bytes.resize(bytes.size() + kDataBytes, 0);
    return bytes;
}

// An effect emitting for one second, its particles living half a second.
std::vector<uint8_t> TestParticleFile()
{
    Pfx::PlainParticleDescription plain;
    plain.mEmissionRate = 20;
    plain.mSystemLife = 1.0f;
    // Equal minimum and maximum, here and for the speed, leave no spread between particles.
    plain.mLifeMin = 0.5f;
    plain.mLifeMax = 0.5f;
    plain.mSpeedMin = 10.0f;
    plain.mSpeedMax = 10.0f;
    plain.mSizeFrom = 1.0f;
    plain.mSizeTo = 1.0f;
    plain.mStartColor = Pfx::pfxColor{1, 1, 1, 1};
    plain.mEndColor = Pfx::pfxColor{1, 1, 1, 1};
    Pfx::TPfxParticleSystemInfo info(plain);
    // The texture is named without a folder; WriteManifestFiles puts dot.png beside the effect
    // file.
    info.msTexture = "dot.png";
    return Pfx::SaveParticleInfoToBytes(info);
}

// The file names and sizes here have to agree with Manifest and with the tests, which check the
// button's 40 x 20 and the 50-pixel cells that two columns make of the 100-pixel image.
void WriteManifestFiles(const std::filesystem::path& folder)
{
    WriteImage(folder / "white.png", 4, 4, 0xFFFFFFFFu);
    WriteImage(folder / "black.png", 1, 1, 0xFF000000u);
    WriteImage(folder / "button.png", 40, 20, 0xFF808080u);
    WriteImage(folder / "cells.png", 100, 10, 0xFF00FF00u);
    WriteImage(folder / "dot.png", 2, 2, 0xFFFFFFFFu);
    WriteImage(folder / "font.png", 10, 7, 0xFFFFFFFFu);
    // The stream is a temporary, so the file is closed at the end of this statement, before
    // anything loads it. The two 5-pixel spans divide the 10-pixel font image between the letters
    // O and K.
    std::ofstream(folder / "font.txt")
        << "CreateHorzSpanRectList Cells (0 0 0 7) (5 5);\n"
           "CreateLayer Main; LayerSetImage Main font.png; LayerSetAscent Main 7;\n"
           "LayerSetImageMap Main ('O' 'K') Cells;\n";
    WriteBytes(folder / "silent.wav", SilentWav());
    WriteBytes(folder / "test.ppf", TestParticleFile());
}

std::string Manifest(const std::filesystem::path& folder)
{
    // Whole paths make the manifest independent of the working directory. The sound is listed
    // without its extension, although the file written is silent.wav.
    const std::string base = folder.string() + "/";
    return "<ResourceManifest>\n<Resources id=\"GameTest\">\n"
           "<Image id=\"" +
           std::string(kWhiteImage) + "\" path=\"" + base +
           "white.png\"/>\n"
           "<Image id=\"" +
           std::string(kBlackImage) + "\" path=\"" + base +
           "black.png\"/>\n"
           "<Image id=\"" +
           std::string(kButtonImage) + "\" path=\"" + base +
           "button.png\"/>\n"
           "<Image id=\"" +
           std::string(kCellsImage) + "\" path=\"" + base +
           "cells.png\" cols=\"2\"/>\n"
           "<Font id=\"" +
           std::string(kTestFont) + "\" path=\"" + base +
           "font.txt\"/>\n"
           "<Sound id=\"" +
           std::string(kSilentSound) + "\" path=\"" + base +
           "silent\"/>\n"
           "<Particle id=\"" +
           std::string(kTestParticles) + "\" path=\"" + base +
           "test.ppf\"/>\n"
           "</Resources>\n</ResourceManifest>\n";
}

} // namespace

const std::map<std::string, std::wstring>& TestTexts()
{
    // Built on the first call and kept for the rest of the process, so the returned reference
    // stays valid between tests.
    static const std::map<std::string, std::wstring> texts = {
        {"TEST_GREETING", L"Witaj"},
        {"TEST_OK", L"OK"},
        // A note of two parts; its third part is missing.
        {"LETTER1", L"t1"},
        {"LETTER2", L"t2"},
        // The hidden-object tutorial.
        {"HO_TUT_LAUNCH", L"Find the things on the list."},
        {"HO_TUT_LIST", L"The list shows what is left."},
        {"HO_TUT_FIND", L"Click the shell."},
        {"HO_TUT_FOUND", L"Found!"},
    };
    return texts;
}

// Runs before and after each GameTest. A new process-wide value in the game layers needs a line
// here, or one test's setting would reach the next.
void ResetGameProcessState()
{
    // Both random sources start from the same fixed seed, so a test draws the same numbers whether
    // it runs alone or after others.
    SeedRandom(kSeed);
    RuntimeSrand(kSeed);
    SetResourceNameCallback(nullptr);
    SetGameHost(nullptr);
    Hint::ResetClassValues();
    Highlighting::SetSpotImage(nullptr);
    TutorialArrow::ResetClassValues();
    MinigamePointer::ResetClassValues();
    ChangeLocationPtr::ResetClassValues();
    // The game screens' values: the current screen, the pop-up queue, the
    // previous clock reading and the instance count; the bar spawner, the
    // profile and the hosts.
    GamesBase::ResetProcessState();
    GamesBase::ResetClueResources();
    SetMenuSpawner(nullptr);
    SetActiveProfile(nullptr);
    SetProfileHost(nullptr);
    SetParticleHost(nullptr);
    // The inventory's count font and hover sound.
    Inventory::ResetClassValues();
    // The take-and-use screens' class-wide ids.
    TakeUseGamesBase::ResetClassValues();
    // The idle glimmer's process-wide state.
    TakeUseGamesBase::ResetGlimmer();
    // The hidden-object lists' font, strike-through image and area.
    HiddenObjectsList::ResetClassValues();
}

GameTestApp::GameTestApp()
{
    miWidth = 1024;
    miHeight = 768;
    mpParticleMaker = &mParticleMaker;
    UseScriptedDisplay();
}

GameTestApp::~GameTestApp()
{
    // The screens leave the manager while it still exists.
    for (const ScreenRef& screen : mScreens)
        if (mpWidgetManager && screen->mParent != nullptr)
            mpWidgetManager->RemoveWidget(screen.get());
    // Cleared here because the members declared after mScreens, the particle maker and the
    // postponed calls, would otherwise be destroyed before the stack lets go of its screens.
    mScreens.clear();
}

void LoadGameTestResources(LumeAppBase& app, const std::filesystem::path& folder)
{
    // The files have to be on disk before the group is loaded, because the manifest refers to them
    // by path.
    WriteManifestFiles(folder);
    if (!app.mpResourceManager->ParseResourcesText(Manifest(folder), "game_test_res.xml"))
        throw std::runtime_error("test manifest: " + app.mpResourceManager->GetErrorText());
    if (!app.mpResourceManager->LoadResources("GameTest"))
        throw std::runtime_error("test resources: " + app.mpResourceManager->GetErrorText());
    for (const auto& [id, text] : TestTexts())
        app.SetString(id, text);
}

void GameTestApp::StartUp(const std::filesystem::path& folder)
{
    Init();
    LoadGameTestResources(*this, folder);
}

// With removeCurrent the old top leaves the widget manager but keeps its place in mScreens, so a
// later pop can bring it back. Without it the old top stays in the manager, hidden and disabled.
void GameTestApp::PushScreen(ScreenRef screen, bool removeCurrent)
{
    mScreenLog.push_back(std::string("push") + (removeCurrent ? " remove" : " keep"));
    if (!mScreens.empty()) {
        Widget* current = mScreens.back().get();
        if (removeCurrent) {
            mpWidgetManager->RemoveWidget(current);
        } else {
            current->SetVisible(false);
            current->SetDisabled(true);
        }
    }
    mScreens.push_back(std::move(screen));
    // The parameter was moved from above, so the screen is reached through the stack. It gets its
    // size before ShowTop adds it to the manager.
    mScreens.back()->Resize(0, 0, miWidth, miHeight);
    ShowTop();
}

void GameTestApp::PopScreenLater()
{
    mScreenLog.push_back("pop later");
    // The top is looked up when the call runs, so a screen pushed in between is the one popped. An
    // empty stack leaves no "popped" entry in the log.
    mLaterCalls.push_back([this] {
        if (mScreens.empty())
            return;
        mpWidgetManager->RemoveWidget(mScreens.back().get());
        mScreens.pop_back();
        mScreenLog.push_back("popped");
        if (!mScreens.empty())
            ShowTop();
    });
}

void GameTestApp::RemoveScreenLater(Widget* screen)
{
    mScreenLog.push_back("remove later");
    // A screen on the stack is held by a weak reference: one dropped before the call runs may
    // have left its address to a new screen, which is not the one to remove.
    std::weak_ptr<Widget> held;
    for (const ScreenRef& entry : mScreens)
        if (entry.get() == screen)
            held = entry;
    // An empty weak reference also counts as expired, so this flag tells a screen that was never
    // on the stack from one that has died since.
    const bool wasHeld = !held.expired();
    mLaterCalls.push_back([this, screen, held, wasHeld] {
        if (wasHeld && held.expired())
            return;
        // The stack is searched again because it may have changed since the request. A screen no
        // longer on it is left alone, and nothing more is logged.
        for (auto it = mScreens.begin(); it != mScreens.end(); ++it) {
            if (it->get() != screen)
                continue;
            if (screen->mParent != nullptr)
                mpWidgetManager->RemoveWidget(screen);
            // This may drop the last reference to the screen, so the manager has to let go of it
            // first. Neither the pointer nor the iterator is used afterwards.
            mScreens.erase(it);
            mScreenLog.push_back("removed");
            if (mActivateAfterRemoval && !mScreens.empty())
                ShowTop();
            return;
        }
    });
}

void GameTestApp::RemoveScreen(Widget* screen)
{
    mScreenLog.push_back("remove");
    for (auto it = mScreens.begin(); it != mScreens.end(); ++it) {
        if (it->get() != screen)
            continue;
        // The stack's reference is dropped after the removal: the screen may be
        // removing itself.
        const ScreenRef held = *it;
        // The entry goes before the manager's removal, so code that runs during the removal sees a
        // stack without this screen.
        mScreens.erase(it);
        if (screen->mParent != nullptr)
            mpWidgetManager->RemoveWidget(screen);
        if (mActivateAfterRemoval && !mScreens.empty())
            ShowTop();
        return;
    }
}

void GameTestApp::PopToFirstScreen()
{
    mScreenLog.push_back("pop to first");
    // Takes screens from the top down until one is left. Screens pushed over with removeCurrent
    // are already out of the manager and are merely dropped from the stack.
    while (mScreens.size() > 1) {
        if (mScreens.back()->mParent != nullptr)
            mpWidgetManager->RemoveWidget(mScreens.back().get());
        mScreens.pop_back();
    }
    if (!mScreens.empty())
        ShowTop();
}

// Undoes what PushScreen did to a covered screen: enables it, shows it and adds it again if it had
// left the manager. The stack must not be empty; the callers make sure of that.
void GameTestApp::ShowTop()
{
    Widget* top = mScreens.back().get();
    top->SetDisabled(false);
    top->SetVisible(true);
    if (top->mParent == nullptr)
        mpWidgetManager->AddWidget(top);
    mpWidgetManager->SetFocus(top);
}

void GameTestApp::RunLaterCalls()
{
    std::vector<std::function<void()>> calls;
    // Taking the list away first lets a running call queue another one: it lands in the emptied
    // member and waits for the next step, and the loop's vector does not change under it.
    calls.swap(mLaterCalls);
    for (const std::function<void()>& call : calls)
        call();
}

void GameTestApp::Pump()
{
    PumpWindowMessages();
    DispatchQueuedMessages(false);
}

void GameTestApp::Step(int n)
{
    for (int i = 0; i < n; ++i) {
        ++mSteps;
        gStepMs = 10.0f;
        // The clock is computed from the step count instead of being summed up, so it gathers no
        // rounding error: step 3 reads 30 ms and 0.03 s.
        gGameTimeMs = int(mSteps * 10);
        gGameTimeMsF = float(mSteps * 10);
        gGameTimeSeconds = gGameTimeMsF * 0.001f;
        RunLaterCalls();
        Pump();
        UpdateOneStep();
        UpdatePartialStep(1.0f);
        // Deletion comes last, after this step's calls, messages and updates have finished with
        // the objects.
        ProcessDeferredDeletes();
    }
}

void GameTestApp::Click(int x, int y)
{
    // The pointer is moved to the place before the press. Press and release are delivered by the
    // same Pump, with no update step between them.
    Window().InjectMouseMove(x, y);
    Window().InjectMouseButton(Platform::MouseButton::Left, true, x, y);
    Window().InjectMouseButton(Platform::MouseButton::Left, false, x, y);
    Pump();
}

void GameTestApp::Move(int x, int y)
{
    Window().InjectMouseMove(x, y);
    Pump();
}

void GameTestApp::Key(uint32_t code)
{
    Window().InjectMessage(Message{WM_KEYDOWN, code, 0});
    Window().InjectMessage(Message{WM_KEYUP, code, 0});
    Pump();
}

void DrawVisibleWidgets(WidgetManager& widgets, MemoryImage& image)
{
    Graphics g(&image);
    DrawVisibleWidgets(widgets, g);
}

void DrawVisibleWidgets(WidgetManager& widgets, Graphics& g)
{
    for (Widget* widget : widgets.mWidgets) {
        if (!widget->mVisible)
            continue;
        // Saving and restoring the state keeps the offsets from adding up: without it, widgets at
        // 10 and 20 would be drawn at 10 and 30.
        g.PushState();
        g.Translate(int(widget->mX), int(widget->mY));
        widget->Draw(&g);
        g.PopState();
    }
}

int PixelsShowingThrough(const std::function<void(MemoryImage&)>& draw, int x, int y, int width, int height)
{
    std::unique_ptr<MemoryImage> pictures[2];
    // The same drawing is made over black and then over white. Where it is opaque both pictures
    // agree; where the background shows through they differ.
    for (int i = 0; i < 2; ++i) {
        pictures[i] = std::make_unique<MemoryImage>();
        pictures[i]->Create(kGameScreenWidth, kGameScreenHeight);
        std::fill_n(pictures[i]->GetBits(), kGameScreenWidth * kGameScreenHeight,
                    i == 0 ? 0xFF000000u : 0xFFFFFFFFu);
        pictures[i]->BitsChanged();
        draw(*pictures[i]);
    }
    int showing = 0;
    // The area is cut to the screen: x = -5 with a width of 10 counts columns 0 to 4.
    for (int row = std::max(y, 0); row < std::min(y + height, kGameScreenHeight); ++row)
        for (int column = std::max(x, 0); column < std::min(x + width, kGameScreenWidth); ++column) {
            const std::size_t at = std::size_t(row) * kGameScreenWidth + std::size_t(column);
            showing += pictures[0]->GetBits()[at] != pictures[1]->GetBits()[at];
        }
    return showing;
}

void GameTestApp::DrawWidgets(MemoryImage& image)
{
    DrawVisibleWidgets(*mpWidgetManager, image);
}

Platform::HeadlessWindow& GameTestApp::Window()
{
    // The cast to a reference throws std::bad_cast if the application runs on another kind of
    // window.
    return dynamic_cast<Platform::HeadlessWindow&>(*mpWindow);
}

Image* GameTestApp::GetImage(const std::string& id)
{
    return mpResourceManager->GetImage(id);
}

GameTest::GameTest()
{
    // mApp is already constructed here but not started, so StartUp begins from cleared values.
    // mEnvironment is declared before mApp and therefore outlives it.
    ResetGameProcessState();
    mApp.StartUp(mEnvironment.Path());
}

GameTest::~GameTest()
{
    // Runs before the members are destroyed, so the process-wide host pointer is cleared while
    // mGameHost still exists.
    ResetGameProcessState();
}

RecordingGameHost& GameTest::InstallGameHost()
{
    SetGameHost(&mGameHost);
    return mGameHost;
}

std::shared_ptr<TestWidget> GameTest::AddTestWidget(bool withFadeImage)
{
    auto widget = std::make_shared<TestWidget>(&mApp);
    widget->mWeakSelf = widget;
    if (withFadeImage)
        widget->SetImage(mApp.GetImage(kBlackImage));
    // The image and the size are set before the widget is added, because the screen fader is made
    // on arrival from the image present then.
    widget->Resize(0, 0, mApp.miWidth, mApp.miHeight);
    // Goes straight onto the stack, without an entry in mScreenLog and without hiding screens
    // added earlier.
    mApp.mScreens.push_back(widget);
    mApp.mpWidgetManager->AddWidget(widget.get());
    mApp.mpWidgetManager->SetFocus(widget.get());
    return widget;
}

bool LoadSolidImages(ResourceManager& resources, const std::filesystem::path& folder,
                     const std::string& group, const std::vector<SolidImage>& images)
{
    // The folder and id prefix an earlier manifest set stay in force; the
    // paths here are whole.
    std::string manifest =
        "<ResourceManifest>\n<Resources id=\"" + group + "\">\n<SetDefaults path=\"/\" idprefix=\"\"/>\n";
    // The id doubles as the file name, so it must be usable as one and be unique in the folder.
    for (const SolidImage& image : images) {
        const std::string path = (folder / (std::string(image.id) + ".png")).string();
        const std::vector<uint32_t> pixels(size_t(image.width) * size_t(image.height), image.colour);
        Platform::WritePng(path, pixels.data(), image.width, image.height, Platform::PngAlpha::Keep);
        manifest += "<Image id=\"" + std::string(image.id) + "\" path=\"" + path + "\"/>\n";
    }
    manifest += "</Resources>\n</ResourceManifest>\n";
    const bool parsed = resources.ParseResourcesText(manifest, group + "_res.xml");
    EXPECT_TRUE(parsed) << resources.GetErrorText();
    // Loading is skipped after a failed parse, and both expectations then report a failure.
    const bool loaded = parsed && resources.LoadResources(group);
    EXPECT_TRUE(loaded) << resources.GetErrorText();
    return loaded;
}

void GameTest::LoadSolidImages(const std::string& group, const std::vector<SolidImage>& images)
{
    // The qualifier is needed because the member's name hides the free function. The result can be
    // dropped, since a failure has already been added to the test.
    Testing::LoadSolidImages(*mApp.mpResourceManager, mEnvironment.Path(), group, images);
}

} // namespace Lume::Testing
