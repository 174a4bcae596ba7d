// The stone-ring board: its scene, ring records, turn rule, scramble, input and timer.
#include "minigames/WheelsBoard.h"

#include "app/LumeAppBase.h"
#include "common/MersenneTwister.h"
#include "clips/Scene.h"
#include "game/MenuInterface.h"
#include "graphics/Image.h"
#include "minigames/MinigameFrame.h"
#include "resources/ResourceManager.h"
#include "scene/ImageRenderables.h"
#include "scene/ParticleRenderable.h"
#include "scene/ParticleSystem.h"
#include "scene/TransformTree.h"
#include "scene/Updatables.h"
#include "screens/AmbientAnimations.h"
#include "screens/LocationFactory.h"
#include "widgets/ButtonWidget.h"
#include "widgets/WidgetManager.h"

#include <algorithm>

// Runs a puzzle of stone rings that turn in pairs, on boards that gain a ring after each win until
// miRings passes kMostRings. Start resets the clock and fades, StartBoard then builds the scene
// with the rings solved, and ScrambleBoard mixes them before AfterScramble hands the board over.
// From then on clicks reach RotateRing, while UpdateTick runs the clock and looks for the win.
// mbReady marks a board in play: it gates the clock, the win and the restart by kCloseButton, and
// it is cleared before a board is replaced.
const TWheelsBoard::sCentre TWheelsBoard::kLayout[3][kMostRings] = {
    {{-115, -180}, {115, -180}, {-165, 0}, {165, 0}, {0, 0}, {0, 0}},
    {{0, -205}, {-160, -145}, {160, -145}, {-125, 14}, {125, 14}, {0, 0}},
    {{-75, -200}, {75, -200}, {-185, -115}, {185, -115}, {-120, 20}, {120, 20}},
};

// mFlies is made here rather than with a board, so SpawnFlies can fill it before the first scene
// exists and each new scene can take over the same tree.
TWheelsBoard::TWheelsBoard(Lume::LumeAppBase* app)
    : GamesBase(app), mGroup(LookUpGroup(kGroup)), mFlies(std::make_shared<Lume::TTransformTree>())
{
}

TWheelsBoard::~TWheelsBoard() = default;

// Used for the first board, the next board, a restart and a timeout alike. The old board stays up,
// with its buttons disabled, until the fade has passed and StartBoard replaces it.
void TWheelsBoard::Start()
{
    ResetTimer();
    const float fade = FadeIn();
    GetCommandManager().AddCall([this] { StartBoard(); }, 0.0f, fade);
}

void TWheelsBoard::StartBoard()
{
    SetUpBoard();
    ApplyFader();
    // The call in ResetTimer reached only the previous board's buttons; SetUpBoard has just made
    // new ones, which must stay disabled until the scramble is done.
    SetRingButtonsDisabled(true);
    // A board is set up solved: it is scrambled before it is handed over.
    if (IsBoardSolved()) {
        mbReady = false;
        ScrambleBoard();
    } else {
        RefreshRingImages();
        SetRingButtonsDisabled(false);
        mbReady = true;
    }
    if (GetMenu())
        GetMenu()->Refresh();
}

// Gives null without an app or resource manager, so callers that read the image, such as the
// button sizing, test it first.
Lume::Image* TWheelsBoard::BoardImage(const std::string& id) const
{
    Lume::LumeAppBase* app = GetApp();
    if (app == nullptr || !app->mpResourceManager)
        return nullptr;
    return app->mpResourceManager->GetImage(id).GetImage();
}

Lume::ButtonWidget* TWheelsBoard::GetRingButton(int ring) const
{
    return ring >= 0 && ring < miRings ? mRingButtons[size_t(ring)].get() : nullptr;
}

