// Images for renderable tests: a destination that draws nothing and keeps every
// matrix blit with its arguments, and a source sheet of cells.
#pragma once

#include "graphics/Image.h"
#include "graphics/ImageAnimInfo.h"
#include "graphics/Matrix.h"

#include <memory>
#include <vector>

namespace SceneTest {

class MatrixDestination : public Lume::Image {
public:
    struct Blit {
        Lume::Image* image;
        float x;
        float y;
        Lume::LumeMatrix3 matrix;
        Lume::TRect<float> source;
        Lume::Color color;
        int drawMode;
        bool blend;
    };

    MatrixDestination()
    {
        mWidth = 1024;
        mHeight = 768;
    }
    void BltMatrix(Lume::Image* image, float x, float y, const Lume::LumeMatrix3& matrix, const Lume::TRect<float>&,
                   const Lume::Color& color, int drawMode, const Lume::TRect<float>& srcRect, bool blend) override
    {
        mBlits.push_back({image, x, y, matrix, srcRect, color, drawMode, blend});
    }

    std::vector<Blit> mBlits;
};

// An image of a cell grid, optionally with a looping animation of one cell per 10 ms.
class SheetImage : public Lume::Image {
public:
    SheetImage(int width, int height, int columns, int rows, int animatedCells = 0)
    {
        mWidth = width;
        mHeight = height;
        mNumCols = columns;
        mNumRows = rows;
        mFilePath = "SHEET";
        if (animatedCells > 0) {
            mAnimInfo = std::make_unique<Lume::ImageAnimInfo>();
            mAnimInfo->mAnimType = Lume::ImageAnimInfo::AnimType_Loop;
            mAnimInfo->mFrameDelay = 10;
            mAnimInfo->Compute(animatedCells, 0, 0, 0);
        }
    }
};

inline bool SameRect(const Lume::TRect<float>& a, const Lume::TRect<float>& b)
{
    return a.mX == b.mX && a.mY == b.mY && a.mWidth == b.mWidth && a.mHeight == b.mHeight;
}

} // namespace SceneTest
