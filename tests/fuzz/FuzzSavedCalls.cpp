// Saved calls and scene references: each input is read into the saved-calls
// fixture (every callable form and signature, image, font, particle and content
// references), then the fix-ups are resolved against live objects and cleared,
// as a location's state load does. Each input is also read as one saved call
// of a registered info type of the game: its first byte picks the row and
// whether the call is fully bound. Seeds are written at build time by the
// fixture's golden writer and by the population test (one per row).
#include "FuzzSupport.h"
#include "registry/Binders.h"
#include "registry/SavedCallRows.h"
#include "registry/SavedState.h"
#include "registry/StoredPointers.h"
#include "scene/SavedCallsFixture.h"
#include "scene/TransformTree.h"

#include <memory>
#include <span>
#include <vector>

using namespace Lume;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SavedCallsGolden::Environment* environment = [] {
        Fuzz::SilenceLogs();
        return new SavedCallsGolden::Environment();
    }();
    static SavedCallsGolden::Fixture live(environment);

    // The input as one saved call of a row's signature.
    if (size > 0)
        Testing::SavedCallRows::LoadRowCall(data[0], std::span<const uint8_t>(data + 1, size - 1));

    SavedCallsGolden::Fixture loaded;
    // The fix-ups of the read are resolved after it: its own scope keeps them.
    PendingFixupsScope fixups;
    if (!LoadFromBytes(std::span<const uint8_t>(data, size), "fuzz.sav",
                       [&](BinaryIArchive& ar) { loaded.Load(ar); }))
        return 0;
    // The objects the loaded calls were bound to stand for the live ones.
    using OpenUpdate = MemberBinder<void (SavedCallsGolden::TestWalker::*)(float)>;
    if (const auto* binder = loaded.updateOpenRaw.target<OpenUpdate>()) {
        ResolveSharedFixups(binder->target, live.walker);
        ResolveRawFixups(binder->target, live.walker.get());
    }
    if (const TClipContent* content = loaded.content.get()) {
        ResolveSharedFixups(content, live.tree);
        ResolveRawFixups(content, live.tree.get());
    }
    ClearPendingFixups();
    return 0;
}
