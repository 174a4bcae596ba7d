// A trial read of a saved state runs inside a sandbox: every process-wide
// value that a state read touches is set aside when the sandbox opens and put
// back when it closes, on every path, exceptions included. Inside, the object
// table is empty, the pending fix-up list and the pop-up queue are empty, and
// the screen read into (SetCurrent) is the current game screen, so the objects
// read, their particle references and their fix-ups land on it.
#pragma once

#include "game/GamesBase.h"
#include "objects/BaseObject.h"
#include "registry/StoredPointers.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace Lume {
class ParticleHost;
}

class LoadSandbox {
public:
    // A value of another library: called at the opening, it answers what puts
    // the value back at the close.
    using SetAsideFn = std::function<std::function<void()>()>;

    LoadSandbox();
    // A table entry still held here is logged as an error; then every value is put back.
    ~LoadSandbox();
    LoadSandbox(const LoadSandbox&) = delete;
    LoadSandbox& operator=(const LoadSandbox&) = delete;

    // The screen read into becomes the current game screen.
    void SetCurrent(GamesBase* screen);
    // The table entries held inside the sandbox now.
    int HeldTableEntries() const;
    // True while a sandbox is open.
    static bool IsOpen();
    // Answers true (for a registration at start-up).
    static bool RegisterValue(SetAsideFn setAside);

private:
    std::array<BaseObject*, kClicableMapSize> mTable{};
    Lume::PendingFixupsSet mFixups;
    GamesBase::NoticeQueue mNotices;
    std::int32_t mInstanceCount = 0;
    Lume::ParticleHost* mCurrent = nullptr;
    std::uint8_t mActiveObjectFlag = 0;
    bool mCursorOverride = true;
    std::vector<std::function<void()>> mRestores;
};
