/*
 * Checks the three kinds of path: lines, circular arcs and Bezier curves. A path maps a time in
 * seconds to an offset, and the tests compare positions at the start, on the way and at the
 * duration with worked values. Circles given by an end point are tried in both directions, with
 * the short and the long arc, by speed and by time. Unusable input has to yield a path with finite
 * positions and exactly one log line, which is read through CapturedLog.
 */
#include "support/CapturedLog.h"
#include "scene/BezierPath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace Lume {
namespace {

using Testing::CapturedLog;

constexpr float kPi = 3.1415927f;

// Each axis is checked on its own, so the points may lie up to about 1.41 times the tolerance
// apart.
void ExpectNear(const LumeVector2& actual, const LumeVector2& expected, float tolerance, const std::string& what)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
}

TEST(PathTest, LinePathFormsGiveTheirVelocityAndDuration)
{
    // The offset is covered in the given time: 100 units in 2 s is 50 a second, so t = 3 gives
    // 150.
    const LinePath timed(2.0f, LumeVector2(100, 0));
    EXPECT_FLOAT_EQ(timed.GetDuration(), 2.0f);
    EXPECT_EQ(timed.GetPosition(1.0f), LumeVector2(50, 0));
    EXPECT_EQ(timed.GetPosition(3.0f), LumeVector2(150, 0)) << "positions are not limited to the duration";
    ExpectNear(LinePath(0.5f, LumeVector2(-30, 40)).GetPosition(0.5f), LumeVector2(-30, 40), 1e-4f, "diagonal");

    // The arguments are angle, speed and length: 50 units at 10 a second take 5 s. Y grows
    // downwards, so 90 degrees gives a negative y.
    const LinePath angled = LinePath::FromAngle(90.0f, 10.0f, 50.0f);
    ExpectNear(angled.GetVelocity(), LumeVector2(0, -10), 1e-5f, "90 degrees is up on screen");
    EXPECT_FLOAT_EQ(angled.GetDuration(), 5.0f);
    ExpectNear(LinePath::FromAngle(0.0f, 4.0f, 8.0f).GetVelocity(), LumeVector2(4, 0), 1e-5f, "0 degrees");
    ExpectNear(LinePath::FromAngle(180.0f, 4.0f, 8.0f).GetVelocity(), LumeVector2(-4, 0), 1e-5f, "180 degrees");

    // This form takes a velocity and a length. The speed is the length of (3, 4), which is 5, so
    // 10 units take 2 s.
    const LinePath stored(3.0f, 4.0f, 10.0f);
    EXPECT_EQ(stored.GetVelocity(), LumeVector2(3, 4));
    EXPECT_FLOAT_EQ(stored.GetLength(), 10.0f);
    EXPECT_FLOAT_EQ(stored.GetDuration(), 2.0f);
}

TEST(PathTest, ArcFormStartsAtTheOriginAndEndsByItsStartAngle)
{
    // Speed is measured along the arc: 10 units a second on radius 10 is 1 radian a second, and 90
    // degrees take half of pi seconds.
    const CirclePath quarter(10.0f, 0.0f, 90.0f, 10.0f);
    EXPECT_FLOAT_EQ(quarter.GetAngularSpeed(), 1.0f);
    EXPECT_FLOAT_EQ(quarter.GetDuration(), 1.5707964f);
    ExpectNear(quarter.GetPosition(0.0f), LumeVector2(0, 0), 1e-5f, "start");

    // Half circles with start 0 end two radii to the right, with start 180 two to the left.
    const struct {
        float startAngle;
        float speed;
        LumeVector2 end;
    } halves[] = {{0, 300, {100, 0}}, {180, 300, {-100, 0}}, {0, -300, {100, 0}}};
    for (const auto& half : halves) {
        // A negative speed goes round the other side of the circle but still ends at (100, 0), and
        // the duration stays positive: pi * 50 / 300 is about 0.52 s.
        const CirclePath path(50.0f, half.startAngle, 180.0f, half.speed);
        const std::string what = "start " + std::to_string(half.startAngle) + " speed " + std::to_string(half.speed);
        ExpectNear(path.GetPosition(0.0f), LumeVector2(0, 0), 1e-4f, what);
        ExpectNear(path.GetPosition(path.GetDuration()), half.end, 1e-3f, what);
        EXPECT_NEAR(path.GetDuration(), kPi * 50.0f / 300.0f, 1e-5f) << what;
    }
}

