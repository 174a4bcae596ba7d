/*
 * Runs one location from set-up to departure as a chain of handlers that share a few counters and
 * flags. SetUp builds the scene objects, binds their click and use handlers, fills the hint table
 * and then asks for a saved state. Pieces used on statues go through mJ1StatUse to mJ1PieceFun,
 * whose count of placed pieces decides whether a click on the gate does anything. That click first
 * leads into the hidden-object search; mJ1OnHoCompletedDel brings the player back and sets the
 * flag that turns the next click into a departure. The departure makes sure the trace has been
 * revealed, then hands over to a labyrinth screen that already holds the next location.
 */
#include "locations/TLocationJ.h"

#include "app/LumeAppBase.h"
#include "common/Log.h"
#include "clips/ClipBase.h"
#include "clips/Scene.h"
#include "game/GameHost.h"
#include "game/MenuInterface.h"
#include "game/MinigamePointer.h"
#include "game/TakeUseHints.h"
#include "minigames/Labirynth.h"
#include "objects/Inventory.h"
#include "objects/Item.h"
#include "objects/ItemsUseAnimations.h"
#include "objects/ObjectsContainer.h"
#include "resources/ResourceManager.h"
#include "scene/Command.h"
#include "scene/TransformTree.h"
#include "screens/LocationFactory.h"
#include "widgets/ButtonEx.h"

#include <charconv>
#include <cstdio>

LUME_SAVED_SCREEN(TLocationJ)
LUME_LOCATION_FIELDS_IMPL(TLocationJ)

LUME_REGISTER_HANDLER(TLocationJ, mJ1Observation)
LUME_REGISTER_HANDLER(TLocationJ, mJ1StatUse)
LUME_REGISTER_HANDLER(TLocationJ, mJ1PieceFun)
LUME_REGISTER_HANDLER(TLocationJ, mJ1GateClick)
LUME_REGISTER_HANDLER(TLocationJ, mJ1TraceClick)
LUME_REGISTER_HANDLER(TLocationJ, mJ1ShowTrace)
LUME_REGISTER_HANDLER(TLocationJ, mJ1GateUse)
LUME_REGISTER_HANDLER(TLocationJ, mJ1OnHoCompletedDel)
LUME_REGISTER_HANDLER(TLocationJ, mJ1OnHoCompleted)
LUME_REGISTER_HANDLER(TLocationJ, mJ1NextLevelTry)
LUME_REGISTER_HANDLER(TLocationJ, mJ1NextLevel)
LUME_REGISTER_HANDLER(TLocationJ, mJ1ReliefClick)
LUME_REGISTER_HANDLER(TLocationJ, mJ1StartButtonFader)
LUME_REGISTER_HANDLER(TLocationJ, mEnterHoScene)

LUME_REGISTER_LOCATION(TLocationJ)

const LocationBase::ItemRecord TLocationJ::kPieces[kPieceCount + 1] = {
    {"Piece1", "Piece", "Piece1Def"},   {"Piece2", "Piece", "Piece2Def"}, {"Piece3", "Piece", "Piece3Def"},
    {"Piece4", "Piece", "Piece4Def"},   {"Piece5", "Piece", "Piece5Def"}, {"Piece6", "Piece", "Piece6Def"},
    {"Piece7", "Piece", "Piece7Def"},   {"Piece8", "Piece", "Piece8Def"}, {"Piece9", "Piece", "Piece9Def"},
    {"Piece10", "Piece", "Piece10Def"}, {nullptr, nullptr, nullptr},
};
const LocationBase::ItemRecord TLocationJ::kMachete = {"Machete", "Machete", "MacheteDef"};

