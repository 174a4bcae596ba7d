/*
 * Holds a maze board whose cells are split into 2 x 2 sub-tiles, with a wall byte and an object
 * byte for each sub-tile. Loading reads the header, sizes the board through Resize, fills both
 * byte grids, then places the keys and derives the tile codes and the rock mask from the walls.
 * SetWall keeps these two derived views in step after a single change. Draw first turns its
 * transform into the board's origin, which key and particle positions also use, and then paints
 * the layers from the tiles up.
 */
#include "minigames/LabLevel.h"

#include "common/Log.h"
#include "clips/ClipBase.h"
#include "game/ParticlesSpawner.h"
#include "graphics/Color.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "minigames/LabPathFinder.h"
#include "minigames/LabPlayer.h"
#include "resources/PakFile.h"
#include "scene/ImageExRenderable.h"
#include "scene/ParticleSystem.h"

#include <algorithm>
#include <array>
#include <new>

namespace {

// Four wall bytes of a cell (top-left, top-right, bottom-left, bottom-right)
// per tile code: the tile code is the cell index in the tileset image.
constexpr std::array<std::array<uint8_t, 4>, 16> kLabTilePatterns = {{
    {1, 1, 0, 0},
    {0, 0, 1, 1},
    {1, 0, 1, 0},
    {0, 1, 0, 1},
    {1, 0, 0, 0},
    {0, 0, 1, 0},
    {0, 1, 0, 0},
    {0, 0, 0, 1},
    {1, 1, 0, 1},
    {1, 1, 1, 0},
    {1, 0, 1, 1},
    {0, 1, 1, 1},
    {1, 1, 1, 1},
    {0, 1, 1, 0},
    {1, 0, 0, 1},
    {0, 0, 0, 0},
}};

// The header of a level file: six little-endian int32.
constexpr int kLabHeaderFields = 6;

// Reads one little-endian int32; false, the value untouched, on a short read.
bool LabReadInt32(Lume::PakFile* file, int32_t& value)
{
    uint8_t bytes[4];
    if (Lume::pak_fread(bytes, 1, 4, file) != 4)
        return false;
    // Built byte by byte, so the host's byte order does not matter: 01 02 00 00 gives 513. The
    // casts come before the shifts to keep a high top byte from overflowing a signed int.
    value = int32_t(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                    uint32_t(bytes[3]) << 24);
    return true;
}

// The screen pixel of a sub-tile's corner; the start and exit come from the
// file and may lie anywhere.
int LabCornerPixel(int origin, int subTile)
{
    // Computed in 64 bits because a huge sub-tile number from the file could overflow an int; the
    // clamp then makes the cast back to int fit.
    const int64_t pixel = int64_t(origin) + int64_t(cLabLevel::kSubTileSize) * subTile;
    return int(std::clamp<int64_t>(pixel, -1000000000, 1000000000));
}

// Lets the unique_ptr in LoadFromFile close the file on each of its return paths.
struct LabFileCloser {
    void operator()(Lume::PakFile* file) const { Lume::pak_fclose(file); }
};

} // namespace

// Starts with an empty 12 x 9 board, 432 sub-tiles, so the grids and the player exist before a
// file is loaded.
cLabLevel::cLabLevel(ParticlesSpawner* spawner) : mpSpawner(spawner)
{
    Resize(12, 9);
}

cLabLevel::~cLabLevel() = default;

// Clearing a vector keeps its capacity, hence the shrink requests. The sizes are not reset here: a
// caller must set them to match the emptied grids.
void cLabLevel::FreeBoard()
{
    mpTileCodes.clear();
    mpTileCodes.shrink_to_fit();
    mpWalls.clear();
    mpWalls.shrink_to_fit();
    mpObjects.clear();
    mpObjects.shrink_to_fit();
    mvArrows.clear();
    mvArrows.shrink_to_fit();
    mpPlayer.reset();
    mHint.reset();
}

