#include "locations/TLocationE.h"

#include "app/LumeAppBase.h"
#include "app/common/Log.h"
#include "app/common/MersenneTwister.h"
#include "app/common/RuntimeRand.h"
#include "clips/ClipBase.h"
#include "clips/Scene.h"
#include "clips/cutscene/Cutscene.h"
#include "game/ChangeLocationPtr.h"
#include "game/GameHost.h"
#include "game/MenuInterface.h"
#include "game/MinigamePointer.h"
#include "minigames/HiddenMatching.h"
#include "minigames/SlidersMinigame.h"
#include "minigames/TwoMatching.h"
#include "objects/HiddenObjectsList.h"
#include "objects/Inventory.h"
#include "objects/Item.h"
#include "objects/ItemContainer.h"
#include "objects/ItemSlot.h"
#include "objects/ItemsUseAnimations.h"
#include "objects/NotebookInfo.h"
#include "objects/ObjectsContainer.h"
#include "resources/ResourceManager.h"
#include "scene/Command.h"
#include "scene/Fader.h"

#include <exception>
#include <limits>

LUME_SAVED_SCREEN(TLocationE)
LUME_LOCATION_FIELDS_IMPL(TLocationE)

LUME_REGISTER_HANDLER(TLocationE, mGotoE1)
LUME_REGISTER_HANDLER(TLocationE, mGotoE2)
LUME_REGISTER_HANDLER(TLocationE, mGotoE3)
LUME_REGISTER_HANDLER(TLocationE, mGotoE4)
LUME_REGISTER_HANDLER(TLocationE, mGotoE5)
LUME_REGISTER_HANDLER(TLocationE, mE1StonesClick)
LUME_REGISTER_HANDLER(TLocationE, mE1ButtonClick)
LUME_REGISTER_HANDLER(TLocationE, mE1EndGateClick)
LUME_REGISTER_HANDLER(TLocationE, mE1FootprintsClick)
LUME_REGISTER_HANDLER(TLocationE, mE1ClickGate1)
LUME_REGISTER_HANDLER(TLocationE, mE1ClickGate3)
LUME_REGISTER_HANDLER(TLocationE, mE1WinSliders)
LUME_REGISTER_HANDLER(TLocationE, mE1TableUse)
LUME_REGISTER_HANDLER(TLocationE, mE1ButtonUse)
LUME_REGISTER_HANDLER(TLocationE, mE1StonesUse)
LUME_REGISTER_HANDLER(TLocationE, mE1TreeUse)
LUME_REGISTER_HANDLER(TLocationE, mE1LianasUse)
LUME_REGISTER_HANDLER(TLocationE, mE1GatesTest)
LUME_REGISTER_HANDLER(TLocationE, mE1BranchUse)
LUME_REGISTER_HANDLER(TLocationE, mE1RootUse)
LUME_REGISTER_HANDLER(TLocationE, mE1ButSlotFun)
LUME_REGISTER_HANDLER(TLocationE, mE1DepressButton)
LUME_REGISTER_HANDLER(TLocationE, mE1FadeTableSigns)
LUME_REGISTER_HANDLER(TLocationE, mSetButtonPressed)
LUME_REGISTER_HANDLER(TLocationE, mE1FadeWallSigns)
LUME_REGISTER_HANDLER(TLocationE, mE1AxeFinal)
LUME_REGISTER_HANDLER(TLocationE, mE2RockHit)
LUME_REGISTER_HANDLER(TLocationE, mE2RockHitLast)
LUME_REGISTER_HANDLER(TLocationE, mE2RimClick)
LUME_REGISTER_HANDLER(TLocationE, mE3CabinetClick)
LUME_REGISTER_HANDLER(TLocationE, mE2RootUse)
LUME_REGISTER_HANDLER(TLocationE, mE2StreamUse)
LUME_REGISTER_HANDLER(TLocationE, mE2Balance1Use)
LUME_REGISTER_HANDLER(TLocationE, mE2TreeUse)
LUME_REGISTER_HANDLER(TLocationE, mE3CabinetUse)
LUME_REGISTER_HANDLER(TLocationE, mE3Statute1Use)
LUME_REGISTER_HANDLER(TLocationE, mE3Statute2Use)
LUME_REGISTER_HANDLER(TLocationE, mE3PedestalUse)
LUME_REGISTER_HANDLER(TLocationE, mE3EnableFigure)
LUME_REGISTER_HANDLER(TLocationE, mE4Shelf1Use)
LUME_REGISTER_HANDLER(TLocationE, mE4Shelf2Use)
LUME_REGISTER_HANDLER(TLocationE, mE4OpenPostument)
LUME_REGISTER_HANDLER(TLocationE, mE5Win)
LUME_REGISTER_HANDLER(TLocationE, mE4SpawnAxe)

LUME_REGISTER_LOCATION(TLocationE)

const LocationBase::ItemRecord TLocationE::kE1StartItems[3] = {
    {"Statute", "Statute", "StatuteDef"}, {"Scale", "Scale", "ScaleDef"}, {nullptr, nullptr, nullptr}};
const LocationBase::ItemRecord TLocationE::kMachete = {"Machete", "Machete", "MacheteDef"};
const LocationBase::ItemRecord TLocationE::kRock = {"Rock", "Rock", "RockDef"};
const LocationBase::ItemRecord TLocationE::kBetterRock = {"BetterRock", "Rock", "BetterRockDef"};
const LocationBase::ItemRecord TLocationE::kRootStick = {"RootStick", "RootStick", "RootStickDef"};
const LocationBase::ItemRecord TLocationE::kAxe = {"Axe", "Axe", "AxeDef"};

