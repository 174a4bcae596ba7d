/*
 * Saves a Scene to bytes, loads it back and checks that the copy is complete and independent of
 * the original. BuildScene makes the scene, Save and Load wrap the archive calls, and the fixture
 * installs the global particle host and image resources that loading draws on. Further tests check
 * that a content the archive cannot carry stops the save, and that a cut archive never replaces a
 * scene in use. The last test rebuilds a fixed scene and compares its bytes with a stored fuzzing
 * seed, so a change to the archive format shows up there too.
 */
#include "ClipsTestContents.h"
#include "ClipsTestSupport.h"
#include "clips/Clip.h"
#include "clips/ClipVar.h"
#include "clips/Scene.h"
#include "clips/SceneOwner.h"
#include "graphics/MemoryImage.h"
#include "registry/SavedState.h"
#include "registry/StoredPointers.h"
#include "resources/ResourceManager.h"
#include "scene/Fader.h"
#include "scene/ImageExRenderable.h"
#include "scene/SavedReferences.h"
#include "scene/TransModifiers.h"

#include <boost/serialization/export.hpp>
#include <boost/serialization/shared_ptr.hpp>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

// The clip holds its content through a base pointer, and Boost can save and recreate the real type
// only under a registered key. The macro has to stand outside any namespace, and the key text
// becomes part of the archive.
BOOST_CLASS_EXPORT_GUID(ClipsTest::LoggingContent, "ClipsTest::LoggingContent")

namespace {

using namespace ClipsTest;
using Bytes = std::vector<std::uint8_t>;

// The fixture installs this object only as the particle host, yet a loaded scene must report it as
// its SceneOwner. It therefore has to derive from both classes.
class FakeOwner : public Lume::ParticleHost, public SceneOwner {
public:
    std::shared_ptr<Pfx::pfxParticleSystem> SpawnParticles(const std::string&, float, float, bool) override
    {
        return nullptr;
    }
    std::shared_ptr<Pfx::pfxParticleSystem> CreateParticleSystem(const std::string&, float, float) override
    {
        return nullptr;
    }
};

// A content whose clip-content part is not at the start of the object.
struct OtherBase {
    virtual ~OtherBase() = default;
    // Together with the virtual destructor this gives the first base a size of its own, which
    // pushes the second base away from the start of TwoBaseContent. An empty base could share the
    // start address.
    int mPadding = 0;
};
class TwoBaseContent : public OtherBase, public Lume::TRenderable {};

// The scene of the round trip: every kind of clip state the archive carries.
// The library's picture refers to an image the resources resolve by name.
std::shared_ptr<Scene> BuildScene(Lume::Image* image)
{
    auto scene = Scene::Create();
    scene->SetName(L"Saved scene");
    // A new scene has no root, so this must come before GetRoot() is used.
    scene->ResetRoot();
    scene->SetLibrary(Clip::Create("_libray", scene));
    const auto root = scene->GetRoot();

    // One fader is used twice, as the content of the clip "Fader" and as the follower's link. The
    // link is weak, since readers must lock() it, so the content is what keeps the fader alive
    // once this function returns.
    auto fader = std::make_shared<Lume::TFader>();
    fader->SetAlpha(0.25f);
    const auto faderClip = root->AddChild(fader, "Fader");
    const auto follower = root->AddChild(std::make_shared<LoggingContent>("follower"), "Follower");
    follower->SetFader(fader);
    // The bytes are alpha, red, green and blue from the top: C0, 80, 40, 20. The value is too
    // large for a positive int, hence the cast.
    follower->SetColor(static_cast<int>(0xC0804020u));
    follower->SetTranslation(12, 34);
    auto waver = std::make_shared<TWaver>();
    waver->mfAmplitudeX = 5;
    waver->mfSpeedX = 2;
    follower->SetModifier(waver);
    const auto hidden = follower->AddChild(std::make_shared<TClipVar>(2.75f), "Hidden");
    hidden->SetVisible(false);
    hidden->SetDrawCenter(true, static_cast<int>(0xFF00FF00u));
    root->AddChild(nullptr, "");
    scene->GetLibrary()->AddChild(std::make_shared<TClipVar>(std::wstring(L"lib")), "Lib");
    auto picture = std::make_shared<Lume::TImageExRenderable>(image);
    picture->SetScrollSpeed(3.5f, 4.5f);
    scene->GetLibrary()->AddChild(picture, "Picture");

    scene->DefineVariable("plain", Plain(L"42"));
    // One struct goes in under two names, so the round trip can tell a shared mSubVars from two
    // equal lists.
    const sVar shared = Struct({{"name", L"pos"}, {"x", L"1"}, {"y", L"2"}});
    scene->DefineVariable("first", shared);
    scene->DefineVariable("second", shared);
    return scene;
}

Bytes Save(const std::shared_ptr<Scene>& scene)
{
    Bytes bytes;
    EXPECT_TRUE(Lume::SaveToBytes(bytes, "scene", [&](Lume::BinaryOArchive& ar) { ar << scene; }));
    return bytes;
}

// Reads into a local pointer first, so the caller's scene changes only when the whole load
// succeeds. The pending fixups are cleared after success and failure alike, so none carry over
// into the next load.
bool Load(const Bytes& bytes, std::shared_ptr<Scene>& scene)
{
    std::shared_ptr<Scene> fresh;
    const bool loaded = Lume::LoadFromBytes(bytes, "scene", [&](Lume::BinaryIArchive& ar) { ar >> fresh; });
    Lume::ClearPendingFixups();
    if (loaded)
        scene = fresh;
    return loaded;
}

class ScenePersistenceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Fixups, host and resources are global state, so each test starts by dropping whatever an
        // earlier one left.
        Lume::DiscardPendingFixups();
        Lume::SetParticleHost(&mOwner);
        // The id must be declared before ReplaceImage can put the memory image behind it.
        mResources.ParseResourcesText("<ResourceManifest>\n<Resources id=\"G\">\n<Image id=\"IMAGE_SAVED\" "
                                      "path=\"!program\"/>\n</Resources>\n</ResourceManifest>\n",
                                      "saved.xml");
        auto* image = new Lume::MemoryImage;
        image->Create(2, 2);
        // The same text as the resource id, so that the name of this image leads back to it when a
        // picture is loaded.
        image->mFilePath = "IMAGE_SAVED";
        mResources.ReplaceImage("IMAGE_SAVED", image);
        mImage = image;
        Lume::SetReferenceResources(&mResources);
    }
    void TearDown() override
    {
        // The globals point into this fixture's members and would dangle once it is destroyed, so
        // they are reset here.
        Lume::SetParticleHost(nullptr);
        Lume::SetReferenceResources(nullptr);
        Lume::DiscardPendingFixups();
        gCalls.clear();
    }

    FakeOwner mOwner;
    Lume::ResourceManager mResources{nullptr};
    Lume::Image* mImage = nullptr;
};

