// The 3-D textures of one memory image: the image cut into pieces of sizes the
// device accepts, each a texture in one format, uploaded again when the image's
// change count moves and rebuilt when its size, format or texture flags change.
#pragma once

#include "platform/RenderDevice.h"

#include <cstdint>
#include <vector>

namespace Lume {

class D3DInterface;
class MemoryImage;

// Texture format codes as the texture sets store them.
enum TextureFormatCode : int32_t {
    TextureFormat_None = 0,
    TextureFormat_A8R8G8B8 = 1,
    TextureFormat_A4R4G4B4 = 2,
    TextureFormat_R5G6B5 = 4,
    TextureFormat_Palette8 = 8,
};

// "A8R8G8B8", "A4R4G4B4", "R5G6B5", "Palette8"; "" for any other code.
const char* TextureFormatName(int32_t code);
int TextureFormatBytes(int32_t code);

// 0xAARRGGBB into a texel of the format and back; A4R4G4B4 reads its alpha back too.
uint32_t ArgbToTexel(uint32_t argb, int32_t code);
uint32_t TexelToArgb(uint32_t texel, int32_t code);

struct TexturePiece {
    Platform::DeviceHandle texture = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// What GetPieceAt answers besides the texture.
struct PieceCoords {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
};

class ImageTextureSet {
public:
    // The image is the one whose textures these are; the owner forgets it when the set goes.
    explicit ImageTextureSet(D3DInterface* owner = nullptr, MemoryImage* image = nullptr)
        : mOwner(owner), mImage(image)
    {
    }
    ImageTextureSet(const ImageTextureSet&) = delete;
    ImageTextureSet& operator=(const ImageTextureSet&) = delete;
    ~ImageTextureSet();

    void CheckCreateTextures(MemoryImage* image);
    void CreateTextures(MemoryImage* image);
    void ChooseDimensions(MemoryImage* image);
    void ReleaseTextures();
    Platform::DeviceHandle GetPiece(int index) const;
    // The piece under (x, y); w and h are cut to it.
    Platform::DeviceHandle GetPieceAt(int x, int y, int& w, int& h, PieceCoords& coords) const;
    Platform::DeviceHandle GetPieceAtF(float x, float y, float& w, float& h, PieceCoords& coords) const;

    D3DInterface* mOwner;
    MemoryImage* mImage;
    std::vector<TexturePiece> mPieces;
    int32_t mImageWidth = 0;
    int32_t mImageHeight = 0;
    int32_t mColumns = 0;
    int32_t mRows = 0;
    int32_t mPieceWidth = 64;
    int32_t mPieceHeight = 64;
    int32_t mChangeCount = 0;
    int32_t mTextureBytes = 0;
    float mCoverageU = 0.0f;
    float mCoverageV = 0.0f;
    int32_t mFormat = TextureFormat_None;
    uint32_t mTextureFlags = 0;

private:
    int PieceIndex(int column, int row) const { return row * mColumns + column; }
};

} // namespace Lume
