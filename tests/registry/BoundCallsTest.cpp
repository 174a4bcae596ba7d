/*
 * Checks that a std::function holding a bound member or a free function can be written to a binary
 * archive under a registered name and read back as a working call. The static infos register the
 * test functions, and the fixture either reduces a save to its raw record bytes or puts an archive
 * header in front of hand-built ones so that they can be loaded. Reading rebuilds a binder around
 * loaded copies of its target and values and queues pending fix-ups for the pointer slots in it,
 * which the later tests resolve, clear or leave alone. Fix-up entries refer to slots by address,
 * so slots must outlive them unless the entries are dropped unread. TestWalker::sLive is compared
 * before and after loads to show when loaded copies are released.
 */
#include "ArchiveBytes.h"
#include "BoundCallsTestTypes.h"
#include "support/CapturedLog.h"
#include "registry/BoundCalls.h"
#include "registry/SavedState.h"

#include <boost/serialization/export.hpp>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

// Must stay at global scope and after the archive headers, because the export instantiates the
// class's serialization code for the archive types known at this point.
BOOST_CLASS_EXPORT(BoundCallsTest::TestWalker)

namespace BoundCallsTest {

// Tests take this count as a baseline after creating their own walkers, so a later live + 1 means
// one extra object, usually a loaded copy.
int TestWalker::sLive = 0;

int FreeTwice(int x)
{
    return 2 * x;
}

} // namespace BoundCallsTest

namespace {

using namespace Lume;
using namespace Lume::nsFunctionInfo;
using BoundCallsTest::FreeTwice;
using BoundCallsTest::TestObject;
using BoundCallsTest::TestWalker;
using BoundCallsTest::TwoBases;
using Testing::ArchiveBytes;
using Testing::CapturedLog;
using Bytes = std::vector<std::uint8_t>;

// Constructing an info enters it in the registry, and within this file that happens in order of
// definition, which matters because the first matching info wins on saving. The quoted name is the
// text stored in records, so changing it breaks both the byte expectations below and the loading
// of records written under the old name.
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
// The reference parameter makes this member usable as an open call only: a record that claims it
// is fully bound is refused on load.
cFunctionInfo<void (TestWalker::*)(TestObject&)> gClickInfo("TestWalker::mClick", &TestWalker::mClick);
// The second parameter is a reference to const, yet the callable saved from it takes a non-const
// reference, so the info has to describe that signature as well.
cFunctionInfo<int (TestWalker::*)(TestObject&, const std::shared_ptr<TestWalker>&)> gUseInfo("TestWalker::mUse",
                                                                                           &TestWalker::mUse);
// The same member under two names: saving writes the first.
cFunctionInfo<void (TestWalker::*)(int)> gTwiceInfo("TestWalker::mTwice", &TestWalker::mTwice);
// Has the same type and member pointer as gTwiceInfo, so it must be defined after it for saves to
// use the first name. On loading, both names are accepted.
cFunctionInfo<void (TestWalker::*)(int)> gTwiceAliasInfo("TestWalker::mTwiceAlias", &TestWalker::mTwice);
cFunctionInfo<int (*)(int)> gFreeInfo("BoundCallsTest::FreeTwice", &FreeTwice);

// Fixture for tests of the record format, the registry and the fix-up list. The pending list
// outlives a single test, so it is emptied on both sides to keep the counts in one test
// independent of another.
class SavedCallsTest : public ::testing::Test {
protected:
    // Entries point into the tests' callables, which are gone by now: dropped unread.
    void SetUp() override { DiscardPendingFixups(); }
    void TearDown() override { DiscardPendingFixups(); }

    // Saves nothing, which leaves just the preamble that the archive itself writes. Taking it from
    // a real save spares the tests from spelling out bytes that belong to the serialization
    // library.
    static Bytes Header()
    {
        Bytes bytes;
        // A helper that returns a value can use EXPECT but not ASSERT, since a fatal assertion
        // returns from the function without a value.
        EXPECT_TRUE(SaveToBytes(bytes, "header", [](BinaryOArchive&) {}));
        return bytes;
    }

    // The record bytes after the archive header.
    template <typename Save>
    static Bytes Body(Save&& save)
    {
        Bytes bytes;
        EXPECT_TRUE(SaveToBytes(bytes, "calls", [&](BinaryOArchive& ar) { save(ar); }));
        const std::size_t header = Header().size();
        // The min keeps the range valid when a save failed and produced fewer bytes than the
        // header: the result is then empty and the comparison in the test fails normally.
        return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(std::min(header, bytes.size())), bytes.end());
    }

    // Sig is deduced when a std::function is passed. A BindMember or BindFree result is a
    // different type, so callers name Sig explicitly and the binder converts to the std::function.
    template <typename Sig>
    static Bytes SaveCall(const std::function<Sig>& callable)
    {
        return Body([&](BinaryOArchive& ar) { EXPECT_TRUE(SaveBoostFunction(ar, callable)); });
    }

    // The record of a target saved first in an archive.
    template <typename T>
    static Bytes TargetRecord(const T& target)
    {
        // Archives write class details with the first object of a type and refer back to objects
        // already stored, so these bytes match a call's target only where that target is also the
        // first object in its archive.
        return Body([&](BinaryOArchive& ar) { ar << target; });
    }

    // Builds the part in front of the target. The forms used are 0 for a free function, 2 and 3
    // for an open call on a raw or shared target, and 4 and 5 for a fully bound call on a raw or
    // shared target.
    static Bytes RecordStart(const std::string& name, int form, int size)
    {
        ArchiveBytes bytes;
        // The leading 0 says that a call follows. An empty callable has 1 in this place and
        // nothing after it.
        bytes.U8(0).Text(name).I32(form).I32(size);
        return bytes.Bytes();
    }

