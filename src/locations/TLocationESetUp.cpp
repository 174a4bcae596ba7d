// Location E's objects, items, arrows and pointers in its five sub-scenes, and
// its hint table. An object whose definition the scene lacks comes back empty
// (the factory logs it): nothing is bound to it and the steps that need it
// (an arrow on it, a pointer, a follow flag) are skipped.
#include "locations/TLocationE.h"

#include "common/Log.h"
#include "clips/Scene.h"
#include "game/ChangeLocationPtr.h"
#include "game/MinigamePointer.h"
#include "game/TakeUseHints.h"
#include "objects/Item.h"
#include "objects/ItemSlot.h"
#include "objects/ItemsUseAnimations.h"
#include "objects/ObjectsContainer.h"

#include <string>

// In each table a row gives an item's name, its type and the scene definition it is built from.
// The all-null row closes the group that ItemGroup hands out, so it has to stay last when items
// are added, and the array size counts it: two items make a size of 3.
const LocationBase::ItemRecord TLocationE::kE1StartItems[3] = {
    {"Statute", "Statute", "StatuteDef"}, {"Scale", "Scale", "ScaleDef"}, {nullptr, nullptr, nullptr}};
const LocationBase::ItemRecord TLocationE::kE2StartItems[3] = {
    {"Hammer", "Hammer", "HammerDef"}, {"Hat", "Hat", "HatDef"}, {nullptr, nullptr, nullptr}};
// A single record without a closing null row: SetUpE3 passes it straight to MakeLocationEItem and
// does not walk it as a group.
const LocationBase::ItemRecord TLocationE::kFigureRecord = {"Figure", "Figure", "FigureDef"};
const LocationBase::ItemRecord TLocationE::kE3StartItems[2] = {{"Bowl", "Bowl", "BowlDef"},
                                                               {nullptr, nullptr, nullptr}};
// Twelve items of four types, three of a type. The names must stay unique and numbered from 1,
// because AddLocationEHints builds the same names from the type and a number, for instance "Bat"
// and 2 for "Bat2".
const LocationBase::ItemRecord TLocationE::kE4HiddenItems[13] = {
    {"Bat1", "Bat", "Bat1Def"},          {"Bat2", "Bat", "Bat2Def"},
    {"Bat3", "Bat", "Bat3Def"},          {"Bird1", "Bird", "Bird1Def"},
    {"Bird2", "Bird", "Bird2Def"},       {"Bird3", "Bird", "Bird3Def"},
    {"Spider1", "Spider", "Spider1Def"}, {"Spider2", "Spider", "Spider2Def"},
    {"Spider3", "Spider", "Spider3Def"}, {"Snake1", "Snake", "Snake1Def"},
    {"Snake2", "Snake", "Snake2Def"},    {"Snake3", "Snake", "Snake3Def"},
    {nullptr, nullptr, nullptr}};
// Sixteen items of four types plus the null row make 17. The hint table forms these names again,
// "RR" and 3 giving "RR3", so a renamed item here would lose its pick hint.
const LocationBase::ItemRecord TLocationE::kE5HiddenItems[17] = {
    {"R1", "R", "R1Def"},       {"R2", "R", "R2Def"},    {"R3", "R", "R3Def"},    {"R4", "R", "R4Def"},
    {"RR1", "RR", "RR1Def"},    {"RR2", "RR", "RR2Def"}, {"RR3", "RR", "RR3Def"}, {"RR4", "RR", "RR4Def"},
    {"G1", "G", "G1Def"},       {"G2", "G", "G2Def"},    {"G3", "G", "G3Def"},    {"G4", "G", "G4Def"},
    {"Y1", "Y", "Y1Def"},       {"Y2", "Y", "Y2Def"},    {"Y3", "Y", "Y3Def"},    {"Y4", "Y", "Y4Def"},
    {nullptr, nullptr, nullptr}};

