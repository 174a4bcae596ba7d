// SlidersMinigame: a stage's level file read into a new board, and the swap
// that keeps the old board on show while the new one comes in.
#include "minigames/SlidersBoard.h"
#include "minigames/SlidersMinigame.h"

#include "app/LumeAppBase.h"
#include "common/RuntimeRand.h"
#include "clips/Clip.h"
#include "clips/Scene.h"
#include "graphics/Image.h"
#include "minigames/LevelFileReader.h"
#include "objects/ActiveObject.h"
#include "resources/ResourceManager.h"
#include "resources/XMLParser.h"
#include "scene/ImageExRenderable.h"
#include "widgets/WidgetManager.h"

#include <cstdint>

namespace {

constexpr const char* kSlidersBoardPath = "_root.Board";
// This is kSlidersBoardPath plus kSlidersBoardName, so the three must change together.
// MoveOldBoardAside takes a failed lookup of this path to mean that there is no old board to keep.
constexpr const char* kSlidersShownBoardPath = "_root.Board.SlidersBoardTransform";
constexpr const char* kSlidersBoardName = "SlidersBoardTransform";
constexpr const char* kSlidersBackgroundPath = "_root.BoardBackground";
constexpr const char* kSlidersBoardTempPath = "_root.BoardTemp";
constexpr const char* kSlidersBackgroundTempPath = "_root.BoardBackgroundTemp";
constexpr const char* kSlidersCreateEffect = "PARTICLE_SLIDERS_CREATE_BOARD";
constexpr float kSlidersEffectX = 512.0f;
constexpr float kSlidersEffectY = 334.0f;

// Its children gone; its own content stays.
void SlidersEmpty(const std::shared_ptr<ClipBase>& clip)
{
    // A null pointer or a clip that is not a Clip fails the cast and is left alone, so callers
    // pass FindObject results straight in.
    if (const auto plain = std::dynamic_pointer_cast<Clip>(clip))
        plain->RemoveAllChildren();
}

// Exactly "true" sets a flag; anything else, or no attribute, leaves it off.
bool SlidersFlag(const Lume::XMLElement& element, const wchar_t* name)
{
    const auto found = element.attributes.find(name);
    return found != element.attributes.end() && found->second == L"true";
}

// Rows and columns count from 1, so the interior is 1..dimension both ways. The 64-bit parameters
// take the far end from SlidersFits without cutting it down.
bool SlidersInside(int64_t row, int64_t col, int dimension)
{
    return row >= 1 && col >= 1 && row <= dimension && col <= dimension;
}

// Every cell of a block from (row, col) lies inside the board. The far end is
// worked out in 64 bits: a file may give any int.
bool SlidersFits(int row, int col, bool horizontal, int length, int dimension)
{
    // A vertical block of length 3 at row 2 ends at row 4. A horizontal one at col 5 ends at col
    // 7, which a board of side 6 refuses.
    const int64_t lastRow = int64_t(row) + (horizontal ? 0 : int64_t(length) - 1);
    const int64_t lastCol = int64_t(col) + (horizontal ? int64_t(length) - 1 : 0);
    // The block is straight and the interior a square, so testing its two ends covers the cells
    // between them.
    return SlidersInside(row, col, dimension) && SlidersInside(lastRow, lastCol, dimension);
}

} // namespace

std::string SlidersMinigame::LevelFilePath() const
{
    // miStage is read when the path is built, so it must be raised before LoadLevel runs, as
    // OnKeyInCubby does.
    return "properties\\MinigameInstances\\SlidersMinigameLevels\\SlidersMinigameLevel_" + msInstance + "_" +
           std::to_string(miStage) + ".xml";
}

