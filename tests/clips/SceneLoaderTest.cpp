// The scene and library file reader: sections, variables, the element loop,
// includes, imports and clip variables, and how bad files are reported.
#include "clips/Clip.h"
#include "clips/ClipBase.h"
#include "clips/ClipVar.h"
#include "clips/Scene.h"
#include "clips/SceneOwner.h"

#include "support/CapturedLog.h"
#include "resources/PakTestFiles.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include <string>
#include <vector>

namespace {

using LoadStatus = Scene::LoadStatus;

// A null clip gives an empty list, since the loop tests the pointer before asking for the count. A
// missing clip and one without children therefore look the same here; tests that care check the
// pointer separately.
std::vector<std::string> ChildNames(const std::shared_ptr<ClipBase>& clip)
{
    std::vector<std::string> names;
    for (int i = 0; clip && i < clip->GetChildCount(); ++i)
        names.push_back(clip->GetChild(i)->GetName());
    return names;
}

std::string SceneXml(const std::string& sections)
{
    return "<?xml version=\"1.0\"?>\n<scene name=\"S\">" + sections + "</scene>\n";
}

std::string LibraryXml(const std::string& elements)
{
    return "<library>" + elements + "</library>\n";
}

class SceneLoaderTest : public Lume::Testing::TempFolderTest {
protected:
    // The name given here is what the messages quote, and it also takes part in the check for
    // include cycles. No file of that name has to exist.
    bool LoadText(const std::string& text) { return mScene->LoadText(text, "scene.xml"); }
    std::shared_ptr<ClipBase> Root() const { return mScene->GetRoot(); }
    std::shared_ptr<ClipBase> Find(const std::string& path) const { return mScene->FindObject(path); }
    const std::vector<std::string>& Lines() const { return mLog.Lines(); }