TEST(PathTest, CircleThroughAPointOnTheAxisHasItsCentreHalfWay)
{
    // The end is exactly one diameter away, so a single centre is possible and both arcs are half
    // circles. This is the limiting case, where rounding could otherwise make the point seem out
    // of reach.
    const CirclePath shortArc(LumeVector2(20, 0), 10.0f, 10.0f, false, true);
    const CirclePath longArc(LumeVector2(20, 0), 10.0f, 10.0f, false, false);
    ExpectNear(shortArc.GetCentre(), LumeVector2(10, 0), 1e-6f, "centre");
    EXPECT_FLOAT_EQ(shortArc.GetArc(), kPi);
    EXPECT_FLOAT_EQ(longArc.GetArc(), kPi);
}

TEST(PathTest, CircleThroughAPointReachesItInEveryDirection)
{
    // The farthest end is 20 units away, just within reach of radius 10, so no combination needs a
    // larger radius and the log must stay empty.
    const LumeVector2 ends[] = {{20, 0}, {10, 10}, {-7, 3}, {0, -12}, {-10, 0}};
    for (const LumeVector2& end : ends)
        for (float radius : {10.0f, 15.0f})
            for (bool clockwise : {false, true}) {
                float arcs = 0.0f;
                for (bool shortArc : {true, false}) {
                    const std::string what = "end (" + std::to_string(end.x) + ", " + std::to_string(end.y) +
                                             ") radius " + std::to_string(radius) +
                                             (clockwise ? " clockwise" : " counter-clockwise") +
                                             (shortArc ? " short" : " long");
                    // The log is captured before the paths are made, because the constructors are
                    // what would report a problem.
                    CapturedLog log;
                    const CirclePath bySpeed(end, radius, 25.0f, clockwise, shortArc);
                    const CirclePath byTime(1.5f, end, radius, clockwise, shortArc);
                    EXPECT_TRUE(log.Lines().empty()) << what << ": " << log.Text();
                    for (const CirclePath* path : {&bySpeed, &byTime}) {
                        ExpectNear(path->GetPosition(0.0f), LumeVector2(0, 0), 0.01f, what);
                        ExpectNear(path->GetPosition(path->GetDuration()), end, 0.01f, what);
                        // The sign of the angular speed carries the direction, so magnitudes are
                        // compared through fabs.
                        EXPECT_EQ(path->GetAngularSpeed() < 0.0f, clockwise) << what;
                        EXPECT_FLOAT_EQ(path->GetRadius(), radius) << what;
                    }
                    // Radius 10 gives 2.5 radians a second at speed 25. The time form instead
                    // spreads its arc over the 1.5 s.
                    EXPECT_FLOAT_EQ(std::fabs(bySpeed.GetAngularSpeed()), 25.0f / radius) << what;
                    EXPECT_FLOAT_EQ(std::fabs(byTime.GetAngularSpeed()), byTime.GetArc() / 1.5f) << what;
                    EXPECT_NEAR(byTime.GetDuration(), 1.5f, 1e-5f) << what;
                    arcs += bySpeed.GetArc();
                    if (shortArc) {
                        EXPECT_LE(bySpeed.GetArc(), kPi + 1e-5f) << what;
                    }
                }
                // The short and the long arc in the same direction use different centres, but
                // together make one full turn.
                EXPECT_NEAR(arcs, 2.0f * kPi, 1e-5f);
            }
}

TEST(PathTest, CircleThroughAFarPointIsFoundInDouble)
{
    // In float this end is missed by about a twentieth of a unit.
    const LumeVector2 end(600, 35);
    // The end is about 601 units away and the radius 360.6, more than half of that, so it is used
    // as given. The tolerance of 0.005 is a tenth of the error that float arithmetic would leave.
    const CirclePath path(end, 0.6f * 601.0f, 150.0f, true, true);
    ExpectNear(path.GetPosition(path.GetDuration()), end, 0.005f, "far end");
}

// The Bernstein form of one cubic segment at f.
LumeVector2 Cubic(const LumeVector2 p[4], float f)
{
    const float g = 1.0f - f;
    const float w[4] = {g * g * g, 3 * f * g * g, 3 * f * f * g, f * f * f};
    LumeVector2 sum;
    for (int i = 0; i < 4; ++i) {
        sum.x += w[i] * p[i].x;
        sum.y += w[i] * p[i].y;
    }
    return sum;
}