void SlidersMinigame::LoadLevel(float delay)
{
    // This comes first because the new board and floor go under the same two scene paths, which
    // must be copied and emptied before anything is built.
    MoveOldBoardAside();
    // Queued before the file is read, so the old board's copies are cleared after the delay even
    // when reading fails.
    QueueDelayedCall([this] { RemoveOldBoard(); }, delay);
    msLevelFile = LevelFilePath();
    if (!ParseLevelFile())
        return;
    // Each level has its own mpGame, so the callback is bound anew. Its true travels through
    // OnKeyInCubby to Finish as the solved flag.
    if (mpGame)
        mpGame->SetOnKeyInCubby([this] { OnKeyInCubby(true); });
    if (GetMenu())
        GetMenu()->Refresh();
    TGameBaseWidget::SpawnParticles(kSlidersCreateEffect, kSlidersEffectX, kSlidersEffectY, true);
    // At the bottom, the new board lies behind the old one's copies until the delay is over.
    SendNewBoardBack();
    // RemoveOldBoard empties the temp clips but leaves them in the scene, so they still serve as
    // reference points whichever of the two calls runs first.
    QueueDelayedCall([this] { BringNewBoardForward(); }, delay);
    ReportStageStart();
    if (mpResetButton)
        mpResetButton->mSetActive(true);
}

bool SlidersMinigame::ParseLevelFile()
{
    // The root's numbers are checked before anything is built, so a bad one leaves mpGame as it
    // was. The order after that matters too: ParseSliders adds its blocks to the board that
    // CreateGame makes.
    return ReadLevelFile(
        msLevelFile, "SlidersLevelDefinition", [this](Lume::XMLParser& parser, const Lume::XMLElement& root) {
            const int dimension = LevelInt(RequireAttr(root, "dimention"));
            const int exitCol = LevelInt(RequireAttr(root, "exitPosition"));
            // The lower limit keeps the later divisions by dimension away from zero. The upper one
            // matches sSlidersState: 7 inner cells and a wall at each end make its 9 cells per
            // row.
            if (dimension < kMinDimension || dimension > kMaxDimension)
                ThrowParseError("dimention %d outside %d..%d", dimension, kMinDimension, kMaxDimension);
            if (exitCol < 1 || exitCol > dimension)
                ThrowParseError("exitPosition %d outside 1..%d", exitCol, dimension);
            BuildBoardBackground(dimension, exitCol);
            CreateGame(dimension, exitCol);
            ParseSliders(parser);
        });
}

// Reads one slider per pass and consumes its end tag too, so an end tag met at the top of the loop
// is the root's. Blocks are added as they are read: an error in the third leaves the first two on
// the board.
void SlidersMinigame::ParseSliders(Lume::XMLParser& parser)
{
    // With a side of 0, SlidersFits would refuse any block.
    const int dimension = mpGame ? mpGame->GetDimension() : 0;
    int count = 0;
    Lume::XMLElement element;
    while (!parser.HasFailed()) {
        if (!parser.NextElement(element))
            return;
        if (element.type == Lume::XMLElement::TYPE_END)
            return;
        // Whatever is neither a start nor an end tag is skipped between sliders; inside a slider
        // it is an error.
        if (element.type != Lume::XMLElement::TYPE_START)
            continue;
        if (element.value != L"slider")
            ThrowUnexpectedSection(element);
        const int row = LevelInt(RequireAttr(element, "row"));
        const int col = LevelInt(RequireAttr(element, "col"));
        const int goalRow = LevelInt(RequireAttr(element, "goalRow"));
        const int goalCol = LevelInt(RequireAttr(element, "goalCol"));
        const bool horizontal = SlidersFlag(element, L"isHorizontal");
        const int length = LevelInt(RequireAttr(element, "length"));
        const bool key = SlidersFlag(element, L"isKey");
        // The count is raised before the test, so the 20th slider passes and the 21st throws. The
        // limit equals kMaxBlocks, the number of places sSlidersState has room for.
        if (++count > kMaxSliders)
            ThrowParseError("more than %d sliders", kMaxSliders);
        // This must precede SlidersFits: a length of 0 at col 3 would give a last column of 2 and
        // pass as inside.
        if (length < kMinLength || length > kMaxLength)
            ThrowParseError("slider %d: length %d outside %d..%d", count, length, kMinLength, kMaxLength);
        if (!SlidersFits(row, col, horizontal, length, dimension))
            ThrowParseError("slider %d at row %d, col %d leaves the %dx%d board", count, row, col, dimension,
                            dimension);
        if (!SlidersFits(goalRow, goalCol, horizontal, length, dimension))
            ThrowParseError("slider %d: goal at row %d, col %d leaves the %dx%d board", count, goalRow,
                            goalCol, dimension, dimension);
        if (mpGame)
            mpGame->AddSlider(row, col, goalRow, goalCol, horizontal, length, key);
        // The slider's own end tag; a slider is always empty.
        if (!parser.NextElement(element)) {
            // NextElement returns false on a parse error as well as at the end of the input;
            // HasFailed tells them apart, and the missing end tag is reported just for the second.
            if (parser.HasFailed())
                return;
            ThrowParseError("slider %d has no end tag", count);
        }
        if (element.type != Lume::XMLElement::TYPE_END)
            ThrowUnexpectedSection(element);
    }
}

