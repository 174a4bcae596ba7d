/*
 * Drives TSimplePhysic bodies through single time steps and compares position, velocity and
 * signals with values worked out by hand. The fixture's Body helper links a body to a transform
 * and collects its collision and stop signals in one list, so their order can be checked too.
 * Gravity, floor and side walls are static and shared by all bodies, so the fixture puts them back
 * after each test. Distances also depend on the size of the running application.
 */
#include "scene/SimplePhysic.h"

#include "app/AppGlobals.h"
#include "app/LumeAppBase.h"
#include "scene/Transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace Lume {
namespace {

// A floor hit multiplies both velocity components by this and turns the vertical one round: (2,
// 5.098) becomes about (0.894, -2.280). Side walls only reverse the horizontal speed.
constexpr float kBounce = 0.4472136f;

// A body on its own transform, recording its signals: collision types, and -1 for a stop.
class SimplePhysicTest : public testing::Test {
protected:
    // The static settings outlive a test, so they are restored here, which happens even when a
    // test fails. The last test expects these same numbers at its start.
    ~SimplePhysicTest() override
    {
        TSimplePhysic::SetGravity(9.8f);
        TSimplePhysic::SetFloorY(682.0f);
        TSimplePhysic::SetLeftWall(0.0f);
        TSimplePhysic::SetRightWall(768.0f);
    }

    // The body gets its position from the transform, and size serves as both width and height. The
    // callbacks capture this, so a body must not outlive the fixture.
    std::unique_ptr<TSimplePhysic> Body(float x, float y, float size)
    {
        auto transform = std::make_shared<TTransform>();
        transform->SetTranslation(x, y);
        auto body = std::make_unique<TSimplePhysic>(LumeVector2(size, size), transform);
        body->ConnectCollision([this](TSimplePhysic*, TCollisionType type) { mSignals.push_back(type); });
        body->ConnectStop([this] { mSignals.push_back(-1); });
        return body;
    }

