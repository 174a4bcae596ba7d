// Saved calls and scene references: each input is read into the saved-calls
// fixture (every callable form and signature, image, font, particle and content
// references), then the fix-ups are resolved against live objects and cleared,
// as a location's state load does. Seeds are written at build time by the
// fixture's golden writer.
#include "FuzzSupport.h"
#include "registry/Binders.h"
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

    SavedCallsGolden::Fixture loaded;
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
