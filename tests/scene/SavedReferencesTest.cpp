/*
 * Checks the bytes that saved calls and scene references turn into, and what comes back from them,
 * from intact, damaged and hand-built archives. The tests share an environment that supplies the
 * image, the font and the particle host, and some take the archive header off to compare a single
 * record. Reading shared and raw pointers leaves pending fix-ups in global state; a test that
 * looks at or resolves them after the read opens a PendingFixupsScope first. The usual path is
 * save, load, redirect the fix-ups to live objects, clear the list, then call what was loaded.
 */
#include "SavedCallsFixture.h"
#include "registry/ArchiveBytes.h"
#include "registry/BoundCalls.h"
#include "registry/SavedState.h"
#include "support/CapturedLog.h"
#include "scene/ParticleHost.h"
#include "scene/ParticleSystem.h"
#include "scene/SavedReferences.h"
#include "scene/TransformTree.h"
#include "scene/ValueSerialization.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

using namespace Lume;
using SavedCallsGolden::Environment;
using SavedCallsGolden::Fixture;
using SavedCallsGolden::TestWalker;
using Testing::ArchiveBytes;
using Testing::CapturedLog;
using Bytes = std::vector<std::uint8_t>;

// A file that cannot be opened gives an empty text, which the caller has to check for.
std::string ReadText(const std::string& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string GoldenPath()
{
    return LUME_SAVED_CALLS_GOLDEN;
}

// Saving nothing leaves just the header, so its length is measured here and not written down as a
// number.
Bytes Header()
{
    Bytes bytes;
    SaveToBytes(bytes, "header", [](BinaryOArchive&) {});
    return bytes;
}

// Gives the bytes that save writes, without the header in front, so a test can compare one record
// exactly.
template <typename Save>
Bytes Body(Save&& save)
{
    Bytes bytes;
    EXPECT_TRUE(SaveToBytes(bytes, "refs", [&](BinaryOArchive& ar) { save(ar); }));
    // If the save failed, bytes may be shorter than a header; the smaller length keeps the start
    // of the range inside the vector.
    const std::size_t header = Header().size();
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(std::min(header, bytes.size())), bytes.end());
}

// Gives the offset from the start of bytes, not from the place where the search began, or npos if
// the part is absent. The result can therefore serve as the start of the next search; from must
// not lie past the end.
std::size_t Find(const Bytes& bytes, const Bytes& part, std::size_t from = 0)
{
    const auto found = std::search(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.end(), part.begin(),
                                   part.end());
    return found == bytes.end() ? std::string::npos : static_cast<std::size_t>(found - bytes.begin());
}

class SavedReferencesTest : public ::testing::Test {
protected:
    // The list of fix-ups outlives a single test, so it is emptied on both sides: a test that
    // stops halfway must not leave entries to the next.
    void SetUp() override { DiscardPendingFixups(); }
    void TearDown() override { DiscardPendingFixups(); }

    Environment mEnvironment;
};

