/*
 * Keeps the sliding-block board as a grid of cell codes and moves the block clips to match it.
 * AddSlider writes a block's index into the cells it covers and builds its clip, picture and arrow
 * buttons under the board clip. An arrow press passes through OnButton to Slide, which changes the
 * grid at once and then queues the movement, the sound and the end of mbSliding on the owner.
 * While that flag is set, further slides wait and try again. A second grid holds the goal
 * placement, and FlyKeyTo takes the key out of its block at the end.
 */
#include "minigames/SlidersBoard.h"

#include "app/LumeAppBase.h"
#include "common/RuntimeRand.h"
#include "clips/Clip.h"
#include "clips/Scene.h"
#include "graphics/Color.h"
#include "resources/ResourceManager.h"
#include "scene/Command.h"
#include "scene/CommandBuilders.h"
#include "scene/Fader.h"
#include "scene/ImageExRenderable.h"
#include "scene/ParticleSystem.h"
#include "scene/Path.h"
#include "scene/PathWalker.h"
#include "scene/Updatables.h"
#include "widgets/ButtonWidget.h"
#include "widgets/WidgetContainer.h"

#include <cmath>

namespace {

constexpr const char* kSlidersBlock2 = "IMAGE_MINIGAME_SLIDERS_BLOCK_2";
constexpr const char* kSlidersBlock3 = "IMAGE_MINIGAME_SLIDERS_BLOCK_3";
constexpr const char* kSlidersKey = "IMAGE_MINIGAME_SLIDERS_KEY";
constexpr const char* kSlidersArrow = "IMAGE_MINIGAME_SLIDERS_ARROW";
constexpr const char* kSlidersArrowDown = "IMAGE_MINIGAME_SLIDERS_ARROW2";
constexpr const char* kSlidersMoveSound = "SOUND_SLIDERS_MOVING_BLOCK";
constexpr const char* kSlidersCubbySound = "SOUND_SLIDERS_KEYBLOCK_TO_CUBBY";
constexpr float kSlidersKeyScale = 0.8f;
constexpr float kSlidersDefaultSpeed = 8.0f;
constexpr const char* kSlidersFlyingEffect = "PARTICLE_SLIDERS_KEY_FLYING_1";
constexpr const char* kSlidersFlyingSound = "SOUND_SLIDERS_KEY_FLYING";
constexpr const char* kSlidersOnPlaceSound = "SOUND_SLIDERS_KEY_ON_PLACE";
constexpr float kSlidersFlightTime = 0.75f;
constexpr float kSlidersOnPlaceDelay = 1.55f;
// The arc's radius for each unit of the flight's length.
constexpr float kSlidersFlightBend = 200.0f / 350.0f;

// Null when the owner, the app or its resource manager is absent, so a board can be built without
// them and its renderables get a null picture.
Lume::Image* SlidersImage(SlidersMinigame* owner, const char* id)
{
    Lume::LumeAppBase* app = owner != nullptr ? owner->AppOrGlobal() : nullptr;
    return app != nullptr && app->mpResourceManager ? app->mpResourceManager->GetImage(id).GetImage()
                                                    : nullptr;
}

std::shared_ptr<Scene> SlidersSceneOf(SlidersMinigame* owner)
{
    Scene* scene = owner != nullptr ? owner->GetCurrentScene() : nullptr;
    return scene != nullptr ? scene->GetSharedThis() : nullptr;
}

// Cells per second; a value that cannot divide falls back to the scene file's default.
float SlidersSpeed()
{
    // The test is false for zero, negatives and NaN alike, which matters because Slide divides by
    // this speed to get its duration.
    const float speed = SlidersMinigame::BoardValues().SlidingSpeed;
    return speed > 0.0f ? speed : kSlidersDefaultSpeed;
}

} // namespace

// Cells are addressed from 1, with the wall at index 0 and at dimension + 1. For dimension 6 the
// grid is 8 by 8 and the free cells are 1 to 6. Earlier contents are replaced.
void SlidersMinigame::SlidersGame::InitCells(Grid& cells, int dimension)
{
    const int side = dimension + 2;
    cells.assign(std::size_t(side), std::vector<std::uint8_t>(std::size_t(side), eCellWall));
    for (int row = 1; row <= dimension; ++row)
        for (int col = 1; col <= dimension; ++col)
            cells[std::size_t(row)][std::size_t(col)] = eCellEmpty;
}

