// The set-up of location K: the texts and the three scenes with the shared
// parts, the machete, the postuments, objects, pointers, arrows, decorations
// and figures of K1, the objects of K2 and K3 with their ways back, the
// projectile starts, the crystals' sound, the hint table, the critical
// moments, the notebook, the ambient loops, then the saved state asked for.
// A definition missing from a scene is logged, and its object and every step
// that uses it are left out.

#include "locations/TLocationK.h"

#include "common/Log.h"
#include "clips/ClipBase.h"
#include "clips/Scene.h"
#include "game/ChangeLocationPtr.h"
#include "game/MenuInterface.h"
#include "game/MinigamePointer.h"
#include "objects/Item.h"
#include "objects/ItemContainer.h"
#include "objects/ItemSlot.h"
#include "objects/ItemsUseAnimations.h"
#include "scene/Command.h"
#include "scene/CommandManager.h"

#include <memory>
#include <string>

namespace {

// Builds the location in one pass: SetUp resets and loads everything, then runs SetUpK1, SetUpK2
// and SetUpK3, each of which fills the current sub-scene. Object creation funnels through
// CreateKObject, which asks DefinitionPresent whether the current scene defines the object, so the
// right sub-scene must be current before a part runs. Handlers are bound during creation, and the
// objects needed later are kept in members, where a null entry means the object was left out. The
// saved state is requested last, when there are objects for it to act on.
const LocationBase::ItemRecord kLocationKMachete = {"Machete", "Machete", "MacheteDef"};

// The figures, in the order they are laid out (the last one is offered an item first).
const LocationBase::ItemRecord kLocationKFigures[] = {
    {"HO_Human", "Figure", "HO_HumanDef"},
    {"HO_Fish", "Figure", "HO_FishDef"},
    {"HO_Fire", "Figure", "HO_FireDef"},
    {"HO_Bird", "Figure", "HO_BirdDef"},
    {},
};

// The figure that solves each postument 1..4.
const char* const kLocationKPostumentFigures[TLocationK::kPostumentCount] = {"HO_Fire", "HO_Fish", "HO_Bird",
                                                                             "HO_Human"};

constexpr const char* kLocationKArrowClip = "Arrow";
constexpr const char* kLocationKArrowSound = "SND_COMMON_LOCATION_PTR";
// 24 × 60 × 60 seconds, one full day, as the length given for the crystals' sound.
constexpr float kLocationKCrystalsSeconds = 86400.0f;
constexpr float kLocationKAmbientFirstDelay = 5.0f;
constexpr int kLocationKObservables = 7;
constexpr int kLocationKTraces = 1;

} // namespace

// Looks only in the scene of the current sub-scene, so the same name can be present in K2 and
// absent in K3. No current sub-scene, or one without a loaded scene, counts as absent too.
bool TLocationK::DefinitionPresent(const std::string& definition) const
{
    const sSubGame* current = GetCurrentSubGame();
    const Scene* scene = current != nullptr ? current->mScene.get() : nullptr;
    if (scene != nullptr && scene->FindVariable(definition.c_str()) != nullptr)
        return true;
    // The index is zero-based, so the first sub-scene is logged as K1.
    Lume::LogFormat("TLocationK: sub-scene K%d has no definition '%s' - left out\n",
                    SubGameIndexOf(current) + 1, definition.c_str());
    return false;
}

// Derives the definition from the name, "K1Gate" giving "K1GateDef", and creates the object under
// "_root" of the current sub-scene. A null click or use leaves that handler unset. The result can
// be null, so a caller that goes on to use it must test it first.
std::shared_ptr<ActiveObject>
TLocationK::CreateKObject(const std::string& name, void (TLocationK::*click)(ActiveObject&),
                          eUseResult (TLocationK::*use)(ActiveObject&, std::shared_ptr<Item>&))
{
    const std::string definition = name + "Def";
    if (!DefinitionPresent(definition))
        return nullptr;
    std::shared_ptr<ActiveObject> object =
        CreateActiveObjectFromDef("_root", name.c_str(), definition.c_str());
    if (use != nullptr)
        SetUseHandler(object, Lume::BindMember(use, this));
    if (click != nullptr)
        SetClickHandler(object, Lume::BindMember(click, this));
    return object;
}