TEST(PathTest, BezierSegmentsShareTheDurationAndStopShortOfTheLastPoint)
{
    const LumeVector2 points[7] = {{0, 0}, {10, 40}, {50, 40}, {60, 0}, {70, -40}, {110, -40}, {120, 0}};
    cBezierPath path;
    EXPECT_EQ(path.GetPosition(0.0f), LumeVector2(0, 0)) << "no segment yet";
    // Four points make the first segment and each three more add another, because a segment starts
    // at the last point of the one before it.
    const int expectedSegments[7] = {0, 0, 0, 1, 1, 1, 2};
    for (int i = 0; i < 7; ++i) {
        path.AddPoint(points[i]);
        EXPECT_EQ(path.GetSegmentCount(), expectedSegments[i]) << (i + 1) << " points";
    }
    EXPECT_EQ(path.GetMode(), -1);
    path.SetDuration(2.0f);
    path.SetOffset(LumeVector2(5, 7));
    EXPECT_EQ(path.GetOffset(), LumeVector2(5, 7));
    EXPECT_FLOAT_EQ(path.GetDuration(), 2.0f);

    // The offset is added to every position, so the expected points are moved by the same (5, 7).
    const auto shifted = [](LumeVector2 p) { return LumeVector2(p.x + 5, p.y + 7); };
    ExpectNear(path.GetPosition(0.0f), shifted(points[0]), 1e-4f, "t = 0");
    ExpectNear(path.GetPosition(0.5f), shifted(Cubic(points, 0.5f)), 1e-3f, "middle of the first half");
    ExpectNear(path.GetPosition(1.0f), shifted(points[3]), 1e-4f, "the second segment starts at half time");
    // The whole curve stops at u = 0.999. Over two segments that is 1.998, so the second segment
    // is left at f = 0.998.
    ExpectNear(path.GetPosition(2.0f), shifted(Cubic(points + 3, 0.998f)), 1e-3f, "the end is u = 0.999");
    EXPECT_NE(path.GetPosition(2.0f), shifted(points[6]));
    // Times outside the duration are limited to its ends, unlike those of a LinePath, which runs
    // on.
    EXPECT_EQ(path.GetPosition(50.0f), path.GetPosition(2.0f));
    EXPECT_EQ(path.GetPosition(-1.0f), path.GetPosition(0.0f));

    cBezierPath one;
    for (int i = 0; i < 4; ++i)
        one.AddPoint(points[i]);
    one.SetDuration(2.0f);
    ExpectNear(one.GetPosition(2.0f), Cubic(points, 0.999f), 1e-3f, "one segment ends at f = 0.999");
}

TEST(PathTest, CopiesAreWholePaths)
{
    cBezierPath path;
    for (float x : {0.0f, 1.0f, 2.0f, 3.0f})
        path.AddPoint(LumeVector2(x, x * x));
    path.SetDuration(4.0f);
    // Mode and offset get values other than their initial ones, so a copy that dropped either
    // would show.
    path.SetMode(2);
    path.SetOffset(LumeVector2(1, 1));
    const auto copy = std::dynamic_pointer_cast<cBezierPath>(path.Clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetMode(), 2);
    EXPECT_EQ(copy->GetPosition(1.5f), path.GetPosition(1.5f));
    EXPECT_EQ(path.ClonePath()->GetPosition(3.0f), path.GetPosition(3.0f));

    const LinePath line(1.0f, LumeVector2(3, 4));
    EXPECT_EQ(line.Clone(), nullptr) << "lines and circles are copied with ClonePath";
    EXPECT_EQ(CirclePath(5, 0, 90, 5).Clone(), nullptr);
    EXPECT_EQ(line.ClonePath()->GetPosition(0.5f), line.GetPosition(0.5f));
}

// False for NaN as well as for infinities, in either coordinate.
bool Finite(const LumeVector2& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}