SlidersMinigame::SlidersGame::SlidersGame(SlidersMinigame* owner, Lume::WidgetContainer* buttonManager,
                                          int dimension)
    : miDimension(dimension), mpButtonManager(buttonManager), mpOwner(owner)
{
    InitCells(mvCells, dimension);
    InitCells(mvGoalCells, dimension);
    mpBoardClip = Clip::Create("", SlidersSceneOf(owner));
    // Blocks are placed by the centre of their cells and cells count from 1, so the first cell's
    // centre would lie a whole cell from the origin. Shifting the clip back by half a cell puts
    // that cell's edge there instead. With BoardSize 360 and dimension 6 the shift is 30. A
    // dimension below 1 divides as 1.
    const float halfCell = BoardValues().BoardSize / (2.0f * float(dimension > 0 ? dimension : 1));
    mpBoardClip->Translate(Lume::LumeVector2(-halfCell, -halfCell));
}

SlidersMinigame::SlidersGame::~SlidersGame()
{
    for (const sSlider& slider : mvSliders) {
        for (const std::shared_ptr<Lume::ButtonWidget>& button :
             {slider.mpBackButton, slider.mpForwardButton}) {
            // A button that has already been taken out of this manager, or moved to another
            // parent, is left alone.
            if (button && mpButtonManager != nullptr && button->mParent == mpButtonManager)
                mpButtonManager->RemoveWidget(button.get());
        }
    }
    if (mpBoardClip)
        mpBoardClip->Clear();
}

bool SlidersMinigame::SlidersGame::InGrid(int row, int col) const
{
    // The wall ring counts as inside, because the exit lies in it and SetExit must be able to
    // write there.
    const int side = miDimension + 2;
    return row >= 0 && col >= 0 && row < side && col < side;
}

std::uint8_t SlidersMinigame::SlidersGame::CellAt(int row, int col) const
{
    // Reading outside the grid as wall lets Slide scan ahead without a bound of its own: the scan
    // stops at the edge at the latest.
    return InGrid(row, col) ? mvCells[std::size_t(row)][std::size_t(col)] : eCellWall;
}

void SlidersMinigame::SlidersGame::Cover(const sSlider& slider, std::uint8_t value)
{
    // miRow and miCol name the block's topmost or leftmost cell, and the rest follow downwards or
    // to the right. Slide relies on this when it picks the leading cell.
    for (int k = 0; k < slider.miLength; ++k) {
        const int row = slider.miRow + (slider.mbHorizontal ? 0 : k);
        const int col = slider.miCol + (slider.mbHorizontal ? k : 0);
        if (InGrid(row, col))
            mvCells[std::size_t(row)][std::size_t(col)] = value;
    }
}

void SlidersMinigame::SlidersGame::SetExit(int row, int col)
{
    if (!InGrid(row, col))
        return;
    // The exit goes into both grids, so the live and goal cells differ only in where the blocks
    // stand. A cell outside the grid changes nothing, and the exit stays at its former value, -1
    // at first.
    mvCells[std::size_t(row)][std::size_t(col)] = eCellExit;
    mvGoalCells[std::size_t(row)][std::size_t(col)] = eCellExit;
    miExitRow = row;
    miExitCol = col;
}

std::shared_ptr<Lume::ButtonWidget> SlidersMinigame::SlidersGame::CreateArrow(int id)
{
    if (mpOwner == nullptr)
        return nullptr;
    Lume::Image* arrow = SlidersImage(mpOwner, kSlidersArrow);
    std::shared_ptr<Lume::ButtonWidget> button = mpOwner->CreateButton(mpButtonManager, L"", arrow, id);
    // Only the arrow under the cursor shows.
    if (button)
        button->SetImages(nullptr, arrow, SlidersImage(mpOwner, kSlidersArrowDown));
    return button;
}

