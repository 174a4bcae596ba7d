// One sound file decoder on the input's bytes through the memory reader. A
// refused file throws SoundFileError, which is the decoder's answer.
#include "FuzzSupport.h"
#include "sound/ByteReader.h"
#include "sound/SoundFiles.h"

using namespace Lume;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (Fuzz::SilenceLogs(), true);
    (void)quiet;
    MemoryByteReader reader(data, size, "fuzz" LUME_FUZZ_SOUND_EXTENSION);
    try {
        const std::shared_ptr<SampleData> sample = LUME_FUZZ_SOUND_DECODER(reader);
        if (!sample)
            __builtin_trap();
    } catch (const SoundFileError&) {
    }
    return 0;
}
