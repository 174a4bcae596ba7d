/*
 * Reads picture levels from clips, lays the current one out as clips and buttons, and turns clicks
 * into picks, pairs and misses. SetLevel stores miLevel and has BuildLevelBoard make the board;
 * each button's id leads OnElementClicked back to its element. A correct pair locks the board and
 * queues the token and the onward step, and QueueNextLevel later calls SetLevel again. mpSelected
 * points into the current level's element vector, so that vector must not be resized while a
 * picture is picked. Delayed steps read miLevel when they run, not when they are queued.
 */
#include "minigames/TwoMatchingModel.h"

#include "app/LumeAppBase.h"
#include "common/Log.h"
#include "clips/Clip.h"
#include "clips/Scene.h"
#include "graphics/Image.h"
#include "resources/ResourceManager.h"
#include "scene/CommandBuilders.h"
#include "scene/Fader.h"
#include "scene/ImageExRenderable.h"
#include "scene/Transform.h"
#include "scene/Updatables.h"
#include "widgets/ButtonWidget.h"

#include <cmath>

namespace {

constexpr const char* kTwoMatchingSupport = "IMAGE_MINIGAME_TWOMATCHING_SUPPORT";
constexpr const char* kTwoMatchingCounterSupport = "IMAGE_MINIGAME_TWOMATCHING_STAGE_COUNTER_SUPPORT";
constexpr const char* kTwoMatchingPickSound = "SND_COMMON_ROCK_OK";
constexpr const char* kTwoMatchingGoodSound = "SOUND_MINIGAME_TWOMATCHING_GOOD_MATCH";
constexpr const char* kTwoMatchingBadSound = "SOUND_MINIGAME_TWOMATCHING_BAD_MATCH";
constexpr const char* kTwoMatchingEndLevelSound = "SOUND_MINIGAME_TWOMATCHING_END_LEVEL";
// A picture turned by more than this is drawn at kTwoMatchingTurnedScale.
constexpr float kTwoMatchingTurnLimit = 20.0f;
constexpr float kTwoMatchingTurnedScale = 0.8f;
// The click area is this part of the picture's size on screen.
constexpr float kTwoMatchingHitPart = 0.9f;

} // namespace

// The model has to be held by a shared_ptr: QueueStep and SwapGlowFade reach it through
// weak_from_this, and with an empty weak pointer their delayed calls do nothing. Both raw pointers
// are borrowed, and mLevelsClip is left null until the first board is built.
TwoMatchingMinigame::TwoMatchingGame::TwoMatchingGame(Lume::WidgetContainer* buttonParent,
                                                      TwoMatchingMinigame* owner)
    : mGameClip(Clip::Create("GameClip")), mpButtonParent(buttonParent), mpOwner(owner)
{
}

TwoMatchingMinigame::TwoMatchingGame::~TwoMatchingGame()
{
    // Goes through every level, not just the current one, because elements of earlier levels still
    // hold their buttons. A button without a parent has nothing to be removed from.
    for (const Level& level : mvLevels)
        for (const Elem& elem : level.mvElems)
            if (elem.mButton && elem.mButton->mParent != nullptr)
                elem.mButton->mParent->RemoveWidget(elem.mButton.get());
    // The game clip is shared, so dropping this pointer alone need not make the pictures go.
    if (auto* clip = dynamic_cast<Clip*>(mGameClip.get()))
        clip->RemoveAllChildren();
}

