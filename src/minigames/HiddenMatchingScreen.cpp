// The hidden matching screen on the minigame frame: set-up, stages, the
// board's clips and buttons, the drops, clicks, pair judging, stage end,
// finish, skip and hint.
#include "minigames/HiddenMatching.h"

#include "app/LumeAppBase.h"
#include "common/Log.h"
#include "common/MersenneTwister.h"
#include "clips/Clip.h"
#include "clips/Scene.h"
#include "game/MenuInterface.h"
#include "minigames/MinigameFrame.h"
#include "resources/ResourceManager.h"
#include "scene/CommandBuilders.h"
#include "scene/ImageExRenderable.h"
#include "scene/ParticleSystem.h"
#include "scene/SimplePhysic.h"
#include "widgets/ButtonWidget.h"

#include <algorithm>
#include <string>

namespace {

constexpr const char* kHiddenStartSound = "SND_COMMON_MG_START";
constexpr const char* kHiddenFinishSound = "SND_COMMON_MG_FINISH";
constexpr const char* kHiddenNewStageSound = "SOUND_HIDDEN_EL_CHEST_NEW_STAGE";
constexpr const char* kHiddenStageFinishSound = "SOUND_HIDDEN_EL_CHEST_STAGE_FINISH";
constexpr const char* kHiddenRevealSound = "SOUND_HIDDEN_EL_CHEST_REVEAL";
constexpr const char* kHiddenHideSound = "SOUND_HIDDEN_EL_CHEST_HIDE";
constexpr const char* kHiddenMatchSound = "SOUND_HIDDEN_EL_CHEST_MATCH";
constexpr const char* kHiddenHoleImage = "IMAGE_MINIGAME_HIDDENMATCHINGELEMENTS_BACKGROUND_HOLE";
constexpr const char* kHiddenPlateImage = "IMAGE_MINIGAME_HIDDENMATCHINGELEMENTS_GOLDEN_PLATE";
constexpr const char* kHiddenFaceImage = "IMAGE_MINIGAME_HIDDENMATCHINGELEMENTS_FACE";
constexpr const char* kHiddenHintParticle = "PARTICLE_9NC";
// The falling bodies of the drops.
constexpr float kHiddenGravity = 20.0f;
constexpr float kHiddenFloor = 2000.0f;
// How many draws the hint makes for an unmatched element.
constexpr int kHiddenHintDraws = 2001;

} // namespace

Lume::Image* HiddenMatchingElements::GetSymbolImage(int kind) const
{
    Lume::LumeAppBase* app = AppOrGlobal();
    if (app == nullptr || !app->mpResourceManager)
        return nullptr;
    // Kinds count from 0 and the image ids from 1: kind 0 is SYMBOL_1, kind 11 is SYMBOL_12.
    const std::string id = "IMAGE_MINIGAME_HIDDENMATCHINGELEMENTS_SYMBOL_" + std::to_string(kind + 1);
    return app->mpResourceManager->GetImage(id).GetImage();
}

namespace {

Lume::Image* HiddenBoardImage(const HiddenMatchingElements& screen, const char* id)
{
    Lume::LumeAppBase* app = screen.AppOrGlobal();
    return app != nullptr && app->mpResourceManager ? app->mpResourceManager->GetImage(id).GetImage()
                                                    : nullptr;
}

// An image clip under the board at the cell's centre, scaled and turned.
std::shared_ptr<ClipBase> HiddenAddBoardImage(ClipBase& board, Lume::Image* image, const std::string& name,
                                              const Lume::LumeVector2& centre, float scale, float degrees)
{
    const std::shared_ptr<ClipBase> clip =
        board.AddChild(std::make_shared<Lume::TImageExRenderable>(image), name);
    if (!clip)
        return nullptr;
    const std::shared_ptr<Lume::TTransform> transform = clip->GetTransform();
    transform->Scale(scale);
    if (degrees != 0.0f)
        transform->Rotate(degrees);
    clip->SetTranslation(centre.x, centre.y);
    return clip;
}

// These values belong to the physics class and not to one body, so both drops set them again
// before they create bodies.
void HiddenSetFallingBodyWorld()
{
    Lume::TSimplePhysic::SetGravity(kHiddenGravity);
    Lume::TSimplePhysic::SetFloorY(kHiddenFloor);
    Lume::TSimplePhysic::SetLeftWall(0.0f);
    Lume::TSimplePhysic::SetRightWall(Lume::GameScreenWidth());
}

} // namespace