// The old board is gone even when this fails. A failed call leaves a 0 x 0 board, on which
// IsInside rejects every position and the loops over the board do not run.
bool cLabLevel::Resize(int w, int h)
{
    FreeBoard();
    if (w < 1 || w > kMaxSize || h < 1 || h > kMaxSize) {
        Lume::LogFormat("Labirynt: rozmiar planszy %d x %d poza zakresem 1..%d", w, h, kMaxSize);
        miWidth = miHeight = 0;
        miPixelWidth = miPixelHeight = 0;
        return false;
    }
    const size_t cells = size_t(w) * size_t(h);
    try {
        // One slot per sub-tile, all empty at first; DrawBoard skips empty slots.
        mvArrows.resize(4 * cells);
        miWidth = w;
        miHeight = h;
        mbAtExit = false;
        // The player takes the start position as it is now, so miStartX and miStartY must be set
        // before Resize is called.
        mpPlayer = std::make_unique<cLabPlayer>(this, miStartX, miStartY);
        mpPlayer->mOnBlocked = [this] { OnBlocked(); };
        mpPlayer->mOnPathDone = [this] { OnPathDone(); };
        mpTileCodes.assign(cells, 0);
        mpWalls.assign(4 * cells, 0);
        mpObjects.assign(4 * cells, 0);
    } catch (const std::bad_alloc&) {
        Lume::LogFormat("Labirynt: brak pamięci na planszę %d x %d", w, h);
        // Some of the grids may already have been allocated, so the half-built board is dropped
        // whole.
        FreeBoard();
        miWidth = miHeight = 0;
        miPixelWidth = miPixelHeight = 0;
        return false;
    }
    miPixelWidth = miWidth * miCellWidth;
    miPixelHeight = miHeight * miCellHeight;
    return true;
}

// A file that can't be opened or gives a bad size leaves the current board as it was; a failed
// Resize leaves an empty one. After the header come the walls, row by row, then the objects.
bool cLabLevel::LoadFromFile(const std::string& path)
{
    const std::unique_ptr<Lume::PakFile, LabFileCloser> file(Lume::pak_fopen(path, "rb"));
    if (!file)
        return false;

    // Filled with the current values, so a header cut short keeps the rest: a file of 8 bytes
    // changes the width and height but not the start or exit.
    int32_t header[kLabHeaderFields] = {miWidth, miHeight, miStartX, miStartY, miExitX, miExitY};
    for (int32_t& field : header)
        if (!LabReadInt32(file.get(), field))
            break;
    const int32_t width = header[0];
    const int32_t height = header[1];
    if (width < 1 || width > kMaxSize || height < 1 || height > kMaxSize) {
        Lume::LogFormat("Labirynt: plik '%s' podaje rozmiar %d x %d poza zakresem 1..%d; pominięty",
                        path.c_str(), width, height, kMaxSize);
        return false;
    }
    miStartX = header[2];
    miStartY = header[3];
    miExitX = header[4];
    miExitY = header[5];
    if (!Resize(width, height)) {
        Lume::LogFormat("Labirynt: plik '%s' nie zmieścił się w pamięci", path.c_str());
        return false;
    }

    // A 12 x 9 board has 18 rows of 24 bytes. Resize has zeroed both grids, so what a short file
    // does not supply stays free of walls and objects.
    const size_t rowBytes = size_t(2 * miWidth);
    for (int row = 0; row < 2 * miHeight; ++row)
        Lume::pak_fread(&mpWalls[size_t(row) * rowBytes], 1, rowBytes, file.get());
    Lume::pak_fread(mpObjects.data(), 1, mpObjects.size(), file.get());

    miKeysLeft = 0;
    for (const uint8_t object : mpObjects)
        if (object != 0)
            ++miKeysLeft;
    miKeysInLevel = miKeysLeft;
    PlaceKeys(false);
    UpdateTileCodes();
    UpdateRockMaskAll();
    return true;
}

