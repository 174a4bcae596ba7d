// The underground halls after the memory board, left towards location E. Three
// sub-scenes: D1, the hall ("properties\\SceneD1.xml") with eight fire slots,
// the stone circles, four axes, the table, the gate and the exit; D2
// ("properties\\SceneD2.xml") with five faces, the reliefs, the skeleton, two
// stony plates and two cubby-holes; D3 ("properties\\SceneD3.xml") with four
// paintings, a cubby, a search for ten buttons ("D3_HO") and a pair of doors.
// It opens the riddle game, the pair-matching game and the wheels game.
//
// This file holds the class, its saved fields, the switch between the three
// sub-scenes, the set-up with its hint table, the observation tutorial and the
// registered handlers. The faces, doors, cubby-holes and the button search are
// in TLocationDFaces.cpp, the ambient animations in TLocationDAmbience.cpp.
// The hall puzzles of D1, the departure and the warning handlers are in
// TLocationDHall.cpp.
#pragma once

#include "locations/LocationBase.h"

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

class ChangeLocationPtr;
class Cutscene;
class HiddenObjectsList;
class MinigamePointer;
class TMinigameWheels2D;
class TRiddleGame;
class TwoMatchingMinigame;

namespace Lume {
class TImageExRenderable;
class Widget;
class TTransformTree;
} // namespace Lume

class TLocationD : public LocationBase {
public:
    static constexpr const char* kSceneD1File = "properties\\SceneD1.xml";
    static constexpr const char* kSceneD2File = "properties\\SceneD2.xml";
    static constexpr const char* kSceneD3File = "properties\\SceneD3.xml";
    static constexpr const char* kCriticalMomentsFile = "properties/CryticMoments/D.xml";
    static constexpr const char* kTextFiles[4] = {
        "properties\\localized\\D1.xml", "properties\\localized\\D2.xml", "properties\\localized\\D3.xml",
        "properties\\localized\\Tutorial.xml"};
    static constexpr const char* kFontId = "FONT_DEFAULT";
    static constexpr const char* kFireSound = "SOUND_D_FIRE";
    // The fire crackles while D1 is shown; it is stopped when D1 is left.
    static constexpr float kFireSoundSeconds = 9999.0f;
    static constexpr const char* kListName = "D3_HO";
    static constexpr const char* kCrushLineImage = "IMAGE_GUI_CRUSH_LINE";
    static constexpr const char* kObservationTutorial = "ObservationTutorial";
    static constexpr const char* kObservationTutorialText = "A_TUTORIAL_HINT_8";
    // The hover cursor of objects that open something.
    static constexpr int kOpenCursor = 13;
    static constexpr int kFireSlots = 8;
    static constexpr int kGlowWormPoints = 20;
    // The glow worm's flight through the hall, from the right edge to the left.
    static const std::array<Lume::LumeVector2, kGlowWormPoints> kGlowWormPath;

