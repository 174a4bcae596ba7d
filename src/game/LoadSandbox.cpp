/*
 * Opening a sandbox copies or moves the live values of a state read into members, and closing it
 * writes them back, so the object itself is the backup. Values of other libraries take part
 * through closures that RegisterValue collects. Sandboxes may nest if they close in reverse order
 * of opening, because each one restores what it found.
 */
#include "game/LoadSandbox.h"

#include "app/AppGlobals.h"
#include "app/LumeAppBase.h"
#include "common/Log.h"
#include "objects/ActiveObject.h"
#include "scene/ParticleHost.h"

namespace {

// A function-local static is built on first use, so registrations during static initialisation
// find it ready whatever the order of the source files.
std::vector<LoadSandbox::SetAsideFn>& LoadSandboxValues()
{
    static std::vector<LoadSandbox::SetAsideFn> values;
    return values;
}

int gLoadSandboxDepth = 0;

} // namespace

LoadSandbox::LoadSandbox()
{
    mRestores.reserve(LoadSandboxValues().size());
    for (const SetAsideFn& setAside : LoadSandboxValues())
        mRestores.push_back(setAside());
    mTable = ClicableMap;
    ClicableMap.fill(nullptr);
    mFixups = Lume::SetAsidePendingFixups();
    mNotices = std::move(GamesBase::GetNoticeQueue());
    // A moved-from container has unspecified contents; clearing it makes the queue surely empty.
    GamesBase::GetNoticeQueue().clear();
    mInstanceCount = GamesBase::GetInstanceCount();
    mCurrent = Lume::GetParticleHost();
    Lume::SetParticleHost(nullptr);
    mActiveObjectFlag = gActiveObjectSavedFlag;
    if (Lume::gApplication != nullptr)
        mCursorOverride = Lume::gApplication->GetCursorOverride();
    ++gLoadSandboxDepth;
}

LoadSandbox::~LoadSandbox()
{
    --gLoadSandboxDepth;
    for (int i = 0; i < kClicableMapSize; ++i) {
        if (ClicableMap[std::size_t(i)] != nullptr)
            Lume::LogFormat("ERROR : load sandbox closed with table entry %d still held", i);
    }
    ClicableMap = mTable;
    Lume::RestorePendingFixups(std::move(mFixups));
    GamesBase::GetNoticeQueue() = std::move(mNotices);
    GamesBase::RestoreInstanceCount(mInstanceCount);
    Lume::SetParticleHost(mCurrent);
    gActiveObjectSavedFlag = mActiveObjectFlag;
    if (Lume::gApplication != nullptr)
        Lume::gApplication->SetCursorOverride(mCursorOverride);
    // The last value set aside goes back first, and an empty function is skipped because calling
    // it would throw.
    for (auto it = mRestores.rbegin(); it != mRestores.rend(); ++it)
        if (*it)
            (*it)();
}

void LoadSandbox::SetCurrent(GamesBase* screen)
{
    Lume::SetParticleHost(screen);
}

int LoadSandbox::HeldTableEntries() const
{
    int held = 0;
    for (const BaseObject* object : ClicableMap)
        held += object != nullptr ? 1 : 0;
    return held;
}

bool LoadSandbox::IsOpen()
{
    return gLoadSandboxDepth > 0;
}

bool LoadSandbox::RegisterValue(SetAsideFn setAside)
{
    LoadSandboxValues().push_back(std::move(setAside));
    return true;
}
