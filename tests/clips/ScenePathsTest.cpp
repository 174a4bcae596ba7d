/*
 * Checks how a Scene turns dotted text paths into clips, and how its calls that find, add, place,
 * remove and fill clips answer a path that leads nowhere. The fixture first builds a small tree: A
 * with child B, and beside A an unnamed clip that holds a second A. The tests mostly compare clip
 * pointers, so a clip of the right name in the wrong place fails. Drawing is observed through
 * gCalls, a log shared between tests and therefore emptied around each one. The last test needs no
 * scene and checks the text of a thrown scene error.
 */
#include "ClipsTestContents.h"
#include "clips/Clip.h"
#include "clips/ClipVar.h"
#include "clips/Scene.h"
#include "scene/Fader.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace ClipsTest;

class ScenePathsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gCalls.clear();
        mScene->ResetRoot();
        // The clip's own name plays no part in reaching this tree: it is called "library" here,
        // but the path that finds it is "_libray".
        mScene->SetLibrary(Clip::Create("library", mScene));
        mA = mScene->GetRoot()->AddChild(nullptr, "A");
        mB = mA->AddChild(nullptr, "B");
        mEmpty = mScene->GetRoot()->AddChild(nullptr, "");
        mUnderEmpty = mEmpty->AddChild(nullptr, "A");
    }
    void TearDown() override { gCalls.clear(); }

public:
    // These members are public because each TEST_F is a derived class, and C++ lets a derived
    // class form &ScenePathsTest::mA only if mA is not protected.
    std::shared_ptr<Scene> mScene = Scene::Create();
    std::shared_ptr<ClipBase> mA, mB, mEmpty, mUnderEmpty;
};

// An empty part in the middle of a path is a real name, so "_root..A" goes through the unnamed
// clip to mUnderEmpty. An empty part at the end is dropped, so "_root.A." is A and "_root." is the
// root, not mEmpty.
TEST_F(ScenePathsTest, PathsResolveByTextOnly)
{
    const struct {
        const char* path;
        std::shared_ptr<ClipBase> ScenePathsTest::*expected;  // null member: the tree or empty
        const char* tree;
    } cases[] = {
        {"_root", nullptr, "root"},
        {"_libray", nullptr, "library"},
        {"_library", nullptr, nullptr},
        {"root", nullptr, nullptr},
        {"", nullptr, nullptr},
        {".", nullptr, nullptr},
        {"_root.a", nullptr, nullptr},
        {"_root.A", &ScenePathsTest::mA, nullptr},
        {"_root.A.B", &ScenePathsTest::mB, nullptr},
        {"_root.A.B.C", nullptr, nullptr},
        {"_root.A.", &ScenePathsTest::mA, nullptr},
        {"_root..A", &ScenePathsTest::mUnderEmpty, nullptr},
        {"_root.", nullptr, "root"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Rows with neither a member nor a tree leave this empty and so demand a null result.
        std::shared_ptr<ClipBase> expected;
        if (c.expected != nullptr)
            expected = this->*c.expected;
        else if (c.tree != nullptr)
            expected = std::strcmp(c.tree, "root") == 0 ? mScene->GetRoot() : mScene->GetLibrary();
        EXPECT_EQ(mScene->FindObject(c.path), expected);
    }
    // A rename has to count at the very next lookup, so a path remembered under the old name would
    // fail here.
    mB->SetName("b");
    EXPECT_EQ(mScene->FindObject("_root.A.B"), nullptr);
}

TEST_F(ScenePathsTest, AHundredComponentsResolveAndOneMoreDoesNot)
{
    std::shared_ptr<ClipBase> clip = mScene->GetRoot();
    std::string path = "_root";
    // The root is the first component, so 99 more make exactly 100. The trailing dot tried below
    // adds none.
    for (int i = 0; i < 99; ++i) {
        clip = clip->AddChild(nullptr, "n");
        path += ".n";
    }
    EXPECT_EQ(mScene->FindObject(path), clip);
    EXPECT_EQ(mScene->FindObject(path + "."), clip);
    // This child really exists, so the null result that follows comes from the length limit and
    // not from a missing clip.
    clip->AddChild(nullptr, "n");
    EXPECT_EQ(mScene->FindObject(path + ".n"), nullptr);
    EXPECT_FALSE(mScene->RemoveObject(path + ".n"));
    EXPECT_TRUE(mScene->RemoveObject(path));
}

TEST_F(ScenePathsTest, ASceneWithoutTreesFindsNothing)
{
    const auto empty = Scene::Create();
    for (const char* path : {"_root", "_libray", "_root.A", ""})
        EXPECT_EQ(empty->FindObject(path), nullptr) << path;
    EXPECT_FALSE(empty->RemoveObject("_root.A"));
    EXPECT_EQ(empty->AddObject("_root", nullptr, "x"), nullptr);
    EXPECT_FALSE(empty->SetObjectContent("_root", std::make_shared<TClipVar>(1)));
}

TEST_F(ScenePathsTest, RemoveObjectTakesTheFirstOfTheName)
{
    // The clip is added unnamed and renamed afterwards, because adding by path refuses a name
    // already taken among the children, while SetName lets two siblings share "A".
    const auto secondA = mScene->GetRoot()->AddChild(nullptr, "");
    secondA->SetName("A");
    EXPECT_TRUE(mScene->RemoveObject("_root.A"));
    EXPECT_EQ(mA->GetParent(), nullptr);
    EXPECT_EQ(mScene->FindObject("_root.A"), secondA);
    EXPECT_TRUE(mScene->RemoveObject("_root.A"));
    EXPECT_FALSE(mScene->RemoveObject("_root.A"));
    EXPECT_FALSE(mScene->RemoveObject("_root"));
    EXPECT_FALSE(mScene->RemoveObject(""));
}

// The root has no child X, yet the first call succeeds: the path supplies the parent, and the
// third argument names the child to replace. The children are A, the unnamed clip, Menu and Last,
// so the new clip must stand at index 2. It starts at x 0 instead of taking over Menu's 10.
TEST_F(ScenePathsTest, PlaceObjectReplacesTheNamedChildInPlace)
{
    const auto menu = mScene->GetRoot()->AddChild(nullptr, "Menu");
    mScene->GetRoot()->AddChild(nullptr, "Last");
    menu->SetTranslation(10, 20);
    const auto content = std::make_shared<LoggingContent>("menu");
    const auto placed = mScene->PlaceObject("_root.X", content, "Menu", false);
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(mScene->GetRoot()->GetChild(2), placed);
    EXPECT_EQ(placed->GetContent(), content);
    EXPECT_EQ(placed->GetPosition().x, 0.0f);
    EXPECT_EQ(mScene->PlaceObject("_nowhere.X", content, "Menu", false), nullptr);

    const auto copy = mScene->PlaceClipCopy("_root.Menu", mB, "Menu", true);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetName(), "Menu");
    EXPECT_EQ(mScene->FindObject("_root.Menu"), copy);
}

