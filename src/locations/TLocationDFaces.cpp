// Location D: the stone faces of D2 that take black rubies and give red ones
// back, the doors they open, the two cubby-holes with their minigames and
// wheels, the observables of D2, and the search for the ten buttons of D3
// that opens D3's doors. Also the fire slots' hint texts, which the faces
// change.

#include "locations/TLocationD.h"

#include "app/LumeAppBase.h"
#include "clips/ClipBase.h"
#include "clips/Scene.h"
#include "game/MenuInterface.h"
#include "game/MinigamePointer.h"
#include "game/TakeUseHints.h"
#include "minigames/RiddleGame.h"
#include "minigames/TwoMatching.h"
#include "objects/HiddenObjectsList.h"
#include "objects/Inventory.h"
#include "objects/Item.h"
#include "scene/Command.h"
#include "scene/CommandBuilders.h"
#include "scene/Fader.h"
#include "scene/ImageExRenderable.h"
#include "scene/Transform.h"

namespace {

// The image of an extended-image object of the scene; empty when the scene,
// the object or the image is missing.
std::shared_ptr<Lume::TImageExRenderable> LocationDFacesImage(Scene* scene, const std::string& path)
{
    const std::shared_ptr<ClipBase> clip = scene != nullptr ? scene->FindObject(path) : nullptr;
    return clip ? std::dynamic_pointer_cast<Lume::TImageExRenderable>(clip->GetContent()) : nullptr;
}

// A missing image counts as not shown. The faces keep no separate record of their rubies: the
// visibility of these images is the state that the use methods and mD2CheckRubys read.
bool LocationDFacesShown(Scene* scene, const std::string& path)
{
    const std::shared_ptr<Lume::TImageExRenderable> image = LocationDFacesImage(scene, path);
    return image && image->IsVisible();
}

// Does nothing when the image is missing, so a later LocationDFacesShown still answers false.
void LocationDFacesShow(Scene* scene, const std::string& path, bool visible)
{
    if (const std::shared_ptr<Lume::TImageExRenderable> image = LocationDFacesImage(scene, path))
        image->SetVisible(visible);
}

bool LocationDFacesTypeIs(const std::shared_ptr<Item>& item, const char* type)
{
    return item && item->msType == type;
}

// The order in which the buttons are listed.
constexpr const char* kLocationDFacesButtonOrder[TLocationD::kButtons] = {
    "Button1", "Button8", "Button5", "Button9", "Button3",
    "Button7", "Button2", "Button4", "Button6", "Button10"};

} // namespace

// Without an application the text is empty, and callers pass it on as it is.
std::wstring TLocationD::LocalText(const char* key) const
{
    Lume::LumeAppBase* app = AppOrGlobal();
    return app != nullptr ? app->GetString(key) : std::wstring();
}

void TLocationD::ShowLocalMessage(const char* key, float fade)
{
    ShowMessage(LocalText(key), fade);
}

// The caller gets no handle back, so a call queued here cannot be stopped through its command as
// the moving shadow's can.
void TLocationD::QueueCall(std::function<void()> call, float delay)
{
    GetCommandManager().AddCall(std::move(call), 0.0f, delay);
}

// --- The fire slots' hint texts ---------------------------------------------------------

void TLocationD::mD1ChangeFireHint(int mode)
{
    // Mode 2 gives every fire slot the second hint. Any other mode empties the text and also ends
    // the glimmering.
    const std::wstring text = mode == 2 ? LocalText("D1_FIRE_HINT2") : std::wstring();
    for (const std::shared_ptr<ActiveObject>& slot : mFireSlots) {
        if (!slot)
            continue;
        slot->SetMessageText(text);
        if (mode != 2)
            slot->SetGlimmering(false);
    }
}

// --- The faces ------------------------------------------------------------------------

