// Replaces a player file in one step: the new bytes go to a temporary file in the
// same folder, are flushed to disk and renamed over the old file, so a crash, a
// kill or a full disk leaves either the old file or the new one, never a mix.
#pragma once

#include <string>
#include <string_view>

namespace Lume::Platform {

struct AtomicWriteResult {
    // errno of the step that failed; 0 when the new file is in place.
    int error = 0;
    // Names the file, the failed step and the system's reason; empty on success.
    std::string message;

    explicit operator bool() const { return error == 0; }
};

// Writes `bytes` as the whole content of the host path `path`. The file gets
// `mode` (never writable by others). On failure the temporary file is removed
// and whatever was at `path` before is left as it was.
AtomicWriteResult WriteFileAtomically(const std::string& path, std::string_view bytes, unsigned mode = 0600);

// The same, but the new file and its folder entry are not flushed to disk
// first: for pictures and generated data, which a crash may lose so long as no
// reader ever finds half of one (a flush costs several milliseconds a file).
AtomicWriteResult WriteFileAtomicallyWithoutFlush(const std::string& path, std::string_view bytes,
                                                  unsigned mode = 0600);

// Removes from `folder` (a host path) the temporary files that writes of the
// functions above left behind when the program was killed or crashed between
// creating and renaming one (".NAME.tmp-" and six letters or digits). Only
// regular files of that pattern go; the count removed is returned. Call it
// while no other copy of the program can be writing into the folder.
int RemoveStaleTemporaryFiles(const std::string& folder);

} // namespace Lume::Platform