namespace {

using LocationJRow = LocationBase::ObjectRecord<TLocationJ>;

// The reliefs, the gate and the trace, in creation order; the statues follow
// in a loop of their own.
const LocationJRow kLocationJObjects[] = {
    {"_root", "J1Relief1", "J1Relief1Def", &TLocationJ::mJ1ReliefClick, nullptr, nullptr},
    {"_root", "J1Relief2", "J1Relief2Def", &TLocationJ::mJ1ReliefClick, nullptr, nullptr},
    {"_root", "J1Relief3", "J1Relief3Def", &TLocationJ::mJ1ReliefClick, nullptr, nullptr},
    {"_root", "J1Gate", "J1GateDef", &TLocationJ::mJ1GateClick, &TLocationJ::mJ1GateUse,
     &TLocationJ::mJ1Gate},
    {"_root", "J1Trace", "J1TraceDef", &TLocationJ::mJ1TraceClick, nullptr, &TLocationJ::mJ1Trace},
};

// The use hints of the pieces: piece n on its statue, ids 20, 40, .. 200.
constexpr const char* kLocationJPieceTargets[TLocationJ::kPieceCount] = {
    "J1Statute1", "J1Statute3", "J1Statute2", "J1Statute3", "J1Statute4",
    "J1Statute5", "J1Statute6", "J1Statute2", "J1Statute7", "J1Statute1",
};

std::string LocationJIndexed(const char* format, int index)
{
    // Each format passed in holds a single %d. snprintf cuts a longer result at 63 characters and
    // still ends it with a null, so a new format must stay well below that.
    char text[64];
    std::snprintf(text, sizeof(text), format, index);
    return text;
}

} // namespace

// --- Construction -------------------------------------------------------------------

TLocationJ::TLocationJ(Lume::LumeAppBase* app) : LocationBase(app)
{
    BuildLocationJ();
}

TLocationJ::TLocationJ() : LocationBase()
{
    BuildLocationJ();
}

void TLocationJ::BuildLocationJ()
{
    // The two group members are read back by position, so the order of the names given here has to
    // match the indexes below: 0 for "MacroJGame", 1 for "Labirynth".
    BuildFrame({&mJ1, &mHOSubgame.GetSubGame()}, {"MacroJGame", "Labirynth"});
    mMacroGroup = mGroups[0].second;
    mLabirynthGroup = mGroups[1].second;
    Lume::LumeAppBase* owner = AppOrGlobal();
    // Both the application and its resource manager may be absent; the location is then built
    // without setting a font.
    if (owner != nullptr && owner->mpResourceManager)
        SetFont(owner->mpResourceManager->GetFont(kFontId));
}

TLocationJ::~TLocationJ()
{
    mInventory.reset();
    mHeldItem.reset();
    mJ1.mObjects.clear();
    mJ1.mItemSlots.clear();
    mJ1.mObjectsContainer.reset();
    if (mJ1.mScene)
        mJ1.mScene->Clear();
}

void TLocationJ::AddedToManager(Lume::WidgetManager* manager)
{
    TakeUseGamesBase::AddedToManager(manager);
    ApplyFader();
    OnArrival();
    bool queued = mLabirynthGroup.QueueLoad();
    // QueueLoad stands left of the || on purpose: with queued first, a successful first group
    // would short-circuit the expression and the second group would not be queued.
    queued = mMacroGroup.QueueLoad() || queued;
    if (queued)
        Lume::StartGroupLoading();
}

void TLocationJ::Reset()
{
    mJ1.Reset();
    mHOSubgame.Reset();
    LocationBase::Reset();
    mJ1Gate.reset();
    mJ1Trace.reset();
    mJ1MinigamePointer.reset();
    mJ1GateHint.reset();
    ZeroPuzzleState();
}

// Sets the missing counts to zero, not to their starting values. SetUp must assign
// kPiecesMissingAtStart afterwards: from zero, the first piece would take a count to -1, and the
// test for a finished statue in mJ1PieceFun would not be met.
void TLocationJ::ZeroPuzzleState()
{
    miPiecesMissing.fill(0);
    mbObserved.fill(false);
    mbHoCompleted = false;
    mbTraceFound = false;
    mbReliefsObserved = false;
    miPiecesPlaced = 0;
}

void TLocationJ::OnItemUsed()
{
    mHOSubgame.TryCollectHeldItem();
    LocationBase::OnItemUsed();
}

void TLocationJ::UpdateLocation()
{
    mHOSubgame.UpdateCursor();
}