    std::shared_ptr<::Scene> mScene = ::Scene::Create();
    Lume::Testing::CapturedLog mLog;
};

TEST_F(SceneLoaderTest, ReadsSectionsVariablesAndNestedClips)
{
    // The properties section holds elements that mean nothing elsewhere, and the empty log shows
    // that it is passed over with all its contents.
    ASSERT_TRUE(LoadText(SceneXml("<!-- sections -->\n"
                               "<properties><anything at=\"all\"><more/></anything></properties>\n"
                               "<variables>\n"
                               "  <var name=\"plain\" value=\"hello\"/>\n"
                               "  <var name=\"empty\"/>\n"
                               "  <struct name=\"point\" y=\"2\" x=\"1\"></struct>\n"
                               "</variables>\n"
                               "<library><clip name=\"L\"><clip name=\"deep\"/></clip></library>\n"
                               "<root>\n"
                               "  <clip name=\"A\"><clip name=\"B\"/><clip/><clip/></clip>\n"
                               "  <clip name=\"C\"/>\n"
                               "</root>\n")));
    EXPECT_TRUE(Lines().empty()) << Lines().front();
    EXPECT_TRUE(mScene->IsLoaded());
    EXPECT_EQ(mScene->GetLoadStatus(), LoadStatus::Ok);
    EXPECT_EQ(mScene->GetName(), L"S");
    EXPECT_EQ(ChildNames(Root()), (std::vector<std::string>{"A", "C"}));
    // The two unnamed clips both stay. Refusal of a repeated name, tested further down, does not
    // apply to empty names.
    EXPECT_EQ(ChildNames(Find("_root.A")), (std::vector<std::string>{"B", "", ""}));
    EXPECT_EQ(mScene->GetWString("plain", L"?"), L"hello");
    // A variable without a value exists with empty text, so the fallback "?" is not returned.
    EXPECT_EQ(mScene->GetWString("empty", L"?"), L"");

    const sVar* point = mScene->FindVariable("point");
    ASSERT_NE(point, nullptr);
    ASSERT_TRUE(point->IsStruct());
    // The struct's own name attribute counts as a sub-variable, which makes three. They come in
    // name order: y is written before x in the text, yet x is found first.
    ASSERT_EQ(point->mSubVars->size(), 3u);
    EXPECT_EQ((*point->mSubVars)[0].mName, "name");
    EXPECT_EQ((*point->mSubVars)[1].mName, "x");
    EXPECT_EQ((*point->mSubVars)[2].mName, "y");
    EXPECT_EQ((*point->mSubVars)[2].mValue, L"2");
    EXPECT_TRUE(point->mValue.empty());

    // A library clip's path leads back to it.
    const std::shared_ptr<ClipBase> deep = Find("_libray.L.deep");
    // The library tree's root is really called "_libray", and paths must spell it that way.
    ASSERT_NE(deep, nullptr);
    EXPECT_EQ(deep->GetPath(), "_libray.L.deep");
    EXPECT_EQ(Find(deep->GetPath()), deep);
}

TEST_F(SceneLoaderTest, ClipsAndImportsTakeTheirTransforms)
{
    // Colours are written as alpha, red, green, blue: 0x80FF0000 is red with alpha 0x80, which the
    // checks below see as Color(255, 0, 0, 128). An import's id is a path from the library's root,
    // so "L.child" picks a nested clip.
    ASSERT_TRUE(LoadText(SceneXml("<library><clip name=\"L\" transx=\"10\" color=\"0x80FF0000\">"
                                  "<clip name=\"child\"/></clip></library>"
                                  "<root><clip name=\"A\" transx=\"3\" transy=\"4\" visible=\"0\" "
                                  "bDrawCenter=\"true\" CenterColor=\"0xFF00FF00\" color=\"0xFF0000FF\">"
                                  "<clip name=\"inner\"/></clip>"
                                  "<import id=\"L\" name=\"copy\" transx=\"5\" color=\"0xFF00FF00\"/>"
                                  "<import id=\"L.child\" name=\"deep\"/></root>")));
    EXPECT_TRUE(Lines().empty()) << Lines().front();
    // Gives null both for a path that leads nowhere and for an object that is not a Clip, so the
    // assertion after it guards the dereferences that follow.
    const auto clip = [this](const std::string& path) { return std::dynamic_pointer_cast<Clip>(Find(path)); };
    ASSERT_TRUE(clip("_root.A") && clip("_root.A.inner") && clip("_root.copy") && clip("_root.deep"));
    EXPECT_EQ(clip("_root.A")->GetPosition().x, 3.0f);
    EXPECT_EQ(clip("_root.A")->GetPosition().y, 4.0f);
    EXPECT_FALSE(clip("_root.A")->IsVisible());
    EXPECT_TRUE(clip("_root.A")->GetDrawCenter());
    // The centre colour is compared as the raw 32-bit value from the file, while the own colour is
    // a Color.
    EXPECT_EQ(clip("_root.A")->GetCenterColor(), int(0xFF00FF00u));
    // The own colour is set after the children, which take it on.
    EXPECT_EQ(clip("_root.A")->GetOwnColor(), Lume::Color(0, 0, 255, 255));
    EXPECT_EQ(clip("_root.A.inner")->GetInheritedColor(), Lume::Color(0, 0, 255, 255));

    // The copy keeps the library clip's transform and colour and adds its own
    // translation; the import's colour is not applied.
    EXPECT_EQ(clip("_root.copy")->GetPosition().x, 15.0f);
    // L's half-transparent red is kept although the import asks for 0xFF00FF00.
    EXPECT_EQ(clip("_root.copy")->GetOwnColor(), Lume::Color(255, 0, 0, 128));
    EXPECT_TRUE(clip("_root.copy")->IsVisible());
    EXPECT_NE(Find("_root.copy.child"), nullptr);
    // The library's L is still at 10 after its copy moved to 15, so the import's translation goes
    // to the copy and not to the source.
    EXPECT_EQ(Find("_libray.L")->GetPosition().x, 10.0f);
}

TEST_F(SceneLoaderTest, ClipVariablesTakeTheirTypesValues)
{
    // Two variables are called "i": the second, with 7, must not replace the first.
    ASSERT_TRUE(LoadText(SceneXml("<root>"
                               "<int name=\"i\" value=\"0x10\"/><float name=\"f\" value=\"2.5\"/>"
                               "<bool name=\"b\" value=\"true\"/><string name=\"s\" value=\"tekst\"/>"
                               "<int name=\"none\"/>"
                               "<int name=\"i\" value=\"7\"/>"
                               "</root>")));
    const auto var = [this](const char* name) { return mScene->GetClipVar(std::string("_root.") + name); };
    ASSERT_TRUE(var("i") && var("f") && var("b") && var("s") && var("none"));
    // Here "0x10" is read as hexadecimal and gives 16, unlike the application's variables, where
    // the same text reads as 0.
    EXPECT_EQ(var("i")->GetInt(), 16);
    EXPECT_FLOAT_EQ(var("f")->GetFloat(), 2.5f);
    EXPECT_EQ(var("b")->GetText(), L"true");
    EXPECT_EQ(var("s")->GetText(), L"tekst");
    // A missing value reads as 0 and logs nothing; the one line below belongs to the repeated "i".
    EXPECT_EQ(var("none")->GetInt(), 0);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Nie mogę dodać zmiennej i do _root"}));
}

TEST_F(SceneLoaderTest, StructuralErrorsAreLoggedWithFileAndLine)
{
    const struct {
        const char* name;
        std::string text;
        bool loaded;
        // An entry "Błąd syntaxu" is a marker, not a real message; the loop below swaps it for a
        // check of the line's beginning.
        std::vector<std::string> lines;
        // Empty for the failed rows, even those where clip A had been read before the error.
        std::vector<std::string> root;
    } cases[] = {
        {"only variables", SceneXml("\n<variables><var name=\"v\" value=\"1\"/></variables>\n"), false,
         {"Błąd parsowania sceny 'scene.xml' w linii 004 : 'Brak sekcji 'root' w scenie !'"}, {}},
        {"first tag not scene", "<foo/>", false,
         {"Błąd parsowania sceny 'scene.xml' w linii 001 : 'Oczekiwałem sekcji 'scene'a dostałem 'foo''"}, {}},
        {"end tag first", "</scene>", false, {"Błąd syntaxu"}, {}},
        {"text first", "tekst <scene/>", false,
         {"Błąd parsowania sceny 'scene.xml' w linii 001 : 'Nieoczekiwana sekcja 'tekst''"}, {}},
        {"second root", SceneXml("<root><clip name=\"A\"/></root>\n<root/>"), false,
         {"Błąd parsowania sceny 'scene.xml' w linii 003 : 'Nieoczekiwana sekcja 'root' '"}, {}},
        {"unknown section", SceneXml("<root/><extras/>"), false,
         {"Błąd parsowania sceny 'scene.xml' w linii 002 : 'Nieoczekiwana sekcja 'extras' '"}, {}},
        {"unknown variable element", SceneXml("<variables><int name=\"v\"/></variables><root/>"), false,
         {"Błąd parsowania sceny 'scene.xml' w linii 002 : 'Nieoczekiwany obiekt 'int' '"}, {}},
        {"int with a child", SceneXml("<root><clip name=\"A\"/><int name=\"n\">\n<clip/></int></root>"), false,
         {"Błąd parsowania sceny 'scene.xml' w linii 003 : 'Brak zamkniecia elementu'"}, {}},
        {"duplicate siblings", SceneXml("<root><clip name=\"A\"><clip name=\"first\"/></clip><clip name=\"A\"/>"
                                     "<clip name=\"B\"/></root>"),
         true, {"Nie mogę dodać klipu A do _root"}, {"A", "B"}},
        {"include in root", SceneXml("<root><include name=\"lib.xml\"/><clip name=\"next\"/></root>"), true,
         {"'include' poza sekcją 'library' - ignoruję"}, {"next"}},
        {"variable without a name", SceneXml("<variables><var value=\"1\"/></variables><root/>"), true,
         {"Brak nazwy zmiennej"}, {}},
        {"empty input", "", false, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mLog.Clear();
        // A fresh scene is needed for each row, because variables survive from one load to the
        // next on the same scene.
        mScene = ::Scene::Create();
        EXPECT_EQ(LoadText(c.text), c.loaded);
        EXPECT_EQ(mScene->IsLoaded(), c.loaded);
        EXPECT_EQ(mScene->GetLoadStatus(), c.loaded ? LoadStatus::Ok : LoadStatus::Failed);
        std::vector<std::string> lines = Lines();
        std::vector<std::string> expected = c.lines;
        // The parser's own complaint comes first where there is one.
        if (!expected.empty() && expected.front() == "Błąd syntaxu") {
            // The marker and the matching log line are both removed, so the comparison after this
            // block still proves that nothing else was logged.
            expected.erase(expected.begin());
            ASSERT_FALSE(lines.empty());
            // rfind with position 0 can match only at the start, which makes this a prefix test.
            // The parser's own wording after the line number is left open.
            EXPECT_EQ(lines.front().rfind("Błąd składni XML 'scene.xml' w linii 001 : ", 0), 0u) << lines.front();
            lines.erase(lines.begin());
        }
        EXPECT_EQ(lines, expected);
        // A failed load still leaves a usable root object with its usual name.
        ASSERT_NE(Root(), nullptr);
        EXPECT_EQ(Root()->GetName(), "_root");
        EXPECT_EQ(ChildNames(Root()), c.root);
    }
    // What came before the error stays.
    mScene = ::Scene::Create();
    // Fails for want of a root section, but v had been stored by then and stays.
    EXPECT_FALSE(LoadText(SceneXml("<variables><var name=\"v\" value=\"1\"/></variables>")));
    EXPECT_EQ(mScene->GetWString("v", L""), L"1");
    mScene = ::Scene::Create();
    EXPECT_FALSE(LoadText(SceneXml("<root><clip name=\"A\"/></root><root/>")));
    // Clips don't stay in the same way: A was read in full, and the second root section still
    // leaves the tree without it.
    ASSERT_TRUE(Find("_root.A") == nullptr);
    // The first clip of a duplicated name is the one kept.
    mScene = ::Scene::Create();
    EXPECT_TRUE(LoadText(SceneXml("<root><clip name=\"A\"><clip name=\"first\"/></clip><clip name=\"A\"/></root>")));
    // Names alone can't tell the two A clips apart, so the child that only the first one has
    // decides it.
    EXPECT_NE(Find("_root.A.first"), nullptr);
}

TEST_F(SceneLoaderTest, MissingFileFailsWithTheNameAsGiven)
{
    EXPECT_FALSE(mScene->Load(".\\nothing\\here.xml"));
    EXPECT_EQ(mScene->GetLoadStatus(), LoadStatus::Failed);
    // The name is quoted twice: the heading drops the leading ".\", while the reason keeps the
    // path as the caller gave it. The line is 000 because no text was read.
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Błąd parsowania sceny 'nothing\\here.xml' w linii 000 : "
                                                 "'Nie mogę otworzyć pliku .\\nothing\\here.xml'"}));
    EXPECT_EQ(ChildNames(Root()), std::vector<std::string>{});
}

