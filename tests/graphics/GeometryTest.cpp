/*
 * Pins down the edge, sign and order conventions of the rectangle, matrix, vector, ratio and
 * transform builder types with small worked values. In the 2D matrices the right-hand factor of a
 * product applies first, while Translate, Scale and the rotations apply after what is already
 * there. The 4x4 matrix takes row vectors, so there the left-hand factor applies first. The
 * builder tests check its result against the plain 2D matrices and watch IsComplex to see which
 * sequences its simple form can still hold.
 */
#include "graphics/Matrix.h"
#include "graphics/Matrix4x4.h"
#include "graphics/Ratio.h"
#include "graphics/Rect.h"
#include "graphics/TransformBuilder2D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace Lume {
namespace {

// An absolute tolerance, fit for the small coordinates used here; values in the thousands would
// exceed it through float rounding alone.
constexpr float kEpsilon = 1e-5f;

void ExpectPoint(const LumeVector2& actual, float x, float y)
{
    EXPECT_NEAR(actual.x, x, kEpsilon);
    EXPECT_NEAR(actual.y, y, kEpsilon);
}

// Runs the same cases for float and int rectangles, so both must treat edges alike.
template <typename T>
class RectIntersection : public testing::Test {};
using RectTypes = testing::Types<float, int>;
TYPED_TEST_SUITE(RectIntersection, RectTypes);

TYPED_TEST(RectIntersection, TouchingKeepsTheEdgeAndAGapGivesZero)
{
    using Rect = TRect<TypeParam>;
    struct Case {
        Rect other;
        Rect expected;
    };
    // Rectangles are x, y, width, height. At x 10 the overlap runs from 10 to 10, so the width is
    // 0 but the position and height 5 survive; at x 11 the left edge passes the right one and the
    // whole result becomes zero. In the fifth case the bottom is min(10, 23), which leaves height
    // 7.
    const Case cases[] = {
        {Rect(10, 0, 5, 5), Rect(10, 0, 0, 5)},
        {Rect(11, 0, 5, 5), Rect(0, 0, 0, 0)},
        {Rect(0, 10, 5, 5), Rect(0, 10, 5, 0)},
        {Rect(0, 11, 5, 5), Rect(0, 0, 0, 0)},
        {Rect(2, 3, 4, 20), Rect(2, 3, 4, 7)},
        {Rect(-5, -5, 30, 30), Rect(0, 0, 10, 10)},
    };
    const Rect base(0, 0, 10, 10);
    for (const Case& c : cases) {
        EXPECT_EQ(base.Intersection(c.other), c.expected);
        // Swapped operands must give the same answer, so neither rectangle's edges are favoured.
        EXPECT_EQ(c.other.Intersection(base), c.expected);
    }
}

TEST(LumeTransform2D, ScaleAndTranslateApplyAfterWhatIsThere)
{
    LumeTransform2D translateThenScale;
    translateThenScale.Translate(5, 0);
    translateThenScale.Scale(2, 2);
    // The origin moves to (5, 0) and is then doubled; in the other order below, the translation
    // stays 5.
    ExpectPoint(translateThenScale.TransformPoint(LumeVector2(0, 0)), 10, 0);

    LumeTransform2D scaleThenTranslate;
    scaleThenTranslate.Scale(2, 2);
    scaleThenTranslate.Translate(5, 0);
    ExpectPoint(scaleThenTranslate.TransformPoint(LumeVector2(0, 0)), 5, 0);
    ExpectPoint(scaleThenTranslate.TransformPoint(LumeVector2(1, 1)), 7, 2);
}

TEST(LumeTransform2D, RotationTurnsCounterClockwiseOnScreen)
{
    LumeTransform2D rotation;
    rotation.RotateRadians(std::numbers::pi_v<float> / 2);
    // With y growing downwards, (0, -1) lies above the origin, so a positive quarter turn carries
    // the right-pointing vector up.
    ExpectPoint(rotation.TransformPoint(LumeVector2(1, 0)), 0, -1);

    LumeTransform2D degrees;
    degrees.RotateDegrees(90);
    EXPECT_EQ(degrees, rotation);
}

TEST(LumeTransform2D, RotationDropsScaleAndRotatesTheTranslation)
{
    LumeTransform2D transform = MakeScaleTransform(3, 3);
    transform.SetTranslation(5, 7);
    const float angle = 0.3f;
    transform.RotateRadians(angle);

    // Each column of the linear part must have length 1: the scale of 3 set above is gone, not
    // carried through the rotation.
    EXPECT_NEAR(std::hypot(transform.m[0][0], transform.m[1][0]), 1.0f, kEpsilon);
    EXPECT_NEAR(std::hypot(transform.m[0][1], transform.m[1][1]), 1.0f, kEpsilon);
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // The translation turns by the same rule as a point: at 0.3 radians (5, 7) goes to about
    // (6.85, 5.21).
    ExpectPoint(transform.GetTranslation(), c * 5 + s * 7, -s * 5 + c * 7);
    ExpectPoint(transform.GetScale(), 1, 1);
}

TEST(LumeTransform2D, GetRotationReadsTheOppositeSign)
{
    // The angles stay within half a turn either way, so the negated result needs no wrapping; 4.0
    // would come back as about 2.28 instead of -4.0.
    for (const float angle : {-3.0f, -1.5f, -0.25f, 0.0f, 0.5f, 2.0f, 3.1f}) {
        EXPECT_NEAR(MakeRotationTransform(angle).GetRotation(), -angle, kEpsilon) << angle;
    }
}

TEST(LumeTransform2D, AngleConstructorIsIdentityThenRotation)
{
    for (const float angle : {-2.5f, 0.0f, 0.3f, 1.9f}) {
        LumeTransform2D expected;
        expected.RotateRadians(angle);
        EXPECT_EQ(LumeTransform2D(angle), expected) << angle;
        EXPECT_EQ(MakeRotationTransform(angle), expected) << angle;
    }
}

TEST(LumeTransform2D, ScaleQueries)
{
    const LumeTransform2D mirror = MakeScaleTransform(-2, 3);
    // Only the signed query keeps the mirror; GetScale returns magnitudes, so it can't tell a
    // flipped transform from an unflipped one.
    ExpectPoint(mirror.GetSignedScale(), -2, 3);
    ExpectPoint(mirror.GetScale(), 2, 3);

    LumeTransform2D rotated = MakeRotationTransform(1.0f);
    rotated.SetTranslation(LumeVector2(4, 5));
    // SetScale replaces the linear part, rotation included, and leaves the translation at (4, 5).
    rotated.SetScale(LumeVector2(2, 0.5f));
    LumeTransform2D expected = MakeScaleTransform(2, 0.5f);
    expected.SetTranslation(4, 5);
    EXPECT_EQ(rotated, expected);
}

TEST(LumeTransform2D, MatrixProducts)
{
    LumeMatrix3 a = MakeTranslationTransform(1, 2);
    const LumeMatrix3 b = MakeScaleTransform(3, 4);
    // The scale takes (1, 1) to (3, 4), then the translation adds (1, 2). The third component must
    // be 1 for the translation to count.
    const LumeVector3 mapped = (a * b) * LumeVector3(1, 1, 1);
    EXPECT_EQ(mapped, LumeVector3(4, 6, 1)) << "the right-hand matrix applies first";
    a *= b;
    // A default LumeTransform2D is the identity, so multiplying by it must change nothing.
    EXPECT_EQ(a, a * LumeTransform2D());
    EXPECT_EQ(a * LumeVector3(1, 1, 1), mapped);
}

TEST(LumeVector2, Normalize)
{
    ExpectPoint(LumeVector2(3, 4).Normalize(), 0.6f, 0.8f);
    // A zero vector has no direction and must come back as zero, not as the NaN of a division by
    // its length.
    EXPECT_EQ(LumeVector2(0, 0).Normalize(), LumeVector2(0, 0));
}

TEST(Ratio, ReducesByTheCommonDivisor)
{
    struct Case {
        int a, b, numerator, denominator;
    };
    // The divisor of 1920 and 1080 is 120, giving 16 and 9. With one zero the divisor is the other
    // number, so 7 and 0 give 1 and 0; two zeros have divisor 0 and must stay as they are.
    const Case cases[] = {{1920, 1080, 16, 9}, {1024, 768, 4, 3}, {7, 0, 1, 0}, {0, 5, 0, 1}, {0, 0, 0, 0}};
    for (const Case& c : cases) {
        Ratio ratio;
        ratio.Set(c.a, c.b);
        EXPECT_EQ(ratio.mNumerator, c.numerator) << c.a << "/" << c.b;
        EXPECT_EQ(ratio.mDenominator, c.denominator) << c.a << "/" << c.b;
    }
}

TEST(cMatrix4x4, RowVectorConvention)
{
    const cMatrix4x4 translation = cMatrix4x4::MakeTranslation(1, 2, 3);
    // Row vectors put the translation in the last row, elements 12 to 14.
    EXPECT_EQ(translation.m[12], 1);
    EXPECT_EQ(translation.m[13], 2);
    EXPECT_EQ(translation.m[14], 3);

    cMatrix4x4 scale;
    scale.m[0] = 2;
    scale.m[5] = 2;
    // Translating first and scaling after also scales the translation.
    const cMatrix4x4 product = translation * scale;
    // x and y double from 1 and 2 to 2 and 4; z keeps 3 because only elements 0 and 5 were
    // changed.
    EXPECT_EQ(product.m[12], 2);
    EXPECT_EQ(product.m[13], 4);
    EXPECT_EQ(product.m[14], 3);

    cMatrix4x4 accumulated = translation;
    // Compound multiplication must put the new factor on the right, matching translation * scale.
    accumulated *= scale;
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(accumulated.m[i], product.m[i]);

    cMatrix4x4 transposed = translation;
    transposed.Transpose();
    EXPECT_EQ(transposed.m[3], 1);
    EXPECT_EQ(transposed.m[7], 2);
    EXPECT_EQ(transposed.m[11], 3);
    EXPECT_EQ(transposed.m[12], 0);
}

TEST(TransformBuilder2D, TranslationAlone)
{
    TransformBuilder2D builder;
    builder.Translate(3, 4);
    EXPECT_EQ(builder.GetMatrix(), MakeTranslationTransform(3, 4));
}

TEST(TransformBuilder2D, TranslationBeforeOrAfterRotation)
{
    const float angle = 0.7f;
    const LumeVector2 t(3, -2);
    const LumeVector2 p(5, 1);
    const LumeTransform2D rotation = MakeRotationTransform(angle);

    TransformBuilder2D before;
    before.Translate(t.x, t.y);
    before.RotateRadians(angle);
    // A translation followed by a rotation still fits the simple form, as the result check below
    // needs the translation turned too.
    EXPECT_FALSE(before.IsComplex());
    const LumeVector2 rotatedSum = rotation.TransformPoint(LumeVector2(p.x + t.x, p.y + t.y));
    ExpectPoint(before.GetMatrix().TransformPoint(p), rotatedSum.x, rotatedSum.y);

    TransformBuilder2D after;
    after.RotateRadians(angle);
    after.Translate(t.x, t.y);
    // Here the point turns first and t is added unrotated, so the builder must keep translations
    // made before and after a rotation apart.
    const LumeVector2 rotated = rotation.TransformPoint(p);
    ExpectPoint(after.GetMatrix().TransformPoint(p), rotated.x + t.x, rotated.y + t.y);
}

TEST(TransformBuilder2D, MirrorStaysSimpleUntilItCannot)
{
    TransformBuilder2D mirror;
    mirror.Scale(-1, 1);
    // A mirror as the first scale stays pending; the same mirror after a scale of 2 makes the
    // builder complex below.
    EXPECT_FALSE(mirror.IsComplex());
    ExpectPoint(mirror.GetPendingScale(), -1, 1);
    EXPECT_EQ(mirror.GetMatrix(), MakeScaleTransform(-1, 1));

    TransformBuilder2D scaled;
    scaled.Scale(2, 2);
    scaled.Scale(-1, 1);
    EXPECT_TRUE(scaled.IsComplex());
    EXPECT_EQ(scaled.GetMatrix(), MakeScaleTransform(-2, 2));

    TransformBuilder2D translated;
    translated.Translate(1, 0);
    translated.Scale(2, 2);
    EXPECT_TRUE(translated.IsComplex()) << "a scale after a first translation must scale it too";
    // The origin goes to (1, 0) and then to (2, 0); a scale applied before the translation would
    // leave it at 1.
    ExpectPoint(translated.GetMatrix().TransformPoint(LumeVector2(0, 0)), 2, 0);
}

TEST(TransformBuilder2D, ScaleAfterRotationPremultiplies)
{
    TransformBuilder2D builder;
    builder.RotateRadians(0.5f);
    builder.Scale(2, 3);
    EXPECT_TRUE(builder.IsComplex());
    // The scale stands on the left so that it applies after the rotation; with unequal factors 2
    // and 3 the order changes the result.
    EXPECT_EQ(builder.GetMatrix(), MakeScaleTransform(2, 3) * MakeRotationTransform(0.5f));
}

TEST(TransformBuilder2D, BakeActsOnceAndResetStartsOver)
{
    TransformBuilder2D builder;
    builder.Translate(1, 2);
    // Baking must also clear the pending steps. If (1, 2) stayed pending, the second bake would
    // count it again and give (12, 4) instead of (11, 2).
    builder.Bake();
    builder.Translate(10, 0);
    builder.Bake();
    EXPECT_EQ(builder.GetMatrix(), MakeTranslationTransform(11, 2));

    builder.Reset();
    EXPECT_FALSE(builder.IsComplex());
    EXPECT_EQ(builder.GetMatrix(), LumeTransform2D());
    // A mirror after a reset is simple again, which shows that no earlier translation or scale is
    // remembered.
    builder.Scale(-1, 1);
    EXPECT_FALSE(builder.IsComplex());
}

} // namespace
} // namespace Lume
