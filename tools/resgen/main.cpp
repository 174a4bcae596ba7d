// resgen: writes the resource-id table of the game from its resource manifests.
//
//   resgen <output folder> <manifest>...
//
// The manifests are read in the order given (the game's order); see
// ResourceIdGen.h for the markers and the numbering. A refusal names the file,
// the line and the id, and the exit status is 1.

#include "ResourceIdGen.h"

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: resgen <output folder> <manifest>...\n");
        return 2;
    }
    try {
        const std::vector<std::string> manifests(argv + 2, argv + argc);
        const Lume::Tools::ResourceIdList list = Lume::Tools::ReadResourceIds(manifests);
        Lume::Tools::WriteResourceIds(list, argv[1]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "resgen: %s\n", error.what());
        return 1;
    }
    return 0;
}