TEST_F(SceneLoaderTest, RepeatedVariableKeepsTheFirstAndASecondLoadKeepsVariables)
{
    // A repeated variable is logged, but the load still succeeds.
    ASSERT_TRUE(LoadText(SceneXml("<variables><var name=\"v\" value=\"1\"/><var name=\"v\" value=\"2\"/></variables>"
                               "<library><clip name=\"L1\"/></library><root><clip name=\"R1\"/></root>")));
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Zmienna 'v' jest już zdefiniowana !"}));
    EXPECT_EQ(mScene->GetWString("v", L""), L"1");

    mLog.Clear();
    // This text has no library section, yet L1 must go. A load replaces both the root and the
    // library trees, and only the variables add up: v from the first text stays beside w from the
    // second.
    ASSERT_TRUE(LoadText(SceneXml("<variables><var name=\"w\" value=\"3\"/></variables><root><clip name=\"R2\"/></root>")));
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(ChildNames(Root()), std::vector<std::string>{"R2"});
    EXPECT_EQ(ChildNames(mScene->GetLibrary()), std::vector<std::string>{});
    EXPECT_EQ(mScene->GetWString("v", L""), L"1");
    EXPECT_EQ(mScene->GetWString("w", L""), L"3");
}

TEST_F(SceneLoaderTest, SyntaxErrorKeepsWhatCameBeforeIt)
{
    // A syntax error in the middle is milder than a structural one: the load returns true and
    // IsLoaded() holds, so only the status tells that the text was cut short.
    ASSERT_TRUE(LoadText(SceneXml("<root>\n<clip name=\"A\"/>\n<clip name=\"B\"></clap>\n<clip name=\"C\"/></root>")));
    EXPECT_EQ(mScene->GetLoadStatus(), LoadStatus::SyntaxError);
    EXPECT_TRUE(mScene->IsLoaded());
    EXPECT_EQ(Lines(), (std::vector<std::string>{
                           "Błąd składni XML 'scene.xml' w linii 004 : 'End 'clap' Doesn't Match Start 'clip''"}));
    EXPECT_EQ(ChildNames(Root()), (std::vector<std::string>{"A", "B"}));
}