TEST_F(ScenePathsTest, AddingAndSettingByPath)
{
    const auto library = mScene->GetLibrary()->AddChild(std::make_shared<LoggingContent>("lib"), "Lib");
    const auto copy = mScene->AddClipCopy("_root.A", library);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetPath(), "_root.A.Lib");
    EXPECT_EQ(mScene->AddClipCopy("_root.A", library), nullptr);
    // B and the one copy of Lib: the refused second copy must not leave a clip behind.
    EXPECT_EQ(mA->GetChildCount(), 2);

    const auto variable = std::make_shared<TClipVar>(5);
    EXPECT_NE(mScene->AddObject("_root.A.B", variable, "Count"), nullptr);
    EXPECT_EQ(mScene->AddObject("_root.A.B", variable, "Count"), nullptr);
    EXPECT_EQ(mScene->GetClipVar("_root.A.B.Count"), variable);
    EXPECT_EQ(mScene->GetObjectContentAs<Lume::TFader>("_root.A.B.Count"), nullptr);
    EXPECT_EQ(mScene->GetObjectContent("_root.Nothing"), nullptr);

    EXPECT_TRUE(mScene->SetObjectContent("_root.A.B", std::make_shared<TClipVar>(6)));
    EXPECT_EQ(mScene->GetClipVar("_root.A.B")->GetInt(), 6);
    EXPECT_FALSE(mScene->SetObjectContent("_root.Z", std::make_shared<TClipVar>(6)));
}

// The result for a missing path can still be written to, so callers need no null check, but the
// write must not reach A or the root.
TEST_F(ScenePathsTest, FindTransformOfAMissingPathMovesNothing)
{
    mScene->FindTransform("_root.Missing")->SetTranslation(50, 50);
    EXPECT_EQ(mA->GetWorldPosition().x, 0.0f);
    EXPECT_EQ(mScene->GetRoot()->GetPosition().x, 0.0f);
    mScene->FindTransform("_root.A")->SetTranslation(5, 0);
    EXPECT_EQ(mB->GetWorldPosition().x, 5.0f);
}

TEST_F(ScenePathsTest, ClipPointerHelpersSkipEmptyPointers)
{
    std::shared_ptr<ClipBase> none;
    UpdateClipPtr(none, 0.01f);
    DrawClipPtr(none, nullptr);
    mA->SetContent(std::make_shared<LoggingContent>("a"));
    mA->SetTranslation(1, 0);
    std::shared_ptr<ClipBase> root = mScene->GetRoot();
    UpdateClipPtr(root, 0.01f);
    // Entries from the update are dropped, so that back() below is the draw of "a". Its x is the
    // 10 passed in plus A's own 1.
    gCalls.clear();
    DrawClipPtrAt(root, nullptr, 10, 0);
    ASSERT_EQ(Calls("draw"), std::vector<std::string>{"a"});
    EXPECT_EQ(Translation(gCalls.back().matrix).x, 11.0f);
}

TEST(SceneErrorTest, LongMessagesKeepTheirFirst254Characters)
{
    // With 2000 characters the cut falls inside the first argument, so the line number is lost and
    // 254 x's remain.
    const std::string longText(2000, 'x');
    try {
        ThrowSceneError("%s: line %d", longText.c_str(), 3);
        FAIL();
    } catch (const Scene::xSceneException& e) {
        EXPECT_EQ(std::string(e.what()), std::string(254, 'x'));
    }
    try {
        ThrowSceneError("bad element '%s' at line %d", "clip", 12);
        FAIL();
    } catch (const Scene::xSceneException& e) {
        EXPECT_STREQ(e.what(), "bad element 'clip' at line 12");
    }
}

} // namespace