namespace {

using LocationERow = LocationBase::ObjectRecord<TLocationE>;

// E1's active objects before the button, then those after it, in creation order.
const LocationERow kLocationEFirstObjects[] = {
    {"_root", "E1Tree1", "E1Tree1Def", nullptr, &TLocationE::mE1TreeUse, nullptr},
    {"_root", "E1Tree2", "E1Tree2Def", nullptr, &TLocationE::mE1TreeUse, nullptr},
    {"_root", "E1Tree3", "E1Tree3Def", nullptr, &TLocationE::mE1TreeUse, nullptr},
    {"_root", "E1Table", "E1TableDef", nullptr, &TLocationE::mE1TableUse, &TLocationE::mE1Table},
};

const LocationERow kLocationELastObjects[] = {
    {"_root", "E1Lianas", "E1LianasDef", nullptr, &TLocationE::mE1LianasUse, &TLocationE::mE1Lianas},
    {"_root", "E1GotoE2", "E1GotoE2Def", &TLocationE::mGotoE2, nullptr, nullptr},
    {"_root", "E1Root", "E1RootDef", nullptr, &TLocationE::mE1RootUse, nullptr},
    {"_root", "E1Stones", "E1StonesDef", &TLocationE::mE1StonesClick, &TLocationE::mE1StonesUse, nullptr},
    {"_root", "E1Fruits", "E1FruitsDef", nullptr, nullptr, nullptr},
    {"_root", "E1Rock01", "E1Rock01Def", nullptr, nullptr, nullptr},
    {"_root", "E1Rock02", "E1Rock02Def", nullptr, nullptr, nullptr},
    {"_root", "E1Footprints", "E1FootprintsDef", &TLocationE::mE1FootprintsClick, nullptr,
     &TLocationE::mE1Footprints},
    {"_root", "E1Branch", "E1BranchDef", nullptr, &TLocationE::mE1BranchUse, nullptr},
};

constexpr const char* kLocationETreeSounds[] = {"SND_COMMON_TREES_01", "SND_COMMON_TREES_02",
                                                "SND_COMMON_TREES_03"};
constexpr const char* kLocationEAnimalSounds[] = {"SND_COMMON_ANIMAL_01", "SND_COMMON_ANIMAL_02",
                                                  "SND_COMMON_ANIMAL_03", "SND_COMMON_BIRD_01",
                                                  "SND_COMMON_BIRD_02",   "SND_COMMON_BIRD_03"};
// The context texts of the gates once open, gate 1 to 3.
constexpr const char* kLocationEGateContexts[] = {"E1_GOTOE3_CONTEXT", "E1_GOTOF_CONTEXT",
                                                  "E1_GOTOE4_CONTEXT"};

// The first pass of each sound loop after program start plays nothing.
bool gLocationETreesFirstPass = true;
bool gLocationEAnimalsFirstPass = true;

bool LocationEIsNamed(const std::shared_ptr<Item>& item, const char* name)
{
    return item && item->GetName() == name;
}

// A fully bound call run by a minigame's finish callback, whatever the
// minigame passes: the gate index is what counts.
template <class Call> struct LocationEIgnoreArguments {
    Call call;
    template <class... Arguments> void operator()(Arguments&&...) const { call(); }
};

template <class Call> LocationEIgnoreArguments<Call> LocationEIgnoringArguments(Call call)
{
    return {std::move(call)};
}

} // namespace

// --- Construction -------------------------------------------------------------------

TLocationE::TLocationE(Lume::LumeAppBase* app) : LocationBase(app)
{
    BuildFrame({&mE1, &mE2, &mE3, &mE4, &mE5},
               {"MacroEGame", "SlidersGame", "TwoMatchingMinigame", "HiddenMatchingElements"});
    mMacroGroup = mGroups[0].second;
    mSlidersGroup = mGroups[1].second;
    mTwoMatchingGroup = mGroups[2].second;
    mHiddenMatchingGroup = mGroups[3].second;
    if (Lume::LumeAppBase* owner = AppOrGlobal(); owner != nullptr && owner->mpResourceManager)
        SetFont(owner->mpResourceManager->GetFont("FONT_DEFAULT"));
    for (sSubGame* sub : mSubScenes)
        if (!sub->mScene)
            sub->mScene = Scene::Create();
    SetCurrentSubGame(&mE1);
    mAxeHintShown = false;
}

TLocationE::TLocationE() : LocationBase()
{
    SetSubGames(&mE1, &mE2, &mE3, &mE4, &mE5);
    for (sSubGame* sub : mSubScenes)
        sub->mScene = Scene::Create();
    SetCurrentSubGame(&mE1);
}

TLocationE::~TLocationE()
{
    mInventory.reset();
    mHeldItem.reset();
    for (sSubGame* sub : mSubScenes) {
        sub->Reset();
        if (sub->mScene)
            sub->mScene->Clear();
    }
}

void TLocationE::AddedToManager(Lume::WidgetManager* manager)
{
    TakeUseGamesBase::AddedToManager(manager);
    OnArrival();
    bool queued = false;
    for (Lume::ResourceGroupRef* group :
         {&mSlidersGroup, &mTwoMatchingGroup, &mHiddenMatchingGroup, &mMacroGroup})
        queued = group->QueueLoad() || queued;
    if (queued)
        Lume::StartGroupLoading();
}

void TLocationE::Reset()
{
    mE1ButtonSlot.reset();
    for (std::shared_ptr<ActiveObject>& gate : mE1Gates)
        gate.reset();
    mE1Lianas.reset();
    mE1Table.reset();
    mE1Footprints.reset();
    mE3Pedestal.reset();
    for (std::shared_ptr<ActiveObject>& shelf : mE4Shelves)
        shelf.reset();
    mE4HiddenItems.clear();
    for (std::shared_ptr<MinigamePointer>& pointer : mMinigamePointers)
        pointer.reset();
    for (std::shared_ptr<ChangeLocationPtr>* arrow : {&mArrowE2, &mArrowE5, &mArrowG1, &mArrowG2, &mArrowG3})
        arrow->reset();
    for (std::shared_ptr<ChangeLocationPtr>& arrow : mBackArrows)
        arrow.reset();
    mFigure.reset();
    if (mCurrentSubGame != nullptr)
        mCurrentSubGame->mItemSlots.clear();
    const std::shared_ptr<TakeUseGamesBase> self = GetSharedThis();
    mHOListE5 = HiddenObjectsList::Create(self, "E5HO");
    mHOListE4 = HiddenObjectsList::Create(self, "E4HO");
    for (const std::shared_ptr<HiddenObjectsList>& list : {mHOListE5, mHOListE4})
        if (list)
            list->mFoundColor = Lume::Color(192, 192, 255, 255);
    for (std::shared_ptr<TakeUseGamesBase>& minigame : mGateMinigames)
        minigame.reset();
    LocationBase::Reset();
    for (sSubGame* sub : mSubScenes) {
        sub->Reset();
        if (!sub->mScene)
            sub->mScene = Scene::Create();
        sub->mScene->SetOwner(this);
    }
    SetCurrentSubGame(&mE1);
}

