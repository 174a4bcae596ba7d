/*
 * Pins down the byte layout of saved-state archives and checks that damaged ones are refused with
 * a log message. Small sample classes go through Save and Load, which wrap SaveToBytes and
 * LoadFromBytes, and the output is compared with archives built by hand through ArchiveBytes. The
 * same hand-built layouts, with one or two fields altered, then serve as bad input, so a layout
 * change has to be made in the builders as well as in the expected values. Class and object ids
 * are handed out in reading order, which ties every builder to the member order in the serialize
 * methods.
 */
#include "ArchiveBytes.h"
#include "support/CapturedLog.h"
#include "registry/SavedState.h"

#include <boost/serialization/base_object.hpp>
#include <boost/serialization/export.hpp>
#include <boost/serialization/shared_ptr.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/vector.hpp>
#include <boost/serialization/weak_ptr.hpp>

#include <gtest/gtest.h>

#include <memory>

namespace ArchiveTest {

// Polymorphic, so a Leaf held through a shared_ptr<Node> is saved as a Leaf and can be recovered
// with dynamic_cast. The next link lets tests build long chains and a node that refers to itself.
struct Node {
    virtual ~Node() = default;
    std::int32_t value = 0;
    std::shared_ptr<Node> next;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar& value;
        ar& next;
    }
};

struct Leaf : Node {
    std::int32_t extra = 0;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        // The base part goes first and, being a tracked class, takes an object id of its own;
        // LeafArchive relies on both.
        ar& boost::serialization::base_object<Node>(*this);
        ar& extra;
    }
};

// Deliberately unrelated to Node, so that an archive can name an object whose class does not fit
// the pointer being read.
struct Other {
    virtual ~Other() = default;
    std::int32_t value = 0;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar& value;
    }
};

// The two Node pointers surround an Other pointer, so second can refer back to first's object or,
// in a bad archive, to the Other between them. Reordering the members shifts the class and object
// ids in both builders.
struct Holder {
    std::shared_ptr<Node> first;
    std::shared_ptr<Other> other;
    std::shared_ptr<Node> second;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar& first;
        ar& other;
        ar& second;
    }
};

// Holds the kinds of value that are checked before use: a bool that must be 0 or 1, and three
// lengths that must fit the bytes left.
struct Values {
    bool flag = false;
    std::string name;
    std::vector<std::int32_t> numbers;
    std::wstring wide;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar& flag;
        ar& name;
        ar& numbers;
        ar& wide;
    }
};

// Points at itself through a weak pointer, read with LoadWeakPtr, and owns a
// child that points back at it the same way.
struct SelfAware {
    std::weak_ptr<SelfAware> self;
    std::shared_ptr<SelfAware> child;
    std::weak_ptr<SelfAware> parent;
    std::int32_t value = 0;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        // Both branches must keep the order self, child, parent. Loading needs its own branch
        // because self names an object whose reading has not finished, which an ordinary shared
        // pointer is refused for.
        if constexpr (Archive::is_loading::value) {
            Lume::LoadWeakPtr(ar, self);
            ar >> child;
            Lume::LoadWeakPtr(ar, parent);
        } else {
            ar << self << child << parent;
        }
        ar& value;
    }
};

} // namespace ArchiveTest

// Exporting gives each class the text name that is stored when a derived object is saved through a
// base pointer, and that the expected error messages quote. Holder and Values are only handled by
// value and need none.
BOOST_CLASS_EXPORT(ArchiveTest::Node)
BOOST_CLASS_EXPORT(ArchiveTest::Leaf)
BOOST_CLASS_EXPORT(ArchiveTest::Other)

