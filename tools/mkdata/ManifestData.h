// The files behind the sample resource manifests: every image, alpha file and
// sound that a manifest names is drawn or generated, so that each group loads.
#pragma once

#include <string>
#include <vector>

namespace Lume::Tools {

struct ManifestDataOptions {
    // Where the files go; a record path must start with `archivePrefix`
    // ("..\2dGame\data\Game\", compared ignoring case and slash direction), which
    // is replaced by this folder.
    std::string outputFolder;
    std::string archivePrefix;
    // Lines "<id> <width>x<height> [#RRGGBB] [shape]": the cel size (and colour) of an
    // image; others get 64x64 or, for small items, 48x48 cels. A shape (softdisc,
    // panel, arrow, mouse-left, mouse-right, mouse-none, cursor-arrow, cursor-hand,
    // cursor-grab, cursor-magnify, numbered) draws a one-cel image as that;
    // marker-1 .. marker-4 draw every cel as a stone whose marker turns to position k;
    // plate-open draws the cels of a plate splitting and sliding open.
    std::string sizeList;
    std::vector<std::string> manifests;
};

// Writes the files; throws std::runtime_error naming the manifest or list line
// at fault. Answers the paths written, below the output folder.
std::vector<std::string> WriteManifestData(const ManifestDataOptions& options);

} // namespace Lume::Tools
