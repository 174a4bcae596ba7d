// The wheel puzzle's model: settings, stored stage, turn rule, links,
// scramble and target.
#include "minigames/Wheels2D.h"

#include "app/LumeAppBase.h"
#include "common/Format.h"
#include "common/Log.h"
#include "common/RuntimeRand.h"
#include "clips/ClipBase.h"
#include "clips/Scene.h"
#include "game/MenuInterface.h"
#include "game/TutorialArrow.h"
#include "minigames/LevelFileReader.h"
#include "minigames/MinigameFrame.h"
#include "minigames/Wheels2DHint.h"
#include "objects/ActiveObject.h"
#include "objects/Inventory.h"
#include "profiles/PlayerProfile.h"
#include "scene/CommandManager.h"

#include <algorithm>
#include <exception>
#include <numeric>
#include <type_traits>

namespace {

// A setting's text converted whole; false (and out untouched) when it is
// missing or is no number of that kind.
template <class Number> bool Wheels2DReadNumber(const Scene& scene, const char* name, Number& out)
{
    const std::wstring text = scene.GetWString(name, std::wstring());
    try {
        // The assignment runs after the conversion has returned, so a throwing LevelInt or
        // LevelFloat leaves out as the caller set it.
        if constexpr (std::is_same_v<Number, int>)
            out = LevelInt(text);
        else
            out = LevelFloat(text);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Two cases are told apart in the log. Unreadable text takes the default, while a readable number
// outside low..high is moved to the nearer bound: "MaxWheels" of 9 is logged and becomes 7, and 2
// becomes 4. The default goes through the clamp too, so it should lie within low..high, and low
// must not exceed high.
void Wheels2DReadInt(const Scene& scene, const char* name, int& out, int defaultValue, int low, int high)
{
    int value = defaultValue;
    if (!Wheels2DReadNumber(scene, name, value)) {
        Lume::LogFormat("Koła: brak lub błędna zmienna sceny '%s'; przyjęto %d", name, defaultValue);
        value = defaultValue;
    }
    out = std::clamp(value, low, high);
    if (out != value)
        Lume::LogFormat("Koła: zmienna sceny '%s' = %d poza zakresem %d..%d; przyjęto %d", name, value, low,
                        high, out);
}

void Wheels2DReadTime(const Scene& scene, const char* name, float& out, float defaultValue, float high)
{
    float value = defaultValue;
    if (!Wheels2DReadNumber(scene, name, value)) {
        Lume::LogFormat("Koła: brak lub błędna zmienna sceny '%s'; przyjęto %.2f", name,
                        double(defaultValue));
        value = defaultValue;
    }
    // The lower bound is the shared shortest time, so a setting of 0 becomes 0.01 and the
    // animations and delayed commands built on it keep a positive length.
    out = std::clamp(value, TMinigameWheels2D::kShortestTime, high);
    if (out != value)
        Lume::LogFormat("Koła: zmienna sceny '%s' = %g poza zakresem %.2f..%.2f; przyjęto %.2f", name,
                        double(value), double(TMinigameWheels2D::kShortestTime), double(high), double(out));
}

constexpr const char* kWheels2DSceneFile = "properties\\SceneWheels2D.xml";
constexpr const char* kWheels2DLocalizedFile = "properties\\localized\\Wheels2D.xml";
constexpr const char* kWheels2DQuestionHints = "properties/QuestionHints/Wheels.xml";
constexpr const char* kWheels2DTutorial = "TMinigameWheels2D";
// The pause between a solved stage and the next one, and between the finish and the leave.
constexpr float kWheels2DStagePause = 4.0f;
constexpr float kWheels2DLeaveDelay = 2.0f;
constexpr float kWheels2DEndButtonCountdown = 3.0f;
// Input returns this long after the reset whirl.
constexpr float kWheels2DResetInputDelay = 0.3f;
// The reset tutorial text's place.
constexpr float kWheels2DResetTextX = 512.0f;
constexpr float kWheels2DResetTextY = 365.0f;

} // namespace

TMinigameWheels2D::TMinigameWheels2D(Lume::LumeAppBase* app, const std::string& prefix)
    : TakeUseGamesBase(app), msPrefix(prefix)
{
    mSubGame.mScene->SetOwner(this);
    SetCurrentSubGame(&mSubGame);
    // Without an active profile the member keeps its initial 4, which later means that no stage is
    // replayed.
    if (const std::shared_ptr<PlayerProfile> profile = GetActiveProfile())
        miSavedWheels = profile->GetInt(ProfileKey(), kFirstWheels);
    SetTargetColor();
}

TMinigameWheels2D::~TMinigameWheels2D() = default;

// Has to run before ClampSavedWheels and before the wheel buttons are made, as miMaxWheels bounds
// both.
void TMinigameWheels2D::ReadSettings(const Scene& scene)
{
    Wheels2DReadInt(scene, "MaxWheels", miMaxWheels, kDefaultMaxWheels, kFirstWheels, kMostWheels);
    Wheels2DReadTime(scene, "WheelsRotationTime", mfRotationTime, kDefaultRotationTime, kLongestTime);
    Wheels2DReadTime(scene, "NextStageTime", mfNextStageTime, kDefaultNextStageTime, kLongestTime);
    Wheels2DReadInt(scene, "Complexity", miComplexity, kDefaultComplexity, 1, kMostComplexity);
    Wheels2DReadTime(scene, "ResetTime", mfResetTime, kDefaultResetTime, kLongestTime);
}

void TMinigameWheels2D::ClampSavedWheels()
{
    // The stored stage comes from a file the player can edit; a won puzzle
    // (the last stage + 1) opens at its last stage.
    const int stored = miSavedWheels;
    // With "MaxWheels" at 5, a won puzzle has stored 6; it becomes 5 here, so one stage is
    // replayed and the five-wheel stage is played again. A stored 2 becomes 4, which keeps the
    // replay count in SetUpScene from going negative.
    miSavedWheels = std::clamp(stored, kFirstWheels, miMaxWheels);
    if (miSavedWheels != stored)
        Lume::LogFormat("Koła: zapisana liczba kół %d (%s) poza zakresem %d..%d; przyjęto %d", stored,
                        ProfileKey().c_str(), kFirstWheels, miMaxWheels, miSavedWheels);
}

void TMinigameWheels2D::RotateWheel(bool forward, int wheel, bool animate)
{
    // A wheel with no entry in either list is ignored, with no turn, animation or sound.
    if (wheel < 0 || size_t(wheel) >= mviOrientation.size() || size_t(wheel) >= mviLink.size())
        return;
    // A backward step adds 3 instead of subtracting 1, because % keeps the sign of a negative left
    // side: (0 + 3) % 4 gives 3, while (0 - 1) % 4 would give -1, which is no orientation.
    const int step = forward ? 1 : kOrientations - 1;
    int& turned = mviOrientation[size_t(wheel)];
    turned = (turned + step) % kOrientations;
    const int linked = mviLink[size_t(wheel)];
    if (linked >= 0 && size_t(linked) < mviOrientation.size()) {
        int& other = mviOrientation[size_t(linked)];
        other = (other + step) % kOrientations;
    }
    // The orientations above are already final; the clips catch up over the rotation time. Callers
    // can therefore test IsSolved straight after the call, and Scramble passes false to try turns
    // unseen and unheard.
    if (animate) {
        const int sense = forward ? 1 : -1;
        AnimateWheelTurn(wheel, sense);
        if (linked != wheel)
            AnimateWheelTurn(linked, sense);
        PlaySound("SOUND_WHEELS_ROTATE_LOOP", 0, 1.0, true, mfRotationTime);
        PlaySoundDelayed(mfRotationTime, "SOUND_WHEELS_ROTATE_END");
    }
}

bool TMinigameWheels2D::IsSolved() const
{
    // Entries beyond the wheels in play are left out, since SetUpScene fills the list for every
    // arm up to the maximum before Scramble cuts it to the current stage.
    const size_t inPlay = std::min(size_t(std::max(miWheels, 0)), mviOrientation.size());
    return std::all_of(mviOrientation.begin(), mviOrientation.begin() + std::ptrdiff_t(inPlay),
                       [this](int orientation) { return orientation == miTarget; });
}

void TMinigameWheels2D::BuildLinks()
{
    mviLink.resize(size_t(std::max(miWheels, 0)));
    // The links start as 0, 1, 2 ... and are afterwards just reordered, so each wheel is the
    // linked partner of exactly one wheel.
    std::iota(mviLink.begin(), mviLink.end(), 0);
    // With fewer than three wheels no such linking exists.
    if (miWheels < 3)
        return;
    // For four wheels, {1, 2, 3, 0} passes. {1, 0, 3, 2} fails because wheel 0 links to 1 and 1
    // links back to 0, and a list with 2 at index 2 fails as a self-link.
    const auto acceptable = [this] {
        for (size_t i = 0; i < mviLink.size(); ++i) {
            const int link = mviLink[i];
            if (size_t(link) == i || size_t(mviLink[size_t(link)]) == i)
                return false;
        }
        return true;
    };
    // Shuffling until the test passes can succeed from three wheels up, as a single ring through
    // all the wheels, such as {1, 2, 0}, meets it. The early return above keeps smaller counts out
    // of a loop that could not end.
    do {
        Lume::RuntimeShuffle(mviLink.begin(), mviLink.end());
    } while (!acceptable());
}

void TMinigameWheels2D::Scramble(int count)
{
    // This also resizes the list to the wheels in play, which gives a newly added wheel its entry.
    // Every scramble starts from the solved position and turns backward, so forward turns of the
    // same wheels undo it and the stage can be solved.
    mviOrientation.assign(size_t(std::max(miWheels, 0)), miTarget);
    // BuildLinks must have run for this wheel count. RotateWheel skips wheels without a link, so
    // with no links the position would stay solved and the loop below would not end.
    if (miWheels <= 0 || mviLink.size() < size_t(miWheels))
        return;
    // A turn always moves two wheels, so one turn already leaves the solved
    // position; the count is at least that one.
    const int turns = std::max(count, 1);
    // Several turns can cancel out: four backward turns of one wheel bring it and its partner back
    // to the target. Another batch is then added from there. With target 1 and links {1, 2, 3, 0},
    // a single turn of wheel 0 gives {0, 0, 1, 1}.
    do {
        for (int i = 0; i < turns; ++i)
            RotateWheel(false, Lume::RuntimeRand() % miWheels, false);
    } while (IsSolved());
}

void TMinigameWheels2D::AdvanceTarget()
{
    miTarget = (miTarget + 1) % kOrientations;
    SetTargetColor();
}

void TMinigameWheels2D::SetTargetColor()
{
    miTargetColor = kTargetColors[size_t(miTarget) % kOrientations];
}

std::vector<uint8_t> TMinigameWheels2D::FindHintMovesNow() const
{
    // The wheel count, target and links are set on the state type itself, not passed to the
    // search, so they have to be set anew before each search; they change from stage to stage.
    sWheelsState::SetSearchParameters(miWheels, miTarget, mviLink);
    return FindHintMoves(mviOrientation);
}

bool TMinigameWheels2D::ChooseHint()
{
    const std::vector<uint8_t> moves = FindHintMovesNow();
    if (moves.empty())
        return false;
    const int arrows = HintArrowCount(moves.size());
    // The found moves count wheels from 0 while the arms' clips count from 1, hence the + 1. The
    // j-th arrow waits j seconds, so the arrows come in playing order, and its number j + 1 picks
    // the circle's radius.
    for (int j = 0; j < arrows; ++j) {
        const int wheel = moves[size_t(j)] + 1;
        AddCommand([this, wheel, j] { ShowHintArrow(wheel, j + 1); }, 0.0f, float(j));
    }
    PlaySound("SND_COMMON_HINT", 0, 1.0);
    return true;
}

void TMinigameWheels2D::ShowHintArrow(int wheel, int order)
{
    const Scene* scene = GetCurrentScene();
    if (scene == nullptr)
        return;
    // The clip is looked up when the arrow is due, not when the hint was asked for, so the marker
    // appears where the wheel stands at that moment.
    const std::shared_ptr<ClipBase> clip =
        scene->FindObject(Lume::FormatString("_root.Table.Arm%d.Wheel", wheel));
    if (!clip)
        return;
    const Lume::LumeVector2 at = clip->GetWorldPosition();
    SpawnCircleMarker("PARTICLE_WHEELS2D_ARROW", at.x, at.y, HintArrowRadius(order), kHintArrowSpeed,
                      kHintArrowTurns, true);
}

// --- The screen ---------------------------------------------------------------------------

void TMinigameWheels2D::AddedToManager(Lume::WidgetManager* manager)
{
    TakeUseGamesBase::AddedToManager(manager);
    ApplyFader();
    Start();
}

void TMinigameWheels2D::RemovedFromManager(Lume::WidgetManager* manager)
{
    TakeUseGamesBase::RemovedFromManager(manager);
    // The queued commands hold a bare pointer to this screen, so they are dropped before one can
    // run after the removal.
    GetCommandManager().Clear();
    StopSound("SOUND_WHEELS_ROTATE_LOOP", true);
    StopSound("SOUND_WHEELS_MOVE_LOOP", true);
    // The count is written however the screen is left, so solved stages are kept even when the
    // puzzle is broken off.
    WriteProgress(ProfileKey(), miSavedWheels);
}

void TMinigameWheels2D::UpdateTick()
{
    TakeUseGamesBase::UpdateTick();
    if (const std::shared_ptr<Inventory>& inventory = GetInventory())
        inventory->UpdateIncomingItems();
    MarkDirty();
}

void TMinigameWheels2D::Draw(Lume::Graphics* g)
{
    // The order sets the layers: the scene first, particles over it, then the overlays, and the
    // base class's drawing on top.
    if (Scene* scene = GetCurrentScene()) {
        if (const std::shared_ptr<ClipBase> root = scene->GetRoot())
            root->Draw(g);
    }
    DrawParticles(g);
    DrawOverlays(g);
    TakeUseGamesBase::Draw(g);
}

void TMinigameWheels2D::Start()
{
    // Commands left from an earlier run would otherwise fire into the newly set-up scene, for
    // example a pending StartNextStage adding a wheel.
    GetCommandManager().Clear();
    QueueSetUpAfterFade(
        *this, [this] { SetUpScene(); }, eSetUpForm::Command);
}

void TMinigameWheels2D::Leave()
{
    // Left unfinished at five wheels, the location is told 1 solved stage. A skipped puzzle has
    // mbFinished set, so it takes the other branch and reports as won to the location.
    if (!mbFinished && mOnExit)
        mOnExit(miWheels - kFirstWheels);
    if (mbFinished && mOnWon)
        mOnWon();
    std::vector<std::function<void()>> completions;
    completions.emplace_back([this] { LeaveMinigameScreen(*this); });
    if (mbFinished) {
        // Here solving the last stage differs from skipping: only a solved last stage pushes
        // miWheels past the maximum. The result is copied into the callbacks, which go to
        // StartLeave as completions.
        const bool won = miWheels > miMaxWheels;
        completions.emplace_back([this, won] { ReportStageEnd(won); });
        completions.emplace_back([this, won] { ReportStatsFlag(won); });
    }
    StartLeave(*this, std::move(completions));
}

void TMinigameWheels2D::SkipGame()
{
    Finish();
}

void TMinigameWheels2D::SetUpScene()
{
    // 1. A fresh sub-game.
    SetMenuRelayoutOnReset(false);
    TakeUseGamesBase::Reset();
    mSubGame.Reset();
    mSubGame.mScene->SetOwner(this);
    SetCurrentSubGame(&mSubGame);
    mvWheelButtons.clear();
    mResetButton.reset();

    // 2. Texts, scene, bar.
    if (Lume::LumeAppBase* app = AppOrGlobal())
        app->LoadProperties(kWheels2DLocalizedFile, false);
    Scene& scene = *mSubGame.mScene;
    scene.Load(kWheels2DSceneFile);
    PlaceMenu(*this, scene);
    SetCurrentSubGame(&mSubGame);

    // 3. The settings; the stored stage is checked against them.
    ReadSettings(scene);
    ClampSavedWheels();

    // 4. The first stage.
    miWheels = kFirstWheels;
    // The replay advances from this target, so a stage's target follows from its wheel count: 4
    // wheels have target 1, 5 have 2, 6 have 3 and 7 have 0.
    miTarget = 1;
    SetTargetColor();
    mviOrientation.clear();

    // 5. The background of the opening location, drawn from the first frame on.
    SetUpBackground();
    PrepareSceneImage(scene, "_root.background1");
    PrepareSceneImage(scene, "_root.background2");

    // 6., 7. One wheel button per arm; arms not yet in play take no clicks.
    for (int arm = 1; arm <= miMaxWheels; ++arm) {
        const std::string armPath = Lume::FormatString("_root.Table.Arm%d", arm);
        std::shared_ptr<ActiveObject> wheel =
            CreateActiveObjectFromDef(armPath.c_str(), "Wheel", "WheelButtonDef");
        if (!wheel)
            continue;
        wheel->mOnClick = [this](ActiveObject& object) { OnWheelClicked(object); };
        wheel->mOnRightClick = [this](ActiveObject& object) { OnWheelRightClicked(object); };
        // The path is copied into both mouse handlers, as this local is gone when they are called.
        const std::string glow = armPath + ".Wheel.Glow";
        wheel->mOnMouseEnter = [this, glow] { SetVisible(glow, true); };
        wheel->mOnMouseLeave = [this, glow] { SetVisible(glow, false); };
        if (arm > miWheels)
            wheel->mSetActive(false);
        mvWheelButtons.push_back(std::move(wheel));
        mviOrientation.push_back(0);
    }
    // This runs over all seven arms, not up to miMaxWheels, so that arms of the scene beyond the
    // setting are hidden too.
    for (int arm = 1; arm <= kMostWheels; ++arm) {
        SetVisible(Lume::FormatString("_root.Table.Arm%d", arm), arm <= miWheels);
        SetVisible(Lume::FormatString("_root.Table.Arm%d.Wheel.Glow", arm), false);
    }
    LayOutArms(true, miWheels);

    // 8. The reset button.
    mResetButton = CreateActiveObjectFromDef("_root.Table", "ResetButton", "ResetButtonDef");
    if (mResetButton)
        mResetButton->mOnClick = [this](ActiveObject& object) { OnResetClicked(object); };

    // 9. The stages solved before, replayed without animation.
    // Each replayed stage moves the stored count on, so the count is taken first.
    const int solvedBefore = miSavedWheels - kFirstWheels;
    // A stored 6 gives two replays, ending at 6 wheels and target 3. Were the stored count read in
    // the loop, the first replay would set it to 5 and end the loop after one. The earlier clamp
    // keeps the replay from passing the last stage and reaching Finish.
    for (int stage = 0; stage < solvedBefore; ++stage)
        OnStageSolved(true, true);

    // 10. - 12. The buttons on their wheels, a new linking and scramble, the wheels turning to it.
    AddCommand([this] { SyncWheelButtons(); }, 0.0f, 0.002f);
    // Replayed stages skip linking and scrambling, so both are done once here for the stage to be
    // played, links first because the scramble turns linked pairs.
    BuildLinks();
    Scramble(miComplexity);
    PlaySound("SOUND_WHEELS_ROTATE_LOOP", 0, 1.0, true, mfRotationTime);
    PlaySoundDelayed(mfRotationTime, "SOUND_WHEELS_ROTATE_END");
    TurnWheelsToOrientation(mfRotationTime);
    UpdateGoodGlows(false);

    // 13. - 16. Statistics, bar, start sound, question hints.
    ReportStageStart();
    if (const std::shared_ptr<TMenuIntereface>& menu = GetMenu()) {
        menu->SetTimerBarEnabled(true);
        menu->SetMode(0);
        menu->ChangeMode(2, [this] { OfferEndButton(); });
    }
    ShowMajorHint(false);
    ShowRestartControl(*this);
    // The flag outlives a restart, which runs this set-up again on the same screen, so the start
    // sound is heard once per screen.
    if (!mbStartSoundPlayed)
        PlaySound("SND_COMMON_MG_START", 0, 1.0);
    mbStartSoundPlayed = true;
    LoadQuestionHintsOnce(*this, kWheels2DQuestionHints, 0);

    // 17. The tutorial.
    RunTutorialStep(0);
}

void TMinigameWheels2D::OnWheelClicked(ActiveObject& object)
{
    const std::string& path = object.GetClipPath();
    // The wheel is taken from the last character of the clip path: a path ending in 3 gives '3' -
    // '1' = 2, the 0-based wheel of arm 3. This works for single-digit arm numbers.
    const char last = path.empty() ? '\0' : path.back();
    if (last < '1' || last > '9') {
        mbForward = true;
        return;
    }
    const int wheel = last - '1';
    // Input stays off for the whole turn, so a second click cannot change the orientations under a
    // running animation. An unsolved turn gives it back below; after a solved one it returns once
    // the next stage's arms are laid out.
    DisableInput();
    RotateWheel(mbForward, wheel, true);
    // Backward holds for one click: both ways out of this method set the direction forward again,
    // so the next left click is not affected by a right click.
    mbForward = true;
    UpdateGoodGlows(true);
    // The model has already turned, so the outcome is known now, but the reaction waits until the
    // clips have finished turning.
    if (IsSolved())
        AddCommand([this] { OnStageSolved(false, true); }, 0.0f, mfRotationTime);
    else
        AddCommand([this] { EnableInput(); }, 0.0f, mfRotationTime);
}

void TMinigameWheels2D::OnWheelRightClicked(ActiveObject& object)
{
    mbForward = false;
    OnWheelClicked(object);
}

void TMinigameWheels2D::OnStageSolved(bool instant, bool report)
{
    // Clip names count targets from 1, so target 1 lights "CenterGlow2" and "Eyes2". The number is
    // taken before AdvanceTarget changes the target.
    const int solved = miTarget + 1;
    // The stage-solved effects: the solved target's centre glow fades in, its
    // signs sparkle, the sound, and its eyes light up.
    Fade(Lume::FormatString("_root.Table.CenterGlow%d", solved), 0.0f, false);
    for (const char sign : {'a', 'b', 'c'}) {
        const std::string path = Lume::FormatString("_root.Table.Sign%d%c", solved, sign);
        FireParticles(path);
        SetParticlesPaused(path, false);
    }
    PlaySound("SOUND_WHEELS2D_LEVEL_FINISHED", 0, 1.0);
    Fade(Lume::FormatString("_root.Eyes%d", solved), 0.0f, false);
    AdvanceTarget();
    // A replayed stage goes on within the same call, so the wheel count and target are up to date
    // before the loop in SetUpScene takes the next one.
    if (instant)
        StartNextStage(true, report);
    else
        AddCommand([this, report] { StartNextStage(false, report); }, 0.0f, kWheels2DStagePause);
}

void TMinigameWheels2D::StartNextStage(bool instant, bool report)
{
    ++miWheels;
    miSavedWheels = miWheels;
    // The target has already moved on, so the 1-based number of the solved one equals the new
    // 0-based target: after target 1 it is 2. After target 3 the new one has wrapped to 0, which
    // stands for 4.
    const int solved = miTarget == 0 ? kOrientations : miTarget;
    for (const char sign : {'a', 'b', 'c'})
        SetParticlesPaused(Lume::FormatString("_root.Table.Sign%d%c", solved, sign), true);
    // With a maximum of 5, solving the five-wheel stage gives 6 and ends the puzzle. That value
    // stays in miWheels and miSavedWheels, and Leave recognises the win by it.
    if (miWheels > miMaxWheels) {
        Finish();
        return;
    }
    Fade(Lume::FormatString("_root.Table.CenterWheel%d", miTarget + 1), 0.0f, false);
    if (!instant) {
        BuildLinks();
        Scramble(miComplexity);
    }
    LayOutArms(instant, miWheels);
    if (instant) {
        UpdateGoodGlows(false);
        return;
    }
    // The old glows go at once, and those for the new target wait until the arms have had their
    // NextStageTime to move.
    FadeOutGoodGlows();
    AddCommand([this] { UpdateGoodGlows(true); }, 0.0f, mfNextStageTime);
    ReportStageEnd(report);
    ReportStageStart();
}

void TMinigameWheels2D::OnResetClicked(ActiveObject& object)
{
    (void)object;
    DisableInput();
    // The links and the target stay as they are, but the position is drawn anew: a reset gives
    // another random scramble, not the one the stage began with.
    Scramble(miComplexity);
    TurnWheelsToOrientation(mfResetTime);
    SpinWheels(mfResetTime);
    UpdateGoodGlows(true);
    // With the default reset time of 1 s, clicks are taken again after 1.3 s.
    AddCommand([this] { EnableInput(); }, 0.0f, mfResetTime + kWheels2DResetInputDelay);
    PlaySound("SOUND_WHEELS_RESET", 0, 1.0);
    // For the statistics a reset closes the current attempt with false and opens a new one, so the
    // end has to be reported before the start.
    ReportStageEnd(false);
    ReportStageStart();
}

void TMinigameWheels2D::Finish()
{
    PlaySound("SND_COMMON_MG_FINISH", 0, 1.0);
    // Set at once, not when the delayed Leave runs, because Leave decides by it between the exit
    // and the won callback.
    mbFinished = true;
    AddCommand([this] { Leave(); }, 0.0f, kWheels2DLeaveDelay);
}

void TMinigameWheels2D::EnableInput()
{
    // The buttons are in arm order, so with five wheels entries 0 to 4 take clicks and the arms
    // still hidden stay off.
    for (size_t i = 0; i < mvWheelButtons.size(); ++i)
        mvWheelButtons[i]->mSetActive(int(i) < miWheels);
    if (mResetButton)
        mResetButton->mSetActive(true);
}

void TMinigameWheels2D::DisableInput()
{
    for (const std::shared_ptr<ActiveObject>& button : mvWheelButtons)
        button->mSetActive(false);
    if (mResetButton)
        mResetButton->mSetActive(false);
}

void TMinigameWheels2D::OfferEndButton()
{
    // During a first play the menu's request ends here without a timer; the tutorial's last step
    // calls this again once the completion is marked.
    if (!ProfileHasCompleted(kWheels2DTutorial))
        return;
    if (const std::shared_ptr<TMenuIntereface>& menu = GetMenu())
        menu->StartTimer(nullptr, kWheels2DEndButtonCountdown);
}

void TMinigameWheels2D::RunTutorialStep(int step)
{
    // Each step's callback starts the next, and completion is marked in step 3 alone. A tutorial
    // broken off earlier therefore starts from step 0 at the next set-up.
    if (ProfileHasCompleted(kWheels2DTutorial))
        return;
    Lume::LumeAppBase* app = AppOrGlobal();
    const auto text = [app](const char* id) { return app != nullptr ? app->GetString(id) : std::wstring(); };
    switch (step) {
    case 0:
        ShowTutorialStart(
            text("WHEELS2D_TUT_LAUNCH"), [this] { RunTutorialStep(1); }, true, true);
        break;
    case 1:
        ShowTutorialText(text("WHEELS2D_TUT_MOVE_WHEEL"), nullptr, false);
        // Without a wheel button there is nothing for the arrow to point at and no click to wait
        // for, so the tutorial moves straight on instead of stopping here.
        if (mvWheelButtons.empty())
            RunTutorialStep(2);
        else
            PointTutorialArrowAtObject(
                mvWheelButtons.front().get(), [this] { RunTutorialStep(2); }, TutorialArrow::kNoPicture);
        break;
    case 2:
        ShowTutorialTextAt(
            text("WHEELS2D_TUT_RESET"), kWheels2DResetTextX, kWheels2DResetTextY,
            [this] { RunTutorialStep(3); }, true);
        break;
    case 3:
        MarkProfileCompleted(kWheels2DTutorial);
        OfferEndButton();
        break;
    default:
        break;
    }
}