// Builds everything anew for the current miRings. The order matters: SetUpRings picks miSymbol and
// the frames, which the symbol's image and the rings' first strips are then chosen from.
void TWheelsBoard::SetUpBoard()
{
    Lume::LumeAppBase* app = GetApp();
    // 1. The texts and the scene; a missing file is logged by the loaders.
    if (app != nullptr)
        app->LoadProperties(kLocalizedFile, false);
    mBoardScene = Scene::Create();
    mBoardScene->Load(kSceneFile);
    // The scene is handed on as a plain pointer here; mBoardScene holds the reference that keeps
    // it alive.
    SetCurrentScene(mBoardScene.get());

    // 2. The bar, the board and the flies in their places.
    mBoard = std::make_shared<Lume::TTransformTree>();
    PlaceMenu(*this, *mBoardScene);
    mBoardScene->PlaceObject("_root.Wheels", mBoard, "Wheels", true);
    mBoardScene->PlaceObject("_root.FlysParticle", mFlies, "FlysParticle", true);

    // 3. The monument at the screen's centre.
    mBoard->SetRenderable(
        std::make_shared<Lume::TImageRenderable>(BoardImage(MonumentImageId(miRings)), false));
    mBoard->SetTranslation(kBoardX, kBoardY);

    // 4. A new symbol, every ring solved on it.
    SetUpRings();

    // 5. The symbol above the board's centre.
    mSymbolTree = std::make_shared<Lume::TTransformTree>(
        std::make_shared<Lume::TImageRenderable>(BoardImage(SymbolImageId(miSymbol)), false));
    mSymbolTree->SetTranslation(0.0f, kSymbolOffsetY);
    mBoard->AddChild(mSymbolTree);

    // 6. The rings' trees with their stone strips.
    mvRingTrees.clear();
    mvRingImages.clear();
    for (int r = 0; r < miRings; ++r) {
        const sCentre centre = RingCentre(miRings, r);
        auto tree = std::make_shared<Lume::TTransformTree>();
        tree->SetTranslation(centre.x, centre.y);
        mBoard->AddChild(tree);
        mvRingTrees.push_back(tree);
        mvRingImages.emplace_back();
        // Image names count rings and stones from 1, while the lists count from 0, so stone k lies
        // at index k - 1.
        for (int k = 1; k <= miStonesPerRing; ++k)
            mvRingImages.back().push_back(BoardImage(StoneImageId(miRings, r + 1, k)));
        const sRing& ring = mRings[size_t(r)];
        // The strip after miFrame is shown with the flag that TurnRing passes for backward turns.
        // With miFrame 3 of 4 the next strip wraps to 0.
        const int shown = ring.miFrame + 1 < ring.miFrames ? ring.miFrame + 1 : 0;
        Lume::Image* strip =
            size_t(shown) < mvRingImages.back().size() ? mvRingImages.back()[size_t(shown)] : nullptr;
        tree->SetRenderable(std::make_shared<Lume::TImageCellRenderable>(strip, false, true));
    }

    // 7. The rings' buttons, sized to a stone's cel, carried by trees at the
    // rings' centres; a button of an earlier set-up leaves the window.
    for (int r = 0; r < kMostRings; ++r) {
        std::shared_ptr<Lume::TTransformTree>& holder = mButtonTrees[size_t(r)];
        if (holder) {
            if (const auto carried =
                    std::dynamic_pointer_cast<Lume::TWidgetUpdatable>(holder->GetUpdatable());
                carried && carried->mWidget && mWidgetManager != nullptr)
                mWidgetManager->RemoveWidget(carried->mWidget.get());
            holder.reset();
        }
        mRingButtons[size_t(r)].reset();
    }
    for (int r = 0; r < miRings; ++r) {
        // The button's id is the ring's index; ButtonDepress relies on that to find the ring.
        std::shared_ptr<Lume::ButtonWidget> button = CreateButton(nullptr, L"", nullptr, r);
        const std::vector<Lume::Image*>& strips = mvRingImages[size_t(r)];
        if (!strips.empty() && strips.front() != nullptr)
            button->ResizeButton(0, 0, strips.front()->GetCelWidth(), strips.front()->GetCelHeight());
        button->mOverImage = BoardImage(ButtonOverImageId(miRings, r + 1));
        mRingButtons[size_t(r)] = button;
        const sCentre centre = RingCentre(miRings, r);
        auto holder = std::make_shared<Lume::TTransformTree>();
        holder->SetUpdatable(std::make_shared<Lume::TWidgetUpdatable>(button));
        holder->SetTranslation(centre.x, centre.y);
        mBoard->AddChild(holder);
        mButtonTrees[size_t(r)] = holder;
    }

    // 8. The start hint.
    ShowMessage(mBoardScene->GetWString("LocationStartHint", L""), kStartHintTime);
}

