// What the labyrinth tests share: boards built from text maps, a screen and a
// particle spawner that record what the board asks of them, the log, and the
// pointer input of the board's entry points.
#pragma once

#include "LabMap.h"
#include "common/TempFolder.h"
#include "game/ParticlesSpawner.h"
#include "minigames/LabLevel.h"
#include "minigames/Labirynth.h"
#include "profiles/ProfileTestSupport.h"

#include <filesystem>
#include <string>
#include <vector>

namespace Lume::Testing {

// The sample level's map (data/Labirynth/<n>.txt) and the level file the build wrote from it.
std::filesystem::path LabMapPath(int level);
std::filesystem::path LabLevelPath(int level);
LabTool::LabMap LabSampleMap(int level);
// A maze of the board's full size whose designed way is long (32 and 34
// sub-tiles, with 3 and 4 arrows and 2 and 3 keys), for the tests that need
// room: dead ends, a long walk back, free sub-tiles off the way.
LabTool::LabMap LabLongWayMap(int level);
// Writes a map's level file into the folder and answers its path.
std::string WriteLabMapFile(const std::filesystem::path& folder, const std::string& name,
                            const LabTool::LabMap& map);

// Writes the map's level file into the folder and loads it into the board.
void LoadLabMap(cLabLevel& board, const std::string& mapText, const std::filesystem::path& folder);
// Writes bytes as a file in the folder and answers its path.
std::string WriteLabFile(const std::filesystem::path& folder, const std::string& name,
                         const std::vector<uint8_t>& bytes);

class RecordingLabScreen : public TLabirynth {
public:
    RecordingLabScreen() : TLabirynth(nullptr) {}
    bool PlaySound(const std::string& name, int pan, double volume, bool loop, float stopAfter,
                   bool fadeOnStop) override;
    void StopSound(const std::string& name, bool fade) override;
    int Count(const std::string& entry) const;

    // "loop NAME" (looping, with no time limit), "play NAME", "stop NAME".
    std::vector<std::string> mLog;
};

class RecordingSpawner : public ParticlesSpawner {
public:
    struct Spawn {
        std::string name;
        float x, y;
    };
    std::shared_ptr<Pfx::pfxParticleSystem> SpawnParticleAt(const std::string& name, float x,
                                                            float y) override;
    int Count(const std::string& name) const;

    std::vector<Spawn> mSpawns;
};

// Hovers over the sub-tile's centre (the board's origin taken into account) and clicks.
void ClickLabSubTile(cLabLevel& board, int x, int y, bool rightButton = false);
// Lays an arrow by clicks and turns it by more clicks until it points in dir;
// false when it never does.
bool LayLabArrow(cLabLevel& board, int x, int y, int dir);

} // namespace Lume::Testing