void TLocationE::ClearPuzzleState()
{
    for (bool* flag : {&mTableCovered, &mButtonPressed, &mTableSignsLit, &mScaleOnBalance, &mRockOnBalance,
                       &mE2RootCut, &mStatue1Hand, &mStatue2Hat, &mStatue2Fruits, &mStatue1Bowl, &mE5Done,
                       &mE4SearchActive, &mFootprintsFound, &mGateMinigameOpened})
        *flag = false;
    mGateOpen.fill(false);
    mNewSubScene.fill(false);
    mTableOpenings = 0;
    mHammerBlowsLeft = 0;
    mAxeBlows = 0;
}

void TLocationE::mSetButtonPressed(bool pressed)
{
    mButtonPressed = pressed;
}

// --- Set-up ---------------------------------------------------------------------------

void TLocationE::SetUp()
{
    Reset();
    SelectPlayList();
    SetStatisticsCounts(2, 1);
    LoadTexts(kTextsE1File);
    LoadSubScene(mE1, kSceneE1File);
    ClearPuzzleState();
    mTableCovered = true;
    mHammerBlowsLeft = 5;
    SetUpE1();
    mNewSubScene.fill(true);
    // The later sub-scenes' set-up leaves E5 current, so that the switch to E1
    // below is a real entry; with E1 still current it is marked entered here.
    mNewSubScene[kE1] = false;
    ShowMajorHint(true);
    if (mMenu)
        mMenu->ResetHint();
    GoToSubScene(mE1);
    for (std::size_t index = 0; index < mMajorHintScenes.size(); ++index) {
        mMajorHintScenes[index] = Scene::Create();
        mMajorHintScenes[index]->SetOwner(this);
        mMajorHintScenes[index]->Load(kMajorHintFiles[index]);
    }
    DiscoverInNotebook("E1");
    PlayAnimalsSound();
    PlayTreesSound();
    AnimateAnimalHeads(4.0f);
    RequestLoadState();
    RequestSaveState();
}

void TLocationE::SetUpE1()
{
    SetCurrentSubGame(&mE1);
    if (!mE1.mObjectsContainer)
        mE1.mObjectsContainer = std::make_shared<ObjectsContainer>();
    std::shared_ptr<Item> machete;
    GiveItem(kMachete.Names(), machete);
    if (machete)
        machete->SetUseAnimation(&ItemsUseAnimations::mMacheteAnim);

    CreateObjects<TLocationE>(this, kLocationEFirstObjects);
    mE1ButtonSlot = CreateItemSlotFromDef(
        "_root", "E1Button", "E1ButtonDef", std::make_unique<ItemTypeCondition>("Rock"),
        std::make_unique<ItemTypeCondition>("Rock"), Lume::BindMember(&TLocationE::mE1ButSlotFun, this));
    if (mE1ButtonSlot)
        mE1ButtonSlot->SetRenderFlags(1);
    static constexpr const char* kGates[kGateCount][2] = {
        {"E1Gate1", "E1Gate1Def"}, {"E1Gate2", "E1Gate2Def"}, {"E1Gate3", "E1Gate3Def"}};
    for (int gate = 0; gate < kGateCount; ++gate) {
        mE1Gates[gate] = CreateActiveObjectFromDef("_root", kGates[gate][0], kGates[gate][1]);
        if (gate != 1)
            SetUseHandler(mE1Gates[gate], Lume::BindMember(&TLocationE::mE1GatesTest, this));
    }
    CreateObjects<TLocationE>(this, kLocationELastObjects);

    const std::shared_ptr<ActiveObject> toE2 = CurrentObjectNamed("E1GotoE2");
    mArrowE2 = CreateChangeLocationPtr("ArrowE2", "Arrow", "", toE2, true);
    mArrowE5 = CreateChangeLocationPtr("ArrowE5", "Arrow", "SND_COMMON_LOCATION_PTR", mE1Lianas, false);
    mArrowG1 = CreateChangeLocationPtr("ArrowG1", "Arrow", "SND_COMMON_LOCATION_PTR", mE1Gates[0], false);
    mArrowG2 = CreateChangeLocationPtr("ArrowG2", "ArrowL", "SND_COMMON_MACRO_PTR", mE1Gates[1], false);
    mArrowG3 = CreateChangeLocationPtr("ArrowG3", "Arrow", "SND_COMMON_LOCATION_PTR", mE1Gates[2], false);
    static constexpr const char* kPointers[kGateCount] = {"M1", "M2", "M3"};
    for (int gate = 0; gate < kGateCount; ++gate)
        mMinigamePointers[gate] = CreateMinigamePointer(kPointers[gate], mE1Gates[gate], false);

    if (mE1ButtonSlot) {
        mE1ButtonSlot->mOnClick = Lume::BindMember(&TLocationE::mE1ButtonClick, this);
        mE1ButtonSlot->mOnUse = Lume::BindMember(&TLocationE::mE1ButtonUse, this);
        mE1ButtonSlot->mbSnapItem = true;
    }
    for (const ItemRecord& record : ItemGroup(kE1StartItems, 0))
        if (const std::shared_ptr<Item> item = CreateItemFromDef(record.Names()))
            PlaceItemOnScreen(item, 0.0f, 0.0f, true);
}

// --- Small helpers ------------------------------------------------------------------------

std::wstring TLocationE::SceneText(const char* name) const
{
    return mE1.mScene ? mE1.mScene->GetWString(name, std::wstring()) : std::wstring();
}

std::wstring TLocationE::LocalizedText(const char* id) const
{
    const Lume::LumeAppBase* app = AppOrGlobal();
    return app != nullptr ? app->GetString(id) : std::wstring();
}