void TLocationD::RejectRedRubies(ActiveObject& face, std::initializer_list<const char*> images,
                                 std::initializer_list<int> offsets)
{
    // Expects the red rubies to be visible in the face already and their items consumed. It queues
    // the message, then undoes the offering at kRubyReturnDelay: new items appear, the images
    // vanish and the face works again.
    Scene* scene = mD2.mScene.get();
    QueueCall(Lume::BindMember(&TLocationD::mD2BadRubyMessage, this), kBadRubyMessageDelay);
    const Lume::LumeVector2 at = face.GetPosition();
    // One ruby comes back per offset. With the face at x = 400 and a spread of 30, the offsets of
    // Face2 give x = 370 and x = 430, so the two do not overlap exactly.
    for (const int dx : offsets)
        QueueCall(Lume::BindMember(&TLocationD::mD2ReturnRuby, this, int(at.x) + dx, int(at.y)),
                  kRubyReturnDelay);
    for (const char* path : images)
        if (const std::shared_ptr<Lume::TImageExRenderable> image = LocationDFacesImage(scene, path))
            QueueCall(Lume::BindMember(&Lume::TImageExRenderable::mSetVisible, image, false),
                      kRubyReturnDelay);
    // The face stays off until the rubies are back, so no further ruby can be put in while the
    // queued calls are pending. Only a live self pointer allows the reactivation to be queued.
    face.mSetActive(false);
    if (const std::shared_ptr<BaseObject> self = face.GetSelf().lock())
        QueueCall(Lume::BindMember(&BaseObject::mSetActive, self, true), kRubyReturnDelay);
    mD1ChangeFireHint(2);
    // Closes the way to D1 for the same time; mD2ReturnRuby opens it again.
    if (mD2GotoD1)
        mD2GotoD1->mSetActive(false);
}

// Handles Face4 in D2's scene, whatever the name suggests. It has one place: a black ruby stays, a
// red one is shown for a while and then rejected.
eUseResult TLocationD::mD1Face2Use(ActiveObject& object, std::shared_ptr<Item>& item)
{
    Scene* scene = mD2.mScene.get();
    if (LocationDFacesTypeIs(item, "Ruby")) {
        PlaySound(kRubyIntoMaskSound);
        // The place is taken, so the ruby is refused and the item is left with the caller.
        if (LocationDFacesShown(scene, "_root.Face4.black1") ||
            LocationDFacesShown(scene, "_root.Face4.red1"))
            return eUseNotTaken;
        LocationDFacesShow(scene, "_root.Face4.red1", true);
        // The item is passed by reference, so the reset takes it from the caller. What the player
        // gets back later is a new item made by mD2ReturnRuby.
        item.reset();
        object.SetMessageText(LocalText("D2_FACE1_HINT2"));
        Fade("_root.GlowEyes4a", 0.0f, false);
        RejectRedRubies(object, {"_root.Face4.red1"}, {0});
        return eUseWarning;
    }
    if (LocationDFacesTypeIs(item, "BlackRuby")) {
        PlaySound(kRubyIntoMaskSound);
        if (LocationDFacesShown(scene, "_root.Face4.black1"))
            return eUseNotTaken;
        LocationDFacesShow(scene, "_root.Face4.black1", true);
        item.reset();
        Fade("_root.GlowEyes4", 0.0f, false);
        object.SetMessageText(LocalText("D2_FACE_WORK"));
        ShowLocalMessage("D2_GOOD_RUBY");
        // The faces may be filled in any order, so either one can receive the last ruby and both
        // make this check.
        mD2CheckRubys();
        return eUseUsed;
    }
    return eUseNotTaken;
}

