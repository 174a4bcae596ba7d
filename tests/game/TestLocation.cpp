/*
 * Runs a location against scene files and records what reaches it (uses, clicks, sounds, messages,
 * taken items), so that a test can script the answers and then read the records. Start resets
 * everything and queues SetUp behind the fade; SetUp registers the sub-games, builds them and
 * leaves the first one current. The sub-game creators work on the current sub-game, so the order
 * of the building steps matters. The fixture feeds variables to the application, pushes a location
 * and steps the application until SetUp has run. Teardown takes the location away before the
 * pictures and the variable table that it uses.
 */
#include "game/TestLocation.h"

#include "app/NamedVariables.h"
#include "clips/ClipBase.h"
#include "clips/Scene.h"
#include "game/MinigamePointer.h"
#include "game/TakeUseHints.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "objects/Inventory.h"
#include "objects/Item.h"
#include "objects/ItemContainer.h"
#include "objects/ItemSlot.h"
#include "objects/ObjectsContainer.h"
#include "platform/PngWriter.h"
#include "registry/ArchiveGuard.h"
#include "registry/BinaryArchive.h"
#include "registry/BoundCalls.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <vector>

LUME_SAVED_SCREEN(Lume::Testing::TestLocation)
LUME_SAVED_SCREEN(Lume::Testing::TestOtherLocation)

namespace {

// These four entries cover the members that this file passes to BindMember, each paired with its
// name as a string.
Lume::nsFunctionInfo::cFunctionInfo<eUseResult (Lume::Testing::TestLocation::*)(ActiveObject&,
                                                                                std::shared_ptr<Item>&)>
    gTestLocationUseInfo("TestLocation::mUseOnObject", &Lume::Testing::TestLocation::mUseOnObject);
Lume::nsFunctionInfo::cFunctionInfo<void (Lume::Testing::TestLocation::*)(ActiveObject&)>
    gTestLocationClickInfo("TestLocation::mClickObject", &Lume::Testing::TestLocation::mClickObject);
Lume::nsFunctionInfo::cFunctionInfo<void (Lume::Testing::TestLocation::*)(ActiveObject&)>
    gTestLocationLeverInfo("TestLocation::mOnLever", &Lume::Testing::TestLocation::mOnLever);
Lume::nsFunctionInfo::cFunctionInfo<void (Lume::Testing::TestLocation::*)()>
    gTestLocationHOFinishedInfo("TestLocation::mOnHOFinished", &Lume::Testing::TestLocation::mOnHOFinished);

// The application's variables from the fixture's table.
class TestLocationVariables : public Lume::NamedVariables {
public:
    // Keeps the address of the table and not a copy, so a value that a test changes later is seen
    // by the next lookup. The table has to outlive this object.
    explicit TestLocationVariables(const std::map<std::string, int>* values) : mValues(values) {}
    bool GetVarInt(const char* name, int& out, int defaultValue) const override
    {
        // A missing name still fills out. With COMBO_LENGTH at 5 a lookup gives 5 and true, while
        // an unlisted name with default 3 gives 3 and false.
        const auto found = mValues->find(name);
        out = found != mValues->end() ? found->second : defaultValue;
        return found != mValues->end();
    }

private:
    const std::map<std::string, int>* mValues;
};

} // namespace

