// The memory board before and around its game: the crystal hidden in the
// chink, the slot it goes into, the launch spot, the four tutorial texts, the
// board's own hint choice and the location hints.
#include "minigames/MemoBoard.h"

#include "app/LumeAppBase.h"
#include "game/MenuInterface.h"
#include "game/MinigamePointer.h"
#include "game/TakeUseHints.h"
#include "minigames/MinigameFrame.h"
#include "objects/ActiveObject.h"
#include "objects/Inventory.h"
#include "objects/Item.h"
#include "scene/SimplePhysic.h"

#include <cfloat>
#include <cmath>

namespace {

// Without an application the text is empty, so the tutorial calls still get a valid string.
std::wstring MemoQuestText(Lume::LumeAppBase* app, const char* key)
{
    return app != nullptr ? app->GetString(key) : std::wstring();
}

} // namespace

// mbCrystalPlaced is set when the game is launched, and from then on no slot is made. Before that
// a repeated call removes the old slot first, so two never lie on top of each other.
void TMemoBoard::CreateCrystalQuest()
{
    if (mbCrystalPlaced)
        return;
    if (mCrystalSlot) {
        mCrystalSlot->RemoveButton();
        mCrystalSlot->Detach();
    }
    mCrystalSlot = SetUseHandler(
        CreateActiveObjectFromDef("_root", "HiddenCrystalSlot", "HiddenCrystalSlot"),
        [this](ActiveObject& object, std::shared_ptr<Item>& item) { return UseOnCrystalSlot(object, item); });
}

// Swaps the crystal in the scene for an inventory item: the clicked object and the crystal's image
// go first, then the item is created under the name that UseOnCrystalSlot checks.
void TMemoBoard::TakeCrystal(BaseObject& object)
{
    object.mSetActive(false);
    object.SetHidden(true);
    SetVisible("_root.Chink.hiddenCrystal", false);
    std::shared_ptr<Item> crystal;
    CreateItemOnScreen({kCrystalItem, kCrystalItem, "HiddenCrystalDef"}, 0, 0, crystal, true);
    FireParticles("_root.WaterParticle");
    PlaySound("SOUND_MEMO_WATER", 0, 0.1, true, FLT_MAX, false);
}

// No item or a wrong one returns eUseNotTaken and leaves the caller's item untouched. The right
// one closes the slot and opens the way to the launch spot.
eUseResult TMemoBoard::UseOnCrystalSlot(ActiveObject& object, std::shared_ptr<Item>& item)
{
    if (!item || item->GetName() != kCrystalItem)
        return eUseNotTaken;
    // The item is passed by reference, so this clears the caller's pointer as well: the crystal is
    // used up.
    item.reset();
    object.mSetActive(false);
    object.SetHidden(true);
    SetVisible("_root.AcceptButton.buttonImage", true);
    if (mvBoardObjects[0])
        mvBoardObjects[0]->SetMessageText(std::wstring());
    CreateLaunchSpot();
    PlaySound("SOUND_MEMO_BIG_JEWEL_INSERT", 0, 1.0, false, 0.0f, false);
    return eUseUsed;
}

// The pointer is tied to the spot created just before it, so the order matters. LaunchMemoGame
// switches both off again.
void TMemoBoard::CreateLaunchSpot()
{
    mLaunchSpot = SetClickHandler(CreateActiveObjectFromDef("_root", "M2", "M2Def"),
                                  [this](ActiveObject& object) { LaunchMemoGame(object); });
    mLaunchPointer = CreateMinigamePointer("M1", mLaunchSpot, true);
}

void TMemoBoard::LoadMemoQuestionHints()
{
    LoadQuestionHintsOnce(*this, kQuestionHints, 0);
}

// The scene's controls are closed before the menu changes mode, so the launch spot cannot be
// clicked again and the inventory is out of the way. The accept button is the control that takes
// over.
void TMemoBoard::LaunchMemoGame(ActiveObject& object)
{
    // 1.-3.
    LoadMemoQuestionHints();
    mbCrystalPlaced = true;
    object.mSetActive(false);
    if (mLaunchSpot)
        mLaunchSpot->mSetActive(false);
    if (mLaunchPointer)
        mLaunchPointer->mMinigamePointerEnable(false);
    if (mAcceptButton)
        mAcceptButton->mSetActive(true);
    if (mInventory)
        mInventory->mSetActive(false);
    // 4. The bar's minigame mode; the tutorial's first text for a new player.
    const std::shared_ptr<TMenuIntereface> menu = GetMenu();
    if (menu)
        menu->SetTimerBarEnabled(true);
    // A player who has done the tutorial gets the end button's timer once the menu has changed
    // mode. For a new player no callback is passed, and OnTutorialDone starts the timer instead.
    if (ProfileHasCompleted(kTutorialName)) {
        if (menu)
            menu->ChangeMode(2, [this] { CheckEndButton(); });
    } else {
        ShowTutorialText(MemoQuestText(AppOrGlobal(), "MEMO_TUT_LAUNCH"), nullptr, false);
        PointAtAcceptButton();
        if (menu)
            menu->ChangeMode(2, nullptr);
    }
    // 5.-8.
    ShowGlows();
    ReportStageStart();
    PlaySound("SND_COMMON_MG_START", 0, 1.0, false, 0.0f, false);
    // From here on ChooseHint answers with the game's own hints and AddLocationHints leaves out
    // the quest steps.
    mbInMemoGame = true;
}

