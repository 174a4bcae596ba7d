/*
 * Turns the attributes of one parsed XML element into a typed parameter record, and turns such a
 * record into transform steps and offsets. Waver, scaler, rotator, object and image readers start
 * from the transform reader; item, fader, text, particle and path readers start from the image
 * reader. A derived reader writes after its base reader, so its own read of a shared field decides
 * the final value. Nothing is kept between calls: the results live in the record the caller passes
 * in.
 */
#include "clips/SceneAttributes.h"

#include "graphics/Image.h"
#include "resources/XMLParser.h"
#include "scene/SceneText.h"
#include "scene/SimplePhysic.h"
#include "scene/Transform.h"

#include <algorithm>
#include <climits>
#include <map>

using Lume::GetAttrBool;
using Lume::GetAttrFloat;
using Lume::GetAttrInt;
using Lume::GetAttrString;
using Lume::GetAttrWString;
using Lume::XMLElement;

namespace {

// An absent attribute yields an empty string, which matches no keyword, so callers handle it in
// the same final branch as an unknown word.
std::wstring Keyword(const XMLElement& element, const wchar_t* name)
{
    std::wstring value;
    GetAttrWString(element, name, value);
    return value;
}

// Raises to low first, then cuts to high: with the range 0 to 1, -0.2 gives 0 and 1.5 gives 1. The
// caller must keep low at or below high, since otherwise high is the result.
float Clamp(float value, float low, float high)
{
    return std::min(std::max(value, low), high);
}

// The index written after prefix ("PX", "PY") exactly as "%d" prints a
// non-negative int: digits only, no sign, no leading zero. -1 otherwise.
int PointIndex(const std::wstring& name, wchar_t axis)
{
    if (name.size() < 3 || name[0] != L'P' || name[1] != axis)
        return -1;
    // A lone zero is a valid index but a padded one is not: "PX0" gives 0, "PX07" gives -1.
    // Without this, "PX07" and "PX7" would both claim index 7.
    if (name[2] == L'0' && name.size() > 3)
        return -1;
    long long index = 0;
    for (std::size_t i = 2; i < name.size(); ++i) {
        if (name[i] < L'0' || name[i] > L'9')
            return -1;
        index = index * 10 + (name[i] - L'0');
        // Checked after each digit, so the value multiplied next is at most INT_MAX and the long
        // long cannot overflow however long the name is. "PX2147483648" is rejected here.
        if (index > INT_MAX)
            return -1;
    }
    return static_cast<int>(index);
}

// Walks the attributes rather than the indices, so a huge PointsCount costs
// nothing; the points come out in index order as a counting loop gives them.
void ReadPathPoints(const XMLElement& element, PathParams& params)
{
    // Keyed by number because attribute order is no guide: as text, "PX10" sorts before "PX2".
    std::map<int, Lume::LumeVector2> points;
    for (const auto& [name, value] : element.attributes) {
        const int index = PointIndex(name, L'X');
        // A zero or negative pointsCount rejects every index here, so the path then gets no
        // points.
        if (index < 0 || index >= params.pointsCount)
            continue;
        Lume::LumeVector2 point;
        if (!GetAttrFloat(element, name, point.x, 0.0f))
            continue;
        // The partner name is rebuilt from the number, so "PX12" pairs with "PY12". A point
        // missing either half is dropped whole.
        if (!GetAttrFloat(element, L"PY" + std::to_wstring(index), point.y, 0.0f))
            continue;
        points.emplace(index, point);
    }
    // Gaps close up: with PointsCount 3 and only points 0 and 2 given, the vector holds two
    // entries and the second is point 2. A position in params.points is therefore not the index
    // from the file.
    for (const auto& [index, point] : points)
        params.points.push_back(point);
}

} // namespace

