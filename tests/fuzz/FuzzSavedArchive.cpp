// The guarded binary archive on a saved transform tree. Each input is read both
// as a whole archive and as byte edits (two offset bytes, one value) to a valid
// archive of a small tree with a shared grandchild, so the fuzzer reaches the
// class and object tables, pointers and back-references from its first run.
// The tree's nodes carry every saved kind of image and text renderable and
// updatable, and three transform modifiers follow the tree.
#include "FuzzSupport.h"
#include "registry/SavedState.h"
#include "scene/Fader.h"
#include "scene/ImageExRenderable.h"
#include "scene/ImageRenderables.h"
#include "scene/TextRenderables.h"
#include "scene/TransModifiers.h"
#include "scene/TransformTree.h"
#include "scene/Updatables.h"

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

    auto imageEx = std::make_shared<TImageExRenderable>();
    imageEx->PlayAnim(2);
    imageEx->SetScrollSpeed(10, 20);
    imageEx->GetFader()->SetAlpha(0.5f);
    const std::shared_ptr<TRenderable> contents[] = {
        std::make_shared<TImageRenderable>(nullptr, true),
        std::make_shared<TColorizedImageRenderable>(),
        std::make_shared<TImageCellRenderable>(nullptr, false, true),
        imageEx,
        std::make_shared<TRenderableString>(L"text", nullptr, false),
    };
    const std::shared_ptr<TUpdatable> updatables[] = {
        std::make_shared<TParticleUpdatable>(),
        std::make_shared<TParticleControler>(),
        std::make_shared<TWidgetUpdatable>(),
        std::make_shared<TWidgetControler>(),
    };
    for (size_t i = 0; i < std::size(contents); ++i) {
        auto node = std::make_shared<TTransformTree>(contents[i]);
        if (i < std::size(updatables))
            node->SetUpdatable(updatables[i]);
        second->AddChild(node);
    }

    const std::shared_ptr<TClipContent> tree = root;
    auto waver = std::make_shared<TWaver>();
    waver->mfAmplitudeX = 10;
    waver->mfDampingX = 0.1f;
    auto rotator = std::make_shared<TRotator>();
    rotator->mfSpeed = 90;
    auto scaler = std::make_shared<TScaler>();
    scaler->mfAmplitudeY = 2;
    const std::shared_ptr<TTransModifer> modifiers[] = {waver, rotator, scaler};
    std::vector<uint8_t> bytes;
    SaveToBytes(bytes, "seed", [&](BinaryOArchive& ar) {
        ar << tree;
        for (const auto& modifier : modifiers)
            ar << modifier;
    });
    return bytes;
}

void LoadTree(std::span<const uint8_t> bytes)
{
    std::shared_ptr<TClipContent> fresh;
    std::shared_ptr<TTransModifer> modifier;
    LoadFromBytes(bytes, "fuzz.sav", [&](BinaryIArchive& ar) {
        ar >> fresh;
        for (int i = 0; i < 3; ++i) {
            ar >> modifier;
            if (modifier)
                modifier->Update();
        }
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::vector<uint8_t> valid = [] {
        Fuzz::SilenceLogs();
        return ValidTreeArchive();
    }();
    LoadTree({data, size});
    if (valid.empty())
        return 0;
    std::vector<uint8_t> edited = valid;
    for (size_t i = 0; i + 3 <= size; i += 3)
        edited[(size_t(data[i]) | size_t(data[i + 1]) << 8) % edited.size()] = data[i + 2];
    LoadTree(edited);
    return 0;
}