// The pixel size depends on the cell size and is worked out again here; the origin follows at the
// next SetPosition. Without a tileset DrawBoard paints nothing, not even the player.
void cLabLevel::SetTileset(Lume::Image* tileset)
{
    if (tileset == nullptr) {
        mTileRenderable.reset();
    } else {
        mTileRenderable = std::make_shared<Lume::TImageExRenderable>(tileset);
    }
    miCellWidth = kCellSize;
    miCellHeight = kCellSize;
    miPixelWidth = miWidth * miCellWidth;
    miPixelHeight = miHeight * miCellHeight;
}

// Only stores the image. Its alpha is not matched to the walls until UpdateRockMaskAll runs, as it
// does at the end of LoadFromFile.
void cLabLevel::SetRockImage(Lume::Image* rock)
{
    if (rock == nullptr)
        mRockRenderable.reset();
    else
        mRockRenderable = std::make_shared<Lume::TImageExRenderable>(rock);
}

// Null when there is no rock or its image is not a MemoryImage; the mask is then skipped, though
// DrawBoard can still draw the image.
Lume::MemoryImage* cLabLevel::RockPixels() const
{
    if (!mRockRenderable)
        return nullptr;
    return dynamic_cast<Lume::MemoryImage*>(mRockRenderable->GetImage());
}

// Finds the code by comparing the cell's four walls with the table: walls 1, 0, 1, 0 give code 2,
// four walls give 12, none gives 15.
int cLabLevel::TileCodeAt(int cx, int cy) const
{
    if (cx < 0 || cy < 0 || cx >= miWidth || cy >= miHeight)
        return 0;
    const std::array<uint8_t, 4> walls = {WallAt(2 * cx, 2 * cy), WallAt(2 * cx + 1, 2 * cy),
                                          WallAt(2 * cx, 2 * cy + 1), WallAt(2 * cx + 1, 2 * cy + 1)};
    for (size_t code = 0; code < kLabTilePatterns.size(); ++code)
        if (kLabTilePatterns[code] == walls)
            return int(code);
    // The table holds all 16 mixes of 0 and 1, so only a wall value other than these gets here.
    return 0;
}

void cLabLevel::UpdateTileCodes()
{
    for (int cy = 0; cy < miHeight; ++cy)
        for (int cx = 0; cx < miWidth; ++cx)
            mpTileCodes[size_t(cy * miWidth + cx)] = uint8_t(TileCodeAt(cx, cy));
}

void cLabLevel::UpdateRockMask(int x, int y)
{
    Lume::MemoryImage* rock = RockPixels();
    if (rock == nullptr || !IsInside(x, y))
        return;
    uint32_t* bits = rock->GetBits();
    if (bits == nullptr)
        return;
    const int imageWidth = rock->GetWidth();
    const int imageHeight = rock->GetHeight();
    // A wall makes the rock opaque, a free sub-tile makes it transparent so the tiles below show
    // through.
    const uint32_t alpha = WallAt(x, y) != 0 ? 0xFF000000u : 0u;
    const int left = x * kSubTileSize;
    const int top = y * kSubTileSize;
    // Cut to the image, so a rock image smaller than the board is not written past its end.
    const int right = std::min(left + kSubTileSize, imageWidth);
    const int bottom = std::min(top + kSubTileSize, imageHeight);
    for (int py = top; py < bottom; ++py) {
        uint32_t* row = bits + size_t(py) * size_t(imageWidth);
        // The colour bits stay even under zero alpha, so a wall put back shows its rock again:
        // 0x00336699 becomes 0xFF336699.
        for (int px = left; px < right; ++px)
            row[px] = (row[px] & 0x00FFFFFFu) | alpha;
    }
    rock->BitsChanged();
}

void cLabLevel::UpdateRockMaskAll()
{
    const Lume::MemoryImage* rock = RockPixels();
    if (rock == nullptr)
        return;
    if (rock->GetWidth() < miWidth * kCellSize || rock->GetHeight() < miHeight * kCellSize)
        Lume::LogFormat("Labirynt: obraz skał %d x %d mniejszy niż plansza %d x %d; maska tylko w obrazie",
                        rock->GetWidth(), rock->GetHeight(), miWidth * kCellSize, miHeight * kCellSize);
    for (int y = 0; y < 2 * miHeight; ++y)
        for (int x = 0; x < 2 * miWidth; ++x)
            UpdateRockMask(x, y);
}

