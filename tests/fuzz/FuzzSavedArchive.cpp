// The guarded binary archive on saved scene contents. Each input is read both
// as a whole archive and as byte edits (two offset bytes, one value) to valid
// archives: a small tree with a shared grandchild, so the fuzzer reaches the
// class and object tables, pointers and back-references from its first run,
// and a tree holding both kinds of fader with an image reference.
#include "FuzzSupport.h"
#include "graphics/MemoryImage.h"
#include "registry/SavedState.h"
#include "scene/Fader.h"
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

std::vector<uint8_t> ValidFaderArchive()
{
    static MemoryImage image;
    image.Create(4, 4);
    image.mFilePath = "IMAGE_FADER";
    auto fader = std::make_shared<TFader>(&image);
    fader->SetAlpha(0.5f);
    fader->SetColor(Color(10, 20, 30, 40));
    auto inf = std::make_shared<TFaderInf>(&image);
    inf->SetHoldMaxTime(0.5f);
    inf->SetTime(1.25f);
    auto root = std::make_shared<TTransformTree>(fader);
    root->AddChild(std::make_shared<TTransformTree>(inf));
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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::vector<std::vector<uint8_t>> valid = [] {
        Fuzz::SilenceLogs();
        return std::vector<std::vector<uint8_t>>{ValidTreeArchive(), ValidFaderArchive()};
    }();
    LoadTree({data, size});
    for (const std::vector<uint8_t>& archive : valid) {
        if (archive.empty())
            continue;
        std::vector<uint8_t> edited = archive;
        for (size_t i = 0; i + 3 <= size; i += 3)
            edited[(size_t(data[i]) | size_t(data[i + 1]) << 8) % edited.size()] = data[i + 2];
        LoadTree(edited);
    }
    return 0;
}
