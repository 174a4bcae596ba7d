// The set-up of location D: the three scenes, their objects, arrows,
// pointers and items, the start state and the hint list.

#include "locations/TLocationD.h"

#include "app/LumeAppBase.h"
#include "clips/Scene.h"
#include "game/ChangeLocationPtr.h"
#include "game/MenuInterface.h"
#include "game/MinigamePointer.h"
#include "game/TakeUseHints.h"
#include "objects/HiddenObjectsList.h"
#include "objects/Inventory.h"
#include "objects/Item.h"
#include "objects/ItemsUseAnimations.h"
#include "objects/ObjectsContainer.h"
#include "resources/ResourceManager.h"
#include "widgets/ButtonEx.h"

#include <string>

// Builds location D once and leaves it standing in D1. SetUp loads the three scenes, hangs the
// shared parts into them, then visits each sub-scene to create its objects, since the create calls
// name no scene and work on the current one. Tables of rows bind object names to definitions,
// handlers and fields, and pointers are made after the fields they use have been filled. The hint
// list comes last, as a graph of numbered steps, before the stored state is requested.
const std::array<Lume::LumeVector2, TLocationD::kGlowWormPoints> TLocationD::kGlowWormPath = {{
    {1030.0f, 440.0f}, {984.0f, 440.0f}, {960.0f, 430.0f}, {880.0f, 450.0f}, {880.0f, 501.0f},
    {880.0f, 580.0f},  {880.0f, 610.0f}, {870.0f, 650.0f}, {850.0f, 705.0f}, {820.0f, 750.0f},
    {820.0f, 760.0f},  {241.0f, 765.0f}, {193.0f, 694.0f}, {148.0f, 607.0f}, {155.0f, 515.0f},
    {180.0f, 480.0f},  {151.0f, 452.0f}, {104.0f, 457.0f}, {51.0f, 457.0f},  {-10.0f, 457.0f},
}};

namespace {

using LocationDRow = LocationBase::ObjectRecord<TLocationD>;

// D1's objects after the circles.
const LocationDRow kLocationDHallLast[] = {
    {"_root", "CentralCircle", "CentralCircleDef", &TLocationD::mD1CentralCircleClick,
     &TLocationD::mD1CentralCircleUse, &TLocationD::mCentralCircle},
    {"_root", "Scratch", "ScratchDef", &TLocationD::mD1ScratchClick, &TLocationD::mD1ScratchUse, nullptr},
    {"_root", "Axis1", "SmallAxisDef", &TLocationD::mD1AxisClick, &TLocationD::mD1AxisUse, nullptr},
    {"_root", "Axis2", "AxisDef", &TLocationD::mD1AxisClick, &TLocationD::mD1AxisUse, nullptr},
    {"_root", "Axis3", "AxisDef", &TLocationD::mD1AxisClick, &TLocationD::mD1AxisUse, nullptr},
    {"_root", "Axis4", "AxisDef", &TLocationD::mD1AxisClick, &TLocationD::mD1AxisUse, nullptr},
};
// D2's objects after the way back to D1; the cubby-holes start inactive.
const LocationDRow kLocationDFaces[] = {
    {"_root", "Skeleton", "SkeletonDef", &TLocationD::mD2SkeletonClick, &TLocationD::mD2SkeletonUse,
     &TLocationD::mSkeleton},
    {"_root", "Reliefs", "ReliefsDef", &TLocationD::mD2ReliefsClick, &TLocationD::mD2ReliefsUse, nullptr},
    {"_root", "StonyPlate1", "StonyPlateDef", &TLocationD::mD2ReliefsClick, &TLocationD::mD2StonyPlateUse,
     &TLocationD::mStonyPlate1},
    {"_root", "StonyPlate2", "StonyPlateDef", &TLocationD::mD2ReliefsClick, &TLocationD::mD2StonyPlateUse,
     &TLocationD::mStonyPlate2},
    {"_root", "Face1", "FaceNormalDef", nullptr, nullptr, nullptr},
    {"_root", "Face2", "Face2Def", &TLocationD::mD2Face2Click, &TLocationD::mD2Face2Use, nullptr},
    {"_root", "Face3", "FaceNormalDef", nullptr, nullptr, nullptr},
    {"_root", "Face4", "Face1Def", &TLocationD::mD2Face1Click, &TLocationD::mD1Face2Use, nullptr},
    {"_root", "Face5", "FaceNormalDef", nullptr, nullptr, nullptr},
    {"_root", "Cuby1", "CubyDef", &TLocationD::mD2Cubby1Click, nullptr, &TLocationD::mCuby1, false},
    {"_root", "Cuby2", "CubyDef", &TLocationD::mD2Cubby2Click, nullptr, &TLocationD::mCuby2, false},
};

} // namespace