void ReadTransformParams(const XMLElement& element, TransformParams& params)
{
    // The uniform scale stays local and serves only as the default for both axes. For example,
    // scale="2" with ScaleX="3" gives scaleX 3 and scaleY 2.
    float scale = 1.0f;
    GetAttrFloat(element, L"scale", scale, 1.0f);
    // The later spellings win: scalex over scaleX over ScaleX over scale.
    GetAttrFloat(element, L"ScaleX", params.scaleX, scale);
    GetAttrFloat(element, L"ScaleY", params.scaleY, scale);
    // From here each read passes the field's current value as its default, so a missing spelling
    // keeps what an earlier one set. Changing the order of these lines changes which spelling
    // wins.
    GetAttrFloat(element, L"scaleX", params.scaleX, params.scaleX);
    GetAttrFloat(element, L"scaleY", params.scaleY, params.scaleY);
    GetAttrFloat(element, L"scalex", params.scaleX, params.scaleX);
    GetAttrFloat(element, L"scaley", params.scaleY, params.scaleY);
    GetAttrFloat(element, L"rotate", params.rotate, 0.0f);
    GetAttrFloat(element, L"transx", params.transX, 0.0f);
    GetAttrFloat(element, L"transy", params.transY, 0.0f);
    GetAttrBool(element, L"bFlipH", params.flipH, false);
    GetAttrBool(element, L"bFlipV", params.flipV, false);
    GetAttrBool(element, L"bDrawCenter", params.drawCenter, false);
    GetAttrBool(element, L"visible", params.visible, true);
    // The literal is too large for a signed int; the cast keeps its bits, giving -16777216.
    GetAttrInt(element, L"CenterColor", params.centerColor, static_cast<int>(0xFF000000u));
    GetAttrInt(element, L"color", params.color, -1);

    // Keywords are compared exactly, including case, so "Center" is not "center" and falls through
    // to Left. ScreenVAlign falls back to Top in the same way.
    const std::wstring align = Keyword(element, L"ScreenAlign");
    params.screenAlign = align == L"center" ? ScreenHAlign::Center
                         : align == L"right" ? ScreenHAlign::Right
                                             : ScreenHAlign::Left;
    const std::wstring valign = Keyword(element, L"ScreenVAlign");
    params.screenVAlign = valign == L"center" ? ScreenVAlign::Center
                          : valign == L"bottom" ? ScreenVAlign::Bottom
                                                : ScreenVAlign::Top;
    GetAttrString(element, L"id", params.id, "");
    GetAttrString(element, L"name", params.name, "");
}

void ReadWaverParams(const XMLElement& element, WaverParams& params)
{
    ReadTransformParams(element, params);
    GetAttrFloat(element, L"fWaveSpeedX", params.speedX, 0.0f);
    GetAttrFloat(element, L"fWaveSpeedY", params.speedY, 0.0f);
    GetAttrFloat(element, L"fWaveScaleX", params.amplitudeX, 0.0f);
    GetAttrFloat(element, L"fWaveScaleY", params.amplitudeY, 0.0f);
    GetAttrFloat(element, L"fXDampingScaleFact", params.dampingX, 0.0f);
    GetAttrFloat(element, L"fYDampingScaleFact", params.dampingY, 0.0f);
    GetAttrFloat(element, L"fRotDampingScaleFact", params.rotationDamping, 0.0f);
    // Limits are applied only after the reads, so they hold for values from the file too: a
    // damping of 1.5 is stored as 1.
    params.dampingX = Clamp(params.dampingX, 0.0f, 1.0f);
    params.dampingY = Clamp(params.dampingY, 0.0f, 1.0f);
    params.rotationDamping = Clamp(params.rotationDamping, 0.0f, 1.0f);
    GetAttrFloat(element, L"fRotateSpeed", params.rotationSpeed, 0.0f);
    GetAttrFloat(element, L"fRotateScale", params.rotationAmplitude, 0.0f);
    GetAttrBool(element, L"bEnabled", params.enabled, true);
}

void ReadScalerParams(const XMLElement& element, ScalerParams& params)
{
    ReadTransformParams(element, params);
    GetAttrFloat(element, L"fScaleSpeedX", params.speedX, 0.0f);
    GetAttrFloat(element, L"fScaleSpeedY", params.speedY, 0.0f);
    // The amplitudes default to 1 here, while the waver's default to 0.
    GetAttrFloat(element, L"fScaleX", params.amplitudeX, 1.0f);
    GetAttrFloat(element, L"fScaleY", params.amplitudeY, 1.0f);
    GetAttrFloat(element, L"fXDampingScaleFact", params.dampingX, 0.0f);
    GetAttrFloat(element, L"fYDampingScaleFact", params.dampingY, 0.0f);
    params.dampingX = Clamp(params.dampingX, 0.0f, 1.0f);
    params.dampingY = Clamp(params.dampingY, 0.0f, 1.0f);
    GetAttrBool(element, L"bEnabled", params.enabled, true);
}

