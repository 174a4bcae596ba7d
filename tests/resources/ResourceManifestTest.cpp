/*
 * Feeds small resource manifests to a ResourceManager and checks the records, error texts and log
 * lines that come out. Most manifests are parsed from strings, and those that depend on a byte
 * order mark go through a file on disk. A manager keeps its defaults, records and first error from
 * one parse to the next, so the table-driven tests build a new host and manager for each row,
 * while tests about carrying over reuse one. The host has to exist before the manager that takes
 * its address, and log capture has to start before the parse it observes.
 */
#include "resources/ResourceManager.h"

#include "common/Format.h"
#include "common/Log.h"
#include "common/TempFolder.h"
#include "support/CapturedLog.h"
#include "resources/FakeResourceHost.h"

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace Lume {
namespace {

using Testing::FakeResourceHost;
using Testing::Manifest;
using LogCapture = Testing::CapturedLog;
using Res = ResourceManager;

// gtest builds a new fixture object for each test, so records and errors left in mManager by one
// test do not reach another.
class ManifestTest : public ::testing::Test {
public:
    // Inherits the constructors and re-declares the record maps as public, so tests can inspect a
    // record directly instead of going through the manager's getters.
    struct Manager : ResourceManager {
        using ResourceManager::ResourceManager;
        using ResourceManager::mFontMap;
        using ResourceManager::mImageMap;
        using ResourceManager::mResGroupMap;
        using ResourceManager::mSoundMap;
    };

protected:
    // Declared before mManager, which is given its address: members are built in this order and
    // destroyed in reverse, so the host outlives the manager.
    FakeResourceHost mHost;
    Manager mManager{&mHost};
};

// The manifests are parsed in order into one manager, and check runs once after the last, so a row
// with two of them shows what carries over.
struct ParseCase {
    const char* name;
    std::vector<std::string> manifests;
    std::function<void(ManifestTest::Manager&)> check;
};

// Each row pairs manifest text with a check on the resulting records. The rows share the lookup
// lambdas below, which the checks capture by reference; that works because the lambdas outlive the
// loop.
TEST_F(ManifestTest, RecordsTakeTheirAttributes)
{
    using Manager = ManifestTest::Manager;
    // Uses EXPECT rather than ASSERT because ASSERT returns without a value, which a lambda
    // returning a pointer cannot do. A missing id is reported with its name and yields null, and a
    // check that wants to stop there asserts on the result.
    const auto image = [](Manager& m, const std::string& id) {
        const auto found = m.mImageMap.find(id);
        EXPECT_NE(found, m.mImageMap.end()) << id;
        return found == m.mImageMap.end() ? nullptr : static_cast<Res::ImageRes*>(found->second);
    };
    // Works as the image lookup does, on the font map. The static_cast relies on this map holding
    // FontRes records.
    const auto font = [](Manager& m, const std::string& id) {
        const auto found = m.mFontMap.find(id);
        EXPECT_NE(found, m.mFontMap.end()) << id;
        return found == m.mFontMap.end() ? nullptr : static_cast<Res::FontRes*>(found->second);
    };
    const std::vector<ParseCase> cases = {
        {"defaults prefix id and path",
         {Manifest("<SetDefaults path=\"images\\\" idprefix=\"IMAGE_\"/><Image id=\"BG\" path=\"back.png\"/>")},
         [&](Manager& m) {
             // The record is stored under the joined id: prefix IMAGE_ plus BG.
             const Res::ImageRes* res = image(m, "IMAGE_BG");
             ASSERT_NE(res, nullptr);
             // The default path was written with a backslash, yet the stored path has a single
             // forward slash between folder and file.
             EXPECT_EQ(res->mPath, "images/back.png");
             // G is the group that Manifest uses when it is given no second argument.
             EXPECT_EQ(res->mResGroup, "G");
         }},
        {"id from the file name",
         {Manifest("<SetDefaults idprefix=\"IMAGE_\"/><Image path=\"images/rock.png\"/>")},
         [&](Manager& m) { EXPECT_NE(image(m, "IMAGE_rock"), nullptr); }},
        {"defaults carry to the next file",
         {Manifest("<SetDefaults path=\"gfx/\" idprefix=\"P_\"/>"), Manifest("<Image id=\"X\" path=\"x.png\"/>", "H")},
         [&](Manager& m) {
             // The second manifest sets no defaults and uses group H, yet its id X becomes P_X and
             // its path gets gfx/ in front: defaults belong to the manager, not to a file or
             // group.
             const Res::ImageRes* res = image(m, "P_X");
             ASSERT_NE(res, nullptr);
             EXPECT_EQ(res->mPath, "gfx/x.png");
         }},
        {"an empty default path is the root",
         {Manifest("<SetDefaults path=\"\"/><Image id=\"R\" path=\"r.png\"/>")},
         [&](Manager& m) { EXPECT_EQ(image(m, "R")->mPath, "/r.png"); }},
        {"program records are kept as written and counted only in all",
         {Manifest("<SetDefaults path=\"images\"/><Image id=\"P\" path=\"!program\"/><Image id=\"Q\" "
                   "path=\"q.png\"/><Sound id=\"S\" path=\"!program\"/>")},
         [&](Manager& m) {
             const Res::ImageRes* res = image(m, "P");
             ASSERT_NE(res, nullptr);
             // The default path images is not put in front of the !program marker, unlike an
             // ordinary file path.
             EXPECT_EQ(res->mPath, "!program");
             EXPECT_TRUE(res->mFromProgram);
             // Three records are in G, but P and S come from the program, so the count for the
             // named group is 1 (Q alone). The empty group name asks for the total and includes
             // them, giving 3.
             EXPECT_EQ(m.GetNumResources("G"), 1);
             EXPECT_EQ(m.GetNumResources(""), 3);
         }},
        {"flags count by presence",
         {Manifest("<Image id=\"A\" path=\"a.png\" nopal=\"no\" a4r4g4b4=\"\" minsubdivide=\"0\" noalpha=\"x\"/>"
                   "<Image id=\"B\" path=\"b.png\"/>")},
         [&](Manager& m) {
             const Res::ImageRes* a = image(m, "A");
             // The value is not looked at: nopal="no" still turns palletizing off, and a4r4g4b4
             // with an empty value still turns that format on.
             EXPECT_FALSE(a->mPalletize);
             EXPECT_TRUE(a->mA4R4G4B4);
             EXPECT_TRUE(a->mMinimizeSubdivisions);
             EXPECT_FALSE(a->mAutoFindAlpha);
             EXPECT_FALSE(a->mA8R8G8B8);
             const Res::ImageRes* b = image(m, "B");
             // Without attributes these two start as true, so nopal and noalpha work by clearing
             // them, while the format and subdivision flags are set by presence.
             EXPECT_TRUE(b->mPalletize);
             EXPECT_TRUE(b->mAutoFindAlpha);
         }},
        {"purge follows the display kind",
         {Manifest("<Image id=\"A\" path=\"a.png\" nobits2d=\"1\"/><Image id=\"B\" path=\"b.png\" nobits3d=\"1\"/>"
                   "<Image id=\"C\" path=\"c.png\" nobits=\"1\"/>")},
         [&](Manager& m) {
             // With the fake host's default settings nobits2d takes effect and nobits3d does not.
             // Changing the display that the host reports could change the results for A and B.
             EXPECT_TRUE(image(m, "A")->mPurgeBits);
             EXPECT_FALSE(image(m, "B")->mPurgeBits);
             EXPECT_TRUE(image(m, "C")->mPurgeBits);
         }},
        {"animation kinds ignore case",
         {Manifest("<Image id=\"A\" path=\"a.png\" anim=\"PingPong\" rows=\"3\"/>"
                   "<Image id=\"B\" path=\"b.png\" anim=\"LOOP\" cols=\"2\" framedelay=\"4\"/>")},
         [&](Manager& m) {
             const Res::ImageRes* a = image(m, "A");
             EXPECT_EQ(a->mAnimInfo.mAnimType, ImageAnimInfo::AnimType_PingPong);
             // Three rows and the default single column give cels 0, 1, 2. The way back leaves out
             // both end cels, so neither is shown twice in a row when the cycle repeats: 0, 1, 2,
             // 1.
             EXPECT_EQ(a->mAnimInfo.mFrameMap, (std::vector<int>{0, 1, 2, 1}));
             const Res::ImageRes* b = image(m, "B");
             EXPECT_EQ(b->mAnimInfo.mAnimType, ImageAnimInfo::AnimType_Loop);
             // Two columns in one row make 2 frames, and 2 frames at a delay of 4 give 8.
             EXPECT_EQ(b->mAnimInfo.mTotalAnimTime, 8);
         }},
        {"integer lists and integers",
         {Manifest("<Image id=\"A\" path=\"a.png\" anim=\"once\" framemap=\"5,,7\" cell=\" -12x\"/>"
                   "<Image id=\"B\" path=\"b.png\" anim=\"once\" rows=\"3\" framedelay=\"4\" perframedelay=\"5,,7\"/>"
                   "<Image id=\"C\" path=\"c.png\" anim=\"none\" framedelay=\"9\"/>")},
         [&](Manager& m) {
             // An empty list entry is kept as 0 rather than dropped, so the entries after it keep
             // their positions.
             EXPECT_EQ(image(m, "A")->mAnimInfo.mFrameMap, (std::vector<int>{5, 0, 7}));
             // Reading skips the leading blank, takes the sign and digits, and stops at the x, so
             // " -12x" gives -12 and not an error.
             EXPECT_EQ(image(m, "A")->mCell, -12);
             // The empty entry is read as 0, which the computation raises to the frame delay.
             EXPECT_EQ(image(m, "B")->mAnimInfo.mPerFrameDelay, (std::vector<int>{5, 4, 7}));
             EXPECT_EQ(image(m, "C")->mAnimInfo.mFrameDelay, 1) << "delays are read only for an animation";
         }},
        {"hexadecimal colours",
         {Manifest("<Image id=\"A\" path=\"a.png\" alphacolor=\"zz\"/><Image id=\"B\" path=\"b.png\" "
                   "alphacolor=\"0x80FF00\"/><Image id=\"C\" path=\"c.png\" alphacolor=\" 1f\"/>")},
         [&](Manager& m) {
             // Text with no hexadecimal digits falls back to 0xFFFFFF. The other two show that a
             // 0x prefix and a leading blank are both accepted.
             EXPECT_EQ(image(m, "A")->mAlphaColor, 0xFFFFFFu);
             EXPECT_EQ(image(m, "B")->mAlphaColor, 0x80FF00u);
             EXPECT_EQ(image(m, "C")->mAlphaColor, 0x1Fu);
         }},
        {"alpha files take the default path, variants do not",
         {Manifest("<SetDefaults path=\"gfx\"/><Image id=\"A\" path=\"a.png\" alphaimage=\"_a.png\" "
                   "alphagrid=\"g.png\" variant=\"dark\"/>")},
         [&](Manager& m) {
             const Res::ImageRes* a = image(m, "A");
             // The default path gfx has no trailing slash here, and one is added in the join. Both
             // alpha files go through that join, while the variant is a plain name and is stored
             // as written.
             EXPECT_EQ(a->mAlphaImage, "gfx/_a.png");
             EXPECT_EQ(a->mAlphaGridImage, "gfx/g.png");
             EXPECT_EQ(a->mVariant, "dark");
         }},
        {"system and other fonts",
         {Manifest("<SetDefaults path=\"fonts\"/><Font id=\"S\" path=\"!sys:Arial\" size=\"12\" bold=\"0\" "
                   "shadow=\"\"/><Font id=\"R\" path=\"!ref:S\" tags=\"a\" size=\"3\"/>"
                   "<Font id=\"I\" path=\"f.txt\" image=\"strip.png\"/>")},
         [&](Manager& m) {
             const Res::FontRes* s = font(m, "S");
             // The !sys: prefix marks a system font and is cut off, leaving the bare name Arial
             // without the default folder.
             EXPECT_TRUE(s->mSysFont);
             EXPECT_EQ(s->mPath, "Arial");
             EXPECT_EQ(s->mSize, 12);
             // Another flag that counts by presence: bold="0" still means bold.
             EXPECT_TRUE(s->mBold);
             EXPECT_TRUE(s->mShadow);
             EXPECT_FALSE(s->mItalic);
             const Res::FontRes* r = font(m, "R");
             EXPECT_FALSE(r->mSysFont);
             // A !ref: path keeps its prefix and gets no default folder, so later code can still
             // tell it from a file.
             EXPECT_EQ(r->mPath, "!ref:S");
             EXPECT_EQ(r->mTags, "a");
             EXPECT_EQ(r->mSize, 0) << "size is read for system fonts only";
             // The default folder goes on the path attribute but not on the image attribute, which
             // stays strip.png.
             EXPECT_EQ(font(m, "I")->mPath, "fonts/f.txt");
             EXPECT_EQ(font(m, "I")->mImagePath, "strip.png");
         }},
        {"sound volume and pan",
         {Manifest("<Sound id=\"A\" path=\"a\" volume=\"0.25\" pan=\"-300\"/><Sound id=\"B\" path=\"b\" "
                   "volume=\"loud\"/>")},
         [&](Manager& m) {
             const auto* a = static_cast<Res::SoundRes*>(m.mSoundMap.at("A"));
             EXPECT_DOUBLE_EQ(a->mVolume, 0.25);
             EXPECT_EQ(a->mPanning, -300);
             const auto* b = static_cast<Res::SoundRes*>(m.mSoundMap.at("B"));
             // A volume that is not a number leaves -1.0 instead of failing the element, and a
             // missing pan gives 0.
             EXPECT_DOUBLE_EQ(b->mVolume, -1.0);
             EXPECT_EQ(b->mPanning, 0);
         }},
        {"group names fold case",
         {Manifest("<Image id=\"A\" path=\"a.png\"/>", "Menu"), Manifest("<Image id=\"B\" path=\"b.png\"/>", "MENU")},
         [&](Manager& m) {
             // Menu and MENU share one group stored under the lower-case key, but each record
             // keeps the spelling of its own manifest. The size is asserted before front() and
             // back(), which need a list that is not empty.
             ASSERT_EQ(m.mResGroupMap.size(), 1u);
             const Res::ResList& list = m.mResGroupMap.at("menu");
             ASSERT_EQ(list.size(), 2u);
             EXPECT_EQ(list.front()->mResGroup, "Menu");
             EXPECT_EQ(list.back()->mResGroup, "MENU");
         }},
        {"one id in two kinds",
         {Manifest("<Image id=\"X\" path=\"x.png\"/><Sound id=\"X\" path=\"x\"/>")},
         [&](Manager& m) {
             // Ids have to be unique within a kind, not across kinds: images and sounds live in
             // separate maps, so the second X is no duplicate.
             EXPECT_EQ(m.mImageMap.count("X"), 1u);
             EXPECT_EQ(m.mSoundMap.count("X"), 1u);
         }},
        {"sections after the root's end tag are read",
         {"<?xml version=\"1.0\"?><ResourceManifest></ResourceManifest><Resources id=\"Late\">"
          "<Image id=\"L\" path=\"l.png\"/></Resources>"},
         [&](Manager& m) { EXPECT_NE(image(m, "L"), nullptr); }},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new pair for each row keeps defaults, records and a recorded error from reaching the
        // next row. The host comes first so that it is destroyed last.
        FakeResourceHost host;
        Manager manager(&host);
        // The files are named m0.xml, m1.xml and so on, so a failure message tells which manifest
        // of the row it came from.
        for (size_t i = 0; i < c.manifests.size(); ++i)
            EXPECT_TRUE(manager.ParseResourcesText(c.manifests[i], "m" + std::to_string(i) + ".xml"))
                << manager.GetErrorText();
        c.check(manager);
    }
}

// Compares complete error texts, location included, so a change in wording or in line counting
// fails here.
TEST_F(ManifestTest, FailuresNameTheLineAndTheFile)
{
    struct FailureCase {
        std::string text;
        std::string error;
    };
    const std::vector<FailureCase> cases = {
        {Manifest("<Image id=\"A\"/>"), "No path specified. on Line 3 in File 'bad.xml'"},
        {Manifest("<Image path=\"a.png\" anim=\"bounce\"/>"), "Invalid animation type. on Line 3 in File 'bad.xml'"},
        {Manifest("<Font id=\"F\" path=\"!sys:Arial\"/>"), "SysFont needs point size on Line 3 in File 'bad.xml'"},
        {Manifest("<Font id=\"F\" path=\"!sys:Arial\" size=\"0\"/>"),
         "SysFont needs point size on Line 3 in File 'bad.xml'"},
        {Manifest("<Image path=\"a.png\"/>\n<Image path=\"a.png\"/>"),
         "Resource already defined. on Line 4 in File 'bad.xml'"},
        {Manifest("<Picture path=\"a.png\"/>"), "Invalid Section 'Picture' on Line 3 in File 'bad.xml'"},
        {Manifest("<Image path=\"a.png\">x</Image>"), "Unexpected element found. on Line 3 in File 'bad.xml'"},
        {Manifest("stray"), "Element Not Expected 'stray' on Line 4 in File 'bad.xml'"},
        {"<ResourceManifest>\n<Other/>", "Invalid Section 'Other' on Line 2 in File 'bad.xml'"},
        {"<ResourceManifest>\n<Resources>\n</Resources>", "No id specified. on Line 2 in File 'bad.xml'"},
        // Cut short between two records or two sections: well-formed up to the end, but not whole.
        {"<ResourceManifest>\n<Resources id=\"G\">\n<Image id=\"A\" path=\"a.png\"/>\n",
         "Unexpected end of file in section 'G' on Line 4 in File 'bad.xml'"},
        {"<ResourceManifest>\n<Resources id=\"G\">\n</Resources>\n",
         "Unexpected end of file: ResourceManifest not closed on Line 4 in File 'bad.xml'"},
        // Every cel has its frame tables: a grid of more than 65536 is refused, whether
        // rows x cols passes the end of int or not.
        {Manifest("<Image id=\"X\" path=\"a.png\" rows=\"2147483647\" cols=\"3\" anim=\"pingpong\"/>"),
         "Too many cels: rows 2147483647 x cols 3 is more than 65536. on Line 3 in File 'bad.xml'"},
        {Manifest("<Image id=\"X\" path=\"a.png\" rows=\"50000\" cols=\"40000\"/>"),
         "Too many cels: rows 50000 x cols 40000 is more than 65536. on Line 3 in File 'bad.xml'"},
        {Manifest("<Image id=\"X\" path=\"a.png\" rows=\"65537\"/>"),
         "Too many cels: rows 65537 x cols 1 is more than 65536. on Line 3 in File 'bad.xml'"},
        // Quoted input is cut at 200 characters, however long the text.
        {Manifest(std::string(100000, 'x')),
         "Element Not Expected '" + std::string(200, 'x') + "...' on Line 4 in File 'bad.xml'"},
        {Manifest("<" + std::string(100000, 'P') + "/>"),
         "Invalid Section '" + std::string(200, 'P') + "...' on Line 3 in File 'bad.xml'"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.text);
        FakeResourceHost host;
        ResourceManager manager(&host);
        // Capture has to begin before the parse, since it is the parse that writes the error to
        // the log.
        LogCapture log;
        EXPECT_FALSE(manager.ParseResourcesText(c.text, "bad.xml"));
        EXPECT_TRUE(manager.HadError());
        EXPECT_EQ(manager.GetErrorText(), c.error);
        // Asserted rather than expected, because front() on an empty list is undefined.
        ASSERT_FALSE(log.Lines().empty());
        // The first failure is logged with the same text that GetErrorText returns, location
        // included.
        EXPECT_EQ(log.Lines().front(), c.error);
    }
}

// Names are one byte a character, as the archives and folders hold them: a
// name beyond Latin-1 (read from a UTF-8 file) fails its element with the line,
// where it once became an empty id.
TEST_F(ManifestTest, NamesBeyondLatin1FailTheirElement)
{
    const Testing::TempFolder folder("ManifestNames");
    // The error column holds the message without its location, which the loop appends because the
    // path is known only at run time. The letters after \xBB are written as escapes since a hex
    // escape takes in every hex digit that follows, and a and b would be read as part of it.
    const struct {
        std::string element;
        std::string error;
    } cases[] = {
        {"<Image path=\"\xC5\xBC\xC3\xB3\xC5\x82w.png\"/>",
         "Name beyond Latin-1 in path '\xC5\xBC\xC3\xB3\xC5\x82w.png'"},
        {"<Image id=\"\xC5\xBB\x61\x62\x61\" path=\"a.png\"/>",
         "Name beyond Latin-1 in id '\xC5\xBB\x61\x62\x61'"},
        {"<Sound path=\"\xC5\x9Bpiew.ogg\"/>", "Name beyond Latin-1 in path '\xC5\x9Bpiew.ogg'"},
        {"<SetDefaults path=\"gfx/\xC5\xBC\"/>", "Name beyond Latin-1 in path 'gfx/\xC5\xBC'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.element);
        const std::string path = (folder.Path() / "names.xml").string();
        // The byte order mark in front makes the parser decode the file as UTF-8, so that \xC5\xBC
        // counts as one character beyond Latin-1. The stream is a temporary, closed and flushed at
        // the end of this statement, before the parse opens the file. Truncation lets the rows
        // reuse one file name.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << "\xEF\xBB\xBF" << Manifest(c.element);
        FakeResourceHost host;
        Manager manager(&host);
        LogCapture log;
        EXPECT_FALSE(manager.ParseResourcesFile(path));
        // The file is named by the path exactly as it was passed in.
        EXPECT_EQ(manager.GetErrorText(), c.error + " on Line 3 in File '" + path + "'");
        // A refused name must leave no record behind under an empty id, in either map.
        EXPECT_EQ(manager.mImageMap.count(""), 0u);
        EXPECT_EQ(manager.mSoundMap.count(""), 0u);
    }
}

TEST_F(ManifestTest, SaneGridsAndLatin1NamesReadAsBefore)
{
    // 256 x 256 is 65536, exactly the largest grid accepted; 65537 is refused in the failure
    // table. Asserted because the lookup with at() below would throw if the record were missing.
    ASSERT_TRUE(mManager.ParseResourcesText(
        Manifest("<Image id=\"Grid\" path=\"a.png\" rows=\"256\" cols=\"256\" anim=\"loop\"/>"
                 "<Image path=\"\xC3\xB3.png\"/>"),
        "m.xml"))
        << mManager.GetErrorText();
    EXPECT_EQ(
        static_cast<const ResourceManager::ImageRes*>(mManager.mImageMap.at("Grid"))->mAnimInfo.mNumCels,
        65536);
    // Without the mark the same two bytes stay two characters, each within Latin-1, so the name is
    // accepted and the id taken from the file name is both bytes.
    EXPECT_EQ(mManager.mImageMap.count("\xC3\xB3"), 1u) << "a file without a BOM is read byte by byte";
}

TEST_F(ManifestTest, AFailureEndsTheManifestAndKeepsWhatCameBefore)
{
    // B fails on its animation type, which ends the parse, so C is never reached. Nothing is
    // rolled back: A stays as it was.
    EXPECT_FALSE(mManager.ParseResourcesText(
        Manifest("<Image id=\"A\" path=\"a.png\"/><Image id=\"B\" path=\"b.png\" anim=\"bounce\"/>"
                 "<Image id=\"C\" path=\"c.png\"/>"),
        "m.xml"));
    EXPECT_EQ(mManager.mImageMap.count("A"), 1u);
    EXPECT_EQ(mManager.mImageMap.count("B"), 1u) << "accepted before its animation failed";
    EXPECT_EQ(mManager.mImageMap.count("C"), 0u);
}

TEST_F(ManifestTest, TheFirstFailureWinsAcrossManifests)
{
    LogCapture log;
    EXPECT_FALSE(mManager.ParseResourcesText(Manifest("<Image id=\"A\"/>"), "first.xml"));
    // The result reflects the manager's recorded failure and not just this text: the manifest is
    // valid and its image is stored, yet the call returns false.
    EXPECT_FALSE(mManager.ParseResourcesText(Manifest("<Image id=\"B\" path=\"b.png\"/>"), "second.xml"))
        << "the failure is still recorded";
    EXPECT_EQ(mManager.mImageMap.count("B"), 1u);
    EXPECT_FALSE(mManager.ParseResourcesText(Manifest("<Image/>"), "third.xml"));
    // The third manifest fails in the same way, so the file name is what shows that the first
    // error was kept.
    EXPECT_EQ(mManager.GetErrorText(), "No path specified. on Line 3 in File 'first.xml'");
    // A later failure is logged as the bare message, without line or file.
    EXPECT_EQ(log.Lines().back(), "No path specified.") << "later failures are only logged";
}

// When no start tag can be read, the parser fails first and its text becomes the recorded error.
// The complaint about the missing ResourceManifest tag comes second, so it reaches the log but not
// GetErrorText.
TEST_F(ManifestTest, WithoutAStartTagTheParserTextComesFirst)
{
    for (const std::string text : {"", "<?xml version=\"1.0\"?>\n"}) {
        SCOPED_TRACE(text);
        FakeResourceHost host;
        ResourceManager manager(&host);
        LogCapture log;
        EXPECT_FALSE(manager.ParseResourcesText(text, "empty.xml"));
        EXPECT_EQ(manager.GetErrorText().find(" in File 'empty.xml'"), manager.GetErrorText().find(" in File"));
        EXPECT_EQ(manager.GetErrorText().find("Expecting"), std::string::npos);
        // Two lines are expected, the parser's and then the manager's. The size is asserted so
        // that index 1 exists.
        ASSERT_EQ(log.Lines().size(), 2u);
        EXPECT_EQ(log.Lines()[1], "Expecting ResourceManifest tag");
    }
    FakeResourceHost host;
    ResourceManager manager(&host);
    // Here a start tag is read but has the wrong name, so the parser has nothing to report and the
    // tag message is itself the first error, with its location.
    EXPECT_FALSE(manager.ParseResourcesText("<Manifest><Resources id=\"G\"/></Manifest>", "wrong.xml"));
    EXPECT_EQ(manager.GetErrorText(), "Expecting ResourceManifest tag on Line 1 in File 'wrong.xml'");
}

TEST_F(ManifestTest, MissingFileIsNamed)
{
    EXPECT_FALSE(mManager.ParseResourcesFile("no-such-folder/none_res.xml"));
    // No line is given, because the failure comes before any text is parsed.
    EXPECT_EQ(mManager.GetErrorText(), "Resource file not found: no-such-folder/none_res.xml");
}

TEST_F(ManifestTest, UnreadableParticleEffectIsReportedAndParsingGoesOn)
{
    // The fake particle systems refuse to load a path listed here; fx/ok.psi is not listed and
    // loads.
    mHost.mParticles.mUnreadable.insert("fx/missing.psi");
    LogCapture log;
    EXPECT_TRUE(mManager.ParseResourcesText(
        Manifest("<Particle id=\"P\" path=\"fx/missing.psi\"/><Particle id=\"Q\" path=\"fx/ok.psi\"/>"
                 "<Image id=\"After\" path=\"after.png\"/>"),
        "fx.xml"));
    // An unreadable effect sets the error text without setting the error state, so the result of
    // the parse and HadError tell whether it failed, and a filled GetErrorText does not.
    EXPECT_FALSE(mManager.HadError());
    EXPECT_EQ(mManager.GetErrorText(), "Particle file not founded");
    EXPECT_EQ(mManager.mImageMap.count("After"), 1u);
    ASSERT_EQ(log.Lines().size(), 1u);
    // The log line adds the location and the effect's path, which the text from GetErrorText
    // leaves out.
    EXPECT_EQ(log.Lines()[0], "Particle file not founded on Line 3 in File 'fx.xml': fx/missing.psi");

    // The cast gives null if the manager returns something other than the fake's system, so the
    // assertion guards the member reads below.
    const auto ok = std::dynamic_pointer_cast<Testing::FakeParticleSystem>(mManager.GetParticleThrow("Q"));
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->mName, "Q");
    EXPECT_EQ(ok->mLoadedPath, "fx/ok.psi");
    EXPECT_NE(mManager.GetParticleThrow("P"), nullptr) << "the record keeps its unloaded system";

    mManager.DeleteResources("G");
    // Comparing with the pointer fetched earlier shows that the same system is still held, not a
    // newly made one.
    EXPECT_EQ(mManager.GetParticleThrow("Q"), ok) << "deleting a group leaves particle systems";
}

TEST_F(ManifestTest, WithoutAParticleMakerTheEffectCountsAsUnreadable)
{
    // With no maker there is no system to load into, but parsing still succeeds and reports the
    // same text as for an unreadable file.
    mHost.mParticleMaker = nullptr;
    EXPECT_TRUE(mManager.ParseResourcesText(Manifest("<Particle id=\"P\" path=\"fx/a.psi\"/>"), "fx.xml"));
    EXPECT_EQ(mManager.GetErrorText(), "Particle file not founded");
    // This differs from the unreadable file, where the getter still returns an unloaded system:
    // here none was made, so it throws.
    EXPECT_THROW(mManager.GetParticleThrow("P"), ResourceManagerException);
}

} // namespace
} // namespace Lume
