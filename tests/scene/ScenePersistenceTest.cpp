/*
 * Builds a small transform tree, saves it to bytes through a Boost binary archive, loads it back
 * and compares the two. SampleTree makes the input, SaveTree and LoadTree are the two directions,
 * and ExpectSameNode walks both trees side by side. A second group pins the exact bytes of the
 * value types by building the expected archive by hand. The last test cuts and alters the saved
 * bytes to see that a load either succeeds silently or fails with one log line.
 */
#include "SceneTestContents.h"
#include "registry/ArchiveBytes.h"
#include "registry/SavedState.h"
#include "support/CapturedLog.h"
#include "scene/TransformTree.h"
#include "scene/ValueSerialization.h"

#include <boost/serialization/export.hpp>
#include <boost/serialization/shared_ptr.hpp>
#include <boost/serialization/string.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

// Registering the class lets the archive write it through a pointer to its base and create the
// right type on loading; saving an unregistered derived class through a base pointer throws.
BOOST_CLASS_EXPORT(SceneTest::RecordingRenderable)
BOOST_CLASS_EXPORT(SceneTest::RecordingUpdatable)

namespace Lume {
namespace {

using SceneTest::RecordingRenderable;
using SceneTest::RecordingUpdatable;
using Testing::ArchiveBytes;
using Testing::CapturedLog;

// A root with two children that share one grandchild; the root carries a
// recording renderable, the first child a plain transform as its renderable,
// the second an updatable.
std::shared_ptr<TClipContent> SampleTree()
{
    auto root = std::make_shared<TTransformTree>(std::make_shared<RecordingRenderable>("root"));
    root->SetParentTransform(MakeTranslationTransform(1, 2));
    root->SetRotation(30);
    auto first = std::make_shared<TTransformTree>();
    auto marker = std::make_shared<TTransform>();
    marker->SetScale(3, 4);
    first->SetRenderable(marker);
    auto second = std::make_shared<TTransformTree>();
    second->SetUpdatable(std::make_shared<RecordingUpdatable>());
    second->SetTranslation(-5, 6);
    auto shared = std::make_shared<TTransformTree>(std::make_shared<RecordingRenderable>("leaf"));
    shared->SetScale(0.5f);
    // Both parents receive the same pointer, so the round trip can show whether the leaf comes
    // back as one object or as two copies.
    first->AddChild(shared);
    second->AddChild(shared);
    root->AddChild(first);
    root->AddChild(second);
    return root;
}

// A failed save is recorded as a test failure but does not stop the caller, which still gets the
// bytes written so far.
std::vector<std::uint8_t> SaveTree(const std::shared_ptr<TClipContent>& tree)
{
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(SaveToBytes(bytes, "tree", [&](BinaryOArchive& ar) { ar << tree; }));
    return bytes;
}

// Loading goes into a local pointer that is moved out only on success, so after a failed load the
// caller's tree is unchanged. The damage test relies on this when it expects a null pointer.
bool LoadTree(const std::vector<std::uint8_t>& bytes, std::shared_ptr<TClipContent>& tree)
{
    std::shared_ptr<TClipContent> fresh;
    if (!LoadFromBytes(bytes, "tree.sav", [&](BinaryIArchive& ar) { ar >> fresh; }))
        return false;
    tree = std::move(fresh);
    return true;
}

// Compares matrices and child counts, then recurses. The count check must be an ASSERT: it leaves
// this call before the loop could ask the loaded node for a child it lacks. A shared child is
// compared once under each parent.
void ExpectSameNode(const TTransformTree& loaded, const TTransformTree& saved)
{
    EXPECT_EQ(loaded.GetParentTransform(), saved.GetParentTransform());
    EXPECT_EQ(loaded.GetLocalTransform(), saved.GetLocalTransform());
    ASSERT_EQ(loaded.GetChildCount(), saved.GetChildCount());
    for (int i = 0; i < saved.GetChildCount(); ++i)
        ExpectSameNode(*loaded.GetChild(i), *saved.GetChild(i));
}

bool Contains(const std::vector<std::uint8_t>& bytes, const std::string& text)
{
    return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

TEST(ScenePersistenceTest, ATreeRoundTripsWithItsMatricesSharingAndContents)
{
    const auto saved = SampleTree();
    // The explicit count of 24 below is 4 length bytes (0x14 is 20, low byte first) plus the 20
    // characters of the name. Without it the string would end at the first zero byte.
    const std::vector<std::uint8_t> bytes = SaveTree(saved);
    // The class name is an archive string: its length, then its bytes.
    EXPECT_TRUE(Contains(bytes, std::string("\x14\0\0\0Lume::TTransformTree", 24)));
    EXPECT_TRUE(Contains(bytes, "Lume::TTransform"));

    std::shared_ptr<TClipContent> loaded;
    ASSERT_TRUE(LoadTree(bytes, loaded));
    const auto root = std::dynamic_pointer_cast<TTransformTree>(loaded);
    // Stops the test here on a wrong type, since the lines below dereference the pointer.
    ASSERT_NE(root, nullptr);
    ExpectSameNode(*root, static_cast<const TTransformTree&>(*saved));

    const auto renderable = std::dynamic_pointer_cast<RecordingRenderable>(root->GetRenderable());
    ASSERT_NE(renderable, nullptr);
    EXPECT_EQ(renderable->mName, "root");
    const auto marker = std::dynamic_pointer_cast<TTransform>(root->GetChild(0)->GetRenderable());
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->GetScale(), LumeVector2(3, 4));
    EXPECT_EQ(root->GetChild(0)->GetChild(0), root->GetChild(1)->GetChild(0)) << "the grandchild stays shared";
    const auto updatable = std::dynamic_pointer_cast<RecordingUpdatable>(root->GetChild(1)->GetUpdatable());
    ASSERT_NE(updatable, nullptr);
    // The serialize method of RecordingUpdatable leaves mTransforms out, so an entry here could
    // come only from a SetTransform call during loading.
    EXPECT_TRUE(updatable->mTransforms.empty()) << "loading notifies nothing";
    // Saving the loaded tree again must repeat the bytes, which also covers state not compared
    // above, such as the name of the shared leaf.
    EXPECT_EQ(SaveTree(loaded), bytes);
}

struct AllValues {
    LumeTransform2D transform = MakeTranslationTransform(7, 8);
    LumeMatrix3 matrix;
    cMatrix4x4 matrix4 = cMatrix4x4::MakeTranslation(1, 2, 3);
    Color color{10, 20, 30, 40};
    TPoint<int> point{-3, 4};
    LumeVector2 vector2{0.5f, -1};
    LumeVector3 vector3{1, 2, 3};
    TRect<float> rect{1, 2, 3, 4};

    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        // This order is the byte order in the archive; the expected bytes in the test below follow
        // it value by value.
        ar& transform& matrix& matrix4& color& point& vector2& vector3& rect;
    }
};

TEST(ScenePersistenceTest, ValueTypesAreTheirFieldsInOrder)
{
    AllValues values;
    values.matrix.LoadIdentity();
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(SaveToBytes(bytes, "values", [&](BinaryOArchive& ar) { ar << values; }));

    ArchiveBytes expected;
    // The header is followed by the class info of AllValues itself. Each field then brings its own
    // class info, because each type occurs here for the first time.
    expected.Header().ClassInfo(0, 0);
    const auto floats = [&](std::initializer_list<float> list) {
        for (float f : list) {
            // Copying the bits compares the exact stored pattern: 1.0f, for example, is expected
            // as 0x3F800000.
            std::uint32_t bits;
            std::memcpy(&bits, &f, 4);
            expected.U32(bits);
        }
    };
    expected.ClassInfo(0, 0);
    // The translation (7, 8) sits at the end of the first two rows, while the 4x4 matrix below
    // keeps (1, 2, 3) in its last four floats.
    floats({1, 0, 7, 0, 1, 8, 0, 0, 1});
    expected.ClassInfo(0, 0);
    floats({1, 0, 0, 0, 1, 0, 0, 0, 1});
    expected.ClassInfo(0, 0);
    floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1});
    expected.ClassInfo(0, 0).I32(10).I32(20).I32(30).I32(40);
    expected.ClassInfo(0, 0).I32(-3).I32(4);
    expected.ClassInfo(0, 0);
    floats({0.5f, -1});
    expected.ClassInfo(0, 0);
    floats({1, 2, 3});
    expected.ClassInfo(0, 0);
    floats({1, 2, 3, 4});
    EXPECT_EQ(bytes, expected.Bytes());

    AllValues loaded;
    // A new AllValues already starts with the saved values, so these fields are reset first;
    // otherwise their checks would pass without anything being loaded.
    loaded.transform = LumeTransform2D();
    loaded.color = Color();
    loaded.point = {};
    ASSERT_TRUE(LoadFromBytes(bytes, "values", [&](BinaryIArchive& ar) { ar >> loaded; }));
    EXPECT_EQ(loaded.transform, values.transform);
    EXPECT_EQ(loaded.color, values.color);
    EXPECT_EQ(loaded.point, values.point);
    EXPECT_EQ(loaded.vector3, values.vector3);
    EXPECT_EQ(loaded.rect, values.rect);
    EXPECT_TRUE(std::equal(std::begin(loaded.matrix4.m), std::end(loaded.matrix4.m), std::begin(values.matrix4.m)));
}