// --- Screen operations ------------------------------------------------------------------

void HiddenMatchingElements::AddedToManager(Lume::WidgetManager* manager)
{
    GamesBase::AddedToManager(manager);
    Start();
    QueueGroupLoad(mGroup);
}

void HiddenMatchingElements::RemovedFromManager(Lume::WidgetManager* manager)
{
    // After the last stage miStage is 2, and that is what gets stored; the constructor brings it
    // back to 1 when the screen is next created.
    WriteProgress(msProgressKey, miStage);
    TakeUseGamesBase::RemovedFromManager(manager);
}

void HiddenMatchingElements::UpdateTick()
{
    TakeUseGamesBase::UpdateTick();
    // Redraws on every tick, since faders, plates and falling clips change without any input.
    MarkDirty();
}

void HiddenMatchingElements::Draw(Lume::Graphics* g)
{
    // Without a scene root nothing is drawn, not even the base's part. Otherwise the scene comes
    // first, with particles, overlays and the base over it.
    const std::shared_ptr<ClipBase> root = mScene ? mScene->GetRoot() : nullptr;
    if (!root)
        return;
    root->Draw(g);
    DrawParticles(g);
    DrawOverlays(g);
    TakeUseGamesBase::Draw(g);
}

void HiddenMatchingElements::Reset()
{
    // The board goes at once but the new one comes only after the fade. In between mvElements is
    // empty, so OnButtonEvent passes every id to the base.
    ClearBoard();
    Start();
}

void HiddenMatchingElements::Start()
{
    QueueSetUpAfterFade(*this, [this] { SetUpScene(); });
}

void HiddenMatchingElements::Leave()
{
    StartLeave(*this, {[this] { LeaveMinigameScreen(*this); }});
}

void HiddenMatchingElements::SetUpScene()
{
    // The base's Reset is named on purpose: this class's own Reset calls Start, which would queue
    // another set-up.
    TakeUseGamesBase::Reset();
    mScene->SetOwner(this);
    mScene->Clear();
    mScene->Load(kSceneFile);
    PlaceMenu(*this, *mScene);
    PrepareSceneImage(*mScene, "_root.Background");
    // Must come before StartStage, which takes the board's sides from the table. Once the table
    // has been read, later calls return at once.
    LoadLevels();
    if (Lume::LumeAppBase* app = AppOrGlobal())
        app->LoadProperties(kLocalizedFile, false);
    SetCurrentSubGame(&mSubGame);
    // A new set-up is a new game: nothing of a finished or skipped one stays.
    mbFinished = false;
    mbFirstRevealed = false;
    // Drops a callback left by an earlier run, which would otherwise be called for the first pair
    // of the new game.
    mOnPairChecked = nullptr;
    StartStage();
    // The tutorial's first step comes 2.0 s after the set-up, while clips that fall for longer may
    // still be on their way.
    AddCommand([this] { RunTutorial(1, false); }, 0.0f, 2.0f);
    ShowMajorHint(true);
    if (const std::shared_ptr<TMenuIntereface> menu = GetMenu()) {
        menu->SetTimerBarEnabled(true);
        // The bar belongs to this screen, so its callback cannot outlive it.
        menu->ChangeMode(2, [this] { CheckEndButton(); });
    }
    LoadQuestionHintsOnce(*this, kQuestionHints, 0);
    ShowRestartControl(*this);
    ShowStageCounters();
}

void HiddenMatchingElements::StartStage()
{
    // The choice depends on the stage alone, so a game resumed at stage 1 also opens with the
    // new-stage sound.
    PlaySound(miStage == 0 ? kHiddenStartSound : kHiddenNewStageSound, 0, 1.0);
    // The geometry comes first because MakePairs counts cells from the new sides and BuildBoard
    // places clips with the new scale and origin.
    SetStageGeometry();
    ClearBoard();
    MakePairs();
    BuildBoard();
    // Opens the board to clicks only once it is built, and also lifts the block a skip leaves
    // behind.
    mbBusy = false;
    OpenMajorHint(false);
    if (const std::shared_ptr<TMenuIntereface> menu = GetMenu())
        menu->Refresh();
}

