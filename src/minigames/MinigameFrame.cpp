/*
 * Carries a minigame screen through its shared stages with plain functions over one constant
 * table. Opening and leaving share a shape: the screen's fade is started first, and the duration
 * it returns times the work queued behind it. In between, other functions fill the scene with the
 * menu bar and draw it in a fixed order. Nothing here keeps state between calls; what lasts sits
 * in the screen, its menu, the scene or the active profile. An empty text means "none" throughout,
 * so values from a table row can be passed on without a test first.
 */
#include "minigames/MinigameFrame.h"

#include "app/LumeAppBase.h"
#include "common/Log.h"
#include "clips/ClipBase.h"
#include "clips/Scene.h"
#include "game/GameHost.h"
#include "game/GamesBase.h"
#include "game/MenuInterface.h"
#include "profiles/PlayerProfile.h"
#include "scene/Command.h"
#include "scene/ImageExRenderable.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

// clang-format off
constexpr std::array<sMinigameFrameValues, 11> kMinigameFrameTable = {{
    {"TrapMiniGame", false, "TrapMiniGame", false,
     "properties\\localized\\Trap.xml", true, "properties\\SceneTrap.xml",
     "properties/QuestionHints/Trap1.xml", "properties/QuestionHints/Trap2.xml",
     true, "", "TrapMiniGame", 1, "TrapMiniGame", true, true},
    {"SlidersMinigame", true, "SlidersGame", true,
     "properties\\localized\\Sliders.xml", false, "properties\\SceneSlidersMinigame.xml",
     "properties/QuestionHints/Sliders.xml", "",
     true, "SlidersMinigame", "_LAST_STAGE", 1, "SlidersMinigame", true, true},
    {"TwoMatchingMinigame", true, "TwoMatchingMinigame", false,
     "properties\\localized\\TwoMatching.xml", true, "properties\\SceneTwoMatchingMinigame.xml",
     "properties/QuestionHints/Matching.xml", "",
     true, "", "TwoMatchingMinigame", 0, "TwoMatchingMinigame", true, true},
    // Its group "WheelsMinigame2D" is held and loaded by the opening locations.
    {"TMinigameWheels2D", true, "", false,
     "properties\\localized\\Wheels2D.xml", false, "properties\\SceneWheels2D.xml",
     "properties/QuestionHints/Wheels.xml", "",
     true, "", "TMinigameWheels2D_LAST_WHEELS_NR", 4, "TMinigameWheels2D", true, true},
    {"TWheelsBoard", false, "", false,
     "properties\\localized\\D.xml", false, "properties\\SceneWheels.xml",
     "", "",
     false, "", "", 0, "", false, false},
    // Its progress lives in keys of its own.
    {"TMemoBoard", true, "MemoGame", true,
     "properties\\localized\\C.xml", false, "properties\\SceneMemo.xml",
     "properties/QuestionHints/Memo.xml", "",
     false, "", "", 0, "MemoGame", true, true},
    {"HiddenMatchingElements", true, "HiddenMatchingElements", false,
     "properties\\localized\\HiddenMatchingElements.xml", false, "properties\\SceneHiddenMatchingElements.xml",
     "properties/QuestionHints/HiddenMatchingEl.xml", "",
     true, "", "HiddenMatchingElements", 0, "HiddenMatchingElements", true, true},
    {"TH1OrderGame", true, "MacroHGame", false,
     "properties\\localized\\Order.xml", false, "properties\\SceneH_Order.xml",
     "properties/QuestionHints/Order.xml", "",
     true, "H1Order", "", 3, "TH1OrderGame", true, true},
    // The constructor names the scene file.
    {"TRotateGame", true, "RotateGame", false,
     "properties\\localized\\Rotate.xml", true, "",
     "properties/QuestionHints/Rotate.xml", "",
     true, "", "TRotateGame", 0, "TRotateGame", true, true},
    // The riddle's own text file, then "properties\\localized\\Riddle_Common.xml";
    // the scene is "properties\\SceneRiddle_" + letter + ".xml".
    {"TRiddleGame", true, "RiddleMinigame", false,
     "", true, "",
     "properties/QuestionHints/Riddle.xml", "",
     true, "", "TRiddleGame", 0, "AncientChest", true, true},
    // The level file is set after construction; nothing is kept in the profile.
    {"TLabirynth", true, "Labirynth", false,
     "properties\\localized\\Labirynth.xml", false, "properties\\SceneLabirynth.xml",
     "properties/QuestionHints/Labirynth.xml", "",
     false, "", "", 0, "TLabirynth", true, true},
}};
// clang-format on

} // namespace

