// Reading cutscene files: the table of well-formed and broken files with the
// log lines they give, what a failure keeps, and the values of the elements.
#include "cutscenes/CutsceneTestSupport.h"

#include "scene/ImageExRenderable.h"
#include "scene/TextRenderables.h"
#include "scene/Transform.h"

#include <fstream>
#include <functional>

namespace Lume::Testing {
namespace {

using CutsceneCheck = std::function<void(const Cutscene&)>;

// One row of the table below: the file's text, the answer expected from the reader and what should
// be found afterwards.
struct CutsceneFileCase {
    const char* what;
    std::string xml;
    bool ok;
    // A line the log must hold; empty when the log must stay empty.
    std::string logLine;
    // May be null. It runs after a failed read too, which is how the rows test what a failure
    // keeps.
    CutsceneCheck check;
};

// Wraps sections in a root named "T". The declaration and the comment in front mean that each case
// built this way also has the reader pass over both.
std::string CutsceneDoc(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!-- test -->\n<cutscene name=\"T\">\n" + body +
           "\n</cutscene>\n";
}

// Gives element index of the given frame as a T, or null when the element is of another type, so
// callers assert the result before using it. An index out of range throws.
template <class T>
std::shared_ptr<T> CutsceneElementAt(const Cutscene& cutscene, std::size_t frame, std::size_t index)
{
    return std::dynamic_pointer_cast<T>(cutscene.GetFrames().at(frame).mElements.at(index));
}

// Builds depth clips inside one another in a single frame: a depth of 2 gives
// "<clip><clip></clip></clip>".
std::string CutsceneNestedClips(int depth)
{
    std::string open;
    std::string close;
    for (int i = 0; i < depth; ++i) {
        open += "<clip>";
        close += "</clip>";
    }
    return CutsceneDoc("<frame>" + open + close + "</frame>");
}

const std::string kCutsceneNumberLine = "Błąd parsowania wartości liczbowej";

TEST_F(CutsceneTest, FilesReadAsTheyShouldAndFailuresLogTheirTexts)
{
    // A failed read does not empty the cutscene: frames and skip ranges completed before the fault
    // stay, while the frame being read is dropped. Rows whose faults lie in a number share one log
    // text; structural faults name the section or attribute.
    const std::vector<CutsceneFileCase> cases = {
        {"a root other than cutscene", "<scene><frame/></scene>", false,
         "Błąd parsowania xml 'Oczekiwałem sekcji 'cutscene' a dostałem 'scene''",
         [](const Cutscene& c) { EXPECT_TRUE(c.GetFrames().empty()); }},
        {"frame times before, after and after a second defaults",
         CutsceneDoc("<frame/><defaults frameTime=\"3\"/><frame/><frame time=\"2\"/><defaults/><frame/>"), true, "",
         [](const Cutscene& c) {
             EXPECT_EQ(c.GetName(), L"T");
             ASSERT_EQ(c.GetFrames().size(), 4u);
             // A frame lasts 5 s until a defaults section says otherwise, and that section affects
             // the frames after it. A frame's own time wins over it. The second, empty defaults
             // goes back to 5 instead of keeping the 3.
             EXPECT_FLOAT_EQ(c.GetFrames()[0].mTime, 5.0f);
             EXPECT_FLOAT_EQ(c.GetFrames()[1].mTime, 3.0f);
             EXPECT_FLOAT_EQ(c.GetFrames()[2].mTime, 2.0f);
             EXPECT_FLOAT_EQ(c.GetFrames()[3].mTime, 5.0f);
         }},
        {"a skip range without begTime keeps what was complete",
         CutsceneDoc("<frame time=\"2\"/><skipRanges><skipRange begTime=\"1\" endTime=\"4\"/>"
                     "<skipRange endTime=\"9\"/></skipRanges><frame/>"),
         false, "Błąd parsowania xml 'Brak parametru begTime'",
         [](const Cutscene& c) {
             // Reading stops at the range without begTime, so the second frame of the file is not
             // there, but the first frame and the complete range are.
             EXPECT_EQ(c.GetFrames().size(), 1u);
             ASSERT_EQ(c.GetSkipRanges().size(), 1u);
             EXPECT_FLOAT_EQ(c.GetSkipRanges()[0].mEndTime, 4.0f);
         }},
        {"a skip range without endTime", CutsceneDoc("<skipRanges><skipRange begTime=\"1\"/></skipRanges>"), false,
         "Błąd parsowania xml 'Brak parametru endTime'", nullptr},
        {"a letter as begTime", CutsceneDoc("<skipRanges><skipRange begTime=\"a\" endTime=\"2\"/></skipRanges>"),
         false, kCutsceneNumberLine, nullptr},
        {"a move directly in a frame drops that frame",
         CutsceneDoc("<frame time=\"1\"/><frame><image name=\"IMAGE_CUT_64\"/><move speedX=\"1\"/></frame>"), false,
         "Błąd parsowania xml 'Nieoczekiwana sekcja 'move''",
         [](const Cutscene& c) { EXPECT_EQ(c.GetFrames().size(), 1u); }},
        {"a move in a clip is the clip's key",
         CutsceneDoc("<frame><clip><move speedX=\"7\" time=\"2\"/><zoom scale=\"2\"/><rotate angle=\"9\"/></clip></frame>"),
         true, "",
         [](const Cutscene& c) {
             auto clip = CutsceneElementAt<Cutscene::ClipCutscene>(c, 0, 0);
             ASSERT_TRUE(clip);
             // Inside a clip, move, zoom and rotate become entries in the clip's own key lists;
             // directly in a frame, as in the row above, a move is an error.
             ASSERT_EQ(clip->mMoves.size(), 1u);
             EXPECT_FLOAT_EQ(clip->mMoves[0].mSpeedX, 7.0f);
             EXPECT_FLOAT_EQ(clip->mMoves[0].mTime, 2.0f);
             EXPECT_EQ(clip->mZooms.size(), 1u);
             EXPECT_EQ(clip->mRotates.size(), 1u);
             // The qualified name picks the clip's time as a frame element. It stays at the
             // default 5, since the time of 2 belongs to the move.
             EXPECT_FLOAT_EQ(clip->FrameBase::mTime, 5.0f);
         }},
        {"an unknown tag in an image", CutsceneDoc("<frame><image name=\"IMAGE_CUT_64\"><frame/></image></frame>"),
         false, "Błąd parsowania xml 'Nieoczekiwana sekcja 'frame''", nullptr},
        {"an unknown section", CutsceneDoc("<frames/>"), false, "Błąd parsowania xml 'Nieoczekiwana sekcja 'frames''",
         nullptr},
        {"transx wins over positionX",
         CutsceneDoc("<frame><text positionX=\"100\" transx=\"200\" positionY=\"5\" sText=\"OK\"/></frame>"), true, "",
         [](const Cutscene& c) {
             auto text = CutsceneElementAt<Cutscene::FrameText>(c, 0, 0);
             ASSERT_TRUE(text);
             // Both attributes set x, and transx decides; positionY still counts on its own.
             EXPECT_FLOAT_EQ(text->mTransform->GetPosition().x, 200.0f);
             EXPECT_FLOAT_EQ(text->mTransform->GetPosition().y, 5.0f);
             // A text is held twice: among all the elements in file order, and in the frame's list
             // of texts.
             EXPECT_EQ(c.GetFrames()[0].mTexts.size(), 1u);
         }},
        {"an image aligned left by half its cell",
         CutsceneDoc("<frame><image name=\"IMAGE_CUT_64\" align=\"left\" positionX=\"0\"/>"
                     "<Image name=\"IMAGE_CUT_64\" valign=\"bottom\"/></frame>"),
         true, "",
         [](const Cutscene& c) {
             auto left = CutsceneElementAt<Cutscene::FrameImage>(c, 0, 0);
             ASSERT_TRUE(left);
             // Left alignment shifts the centre by half the width, so the left edge lies on
             // positionX: 0 + 64 / 2 = 32. Without a positionY, y is the middle of the 768-high
             // screen.
             EXPECT_FLOAT_EQ(left->mTransform->GetPosition().x, 32.0f);
             EXPECT_FLOAT_EQ(left->mTransform->GetPosition().y, 384.0f);
             auto bottom = CutsceneElementAt<Cutscene::FrameImage>(c, 0, 1);
             ASSERT_TRUE(bottom);
             EXPECT_FLOAT_EQ(bottom->mTransform->GetPosition().x, 512.0f);
             // Bottom alignment moves the centre up by half the picture's height of 8: 384 - 4 =
             // 380. The tag is written "Image" here, so the capital letter is accepted too.
             EXPECT_FLOAT_EQ(bottom->mTransform->GetPosition().y, 380.0f);
         }},
        {"additive true is not a bool", CutsceneDoc("<frame><image name=\"IMAGE_CUT_64\" additive=\"true\"/></frame>"),
         false, kCutsceneNumberLine, nullptr},
        {"additive 1 draws additively, color 255 is opaque blue",
         CutsceneDoc("<frame><ImageEx name=\"IMAGE_CUT_64\" additive=\"1\" color=\"255\" Filtering=\"0\"/></frame>"),
         true, "",
         [](const Cutscene& c) {
             auto image = CutsceneElementAt<Cutscene::FrameImage>(c, 0, 0);
             ASSERT_TRUE(image);
             EXPECT_EQ(image->mRenderable->miDrawMode, 1);
             EXPECT_TRUE(image->mRenderable->mbUseBaseColor);
             // 255 is 0x000000FF, blue with no alpha in its top byte, yet the colour has to come
             // out opaque. Giving a colour also switches the base colour on.
             EXPECT_EQ(image->mRenderable->mBaseColor, Color(0, 0, 255, 255));
             EXPECT_FALSE(image->mRenderable->mbFiltering);
         }},
        {"looping takes true, false, 0 and 1",
         CutsceneDoc("<frame><sound id=\"S\" looping=\"true\"/><Sound looping=\"false\"/><sound looping=\"0\"/>"
                     "<sound looping=\"1\" fadeout=\"1\" balance=\"-3\" volume=\"0.5\" time=\"2\"/></frame>"),
         true, "",
         [](const Cutscene& c) {
             // In file order. Looping takes words as well as digits, unlike additive, for which
             // "true" is an error in a row above.
             const bool expected[] = {true, false, false, true};
             for (std::size_t i = 0; i < 4; ++i) {
                 auto sound = CutsceneElementAt<Cutscene::FrameSound>(c, 0, i);
                 ASSERT_TRUE(sound);
                 EXPECT_EQ(sound->mLooping, expected[i]) << i;
             }
             auto last = CutsceneElementAt<Cutscene::FrameSound>(c, 0, 3);
             EXPECT_TRUE(last->mFadeOut);
             EXPECT_EQ(last->mBalance, -3);
             EXPECT_DOUBLE_EQ(last->mVolume, 0.5);
             // The id belongs to the first sound; the other three leave it out.
             EXPECT_EQ(CutsceneElementAt<Cutscene::FrameSound>(c, 0, 0)->mId, "S");
         }},
        {"looping yes is not a bool", CutsceneDoc("<frame><sound looping=\"yes\"/></frame>"), false,
         kCutsceneNumberLine, nullptr},
        {"localized and plain texts, colours",
         CutsceneDoc("<frame><text sText=\"L#TEST_GREETING\" color=\"0x00FF0000\" justification=\"left\"/>"
                     "<text sText=\"L#NO_SUCH\" color=\"FF0000\" justification=\"Right\" darkBackground=\"true\"/>"
                     "<text sText=\"L#\" wordWrap=\"300\"/></frame>"),
         true, "",
         [](const Cutscene& c) {
             const auto& texts = c.GetFrames()[0].mTexts;
             ASSERT_EQ(texts.size(), 3u);
             // "L#" followed by a known key is replaced by its text. An unknown key, or "L#"
             // alone, is shown as written and is not an error.
             EXPECT_EQ(texts[0]->mRenderable->GetText(), L"Witaj");
             // The eight digits after 0x have 00 on top, and the colour is opaque all the same.
             EXPECT_EQ(texts[0]->mColor, Color(255, 0, 0, 255));
             EXPECT_EQ(texts[0]->mJustification, -1);
             EXPECT_FALSE(texts[0]->mDarkBackground);
             EXPECT_EQ(texts[1]->mRenderable->GetText(), L"L#NO_SUCH");
             // Without the 0x the value is not taken as a colour: the text stays white and the
             // read still succeeds.
             EXPECT_EQ(texts[1]->mColor, Color(255, 255, 255, 255));
             // Justification is -1 for left, 0 when the attribute is absent and 1 for right, and
             // "Right" with a capital is understood.
             EXPECT_EQ(texts[1]->mJustification, 1);
             EXPECT_TRUE(texts[1]->mDarkBackground);
             EXPECT_EQ(texts[2]->mRenderable->GetText(), L"L#");
             EXPECT_EQ(texts[2]->mWordWrap, 300);
             EXPECT_EQ(texts[2]->mJustification, 0);
         }},
        {"a font that is no resource", CutsceneDoc("<frame><text font=\"FONT_NONE\"/></frame>"), false,
         "Nieznany błąd parsowania xml", nullptr},
        {"focus elements are stored without a transform",
         CutsceneDoc("<frame><focus positionX=\"3\" alpha=\"300\"><move/></focus></frame>"), true, "",
         [](const Cutscene& c) {
             auto focus = CutsceneElementAt<Cutscene::FrameImage>(c, 0, 0);
             ASSERT_TRUE(focus);
             // A focus shares the image type and is told apart by this flag. With no transform to
             // hold it, the position has to be read from mPositionX.
             EXPECT_TRUE(focus->mFocus);
             EXPECT_FALSE(focus->mTransform);
             // Alpha is cut to one byte, so 300 becomes 44 and is not rejected.
             EXPECT_EQ(focus->mAlpha, 300 % 256);
             EXPECT_FLOAT_EQ(focus->mPositionX, 3.0f);
         }},
        {"nan as a time", CutsceneDoc("<frame time=\"nan\"/>"), false, kCutsceneNumberLine, nullptr},
        {"inf as a time", CutsceneDoc("<frame><image name=\"IMAGE_CUT_64\" time=\"inf\"/></frame>"), false,
         kCutsceneNumberLine, nullptr},
        {"1e40 as a time", CutsceneDoc("<frame time=\"1e40\"/>"), false, kCutsceneNumberLine, nullptr},
        {"an empty number", CutsceneDoc("<frame time=\"\"/>"), false, kCutsceneNumberLine, nullptr},
        {"a wrap width of 100000", CutsceneDoc("<frame><text wordWrap=\"100000\"/></frame>"), false,
         kCutsceneNumberLine, nullptr},
        {"300 nested clips", CutsceneNestedClips(300), false,
         "Błąd parsowania xml 'Zbyt głębokie zagnieżdżenie elementów'", nullptr},
        {"200 nested clips", CutsceneNestedClips(200), true, "",
         [](const Cutscene& c) { EXPECT_EQ(c.GetFrames().size(), 1u); }},
        {"an XML error in a frame keeps what was read",
         CutsceneDoc("<frame time=\"1\"/><frame time=\"2\"><image name=\"IMAGE_CUT_64\" <<</frame>"), true, "",
         [](const Cutscene& c) { EXPECT_GE(c.GetFrames().size(), 1u); }},
        {"no root element at all", "<?xml version=\"1.0\"?>\n", false, "", nullptr},
    };
    for (const CutsceneFileCase& c : cases) {
        SCOPED_TRACE(c.what);
        // All rows use the same log, so without this the line counts below would include those of
        // earlier rows.
        mLog->Clear();
        bool ok = false;
        const std::shared_ptr<Cutscene> cutscene = Read(c.xml, &ok);
        EXPECT_EQ(ok, c.ok);
        if (!c.logLine.empty()) {
            // The text after << is put together only when the check fails; the log may be empty at
            // that point, hence the test before front().
            EXPECT_TRUE(LogHas(c.logLine)) << (mLog->Lines().empty() ? std::string("(no log)") : mLog->Lines().front());
            // The second line names the file and the line.
            ASSERT_EQ(mLog->Lines().size(), 2u);
            // rfind from position 0 asks whether the line starts with this text; the line number
            // after it is left open.
            EXPECT_EQ(mLog->Lines()[1].rfind("Plik 'test.xml', linia ", 0), 0u) << mLog->Lines()[1];
        } else if (c.ok && c.what != std::string("an XML error in a frame keeps what was read")) {
            // The row with the syntax error is left out because it reads well and still logs a
            // line; the next test looks at that line. The row without a root fails with no text
            // given, so its log is not checked at all.
            EXPECT_TRUE(mLog->Lines().empty()) << mLog->Lines().front();
        }
        // An assertion that fails inside the check returns from the check alone, and the loop goes
        // on with the next row.
        if (c.check)
            c.check(*cutscene);
    }
}

TEST_F(CutsceneTest, AnXmlSyntaxErrorLogsOneLineWithTheFileAndLine)
{
    bool ok = false;
    const auto cutscene = Read(CutsceneDoc("<frame time=\"1\"/>\n<frame time=\"2\"><image <<</frame>"), &ok);
    // A syntax error does not count as a failed read: what came before it is kept and the answer
    // stays true.
    EXPECT_TRUE(ok);
    ASSERT_EQ(mLog->Lines().size(), 1u);
    EXPECT_EQ(mLog->Lines()[0].rfind("Błąd składni xml w pliku 'test.xml' w linii ", 0), 0u) << mLog->Lines()[0];
    // At least one, as it is left open whether the broken second frame is kept.
    ASSERT_GE(cutscene->GetFrames().size(), 1u);
    EXPECT_FLOAT_EQ(cutscene->GetFrames()[0].mTime, 1.0f);
}

TEST_F(CutsceneTest, AFileIsReadFromDiskAndAMissingOneFailsWithItsName)
{
    const std::string path = (mEnvironment.Path() / "cut.xml").string();
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before ParseFile opens it.
    std::ofstream(path) << CutsceneDoc("<frame time=\"2\"/>");
    auto cutscene = std::make_shared<Cutscene>(&mApp, path);
    EXPECT_TRUE(cutscene->ParseFile(path));
    EXPECT_EQ(cutscene->GetFrames().size(), 1u);

    const std::string missing = (mEnvironment.Path() / "none.xml").string();
    auto absent = std::make_shared<Cutscene>(&mApp, missing);
    // Drops whatever the first read may have logged, so the line found below belongs to the
    // missing file.
    mLog->Clear();
    EXPECT_FALSE(absent->ParseFile(missing));
    EXPECT_TRUE(LogHas("Błąd parsowania xml 'Nie mozna otworzyc pliku '" + missing + "''"));
}

TEST_F(CutsceneTest, TheConstructorNeedsTheBlackPixel)
{
    // Asserted, because if the image were still there the check below would prove nothing.
    ASSERT_TRUE(mApp.mpResourceManager->DeleteImage("IMAGE_BLACK_PIXEL"));
    EXPECT_ANY_THROW(Cutscene(&mApp, "x.xml"));
}

} // namespace
} // namespace Lume::Testing
