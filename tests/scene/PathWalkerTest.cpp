/*
 * Checks a walker that moves a transform along a queue of paths. Each update adds time, moves the
 * target by the difference between two path positions and ends at most one path, carrying the time
 * left over. Further tests save a walker part of the way, load it and compare it with one that was
 * never saved, redirect a loaded walker to another transform, and save its update as a named call.
 * Walker and target are shared objects, and loading must keep the link between them.
 */
#include "registry/BoundCalls.h"
#include "registry/SavedState.h"
#include "support/CapturedLog.h"
#include "scene/BezierPath.h"
#include "scene/PathWalker.h"
#include "scene/Transform.h"

#include <boost/serialization/shared_ptr.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>

namespace Lume {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::shared_ptr<TTransform> TransformAt(float x, float y)
{
    auto transform = std::make_shared<TTransform>();
    transform->SetTranslation(x, y);
    return transform;
}

TEST(PathWalkerTest, OnePathEndsPerUpdateAndTheRestIsCarried)
{
    const auto target = TransformAt(5, 5);
    PathWalker walker(target);
    // Add returns the walker itself, so calls can be chained. The paths passed here are
    // temporaries, so the walker has to keep paths of its own.
    EXPECT_EQ(&walker.Add(LinePath(1.0f, LumeVector2(10, 0))).Add(LinePath(1.0f, LumeVector2(0, 20))), &walker);
    EXPECT_FLOAT_EQ(walker.GetTotalDuration(), 2.0f);

    // The first path ends after 1 s and moves the target from (5, 5) to (15, 5). The other 0.5 s
    // is stored as time on the second path but moves nothing until the next update.
    walker.mUpdate(1.5f);
    EXPECT_EQ(target->GetPosition(), LumeVector2(15, 5)) << "only to the end of the first path";
    ASSERT_EQ(walker.GetPathCount(), 1);
    EXPECT_EQ(walker.GetCurrentPath()->GetPosition(1.0f), LumeVector2(0, 20));
    EXPECT_FLOAT_EQ(walker.GetTime(), 0.5f);

    // The time becomes 0.5 + 0.5 = 1, so this update applies the whole second path, including the
    // half second carried over.
    walker.mUpdate(0.5f);
    EXPECT_EQ(target->GetPosition(), LumeVector2(15, 25));
    EXPECT_EQ(walker.GetPathCount(), 0);
    walker.mUpdate(1.0f);
    EXPECT_EQ(target->GetPosition(), LumeVector2(15, 25)) << "an empty walker does nothing";
    EXPECT_FLOAT_EQ(walker.GetTime(), 0.0f);
}

TEST(PathWalkerTest, AWalkerMovesOnlyByDifferencesOfItsPaths)
{
    const auto target = TransformAt(0, 0);
    PathWalker walker(target);
    walker.Add(LinePath(1.0f, LumeVector2(10, 0)));
    walker.mUpdate(0.25f);
    target->Translate(100, 100); // someone else moves it meanwhile
    // Each quarter second adds 2.5 units to wherever the target is: 2.5 + 100 + 2.5 = 105.
    walker.mUpdate(0.25f);
    EXPECT_EQ(target->GetPosition(), LumeVector2(105, 100));
}

TEST(PathWalkerTest, ALoopingWalkerRequeuesItsPathsAndNeverEnds)
{
    const auto target = TransformAt(0, 0);
    PathWalker walker(target);
    walker.Add(LinePath(1.0f, LumeVector2(10, 0))).Add(LinePath(1.0f, LumeVector2(-10, 0)));
    walker.SetLooping(true);
    EXPECT_EQ(walker.GetTotalDuration(), 3.4028235e38f);
    EXPECT_EQ(walker.GetTotalDuration(), std::numeric_limits<float>::max());
    const auto first = walker.GetCurrentPath();
    // Each update ends one path, so five of them go out, back, out, back and out, which leaves the
    // target at x = 10 with the return path next.
    for (int step = 0; step < 5; ++step)
        walker.mUpdate(1.0f);
    EXPECT_EQ(walker.GetPathCount(), 2);
    EXPECT_NE(walker.GetCurrentPath(), first);
    EXPECT_EQ(target->GetPosition(), LumeVector2(10, 0));
    walker.mUpdate(1.0f);
    // The same path object comes round again: it goes to the back of the queue and is not replaced
    // by a copy.
    EXPECT_EQ(walker.GetCurrentPath(), first);
    EXPECT_EQ(target->GetPosition(), LumeVector2(0, 0));
}

TEST(PathWalkerTest, AGoneTargetLeavesTimeAndQueueRunning)
{
    auto target = TransformAt(0, 0);
    PathWalker walker(target);
    walker.Add(LinePath(1.0f, LumeVector2(10, 0))).Add(LinePath(1.0f, LumeVector2(0, 10)));
    walker.mUpdate(0.5f);
    // The walker does not keep its target alive, so releasing the last owner here makes GetTarget
    // return null.
    target.reset();
    EXPECT_EQ(walker.GetTarget(), nullptr);
    walker.mUpdate(1.0f);
    EXPECT_EQ(walker.GetPathCount(), 1);
    EXPECT_FLOAT_EQ(walker.GetTime(), 0.5f);
    walker.mUpdate(0.5f);
    EXPECT_EQ(walker.GetPathCount(), 0);

    PathWalker alone;
    alone.Add(LinePath(1.0f, LumeVector2(10, 0)));
    alone.mUpdate(2.0f);
    EXPECT_EQ(alone.GetPathCount(), 0);
}

// The three kinds of path and a walker on them, partly walked.
struct WalkerState {
    std::shared_ptr<TTransform> target;
    std::shared_ptr<PathWalker> walker;