// Face2 has two places. One red ruby is accepted without comment, a second sets off the rejection
// of both, and two black ones complete the face.
eUseResult TLocationD::mD2Face2Use(ActiveObject& object, std::shared_ptr<Item>& item)
{
    Scene* scene = mD2.mScene.get();
    if (LocationDFacesTypeIs(item, "Ruby")) {
        PlaySound(kRubyIntoMaskSound);
        // Once a black ruby is in, a red one only brings up the hint and is not consumed.
        if (LocationDFacesShown(scene, "_root.Face2.black1") ||
            LocationDFacesShown(scene, "_root.Face2.black2")) {
            ShowLocalMessage("D2_FACE2_HINT2");
        } else if (!LocationDFacesShown(scene, "_root.Face2.red1")) {
            LocationDFacesShow(scene, "_root.Face2.red1", true);
            item.reset();
        } else if (!LocationDFacesShown(scene, "_root.Face2.red2")) {
            LocationDFacesShow(scene, "_root.Face2.red2", true);
            item.reset();
            object.SetMessageText(LocalText("D2_FACE2_HINT2"));
            Fade("_root.GlowEyes2a", 0.0f, false);
            RejectRedRubies(object, {"_root.Face2.red1", "_root.Face2.red2"},
                            {-kRubyReturnSpread, kRubyReturnSpread});
        }
        // Shared by all red cases, so the result alone does not tell whether the ruby was
        // consumed; the emptied item does.
        return eUseWarning;
    }
    if (LocationDFacesTypeIs(item, "BlackRuby")) {
        PlaySound(kRubyIntoMaskSound);
        if (!LocationDFacesShown(scene, "_root.Face2.black1")) {
            LocationDFacesShow(scene, "_root.Face2.black1", true);
            item.reset();
            // A single red ruby left in the face is handed back at once, without the delay of a
            // rejection. red2 needs no test, since it is shown only together with red1 and that
            // pair is already being rejected.
            if (LocationDFacesShown(scene, "_root.Face2.red1")) {
                LocationDFacesShow(scene, "_root.Face2.red1", false);
                const Lume::LumeVector2 at = object.GetPosition();
                mD2ReturnRuby(int(at.x), int(at.y));
            }
            object.SetMessageText(LocalText("D2_FACE2_HINT2"));
            ShowLocalMessage("D2_GOOD_RUBY");
            return eUseUsed;
        }
        // Reached only with black1 in place, so this ruby completes the face. That is why the
        // check for the doors is made here and not after the first black ruby.
        if (!LocationDFacesShown(scene, "_root.Face2.black2")) {
            LocationDFacesShow(scene, "_root.Face2.black2", true);
            item.reset();
            Fade("_root.GlowEyes2", 0.0f, false);
            object.SetMessageText(LocalText("D2_FACE_WORK"));
            ShowLocalMessage("D2_GOOD_RUBY");
            mD2CheckRubys();
            return eUseUsed;
        }
        return eUseNotTaken;
    }
    return eUseNotTaken;
}

void TLocationD::mD2Face1Click(ActiveObject&) {}

void TLocationD::mD2Face2Click(ActiveObject&) {}

// Makes a fresh ruby at the given place. It runs once per returned ruby, so after a double
// rejection the way to D1 is activated twice, which changes nothing the second time.
void TLocationD::mD2ReturnRuby(int x, int y)
{
    CreateAndPlaceItem(kRubies[0].Names(), x, y, false);
    if (mD2GotoD1)
        mD2GotoD1->mSetActive(true);
}

void TLocationD::mD2CheckRubys()
{
    Scene* scene = mD2.mScene.get();
    // All three places must hold black rubies. The first one found empty ends the check, so
    // calling this after each completed face is harmless.
    for (const char* path : {"_root.Face2.black1", "_root.Face2.black2", "_root.Face4.black1"})
        if (!LocationDFacesShown(scene, path))
            return;
    // The small glows are switched in one step before the big ones start to fade.
    for (int i = 1; i <= kGlowEyes; ++i)
        SetAlpha("_root.GlowEyes" + std::to_string(i), false, false);
    for (int i = 1; i <= kGlowEyes; ++i)
        Fade("_root.GlowEyesBig" + std::to_string(i), 0.0f, false);
    mD2OpenDoors();
}

void TLocationD::mD2OpenDoors()
{
    Scene* scene = mD2.mScene.get();
    if (const std::shared_ptr<Lume::TImageExRenderable> top = LocationDFacesImage(scene, "_root.Doors.Top")) {
        const std::shared_ptr<Lume::TFader>& fader = top->GetFader();
        if (fader) {
            // The fade has to start from full opacity, whatever alpha the fader had before.
            fader->SetAlpha(1.0f);
            Lume::QueueFaderCommand(fader, GetCommandManager(), false, kDoorsTopFadeSeconds,
                                    kDoorsTopFadeDelay);
        }
    }
    // The movement is given as a speed and a time: at 20 units per second for 3 seconds the doors
    // would sink by 60.
    if (scene != nullptr)
        MoveTransform(scene->FindTransform("_root.Doors"), 0.0f, kDoorsSinkSpeed, kDoorsSinkSeconds,
                      kDoorsSinkDelay, true);
    // The cubby-holes become usable only after this delay, while the plates below are switched off
    // at once.
    QueueCall(Lume::BindMember(&TLocationD::mD2EnableCubbys, this), kCubbiesEnableDelay);
    for (const std::shared_ptr<ActiveObject>& plate : {mStonyPlate1, mStonyPlate2})
        if (plate)
            plate->mSetActive(false);
    // One gate sound for each stage, started with the same delays as the fade of the top and the
    // sinking.
    PlaySoundDelayed(kDoorsTopFadeDelay, kGateSound, 0, 1.0, true, 0.9f);
    PlaySoundDelayed(kDoorsSinkDelay, kGateSound, 0, 1.0, true, kDoorsSinkSeconds);
}