int TLocationJ::StatueIndexFromName(const std::string& name)
{
    // Nine is the length of "J1Statute". The prefix itself is not compared, only skipped, so any
    // name with digits from the tenth character on yields an index.
    static constexpr std::size_t kPrefixLength = 9;
    if (name.size() <= kPrefixLength)
        return -1;
    int number = 0;
    const char* first = name.data() + kPrefixLength;
    // from_chars stops at the first character that is not a digit, so "J1Statute12" gives 11 and
    // "J1Statute3x" gives 2. "J1Statute0" gives -1, the same as a failed parse, and a number above
    // 12 is returned as it is; callers have to check the range at both ends.
    const auto [end, error] = std::from_chars(first, name.data() + name.size(), number);
    if (error != std::errc() || end == first)
        return -1;
    return number - 1;
}

// --- Set-up ---------------------------------------------------------------------------

void TLocationJ::SetUp()
{
    Reset();
    LoadTexts(kTextsFile);
    LoadSubScene(mJ1, kSceneFile);
    ZeroPuzzleState();
    GoToSubGame(&mJ1);

    std::shared_ptr<Item> machete;
    GiveItem(kMachete.Names(), machete);
    if (machete)
        machete->SetUseAnimation(&ItemsUseAnimations::mMacheteAnim);

    CreateObjects<TLocationJ>(this, kLocationJObjects);
    if (!mJ1Gate)
        Lume::LogFormat("TLocationJ: no gate 'J1Gate' in the scene; the way on is closed\n");
    // A missing trace is only logged, because mJ1NextLevelTry has its own way out when mJ1Trace is
    // empty.
    if (!mJ1Trace)
        Lume::LogFormat("TLocationJ: no trace 'J1Trace' in the scene\n");
    // All twelve statues get both handlers, although only the first seven take pieces. The other
    // five still need the use handler for the machete warning, and mJ1StatUse turns everything
    // else away from them.
    for (int number = 1; number <= kStatueCount; ++number) {
        const std::string name = LocationJIndexed("J1Statute%d", number);
        const std::string definition = LocationJIndexed("J1Statute%dDef", number);
        const std::shared_ptr<ActiveObject> statue =
            CreateActiveObjectFromDef("_root", name.c_str(), definition.c_str());
        SetClickHandler(statue, Lume::BindMember(&TLocationJ::mJ1Observation, this));
        SetUseHandler(statue, Lume::BindMember(&TLocationJ::mJ1StatUse, this));
    }

    // A piece that cannot be created is skipped without stopping the set-up. The gate needs all
    // ten, however, so each record here needs a matching definition in the scene.
    for (const ItemRecord& record : ItemGroup(kPieces, 0))
        if (const std::shared_ptr<Item> piece = CreateItemFromDef(record.Names()))
            PlaceItemOnScreen(piece, 0.0f, 0.0f, true);

    mHOSubgame.LoadElements(kHoSceneFile, GetSharedThis());
    mHOSubgame.SetOnFinished(Lume::BindMember(&TLocationJ::mJ1OnHoCompletedDel, this));

    ShowMajorHint(true);
    if (mMenu)
        mMenu->ResetHint();
    GoToSubGame(&mJ1);

    AddHintTable();
    LoadCriticalMoments(kCriticalMomentsFile);
    // Comes after ZeroPuzzleState, which would clear it, and before RequestLoadState: the counts
    // are among the saved fields, and setting them later could overwrite restored progress.
    miPiecesMissing = kPiecesMissingAtStart;
    DiscoverInNotebook(kNotebookLetter);
    SelectPlayList();
    SetStatisticsCounts(7, 1);
    RequestLoadState();
    RequestSaveState();
}

// Numbers the hints in steps of twenty: piece 1 has pick hint 10 and use hint 20, piece 10 has 190
// and 200. The gate hints build on these ids, so a change to the step must also be made in the
// loop over 40 to 200.
void TLocationJ::AddHintTable()
{
    for (int piece = 1; piece <= kPieceCount; ++piece) {
        const std::string name = LocationJIndexed("Piece%d", piece);
        AddPickHint(piece * 20 - 10, &mJ1, name, 1);
        // The target table must agree with kPiecesOfStatue, or a hint would send the player to a
        // statue that refuses the piece. Piece 8, for example, is listed for "J1Statute2" here and
        // in row 1, {3, 8}, there.
        AddUseHint(piece * 20, &mJ1, name, kLocationJPieceTargets[piece - 1], 1);
    }
    // The condition starts with use hint 20 and gains one id per turn, 40 to 200, which makes ten
    // requirements, one for each piece.
    std::shared_ptr<HintCondition> allPiecesUsed = MakeRequiredHint(20);
    for (int id = 40; id <= 200; id += 20)
        allPiecesUsed = MakeAndRequired(allPiecesUsed, id);
    // The hint is kept in a member because mJ1OnHoCompletedDel ends it by setting its count to
    // zero. The second gate hint, 310, requires this one and so points at the gate again for the
    // departure.
    mJ1GateHint = AddClickHint(kGateHintId, &mJ1, "J1Gate", kGateHintCount, allPiecesUsed);
    AddClickHint(310, &mJ1, "J1Gate", 1, MakeRequiredHint(kGateHintId));
}