namespace Lume::Testing {

std::string TakeUseScenePath(int subScene)
{
    return std::string(LUME_GAME_FIXTURES_DIR) + "/take_use_" + std::to_string(subScene) + ".xml";
}

std::string HOSubgameScenePath()
{
    return std::string(LUME_GAME_FIXTURES_DIR) + "/ho_subgame.xml";
}

// --- TestLocation -----------------------------------------------------------------

TestLocation::TestLocation(LumeAppBase* app) : TakeUseGamesBase(app) {}

TestLocation::TestLocation() = default;

TestLocation::~TestLocation() = default;

// With mStartOnArrival cleared the location arrives without a set-up, and the test has to call
// Start itself.
void TestLocation::AddedToManager(WidgetManager* manager)
{
    TakeUseGamesBase::AddedToManager(manager);
    if (mStartOnArrival)
        Start();
}

void TestLocation::Start()
{
    Reset();
    const float coverTime = FadeIn();
    // The set-up is queued with the time FadeIn returned, so the sub-games are not yet built when
    // Start returns. Callers have to step the application until mSetUps rises.
    AddCommand([this] { SetUp(); }, 0.0f, coverTime);
}

void TestLocation::Leave()
{
    StartHook();
    const float coverTime = FadeIn();
    AddCommand([this] { FinishLeave(); }, 0.0f, coverTime);
}

// The base class resets first, then all four sub-games, whether or not the last set-up filled the
// optional ones. Start comes through here too, so mResets counts each start as well as direct
// calls.
void TestLocation::Reset()
{
    ++mResets;
    TakeUseGamesBase::Reset();
    mFirst.Reset();
    mSecond.Reset();
    mThird.Reset();
    mHO.Reset();
}

void TestLocation::UpdateTick()
{
    TakeUseGamesBase::UpdateTick();
    if (mInventory)
        mInventory->UpdateIncomingItems();
}

// Loads one sub-scene and creates its objects. The number picks both the scene file and the
// objects; number 3 gets its file but no objects here. The sub-game is still current on return,
// and SetUp relies on that.
void TestLocation::BuildSubGame(sSubGame& sub, int number)
{
    // Has to come first: the create calls below take no sub-game argument and put their objects
    // into the current one.
    SetCurrentSubGame(&sub);
    sub.mScene->SetOwner(this);
    if (!sub.mScene->Load(TakeUseScenePath(number)))
        throw std::runtime_error("a sub-scene of the test location did not load");
    ReadSubGameProperties(&sub);
    // Objects share the same two handlers, which tell them apart by name.
    const auto bind = [this](const std::shared_ptr<ActiveObject>& object) {
        object->mOnUse = BindMember(&TestLocation::mUseOnObject, this);
        object->mOnClick = BindMember(&TestLocation::mClickObject, this);
    };
    if (number == 1) {
        // The creation order is the order in the sub-game's object list. Each definition name is
        // built from the object's name, so "Lamp" uses "LampDef".
        for (const char* name : {"Door", "Chest", "Lamp"})
            bind(CreateActiveObjectFromDef("_root", name, (std::string(name) + "Def").c_str()));
        // Two separate conditions, because the slot takes ownership of each. Both name the Key, so
        // the Hammer meets neither.
        CreateItemSlotFromDef("_root", "Hook", "HookDef", std::make_unique<ItemNameCondition>("Key"),
                              std::make_unique<ItemNameCondition>("Key"), {});
    } else if (number == 2) {
        bind(CreateActiveObjectFromDef("_root", "Gate", "GateDef"));
    }
}

void TestLocation::SetUp()
{
    ++mSetUps;
    // Optional sub-games close up behind the first two. With just mHOScene set, the list is first,
    // second, hidden-object, null, null; with the room as well, the room comes third and the
    // hidden-object sub-game fourth.
    std::vector<sSubGame*> subs = {&mFirst, &mSecond};
    if (mHiddenObjectRoom)
        subs.push_back(&mThird);
    if (!mHOScene.empty())
        subs.push_back(&mHO.GetSubGame());
    // SetSubGames takes five pointers. At most four are filled above, so the resize pads with null
    // and never cuts an entry off.
    subs.resize(5, nullptr);
    SetSubGames(subs[0], subs[1], subs[2], subs[3], subs[4]);
    // SetSubGameHidden names no sub-game and acts on the one BuildSubGame has just made current,
    // so each hide call has to follow its own build directly.
    if (mHiddenObjectRoom) {
        BuildSubGame(mThird, 3);
        SetSubGameHidden(true);
    }
    // Whatever sub-game this leaves current, building the first one below replaces it.
    if (!mHOScene.empty()) {
        mHO.LoadElements(mHOScene.c_str(), GetSharedThis());
        mHO.SetOnFinished(BindMember(&TestLocation::mOnHOFinished, this));
    }
    BuildSubGame(mSecond, 2);
    SetSubGameHidden(true);
    // Built last and not hidden, so that the first sub-game is the current one when the set-up
    // ends.
    BuildSubGame(mFirst, 1);
    // Has to follow the build of the first sub-game: the lever is created in the current sub-game,
    // and the minigame pointer needs the Door that was made there.
    if (mSavedMembers) {
        mBar = GetMenu();
        mLever = CreateActiveObject("_root", "Lever", 40.0f, 40.0f, 30, 30, L"",
                                    BindMember(&TestLocation::mOnLever, this));
        mPointer = CreateMinigamePointer("M1", Object(mFirst, "Door"), true);
        // Hints of the four kinds, two of them on the shared location-hint id.
        AddPickHint(10, &mFirst, "Key", 2,
                    MakeAnd(MakeHintNeg(MakeRequiredHint(11)),
                            MakeOr(MakeRequiredHint(12), MakeHintNeg(MakeRequiredHint(13)))));
        // Conditions refer to hints by id, so they may name hints that are added later or, like
        // 13, not added here at all. Hint 10 above needs 11 not done and either 12 done or 13 not
        // done, which holds while nothing is done. This one needs 10 or 12.
        AddClickHint(11, &mFirst, "Door", 3, MakeOrRequired(MakeRequiredHint(10), 12));
        AddUseHint(12, &mFirst, "Key", "Hook", 1, MakeHintNeg(MakeRequiredHint(11)));
        // The way to the second sub-scene waits for hint 12; the way back has no condition.
        AddLocationHint(&mFirst, "Arrow", &mSecond, MakeRequiredHint(12));
        AddLocationHint(&mSecond, "Arrow", &mFirst);
    }
    LumeTransform2D bar;
    bar.SetTranslation(kBarX, kBarY);
    mInventory->SetTransform(bar);
    // Comes last, so that the hint meets a complete first sub-game with its objects and hints in
    // place.
    if (mShowMajorHintAtSetUp)
        ShowMajorHint(false);
}

// Draws from back to front, so a later call covers an earlier one. After ClearCurrentSubGame the
// objects are left out, but the inventory bar and the layers above it are still drawn.
void TestLocation::Draw(Graphics* g)
{
    if (Scene* scene = GetCurrentScene()) {
        if (const std::shared_ptr<ClipBase> root = scene->GetRoot())
            root->Draw(g);
    }
    if (mCurrentSubGame != nullptr && mCurrentSubGame->mObjectsContainer)
        mCurrentSubGame->mObjectsContainer->DrawAll(g);
    if (mInventory)
        mInventory->Draw(g);
    DrawParticles(g);
    DrawOverlays(g);
    TakeUseGamesBase::Draw(g);
}

void TestLocation::OnItemTaken(bool fromContainer, bool fromScene)
{
    // Recorded before the switch is checked, so the record grows even when the base class is not
    // told of the item.
    mTaken.emplace_back(fromContainer, fromScene);
    if (mOfferTakenItems)
        TakeUseGamesBase::OnItemTaken(fromContainer, fromScene);
}

void TestLocation::OnUseFinished(bool used, bool returnedToInventory)
{
    // Kept as a record and not passed on to the base class.
    mUseFinished.emplace_back(used, returnedToInventory);
}

bool TestLocation::PlaySound(const std::string& name, int pan, double volume, bool loop, float stopAfter,
                             bool fadeOnStop)
{
    // Recorded before the base class plays it, so the list shows what was asked for, whether or
    // not a sound came out.
    mSounds.push_back(name);
    return TakeUseGamesBase::PlaySound(name, pan, volume, loop, stopAfter, fadeOnStop);
}

float TestLocation::ShowMessage(const std::wstring& text, float fade)
{
    mMessages.emplace_back(text, fade);
    return TakeUseGamesBase::ShowMessage(text, fade);
}

std::shared_ptr<Pfx::pfxParticleSystem> TestLocation::SpawnParticles(const std::string& id, float x, float y,
                                                                     bool flag)
{
    mParticles.emplace_back(id, LumeVector2(x, y));
    return TakeUseGamesBase::SpawnParticles(id, x, y, flag);
}

LumeVector2 TestLocation::PendingHighlight() const
{
    return mHighlightAfterTutorial ? LumeVector2(mHighlightAfterTutorialX, mHighlightAfterTutorialY)
                                   : LumeVector2(-1.0f, -1.0f);
}

eUseResult TestLocation::mUseOnObject(ActiveObject& object, std::shared_ptr<Item>& item)
{
    // Has to be recorded before the item can be dropped below, or its name would be lost. A use
    // without an item is stored with an empty item name.
    mUses.push_back({object.GetName(), item ? item->GetName() : std::string()});
    // Comes before the scripted behaviour: when the lamp warns of the hammer, neither mConsumeOn
    // nor mAnswers is consulted and the item stays.
    if (object.GetName() == "Lamp" && WarnIfItemIs(item, "Hammer", "HammerWarning", false))
        return eUseWarning;
    // The item is a reference to the caller's pointer, so the reset empties that pointer too. For
    // a Key used on a Chest that is in mConsumeOn but has no answer, the record is Chest and Key,
    // the caller's pointer ends up null and the result is eUseNotTaken.
    if (mConsumeOn.count(object.GetName()) != 0)
        item.reset();
    const auto found = mAnswers.find(object.GetName());
    return found != mAnswers.end() ? found->second : eUseNotTaken;
}

// The write order is the format: LoadFields has to read the same values in the same order, and a
// value added here needs its counterpart there.
void TestLocation::SaveFields(Lume::BinaryOArchive& ar)
{
    // The flag first, so that a location made for loading reads what was written.
    ar << mSavedMembers;
    if (mSavedMembers) {
        ar << mBar;
        ar << mLever;
        ar << mPointer;
    }
    // The scene path itself is not written. The flag tells the loader whether a sub-game record
    // follows, since its own mHOScene may be empty.
    const bool withHO = !mHOScene.empty();
    ar << withHO;
    if (withHO)
        mHO.Save(ar);
}

void TestLocation::LoadFields(Lume::BinaryIArchive& ar)
{
    // Thrown before anything is read, so the reported offset is where this location's own fields
    // begin.
    if (mFailLoadFields)
        throw Lume::SavedStateError("the test's load failure", ar.GetOffset());
    ar >> mSavedMembers;
    if (mSavedMembers) {
        Lume::LoadStoredSPtr(ar, mBar);
        ar >> mLever;
        ar >> mPointer;
    }
    bool withHO = false;
    ar >> withHO;
    if (withHO)
        mHO.Load(ar);
}

void TestLocation::mOnLever(ActiveObject& lever)
{
    (void)lever;
    ++mLeverPulls;
}

void TestLocation::mClickObject(ActiveObject& object)
{
    mClicks.push_back(object.GetName());
}

// Returns the first match in list order and skips null entries.
std::shared_ptr<ActiveObject> TestLocation::Object(const sSubGame& sub, const std::string& name) const
{
    for (const std::shared_ptr<ActiveObject>& object : sub.mObjects)
        if (object && object->GetName() == name)
            return object;
    return nullptr;
}

std::shared_ptr<ItemSlot> TestLocation::Hook() const
{
    // The set-up creates a single slot in the first sub-game, so the front one is the Hook. Before
    // the set-up the list is empty and the result is null.
    return mFirst.mItemSlots.empty() ? nullptr : mFirst.mItemSlots.front();
}

Item* TestLocation::FindItem(const std::string& name) const
{
    BaseObjectRef ref;
    ref.FindByName(name.c_str());
    // Gives null both when nothing has that name and when the named object is not an Item. The
    // reference ends with this function, so the returned plain pointer does not keep the item
    // alive.
    return dynamic_cast<Item*>(ref.Get());
}

const std::vector<SolidImage>& TakeUseImages()
{
    static const std::vector<SolidImage> images = {
        {"IMAGE_TU_ROOM1", 256, 192, 0xFF30405Cu}, {"IMAGE_TU_ROOM2", 256, 192, 0xFF403020u},
        {"IMAGE_TU_DOOR", 160, 240, 0xFF805030u},  {"IMAGE_TU_CHEST", 200, 140, 0xFF606020u},
        {"IMAGE_TU_LAMP", 80, 160, 0xFFE0E080u},   {"IMAGE_TU_HOOK", 60, 60, 0xFF909090u},
        {"IMAGE_TU_KEY", 40, 30, 0xFFFFC020u},     {"IMAGE_TU_HAMMER", 50, 30, 0xFFC03030u}};
    return images;
}

// --- TakeUseTest ----------------------------------------------------------------------

TakeUseTest::TakeUseTest()
{
    mVariables = {
        {"COMBO_LENGTH", 5}, {"COMBO_DIVIDER", 2}, {"COMBO_POINTS", 10}, {"CORRECT_ACTION_POINTS", 100}};
    // Passes the address of the fixture's table, so a test can still change mVariables after this.
    mApp.mpVariables = std::make_shared<TestLocationVariables>(&mVariables);
    LoadSolidImages("TakeUse", TakeUseImages());
}

// TearDown has normally dropped the location already; the second call then finds no screens and
// changes nothing.
TakeUseTest::~TakeUseTest()
{
    // The location leaves before the images its objects point at.
    DropLocation();
    // The application belongs to the base fixture and outlives mVariables, so the object that
    // points into that table is released here.
    mApp.mpVariables.reset();
}

void TakeUseTest::TearDown()
{
    // Objects still alive belong to the location; it goes first.
    DropLocation();
    // With the location gone the table should be empty. An entry still set fails this test and is
    // then cleared, so that the same leftover is not reported again by the next one.
    for (int index = 0; index < kClicableMapSize; ++index) {
        if (ClicableMap[index] != nullptr) {
            ADD_FAILURE() << "object table entry " << index << " is still set";
            ClicableMap[index] = nullptr;
        }
    }
}

void TakeUseTest::DropLocation()
{
    // The spawners keep their bars past the screens; a change left pending
    // would keep what its call holds (a location's inventory) alive with them.
    for (const ScreenRef& screen : mApp.mScreens)
        if (const auto* game = dynamic_cast<const GamesBase*>(screen.get()))
            if (auto* bar = dynamic_cast<RecordingMenu*>(game->GetMenu().get()))
                bar->mOnModeChanged = nullptr;
    // A screen without a parent is not in the widget tree and needs no removal.
    for (const ScreenRef& screen : mApp.mScreens)
        if (screen->mParent != nullptr)
            mApp.mpWidgetManager->RemoveWidget(screen.get());
    mApp.mScreens.clear();
    // Gives up the fixture's own reference. A test that still holds the shared pointer keeps the
    // location and its objects alive past this point.
    mLocation.reset();
}

std::unique_ptr<MemoryImage> TakeUseTest::DrawWindowPng(const std::string& path)
{
    auto picture = std::make_unique<MemoryImage>();
    picture->Create(1024, 768);
    // Opaque black, written straight into the pixels; BitsChanged then tells the picture that they
    // were altered, before anything is drawn on it.
    std::fill_n(picture->GetBits(), 1024 * 768, 0xFF000000u);
    picture->BitsChanged();
    mApp.DrawWidgets(*picture);
    Platform::WritePng(path, picture->GetBits(), 1024, 768, Platform::PngAlpha::Keep);
    // A non-fatal check, so the picture is returned even when the file is missing.
    EXPECT_TRUE(std::filesystem::exists(path)) << path;
    return picture;
}

std::shared_ptr<TestLocation> TakeUseTest::PushLocation(bool showMajorHint)
{
    return PushMadeLocation(std::make_shared<TestLocation>(&mApp), showMajorHint);
}

std::shared_ptr<TestLocation> TakeUseTest::PushMadeLocation(std::shared_ptr<TestLocation> location,
                                                            bool showMajorHint)
{
    // make_shared does not fill mWeakSelf. It is set before the push, as are the flags below,
    // because SetUp reads them while the application is being stepped.
    location->mWeakSelf = location;
    location->mSavedMembers = mSavedMembers;
    location->SetImage(mApp.GetImage(kBlackImage));
    location->mShowMajorHintAtSetUp = showMajorHint;
    mApp.PushScreen(location, false);
    // Stops at the first step that completes the set-up, or gives up after 200. A location whose
    // mSetUps is already above zero is not stepped at all.
    for (int step = 0; step < 200 && location->mSetUps == 0; ++step)
        mApp.Step(1);
    if (location->mSetUps == 0)
        throw std::runtime_error("the test location was not set up");
    // Reached on success alone; after the throw above mLocation keeps its earlier value.
    mLocation = location;
    return location;
}

LumeVector2 TakeUseTest::PositionOf(const Item& item)
{
    return item.GetPosition();
}

void TakeUseTest::ClickAt(float x, float y)
{
    // The cast drops the fraction, so 152.9 becomes 152. The pointer is moved there first, so the
    // click comes at a place it has already reached.
    mApp.Move(int(x), int(y));
    mApp.Click(int(x), int(y));
    mApp.Step(1);
}

} // namespace Lume::Testing