    // The faces, the doors and the cubby-holes of D2.
    static constexpr const char* kRubyIntoMaskSound = "SOUND_D_RUBY_INTO_MASK";
    static constexpr const char* kGateSound = "SOUND_GATE_MOVE";
    static constexpr float kBadRubyMessageDelay = 2.0f;
    static constexpr float kBadRubyMessageFade = 0.5f;
    // A rejected red ruby comes back this long after it went in.
    static constexpr float kRubyReturnDelay = 3.0f;
    // The two rubies of the two-socket face come back this far left and right of it.
    static constexpr int kRubyReturnSpread = 8;
    static constexpr int kGlowEyes = 5;
    static constexpr float kDoorsTopFadeDelay = 0.5f;
    static constexpr float kDoorsTopFadeSeconds = 1.0f;
    // The doors sink 330 px.
    static constexpr float kDoorsSinkSpeed = 110.0f;
    static constexpr float kDoorsSinkSeconds = 3.0f;
    static constexpr float kDoorsSinkDelay = 1.5f;
    static constexpr float kCubbiesEnableDelay = 4.5f;
    static constexpr float kCubbyOpenDelay = 0.01f;
    static constexpr float kTeethFadeSeconds = 0.1f;
    static constexpr const char* kRiddleName = "Riddle_D";
    static constexpr const char* kTwoMatchingLevels = "First";
    // The button search of D3.
    static constexpr int kButtons = 10;
    static constexpr float kScreenCentreX = 512.0f;
    static constexpr float kScreenCentreY = 384.0f;
    static constexpr float kButtonSinkX = 8.0f;
    static constexpr float kButtonSinkY = 4.0f;
    static constexpr float kButtonSinkSeconds = 0.5f;
    // D3's doors slide 65 px left; the wheel behind them can be taken once they are open.
    static constexpr float kD3DoorsSpeed = -32.5f;
    static constexpr float kD3DoorsSeconds = 2.0f;
    static constexpr std::uint8_t kFoundColorRgba[4] = {150, 150, 200, 255};
    // The ambient animations.
    static constexpr const char* kBatSound = "SND_COMMON_NETOPEREK";
    static constexpr float kBatPause = 10.0f;
    static constexpr float kGlowWormPause = 5.0f;
    static constexpr float kGlowWormRadiusFactor = 0.85f;
    static constexpr float kGlowWormSpeed = 25.0f;
    static constexpr float kGlowWormStartDelay = 3.0f;
    static constexpr float kShadowPause = 7.0f;
    static constexpr float kShadowLeftX = 380.0f;
    static constexpr float kShadowRightX = 620.0f;
    static constexpr float kShadowTilt = 50.0f;
    static constexpr float kShadowWalk = 240.0f;
    static constexpr float kShadowTurn = 100.0f;
    static constexpr float kFootstepSpacing = 0.5f;
    static constexpr const char* kFootstepSound = "SOUND_D_FOOTSTEP";
    static constexpr const char* kEyesImage = "IMAGE_MACRO_D_EYES";
    static constexpr const char* kEyesGlintImage = "IMAGE_MACRO_D_EYES_2";
    static constexpr float kEyesGlintSeconds = 0.25f;
    static constexpr float kEyesGlintDelay = 0.5f;
    static constexpr float kEyesCloseDelay = 1.0f;
    static constexpr float kSpiderPauseMin = 10.0f;
    static constexpr float kSpiderPauseMax = 15.0f;

    // The hall of D1.
    static constexpr float kFireChangeSeconds = 3.0f;
    static constexpr float kRubyChangeMessageDelay = 2.0f;
    static constexpr float kRubyChangeMessageFade = 0.5f;
    // The black ruby is given this long after the machete took it.
    static constexpr float kBlackRubyTakeDelay = 0.8f;
    // The gate rises 155 px in 3 s.
    static constexpr float kGateRise = 155.0f;
    static constexpr float kGateRiseSeconds = 3.0f;
    static constexpr float kScratchTraceX = 620.0f;
    static constexpr float kScratchTraceY = 60.0f;
    // The exit waits for the trace message, checking on every update.
    static constexpr float kExitCheckSeconds = 1000.0f;
    static constexpr float kExitCheckDelay = 0.5f;
    static constexpr const char* kCutsceneFile = "properties\\Cutscenes\\Cutscene3.xml";
    static constexpr const char* kNextLocationClass = "TLocationE";

    // The item records the handlers use.
    static const ItemRecord kBlackRuby;
    static const ItemRecord kRubies[3];
    static const ItemRecord kWheel;
    static const ItemRecord kMachete;

    explicit TLocationD(Lume::LumeAppBase* app);
    // For a saved location: the same steps on the default base.
    TLocationD();
    // The inventory and held item let go, then the three sub-scene records.
    ~TLocationD() override;

    std::string GetTypeName() const override { return "TLocationD"; }
    // The screen's part, the set-up started, then the riddle, wheels,
    // pair-matching and D groups queued and the loader started.
    void AddedToManager(Lume::WidgetManager* manager) override;
    // The command list emptied first (commands queued before are dropped),
    // then the frame's start: fade, Reset, the set-up after the fade.
    void Start() override;
    // The take-and-use reset; every object pointer of the class released and
    // its lists emptied; the set-up flags false; the three sub-scene records
    // reset and D1 current. The puzzle flags and counters stay.
    void Reset() override;
    // The base's hiding; then, once per location object, the observation
    // tutorial while D2 is current and settled.
    void HideHintAndMenu() override;
    // Counts a wheel taken from the floor (type "Wheel", state 0); the base
    // (which offers the item to running lists) is not called.
    void OnItemUsed() override;
    // A state saved while the fire slots' click handler had no registered
    // name does not carry it: the loaded slots get it again.
    void OnStateLoaded() override;