void HiddenMatchingElements::ClearBoard()
{
    // The buttons are widgets of their parent and not clips of the board, so removing the board's
    // children would not take them away. This needs the elements, so it runs before they are
    // cleared.
    for (const std::shared_ptr<Element>& element : mvElements)
        if (element && element->mButton && element->mButton->mParent != nullptr)
            element->mButton->mParent->RemoveWidget(element->mButton.get());
    mvElements.clear();
    // An open first cell is known only by its index, which would point at a different element on
    // the next board.
    mbFirstRevealed = false;
    if (!mScene)
        return;
    if (auto* board = dynamic_cast<Clip*>(mScene->FindObject("_root.Board").get()))
        board->RemoveAllChildren();
}

void HiddenMatchingElements::BuildBoard()
{
    const std::shared_ptr<ClipBase> board = mScene ? mScene->FindObject("_root.Board") : nullptr;
    // Runs before the board is checked, so the elements have their cells even when there are no
    // clips or buttons to show them.
    const std::pair<int, int> face = PlaceElementsOnLattice();
    if (!board) {
        Lume::LogFormat("HiddenMatchingElements: the scene has no '_root.Board'; the board is not built");
        return;
    }
    const float s = mfScale;
    const int a = int(mfElementSize * s);
    Lume::Image* hole = HiddenBoardImage(*this, kHiddenHoleImage);
    Lume::Image* plate = HiddenBoardImage(*this, kHiddenPlateImage);
    // The clips go on in the walk's order: the face comes where half the
    // elements are placed.
    const std::size_t faceBefore = mvElements.size() / 2;
    // The face keeps (-1, -1) on a lattice with an even number of cells, and then nothing is
    // added.
    const auto addFace = [&] {
        if (face.second >= 0)
            HiddenAddBoardImage(*board, HiddenBoardImage(*this, kHiddenFaceImage), "",
                                GetCellPosition(face.first, face.second), s, 45.0f);
    };
    for (std::size_t j = 0; j < mvElements.size(); ++j) {
        if (j == faceBefore)
            addFace();
        Element& element = *mvElements[j];
        const Lume::LumeVector2 p = GetCellPosition(element.miCol, element.miLine);
        // The id carries the element's index after the shuffle: element 7 gets 107, and
        // OnButtonEvent subtracts the base again. The order of mvElements must therefore not
        // change while the board stands.
        element.mButton = CreateButton(nullptr, L"", nullptr, kButtonBase + int(j));
        // The hit rectangle is the button's own, from its corner: the cell's square.
        element.mButton->ResizeButton(int(p.x - float(a) / 2.0f), int(p.y - s * 60.0f), a, a);
        element.mButton->SetAlphaHitTest(true);
        // The button draws nothing and is hidden, yet it still takes clicks; what the player sees
        // are the hole, plate and symbol clips. OnMatch takes the hidden hit away again.
        element.mButton->mBtnNoDraw = true;
        element.mButton->SetVisible(false);
        element.mButton->SetHitWhenHidden(true);
        element.mHole = HiddenAddBoardImage(*board, hole, "", p, s, 45.0f);
        element.mPlate = HiddenAddBoardImage(
            *board, plate, std::to_string(element.miCol) + "-" + std::to_string(element.miLine), p, s, 0.0f);
    }
    // With no elements the loop above never reaches the face. A 1 x 1 board is such a case: its
    // single cell belongs to the face.
    if (mvElements.empty())
        addFace();
    // A second pass, so each symbol joins the board after all the holes and plates. It stays
    // hidden until ShowSymbol.
    for (const std::shared_ptr<Element>& element : mvElements) {
        const Lume::LumeVector2 p = GetCellPosition(element->miCol, element->miLine);
        element->mSymbol = HiddenAddBoardImage(*board, GetSymbolImage(element->miKind), "", p, s, 0.0f);
        if (element->mSymbol)
            element->mSymbol->SetVisible(false);
    }
    DropBoardIn();
}