// The order matters: the sub-scenes are loaded before one is made current, the objects are created
// before the state is requested, and each scene's part runs with its own scene current.
void TLocationK::SetUp()
{
    Reset();
    SelectMusic();
    SetStatisticsCounts(kLocationKObservables, kLocationKTraces);
    mK1MinigamePointers = {};
    for (const char* file :
         {"properties\\localized\\K1.xml", "properties\\localized\\K2.xml", "properties\\localized\\K3.xml"})
        LoadTexts(file);
    LoadSubScene(mK1, kSceneK1);
    LoadSubScene(mK2, kSceneK2);
    LoadSubScene(mK3, kSceneK3);
    SetCurrentSubGame(&mK1);
    ReadSubGameProperties(&mK1);
    ClearPuzzleState();
    // SetUpK1 doesn't switch scenes itself, unlike the other two parts, so K1 has to be current
    // here.
    ChangeSubScene(mK1);

    SetUpK1();
    SetUpK2();
    SetUpK3();

    ShowMajorHint(true);
    if (mMenu)
        mMenu->ResetHint();
    // SetUpK3 leaves K3 current; without this switch the set-up would go on with the wrong scene
    // in front.
    ChangeSubScene(mK1);

    // The projectiles start where the scene of K2 puts them.
    if (Scene* k2 = mK2.mScene.get())
        for (std::size_t i = 0; i < mProjectileStart.size(); ++i)
            if (const std::shared_ptr<ClipBase> projectile =
                    k2->FindObject("_root.Projectile" + std::to_string(i + 1)))
                mProjectileStart[i] = projectile->GetPosition();

    PlaySound(kCrystalsSound, 0, 1.0, true, kLocationKCrystalsSeconds, false);
    AddHintTable();
    LoadCriticalMoments(kCriticalMomentsFile);
    DiscoverInNotebook("K1");
    // Raised after Reset and ClearPuzzleState have run, so neither can undo it.
    SetFlag(kCutscenePending, true);
    // A repeated set-up starts the loops anew, not beside the running ones.
    for (const std::weak_ptr<TCommand>& call : {mLavaBlowCall, mHandCall})
        if (const std::shared_ptr<TCommand> pending = call.lock())
            GetCommandManager().Remove(pending);
    mShowLavaBlow(kLocationKAmbientFirstDelay);
    mMoveKidnapperHand(kLocationKAmbientFirstDelay);
    // Comes after the objects, flags and loops are in place, with the load asked for ahead of the
    // save.
    RequestLoadState();
    RequestSaveState();
}

