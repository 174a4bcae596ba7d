/*
 * Draws one cell of an image grid, optionally animated, scrolled with wrap-around, tinted and
 * faded by an attached fader. SetImage resets the playback, scroll and colour state and takes the
 * cell grid from the image, so other settings belong after it. Draw then picks the cell from the
 * animation time or a frame source, offsets the source rectangle into that cell and sends the
 * result to DrawPart. Animation time and scroll offset advance inside Draw itself, so they stand
 * still while the object is hidden or faded out and move once for each completed draw.
 */
#include "scene/ImageExRenderable.h"

#include "app/AppGlobals.h"
#include "common/Log.h"
#include "graphics/FrameSource.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "graphics/MemoryImage.h"
#include "registry/BinaryArchive.h"
#include "registry/BoundCalls.h"
#include "scene/Fader.h"
#include "scene/SavedReferences.h"
#include "scene/ValueSerialization.h"

#include <boost/serialization/shared_ptr.hpp>

#include <algorithm>
#include <cmath>

BOOST_CLASS_EXPORT_IMPLEMENT(Lume::TImageExRenderable)

namespace {

Lume::nsFunctionInfo::cFunctionInfo<void (Lume::TImageExRenderable::*)(bool)>
    gSetVisibleInfo("TImageExRenderable::mSetVisible", &Lume::TImageExRenderable::mSetVisible);
Lume::nsFunctionInfo::cFunctionInfo<void (Lume::TImageExRenderable::*)(bool)>
    gSetReversedInfo("TImageExRenderable::mSetReversed", &Lume::TImageExRenderable::mSetReversed);
Lume::nsFunctionInfo::cFunctionInfo<void (Lume::TImageExRenderable::*)()>
    gRestartAnimInfo("TImageExRenderable::mRestartAnim", &Lume::TImageExRenderable::mRestartAnim);

} // namespace