// --- Texts ------------------------------------------------------------------------------

std::wstring TLocationJ::SceneText(const std::string& name) const
{
    const Scene* scene = GetCurrentScene();
    return scene != nullptr ? scene->GetWString(name.c_str(), std::wstring()) : std::wstring();
}

std::wstring TLocationJ::LocalText(const std::string& id) const
{
    const Lume::LumeAppBase* app = AppOrGlobal();
    return app != nullptr ? app->GetString(id) : std::wstring();
}

// --- Observations ------------------------------------------------------------------------

void TLocationJ::mJ1ReliefClick(ActiveObject& relief)
{
    // One flag serves the three reliefs: the first one clicked gives the note, and later clicks on
    // any of them do nothing.
    if (mbReliefsObserved)
        return;
    mbReliefsObserved = true;
    const Lume::LumeVector2 at = relief.GetPosition();
    RevealObservable(at.x, at.y, kNotebookLetter, "J1_OBS_NOTE_RELIEFS", LocalText("J1_OBS_NOTE_RELIEFS"),
                     LocalText("J1_RELIEFS_HINT1"), kMessageFade);
}

void TLocationJ::mJ1Observation(ActiveObject& statue)
{
    const int statueIndex = StatueIndexFromName(statue.GetName());
    // Names come back from saved files: one out of range only costs a log line.
    if (statueIndex < 0 || statueIndex >= kStatueCount) {
        Lume::LogFormat("TLocationJ: '%s' is no statue 1..12\n", statue.GetName().c_str());
        return;
    }
    // Neighbouring statues share one notebook entry. Statues 1 and 2 (indexes 0 and 1) give pair 0
    // and note 1; statue 12 (index 11) gives pair 5 and note 6.
    const int pair = statueIndex / 2;
    const std::wstring text = SceneText(LocationJIndexed("Observation%d", statueIndex + 1));
    // Once either statue of a pair has given the note, both only show a message. The text is still
    // the clicked statue's own, since it is looked up by statue and not by pair.
    if (mbObserved[std::size_t(pair)]) {
        ShowMessage(text, kMessageFade);
        return;
    }
    const std::string note = LocationJIndexed("J1_OBS_NOTE_%d", pair + 1);
    const Lume::LumeVector2 at = statue.GetPosition();
    RevealObservable(at.x, at.y, kNotebookLetter, note, LocalText(note), text, kMessageFade);
    mbObserved[std::size_t(pair)] = true;
}

// --- The statues and their pieces ------------------------------------------------------------

eUseResult TLocationJ::mJ1StatUse(ActiveObject& statue, std::shared_ptr<Item>& item)
{
    if (WarnIfItemIs(item, "Machete", "MacheteStatuteWarning", false))
        return eUseWarning;
    const int statueIndex = StatueIndexFromName(statue.GetName());
    if (statueIndex < 0 || statueIndex >= kStatuesWithPieces)
        return eUseNotTaken;
    // A zero in the table fills an empty place and is skipped. On "J1Statute3" (index 2) the
    // pieces 2 and 4 are tried in turn; the first match uses up the item and ends the loop, so the
    // emptied pointer is not tried again.
    for (const int piece : kPiecesOfStatue[std::size_t(statueIndex)])
        if (piece != 0 && mJ1PieceFun(item, piece, statueIndex))
            return eUseUsed;
    return eUseNotTaken;
}