void TLocationE::ShowE1Clip(const std::string& path, bool visible)
{
    SetVisibleIn(path, mE1.mScene.get(), visible);
}

void TLocationE::FadeE1Clip(const std::string& path)
{
    SceneControlHelper::FadeIn(path, mE1.mScene.get(), 0.0f, false);
}

void TLocationE::RestartE1Fader(const std::string& path, bool rising)
{
    if (!mE1.mScene)
        return;
    const std::shared_ptr<ClipBase> clip = mE1.mScene->FindObject(path);
    const auto fader = clip ? std::dynamic_pointer_cast<Lume::TFaderInf>(clip->GetContent()) : nullptr;
    if (!fader)
        return;
    fader->SetRising(rising);
    fader->Restart();
}

eUseResult TLocationE::WarnFor(const std::shared_ptr<Item>& item,
                               std::initializer_list<std::pair<const char*, const char*>> warnings)
{
    for (const auto& [name, text] : warnings)
        if (WarnIfItemIs(item, name, text, false))
            return eUseWarning;
    return eUseNotTaken;
}

std::shared_ptr<ActiveObject> TLocationE::CurrentObjectNamed(const std::string& name) const
{
    if (mCurrentSubGame == nullptr)
        return nullptr;
    for (const std::shared_ptr<ActiveObject>& object : mCurrentSubGame->mObjects)
        if (object && object->GetName() == name)
            return object;
    return nullptr;
}

void TLocationE::ChangeBarToInventory()
{
    if (mInventory)
        mInventory->mSetActive(false);
    // The bar holds its callback past this location's end: it must not keep the inventory alive.
    if (mMenu && mInventory)
        mMenu->ChangeMode(0, [inventory = std::weak_ptr<Inventory>(mInventory)] {
            if (const std::shared_ptr<Inventory> live = inventory.lock())
                live->mSetActive(true);
        });
}

// --- The sub-scene switch --------------------------------------------------------------

void TLocationE::GoToSubScene(sSubGame& target)
{
    sSubGame* const current = GetCurrentSubGame();
    if (current == &target)
        return;
    if ((current == &mE5 && !mE5Done) || (current == &mE4 && mE4SearchActive))
        ChangeBarToInventory();
    std::shared_ptr<HiddenObjectsList> search;
    if (&target == &mE5 && !mE5Done)
        search = mHOListE5;
    else if (&target == &mE4 && mE4SearchActive)
        search = mHOListE4;
    if (search) {
        ReturnHeldItem();
        if (mInventory)
            mInventory->mSetActive(false);
        search->mSetActive(false);
        if (mMenu)
            mMenu->ChangeMode(1, [list = std::weak_ptr<HiddenObjectsList>(search)] {
                if (const std::shared_ptr<HiddenObjectsList> live = list.lock())
                    live->mSetActive(true);
            });
    }
    GoToSubGame(&target);
    for (std::size_t index = 0; index < mSubScenes.size(); ++index)
        if (GetCurrentSubGame() == mSubScenes[index])
            mNewSubScene[index] = false;
    if (GetCurrentSubGame() == &mE2 && mBackArrows[0])
        PlaySound(kWaterSound, 0, 0.5, true, std::numeric_limits<float>::max(), false);
    else
        StopSound(kWaterSound, true);
}

// --- Ambience ------------------------------------------------------------------------------

void TLocationE::ResetAmbientFirstPasses()
{
    gLocationETreesFirstPass = true;
    gLocationEAnimalsFirstPass = true;
}

void TLocationE::AnimateAnimalHeads(float delay)
{
    const sSubGame* current = GetCurrentSubGame();
    if (current != &mE1 && current != &mE2)
        delay = 5.0f;
    if (delay > 0.0f) {
        QueueDelayedCall(Lume::BindMember(&TLocationE::AnimateAnimalHeads, this, 0.0f), delay);
        return;
    }
    Scene* scene = GetCurrentScene();
    int count = 0;
    float shift[2] = {0.0f, 0.0f};
    float moveTime = 0.5f;
    float stayTime = 0.5f;
    if (scene != nullptr) {
        static constexpr float kNoShift[2] = {0.0f, 0.0f};
        scene->GetVarInt("AnimalHeadsCount", count, 0);
        scene->GetVarPoint("AnimalHeadsShift", shift, kNoShift);
        scene->GetVarFloat("AnimalHeadsMoveTime", moveTime, 0.5f);
        scene->GetVarFloat("AnimalHeadsStayTime", stayTime, 0.5f);
    }
    // A move time of 0 or less would divide by zero: no head moves then.
    if (count > 0 && scene != nullptr && moveTime > 0.0f) {
        const int head = Lume::RuntimeRand() % count + 1;
        const std::string path = "_root.AnimalHead" + std::to_string(head);
        if (const std::shared_ptr<Lume::TTransform> transform = scene->FindTransform(path)) {
            const float vx = shift[0] / moveTime;
            const float vy = shift[1] / moveTime;
            MoveTransform(transform, vx, vy, moveTime, 0.0f, true);
            MoveTransform(transform, -vx, -vy, moveTime, moveTime + stayTime, true);
        }
    }
    AnimateAnimalHeads(Lume::RandomFloat(5.0f) + 2.0f * std::max(moveTime, 0.0f) + stayTime + 5.0f);
}

void TLocationE::PlayAmbientSound(bool& firstPass, const char* const* sounds, std::uint32_t count)
{
    const sSubGame* current = GetCurrentSubGame();
    if (current != &mE1 && current != &mE2 && current != &mE5)
        return;
    if (firstPass) {
        firstPass = false;
        return;
    }
    // The volume is drawn before the sound is chosen.
    const double volume = double(Lume::RuntimeRand() % 3 + 4) / 10.0;
    PlaySound(sounds[Lume::RandomNext() % count], 0, volume, false, 0.0f, false);
}

void TLocationE::QueueSoundLoop(void (TLocationE::*loop)())
{
    AddCommand(Lume::BindMember(loop, this), 0.0f, float(3 + Lume::RandomNext() % 10));
}