// Expects K1 to be current already. Pointers and arrows are made after the objects that own them,
// since each takes its owner as an argument.
void TLocationK::SetUpK1()
{
    if (DefinitionPresent(kLocationKMachete.definition)) {
        std::shared_ptr<Item> machete;
        GiveItem(kLocationKMachete.Names(), machete);
        if (machete)
            machete->SetUseAnimation(&ItemsUseAnimations::mMacheteAnim);
    }

    // Postument n lives at index n - 1. The type condition names the whole "Figure" kind, while
    // the name condition singles out one: postument 1 pairs with HO_Fire, postument 4 with
    // HO_Human. A missing definition stores null, so no slot from an earlier set-up stays behind.
    for (int n = 1; n <= kPostumentCount; ++n) {
        const std::string name = "K1Postument" + std::to_string(n);
        const std::string definition = name + "Def";
        std::shared_ptr<ItemSlot>& slot = mK1Postuments[std::size_t(n - 1)];
        slot = DefinitionPresent(definition)
                   ? CreateItemSlotFromDef(
                         "_root", name.c_str(), definition.c_str(),
                         std::make_unique<ItemTypeCondition>("Figure"),
                         std::make_unique<ItemNameCondition>(kLocationKPostumentFigures[n - 1]),
                         Lume::BindMember(&TLocationK::mK1OnFigureOK, this))
                   : nullptr;
    }
    // A second callback beside mK1OnFigureOK, which was tied to the matching figure at creation;
    // this one isn't given a particular figure.
    for (const std::shared_ptr<ItemSlot>& slot : mK1Postuments)
        if (slot)
            slot->SetOnChange(Lume::BindMember(&TLocationK::mK1OnAnyFigure, this));
    for (const std::shared_ptr<ItemSlot>& slot : mK1Postuments)
        if (slot) {
            slot->mOnUse = Lume::BindMember(&TLocationK::mK1PedestalUse, this);
            // A figure offered to an occupied postument takes the place of the one there.
            slot->mbSwap = true;
        }

    mK1Pylons[0] = CreateKObject("K1Pylon1", nullptr, &TLocationK::mK1Pylon1Use);
    mK1Pylons[1] = CreateKObject("K1Pylon2", nullptr, &TLocationK::mK1Pylon2Use);
    mK1Gate = CreateKObject("K1Gate", &TLocationK::mK1GateClick, &TLocationK::mK1GateUse);
    // The paintings share both handlers and aren't kept in members, so a handler has only the
    // object passed to it to tell them apart.
    for (int n = 1; n <= kPostumentCount; ++n)
        CreateKObject("K1Painting" + std::to_string(n), &TLocationK::mK1PaintingClick,
                      &TLocationK::mK1PaintingsUse);
    mK1SecretDoors[0] = CreateKObject("K1SecretDoor1", &TLocationK::mK1DoorClick, nullptr);
    mK1SecretDoors[1] = CreateKObject("K1SecretDoor2", &TLocationK::mK1DoorClick, nullptr);
    CreateKObject("K1Ornaments", nullptr, &TLocationK::mK1OrnamentsUse);
    // Both doors start inactive, as do the essence buttons below.
    for (const std::shared_ptr<ActiveObject>& door : mK1SecretDoors)
        if (door)
            door->mSetActive(false);

    // The pointers and arrows of an owner left out are left out with it.
    const std::shared_ptr<ActiveObject> pointerOwners[3] = {mK1Gate, mK1SecretDoors[0], mK1SecretDoors[1]};
    for (std::size_t i = 0; i < mK1MinigamePointers.size(); ++i) {
        // Appended, not a literal put in front of a temporary string: g++ 12
        // warns of a false overlap there in Release.
        std::string name = "M";
        name += std::to_string(i + 1);
        // Index i becomes the name "M" plus i + 1: M1 belongs to the gate, M2 to the first secret
        // door and M3 to the second.
        mK1MinigamePointers[i] =
            pointerOwners[i] ? CreateMinigamePointer(name.c_str(), pointerOwners[i], false) : nullptr;
    }
    static constexpr const char* kArrows[2] = {"ArrowK2", "ArrowK3"};
    // Door and arrow share an index: the first secret door carries ArrowK2, the second ArrowK3.
    for (std::size_t i = 0; i < mK1Arrows.size(); ++i)
        mK1Arrows[i] = mK1SecretDoors[i]
                           ? CreateChangeLocationPtr(kArrows[i], kLocationKArrowClip, kLocationKArrowSound,
                                                     mK1SecretDoors[i], false)
                           : nullptr;

    // This series counts from 0, giving fifteen objects, while the Deco series below counts from 1
    // and gives seven. Both answer to the same use handler.
    for (int n = 0; n <= 14; ++n)
        CreateKObject("HumanDeco" + std::to_string(n), nullptr, &TLocationK::mK1DecoUse);
    for (int n = 1; n <= 7; ++n)
        CreateKObject("Deco" + std::to_string(n), nullptr, &TLocationK::mK1DecoUse);

    for (const ItemRecord& record : ItemGroup(kLocationKFigures, 0)) {
        if (!DefinitionPresent(record.definition))
            continue;
        // Creation can yield nothing even when the definition exists, hence the second check
        // before the figure is placed.
        if (const std::shared_ptr<Item> figure = CreateItemFromDef(record.Names())) {
            figure->UpdateHitTest(false, false);
            PlaceItemOnScreen(figure, 0.0f, 0.0f, true);
        }
    }

    // Button n goes to index n - 1; an entry may be null, which the loop below allows for.
    for (int n = 1; n <= kPostumentCount; ++n)
        mK1EssenceButtons[std::size_t(n - 1)] =
            CreateKObject("K1EssenceB" + std::to_string(n), &TLocationK::mK1PostumentClick, nullptr);
    for (const std::shared_ptr<ActiveObject>& button : mK1EssenceButtons)
        if (button)
            button->mSetActive(false);
}

