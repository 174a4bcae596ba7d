/*
 * Draws whole images or single cells through Graphics, and copies and serializes the objects that
 * do so. The tinted kind changes the colour state of Graphics around the base class's draw, while
 * the cell kind adds the global frame time to its own counter and asks the image which cell that
 * time selects. One serialize per class serves both saving and loading, so the order of its fields
 * is the stored layout.
 */
#include "scene/ImageRenderables.h"

#include "app/AppGlobals.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "registry/BinaryArchive.h"
#include "scene/SavedReferences.h"
#include "scene/ValueSerialization.h"

// Boost registers each class for the archives known at this point, so the archive header must be
// included above.
BOOST_CLASS_EXPORT_IMPLEMENT(Lume::TImageRenderable)
BOOST_CLASS_EXPORT_IMPLEMENT(Lume::TColorizedImageRenderable)
BOOST_CLASS_EXPORT_IMPLEMENT(Lume::TImageCellRenderable)

namespace Lume {

TImageRenderable::TImageRenderable(Image* image, bool useFullTransform)
    : mImage(image), mbUseFullTransform(useFullTransform)
{
}

std::shared_ptr<TClipContent> TImageRenderable::Clone() const
{
    auto copy = std::make_shared<TImageRenderable>(mImage, mbUseFullTransform);
    // The constructor takes no visibility; without this line a hidden original would give a
    // visible copy.
    copy->mbVisible = mbVisible;
    return copy;
}

void TImageRenderable::Draw(Graphics* g, const LumeTransform2D& m)
{
    if (!mbVisible)
        return;
    if (mbUseFullTransform) {
        g->DrawImageMatrix(mImage, m, 0.0f, 0.0f);
    } else {
        const LumeVector2 translation = m.GetTranslation();
        g->DrawImageMatrix(mImage, MakeTranslationTransform(translation.x, translation.y), 0.0f, 0.0f);
    }
}

template <class Archive>
void TImageRenderable::serialize(Archive& ar, const unsigned int)
{
    ar& boost::serialization::base_object<TRenderable>(*this);
    SerializeImageRef(ar, mImage);
    ar& mbUseFullTransform;
    ar& mbVisible;
}

void TColorizedImageRenderable::Draw(Graphics* g, const LumeTransform2D& m)
{
    const Color color = g->GetColor();
    const bool colorize = g->GetColorizeImages();
    // Later drawing uses the same Graphics, so both settings are put back afterwards, even when
    // the base class draws nothing.
    g->SetColor(mColor);
    g->SetColorizeImages(true);
    TImageRenderable::Draw(g, m);
    g->SetColor(color);
    g->SetColorizeImages(colorize);
}

template <class Archive>
void TColorizedImageRenderable::serialize(Archive& ar, const unsigned int)
{
    ar& boost::serialization::base_object<TImageRenderable>(*this);
}

// ---------------------------------------------------------------------------

TImageCellRenderable::TImageCellRenderable(Image* image, bool horizontalCells, bool reverse)
    : mImage(image), mbHorizontalCells(horizontalCells), mbReverse(reverse)
{
}

std::shared_ptr<TClipContent> TImageCellRenderable::Clone() const
{
    // The copy constructor carries miElapsed over, so the copy continues from the same point of
    // the animation.
    return std::make_shared<TImageCellRenderable>(*this);
}

void TImageCellRenderable::Draw(Graphics* g, const LumeTransform2D& m)
{
    if (mImage == nullptr)
        return;
    // Time advances per call, so two draws in one frame count it twice.
    miElapsed += gFrameElapsedMs;
    const int cell = mImage->GetAnimCel(miElapsed);
    const float cellWidth = float(mImage->GetCelWidth());
    const float cellHeight = float(mImage->GetCelHeight());
    TRect<float> source;
    // With 64-high cells in a 256-high image, cell 2 starts at y = 128, or at 256 - 3 * 64 = 64
    // when reversed.
    if (mbHorizontalCells)
        source = TRect<float>(float(cell) * cellWidth, 0.0f, cellWidth, cellHeight);
    else if (mbReverse)
        source = TRect<float>(0.0f, float(mImage->GetHeight()) - float(cell + 1) * cellHeight, cellWidth, cellHeight);
    else
        source = TRect<float>(0.0f, float(cell) * cellHeight, cellWidth, cellHeight);
    g->DrawImageMatrixRect(mImage, m, source, 0.0f, 0.0f);
}

template <class Archive>
void TImageCellRenderable::serialize(Archive& ar, const unsigned int)
{
    ar& boost::serialization::base_object<TRenderable>(*this);
    SerializeImageRef(ar, mImage);
    // Goes through a fixed-width integer so the stored size stays 32 bits; when saving, the write
    // back changes nothing.
    std::int32_t elapsed = miElapsed;
    ar& elapsed;
    miElapsed = elapsed;
    ar& mbHorizontalCells;
    ar& mbReverse;
}

template void TImageRenderable::serialize(BinaryOArchive&, const unsigned int);
template void TImageRenderable::serialize(BinaryIArchive&, const unsigned int);
template void TColorizedImageRenderable::serialize(BinaryOArchive&, const unsigned int);
template void TColorizedImageRenderable::serialize(BinaryIArchive&, const unsigned int);
template void TImageCellRenderable::serialize(BinaryOArchive&, const unsigned int);
template void TImageCellRenderable::serialize(BinaryIArchive&, const unsigned int);

} // namespace Lume
