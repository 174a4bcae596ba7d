// The simple renderables that put a picture under a node's transform: a whole
// image, a tinted one and an animation strip that advances while drawing, by
// the game time between drawn frames.
#pragma once

#include "graphics/Color.h"
#include "scene/ClipContent.h"

#include <boost/serialization/export.hpp>

#include <memory>

namespace Lume {

class Image;

class TImageRenderable : public TRenderable {
public:
    TImageRenderable() = default;
    TImageRenderable(Image* image, bool useFullTransform);

    virtual void SetVisible(bool visible) { mbVisible = visible; }
    bool IsVisible() const { return mbVisible; }
    Image* GetImage() const { return mImage; }
    bool GetUseFullTransform() const { return mbUseFullTransform; }

    // A plain image renderable with the same image and flags (also for the tinted kind).
    std::shared_ptr<TClipContent> Clone() const override;
    // Without the full transform only the translation of m is used.
    void Draw(Graphics* g, const LumeTransform2D& m) override;

    Image* mImage = nullptr;
    bool mbUseFullTransform = false;
    bool mbVisible = true;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// Made only when a saved state is loaded; the tint is not saved, so a loaded
// one tints with opaque black.
class TColorizedImageRenderable : public TImageRenderable {
public:
    TColorizedImageRenderable() = default;

    void Draw(Graphics* g, const LumeTransform2D& m) override;

    Color mColor{0, 0, 0, 255};

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// Plays the image's own animation: cells side by side in one row, or stacked in
// one column (counted from the bottom when reversed).
class TImageCellRenderable : public TRenderable {
public:
    TImageCellRenderable() = default;
    TImageCellRenderable(Image* image, bool horizontalCells, bool reverse);

    std::shared_ptr<TClipContent> Clone() const override;
    void Draw(Graphics* g, const LumeTransform2D& m) override;

    Image* mImage = nullptr;
    int miElapsed = 0;
    bool mbHorizontalCells = true;
    bool mbReverse = false;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

} // namespace Lume

BOOST_CLASS_EXPORT_KEY2(Lume::TImageRenderable, "Lume::TImageRenderable")
BOOST_CLASS_EXPORT_KEY2(Lume::TColorizedImageRenderable, "Lume::TColorizedImageRenderable")
BOOST_CLASS_EXPORT_KEY2(Lume::TImageCellRenderable, "Lume::TImageCellRenderable")
