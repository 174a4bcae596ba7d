// The guarded binary archive on a saved transform tree and on a saved path
// walker. Each input is read both as whole archives and as byte edits (two
// offset bytes, one value) to valid archives of a small tree with a shared
// grandchild and of a walker with a line, a circle and a Bezier path, so the
// fuzzer reaches the class and object tables, pointers and back-references
// from its first run. A walker read back is walked to its end.
#include "FuzzSupport.h"
#include "registry/SavedState.h"
#include "registry/StoredPointers.h"
#include "scene/BezierPath.h"
#include "scene/PathWalker.h"
#include "scene/TransformTree.h"

#include <boost/serialization/shared_ptr.hpp>

#include <memory>
#include <span>
#include <vector>

using namespace Lume;

namespace {

std::vector<uint8_t> ValidTreeArchive()
{
    auto root = std::make_shared<TTransformTree>();
    root->SetRotation(30);
    auto first = std::make_shared<TTransformTree>();
    first->SetTranslation(10, 20);
    auto second = std::make_shared<TTransformTree>();
    second->SetScale(2, 3);
    auto shared = std::make_shared<TTransformTree>();
    first->AddChild(shared);
    second->AddChild(shared);
    root->AddChild(first);
    root->AddChild(second);
    const std::shared_ptr<TClipContent> tree = root;
    std::vector<uint8_t> bytes;
    SaveToBytes(bytes, "seed", [&](BinaryOArchive& ar) { ar << tree; });
    return bytes;
}

void LoadTree(std::span<const uint8_t> bytes)
{
    std::shared_ptr<TClipContent> fresh;
    LoadFromBytes(bytes, "fuzz.sav", [&](BinaryIArchive& ar) { ar >> fresh; });
}

std::vector<uint8_t> ValidWalkerArchive()
{
    const auto target = std::make_shared<TTransform>();
    auto walker = std::make_shared<PathWalker>(target);
    cBezierPath curve;
    for (const LumeVector2& p : {LumeVector2(0, 0), LumeVector2(20, -30), LumeVector2(60, -30), LumeVector2(80, 0)})
        curve.AddPoint(p);
    curve.SetDuration(0.7f);
    walker->Add(LinePath(0.4f, LumeVector2(30, 10)))
        .Add(CirclePath(0.6f, LumeVector2(-20, 25), 30.0f, true, true))
        .Add(curve);
    walker->mUpdate(0.5f);
    std::vector<uint8_t> bytes;
    SaveToBytes(bytes, "seed", [&](BinaryOArchive& ar) { ar << target << walker; });
    return bytes;
}

void LoadWalker(std::span<const uint8_t> bytes)
{
    std::shared_ptr<TTransform> target;
    std::shared_ptr<PathWalker> walker;
    const bool loaded = LoadFromBytes(bytes, "fuzz.sav", [&](BinaryIArchive& ar) { ar >> target >> walker; });
    ClearPendingFixups();
    if (!loaded || !walker)
        return;
    walker->GetTotalDuration();
    // Paths read back may be of any length: a bounded number of steps.
    for (int step = 0; step < 64 && walker->GetPathCount() > 0; ++step)
        walker->mUpdate(0.25f);
}

void Edit(std::vector<uint8_t>& archive, const uint8_t* data, size_t size)
{
    for (size_t i = 0; i + 3 <= size; i += 3)
        archive[(size_t(data[i]) | size_t(data[i + 1]) << 8) % archive.size()] = data[i + 2];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::vector<uint8_t> valid = [] {
        Fuzz::SilenceLogs();
        return ValidTreeArchive();
    }();
    static const std::vector<uint8_t> validWalker = ValidWalkerArchive();
    LoadTree({data, size});
    LoadWalker({data, size});
    if (!valid.empty()) {
        std::vector<uint8_t> edited = valid;
        Edit(edited, data, size);
        LoadTree(edited);
    }
    if (!validWalker.empty()) {
        std::vector<uint8_t> edited = validWalker;
        Edit(edited, data, size);
        LoadWalker(edited);
    }
    return 0;
}