bool SlidersMinigame::SlidersGame::AddSlider(int row, int col, int goalRow, int goalCol, bool horizontal,
                                             int length, bool key)
{
    // The whole length is tested before anything is written, so a refused block leaves no trace in
    // the grid or the clips.
    for (int k = 0; k < length; ++k) {
        if (CellAt(row + (horizontal ? 0 : k), col + (horizontal ? k : 0)) != eCellEmpty)
            return false;
    }
    // The index doubles as the cell code, so it must stay below eCellExit. It also keeps the
    // button ids apart: the highest back id is 200 + 124 = 324, short of the forward ids at 400.
    const int index = int(mvSliders.size());
    if (index >= eCellExit)
        return false;
    const std::shared_ptr<Scene> scene = SlidersSceneOf(mpOwner);

    sSlider slider;
    slider.mbKey = key;
    slider.miLength = length;
    slider.mbHorizontal = horizontal;
    slider.miRow = row;
    slider.miCol = col;
    Cover(slider, std::uint8_t(index));
    for (int k = 0; k < length; ++k) {
        const int cellRow = goalRow + (horizontal ? 0 : k);
        const int cellCol = goalCol + (horizontal ? k : 0);
        // Goal cells are not tested for being free. Those outside the grid are skipped, and where
        // two goals overlap the later block's index stands.
        if (InGrid(cellRow, cellCol))
            mvGoalCells[std::size_t(cellRow)][std::size_t(cellCol)] = std::uint8_t(index);
    }

    const std::shared_ptr<Clip> made = Clip::Create("", scene);
    made->SetColor(int(0xFF000000u));
    // The block keeps the clip that AddChildCopy returns, not the one passed in, since Slide must
    // move the child that hangs on the board clip.
    slider.mpClip = std::dynamic_pointer_cast<Clip>(mpBoardClip->AddChildCopy(made));
    Clip& block = *slider.mpClip;
    block.AddChild(std::make_shared<Lume::TImageExRenderable>(
                       SlidersImage(mpOwner, length == 2 ? kSlidersBlock2 : kSlidersBlock3)),
                   "SliderImage");

    if (key) {
        // The key gets a clip of its own inside the block, so FlyKeyTo can empty it while the
        // block's picture stays. Its image is looked up again in the clip that was kept, for the
        // same reason as the block's.
        const std::shared_ptr<Clip> keyClip = Clip::Create("KeyClip", scene);
        keyClip->AddChild(std::make_shared<Lume::TImageExRenderable>(SlidersImage(mpOwner, kSlidersKey)),
                          "KeyImage");
        keyClip->SetScale(kSlidersKeyScale);
        mpKeyClip = std::dynamic_pointer_cast<Clip>(block.AddChildCopy(keyClip));
        const std::shared_ptr<ClipBase> keyImage = mpKeyClip ? mpKeyClip->FindChild("KeyImage") : nullptr;
        mpKeyImage =
            keyImage ? std::dynamic_pointer_cast<Lume::TImageExRenderable>(keyImage->GetContent()) : nullptr;
    }

    const float cellSize = BoardValues().BoardCellSize;
    // Distance from the block's centre to the centre of an end cell. With cells of 50 it is 25 for
    // length 2 and 50 for length 3.
    const float armLength = (float(length) * 0.5f - 0.5f) * cellSize;
    slider.mpForwardButton = CreateArrow(kForwardButtonBase + index);
    if (slider.mpForwardButton) {
        if (const std::shared_ptr<ClipBase> forward =
                block.AddChild(std::make_shared<Lume::TWidgetUpdatable>(slider.mpForwardButton), "")) {
            // Both arrows use the same picture, so the forward one is turned by 180 degrees to
            // point the other way.
            forward->SetTranslation(0.0f, armLength);
            if (length == 3)
                forward->Translate(0.0f, -2.0f);
            forward->Rotate(180.0f);
        }
    }
    slider.mpBackButton = CreateArrow(kBackButtonBase + index);
    const std::shared_ptr<Clip> backHolder = Clip::Create("Button2Transform", scene);
    backHolder->SetTranslation(0.0f, -armLength);
    if (const std::shared_ptr<ClipBase> back = block.AddChildCopy(backHolder); back && slider.mpBackButton)
        back->AddChild(std::make_shared<Lume::TWidgetUpdatable>(slider.mpBackButton), "");

    // Offset in cells from the first cell to the block's centre. A horizontal block of length 3 at
    // column 2 with cells of 50 is centred at x = (2 + 1) * 50 = 150. Blocks are laid out
    // vertically, so a horizontal one is turned as a whole, arrows included.
    const float middle = float(length - 1) * 0.5f;
    if (horizontal) {
        block.SetTranslation((float(col) + middle) * cellSize, float(row) * cellSize);
        block.Rotate(90.0f);
    } else {
        block.SetTranslation(float(col) * cellSize, (float(row) + middle) * cellSize);
    }
    mvSliders.push_back(std::move(slider));
    return true;
}

