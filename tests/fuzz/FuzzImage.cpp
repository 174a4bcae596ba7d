// One image reader on a file; the build names the reader (LUME_FUZZ_IMAGE_READER)
// and the file's extension (LUME_FUZZ_IMAGE_EXTENSION) for each image target.
#include "FuzzSupport.h"
#include "resources/ImageLib.h"

#include <memory>

using namespace Lume;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = (Fuzz::SilenceLogs(), ImageLib::LoadJ2KCodec() != nullptr);
    (void)ready;
    const std::string path = Fuzz::WriteInput(data, size, "input" LUME_FUZZ_IMAGE_EXTENSION);
    const std::unique_ptr<ImageLib::Image> image(ImageLib::LUME_FUZZ_IMAGE_READER(path));
    if (image) {
        // A read image is whole: every pixel of its stated size can be touched.
        const size_t count = size_t(image->mWidth) * size_t(image->mHeight);
        if (image->mWidth <= 0 || image->mHeight <= 0 || image->mBits == nullptr)
            __builtin_trap();
        volatile uint32_t last = image->mBits[count - 1];
        (void)last;
    }
    return 0;
}