TEST_F(SavedReferencesTest, GoldenFixtureMatchesTheCommittedBytesAndLoadsBackEqual)
{
    const Bytes golden = SavedCallsGolden::GoldenBytes(mEnvironment);
    const std::string committed = ReadText(GoldenPath());
    ASSERT_FALSE(committed.empty()) << GoldenPath();
    // Compares the text itself, so line breaks count as well as bytes.
    EXPECT_EQ(SavedCallsGolden::ToHex(golden), committed)
        << "regenerate with: saved_calls_golden --hex tests/fixtures/saved_calls.hex";

    // The transform member bound to (1.0, 0.5): raw, then shared.
    const std::string name = "TTransform::mTTransformSetTranslationAbsolute";
    // Raw and shared records carry the same name. The two numbers behind it, 4 and 12 here and 5
    // and 16 below, tell them apart.
    ArchiveBytes start;
    start.U8(0).Text(name).I32(4).I32(12);
    const std::size_t raw = Find(golden, start.Bytes());
    ASSERT_NE(raw, std::string::npos);
    // The bound floats as they lie in the archive, low byte first.
    const Bytes values{0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x3F};
    const std::size_t rawValues = Find(golden, values, raw);
    ASSERT_NE(rawValues, std::string::npos);
    ArchiveBytes sharedStart;
    sharedStart.U8(0).Text(name).I32(5).I32(16);
    // Starts behind the raw record's values, because Save writes the raw call before the shared
    // one.
    const std::size_t shared = Find(golden, sharedStart.Bytes(), rawValues);
    ASSERT_NE(shared, std::string::npos);
    EXPECT_NE(Find(golden, values, shared), std::string::npos);

    CapturedLog log;
    // Reads the committed text and not the bytes just made, so the test also shows that the stored
    // file can still be loaded.
    const Bytes bytes = SavedCallsGolden::FromHex(committed);
    // Declared before the scope, so it is destroyed after it: the fix-ups refer to callables
    // inside this object.
    Fixture loaded;
    // The fix-ups of the read are resolved below, after it: its own scope keeps them.
    PendingFixupsScope fixups;
    ASSERT_TRUE(LoadFromBytes(bytes, "golden.sav", [&](BinaryIArchive& ar) { loaded.Load(ar); })) << log.Text();
    EXPECT_EQ(log.Text(), "");
    Bytes again;
    ASSERT_TRUE(SaveToBytes(again, "again", [&](BinaryOArchive& ar) { loaded.Save(ar); }));
    // Saving the loaded fixture must give the same bytes again; a field that was dropped or read
    // in the wrong place would show here.
    EXPECT_EQ(again, bytes);

    // The loaded calls act on the loaded objects.
    loaded.translateRaw();
    // target gives null unless the function holds exactly this binder type, so the check also
    // proves that the call came back as a raw binding.
    const auto* binder =
        loaded.translateRaw.target<BoundMemberBinder<void (TTransform::*)(float, float)>>();
    ASSERT_NE(binder, nullptr);
    // The archive holds the target of the raw call, the target of the shared call and the content
    // as three separate entries; after the load they must be one object.
    EXPECT_EQ(binder->target, loaded.content.get());
    EXPECT_EQ(loaded.translateShared.target<SharedBoundMemberBinder<void (TTransform::*)(float, float)>>()
                  ->target.get(),
              binder->target);
    loaded.placeRaw();
    const TestWalker* walker = loaded.updateOpenShared.target<SharedMemberBinder<void (TestWalker::*)(float)>>()
                                   ->target.get();
    // mPlace stores the id of its pointer argument, so hits becomes 2 only if the bare address now
    // leads to the loaded waver.
    EXPECT_EQ(walker->hits, loaded.waver->id);
    EXPECT_EQ(walker->text, "place");
    EXPECT_EQ(loaded.image, mEnvironment.GetImage());
    EXPECT_EQ(loaded.font, mEnvironment.GetFont());
    EXPECT_EQ(loaded.noImage, nullptr);
    EXPECT_EQ(loaded.noFont, nullptr);
    ASSERT_NE(loaded.particle, nullptr);
    EXPECT_EQ(loaded.particle->GetResourceName(), SavedCallsGolden::kParticleId);
    EXPECT_EQ(loaded.noParticle, nullptr);

    // Redirected to live objects, the loaded copies go.
    Fixture live(&mEnvironment);
    // Shared and raw holders of an old object are redirected by separate calls, and both have to
    // run before the list is cleared. The old walker's address tells which entries are meant.
    ResolveSharedFixups(walker, live.walker);
    ResolveRawFixups(walker, live.walker.get());
    ResolveSharedFixups(loaded.content.get(), live.tree);
    ResolveRawFixups(loaded.content.get(), live.tree.get());
    ClearPendingFixups();
    loaded.stepRaw();
    // The live walker starts at 0 and the call adds its bound 7, so 7 shows that the raw call now
    // reaches it.
    EXPECT_EQ(live.walker->hits, 7);
    loaded.translateShared();
    // The live tree stood at x = 3; the bound 1.0 shows that the shared call moved this tree and
    // not the loaded one.
    EXPECT_EQ(live.tree->GetPosition().x, 1.0f);
}

