/*
 * Checks how the application's property tables are filled from XML files and what the typed
 * getters answer when an id is absent. The fixture writes small files into the test environment's
 * folder and hands their paths to LoadProperties, whose second argument says whether the file is
 * required. Whether a failure was reported is read from the message box log of the test backend.
 */
#include "support/AppTestSupport.h"

#include <fstream>

#include <gtest/gtest.h>

namespace Lume {
namespace {

class PropertiesTest : public ::testing::Test {
protected:
    // The temporary stream is destroyed at the end of its statement, which flushes and closes the
    // file before its path is returned for loading.
    std::string Write(const std::string& name, const std::string& content)
    {
        const std::filesystem::path path = mEnvironment.Path() / name;
        std::ofstream(path) << content;
        return path.string();
    }

    // Declared before mApp, so the environment is in place when the application is constructed and
    // still exists when it is destroyed.
    Testing::AppTestEnvironment mEnvironment{"properties"};
    Testing::TestApp mApp;
};

TEST_F(PropertiesTest, TablesAnswerStoredValuesOrDefaults)
{
    EXPECT_EQ(mApp.GetString("DIALOG_BUTTON_OK"), L"OK");
    EXPECT_EQ(mApp.GetString("NOT_DEFINED"), L"");
    EXPECT_EQ(mApp.GetStringDefault("NOT_DEFINED", L"fallback"), L"fallback");
    EXPECT_FALSE(mApp.GetBoolean("NOT_DEFINED"));
    EXPECT_TRUE(mApp.GetBoolean("NOT_DEFINED", true));
    EXPECT_EQ(mApp.GetInteger("NOT_DEFINED", 7), 7);
    EXPECT_EQ(mApp.GetDouble("NOT_DEFINED"), 0.0);
    EXPECT_TRUE(mApp.GetStringVector("NOT_DEFINED").empty());
    EXPECT_EQ(mApp.GetVariableInt("ANYTHING"), 1) << "no variables scene is loaded";
}

TEST_F(PropertiesTest, FilesFillTheTablesAndALaterFileReplaces)
{
    const std::string first = Write("first.xml", R"(<?xml version="1.0"?>
<Properties>
  <String id="TITLE">First</String>
  <String id="title">lower</String>
  <Boolean id="FLAG">yes</Boolean>
  <Integer id="COUNT">12</Integer>
  <Double id="SPEED">1.5</Double>
  <StringArray id="GROUPS"><String>Init</String><String>Title</String></StringArray>
</Properties>
)");
    const std::string second = Write("second.xml", R"(<?xml version="1.0"?>
<Properties>
  <String id="TITLE">Second</String>
  <Integer id="COUNT">13</Integer>
</Properties>
)");
    ASSERT_TRUE(mApp.LoadProperties(first, true));
    EXPECT_EQ(mApp.GetString("TITLE"), L"First");
    EXPECT_EQ(mApp.GetString("title"), L"lower") << "ids are case-sensitive";
    EXPECT_TRUE(mApp.GetBoolean("FLAG"));
    EXPECT_EQ(mApp.GetInteger("COUNT"), 12);
    EXPECT_DOUBLE_EQ(mApp.GetDouble("SPEED"), 1.5);
    EXPECT_EQ(mApp.GetStringVector("GROUPS"), (std::vector<std::string>{"Init", "Title"}));

    // Loading merges instead of clearing: TITLE and COUNT are overwritten, while title, which
    // second.xml does not mention, keeps its value from first.xml.
    ASSERT_TRUE(mApp.LoadProperties(second, true));
    EXPECT_EQ(mApp.GetString("TITLE"), L"Second");
    EXPECT_EQ(mApp.GetInteger("COUNT"), 13);
    EXPECT_EQ(mApp.GetString("title"), L"lower");
}

TEST_F(PropertiesTest, OptionalFilesFailSilentlyAndRequiredOnesLoudly)
{
    // The String element is still open when Properties ends, so the file exists but is not
    // well-formed XML.
    const std::string broken = Write("broken.xml", "<Properties><String id=\"A\">x</Properties>");
    const std::string missing = (mEnvironment.Path() / "missing.xml").string();
    EXPECT_TRUE(mApp.LoadProperties(missing, false));
    EXPECT_TRUE(mApp.LoadProperties(broken, false));
    EXPECT_TRUE(mApp.mBackend->MessageBoxLog().empty());

    EXPECT_FALSE(mApp.LoadProperties(broken, true));
    // The optional attempts left the log empty, so this failure is entry 0 and the missing file
    // below brings the count to 2.
    ASSERT_EQ(mApp.mBackend->MessageBoxLog().size(), 1u);
    EXPECT_EQ(mApp.mBackend->MessageBoxLog()[0].caption, "FATAL ERROR");
    EXPECT_NE(mApp.mBackend->MessageBoxLog()[0].text.find("broken.xml"), std::string::npos)
        << mApp.mBackend->MessageBoxLog()[0].text;
    EXPECT_FALSE(mApp.LoadProperties(missing, true));
    EXPECT_EQ(mApp.mBackend->MessageBoxLog().size(), 2u);
}

} // namespace
} // namespace Lume
