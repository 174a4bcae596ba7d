// The attribute vocabulary of scene file elements: one parameter record per
// kind of element, each filled by a reader that first runs the reader of the
// record it extends, so that shared attributes (name, scale, color...) mean
// the same on every element. An absent or empty attribute gives the default.
#pragma once

#include "graphics/Vector.h"

#include <string>
#include <vector>

namespace Lume {
class Image;
class TTransform;
class XMLElement;
} // namespace Lume

enum class ScreenHAlign { Left, Center, Right };
enum class ScreenVAlign { Top, Center, Bottom };
// Where an image is anchored (or a text justified) relative to the clip's origin.
enum class AnchorH { Center, Left, Right };
enum class AnchorV { Center, Top, Bottom };

struct TransformParams {
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float rotate = 0.0f; // degrees
    float transX = 0.0f;
    float transY = 0.0f;
    bool flipH = false;
    bool flipV = false;
    bool drawCenter = false;
    bool visible = true;
    int centerColor = static_cast<int>(0xFF000000u);
    // Packed ARGB; -1 is opaque white.
    int color = -1;
    ScreenHAlign screenAlign = ScreenHAlign::Left;
    ScreenVAlign screenVAlign = ScreenVAlign::Top;
    // The library path below "_libray." of an import.
    std::string id;
    std::string name;
};

struct WaverParams : TransformParams {
    float speedX = 0.0f;
    float speedY = 0.0f;
    float amplitudeX = 0.0f;
    float amplitudeY = 0.0f;
    // Dampings are kept in [0, 1].
    float dampingX = 0.0f;
    float dampingY = 0.0f;
    float rotationDamping = 0.0f;
    float rotationSpeed = 0.0f;
    float rotationAmplitude = 0.0f;
    bool enabled = true;
};

struct ScalerParams : TransformParams {
    float speedX = 0.0f;
    float speedY = 0.0f;
    float amplitudeX = 1.0f;
    float amplitudeY = 1.0f;
    // Kept in [0, 1].
    float dampingX = 0.0f;
    float dampingY = 0.0f;
    bool enabled = true;
};

struct RotatorParams : TransformParams {
    // Kept in [-1000, 1]: a negative damping makes the rotation speed up.
    float damping = 0.0f;
    float speed = 0.0f; // degrees per second
    float minSpeed = 0.0f;
    bool enabled = true;
};

struct ObjectParams : TransformParams {
    bool enabled = true;
    bool noMaskCollision = false;
    // The scene struct variable holding the item's definition.
    std::string def;
    // The item's second name.
    std::string type;
};

struct ImageParams : TransformParams {
    AnchorH align = AnchorH::Center;
    AnchorV valign = AnchorV::Center;
    bool cell = false;
    bool row = false;
    bool paused = false;
    bool reversedAnim = false;
    bool filtering = true;
    bool additive = false;
    // Whether the element gave a color at all.
    bool colorGiven = false;
    int startFrame = 0;
    float uPan = 0.0f;
    float vPan = 0.0f;
    // The image resource id (a particle effect's id for particles).
    std::string path;
};

struct ItemParams : ImageParams {
    std::string pickUpSound;
    std::string hoList;
    std::string unhiddenImage;
    std::string invNameId;
    std::string hintId;
    bool glimmering = false;
};

struct FaderParams : ImageParams {
    float fadeInTime = 1.0f;
    float fadeOutTime = 1.0f;
    float waitTimeLow = 0.0f;
    float waitTimeHigh = 0.0f;
    float maxFade = 1.0f;
    float minFade = 0.0f;
    float beginTime = 0.0f;
    int cycles = 0;
    bool fadeInFirst = true;
    bool looping = true;
};

struct TextParams : ImageParams {
    // As written in the file: not yet localized.
    std::wstring text;
    std::string font = "FONT_DEFAULT";
    int wordWrap = 0;
};

struct ParticleParams : ImageParams {
    bool infinite = false;
    bool moveParticles = true;
    bool optional = false;
};

struct PathParams : ImageParams {
    int pointsCount = 20;
    float time = 1.0f;
    // Control points with an index below pointsCount whose PX and PY both read
    // as numbers, by ascending index.
    std::vector<Lume::LumeVector2> points;
};

void ReadTransformParams(const Lume::XMLElement& element, TransformParams& params);
void ReadWaverParams(const Lume::XMLElement& element, WaverParams& params);
void ReadScalerParams(const Lume::XMLElement& element, ScalerParams& params);
void ReadRotatorParams(const Lume::XMLElement& element, RotatorParams& params);
void ReadObjectParams(const Lume::XMLElement& element, ObjectParams& params);
void ReadImageParams(const Lume::XMLElement& element, ImageParams& params);
void ReadItemParams(const Lume::XMLElement& element, ItemParams& params);
void ReadFaderParams(const Lume::XMLElement& element, FaderParams& params);
void ReadTextParams(const Lume::XMLElement& element, TextParams& params);
void ReadParticleParams(const Lume::XMLElement& element, ParticleParams& params);
void ReadPathParams(const Lume::XMLElement& element, PathParams& params);

// Scale, the two mirrors, rotation, then the translation with the screen
// alignment added, in this order.
void ApplyTransformParams(Lume::TTransform& transform, const TransformParams& params);
// The screen edge or centre the element is aligned to, on the application's
// screen (1024 x 768 without an application).
Lume::LumeVector2 ScreenAlignOffset(const TransformParams& params);
// Images are drawn centred on the clip's origin: a left/right or top/bottom
// anchor moves the clip by half a cell, scaled.
Lume::LumeVector2 ImageAnchorOffset(const ImageParams& params, const Lume::Image& image);
