// mklab <map.txt> <level.bin>: writes a labyrinth level file from a text map.
#include "LabMap.h"

#include <cstdio>
#include <fstream>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: mklab <map.txt> <level.bin>\n");
        return 2;
    }
    try {
        // The whole level is built before the output is opened, so a bad map leaves an existing
        // level file untouched.
        const std::vector<uint8_t> bytes = Lume::LabTool::LabLevelBytes(Lume::LabTool::ReadLabMap(argv[1]));
        const std::filesystem::path out(argv[2]);
        // A bare file name has an empty parent path, which is no folder to create.
        if (out.has_parent_path())
            std::filesystem::create_directories(out.parent_path());
        std::ofstream file(out, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        // Flushing first brings out errors of buffered writes; a failed open also ends up here.
        if (!file.flush()) {
            std::fprintf(stderr, "mklab: cannot write %s\n", argv[2]);
            return 1;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "mklab: %s\n", error.what());
        return 1;
    }
    return 0;
}