// What the fuzzer of saved calls does, over every truncation of the golden
// archive and three values in each of its bytes.
TEST_F(SavedReferencesTest, DamagedGoldenArchivesFailCleanlyOrLoadAndResolve)
{
    const Bytes golden = SavedCallsGolden::GoldenBytes(mEnvironment);
    Fixture live(&mEnvironment);
    CapturedLog log;
    int loads = 0;
    // Each attempt gets a new fixture and its own scope, so no damaged read affects the next. The
    // assertion at the end leaves only the lambda, so the remaining archives are still tried.
    const auto tryLoad = [&](const Bytes& bytes) {
        Fixture loaded;
        // The fix-ups of the read are resolved after it: its own scope keeps them.
        PendingFixupsScope fixups;
        if (LoadFromBytes(bytes, "damaged.sav", [&](BinaryIArchive& ar) { loaded.Load(ar); })) {
            ++loads;
            using OpenUpdate = MemberBinder<void (TestWalker::*)(float)>;
            // Damaged bytes can load as another kind of call or as an empty one; target is then
            // null and there is no walker to redirect.
            if (const auto* binder = loaded.updateOpenRaw.target<OpenUpdate>()) {
                ResolveSharedFixups(binder->target, live.walker);
                ResolveRawFixups(binder->target, live.walker.get());
            }
            // The address is kept in a local, so both calls look for the same old object even once
            // loaded.content has been redirected.
            if (const TClipContent* content = loaded.content.get()) {
                ResolveSharedFixups(content, live.tree);
                ResolveRawFixups(content, live.tree.get());
            }
            ClearPendingFixups();
        }
        // Holds for both outcomes: a failed load must leave no entries behind, and a successful
        // one has just cleared its own.
        ASSERT_EQ(GetPendingFixupCount(), 0);
    };
    // Runs from the empty archive to one byte short of the whole; the intact one follows at the
    // end.
    for (std::size_t length = 0; length < golden.size(); ++length)
        tryLoad(Bytes(golden.begin(), golden.begin() + static_cast<std::ptrdiff_t>(length)));
    // Begins after the header, so each changed byte belongs to a record and the reader is not
    // turned away at the header.
    for (std::size_t i = Header().size(); i < golden.size(); ++i) {
        for (const std::uint8_t value : {0x00, 0x01, 0xFF}) {
            // Writing the value already there would only repeat the intact archive. A byte of
            // 0x01, for example, is tried with 0x00 and 0xFF alone.
            if (golden[i] == value)
                continue;
            Bytes damaged = golden;
            damaged[i] = value;
            tryLoad(damaged);
        }
    }
    tryLoad(golden);
    // The intact archive accounts for one load, so more than one means that some damaged archive
    // loaded too and went through the resolving above.
    EXPECT_GT(loads, 1);
}

// A content whose TClipContent part is not at its start.
struct Prefix {
    virtual ~Prefix() = default;
    int padding = 0;
};
// Prefix comes first among the bases, so a pointer to the TRenderable part lies behind the start
// of the object. Swapping the bases would take away the shift the test needs.
struct ShiftedContent : Prefix, TRenderable {
};

TEST_F(SavedReferencesTest, ShiftedContentPointerAbortsTheSave)
{
    CapturedLog log;
    // Converting to the base type is what shifts the stored pointer; the object itself is an
    // ordinary one.
    std::shared_ptr<TRenderable> shifted = std::make_shared<ShiftedContent>();
    Bytes bytes;
    EXPECT_FALSE(SaveToBytes(bytes, "state", [&](BinaryOArchive& ar) { SaveContentPtr(ar, shifted); }));
    // An aborted save hands back no bytes at all, not the part written before the error.
    EXPECT_TRUE(bytes.empty());
    ASSERT_FALSE(log.Lines().empty());
    EXPECT_EQ(log.Lines()[0], "Error : SaveContentPtr - saving shifted pointer !");

    // The counterpart: a tree held through its base type saves without complaint and comes back as
    // a tree.
    std::shared_ptr<TClipContent> tree = std::make_shared<TTransformTree>();
    std::shared_ptr<TClipContent> loaded;
    ASSERT_TRUE(SaveToBytes(bytes, "state", [&](BinaryOArchive& ar) { SaveContentPtr(ar, tree); }));
    // The count is looked at after the read: its own scope keeps the entry.
    PendingFixupsScope fixups;
    ASSERT_TRUE(LoadFromBytes(bytes, "state", [&](BinaryIArchive& ar) { LoadStoredSPtr(ar, loaded); }));
    EXPECT_NE(std::dynamic_pointer_cast<TTransformTree>(loaded), nullptr);
    // The one shared pointer read has one entry waiting, which would redirect it if a live object
    // took over.
    EXPECT_EQ(GetPendingFixupCount(), 1);
}