void TLocationE::PlayTreesSound()
{
    PlayAmbientSound(gLocationETreesFirstPass, kLocationETreeSounds, 3);
    QueueSoundLoop(&TLocationE::PlayTreesSound);
}

void TLocationE::PlayAnimalsSound()
{
    PlayAmbientSound(gLocationEAnimalsFirstPass, kLocationEAnimalSounds, 6);
    QueueSoundLoop(&TLocationE::PlayAnimalsSound);
}

// --- Hooks ----------------------------------------------------------------------------------

void TLocationE::OnMessageClosed()
{
    if (GetCurrentSubGame() == &mE5 && !mE5Done && mHOListE5 && !mHOListE5->IsRunning() &&
        !mHOListE5->IsFinished())
        mHOListE5->Start();
}

void TLocationE::OnStateLoaded()
{
    // The back arrow's button of E4 stays: taking it away after a load would
    // leave a player who saved in E4 without a way out.
    OpenMajorHint(false);
}

void TLocationE::OnItemUsed()
{
    LocationBase::OnItemUsed();
    if (!mHeldItem)
        return;
    const sSubGame* current = GetCurrentSubGame();
    if (current == &mE2 && mHeldItem->GetName() == kBetterRock.name) {
        SetVisibleIn("_root.Balance4", mE2.mScene.get(), false);
        SetVisibleIn("_root.Rope4", mE2.mScene.get(), false);
        SetVisibleIn("_root.Balance2", mE2.mScene.get(), true);
    } else if (current == &mE5) {
        if (mHOListE5)
            mHOListE5->CollectItem(mHeldItem);
    } else if (current == &mE4) {
        if (mHeldItem->GetName() == kAxe.name && !mAxeHintShown) {
            SetVisibleIn("_root.AxeGlow", mE4.mScene.get(), false);
            SetMajorHintScene(mMajorHintScenes[1]);
            mAxeHintShown = true;
        }
        if (mHOListE4 && mHeldItem)
            mHOListE4->CollectItem(mHeldItem);
    }
}

// --- Navigation -------------------------------------------------------------------------------

void TLocationE::mGotoE1(ActiveObject&)
{
    GoToSubScene(mE1);
}

void TLocationE::mGotoE2(ActiveObject&)
{
    DiscoverInNotebook("E2");
    GoToSubScene(mE2);
}

void TLocationE::mGotoE3(ActiveObject&)
{
    EnterE3();
}

void TLocationE::mGotoE4(ActiveObject&)
{
    EnterE4();
}

void TLocationE::mGotoE5(ActiveObject&)
{
    DiscoverInNotebook("E5");
    GoToSubScene(mE5);
}

void TLocationE::EnterE3()
{
    DiscoverInNotebook("E3");
    GoToSubScene(mE3);
}

void TLocationE::EnterE4()
{
    DiscoverInNotebook("E4");
    GoToSubScene(mE4);
}

// --- Warnings only ------------------------------------------------------------------------------

eUseResult TLocationE::mE1TreeUse(ActiveObject&, std::shared_ptr<Item>& item)
{
    return WarnFor(
        item,
        {{"Hammer", "HammerTreeWarning"}, {"Axe", "AxeTreeWarning"}, {"Machete", "MacheteTreeWarning"}});
}

eUseResult TLocationE::mE1LianasUse(ActiveObject&, std::shared_ptr<Item>& item)
{
    return WarnFor(item, {{"Machete", "MacheteLianasWarning"}});
}

eUseResult TLocationE::mE1StonesUse(ActiveObject&, std::shared_ptr<Item>& item)
{
    return WarnFor(item, {{"Hammer", "HammerStonesWarning"}});
}

eUseResult TLocationE::mE1GatesTest(ActiveObject&, std::shared_ptr<Item>& item)
{
    return WarnFor(item, {{"Machete", "MacheteGatesWarning"}, {"Hammer", "HammerGatesWarning"}});
}

// --- Stones and footprints ------------------------------------------------------------------------

void TLocationE::mE1StonesClick(ActiveObject& object)
{
    object.mOnClick = nullptr;
    const Lume::LumeVector2 at = object.GetPosition();
    CreateAndPlaceItem(kRock.Names(), int(at.x), int(at.y), true);
    ShowE1Clip("_root.StoneImage", false);
    ShowE1Clip("_root.StonePickImg", false);
    object.SetMessageText(SceneText("StonesHint1"));
}

void TLocationE::mE1FootprintsClick(ActiveObject& object)
{
    RevealFootprints(object, true);
}

void TLocationE::RevealFootprints(ActiveObject& object, bool award)
{
    mFootprintsFound = true;
    object.mOnClick = nullptr;
    const Lume::LumeVector2 at = object.GetPosition();
    RevealTrace(at.x, at.y, "E1", "E1_FootprintsHint", LocalizedText("E1_S_NOTE_TRACE"),
                SceneText("FootprintsHint"), kMessageFade, !award);
}

// --- The table and the stone button ------------------------------------------------------------

eUseResult TLocationE::mE1TableUse(ActiveObject&, std::shared_ptr<Item>& item)
{
    if (!LocationEIsNamed(item, "Machete") || !mTableCovered)
        return eUseNotTaken;
    FadeE1Clip("_root.TableLianas");
    ShowMessage(SceneText("LianasCutHint"), kMessageFade);
    mTableCovered = false;
    if (mE1ButtonSlot)
        mE1ButtonSlot->SetMessageText(std::wstring());
    PlaySound("SND_COMMON_LIANAS_CUT", 0, 1.0, false, 0.0f, false);
    return eUseUsed;
}

eUseResult TLocationE::mE1ButtonUse(ActiveObject& object, std::shared_ptr<Item>& item)
{
    auto* slot = dynamic_cast<ItemSlot*>(&object);
    if (slot == nullptr)
        return eUseWarning;
    if (mTableCovered) {
        if (item && item->msType == "Rock") {
            ShowMessage(SceneText("ButtonWarning1"), kMessageFade);
            return eUseWarning;
        }
        if (LocationEIsNamed(item, "Machete"))
            return mE1Table ? mE1TableUse(*mE1Table, item) : eUseNotTaken;
    }
    if (slot->mHeldItem)
        return eUseWarning;
    if (!mTableCovered && WarnIfItemIs(item, "Hammer", "HammerButtonWarning", false))
        return eUseWarning;
    return WarnFor(item, {{"Statute", "StatuteButtonWarning"},
                          {"Hat", "StatuteButtonWarning"},
                          {"Scale", "ScaleButtonWarning"},
                          {"Fruits", "FruitsButtonWarning"}});
}

