// The labyrinth's walking character and the direction arrows the player lays
// for it. Positions are board pixels; a sub-tile (x, y) covers
// [40x, 40x + 40) x [40y, 40y + 40) and the character rests at (40x + 8, 40y + 8).
// Speeds are pixels per update tick.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

class cLabLevel;
class cLabPath;

namespace Lume {
class Graphics;
class TImageExRenderable;
} // namespace Lume

// -1, 0 or +1, by the sign of the value.
int LabSign(int value);
// The pixel a walker rests on, along one axis, on the sub-tile of that index.
float LabRestCoordinate(int subTile);
// Ends a walk along one axis at the rest pixel of the target sub-tile once
// the position has reached or passed it.
void LabStopAtRest(float& position, float& velocity, int target);

class cLabPlayer {
public:
    // Walking speed, and the speed of the walk back along a path.
    static constexpr float kSpeed = 0.99f;
    static constexpr float kPathSpeed = 2.0f;

    // At rest on sub-tile (x, y), with the image "IMAGE_LAB_CHAR" when the
    // application has it.
    cLabPlayer(cLabLevel* level, int x, int y);

    // Starts a move of one sub-tile when the neighbour in dir is free.
    void TryMove(int dir);
    // One tick of movement and what happens on arrival.
    void Step();
    // Aims at the next point of the path; at its end the walk is over.
    void NextPathPoint();
    // Puts the character at rest on sub-tile (x, y).
    void PlaceAt(int x, int y);
    void Draw(Lume::Graphics* g, int offsetX, int offsetY);

    std::function<void()> mOnBlocked;
    std::function<void()> mOnPathDone;
    std::shared_ptr<Lume::TImageExRenderable> mImage;
    cLabLevel* mpLevel;
    bool mbMoving = false;
    // Stopped for good: the game is won or skipped.
    bool mbHalted = false;
    float mfX = 0.0f;
    float mfY = 0.0f;
    float mfVX = 0.0f;
    float mfVY = 0.0f;
    int16_t miTargetX = 0;
    int16_t miTargetY = 0;
    int16_t miX = 0;
    int16_t miY = 0;
    uint8_t miDir = 1;
    std::shared_ptr<cLabPath> mPath;
    int32_t miPathIndex = 0;
    bool mbFollowingPath = false;
};

class cLabArrow {
public:
    cLabArrow(cLabLevel* level, int x, int y, int dir);

    void Draw(Lume::Graphics* g);

    int16_t miX;
    int16_t miY;
    // 0: used up; the board's update empties the slot.
    uint8_t mbAlive = 1;
    uint8_t miDir;
    cLabLevel* mpLevel;
};
