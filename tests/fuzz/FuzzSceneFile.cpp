// The scene and library file reader. Each input is read as a scene file from
// memory, owned by a take-and-use screen that accepts every object and makes
// no particle systems, then as a library file into the same scene; the music
// player's play-list reader then walks the root the scene file left. Included
// files are looked for in the fuzzer's scratch folder, which holds none.
#include "FuzzSupport.h"
#include "clips/ClipBase.h"
#include "clips/Scene.h"
#include "clips/SceneElements.h"
#include "clips/SceneFileServices.h"
#include "clips/SceneOwner.h"
#include "platform/Folders.h"
#include "sound/AudiereMusicInterface.h"

#include <string>

namespace {

class AcceptingOwner final : public SceneOwner, public TakeUseSceneOwner {
public:
    std::shared_ptr<Pfx::pfxParticleSystem> CreateParticleSystem(const std::string&, float, float) override
    {
        return nullptr;
    }
    TakeUseSceneOwner* AsTakeUse() override { return this; }
    bool CreateHOItem(const ItemCreateParams&, const std::string&, const std::string&, const std::wstring&) override
    {
        return true;
    }
    bool CreateSceneItem(const std::array<std::string, 3>&, const std::string&, bool, bool) override { return true; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        Lume::Fuzz::SilenceLogs();
        Lume::Platform::ChangeFolder(Lume::Fuzz::ScratchFolder().string());
        return true;
    }();
    (void)ready;
    const std::string text(reinterpret_cast<const char*>(data), size);

    AcceptingOwner owner;
    const std::shared_ptr<Scene> scene = Scene::Create();
    scene->SetOwner(&owner);
    ResetHoListNameFlag();
    scene->LoadText(text, "fuzz.xml");
    scene->LoadLibraryText(text, "fuzz-library.xml");

    Lume::AudiereMusicInterface player(nullptr);
    Lume::ReadPlayLists(*scene, player);
    return 0;
}
