/*
 * Builds a set of bound calls and scene references with known values, writes and reads it in one
 * fixed order, and turns the bytes into hex text and back. An Environment installs its resource
 * manager and particle host globally, and must live while references are saved or loaded. A
 * Fixture made from an Environment takes its image and font from it and binds its calls to its own
 * walkers and tree; one made without stays empty and can be loaded into. GoldenBytes joins the two
 * into the archive that the hex functions carry as text.
 */
#include "SavedCallsFixture.h"

#include "graphics/MemoryImage.h"
#include "registry/BoundCalls.h"
#include "registry/SavedState.h"
#include "resources/ResourceManager.h"
#include "scene/ParticleHost.h"
#include "scene/ParticleSystem.h"
#include "scene/SavedReferences.h"
#include "scene/TransformTree.h"
#include "support/FakeFont.h"

#include <boost/serialization/export.hpp>

#include <cstdio>

// The export ties the class to a fixed string in place of the compiler's own type name, so an
// archive that stores the string depends on it staying the same. The macro specialises Boost
// templates and has to stand at global scope.
BOOST_CLASS_EXPORT_GUID(SavedCallsGolden::TestWalker, "TestWalker")

namespace SavedCallsGolden {

using namespace Lume;
using nsFunctionInfo::cFunctionInfo;

template <class Archive>
void TestWalker::serialize(Archive& ar, const unsigned int)
{
    // The id is the whole saved state. What the calls leave behind (last, hits and text) is not
    // stored, so a walker read into a new object starts with hits at 0.
    ar& id;
}

int Twice(int value)
{
    return 2 * value;
}

namespace {

// These objects pair each member pointer with a name during static initialisation, so no test has
// to do it. The name is text in the record of a saved call, so changing a string changes the
// golden bytes. The signature in the template argument has to match the member exactly, by-value
// parameters included.
cFunctionInfo<void (TestWalker::*)(float)> gUpdateInfo("TestWalker::mUpdate", &TestWalker::mUpdate);
cFunctionInfo<void (TestWalker::*)()> gResetInfo("TestWalker::mReset", &TestWalker::mReset);
cFunctionInfo<void (TestWalker::*)(bool, int)> gStepInfo("TestWalker::mStep", &TestWalker::mStep);
cFunctionInfo<bool (TestWalker::*)(std::string, bool)> gAskInfo("TestWalker::mAsk", &TestWalker::mAsk);
cFunctionInfo<void (TestWalker::*)(std::string, bool, TestWalker*)> gPlaceInfo("TestWalker::mPlace",
                                                                              &TestWalker::mPlace);
cFunctionInfo<void (TestWalker::*)(std::weak_ptr<TestWalker>, std::shared_ptr<TestWalker>,
                                   std::shared_ptr<TestWalker>)>
    gLinkInfo("TestWalker::mLink", &TestWalker::mLink);
cFunctionInfo<void (TestWalker::*)(std::shared_ptr<TestWalker>)> gTakeInfo("TestWalker::mTake", &TestWalker::mTake);
cFunctionInfo<void (TestWalker::*)(TestObject&)> gClickInfo("TestWalker::mClick", &TestWalker::mClick);
cFunctionInfo<int (TestWalker::*)(TestObject&, const std::shared_ptr<TestWalker>&)> gUseInfo("TestWalker::mUse",
                                                                                           &TestWalker::mUse);
// A free function has no target object, so its record needs only the function.
cFunctionInfo<int (*)(int)> gTwiceInfo("SavedCallsGolden::Twice", &Twice);

// Systems made fresh from nothing but their id, as the game screen would from the resource.
class TestParticleHost : public ParticleHost {
public:
    std::shared_ptr<Pfx::pfxParticleSystem> SpawnParticles(const std::string& id, float x, float y,
                                                           bool flag) override
    {
        // The log line tells the two ways of making a system apart. A spawned one is handed out
        // managed and already started, a created one is neither; position and flag are ignored.
        calls.push_back("spawn " + id);
        auto system = Make(id);
        system->SetManaged(true);
        system->Start();
        return system;
    }
    std::shared_ptr<Pfx::pfxParticleSystem> CreateParticleSystem(const std::string& id, float x, float y) override
    {
        calls.push_back("create " + id);
        return Make(id);
    }

