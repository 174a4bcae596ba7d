// Faders: an image drawn stretched to a size, tinted, with an alpha held
// between a minimum and a maximum. TFader is set from outside; TFaderInf runs
// its own rise-hold-fall-hold cycle as it is drawn; TWidgetFader is a fader
// that also sits in the widget tree and leaves input while fully transparent.
#pragma once

#include "graphics/Color.h"
#include "scene/ClipContent.h"
#include "widgets/Widget.h"

#include <boost/serialization/export.hpp>

#include <functional>
#include <memory>

namespace Lume {

class Image;

class TFader : public TRenderable {
public:
    TFader();
    // Sized to the image.
    explicit TFader(Image* image);

    // A plain TFader with every member copied, whatever the kind of this one.
    std::shared_ptr<TClipContent> Clone() const override;
    // The whole image stretched to the size, under m; nothing at alpha 0.01 or below.
    void Draw(Graphics* g, const LumeTransform2D& m) override;
    // Sets the colour; the draw colour becomes colour x base colour.
    void SetColor(const Color& color) override;

    // Draw with S(scale, scale) x R(angle in degrees) x T(x, y).
    virtual void DrawAt(Graphics* g, int x, int y, double angle, float scale);
    // Limited to the maximum first, then to the minimum (which wins when above it).
    virtual void SetAlpha(float alpha);
    virtual void SetSize(int width, int height);

    void AddAlpha(float delta) { SetAlpha(mAlpha + delta); }
    float GetAlpha() const { return mAlpha; }
    // Both limited to [0, 1]; the current alpha is not re-limited.
    void SetMaxAlpha(float alpha);
    void SetMinAlpha(float alpha);
    float GetMaxAlpha() const { return mMaxAlpha; }
    float GetMinAlpha() const { return mMinAlpha; }
    void SetBaseColor(const Color& color);
    const Color& GetColor() const { return mColor; }
    const Color& GetBaseColor() const { return mBaseColor; }
    const Color& GetDrawColor() const { return mDrawColor; }
    int GetWidth() const { return mWidth; }
    int GetHeight() const { return mHeight; }
    // The size stays as it is.
    void SetImage(Image* image) { mImage = image; }
    Image* GetImage() const { return mImage; }

protected:
    // The matrix DrawAt draws with.
    static LumeTransform2D DrawAtMatrix(int x, int y, double angle, float scale);
    // The fader's fields after its renderable part, as both archive forms hold them.
    template <class Archive>
    void SerializeBody(Archive& ar);

    Image* mImage = nullptr;
    float mAlpha = 0.0f;
    float mMaxAlpha = 1.0f;
    float mMinAlpha = 0.0f;
    int mWidth = 0;
    int mHeight = 0;
    Color mBaseColor = Color::White;
    Color mColor = Color::White;
    Color mDrawColor = Color::White;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// Rises from the minimum to the maximum over the rise time, holds, falls over
// the fall time, holds, and so on: looping, or for a number of further phase
// changes, then finishes and calls its callback once. It advances by one
// update step each time it is drawn.
class TFaderInf : public TFader {
public:
    TFaderInf() = default;
    explicit TFaderInf(Image* image) : TFader(image) {}

    std::shared_ptr<TClipContent> Clone() const override;
    // Nothing unless running; else one tick, then drawn with its draw mode and filtering.
    void Draw(Graphics* g, const LumeTransform2D& m) override;
    // The same, ticking once however it is drawn.
    void DrawAt(Graphics* g, int x, int y, double angle, float scale) override;

    void SetRising(bool rising) { mRising = rising; }
    bool GetRising() const { return mRising; }
    void SetEnabled(bool running) { mRunning = running; }
    // Whether it draws at all (a paused fader still draws, at its alpha).
    bool IsEnabled() const { return mRunning; }
    void SetFinished(bool finished) { mFinished = finished; }
    void SetLoop(bool looping) { mLooping = looping; }
    void SetRepeatCount(int count) { mRepeatCount = count; }
    // Below 0.001 s (zero, negative) the phase lasts 0.001 s.
    void SetRiseTime(float seconds);
    void SetFallTime(float seconds);
    void SetHoldMinTime(float seconds) { mHoldMinTime = seconds; }
    void SetHoldMaxTime(float seconds) { mHoldMaxTime = seconds; }
    void SetFiltering(bool filtering) { mFiltering = filtering; }
    void SetAdditive(bool additive) { mAdditive = additive; }
    float GetRiseTime() const { return mRiseTime; }
    float GetFallTime() const { return mFallTime; }
    float GetHoldMinTime() const { return mHoldMinTime; }
    float GetHoldMaxTime() const { return mHoldMaxTime; }
    float GetPhaseTime() const { return mPhaseTime; }
    bool GetLoop() const { return mLooping; }
    int GetRepeatCount() const { return mRepeatCount; }
    bool GetFiltering() const { return mFiltering; }
    bool GetAdditive() const { return mAdditive; }
    bool IsFinished() const { return mFinished; }
    bool IsRunning() const { return mRunning && !mFinished; }
    // Replaces the callback run when the fader finishes; it is not saved.
    void SetOnFinished(std::function<void()> callback) { mOnFinished = std::move(callback); }

    // From the start of the current phase: running, alpha at that phase's start.
    void Restart();
    // Registered for saved calls.
    void mRestart() { Restart(); }
    // Puts the fader t seconds into its cycle, counted from the start of its current phase.
    void SetTime(float t);
    // Turns towards rising or falling from the current alpha and finishes at the end of that phase.
    void FadeTowards(bool rising);
    // Finishes at the end of the next phase in that direction.
    void StopAtPhase(bool rising);
    // Advances the phase by one update step (gStepMs).
    void Tick();

private:
    void Finish();
    // TFader::Draw with the fader's draw mode and filtering, both restored after.
    void DrawWithModes(Graphics* g, const LumeTransform2D& m);

    float mRiseTime = 1.0f;
    float mFallTime = 1.0f;
    float mHoldMinTime = 0.0f;
    float mHoldMaxTime = 0.0f;
    float mPhaseTime = 0.0f;
    bool mRunning = true;
    bool mFinished = false;
    bool mRising = true;
    bool mLooping = true;
    bool mFiltering = false;
    int mRepeatCount = 0;
    bool mAdditive = false;
    std::function<void()> mOnFinished;

    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// A fader that is also a widget: visible and enabled while its alpha is not 0,
// sized together with the fader, drawn filling the widget. Not saved.
class TWidgetFader : public TFader, public Widget {
public:
    explicit TWidgetFader(Image* image);

    void SetAlpha(float alpha) override;
    void SetSize(int width, int height) override;
    // DrawAt(g, width / 2, height / 2, 0, 1).
    void Draw(Graphics* g) override;

    using TFader::Draw;
    using TFader::SetColor;
    using Widget::SetColor;
    using TClipContent::Update;
    using WidgetContainer::Update;
};

// A function that sets the fader's alpha while the fader exists, and does nothing after.
std::function<void(float)> SetFaderAlphaCallback(std::weak_ptr<TFader> fader);

} // namespace Lume

BOOST_CLASS_EXPORT_KEY2(Lume::TFader, "Lume::TFader")
BOOST_CLASS_EXPORT_KEY2(Lume::TFaderInf, "Lume::TFaderInf")