TEST_F(ScenePersistenceTest, ASceneRoundTripsIntoItsOwnObjects)
{
    const auto original = BuildScene(mImage);
    const Bytes bytes = Save(original);
    ASSERT_FALSE(bytes.empty());
    std::shared_ptr<Scene> loaded;
    ASSERT_TRUE(Load(bytes, loaded));

    // The cast matters: SceneOwner is the second base, so its address can differ from that of the
    // whole object.
    EXPECT_EQ(loaded->GetOwner(), static_cast<SceneOwner*>(&mOwner));
    EXPECT_EQ(loaded->GetName(), L"Saved scene");
    EXPECT_EQ(loaded->GetSharedThis(), loaded);
    for (const char* path : {"_root", "_root.Fader", "_root.Follower", "_root.Follower.Hidden", "_root.", "_libray.Lib",
                             "_libray.Picture"}) {
        SCOPED_TRACE(path);
        const auto before = original->FindObject(path);
        const auto after = loaded->FindObject(path);
        ASSERT_NE(after, nullptr);
        EXPECT_NE(after, before);
        EXPECT_EQ(after->GetPath(), before->GetPath());
        EXPECT_EQ(after->GetScene().lock(), loaded);
        // A clip's transform is the clip itself seen as its base class, so after loading it must
        // point to the new clip and not to a separate object.
        EXPECT_EQ(after->GetTransform(), std::static_pointer_cast<Lume::TTransform>(after));
        EXPECT_EQ(after->GetWorldTransform().m[0][2], before->GetWorldTransform().m[0][2]);
    }
    const auto follower = std::static_pointer_cast<Clip>(loaded->FindObject("_root.Follower"));
    EXPECT_EQ(follower->GetParent(), loaded->GetRoot());
    // Equal alpha would not be enough: the link must lead to the very object that is the content
    // of "Fader", or fading that clip would no longer affect the follower.
    EXPECT_EQ(follower->GetFader().lock(), loaded->GetObjectContentAs<Lume::TFader>("_root.Fader"));
    EXPECT_FLOAT_EQ(follower->GetFader().lock()->GetAlpha(), 0.25f);
    EXPECT_EQ(follower->GetOwnColor(), Lume::Color(0x80, 0x40, 0x20, 0xC0));
    ASSERT_NE(std::dynamic_pointer_cast<TWaver>(follower->GetModifier()), nullptr);
    EXPECT_EQ(std::dynamic_pointer_cast<TWaver>(follower->GetModifier())->mfAmplitudeX, 5.0f);
    EXPECT_EQ(follower->GetPosition().y, 34.0f);

    const auto hidden = std::static_pointer_cast<Clip>(loaded->FindObject("_root.Follower.Hidden"));
    EXPECT_FALSE(hidden->IsVisible());
    EXPECT_TRUE(hidden->GetDrawCenter());
    EXPECT_EQ(static_cast<std::uint32_t>(hidden->GetCenterColor()), 0xFF00FF00u);
    EXPECT_EQ(loaded->GetClipVar("_root.Follower.Hidden")->GetText(), L"2.750000");
    EXPECT_EQ(loaded->GetClipVar("_libray.Lib")->GetText(), L"lib");

    const auto picture = loaded->GetObjectContentAs<Lume::TImageExRenderable>("_libray.Picture");
    ASSERT_NE(picture, nullptr);
    // The picture is a new object, but its image is the same pointer as before, because images are
    // looked up in the resources and not copied into the archive.
    EXPECT_NE(picture, original->GetObjectContentAs<Lume::TImageExRenderable>("_libray.Picture"));
    EXPECT_EQ(picture->GetImage(), mImage);
    EXPECT_EQ(picture->mfSpeedV, 4.5f);

    int plain = 0;
    EXPECT_TRUE(loaded->GetVarInt("plain", plain, 0));
    EXPECT_EQ(plain, 42);
    const sVar* first = loaded->FindVariable("first");
    const sVar* second = loaded->FindVariable("second");
    ASSERT_TRUE(first != nullptr && second != nullptr && first->IsStruct());
    // The two loaded variables still share one list, and that list is not the original scene's.
    EXPECT_EQ(first->mSubVars, second->mSubVars);
    EXPECT_NE(first->mSubVars, original->FindVariable("first")->mSubVars);
    float point[2] = {0, 0};
    const float defaults[2] = {0, 0};
    EXPECT_TRUE(loaded->GetVarPoint("second", point, defaults));
    EXPECT_EQ(point[1], 2.0f);

    // The loaded tree works: drawing pushes the fader's alpha down.
    gCalls.clear();
    // The follower holds the only LoggingContent in the scene, so a single entry shows that its
    // real type came back and that it is still drawn.
    loaded->GetRoot()->Draw(nullptr);
    EXPECT_EQ(Calls("draw"), std::vector<std::string>{"follower"});
}