std::span<const sMinigameFrameValues> MinigameFrameTable()
{
    return kMinigameFrameTable;
}

// Compares the whole text, case included, so "TrapMinigame" does not find "TrapMiniGame". The
// pointer leads into the constant table: it stays valid for the whole run and must not be deleted.
const sMinigameFrameValues* FindMinigameFrameValues(const std::string& className)
{
    for (const sMinigameFrameValues& values : kMinigameFrameTable)
        if (className == values.className)
            return &values;
    return nullptr;
}

// With the name "2", the SlidersMinigame row gives "SlidersMinigame2_LAST_STAGE" and the
// TrapMiniGame row gives "2TrapMiniGame". Changing a prefix or suffix in the table therefore cuts
// players off from progress stored under the old key.
std::string MinigameProfileKey(const sMinigameFrameValues& values, const std::string& name)
{
    // The empty key makes ReadProgress answer its default and WriteProgress do nothing, so callers
    // need no test of their own.
    if (!values.hasKey)
        return {};
    return std::string(values.keyPrefix) + name + values.keySuffix;
}

// --- Resource group -------------------------------------------------------------------

Lume::ResourceGroupRef LookUpGroup(const std::string& groupName)
{
    // Some rows have no group, so an empty name is a normal case and returns before the log line
    // for unknown names.
    if (groupName.empty())
        return {};
    Lume::ResourceGroupRef group = Lume::GetGameHost().FindGroupExtractor(groupName);
    if (group.IsEmpty())
        Lume::LogFormat("Minigame: the resource group '%s' is not registered", groupName.c_str());
    return group;
}

void QueueGroupLoad(Lume::ResourceGroupRef& group)
{
    if (!group.IsEmpty())
        group.QueueLoad();
    // Outside the condition, so the loader is started for an empty handle too.
    Lume::StartGroupLoading();
}

// --- Start ----------------------------------------------------------------------------

float QueueSetUpAfterFade(GamesBase& screen, std::function<void()> setUp, eSetUpForm form)
{
    // The fade comes first because its duration is the delay for either form.
    const float duration = screen.FadeIn();
    if (form == eSetUpForm::Command) {
        screen.GetCommandManager().AddCall(std::move(setUp), 0.0f, duration);
    } else {
        // The empty call only measures the time; the work hangs on its completion. The set-up is
        // moved in just one of the two branches, so it cannot be queued twice.
        const std::shared_ptr<TCommand> wait = screen.QueueDelayedCall([] {}, duration);
        wait->AddFinishCallback(std::move(setUp));
    }
    return duration;
}

void PrepareSceneImage(Scene& scene, const std::string& path)
{
    if (const std::shared_ptr<ClipBase> object = scene.FindObject(path)) {
        // Content of another type makes the cast null, and the object is left as it is.
        if (const auto image = std::dynamic_pointer_cast<Lume::TImageExRenderable>(object->GetContent()))
            image->PrepareToDraw();
    }
}

