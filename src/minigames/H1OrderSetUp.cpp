// The stalactite melody's scene set-up, its first-time tutorial and its hint.
#include "minigames/H1OrderGame.h"

#include "app/LumeAppBase.h"
#include "common/Format.h"
#include "clips/ClipBase.h"
#include "clips/Scene.h"
#include "game/MenuInterface.h"
#include "game/TutorialArrow.h"
#include "minigames/MinigameFrame.h"
#include "objects/ActiveObject.h"
#include "objects/ObjectsContainer.h"
#include "resources/ResourceManager.h"

#include <algorithm>
#include <string>

namespace {

constexpr const char* kH1OrderStartSound = "SND_COMMON_MG_START";
// The last tutorial step looks this id up through the app's GetString; the three steps before it
// take their texts from the scene.
constexpr const char* kH1OrderLastTutorialText = "ORDER_HINT_4";

} // namespace

// Every set-up rebuilds the screen from nothing, but miMelodiesLeft and mbTutorialDue are read
// before anything here sets them. They carry the player's progress into the new scene, so they
// must hold their values before this runs.
void TH1OrderGame::SetUpScene()
{
    // 1., 2. A fresh screen and sub-scene.
    GamesBase::Reset();
    mSubGame.Reset();
    mSubGame.mScene->SetOwner(this);
    SetCurrentSubGame(&mSubGame);
    mbBusy = false;
    mbStarted = false;
    mOnDemoEnd = nullptr;
    mvStalactites = {};
    Scene& scene = *mSubGame.mScene;
    scene.Clear();

    // 3. Texts and scene.
    Lume::LumeAppBase* app = AppOrGlobal();
    if (app != nullptr)
        app->LoadProperties(kLocalizedFile, false);
    scene.Load(kSceneFile);
    SetCurrentSubGame(&mSubGame);
    PrepareSceneImage(scene, "_root.Background");

    // 4. The water of the melodies already repeated.
    if (miMelodiesLeft <= 2)
        if (const std::shared_ptr<ClipBase> water = scene.FindObject("_root.Stal3Bkg"))
            water->SetVisible(false);
    // The two tests add up: with 2 melodies left only Stal3Bkg is hidden, with 1 left both are.
    if (miMelodiesLeft <= 1)
        if (const std::shared_ptr<ClipBase> water = scene.FindObject("_root.Stal2Bkg"))
            water->SetVisible(false);

    // 5. The melodies.
    for (int k = 1; k <= kMelodyCount; ++k) {
        // The scene's names count from 1 and the array from 0, so Sequence1 fills entry 0.
        Melody& melody = mvSequences[std::size_t(k - 1)];
        melody.clear();
        melody = ParseMelody(scene.GetWString(Lume::FormatString("Sequence%d", k).c_str(), kDefaultMelody));
    }
    // Must follow the parsing loop, which has just refilled the melodies. The play queue is a
    // separate copy, so cutting notes from it leaves mvMelody whole.
    mvMelody = CurrentMelody();
    mvPlayQueue = mvMelody;
    mvInput.clear();

    // 6. The swing of a struck stalactite.
    scene.GetVarFloat("OscilationDamping", mfOscDamping, kDefaultOscDamping);
    scene.GetVarFloat("OscilationScale", mfOscScale, kDefaultOscScale);
    scene.GetVarFloat("OscilationSpeed", mfOscSpeed, kDefaultOscSpeed);

    // 7. The items and the bar.
    scene.PlaceObject("_root.Items", mSubGame.mObjectsContainer, "Items", true);
    PlaceMenu(*this, scene);

    // 8. The stalactites.
    for (int i = 1; i <= kStalactiteCount; ++i) {
        const std::string name = Lume::FormatString("Stal%d", i);
        const std::string definition = name + "Def";
        std::shared_ptr<ActiveObject> object =
            CreateActiveObjectFromDef("_root", name.c_str(), definition.c_str());
        // A stalactite whose object could not be created leaves a null entry in its slot, so the
        // others keep their index.
        if (object) {
            const int index = i - 1;
            object->mOnClick = [this, index](ActiveObject& clicked) { OnStalactiteClick(clicked, index); };
        }
        mvStalactites[std::size_t(i - 1)] = std::move(object);
    }

    // 9. The machete cursor.
    if (app != nullptr && app->mpResourceManager) {
        mpCursorImage = app->mpResourceManager->GetImage(kCursorImageId).GetImage();
        app->SetCursorImage(kCursorIndex, mpCursorImage);
    }

    // 10. - 13. Question hints, statistics, the start hint, the restart control.
    LoadQuestionHintsOnce(*this, kQuestionHints, 0);
    ReportStageStart();
    // Turns the count of melodies left into a stage number from 1: with all of them left it gives
    // 1, with one left it gives kMelodyCount.
    miStageReported = kMelodyCount + 1 - miMelodiesLeft;
    ShowMajorHint(true);
    ShowRestartControl(*this);

    // 14., 15. The tutorial is decided once per screen; the start sound.
    if (mbTutorialDue)
        mbTutorialDue = !ProfileHasCompleted(kTypeName);
    PlaySound(kH1OrderStartSound, 0, 1.0);

    // 16. The tutorial waits for the first strike; without it the first
    // melody is demonstrated at once.
    const std::shared_ptr<TMenuIntereface>& menu = GetMenu();
    if (mbTutorialDue) {
        if (menu)
            menu->ChangeMode(2, nullptr);
        // This path returns with mbStarted still false and gives the bar no callback; TutorialEnd
        // starts the end-button timer instead.
        AddCommand([this] { TutorialStep1(); }, 0.0f, kTutorialDelay);
        return;
    }
    if (menu)
        menu->ChangeMode(2, [this] { StartEndButtonTimer(); });
    StartMelody(false);
    mbStarted = true;
}