void TwoMatchingMinigame::TwoMatchingGame::AddLevelFromClip(const ClipBase& levelClip)
{
    // A clip without image children still appends an empty level, which keeps level indices in
    // step with the calls.
    Level level;
    const Lume::LumeVector2 levelPosition = levelClip.GetPosition();
    for (int i = 0; i < levelClip.GetChildCount(); ++i) {
        const std::shared_ptr<ClipBase> child = levelClip.GetChild(i);
        const auto image =
            child ? std::dynamic_pointer_cast<Lume::TImageExRenderable>(child->GetContent()) : nullptr;
        if (!image)
            continue;
        Elem elem;
        const Lume::LumeVector2 position = child->GetPosition();
        elem.mfX = levelPosition.x + position.x;
        elem.mfY = levelPosition.y + position.y;
        // A copy of the matrix: taking the mirror off below leaves the child's own transform as it
        // was.
        Lume::LumeTransform2D local = child->GetTransform()->GetLocalTransform();
        elem.mfScale = local.GetSignedScale().x;
        // The turn is read with the mirror taken off: a mirrored picture's
        // matrix alone reads as turned by 180 degrees, which the board would
        // draw upside down and smaller.
        if (elem.mfScale < 0.0f) {
            // Negating this row undoes a flip in x: for an unturned picture mirrored at full size,
            // m[0][0] goes from -1 to 1 and the turn reads as 0 degrees. The mirror itself lives
            // on in the sign of mfScale.
            local.m[0][0] = -local.m[0][0];
            local.m[0][1] = -local.m[0][1];
        }
        // Degrees, as Lume::TTransform::GetRotation gives them.
        elem.mfRotation = local.GetRotation() * 180.0f / 3.1415927f;
        // Every element read from a clip shares group 0, so in these levels the image name alone
        // decides what matches.
        elem.miGroup = 0;
        if (image->GetImage() != nullptr)
            elem.msImageName = image->GetImage()->mFilePath;
        level.mvElems.push_back(std::move(elem));
    }
    mvLevels.push_back(std::move(level));
}

TwoMatchingMinigame::TwoMatchingGame::Level* TwoMatchingMinigame::TwoMatchingGame::CurrentLevel()
{
    // Null past the last level, which callers take as nothing to do. The pointer goes into
    // mvLevels, so adding a level may invalidate it.
    return miLevel < mvLevels.size() ? &mvLevels[miLevel] : nullptr;
}

Lume::Image* TwoMatchingMinigame::TwoMatchingGame::OwnerImage(const std::string& id) const
{
    Lume::LumeAppBase* app = mpOwner != nullptr ? mpOwner->AppOrGlobal() : nullptr;
    return app != nullptr && app->mpResourceManager ? app->mpResourceManager->GetImage(id).GetImage()
                                                    : nullptr;
}

Scene* TwoMatchingMinigame::TwoMatchingGame::OwnerScene() const
{
    return mpOwner != nullptr ? mpOwner->GetCurrentScene() : nullptr;
}

void TwoMatchingMinigame::TwoMatchingGame::QueueStep(std::function<void(TwoMatchingGame&)> f, float delay)
{
    if (mpOwner == nullptr)
        return;
    // The screen may replace its model while a step waits.
    const std::weak_ptr<TwoMatchingGame> weakSelf = weak_from_this();
    mpOwner->QueueDelayedCall(
        [weakSelf, f = std::move(f)] {
            // The locked pointer also keeps the model alive until f returns, even if f makes the
            // screen let go of it.
            if (const std::shared_ptr<TwoMatchingGame> self = weakSelf.lock())
                f(*self);
        },
        delay);
}

void TwoMatchingMinigame::TwoMatchingGame::PlayOwnerSound(const char* name)
{
    if (mpOwner != nullptr)
        mpOwner->PlaySound(name, 0, 1.0);
}

void TwoMatchingMinigame::TwoMatchingGame::StartAtLevel(int n)
{
    // The negative test comes before the conversion, which would turn -1 into a huge index.
    if (mvLevels.empty() || n < 0 || std::size_t(n) >= mvLevels.size())
        return;
    SetLevel(unsigned(n));
    if (mvLevels[std::size_t(n)].mvElems.empty())
        return;
    // PutTokenInSlot picks the slot from miLevel, so the loop moves miLevel itself through the
    // earlier levels. With n = 2 it fills Slot1 and Slot2 and ends with miLevel back at 2.
    const unsigned int target = miLevel;
    for (miLevel = 0; miLevel < target; ++miLevel) {
        // An earlier level without elements has no picture for its token.
        if (!mvLevels[miLevel].mvElems.empty())
            PutTokenInSlot(mvLevels[miLevel].mvElems.front(), false);
    }
}