TEST_F(SceneLoaderTest, UnknownElementsChildrenJoinTheListAndItsEndClosesIt)
{
    // Only the start tag of foo is skipped. Its child is read into C's list, then </foo> ends that
    // list as </clip> would, so "sibling" already falls to _root.
    ASSERT_TRUE(LoadText(SceneXml("<root><clip name=\"C\">\n<foo><clip name=\"inner\"/></foo>"
                               "<clip name=\"sibling\"/></clip></root>")));
    // The unknown start tag is the one thing reported; the shifted end tags that follow log
    // nothing, and the load succeeds.
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Nieznany element 'foo' w pliku 'scene.xml' w linii 003"}));
    EXPECT_EQ(ChildNames(Find("_root.C")), std::vector<std::string>{"inner"});
    EXPECT_EQ(ChildNames(Root()), (std::vector<std::string>{"C", "sibling"}));
}

TEST_F(SceneLoaderTest, ImportOfAnUnknownIdAddsAndLogsNothing)
{
    // Sections are read in the order of the text. When the import is met, the library is still
    // empty, so L isn't found although it is defined further on.
    ASSERT_TRUE(LoadText(SceneXml("<root><import id=\"L\" name=\"early\"/></root>"
                               "<library><clip name=\"L\"/></library>")));
    EXPECT_EQ(ChildNames(Root()), std::vector<std::string>{});
    // With the library first, L is found. A wrong id and a missing id are both passed over
    // quietly, and the import after them still works.
    ASSERT_TRUE(LoadText(SceneXml("<library><clip name=\"L\"/></library>"
                               "<root><import id=\"missing\" name=\"x\"/><import name=\"y\"/>"
                               "<import id=\"L\" name=\"copy\"/></root>")));
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(ChildNames(Root()), std::vector<std::string>{"copy"});
}

