/*
 * Checks how the attribute readers turn the attributes of a scene element into parameter structs,
 * and how those structs then act on transforms, clips and images. Most cases are rows of one
 * table: a row's attributes become an XMLElement, an observer function runs one reader on it and
 * prints the outcome as a short string, and that string is compared with the expected one. Some
 * observers go a step past the reader, where the effect shows only later, for example in a
 * transform's matrix. Two more tests fill TransformParams by hand and call the applying functions
 * directly.
 */
#include "app/LumeAppBase.h"
#include "clips/Clip.h"
#include "clips/SceneAttributes.h"
#include "graphics/Matrix.h"
#include "graphics/MemoryImage.h"
#include "resources/XMLParser.h"
#include "scene/Transform.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <utility>
#include <vector>

namespace {

using Lume::XMLElement;
using Attributes = std::vector<std::pair<std::wstring, std::wstring>>;

// Makes a start element holding the given attributes. A name listed twice keeps its last value,
// because insert_or_assign overwrites.
XMLElement Element(const Attributes& attributes)
{
    XMLElement element;
    element.type = XMLElement::TYPE_START;
    for (const auto& [name, value] : attributes)
        element.attributes.insert_or_assign(name, value);
    return element;
}

// Uses the stream's default float format, so 2.0f prints as "2" and 0.5f as "0.5". The expected
// strings depend on that, and a negative zero would come out as "-0" and fail to match "0".
std::string Pair(float x, float y)
{
    std::ostringstream out;
    out << x << "," << y;
    return out.str();
}

// Each observer reads the element with one reader and prints what a row checks.
std::string ReadScale(const XMLElement& element)
{
    TransformParams params;
    ReadTransformParams(element, params);
    return Pair(params.scaleX, params.scaleY);
}

// Reads the scale back from the matrix diagonal, where a mirror shows as a sign: bFlipH with scale
// 2 gives "-2,2". The diagonal equals the scale just while no rotation is set, so rows with a
// rotation don't fit here.
std::string AppliedScale(const XMLElement& element)
{
    TransformParams params;
    ReadTransformParams(element, params);
    Lume::TTransform transform;
    ApplyTransformParams(transform, params);
    const Lume::LumeTransform2D m = transform.GetLocalTransform();
    return Pair(m.m[0][0], m.m[1][1]);
}

// Takes the third column of the matrix, which holds the offset after alignment. On a screen 800
// wide, center and transx 10 give 400 + 10 = 410.
std::string AppliedTranslation(const XMLElement& element)
{
    TransformParams params;
    ReadTransformParams(element, params);
    Lume::TTransform transform;
    ApplyTransformParams(transform, params);
    const Lume::LumeTransform2D m = transform.GetLocalTransform();
    return Pair(m.m[0][2], m.m[1][2]);
}

// The colour as a clip takes it.
std::string ClipColor(const XMLElement& element)
{
    TransformParams params;
    ReadTransformParams(element, params);
    const auto clip = Clip::Create("c");
    // The colour goes through the clip before it is printed: packed 0x80FF0000 comes back as red
    // 255 and alpha 128, so the top byte is alpha.
    clip->SetColor(params.color);
    const Lume::Color& color = clip->GetOwnColor();
    std::ostringstream out;
    out << color.mRed << "," << color.mGreen << "," << color.mBlue << "," << color.mAlpha;
    return out.str();
}

std::string Visible(const XMLElement& element)
{
    TransformParams params;
    ReadTransformParams(element, params);
    return params.visible ? "visible" : "hidden";
}

// Pairs two unlike dampings, horizontal and rotational, so that one row can show both ends of the
// clamp: 2 becomes 1 and -5 becomes 0.
std::string WaverDampings(const XMLElement& element)
{
    WaverParams params;
    ReadWaverParams(element, params);
    return Pair(params.dampingX, params.rotationDamping);
}

std::string RotatorDamping(const XMLElement& element)
{
    RotatorParams params;
    ReadRotatorParams(element, params);
    return Pair(params.damping, params.speed);
}

// Joins the points in the order the reader stored them, which is by numeric index: PX2 comes out
// before PX11, although the row lists PX11 first and text order would too. No points give an empty
// string.
std::string PathPoints(const XMLElement& element)
{
    PathParams params;
    ReadPathParams(element, params);
    std::string points;
    for (const Lume::LumeVector2& point : params.points)
        points += "(" + Pair(point.x, point.y) + ")";
    return points;
}

std::string FaderHolds(const XMLElement& element)
{
    FaderParams params;
    ReadFaderParams(element, params);
    return Pair(params.waitTimeLow, params.waitTimeHigh);
}

// Against an image of 64 x 32 pixels in one cell.
std::string Anchor(const XMLElement& element)
{
    ImageParams params;
    ReadImageParams(element, params);
    Lume::MemoryImage image;
    image.Create(64, 32);
    // Half the image is 32 by 16 pixels, and the offset is that half times the scale: right at
    // scale 2 gives -64, top at scaleY 3 gives 48.
    const Lume::LumeVector2 offset = ImageAnchorOffset(params, image);
    return Pair(offset.x, offset.y);
}

std::string TextFont(const XMLElement& element)
{
    TextParams params;
    ReadTextParams(element, params);
    return params.font;
}

TEST(SceneAttributesTest, ReadersOnAnApplicationOf800By600)
{
    // No row mentions the application, but the alignment rows need it alive while they run, since
    // their offsets come from its 800 by 600.
    Lume::LumeAppBase app;
    app.miWidth = 800;
    app.miHeight = 600;
    const struct {
        const char* what;
        Attributes attributes;
        std::function<std::string(const XMLElement&)> observe;
        std::string expected;
    } cases[] = {
        {"scale then scaleY", {{L"scale", L"2"}, {L"scaleY", L"3"}}, ReadScale, "2,3"},
        {"scalex wins over ScaleX", {{L"ScaleX", L"2"}, {L"scalex", L"4"}}, ReadScale, "4,1"},
        {"scaleX wins over ScaleX", {{L"ScaleX", L"2"}, {L"scaleX", L"5"}}, ReadScale, "5,1"},
        {"no scale", {}, ReadScale, "1,1"},
        {"bFlipH mirrors the scale", {{L"bFlipH", L"true"}, {L"scale", L"2"}}, AppliedScale, "-2,2"},
        {"bFlipV mirrors y", {{L"bFlipV", L"1"}}, AppliedScale, "1,-1"},
        {"center adds half the width", {{L"ScreenAlign", L"center"}, {L"transx", L"10"}}, AppliedTranslation,
         "410,0"},
        {"right adds the width", {{L"ScreenAlign", L"right"}}, AppliedTranslation, "800,0"},
        {"bottom adds the height", {{L"ScreenVAlign", L"bottom"}}, AppliedTranslation, "0,600"},
        {"vertical center", {{L"ScreenVAlign", L"center"}, {L"transy", L"-5"}}, AppliedTranslation, "0,295"},
        {"keywords are case-sensitive", {{L"ScreenAlign", L"Center"}}, AppliedTranslation, "0,0"},
        {"packed colour", {{L"color", L"0x80FF0000"}}, ClipColor, "255,0,0,128"},
        {"colour -1", {{L"color", L"-1"}}, ClipColor, "255,255,255,255"},
        {"no colour", {}, ClipColor, "255,255,255,255"},
        {"colour of letters", {{L"color", L"abc"}}, ClipColor, "0,0,0,0"},
        {"visible yes keeps the default", {{L"visible", L"yes"}}, Visible, "visible"},
        {"visible 0 hides", {{L"visible", L"0"}}, Visible, "hidden"},
        {"waver dampings clamp to [0, 1]", {{L"fXDampingScaleFact", L"2"}, {L"fRotDampingScaleFact", L"-5"}},
         WaverDampings, "1,0"},
        {"rotator damping clamps at -1000", {{L"fRotationDampingFact", L"-2000"}, {L"fRotationSpeed", L"30"}},
         RotatorDamping, "-1000,30"},
        {"rotator damping -5 stays", {{L"fRotationDampingFact", L"-5"}}, RotatorDamping, "-5,0"},
        {"a missing point is skipped",
         {{L"PointsCount", L"3"}, {L"PX0", L"1"}, {L"PY0", L"2"}, {L"PX2", L"5"}, {L"PY2", L"6"}}, PathPoints,
         "(1,2)(5,6)"},
        {"a huge count reads the same points",
         {{L"PointsCount", L"2000000000"}, {L"PX0", L"1"}, {L"PY0", L"2"}, {L"PX2", L"5"}, {L"PY2", L"6"}},
         PathPoints, "(1,2)(5,6)"},
        {"points beyond the count, half points, non-numbers and odd indices are left out",
         {{L"PointsCount", L"12"},
          {L"PX11", L"3"},
          {L"PY11", L"4"},
          {L"PX2", L"5"},
          {L"PY2", L"6"},
          {L"PX12", L"7"},
          {L"PY12", L"8"},
          {L"PX3", L"9"},
          {L"PX4", L"x"},
          {L"PY4", L"1"},
          {L"PX05", L"1"},
          {L"PY05", L"1"},
          {L"PX-1", L"1"},
          {L"PY-1", L"1"}},
         PathPoints, "(5,6)(3,4)"},
        {"twenty points by default", {{L"PX19", L"1"}, {L"PY19", L"1"}, {L"PX20", L"2"}, {L"PY20", L"2"}},
         PathPoints, "(1,1)"},
        {"fWaitTime sets both holds", {{L"fWaitTimeLow", L"2"}, {L"fWaitTimeHigh", L"3"}, {L"fWaitTime", L"0.5"}},
         FaderHolds, "0.5,0.5"},
        {"fWaitTime 0 leaves them", {{L"fWaitTimeLow", L"2"}, {L"fWaitTimeHigh", L"3"}, {L"fWaitTime", L"0"}},
         FaderHolds, "2,3"},
        {"left anchor moves right by half a cell", {{L"align", L"left"}}, Anchor, "32,0"},
        {"right anchor at scale 2", {{L"align", L"right"}, {L"scale", L"2"}}, Anchor, "-64,0"},
        {"top and bottom anchors", {{L"valign", L"top"}, {L"scaleY", L"3"}}, Anchor, "0,48"},
        {"bottom anchor", {{L"valign", L"bottom"}}, Anchor, "0,-16"},
        {"centred by default", {{L"align", L"center"}}, Anchor, "0,0"},
        {"no sFont", {{L"sText", L"hello"}}, TextFont, "FONT_DEFAULT"},
        {"sFont", {{L"sFont", L"FONT_BIG"}}, TextFont, "FONT_BIG"},
    };
    // A mismatch doesn't stop the loop, so one run reports all failing rows, each with its label.
    for (const auto& c : cases)
        EXPECT_EQ(c.observe(Element(c.attributes)), c.expected) << c.what;
}

TEST(SceneAttributesTest, WithoutAnApplicationTheScreenIsTheGames)
{
    TransformParams params;
    params.screenAlign = ScreenHAlign::Right;
    params.screenVAlign = ScreenVAlign::Center;
    // Right adds a full width and center half a height, so the screen assumed here is 1024 by 768:
    // 768 / 2 = 384.
    const Lume::LumeVector2 offset = ScreenAlignOffset(params);
    EXPECT_EQ(offset, Lume::LumeVector2(1024.0f, 384.0f));
}

TEST(SceneAttributesTest, ApplyTransformParamsScalesMirrorsRotatesThenTranslates)
{
    TransformParams params;
    params.scaleX = 2.0f;
    params.flipV = true;
    params.rotate = 90.0f;
    params.transX = 10.0f;
    Lume::TTransform transform;
    ApplyTransformParams(transform, params);

    // The order of the factors matters. The scale is uneven, so moving the rotation to the other
    // side of it would give another matrix, and scaling after the translation would turn the
    // offset of 10 into 20. The scale and the mirror could swap places unnoticed, as both are
    // diagonal.
    const Lume::LumeMatrix3 expected = Lume::MakeTranslationTransform(10.0f, 0.0f) *
                                       Lume::MakeScaleTransform(2.0f, 1.0f) * Lume::MakeScaleTransform(1.0f, -1.0f) *
                                       Lume::MakeRotationTransform(Lume::DegreesToRadians(90.0f));
    const Lume::LumeTransform2D actual = transform.GetLocalTransform();
    // Compared with a tolerance because the cosine of 90 degrees in float radians is not exactly
    // zero.
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            EXPECT_NEAR(actual.m[row][column], expected.m[row][column], 1e-5f) << row << "," << column;
}

} // namespace
