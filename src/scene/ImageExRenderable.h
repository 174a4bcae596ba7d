// The general image object of the scene files: a grid of cells with a frame
// animation (or an outside frame source), a source rectangle inside the cell,
// texture scrolling with wrap-around, three colours, additive drawing,
// filtering and an optional fader. Animation advances while drawing, by the
// game time between drawn frames.
#pragma once

#include "graphics/Color.h"
#include "graphics/Rect.h"
#include "scene/ClipContent.h"

#include <boost/serialization/export.hpp>

#include <cstdint>
#include <memory>

namespace Lume {

class FrameSource;
class Image;
class TFader;

class TImageExRenderable : public TRenderable {
public:
    TImageExRenderable();
    explicit TImageExRenderable(Image* image);
    // Shows the source's image, at its current frame while not playing.
    explicit TImageExRenderable(FrameSource* source);
    // Takes the fader's image and fades with it.
    explicit TImageExRenderable(std::shared_ptr<TFader> fader);
    TImageExRenderable(const TImageExRenderable&);
    ~TImageExRenderable() override;

    // Resets everything for the image: one cell per grid cell of the image,
    // white colours, not playing, visible, filtered, no scrolling, no frame source.
    void SetImage(Image* image);
    Image* GetImage() const { return mImage; }

    void PlayAnim(int16_t startCell);
    void Play() { PlayAnim(0); }
    void RestartAnim();
    // The current cell stays.
    void StopAnim() { mbPlaying = false; }
    void PauseAnim() { mbPaused = true; }
    void ResumeAnim() { mbPaused = false; }
    // While playing, shows cell count - 1 - (cell mod count) in place of the cell.
    void SetReversed(bool reversed) { mbReversed = reversed; }
    void SetVisible(bool visible) { mbVisible = visible; }
    bool IsVisible() const { return mbVisible; }
    // Registered for saved calls.
    void mSetVisible(bool visible) { SetVisible(visible); }
    void mSetReversed(bool reversed) { SetReversed(reversed); }
    void mRestartAnim() { RestartAnim(); }

    // Negative values are stored as 0.
    void SetSourceRect(float x, float y, float width, float height);
    const TRect<float>& GetSourceRect() const { return mSourceRect; }
    void SetColor(const Color& color) override;
    void SetBaseColor(const Color& color);
    const Color& GetBaseColor() const { return mBaseColor; }
    void SetUseBaseColor(bool use) { mbUseBaseColor = use; }
    // Only 0 (normal) and 1 (additive) are taken.
    void SetDrawMode(int mode);
    void SetFiltering(bool filtering) { mbFiltering = filtering; }
    void SetScrollSpeed(float u, float v);
    void SetScrollOffset(float u, float v);
    // Created over the current image on first use.
    const std::shared_ptr<TFader>& GetFader();

    // The copy shares the fader.
    std::shared_ptr<TClipContent> Clone() const override;
    void Draw(Graphics* g, const LumeTransform2D& m) override;
    // Makes now what the first draw would make on its own: a filtered draw reads the image's
    // 32-bit pixels, which a palettized memory image widens to (and keeps) on its first such draw,
    // a large picture's widening costing more than the rest of that frame. Nothing when the
    // draw would read the colour table, or would draw nothing (hidden or faded out).
    void PrepareToDraw();

    int16_t miCurrentCell = 0;
    bool mbUseBaseColor = false;
    bool mbPlaying = false;
    bool mbVisible = true;
    bool mbReversed = false;
    Image* mImage = nullptr;
    FrameSource* mFrameSource = nullptr;
    TRect<float> mSourceRect;
    int miElapsed = 0;
    int miDrawMode = 0;
    int16_t miColumns = 1;
    int16_t miRows = 1;
    int16_t miCellWidth = 1;
    int16_t miCellHeight = 1;
    int16_t miStartCell = 0;
    int16_t miCellCount = 1;
    float mfOffsetU = 0.0f;
    float mfOffsetV = 0.0f;
    float mfSpeedU = 0.0f;
    float mfSpeedV = 0.0f;
    bool mbPaused = false;
    bool mbFiltering = true;
    Color mBaseColor = Color::White;
    Color mColor = Color::White;
    Color mDrawColor = Color::White;
    std::shared_ptr<TFader> mFader;

private:
    // The grid and source rectangle of the image; the drawing state is left alone.
    void TakeImageGrid();
    void DrawPart(Graphics* g, const LumeMatrix3& m, const TRect<float>& part, float x, float y);

    // A negative elapsed time (only a corrupt save holds one) is logged once.
    bool mbNegativeElapsedLogged = false;

    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

} // namespace Lume

BOOST_CLASS_EXPORT_KEY2(Lume::TImageExRenderable, "Lume::TImageExRenderable")