void ReadRotatorParams(const XMLElement& element, RotatorParams& params)
{
    ReadTransformParams(element, params);
    GetAttrFloat(element, L"fRotationDampingFact", params.damping, 0.0f);
    // Only the upper end is tight: 3 becomes 1, while -5 is kept.
    params.damping = Clamp(params.damping, -1000.0f, 1.0f);
    GetAttrFloat(element, L"fRotationSpeed", params.speed, 0.0f);
    GetAttrFloat(element, L"fRotationMinSpeed", params.minSpeed, 0.0f);
    GetAttrBool(element, L"bEnabled", params.enabled, true);
}

void ReadObjectParams(const XMLElement& element, ObjectParams& params)
{
    ReadTransformParams(element, params);
    GetAttrBool(element, L"bEnabled", params.enabled, true);
    GetAttrBool(element, L"bNoMaskCollision", params.noMaskCollision, false);
    GetAttrString(element, L"def", params.def, "");
    GetAttrString(element, L"type", params.type, "");
}

void ReadImageParams(const XMLElement& element, ImageParams& params)
{
    ReadTransformParams(element, params);
    const std::wstring align = Keyword(element, L"align");
    // Unlike the screen alignment, an absent or unknown word here means Center on both axes.
    params.align = align == L"left" ? AnchorH::Left : align == L"right" ? AnchorH::Right : AnchorH::Center;
    const std::wstring valign = Keyword(element, L"valign");
    params.valign = valign == L"top" ? AnchorV::Top : valign == L"bottom" ? AnchorV::Bottom : AnchorV::Center;
    GetAttrBool(element, L"cell", params.cell, false);
    GetAttrBool(element, L"row", params.row, false);
    GetAttrBool(element, L"Paused", params.paused, false);
    GetAttrBool(element, L"ReversedAnim", params.reversedAnim, false);
    GetAttrBool(element, L"Filtering", params.filtering, true);
    // Three spellings feed one flag and the last one present wins: bAdditive="true" with
    // additive="false" gives false.
    GetAttrBool(element, L"bAdditive", params.additive, false);
    GetAttrBool(element, L"Additive", params.additive, params.additive);
    GetAttrBool(element, L"additive", params.additive, params.additive);
    // ReadTransformParams has already read this color; it is read again for the return value. The
    // default -1 is also a valid color, so the number alone cannot tell an explicit white from a
    // missing attribute.
    params.colorGiven = GetAttrInt(element, L"color", params.color, -1);
    GetAttrInt(element, L"iStartFrame", params.startFrame, 0);
    GetAttrFloat(element, L"fUPan", params.uPan, 0.0f);
    GetAttrFloat(element, L"fVPan", params.vPan, 0.0f);
    GetAttrString(element, L"Path", params.path, "");
}

void ReadItemParams(const XMLElement& element, ItemParams& params)
{
    ReadImageParams(element, params);
    GetAttrString(element, L"PickUpSnd", params.pickUpSound, "");
    GetAttrString(element, L"HoList", params.hoList, "");
    GetAttrString(element, L"UnhiddenImg", params.unhiddenImage, "");
    GetAttrString(element, L"InvNameID", params.invNameId, "");
    GetAttrString(element, L"HintID", params.hintId, "");
    // On items this attribute sets glimmering and defaults to false, whereas on wavers, scalers,
    // rotators and objects the same name sets enabled and defaults to true.
    GetAttrBool(element, L"bEnabled", params.glimmering, false);
}

void ReadFaderParams(const XMLElement& element, FaderParams& params)
{
    ReadImageParams(element, params);
    GetAttrFloat(element, L"fFadeInTime", params.fadeInTime, 1.0f);
    GetAttrFloat(element, L"fFadeOutTime", params.fadeOutTime, 1.0f);
    GetAttrFloat(element, L"fWaitTimeLow", params.waitTimeLow, 0.0f);
    GetAttrFloat(element, L"fWaitTimeHigh", params.waitTimeHigh, 0.0f);
    GetAttrFloat(element, L"fMaxFade", params.maxFade, 1.0f);
    GetAttrFloat(element, L"fMinFade", params.minFade, 0.0f);
    GetAttrFloat(element, L"fBeginTime", params.beginTime, 0.0f);
    GetAttrInt(element, L"Cycles", params.cycles, 0);
    GetAttrBool(element, L"bFadeInFirst", params.fadeInFirst, true);
    GetAttrBool(element, L"Looping", params.looping, true);
    // Same names, order and defaults as in ReadImageParams, so the flag comes out the same. A
    // change to one chain has to be made in the other, or faders will differ from images.
    GetAttrBool(element, L"bAdditive", params.additive, false);
    GetAttrBool(element, L"Additive", params.additive, params.additive);
    GetAttrBool(element, L"additive", params.additive, params.additive);
    GetAttrInt(element, L"color", params.color, -1);
    float waitTime = 0.0f;
    GetAttrFloat(element, L"fWaitTime", waitTime, 0.0f);
    // A single wait time overrides both bounds, so this must follow their reads: low 1, high 5 and
    // fWaitTime 2 give 2 and 2. Zero counts as not given and leaves the bounds alone.
    if (waitTime != 0.0f) {
        params.waitTimeLow = waitTime;
        params.waitTimeHigh = waitTime;
    }
}

