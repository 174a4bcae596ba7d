// A small 2-D body under gravity that bounces on a floor line and between two
// side walls and carries a transform with it. The floor, the walls and the
// gravity are shared by every body. Bodies are not saved.
#pragma once

#include "graphics/Rect.h"
#include "graphics/Vector.h"

#include <boost/signals2/signal.hpp>

#include <memory>

namespace Lume {

class TTransform;

// The application's screen size in pixels; the game's 1024 x 768 without an
// application (tools, the showcase).
float GameScreenWidth();
float GameScreenHeight();

enum TCollisionType {
    eCollisionFloor = 0,
    eCollisionLeftWall = 1,
    eCollisionRightWall = 2,
};

class TSimplePhysic {
public:
    using CollisionSignal = boost::signals2::signal<void(TSimplePhysic*, TCollisionType)>;
    using StopSignal = boost::signals2::signal<void()>;

    // Starts at the target's world position, at rest.
    TSimplePhysic(const LumeVector2& size, std::shared_ptr<TTransform> target);
    TSimplePhysic(const TSimplePhysic&) = delete;
    TSimplePhysic& operator=(const TSimplePhysic&) = delete;

    // One step of dt seconds: nothing while stopped. Steps are scaled by the
    // application's size (1024 x 768, the game's, without an application).
    void Update(float dt);

    // Both clear the stopped state.
    void SetVelocity(float vx, float vy);
    void SetVelocity(const LumeVector2& velocity);
    void Wake() { mStopped = false; }
    // Stopped, then the stop signal fires.
    void Stop();
    bool IsStopped() const { return mStopped; }

    // The centre is kept between the walls and above the floor line; the
    // target is placed there and the body woken.
    void SetPosition(float x, float y);
    void SetPosition(const LumeVector2& position);
    // SetPosition at the current position plus (dx, dy).
    void Move(float dx, float dy);

    LumeVector2 GetVelocity() const { return LumeVector2(mVx, mVy); }
    LumeVector2 GetPosition() const { return LumeVector2(mX, mY); }
    std::shared_ptr<TTransform> GetTransform() const { return mTarget; }
    float GetHalfWidth() const { return mHalfWidth; }
    float GetHalfHeight() const { return mHalfHeight; }
    // The body's rectangle, each value truncated.
    TRect<int> GetBounds() const;

    // The share of the speed kept in a floor bounce.
    void SetBounce(float bounce) { mBounce = bounce; }
    float GetBounce() const { return mBounce; }
    void SetSideWalls(bool on) { mSideWalls = on; }
    bool GetSideWalls() const { return mSideWalls; }

    // Fired at each bounce, with the body and what it hit.
    boost::signals2::connection ConnectCollision(const CollisionSignal::slot_type& slot);
    // Fired when the body comes to rest (or Stop is called).
    boost::signals2::connection ConnectStop(const StopSignal::slot_type& slot);

    static void SetGravity(float gravity) { sGravity = gravity; }
    static float GetGravity() { return sGravity; }
    static void SetFloorY(float y) { sFloorY = y; }
    static float GetFloorY() { return sFloorY; }
    static void SetLeftWall(float x) { sLeftWall = x; }
    static float GetLeftWall() { return sLeftWall; }
    static void SetRightWall(float x) { sRightWall = x; }
    static float GetRightWall() { return sRightWall; }

private:
    void MoveTarget();

    bool mStopped = false;
    bool mSideWalls = true;
    float mX = 0.0f;
    float mY = 0.0f;
    float mVx = 0.0f;
    float mVy = 0.0f;
    float mHalfWidth = 0.0f;
    float mHalfHeight = 0.0f;
    float mBounce = 0.4472136f;
    std::shared_ptr<TTransform> mTarget;
    CollisionSignal mCollisionSignal;
    StopSignal mStopSignal;

    static float sGravity;
    static float sFloorY;
    static float sLeftWall;
    static float sRightWall;
};

} // namespace Lume
