// The guarded binary archive on a saved transform tree. Each input is read both
// as a whole archive and as byte edits (two offset bytes, one value) to a valid
// archive of a small tree with a shared grandchild, so the fuzzer reaches the
// class and object tables, pointers and back-references from its first run.
#include "FuzzSupport.h"
#include "registry/SavedState.h"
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

} // namespace

// The saved-scene entry (FuzzSavedScene.cpp).
void FuzzSavedScene(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::vector<uint8_t> valid = [] {
        Fuzz::SilenceLogs();
        return ValidTreeArchive();
    }();
    LoadTree({data, size});
    FuzzSavedScene(data, size);
    if (valid.empty())
        return 0;
    std::vector<uint8_t> edited = valid;
    for (size_t i = 0; i + 3 <= size; i += 3)
        edited[(size_t(data[i]) | size_t(data[i + 1]) << 8) % edited.size()] = data[i + 2];
    LoadTree(edited);
    return 0;
}