// Builds the floor as one container clip with dimension x dimension tiles and the lock, all placed
// in on-screen cell sizes.
void SlidersMinigame::BuildBoardBackground(int dimension, int exitCol)
{
    Scene* scene = GetCurrentScene();
    const std::shared_ptr<ClipBase> background =
        scene != nullptr ? scene->FindObject(kSlidersBackgroundPath) : nullptr;
    mpBoardBackground = std::dynamic_pointer_cast<Clip>(background);
    if (!background)
        return;
    SlidersEmpty(background);

    const sBoardValues& values = BoardValues();
    const std::shared_ptr<Scene> owner = scene->GetSharedThis();
    const float cell = values.BoardSize / float(dimension);
    // With the default values and a side of 6, a cell is 420 / 6 = 70 wide and the scale is 70 /
    // 64 = 1.09375.
    const float scale = cell / values.BoardCellSize;
    const std::shared_ptr<Clip> made = Clip::Create("", owner);
    // Tiles are placed at whole multiples of cell from 1 up. The half-cell shift puts them on the
    // cell centres: for a side of 6, from 70 - 35 = 35 to 420 - 35 = 385.
    made->Translate(Lume::LumeVector2(-cell * 0.5f, -cell * 0.5f));
    // The tiles and the lock are added to the returned clip, the one placed in the scene, not to
    // made.
    const std::shared_ptr<ClipBase> container = background->AddChildCopy(made);
    if (!container)
        return;

    Lume::LumeAppBase* app = AppOrGlobal();
    const auto image = [app](const std::string& id) -> Lume::Image* {
        return app != nullptr && app->mpResourceManager ? app->mpResourceManager->GetImage(id).GetImage()
                                                        : nullptr;
    };
    // The number comes from the scene file, and a remainder by 0 is undefined, so anything below 1
    // counts as 1. With 4 pictures, a random 10 gives 10 % 4 + 1 = 3.
    const int tiles = values.NoOfDifferentTiles > 0 ? values.NoOfDifferentTiles : 1;
    for (int i = 1; i <= dimension; ++i) {
        for (int j = 1; j <= dimension; ++j) {
            const std::string id =
                "IMAGE_MINIGAME_SLIDERS_TILE_" + std::to_string(Lume::RuntimeRand() % tiles + 1);
            const std::shared_ptr<Clip> tile = Clip::Create("", owner);
            tile->SetContent(std::make_shared<Lume::TImageExRenderable>(image(id)));
            tile->SetScale(scale);
            tile->SetTranslation(float(i) * cell, float(j) * cell);
            container->AddChildCopy(tile);
        }
    }

    // Sides 5, 6 and 7 have a lock picture drawn at its own size; the smaller sides borrow the one
    // for 5 and scale it like the tiles.
    const bool ownPicture = dimension >= 5 && dimension <= 7;
    Lume::Image* lock =
        image("IMAGE_MINIGAME_SLIDERS_KEY_LOCK_" + std::to_string(ownPicture ? dimension : 5));
    const float height = lock != nullptr ? float(lock->GetHeight()) : 0.0f;
    const std::shared_ptr<Clip> exit = Clip::Create("", owner);
    exit->SetContent(std::make_shared<Lume::TImageExRenderable>(lock));
    if (ownPicture) {
        // The half cell cancels the container's shift, and half the height puts a centred
        // picture's top edge on the board's lower edge. For a side of 6 and a height of 80, y is
        // 420 + 35 + 40 = 495, or 460 after the shift, so the top is at 420.
        exit->SetTranslation(float(exitCol) * cell, values.BoardSize + cell * 0.5f + height * 0.5f);
    } else {
        exit->SetScale(scale);
        exit->SetTranslation(float(exitCol) * cell, values.BoardSize + cell * 0.5f + height * scale * 0.5f);
    }
    container->AddChildCopy(exit);
}