namespace Lume {

namespace {

// Saves and restores the drawing state that image renderables change.
class SavedDrawState {
public:
    explicit SavedDrawState(Graphics* g)
        : mGraphics(g),
          mColor(g->GetColor()),
          mColorize(g->GetColorizeImages()),
          mDrawMode(g->GetDrawMode()),
          mLinearBlend(g->GetLinearBlend())
    {
    }
    // A copy would restore the same state a second time, at a moment of its own.
    SavedDrawState(const SavedDrawState&) = delete;
    SavedDrawState& operator=(const SavedDrawState&) = delete;
    ~SavedDrawState()
    {
        mGraphics->SetColor(mColor);
        mGraphics->SetColorizeImages(mColorize);
        mGraphics->SetDrawMode(mDrawMode);
        mGraphics->SetLinearBlend(mLinearBlend);
    }

private:
    Graphics* mGraphics;
    Color mColor;
    bool mColorize;
    int mDrawMode;
    bool mLinearBlend;
};

// The remainder of value / divisor truncated toward zero, moved into [0, divisor)
// for a negative value.
float WrapOffset(float value, float divisor)
{
    if (!(divisor > 0.0f))
        return 0.0f;
    float rest = std::fmod(value, divisor);
    // fmod keeps the sign of the value: -3 with a divisor of 10 leaves -3, which becomes 7.
    if (value < 0.0f)
        rest += divisor;
    return rest;
}

} // namespace

TImageExRenderable::TImageExRenderable()
{
    SetImage(nullptr);
}

TImageExRenderable::TImageExRenderable(Image* image)
{
    SetImage(image);
}

TImageExRenderable::TImageExRenderable(FrameSource* source)
{
    SetImage(source != nullptr ? source->GetImage() : nullptr);
    // Assigned after SetImage, which clears the frame source.
    mFrameSource = source;
}

TImageExRenderable::TImageExRenderable(std::shared_ptr<TFader> fader)
{
    SetImage(fader ? fader->GetImage() : nullptr);
    mFader = std::move(fader);
}

TImageExRenderable::TImageExRenderable(const TImageExRenderable&) = default;

TImageExRenderable::~TImageExRenderable() = default;

void TImageExRenderable::SetImage(Image* image)
{
    // Everything from here down to the elapsed time goes back to its default, even when the same
    // image is set again. The attached fader is kept, and without an image so is the source
    // rectangle.
    mfOffsetU = mfOffsetV = 0.0f;
    mfSpeedU = mfSpeedV = 0.0f;
    mImage = image;
    mFrameSource = nullptr;
    miColumns = miRows = miCellWidth = miCellHeight = miCellCount = 1;
    miCurrentCell = 0;
    miStartCell = 0;
    mbUseBaseColor = false;
    mbPlaying = false;
    mbPaused = false;
    mbReversed = false;
    mbVisible = true;
    mbFiltering = true;
    miDrawMode = 0;
    mBaseColor = mColor = mDrawColor = Color::White;
    if (mImage != nullptr)
        TakeImageGrid();
    miElapsed = 0;
}

void TImageExRenderable::TakeImageGrid()
{
    int cellWidth = mImage->GetCelWidth();
    int cellHeight = mImage->GetCelHeight();
    // More cells than pixels on an axis (a bad manifest): that axis is one cell.
    if (cellWidth < 1) {
        LogFormat("TImageExRenderable: image '%s' has more columns (%d) than pixels (%d)", mImage->mFilePath.c_str(),
                  mImage->mNumCols, mImage->GetWidth());
        // The image itself may have no width, which is why the divisions below test for 0 again.
        cellWidth = mImage->GetWidth();
    }
    if (cellHeight < 1) {
        LogFormat("TImageExRenderable: image '%s' has more rows (%d) than pixels (%d)", mImage->mFilePath.c_str(),
                  mImage->mNumRows, mImage->GetHeight());
        cellHeight = mImage->GetHeight();
    }
    miCellWidth = int16_t(cellWidth);
    miCellHeight = int16_t(cellHeight);
    // A 256 x 128 image with 64 x 64 cells gives 2 rows, 4 columns and 8 cells, and a source
    // rectangle covering one cell.
    miRows = int16_t(cellHeight > 0 ? mImage->GetHeight() / cellHeight : 1);
    miColumns = int16_t(cellWidth > 0 ? mImage->GetWidth() / cellWidth : 1);
    if (miRows < 1)
        miRows = 1;
    if (miColumns < 1)
        miColumns = 1;
    miCellCount = int16_t(miRows * miColumns);
    if (miCellCount < 1)
        miCellCount = 1;
    mSourceRect = TRect<float>(0.0f, 0.0f, float(miCellWidth), float(miCellHeight));
}

void TImageExRenderable::PlayAnim(int16_t startCell)
{
    mbPlaying = true;
    mbPaused = false;
    // Must be set before RestartAnim, which copies it to the current cell. It is a cell offset
    // added to the animation's own cell, not a start time.
    miStartCell = startCell;
    RestartAnim();
}

void TImageExRenderable::RestartAnim()
{
    miElapsed = 0;
    miCurrentCell = miStartCell;
}

void TImageExRenderable::SetSourceRect(float x, float y, float width, float height)
{
    // The rectangle is relative to the current cell's corner. Negative values become 0, but
    // nothing limits it to the cell size.
    mSourceRect = TRect<float>(std::max(x, 0.0f), std::max(y, 0.0f), std::max(width, 0.0f), std::max(height, 0.0f));
}

void TImageExRenderable::SetColor(const Color& color)
{
    mColor = color;
    // Draw uses this product only while mbUseBaseColor is set; otherwise it takes mColor alone.
    mDrawColor = mColor * mBaseColor;
}

void TImageExRenderable::SetBaseColor(const Color& color)
{
    mBaseColor = color;
    mDrawColor = mColor * mBaseColor;
}

void TImageExRenderable::SetDrawMode(int mode)
{
    // The unsigned conversion makes negative modes large, so one comparison accepts just 0 and 1;
    // other values leave the mode as it was.
    if (unsigned(mode) < 2u)
        miDrawMode = mode;
}

void TImageExRenderable::SetScrollSpeed(float u, float v)
{
    // In source pixels per second: Draw adds the speed times the step in milliseconds times 0.001.
    mfSpeedU = u;
    mfSpeedV = v;
}

void TImageExRenderable::SetScrollOffset(float u, float v)
{
    mfOffsetU = u;
    mfOffsetV = v;
}

const std::shared_ptr<TFader>& TImageExRenderable::GetFader()
{
    // A fader made here starts at alpha 0, below the 0.05 that Draw requires, so the first call on
    // an object without a fader hides it until the alpha is raised.
    if (!mFader)
        mFader = std::make_shared<TFader>(mImage);
    return mFader;
}

std::shared_ptr<TClipContent> TImageExRenderable::Clone() const
{
    // The copy shares the fader through its shared pointer, so a fade started on one object shows
    // on both. Cell, time and scroll offset are separate from then on.
    return std::make_shared<TImageExRenderable>(*this);
}

void TImageExRenderable::DrawPart(Graphics* g, const LumeMatrix3& m, const TRect<float>& part, float x, float y)
{
    g->DrawImageMatrixRect(mImage, m, part, x, y);
}

void TImageExRenderable::PrepareToDraw()
{
    // The visibility and fade conditions match those in Draw, so no bits are fetched for an image
    // that would not be drawn.
    if (!mbVisible || !mbFiltering || (mFader && mFader->GetAlpha() < 0.05f))
        return;
    // The cast gives null for a missing image as well as for one of another type.
    if (auto* const memory = dynamic_cast<MemoryImage*>(mImage); memory != nullptr && memory->mColorTable)
        memory->GetBits();
}

void TImageExRenderable::Draw(Graphics* g, const LumeTransform2D& m)
{
    if (!mbVisible || mImage == nullptr)
        return;
    if (mFader && mFader->GetAlpha() < 0.05f)
        return;

    // Has to come before the first setter; its destructor puts the state back when Draw returns.
    const SavedDrawState saved(g);
    g->SetLinearBlend(mbFiltering);
    g->SetDrawMode(miDrawMode);
    g->SetColor(mbUseBaseColor ? mDrawColor : mColor);
    g->SetColorizeImages(true);

    if (mFader && mFader->GetAlpha() < 0.95f) {
        // Replaces the colour set above, so mColor has no part in a partial fade. The base colour
        // is combined by a bitwise AND: alpha 0.5 gives 127, and an opaque base keeps its red,
        // green and blue under that alpha. From 0.95 up the fader changes nothing.
        Color faded(255, 255, 255, int(mFader->GetAlpha() * 255.0f));
        if (mbUseBaseColor)
            faded = Color(mBaseColor.ToARGB() & faded.ToARGB());
        g->SetColor(faded);
    }

    if (miElapsed < 0) {
        if (!mbNegativeElapsedLogged) {
            LogFormat("TImageExRenderable: negative animation time %d taken as 0", miElapsed);
            // Keeps the message to one rather than one per draw.
            mbNegativeElapsedLogged = true;
        }
        miElapsed = 0;
    }

    const int cellCount = miCellCount > 0 ? miCellCount : 1;
    if (mbPlaying) {
        int cell = mImage->GetAnimCel(miElapsed) + miStartCell;
        // Counts from the far end: of 8 cells, cell 2 becomes 5. The remainder is taken first
        // because the start cell can push the sum past the last cell, as 9 becomes 1 and then 6.
        if (mbReversed)
            cell = cellCount - (cell % cellCount) - 1;
        miCurrentCell = int16_t(cell);
        // Advanced after the cell is chosen, so the first draw after a restart shows time 0.
        // Pausing holds the time but still draws the cell.
        if (!mbPaused)
            miElapsed += gFrameElapsedMs;
    } else if (mFrameSource != nullptr && mFrameSource->GetCurrentFrame() > 0) {
        // Source frames count from 1, so frame 1 is the start cell; at 0 or below the current cell
        // stays.
        miCurrentCell = int16_t(miStartCell + mFrameSource->GetCurrentFrame() - 1);
    }

    // The grid may have come from saved data, and both numbers are divisors below.
    const int columns = miColumns > 0 ? miColumns : 1;
    const int rows = miRows > 0 ? miRows : 1;
    // With 4 columns and 2 rows, cell 6 is column 2, row 1. A forward cell beyond the grid wraps
    // here: 9 gives column 1, row 0.
    const int column = miCurrentCell % columns;
    const int row = (miCurrentCell / columns) % rows;

    if (mfSpeedU != 0.0f || mfSpeedV != 0.0f) {
        // Scrolling uses the update step, while the animation above uses the elapsed frame time.
        // At a speed of 50, a 10 ms step adds 0.5 pixels.
        mfOffsetU += gStepMs * mfSpeedU * 0.001f;
        mfOffsetV += gStepMs * mfSpeedV * 0.001f;
    }

    const float x0 = float(column * miCellWidth) + mSourceRect.mX;
    const float y0 = float(row * miCellHeight) + mSourceRect.mY;
    const float width = mSourceRect.mWidth;
    const float height = mSourceRect.mHeight;

    if (mfOffsetU != 0.0f || mfOffsetV != 0.0f) {
        const float b = WrapOffset(mfOffsetU, width);
        const float c = WrapOffset(mfOffsetV, height);
        struct Part {
            TRect<float> source;
            float shiftX;
            float shiftY;
        };
        // The rectangle is cut where the offset wraps it, and the pieces change places. For width
        // 64 and offset 16, the first 48 pixels move right by 16 and the last 16 fill the gap on
        // the left; the rows are split likewise.
        const Part parts[4] = {
            {TRect<float>(x0, y0, width - b, height - c), b, c},
            {TRect<float>(x0 + width - b, y0, b, height - c), 0.0f, c},
            {TRect<float>(x0, y0 + height - c, width - b, c), b, 0.0f},
            {TRect<float>(x0 + width - b, y0 + height - c, b, c), 0.0f, 0.0f},
        };
        for (const Part& part : parts) {
            if (part.source.mX < 0.0f || part.source.mY < 0.0f)
                continue;
            // The shift is between centres: in that example the 48 wide piece gets (48 - 64) / 2 +
            // 16 = 8 and the 16 wide piece (16 - 64) / 2 = -24, so they meet without a gap.
            const LumeMatrix3 placed =
                m * MakeTranslationTransform((part.source.mWidth - width) * 0.5f + part.shiftX,
                                             (part.source.mHeight - height) * 0.5f + part.shiftY);
            DrawPart(g, placed, part.source, 0.0f, 0.0f);
        }
    } else if (x0 >= 0.0f && y0 >= 0.0f) {
        // A rectangle narrower than its cell is moved by half the difference: 32 of 64 pixels
        // gives -16. The height gets no such shift.
        DrawPart(g, m, TRect<float>(x0, y0, width, height), (width - float(miCellWidth)) * 0.5f, 0.0f);
    }
}

template <class Archive>
void TImageExRenderable::serialize(Archive& ar, const unsigned int)
{
    // One sequence serves both directions, so its order is the stored format. The frame source is
    // not part of it.
    ar& boost::serialization::base_object<TRenderable>(*this);
    ar& miCurrentCell;
    ar& mbUseBaseColor;
    ar& mbPlaying;
    ar& mbVisible;
    ar& mbReversed;
    SerializeImageRef(ar, mImage);
    ar& mSourceRect;
    // The local fixes the stored width at 32 bits whatever the member's type; when saving, the
    // assignment back changes nothing. The draw mode below is handled the same way.
    std::int32_t elapsed = miElapsed;
    ar& elapsed;
    miElapsed = elapsed;
    ar& miColumns;
    ar& miRows;
    ar& miCellWidth;
    ar& miCellHeight;
    ar& miStartCell;
    ar& miCellCount;
    ar& mfOffsetU;
    ar& mfOffsetV;
    ar& mfSpeedU;
    ar& mfSpeedV;
    ar& mbPaused;
    ar& mbFiltering;
    ar& mBaseColor;
    ar& mColor;
    ar& mDrawColor;
    std::int32_t drawMode = miDrawMode;
    ar& drawMode;
    miDrawMode = drawMode;
    // Boost's shared pointer support stores a null as null and restores an exported derived fader
    // as its own type.
    ar& mFader;
}

template void TImageExRenderable::serialize(BinaryOArchive&, const unsigned int);
template void TImageExRenderable::serialize(BinaryIArchive&, const unsigned int);

} // namespace Lume