    std::vector<int> mSignals;
};

TEST_F(SimplePhysicTest, AStepIsScaledByTheApplicationSize)
{
    // The last entry creates no application but expects the results of 1024 by 768, the size used
    // when there is none.
    const struct {
        int width;
        int height;
        bool withApplication;
    } screens[] = {{1024, 768, true}, {800, 600, true}, {1024, 768, false}};
    for (const auto& screen : screens) {
        std::unique_ptr<LumeAppBase> app;
        if (screen.withApplication) {
            app = std::make_unique<LumeAppBase>();
            app->miWidth = screen.width;
            app->miHeight = screen.height;
        }
        auto body = Body(100, 100, 10);
        body->SetVelocity(1.0f, 0.0f);
        body->Update(0.01f);
        // Width times speed times time over 80: at 1024 this is 0.128, at 800 it is 0.1. Below,
        // the body starts without vertical speed, so only the half g t squared term moves it down.
        const float dx = screen.width * 0.01f / 80.0f;
        const float dy = screen.height * (9.8f * 0.01f * 0.01f * 0.5f) / 20.0f;
        EXPECT_NEAR(body->GetPosition().x - 100.0f, dx, 1e-5f) << screen.width;
        EXPECT_NEAR(body->GetPosition().y - 100.0f, dy, 1e-5f) << screen.height;
        EXPECT_FLOAT_EQ(body->GetVelocity().y, 0.098f);
        EXPECT_EQ(body->GetTransform()->GetWorldPosition(), body->GetPosition());
    }
    // Checks the formulas above against plain numbers for the 1024 by 768 screen.
    EXPECT_NEAR(1024 * 0.01f / 80.0f, 0.128f, 1e-7f);
    EXPECT_NEAR(768 * (9.8f * 0.01f * 0.01f * 0.5f) / 20.0f, 0.018816f, 1e-7f);
}

TEST_F(SimplePhysicTest, FloorAndWallsBounce)
{
    LumeAppBase app;
    app.miWidth = 1024;
    app.miHeight = 768;
    const float dt = 0.01f;
    // The body is 20 wide, so its centre can reach 682 - 10 = 672 at the floor and 10 or 758 at
    // the walls. At speed 3 a step covers 1024 * 0.03 / 80 = 0.384, which takes 10.2 to 9.816,
    // past the left limit, and it is set back to 10. The limits come from the static settings, not
    // from the application's width.
    const struct {
        const char* name;
        LumeVector2 start;
        LumeVector2 velocity;
        bool sideWalls;
        std::vector<int> signals;
        LumeVector2 velocityAfter;
        float xAfter; // NaN: not checked
        float yAfter;
    } cases[] = {
        {"floor", {300, 671}, {2, 5}, true, {eCollisionFloor}, {2 * kBounce, -(5 + 9.8f * dt) * kBounce}, NAN, 672},
        {"left wall", {10.2f, 300}, {-3, 0}, true, {eCollisionLeftWall}, {3, 9.8f * dt}, 10, NAN},
        {"right wall", {757.8f, 300}, {3, 0}, true, {eCollisionRightWall}, {-3, 9.8f * dt}, 758, NAN},
        {"no side walls", {760, 300}, {3, 0}, false, {}, {3, 9.8f * dt}, 760 + 1024 * 3 * dt / 80, NAN},
        {"no side walls, floor", {760, 671}, {3, 5}, false, {eCollisionFloor}, {3 * kBounce, -(5 + 9.8f * dt) * kBounce}, NAN, 672},
    };
    for (const auto& c : cases) {
        // All cases share the fixture's list, so signals from the previous one must go first.
        mSignals.clear();
        auto body = Body(c.start.x, c.start.y, 20);
        body->SetSideWalls(c.sideWalls);
        body->SetVelocity(c.velocity);
        body->Update(dt);
        EXPECT_EQ(mSignals, c.signals) << c.name;
        EXPECT_NEAR(body->GetVelocity().x, c.velocityAfter.x, 1e-5f) << c.name;
        EXPECT_NEAR(body->GetVelocity().y, c.velocityAfter.y, 1e-5f) << c.name;
        if (!std::isnan(c.xAfter)) {
            EXPECT_NEAR(body->GetPosition().x, c.xAfter, 1e-4f) << c.name;
        }
        if (!std::isnan(c.yAfter)) {
            EXPECT_FLOAT_EQ(body->GetPosition().y, c.yAfter) << c.name;
        }
        EXPECT_FALSE(body->IsStopped()) << c.name;
    }
}

TEST_F(SimplePhysicTest, ABodyAtRestOnTheFloorStopsOnceAndStaysUntilWoken)
{
    // Half of 40 below 662 is exactly 682, so the body begins in contact with the floor.
    auto body = Body(200, 662, 40);
    body->Update(0.01f);
    EXPECT_EQ(mSignals, (std::vector<int>{eCollisionFloor, -1}));
    EXPECT_TRUE(body->IsStopped());
    EXPECT_EQ(body->GetTransform()->GetPosition(), LumeVector2(200, 662)) << "moved in the stopping step too";

    // A stopped body ignores further steps: no new signals and no drift from gravity.
    for (int step = 0; step < 10; ++step)
        body->Update(0.01f);
    EXPECT_EQ(mSignals.size(), 2u);
    EXPECT_EQ(body->GetPosition(), LumeVector2(200, 662));

    // Setting a velocity wakes the body without a call to Wake.
    body->SetVelocity(0, -20);
    EXPECT_FALSE(body->IsStopped());
    body->Update(0.01f);
    EXPECT_LT(body->GetPosition().y, 662.0f);
    body->Stop();
    EXPECT_EQ(mSignals.back(), -1);
    body->Wake();
    EXPECT_FALSE(body->IsStopped());
}

TEST_F(SimplePhysicTest, PositionsAreKeptInsideAndPlacedAbsolutely)
{
    auto target = std::make_shared<TTransform>();
    // The parent's offset makes world and local positions differ, so mixing them up would show.
    target->SetParentTransform(MakeTranslationTransform(10, 20));
    TSimplePhysic body(LumeVector2(30, 30), target);
    EXPECT_EQ(body.GetPosition(), LumeVector2(10, 20)) << "starts at the world position";
    body.Stop();
    body.SetPosition(900, 700);
    // SetPosition limits the centre to the walls and floor themselves, without taking off the half
    // size of 15. The local position is then (768 - 10, 682 - 20).
    EXPECT_EQ(body.GetPosition(), LumeVector2(768, 682));
    EXPECT_EQ(target->GetWorldPosition(), LumeVector2(768, 682));
    EXPECT_EQ(target->GetPosition(), LumeVector2(758, 662));
    EXPECT_FALSE(body.IsStopped());
    body.SetPosition(LumeVector2(-50, -40));
    // There is no upper limit, so y stays at -40 while x is raised to 0.
    EXPECT_EQ(body.GetPosition(), LumeVector2(0, -40));
    body.Move(5, 6);
    EXPECT_EQ(body.GetPosition(), LumeVector2(5, -34));
}

TEST_F(SimplePhysicTest, BoundsAreTruncated)
{
    // The corner is 10.7 - 5.5 = 5.2 and 20.9 - 5.5 = 15.4, cut to 5 and 15. The half sizes keep
    // their fraction.
    auto body = Body(10.7f, 20.9f, 11);
    const TRect<int> bounds = body->GetBounds();
    EXPECT_EQ(bounds.mX, 5);
    EXPECT_EQ(bounds.mY, 15);
    EXPECT_EQ(bounds.mWidth, 11);
    EXPECT_EQ(bounds.mHeight, 11);
    EXPECT_FLOAT_EQ(body->GetHalfWidth(), 5.5f);
    EXPECT_FLOAT_EQ(body->GetHalfHeight(), 5.5f);
}

TEST_F(SimplePhysicTest, TheFloorWallsAndGravityAreSharedByAllBodies)
{
    EXPECT_FLOAT_EQ(TSimplePhysic::GetGravity(), 9.8f);
    EXPECT_FLOAT_EQ(TSimplePhysic::GetFloorY(), 682.0f);
    EXPECT_FLOAT_EQ(TSimplePhysic::GetLeftWall(), 0.0f);
    EXPECT_FLOAT_EQ(TSimplePhysic::GetRightWall(), 768.0f);
    auto first = Body(100, 100, 10);
    auto second = Body(100, 100, 10);
    // Both bodies exist before the settings change, so the new values must be looked up at each
    // use and not stored at construction.
    TSimplePhysic::SetFloorY(300);
    TSimplePhysic::SetRightWall(1024);
    TSimplePhysic::SetGravity(0);
    first->SetPosition(1000, 500);
    second->SetPosition(1000, 500);
    // The wider right wall lets x = 1000 through, while y is held at the new floor.
    EXPECT_EQ(first->GetPosition(), LumeVector2(1000, 300));
    EXPECT_EQ(second->GetPosition(), first->GetPosition());
    second->SetVelocity(0, 0);
    second->Update(1.0f);
    EXPECT_EQ(second->GetVelocity(), LumeVector2(0, 0)) << "no gravity";
}

} // namespace
} // namespace Lume