float HiddenMatchingElements::DropBoardIn()
{
    HiddenSetFallingBodyWorld();
    const std::shared_ptr<ClipBase> board = mScene ? mScene->FindObject("_root.Board") : nullptr;
    const float height = Lume::GameScreenHeight();
    // Each child falls on its own, so the hole, plate and symbol of one cell can land at different
    // moments.
    for (int i = 0; board && i < board->GetChildCount(); ++i) {
        const std::shared_ptr<ClipBase> clip = board->GetChild(i);
        if (!clip)
            continue;
        const float t = kDropTime - Lume::RandomFloat(1.0f);
        // The distance a body falls from rest in t seconds, in screen pixels.
        const Lume::LumeVector2 at = clip->GetPosition();
        // The gravity cancels out, which leaves t * t / 2 screen heights: a clip with t = 2.0
        // starts two heights above its cell.
        clip->SetTranslation(at.x, at.y - height * (kHiddenGravity * t * t / 2.0f) / kHiddenGravity);
        auto body =
            std::make_shared<Lume::TSimplePhysic>(Lume::LumeVector2(2.0f, 2.0f), clip->GetTransform());
        Lume::QueueFallingBodyCommand(body, GetCommandManager(), t);
        // The body lands on the cell: the last step puts the clip exactly there.
        const std::weak_ptr<ClipBase> weakClip = clip;
        QueueDelayedCall(
            [weakClip, at] {
                if (const std::shared_ptr<ClipBase> landed = weakClip.lock())
                    landed->SetTranslation(at.x, at.y);
            },
            t);
    }
    return kDropTime;
}

float HiddenMatchingElements::DropBoardOut()
{
    HiddenSetFallingBodyWorld();
    const std::shared_ptr<ClipBase> board = mScene ? mScene->FindObject("_root.Board") : nullptr;
    for (int i = 0; board && i < board->GetChildCount(); ++i) {
        const std::shared_ptr<ClipBase> clip = board->GetChild(i);
        if (!clip)
            continue;
        auto body =
            std::make_shared<Lume::TSimplePhysic>(Lume::LumeVector2(2.0f, 2.0f), clip->GetTransform());
        // Screen y grows downwards, so the negative speed throws each clip up a little before
        // gravity takes it off the screen.
        body->SetVelocity(0.0f, Lume::RandomFloat(4.0f) - 12.0f);
        Lume::QueueFallingBodyCommand(body, GetCommandManager(), kDropTime);
    }
    // Callers use this as the delay for their next step, so the stage change or the finish waits
    // for the fall.
    return kDropTime;
}

// --- Clicks and pairs -------------------------------------------------------------------

void HiddenMatchingElements::OnButtonEvent(int id)
{
    const int index = id - kButtonBase;
    if (index < 0 || index >= int(mvElements.size())) {
        TakeUseGamesBase::OnButtonEvent(id);
        return;
    }
    // Set from the second click until the pair is settled, so a third cell cannot be opened
    // meanwhile.
    if (mbBusy)
        return;
    if (!mbFirstRevealed) {
        miFirstIndex = index;
        RevealElement(index, true);
        mbFirstRevealed = true;
        return;
    }
    // A second click on the open cell is ignored: the cell stays open and still waits for a
    // partner.
    if (index == miFirstIndex)
        return;
    mbBusy = true;
    RevealElement(index, true);
    // CheckPair takes both indices from the members, so this one must be set before the call.
    miSecondIndex = index;
    mbFirstRevealed = false;
    const bool matched = CheckPair();
    if (mOnPairChecked) {
        // The callback may clear or replace itself.
        const std::function<void(bool)> callback = mOnPairChecked;
        callback(matched);
    }
}

int HiddenMatchingElements::FirstClickableElement() const
{
    const int count = int(mvElements.size());
    // Both indices start at 0 and keep the last pair's values, so they prove nothing by
    // themselves. The test below therefore also asks for a busy board, two different cells and
    // indices inside the present board.
    const int first = miFirstIndex;
    const int second = miSecondIndex;
    // A found pair is marked 1.0 s after its second click; the board is busy till then.
    const bool pairToMark = mbBusy && !mbFirstRevealed && first != second && first >= 0 && second >= 0 &&
                            first < count && second < count &&
                            mvElements[std::size_t(first)]->miKind == mvElements[std::size_t(second)]->miKind;
    for (int i = 0; i < count; ++i)
        if (!mvElements[std::size_t(i)]->mbMatched && !(pairToMark && (i == first || i == second)))
            return i;
    return -1;
}

