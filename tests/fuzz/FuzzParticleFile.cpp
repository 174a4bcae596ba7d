// The particle-effect reader. Each input is read both as a whole file and as
// byte edits (two offset bytes, one value) to a valid effect with a mask, a
// path and sounds, so the fuzzer reaches every field from its first run. The
// same bytes then go, as a file, through the particle system's tagged-record
// reader.
#include "FuzzSupport.h"
#include "resources/PakFile.h"
#include "scene/ParticleInfo.h"
#include "scene/ParticleSystem.h"

#include <span>
#include <vector>

using namespace Pfx;

namespace {

std::vector<uint8_t> ValidEffect()
{
    TPfxParticleSystemInfo info;
    info.msTexture = "dot.png";
    info.mfEmissionRate = 40;
    info.miColorCount = 3;
    info.mMask = {{0, 0}, {10, 0}, {0, 10}};
    info.mPath = {{1, 2}, {3, 4}};
    info.msStartSound = "SOUND_A";
    info.msEndSound = "SOUND_B";
    return SaveParticleInfoToBytes(info);
}

void Load(std::span<const uint8_t> bytes)
{
    TPfxParticleSystemInfo info;
    LoadParticleInfoFromBytes(info, bytes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::vector<uint8_t> valid = [] {
        Lume::Fuzz::SilenceLogs();
        return ValidEffect();
    }();
    Load({data, size});
    std::vector<uint8_t> edited = valid;
    for (size_t i = 0; i + 3 <= size; i += 3)
        edited[(size_t(data[i]) | size_t(data[i + 1]) << 8) % edited.size()] = data[i + 2];
    Load(edited);

    const std::string path = Lume::Fuzz::WriteInput(data, size, "chunks.bin");
    if (Lume::PakFile* file = Lume::pak_fopen(path, "rb")) {
        pfxParticleSystem system(true);
        system.ReadChunks(file);
        Lume::pak_fclose(file);
    }
    return 0;
}