void TLocationD::mD2EnableCubbys()
{
    // Each cubby-hole has a clickable object and a minigame pointer. Both are switched together
    // here and switched off together in CubbyGameWon.
    for (const std::shared_ptr<ActiveObject>& cubby : {mCuby1, mCuby2})
        if (cubby)
            cubby->mSetActive(true);
    for (const std::shared_ptr<MinigamePointer>& pointer : {mCuby1Pointer, mCuby2Pointer})
        if (pointer)
            pointer->mMinigamePointerEnable(true);
}

// --- The cubby-holes ------------------------------------------------------------------

void TLocationD::PushMinigameAfterFade(std::weak_ptr<Lume::Widget> game)
{
    // FadeIn returns the time to wait before the minigame's screen is pushed. The weak pointer
    // does not own the game; the location's member does.
    const float t = FadeIn();
    PushScreenAfter(game.lock(), t);
}

void TLocationD::mD2Cubby1Click(ActiveObject&)
{
    // The game is built on the first click and reused afterwards, so a player who leaves and
    // returns gets the same object.
    if (!mRiddleGame) {
        mRiddleGame = std::make_shared<TRiddleGame>(kRiddleName, "D", AppOrGlobal(), false);
        // The object's shared pointer exists only after make_shared has returned, so the weak self
        // reference has to be set from outside.
        mRiddleGame->mWeakSelf = mRiddleGame;
        mRiddleGame->SetFinishCallback(Lume::BindMember(&TLocationD::mD2Game1Win, this));
    }
    PushMinigameAfterFade(mRiddleGame);
}

void TLocationD::mD2Cubby2Click(ActiveObject&)
{
    // Kept alive by the member between visits, like the riddle game.
    if (!mTwoMatchingGame) {
        mTwoMatchingGame = std::make_shared<TwoMatchingMinigame>(AppOrGlobal(), kTwoMatchingLevels);
        mTwoMatchingGame->mWeakSelf = mTwoMatchingGame;
        mTwoMatchingGame->SetFinishCallback(Lume::BindMember(&TLocationD::mD2Game2Win, this));
    }
    PushMinigameAfterFade(mTwoMatchingGame);
}

void TLocationD::CubbyGameWon(const std::shared_ptr<MinigamePointer>& pointer,
                              const std::shared_ptr<ActiveObject>& cubby, int n)
{
    // The entry is closed before the opening is queued, so the won game cannot be started again
    // during the delay.
    if (pointer)
        pointer->mMinigamePointerEnable(false);
    if (cubby)
        cubby->mSetActive(false);
    AddCommand(Lume::BindMember(&TLocationD::mD2CubbyOpen, this, n), 0.0f, kCubbyOpenDelay);
}

void TLocationD::mD2Game1Win(bool won)
{
    // A lost game changes nothing, so the cubby-hole stays active for another try.
    if (won)
        CubbyGameWon(mCuby1Pointer, mCuby1, 1);
}

void TLocationD::mD2Game2Win(bool won)
{
    if (won)
        CubbyGameWon(mCuby2Pointer, mCuby2, 2);
}