void HiddenMatchingElements::PlayPlate(int index, bool reversed)
{
    // RevealElement calls this through a queued command, by which time the board may have been
    // cleared or rebuilt, so the index is checked here and not only at the click.
    if (index < 0 || index >= int(mvElements.size()) || !mvElements[std::size_t(index)]->mPlate)
        return;
    if (auto image = std::dynamic_pointer_cast<Lume::TImageExRenderable>(
            mvElements[std::size_t(index)]->mPlate->GetContent())) {
        image->SetReversed(reversed);
        image->PlayAnim(0);
    }
}

void HiddenMatchingElements::ShowSymbol(int index)
{
    if (index < 0 || index >= int(mvElements.size()))
        return;
    const Element& element = *mvElements[std::size_t(index)];
    if (!element.mSymbol)
        return;
    const std::shared_ptr<Lume::TFader> fader =
        FadeRenderable(GetSymbolImage(element.miKind), 0.3f, 0.0f, 0.0f, 1.0f, 0.0f, nullptr);
    // A new fader is made on each showing, so the symbol fades in again every time its cell is
    // opened.
    element.mSymbol->SetContent(std::make_shared<Lume::TImageExRenderable>(fader));
    element.mSymbol->SetVisible(true);
}

void HiddenMatchingElements::RevealElement(int index, bool withSound)
{
    // The plate starts to open first and the symbol follows 0.5 s later. The commands keep the
    // index and not the element, and the methods they call check it again.
    AddCommand([this, index] { PlayPlate(index, false); }, 0.0f, 0.0f);
    AddCommand([this, index] { ShowSymbol(index); }, 0.0f, 0.5f);
    if (withSound)
        PlaySound(kHiddenRevealSound, 0, 1.0);
}

void HiddenMatchingElements::HideElement(int index)
{
    PlayPlate(index, true);
    if (index >= 0 && index < int(mvElements.size()))
        if (const std::shared_ptr<ClipBase>& symbol = mvElements[std::size_t(index)]->mSymbol) {
            const std::shared_ptr<Lume::TFader> fader =
                FadeRenderable(GetSymbolImage(mvElements[std::size_t(index)]->miKind), 0.0f, 0.4f, 0.0f, 1.0f,
                               1.0f, nullptr);
            // Only the content is exchanged: the clip's visible flag stays set, and the fader does
            // the hiding.
            symbol->SetContent(std::make_shared<Lume::TImageExRenderable>(fader));
        }
    PlaySound(kHiddenHideSound, 0, 1.0);
}

bool HiddenMatchingElements::CheckPair()
{
    const int first = miFirstIndex;
    const int second = miSecondIndex;
    // Compares kinds and not the pairs as they were created, so any two elements with the same
    // symbol match.
    const bool matched = first != second && first >= 0 && second >= 0 && first < int(mvElements.size()) &&
                         second < int(mvElements.size()) &&
                         mvElements[std::size_t(first)]->miKind == mvElements[std::size_t(second)]->miKind;
    if (matched) {
        // The board stays busy through this delay and for 0.5 s of OnMatch, 1.5 s in all after the
        // second click.
        AddCommand([this] { OnMatch(); }, 0.0f, 1.0f);
        return true;
    }
    // The cells are closed before the board is freed, so the next click cannot come while the
    // wrong pair is still open.
    AddCommand(
        [this, first, second] {
            HideElement(first);
            HideElement(second);
            ClearBusy();
        },
        0.0f, 2.0f);
    return false;
}