TEST_F(SceneLoaderTest, IncludesReadLibraryFilesIntoTheLibraryTree)
{
    // An included library may include others: lib.xml brings in two.xml from a subfolder, after
    // its own clip.
    WriteFile("lib.xml", "<?xml version=\"1.0\"?>\n" + LibraryXml("<clip name=\"FromLib\"/><include name=\"sub\\two.xml\"/>"));
    WriteFile("sub/two.xml", LibraryXml("<clip name=\"FromTwo\"/>"));
    WriteFile("nolib.xml", "<foo/>");
    WriteFile("broken.xml", LibraryXml("<clip name=\"before\"/>\n<clip name=\"bad\"></clap><clip name=\"after\"/>"));

    // The include stands inside Own, which joins the library only once its contents are read. That
    // is why FromLib and FromTwo come ahead of Own in the list checked below.
    ASSERT_TRUE(LoadText(SceneXml("<library><clip name=\"Own\"><include name=\".\\lib.xml\"/></clip>"
                               "<include name=\"nolib.xml\"/><include name=\"missing.xml\"/>"
                               "<include name=\"broken.xml\"/><clip name=\"Last\"/></library><root/>")));
    // A refused include leaves two lines, first the reason and then the include that failed.
    // broken.xml leaves only its syntax error, because a file cut short still counts as included.
    // Reading goes on after each of them, as Last shows.
    EXPECT_EQ(Lines(), (std::vector<std::string>{
                           "Błąd parsowania biblioteki 'nolib.xml' w linii 001 : "
                           "'Oczekiwałem sekcji 'library'a dostałem 'foo''",
                           "Bład przy includowaniu nolib.xml ",
                           "Błąd parsowania biblioteki 'missing.xml' w linii 000 : "
                           "'Nie mogę otworzyć pliku missing.xml'",
                           "Bład przy includowaniu missing.xml ",
                           "Błąd składni XML 'broken.xml' w linii 002 : 'End 'clap' Doesn't Match Start 'clip''",
                       }));
    // An include inside a clip still fills the library tree itself.
    EXPECT_EQ(ChildNames(mScene->GetLibrary()),
              (std::vector<std::string>{"FromLib", "FromTwo", "Own", "before", "bad", "Last"}));
    // The syntax error of broken.xml marks the whole scene, while the two includes that failed
    // outright don't change the status by themselves.
    EXPECT_EQ(mScene->GetLoadStatus(), LoadStatus::SyntaxError);
    EXPECT_NE(Find("_libray.FromTwo"), nullptr);
}