void TLocationE::mE1ButtonClick(ActiveObject& object)
{
    const auto* slot = dynamic_cast<ItemSlot*>(&object);
    if (slot == nullptr || mTableCovered || slot->mHeldItem)
        return;
    PressButton(kClickPressSeconds, true, false, false);
    ShowMessageLater(SceneText("ButtonHint2"), kClickPressSeconds);
}

void TLocationE::mE1ButSlotFun(ItemSlot&, std::shared_ptr<Item>& item, bool put)
{
    PlaySound(kRockSound, 0, 1.0, false, 0.0f, false);
    if (LocationEIsNamed(item, kBetterRock.name)) {
        if (put && !mButtonPressed)
            ActivateTable();
        return;
    }
    if (mButtonPressed && !put) {
        mE1DepressButton(kRockPressSeconds);
    } else if (!mButtonPressed && put) {
        PressButton(kRockPressSeconds, false, true, true);
        ShowMessageLater(SceneText("ButtonHint3"), kRockPressSeconds);
    }
}

void TLocationE::PressButton(float time, bool raiseAfter, bool unlockAfter, bool signsOffAfter)
{
    if (mButtonPressed || GetCurrentSubGame() != &mE1)
        return;
    if (mE1ButtonSlot)
        mE1ButtonSlot->mLockSlot(true);
    mButtonPressed = true;
    if (mE1.mScene) {
        const std::shared_ptr<Lume::TTransform> button = mE1.mScene->FindTransform("_root.Button");
        const std::shared_ptr<Lume::TTransform> slotClip = mE1.mScene->FindTransform("_root.E1Button");
        if (button && slotClip) {
            MoveTransform(button, 0.0f, kButtonSpeed, time, 0.0f, true);
            MoveTransform(slotClip, 0.0f, kButtonSpeed, time, 0.0f, true);
        }
    }
    mE1FadeTableSigns(true);
    if (signsOffAfter)
        AddCommand(Lume::BindMember(&TLocationE::mE1FadeTableSigns, this, false), 0.0f, time);
    if (raiseAfter)
        AddCommand(Lume::BindMember(&TLocationE::mE1DepressButton, this, time), 0.0f, time);
    if (unlockAfter && mE1ButtonSlot)
        AddCommand(Lume::BindMember(&ItemSlot::mLockSlot, mE1ButtonSlot, false), 0.0f, time);
    PlaySound(kStoneMoveSound, 0, 1.0, true, time, false);
}

void TLocationE::mE1DepressButton(float time)
{
    if (!mButtonPressed)
        return;
    if (mE1ButtonSlot)
        mE1ButtonSlot->mLockSlot(true);
    if (mE1.mScene) {
        const std::shared_ptr<Lume::TTransform> button = mE1.mScene->FindTransform("_root.Button");
        const std::shared_ptr<Lume::TTransform> slotClip = mE1.mScene->FindTransform("_root.E1Button");
        if (button) {
            MoveTransform(button, 0.0f, -kButtonSpeed, time, 0.0f, true);
            MoveTransform(slotClip, 0.0f, -kButtonSpeed, time, 0.0f, true);
        }
    }
    mE1FadeTableSigns(false);
    AddCommand(Lume::BindMember(&TLocationE::mSetButtonPressed, this, false), 0.0f, time);
    if (mE1ButtonSlot)
        AddCommand(Lume::BindMember(&ItemSlot::mLockSlot, mE1ButtonSlot, false), 0.0f, time);
    PlaySound(kGateMoveSound, 0, 1.0, true, time, false);
}

void TLocationE::mE1FadeTableSigns(bool lit)
{
    if (lit == mTableSignsLit)
        return;
    mTableSignsLit = lit;
    for (int sign = 1; sign <= 3; ++sign)
        RestartE1Fader("_root.Sign" + std::to_string(sign), lit);
}

void TLocationE::mE1FadeWallSigns()
{
    for (int sign = 1; sign <= 3; ++sign)
        RestartE1Fader("_root.WallSign" + std::to_string(sign), true);
}

void TLocationE::ActivateTable()
{
    PressButton(kClickPressSeconds, false, false, false);
    mE1FadeWallSigns();
    for (int sign = 1; sign <= 3; ++sign) {
        const std::string glow = "_root.Sign" + std::to_string(sign) + "G";
        ShowE1Clip(glow, true);
        FadeE1Clip(glow);
    }
    for (int sign = 1; sign <= 3; ++sign)
        ShowE1Clip("_root.Sign" + std::to_string(sign) + "P", true);
    if (mE1Gates[0]) {
        mE1Gates[0]->mOnUse = nullptr;
        SetClickHandler(mE1Gates[0], Lume::BindMember(&TLocationE::mE1ClickGate1, this));
        mE1Gates[0]->SetMessageText(std::wstring());
    }
    if (mE1Gates[2]) {
        mE1Gates[2]->mOnUse = nullptr;
        SetClickHandler(mE1Gates[2], Lume::BindMember(&TLocationE::mE1ClickGate3, this));
        mE1Gates[2]->SetMessageText(std::wstring());
    }
    for (const char* clip :
         {"_root.M1", "_root.M3", "_root.Gate1Particle", "_root.Gate2Particle", "_root.Gate3Particle"})
        ShowE1Clip(clip, true);
    for (int gate = 1; gate <= kGateCount; ++gate)
        FadeE1Clip("_root.Gate" + std::to_string(gate) + "G.Fader");
    for (int gate : {0, 2})
        if (mMinigamePointers[gate])
            mMinigamePointers[gate]->mMinigamePointerEnable(true);
    SetMajorHintScene(mMajorHintScenes[0]);
    if (mE1Table)
        mE1Table->SetMessageText(LocalizedText("E1_ACTIVATED_TABLE"));
}