void HiddenMatchingElements::OnMatch()
{
    // The members still name the found pair because the board has been busy since the second
    // click. The effect runs 0.5 s after the board is freed, when a new click may have changed
    // them, so it gets these copies.
    const int first = miFirstIndex;
    const int second = miSecondIndex;
    const int stage = miStage;
    PlaySound(kHiddenMatchSound, 0, 1.0);
    for (const int index : {first, second}) {
        if (index < 0 || index >= int(mvElements.size()))
            continue;
        Element& element = *mvElements[std::size_t(index)];
        element.mbMatched = true;
        if (element.mButton) {
            element.mButton->SetDisabled(true);
            element.mButton->SetHitWhenHidden(false);
        }
        if (element.mSymbol)
            ScaleRenderable(element.mSymbol->GetTransform(), 0.6f - mfScale, 1.0f, 0.0f, false);
    }
    AddCommand([this] { ClearBusy(); }, 0.0f, 0.5f);
    AddCommand([this, first, second, stage] { PlayMatchEffect(first, second, stage); }, 0.0f, 1.0f);
    // The last pair ends the stage 3.0 s after its second click: 1.0 s until this call and 2.0 s
    // more. Its effect starts 1.0 s before that.
    if (--miPairsLeft == 0)
        AddCommand([this] { OnStageFinished(); }, 0.0f, 2.0f);
}

void HiddenMatchingElements::OnStageFinished()
{
    // Raised before the comparison: from 0 to 1 another stage follows, from 1 to 2 the game is
    // finished. The next StartStage reads the new value.
    ++miStage;
    ShowStageCounters();
    const float d = DropBoardOut();
    if (miStage < kLevelCount) {
        PlaySound(kHiddenStageFinishSound, 0, 1.0);
        AddCommand([this] { StartStage(); }, 0.0f, d);
    } else {
        PlaySound(kHiddenFinishSound, 0, 1.0);
        AddCommand([this] { Finish(); }, 0.0f, d);
    }
}

void HiddenMatchingElements::Finish()
{
    // A pair completed during a skip's wait must not finish a second time.
    if (mbFinished)
        return;
    // Set before the leave and the callback, so a call to Finish from within either returns at
    // once.
    mbFinished = true;
    Leave();
    if (mFinishCallback)
        mFinishCallback(1);
}

void HiddenMatchingElements::FinishLater()
{
    const float d = DropBoardOut();
    AddCommand([this] { Finish(); }, 0.0f, d);
}

void HiddenMatchingElements::SkipGame()
{
    // No pair may be completed while the skip waits.
    mbBusy = true;
    // Opens every cell, found ones included, and leaves out the sound that would otherwise play
    // once per element.
    for (int i = 0; i < int(mvElements.size()); ++i)
        RevealElement(i, false);
    // The symbols appear after 0.5 s, so they can be seen for a while before the board falls. With
    // the 2.5 s drop, Finish comes 4.5 s after the skip.
    AddCommand([this] { FinishLater(); }, 0.0f, 2.0f);
}

// --- Hint -------------------------------------------------------------------------------

bool HiddenMatchingElements::ShowHintNow()
{
    ShowPairHint();
    return true;
}

void HiddenMatchingElements::ShowPairHint()
{
    const int count = int(mvElements.size());
    if (count == 0)
        return;
    int first = -1;
    // Draws at random until an unmatched element turns up. The limit ends the search when
    // everything is matched; with 2 of 24 elements left, each draw has a chance of 1 in 12.
    for (int draw = 0; draw < kHiddenHintDraws; ++draw) {
        // A draw equal to count would be one past the end, so it is taken as the last element.
        const int a = std::min(int(Pfx::RandomFloat(0.0f, float(count))), count - 1);
        if (!mvElements[std::size_t(a)]->mbMatched) {
            first = a;
            break;
        }
    }
    if (first < 0)
        return;
    int partner = -1;
    // Takes the first unmatched element of the same kind in board order. It need not be the one
    // created with it, since CheckPair accepts either.
    for (int i = 0; i < count; ++i)
        if (i != first && !mvElements[std::size_t(i)]->mbMatched &&
            mvElements[std::size_t(i)]->miKind == mvElements[std::size_t(first)]->miKind) {
            partner = i;
            break;
        }
    for (const int index : {first, partner}) {
        if (index < 0)
            continue;
        const Element& element = *mvElements[std::size_t(index)];
        const Lume::LumeVector2 p = GetCellPosition(element.miCol, element.miLine);
        // The hint only marks the two cells: nothing is opened or matched, and the pair count
        // stays as it is.
        SpawnParticles(kHiddenHintParticle, p.x, p.y, true);
    }
}