    // The switch between D1, D2 and D3 (nothing when the target is current).
    void GoToSubScene(sSubGame& target);
    // The 13 flags false except the wheel of axis 1; the 4 counters 0.
    void ResetStateFlags();
    // The third wheel picked up changes the major hint's scene.
    void CheckWheelsCollected();

    // --- Registered handlers, in registration order ---
    void mShowObservableTutorial(int step);
    void mReset();
    void mMakeBat();
    void mMakeGlowWorm();
    void mMakeMovingShadow();
    void mMakeEyes();
    void mGotoD1(ActiveObject& object);
    void mGotoD2(ActiveObject& object);
    void mGotoD3(ActiveObject& object);
    void mD1AxisClick(ActiveObject& object);
    void mD1LaunchWheelsClick(ActiveObject& object);
    void mD1TableClick(ActiveObject& object);
    void mD1ExitClick(ActiveObject& object);
    void mD1CentralCircleClick(ActiveObject& object);
    eUseResult mD1FireUse(ActiveObject& object, std::shared_ptr<Item>& item);
    eUseResult mD1CentralCircleUse(ActiveObject& object, std::shared_ptr<Item>& item);
    eUseResult mD1ScratchUse(ActiveObject& object, std::shared_ptr<Item>& item);
    eUseResult mD1AxisUse(ActiveObject& object, std::shared_ptr<Item>& item);
    eUseResult mD1CircleUse(ActiveObject& object, std::shared_ptr<Item>& item);
    void mD1ScratchClick(ActiveObject& object);
    void mD1BlackRubyFromFire(std::weak_ptr<ActiveObject> slot, std::shared_ptr<Lume::TImageExRenderable> red,
                              std::shared_ptr<Lume::TImageExRenderable> black);
    void mD1ChangeFireHint(int mode);
    // Timed steps of the rubies and the cubby's wheel, saved with the state.
    void mD1RubyChangeMessage();
    void mD2BadRubyMessage();
    void mD3WheelTakeable(std::weak_ptr<Item> wheel);
    void mD1WheelsGameExit(int eyes);
    void mD1WheelsGameWon();
    void mD1CheckExitTrace();
    void mD2PlaySpider();
    void mD2CheckRubys();
    void mD2OpenDoors();
    void mD2EnableCubbys();
    void mD2Face2Click(ActiveObject& object);
    void mD2Face1Click(ActiveObject& object);
    void mD2Cubby1Click(ActiveObject& object);
    void mD2Cubby2Click(ActiveObject& object);
    void mD2SkeletonClick(ActiveObject& object);
    void mD2ReliefsClick(ActiveObject& object);
    eUseResult mD2Face2Use(ActiveObject& object, std::shared_ptr<Item>& item);
    eUseResult mD1Face2Use(ActiveObject& object, std::shared_ptr<Item>& item);
    eUseResult mD2CubbyUse(ActiveObject& object, std::shared_ptr<Item>& item);
    eUseResult mD2StonyPlateUse(ActiveObject& object, std::shared_ptr<Item>& item);
    eUseResult mD2SkeletonUse(ActiveObject& object, std::shared_ptr<Item>& item);
    eUseResult mD2ReliefsUse(ActiveObject& object, std::shared_ptr<Item>& item);
    void mD2ReturnRuby(int face, int socket);
    void mD2Game1Win(bool won);
    void mD2Game2Win(bool won);
    void mD2CubbyOpen(int cubby);
    void mD3CubbyClick(ActiveObject& object);
    void mD3ButtonClick(ActiveObject& object);
    eUseResult mD3PaintingsUse(ActiveObject& object, std::shared_ptr<Item>& item);
    eUseResult mD3CubbyUse(ActiveObject& object, std::shared_ptr<Item>& item);
    void mShowCutsceneOnEnd();
    void mGoNextScene();

    // The fire slots' click handler, saved with them.
    void mD1FireClick(ActiveObject& object);

    // The hall (not registered): the glows of the filled axes, or with the
    // third wheel the wheels game made ready; the gate raised once the game is
    // won; the scratch's trace (without points when noPoints); the sound, the
    // fade and then the closing cutscene, once (the frame's latch).
    void RefreshWheelGlows();
    void OpenGate();
    void RevealScratchTrace(ActiveObject& object, bool noPoints);
    void LeaveLocation();

