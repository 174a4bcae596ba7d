// The tutorial arrow: an arrow that bobs toward a target, optionally with a
// frame and a mouse-button picture at its anchor, shown for a while with the
// fade of a Hint box. Also HoleHint, the hint pointer a game screen keeps but
// never starts or draws.
#pragma once

#include "scene/ClipContent.h"

#include <cstdint>
#include <memory>

namespace Lume {
class Graphics;
class Image;
class TTransform;
} // namespace Lume

class Hint;

class TutorialArrow {
public:
    // The mouse pictures: 0 right button lit, 1 none lit, 2 left button lit;
    // kNoPicture draws neither frame nor picture.
    static constexpr int kNoPicture = -1;

    // Fetches the class-wide images from the resource manager.
    TutorialArrow();
    ~TutorialArrow();
    TutorialArrow(const TutorialArrow&) = delete;
    TutorialArrow& operator=(const TutorialArrow&) = delete;

    // Shows the arrow pointing from the anchor at the target for the whole seconds given.
    void Point(float anchorX, float anchorY, float targetX, float targetY, float seconds, bool showFrame);
    // Starts the fade-out while the arrow is visible.
    void Hide();
    void SetFadeTime(float seconds);
    bool IsVisible() const;
    void Draw(Lume::Graphics* g);

    // Set by the owner directly before pointing.
    void SetPicture(int picture) { mPicture = picture; }
    int GetPicture() const { return mPicture; }
    const std::shared_ptr<Hint>& GetBox() const { return mBox; }
    float GetAnchorX() const { return mAnchorX; }
    float GetAnchorY() const { return mAnchorY; }
    float GetTargetX() const { return mTargetX; }
    float GetTargetY() const { return mTargetY; }

    // Forgets the class-wide images (the next constructor fetches them again).
    static void ResetClassValues();

private:
    std::shared_ptr<Hint> mBox;
    float mAnchorX = 512.0f;
    float mAnchorY = 384.0f;
    float mTargetX = 0.0f;
    float mTargetY = 0.0f;
    int mPicture = 0;
    bool mShowFrame = true;
};

class HoleHint : public Lume::TRenderable {
public:
    HoleHint();
    ~HoleHint() override;

    std::shared_ptr<Lume::TClipContent> Clone() const override { return nullptr; }

    // Nothing sets its hole image, starts it or draws it: it only holds its values.
    int mStart = 0;
    int mHold = 0;
    int mFadeIn = 0;
    uint8_t mMaximumAlpha = 192;
    bool mFinished = false;
    std::shared_ptr<Lume::TTransform> mHole;
};
