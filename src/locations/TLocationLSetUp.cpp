// Location L's set-up: the texts and the scene, the shared screen parts, the
// machete, the eight objects with their handlers, the hint table, the
// notebook, the rat, the music and the state requests. An object whose
// definition the scene lacks is logged and left out: nothing is bound to it,
// its stored slot stays empty and the steps that use it skip it.
#include "locations/TLocationL.h"

#include "common/Log.h"
#include "clips/Scene.h"
#include "game/MenuInterface.h"
#include "game/TakeUseHints.h"
#include "objects/Item.h"
#include "objects/ItemsUseAnimations.h"

const LocationBase::ItemRecord TLocationL::kMachete = {"Machete", "Machete", "MacheteDef"};

namespace {

// One object of L1: made from its definition under "_root", its handlers
// bound, and kept at the index of mL1Objects unless the index is negative.
struct LocationLSetUpRow {
    const char* name;
    const char* definition;
    eUseResult (TLocationL::*use)(ActiveObject&, std::shared_ptr<Item>&);
    void (TLocationL::*click)(ActiveObject&);
    int stored;
};

const LocationLSetUpRow kLocationLSetUpRows[] = {
    {"L1Toolbox", "L1ToolboxDef", &TLocationL::mL1ToolboxUse, &TLocationL::mL1ToolboxClick, -1},
    {"L1Doormat", "L1DoormatDef", &TLocationL::mL1DoormatUse, &TLocationL::mL1DoormatClick, -1},
    {"L1Doormat2", "L1Doormat2Def", &TLocationL::mL1DoormatUse, nullptr, TLocationL::kDoormat2},
    {"L1Chest", "L1ChestDef", &TLocationL::mL1ChestUse, &TLocationL::mL1ChestClick, TLocationL::kChest},
    {"L1Figures", "L1FiguresDef", &TLocationL::mL1FiguresUse, nullptr, TLocationL::kFigures},
    {"L1Doors2", "L1Doors2Def", &TLocationL::mL1Doors2Use, &TLocationL::mL1Doors2Click, TLocationL::kDoors2},
    {"L1Fence", "L1FenceDef", &TLocationL::mL1FenceUse, nullptr, TLocationL::kFence},
    {"L1Doors", "L1DoorsDef", &TLocationL::mL1DoorsUse, &TLocationL::mL1DoorsClick, -1},
};

// The objects that wait for the story, in the order they are switched off.
constexpr int kLocationLSetUpInactive[] = {TLocationL::kChest, TLocationL::kFence, TLocationL::kDoormat2,
                                           TLocationL::kFigures, TLocationL::kDoors2};

// L has no start items: the table is its end record alone.
const LocationBase::ItemRecord kLocationLStartItems[] = {{nullptr, nullptr, nullptr}};

} // namespace

void TLocationL::SetUp()
{
    Reset();
    LoadTexts(kTextsFile);
    LoadSubScene(mL1, kSceneFile);
    mbFlags.fill(false);
    miChestLevelsSolved = 0;
    SetCurrentSubGame(&mL1);

    std::shared_ptr<Item> machete;
    GiveItem(kMachete.Names(), machete);
    if (machete)
        machete->SetUseAnimation(&ItemsUseAnimations::mMacheteAnim);
    GoToSubGame(&mL1);

    CreateLocationLObjects();
    for (const int index : kLocationLSetUpInactive)
        if (const std::shared_ptr<ActiveObject>& object = mL1Objects[std::size_t(index)])
            object->mSetActive(false);

    for (const ItemRecord& record : ItemGroup(kLocationLStartItems, 0))
        if (const std::shared_ptr<Item> item = CreateItemFromDef(record.Names())) {
            item->mSetActive(false);
            PlaceItemOnScreen(item, 0.0f, 0.0f, true);
        }

    ShowMajorHint(true);
    if (mMenu)
        mMenu->ResetHint();
    GoToSubGame(&mL1);

    AddHintTable();
    DiscoverInNotebook(kNotebookLetter);
    mL1RatAnim();
    SelectPlayList();
    SetStatisticsCounts(0, 0);
    RequestLoadState();
    RequestSaveState();
}

void TLocationL::CreateLocationLObjects()
{
    const Scene* scene = mL1.mScene.get();
    for (const LocationLSetUpRow& row : kLocationLSetUpRows) {
        if (scene == nullptr || scene->FindVariable(row.definition) == nullptr) {
            Lume::LogFormat("TLocationL: the scene has no definition '%s' - '%s' left out\n", row.definition,
                            row.name);
            continue;
        }
        std::shared_ptr<ActiveObject> object = CreateActiveObjectFromDef("_root", row.name, row.definition);
        if (row.use != nullptr)
            SetUseHandler(object, Lume::BindMember(row.use, this));
        if (row.click != nullptr)
            SetClickHandler(object, Lume::BindMember(row.click, this));
        if (row.stored >= 0)
            mL1Objects[std::size_t(row.stored)] = std::move(object);
    }
}

void TLocationL::AddHintTable()
{
    AddClickHint(10, &mL1, "L1Toolbox", 1);
    AddClickHint(20, &mL1, "L1Doormat", 1);
    AddPickHint(30, &mL1, "Key", 1);
    AddUseHint(40, &mL1, "Key", "L1Doors", 1);
    AddUseHint(50, &mL1, "Pincers", "L1Fence", 1, MakeRequiredHint(40));
    mL1Hints[0] = AddClickHint(kChestHintId, &mL1, "L1Chest", kOpenHintCount, MakeRequiredHint(50));
    mL1Hints[1] = AddClickHint(kInnerDoorHintId, &mL1, "L1Doors2", kOpenHintCount, MakeRequiredHint(50));
    AddUseHint(80, &mL1, "DoorHandle", "L1Doors2", kOpenHintCount);
}
