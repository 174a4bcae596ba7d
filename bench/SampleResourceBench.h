// What the resource benchmarks share: a sound store that reads nothing, so that a
// group load measures the images, and the built archives mounted from the data folder.
#pragma once

#include "platform/Folders.h"
#include "resources/PakInterface.h"
#include "resources/ResourceHost.h"

#include <string>

namespace Lume::Bench {

class AcceptingSounds : public SoundStore {
public:
    int FindFreeId() override { return mNext < 256 ? mNext : -1; }
    bool LoadSound(unsigned, const std::string&) override
    {
        ++mNext;
        return true;
    }
    void UnloadSound(unsigned) override {}
    bool SetSoundBaseVolume(unsigned, double) override { return true; }
    bool SetSoundBasePan(unsigned, int) override { return true; }
    int mNext = 0;
};

// Mounts the built archives from the data folder for the whole run.
struct Archives {
    Archives()
    {
        Platform::ChangeFolder(LUME_SAMPLE_DATA_DIR);
        mPak.AddPakFile("2dGame\\data\\Game.pak", "..\\2DGAME\\DATA\\GAME\\");
        mPak.AddPakFile("Properties.pak", "properties\\");
    }
    PakInterface mPak;
};

} // namespace Lume::Bench