    // Target and walker are written and read in the same order. Boost tracks shared objects, so
    // the transform the walker refers to is restored as the one read into target.
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar& target;
        ar& walker;
    }
};

// Each call builds a separate but equal state, so two results can be walked apart and compared.
// The paths last 0.4, 0.6 and 0.7 s, 1.7 s in all.
WalkerState MixedWalker()
{
    WalkerState state;
    state.target = TransformAt(40, 60);
    state.walker = std::make_shared<PathWalker>(state.target);
    cBezierPath curve;
    for (const LumeVector2& p : {LumeVector2(0, 0), LumeVector2(20, -30), LumeVector2(60, -30), LumeVector2(80, 0)})
        curve.AddPoint(p);
    curve.SetDuration(0.7f);
    curve.SetOffset(LumeVector2(3, 4));
    curve.SetMode(1);
    state.walker->Add(LinePath(0.4f, LumeVector2(30, 10)))
        .Add(CirclePath(0.6f, LumeVector2(-20, 25), 30.0f, true, true))
        .Add(curve);
    return state;
}

void Walk(PathWalker& walker)
{
    // 300 steps of 0.01 s make 3 s, enough for all three paths although an update ends no more
    // than one.
    for (int step = 0; step < 300; ++step)
        walker.mUpdate(0.01f);
}