void ReadTextParams(const XMLElement& element, TextParams& params)
{
    ReadImageParams(element, params);
    // The call below passes no default, so emptying the field first keeps a reused record from
    // carrying over its previous text.
    params.text.clear();
    GetAttrWString(element, L"sText", params.text);
    GetAttrString(element, L"sFont", params.font, "FONT_DEFAULT");
    GetAttrInt(element, L"WordWrap", params.wordWrap, 0);
}

void ReadParticleParams(const XMLElement& element, ParticleParams& params)
{
    ReadImageParams(element, params);
    GetAttrBool(element, L"bInfinite", params.infinite, false);
    GetAttrBool(element, L"bMoveParticles", params.moveParticles, true);
    GetAttrBool(element, L"optional", params.optional, false);
}

void ReadPathParams(const XMLElement& element, PathParams& params)
{
    ReadImageParams(element, params);
    // Must be read before ReadPathPoints, which uses it as the index limit. When absent, indices 0
    // to 19 are accepted.
    GetAttrInt(element, L"PointsCount", params.pointsCount, 20);
    GetAttrFloat(element, L"fTime", params.time, 1.0f);
    // ReadPathPoints only appends, so a reused record would otherwise keep its old points.
    params.points.clear();
    ReadPathPoints(element, params);
}

// Adds to whatever the transform already holds; nothing is reset here. The order matters because
// rotation and uneven scaling do not commute. A mirror is a scale by -1, so scaleX 2 with flipH
// amounts to a factor of -2.
void ApplyTransformParams(Lume::TTransform& transform, const TransformParams& params)
{
    transform.Scale(Lume::LumeVector2(params.scaleX, params.scaleY));
    transform.Scale(Lume::LumeVector2(params.flipH ? -1.0f : 1.0f, 1.0f));
    transform.Scale(Lume::LumeVector2(1.0f, params.flipV ? -1.0f : 1.0f));
    transform.Rotate(params.rotate);
    const Lume::LumeVector2 offset = ScreenAlignOffset(params);
    // transX and transY count from the aligned edge or centre: on a screen 1024 wide, center with
    // transX -100 gives 412.
    transform.Translate(offset.x + params.transX, offset.y + params.transY);
}

// The screen size is asked for on each call, so nothing is cached if it changes. On 1024 x 768,
// Center with Bottom gives (512, 768); Left and Top add 0.
Lume::LumeVector2 ScreenAlignOffset(const TransformParams& params)
{
    Lume::LumeVector2 offset(0.0f, 0.0f);
    const float width = Lume::GameScreenWidth();
    const float height = Lume::GameScreenHeight();
    if (params.screenAlign == ScreenHAlign::Center)
        offset.x = width * 0.5f;
    else if (params.screenAlign == ScreenHAlign::Right)
        offset.x = width;
    if (params.screenVAlign == ScreenVAlign::Center)
        offset.y = height * 0.5f;
    else if (params.screenVAlign == ScreenVAlign::Bottom)
        offset.y = height;
    return offset;
}

Lume::LumeVector2 ImageAnchorOffset(const ImageParams& params, const Lume::Image& image)
{
    const float width = static_cast<float>(image.GetCelWidth());
    const float height = static_cast<float>(image.GetCelHeight());
    // The sign is opposite to the side named: a centred image must move right for its left edge to
    // reach the origin. A cell 100 wide with scaleX 2 and Left gives 2 * 0.5 * 100 = 100. Mirrors
    // and rotation do not enter into it.
    const float x = params.align == AnchorH::Left ? width : params.align == AnchorH::Right ? -width : 0.0f;
    const float y = params.valign == AnchorV::Top ? height : params.valign == AnchorV::Bottom ? -height : 0.0f;
    return {params.scaleX * 0.5f * x, params.scaleY * 0.5f * y};
}