TEST_F(SceneLoaderTest, IncludeCyclesAreRefused)
{
    // The file includes itself in capitals, so names must be compared without regard to case for
    // the cycle to be seen.
    WriteFile("a.xml", LibraryXml("<clip name=\"A\"/><include name=\"A.XML\"/><clip name=\"A2\"/>"));
    WriteFile("b.xml", LibraryXml("<clip name=\"B\"/><include name=\"c.xml\"/>"));
    // Closes a loop over two files, b to c and back to b. The leading ".\" must be dropped before
    // comparing; the first message shows the shortened name, the second the name as written.
    WriteFile("c.xml", LibraryXml("<clip name=\"C\"/><include name=\".\\b.xml\"/><clip name=\"C2\"/>"));

    // The scene's own name counts as open as well. No scene.xml was written, so the refusal rests
    // on the name alone.
    ASSERT_TRUE(LoadText(SceneXml("<library><include name=\"a.xml\"/><include name=\"b.xml\"/>"
                               "<include name=\"scene.xml\"/><clip name=\"end\"/></library><root/>")));
    EXPECT_EQ(Lines(), (std::vector<std::string>{
                           "Cykliczne includowanie pliku 'A.XML' - ignoruję",
                           "Bład przy includowaniu A.XML ",
                           "Cykliczne includowanie pliku 'b.xml' - ignoruję",
                           "Bład przy includowaniu .\\b.xml ",
                           "Cykliczne includowanie pliku 'scene.xml' - ignoruję",
                           "Bład przy includowaniu scene.xml ",
                       }));
    // A2 and C2 follow the refused includes in their files, so a refusal skips only that include
    // and the rest of the file is read.
    EXPECT_EQ(ChildNames(mScene->GetLibrary()), (std::vector<std::string>{"A", "A2", "B", "C", "C2", "end"}));
    EXPECT_EQ(mScene->GetLoadStatus(), LoadStatus::Ok);
}

TEST_F(SceneLoaderTest, ChainedLibrariesStopAtTheSeventeenth)
{
    // The limit works out at 16, since l17.xml is the first one refused. Files up to l18.xml are
    // written so that l17.xml does exist, and its refusal can come only from the depth and not
    // from a missing file.
    const int kFiles = Scene::kMaxLibraryDepth + 2;
    for (int i = 1; i <= kFiles; ++i)
        WriteFile("l" + std::to_string(i) + ".xml",
                  LibraryXml("<clip name=\"c" + std::to_string(i) + "\"/><include name=\"l" + std::to_string(i + 1) +
                          ".xml\"/>"));
    ASSERT_TRUE(LoadText(SceneXml("<library><include name=\"l1.xml\"/></library><root/>")));
    const int kept = Scene::kMaxLibraryDepth;
    EXPECT_EQ(mScene->GetLibrary()->GetChildCount(), kept);
    // Each file puts its clip before its include, so the last clip kept is that of the deepest
    // file read.
    EXPECT_EQ(mScene->GetLibrary()->GetChild(kept - 1)->GetName(), "c" + std::to_string(kept));
    ASSERT_FALSE(Lines().empty());
    EXPECT_EQ(Lines().front(), "Zbyt głębokie includowanie pliku 'l17.xml' - ignoruję");
    // One line for the refused depth and one for the failed include in l16.xml. The fifteen files
    // above it add none, as their own includes succeeded.
    EXPECT_EQ(Lines().size(), 2u);
}