void cLabLevel::SetWall(int value, int x, int y)
{
    if (!IsInside(x, y))
        return;
    // The wall is stored first, as the tile code and the mask are both read back from it. Only the
    // lowest bit of value counts: 3 sets a wall, 2 clears it.
    mpWalls[size_t(SubTileIndex(x, y))] = uint8_t(value & 1);
    // Sub-tile (5, 3) lies in cell (2, 1), which is index 14 on a board 12 cells wide.
    mpTileCodes[size_t(y / 2 * miWidth + x / 2)] = uint8_t(TileCodeAt(x / 2, y / 2));
    UpdateRockMask(x, y);
}

// Coordinates are in sub-tiles: a 12 x 9 board takes x from 0 to 23 and y from 0 to 17.
bool cLabLevel::IsInside(int x, int y) const
{
    return x >= 0 && y >= 0 && x < 2 * miWidth && y < 2 * miHeight;
}

// Outside the board nothing is free, so its edge stops movement without any wall bytes there.
bool cLabLevel::IsFree(int x, int y) const
{
    return IsInside(x, y) && WallAt(x, y) == 0;
}

// Looks only at the neighbouring sub-tile, with y growing downwards; an unknown direction can't be
// moved in.
bool cLabLevel::CanMove(int x, int y, int dir) const
{
    switch (dir) {
    case kUp:
        return IsFree(x, y - 1);
    case kRight:
        return IsFree(x + 1, y);
    case kDown:
        return IsFree(x, y + 1);
    case kLeft:
        return IsFree(x - 1, y);
    default:
        return false;
    }
}

bool cLabLevel::HasKey(int x, int y) const
{
    return IsInside(x, y) && (ObjectAt(x, y) & 1) != 0;
}

void cLabLevel::TakeKey(int x, int y)
{
    // Clears bit 0, the key being present, and leaves bit 1, by which PlaceKeys can put it back: 3
    // becomes 2, then 3 again. miKeysLeft is not changed here.
    if (IsInside(x, y))
        mpObjects[size_t(SubTileIndex(x, y))] &= uint8_t(~1u);
}

// Searches row by row from the top left and returns the screen point where DrawBoard puts that
// key. It also sets bit 1 of the key's byte, so it can't be const. With no key left the result is
// a fixed point.
Lume::LumeVector2 cLabLevel::FindFirstKey()
{
    for (int y = 0; y < 2 * miHeight; ++y) {
        for (int x = 0; x < 2 * miWidth; ++x) {
            uint8_t& object = mpObjects[size_t(SubTileIndex(x, y))];
            if ((object & 1) == 0)
                continue;
            object |= 2;
            return {float(int(mfOriginX) + kSubTileSize * x + 20),
                    float(int(mfOriginY) + kSubTileSize * y + 20)};
        }
    }
    return {512.0f, 384.0f};
}

// Restores taken keys as well as marking new ones: bytes 1, 2 and 3 all become 3, while 0 stays
// empty. The particles use the origin, so it must be set before they are asked for.
void cLabLevel::PlaceKeys(bool withParticles)
{
    for (int y = 0; y < 2 * miHeight; ++y) {
        for (int x = 0; x < 2 * miWidth; ++x) {
            uint8_t& object = mpObjects[size_t(SubTileIndex(x, y))];
            if ((object & 3) == 0)
                continue;
            object |= 3;
            if (withParticles)
                SpawnParticle("PARTICLE_LAB_KEY_SPAWN", int(mfOriginX) + 18 + kSubTileSize * x,
                              int(mfOriginY) + 20 + kSubTileSize * y);
        }
    }
}

std::shared_ptr<Pfx::pfxParticleSystem> cLabLevel::SpawnParticle(const std::string& name, int x, int y)
{
    if (mpSpawner == nullptr)
        return nullptr;
    return mpSpawner->SpawnParticleAt(name, float(x), float(y));
}