void TLocationE::ShowMessageLater(const std::wstring& text, float delay)
{
    if (delay < 0.0f)
        return;
    mLaterMessage = text;
    AddCommand(Lume::BindMember(&TLocationE::ShowLaterMessage, this), 0.0f, delay);
}

void TLocationE::ShowLaterMessage()
{
    ShowMessage(mLaterMessage, kMessageFade);
}

// --- The gates --------------------------------------------------------------------------------

void TLocationE::OpenGateMinigame(int gate)
{
    std::shared_ptr<TakeUseGamesBase>& minigame = mGateMinigames[std::size_t(gate)];
    if (!minigame) {
        Lume::LumeAppBase* app = GetApp();
        const auto won = LocationEIgnoringArguments(Lume::BindMember(&TLocationE::mE1WinSliders, this, gate));
        if (gate == 0) {
            auto pairs = std::make_shared<TwoMatchingMinigame>(app, "Second");
            pairs->SetFinishCallback(won);
            minigame = pairs;
        } else if (gate == 1) {
            auto sliders = std::make_shared<SlidersMinigame>(app, "First");
            sliders->SetFinishCallback(won);
            minigame = sliders;
        } else {
            auto matching = std::make_shared<HiddenMatchingElements>(app);
            matching->SetFinishCallback(won);
            minigame = matching;
        }
        minigame->mWeakSelf = minigame;
        mGateMinigameOpened = true;
    }
    StopSound(kStoneMoveSound, false);
    const float t = FadeIn();
    const std::shared_ptr<TCommand> command = QueueDelayedCall({}, t);
    if (!command)
        return;
    command->AddFinishCallback([this, pushed = std::weak_ptr<TakeUseGamesBase>(minigame)] {
        Lume::LumeAppBase* app = AppOrGlobal();
        if (const std::shared_ptr<TakeUseGamesBase> live = pushed.lock(); live && app != nullptr)
            app->PushScreen(live, false);
    });
}

void TLocationE::mE1ClickGate1(ActiveObject&)
{
    if (mGateOpen[0])
        EnterE3();
    else
        OpenGateMinigame(0);
}

void TLocationE::mE1ClickGate3(ActiveObject&)
{
    if (mGateOpen[2])
        EnterE4();
    else
        OpenGateMinigame(2);
}

void TLocationE::mE1EndGateClick(ActiveObject&)
{
    if (!mGateOpen[1]) {
        OpenGateMinigame(1);
        return;
    }
    if (mFootprintsFound || !mE1Footprints) {
        LeaveLocation();
        return;
    }
    RevealFootprints(*mE1Footprints, false);
    mOnMessageClosed = Lume::BindMember(&TLocationE::LeaveLocation, this);
}

void TLocationE::mE1WinSliders(int gate)
{
    // A saved call carries its gate: anything else is no gate of E1.
    if (gate < 0 || gate >= kGateCount) {
        Lume::LogFormat("TLocationE: no gate %d to open\n", gate);
        return;
    }
    const auto index = std::size_t(gate);
    if (mGateOpen[index])
        return;
    mGateOpen[index] = true;
    const std::string number = std::to_string(gate + 1);
    if (mE1.mScene)
        if (const std::shared_ptr<Lume::TTransform> door = mE1.mScene->FindTransform("_root.Gate" + number))
            MoveTransform(door, 0.0f, kGateRiseSpeed, kGateRiseSeconds, 0.0f, true);
    ShowE1Clip("_root.M" + number, false);
    if (const std::shared_ptr<ActiveObject>& object = mE1Gates[index]) {
        object->mOnMouseEnter = nullptr;
        object->mOnMouseLeave = nullptr;
    }
    if (mMinigamePointers[index])
        mMinigamePointers[index]->mMinigamePointerEnable(false);
    const std::array<std::shared_ptr<ChangeLocationPtr>*, kGateCount> arrows = {&mArrowG1, &mArrowG2,
                                                                                &mArrowG3};
    if (*arrows[index])
        (*arrows[index])->SetEnabled(true);
    if (mE1Gates[index])
        mE1Gates[index]->SetTooltipText(LocalizedText(kLocationEGateContexts[index]));
    PlaySound(kStoneMoveSound, 0, 1.0, true, kGateRiseSeconds, false);
    if (mMenu)
        mMenu->SetMode(2);
    ChangeBarToInventory();
}

// --- Branch, root and axe ------------------------------------------------------------------------

eUseResult TLocationE::mE1BranchUse(ActiveObject& object, std::shared_ptr<Item>& item)
{
    if (!LocationEIsNamed(item, kRootStick.name))
        return WarnFor(item, {{"Hammer", "HammerBranchWarning"},
                              {"Bowl", "BowlBranchWarning"},
                              {"Machete", "MacheteBranchWarning"},
                              {"Statute", "StatuteBranchWarning"}});
    PlaySound("SND_COMMON_BRANCH_FILL", 0, 1.0, false, 0.0f, false);
    item.reset();
    object.mSetActive(false);
    ShowE1Clip("_root.Branch", true);
    if (mE1Lianas) {
        SetClickHandler(mE1Lianas, Lume::BindMember(&TLocationE::mGotoE5, this));
        mE1Lianas->SetMessageText(std::wstring());
        mE1Lianas->SetTooltipText(LocalizedText("E1_GOTOE5_CONTEXT"));
    }
    if (mArrowE5)
        mArrowE5->SetEnabled(true);
    ShowE1Clip("_root.ArrowE5", true);
    return eUseUsed;
}

