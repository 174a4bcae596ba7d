/*
 * Turns text maps into level files and loads them into boards, and drives those boards by
 * simulated pointer input. A map is parsed, converted to level bytes, written to a folder and read
 * back through the board's own file loader. The recording screen and spawner only append to their
 * logs, which tests then count.
 */
#include "LabTestSupport.h"

#include "common/Format.h"
#include "common/Log.h"
#include "minigames/LabPlayer.h"

#include <algorithm>
#include <fstream>

#include <gtest/gtest.h>

namespace Lume::Testing {

std::filesystem::path LabMapPath(int level)
{
    return std::filesystem::path(LUME_LAB_MAP_DIR) / (std::to_string(level) + ".txt");
}

std::filesystem::path LabLevelPath(int level)
{
    return std::filesystem::path(LUME_LAB_LEVEL_DIR) / (std::to_string(level) + ".bin");
}

LabTool::LabMap LabSampleMap(int level)
{
    return LabTool::ReadLabMap(LabMapPath(level));
}

LabTool::LabMap LabLongWayMap(int level)
{
    return LabTool::ReadLabMap(std::filesystem::path(LUME_LAB_FIXTURE_DIR) /
                               ("long-way-" + std::to_string(level) + ".txt"));
}

std::string WriteLabMapFile(const std::filesystem::path& folder, const std::string& name,
                            const LabTool::LabMap& map)
{
    return WriteLabFile(folder, name, LabTool::LabLevelBytes(map));
}

std::string WriteLabFile(const std::filesystem::path& folder, const std::string& name,
                         const std::vector<uint8_t>& bytes)
{
    const std::filesystem::path path = folder / name;
    // The temporary stream is destroyed when this statement ends, which flushes and closes the
    // file before its path is handed out.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path.string();
}

void LoadLabMap(cLabLevel& board, const std::string& mapText, const std::filesystem::path& folder)
{
    const LabTool::LabMap map = LabTool::ParseLabMap(mapText, "test map");
    // Kept across calls, so successive maps become map1.bin, map2.bin and so on, even in one
    // folder.
    static int sCount = 0;
    const std::string path =
        WriteLabFile(folder, "map" + std::to_string(++sCount) + ".bin", LabTool::LabLevelBytes(map));
    // A failed assertion returns from this helper only; the calling test runs on.
    ASSERT_TRUE(board.LoadFromFile(path));
}

bool RecordingLabScreen::PlaySound(const std::string& name, int pan, double volume, bool loop,
                                   float stopAfter, bool fadeOnStop)
{
    // A loop with stopAfter -1 logs "loop NAME"; with 0 or 2 it logs "play NAME".
    mLog.push_back((loop && stopAfter < 0.0f ? "loop " : "play ") + name);
    return true;
}

void RecordingLabScreen::StopSound(const std::string& name, bool fade)
{
    mLog.push_back("stop " + name);
}

int RecordingLabScreen::Count(const std::string& entry) const
{
    // Matches the whole entry, prefix included.
    return int(std::count(mLog.begin(), mLog.end(), entry));
}

std::shared_ptr<Pfx::pfxParticleSystem> RecordingSpawner::SpawnParticleAt(const std::string& name, float x,
                                                                          float y)
{
    mSpawns.push_back({name, x, y});
    return nullptr;
}

int RecordingSpawner::Count(const std::string& name) const
{
    return int(std::count_if(mSpawns.begin(), mSpawns.end(),
                             [&](const Spawn& spawn) { return spawn.name == name; }));
}

void ClickLabSubTile(cLabLevel& board, int x, int y, bool rightButton)
{
    // The click carries no position, so the hover must come first. Sub-tile 3 is aimed at 140 past
    // the origin.
    board.UpdateHover(board.mfOriginX + float(40 * x + 20), board.mfOriginY + float(40 * y + 20));
    board.OnClick(rightButton);
}

bool LayLabArrow(cLabLevel& board, int x, int y, int dir)
{
    // Checking precedes clicking, so an arrow already pointing in dir is left alone, and the fifth
    // check sees the result of four clicks.
    for (int click = 0; click < 5; ++click) {
        const std::shared_ptr<cLabArrow>& arrow = board.ArrowAt(x, y);
        if (arrow && arrow->miDir == dir)
            return true;
        ClickLabSubTile(board, x, y);
    }
    return false;
}

} // namespace Lume::Testing