    // Grows in call order and is not cleared while the environment lives.
    std::vector<std::string> calls;

private:
    static std::shared_ptr<Pfx::pfxParticleSystem> Make(const std::string& id)
    {
        auto system = std::make_shared<Pfx::pfxParticleSystem>(true);
        system->mName = id;
        return system;
    }
};

} // namespace

struct Environment::State {
    ResourceManager resources{nullptr};
    TestParticleHost host;
    // Plain pointers to the objects handed to the manager, kept so that a test can compare a
    // loaded reference by address. Nothing here deletes them.
    Image* image = nullptr;
    Font* font = nullptr;
};

Environment::Environment() : mState(std::make_unique<State>())
{
    // Declares the two ids first; the objects made below are then put in place under those ids, so
    // no image or font file is needed.
    const std::string manifest = std::string("<ResourceManifest>\n<Resources id=\"G\">\n<Image id=\"") + kImageId +
                                 "\" path=\"!program\"/><Font id=\"" + kFontId +
                                 "\" path=\"!program\"/>\n</Resources>\n</ResourceManifest>\n";
    mState->resources.ParseResourcesText(manifest, "golden.xml");
    auto* image = new MemoryImage;
    image->Create(2, 2);
    image->mFilePath = kImageId;
    mState->resources.ReplaceImage(kImageId, image);
    mState->image = image;
    auto* font = new TestSupport::FakeFont;
    font->mName = kFontId;
    mState->resources.ReplaceFont(kFontId, font);
    mState->font = font;
    // Installed last, once both ids lead to their objects. The globals point into mState.
    SetReferenceResources(&mState->resources);
    SetParticleHost(&mState->host);
}

Environment::~Environment()
{
    // Runs before mState is destroyed, so neither global is left pointing at a destroyed host or
    // manager.
    SetParticleHost(nullptr);
    SetReferenceResources(nullptr);
}

Image* Environment::GetImage() const
{
    return mState->image;
}

Font* Environment::GetFont() const
{
    return mState->font;
}

const std::vector<std::string>& Environment::HostCalls() const
{
    return mState->host.calls;
}

Fixture::Fixture(const Environment* environment)
{
    // Without an environment every callable stays empty and every pointer null, which is the state
    // Load fills.
    if (environment == nullptr)
        return;
    // Different ids let a call show which walker it was given: mPlace and mTake store the id of
    // their argument in hits.
    walker = std::make_shared<TestWalker>(1);
    waver = std::make_shared<TestWalker>(2);
    tree = std::make_shared<TTransformTree>();
    tree->SetTranslation(3, 4);
    TestWalker* raw = walker.get();

    // The open forms leave the float to the caller, the bound ones carry 0.5. A raw binding holds
    // only the address, so the walker member has to keep the object alive; a shared binding owns a
    // share of it.
    updateOpenRaw = BindMember(&TestWalker::mUpdate, raw);
    updateOpenShared = BindMember(&TestWalker::mUpdate, walker);
    updateBoundRaw = BindMember(&TestWalker::mUpdate, raw, 0.5f);
    updateBoundShared = BindMember(&TestWalker::mUpdate, walker, 0.5f);
    resetRaw = BindMember(&TestWalker::mReset, raw);
    resetShared = BindMember(&TestWalker::mReset, walker);
    // Raw and shared bindings aim at the same tree with the same values, so their records differ
    // only by the kind of binding. The tree stands at (3, 4) until one of them is called.
    translateRaw = BindMember(&TTransform::mTTransformSetTranslationAbsolute, tree.get(), 1.0f, 0.5f);
    translateShared = BindMember(&TTransform::mTTransformSetTranslationAbsolute, tree, 1.0f, 0.5f);
    stepRaw = BindMember(&TestWalker::mStep, raw, true, 7);
    stepShared = BindMember(&TestWalker::mStep, walker, true, 7);
    askRaw = BindMember(&TestWalker::mAsk, raw, std::string("ab"), true);
    askShared = BindMember(&TestWalker::mAsk, walker, std::string("ab"), true);
    // Here waver is bound as a bare address, while linkShared, takeRaw and the waver member hold
    // it as a shared pointer. After a load all of them must mean one object again.
    placeRaw = BindMember(&TestWalker::mPlace, raw, std::string("place"), true, waver.get());
    // Covers a weak, a filled and an empty pointer in one call: with the walker alive, mLink would
    // give 1 + 2 + 0 = 3.
    linkShared = BindMember(&TestWalker::mLink, walker, std::weak_ptr<TestWalker>(walker), waver,
                            std::shared_ptr<TestWalker>());
    takeRaw = BindMember(&TestWalker::mTake, raw, waver);
    clickShared = BindMember(&TestWalker::mClick, walker);
    // Both arguments stay open. The function type passes a shared pointer by plain reference,
    // which binds to the const reference the member takes.
    useRaw = BindMember(&TestWalker::mUse, raw);
    twice = BindFree(&Twice);

    image = environment->GetImage();
    font = environment->GetFont();
    particle = std::make_shared<Pfx::pfxParticleSystem>(true);
    particle->mName = kParticleId;
    // The four channels differ within each tint, so two swapped channels change the bytes. The
    // values are exact in binary, so they compare equal after a round trip.
    particle->SetTint(0.25f, 0.5f, 0.75f, 1.0f);
    particle->SetParentTint(1.0f, 0.5f, 0.25f, 0.125f);
    particle->SetPaused(true);
    particle->SetOptional(true);
    particle->SetTransform(MakeTranslationTransform(5, 6), true);
    // The same object as the target of the transform calls, saved here as a reference of its own.
    content = tree;
}

Fixture::~Fixture() = default;

// The order of these lines is the file format. A new field goes into Save and Load at the same
// place, and the golden file has to be written again.
void Fixture::Save(BinaryOArchive& ar) const
{
    SaveBoostFunction(ar, empty);
    SaveBoostFunction(ar, updateOpenRaw);
    SaveBoostFunction(ar, updateOpenShared);
    SaveBoostFunction(ar, updateBoundRaw);
    SaveBoostFunction(ar, updateBoundShared);
    SaveBoostFunction(ar, resetRaw);
    SaveBoostFunction(ar, resetShared);
    SaveBoostFunction(ar, translateRaw);
    SaveBoostFunction(ar, translateShared);
    SaveBoostFunction(ar, stepRaw);
    SaveBoostFunction(ar, stepShared);
    SaveBoostFunction(ar, askRaw);
    SaveBoostFunction(ar, askShared);
    SaveBoostFunction(ar, placeRaw);
    SaveBoostFunction(ar, linkShared);
    // Only waver is saved for itself. The walker and the tree get into the archive through the
    // calls and the content, so those two members stay null in a loaded fixture.
    ar << waver;
    SaveBoostFunction(ar, takeRaw);
    SaveBoostFunction(ar, clickShared);
    SaveBoostFunction(ar, useRaw);
    SaveBoostFunction(ar, twice);
    SaveImageRef(ar, image);
    SaveImageRef(ar, noImage);
    SaveFontRef(ar, font);
    SaveFontRef(ar, noFont);
    SaveParticleRef(ar, particle);
    SaveParticleRef(ar, noParticle);
    SaveContentPtr(ar, content);
}

// Repeats the order of Save line by line; one call out of step would read the bytes of another
// field.
void Fixture::Load(BinaryIArchive& ar)
{
    LoadBoostFunction(ar, empty);
    LoadBoostFunction(ar, updateOpenRaw);
    LoadBoostFunction(ar, updateOpenShared);
    LoadBoostFunction(ar, updateBoundRaw);
    LoadBoostFunction(ar, updateBoundShared);
    LoadBoostFunction(ar, resetRaw);
    LoadBoostFunction(ar, resetShared);
    LoadBoostFunction(ar, translateRaw);
    LoadBoostFunction(ar, translateShared);
    LoadBoostFunction(ar, stepRaw);
    LoadBoostFunction(ar, stepShared);
    LoadBoostFunction(ar, askRaw);
    LoadBoostFunction(ar, askShared);
    LoadBoostFunction(ar, placeRaw);
    LoadBoostFunction(ar, linkShared);
    LoadStoredSPtr(ar, waver);
    LoadBoostFunction(ar, takeRaw);
    LoadBoostFunction(ar, clickShared);
    LoadBoostFunction(ar, useRaw);
    LoadBoostFunction(ar, twice);
    LoadImageRef(ar, image);
    LoadImageRef(ar, noImage);
    LoadFontRef(ar, font);
    LoadFontRef(ar, noFont);
    LoadParticleRef(ar, particle);
    LoadParticleRef(ar, noParticle);
    LoadStoredSPtr(ar, content);
}

std::vector<std::uint8_t> GoldenBytes(const Environment& environment)
{
    // A failed save is not reported here: the caller sees it as an empty vector.
    const Fixture fixture(&environment);
    std::vector<std::uint8_t> bytes;
    SaveToBytes(bytes, "golden", [&](BinaryOArchive& ar) { fixture.Save(ar); });
    return bytes;
}

std::string ToHex(const std::vector<std::uint8_t>& bytes)
{
    std::string text;
    // Two digits and the terminating zero.
    char pair[3];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(pair, sizeof(pair), "%02x", bytes[i]);
        text += pair;
        // A line ends after every 32nd byte and after the last: 33 bytes give one full line and
        // one with a single pair, 32 bytes just one line. No bytes give an empty text without a
        // line end.
        text += (i % 32 == 31 || i + 1 == bytes.size()) ? '\n' : ' ';
    }
    return text;
}

std::vector<std::uint8_t> FromHex(const std::string& text)
{
    std::vector<std::uint8_t> bytes;
    // Holds the first digit of a pair until the second arrives; -1 means none is waiting. For "3f"
    // it holds 3, then 3 * 16 + 15 = 63 is stored.
    int high = -1;
    for (const char c : text) {
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        // Any other character is passed over without touching a waiting digit, so line breaks may
        // fall anywhere. A single digit left at the end adds no byte.
        if (digit < 0)
            continue;
        if (high < 0) {
            high = digit;
        } else {
            bytes.push_back(static_cast<std::uint8_t>(high * 16 + digit));
            high = -1;
        }
    }
    return bytes;
}

} // namespace SavedCallsGolden