// The screen is popped only after the fade's time, and the app is looked up again at that moment.
void TWheelsBoard::Leave()
{
    StartHook();
    const float fade = FadeIn();
    QueueDelayedCall(
        [this] {
            if (Lume::LumeAppBase* app = GetApp())
                app->PopScreenLater();
        },
        fade);
}

// Image numbers start at 1 for the four-ring board: 4 rings give IMAGE_WHEELS_MONUMENT_1.
std::string TWheelsBoard::MonumentImageId(int rings)
{
    return "IMAGE_WHEELS_MONUMENT_" + std::to_string(rings - 3);
}

std::string TWheelsBoard::SymbolImageId(int symbol)
{
    return "IMAGE_WHEELS_MIDDLE_SYMBOL_" + std::to_string(symbol + 1);
}

std::string TWheelsBoard::StoneImageId(int rings, int ring, int stone)
{
    return "IMAGE_WHEELS_STONE_" + std::to_string(rings) + "_" + std::to_string(ring) + "_" +
           std::to_string(stone);
}

std::string TWheelsBoard::ButtonOverImageId(int rings, int ring)
{
    return "IMAGE_WHEELS_STONE_BUTTON_OVER_" + std::to_string(rings) + "_" + std::to_string(ring);
}

std::string TWheelsBoard::WinParticleId(int symbol)
{
    return "PARTICLE_SIGN" + std::to_string(symbol + 1) + "_WIN";
}

// Centres are offsets from the board's own position, since the ring trees are its children. Each
// kLayout row serves one ring count, starting at kFirstRings, and its spare entries are zero. A
// ring or count outside the table gets the board's centre.
TWheelsBoard::sCentre TWheelsBoard::RingCentre(int rings, int ring)
{
    if (rings < kFirstRings || rings > kMostRings || ring < 0 || ring >= rings)
        return {0.0f, 0.0f};
    return kLayout[rings - kFirstRings][ring];
}

// Puts every ring on the same random symbol, 0 to 3, which makes the board solved. miNext chains
// the rings in a circle: with 4 rings, ring 3 leads back to ring 0. Busy counts start again from
// zero.
void TWheelsBoard::SetUpRings()
{
    miSymbol = Lume::RandomInt(4);
    for (int r = 0; r < miRings; ++r) {
        sRing& ring = mRings[size_t(r)];
        ring.mbLastForward = true;
        ring.miNext = r + 1 < miRings ? r + 1 : 0;
        ring.miBusy = 0;
        ring.miPositions = 4;
        ring.miPosition = miSymbol;
        ring.miFrames = 4;
        ring.miFrame = miSymbol;
    }
}