void SlidersMinigame::SlidersGame::Slide(int index, int direction)
{
    if (index < 0 || index >= int(mvSliders.size()) || (direction != 1 && direction != -1) ||
        mpOwner == nullptr)
        return;
    // A press during a slide is queued again every kRetryDelay until the flag clears. The weak
    // pointer keeps a waiting press from holding a discarded board alive.
    if (mbSliding) {
        const std::weak_ptr<SlidersGame> self = weak_from_this();
        mpOwner->QueueDelayedCall(
            [self, index, direction] {
                if (const std::shared_ptr<SlidersGame> board = self.lock())
                    board->Slide(index, direction);
            },
            kRetryDelay);
        return;
    }

    sSlider& slider = mvSliders[std::size_t(index)];
    const int stepRow = slider.mbHorizontal ? 0 : direction;
    const int stepCol = slider.mbHorizontal ? direction : 0;
    // Offset of the cell at the moving front. A block of length 3 going forward leads with offset
    // 2, and any block going back leads with its first cell.
    const int lead = direction > 0 ? slider.miLength - 1 : 0;
    const int leadRow = slider.miRow + (slider.mbHorizontal ? 0 : lead);
    const int leadCol = slider.miCol + (slider.mbHorizontal ? lead : 0);
    int free = 0;
    while (CellAt(leadRow + stepRow * (free + 1), leadCol + stepCol * (free + 1)) == eCellEmpty)
        ++free;
    const bool intoCubby =
        slider.mbKey && CellAt(leadRow + stepRow * (free + 1), leadCol + stepCol * (free + 1)) == eCellExit;

    // The key's clip travels two cells beyond the free ones, into the cubby, but the grid records
    // only the free ones. With one free cell before the exit, the clip moves 3 cells and the
    // position changes by 1, leaving the key next to the exit in the grid.
    const int travel = intoCubby ? free + 2 : free;
    if (travel == 0)
        return;

    // The old cells must be cleared before the new ones are written: a block of length 3 moving by
    // 1 shares two cells with its old place, and clearing last would erase them.
    Cover(slider, eCellEmpty);
    if (slider.mbHorizontal)
        slider.miCol += direction * free;
    else
        slider.miRow += direction * free;
    Cover(slider, std::uint8_t(index));

    const float speed = SlidersSpeed();
    // Time follows the distance the clip travels, so 3 cells at 8 cells per second take 0.375 s.
    // The movement, the callback and the release of the flag share this duration.
    const float duration = float(travel) / speed;
    if (intoCubby) {
        // Once the key is on its way into the cubby, no arrow on the board can be pressed again,
        // and the callback is queued for its arrival.
        for (const sSlider& each : mvSliders) {
            if (each.mpBackButton)
                each.mpBackButton->SetDisabled(true);
            if (each.mpForwardButton)
                each.mpForwardButton->SetDisabled(true);
        }
        if (mfOnKeyInCubby)
            mpOwner->QueueDelayedCall(mfOnKeyInCubby, duration);
    }

    // Cells per second turned into board clip units per second: cells of 50 at speed 8 give 400,
    // negative when sliding back. Over the duration this covers exactly the travelled cells.
    const float velocity = float(direction) * BoardValues().BoardCellSize * speed;
    if (slider.mpClip) {
        mpOwner->MoveTransform(slider.mpClip, slider.mbHorizontal ? velocity : 0.0f,
                               slider.mbHorizontal ? 0.0f : velocity, duration, 0.0f, true);
    }
    mbSliding = true;
    const std::weak_ptr<SlidersGame> self = weak_from_this();
    mpOwner->QueueDelayedCall(
        [self] {
            if (const std::shared_ptr<SlidersGame> board = self.lock())
                board->ClearFlag(false);
        },
        duration);

    if (intoCubby)
        mpOwner->PlaySound(kSlidersCubbySound, 0, 1.0, true, duration, false);
    else
        mpOwner->PlaySound(kSlidersMoveSound, 0, 1.0);
}