// Hangs the parts that the sub-scenes share into one of them; SetUp calls it once for each. The
// scene must exist and should be loaded already, because the parts go to paths inside it.
void TLocationD::PlaceLocationDParts(sSubGame& sub, bool withList)
{
    Scene& scene = *sub.mScene;
    // Each call makes a new LocationPart around the same shared part, so the three scenes show one
    // menu and one inventory. A null part is skipped and leaves its path untouched.
    const auto place = [&scene](const char* path, LocationPart::Kind kind, std::int32_t subScene,
                                std::shared_ptr<Lume::TRenderable> part, const char* name,
                                bool keepTransform) {
        if (part)
            scene.PlaceObject(path, std::make_shared<LocationPart>(kind, subScene, part), name,
                              keepTransform);
    };
    place("_root.Menu", LocationPart::Kind::Menu, 0, mMenu, "Menu", false);
    // The list stands in the scene itself, as every hung list does; the
    // location's field and the scene share it.
    if (withList && mHOList)
        scene.PlaceObject("_root.List", mHOList, "List", true);
    place("_root.Inventory", LocationPart::Kind::Inventory, 0, mInventory, "Inventory", true);
    // D1 is current: its objects container stands in all three scenes.
    place("_root.Items", LocationPart::Kind::Items, SubGameIndexOf(&mD1), mD1.mObjectsContainer, "Items",
          false);
    // Placed without content: the scene gets an object named Picked at this path, with nothing to
    // draw yet.
    scene.PlaceObject(kPickedPath, nullptr, "Picked", false);
}

// The order matters throughout: scenes are loaded before parts and objects go into them, and
// objects exist before the hints that name them. The scene pointers are used without a test, so
// all three must be valid once Reset has returned.
void TLocationD::SetUp()
{
    // 1-3: reset, music, statistics.
    Reset();
    SelectPlayList();
    SetStatisticsCounts(2, 1);

    // 4-5: the scenes' owner, the D3 search list.
    for (sSubGame* sub : {&mD1, &mD2, &mD3})
        sub->mScene->SetOwner(this);
    // The one list object is kept in the field and hung into D3 alone, through the withList
    // argument below.
    mHOList = HiddenObjectsList::Create(GetSharedThis(), kListName);
    if (mHOList) {
        mHOList->SetLayoutFlag(false);
        mHOList->SetColumnSize(2);
        Lume::LumeAppBase* app = AppOrGlobal();
        // The strike image needs the resource manager; without it the list still works with its
        // other settings.
        if (app != nullptr && app->mpResourceManager)
            HiddenObjectsList::SetStrikeImage(app->mpResourceManager->GetImage(kCrushLineImage).GetImage());
        mHOList->mColor = Lume::Color(0, 0, 0, 255);
        mHOList->mbStrikeFound = true;
    }

    // 6-8: texts, scenes, shared parts.
    for (const char* file : kTextFiles)
        LoadTexts(file);
    // A scene that fails to parse has logged why; the set-up goes on with what was read.
    mD1.mScene->Load(kSceneD1File);
    mD2.mScene->Load(kSceneD2File);
    mD3.mScene->Load(kSceneD3File);
    // The parts go in after all three files are loaded, so that reading a scene cannot undo what
    // was placed in it.
    PlaceLocationDParts(mD1, false);
    PlaceLocationDParts(mD2, false);
    PlaceLocationDParts(mD3, true);

    // 9-11: start state, D1 current, the machete.
    ResetStateFlags();
    // D1 must be current before CreateD1Objects runs, because its create calls say only _root and
    // a name.
    SetCurrentSubGame(&mD1);
    std::shared_ptr<Item> machete;
    // GiveItem fills the pointer it is passed. If it stays null there is no machete to attach an
    // animation to, and the set-up carries on.
    GiveItem(kMachete.Names(), machete);
    if (machete)
        machete->SetUseAnimation(Lume::BindFree(&ItemsUseAnimations::mMacheteAnim));

    // 12-14: the three sub-scenes' objects.
    CreateD1Objects();
    // Switching scene before creating is essential: ArrowD1 is created in both D2 and D3, and M1
    // in both D1 and D2, so the current scene is all that tells them apart.
    GoToSubScene(mD2);
    CreateD2Objects();
    GoToSubScene(mD3);
    CreateD3Objects();

    // 15-17: first visits, the glow worm's path, the ambient animations.
    mbD1NotVisited = true;
    mbD2NotVisited = true;
    mbD3NotVisited = true;
    // The fixed points are copied into the location's own path, so the constant table stays as it
    // is.
    mGlowWormPath.assign(kGlowWormPath.begin(), kGlowWormPath.end());
    mD2PlaySpider();
    mMakeBat();
    mMakeGlowWorm();
    mMakeMovingShadow();
    mMakeEyes();

    // 18-20: the major hint, the bar's hint, back to D1.
    ShowMajorHint(true);
    if (mMenu)
        mMenu->ResetHint();
    // Creating objects left D3 current; this puts the player in the hall, where play starts.
    GoToSubScene(mD1);

    // 21-25: hints, critical moments, notebook, settled, load then save.
    AddLocationDHints();
    mCriticalMoments = Scene::Create();
    mCriticalMoments->Load(kCriticalMomentsFile);
    DiscoverInNotebook("D1");
    // Set before the two requests, so that a load finds the location marked as complete. Load is
    // requested ahead of save, since saving first could replace the stored progress with the start
    // state.
    mSetUpDone = true;
    RequestLoadState();
    RequestSaveState();
}