// Turns one ring's record by a step and, unless instant, shows the strip of that turn. Forward
// lowers miPosition and backward raises it, both wrapping, so opposite turns cancel. An instant
// turn leaves the picture alone, and RefreshRingImages has to catch up afterwards.
float TWheelsBoard::TurnRing(int r, bool forward, bool instant)
{
    if (r < 0 || r >= miRings)
        return kTurnTime;
    sRing& ring = mRings[size_t(r)];
    if (forward) {
        ring.miPosition = ring.miPosition > 0 ? ring.miPosition - 1 : ring.miPositions - 1;
        // miFrame names the strip last played, so a change of direction keeps it and plays the
        // same strip the other way. From frame 0 after a forward turn, forward goes to 1, backward
        // stays on 1, and a second backward goes to 0.
        if (ring.mbLastForward)
            ring.miFrame = ring.miFrame + 1 < ring.miFrames ? ring.miFrame + 1 : 0;
        else
            ring.mbLastForward = true;
    } else {
        ring.miPosition = ring.miPosition + 1 < ring.miPositions ? ring.miPosition + 1 : 0;
        if (ring.mbLastForward)
            ring.mbLastForward = false;
        else
            ring.miFrame = ring.miFrame > 0 ? ring.miFrame - 1 : ring.miFrames - 1;
    }
    const size_t index = size_t(r);
    if (!instant && index < mvRingTrees.size() && mvRingTrees[index] && index < mvRingImages.size() &&
        size_t(ring.miFrame) < mvRingImages[index].size()) {
        mvRingTrees[index]->SetRenderable(std::make_shared<Lume::TImageCellRenderable>(
            mvRingImages[index][size_t(ring.miFrame)], false, !forward));
    }
    return kTurnTime;
}

// Turns ring r one way and its next ring the other; only the sign of angle counts. Returns the
// time the turn takes, or 0 when it is refused.
float TWheelsBoard::RotateRing(int r, float angle, bool instant)
{
    if (r < 0 || r >= miRings)
        return 0.0f;
    const int next = mRings[size_t(r)].miNext;
    // Both rings must be at rest. While ring 1 turns with ring 2, clicks on rings 0, 1 and 2 are
    // all refused, because ring 0 would need ring 1.
    if (mRings[size_t(r)].miBusy != 0 || mRings[size_t(next)].miBusy != 0)
        return 0.0f;
    const bool forward = angle > 0.0f;
    const float time = TurnRing(r, forward, instant);
    TurnRing(next, !forward, instant);
    // The positions have already changed; the busy counts only hold the two rings until the turn's
    // time is over. Instant turns skip this, or the scramble's later picks would be refused.
    if (!instant) {
        SetRingBusy(r, true);
        SetRingBusy(next, true);
        GetCommandManager().AddCall([this, r] { SetRingBusy(r, false); }, 0.0f, time);
        GetCommandManager().AddCall([this, next] { SetRingBusy(next, false); }, 0.0f, time);
    }
    return time;
}

// Reads positions, not pictures, so a board counts as solved as soon as the last click is taken,
// even while its rings are still turning.
bool TWheelsBoard::IsBoardSolved() const
{
    return std::all_of(mRings.begin(), mRings.begin() + miRings,
                       [this](const sRing& ring) { return ring.miPosition == miSymbol; });
}

// Draws count ring indices with no ring twice in a row. A count of zero or less, or no rings,
// gives an empty list.
std::vector<int> WheelsBoardScramblePicks(int rings, int count)
{
    std::vector<int> picks;
    if (rings <= 0)
        return picks;
    picks.reserve(size_t(std::max(count, 0)));
    int previous = -1;
    for (int i = 0; i < count; ++i) {
        int ring = Lume::RandomInt(rings);
        // One ring can only be drawn; a board always has more.
        while (ring == previous && rings > 1)
            ring = Lume::RandomInt(rings);
        picks.push_back(ring);
        previous = ring;
    }
    return picks;
}

// Mixes by real moves, so the board can be solved by undoing them. With 4 stones per ring and 4
// rings it makes 4 * 4 * 2 = 32 turns. The check follows as a queued call, so a repeated scramble
// does not nest in this one.
void TWheelsBoard::ScrambleBoard()
{
    for (int ring : WheelsBoardScramblePicks(miRings, miStonesPerRing * miRings * 2))
        RotateRing(ring, -1.0f, true);
    GetCommandManager().AddCall([this] { AfterScramble(); }, 0.0f, 0.0f);
}