    // The button search of D3 (not registered).
    void StartButtonHunt();
    void OpenD3Doors();
    void FinishButtonHunt();
    // The glow fader of a button: "Button7" glows in "_root.ButtonGlow7.glow".
    static std::string ButtonGlowPath(const std::string& buttonName);

    template <class Archive> void Fields(Archive& ar)
    {
        LUME_FIELD(mbWheelsReady);
        LUME_FIELD(mbScratchTraceFound);
        LUME_FIELD(mbSkeletonObserved);
        LUME_FIELD(mbReliefsObserved);
        LUME_FIELD(mbGateOpen);
        LUME_FIELD(mbLeaving);
        LUME_FIELD(mbD1NotVisited);
        LUME_FIELD(mbD2NotVisited);
        LUME_FIELD(mbD3NotVisited);
        LUME_FIELD(mbAxisHasWheel[0]);
        LUME_FIELD(mbAxisHasWheel[1]);
        LUME_FIELD(mbAxisHasWheel[2]);
        LUME_FIELD(mbAxisHasWheel[3]);
        LUME_FIELD(miBlackRubiesTaken);
        LUME_FIELD(miWheelsOnAxes);
        LUME_FIELD(miButtonsPressed);
        LUME_FIELD(miWheelsPicked);
        LUME_FIELD(mExit);
        LUME_FIELD(mTable);
        LUME_FIELD(mFireSlots);
        LUME_FIELD(mCircles);
        LUME_FIELD(mCentralCircle);
        LUME_FIELD(mWheelsPointer);
        LUME_FIELD(mShadowCommand);
        LUME_FIELD(mD2GotoD1);
        LUME_FIELD(mStonyPlate1);
        LUME_FIELD(mStonyPlate2);
        LUME_FIELD(mCuby1Pointer);
        LUME_FIELD(mCuby2Pointer);
        LUME_FIELD(mCuby1);
        LUME_FIELD(mCuby2);
        LUME_FIELD(mSkeleton);
        LUME_FIELD(mPaintings);
        LUME_FIELD(mHOList);
        LUME_FIELD(mLastButton);
        LUME_FIELD(mBat);
        LUME_FIELD(mGlowWormPath);
        LUME_FIELD(mArrowD1ToD2);
        LUME_FIELD(mArrowD1ToD3);
        LUME_FIELD(mArrowD2ToD1);
        LUME_FIELD(mArrowD3ToD1);
        LUME_FIELD(mArrowToE);
        LUME_FIELD(mCuby1Hint);
        LUME_FIELD(mCuby2Hint);
        LUME_FIELD(mWheelsHint);
        LUME_FIELD(mSetUpDone);
        LUME_FIELD(mbObservationTutorialShown);
    }
    LUME_LOCATION_FIELDS()

    sSubGame& D1() { return mD1; }
    sSubGame& D2() { return mD2; }
    sSubGame& D3() { return mD3; }
    const Lume::ResourceGroupRef& GetMacroDGroup() const { return mMacroDGroup; }
    const Lume::ResourceGroupRef& GetRiddleGroup() const { return mRiddleGroup; }
    const Lume::ResourceGroupRef& GetWheelsGroup() const { return mWheelsGroup; }
    const Lume::ResourceGroupRef& GetTwoMatchingGroup() const { return mTwoMatchingGroup; }

