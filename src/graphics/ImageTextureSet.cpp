/*
 * Cuts an image into a grid of device textures, refills or rebuilds them when the image changes,
 * and finds the texture under a given point. CheckCreateTextures compares the image with the
 * recorded state and calls CreateTextures on a difference; that picks a format, lets
 * ChooseDimensions lay out the grid if a rebuild is needed, and uploads piece by piece. The
 * lookups read only that grid and answer 0 before one is first laid out.
 */
#include "graphics/ImageTextureSet.h"

#include "graphics/D3DInterface.h"
#include "graphics/MemoryImage.h"

#include <algorithm>

namespace Lume {

using Platform::DeviceHandle;

// ---- Texture formats --------------------------------------------------------

const char* TextureFormatName(int32_t code)
{
    switch (code) {
    case TextureFormat_A8R8G8B8:
        return "A8R8G8B8";
    case TextureFormat_A4R4G4B4:
        return "A4R4G4B4";
    case TextureFormat_R5G6B5:
        return "R5G6B5";
    case TextureFormat_Palette8:
        return "Palette8";
    default:
        return "";
    }
}

int TextureFormatBytes(int32_t code)
{
    switch (code) {
    case TextureFormat_A8R8G8B8:
        return 4;
    case TextureFormat_A4R4G4B4:
    case TextureFormat_R5G6B5:
        return 2;
    default:
        return 1;
    }
}

// Each channel keeps its top bits, without rounding: 0xFF804020 becomes 0xF842 in A4R4G4B4 and
// 0x8204 in R5G6B5, where alpha is lost. Other codes return the pixel unchanged.
uint32_t ArgbToTexel(uint32_t p, int32_t code)
{
    switch (code) {
    case TextureFormat_A4R4G4B4:
        return ((p >> 16) & 0xF000) | ((p >> 12) & 0x0F00) | ((p >> 8) & 0x00F0) | ((p >> 4) & 0x000F);
    case TextureFormat_R5G6B5:
        return ((p >> 8) & 0xF800) | ((p >> 5) & 0x07E0) | ((p >> 3) & 0x001F);
    default:
        return p;
    }
}

uint32_t TexelToArgb(uint32_t t, int32_t code)
{
    switch (code) {
    case TextureFormat_A4R4G4B4:
        // The alpha nibble comes back too (x 17), so purged images keep their transparency.
        return (((t >> 12) & 0xF) * 17u) << 24 | ((t & 0x0F00) << 12) | ((t & 0x00F0) << 8) | ((t & 0x000F) << 4);
    case TextureFormat_R5G6B5:
        // R5G6B5 stores no alpha, so the pixel comes back opaque. Dropped low bits return as
        // zeros: 0xFFFF gives 0xFFF8FCF8.
        return 0xFF000000u | (((t >> 11) & 0x1F) << 19) | (((t >> 5) & 0x3F) << 10) | ((t & 0x1F) << 3);
    default:
        return t;
    }
}

// ---- Texture sets --------------------------------------------------------------

ImageTextureSet::~ImageTextureSet()
{
    ReleaseTextures();
    if (mOwner && mImage)
        mOwner->ForgetImage(mImage);
}

// A format of None marks a set never built or whose last build failed, so both are tried again.
// The count is tested for inequality only, so it must be recorded exactly as the image held it at
// the upload.
void ImageTextureSet::CheckCreateTextures(MemoryImage* image)
{
    if (mFormat == TextureFormat_None || image->mWidth != mImageWidth || image->mHeight != mImageHeight ||
        image->mBitsChangedCount != mChangeCount || image->mTextureFlags != mTextureFlags)
        CreateTextures(image);
}

void ImageTextureSet::CreateTextures(MemoryImage* image)
{
    D3DInterface& owner = *mOwner;
    // DeleteSWBuffers first restores the pixels if only a native copy or texture holds them.
    // GetBits then widens a palette image, and CommitBits must run before the format is chosen,
    // because it brings mHasAlpha and mHasTrans up to date.
    image->DeleteSWBuffers();
    image->GetBits();
    image->CommitBits();

    int32_t format = TextureFormat_A8R8G8B8;
    if (!image->mHasAlpha && !image->mHasTrans && (owner.mSupportedFormats & TextureFormat_R5G6B5) &&
        !(image->mTextureFlags & TextureFlag_A8R8G8B8))
        format = TextureFormat_R5G6B5;
    // An opaque image already given R5G6B5 skips this test, so its A4R4G4B4 flag has no effect;
    // the flag matters only while the choice is still 32-bit.
    if (format == TextureFormat_A8R8G8B8 &&
        (((image->mTextureFlags & TextureFlag_A4R4G4B4) && (owner.mSupportedFormats & TextureFormat_A4R4G4B4)) ||
         !(owner.mSupportedFormats & TextureFormat_A8R8G8B8)))
        format = TextureFormat_A4R4G4B4;

    // A changed count alone leaves this false, and the pixels go into the textures already held.
    // The empty test covers pieces released while the recorded size, format and flags still match.
    const bool create = image->mWidth != mImageWidth || image->mHeight != mImageHeight || format != mFormat ||
                        image->mTextureFlags != mTextureFlags || mPieces.empty();
    if (create) {
        ReleaseTextures();
        mFormat = format;
        mTextureFlags = image->mTextureFlags;
        ChooseDimensions(image);
    }
    for (int row = 0; row < mRows; ++row) {
        for (int column = 0; column < mColumns; ++column) {
            TexturePiece& piece = mPieces[size_t(PieceIndex(column, row))];
            if (create) {
                piece.texture = owner.CreateTextureSurface(piece.width, piece.height, mFormat);
                if (piece.texture == 0) {
                    // None makes the next CheckCreateTextures start over. The textures made so far
                    // stay in mPieces until ReleaseTextures hands them back.
                    mFormat = TextureFormat_None;
                    return;
                }
                mTextureBytes += piece.width * piece.height * TextureFormatBytes(mFormat);
            }
            owner.CopyImageToTexture(image, piece.texture, column * mPieceWidth, row * mPieceHeight, piece.width,
                                     piece.height, mFormat);
        }
    }
    mImageWidth = image->mWidth;
    mImageHeight = image->mHeight;
    mChangeCount = image->mBitsChangedCount;
}

void ImageTextureSet::ChooseDimensions(MemoryImage* image)
{
    const D3DInterface& owner = *mOwner;
    const int imageWidth = image->mWidth;
    const int imageHeight = image->mHeight;
    int regularWidth = imageWidth;
    int regularHeight = imageHeight;
    owner.GetBestTextureDimensions(regularWidth, regularHeight, false, mTextureFlags);

    // The last column is sized for what remains: 300 pixels at a regular width of 256 leave 44, in
    // a grid of (300 + 255) / 256 = 2 columns. A remainder of 0 means a full piece.
    int rightWidth = imageWidth % regularWidth;
    int rightHeight = regularHeight;
    if (rightWidth > 0)
        owner.GetBestTextureDimensions(rightWidth, rightHeight, true, mTextureFlags);
    else
        rightWidth = regularWidth;

    int bottomWidth = regularWidth;
    int bottomHeight = imageHeight % regularHeight;
    if (bottomHeight > 0)
        owner.GetBestTextureDimensions(bottomWidth, bottomHeight, true, mTextureFlags);
    else
        bottomHeight = regularHeight;

    int cornerWidth = rightWidth;
    int cornerHeight = bottomHeight;
    owner.GetBestTextureDimensions(cornerWidth, cornerHeight, true, mTextureFlags);

    mPieceWidth = regularWidth;
    mPieceHeight = regularHeight;
    mColumns = (imageWidth + regularWidth - 1) / regularWidth;
    mRows = (imageHeight + regularHeight - 1) / regularHeight;
    mPieces.assign(size_t(mColumns) * size_t(mRows), TexturePiece{0, regularWidth, regularHeight});
    // Order matters here: the last row overwrites the corner set with the last column, and the
    // corner's own size then replaces both.
    for (int row = 0; row < mRows; ++row)
        mPieces[size_t(PieceIndex(mColumns - 1, row))] = TexturePiece{0, rightWidth, rightHeight};
    for (int column = 0; column < mColumns; ++column)
        mPieces[size_t(PieceIndex(column, mRows - 1))] = TexturePiece{0, bottomWidth, bottomHeight};
    if (!mPieces.empty())
        mPieces.back() = TexturePiece{0, cornerWidth, cornerHeight};
    mCoverageU = float(imageWidth) / float(regularWidth);
    mCoverageV = float(imageHeight) / float(regularHeight);
}

void ImageTextureSet::ReleaseTextures()
{
    if (mOwner)
        for (const TexturePiece& piece : mPieces)
            mOwner->ReleaseTexture(piece.texture);
    mPieces.clear();
    mTextureBytes = 0;
}

DeviceHandle ImageTextureSet::GetPiece(int index) const
{
    if (index < 0 || size_t(index) >= mPieces.size())
        return 0;
    return mPieces[size_t(index)].texture;
}

// With 64-pixel pieces, x = 70 and w = 100 pick column 1 at local x 6; the right edge is cut to
// 64, so w becomes 58 and the coordinates run from 0.09375 to 1. Outside the grid the result is 0,
// with w, h and coords left as they were.
DeviceHandle ImageTextureSet::GetPieceAt(int x, int y, int& w, int& h, PieceCoords& coords) const
{
    const int column = x / mPieceWidth;
    const int row = y / mPieceHeight;
    if (column < 0 || row < 0 || column >= mColumns || row >= mRows)
        return 0;
    const TexturePiece& piece = mPieces[size_t(PieceIndex(column, row))];
    const int localX = x % mPieceWidth;
    const int localY = y % mPieceHeight;
    const int right = std::min(localX + w, piece.width);
    const int bottom = std::min(localY + h, piece.height);
    w = right - localX;
    h = bottom - localY;
    coords.left = float(localX) / float(piece.width);
    coords.top = float(localY) / float(piece.height);
    coords.right = float(right) / float(piece.width);
    coords.bottom = float(bottom) / float(piece.height);
    return piece.texture;
}

DeviceHandle ImageTextureSet::GetPieceAtF(float x, float y, float& w, float& h, PieceCoords& coords) const
{
    const int column = int(x / float(mPieceWidth));
    const int row = int(y / float(mPieceHeight));
    if (column < 0 || row < 0 || column >= mColumns || row >= mRows)
        return 0;
    const TexturePiece& piece = mPieces[size_t(PieceIndex(column, row))];
    // The piece's origin is subtracted because % does not work on floats: x = 70.5 with 64-pixel
    // pieces leaves 6.5.
    const float localX = x - float(column * mPieceWidth);
    const float localY = y - float(row * mPieceHeight);
    const float right = std::min(localX + w, float(piece.width));
    const float bottom = std::min(localY + h, float(piece.height));
    w = right - localX;
    h = bottom - localY;
    coords.left = localX / float(piece.width);
    coords.top = localY / float(piece.height);
    coords.right = right / float(piece.width);
    coords.bottom = bottom / float(piece.height);
    return piece.texture;
}

} // namespace Lume