// Takes the board's centre and stores its top left corner: a centre x of 512 with a board 720
// pixels wide gives 152.
void cLabLevel::SetPosition(float x, float y)
{
    mfOriginX = x - float(miPixelWidth / 2);
    mfOriginY = y - float(miPixelHeight / 2);
}

void cLabLevel::Draw(Lume::Graphics* g, const Lume::LumeTransform2D& m)
{
    // Only the translation is used; rotation and scale in the transform have no effect on the
    // board.
    const Lume::LumeVector2 at = m.GetTranslation();
    SetPosition(at.x, at.y);
    DrawBoard(g);
}

void cLabLevel::DrawBoard(Lume::Graphics* g)
{
    if (mpTileCodes.empty() || !mTileRenderable)
        return;
    const Lume::Color savedColor = g->GetColor();
    const int originX = int(mfOriginX);
    const int originY = int(mfOriginY);

    mTileRenderable->SetBaseColor(Lume::Color(128, 128, 255, 255));
    for (int cy = 0; cy < miHeight; ++cy) {
        // Columns run from right to left, so where tile pictures overlap, the left one lies on
        // top.
        for (int cx = miWidth - 1; cx >= 0; --cx) {
            mTileRenderable->miCurrentCell = int16_t(mpTileCodes[size_t(cy * miWidth + cx)]);
            // The hover position is in sub-tiles, hence the halving to find its cell.
            if (mbEditMode)
                mTileRenderable->SetUseBaseColor(cx == miHoverX / 2 && cy == miHoverY / 2);
            mTileRenderable->Draw(g, Lume::MakeTranslationTransform(
                                         mfOriginX + float(miCellWidth * cx + miCellWidth / 2 - 11),
                                         mfOriginY + float(miCellHeight * cy + miCellHeight / 2 + 11)));
        }
    }

    if (mRockRenderable && mRockRenderable->GetImage() != nullptr)
        g->DrawImage(mRockRenderable->GetImage(), originX, originY);

    const int shiftedX = originX + miPlayerShiftX;
    const int shiftedY = originY + miPlayerShiftY;
    if (mpPlayer)
        mpPlayer->Draw(g, shiftedX, shiftedY);
    if (mHint)
        mHint->Draw(g, shiftedX, shiftedY);

    for (const std::shared_ptr<cLabArrow>& arrow : mvArrows)
        if (arrow)
            arrow->Draw(g);

    if (mKeyClip) {
        // A single clip serves all the keys: it is moved and drawn again for each sub-tile whose
        // bit 0 is set.
        for (int y = 0; y < 2 * miHeight; ++y) {
            for (int x = 0; x < 2 * miWidth; ++x) {
                if ((ObjectAt(x, y) & 1) == 0)
                    continue;
                mKeyClip->SetTranslation(float(originX + 20 + kSubTileSize * x),
                                         float(originY + 20 + kSubTileSize * y));
                mKeyClip->Draw(g);
            }
        }
    }

    if (mbEditMode) {
        g->SetColor(Lume::Color(255, 0, 0, 96));
        for (int y = 0; y < 2 * miHeight; ++y)
            for (int x = 0; x < 2 * miWidth; ++x)
                if (WallAt(x, y) != 0)
                    g->FillRect(originX + kSubTileSize * x, originY + kSubTileSize * y, kSubTileSize,
                                kSubTileSize);
        g->SetColor(Lume::Color(255, 0, 0, 255));
        // Loading does not check the start and exit against the board, so their corners go through
        // the clamped helper.
        g->FillRect(LabCornerPixel(originX, miStartX), LabCornerPixel(originY, miStartY), kSubTileSize,
                    kSubTileSize);
        g->SetColor(Lume::Color(0, 0, 255, 255));
        g->FillRect(LabCornerPixel(originX, miExitX), LabCornerPixel(originY, miExitY), kSubTileSize,
                    kSubTileSize);
    }
    g->SetColor(savedColor);
}