// Makes K2 current before creating anything, because definitions are looked up there, and leaves
// it current on return.
void TLocationK::SetUpK2()
{
    ChangeSubScene(mK2);
    mK2AltarObject = CreateKObject("K2Altar", &TLocationK::mmK2AltarClick, &TLocationK::mK2AltarUse);
    CreateKObject("K2Bridge", nullptr, nullptr);
    CreateKObject("K2Stairs", nullptr, nullptr);
    CreateKObject("K2BigHead", &TLocationK::mK23HeadDecoClick, &TLocationK::mK23BigHeadUse);
    CreateKObject("K2BigHead2", &TLocationK::mK23HeadDecoClick, &TLocationK::mK23BigHeadUse);
    CreateKObject("K2Gate", &TLocationK::mK23GateClick, nullptr);
    // Index 0 is the target of K2 and index 1 that of K3; both use the same two handlers.
    mTargets[0] = CreateKObject("K2Target", &TLocationK::mK23TargetClick, &TLocationK::mK23TargetUse);
    CreateKObject("K2SecretDoor", nullptr, nullptr);
    CreateKObject("K2HeadB", &TLocationK::mK23HeadDecoClick, nullptr);
    CreateKObject("Kidnappers", nullptr, nullptr);
    mK2GotoK1 = CreateKObject("K2GotoK1", &TLocationK::mGotoK1, nullptr);
    mK2ArrowK1 =
        mK2GotoK1 ? CreateChangeLocationPtr("ArrowK1", kLocationKArrowClip, "", mK2GotoK1, true) : nullptr;
}

// Mirrors the K2 part for the other view, with most handlers shared between the two. It leaves K3
// current, which SetUp then changes back.
void TLocationK::SetUpK3()
{
    ChangeSubScene(mK3);
    mK3Altar = CreateKObject("K3Altar", &TLocationK::mK3AltarClick, &TLocationK::mK3AltarUse);
    CreateKObject("K3Bridge", nullptr, nullptr);
    CreateKObject("K3Stairs", nullptr, nullptr);
    CreateKObject("K3BigHead", &TLocationK::mK23HeadDecoClick, &TLocationK::mK23BigHeadUse);
    CreateKObject("K3BigHead2", &TLocationK::mK23HeadDecoClick, &TLocationK::mK23BigHeadUse);
    CreateKObject("K3Gate", &TLocationK::mK23GateClick, nullptr);
    mTargets[1] = CreateKObject("K3Target", &TLocationK::mK23TargetClick, &TLocationK::mK23TargetUse);
    CreateKObject("K3SecretDoor", nullptr, nullptr);
    CreateKObject("K3HeadB", &TLocationK::mK23HeadDecoClick, nullptr);
    // The same name as in K2, but resolved against K3's own scene, so this is a separate object.
    CreateKObject("Kidnappers", nullptr, nullptr);
    // The way back is held only locally here, whereas K2 keeps its object and arrow in members.
    if (const std::shared_ptr<ActiveObject> back = CreateKObject("K3GotoK1", &TLocationK::mGotoK1, nullptr))
        CreateChangeLocationPtr("ArrowK1", kLocationKArrowClip, "", back, true);
    // "M1" is also the name of the gate's pointer in K1; this one is created while K3 is current
    // and is owned by the altar.
    mK3MinigamePointer = mK3Altar ? CreateMinigamePointer("M1", mK3Altar, false) : nullptr;
}
