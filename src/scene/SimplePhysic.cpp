/*
 * Moves a box under gravity, bounces it off a floor and, if enabled, two side walls, and carries a
 * target transform along. Each Update advances position and velocity, handles collisions, checks
 * whether the box has come to rest and then moves the target. Collisions and stopping are
 * announced through signals sent in the middle of that work. A stopped box ignores Update until
 * SetVelocity or SetPosition wakes it. Gravity, floor and walls are static, so a change affects
 * all boxes.
 */
#include "scene/SimplePhysic.h"

#include "app/AppGlobals.h"
#include "app/GameScreenSize.h"
#include "app/LumeAppBase.h"
#include "scene/Transform.h"

#include <cmath>

namespace Lume {

float TSimplePhysic::sGravity = 9.8f;
float TSimplePhysic::sFloorY = 682.0f;
// The walls stand where the games want them on their 1024-wide screen.
float TSimplePhysic::sLeftWall = 0.0f;
float TSimplePhysic::sRightWall = 768.0f;

// Tools and the showcase run without an application object: they get the game's size.
float GameScreenWidth()
{
    return gApplication != nullptr ? static_cast<float>(gApplication->miWidth) : float(kGameScreenWidth);
}

float GameScreenHeight()
{
    return gApplication != nullptr ? static_cast<float>(gApplication->miHeight) : float(kGameScreenHeight);
}

TSimplePhysic::TSimplePhysic(const LumeVector2& size, std::shared_ptr<TTransform> target)
    : mHalfWidth(size.x * 0.5f), mHalfHeight(size.y * 0.5f), mTarget(std::move(target))
{
    if (mTarget) {
        const LumeVector2 position = mTarget->GetWorldPosition();
        mX = position.x;
        mY = position.y;
    }
}

void TSimplePhysic::Update(float dt)
{
    if (mStopped)
        return;
    // A speed of 80 crosses the screen's width in one unit of time: width 1024, speed 10 and dt
    // 0.5 give 64.
    const float dx = GameScreenWidth() * (mVx * dt) / 80.0f;
    // Uses the velocity from before this step plus half of g * dt * dt, so mVy may only be raised
    // afterwards.
    const float dy = GameScreenHeight() * (mVy * dt + sGravity * dt * dt * 0.5f) / 20.0f;
    mVy += sGravity * dt;
    mX += dx;
    mY += dy;

    if (mY + mHalfHeight >= sFloorY) {
        // Sent before the bounce, so slots still see the impact velocity; a velocity set by a slot
        // is then reversed and scaled as well.
        mCollisionSignal(this, eCollisionFloor);
        mVy = -mVy * mBounce;
        mVx = mVx * mBounce;
        mY = sFloorY - mHalfHeight;
    }
    if (mSideWalls) {
        // Walls turn the horizontal speed round without the loss that mBounce brings at the floor.
        if (mX - mHalfWidth <= sLeftWall) {
            mCollisionSignal(this, eCollisionLeftWall);
            mVx = -mVx;
            mX = sLeftWall + mHalfWidth;
        }
        if (mX + mHalfWidth >= sRightWall) {
            mCollisionSignal(this, eCollisionRightWall);
            mVx = -mVx;
            mX = sRightWall - mHalfWidth;
        }
    }

    const float speed = std::sqrt(mVx * mVx + mVy * mVy);
    // On the floor the first term is 0, so speed alone decides: 0.3 gives 0.045 and stops, 0.4
    // gives 0.08 and goes on.
    if ((sFloorY - mY - mHalfHeight) + speed * speed * 0.5f <= 0.05f)
        Stop();
    // Also runs in the step that stops the box, so the target reaches the final position, though
    // only after the stop signal.
    MoveTarget();
}

void TSimplePhysic::SetVelocity(float vx, float vy)
{
    mVx = vx;
    mVy = vy;
    mStopped = false;
}

void TSimplePhysic::SetVelocity(const LumeVector2& velocity)
{
    SetVelocity(velocity.x, velocity.y);
}

void TSimplePhysic::Stop()
{
    // Set before the signal, so a slot can restart the box with SetVelocity.
    mStopped = true;
    mStopSignal();
}

void TSimplePhysic::SetPosition(float x, float y)
{
    // The limits apply to the centre, not the edges; y has no upper limit, so a box may start
    // above the screen.
    if (x > sRightWall)
        x = sRightWall;
    if (x < sLeftWall)
        x = sLeftWall;
    if (y > sFloorY)
        y = sFloorY;
    mX = x;
    mY = y;
    MoveTarget();
    mStopped = false;
}

void TSimplePhysic::SetPosition(const LumeVector2& position)
{
    SetPosition(position.x, position.y);
}

void TSimplePhysic::Move(float dx, float dy)
{
    SetPosition(mX + dx, mY + dy);
}

TRect<int> TSimplePhysic::GetBounds() const
{
    // Left, top, width and height, each cut toward zero on its own.
    return TRect<int>(static_cast<int>(mX - mHalfWidth), static_cast<int>(mY - mHalfHeight),
                      static_cast<int>(2.0f * mHalfWidth), static_cast<int>(2.0f * mHalfHeight));
}

boost::signals2::connection TSimplePhysic::ConnectCollision(const CollisionSignal::slot_type& slot)
{
    return mCollisionSignal.connect(slot);
}

boost::signals2::connection TSimplePhysic::ConnectStop(const StopSignal::slot_type& slot)
{
    return mStopSignal.connect(slot);
}

void TSimplePhysic::MoveTarget()
{
    if (mTarget)
        mTarget->mTTransformSetTranslationAbsolute(mX, mY);
}

} // namespace Lume