void TLocationD::mD2CubbyOpen(int cubby)
{
    // The number selects the scene objects: 2 leads to _root.teeth2 and _root.Wheel2.
    const std::string n = std::to_string(cubby);
    if (const std::shared_ptr<Lume::TImageExRenderable> teeth =
            LocationDFacesImage(mD2.mScene.get(), "_root.teeth" + n)) {
        const std::shared_ptr<Lume::TFader>& fader = teeth->GetFader();
        if (fader) {
            fader->SetAlpha(1.0f);
            Lume::QueueFaderCommand(fader, GetCommandManager(), false, kTeethFadeSeconds, 0.0f);
        }
    }
    // If the wheel's place is not found, the position keeps its default and the wheel is still
    // created, so the player does not go without it.
    Lume::LumeVector2 at;
    if (Scene* scene = GetCurrentScene())
        if (const std::shared_ptr<ClipBase> place = scene->FindObject("_root.Wheel" + n))
            at = place->GetWorldPosition();
    CreateAndPlaceItem(kWheel.Names(), int(at.x), int(at.y), false);
    const std::shared_ptr<cHintBase>& hint = cubby == 1 ? mCuby1Hint : mCuby2Hint;
    // The choice above takes the second hint for any number but 1, so the number is tested again
    // before a hint is changed.
    if ((cubby == 1 || cubby == 2) && hint)
        hint->SetCount(0);
}

// --- The observables of D2 --------------------------------------------------------------

void TLocationD::mD2SkeletonClick(ActiveObject& object)
{
    // The observation is revealed once; later clicks do nothing.
    if (mbSkeletonObserved)
        return;
    const Lume::LumeVector2 at = object.GetPosition();
    // Until the profile has completed the observation tutorial, the skeleton shows the tutorial's
    // text in place of its own hint.
    const char* message =
        ProfileHasCompleted(kObservationTutorial) ? "D2_SKELETON_HINT" : "A_TUTORIAL_HINT_9";
    RevealObservable(at.x, at.y, "D2", "D2_OBSERVATION1", LocalText("D2_OBSERVATION1"), LocalText(message),
                     kMessageFade);
    mbSkeletonObserved = true;
}

void TLocationD::mD2ReliefsClick(ActiveObject& object)
{
    if (mbReliefsObserved)
        return;
    const Lume::LumeVector2 at = object.GetPosition();
    RevealObservable(at.x, at.y, "D2", "D2_OBSERVATION2", LocalText("D2_OBSERVATION2"),
                     LocalText("D2_RELIEFS_HINT"), kMessageFade);
    mbReliefsObserved = true;
}

// --- The button search of D3 --------------------------------------------------------------

void TLocationD::mD3CubbyClick(ActiveObject& object)
{
    // Switched off first, so that a second click cannot create the buttons again.
    object.mSetActive(false);
    Scene* scene = mD3.mScene.get();
    for (int i = 1; i <= kButtons; ++i) {
        const std::string name = "Button" + std::to_string(i);
        std::shared_ptr<ActiveObject> button = CreateActiveObjectFromDef("_root", name.c_str(), "ButtonDef");
        SetClickHandler(button, Lume::BindMember(&TLocationD::mD3ButtonClick, this));
        if (!button)
            continue;
        // The pressed-out symbol is the button's shape.
        if (const std::shared_ptr<Lume::TImageExRenderable> off =
                LocationDFacesImage(scene, "_root." + name + ".off"))
            if (off->GetImage() != nullptr)
                button->SetHitMaskImage(off->GetImage());
        // Ends up as the last button that could be created, Button10 if none failed.
        mLastButton = button;
    }
    ShowMajorHint(true);
    for (const std::shared_ptr<ActiveObject>& painting : mPaintings)
        if (painting)
            painting->mSetActive(false);
    // Comes last, when the buttons the list will name already exist.
    StartButtonHunt();
}

void TLocationD::StartButtonHunt()
{
    // The list is dropped when the hunt is finished, so a later call ends here.
    if (!mHOList)
        return;
    mHOList->mFoundColor =
        Lume::Color(kFoundColorRgba[0], kFoundColorRgba[1], kFoundColorRgba[2], kFoundColorRgba[3]);
    Scene* scene = mD3.mScene.get();
    // The label comes from the scene's string of the same name, or is empty without a scene. The
    // type itself must match the button's object name, because mD3ButtonClick reports finds by
    // that name.
    for (const char* type : kLocationDFacesButtonOrder)
        mHOList->AddHiddenType(scene != nullptr ? scene->GetWString(type, std::wstring()) : std::wstring(),
                               type, 1);
    // The layout needs the full set of entries, so it follows the loop.
    mHOList->LayoutColumns();
    mHOList->Start();
    // A held item goes back before the inventory is switched off.
    ReturnHeldItem();
    if (mInventory)
        mInventory->mSetActive(false);
    mHOList->mSetActive(false);
    ShowListPanel();
    ShowLocalMessage("D3_HO_ACTIVATE");
}