void TwoMatchingMinigame::TwoMatchingGame::SetLevel(unsigned int n)
{
    if (mpOwner != nullptr)
        mpOwner->ReportLevelStart(int(n));
    // Set before the board is built, since BuildLevelBoard finds its level through miLevel. With
    // three levels, n = 3 builds nothing and runs the callback; CurrentLevel is null from then on,
    // so clicks are ignored.
    miLevel = n;
    if (n < mvLevels.size())
        BuildLevelBoard();
    else if (mOnAllLevelsDone)
        mOnAllLevelsDone();
}

void TwoMatchingMinigame::TwoMatchingGame::BuildLevelBoard()
{
    // A correct pair's first picture keeps its glow until the board goes.
    StopGlowCommands();
    // Cleared before the early return, so no pick outlives its board.
    mpSelected = nullptr;
    Level* level = CurrentLevel();
    if (level == nullptr)
        return;
    mbLocked = false;
    // One levels clip serves all levels: it is made on the first build and emptied on later ones.
    if (auto* levels = dynamic_cast<Clip*>(mLevelsClip.get()))
        levels->RemoveAllChildren();
    else if (mGameClip)
        mLevelsClip = mGameClip->AddChildCopy(Clip::Create("LevelsClip"));
    if (!mLevelsClip)
        return;
    level->mClip = mLevelsClip->AddChildCopy(Clip::Create(""));
    if (auto* levelClip = dynamic_cast<Clip*>(level->mClip.get()))
        levelClip->RemoveAllChildren();

    for (std::size_t k = 0; k < level->mvElems.size(); ++k) {
        // A reference, because the button and clip made below must be stored in the level's own
        // element for clicks and effects to find them.
        Elem& elem = level->mvElems[k];
        const std::shared_ptr<Clip> cell = Clip::Create("");
        cell->AddChild(std::make_shared<Lume::TImageExRenderable>(OwnerImage(kTwoMatchingSupport)),
                       "ElemSupport");
        Lume::Image* picture = OwnerImage(elem.msImageName);
        const std::shared_ptr<ClipBase> pictureClip =
            cell->AddChild(std::make_shared<Lume::TImageExRenderable>(picture), "ElemImage");

        // The magnitude keeps the click area's size positive for a mirrored picture.
        const float scale = std::fabs(elem.mfScale);
        if (mpOwner != nullptr) {
            // A board built again (the screen shown again) replaces the old click areas.
            if (elem.mButton && elem.mButton->mParent != nullptr)
                elem.mButton->mParent->RemoveWidget(elem.mButton.get());
            // The id carries the index: the third element, k = 2, gets 487112, and
            // OnElementClicked subtracts kButtonBase again.
            elem.mButton = mpOwner->CreateButton(mpButtonParent, L"", nullptr, kButtonBase + int(k));
            // Cut down to whole pixels: a picture 150 wide at scale 0.5 gives 67.5, so 67. Without
            // a picture the area is empty.
            const int width =
                picture != nullptr ? int(float(picture->GetWidth()) * scale * kTwoMatchingHitPart) : 0;
            const int height =
                picture != nullptr ? int(float(picture->GetHeight()) * scale * kTwoMatchingHitPart) : 0;
            // The hit rectangle too: a plain resize would leave it empty.
            elem.mButton->ResizeButton(0, 0, width, height);
            // Only the clip's pictures show.
            elem.mButton->mBtnNoDraw = true;
            cell->SetContent(std::make_shared<Lume::TWidgetUpdatable>(elem.mButton));
        }

        // Only x keeps the sign: an mfScale of -0.8 scales by (-0.8, 0.8), a mirror without
        // turning the picture upside down.
        cell->GetTransform()->Scale(Lume::LumeVector2(elem.mfScale, scale));
        if (pictureClip) {
            const std::shared_ptr<Lume::TTransform> pictureTransform = pictureClip->GetTransform();
            // The limit holds for turns either way, and exactly 20 degrees still draws at full
            // size. Scale and turn go to the picture's clip alone, so the support stays upright.
            if (std::fabs(elem.mfRotation) > kTwoMatchingTurnLimit)
                pictureTransform->Scale(kTwoMatchingTurnedScale);
            pictureTransform->Rotate(elem.mfRotation);
            pictureTransform->Translate(0.0f, -10.0f);
        }
        cell->SetTranslation(elem.mfX, elem.mfY);
        // The clip kept is the one the board returns, not the local cell, since the glow, flight
        // and wobble must act on what is shown.
        elem.mClip = level->mClip->AddChildCopy(cell);
    }
}

