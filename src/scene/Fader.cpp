/*
 * Draws a tinted, stretched image whose alpha is either set from outside or driven by a timed
 * cycle. Alpha changes go through the virtual SetAlpha, which applies the limits and lets the
 * widget variant follow with its visibility. The cycling fader has no update call: drawing it runs
 * Tick, which moves the phase time, derives alpha from it and may run the finish callback before
 * the image is drawn. Its direction, phase time and repeat count together say where it stands, so
 * the methods that steer it change them as a set.
 */
#include "scene/Fader.h"

#include "app/AppGlobals.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "registry/BinaryArchive.h"
#include "registry/BoundCalls.h"
#include "scene/SavedReferences.h"
#include "scene/Transform.h"
#include "scene/ValueSerialization.h"

#include <algorithm>

BOOST_CLASS_EXPORT_IMPLEMENT(Lume::TFader)
BOOST_CLASS_EXPORT_IMPLEMENT(Lume::TFaderInf)

namespace {

const Lume::nsFunctionInfo::cFunctionInfo<void (Lume::TFaderInf::*)()> gFaderRestartInfo("TFaderInf::mRestart",
                                                                                       &Lume::TFaderInf::mRestart);

} // namespace

namespace Lume {

namespace {

// The shortest rise or fall.
constexpr float kMinPhaseTime = 0.001f;

float PhaseTime(float seconds)
{
    // Written so that a NaN read from a file also becomes the shortest phase.
    return seconds > kMinPhaseTime ? seconds : kMinPhaseTime;
}

float LimitToUnit(float value)
{
    return std::clamp(value, 0.0f, 1.0f);
}

} // namespace

// ---- TFader ----

TFader::TFader() = default;

TFader::TFader(Image* image) : mImage(image)
{
    // Without an image the size stays 0 x 0 until SetSize is called.
    if (image) {
        mWidth = image->GetWidth();
        mHeight = image->GetHeight();
    }
}

std::shared_ptr<TClipContent> TFader::Clone() const
{
    return std::make_shared<TFader>(*this);
}

void TFader::Draw(Graphics* g, const LumeTransform2D& m)
{
    // Also false for a NaN alpha.
    if (!mImage || !(mAlpha > 0.01f))
        return;
    const int imageWidth = mImage->GetWidth();
    const int imageHeight = mImage->GetHeight();
    // Both sizes are divisors in the scale below.
    if (imageWidth <= 0 || imageHeight <= 0)
        return;
    // A fader 200 wide over an image 50 wide gives a horizontal scale of 4.
    const LumeTransform2D scale =
        MakeScaleTransform(float(mWidth) / float(imageWidth), float(mHeight) / float(imageHeight));

    const bool colorize = g->GetColorizeImages();
    const Color color = g->GetColor();
    // An untinted, almost opaque fader leaves the graphics colour alone, so the image is then
    // drawn with whatever colour and colorize setting the caller had in force.
    if (mDrawColor != Color::White || mAlpha < 0.99f) {
        Color c = mDrawColor;
        // The fader's alpha multiplies the tint's own: 0.5 with a tint alpha of 200 gives 100.
        if (mAlpha < 1.0f)
            c.mAlpha = int(std::clamp(mAlpha * float(c.mAlpha), 0.0f, 255.0f));
        g->SetColor(c);
        g->SetColorizeImages(true);
    }
    LumeTransform2D matrix(false);
    matrix = m * scale;
    g->DrawImageMatrixRect(mImage, matrix, TRect<float>(0, 0, float(imageWidth), float(imageHeight)), 0, 0);
    g->SetColorizeImages(colorize);
    g->SetColor(color);
}

LumeTransform2D TFader::DrawAtMatrix(int x, int y, double angle, float scale)
{
    LumeTransform2D matrix(false);
    matrix = MakeScaleTransform(scale, scale) * MakeRotationTransform(DegreesToRadians(float(angle))) *
             MakeTranslationTransform(float(x), float(y));
    return matrix;
}

void TFader::DrawAt(Graphics* g, int x, int y, double angle, float scale)
{
    // Draw is virtual, so a derived fader's own version runs here.
    if (mImage && mAlpha != 0.0f)
        Draw(g, DrawAtMatrix(x, y, angle, scale));
}

void TFader::SetColor(const Color& color)
{
    mColor = color;
    mDrawColor = mColor * mBaseColor;
}

void TFader::SetBaseColor(const Color& color)
{
    mBaseColor = color;
    mDrawColor = mColor * mBaseColor;
}

void TFader::SetAlpha(float alpha)
{
    alpha = std::min(alpha, mMaxAlpha);
    mAlpha = std::max(alpha, mMinAlpha);
}

void TFader::SetMaxAlpha(float alpha)
{
    mMaxAlpha = LimitToUnit(alpha);
}

void TFader::SetMinAlpha(float alpha)
{
    mMinAlpha = LimitToUnit(alpha);
}

void TFader::SetSize(int width, int height)
{
    mWidth = width;
    mHeight = height;
}

template <class Archive>
void TFader::SerializeBody(Archive& ar)
{
    // Saving and loading share this one sequence, so the order of the fields is the stored format;
    // moving, adding or dropping one changes what existing data means. The draw colour is stored
    // as well and is not worked out again on loading.
    ar& boost::serialization::base_object<TRenderable>(*this);
    if constexpr (Archive::is_saving::value)
        SaveImageRef(ar, mImage);
    else
        LoadImageRef(ar, mImage);
    ar& mAlpha;
    ar& mMaxAlpha;
    ar& mMinAlpha;
    ar& mWidth;
    ar& mHeight;
    ar& mBaseColor;
    ar& mColor;
    ar& mDrawColor;
}

template <class Archive>
void TFader::serialize(Archive& ar, const unsigned int)
{
    SerializeBody(ar);
}

// The template bodies are in this source file, so the archive types that use them have to be
// instantiated here.
template void TFader::serialize(BinaryOArchive&, const unsigned int);
template void TFader::serialize(BinaryIArchive&, const unsigned int);

// ---- TFaderInf ----

std::shared_ptr<TClipContent> TFaderInf::Clone() const
{
    // The copy takes over the phase, the flags and the finish callback too, so a clone made in the
    // middle of a fade goes on from the same point and calls the same function at its end.
    return std::make_shared<TFaderInf>(*this);
}

void TFaderInf::DrawWithModes(Graphics* g, const LumeTransform2D& m)
{
    const int drawMode = g->GetDrawMode();
    const bool linearBlend = g->GetLinearBlend();
    g->SetDrawMode(mAdditive ? DrawMode_Additive : DrawMode_Normal);
    g->SetLinearBlend(mFiltering);
    TFader::Draw(g, m);
    g->SetDrawMode(drawMode);
    g->SetLinearBlend(linearBlend);
}

void TFaderInf::Draw(Graphics* g, const LumeTransform2D& m)
{
    // A finished fader that is still enabled passes this test: Tick then does nothing and the
    // image keeps its last alpha.
    if (!mRunning)
        return;
    // The finish callback may remove the clip or node that held this fader.
    const std::shared_ptr<TClipContent> alive = weak_from_this().lock();
    Tick();
    DrawWithModes(g, m);
}

void TFaderInf::DrawAt(Graphics* g, int x, int y, double angle, float scale)
{
    if (!mRunning)
        return;
    const std::shared_ptr<TClipContent> alive = weak_from_this().lock();
    Tick();
    // Goes straight to DrawWithModes, as the base DrawAt would call the virtual Draw and tick a
    // second time.
    if (mImage && mAlpha != 0.0f)
        DrawWithModes(g, DrawAtMatrix(x, y, angle, scale));
}

void TFaderInf::SetRiseTime(float seconds)
{
    mRiseTime = PhaseTime(seconds);
}

void TFaderInf::SetFallTime(float seconds)
{
    mFallTime = PhaseTime(seconds);
}

void TFaderInf::Restart()
{
    mPhaseTime = 0.0f;
    mRunning = true;
    mFinished = false;
    SetAlpha(mRising ? mMinAlpha : mMaxAlpha);
}

void TFaderInf::Finish()
{
    // Set before the callback runs, so that a Restart made inside the callback is not undone here.
    mFinished = true;
    if (mOnFinished) {
        // Cleared before the call, which may set a new callback or drop the fader.
        const std::function<void()> callback = std::move(mOnFinished);
        mOnFinished = nullptr;
        callback();
    }
}

void TFaderInf::Tick()
{
    if (mFinished)
        return;
    mPhaseTime += gStepMs / 1000.0f;
    const float range = mMaxAlpha - mMinAlpha;
    if (mRising) {
        // Past the rise time the formula goes beyond the maximum and SetAlpha cuts it back, which
        // is what makes the hold. With a rise of 1 s and a hold of 0.5 s, 1.2 s gives 1.2, limited
        // to 1; the turn comes once the time exceeds 1.5 s.
        SetAlpha(mMinAlpha + range * mPhaseTime / mRiseTime);
        if (mPhaseTime > mRiseTime + mHoldMaxTime) {
            if (mLooping || mRepeatCount != 0) {
                // The time beyond the phase is carried over, so a cycle does not drift: 1.51 s
                // becomes 0.01 s of falling.
                mPhaseTime -= mRiseTime + mHoldMaxTime;
                mRising = false;
                // Also counted down while looping, though looping alone keeps the cycle going.
                // Without looping, a count of 1 set during a rise allows one fall and then the
                // finish.
                if (mRepeatCount != 0)
                    --mRepeatCount;
            } else {
                Finish();
            }
        }
    } else {
        SetAlpha(mMaxAlpha - range * mPhaseTime / mFallTime);
        if (mPhaseTime > mFallTime + mHoldMinTime) {
            if (mLooping || mRepeatCount != 0) {
                mPhaseTime -= mFallTime + mHoldMinTime;
                mRising = true;
                if (mRepeatCount != 0)
                    --mRepeatCount;
            } else {
                Finish();
            }
        }
    }
}

void TFaderInf::SetTime(float t)
{
    float cycle = mRiseTime + mHoldMaxTime + mHoldMinTime + mFallTime;
    if (cycle == 0.0f)
        cycle = 0.0001f;
    // With rise 1, upper hold 0.5, fall 1 and lower hold 0.5 the cycle is 3 s. From a rising
    // phase, t = 8 drops two whole cycles and leaves 2; that is past the 1.5 s of rise and hold,
    // so the fader is 0.5 s into its fall, at alpha 0.5 for limits 0 and 1.
    const float quotient = t / cycle;
    // The whole cycles are dropped; a time beyond any int range keeps none.
    const float whole = std::abs(quotient) < 2147483520.0f ? float(int(quotient)) : 0.0f;
    const float l = t - cycle * whole;
    float h = l;
    if (mRising) {
        if (l > mRiseTime + mHoldMaxTime) {
            mRising = false;
            h = l - (mRiseTime + mHoldMaxTime);
        }
    } else if (l > mFallTime + mHoldMinTime) {
        mRising = true;
        h = l - (mFallTime + mHoldMinTime);
    }
    mPhaseTime = h;
    mRunning = true;
    mFinished = false;
    const float range = mMaxAlpha - mMinAlpha;
    if (mRising)
        SetAlpha(mMinAlpha + range * h / mRiseTime);
    else
        SetAlpha(mMaxAlpha - range * h / mFallTime);
}

void TFaderInf::FadeTowards(bool rising)
{
    if (!IsRunning())
        return;
    mLooping = false;
    mRepeatCount = 0;
    // Already going that way: the phase time stays, and with looping and repeats off the fader
    // finishes when this phase ends.
    if (rising == mRising)
        return;
    // An empty range has no position in it: the fade then runs its whole phase.
    const float range = mMaxAlpha - mMinAlpha;
    // Position within the range, 0 at the minimum and 1 at the maximum. The next line also turns a
    // NaN into 0.
    float q = range != 0.0f ? (mAlpha - mMinAlpha) / range : 0.0f;
    q = q > 1.0f ? 1.0f : (q > 0.0f ? q : 0.0f);
    // Tests the old direction, so mRising may only change afterwards. The new phase time is the
    // one at which Tick gives the present alpha, which avoids a jump: turning to a 2 s fall at q =
    // 0.25 starts at 1.5 s, where 1 - 1.5 / 2 = 0.25.
    if (mRising)
        mPhaseTime = (1.0f - q) * mFallTime;
    else
        mPhaseTime = q * mRiseTime;
    mRising = rising;
}

void TFaderInf::StopAtPhase(bool rising)
{
    if (!IsRunning())
        return;
    mLooping = false;
    // Going the other way, the fader needs one more phase change before it may finish.
    mRepeatCount = rising != mRising ? 1 : 0;
}

template <class Archive>
void TFaderInf::serialize(Archive& ar, const unsigned int)
{
    // The fader's part stands twice: once as the base object, once written directly.
    ar& boost::serialization::base_object<TFader>(*this);
    // On loading, this second copy is read over the first. Both must stay, or the fields after
    // them would be read from the wrong place.
    SerializeBody(ar);
    ar& mRiseTime;
    ar& mFallTime;
    ar& mHoldMinTime;
    ar& mHoldMaxTime;
    ar& mPhaseTime;
    ar& mRunning;
    ar& mFinished;
    ar& mRising;
    ar& mLooping;
    ar& mFiltering;
    ar& mRepeatCount;
    ar& mAdditive;
    if constexpr (!Archive::is_saving::value) {
        // Phases shorter than the setters allow would divide by zero.
        mRiseTime = PhaseTime(mRiseTime);
        mFallTime = PhaseTime(mFallTime);
    }
}

template void TFaderInf::serialize(BinaryOArchive&, const unsigned int);
template void TFaderInf::serialize(BinaryIArchive&, const unsigned int);

// ---- TWidgetFader ----

TWidgetFader::TWidgetFader(Image* image) : TFader(image)
{
}

void TWidgetFader::SetAlpha(float alpha)
{
    TFader::SetAlpha(alpha);
    // Uses the limited alpha, not the argument: with a minimum of 0.2, a request for 0 leaves the
    // widget shown and enabled.
    const bool shown = mAlpha != 0.0f;
    SetVisible(shown);
    SetDisabled(!shown);
}

void TWidgetFader::SetSize(int width, int height)
{
    TFader::SetSize(width, height);
    // Also moves the widget to position 0, 0, so a position has to be set after the size.
    Resize(0, 0, width, height);
}

void TWidgetFader::Draw(Graphics* g)
{
    DrawAt(g, TFader::mWidth / 2, TFader::mHeight / 2, 0, 1);
}

std::function<void(float)> SetFaderAlphaCallback(std::weak_ptr<TFader> fader)
{
    // The weak capture keeps a stored callback from prolonging the fader's life.
    return [fader = std::move(fader)](float alpha) {
        if (const std::shared_ptr<TFader> live = fader.lock())
            live->SetAlpha(alpha);
    };
}

} // namespace Lume