TEST(ScenePersistenceTest, DamagedTreeArchivesFailWithOneLineOrLoad)
{
    const std::vector<std::uint8_t> whole = SaveTree(SampleTree());
    // Tries each proper prefix, from no bytes up to one byte short of the whole.
    for (std::size_t size = 0; size < whole.size(); ++size) {
        CapturedLog log;
        std::shared_ptr<TClipContent> tree;
        EXPECT_FALSE(LoadTree(std::vector<std::uint8_t>(whole.begin(), whole.begin() + size), tree)) << size;
        EXPECT_EQ(log.Lines().size(), 1u) << size;
        EXPECT_EQ(tree, nullptr);
    }
    int refused = 0;
    for (std::size_t at = 0; at < whole.size(); ++at) {
        for (const std::uint8_t value : {0x00, 0x01, 0x02, 0x7F, 0x80, 0xFF}) {
            std::vector<std::uint8_t> bytes = whole;
            bytes[at] = value;
            CapturedLog log;
            std::shared_ptr<TClipContent> tree;
            // Either outcome is allowed, since a new byte may equal the old one or merely change a
            // number. Only the log is tied to the result: no lines on success, one on refusal.
            if (LoadTree(bytes, tree)) {
                EXPECT_TRUE(log.Lines().empty()) << at << " = " << int(value);
            } else {
                ++refused;
                EXPECT_EQ(log.Lines().size(), 1u) << at << " = " << int(value);
            }
        }
    }
    // Without a single refusal the loop would never have exercised the failure branch.
    EXPECT_GT(refused, 0);
}

} // namespace
} // namespace Lume