void TwoMatchingMinigame::TwoMatchingGame::OnElementClicked(int id)
{
    Level* level = CurrentLevel();
    // An id below kButtonBase gives a negative index, which is rejected before the conversion to
    // an unsigned type.
    const long index = long(id) - kButtonBase;
    if (level == nullptr || mbLocked || index < 0 || std::size_t(index) >= level->mvElems.size())
        return;
    Elem& elem = level->mvElems[std::size_t(index)];
    Elem* selected = mpSelected;

    if (selected == nullptr) {
        mpSelected = &elem;
        ShowSelectionGlow(elem);
        SpawnSelectionParticle(elem);
        PlayOwnerSound(kTwoMatchingPickSound);
        return;
    }
    // This test must come before the comparison below, or a picture clicked twice would match
    // itself. Only the glow is taken away; the sparkle runs to its own end.
    if (selected == &elem) {
        HideSelectionGlow(elem);
        mpSelected = nullptr;
        return;
    }
    // Group and picture must both agree. FindMatchingPair uses the same rule, so change the two
    // together.
    if (selected->miGroup == elem.miGroup && selected->msImageName == elem.msImageName) {
        ShowSelectionGlow(elem);
        SpawnSelectionParticle(elem);
        const float flight = AnimateMatchedPair(*selected, elem);
        // Starts at 2.0 - 0.3 = 1.7 s, so the token is fully faded in just as the pair lands. It
        // captures a copy of the element, but the slot comes from miLevel at that moment, so the
        // level must still be current then.
        QueueStep([token = elem](TwoMatchingGame& game) { game.PutTokenInSlot(token, true); },
                  flight - kTokenFadeTime);
        // Comes after the animation is queued and stops further clicks while the pair flies; it
        // also clears the pick.
        LockLevelElements();
        if (mpOwner != nullptr) {
            TwoMatchingMinigame* owner = mpOwner;
            // A pair made under the tutorial goes on when its last text is
            // closed, which may come before the flight ends: only a counted
            // pair goes on from here, or the level would advance twice.
            const bool counted = owner->ProfileHasCompleted(TwoMatchingMinigame::kTypeName);
            QueueStep(
                [owner, counted](TwoMatchingGame&) {
                    if (counted)
                        owner->ContinueAfterMatch();
                },
                flight);
            owner->PlaySound(kTwoMatchingGoodSound, 0, 1.0);
            owner->ReportMatch(true);
        }
        return;
    }
    // Only the first picture has a glow to hide, as the second gets one only in a correct pair.
    // The board stays unlocked, so the next click starts a new pick even during the wobble.
    HideSelectionGlow(*selected);
    ShakeElements(*selected, elem);
    mpSelected = nullptr;
    PlayOwnerSound(kTwoMatchingBadSound);
    if (mpOwner != nullptr)
        mpOwner->ReportMatch(false);
}