void TWheelsBoard::AfterScramble()
{
    // The random turns can happen to cancel out; such a board would be won at once, so it is mixed
    // again.
    if (IsBoardSolved()) {
        mbReady = false;
        ScrambleBoard();
        return;
    }
    // The instant turns changed only the records, so the pictures must be renewed before the
    // player gets the buttons.
    RefreshRingImages();
    SetRingButtonsDisabled(false);
    mbReady = true;
}

// Shows each ring's strip for its present miFrame and last direction, the same pairing TurnRing
// would have set.
void TWheelsBoard::RefreshRingImages()
{
    for (size_t r = 0; r < mvRingTrees.size() && r < size_t(miRings); ++r) {
        const sRing& ring = mRings[r];
        if (!mvRingTrees[r] || r >= mvRingImages.size() || size_t(ring.miFrame) >= mvRingImages[r].size())
            continue;
        mvRingTrees[r]->SetRenderable(std::make_shared<Lume::TImageCellRenderable>(
            mvRingImages[r][size_t(ring.miFrame)], false, !ring.mbLastForward));
    }
}

void TWheelsBoard::SetRingButtonsDisabled(bool disabled)
{
    for (size_t r = mRingButtons.size(); r-- > 0;) {
        if (mRingButtons[r])
            mRingButtons[r]->SetDisabled(disabled);
    }
}

// Keeps a count, not a flag: every true needs its matching false, and RotateRing treats any value
// but 0 as busy.
void TWheelsBoard::SetRingBusy(int ring, bool add)
{
    if (ring < 0 || ring >= kMostRings)
        return;
    mRings[size_t(ring)].miBusy += add ? 1 : -1;
}

// Tells whether the click came from another button of this screen that shares a ring's id, by
// looking at the widget under the last mouse position. When there is no button there, the answer
// is false and the id is taken at its word.
bool TWheelsBoard::PressedElsewhere(int id) const
{
    if (mWidgetManager == nullptr || id < 0 || id >= kMostRings)
        return false;
    const auto* under = dynamic_cast<const Lume::ButtonWidget*>(
        mWidgetManager->GetWidgetAt(mWidgetManager->mLastMouseX, mWidgetManager->mLastMouseY));
    return under != nullptr && under != mRingButtons[size_t(id)].get() && under->mId == id &&
           under->mButtonListener == static_cast<const Lume::ButtonListener*>(this);
}

void TWheelsBoard::ButtonDepress(int id, int button)
{
    // The base's own overlay buttons and click blockers (over a shown message,
    // for one) answer with id 0, which is also ring 0's: their clicks turn no ring.
    if (PressedElsewhere(id)) {
        GamesBase::ButtonDepress(id, button);
        return;
    }
    if (id >= 0 && id < miRings) {
        // Button 0 turns the clicked ring forward, any other button backward, so one undoes the
        // other.
        RotateRing(id, button == 0 ? 360.0f : -360.0f, false);
        return;
    }
    if (id == kCloseButton) {
        // Starts the same ring count over with a new symbol. Ignored while a board is being
        // changed, so a second Start cannot be queued on top of the first.
        if (mbReady)
            Start();
        return;
    }
    GamesBase::ButtonDepress(id, button);
}

// The clock stands still until the board is handed over. When time runs out, the same ring count
// starts again.
void TWheelsBoard::CountDownTick()
{
    if (!mbReady)
        return;
    mfTimeLeft -= kTickTime;
    if (mfTimeLeft <= 0.0f) {
        SetRingButtonsDisabled(true);
        // Start clears mbReady and refills the time, so the timeout fires once per board.
        Start();
    }
}

void TWheelsBoard::ResetTimer()
{
    mfTimeLeft = kBoardTime;
    mbReady = false;
    SetRingButtonsDisabled(true);
}

void TWheelsBoard::UpdateTick()
{
    GamesBase::UpdateTick();
    CountDownTick();
    MarkDirty();
    // mbReady must be tested first: after the last win miRings is one more than kMostRings, and
    // IsBoardSolved would look beyond the last ring. As the clock ran just before, a board solved
    // on the tick its time runs out is restarted, not won.
    if (mbReady && IsBoardSolved())
        WinBoard();
}