TEST_F(SceneLoaderTest, NestingIsBoundedAcrossIncludes)
{
    // Builds a chain of clips, each inside the one before. They may share a name because no two of
    // them are siblings.
    const auto nested = [](int depth) {
        std::string text;
        for (int i = 0; i < depth; ++i)
            text += "<clip name=\"n\">";
        for (int i = 0; i < depth; ++i)
            text += "</clip>";
        return text;
    };
    // In the scene's own text, too deep a nesting fails the whole load; in an included file, as
    // below, it costs only that include.
    EXPECT_FALSE(LoadText(SceneXml("<root>" + nested(300) + "</root>")));
    EXPECT_EQ(Lines(), (std::vector<std::string>{
                           "Błąd parsowania sceny 'scene.xml' w linii 002 : 'Zbyt głębokie zagnieżdżenie elementów'"}));

    // The library section's list counts, and so do the lists of an included file.
    mLog.Clear();
    // Counted from the scene, deep.xml makes one list for the library section, one for outer, one
    // for its own library element and the limit less 2 for its clips: one over the limit.
    WriteFile("deep.xml", LibraryXml(nested(Scene::kMaxElementDepth - 2)));
    // Included straight from the section, this makes 1 + 1 + the limit less 4, which is two under.
    WriteFile("fits.xml", LibraryXml(nested(Scene::kMaxElementDepth - 4)));
    // The root section adds one list to the limit less 1, so this nesting meets the limit exactly
    // and is accepted.
    ASSERT_TRUE(LoadText(SceneXml("<library><clip name=\"outer\"><include name=\"deep.xml\"/></clip>"
                               "<include name=\"fits.xml\"/></library><root>" +
                               nested(Scene::kMaxElementDepth - 1) + "</root>")));
    EXPECT_EQ(Lines(), (std::vector<std::string>{
                           "Błąd parsowania biblioteki 'deep.xml' w linii 001 : 'Zbyt głębokie zagnieżdżenie elementów'",
                           "Bład przy includowaniu deep.xml "}));
    // The "n" comes after outer, so it is the one from fits.xml. The clips of deep.xml were never
    // finished and left nothing in the library.
    EXPECT_EQ(ChildNames(mScene->GetLibrary()), (std::vector<std::string>{"outer", "n"}));
    EXPECT_EQ(ChildNames(Root()), std::vector<std::string>{"n"});
}

// An owner whose particle systems fail with an error of its own.
class ThrowingOwner : public SceneOwner {
public:
    std::shared_ptr<Pfx::pfxParticleSystem> CreateParticleSystem(const std::string& id, float, float) override
    {
        throw std::runtime_error("no particles for " + id);
    }
};

TEST_F(SceneLoaderTest, AnErrorOfAnotherKindKeepsTheRootAndEmptiesTheLibrary)
{
    ThrowingOwner owner;
    // Must come before the load, because the particle system is asked for while the element is
    // being read.
    mScene->SetOwner(&owner);
    EXPECT_FALSE(LoadText(SceneXml("<library><clip name=\"L\"/></library>\n"
                                   "<root><clip name=\"before\"/>\n<particle name=\"p\" Path=\"FX\"/></root>")));
    // The message gives the place only; the exception's own text doesn't reach the log.
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Nieznany błąd parsowania sceny 'scene.xml' w linii 004"}));
    EXPECT_EQ(mScene->GetLoadStatus(), LoadStatus::Failed);
    EXPECT_FALSE(mScene->IsLoaded());
    // Unlike after a parse error, clips read before the exception remain under _root.
    EXPECT_EQ(ChildNames(Root()), std::vector<std::string>{"before"});
    // The library loses L but is still there under its usual name, so it can be asked for its
    // children.
    EXPECT_EQ(mScene->GetLibrary()->GetName(), "_libray");
    EXPECT_EQ(ChildNames(mScene->GetLibrary()), std::vector<std::string>{});
}

TEST_F(SceneLoaderTest, LibraryTextReadsIntoTheLibrary)
{
    WriteFile("more.xml", LibraryXml("<clip name=\"M\"/>"));
    // Works without a scene being loaded first, and follows includes as a library section does.
    EXPECT_TRUE(mScene->LoadLibraryText(LibraryXml("<clip name=\"X\"/><include name=\"more.xml\"/>"), "lib.xml"));
    // A text without a library element fails quietly, whereas a wrong first element is logged; the
    // single line below is from wrong.xml.
    EXPECT_FALSE(mScene->LoadLibraryText("<!-- nothing -->", "empty.xml"));
    EXPECT_FALSE(mScene->LoadLibraryText("<scene/>", "wrong.xml"));
    EXPECT_EQ(Lines(), (std::vector<std::string>{
                           "Błąd parsowania biblioteki 'wrong.xml' w linii 001 : "
                           "'Oczekiwałem sekcji 'library'a dostałem 'scene''"}));
    // X and M are still there after the two failed calls, so a library text that fails doesn't
    // empty what earlier ones added.
    EXPECT_EQ(ChildNames(mScene->GetLibrary()), (std::vector<std::string>{"X", "M"}));
    EXPECT_NE(Find("_libray.M"), nullptr);
}

} // namespace