// Expects D1 to be the current sub-scene. The creation order counts in two places: the vectors are
// indexed by position later, and the game pointer needs a field that the object table fills.
void TLocationD::CreateD1Objects()
{
    // No click handler yet, and the arrow beside it is created disabled; OpenGate supplies the one
    // and enables the other.
    mExit = CreateActiveObjectFromDef("_root", "Exit", "ExitDef");
    mArrowToE = CreateChangeLocationPtr("MacroE", "ArrowL", "SND_COMMON_MACRO_PTR", mExit, false);
    const std::shared_ptr<ActiveObject> toD2 =
        SetClickHandler(CreateActiveObjectFromDef("_root", "D1GotoD2", "D1GotoD2Def"),
                        Lume::BindMember(&TLocationD::mGotoD2, this));
    mArrowD1ToD2 = CreateChangeLocationPtr("ArrowD2", "Arrow", "", toD2, true);
    const std::shared_ptr<ActiveObject> toD3 =
        SetClickHandler(CreateActiveObjectFromDef("_root", "D1GotoD3", "D1GotoD3Def"),
                        Lume::BindMember(&TLocationD::mGotoD3, this));
    mArrowD1ToD3 = CreateChangeLocationPtr("ArrowD3", "Arrow", "", toD3, true);
    mTable = SetClickHandler(CreateActiveObjectFromDef("_root", "Table", "TableDef"),
                             Lume::BindMember(&TLocationD::mD1TableClick, this));

    // Slot numbers start at 1 and go up to kFireSlots, giving Fire1, Fire2 and so on. The handlers
    // later use these names to find the slot's images.
    for (int slot = 1; slot <= kFireSlots; ++slot) {
        const std::string name = "Fire" + std::to_string(slot);
        std::shared_ptr<ActiveObject> fire = CreateActiveObjectFromDef("_root", name.c_str(), "FireSlotDef");
        SetUseHandler(fire, Lume::BindMember(&TLocationD::mD1FireUse, this));
        SetClickHandler(fire, Lume::BindMember(&TLocationD::mD1FireClick, this));
        // A missing definition costs the slot, not its place in the list's order.
        if (fire)
            mFireSlots.push_back(std::move(fire));
    }

    // The first circle gets the same use handler but is left out of mCircles, so it is not
    // switched off with the others.
    SetUseHandler(CreateActiveObjectFromDef("_root", "Circle", "CircleDef"),
                  Lume::BindMember(&TLocationD::mD1CircleUse, this));
    // Only Circle2 to Circle4 go into the vector, in this order, because mD1AxisUse finds the
    // circle of axis n at position n - 2.
    for (const auto& [name, definition] :
         {std::pair{"Circle2", "CircleDef"}, std::pair{"Circle3", "FrontCircleDef"},
          std::pair{"Circle4", "FrontCircleDef"}}) {
        std::shared_ptr<ActiveObject> circle = CreateActiveObjectFromDef("_root", name, definition);
        SetUseHandler(circle, Lume::BindMember(&TLocationD::mD1CircleUse, this));
        if (circle)
            mCircles.push_back(std::move(circle));
    }
    // Each of these waits inactive until a wheel is put on its axis.
    for (const std::shared_ptr<ActiveObject>& circle : mCircles)
        circle->mSetActive(false);

    CreateObjects<TLocationD>(this, kLocationDHallLast);
    // Must follow CreateObjects, whose table row for CentralCircle fills mCentralCircle. The
    // pointer starts disabled and is enabled once three wheels are in place.
    mWheelsPointer = CreateMinigamePointer("M1", mCentralCircle, false);

    for (int index = 0; index < 3; ++index) {
        // The table of rubies counts from 0 and the clips from 1, so kRubies[0] belongs to
        // _root.Ruby1. A ruby that cannot be made is skipped and the others are still placed.
        const std::string clip = "_root.Ruby" + std::to_string(index + 1);
        const std::shared_ptr<Item> ruby = CreateItem(kRubies[index].Names(), clip.c_str());
        if (!ruby)
            continue;
        // Hit by its rectangle, not by its picture's alpha.
        ruby->UpdateHitTest(false, false);
        PlaceItemOnScreen(ruby, 0.0f, 0.0f, true);
    }
}

