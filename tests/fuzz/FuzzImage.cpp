// One image reader on a file; the build names the reader (LUME_FUZZ_IMAGE_READER)
// and the file's extension (LUME_FUZZ_IMAGE_EXTENSION) for each image target.
#include "FuzzSupport.h"
#include "resources/ImageLib.h"

#include <memory>

using namespace Lume;

// An image file of a few bytes may state any size up to 16384 x 16384, and the
// readers then allocate that image (1 GiB) and keep what pixels the file has.
// That is their intended behaviour, but it would make every such input cost a
// second or more. Allocations above 64 MiB fail here instead, which the readers
// answer as they answer memory that cannot be had: with no image.
extern "C" const char* __asan_default_options()
{
    return "allocator_may_return_null=1:max_allocation_size_mb=64";
}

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
