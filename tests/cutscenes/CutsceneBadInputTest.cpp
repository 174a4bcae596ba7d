// Broken copies of the sample cutscene: cut short at every length and with
// single bytes changed, none may crash the reader, and whatever it answers,
// its frames stay playable.
#include "cutscenes/CutsceneTestSupport.h"

#include <fstream>
#include <iterator>

namespace Lume::Testing {
namespace {

std::string CutsceneSampleText()
{
    // Binary mode keeps the bytes as they are on disk. A sample that can't be opened gives an
    // empty string, which is why the tests assert that it isn't empty before using it.
    std::ifstream in(LUME_CUTSCENE_SAMPLE, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(CutsceneTest, TheSampleReadsWhole)
{
    const std::string sample = CutsceneSampleText();
    ASSERT_FALSE(sample.empty());
    bool ok = false;
    const auto cutscene = Read(sample, &ok);
    EXPECT_TRUE(ok) << (mLog->Lines().empty() ? std::string() : mLog->Lines().front());
    ASSERT_EQ(cutscene->GetFrames().size(), 4u);
    EXPECT_EQ(cutscene->GetName(), L"Demo");
    EXPECT_FLOAT_EQ(cutscene->GetFrames()[3].mTime, 3.0f);
    EXPECT_EQ(cutscene->GetSkipRanges().size(), 1u);
}

TEST_F(CutsceneTest, TruncatedAndMutatedCopiesOfTheSampleNeverCrash)
{
    const std::string sample = CutsceneSampleText();
    ASSERT_FALSE(sample.empty());
    std::vector<std::string> copies;
    // Starts with an empty file, then takes each seventh length.
    for (std::size_t length = 0; length < sample.size(); length += 7)
        copies.push_back(sample.substr(0, length));
    const char replacements[] = {'<', '>', '"', '/', '9', '\0', '\xff', 'x'};
    // Position and replacement advance together: byte 0 becomes '<', byte 13 '>', and at byte 104
    // the eight replacements start over.
    for (std::size_t at = 0, i = 0; at < sample.size(); at += 13, ++i) {
        std::string copy = sample;
        copy[at] = replacements[i % sizeof(replacements)];
        copies.push_back(copy);
    }
    for (const std::string& copy : copies) {
        // The answer is not looked at, since some changed copies may still be well formed.
        const auto cutscene = Read(copy);
        cutscene->SetUseFade(false);
        // Without the fade, a callback takes the place of the screen's removal at the end, so an
        // empty one is enough here.
        cutscene->SetOnFinished([] {});
        cutscene->Start();
        Advance(*cutscene, 20);
    }
}

} // namespace
} // namespace Lume::Testing
