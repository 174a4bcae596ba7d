// pak: builds, lists and unpacks game-data archives.
#include "pak/PakTool.h"

#include <iostream>
#include <string>

namespace {

int Usage()
{
    std::cerr << "usage: pak create ARCHIVE FOLDER\n"
                 "       pak list ARCHIVE\n"
                 "       pak extract ARCHIVE FOLDER\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    // Both the program name and the command count in argc, so each command matches at one exact
    // count: "pak list A extra" has argc 4 and ends in the usage text.
    if (argc < 3)
        return Usage();
    const std::string command = argv[1];
    std::string error;
    if (command == "create" && argc == 4)
        error = Lume::PakTool::CreateArchive(argv[2], argv[3]);
    else if (command == "list" && argc == 3)
        error = Lume::PakTool::ListArchive(argv[2], std::cout);
    else if (command == "extract" && argc == 4)
        error = Lume::PakTool::ExtractArchive(argv[2], argv[3]);
    else
        return Usage();
    // Failure shows only as a non-empty message; exit status 1 means a command failed, 2 wrong
    // usage.
    if (!error.empty()) {
        std::cerr << "pak: " << error << '\n';
        return 1;
    }
    return 0;
}