bool Contains(const Bytes& bytes, const std::string& text)
{
    return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

TEST(PathWalkerTest, AWalkerSavedMidWayEndsWhereTheUnsavedOneDoes)
{
    WalkerState unsaved = MixedWalker();
    WalkerState saved = MixedWalker();
    // 0.3 s lies inside the first path of 0.4 s, so the save happens with a path partly walked and
    // two still waiting.
    for (int step = 0; step < 30; ++step) {
        unsaved.walker->mUpdate(0.01f);
        saved.walker->mUpdate(0.01f);
    }
    Bytes bytes;
    ASSERT_TRUE(SaveToBytes(bytes, "walker", [&](BinaryOArchive& ar) { ar << saved; }));
    // Paths are written through base pointers, so under their class names.
    for (const char* name : {"LinePath", "CirclePath", "cBezierPath"})
        EXPECT_TRUE(Contains(bytes, name)) << name;

    WalkerState loaded;
    ASSERT_TRUE(LoadFromBytes(bytes, "walker.sav", [&](BinaryIArchive& ar) { ar >> loaded; }));
    // Reading leaves fix-ups pending. This test has nothing to redirect, so they are dropped and
    // cannot reach a later one.
    ClearPendingFixups();
    ASSERT_NE(loaded.walker, nullptr);
    EXPECT_EQ(loaded.walker->GetTarget(), loaded.target) << "the target is the one read with it";
    EXPECT_EQ(loaded.target->GetPosition(), saved.target->GetPosition());

    Walk(*unsaved.walker);
    Walk(*loaded.walker);
    EXPECT_EQ(loaded.walker->GetPathCount(), 0);
    // Compared exactly, without a tolerance: both walkers must go through the same float
    // operations.
    EXPECT_EQ(loaded.target->GetPosition(), unsaved.target->GetPosition());
    Bytes again;
    ASSERT_TRUE(SaveToBytes(again, "walker", [&](BinaryOArchive& ar) { ar << loaded; }));
    Bytes unsavedBytes;
    ASSERT_TRUE(SaveToBytes(unsavedBytes, "walker", [&](BinaryOArchive& ar) { ar << unsaved; }));
    // Comparing the archives also covers saved state that the getters do not show.
    EXPECT_EQ(again, unsavedBytes);
}

TEST(PathWalkerTest, ALoadedWalkerIsRedirectedToTheLiveTarget)
{
    const WalkerState saved = MixedWalker();
    Bytes bytes;
    ASSERT_TRUE(SaveToBytes(bytes, "walker", [&](BinaryOArchive& ar) { ar << saved.walker; }));
    std::shared_ptr<PathWalker> loaded;
    // The test resolves the read's fix-ups after it: its own scope keeps them.
    PendingFixupsScope fixups;
    ASSERT_TRUE(LoadFromBytes(bytes, "walker.sav", [&](BinaryIArchive& ar) { ar >> loaded; }));
    const auto live = TransformAt(0, 0);
    // Holding the read target keeps its address valid, which is the key by which the fix-ups are
    // found. They have to be resolved before they are cleared.
    const std::shared_ptr<TTransform> readTarget = loaded->GetTarget();
    ResolveSharedFixups(readTarget.get(), live);
    ClearPendingFixups();
    EXPECT_EQ(loaded->GetTarget(), live);
    // 0.4 s is the whole first path, so the live transform moves from (0, 0) to (30, 10), whatever
    // position was saved.
    loaded->mUpdate(0.4f);
    EXPECT_NEAR(live->GetPosition().x, 30.0f, 1e-4f);
    EXPECT_NEAR(live->GetPosition().y, 10.0f, 1e-4f);
}

TEST(PathWalkerTest, TheUpdateIsSavedByItsRegisteredName)
{
    // A bound call is written under the name found here, so without the registration the save
    // below could not name it.
    ASSERT_NE(nsFunctionInfo::FindFunctionInfoByName("PathWalker::mUpdate"), nullptr);
    const auto walker = std::make_shared<PathWalker>();
    const std::function<void(float)> update = BindMember(&PathWalker::mUpdate, walker);
    Bytes bytes;
    ASSERT_TRUE(SaveToBytes(bytes, "call", [&](BinaryOArchive& ar) { SaveBoostFunction(ar, update); }));
    EXPECT_TRUE(Contains(bytes, "PathWalker::mUpdate"));
}

// The saved-archive fuzzer's seed "walker-three-paths" is this walker and its
// target after 0.3 s, saved as the fuzzer reads them. With LUME_WRITE_WALKER_SEED
// set to a file name the test writes the bytes there, to renew the seed.
TEST(PathWalkerTest, TheFuzzSeedIsTheSavedMixedWalker)
{
    WalkerState state = MixedWalker();
    for (int step = 0; step < 30; ++step)
        state.walker->mUpdate(0.01f);
    Bytes bytes;
    ASSERT_TRUE(SaveToBytes(bytes, "seed", [&](BinaryOArchive& ar) { ar << state.target << state.walker; }));
    // The temporary stream is closed at the end of the statement, so a renewed seed is on disk
    // before it is read back below.
    if (const char* out = std::getenv("LUME_WRITE_WALKER_SEED"))
        std::ofstream(out, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    std::streamsize(bytes.size()));
    // The directory macro must be a string literal, since it is joined with the rest of the path
    // at compile time.
    std::ifstream seed(LUME_FUZZ_CORPUS_DIR "/saved_archive/walker-three-paths", std::ios::binary);
    ASSERT_TRUE(seed.is_open());
    // Stream buffer iterators read raw bytes; formatted reading would skip those that look like
    // white space.
    const Bytes committed{std::istreambuf_iterator<char>(seed), std::istreambuf_iterator<char>()};
    EXPECT_EQ(committed, bytes) << "renew the seed with LUME_WRITE_WALKER_SEED";
}

} // namespace
} // namespace Lume
