#include "common/StringUtils.h"
#include "pak/PakTool.h"
#include "platform/FileContent.h"
#include "platform/Folders.h"
#include "resources/PakInterface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace Lume {
namespace {

const fs::path kRuntimeDir = LUME_SAMPLE_DATA_DIR;
const fs::path kStageDir = LUME_DATA_STAGE_DIR;
const fs::path kSourceDir = LUME_DATA_SOURCE_DIR;

// Entry names of an archive as the tool lists them.
std::set<std::string> Listed(const fs::path& archive)
{
    std::ostringstream listing;
    EXPECT_EQ(PakTool::ListArchive(archive.string(), listing), "");
    std::set<std::string> names;
    std::istringstream lines(listing.str());
    for (std::string line; std::getline(lines, line);)
        names.insert(line.substr(0, line.find('\t')));
    return names;
}

// Every file below a folder, named as an archive entry.
std::set<std::string> FilesBelow(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& item : fs::recursive_directory_iterator(folder)) {
        if (!item.is_regular_file())
            continue;
        std::string name = fs::relative(item.path(), folder).string();
        std::replace(name.begin(), name.end(), '/', '\\');
        names.insert(name);
    }
    return names;
}

// The files an archive is made of: those in its source folder, with the list of
// generated placeholders standing for the images it names.
std::set<std::string> SourceFiles(const fs::path& folder)
{
    std::set<std::string> names = FilesBelow(folder);
    if (names.erase("placeholders.txt") == 0)
        return names;
    std::ifstream list(folder / "placeholders.txt");
    for (std::string line; std::getline(list, line);) {
        std::istringstream fields(line);
        std::string path;
        if (fields >> path && path[0] != '#') {
            std::replace(path.begin(), path.end(), '/', '\\');
            names.insert(path);
        }
    }
    return names;
}

// The Game archive also holds what the build draws for it: the sample bitmap font
// and the files the sample resource manifests name, which mkdata lists as it draws
// them. The list of manifest sizes is only read by mkdata.
std::set<std::string> GameFiles()
{
    std::set<std::string> names = SourceFiles(kSourceDir / "Game");
    EXPECT_EQ(names.erase("manifest-sizes.txt"), 1u);
    names.insert({"Fonts\\Sample.txt", "Fonts\\Sample.png"});
    names.insert({"music\\theme_a.ogg", "music\\theme_b.ogg"});
    std::ifstream list(LUME_DATA_MANIFEST_LIST);
    EXPECT_TRUE(list) << LUME_DATA_MANIFEST_LIST;
    for (std::string line; std::getline(list, line);) {
        if (line.empty())
            continue;
        std::replace(line.begin(), line.end(), '/', '\\');
        names.insert(line);
    }
    return names;
}

// The Properties archive also holds the labyrinth's level files, which mklab
// writes from the maps in data/Labirynth.
std::set<std::string> PropertiesFiles()
{
    std::set<std::string> names = SourceFiles(kSourceDir / "Properties");
    names.insert({"MinigameInstances\\Labirynth\\1.bin", "MinigameInstances\\Labirynth\\2.bin"});
    return names;
}

TEST(SampleArchives, ListEverySourceFile)
{
    const std::set<std::string> properties = Listed(kRuntimeDir / "Properties.pak");
    EXPECT_EQ(properties, PropertiesFiles());
    EXPECT_EQ(properties, FilesBelow(kStageDir / "Properties"));
    EXPECT_TRUE(properties.count("default.xml"));

    const std::set<std::string> game = Listed(kRuntimeDir / "2dGame/data/Game.pak");
    EXPECT_EQ(game, GameFiles());
    EXPECT_EQ(game, FilesBelow(kStageDir / "Game"));
    EXPECT_TRUE(game.count("Common\\Placeholders\\Checker.png"));
}

TEST(SampleArchives, MountedArchivesServeTheSources)
{
    const std::string previous = Platform::CurrentFolder();
    ASSERT_TRUE(Platform::ChangeFolder(kRuntimeDir.string()));
    {
        PakInterface pak;
        ASSERT_TRUE(pak.AddPakFile("2dGame\\data\\Game.pak", "..\\2DGAME\\DATA\\GAME\\"));
        ASSERT_TRUE(pak.AddPakFile("Properties.pak", "properties\\"));
        const struct {
            const char* name;
            fs::path source;
        } cases[] = {
            {"properties\\default.xml", kSourceDir / "Properties/default.xml"},
            {"../2dGame/data/Game/Common/Placeholders/Checker.png",
             kStageDir / "Game/Common/Placeholders/Checker.png"},
        };
        for (const auto& c : cases) {
            PakFile* file = pak_fopen(c.name, "rb");
            ASSERT_NE(file, nullptr) << c.name;
            EXPECT_NE(file->entry, nullptr) << c.name << " must come from the archive, not the loose copy";
            std::string bytes(1 << 16, '\0');
            bytes.resize(pak_fread(bytes.data(), 1, bytes.size(), file));
            pak_fclose(file);
            EXPECT_EQ(bytes, Testing::FileContent(c.source)) << c.name;
        }
    }
    Platform::ChangeFolder(previous);
}

} // namespace
} // namespace Lume