namespace {

using LocationESetUpRow = LocationBase::ObjectRecord<TLocationE>;

// E1's active objects before the button, then those after the gates, in creation order.
const LocationESetUpRow kLocationESetUpE1First[] = {
    {"_root", "E1Tree1", "E1Tree1Def", nullptr, &TLocationE::mE1TreeUse, nullptr},
    {"_root", "E1Tree2", "E1Tree2Def", nullptr, &TLocationE::mE1TreeUse, nullptr},
    {"_root", "E1Tree3", "E1Tree3Def", nullptr, &TLocationE::mE1TreeUse, nullptr},
    {"_root", "E1Table", "E1TableDef", nullptr, &TLocationE::mE1TableUse, &TLocationE::mE1Table},
};

// A row holds the parent clip, the object's name, its definition, the click handler, the use
// handler and the member that keeps the object. E1GotoE2 has no member, so SetUpE1 looks it up by
// name for its arrow, while E1Lianas is kept because its arrow is made from the member.
const LocationESetUpRow kLocationESetUpE1Last[] = {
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

// E2's rocks carry E1's names.
const LocationESetUpRow kLocationESetUpE2[] = {
    {"_root", "E2Balance", "E2BalanceDef", nullptr, &TLocationE::mE2Balance1Use, nullptr},
    {"_root", "E2Root", "E2RootDef", nullptr, &TLocationE::mE2RootUse, nullptr},
    {"_root", "E2Tree", "E2TreeDef", nullptr, &TLocationE::mE2TreeUse, nullptr},
    {"_root", "E2Stream", "E2StreamDef", nullptr, &TLocationE::mE2StreamUse, nullptr},
    {"_root", "E2GotoE1", "E2GotoE1Def", &TLocationE::mGotoE1, nullptr, nullptr},
    {"_root", "E2Rim", "E2RimDef", &TLocationE::mE2RimClick, nullptr, nullptr},
    {"_root", "E1Rock01", "E2Rock01Def", nullptr, nullptr, nullptr},
    {"_root", "E1Rock02", "E2Rock02Def", nullptr, nullptr, nullptr},
    {"_root", "E1Rock03", "E2Rock03Def", nullptr, nullptr, nullptr},
};

// The two statues hang under clips of their own, _root.S1 and _root.S2, and have no member;
// SetUpE3 finds them again by name to set their render flags.
const LocationESetUpRow kLocationESetUpE3[] = {
    {"_root.S1", "E3Statute1", "E3Statute1Def", nullptr, &TLocationE::mE3Statute1Use, nullptr},
    {"_root.S2", "E3Statute2", "E3Statute2Def", nullptr, &TLocationE::mE3Statute2Use, nullptr},
    {"_root", "E3Cabinet", "E3CabinetDef", &TLocationE::mE3CabinetClick, &TLocationE::mE3CabinetUse, nullptr},
    {"_root", "E3Pedestal", "E3PedestalDef", nullptr, &TLocationE::mE3PedestalUse, &TLocationE::mE3Pedestal},
    {"_root", "E3GotoE1", "E3GotoE1Def", &TLocationE::mGotoE1, nullptr, nullptr},
};

// The one row is the way back, and CreateBackArrow later looks for it by this name. The two
// shelves are not listed here because they live in an array, which a pointer to member cannot
// index.
const LocationESetUpRow kLocationESetUpE4[] = {
    {"_root", "E4GotoE1", "E4GotoE1Def", &TLocationE::mGotoE1, nullptr, nullptr},
};

const LocationESetUpRow kLocationESetUpE5[] = {
    {"_root", "E5GotoE1", "E5GotoE1Def", &TLocationE::mGotoE1, nullptr, nullptr},
};

} // namespace

// Looks the name up among the variables of the current sub-scene's scene. The answer therefore
// depends on which sub-scene is current, and a set-up routine has to switch to its own before it
// asks. A missing scene, a null name and an unknown name all give false and a log line.
bool TLocationE::DefinitionPresent(const char* definition) const
{
    const Scene* scene = mCurrentSubGame != nullptr ? mCurrentSubGame->mScene.get() : nullptr;
    if (scene != nullptr && definition != nullptr && scene->FindVariable(definition) != nullptr)
        return true;
    // The index counts from 0 and the log from 1, so index 3 is reported as E4.
    const std::int32_t index = SubGameIndexOf(mCurrentSubGame);
    Lume::LogFormat("TLocationE: sub-scene E%d has no definition '%s' - left out\n", index + 1,
                    definition != nullptr ? definition : "");
    return false;
}

// Creates the rows one at a time, so that one missing definition drops only its own object and the
// rows after it are still made in table order.
void TLocationE::CreateLocationEObjects(std::span<const ObjectRecord<TLocationE>> rows)
{
    for (const ObjectRecord<TLocationE>& row : rows) {
        // A span of length one lets CreateObjects, which works on whole tables, handle just this
        // row. In the other branch the member is emptied, so that it cannot go on holding an
        // object from an earlier set-up.
        if (DefinitionPresent(row.definition))
            CreateObjects<TLocationE>(this, std::span(&row, 1));
        else if (row.member != nullptr)
            (this->*(row.member)).reset();
    }
}

// Without a clip path the item is built from its definition alone; with one it is created at that
// clip, as the figure is. A null result means the definition is absent, so callers test it before
// they touch the item.
std::shared_ptr<Item> TLocationE::MakeLocationEItem(const ItemRecord& record, const char* clipPath)
{
    if (!DefinitionPresent(record.definition))
        return nullptr;
    return clipPath != nullptr ? CreateItem(record.Names(), clipPath) : CreateItemFromDef(record.Names());
}

// Builds E1 in dependency order: the sub-scene becomes current before any definition is checked,
// and objects exist before the arrows and pointers that are attached to them. Moving the arrow
// block up would find no owners and leave those arrows out.
void TLocationE::SetUpE1()
{
    SetCurrentSubGame(&mE1);
    // An existing container is kept, so whatever already refers to it stays valid.
    if (!mE1.mObjectsContainer)
        mE1.mObjectsContainer = std::make_shared<ObjectsContainer>();
    std::shared_ptr<Item> machete;
    // GiveItem reports the machete through its second argument, which can stay null; the animation
    // is set only on an item that really came back.
    GiveItem(kMachete.Names(), machete);
    if (machete)
        machete->SetUseAnimation(&ItemsUseAnimations::mMacheteAnim);

    CreateLocationEObjects(kLocationESetUpE1First);
    // The slot takes two conditions, both for the type "Rock". They are separate objects because a
    // unique_ptr has one owner and cannot serve both arguments.
    mE1ButtonSlot = !DefinitionPresent("E1ButtonDef")
                        ? nullptr
                        : CreateItemSlotFromDef("_root", "E1Button", "E1ButtonDef",
                                                std::make_unique<ItemTypeCondition>("Rock"),
                                                std::make_unique<ItemTypeCondition>("Rock"),
                                                Lume::BindMember(&TLocationE::mE1ButSlotFun, this));
    if (mE1ButtonSlot)
        mE1ButtonSlot->SetRenderFlags(1);
    static constexpr const char* kGates[kGateCount][2] = {
        {"E1Gate1", "E1Gate1Def"}, {"E1Gate2", "E1Gate2Def"}, {"E1Gate3", "E1Gate3Def"}};
    // The gates are made between the two tables to keep the creation order. They fill an array,
    // with null for a gate whose definition is missing.
    for (int gate = 0; gate < kGateCount; ++gate) {
        mE1Gates[gate] = DefinitionPresent(kGates[gate][1])
                             ? CreateActiveObjectFromDef("_root", kGates[gate][0], kGates[gate][1])
                             : nullptr;
        // The middle gate, index 1, gets no use handler; the tests in mE1GatesTest run for the
        // first and third gate only.
        if (gate != 1)
            SetUseHandler(mE1Gates[gate], Lume::BindMember(&TLocationE::mE1GatesTest, this));
    }
    // Has to come before the arrows below: it creates both E1GotoE2 and E1Lianas, which own two of
    // them.
    CreateLocationEObjects(kLocationESetUpE1Last);

    // An arrow or pointer without its owner object is not made.
    const auto arrow = [this](const char* name, const char* clip, const char* sound,
                              const std::shared_ptr<ActiveObject>& owner, bool enabled) {
        return owner ? CreateChangeLocationPtr(name, clip, sound, owner, enabled) : nullptr;
    };
    // The arrow to E2 is enabled from the start, while the four below begin disabled.
    mArrowE2 = arrow("ArrowE2", "Arrow", "", CurrentObjectNamed("E1GotoE2"), true);
    mArrowE5 = arrow("ArrowE5", "Arrow", "SND_COMMON_LOCATION_PTR", mE1Lianas, false);
    mArrowG1 = arrow("ArrowG1", "Arrow", "SND_COMMON_LOCATION_PTR", mE1Gates[0], false);
    mArrowG2 = arrow("ArrowG2", "ArrowL", "SND_COMMON_MACRO_PTR", mE1Gates[1], false);
    mArrowG3 = arrow("ArrowG3", "Arrow", "SND_COMMON_LOCATION_PTR", mE1Gates[2], false);
    static constexpr const char* kPointers[kGateCount] = {"M1", "M2", "M3"};
    // The pointers carry the gate's number, M1 for index 0 to M3 for index 2, and start disabled
    // like the gate arrows.
    for (int gate = 0; gate < kGateCount; ++gate)
        mMinigamePointers[gate] =
            mE1Gates[gate] ? CreateMinigamePointer(kPointers[gate], mE1Gates[gate], false) : nullptr;

    if (mE1ButtonSlot) {
        mE1ButtonSlot->mOnClick = Lume::BindMember(&TLocationE::mE1ButtonClick, this);
        mE1ButtonSlot->mOnUse = Lume::BindMember(&TLocationE::mE1ButtonUse, this);
        mE1ButtonSlot->mbSnapItem = true;
    }
    for (const ItemRecord& record : ItemGroup(kE1StartItems, 0))
        if (const std::shared_ptr<Item> item = MakeLocationEItem(record))
            PlaceItemOnScreen(item, 0.0f, 0.0f, true);
}

// Fills one entry of the back arrows, index 0 for E2 up to index 3 for E5. It searches the current
// sub-scene, so it must follow both the switch to that sub-scene and the creation of the exit
// object. Without that object the entry becomes null.
void TLocationE::CreateBackArrow(std::size_t index, const char* owner)
{
    const std::shared_ptr<ActiveObject> object = CurrentObjectNamed(owner);
    mBackArrows[index] = object ? CreateChangeLocationPtr("ArrowE1", "Arrow", "", object, true) : nullptr;
}

void TLocationE::SetUpE2()
{
    GoToSubScene(mE2);
    CreateLocationEObjects(kLocationESetUpE2);
    CreateBackArrow(0, "E2GotoE1");
    for (const ItemRecord& record : ItemGroup(kE2StartItems, 0))
        if (const std::shared_ptr<Item> item = MakeLocationEItem(record)) {
            // The hammer is picked out by name because the loop treats the items of the group
            // alike and only this one needs a use animation.
            if (item->GetName() == "Hammer")
                item->SetUseAnimation(&ItemsUseAnimations::mHammerAnim);
            PlaceItemOnScreen(item, 0.0f, 0.0f, true);
        }
}

// The figure is made and placed before the table's objects, and the bowl comes last.
void TLocationE::SetUpE3()
{
    GoToSubScene(mE3);
    mFigure = MakeLocationEItem(kFigureRecord, "_root.TableCenter");
    if (mFigure) {
        // The figure starts out of the player's reach. The matching hint, 190, asks for the four
        // statue steps 140, 150, 160 and 180 first.
        mFigure->mbTakeable = false;
        PlaceItemOnScreen(mFigure, 0.0f, 0.0f, true);
        // Its clip's delegate exists once it is placed.
        mFigure->SetRenderFlags(1);
    }
    CreateLocationEObjects(kLocationESetUpE3);
    for (const char* statue : {"E3Statute1", "E3Statute2"})
        if (const std::shared_ptr<ActiveObject> object = CurrentObjectNamed(statue))
            object->SetRenderFlags(1);
    CreateBackArrow(1, "E3GotoE1");
    for (const ItemRecord& record : ItemGroup(kE3StartItems, 0))
        if (const std::shared_ptr<Item> item = MakeLocationEItem(record))
            PlaceItemOnScreen(item, 0.0f, 0.0f, true);
}

// Places the twelve hidden items first, then the two shelves and the exit, and last the arrow that
// needs the exit.
void TLocationE::SetUpE4()
{
    GoToSubScene(mE4);
    for (const ItemRecord& record : ItemGroup(kE4HiddenItems, 0))
        if (const std::shared_ptr<Item> item = MakeLocationEItem(record)) {
            // The hidden items can be neither taken nor noticed by their glimmer at first; their
            // hints wait until the figure stands on one of the shelves.
            item->mbTakeable = false;
            item->SetGlimmering(false);
            // The list is only appended to here, so it has to be empty when this set-up begins, or
            // it would hold items of two runs.
            mE4HiddenItems.push_back(item);
            PlaceItemOnScreen(item, 0.0f, 0.0f, true);
        }
    mE4Shelves[0] = DefinitionPresent("E4StoneShelf1Def")
                        ? CreateActiveObjectFromDef("_root", "E4StoneShelf1", "E4StoneShelf1Def")
                        : nullptr;
    SetUseHandler(mE4Shelves[0], Lume::BindMember(&TLocationE::mE4Shelf1Use, this));
    mE4Shelves[1] = DefinitionPresent("E4StoneShelf2Def")
                        ? CreateActiveObjectFromDef("_root", "E4StoneShelf2", "E4StoneShelf2Def")
                        : nullptr;
    SetUseHandler(mE4Shelves[1], Lume::BindMember(&TLocationE::mE4Shelf2Use, this));
    CreateLocationEObjects(kLocationESetUpE4);
    CreateBackArrow(2, "E4GotoE1");
}

void TLocationE::SetUpE5()
{
    GoToSubScene(mE5);
    CreateLocationEObjects(kLocationESetUpE5);
    CreateBackArrow(3, "E5GotoE1");
    for (const ItemRecord& record : ItemGroup(kE5HiddenItems, 0))
        if (const std::shared_ptr<Item> item = MakeLocationEItem(record)) {
            // Only the glimmer is switched off. Unlike E4's hidden items these keep their takeable
            // state, and their pick hints carry no condition.
            item->SetGlimmering(false);
            PlaceItemOnScreen(item, 0.0f, 0.0f, true);
        }
}

// Each hint has an id, and conditions refer to other hints by that id, so the numbers form the
// dependency graph of the whole location. Renumbering a hint means changing each condition that
// names it.
void TLocationE::AddLocationEHints()
{
    sSubGame* const e1 = &mE1;
    sSubGame* const e2 = &mE2;
    sSubGame* const e3 = &mE3;
    sSubGame* const e4 = &mE4;
    sSubGame* const e5 = &mE5;
    // These small builders return a new condition at each call, so no two hints share one.
    const auto done = [](int id) { return MakeRequiredHint(id); };
    const auto notDone = [](int id) { return MakeHintNeg(MakeRequiredHint(id)); };
    const auto shelfDone = [&done] { return MakeOr(done(210), done(205)); };
    // A name and a number, appended: g++ 12 warns of a false overlap in Release
    // when a literal is put in front of a temporary string.
    const auto numbered = [](const char* name, int number) {
        std::string text(name);
        text += std::to_string(number);
        return text;
    };

    // Hints 5 and 6 exclude each other: the machete goes to the table or to the button, and once
    // one is done the other is no longer offered. Hint 70 accepts either.
    AddUseHint(5, e1, "Machete", "E1Table", 1, notDone(6));
    AddUseHint(6, e1, "Machete", "E1Button", 1, notDone(5));
    AddPickHint(10, e1, "Statute", 1);
    AddPickHint(20, e1, "Scale", 1);
    AddClickHint(30, e1, "E1Stones", 1);
    AddPickHint(35, e1, "Rock", 99999);
    AddPickHint(31, e2, "Hammer", 1);
    AddUseHint(40, e2, "Scale", "E2Balance", 1, done(20));
    // MakeAndRequired adds one more id to a condition: this hint needs 40, the scale on the
    // balance, and 30, the click on the stones.
    AddUseHint(50, e2, "Rock", "E2Balance", 1, MakeAndRequired(done(40), 30));
    AddUseHint(60, e2, "Hammer", "E2Balance", 5, MakeAndRequired(done(50), 31));
    AddPickHint(65, e2, "BetterRock", 1);
    AddUseHint(70, e1, "BetterRock", "E1Button", 1, MakeAndRequired(MakeOr(done(5), done(6)), 65));
    AddUseHint(80, e2, "Machete", "E2Root", 1);
    AddUseHint(90, e1, "RootStick", "E1Branch", 1, done(80));
    // The sixteen items of E5 take the ids 91 to 94, 95 to 98, 101 to 104 and 105 to 108. The gap
    // at 99 and 100 leaves room for the lianas' hint, which is 100.
    for (int index = 0; index < 4; ++index)
        AddPickHint(91 + index, e5, numbered("G", index + 1), 1);
    for (int index = 0; index < 4; ++index)
        AddPickHint(95 + index, e5, numbered("Y", index + 1), 1);
    AddClickHint(100, e1, "E1Lianas", 1, done(90));
    for (int index = 0; index < 4; ++index)
        AddPickHint(101 + index, e5, numbered("R", index + 1), 1);
    for (int index = 0; index < 4; ++index)
        AddPickHint(105 + index, e5, numbered("RR", index + 1), 1);
    AddPickHint(110, e2, "Hat", 1);
    AddClickHint(120, e1, "E1Gate1", 1, done(70));
    AddPickHint(130, e3, "Bowl", 1);
    AddUseHint(140, e3, "Statute", "E3Statute1", 1);
    AddUseHint(150, e3, "Hat", "E3Statute2", 1);
    AddUseHint(160, e3, "Fruits", "E3Statute2", 1);
    AddUseHint(170, e2, "Bowl", "E2Stream", 1, done(130));
    AddUseHint(180, e3, "BowlWater", "E3Statute1", 1);
    // The nested calls add up to four required hints, 140, 150, 160 and 180; one of them still
    // open holds the figure's hint back.
    AddPickHint(190, e3, "Figure", 1,
                MakeAndRequired(MakeAndRequired(MakeAndRequired(done(140), 150), 160), 180));
    AddClickHint(200, e1, "E1Gate3", 1, done(190));
    // The figure fits on either shelf, so 205 and 210 shut each other out as 5 and 6 do, and
    // shelfDone is met by whichever was used.
    AddUseHint(205, e4, "Figure", "E4StoneShelf1", 1, MakeAndRequired(notDone(210), 190));
    AddUseHint(210, e4, "Figure", "E4StoneShelf2", 1, MakeAndRequired(notDone(205), 190));
    // The id runs on over the three kinds: Bat1 is 211, Bird1 is 214 and Spider3 is 219. The next
    // number, 220, belongs to the axe, which is why the snakes have a loop of their own from 221
    // to 223. A fourth kind in this loop would collide with them.
    int id = 211;
    for (const char* kind : {"Bat", "Bird", "Spider"})
        for (int index = 1; index <= 3; ++index)
            AddPickHint(id++, e4, numbered(kind, index), 1, shelfDone());
    AddPickHint(220, e4, "Axe", 1);
    for (int index = 1; index <= 3; ++index)
        AddPickHint(220 + index, e4, numbered("Snake", index), 1, shelfDone());
    AddUseHint(230, e1, "Axe", "E1Root", 3, done(220));
    AddClickHint(240, e1, "E1Gate2", 99, done(230));

    // These tie an exit object to the sub-scene behind it. The ways back pass null in place of a
    // target, and E1Gate2 has no entry, only its click hint 240.
    AddLocationHint(e1, "E1GotoE2", e2);
    AddLocationHint(e1, "E1Gate1", e3);
    AddLocationHint(e1, "E1Gate3", e4);
    AddLocationHint(e1, "E1Lianas", e5);
    AddLocationHint(e2, "E2GotoE1", nullptr);
    AddLocationHint(e3, "E3GotoE1", nullptr);
    AddLocationHint(e4, "E4GotoE1", nullptr);
    AddLocationHint(e5, "E5GotoE1", nullptr);
}