eUseResult TLocationE::mE1RootUse(ActiveObject& object, std::shared_ptr<Item>& item)
{
    if (!LocationEIsNamed(item, kAxe.name))
        return WarnFor(item, {{"Machete", "MacheteBigRootWarning"}, {"Hammer", "HammerBigRootWarning"}});
    ++mAxeBlows;
    object.mSetActive(false);
    if (mAxeBlows < 3) {
        PlaySoundDelayed(0.5f, "SND_COMMON_ROOT_CUT", 0, 1.0, false);
        // Held by the call, so that a reset of the sub-scene meanwhile leaves nothing dangling.
        if (const std::shared_ptr<ActiveObject> root = CurrentObjectNamed(object.GetName());
            root.get() == &object)
            QueueDelayedCall(
                Lume::BindMember(&BaseObject::mSetActive, std::shared_ptr<BaseObject>(root), true), 0.5f);
        else
            QueueDelayedCall(Lume::BindMember(&BaseObject::mSetActive, &object, true), 0.5f);
        return eUseUsed;
    }
    PlaySoundDelayed(0.5f, "SND_COMMON_ROOT_CUT_LAST", 0, 1.0, false);
    // The axe itself goes, wherever it is by then: emptying the hand instead
    // would destroy whatever the player holds at that moment.
    QueueDelayedCall([this, axe = std::weak_ptr<Item>(item)] { RemoveUsedItem(axe); }, 1.0f);
    SetUseEnabled(false);
    AddCommand(Lume::BindMember(&TLocationE::mE1AxeFinal, this), 0.0f, 1.1f);
    return eUseUsed;
}

void TLocationE::RemoveUsedItem(const std::weak_ptr<Item>& used)
{
    const std::shared_ptr<Item> item = used.lock();
    if (!item)
        return;
    if (mHeldItem == item) {
        mHeldItem.reset();
        return;
    }
    const std::shared_ptr<ItemContainer> container = item->GetContainer();
    if (!container)
        return;
    // The inventory gives nothing while it is off or locked: it is opened for the removal.
    if (container == std::static_pointer_cast<ItemContainer>(mInventory)) {
        const bool wasActive = mInventory->IsActive();
        const bool wasLocked = mInventory->IsLocked();
        mInventory->mSetActive(true);
        mInventory->SetLocked(false);
        const bool removed = mInventory->RemoveItem(item->GetIndex());
        mInventory->mSetActive(wasActive);
        mInventory->SetLocked(wasLocked);
        // Still flying into its place: it is taken once it has landed.
        if (!removed)
            QueueDelayedCall([this, used] { RemoveUsedItem(used); }, 0.1f);
        return;
    }
    container->RemoveItem(item->GetIndex());
}

void TLocationE::mE1AxeFinal()
{
    ShowE1Clip("_root.Root", false);
    SetUseEnabled(true);
    if (mE1Gates[1]) {
        mE1Gates[1]->SetMessageText(std::wstring());
        SetClickHandler(mE1Gates[1], Lume::BindMember(&TLocationE::mE1EndGateClick, this));
    }
    ShowE1Clip("_root.M2", true);
    ShowE1Clip("_root.Gate2Particle", true);
    if (mMinigamePointers[1])
        mMinigamePointers[1]->mMinigamePointerEnable(true);
}

// --- Departure ---------------------------------------------------------------------------------

void TLocationE::LeaveLocation()
{
    if (!TakeDepartureLatch("the departure"))
        return;
    ReportLevelEnd(true);
    PlaySound(kNextLocationSound, 0, 1.0, false, 0.0f, false);
    const float t = FadeIn();
    const std::shared_ptr<TCommand> command = QueueDelayedCall({}, t);
    if (command)
        command->AddFinishCallback(Lume::BindMember(&TLocationE::PlayEndCutscene, this));
}

void TLocationE::PlayEndCutscene()
{
    AddMultiPartNote("CUTSCENE4_TEXT", "E1");
    StopTrackedSounds(true);
    try {
        mCutscene = std::make_shared<Cutscene>(GetApp(), kCutsceneFile);
    } catch (const std::exception& error) {
        // Without the cutscene the way on stays open.
        Lume::LogFormat("TLocationE: the cutscene cannot be shown - %s", error.what());
        GoToLocationF();
        return;
    }
    mCutscene->mWeakSelf = mCutscene;
    mCutscene->SetUseFade(true);
    mCutscene->SetOnFinished(Lume::BindMember(&TLocationE::GoToLocationF, this));
    if (Lume::LumeAppBase* app = AppOrGlobal())
        app->PushScreen(mCutscene, false);
}

void TLocationE::GoToLocationF()
{
    // The level end was reported when the departure began.
    GoToNextLocationAfterCutscene(kNextLocationClass, mCutscene.get(), true, false);
}

// --- E2 to E5: their sub-scenes fill these ---------------------------------------------------------

void TLocationE::mE2RockHit(int) {}
void TLocationE::mE2RockHitLast() {}
void TLocationE::mE2RimClick(ActiveObject&) {}
void TLocationE::mE3CabinetClick(ActiveObject&) {}
eUseResult TLocationE::mE2RootUse(ActiveObject&, std::shared_ptr<Item>&)
{
    return eUseNotTaken;
}
eUseResult TLocationE::mE2StreamUse(ActiveObject&, std::shared_ptr<Item>&)
{
    return eUseNotTaken;
}
eUseResult TLocationE::mE2Balance1Use(ActiveObject&, std::shared_ptr<Item>&)
{
    return eUseNotTaken;
}
eUseResult TLocationE::mE2TreeUse(ActiveObject&, std::shared_ptr<Item>&)
{
    return eUseNotTaken;
}
eUseResult TLocationE::mE3CabinetUse(ActiveObject&, std::shared_ptr<Item>&)
{
    return eUseNotTaken;
}
eUseResult TLocationE::mE3Statute1Use(ActiveObject&, std::shared_ptr<Item>&)
{
    return eUseNotTaken;
}
eUseResult TLocationE::mE3Statute2Use(ActiveObject&, std::shared_ptr<Item>&)
{
    return eUseNotTaken;
}
eUseResult TLocationE::mE3PedestalUse(ActiveObject&, std::shared_ptr<Item>&)
{
    return eUseNotTaken;
}
void TLocationE::mE3EnableFigure() {}
eUseResult TLocationE::mE4Shelf1Use(ActiveObject&, std::shared_ptr<Item>&)
{
    return eUseNotTaken;
}
eUseResult TLocationE::mE4Shelf2Use(ActiveObject&, std::shared_ptr<Item>&)
{
    return eUseNotTaken;
}
void TLocationE::mE4OpenPostument() {}
void TLocationE::mE5Win() {}
void TLocationE::mE4SpawnAxe() {}