TEST_F(ScenePersistenceTest, AContentPointerToASecondBaseAbortsTheSave)
{
    const auto scene = Scene::Create();
    scene->ResetRoot();
    // The clip stores the pointer to the renderable part, which is not the address of the whole
    // object. The save must report failure and hand back no bytes at all, rather than part of an
    // archive.
    scene->GetRoot()->AddChild(std::make_shared<TwoBaseContent>(), "Shifted");
    Bytes bytes;
    EXPECT_FALSE(Lume::SaveToBytes(bytes, "scene", [&](Lume::BinaryOArchive& ar) { ar << scene; }));
    EXPECT_TRUE(bytes.empty());
}

TEST_F(ScenePersistenceTest, ATruncatedArchiveLeavesTheLiveSceneAlone)
{
    const Bytes bytes = Save(BuildScene(mImage));
    std::shared_ptr<Scene> live = Scene::Create();
    const std::shared_ptr<Scene> before = live;
    // Each size is below the full length, so every cut must fail, starting with the empty one. An
    // archive of 20 bytes would be tried at 0, 7 and 14.
    for (std::size_t size = 0; size < bytes.size(); size += 7) {
        const Bytes cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
        EXPECT_FALSE(Load(cut, live)) << size;
        EXPECT_EQ(live, before);
        EXPECT_EQ(Lume::GetPendingFixupCount(), 0);
    }
}

// The saved-archive fuzzer's seed "scene" is the valid scene archive of its
// saved-scene entry, built here the same way. With LUME_WRITE_SCENE_SEED set to a
// file name the test writes the bytes there, to renew the seed.
TEST(ScenePersistenceSeedTest, TheFuzzSeedIsTheFuzzersValidScene)
{
    // The bytes depend on the order and values of these steps, so a change here also needs a
    // change in the fuzzer's entry and a renewed seed.
    auto scene = Scene::Create();
    scene->ResetRoot();
    scene->SetLibrary(Clip::Create("_libray", scene));
    auto fader = std::make_shared<Lume::TFader>();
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
    Bytes bytes;
    ASSERT_TRUE(Lume::SaveToBytes(bytes, "seed", [&](Lume::BinaryOArchive& ar) { ar << scene; }));
    // Writing comes before comparing, and the temporary stream closes at the end of this
    // statement. A run that writes straight to the corpus file therefore reads the new bytes below
    // and passes.
    if (const char* out = std::getenv("LUME_WRITE_SCENE_SEED"))
        std::ofstream(out, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    std::streamsize(bytes.size()));
    std::ifstream seed(LUME_FUZZ_CORPUS_DIR "/saved_archive/scene", std::ios::binary);
    ASSERT_TRUE(seed.is_open());
    // Stream buffer iterators take every byte as it is, where formatted reading would skip
    // whitespace.
    const Bytes committed{std::istreambuf_iterator<char>(seed), std::istreambuf_iterator<char>()};
    EXPECT_EQ(committed, bytes) << "renew the seed with LUME_WRITE_SCENE_SEED";
}

} // namespace