bool PlaceMenu(GamesBase& screen, Scene& scene, std::shared_ptr<Lume::TRenderable> inventory,
               std::shared_ptr<Lume::TRenderable> items)
{
    // Inventory and items are placed before the bar is tested, so they appear even when the result
    // is false; whether they found their placeholders is not reported.
    if (inventory)
        scene.PlaceObject("_root.Inventory", std::move(inventory), "Inventory", true);
    if (items)
        scene.PlaceObject("_root.Items", std::move(items), "Items", true);
    const std::shared_ptr<TMenuIntereface>& menu = screen.GetMenu();
    if (!menu)
        return false;
    // The bar is passed without a move, unlike the two above, because the screen goes on using its
    // own pointer to it.
    return scene.PlaceObject("_root.Menu", menu, "Menu", true) != nullptr;
}

void ShowRestartControl(GamesBase& screen)
{
    if (const std::shared_ptr<TMenuIntereface>& menu = screen.GetMenu())
        menu->SetRestartVisible(true);
}

void LoadQuestionHintsOnce(GamesBase& screen, const std::string& file, int set)
{
    if (const std::shared_ptr<TMenuIntereface>& menu = screen.GetMenu())
        menu->LoadQuestionHints(file, false, set);
}

// --- Leave ----------------------------------------------------------------------------

float StartLeave(GamesBase& screen, std::vector<std::function<void()>> completions)
{
    screen.StartHook();
    const float duration = screen.FadeIn();
    // One command carries all the completions, so they share a single moment and run in the order
    // they are attached.
    const std::shared_ptr<TCommand> wait = screen.QueueDelayedCall([] {}, duration);
    for (std::function<void()>& completion : completions)
        if (completion)
            wait->AddFinishCallback(std::move(completion));
    return duration;
}

void LeaveMinigameScreen(GamesBase& screen)
{
    if (screen.IsClosingScreen() || screen.IsReopening()) {
        // FinishLeave serves both the closing and the reopening case; the return keeps the
        // ordinary removal below from being requested as well.
        screen.FinishLeave();
        return;
    }
    if (Lume::LumeAppBase* app = screen.AppOrGlobal())
        app->RemoveScreenLater(&screen);
}

// --- Drawing -------------------------------------------------------------------------

void DrawSceneParticlesOverlays(GamesBase& screen, Scene* scene, Lume::Graphics* g)
{
    // Drawing order is stacking order: particles cover the scene and overlays cover both. A
    // missing scene or root does not stop the later two.
    if (scene != nullptr) {
        if (const std::shared_ptr<ClipBase> root = scene->GetRoot())
            root->Draw(g);
    }
    screen.DrawParticles(g);
    screen.DrawOverlays(g);
}

// --- Progress and tutorial ------------------------------------------------------------

std::int32_t ReadProgress(const std::string& key, std::int32_t defaultValue, std::int32_t low,
                          std::int32_t high)
{
    const std::shared_ptr<PlayerProfile> profile = GetActiveProfile();
    // The default leaves here as given, without being held to the range.
    if (!profile || key.empty())
        return defaultValue;
    // std::clamp is undefined when low exceeds high. A range such as 0..-1, the last index of an
    // empty list, becomes 0..0.
    if (high < low)
        high = low;
    const std::int32_t stored = profile->GetInt(key, defaultValue);
    // With the range 0..3, a stored 7 is read as 3. The profile itself is not corrected, so the
    // log line returns on each read until a new value is written.
    const std::int32_t value = std::clamp(stored, low, high);
    if (value != stored)
        Lume::LogFormat("Minigame: stored value %d of '%s' is outside %d..%d; %d is used", stored,
                        key.c_str(), low, high, value);
    return value;
}

// Stores any value unchecked; the range is applied when ReadProgress reads it back.
void WriteProgress(const std::string& key, std::int32_t value)
{
    if (key.empty())
        return;
    if (const std::shared_ptr<PlayerProfile> profile = GetActiveProfile())
        profile->SetInt(key, value);
}

bool TutorialDue(const std::string& tutorialName)
{
    if (tutorialName.empty())
        return false;
    const std::shared_ptr<PlayerProfile> profile = GetActiveProfile();
    // Without a profile the inner test is false, so the tutorial counts as due.
    return !(profile && profile->HasCompleted(tutorialName));
}
