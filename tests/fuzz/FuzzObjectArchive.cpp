// The game-object records: each input is read into the object archives'
// round-trip fixture (inventory with stacks and a flight, an item slot with its
// conditions, an active object with registered handlers, an objects container),
// then the click handler's target is resolved to a live one and the fix-ups
// cleared, as a location's state load does. Seeds are written at build time by
// the fixture's seed writer.
#include "FuzzSupport.h"
#include "objects/ObjectArchiveFixture.h"
#include "registry/SavedState.h"
#include "registry/StoredPointers.h"

#include <memory>
#include <span>

using namespace Lume;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static ObjectArchiveGolden::Environment* environment = [] {
        Fuzz::SilenceLogs();
        return new ObjectArchiveGolden::Environment();
    }();
    static const auto live = std::make_shared<ObjectArchiveGolden::ClickCounter>();
    (void)environment;

    ObjectArchiveGolden::Fixture loaded;
    if (!LoadFromBytes(std::span<const uint8_t>(data, size), "fuzz.sav", [&](BinaryIArchive& ar) { loaded.Load(ar); }))
        return 0;
    loaded.ResolveHandlers(live);
    ClearPendingFixups();
    return 0;
}