void TLocationD::CreateD2Objects()
{
    mD2GotoD1 = SetClickHandler(CreateActiveObjectFromDef("_root", "D2GotoD1", "D2GotoD1Def"),
                                Lume::BindMember(&TLocationD::mGotoD1, this));
    mArrowD2ToD1 = CreateChangeLocationPtr("ArrowD1", "Arrow", "", mD2GotoD1, true);
    // Fills mCuby1 and mCuby2, which the two pointers below need, so it cannot move after them.
    // Both cubby-holes and their pointers start switched off.
    CreateObjects<TLocationD>(this, kLocationDFaces);
    mCuby1Pointer = CreateMinigamePointer("M1", mCuby1, false);
    mCuby2Pointer = CreateMinigamePointer("M2", mCuby2, false);
}

void TLocationD::CreateD3Objects()
{
    const std::shared_ptr<ActiveObject> back =
        SetClickHandler(CreateActiveObjectFromDef("_root", "D3GotoD1", "D3GotoD1Def"),
                        Lume::BindMember(&TLocationD::mGotoD1, this));
    mArrowD3ToD1 = CreateChangeLocationPtr("ArrowD1", "Arrow", "", back, true);
    // The four paintings share one definition and one use handler; those that could be created are
    // kept in mPaintings, numbered in the scene from 1.
    for (int painting = 1; painting <= 4; ++painting) {
        const std::string name = "Paintings" + std::to_string(painting);
        std::shared_ptr<ActiveObject> object =
            CreateActiveObjectFromDef("_root", name.c_str(), "PaintingsDef");
        SetUseHandler(object, Lume::BindMember(&TLocationD::mD3PaintingsUse, this));
        if (object)
            mPaintings.push_back(std::move(object));
    }
    const std::shared_ptr<ActiveObject> cubby = CreateActiveObjectFromDef("_root", "Cubby", "CubbyDef");
    SetUseHandler(cubby, Lume::BindMember(&TLocationD::mD3CubbyUse, this));
    SetClickHandler(cubby, Lume::BindMember(&TLocationD::mD3CubbyClick, this));
    // The cursor is set on the object's button, and either the object or its button may be absent.
    if (cubby && cubby->GetButton())
        cubby->GetButton()->SetOverCursor(kOpenCursor);
}