void SlidersMinigame::SlidersGame::OnButton(int id)
{
    // Integer division sorts the ids: 200 to 399 give 1 and 400 to 599 give 2. Id 403 therefore
    // slides block 3 forward. An index with no block behind it is turned away by Slide.
    switch (id / kBackButtonBase) {
    case 2:
        Slide(id - kForwardButtonBase, 1);
        break;
    case 1:
        Slide(id - kBackButtonBase, -1);
        break;
    default:
        break;
    }
}

int SlidersMinigame::SlidersGame::KeyIndex() const
{
    for (std::size_t i = 0; i < mvSliders.size(); ++i)
        if (mvSliders[i].mbKey)
            return int(i);
    return -1;
}

void SlidersMinigame::SlidersGame::FlyKeyTo(float x, float y)
{
    Scene* scene = mpOwner != nullptr ? mpOwner->GetCurrentScene() : nullptr;
    if (!mpKeyImage || !mpKeyClip || scene == nullptr)
        return;
    // A flying key from an earlier call is removed first, so the name stands for one clip.
    scene->RemoveObject("_root.FlyingKey");
    const std::shared_ptr<ClipBase> flying =
        scene->AddClipCopy("_root", Clip::Create("FlyingKey", scene->GetSharedThis()));
    if (!flying)
        return;
    flying->AddChild(std::shared_ptr<Lume::TRenderable>(mpKeyImage), "KeyImage");
    const sBoardValues& values = BoardValues();
    // The flying clip hangs on the root and not on the board clip, so the board's scale has to be
    // multiplied in. A key scale of 0.8 with BoardSize 360, dimension 6 and cells of 50 gives 0.8
    // * 60 / 50 = 0.96.
    flying->SetScale(mpKeyClip->GetScale().x * values.BoardSize / float(miDimension) / values.BoardCellSize);
    const Lume::LumeVector2 start = mpKeyClip->GetWorldPosition();
    flying->SetTranslationAbsolute(start.x, start.y);
    mpKeyClip->RemoveAllChildren();

    if (const std::shared_ptr<Pfx::pfxParticleSystem> trail =
            mpOwner->TGameBaseWidget::SpawnParticles(kSlidersFlyingEffect, 0.0f, 0.0f, true)) {
        flying->AddChild(std::make_shared<Lume::TParticleControler>(trail, false), "FlyingEffect");
        // The trail is stopped when the flight ends. The weak pointer makes the call do nothing if
        // the particles have gone by then.
        const std::weak_ptr<Pfx::pfxParticleSystem> weakTrail = trail;
        mpOwner->QueueDelayedCall(
            [weakTrail] {
                if (const std::shared_ptr<Pfx::pfxParticleSystem> live = weakTrail.lock())
                    live->Stop(false);
            },
            kSlidersFlightTime);
    }

    // The path is given relative to the start, where the clip already stands. A flight of 350 has
    // an arc radius of 200, and other lengths keep that ratio. It stays above half the length, the
    // least radius that can join two points. One path flag is drawn at random, so flights vary.
    const Lume::LumeVector2 way(x - start.x, y - start.y);
    const float length = std::sqrt(way.x * way.x + way.y * way.y);
    auto walker = std::make_shared<PathWalker>(flying->GetTransform());
    walker->Add(
        CirclePath(kSlidersFlightTime, way, length * kSlidersFlightBend, Lume::RuntimeRand() % 2 == 1, true));
    Lume::QueuePathWalkerCommand(walker, mpOwner->GetCommandManager(), 0.0f);

    if (const std::shared_ptr<Lume::TFader>& fader = mpKeyImage->GetFader()) {
        // The image is shared with mpKeyImage, so its alpha is set back to full before the fade,
        // which waits until the flight is over.
        fader->SetAlpha(1.0f);
        Lume::QueueFaderRateCommand(fader, mpOwner->GetCommandManager(), -1.0f, 1.0f, kSlidersFlightTime);
    }
    mpOwner->PlaySound(kSlidersFlyingSound, 0, 1.0);
    // Counted from the start of the flight, so it sounds 0.8 s after the key lands.
    mpOwner->PlaySoundDelayed(kSlidersOnPlaceDelay, kSlidersOnPlaceSound, 0, 1.0);
}