bool TLocationJ::mJ1PieceFun(std::shared_ptr<Item>& item, int piece, int statue)
{
    // The item is matched by its name, so an empty pointer or another piece returns false with no
    // state changed, and the caller can go on to its next candidate.
    if (!item || item->GetName() != LocationJIndexed("Piece%d", piece))
        return false;
    if (statue < 0 || statue >= kStatueCount) {
        Lume::LogFormat("TLocationJ: piece %d on statue index %d, which is no statue\n", piece, statue);
        return false;
    }
    // The position has to be read before the reset below. The pointer is the caller's own, passed
    // by reference, so resetting it takes the piece out of the caller's hands as well.
    const Lume::LumeVector2 at = item->GetPosition();
    SpawnParticles(kPieceFitParticle, at.x, at.y, true);
    item.reset();
    Fade(LocationJIndexed("_root.PieceEnd%d", piece), 0.0f, false);

    // Equality makes this step run once, on the tenth piece. The count is saved and is also what
    // mJ1GateClick checks, so it must go up only for a piece that was really placed.
    if (++miPiecesPlaced == kPieceCount) {
        SetVisible("_root.Gate1", true);
        Fade("_root.Gate1", 0.0f, false);
        if (mJ1Gate && mJ1Gate->GetButton())
            mJ1Gate->GetButton()->SetOverCursor(kGateCursor);
        SetMajorHintScene(mCriticalMoments);
    }
    std::int32_t& missing = miPiecesMissing[std::size_t(statue)];
    // The count reaches zero just once, with the statue's last piece: statue 1 goes from 2 to 1 to
    // 0. The "Color" names use the index from 0, so statue 3 shows "_root.Color2", while the
    // "PieceEnd" names use the piece number from 1.
    if (--missing == 0) {
        FadeIn(LocationJIndexed("_root.Color%d", statue), GetCurrentScene(), 0.0f, false);
        if (mJ1Gate)
            mJ1Gate->SetMessageText(std::wstring());
    }
    PlaySound(kPieceFitSound, 0, 1.0, false, 0.0f, false);
    return true;
}

// --- The gate and the search -------------------------------------------------------------------

eUseResult TLocationJ::mJ1GateUse(ActiveObject&, std::shared_ptr<Item>& item)
{
    return WarnIfItemIs(item, "Machete", "MacheteGateWarning", false) ? eUseWarning : eUseNotTaken;
}

void TLocationJ::mJ1GateClick(ActiveObject&)
{
    // The gate ignores clicks until the last piece is in place. After that the same click means
    // the search or the departure, depending on mbHoCompleted.
    if (miPiecesPlaced != kPieceCount)
        return;
    if (mbHoCompleted) {
        mJ1NextLevelTry();
        return;
    }
    const float t = FadeIn();
    // The queued call is empty and only measures the fade time; entering the search hangs on its
    // finish callback. If no command comes back, the player stays in the main scene.
    const std::shared_ptr<TCommand> command = QueueDelayedCall({}, t);
    if (!command)
        return;
    command->AddFinishCallback(Lume::BindMember(&TLocationJ::mEnterHoScene, this));
}

void TLocationJ::mEnterHoScene()
{
    GoToSubGame(&mHOSubgame.GetSubGame());
    mHOSubgame.SetActiveScene(&mHOSubgame.GetSubGame());
}

void TLocationJ::mJ1OnHoCompletedDel()
{
    // The return to the main sub-scene comes first because GetCurrentScene below must find the
    // scene that holds the gate, not that of the search.
    GoToSubGame(&mJ1);
    mHOSubgame.SetActiveScene(&mJ1);
    mJ1MinigamePointer = CreateMinigamePointer("Mini1", mJ1Gate, true);
    SetVisible("_root.Gate2", false);
    if (Scene* scene = GetCurrentScene(); scene != nullptr && scene->FindObject("_root.Gate1")) {
        MoveTransform(scene->FindTransform("_root.Gate1"), 0.0f, kGateRiseSpeed, kGateRiseSeconds, 0.0f,
                      true);
        PlaySound(kGateSound, 0, 1.0, true, kGateRiseSeconds, false);
    }
    // Set outside the block above, so the way on opens even if the scene has no "_root.Gate1" to
    // move.
    mbHoCompleted = true;
    if (mJ1GateHint)
        mJ1GateHint->SetCount(0);
    if (mInventory)
        mInventory->mSetActive(false);
    if (mMenu) {
        mMenu->SetMode(1);
        mMenu->ChangeMode(0, InventoryBackOnCall());
    }
}