TEST_F(SavedReferencesTest, ImageAndFontReferencesGoByResourceId)
{
    Image* image = mEnvironment.GetImage();
    Font* font = mEnvironment.GetFont();
    Image* noImage = nullptr;
    Font* noFont = nullptr;
    // A null reference is a single 0 byte with no id behind it; a set one is a 1 followed by the
    // id.
    EXPECT_EQ(Body([&](BinaryOArchive& ar) { SaveImageRef(ar, noImage); }), Bytes{0x00});
    EXPECT_EQ(Body([&](BinaryOArchive& ar) { SaveFontRef(ar, noFont); }), Bytes{0x00});
    ArchiveBytes imageBytes;
    imageBytes.U8(1).Text(SavedCallsGolden::kImageId);
    EXPECT_EQ(Body([&](BinaryOArchive& ar) { SaveImageRef(ar, image); }), imageBytes.Bytes());
    ArchiveBytes fontBytes;
    fontBytes.U8(1).Text(SavedCallsGolden::kFontId);
    EXPECT_EQ(Body([&](BinaryOArchive& ar) { SaveFontRef(ar, font); }), fontBytes.Bytes());

    struct Case {
        const char* what;
        ArchiveBytes bytes;
        Image* image;
        Font* font;
        std::string log;
    };
    // Built by hand, so reading is tested apart from writing. An unknown id does not fail the
    // load: the pointer becomes null and a message is logged. The messages are joined without a
    // separator, image first.
    Case cases[] = {
        {"null", ArchiveBytes().Header().U8(0).U8(0), nullptr, nullptr, ""},
        {"known", ArchiveBytes().Header().U8(1).Text(SavedCallsGolden::kImageId).U8(1).Text(SavedCallsGolden::kFontId),
         image, font, ""},
        {"unknown", ArchiveBytes().Header().U8(1).Text("IMAGE_NONE").U8(1).Text("FONT_NONE"), nullptr, nullptr,
         "Can't load image 'IMAGE_NONE'Can't load font 'FONT_NONE'"},
    };
    for (Case& c : cases) {
        CapturedLog log;
        // Both start out set, so a null result proves that the load wrote it.
        Image* loadedImage = image;
        Font* loadedFont = font;
        ASSERT_TRUE(LoadFromBytes(c.bytes.Bytes(), "refs", [&](BinaryIArchive& ar) {
            LoadImageRef(ar, loadedImage);
            LoadFontRef(ar, loadedFont);
        })) << c.what;
        EXPECT_EQ(loadedImage, c.image) << c.what;
        EXPECT_EQ(loadedFont, c.font) << c.what;
        EXPECT_EQ(log.Text(), c.log) << c.what;
    }
}

TEST_F(SavedReferencesTest, ParticleReferenceWritesItsFieldsInOrder)
{
    auto system = std::make_shared<Pfx::pfxParticleSystem>(true);
    system->mName = "PARTICLE_X";
    system->SetTint(0.25f, 0.5f, 0.75f, 1.0f);
    system->SetParentTint(0.125f, 0.25f, 0.5f, 0.75f);
    system->SetInfinite(true);
    system->SetManaged(true);
    system->SetOptional(true);
    // Starting and then ending the emission keeps two flags apart: the record must say not
    // stopped, yet ended.
    system->Start();
    system->EndEmission();
    const LumeTransform2D transform = MakeTranslationTransform(7, 8);
    system->SetTransform(transform, true);

    const Bytes saved = Body([&](BinaryOArchive& ar) { SaveParticleRef(ar, system); });
    const LumeMatrix3& matrix = transform;
    // The archive itself supplies the matrix bytes, so this test fixes where the matrix stands in
    // the record and not how it is laid out.
    const Bytes matrixRecord = Body([&](BinaryOArchive& ar) { ar << matrix; });
    auto expected = ArchiveBytes().U8(1).Text("PARTICLE_X");
    // Alpha is written first: the tint set as 0.25, 0.5, 0.75, 1.0 goes out as 1.0, 0.25, 0.5,
    // 0.75, and the parent's tint follows in the same way.
    for (const float value : {1.0f, 0.25f, 0.5f, 0.75f, 0.75f, 0.125f, 0.25f, 0.5f})
        expected.U32(*reinterpret_cast<const std::uint32_t*>(&value));
    // paused, infinite, stopped, managed
    expected.U8(0).U8(1).U8(0).U8(1);
    Bytes all = expected.Bytes();
    all.insert(all.end(), matrixRecord.begin(), matrixRecord.end());
    // ended (emission stopped), optional
    all.push_back(1);
    all.push_back(1);
    EXPECT_EQ(saved, all);

    std::shared_ptr<Pfx::pfxParticleSystem> none;
    EXPECT_EQ(Body([&](BinaryOArchive& ar) { SaveParticleRef(ar, none); }), Bytes{0x00});
}