namespace Lume {
namespace {

using ArchiveTest::Holder;
using ArchiveTest::Values;
using Testing::ArchiveBytes;
using Testing::CapturedLog;

constexpr std::size_t kHeaderSize = 36;

// A failed save is reported without ending the test, so the caller still gets whatever bytes were
// written.
template <typename T>
std::vector<std::uint8_t> Save(const T& object)
{
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(SaveToBytes(bytes, "test", [&](BinaryOArchive& ar) { ar << object; }));
    return bytes;
}

// The name "test.sav" is what the bad-archive test looks for at the front of the log message.
template <typename T>
bool Load(const std::vector<std::uint8_t>& bytes, T& object)
{
    return LoadFromBytes(bytes, "test.sav", [&](BinaryIArchive& ar) { ar >> object; });
}

// The fields of a Holder archive that the tests change; the defaults give the
// archive of a Holder whose first node (7) comes back as second, with other (9).
struct HolderFields {
    std::int16_t firstClass = 2;
    std::uint8_t nodeTracking = 1;
    std::uint32_t nodeVersion = 0;
    // An id equal to the number of objects seen so far announces a new object, whose contents
    // follow; a smaller one refers back.
    std::uint32_t firstObject = 0;
    // Class id -1 stands for a null pointer.
    std::int16_t nextClass = -1;
    std::uint32_t nextObject = 0;
    std::int16_t secondClass = 2;
    std::uint32_t secondObject = 0;
};

// Class ids: 0 Holder, 1 shared_ptr<Node>, 2 Node, 3 shared_ptr<Other>, 4 Other.
ArchiveBytes HolderArchive(const HolderFields& f)
{
    ArchiveBytes bytes;
    bytes.Header().ClassInfo(0, 0);
    // Version 1 belongs to the shared_ptr wrapper. Node's own class information follows its id
    // because this is the first time the class appears.
    bytes.ClassInfo(0, 1).I16(f.firstClass).ClassInfo(f.nodeTracking, f.nodeVersion).U32(f.firstObject).I32(7);
    bytes.I16(f.nextClass);
    // A null pointer ends at its class id; only a real one is followed by an object id.
    if (f.nextClass != -1)
        bytes.U32(f.nextObject);
    // Other has class id 4 because its shared_ptr wrapper took 3, and its object is number 1 after
    // the node's 0.
    bytes.ClassInfo(0, 1).I16(4).ClassInfo(1, 0).U32(1).I32(9);
    // Class 2 and object 0 are both known by now, so neither class information nor contents are
    // repeated.
    bytes.I16(f.secondClass).U32(f.secondObject);
    return bytes;
}

Holder SampleHolder()
{
    Holder holder;
    holder.first = std::make_shared<ArchiveTest::Node>();
    holder.first->value = 7;
    holder.other = std::make_shared<ArchiveTest::Other>();
    holder.other->value = 9;
    holder.second = holder.first;
    return holder;
}

// Class ids: 0 Holder, 1 shared_ptr<Node>, 2 Node, 3 Leaf, 4 shared_ptr<Other>, 5 Other.
ArchiveBytes LeafArchive(const std::string& key, std::int16_t secondClass, std::uint32_t secondObject)
{
    ArchiveBytes bytes;
    bytes.Header().ClassInfo(0, 0);
    // Leaf gets id 3, not 2, since Node, the pointer's declared class, is numbered first. The key
    // is written because the object's class differs from the declared one.
    bytes.ClassInfo(0, 1).I16(3).Text(key).ClassInfo(1, 0).U32(0);
    // The Node part of the leaf is an object of its own, read by value.
    bytes.ClassInfo(1, 0).U32(1).I32(7).I16(-1).I32(8);
    // The object id is 2 here, against 1 in HolderArchive, because the leaf's Node part used up 1.
    bytes.ClassInfo(0, 1).I16(5).ClassInfo(1, 0).U32(2).I32(9);
    bytes.I16(secondClass).U32(secondObject);
    return bytes;
}

Holder SampleLeafHolder()
{
    Holder holder;
    auto leaf = std::make_shared<ArchiveTest::Leaf>();
    leaf->value = 7;
    leaf->extra = 8;
    holder.first = leaf;
    holder.other = std::make_shared<ArchiveTest::Other>();
    holder.other->value = 9;
    holder.second = holder.first;
    return holder;
}

TEST(BinaryArchiveTest, HeaderAndStringsHaveTheirFixedForm)
{
    // A string carries no class information: after the 36 header bytes come a four-byte length and
    // the characters.
    const std::vector<std::uint8_t> bytes = Save(std::string("abc"));
    const std::vector<std::uint8_t> expected = {
        0x16, 0, 0, 0, 's', 'e', 'r', 'i', 'a', 'l', 'i', 'z', 'a', 't', 'i', 'o', 'n', ':', ':', 'a', 'r', 'c',
        'h',  'i', 'v', 'e', 0x12, 0, 4, 8, 4, 8, 1, 0, 0, 0, 3, 0, 0, 0, 'a', 'b', 'c'};
    EXPECT_EQ(bytes, expected);
}

TEST(BinaryArchiveTest, ValuesRoundTripInTheirFixedWidths)
{
    Values values;
    values.flag = true;
    values.name = "name";
    values.numbers = {5, -6};
    values.wide = L"\u00e9\u20ac";
    const std::vector<std::uint8_t> bytes = Save(values);

    ArchiveBytes expected;
    expected.Header().ClassInfo(0, 0).U8(1).Text("name");
    // Collections carry no class information: count, item version, items.
    expected.U32(2).U32(0).I32(5).I32(-6);
    // Wide characters take four bytes each whatever the size of wchar_t, so the two here occupy
    // eight bytes after their count.
    expected.U32(2).U32(0xE9).U32(0x20AC);
    EXPECT_EQ(bytes, expected.Bytes());

    Values loaded;
    ASSERT_TRUE(Load(bytes, loaded));
    EXPECT_TRUE(loaded.flag);
    EXPECT_EQ(loaded.name, "name");
    EXPECT_EQ(loaded.numbers, values.numbers);
    EXPECT_EQ(loaded.wide, values.wide);
}

TEST(BinaryArchiveTest, PointersKeepTheirSharingAndTheirClasses)
{
    // Matching the writer's output byte for byte shows that the hand-built archives are genuine
    // ones before other tests start altering them.
    EXPECT_EQ(Save(SampleHolder()), HolderArchive({}).Bytes());
    EXPECT_EQ(Save(SampleLeafHolder()), LeafArchive("ArchiveTest::Leaf", 3, 0).Bytes());

    Holder loaded;
    ASSERT_TRUE(Load(LeafArchive("ArchiveTest::Leaf", 3, 0).Bytes(), loaded));
    const auto* leaf = dynamic_cast<const ArchiveTest::Leaf*>(loaded.first.get());
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(leaf->value, 7);
    EXPECT_EQ(leaf->extra, 8);
    // Compares addresses: sharing survives only if second is the same object, not an equal copy.
    EXPECT_EQ(loaded.second, loaded.first);
    EXPECT_EQ(loaded.other->value, 9);
}

// One refusal case: reason is a fragment that must occur in the logged line, and name only labels
// a failure.
struct BadArchive {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* reason;
    // Selects the type the bytes are read into, Values when true and Holder otherwise.
    bool valuesArchive = false;
};

// Works on its own copy of the fields, so a case starts from the valid defaults and differs only
// in what its lambda sets.
std::vector<std::uint8_t> Changed(HolderFields fields, void (*change)(HolderFields&))
{
    change(fields);
    return HolderArchive(fields).Bytes();
}

// Only the lengths vary; the contents stay at one character, one number and one wide character.
// With all three lengths at 1 the archive is valid, and a larger one claims more than is there.
std::vector<std::uint8_t> ValuesArchive(std::uint8_t flag, std::uint32_t nameLength, std::uint32_t count,
                                        std::uint32_t wideCount)
{
    ArchiveBytes bytes;
    bytes.Header().ClassInfo(0, 0).U8(flag).U32(nameLength).U8('n');
    bytes.U32(count).U32(0).I32(5);
    // The last four bytes hold a single wide character, so a wideCount of 2 asks for eight bytes
    // with four left.
    bytes.U32(wideCount).U32('w');
    return bytes.Bytes();
}

TEST(BinaryArchiveTest, BadArchivesAreRefusedWithOneLineNamingTheFault)
{
    // The numbers follow from the layout. The first case is 30 bytes long, and 26 remain once the
    // four-byte length is read. Byte 26 is the low byte of the library version, after 4 length
    // bytes and 22 signature characters, so writing 17 there turns 18 into 17.
    const BadArchive cases[] = {
        {"signature length", ArchiveBytes().U32(0xFFFFFFFF).Text("serialization::archive").Bytes(),
         "text of 4294967295 bytes with 26 left at byte 0"},
        {"signature", ArchiveBytes().Text("serialization::archivE").Bytes(), "not a saved-state archive"},
        {"library version", [] { auto b = HolderArchive({}).Bytes(); b[26] = 17; return b; }(),
         "library version 17"},
        {"class id -5", Changed({}, [](HolderFields& f) { f.firstClass = -5; }), "class id -5"},
        {"class id next + 3", Changed({}, [](HolderFields& f) { f.firstClass = 6; }),
         "class id 6 where at most 3"},
        {"class without a pointer form", Changed({}, [](HolderFields& f) { f.firstClass = 0; }),
         "cannot be read through a pointer"},
        {"tracking flag", Changed({}, [](HolderFields& f) { f.nodeTracking = 2; }), "tracking flag of value 2"},
        {"newer class version", Changed({}, [](HolderFields& f) { f.nodeVersion = 1; }),
         "\"ArchiveTest::Node\" version 1 is newer than 0"},
        {"new object id skipping one", Changed({}, [](HolderFields& f) { f.firstObject = 1; }),
         "object id 1 where at most 0"},
        {"back reference to another class's object",
         Changed({}, [](HolderFields& f) { f.secondObject = 1; }),
         "reference to object 1 of \"ArchiveTest::Other\" as \"ArchiveTest::Node\""},
        {"back reference under another class's id", Changed({}, [](HolderFields& f) { f.secondClass = 4; }),
         "reference to object 0 of \"ArchiveTest::Node\" as \"ArchiveTest::Other\""},
        {"pointer to an unrelated class", Changed({}, [](HolderFields& f) {
             // Both fields change together, so the reference agrees with itself: object 1 really
             // is an Other. What remains to refuse is the mismatch with the declared Node pointer.
             f.secondClass = 4;
             f.secondObject = 1;
         }),
         "pointer to \"ArchiveTest::Other\" where \"ArchiveTest::Node\" was expected"},
        {"object referring to itself", Changed({}, [](HolderFields& f) { f.nextClass = 2; }),
         "reference to object 0 while it is being read"},
        {"unknown class name", LeafArchive("ArchiveTest::Lea", 3, 0).Bytes(),
         "unknown class \"ArchiveTest::Lea\""},
        {"known class named as new", LeafArchive("ArchiveTest::Node", 3, 0).Bytes(),
         "class \"ArchiveTest::Node\" named again as a new class"},
        {"empty class name", LeafArchive("", 3, 0).Bytes(), "class name of 0 bytes"},
        {"pointer to a part read by value", LeafArchive("ArchiveTest::Leaf", 2, 1).Bytes(),
         "pointer to object 1, which was read by value"},
        {"bool 2", ValuesArchive(2, 1, 1, 1), "bool of value 2", true},
        {"text longer than the bytes left", ValuesArchive(1, 1000, 1, 1), "text of 1000 bytes", true},
        {"count larger than the bytes left", ValuesArchive(1, 1, 1000, 1), "collection of 1000 elements", true},
        {"wide text longer than the bytes left", ValuesArchive(1, 1, 1, 2), "wide text of 2 characters", true},
    };
    // Log and targets are created anew for each case, so the count of one line covers that case
    // alone.
    for (const BadArchive& bad : cases) {
        SCOPED_TRACE(bad.name);
        CapturedLog log;
        Holder holder;
        Values values;
        EXPECT_FALSE(bad.valuesArchive ? Load(bad.bytes, values) : Load(bad.bytes, holder));
        // A wrong line count ends the whole test here, and later cases do not run.
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_NE(log.Text().find("test.sav: "), std::string::npos) << log.Text();
        EXPECT_NE(log.Text().find(bad.reason), std::string::npos) << log.Text();
        EXPECT_NE(log.Text().find(" at byte "), std::string::npos) << log.Text();
    }
}

TEST(BinaryArchiveTest, ControlArchivesOfTheBadCasesLoad)
{
    // Guards the refusal table: since the unaltered archives load, a refusal there comes from the
    // altered field and not from a mistake in the builders.
    Holder holder;
    ASSERT_TRUE(Load(HolderArchive({}).Bytes(), holder));
    EXPECT_EQ(holder.first->value, 7);
    EXPECT_EQ(holder.second, holder.first);
    Values values;
    ASSERT_TRUE(Load(ValuesArchive(1, 1, 1, 1), values));
    EXPECT_EQ(values.name, "n");
    EXPECT_EQ(values.wide, L"w");
}

TEST(BinaryArchiveTest, NestingIsBounded)
{
    // The length includes the first node, hence the loop from 1. Each node is read inside the one
    // before it, so the depth grows with the length.
    const auto chain = [](int length) {
        Holder holder;
        holder.first = std::make_shared<ArchiveTest::Node>();
        ArchiveTest::Node* last = holder.first.get();
        for (int i = 1; i < length; ++i) {
            last->next = std::make_shared<ArchiveTest::Node>();
            last = last->next.get();
        }
        return holder;
    };
    // The two lengths lie on either side of the limit of 256 without testing the exact boundary.
    Holder loaded;
    EXPECT_TRUE(Load(Save(chain(200)), loaded));
    CapturedLog log;
    EXPECT_FALSE(Load(Save(chain(300)), loaded));
    EXPECT_NE(log.Text().find("objects nested more than 256 deep"), std::string::npos) << log.Text();
}

TEST(BinaryArchiveTest, EveryTruncationAndEveryByteChangeFailsCleanlyOrLoads)
{
    // The leaf archive is used because it also contains a class name and a part read by value. It
    // is 123 bytes long, which gives 123 truncations and 738 byte changes.
    const std::vector<std::uint8_t> whole = LeafArchive("ArchiveTest::Leaf", 3, 0).Bytes();
    for (std::size_t size = 0; size < whole.size(); ++size) {
        SCOPED_TRACE(size);
        CapturedLog log;
        Holder holder;
        // Sizes run from 0 to one short of the whole, so the last field is always incomplete and
        // no prefix may load.
        EXPECT_FALSE(Load(std::vector<std::uint8_t>(whole.begin(), whole.begin() + size), holder));
        EXPECT_EQ(log.Lines().size(), 1u);
    }
    for (std::size_t at = 0; at < whole.size(); ++at) {
        for (const std::uint8_t value : {0x00, 0x01, 0x02, 0x7F, 0x80, 0xFF}) {
            SCOPED_TRACE(testing::Message() << "byte " << at << " = " << int(value));
            std::vector<std::uint8_t> bytes = whole;
            bytes[at] = value;
            CapturedLog log;
            Holder holder;
            // Either result is acceptable, since some changes leave the byte as it was or only
            // alter a plain number such as the leaf's 7. What must hold is that a refusal logs one
            // line and a success logs none.
            if (!Load(bytes, holder))
                EXPECT_EQ(log.Lines().size(), 1u);
            else
                EXPECT_TRUE(log.Lines().empty());
        }
    }
}

TEST(BinaryArchiveTest, OversizedInputIsRefusedBeforeReading)
{
    CapturedLog log;
    Holder holder;
    // The zero bytes would not pass as an archive anyway, so it is the "too large" text that shows
    // the size check refused them.
    EXPECT_FALSE(Load(std::vector<std::uint8_t>(kMaxSavedStateBytes + 1), holder));
    EXPECT_NE(log.Text().find("too large"), std::string::npos);
}

TEST(BinaryArchiveTest, WeakPointersMayNameAnObjectStillBeingRead)
{
    auto root = std::make_shared<ArchiveTest::SelfAware>();
    // The root refers to itself and is referred to by its child, both weakly; in the archive each
    // reference falls inside the root's own contents.
    root->self = root;
    root->value = 7;
    root->child = std::make_shared<ArchiveTest::SelfAware>();
    root->child->self = root->child;
    root->child->parent = root;
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(SaveToBytes(bytes, "weak", [&](BinaryOArchive& ar) { ar << root; }));

    std::shared_ptr<ArchiveTest::SelfAware> loaded;
    ASSERT_TRUE(LoadFromBytes(bytes, "weak", [&](BinaryIArchive& ar) { ar >> loaded; }));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->self.lock(), loaded);
    EXPECT_EQ(loaded->value, 7);
    ASSERT_NE(loaded->child, nullptr);
    EXPECT_EQ(loaded->child->parent.lock(), loaded);
    EXPECT_EQ(loaded->child->self.lock(), loaded->child);
    // With loaded reset, no strong reference should be left. Had self or parent been restored as
    // an owner, the cycle would keep the root alive and released would not expire.
    const std::weak_ptr<ArchiveTest::SelfAware> released = loaded;
    loaded.reset();
    EXPECT_TRUE(released.expired()) << "no object owns itself";

    // Cut after the weak references were read: the objects they shared are
    // released once, by the archive (the sanitizers check the rest).
    for (std::size_t size = bytes.size() - 1; size + 12 > bytes.size(); --size) {
        CapturedLog log;
        std::shared_ptr<ArchiveTest::SelfAware> cut;
        EXPECT_FALSE(LoadFromBytes(std::span(bytes.data(), size), "weak", [&](BinaryIArchive& ar) { ar >> cut; }));
    }
}

} // namespace
} // namespace Lume
