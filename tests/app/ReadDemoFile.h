// Reads a demo file the way the player checks it, for tests of the files the
// crash report finishes.
#pragma once

#include "app/CrashDemoFile.h"
#include "common/Buffer.h"

#include <string>

namespace Lume::Testing {

struct ReadDemo {
    uint32_t magic = 0;
    int32_t version = 0;
    uint32_t seed = 0;
    std::string productVersion;
    std::string markerBlock;
    int32_t length = 0;
    Buffer stream;
};

// The fields are read in file order, each length just before the bytes it describes, and whatever
// follows the demo length becomes the stream. A file with nothing left for the stream gives false.
inline bool ReadDemoFile(const std::string& bytes, ReadDemo& demo)
{
    Buffer file;
    file.WriteBytes(bytes.data(), bytes.size());
    demo.magic = uint32_t(file.ReadInt32());
    demo.version = file.ReadInt32();
    demo.seed = uint32_t(file.ReadInt32());
    const int versionLength = file.ReadInt16();
    demo.productVersion.resize(size_t(versionLength));
    file.ReadBytes(demo.productVersion.data(), size_t(versionLength));
    // 14 covers three 32-bit fields and the 16-bit version length; the final 4 is the marker
    // block's size field. A 100-byte file with a 5-byte version leaves 77.
    int left = int(bytes.size()) - 14 - versionLength - 4;
    const int markers = file.ReadInt32();
    if (markers >= left)
        return false;
    demo.markerBlock.resize(size_t(markers));
    file.ReadBytes(demo.markerBlock.data(), size_t(markers));
    // The extra 4 is the length field read next: 10 marker bytes turn 77 into 63 stream bytes.
    left -= markers + 4;
    demo.length = file.ReadInt32();
    if (left <= 0)
        return false;
    std::string rest(size_t(left), '\0');
    file.ReadBytes(rest.data(), rest.size());
    demo.stream.WriteBytes(rest.data(), rest.size());
    return demo.magic == DemoFileMagic;
}

} // namespace Lume::Testing