    static Bytes Concat(std::initializer_list<Bytes> parts)
    {
        Bytes all;
        for (const Bytes& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    }

    static Bytes WithHeader(const Bytes& body) { return Concat({Header(), body}); }

    // The result comes from LoadFromBytes alone. Whatever LoadBoostFunction returns inside the
    // lambda is dropped unless the lambda checks it, so a refused record has to fail the read by
    // itself for the EXPECT_FALSE tests to pass.
    template <typename Fn>
    static bool Load(const Bytes& bytes, Fn&& load)
    {
        return LoadFromBytes(bytes, "calls.sav", [&](BinaryIArchive& ar) { load(ar); });
    }
};

// --- Records ---------------------------------------------------------------

TEST_F(SavedCallsTest, EmptyCallableIsOneByteAndLoadsEmpty)
{
    std::function<void()> empty;
    EXPECT_EQ(SaveCall(empty), Bytes{0x01});

    TestWalker walker;
    // Starts out holding a call, so that the empty record is seen to clear the callable and not
    // merely to leave it untouched.
    std::function<void()> held = BindMember(&TestWalker::mReset, &walker);
    ASSERT_TRUE(Load(WithHeader({0x01}), [&](BinaryIArchive& ar) { EXPECT_TRUE(LoadBoostFunction(ar, held)); }));
    EXPECT_FALSE(held);
    EXPECT_EQ(GetPendingFixupCount(), 0);
}

// Compares whole records byte by byte. The reference bytes and the saves use the same walkers, and
// no callable is run in between, since a call could change the state that is written with the
// target.
TEST_F(SavedCallsTest, RecordsOfEachFormHoldNameFormSizeTargetAndValues)
{
    TestWalker walker;
    auto shared = std::make_shared<TestWalker>();
    const Bytes raw = TargetRecord(static_cast<TestWalker*>(&walker));
    const Bytes sharedRecord = TargetRecord(shared);
    // 0.5f is 0x3F000000, stored with the low byte first.
    const Bytes half{0x00, 0x00, 0x00, 0x3F};
    // A bool takes one byte and the int 7 takes four, low byte first, with no padding between
    // them.
    const Bytes trueSeven{0x01, 0x07, 0x00, 0x00, 0x00};
    // A string is its length as four bytes, here 2, followed by the characters 'a' and 'b'; the
    // last byte is the bool.
    const Bytes abTrue{0x02, 0x00, 0x00, 0x00, 0x61, 0x62, 0x01};

    struct Case {
        const char* what;
        Bytes saved;
        Bytes expected;
    };
    // The size field adds fixed amounts: 4 for a raw target or 8 for a shared one, then 4 for a
    // float or int, 1 for a bool and 28 for a string. So mAsk on a raw target gives 4 + 28 + 1 =
    // 33, although its values take up seven bytes in the record. The size therefore cannot be used
    // to skip over a record.
    const Case cases[] = {
        {"open, raw", SaveCall<void(float)>(BindMember(&TestWalker::mUpdate, &walker)),
         Concat({RecordStart("TestWalker::mUpdate", 2, 4), raw})},
        {"open, shared", SaveCall<void(float)>(BindMember(&TestWalker::mUpdate, shared)),
         Concat({RecordStart("TestWalker::mUpdate", 3, 8), sharedRecord})},
        {"float bound, raw", SaveCall<void()>(BindMember(&TestWalker::mUpdate, &walker, 0.5f)),
         Concat({RecordStart("TestWalker::mUpdate", 4, 8), raw, half})},
        {"float bound, shared", SaveCall<void()>(BindMember(&TestWalker::mUpdate, shared, 0.5f)),
         Concat({RecordStart("TestWalker::mUpdate", 5, 12), sharedRecord, half})},
        {"parameterless, raw", SaveCall<void()>(BindMember(&TestWalker::mReset, &walker)),
         Concat({RecordStart("TestWalker::mReset", 4, 4), raw})},
        {"parameterless, shared", SaveCall<void()>(BindMember(&TestWalker::mReset, shared)),
         Concat({RecordStart("TestWalker::mReset", 5, 8), sharedRecord})},
        {"bool and int, raw", SaveCall<void()>(BindMember(&TestWalker::mStep, &walker, true, 7)),
         Concat({RecordStart("TestWalker::mStep", 4, 9), raw, trueSeven})},
        {"bool and int, shared", SaveCall<void()>(BindMember(&TestWalker::mStep, shared, true, 7)),
         Concat({RecordStart("TestWalker::mStep", 5, 13), sharedRecord, trueSeven})},
        {"string and bool, raw", SaveCall<bool()>(BindMember(&TestWalker::mAsk, &walker, std::string("ab"), true)),
         Concat({RecordStart("TestWalker::mAsk", 4, 33), raw, abTrue})},
        {"string and bool, shared", SaveCall<bool()>(BindMember(&TestWalker::mAsk, shared, std::string("ab"), true)),
         Concat({RecordStart("TestWalker::mAsk", 5, 37), sharedRecord, abTrue})},
        {"free function", SaveCall<int(int)>(BindFree(&FreeTwice)), RecordStart("BoundCallsTest::FreeTwice", 0, 0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.saved, c.expected) << c.what;
}

TEST_F(SavedCallsTest, SizesArePerSignatureConstants)
{
    TestWalker walker;
    auto shared = std::make_shared<TestWalker>();
    auto other = std::make_shared<TestWalker>();
    struct Case {
        const char* what;
        Bytes saved;
        std::string name;
        int form;
        int size;
    };
    // Raw pointer values add 4, and weak or shared ones add 8, whether null or not. mPlace gives 4
    // + 28 + 1 + 4 = 37 on a raw target, and mLink gives 4 + 3 * 8 = 28. The empty string counts
    // 28, just as "ab" does in the test above.
    const Case cases[] = {
        {"string, bool, pointer raw",
         SaveCall<void()>(BindMember(&TestWalker::mPlace, &walker, std::string(), false, &walker)),
         "TestWalker::mPlace", 4, 37},
        {"string, bool, pointer shared",
         SaveCall<void()>(BindMember(&TestWalker::mPlace, shared, std::string(), false, nullptr)),
         "TestWalker::mPlace", 5, 41},
        {"weak, shared, shared raw",
         SaveCall<void()>(BindMember(&TestWalker::mLink, &walker, std::weak_ptr<TestWalker>(other), other, nullptr)),
         "TestWalker::mLink", 4, 28},
        {"weak, shared, shared shared",
         SaveCall<void()>(BindMember(&TestWalker::mLink, shared, std::weak_ptr<TestWalker>(), other, other)),
         "TestWalker::mLink", 5, 32},
        {"shared raw", SaveCall<void()>(BindMember(&TestWalker::mTake, &walker, other)), "TestWalker::mTake", 4, 12},
        {"shared shared", SaveCall<void()>(BindMember(&TestWalker::mTake, shared, other)), "TestWalker::mTake", 5,
         16},
    };
    for (const Case& c : cases) {
        const Bytes start = RecordStart(c.name, c.form, c.size);
        // Stops before the iterator arithmetic below could run past the end of a record that is
        // too short.
        ASSERT_GE(c.saved.size(), start.size()) << c.what;
        EXPECT_EQ(Bytes(c.saved.begin(), c.saved.begin() + static_cast<std::ptrdiff_t>(start.size())), start)
            << c.what;
    }
}

// Saves five calls of different forms into one archive and runs the loaded ones. The ids 11 and 22
// tell the copies of the two walkers apart.
TEST_F(SavedCallsTest, CallsLoadBackBoundToCopiesOfTheirTargetsAndValues)
{
    auto walker = std::make_shared<TestWalker>(11);
    auto other = std::make_shared<TestWalker>(22);
    std::function<void(float)> open = BindMember(&TestWalker::mUpdate, walker);
    // Bound through the raw pointer while the other calls share ownership of the same walker, so
    // the load has to bring both kinds of target back to one object.
    std::function<void()> step = BindMember(&TestWalker::mStep, walker.get(), true, 7);
    std::function<bool()> ask = BindMember(&TestWalker::mAsk, walker, std::string("ab"), true);
    std::function<void()> link = BindMember(&TestWalker::mLink, walker, std::weak_ptr<TestWalker>(other), other,
                                            std::shared_ptr<TestWalker>());
    std::function<int(int)> free = BindFree(&FreeTwice);
    Bytes bytes;
    // The archive is sequential and the records are not searched by name, so the loads below must
    // follow the order and signatures of these saves.
    ASSERT_TRUE(SaveToBytes(bytes, "calls", [&](BinaryOArchive& ar) {
        SaveBoostFunction(ar, open);
        SaveBoostFunction(ar, step);
        SaveBoostFunction(ar, ask);
        SaveBoostFunction(ar, link);
        SaveBoostFunction(ar, free);
    }));

    // The callables are declared before the fix-up scope and so are destroyed after it, which
    // means the slots still exist when the scope ends.
    std::function<void(float)> openBack;
    std::function<void()> stepBack;
    std::function<bool()> askBack;
    std::function<void()> linkBack;
    std::function<int(int)> freeBack;
    // The test resolves the read's fix-ups after it: its own scope keeps them.
    PendingFixupsScope fixups;
    ASSERT_TRUE(Load(bytes, [&](BinaryIArchive& ar) {
        LoadBoostFunction(ar, openBack);
        LoadBoostFunction(ar, stepBack);
        LoadBoostFunction(ar, askBack);
        LoadBoostFunction(ar, linkBack);
        LoadBoostFunction(ar, freeBack);
    }));
    // Targets: open, step (raw), ask, link; values: link's weak and two shared.
    EXPECT_EQ(GetPendingFixupCount(), 7);

    // std::function::target returns null unless the stored type is exactly the one asked for, so
    // these lookups also prove which binder the record's form was turned into.
    const TestWalker* loaded = openBack.target<SharedMemberBinder<void (TestWalker::*)(float)>>()->target.get();
    ASSERT_NE(loaded, nullptr);
    EXPECT_NE(loaded, walker.get());
    EXPECT_EQ(loaded->id, 11);
    openBack(0.25f);
    EXPECT_EQ(loaded->last, 0.25f);
    // The raw target is the same object as the shared one of the same archive.
    EXPECT_EQ(stepBack.target<BoundMemberBinder<void (TestWalker::*)(bool, int)>>()->target, loaded);
    stepBack();
    // The bound values true and 7 came back with the call: mStep leaves the 7 in hits.
    EXPECT_EQ(loaded->hits, 7);
    EXPECT_TRUE(askBack());
    EXPECT_EQ(loaded->text, "ab");
    const auto& values = linkBack.target<SharedBoundMemberBinder<void (TestWalker::*)(
        std::weak_ptr<TestWalker>, std::shared_ptr<TestWalker>, std::shared_ptr<TestWalker>)>>()
                             ->values;
    ASSERT_NE(std::get<1>(values), nullptr);
    EXPECT_EQ(std::get<1>(values)->id, 22);
    // The weak and the shared value were saved from one pointer and must lock to one loaded
    // object, not to two equal copies.
    EXPECT_EQ(std::get<0>(values).lock(), std::get<1>(values));
    EXPECT_EQ(std::get<2>(values), nullptr);
    EXPECT_EQ(freeBack(4), 8);
}

TEST_F(SavedCallsTest, TwoCallsOnOneTargetAndASharedValueLoadAsOneObject)
{
    TestWalker walker(5);
    auto waver = std::make_shared<TestWalker>(6);
    std::function<void()> first = BindMember(&TestWalker::mReset, &walker);
    std::function<void(float)> second = BindMember(&TestWalker::mUpdate, &walker);
    std::function<void()> take = BindMember(&TestWalker::mTake, &walker, waver);
    Bytes bytes;
    ASSERT_TRUE(SaveToBytes(bytes, "calls", [&](BinaryOArchive& ar) {
        SaveBoostFunction(ar, first);
        SaveBoostFunction(ar, second);
        // Stores the waver on its own before the call that binds it, so the call's value is a
        // reference back to an object already in the archive.
        ar << waver;
        SaveBoostFunction(ar, take);
    }));

    std::function<void()> firstBack;
    std::function<void(float)> secondBack;
    std::function<void()> takeBack;
    std::shared_ptr<TestWalker> waverBack;
    // The test resolves the read's fix-ups after it: its own scope keeps them.
    PendingFixupsScope fixups;
    ASSERT_TRUE(Load(bytes, [&](BinaryIArchive& ar) {
        LoadBoostFunction(ar, firstBack);
        LoadBoostFunction(ar, secondBack);
        ar >> waverBack;
        LoadBoostFunction(ar, takeBack);
    }));
    TestWalker* target = firstBack.target<BoundMemberBinder<void (TestWalker::*)()>>()->target;
    EXPECT_EQ(secondBack.target<MemberBinder<void (TestWalker::*)(float)>>()->target, target);
    const auto* binder = takeBack.target<BoundMemberBinder<void (TestWalker::*)(std::shared_ptr<TestWalker>)>>();
    EXPECT_EQ(binder->target, target);
    EXPECT_EQ(std::get<0>(binder->values), waverBack);
    // Three targets and the waver value.
    EXPECT_EQ(GetPendingFixupCount(), 4);
}

TEST_F(SavedCallsTest, MismatchedSizeOfAFullyBoundCallIsIgnored)
{
    // The true size would be 4 + 4 = 8. The two 0xFF bytes are a null raw target and the last four
    // are 0.5f, so the value comes out right only if the reader goes by the signature and not by
    // the 99.
    const Bytes bytes = WithHeader(Concat({RecordStart("TestWalker::mUpdate", 4, 99), {0xFF, 0xFF}, {0, 0, 0, 0x3F}}));
    std::function<void()> loaded;
    // The test resolves the read's fix-ups after it: its own scope keeps them.
    PendingFixupsScope fixups;
    ASSERT_TRUE(Load(bytes, [&](BinaryIArchive& ar) { LoadBoostFunction(ar, loaded); }));
    const auto* binder = loaded.target<BoundMemberBinder<void (TestWalker::*)(float)>>();
    ASSERT_NE(binder, nullptr);
    EXPECT_EQ(binder->target, nullptr);
    EXPECT_EQ(std::get<0>(binder->values), 0.5f);
    // A null target still occupies a slot and is queued like any other.
    EXPECT_EQ(GetPendingFixupCount(), 1);
}

// Each bad record has to fail the read, log the expected number of lines, leave the callable as it
// was and queue nothing.
TEST_F(SavedCallsTest, RefusedRecordsFailTheLoadAndLeaveTheCallable)
{
    // A null target completes the records that are not meant to be cut short, so their refusal
    // comes from the name, form or size and not from running out of bytes.
    const Bytes nullRaw{0xFF, 0xFF};
    struct Case {
        const char* what;
        Bytes body;
        int signature; // 0: void(float), 1: void(), 2: int(int)
        int logLines;
    };
    // Open calls have their size checked, 4 for form 2 and 8 for form 3, unlike the fully bound
    // call in the test above. Names of 255 bytes are the limit, so 256 is the first length
    // refused. The last case ends after the bool and one byte of the four-byte int. An unknown
    // name is the one case that logs two lines.
    const Case cases[] = {
        {"form 2 with size 8", Concat({RecordStart("TestWalker::mUpdate", 2, 8), nullRaw}), 0, 1},
        {"form 3 with size 4", Concat({RecordStart("TestWalker::mUpdate", 3, 4), nullRaw}), 0, 1},
        {"form 1 for a member", RecordStart("TestWalker::mUpdate", 1, 0), 0, 1},
        {"form 4 into an open callable", Concat({RecordStart("TestWalker::mUpdate", 4, 8), nullRaw}), 0, 1},
        {"form 2 under a parameterless name", Concat({RecordStart("TestWalker::mReset", 2, 4), nullRaw}), 1, 1},
        {"form 3 under a parameterless name", Concat({RecordStart("TestWalker::mReset", 3, 8), nullRaw}), 1, 1},
        {"reference-taking member fully bound", Concat({RecordStart("TestWalker::mClick", 4, 4), nullRaw}), 1, 1},
        {"another signature", Concat({RecordStart("TestWalker::mStep", 2, 4), nullRaw}), 0, 1},
        {"form 1 for a free function", RecordStart("BoundCallsTest::FreeTwice", 1, 0), 2, 1},
        {"unknown name", Concat({RecordStart("TestWalker::mNothing", 2, 4), nullRaw}), 0, 2},
        {"name over 255 bytes", Concat({RecordStart(std::string(256, 'n'), 2, 4), nullRaw}), 0, 1},
        {"cut inside the target", RecordStart("TestWalker::mUpdate", 2, 4), 0, 1},
        {"cut inside the shared target", Concat({RecordStart("TestWalker::mUpdate", 3, 8), {0x00}}), 0, 1},
        {"cut inside the values", Concat({RecordStart("TestWalker::mStep", 4, 9), nullRaw, {0x01, 0x02}}), 1, 1},
    };
    TestWalker walker;
    for (const Case& c : cases) {
        CapturedLog log;
        // Each callable is given a recognisable content afresh for every case, so a load that
        // emptied or half replaced it would show.
        std::function<void(float)> open = BindMember(&TestWalker::mUpdate, &walker);
        std::function<void()> bound = BindMember(&TestWalker::mReset, &walker);
        std::function<int(int)> free = [](int) { return 1; };
        EXPECT_FALSE(Load(WithHeader(c.body), [&](BinaryIArchive& ar) {
            if (c.signature == 0)
                LoadBoostFunction(ar, open);
            else if (c.signature == 1)
                LoadBoostFunction(ar, bound);
            else
                LoadBoostFunction(ar, free);
        })) << c.what;
        EXPECT_EQ(static_cast<int>(log.Lines().size()), c.logLines) << c.what << ": " << log.Text();
        EXPECT_EQ(open.target<MemberBinder<void (TestWalker::*)(float)>>()->target, &walker) << c.what;
        EXPECT_EQ(bound.target<BoundMemberBinder<void (TestWalker::*)()>>()->target, &walker) << c.what;
        // The lambda returns 1 for 0, whereas FreeTwice would return 0, so this detects a replaced
        // callable.
        EXPECT_EQ(free(0), 1) << c.what;
        EXPECT_EQ(GetPendingFixupCount(), 0) << c.what;
    }
    // Repeats the unknown-name load with a log of its own to pin the exact wording of the first
    // line, newline included.
    CapturedLog log;
    std::function<void(float)> open;
    Load(WithHeader(Concat({RecordStart("TestWalker::mNothing", 2, 4), nullRaw})),
         [&](BinaryIArchive& ar) { LoadBoostFunction(ar, open); });
    ASSERT_FALSE(log.Lines().empty());
    EXPECT_EQ(log.Lines()[0], "Loading boost::function failed - Can't find function info named 'TestWalker::mNothing'\n");
}

TEST_F(SavedCallsTest, FailedLoadDiscardsPendingEntriesAndLoadedObjects)
{
    auto walker = std::make_shared<TestWalker>();
    std::function<void()> call = BindMember(&TestWalker::mReset, walker.get());
    Bytes bytes;
    ASSERT_TRUE(SaveToBytes(bytes, "calls", [&](BinaryOArchive& ar) { SaveBoostFunction(ar, call); }));
    // The 0 announces a call, but its name is missing. The first record is complete, so the
    // failure comes when one copy has already been made and queued.
    bytes.push_back(0x00); // a second record, cut short
    const int live = TestWalker::sLive;
    std::function<void()> first;
    std::function<void()> second;
    EXPECT_FALSE(Load(bytes, [&](BinaryIArchive& ar) {
        LoadBoostFunction(ar, first);
        LoadBoostFunction(ar, second);
    }));
    EXPECT_EQ(GetPendingFixupCount(), 0);
    // The copy read for the first record is gone too, which is why first is not called after the
    // failed load.
    EXPECT_EQ(TestWalker::sLive, live);
}

// A callable without an info does not fail the save: SaveCall expects a true result, and the
// record is the same single byte as for an empty callable. The log line is what tells the two
// apart.
TEST_F(SavedCallsTest, CallablesNoInfoDescribesSaveAsEmptyWithALogLine)
{
    TestWalker walker;
    struct Case {
        const char* what;
        std::function<void()> callable;
    };
    const Case cases[] = {
        {"lambda", [] {}},
        {"std::bind", std::bind(&TestWalker::mUpdate, &walker, 0.5f)},
        {"unregistered member", BindMember(&TestWalker::mUnregistered, &walker)},
    };
    for (const Case& c : cases) {
        CapturedLog log;
        EXPECT_EQ(SaveCall(c.callable), Bytes{0x01}) << c.what;
        EXPECT_EQ(log.Text(), "Saving boost::function failed - There is no function info\n") << c.what;
    }
}

// --- Registry --------------------------------------------------------------

TEST_F(SavedCallsTest, FunctionRegisteredTwiceSavesUnderTheFirstNameAndLoadsUnderBoth)
{
    TestWalker walker;
    std::function<void(int)> call = BindMember(&TestWalker::mTwice, &walker);
    // The wrapper refers to call by address, so call must outlive it. The target type alone is not
    // enough for the lookup, as members of the same class and signature share one binder type.
    const sFunWrapperImpl<void(int)> wrapper(&call);
    EXPECT_EQ(FindFunctionInfo(wrapper, call.target_type()), &gTwiceInfo);
    const Bytes saved = SaveCall(call);
    const Bytes start = RecordStart("TestWalker::mTwice", 2, 4);
    EXPECT_TRUE(std::equal(start.begin(), start.end(), saved.begin()));

    for (const char* name : {"TestWalker::mTwice", "TestWalker::mTwiceAlias"}) {
        std::function<void(int)> loaded;
        ASSERT_TRUE(Load(WithHeader(Concat({RecordStart(name, 2, 4), {0xFF, 0xFF}})),
                         [&](BinaryIArchive& ar) { LoadBoostFunction(ar, loaded); }))
            << name;
        EXPECT_NE(loaded.target<MemberBinder<void (TestWalker::*)(int)>>(), nullptr) << name;
        ClearPendingFixups();
    }
}

// Case, a trailing space and a missing last letter each count as a different name, so a stored
// name has to be kept to the letter.
TEST_F(SavedCallsTest, NamesMatchExactly)
{
    EXPECT_EQ(FindFunctionInfoByName("TestWalker::mUpdate"), &gUpdateInfo);
    EXPECT_EQ(FindFunctionInfoByName("testwalker::mupdate"), nullptr);
    EXPECT_EQ(FindFunctionInfoByName("TestWalker::mUpdate "), nullptr);
    EXPECT_EQ(FindFunctionInfoByName("TestWalker::mUpdat"), nullptr);
}

// Destroying an info takes it out of the registry. The rest must keep their order, because it
// decides which name a function with several infos is saved under.
TEST_F(SavedCallsTest, DestroyedInfoLeavesTheOthersInOrder)
{
    auto first = std::make_unique<cFunctionInfo<void (TestWalker::*)()>>("Heap::mFirst", &TestWalker::mReset);
    auto second = std::make_unique<cFunctionInfo<void (TestWalker::*)()>>("Heap::mSecond", &TestWalker::mReset);
    auto third = std::make_unique<cFunctionInfo<void (TestWalker::*)()>>("Heap::mThird", &TestWalker::mReset);
    // Counts the three heap infos as well, so removing one must leave before - 1.
    const std::size_t before = FunctionInfoRegistry->size();
    first.reset();
    ASSERT_EQ(FunctionInfoRegistry->size(), before - 1);
    EXPECT_EQ(FindFunctionInfoByName("Heap::mFirst"), nullptr);
    const auto& infos = *FunctionInfoRegistry;
    const auto at = [&](const cFunctionInfoBase* info) { return std::find(infos.begin(), infos.end(), info); };
    EXPECT_LT(at(second.get()), at(third.get()));
    // Together with the comparison above, this shows that both infos are still present: second
    // lies before third, and third is not the end iterator.
    EXPECT_NE(at(third.get()), infos.end());
    // The registered mReset still describes its callables: the heap ones came later.
    TestWalker walker;
    std::function<void()> call = BindMember(&TestWalker::mReset, &walker);
    const sFunWrapperImpl<void()> wrapper(&call);
    EXPECT_EQ(FindFunctionInfo(wrapper, call.target_type()), &gResetInfo);
}

// The info is found by its name alone, and no symbol of its unit is used here. The test fails if
// the build leaves that unit out of the program, since its static info would then not be
// constructed.
TEST_F(SavedCallsTest, InfoInAnUnreferencedUnitIsRegistered)
{
    const cFunctionInfoBase* info = FindFunctionInfoByName("UnreferencedUnit::mPing");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetName(), "UnreferencedUnit::mPing");
}

TEST_F(SavedCallsTest, MemberTakingAConstSharedReferenceSavesFromTheNonConstCallable)
{
    TestWalker walker(3);
    TestObject object;
    auto item = std::make_shared<TestWalker>(9);
    // The callable takes shared_ptr& where mUse takes const shared_ptr&. The conversion is fine
    // for a call, but the signatures differ as types, and the save must still find gUseInfo.
    std::function<int(TestObject&, std::shared_ptr<TestWalker>&)> use = BindMember(&TestWalker::mUse, &walker);
    EXPECT_EQ(use(object, item), 9);
    const Bytes saved = SaveCall(use);
    const Bytes start = RecordStart("TestWalker::mUse", 2, 4);
    ASSERT_GE(saved.size(), start.size());
    EXPECT_TRUE(std::equal(start.begin(), start.end(), saved.begin()));

    std::function<int(TestObject&, std::shared_ptr<TestWalker>&)> loaded;
    ASSERT_TRUE(Load(WithHeader(saved), [&](BinaryIArchive& ar) { LoadBoostFunction(ar, loaded); }));
    EXPECT_EQ(loaded(object, item), 9);
    // One use comes from the original call and one from the loaded call, both on the same object
    // passed by reference.
    EXPECT_EQ(object.uses, 2);

    // Fully bound, the same member has no info; read into R() its record is refused.
    std::function<int()> bound;
    CapturedLog log;
    EXPECT_FALSE(Load(WithHeader(saved), [&](BinaryIArchive& ar) { LoadBoostFunction(ar, bound); }));
    EXPECT_FALSE(bound);
}

// --- Pending fix-ups ---------------------------------------------------------

TEST_F(SavedCallsTest, OneResolutionFixesEveryEntryOnTheOldObject)
{
    TestWalker old;
    TestWalker live;
    TestWalker* a = &old;
    TestWalker* b = &old;
    // The entry gets the address of the pointer variable, not just its value, so that resolving
    // can write a new value into a.
    sStoredPtrBase::AddPending(std::make_shared<sStoredPtr<TestWalker>>(&a));
    sStoredPtrBase::AddPending(std::make_shared<sStoredPtr<TestWalker>>(&b));
    // Matches entries by the old object's address, rewrites both slots in one pass and takes their
    // entries off the list.
    ResolveRawFixups(&old, &live);
    EXPECT_EQ(a, &live);
    EXPECT_EQ(b, &live);
    EXPECT_EQ(GetPendingFixupCount(), 0);
}

TEST_F(SavedCallsTest, ChangedSlotStaysPendingUntilCleared)
{
    TestWalker old;
    TestWalker other;
    TestWalker live;
    TestWalker* slot = &old;
    sStoredPtrBase::AddPending(std::make_shared<sStoredPtr<TestWalker>>(&slot));
    // The slot changes after it was queued. Resolving goes by what the slot holds at that moment,
    // so it does not match &old and &other is not overwritten.
    slot = &other;
    ResolveRawFixups(&old, &live);
    EXPECT_EQ(slot, &other);
    EXPECT_EQ(GetPendingFixupCount(), 1);
    ClearPendingFixups();
    EXPECT_EQ(GetPendingFixupCount(), 0);
    EXPECT_EQ(slot, &other);
}

// Raw entries are settled by ResolveRawFixups, and shared and weak ones by ResolveSharedFixups.
// Code that redirects an object reached by both kinds of pointer has to call both.
TEST_F(SavedCallsTest, WeakEntryMatchesThroughLockAndKindsLeaveEachOther)
{
    auto old = std::make_shared<TestWalker>();
    auto live = std::make_shared<TestWalker>();
    TestWalker* raw = old.get();
    std::shared_ptr<TestWalker> shared = old;
    std::weak_ptr<TestWalker> weak = old;
    sStoredPtrBase::AddPending(std::make_shared<sStoredPtr<TestWalker>>(&raw));
    sStoredPtrBase::AddPending(std::make_shared<sStoredSPtr<TestWalker>>(&shared));
    sStoredPtrBase::AddPending(std::make_shared<sStoredWPtr<TestWalker>>(&weak));

    // The local old still owns the object here, so the weak slot can be locked for the comparison
    // even after the shared slot has been moved to live.
    ResolveSharedFixups(old.get(), live);
    EXPECT_EQ(shared, live);
    EXPECT_EQ(weak.lock(), live);
    EXPECT_EQ(raw, old.get());
    EXPECT_EQ(GetPendingFixupCount(), 1);

    ResolveRawFixups(old.get(), live.get());
    EXPECT_EQ(raw, live.get());
    EXPECT_EQ(GetPendingFixupCount(), 0);
}

TEST_F(SavedCallsTest, AnObjectOnlyAWeakSlotReachesLivesUntilTheFixupsAreSettled)
{
    // Saved alone, the object has no other owner in the archive: it would die with it.
    auto saved = std::make_shared<TestWalker>(7);
    const std::weak_ptr<TestWalker> savedWeak = saved;
    Bytes bytes;
    ASSERT_TRUE(SaveToBytes(bytes, "weak", [&](BinaryOArchive& ar) { ar << savedWeak; }));
    // Taken while saved is alive and before replacement exists, so the live + 1 at the end is the
    // replacement, with nothing left of the object that was read.
    const int live = TestWalker::sLive;
    std::weak_ptr<TestWalker> slot;
    // The test resolves the read's fix-ups after it: its own scope keeps them.
    PendingFixupsScope fixups;
    ASSERT_TRUE(Load(bytes, [&](BinaryIArchive& ar) { LoadStoredWPtr(ar, slot); }));
    std::shared_ptr<TestWalker> read = slot.lock();
    ASSERT_NE(read, nullptr) << "the archive is gone, the fix-up is not settled";
    EXPECT_EQ(read->id, 7);
    EXPECT_EQ(GetPendingFixupCount(), 1);

    auto replacement = std::make_shared<TestWalker>(8);
    const TestWalker* readAddress = read.get();
    // Gives up the test's own reference, so that from here on the read object depends on the
    // fix-up list. The address kept above is used just to name it.
    read.reset();
    ResolveSharedFixups(readAddress, replacement);
    EXPECT_EQ(slot.lock(), replacement);
    ClearPendingFixups();
    EXPECT_EQ(TestWalker::sLive, live + 1) << "the read object is released with the list";
}

// --- A read's own fix-ups -----------------------------------------------------

TEST_F(SavedCallsTest, AReadSettlesItsOwnFixupsAndLeavesThoseOfOthersAlone)
{
    TestWalker walker(3);
    std::function<void()> call = BindMember(&TestWalker::mReset, &walker);
    Bytes bytes;
    ASSERT_TRUE(SaveToBytes(bytes, "calls", [&](BinaryOArchive& ar) { SaveBoostFunction(ar, call); }));

    // Queued by someone else, on a slot that the read's resolution would match.
    TestWalker old(1);
    TestWalker live(2);
    TestWalker* outside = &old;
    // Sits in the list before the read starts. The read must set it aside, because its own
    // resolution below names the same old object.
    sStoredPtrBase::AddPending(std::make_shared<sStoredPtr<TestWalker>>(&outside));

    std::function<void()> loaded;
    ASSERT_TRUE(Load(bytes, [&](BinaryIArchive& ar) {
        LoadBoostFunction(ar, loaded);
        EXPECT_EQ(GetPendingFixupCount(), 1) << "the read sees its own entry only";
        // Runs inside the read and finds no match there; with the outside entry in view it would
        // have redirected outside to live.
        ResolveRawFixups(&old, &live);
    }));
    EXPECT_EQ(outside, &old);
    EXPECT_EQ(GetPendingFixupCount(), 1) << "the read's entry is settled, the other one is back";
    // Left unresolved, the call keeps the copy it was read with.
    loaded();
    EXPECT_EQ(loaded.target<BoundMemberBinder<void (TestWalker::*)()>>()->target->id, 3);
}

TEST_F(SavedCallsTest, ACopyARawSlotStillPointsAtGoesWithItsOwnerNotForGood)
{
    auto walker = std::make_shared<TestWalker>(9);
    std::function<void()> call = BindMember(&TestWalker::mReset, walker.get());
    Bytes bytes;
    ASSERT_TRUE(SaveToBytes(bytes, "calls", [&](BinaryOArchive& ar) {
        // The shared pointer goes into the archive first, so the raw target that follows refers to
        // an object which already has an owner on loading.
        ar << walker;
        SaveBoostFunction(ar, call);
    }));
    const int live = TestWalker::sLive;
    // Repeated so that copies kept behind would add up: if the first pass left one over, the
    // second would count live + 2.
    for (int read = 0; read < 3; ++read) {
        SCOPED_TRACE(read);
        std::shared_ptr<TestWalker> owner;
        std::function<void()> loaded;
        ASSERT_TRUE(Load(bytes, [&](BinaryIArchive& ar) {
            ar >> owner;
            LoadBoostFunction(ar, loaded);
        }));
        // Not redirected: the loaded copy stands for itself, as a scene does.
        EXPECT_EQ(loaded.target<BoundMemberBinder<void (TestWalker::*)()>>()->target, owner.get());
        EXPECT_EQ(TestWalker::sLive, live + 1);
    }
    EXPECT_EQ(TestWalker::sLive, live) << "each copy went with the pointer that owned it";
}

TEST_F(SavedCallsTest, OldObjectReleasedByAnEarlierResolutionIsNotRead)
{
    auto old = std::make_shared<TestWalker>();
    auto live = std::make_shared<TestWalker>();
    const TestWalker* oldAddress = old.get();
    // Moves the ownership and does not copy it, which makes slot the sole owner. Overwriting the
    // slot in the first resolution therefore destroys the old object.
    std::shared_ptr<TestWalker> slot = std::move(old);
    sStoredPtrBase::AddPending(std::make_shared<sStoredSPtr<TestWalker>>(&slot));
    ResolveSharedFixups(oldAddress, live);
    ASSERT_EQ(slot, live);
    // The loaded object is gone; its address still names it.
    ResolveRawFixups(oldAddress, live.get());
    // With the old object destroyed, oldAddress may be compared but not followed. Both calls must
    // cope with that and find nothing left to do.
    ResolveSharedFixups(oldAddress, live);
    EXPECT_EQ(GetPendingFixupCount(), 0);
}

TEST_F(SavedCallsTest, SlotHoldingABasePartIsRedirectedToTheSamePartOfTheLiveObject)
{
    auto old = std::make_shared<TwoBases>();
    auto live = std::make_shared<TwoBases>();
    std::shared_ptr<TestObject> second = old;
    // Makes sure the TestObject part really lies at another address than the whole object;
    // otherwise the test would pass without any adjustment.
    ASSERT_NE(static_cast<const void*>(second.get()), static_cast<const void*>(old.get()));
    sStoredPtrBase::AddPending(std::make_shared<sStoredSPtr<TestObject>>(&second));
    // The old object is named by its TestWalker part, while the slot holds its TestObject part.
    // The resolution has to see them as one object and store the matching part of live, not the
    // address it was given.
    ResolveSharedFixups(static_cast<TestWalker*>(old.get()), live);
    EXPECT_EQ(second.get(), static_cast<TestObject*>(live.get()));
}

TEST_F(SavedCallsTest, ObjectsMadeThroughRawPointersLiveUntilClearedUnlessStillPointedAt)
{
    TestWalker walker(4);
    std::function<void()> call = BindMember(&TestWalker::mReset, &walker);
    Bytes bytes;
    ASSERT_TRUE(SaveToBytes(bytes, "calls", [&](BinaryOArchive& ar) { SaveBoostFunction(ar, call); }));

    const int live = TestWalker::sLive;
    {
        // Resolved: the loaded copy is released when the list is cleared.
        std::function<void()> loaded;
        // Keeps the entry past the end of Load. Without it the read would settle its own entry,
        // and the resolution below would have nothing to redirect.
        PendingFixupsScope fixups;
        ASSERT_TRUE(Load(bytes, [&](BinaryIArchive& ar) { LoadBoostFunction(ar, loaded); }));
        TestWalker* copy = loaded.target<BoundMemberBinder<void (TestWalker::*)()>>()->target;
        EXPECT_EQ(TestWalker::sLive, live + 1);
        // Points the call back at the original walker, after which no slot needs the copy and
        // clearing can release it.
        ResolveRawFixups(copy, &walker);
        ClearPendingFixups();
        EXPECT_EQ(TestWalker::sLive, live);
        EXPECT_EQ(loaded.target<BoundMemberBinder<void (TestWalker::*)()>>()->target, &walker);
    }
    {
        // Unresolved: the slot keeps a valid object.
        std::function<void()> loaded;
        PendingFixupsScope fixups;
        ASSERT_TRUE(Load(bytes, [&](BinaryIArchive& ar) { LoadBoostFunction(ar, loaded); }));
        ClearPendingFixups();
        // The slot still points at the copy, so clearing the list leaves it alive and the call
        // below has a valid target.
        EXPECT_EQ(TestWalker::sLive, live + 1);
        loaded();
        EXPECT_EQ(loaded.target<BoundMemberBinder<void (TestWalker::*)()>>()->target->id, 4);
    }
}

// One object is saved through a raw and a shared target. On loading, the shared pointer must be
// its one owner, as a second one would destroy it twice or keep it for good.
TEST_F(SavedCallsTest, ObjectReachedByRawAndSharedPointerIsOwnedOnce)
{
    auto walker = std::make_shared<TestWalker>(8);
    std::function<void()> raw = BindMember(&TestWalker::mReset, walker.get());
    std::function<void()> shared = BindMember(&TestWalker::mReset, walker);
    Bytes bytes;
    ASSERT_TRUE(SaveToBytes(bytes, "calls", [&](BinaryOArchive& ar) {
        SaveBoostFunction(ar, raw);
        SaveBoostFunction(ar, shared);
    }));
    const int live = TestWalker::sLive;
    {
        std::function<void()> rawBack;
        std::function<void()> sharedBack;
        ASSERT_TRUE(Load(bytes, [&](BinaryIArchive& ar) {
            LoadBoostFunction(ar, rawBack);
            LoadBoostFunction(ar, sharedBack);
        }));
        TestWalker* copy = rawBack.target<BoundMemberBinder<void (TestWalker::*)()>>()->target;
        EXPECT_EQ(sharedBack.target<SharedBoundMemberBinder<void (TestWalker::*)()>>()->target.get(), copy);
        ResolveRawFixups(copy, walker.get());
        ClearPendingFixups();
        // The one extra object is the copy, which sharedBack still owns, so neither resolving nor
        // clearing may release it.
        EXPECT_EQ(TestWalker::sLive, live + 1);
        sharedBack();
    }
    // With both callables out of scope the copy has gone exactly once, bringing the count back to
    // the baseline.
    EXPECT_EQ(TestWalker::sLive, live);
}

} // namespace