void TLocationD::mD3ButtonClick(ActiveObject& object)
{
    // Each button can be pressed only once, which is what lets the plain counter below stand for
    // the number of different buttons found.
    object.mSetActive(false);
    ++miButtonsPressed;
    const std::string path = "_root." + object.GetName();
    if (Scene* scene = mD3.mScene.get()) {
        if (const std::shared_ptr<ClipBase> clip = scene->FindObject(path)) {
            const Lume::LumeVector2 at = clip->GetWorldPosition();
            // The signs depend on the side of the screen: with positive sink constants a button
            // left of the centre moves right and one above it moves down, so all sink towards the
            // middle.
            const float sx = at.x < kScreenCentreX ? 1.0f : -1.0f;
            const float sy = at.y < kScreenCentreY ? 1.0f : -1.0f;
            MoveTransform(clip->GetTransform(), kButtonSinkX * sx, kButtonSinkY * sy, kButtonSinkSeconds,
                          0.0f, true);
        }
    }
    Fade(path + ".on", 0.0f, false);
    Fade(ButtonGlowPath(object.GetName()), 0.0f, false);
    if (mHOList)
        mHOList->FoundItem(object.GetName());
    PlaySound("SOUND_D_HO_BUTTON_PRESS");
    // The counter rises by one per press, so this is true for one press only. FoundItem has to
    // come before it, because FinishButtonHunt releases the list.
    if (miButtonsPressed == kButtons) {
        OpenD3Doors();
        FinishButtonHunt();
    }
}

std::string TLocationD::ButtonGlowPath(const std::string& buttonName)
{
    // "_root.Button7" becomes "_root.ButtonGlow7.glow".
    std::string path = "_root." + buttonName;
    // Position 12 is the end of "_root.Button", 6 + 6 characters, so the number follows the
    // inserted word: Button10 gives _root.ButtonGlow10.glow. A shorter path would make insert
    // throw and only gets the ending.
    if (path.size() >= 12)
        path.insert(12, "Glow");
    return path + ".glow";
}

// Gives the message a call without arguments that RejectRedRubies can queue.
void TLocationD::mD2BadRubyMessage()
{
    ShowLocalMessage("D2_BAD_RUBY", kBadRubyMessageFade);
}

// The weak pointer lets the queued call outlast the wheel; if the item is gone by then, nothing
// happens.
void TLocationD::mD3WheelTakeable(std::weak_ptr<Item> wheel)
{
    if (const std::shared_ptr<Item> live = wheel.lock())
        live->mbTakeable = true;
}

void TLocationD::OpenD3Doors()
{
    if (Scene* scene = mD3.mScene.get())
        MoveTransform(scene->FindTransform("_root.Doors"), kD3DoorsSpeed, 0.0f, kD3DoorsSeconds, 0.0f, true);
    if (const std::shared_ptr<Item> wheel = CreateItem(kWheel.Names(), "_root")) {
        // The wheel appears while the doors still move, so it cannot be taken until the call
        // queued below, timed with the same kD3DoorsSeconds.
        wheel->mbTakeable = false;
        PlaceItemOnScreen(wheel, 0.0f, 0.0f, true);
        AddCommand(Lume::BindMember(&TLocationD::mD3WheelTakeable, this, std::weak_ptr<Item>(wheel)), 0.0f,
                   kD3DoorsSeconds);
    }
    PlaySound("SOUND_D_CUBBY_OPEN");
}

void TLocationD::FinishButtonHunt()
{
    ShowInventoryPanel();
    // The list is told of its success before the location lets go of it.
    if (mHOList)
        mHOList->Finish(true);
    mHOList.reset();
}
