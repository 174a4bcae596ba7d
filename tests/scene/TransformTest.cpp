/*
 * Checks how a transform node changes its local matrix, combines it with its parent's and reports
 * position, scale and rotation. The Set calls replace part of the local matrix, while Translate,
 * Scale and Rotate build on what is there. The world transform is the parent matrix times the
 * local one. Changes are announced through OnTransformChanged, which a counting subclass records.
 */
#include "scene/Transform.h"

#include <gtest/gtest.h>

#include <functional>

namespace Lume {
namespace {

// Takes the upper two rows in reading order, with the translation in m02 and m12. The third row
// stays as the default constructor leaves it.
LumeTransform2D Matrix(float m00, float m01, float m02, float m10, float m11, float m12)
{
    LumeTransform2D matrix;
    matrix.m[0][0] = m00;
    matrix.m[0][1] = m01;
    matrix.m[0][2] = m02;
    matrix.m[1][0] = m10;
    matrix.m[1][1] = m11;
    matrix.m[1][2] = m12;
    return matrix;
}

// For results that went through sine and cosine, where exact equality would fail on rounding.
void ExpectNear(const LumeTransform2D& actual, const LumeTransform2D& expected)
{
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            EXPECT_NEAR(actual.m[row][column], expected.m[row][column], 1e-5f) << row << "," << column;
}

class CountingTransform : public TTransform {
public:
    void OnTransformChanged() override { ++mChanges; }
    int mChanges = 0;
};

TEST(TransformTest, SetScaleDropsTheRotationAndSetRotationTheScale)
{
    TTransform node;
    // SetScale writes the whole upper left 2x2 part, so the 30 degrees are lost while the
    // translation stays. SetRotation below does the same to the scale of 2.
    node.SetRotation(30);
    node.SetTranslation(10, 20);
    node.SetScale(2, 3);
    EXPECT_EQ(node.GetLocalTransform(), Matrix(2, 0, 10, 0, 3, 20));

    TTransform scaled;
    scaled.SetScale(2);
    scaled.SetTranslation(4, 5);
    scaled.SetRotation(90);
    LumeTransform2D rotation = MakeRotationTransform(DegreesToRadians(90));
    rotation.SetTranslation(4, 5);
    EXPECT_EQ(scaled.GetLocalTransform(), rotation);
    EXPECT_NEAR(scaled.GetScale().x, 1.0f, 1e-6f);
    EXPECT_NEAR(scaled.GetScale().y, 1.0f, 1e-6f);
}

TEST(TransformTest, TranslateWorksInTheParentFrameScaleAndRotateInTheNodes)
{
    TTransform node;
    node.SetScale(2);
    node.SetTranslation(3, 4);
    // The node's scale of 2 does not stretch the step: 3 + 10 = 13, not 23. Scale then multiplies
    // only the axes and leaves the position at 13.
    node.Translate(10, 0);
    EXPECT_EQ(node.GetLocalTransform(), Matrix(2, 0, 13, 0, 2, 4));
    node.Scale(2);
    EXPECT_EQ(node.GetLocalTransform(), Matrix(4, 0, 13, 0, 4, 4));
    node.Scale(LumeVector2(0.5f, 1));
    EXPECT_EQ(node.GetLocalTransform(), Matrix(2, 0, 13, 0, 4, 4));

    // Rotating after a translation turns about the node's own origin.
    TTransform turned;
    turned.SetTranslation(5, 6);
    turned.RotateRad(0.5f);
    EXPECT_EQ(turned.GetPosition(), LumeVector2(5, 6));
    // The getters report the opposite sign of the angle that was passed in, here and for the
    // degree versions in the next test.
    EXPECT_NEAR(turned.GetRotationRad(), -0.5f, 1e-6f);
}

TEST(TransformTest, DegreesConvertWithTheSinglePrecisionConstants)
{
    // Exact equality: the factors and their order are part of the result, since a division by 180
    // or double precision could change the last bit.
    EXPECT_EQ(DegreesToRadians(30), 30.0f * 3.1415927f * 0.0055555557f);
    TTransform node;
    node.SetRotation(30);
    EXPECT_NEAR(node.GetRotation(), -30.0f, 1e-4f);
    node.Rotate(15);
    EXPECT_NEAR(node.GetRotation(), -45.0f, 1e-4f);
    EXPECT_EQ(node.GetRotationRad(), node.GetLocalTransform().GetRotation());
}

TEST(TransformTest, WorldValuesAreParentTimesLocal)
{
    TTransform node;
    node.SetParentTransform(MakeTranslationTransform(30, 20));
    // Takes a world position and stores what is left after the parent's translation: 100 - 30 = 70
    // and 50 - 20 = 30.
    node.mTTransformSetTranslationAbsolute(100, 50);
    EXPECT_EQ(node.GetPosition(), LumeVector2(70, 30));
    EXPECT_EQ(node.GetWorldPosition(), LumeVector2(100, 50));

    node.SetParentTransform(MakeRotationTransform(DegreesToRadians(90)));
    node.SetLocalTransform(MakeTranslationTransform(10, 0));
    // A positive angle puts +1 in m01 and -1 in m10, so the parent turns the local offset (10, 0)
    // into (0, -10).
    ExpectNear(node.GetWorldTransform(), Matrix(0, 1, 0, -1, 0, -10));
    EXPECT_NEAR(node.GetWorldRotationRad(), DegreesToRadians(-90), 1e-6f);
}

TEST(TransformTest, ScaleChangesAddToTheCurrentScale)
{
    TTransform node;
    node.SetScale(-2, 3);
    EXPECT_EQ(node.GetScale(), LumeVector2(2, 3));
    EXPECT_EQ(node.GetSignedScale(), LumeVector2(-2, 3));
    // Adds to the signed values: -2 + 1 = -1 and 3 + 1 = 4.
    node.ChangeSignedScale(LumeVector2(1, 1));
    EXPECT_EQ(node.GetSignedScale(), LumeVector2(-1, 4));
    // Adds to the magnitudes instead, so a mirrored axis loses its sign: |-1| + 0.5 = 1.5, not
    // -0.5.
    node.ChangeScale(0.5f);
    EXPECT_EQ(node.GetSignedScale(), LumeVector2(1.5f, 4.5f));
}

TEST(TransformTest, EveryChangeNotifiesAsOftenAsDocumented)
{
    struct Case {
        const char* name;
        std::function<void(TTransform&)> change;
        int notifications;
    };
    // Two entries stand out: resetting the local transform notifies nobody, so dependants are not
    // told, and Scale with a single float notifies twice. Code that reacts to the hook must cope
    // with both.
    const Case cases[] = {
        {"SetParentTransform", [](TTransform& t) { t.SetParentTransform(MakeScaleTransform(2, 2)); }, 1},
        {"SetLocalTransform", [](TTransform& t) { t.SetLocalTransform(MakeScaleTransform(2, 2)); }, 1},
        {"ResetLocalTransform", [](TTransform& t) { t.ResetLocalTransform(); }, 0},
        {"SetTranslation", [](TTransform& t) { t.SetTranslation(1, 2); }, 1},
        {"SetTranslationAbsolute", [](TTransform& t) { t.mTTransformSetTranslationAbsolute(1, 2); }, 1},
        {"Translate", [](TTransform& t) { t.Translate(1, 2); }, 1},
        {"Translate vector", [](TTransform& t) { t.Translate(LumeVector2(1, 2)); }, 1},
        {"Scale vector", [](TTransform& t) { t.Scale(LumeVector2(1, 2)); }, 1},
        {"Scale float", [](TTransform& t) { t.Scale(2.0f); }, 2},
        {"SetScale", [](TTransform& t) { t.SetScale(2, 3); }, 1},
        {"SetScale float", [](TTransform& t) { t.SetScale(2); }, 1},
        {"ChangeScale", [](TTransform& t) { t.ChangeScale(1.0f); }, 1},
        {"ChangeSignedScale", [](TTransform& t) { t.ChangeSignedScale(LumeVector2(1, 1)); }, 1},
        {"RotateRad", [](TTransform& t) { t.RotateRad(1); }, 1},
        {"Rotate", [](TTransform& t) { t.Rotate(10); }, 1},
        {"SetRotationRad", [](TTransform& t) { t.SetRotationRad(1); }, 1},
        {"SetRotation", [](TTransform& t) { t.SetRotation(10); }, 1},
    };
    for (const Case& c : cases) {
        // A new node for each case, so that every count starts at zero.
        CountingTransform node;
        c.change(node);
        EXPECT_EQ(node.mChanges, c.notifications) << c.name;
    }
}

TEST(TransformTest, ContentDefaultsAndPointerShift)
{
    TTransform node;
    EXPECT_EQ(node.Clone(), nullptr);
    EXPECT_EQ(node.GetWorldTransform(), LumeTransform2D());

    struct Extra {
        virtual ~Extra() = default;
        int mValue = 0;
    };
    // Extra is listed before TTransform so that the content part need not sit at the start of the
    // object. PointerShift must still measure from the start of the whole object, giving 0 for its
    // own address and the plain byte distance for a member.
    struct Both : Extra, TTransform {};
    Both both;
    const TClipContent& content = both;
    EXPECT_EQ(content.PointerShift(&both), 0);
    EXPECT_EQ(content.PointerShift(&both.mValue), static_cast<int>(reinterpret_cast<const char*>(&both.mValue) -
                                                                   reinterpret_cast<const char*>(&both)));
}

} // namespace
} // namespace Lume
