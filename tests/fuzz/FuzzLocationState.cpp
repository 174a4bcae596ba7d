// Location states: each input is loaded into a set-up test location with the
// transactional load. A loaded state is saved, read into a fresh location and
// saved again, to the same bytes. Unless it loaded, the location saves its
// reference bytes again and its object table is as it was; always the pending fix-up
// list is empty, the load sandbox closed and the current screen unchanged.
// A broken check aborts. Seeds are written at build time by
// location_state_seeds (a mid-play state and a small one).
#include "FuzzSupport.h"
#include "game/LoadSandbox.h"
#include "game/LocationStateHarness.h"
#include "registry/StoredPointers.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

using namespace Lume;
using Lume::Testing::LocationStateHarness;
using Lume::Testing::TestLocation;

namespace {

void FuzzLocationStateCheck(bool holds, const char* what)
{
    if (holds)
        return;
    std::fprintf(stderr, "fuzz_location_state: %s\n", what);
    std::abort();
}

struct FuzzLocationStateLive {
    std::shared_ptr<TestLocation> location;
    std::vector<std::uint8_t> reference;
    std::array<BaseObject*, kClicableMapSize> table{};
};

void FuzzLocationStateMake(LocationStateHarness& harness, FuzzLocationStateLive& live)
{
    harness.DropLocation();
    live.location = harness.MakeLocation();
    live.reference.clear();
    FuzzLocationStateCheck(live.location->SaveStateToBytes(live.reference), "the reference state saves");
    live.table = ClicableMap;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static LocationStateHarness* harness = [] {
        Fuzz::SilenceLogs();
        auto* made = new LocationStateHarness();
        Fuzz::RemoveFolderAtExit(made->Folder());
        return made;
    }();
    static FuzzLocationStateLive live;
    if (!live.location)
        FuzzLocationStateMake(*harness, live);

    GamesBase* const current = GamesBase::GetCurrent();
    const TakeUseGamesBase::LoadResult result =
        live.location->LoadStateFromBytes(std::span<const uint8_t>(data, size), "fuzz.locsave");
    FuzzLocationStateCheck(GetPendingFixupCount() == 0, "the pending list is empty");
    FuzzLocationStateCheck(!LoadSandbox::IsOpen(), "the sandbox is closed");
    FuzzLocationStateCheck(GamesBase::GetCurrent() == current, "the current screen is the same");
    if (result == TakeUseGamesBase::LoadResult::Loaded) {
        // What was accepted saves, reads back and saves again to the same
        // bytes (the first save may differ where reading changes a value):
        // every value the load let in is one the game writes and reads.
        std::vector<std::uint8_t> second;
        FuzzLocationStateCheck(live.location->SaveStateToBytes(second), "the loaded state saves");
        FuzzLocationStateMake(*harness, live);
        FuzzLocationStateCheck(live.location->LoadStateFromBytes(second, "second.locsave") ==
                                   TakeUseGamesBase::LoadResult::Loaded,
                               "the saved state loads back");
        FuzzLocationStateCheck(GetPendingFixupCount() == 0, "the pending list is empty after the reload");
        std::vector<std::uint8_t> third;
        FuzzLocationStateCheck(live.location->SaveStateToBytes(third), "the reloaded state saves");
        FuzzLocationStateCheck(third == second, "the second and third saves are the same bytes");
        // A new set-up location for the next input.
        live.location.reset();
        return 0;
    }
    std::vector<std::uint8_t> bytes;
    FuzzLocationStateCheck(live.location->SaveStateToBytes(bytes), "the location still saves");
    FuzzLocationStateCheck(bytes == live.reference, "the location saves its reference bytes");
    FuzzLocationStateCheck(ClicableMap == live.table, "the object table is as it was");
    return 0;
}