TEST(PathTest, DegeneratePathsStayFiniteAndSayWhy)
{
    // Evenly spaced points on a line make x = 30 * f, so stopping at f = 0.999 gives the 29.97
    // expected below.
    const auto bezier = [](float duration) {
        auto path = std::make_shared<cBezierPath>();
        for (float x : {0.0f, 10.0f, 20.0f, 30.0f})
            path->AddPoint(LumeVector2(x, 0));
        path->SetDuration(duration);
        return path;
    };
    const float nan = std::nanf("");
    // The rules behind the expected values: a time of zero, below zero or NaN becomes 0.001 s and
    // the end is still reached. Without speed, direction or a usable arc radius the path stays at
    // the origin with duration 0. A circle too small for its end gets half the distance as radius:
    // for (30, 0) that is 15, which at speed 15 takes pi seconds, and for (30, -40) it is 25.
    const struct {
        const char* name;
        // A function and not a finished path, since the message is logged during construction and
        // the capture has to be running by then.
        std::function<std::shared_ptr<Path>()> make;
        float duration;
        LumeVector2 end;
        const char* logged;
    } cases[] = {
        {"line in no time", [] { return LinePath(0.0f, LumeVector2(10, 0)).ClonePath(); }, 0.001f, {10, 0}, "LinePath: time 0"},
        {"line in negative time", [] { return LinePath(-2.0f, LumeVector2(0, 8)).ClonePath(); }, 0.001f, {0, 8}, "LinePath: time -2"},
        {"line in NaN time", [=] { return LinePath(nan, LumeVector2(0, 8)).ClonePath(); }, 0.001f, {0, 8}, "LinePath: time nan"},
        {"line by nothing", [] { return LinePath(1.0f, LumeVector2(0, 0)).ClonePath(); }, 0.0f, {0, 0}, "LinePath: offset (0, 0)"},
        {"line without velocity", [] { return LinePath(0.0f, 0.0f, 5.0f).ClonePath(); }, 0.0f, {0, 0}, "LinePath: velocity (0, 0)"},
        {"line without speed", [] { return LinePath::FromAngle(30.0f, 0.0f, 5.0f).ClonePath(); }, 0.0f, {0, 0}, "LinePath: speed 0"},
        {"arc of radius 0", [] { return CirclePath(0.0f, 0.0f, 90.0f, 10.0f).ClonePath(); }, 0.0f, {0, 0}, "CirclePath: radius 0"},
        {"arc of negative radius", [] { return CirclePath(-5.0f, 45.0f, 90.0f, 10.0f).ClonePath(); }, 0.0f, {0, 0}, "CirclePath: radius -5"},
        {"arc without speed", [] { return CirclePath(10.0f, 0.0f, 90.0f, 0.0f).ClonePath(); }, 0.0f, {0, 0}, "CirclePath: speed 0"},
        {"circle to the start by speed", [] { return CirclePath(LumeVector2(0, 0), 10.0f, 10.0f, true, true).ClonePath(); }, 0.0f, {0, 0}, "CirclePath: end (0, 0) of the speed form"},
        {"circle to the start in time", [] { return CirclePath(1.0f, LumeVector2(0, 0), 10.0f, false, false).ClonePath(); }, 0.0f, {0, 0}, "CirclePath: end (0, 0) of the time form"},
        {"circle too small", [] { return CirclePath(LumeVector2(30, 0), 10.0f, 15.0f, false, true).ClonePath(); }, kPi, {30, 0}, "CirclePath: radius 10 cannot reach (30, 0)"},
        {"circle too small, off the axis", [] { return CirclePath(1.0f, LumeVector2(30, -40), 10.0f, true, false).ClonePath(); }, 1.0f, {30, -40}, "radius 25 is used"},
        {"circle of radius 0", [] { return CirclePath(LumeVector2(-6, 8), 0.0f, 5.0f, true, true).ClonePath(); }, kPi, {-6, 8}, "CirclePath: radius 0 cannot reach"},
        {"circle of negative radius", [] { return CirclePath(2.0f, LumeVector2(0, 8), -1.0f, false, true).ClonePath(); }, 2.0f, {0, 8}, "CirclePath: radius -1 cannot reach"},
        {"circle without speed", [] { return CirclePath(LumeVector2(10, 10), 10.0f, 0.0f, false, true).ClonePath(); }, 0.0f, {0, 0}, "CirclePath: speed 0 towards (10, 10)"},
        {"circle in no time", [] { return CirclePath(0.0f, LumeVector2(10, 10), 10.0f, true, true).ClonePath(); }, 0.001f, {10, 10}, "CirclePath: time 0"},
        {"curve in no time", [&] { return bezier(0.0f); }, 0.0f, {29.97f, 0}, "cBezierPath: duration 0"},
        {"curve in negative time", [&] { return bezier(-1.0f); }, 0.0f, {29.97f, 0}, "cBezierPath: duration -1"},
    };
    for (const auto& c : cases) {
        CapturedLog log;
        const std::shared_ptr<Path> path = c.make();
        // One line exactly: neither ClonePath nor a second check inside the constructor may repeat
        // the message.
        ASSERT_EQ(log.Lines().size(), 1u) << c.name << ": " << log.Text();
        EXPECT_NE(log.Text().find(c.logged), std::string::npos) << c.name << ": " << log.Text();
        EXPECT_NEAR(path->GetDuration(), c.duration, 1e-4f) << c.name;
        // 0.0005 lies inside the replaced duration of 0.001 s, and the later times lie past most
        // ends, where a division by zero or an endless speed would show.
        for (float t : {0.0f, 0.0005f, path->GetDuration(), 1.0f, 100.0f})
            EXPECT_TRUE(Finite(path->GetPosition(t))) << c.name << " at " << t;
        // For a curve of duration 0 this asks for time 0, so such a curve is at its end from the
        // start.
        ExpectNear(path->GetPosition(path->GetDuration()), c.end, 0.01f, c.name);
    }
}

} // namespace
} // namespace Lume