bool TwoMatchingMinigame::TwoMatchingGame::FindMatchingPair(Elem*& first, Elem*& second)
{
    Level* level = CurrentLevel();
    if (level == nullptr)
        return false;
    // Starting j after i keeps an element from pairing with itself. Pictures A, B, B, A give
    // indices 0 and 3, not 1 and 2. The results point into the level's vector, and both arguments
    // are left untouched when there is no pair.
    std::vector<Elem>& elems = level->mvElems;
    for (std::size_t i = 0; i < elems.size(); ++i)
        for (std::size_t j = i + 1; j < elems.size(); ++j)
            if (elems[i].miGroup == elems[j].miGroup && elems[i].msImageName == elems[j].msImageName) {
                first = &elems[i];
                second = &elems[j];
                return true;
            }
    return false;
}

void TwoMatchingMinigame::TwoMatchingGame::PutTokenInSlot(const Elem& elem, bool withSound)
{
    Scene* scene = OwnerScene();
    // Slots count from one, so level 0 uses "_root.Slot1". AnimateMatchedPair builds the same path
    // for the flight, and the two must agree for the token to appear where the pair lands.
    const std::string slotPath = "_root.Slot" + std::to_string(std::size_t(miLevel) + 1);
    const std::shared_ptr<ClipBase> slot = scene != nullptr ? scene->FindObject(slotPath) : nullptr;
    if (!slot) {
        Lume::LogFormat("TwoMatchingMinigame: no '%s' in the scene; the token of level %u is not shown",
                        slotPath.c_str(), miLevel + 1);
        return;
    }
    const std::shared_ptr<Clip> token = Clip::Create("");
    auto fader = std::make_shared<Lume::TFader>();
    // Starts out invisible, so the token does not flash at full strength before the queued fade
    // begins.
    fader->SetAlpha(0.0f);
    if (mpOwner != nullptr)
        Lume::QueueFaderCommand(fader, mpOwner->GetCommandManager(), true, kTokenFadeTime, 0.0f);
    token->AddChild(std::make_shared<Lume::TImageExRenderable>(OwnerImage(kTwoMatchingCounterSupport)), "");
    if (const std::shared_ptr<ClipBase> picture = token->AddChild(
            std::make_shared<Lume::TImageExRenderable>(OwnerImage(elem.msImageName)), "ElemImage"))
        picture->SetTranslation(0.0f, -5.0f);
    token->SetFader(fader);
    // The clip holds its fader weakly; the model keeps it for the token's life.
    mvTokenFaders.push_back(fader);
    slot->AddChildCopy(token);
    if (withSound)
        PlayOwnerSound(kTwoMatchingEndLevelSound);
}

void TwoMatchingMinigame::TwoMatchingGame::LockLevelElements()
{
    if (mpOwner != nullptr)
        mpOwner->ReportLevelDone();
    mpSelected = nullptr;
    Level* level = CurrentLevel();
    if (level == nullptr)
        return;
    // Stays set until BuildLevelBoard makes the next board; OnElementClicked checks it as well as
    // the buttons being gone.
    mbLocked = true;
    for (const Elem& elem : level->mvElems) {
        if (!elem.mButton)
            continue;
        // The element's shared pointer keeps the button alive after its removal, so the two calls
        // that follow still have a valid object.
        if (elem.mButton->mParent != nullptr)
            elem.mButton->mParent->RemoveWidget(elem.mButton.get());
        elem.mButton->SetDisabled(true);
        elem.mButton->SetVisible(false);
    }
}

void TwoMatchingMinigame::TwoMatchingGame::QueueNextLevel()
{
    // The next index is worked out when the step runs, so a SetLevelIndex during the wait counts,
    // and two queued steps would advance two levels. After the last level, SetLevel runs the
    // all-levels-done callback instead.
    QueueStep([](TwoMatchingGame& game) { game.SetLevel(game.miLevel + 1); }, kNextLevelDelay);
}
