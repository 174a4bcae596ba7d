// The saved-scene entry of fuzz_saved_archive: each input is read as a whole
// scene archive and as byte edits (two offset bytes, one value) to a valid one
// of a small scene (a clip following a fader elsewhere, a waver, clip
// variables, a hidden clip, two struct variables sharing their sub-values),
// then the stored pointers are cleared and a path is looked up.
#include "FuzzSupport.h"
#include "clips/Clip.h"
#include "clips/ClipVar.h"
#include "clips/Scene.h"
#include "registry/SavedState.h"
#include "registry/StoredPointers.h"
#include "scene/Fader.h"
#include "scene/TransModifiers.h"

#include <boost/serialization/shared_ptr.hpp>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

using namespace Lume;

namespace {

std::vector<uint8_t> ValidSceneArchive()
{
    auto scene = Scene::Create();
    scene->ResetRoot();
    scene->SetLibrary(Clip::Create("_libray", scene));
    auto fader = std::make_shared<TFader>();
    fader->SetAlpha(0.5f);
    scene->GetRoot()->AddChild(fader, "Fader");
    const auto follower = scene->GetRoot()->AddChild(std::make_shared<TClipVar>(7), "Follower");
    follower->SetFader(fader);
    follower->SetModifier(std::make_shared<TWaver>());
    follower->AddChild(std::make_shared<TClipVar>(std::wstring(L"text")), "")->SetVisible(false);
    scene->GetLibrary()->AddChild(nullptr, "Lib");
    sVar point;
    point.mSubVars = std::make_shared<std::vector<sNamedSubVar>>();
    point.mSubVars->push_back({"x", L"1"});
    scene->DefineVariable("first", point);
    scene->DefineVariable("second", point);
    std::vector<uint8_t> bytes;
    SaveToBytes(bytes, "seed", [&](BinaryOArchive& ar) { ar << scene; });
    return bytes;
}

void LoadScene(std::span<const uint8_t> bytes)
{
    std::shared_ptr<Scene> fresh;
    if (LoadFromBytes(bytes, "fuzz.sav", [&](BinaryIArchive& ar) { ar >> fresh; }))
        ClearPendingFixups();
    if (fresh)
        fresh->FindObject("_root.Follower");
}

} // namespace

void FuzzSavedScene(const uint8_t* data, size_t size)
{
    static const std::vector<uint8_t> valid = ValidSceneArchive();
    LoadScene({data, size});
    if (valid.empty())
        return;
    std::vector<uint8_t> edited = valid;
    for (size_t i = 0; i + 3 <= size; i += 3)
        edited[(size_t(data[i]) | size_t(data[i + 1]) << 8) % edited.size()] = data[i + 2];
    LoadScene(edited);
}