void TLocationJ::mJ1OnHoCompleted() {}

// --- The trace ----------------------------------------------------------------------------------

void TLocationJ::mJ1TraceClick(ActiveObject& trace)
{
    mJ1ShowTrace(trace, false);
}

void TLocationJ::mJ1ShowTrace(ActiveObject& trace, bool silent)
{
    trace.mOnClick = nullptr;
    trace.mSetActive(false);
    trace.SetHidden(true);
    // From here on mJ1NextLevelTry leaves at once, whether the player found the trace or it was
    // revealed silently.
    mbTraceFound = true;
    const Lume::LumeVector2 at = trace.GetPosition();
    RevealTrace(at.x, at.y, kNotebookLetter, "J_SignHint0", LocalText("J_NOTE_TRACE_1"),
                SceneText("Trace1Hint"), kMessageFade, silent);
    QueueDelayedCall(Lume::BindMember(&TLocationJ::mJ1StartButtonFader, this), kTraceImageDelay);
}

void TLocationJ::mJ1StartButtonFader()
{
    Fade("_root.ChildrenTraceImg", 0.0f, false);
}

// --- The departure --------------------------------------------------------------------------------

void TLocationJ::mJ1NextLevelTry()
{
    if (mbTraceFound) {
        mJ1NextLevel();
        return;
    }
    if (!mJ1Trace) {
        // Without a trace object there is nothing to reveal on the way out.
        Lume::LogFormat("TLocationJ: no trace to reveal; leaving\n");
        mJ1NextLevel();
        return;
    }
    mJ1ShowTrace(*mJ1Trace, true);
    // The departure waits until the player closes the message. A further click on the gate
    // meanwhile finds mbTraceFound set and calls mJ1NextLevel directly; the departure latch there
    // lets only one of the two through.
    mOnMessageClosed = Lume::BindMember(&TLocationJ::mJ1NextLevel, this);
}

void TLocationJ::mJ1NextLevel()
{
    Lume::LumeAppBase* app = AppOrGlobal();
    // The next location first: without it the labyrinth would lead nowhere,
    // and the player stays to try again.
    std::shared_ptr<GamesBase> next = MakeLocation(kNextLocationClass, app);
    if (!next) {
        Lume::LogFormat("TLocationJ: the location factory has no '%s'\n", kNextLocationClass);
        return;
    }
    // The latch is taken only after the next location exists. Taken earlier, a failed creation
    // would use it up and block the player's next try.
    if (!TakeDepartureLatch("the departure through the labyrinth"))
        return;
    // The weak self-reference is filled in only if the factory left it empty.
    if (next->mWeakSelf.expired())
        next->mWeakSelf = next;
    StopSound(kGateSound, false);
    SaveLocation();
    const float t = FadeIn();
    // The labyrinth is the screen handed over, but the name passed along is that of the location
    // behind it, the name RebuildHandOverTarget compares.
    HandOverAfter(MakeLabyrinth(app, std::move(next)), kNextLocationClass, t);
}

std::shared_ptr<GamesBase> TLocationJ::MakeLabyrinth(Lume::LumeAppBase* app, std::shared_ptr<GamesBase> next)
{
    auto labyrinth = std::make_shared<TLabirynth>(app);
    labyrinth->mWeakSelf = labyrinth;
    labyrinth->SetLevelFile(kLabyrinthLevel);
    // The labyrinth takes over the next location and keeps it alive until it is needed.
    labyrinth->mNextScreen = std::move(next);
    return labyrinth;
}

std::shared_ptr<GamesBase> TLocationJ::RebuildHandOverTarget(const std::string& nextClass)
{
    // This location's own name stands for the labyrinth and the location behind it, so both are
    // built anew here; other names go to the base class. An empty result means that the factory
    // could not make the next location.
    if (nextClass != kNextLocationClass)
        return LocationBase::RebuildHandOverTarget(nextClass);
    Lume::LumeAppBase* app = AppOrGlobal();
    std::shared_ptr<GamesBase> next = MakeLocation(kNextLocationClass, app);
    if (!next)
        return nullptr;
    if (next->mWeakSelf.expired())
        next->mWeakSelf = next;
    return MakeLabyrinth(app, std::move(next));
}
