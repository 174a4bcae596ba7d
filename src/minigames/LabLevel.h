// The labyrinth board: cells of a tileset, and on a grid of sub-tiles (four
// per cell) the walls, keys, arrows, start, exit and the walking character,
// read from a binary level file. The board is scene content: the scene draws
// it centred on its clip, the screen drives its update and input. The rules
// of play live in LabPlayer.cpp, the path search in LabPathFinder.cpp.
#pragma once

#include "graphics/Vector.h"
#include "scene/ClipContent.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class ClipBase;
class ParticlesSpawner;
class TLabirynth;
class cLabArrow;
class cLabHint;
class cLabPlayer;

namespace Lume {
class Image;
class MemoryImage;
class TImageExRenderable;
} // namespace Lume

namespace Pfx {
class pfxParticleSystem;
}

class cLabLevel : public Lume::TRenderable {
public:
    // Pixels of a cell and of a sub-tile on screen.
    static constexpr int kCellSize = 80;
    static constexpr int kSubTileSize = 40;
    // Sizes in cells a board may have: the path search covers 128 x 128 sub-tiles.
    static constexpr int kMaxSize = 64;
    // Directions: 0 up, 1 right, 2 down, 3 left.
    static constexpr int kUp = 0, kRight = 1, kDown = 2, kLeft = 3;

    explicit cLabLevel(ParticlesSpawner* spawner = nullptr);
    ~cLabLevel() override;
    cLabLevel(const cLabLevel&) = delete;
    cLabLevel& operator=(const cLabLevel&) = delete;

    // --- Scene content ---
    // The board cannot be copied.
    std::shared_ptr<Lume::TClipContent> Clone() const override { return nullptr; }
    // Centres the board on the translation of m, then draws it.
    void Draw(Lume::Graphics* g, const Lume::LumeTransform2D& m) override;
    // The screen drives the board: a time update does nothing.
    void Update(float dt) override {}

    // --- Board and level file (LabLevel.cpp) ---
    // True when the file was read. A missing file leaves the board as it was;
    // a short one keeps the header fields it lacks and leaves missing grid bytes 0;
    // a size outside 1..kMaxSize refuses the file, logged, with the board as it was.
    bool LoadFromFile(const std::string& path);
    // Empty grids, arrow slots and a new character at the start for w x h cells;
    // false (logged, the board left empty) for a size outside 1..kMaxSize or
    // when the grids cannot be allocated.
    bool Resize(int w, int h);
    void SetTileset(Lume::Image* tileset);
    // The wall mask is painted into this image's alpha.
    void SetRockImage(Lume::Image* rock);
    // The tile index of a cell from its four wall bytes; 0 for any other
    // pattern and outside the board.
    int TileCodeAt(int cx, int cy) const;
    void UpdateTileCodes();
    // Alpha 255 over a wall sub-tile's 40 x 40 block of the rock image, 0 over
    // a free one; only inside the image.
    void UpdateRockMask(int x, int y);
    // Every sub-tile; logs when the rock image is smaller than the board.
    void UpdateRockMaskAll();
    void SetWall(int value, int x, int y);
    bool IsInside(int x, int y) const;
    bool IsFree(int x, int y) const;
    bool CanMove(int x, int y, int dir) const;
    bool HasKey(int x, int y) const;
    void TakeKey(int x, int y);
    // The screen position of the first key's centre, marking it placed;
    // (512, 384) without keys.
    Lume::LumeVector2 FindFirstKey();
    void PlaceKeys(bool withParticles);
    std::shared_ptr<Pfx::pfxParticleSystem> SpawnParticle(const std::string& name, int x, int y);
    void SetPosition(float x, float y);
    void DrawBoard(Lume::Graphics* g);
    uint8_t WallAt(int x, int y) const { return mpWalls[SubTileIndex(x, y)]; }
    uint8_t ObjectAt(int x, int y) const { return mpObjects[SubTileIndex(x, y)]; }
    int SubTileIndex(int x, int y) const { return y * 2 * miWidth + x; }
    const std::shared_ptr<cLabArrow>& ArrowAt(int x, int y) const
    {
        return mvArrows[size_t(SubTileIndex(x, y))];
    }

    // --- Play (LabPlayer.cpp) ---
    void UpdateHover(float pointerX, float pointerY);
    void OnClick(bool rightButton);
    void StartMoving();
    // One update tick of the board.
    void Update();
    void Reset();
    void OnBlocked();
    void OnPathDone();
    // A one-shot sound through the application; loops through the screen.
    void PlaySample(const std::string& name);
    void PlayLoop(const std::string& name);
    void StopLoop(const std::string& name);

    // --- Hint (LabPathFinder.cpp) ---
    // The route from the character to the exit, shown by the travelling effect.
    void ShowHint(std::shared_ptr<Pfx::pfxParticleSystem> particle);

    bool mbEditMode = false;
    std::function<void()> mOnNotEnoughKeys;
    std::function<void()> mOnFinished;
    std::function<void()> mOnResetDone;
    std::shared_ptr<ClipBase> mArrowClip;
    std::shared_ptr<ClipBase> mKeyClip;
    TLabirynth* mpOwner = nullptr;
    bool mbPlacingAllowed = true;
    int32_t miPlayerShiftX = 0;
    int32_t miPlayerShiftY = 0;
    std::unique_ptr<cLabPlayer> mpPlayer;
    std::vector<uint8_t> mpTileCodes;
    std::vector<uint8_t> mpWalls;
    // Bit 0: a key lies here; bit 1: the level placed a key here.
    std::vector<uint8_t> mpObjects;
    int32_t miWidth = 0;
    int32_t miHeight = 0;
    int32_t miCellWidth = kCellSize;
    int32_t miCellHeight = kCellSize;
    int32_t miKeysLeft = 0;
    // The keys the level file holds: every run after a reset must collect them all.
    int32_t miKeysInLevel = 0;
    int32_t miPixelWidth = 0;
    int32_t miPixelHeight = 0;
    int32_t miHoverX = 0;
    int32_t miHoverY = 0;
    int32_t miStartX = 2;
    int32_t miStartY = 1;
    int32_t miExitX = 1;
    int32_t miExitY = 31;
    bool mbAtExit = false;
    float mfResetTimer = -1.0f;
    std::vector<std::shared_ptr<cLabArrow>> mvArrows;
    std::shared_ptr<Pfx::pfxParticleSystem> mArrowParticle;
    std::shared_ptr<cLabHint> mHint;
    std::shared_ptr<Lume::TImageExRenderable> mTileRenderable;
    std::shared_ptr<Lume::TImageExRenderable> mRockRenderable;
    ParticlesSpawner* mpSpawner = nullptr;
    float mfOriginX = 0.0f;
    float mfOriginY = 0.0f;
    float mfMouseX = 0.0f;
    float mfMouseY = 0.0f;

private:
    void FreeBoard();
    Lume::MemoryImage* RockPixels() const;
};