void TMemoBoard::PointAtAcceptButton()
{
    PointTutorialArrowAtObject(
        mAcceptButton.get(), [this] { HideTutorial(); }, 0);
}

void TMemoBoard::ShowPickupTutorial()
{
    if (mbPickupTutorialShown)
        return;
    AddCommand(
        [this] { ShowTutorialText(MemoQuestText(AppOrGlobal(), "MEMO_TUT_PICKUP_GEMS"), nullptr, true); },
        0.0f, kPickupTutorialDelay);
    // Set when the text is queued, not when it appears, so a second call during the delay does not
    // queue it twice.
    mbPickupTutorialShown = true;
}

// Starts a chain: the arrow's callback leads to ShowResetTutorial, whose text leads to
// OnTutorialDone. While mbVerifyTutorialOpen is set, ChooseHint shows the fixed marker instead of
// a gem's trail.
void TMemoBoard::ShowVerifyTutorial()
{
    if (mbVerifyTutorialShown)
        return;
    mbVerifyTutorialOpen = true;
    ShowTutorialText(MemoQuestText(AppOrGlobal(), "MEMO_TUT_VERIFY"), nullptr, false);
    PointTutorialArrowAtObject(
        mAcceptButton.get(), [this] { ShowResetTutorial(); }, 0);
    mbVerifyTutorialShown = true;
}

// The verify text is hidden before the next one is shown. The accept button stays off until
// OnTutorialDone, so the board cannot be verified while the reset text is open.
void TMemoBoard::ShowResetTutorial()
{
    mbVerifyTutorialOpen = false;
    HideTutorial();
    ShowTutorialTextAt(
        MemoQuestText(AppOrGlobal(), "MEMO_TUT_RESET"), kResetTutorialX, kResetTutorialY,
        [this] { OnTutorialDone(); }, true);
    if (mAcceptButton)
        mAcceptButton->mSetActive(false);
}

void TMemoBoard::OnTutorialDone()
{
    // Must come before CheckEndButton, which does nothing while the profile lacks this entry.
    MarkProfileCompleted(kTutorialName);
    CheckEndButton();
    if (mAcceptButton)
        mAcceptButton->mSetActive(true);
}

void TMemoBoard::CheckEndButton()
{
    if (!ProfileHasCompleted(kTutorialName))
        return;
    if (const std::shared_ptr<TMenuIntereface> menu = GetMenu())
        menu->StartTimer(nullptr, kEndButtonSeconds);
}

// Runs once. The quest hints form a chain, chink, then slot, then launch spot, each requiring the
// one before. They are left out when the game is running or over; the exit hint is added either
// way.
void TMemoBoard::AddLocationHints()
{
    if (mbHintsAdded)
        return;
    mbHintsAdded = true;
    if (!mbInMemoGame && !mbEnded) {
        AddClickHint(kHintChink, &mSubGame, "Chink", 1);
        AddUseHint(kHintCrystalSlot, &mSubGame, kCrystalItem, "HiddenCrystalSlot", 1,
                   MakeRequiredHint(kHintChink));
        AddClickHint(kHintLaunch, &mSubGame, "M2", 1, MakeRequiredHint(kHintCrystalSlot));
    }
    AddClickHint(kHintExit, &mSubGame, "Exit", 99);
}

// Returns true when a hint was shown. Outside the game an inactive board leaves the choice to the
// base class; inside it, a moving board or the open verify text gives a fixed marker.
bool TMemoBoard::ChooseHint()
{
    if (!mbBoardActive || mbVerifyTutorialOpen) {
        if (!mbInMemoGame)
            return TakeUseGamesBase::ChooseHint();
        SpawnMinigameHint(kHintMarkerX, kHintMarkerY);
        return true;
    }
    for (int i = 0; i < int(mvGemBodies.size()); ++i) {
        const Lume::LumeVector2 centre = mvGemBodies[std::size_t(i)]->GetPosition();
        const Lume::LumeVector2 target = TargetPoint(i);
        // The first gem farther from its target than kHintDistance gets the trail, one per hint.
        // Offsets of 30 and 40 count as a distance of 50. If no gem is that far off, the result is
        // false.
        if (std::hypot(centre.x - target.x, centre.y - target.y) > kHintDistance) {
            SpawnHintParticleTrail(centre, target);
            return true;
        }
    }
    return false;
}
