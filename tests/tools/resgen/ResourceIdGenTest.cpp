// The resource-id generator on small manifests: numbering, what stays outside the
// table, and each refusal naming the file, the line and the id.
#include "ResourceIdGen.h"

#include "common/TempFolder.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace Lume::Tools {
namespace {

class ResourceIdGenTest : public ::testing::Test {
protected:
    // Writes the manifest and answers its path.
    std::string Write(const std::string& name, const std::string& text)
    {
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before the path is returned. Writing the same name again replaces the old text.
        const std::string path = (mFolder.Path() / name).string();
        std::ofstream(path) << text;
        return path;
    }

    // GoogleTest builds a new fixture for each test, so manifests from one test are not seen by
    // another.
    Testing::TempFolder mFolder{"resgen"};
};

TEST_F(ResourceIdGenTest, NumbersMarkedSectionsAcrossFilesInOrder)
{
    // The prefix "FONT_" turns MAIN into FONT_MAIN, and the second SetDefaults clears it again so
    // that the images keep their own names. The section Art has no idtable, so IMAGE_LATER gets no
    // number.
    const std::string first = Write("first.xml", "<ResourceManifest>\n"
                                                 "<Resources id=\"Init\" idtable=\"extract\">\n"
                                                 "<SetDefaults path=\"x\" idprefix=\"FONT_\"/>\n"
                                                 "<Font id=\"MAIN\" path=\"f.txt\"/>\n"
                                                 "<SetDefaults path=\"x\" idprefix=\"\"/>\n"
                                                 "<Image id=\"IMAGE_B\" path=\"b\"/>\n"
                                                 "<Image id=\"IMAGE_A\" path=\"a\"/>\n"
                                                 "</Resources>\n"
                                                 "<Resources id=\"Art\">\n"
                                                 "<Image id=\"IMAGE_LATER\" path=\"l\"/>\n"
                                                 "</Resources>\n"
                                                 "<Resources id=\"Loose\" idtable=\"ids\">\n"
                                                 "<Image id=\"CRIT_ONE\" path=\"c\"/>\n"
                                                 "</Resources>\n"
                                                 "</ResourceManifest>\n");
    // Music and particles stay outside the table even in a marked section, so only the sound and
    // the image are numbered here.
    const std::string second = Write("second.xml", "<ResourceManifest>\n"
                                                   "<Resources id=\"Camp\" idtable=\"extract\">\n"
                                                   "<Sound id=\"SOUNDG_Z\" path=\"z\"/>\n"
                                                   "<Music id=\"MUSIC_M\" path=\"m\"/>\n"
                                                   "<Particle id=\"PARTICLE_P\" path=\"p\"/>\n"
                                                   "<Image id=\"QUESTION_Q\" path=\"q\"/>\n"
                                                   "</Resources>\n"
                                                   "</ResourceManifest>\n");

    const ResourceIdList list = ReadResourceIds({first, second});
    std::vector<std::string> names;
    for (const ResourceIdRecord& record : list.mRecords)
        names.push_back(record.mName);
    // A record's position is its number: FONT_MAIN is 0, IMAGE_A is 2, and the second file carries
    // on with SOUNDG_Z at 4. Manifest order is kept, which is why IMAGE_B precedes IMAGE_A.
    EXPECT_EQ(names, (std::vector<std::string>{"FONT_MAIN", "IMAGE_B", "IMAGE_A", "CRIT_ONE", "SOUNDG_Z", "QUESTION_Q"}));
    // Init, Loose and Camp. The unmarked section Art makes no group.
    ASSERT_EQ(list.mGroups.size(), 3u);
    EXPECT_EQ(list.mGroups[1].mName, "Loose");
    EXPECT_FALSE(list.mGroups[1].mExtract);
    // Camp covers the numbers 4 and 5, a first number and a count being enough because a group's
    // records are consecutive.
    EXPECT_EQ(list.mGroups[2].mFirst, 4);
    EXPECT_EQ(list.mGroups[2].mCount, 2);

    const std::string header = ResourceIdsHeader(list);
    EXPECT_NE(header.find("constexpr ResourceId IMAGE_A_ID = 2;"), std::string::npos);
    EXPECT_NE(header.find("constexpr ResourceId ResourceIdCount = 6;"), std::string::npos);
    EXPECT_NE(header.find("extern Font* FONT_MAIN;"), std::string::npos);
    // A sound is declared as an integer, whereas a font is declared as a pointer.
    EXPECT_NE(header.find("extern int32_t SOUNDG_Z;"), std::string::npos);
    EXPECT_NE(header.find("bool ExtractCampResources(ResourceManager* manager);"), std::string::npos);
    // Loose is marked "ids", so its records are numbered but no extraction function is declared
    // for it.
    EXPECT_EQ(header.find("ExtractLooseResources"), std::string::npos);
    // A group's extraction visits its names in byte order.
    const std::string source = ResourceIdsSource(list);
    // The names may also occur earlier in the source, so the searches below start from this table.
    const size_t visits = source.find("kInitVisits[] = {");
    ASSERT_NE(visits, std::string::npos);
    const size_t a = source.find("{\"IMAGE_A\"", visits), b = source.find("{\"IMAGE_B\"", visits);
    // Byte order gives FONT_MAIN, IMAGE_A, IMAGE_B, unlike the numbering, where IMAGE_B comes
    // first.
    EXPECT_LT(source.find("{\"FONT_MAIN\"", visits), a);
    EXPECT_LT(a, b);
}

TEST_F(ResourceIdGenTest, RefusalsNameTheFileTheLineAndTheId)
{
    struct Case {
        const char* what;
        std::vector<std::string> manifests;
        // Starts with the manifest's file name, because the folder path is put in front of it
        // before the comparison. It may stop short of the end of the message.
        std::string expected;
    };
    const std::string open = "<ResourceManifest>\n";
    const std::string close = "</ResourceManifest>\n";
    const Case cases[] = {
        {"a prefix that disagrees with the element",
         {open + "<Resources id=\"G\" idtable=\"extract\">\n<Image id=\"IMAGE_A\" path=\"a\"/>\n"
                 "<Image id=\"SND_B\" path=\"b\"/>\n</Resources>\n" + close},
         "a.xml:4: SND_B: the name makes it a sound, but the record is an image"},
        {"a font element with an image name",
         {open + "<Resources id=\"G\" idtable=\"ids\">\n<Font id=\"IMAGE_F\" path=\"f.txt\"/>\n</Resources>\n" + close},
         "a.xml:3: IMAGE_F: the name makes it an image, but the record is a font"},
        {"a name twice, in another file",
         {open + "<Resources id=\"G\" idtable=\"extract\">\n<Image id=\"IMAGE_A\" path=\"a\"/>\n</Resources>\n" + close,
          open + "<Resources id=\"H\">\n\n<Image id=\"IMAGE_A\" path=\"other\"/>\n</Resources>\n" + close},
         "b.xml:4: IMAGE_A: the name is defined twice"},
        {"a group whose records are not one run",
         {open + "<Resources id=\"G\" idtable=\"extract\">\n<Image id=\"IMAGE_A\" path=\"a\"/>\n</Resources>\n"
                 "<Resources id=\"H\" idtable=\"extract\">\n<Image id=\"IMAGE_B\" path=\"b\"/>\n</Resources>\n"
                 "<Resources id=\"g\" idtable=\"extract\">\n<Image id=\"IMAGE_C\" path=\"c\"/>\n</Resources>\n" +
          close},
         "a.xml:9: IMAGE_C: the numbered records of group G are not one run (it began at "},
        {"a group marked both ways",
         {open + "<Resources id=\"G\" idtable=\"extract\">\n<Image id=\"IMAGE_A\" path=\"a\"/>\n</Resources>\n" + close,
          open + "<Resources id=\"G\" idtable=\"ids\">\n<Image id=\"IMAGE_B\" path=\"b\"/>\n</Resources>\n" + close},
         "b.xml:2: G: the group is marked \"ids\" here and \"extract\" at "},
        {"an unknown marker",
         {open + "\n<Resources id=\"G\" idtable=\"all\">\n</Resources>\n" + close},
         "a.xml:3: G: unknown idtable=\"all\""},
        {"a name that cannot be a C++ name",
         {open + "<Resources id=\"G\" idtable=\"extract\">\n<Image id=\"IMAGE-A\" path=\"a\"/>\n</Resources>\n" + close},
         "a.xml:3: IMAGE-A: a numbered name needs letters, digits and '_' only"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        std::vector<std::string> paths;
        // The first manifest becomes a.xml and the second b.xml, which are the names the expected
        // texts use. Later cases overwrite these files, and a leftover b.xml does no harm because
        // only the listed paths are read.
        for (size_t index = 0; index < test.manifests.size(); ++index)
            paths.push_back(Write(std::string(1, char('a' + index)) + ".xml", test.manifests[index]));
        try {
            ReadResourceIds(paths);
            // Reached only when nothing was thrown. It records the failure and lets the remaining
            // cases run.
            ADD_FAILURE() << "not refused";
        } catch (const ResourceIdError& error) {
            const std::string message = error.what();
            // Joining with the folder makes the check cover the full path as well as the line and
            // the id.
            EXPECT_NE(message.find((mFolder.Path() / test.expected).string()), std::string::npos) << message;
        }
    }
}

TEST_F(ResourceIdGenTest, AnUnreadableManifestIsRefusedWithTheManagersText)
{
    // The image has no path and the sections are never closed. The missing path is what must be
    // reported.
    const std::string broken = Write("broken.xml", "<ResourceManifest>\n<Resources id=\"G\">\n<Image id=\"A\"/>\n");
    try {
        ReadResourceIds({broken});
        ADD_FAILURE() << "not refused";
    } catch (const ResourceIdError& error) {
        EXPECT_NE(std::string(error.what()).find("No path specified"), std::string::npos) << error.what();
    }
}

TEST_F(ResourceIdGenTest, AnUnchangedTableIsNotRewritten)
{
    const std::string manifest =
        Write("m.xml", "<ResourceManifest>\n<Resources id=\"G\" idtable=\"extract\">\n<Image id=\"IMAGE_A\" "
                       "path=\"a\"/>\n</Resources>\n</ResourceManifest>\n");
    // The folder does not exist yet, so WriteResourceIds has to create it.
    const std::string out = (mFolder.Path() / "out").string();
    WriteResourceIds(ReadResourceIds({manifest}), out);
    const auto header = mFolder.Path() / "out" / "ResourceIds.h";
    // Backdating the header by an hour makes a rewrite visible without waiting for the clock to
    // move on.
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    std::filesystem::last_write_time(header, old);
    WriteResourceIds(ReadResourceIds({manifest}), out);
    EXPECT_EQ(std::filesystem::last_write_time(header), old);
    // Same path and same number of records. The changed id alone has to be enough for the header
    // to be written again.
    Write("m.xml", "<ResourceManifest>\n<Resources id=\"G\" idtable=\"extract\">\n<Image id=\"IMAGE_B\" "
                   "path=\"a\"/>\n</Resources>\n</ResourceManifest>\n");
    WriteResourceIds(ReadResourceIds({manifest}), out);
    EXPECT_NE(std::filesystem::last_write_time(header), old);
}

} // namespace
} // namespace Lume::Tools
