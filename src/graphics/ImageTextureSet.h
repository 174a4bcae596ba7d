// The 3-D textures of one memory image. Only the hardware drawing path makes
// them; until it exists no image ever holds one.
#pragma once

namespace Lume {

class ImageTextureSet {
public:
    ImageTextureSet() = default;
    ImageTextureSet(const ImageTextureSet&) = delete;
    ImageTextureSet& operator=(const ImageTextureSet&) = delete;
    ~ImageTextureSet() = default;
};

} // namespace Lume