void SlidersMinigame::CreateGame(int dimension, int exitCol)
{
    Lume::LumeAppBase* app = AppOrGlobal();
    // The screen's own widget manager is preferred, then the app's; with neither, the board gets a
    // null one.
    Lume::WidgetContainer* buttons = mWidgetManager;
    if (buttons == nullptr && app != nullptr)
        buttons = app->mpWidgetManager.get();
    mpGame = std::make_shared<SlidersGame>(this, buttons, dimension);
    Scene* scene = GetCurrentScene();
    if (scene != nullptr) {
        if (const auto shown = std::dynamic_pointer_cast<Clip>(
                scene->AddClipCopy(kSlidersBoardPath, mpGame->GetBoardClip()))) {
            // The name is what makes kSlidersShownBoardPath find this board at the next swap.
            shown->SetName(kSlidersBoardName);
            // The same factor as the floor's, so that blocks laid out in BoardCellSize units cover
            // the tiles.
            const float scale = BoardValues().BoardSize / float(dimension) / BoardValues().BoardCellSize;
            shown->SetScale(scale, scale);
            // From here on the board works on the clip placed in the scene instead of the one it
            // was created with.
            mpGame->SetBoardClip(shown);
        }
    }
    // The exit lies in the wall row under the interior: row 7 for a side of 6. It is set even when
    // there is no scene.
    mpGame->SetExit(dimension + 1, exitCol);
}

void SlidersMinigame::MoveOldBoardAside()
{
    Scene* scene = GetCurrentScene();
    if (scene == nullptr)
        return;
    if (const std::shared_ptr<ClipBase> shown = scene->FindObject(kSlidersShownBoardPath)) {
        scene->AddClipCopy(kSlidersBoardTempPath, shown);
        // Emptied after the copy is taken, so that the next clip added here is the one the shown
        // path finds.
        SlidersEmpty(scene->FindObject(kSlidersBoardPath));
        const std::shared_ptr<ClipBase> background = scene->FindObject(kSlidersBackgroundPath);
        if (background) {
            // The copy is of the placed clip itself: it stays where the
            // floor was rather than being offset again by its new parent.
            const Lume::LumeVector2 at = background->GetWorldPosition();
            if (const std::shared_ptr<ClipBase> copy =
                    scene->AddClipCopy(kSlidersBackgroundTempPath, background))
                copy->SetTranslationAbsolute(at.x, at.y);
            SlidersEmpty(background);
        }
    }
}

void SlidersMinigame::RemoveOldBoard()
{
    if (Scene* scene = GetCurrentScene()) {
        SlidersEmpty(scene->FindObject(kSlidersBoardTempPath));
        SlidersEmpty(scene->FindObject(kSlidersBackgroundTempPath));
    }
}

void SlidersMinigame::SendNewBoardBack()
{
    Scene* scene = GetCurrentScene();
    const std::shared_ptr<ClipBase> root = scene != nullptr ? scene->GetRoot() : nullptr;
    if (!root)
        return;
    // The floor is moved last and so ends up beneath the board.
    for (const char* path : {kSlidersBoardPath, kSlidersBackgroundPath})
        if (const std::shared_ptr<ClipBase> clip = scene->FindObject(path))
            root->MoveChildToBottom(clip);
}

// Places the new board and floor each directly after its own temp clip, undoing SendNewBoardBack.
// A pair with either clip missing is passed over.
void SlidersMinigame::BringNewBoardForward()
{
    Scene* scene = GetCurrentScene();
    const std::shared_ptr<ClipBase> root = scene != nullptr ? scene->GetRoot() : nullptr;
    if (!root)
        return;
    const std::pair<const char*, const char*> moves[] = {
        {kSlidersBoardPath, kSlidersBoardTempPath}, {kSlidersBackgroundPath, kSlidersBackgroundTempPath}};
    for (const auto& [path, after] : moves) {
        const std::shared_ptr<ClipBase> clip = scene->FindObject(path);
        const std::shared_ptr<ClipBase> ref = scene->FindObject(after);
        if (clip && ref)
            root->MoveChildAfter(clip, ref);
    }
}
