// The guarded binary archive on saved scene state. Each input is read both as
// a whole archive and as byte edits (two offset bytes, one value) to valid
// archives, so the fuzzer reaches the class and object tables, pointers and
// back-references from its first run: a small tree with a shared grandchild
// whose nodes carry every saved kind of image and text renderable and
// updatable, followed by three transform modifiers; a tree holding both kinds
// of fader with an image reference; a command queue holding each kind of
// command, driving the five controllers, with both kinds of fader beside it;
// and a path walker with a line, a circle and a Bezier path, with its target.
// Every input is read as each of them; a walker read back is walked for a
// bounded number of steps.
#include "FuzzSupport.h"
#include "graphics/MemoryImage.h"
#include "registry/Binders.h"
#include "registry/SavedState.h"
#include "registry/StoredPointers.h"
#include "scene/BezierPath.h"
#include "scene/CommandControllers.h"
#include "scene/CommandManager.h"
#include "scene/Fader.h"
#include "scene/ImageExRenderable.h"
#include "scene/ImageRenderables.h"
#include "scene/PathWalker.h"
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

// A command queue with the faders and the transform its controllers drive.
struct CommandState {
    std::shared_ptr<TClipContent> fader;
    std::shared_ptr<TClipContent> faderInf;
    std::shared_ptr<TClipContent> transform;
    TCommandManager manager;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar& fader;
        ar& faderInf;
        ar& transform;
        ar& manager;
    }
};

std::vector<uint8_t> ValidCommandArchive()
{
    CommandState state;
    auto fader = std::make_shared<TFader>();
    fader->SetAlpha(0.5f);
    auto faderInf = std::make_shared<TFaderInf>();
    faderInf->SetTime(0.25f);
    auto transform = std::make_shared<TTransformTree>();
    state.fader = fader;
    state.faderInf = faderInf;
    state.transform = transform;

    auto fade = std::make_shared<cFaderControler>();
    fade->speed = 0.5f;
    fade->fader = fader;
    auto follow = std::make_shared<cFaderControler2>();
    follow->speed = -0.5f;
    follow->fader = faderInf;
    auto move = std::make_shared<cMoveControler>();
    move->velocity = LumeVector2(10, -5);
    move->transform = transform;
    auto turn = std::make_shared<cRotationControler>();
    turn->speed = 30;
    turn->transform = transform;
    auto scale = std::make_shared<cScaleControler>();
    scale->rate = LumeVector2(0.1f, 0.2f);
    scale->transform = transform;

    auto& commands = state.manager;
    const auto faded = commands.AddProgressCall(BindMember(&cFaderControler::mUpdate, fade), 1.0f, 0.25f);
    faded->AddFinishCallback(BindMember(&cScaleControler::mUpdate2, scale, 0.5f));
    commands.Add(std::make_shared<TCommandWithStops>(BindMember(&cFaderControler2::mUpdate, follow), 2.0f, 0.0f,
                                                     0.5f, 0.25f, true));
    commands.Add(std::make_shared<TCommandUpdateCounter>(BindMember(&cRotationControler::mUpdate, turn, 1.0f),
                                                         3, 0.0f, true));
    const auto moved = commands.AddProgressCall(BindMember(&cMoveControler::mUpdate, move), 1.0f, 0.0f);
    commands.AddProgressCall(BindMember(&cScaleControler::mUpdate, scale), 1.0f, 0.0f);
    commands.Add(std::make_shared<TCommand>(BindMember(&cMoveControler::mUpdate, move), 1.0f, 0.0f, false));
    commands.Remove(moved);
    std::vector<uint8_t> bytes;
    SaveToBytes(bytes, "seed", [&](BinaryOArchive& ar) { ar << state; });
    return bytes;
}

void LoadCommands(std::span<const uint8_t> bytes)
{
    CommandState fresh;
    if (LoadFromBytes(bytes, "fuzz.sav", [&](BinaryIArchive& ar) { ar >> fresh; })) {
        ClearPendingFixups();
        fresh.manager.Update(0.5f);
    }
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
    walker->mUpdate(0.3f);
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

void LoadEach(std::span<const uint8_t> bytes)
{
    LoadTree(bytes);
    LoadCommands(bytes);
    LoadWalker(bytes);
}

} // namespace

// The saved-scene entry (FuzzSavedScene.cpp).
void FuzzSavedScene(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::vector<std::vector<uint8_t>> valid = [] {
        Fuzz::SilenceLogs();
        return std::vector<std::vector<uint8_t>>{ValidTreeArchive(), ValidFaderArchive(), ValidCommandArchive(),
                                                  ValidWalkerArchive()};
    }();
    LoadEach({data, size});
    FuzzSavedScene(data, size);
    for (const std::vector<uint8_t>& archive : valid) {
        if (archive.empty())
            continue;
        std::vector<uint8_t> edited = archive;
        for (size_t i = 0; i + 3 <= size; i += 3)
            edited[(size_t(data[i]) | size_t(data[i + 1]) << 8) % edited.size()] = data[i + 2];
        LoadEach(edited);
    }
    return 0;
}