// Three systems in different states go through one archive: one stopped, one managed and infinite
// whose emission has ended, and one paused before it ever started.
TEST_F(SavedReferencesTest, ParticleSystemsComeBackInTheirSavedState)
{
    auto stopped = std::make_shared<Pfx::pfxParticleSystem>(true);
    stopped->mName = "STOPPED";
    stopped->Start();
    stopped->Update(0.5f);
    stopped->Stop(true);
    auto endless = std::make_shared<Pfx::pfxParticleSystem>(true);
    endless->mName = "ENDLESS";
    endless->SetInfinite(true);
    endless->SetManaged(true);
    endless->Start();
    endless->EndEmission();
    auto paused = std::make_shared<Pfx::pfxParticleSystem>(true);
    paused->mName = "PAUSED";
    paused->SetPaused(true);
    paused->SetTint(0.5f, 0.5f, 0.5f, 0.5f);
    Bytes bytes;
    ASSERT_TRUE(SaveToBytes(bytes, "particles", [&](BinaryOArchive& ar) {
        SaveParticleRef(ar, stopped);
        SaveParticleRef(ar, endless);
        SaveParticleRef(ar, paused);
    }));

    std::shared_ptr<Pfx::pfxParticleSystem> loaded[3];
    ASSERT_TRUE(LoadFromBytes(bytes, "particles", [&](BinaryIArchive& ar) {
        for (auto& system : loaded)
            LoadParticleRef(ar, system);
    }));
    for (const auto& system : loaded)
        ASSERT_NE(system, nullptr);
    // The managed flag picks the way back: the managed system is spawned, the other two are
    // created. The log also shows that they are asked for in the order they were saved.
    EXPECT_EQ(mEnvironment.HostCalls(), (std::vector<std::string>{"create STOPPED", "spawn ENDLESS", "create PAUSED"}));
    EXPECT_TRUE(loaded[0]->IsEmissionStopped());
    // An age of -2 marks the system that was stopped. The endless one has also ended its emission
    // but must not get this age, so the two states stay distinct after a load.
    EXPECT_EQ(loaded[0]->GetAge(), -2.0f);
    EXPECT_EQ(loaded[0]->GetParticleCount(), 0);
    EXPECT_TRUE(loaded[1]->IsInfinite());
    EXPECT_TRUE(loaded[1]->IsEmissionStopped());
    EXPECT_NE(loaded[1]->GetAge(), -2.0f);
    EXPECT_TRUE(loaded[2]->IsPaused());
    float r, g, b, a;
    loaded[2]->GetTint(r, g, b, a);
    EXPECT_EQ(a, 0.5f);
}

TEST_F(SavedReferencesTest, ParticleWithoutAHostIsLoggedAndItsFieldsRead)
{
    auto system = std::make_shared<Pfx::pfxParticleSystem>(true);
    system->mName = "PARTICLE_X";
    // Written right behind the reference. It reads back correctly only if the load consumes
    // exactly the particle's fields, even with no system to put them in.
    const std::int32_t after = 0x1234;
    Bytes bytes;
    ASSERT_TRUE(SaveToBytes(bytes, "particles", [&](BinaryOArchive& ar) {
        SaveParticleRef(ar, system);
        ar << after;
    }));
    // Taken away after the save, so only the load goes without a host. The environment's
    // destructor clears it again anyway, so nothing has to be restored.
    SetParticleHost(nullptr);
    CapturedLog log;
    // Starts out set, so the null below shows that the load cleared it.
    std::shared_ptr<Pfx::pfxParticleSystem> loaded = system;
    std::int32_t next = 0;
    ASSERT_TRUE(LoadFromBytes(bytes, "particles", [&](BinaryIArchive& ar) {
        LoadParticleRef(ar, loaded);
        ar >> next;
    }));
    EXPECT_EQ(loaded, nullptr);
    EXPECT_EQ(next, after);
    EXPECT_EQ(log.Text(), "Can't load particle 'PARTICLE_X'");
}

} // namespace