// The first argument is the hint's id, and conditions refer to other hints by it, so renumbering
// one means changing each condition that names it. Ids built in loops must stay clear of the fixed
// ones: the slots take 21 to 28 and 31 to 38.
void TLocationD::AddLocationDHints()
{
    // Three matches the number of rubies that CreateD1Objects puts in the hall.
    AddPickHint(10, &mD1, "Ruby", 3);
    // A ruby into each fire slot, in this order; the machete on a slot once its ruby is in.
    for (const int slot : {2, 3, 6, 1, 4, 5, 7, 8})
        AddUseHint(20 + slot, &mD1, "Ruby", "Fire" + std::to_string(slot), 1, MakeRequiredHint(10));
    // Each slot depends on its own ruby alone: hint 33, the machete on Fire3, requires hint 23,
    // the ruby into Fire3.
    for (int slot = 1; slot <= kFireSlots; ++slot)
        AddUseHint(30 + slot, &mD1, "Machete", "Fire" + std::to_string(slot), 1, MakeRequiredHint(20 + slot));
    // One black ruby for Face4 and two for Face2 make up the three that can be taken from the
    // fire.
    AddUseHint(40, &mD2, "BlackRuby", "Face4", 1);
    AddUseHint(50, &mD2, "BlackRuby", "Face2", 2);
    // Either cubby-hole is hinted once both faces have their rubies, hints 40 and 50. The returned
    // hints are kept in fields so that they can be changed during play.
    mCuby1Hint = AddClickHint(60, &mD2, "Cuby1", 99, MakeAndRequired(MakeRequiredHint(40), 50));
    mCuby2Hint = AddClickHint(70, &mD2, "Cuby2", 99, MakeAndRequired(MakeRequiredHint(40), 50));
    AddUseHint(90, &mD1, "Wheel", "Axis2", 1);
    AddUseHint(100, &mD1, "Wheel", "Axis3", 1);
    AddUseHint(110, &mD1, "Wheel", "Axis4", 1);
    AddClickHint(120, &mD3, "Cubby", 1);
    // Button 1 gets id 130 and button 10 gets id 220, all of them waiting for the cubby in hint
    // 120.
    for (int button = 1; button <= 10; ++button)
        AddClickHint(120 + 10 * button, &mD3, "Button" + std::to_string(button), 1, MakeRequiredHint(120));
    std::shared_ptr<HintCondition> allButtons = MakeRequiredHint(130);
    // Starts from 130 and adds 140 to 220 in steps of ten, which joins all ten button hints. A
    // different number of buttons needs both loops changed.
    for (int id = 140; id <= 220; id += 10)
        allButtons = MakeAndRequired(allButtons, id);
    // The wheel in D3 is hinted only after every button hint has been met.
    AddPickHint(230, &mD3, "Wheel", 1, allButtons);

    // The wheels game opens from any one of three objects; once one is done
    // the other two are not shown.
    const auto wheelsOn = [] { return MakeAndRequired(MakeAndRequired(MakeRequiredHint(90), 100), 110); };
    // Takes the ids of the two rival hints. For the table, hint 250, these are 260 and 240:
    // neither may be done, and hints 90, 100 and 110 must be.
    const auto notDone = [wheelsOn](int first, int second) {
        return MakeAnd(MakeAnd(MakeHintNeg(MakeRequiredHint(first)), MakeHintNeg(MakeRequiredHint(second))),
                       wheelsOn());
    };
    // Kept in a field because OpenGate sets its count to 0 when the gate opens.
    mWheelsHint = AddClickHint(240, &mD1, "M1", 99, notDone(260, 250));
    AddClickHint(250, &mD1, "Table", 99, notDone(260, 240));
    AddClickHint(260, &mD1, "CentralCircle", 99, notDone(250, 240));
    // One of the three ways into the game is enough, since doing one suppresses the other two;
    // requiring all of them would never be met.
    AddClickHint(270, &mD1, "Exit", 1, MakeOrRequired(MakeOrRequired(MakeRequiredHint(240), 250), 260));

    AddLocationHint(&mD1, "D1GotoD2", &mD2);
    AddLocationHint(&mD1, "D1GotoD3", &mD3);
    // Unlike the ways out of D1, the two ways back are entered without a target sub-scene.
    AddLocationHint(&mD2, "D2GotoD1", nullptr);
    AddLocationHint(&mD3, "D3GotoD1", nullptr);
}