    // --- Members, in declaration order (the sub-scene records and the group
    // handles first, see below; the critical-moments scene is the frame's) ---
    bool mbWheelsReady = false;
    bool mbScratchTraceFound = false;
    bool mbSkeletonObserved = false;
    bool mbReliefsObserved = false;
    bool mbGateOpen = false;
    bool mbLeaving = false;
    bool mbD1NotVisited = false;
    bool mbD2NotVisited = false;
    bool mbD3NotVisited = false;
    // Axes 1 to 4.
    std::array<bool, 4> mbAxisHasWheel{true, false, false, false};
    std::int32_t miBlackRubiesTaken = 0;
    std::int32_t miWheelsOnAxes = 0;
    std::int32_t miButtonsPressed = 0;
    std::int32_t miWheelsPicked = 0;
    std::shared_ptr<ActiveObject> mExit;
    std::shared_ptr<ActiveObject> mTable;
    std::vector<std::shared_ptr<ActiveObject>> mFireSlots;
    std::vector<std::shared_ptr<ActiveObject>> mCircles;
    std::shared_ptr<ActiveObject> mCentralCircle;
    std::shared_ptr<MinigamePointer> mWheelsPointer;
    std::shared_ptr<TCommand> mShadowCommand;
    std::shared_ptr<TMinigameWheels2D> mWheelsGame;
    std::shared_ptr<ActiveObject> mD2GotoD1;
    std::shared_ptr<ActiveObject> mStonyPlate1;
    std::shared_ptr<ActiveObject> mStonyPlate2;
    std::shared_ptr<MinigamePointer> mCuby1Pointer;
    std::shared_ptr<MinigamePointer> mCuby2Pointer;
    std::shared_ptr<ActiveObject> mCuby1;
    std::shared_ptr<ActiveObject> mCuby2;
    std::shared_ptr<ActiveObject> mSkeleton;
    std::vector<std::shared_ptr<ActiveObject>> mPaintings;
    std::shared_ptr<HiddenObjectsList> mHOList;
    std::shared_ptr<ActiveObject> mLastButton;
    std::shared_ptr<Lume::TTransformTree> mBat;
    std::vector<Lume::LumeVector2> mGlowWormPath;
    std::shared_ptr<ChangeLocationPtr> mArrowD1ToD2;
    std::shared_ptr<ChangeLocationPtr> mArrowD1ToD3;
    std::shared_ptr<ChangeLocationPtr> mArrowD2ToD1;
    std::shared_ptr<ChangeLocationPtr> mArrowD3ToD1;
    std::shared_ptr<ChangeLocationPtr> mArrowToE;
    std::shared_ptr<cHintBase> mCuby1Hint;
    std::shared_ptr<cHintBase> mCuby2Hint;
    std::shared_ptr<cHintBase> mWheelsHint;
    std::shared_ptr<TRiddleGame> mRiddleGame;
    std::shared_ptr<TwoMatchingMinigame> mTwoMatchingGame;
    bool mSetUpDone = false;
    bool mbObservationTutorialShown = false;
    std::shared_ptr<Cutscene> mCutscene;

protected:
    void SetUp() override;
    // "_root.Bat" of the current scene shows the bat, then the frame's layers.
    void DrawLayers(Lume::Graphics* g) override;

private:
    // The construction steps both constructors share.
    void Construct();
    // The menu bar, the list (D3 only), the inventory and D1's objects
    // container at their placeholders of the sub-scene's scene.
    void PlaceLocationDParts(sSubGame& sub, bool withList);
    // The set-up's tables, one per sub-scene, in their order.
    void CreateD1Objects();
    void CreateD2Objects();
    void CreateD3Objects();
    // The hint list (the set-up's step after the return to D1).
    void AddLocationDHints();
    // Leaving and entering the D3 search's bar panel.
    void ShowInventoryPanel();
    void ShowListPanel();

    // The faces, the cubby-holes and the search.
    std::wstring LocalText(const char* key) const;
    void ShowLocalMessage(const char* key, float fade = kMessageFade);
    // On the widget's command list, untracked.
    void QueueCall(std::function<void()> call, float delay);
    // The rejected red rubies: the message after 2 s, each ruby given back
    // at the face's position plus its offset after 3 s with its socket image
    // hidden, the face and D2's way back to D1 closed meanwhile.
    void RejectRedRubies(ActiveObject& face, std::initializer_list<const char*> images,
                         std::initializer_list<int> offsets);
    void PushMinigameAfterFade(std::weak_ptr<Lume::Widget> game);
    // The scene text of D1 by key; empty when missing.
    std::wstring HallText(const char* key) const;
    // The key's scene text and a warning for the machete; not taken otherwise.
    eUseResult MacheteWarning(const std::shared_ptr<Item>& item, const char* key);
    void CubbyGameWon(const std::shared_ptr<MinigamePointer>& pointer,
                      const std::shared_ptr<ActiveObject>& cubby, int n);
    // Missing eye images stop the eyes for the life of this object.
    bool mbEyesMissing = false;

    sSubGame mD1;
    sSubGame mD2;
    sSubGame mD3;
    Lume::ResourceGroupRef mMacroDGroup;
    Lume::ResourceGroupRef mRiddleGroup;
    Lume::ResourceGroupRef mWheelsGroup;
    Lume::ResourceGroupRef mTwoMatchingGroup;
};

LUME_LOCATION_KEY(TLocationD)