// --- Tutorial ------------------------------------------------------------------------------

void TH1OrderGame::TutorialStep1()
{
    ShowTutorialStart(
        mSubGame.mScene->GetWString("TutorialHint1", std::wstring()), [this] { TutorialStep2(); }, true,
        true);
}

void TH1OrderGame::TutorialStep2()
{
    // Neither the text nor the arrow has a callback here. The step moves on only through
    // mOnDemoEnd, which SetUpScene clears so that a restart does not keep it.
    ShowTutorialText(mSubGame.mScene->GetWString("TutorialHint2", std::wstring()), nullptr, false);
    PointTutorialArrowAt(StalactiteButton(0), nullptr, TutorialArrow::kNoPicture);
    mOnDemoEnd = [this] { TutorialStep3(); };
}

void TH1OrderGame::TutorialStep3()
{
    // Cleared first, so that a later demonstration cannot run this step again.
    mOnDemoEnd = nullptr;
    HideTutorial();
    HideTutorialArrow(StalactiteButton(0));
    ShowTutorialText(mSubGame.mScene->GetWString("TutorialHint3", std::wstring()), nullptr, false);
    // From here the arrow carries the callback, so step 4 follows from the arrow and not from the
    // end of a demonstration.
    PointTutorialArrowAt(
        StalactiteButton(0), [this] { TutorialStep4(); }, TutorialArrow::kNoPicture);
    if (const std::shared_ptr<TMenuIntereface>& menu = GetMenu())
        menu->DisableButtons(false);
}

void TH1OrderGame::TutorialStep4()
{
    HideTutorial();
    Lume::LumeAppBase* app = AppOrGlobal();
    ShowTutorialText(
        app != nullptr ? app->GetString(kH1OrderLastTutorialText) : std::wstring(), [this] { TutorialEnd(); },
        true);
}

void TH1OrderGame::TutorialEnd()
{
    // The flag ends the tutorial for this screen object; the profile mark keeps later set-ups from
    // turning it on.
    mbTutorialDue = false;
    MarkProfileCompleted(kTypeName);
    StartEndButtonTimer();
}

// --- Hint ----------------------------------------------------------------------------------

bool TH1OrderGame::ChooseHint()
{
    if (mbBusy)
        return false;
    // Counted before StartMelody, so nothing that call does to mvInput can change the number.
    const std::size_t struck = mvInput.size();
    StartMelody(false);
    // Drops the notes already struck, so the hint goes on from the player's place: with 2 struck
    // and 5 queued, 3 remain. The minimum keeps the erase inside the queue when more were struck
    // than are queued.
    mvPlayQueue.erase(mvPlayQueue.begin(),
                      mvPlayQueue.begin() + std::ptrdiff_t(std::min(struck, mvPlayQueue.size())));
    return true;
}
