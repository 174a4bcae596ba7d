// One image reader on a file; the build names the reader (LUME_FUZZ_IMAGE_READER)
// and the file's extension (LUME_FUZZ_IMAGE_EXTENSION) for each image target.
#include "FuzzSupport.h"
#include "resources/ImageLib.h"

#include <memory>
#include <string>
#include <vector>

using namespace Lume;

#ifdef LUME_FUZZ_IMAGE_MALLOC_LIMIT_MB
// This reader refuses a header larger than the rest of its file could fill
// before it allocates anything, so it runs with the whole allocator and a cap
// on any one allocation (the build's LUME_FUZZ_IMAGE_MALLOC_LIMIT_MB) above the
// largest image an input of up to 4096 bytes can make: a reader that
// allocates what a header claims again is reported as out of memory. The
// options go first, so that options given on the command line win.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static std::string limit = "-malloc_limit_mb=" + std::to_string(LUME_FUZZ_IMAGE_MALLOC_LIMIT_MB);
    static std::string length = "-max_len=4096";
    static std::vector<char*> arguments;
    arguments.assign(*argv, *argv + *argc);
    arguments.insert(arguments.begin() + (arguments.empty() ? 0 : 1), {limit.data(), length.data()});
    *argc = int(arguments.size());
    arguments.push_back(nullptr);
    *argv = arguments.data();
    return 0;
}
#else
// An image file of a few bytes may state any size up to 16384 x 16384, and
// this reader then allocates that image (1 GiB) and keeps what pixels the file
// has. That would make every such input cost a second or more. Allocations
// above 64 MiB fail here instead, which the reader answers as it answers
// memory that cannot be had: with no image.
extern "C" const char* __asan_default_options()
{
    return "allocator_may_return_null=1:max_allocation_size_mb=64";
}
#endif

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
