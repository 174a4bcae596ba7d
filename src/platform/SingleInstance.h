// One running copy of the program per user: the first instance holds a lock on
// a file, and a later one asks it through a named pipe to come to the front.
#pragma once

#include <string>
#include <string_view>

namespace Lume::Platform {

class SingleInstance {
public:
    // `name` names the lock and the pipe (the product name); both live in
    // `folder`, by default DefaultFolder(), which is created (0700) when missing.
    explicit SingleInstance(std::string_view name, const std::string& folder = DefaultFolder());
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // $XDG_RUNTIME_DIR when set, else the user's config home: a per-user folder
    // either way, never a place other users can write to.
    static std::string DefaultFolder();

    // False when another instance holds the lock. A lock that cannot be made at
    // all is logged and counts as first, so that it never keeps the program from starting.
    bool IsFirst() const { return mFirst; }

    // For a later instance: asks the first one to come to the front. Waits up
    // to about a second for a first instance that is still starting; false when
    // none listens.
    bool RequestRaise();

    // For the first instance: true when raise requests arrived since the last
    // call. Never blocks; call it from the message loop.
    bool TakeRaiseRequest();

private:
    std::string mLockPath;
    std::string mPipePath;
    int mLockFd = -1;
    int mPipeFd = -1;
    bool mFirst = true;
};

} // namespace Lume::Platform