void TWheelsBoard::WinBoard()
{
    if (!mbReady)
        return;
    // Cleared at once so that the following ticks, which still see the solved rings, do not win
    // the board again.
    mbReady = false;
    SetRingButtonsDisabled(true);

    // Until the board's scene is set up the symbol stands where the set-up puts it.
    const Lume::LumeVector2 symbol =
        mSymbolTree ? mSymbolTree->GetWorldPosition() : Lume::LumeVector2(kBoardX, kBoardY + kSymbolOffsetY);
    const float x = symbol.x + kWinParticleDX;
    const float y = symbol.y + kWinParticleDY;
    SpawnParticles(WinParticleId(miSymbol), x, y, true);

    // The count rises while the old board is still on show. Nothing may set mbReady again before
    // StartBoard has built rings to match it.
    ++miRings;
    if (miRings <= kMostRings) {
        GetCommandManager().AddCall([this] { Start(); }, 0.0f, kNextBoardDelay);
        return;
    }
    SpawnParticles("PARTICLE_SPARKLE_STARS", x, y, true);
    // All boards are done: fade, then swap this screen for the next location once the delay is
    // over.
    FadeIn();
    QueueDelayedCall(
        [this] {
            Lume::LumeAppBase* app = GetApp();
            if (app == nullptr)
                return;
            app->RemoveScreenLater(this);
            if (std::shared_ptr<GamesBase> location = MakeLocation(kNextLocation, app))
                app->PushScreen(std::move(location), false);
        },
        kNextBoardDelay);
}

void TWheelsBoard::AddedToManager(Lume::WidgetManager* manager)
{
    // The base goes first, then the flies and the first board. The first bat comes after 3 seconds
    // plus a random share of 10.
    GamesBase::AddedToManager(manager);
    SpawnFlies();
    Start();
    GetCommandManager().AddCall([this] { FlyBat(); }, 0.0f, 3.0f + Lume::RandomFloat(10.0f));
    QueueGroupLoad(mGroup);
}

void TWheelsBoard::Draw(Lume::Graphics* g)
{
    GamesBase::Draw(g);
    // There is no scene until the first StartBoard, which waits for the fade.
    if (!mBoardScene)
        return;
    // Set on every draw, since each board brings a new scene whose bat object has no content from
    // mBat yet.
    if (mBoardScene->FindObject("_root.FlyingBat"))
        mBoardScene->SetObjectContent("_root.FlyingBat", std::shared_ptr<Lume::TClipContent>(mBat));
    std::shared_ptr<ClipBase> root = mBoardScene->GetRoot();
    // Overlays and particles come after the scene so that they lie on top of it.
    DrawClipPtr(root, g);
    DrawOverlays(g);
    DrawParticles(g);
}

// Queues itself again after the swarm's duration plus 3 seconds and a random share of 15. If no
// particle system was made, the old content stays and only the pause is waited for.
void TWheelsBoard::SpawnFlies()
{
    const std::shared_ptr<Pfx::pfxParticleSystem> flies =
        SpawnParticles("PARTICLE_FLYS", kFliesX, kFliesY, false);
    float again = 0.0f;
    if (flies) {
        mFlies->SetRenderable(std::make_shared<Lume::TParticleRenderable>(flies));
        again = flies->GetDuration();
    }
    again += 3.0f + Lume::RandomFloat(15.0f);
    GetCommandManager().AddCall([this] { SpawnFlies(); }, 0.0f, again);
}

// Adds the flight's time to the pause, so the next flight starts only after this one has ended.
void TWheelsBoard::FlyBat()
{
    float flight = 0.0f;
    AnimateBatFlight(*this, "SND_COMMON_NETOPEREK", &flight, mBat);
    GetCommandManager().AddCall([this] { FlyBat(); }, 0.0f, 3.0f + Lume::RandomFloat(10.0f) + flight);
}
