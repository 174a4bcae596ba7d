// The time line of a cutscene on its command list, in steps of 0.01 s: frame
// changes, the fades of pictures and texts, moves, zooms and turns, what a
// frame change stops, and the skip ranges.
#include "cutscenes/CutsceneTestSupport.h"

#include "scene/Fader.h"
#include "scene/ImageExRenderable.h"
#include "scene/TextRenderables.h"
#include "scene/Transform.h"

#include <cmath>
#include <string>
#include <vector>

namespace Lume::Testing {
namespace {

// Each test writes a short cutscene as XML, wraps it in the root element here, and hands it to
// Play, which parses it, turns the fade off, hooks up the finished counter and starts it. The test
// then steps the command list by hand, 100 steps to a second, and reads the current frame, fader
// alphas, transforms, timers or tracked sounds between steps. Because step sums in floats are not
// exact, checks sit a step beside the moment something changes or allow a small tolerance. The
// cutscene lives in the test body, so it goes before the fixture whose counter its callback uses.
std::string TimeLineDoc(const std::string& body)
{
    return "<cutscene>" + body + "</cutscene>";
}

class CutsceneTimeLineTest : public CutsceneTest {
protected:
    // Read and started without the fade; the finished callback counted.
    std::shared_ptr<Cutscene> Play(const std::string& body)
    {
        bool ok = false;
        std::shared_ptr<Cutscene> cutscene = Read(TimeLineDoc(body), &ok);
        // The first captured log line becomes the failure message, so a rejected document says
        // why. This is an EXPECT, so the test carries on after a failed parse.
        EXPECT_TRUE(ok) << (mLog->Lines().empty() ? std::string() : mLog->Lines().front());
        cutscene->SetUseFade(false);
        // Set before Start, because a cutscene without frames finishes inside Start and its call
        // would otherwise be missed.
        cutscene->SetOnFinished([this] { ++mFinished; });
        cutscene->Start();
        return cutscene;
    }

    // Both lookups use at(), so a wrong frame or element index throws instead of reading past the
    // vector.
    static std::shared_ptr<Cutscene::FrameBase> ElementOf(const Cutscene& cutscene, std::size_t frame,
                                                          std::size_t index)
    {
        return cutscene.GetFrames().at(frame).mElements.at(index);
    }

    // Answers -1 when the element is no picture or has no fader. That lies outside the 0 to 1
    // range of an alpha, so the caller's comparison fails instead of a null pointer being
    // followed.
    static float ImageAlpha(const Cutscene& cutscene, std::size_t frame, std::size_t index)
    {
        auto image = std::dynamic_pointer_cast<Cutscene::FrameImage>(ElementOf(cutscene, frame, index));
        return image && image->mFader ? image->mFader->GetAlpha() : -1.0f;
    }

    int mFinished = 0;
};

TEST_F(CutsceneTimeLineTest, FramesChangeAfterTheirTimesAndTheLastStaysAfterTheEnd)
{
    auto cutscene = Play("<frame time=\"2\"/><frame time=\"3\"/><frame time=\"1\"/>");
    EXPECT_EQ(cutscene->GetCurrentFrame(), 0);
    EXPECT_TRUE(cutscene->IsPlaying());
    // The step in which each frame starts: the sum of the times before it,
    // within a step.
    std::vector<int> changes;
    int frame = 0;
    // The 6 s of frames need about 600 steps; the limit of 700 ends the loop if the cutscene never
    // finishes.
    for (int step = 1; step <= 700 && cutscene->IsPlaying(); ++step) {
        Advance(*cutscene, 1);
        // The frame number stays at 2 when the cutscene ends, so the end is noticed through
        // IsPlaying. That gives three entries: frame 1 starting, frame 2 starting, and the end.
        if (cutscene->GetCurrentFrame() != frame || !cutscene->IsPlaying()) {
            frame = cutscene->GetCurrentFrame();
            changes.push_back(step);
        }
    }
    ASSERT_EQ(changes.size(), 3u);
    const int expected[] = {200, 500, 600};
    for (int i = 0; i < 3; ++i) {
        EXPECT_GE(changes[i], expected[i] - 1) << i;
        EXPECT_LE(changes[i], expected[i] + 1) << i;
    }
    EXPECT_EQ(mFinished, 1);
    // Three more seconds show that the last frame stays and that the callback is not called again.
    Advance(*cutscene, 300);
    EXPECT_EQ(cutscene->GetCurrentFrame(), 2);
    EXPECT_EQ(mFinished, 1);
}

TEST_F(CutsceneTimeLineTest, ManyFramesStartOnTheTimeLineWithoutDrifting)
{
    // Times that are no whole number of steps, and whole seconds, whose sum of
    // 0.01 s steps does not come out exact in floats.
    const char* const kTimes[] = {"0.335", "1", "0.07", "0.505", "0.2"};
    std::string frames;
    std::vector<double> starts;
    double sum = 0.0;
    for (int i = 0; i < 20; ++i) {
        const char* time = kTimes[i % 5];
        frames += std::string("<frame time=\"") + time + "\"/>";
        sum += std::stod(time);
        // The sum is taken after adding the frame's own time, so starts[i] is when frame i ends
        // and the next one begins: 0.335, 1.335, 1.405, 1.91, 2.11 and so on up to 8.44 s.
        starts.push_back(sum);
    }
    auto cutscene = Play(frames);
    std::vector<int> changes;
    int frame = 0;
    for (int step = 1; step <= 1200 && cutscene->IsPlaying(); ++step) {
        Advance(*cutscene, 1);
        if (cutscene->GetCurrentFrame() != frame || !cutscene->IsPlaying()) {
            frame = cutscene->GetCurrentFrame();
            changes.push_back(step);
        }
    }
    ASSERT_EQ(changes.size(), 20u);
    for (std::size_t i = 0; i < 20; ++i) {
        // The first step that reaches the time line's time, give or take one.
        const int due = int(std::ceil(starts[i] * 100.0 - 1e-6));
        // One step of slack is too little for accumulated rounding. If each frame were rounded up
        // by itself, a round of five would take 34 + 100 + 7 + 51 + 20 = 212 steps instead of 211,
        // and after four rounds the end would come at 848 instead of 844.
        EXPECT_GE(changes[i], due - 1) << "frame " << i + 1 << " ends at " << starts[i];
        EXPECT_LE(changes[i], due + 1) << "frame " << i + 1 << " ends at " << starts[i];
    }
    EXPECT_EQ(mFinished, 1);
}

TEST_F(CutsceneTimeLineTest, PictureFadesFollowDelayTimeAndFadeTimes)
{
    auto cutscene = Play("<frame time=\"10\">"
                         "<image name=\"IMAGE_CUT_64\" time=\"2\" fadeOutTime=\"0.5\"/>"
                         "<image name=\"IMAGE_CUT_64\" delay=\"1\" time=\"3\"/>"
                         "<image name=\"IMAGE_CUT_64\" delay=\"4\"/>"
                         "</frame>");
    EXPECT_FLOAT_EQ(ImageAlpha(*cutscene, 0, 0), 1.0f);
    EXPECT_FLOAT_EQ(ImageAlpha(*cutscene, 0, 1), 0.0f);
    EXPECT_FLOAT_EQ(ImageAlpha(*cutscene, 0, 2), 1.0f);
    // Steps are counted from the start, and the loop advances by the difference. The first picture
    // holds for 2 s and then fades for 0.5 s, so step 225 finds it half gone. The second appears
    // at 1 s and goes at 1 + 3 = 4 s, without fades.
    const struct {
        int steps;
        float first, second;
    } marks[] = {{99, 1.0f, 0.0f},  {101, 1.0f, 1.0f}, {199, 1.0f, 1.0f}, {225, 0.5f, 1.0f},
                 {251, 0.0f, 1.0f}, {399, 0.0f, 1.0f}, {402, 0.0f, 0.0f}};
    int taken = 0;
    for (const auto& mark : marks) {
        Advance(*cutscene, mark.steps - taken);
        taken = mark.steps;
        // A fade of 0.5 s changes the alpha by 0.02 a step, so 0.03 forgives a fade that is one
        // step early or late.
        EXPECT_NEAR(ImageAlpha(*cutscene, 0, 0), mark.first, 0.03f) << mark.steps;
        EXPECT_NEAR(ImageAlpha(*cutscene, 0, 1), mark.second, 0.03f) << mark.steps;
        // All its times 0: shown for the whole frame, whatever its delay.
        EXPECT_FLOAT_EQ(ImageAlpha(*cutscene, 0, 2), 1.0f) << mark.steps;
    }
}

TEST_F(CutsceneTimeLineTest, TextsFadeInAndOutAndATextInAClipIsOpaque)
{
    auto cutscene = Play("<frame time=\"10\"><text sText=\"OK\" fadingTime=\"0.5\" delay=\"1\" time=\"2\"/>"
                         "<clip><text sText=\"OK\" fadingTime=\"0.5\" delay=\"1\" time=\"2\"/></clip>"
                         "<text sText=\"OK\"/></frame>");
    // Only the frame's own two texts are here; the one inside the clip is in the clip's list. The
    // clip is element 1 because the first text also takes a place among the elements.
    const auto& texts = cutscene->GetFrames()[0].mTexts;
    ASSERT_EQ(texts.size(), 2u);
    auto clip = std::dynamic_pointer_cast<Cutscene::ClipCutscene>(ElementOf(*cutscene, 0, 1));
    ASSERT_TRUE(clip);
    ASSERT_EQ(clip->mTexts.size(), 1u);
    // The time of 2 s does not include the fades: in from 1 to 1.5 s, opaque until 3.5 s, out
    // until 4 s. Steps 125 and 375 are the middles of the two fades.
    const struct {
        int steps;
        float alpha;
    } marks[] = {{99, 0.0f}, {125, 0.5f}, {151, 1.0f}, {349, 1.0f}, {375, 0.5f}, {401, 0.0f}};
    int taken = 0;
    for (const auto& mark : marks) {
        Advance(*cutscene, mark.steps - taken);
        taken = mark.steps;
        EXPECT_NEAR(texts[0]->mFader->GetAlpha(), mark.alpha, 0.03f) << mark.steps;
        EXPECT_FLOAT_EQ(texts[1]->mFader->GetAlpha(), 1.0f) << mark.steps;
        // The clip's text has no fader and draws opaque.
        EXPECT_FALSE(clip->mTexts[0]->mFader) << mark.steps;
        EXPECT_FALSE(clip->mTexts[0]->mRenderable->mFader) << mark.steps;
    }
}

TEST_F(CutsceneTimeLineTest, MovesRampUpRunAndRampDown)
{
    auto cutscene = Play("<frame time=\"10\"><image name=\"IMAGE_CUT_64\" positionX=\"0\" positionY=\"0\">"
                         "<move speedX=\"100\" accelTime=\"0.5\" time=\"1\" slowdownTime=\"0.5\"/></image></frame>");
    const auto transform = ElementOf(*cutscene, 0, 0)->mTransform;
    Advance(*cutscene, 50);
    // A step moves by the speed reached at its end. Over 50 steps the speed climbs by 2 a step,
    // giving 0.01 * (2 + 4 + ... + 100) = 25.5 rather than the 25 of a continuous ramp.
    EXPECT_NEAR(transform->GetPosition().x, 25.5f, 0.05f);
    Advance(*cutscene, 100);
    EXPECT_NEAR(transform->GetPosition().x, 125.5f, 0.05f);
    Advance(*cutscene, 100);
    // Slowing down covers 24.5, half a unit less than the ramp up for the same reason, so 25.5 +
    // 100 + 24.5 = 150. The move ends at step 200, and the other 50 steps show that the picture
    // then stays put.
    EXPECT_NEAR(transform->GetPosition().x, 150.0f, 0.05f);
    EXPECT_FLOAT_EQ(transform->GetPosition().y, 0.0f);
}

TEST_F(CutsceneTimeLineTest, ZoomsReachTheirScalesAndTurnsTheirAngles)
{
    auto cutscene = Play("<frame time=\"10\"><image name=\"IMAGE_CUT_64\"><zoom scale=\"2\" time=\"1\"/>"
                         "<zoom scale=\"1\" time=\"0\" delay=\"2\"/></image>"
                         "<image name=\"IMAGE_CUT_64\"><rotate angle=\"90\" time=\"1\"/><rotate angle=\"-30\" "
                         "time=\"0\" delay=\"1.5\"/></image></frame>");
    // The rotation the transform reports after turning by an angle.
    const auto turnedBy = [](float degrees) {
        TTransform reference;
        reference.Rotate(degrees);
        return reference.GetRotation();
    };
    const auto zoomed = ElementOf(*cutscene, 0, 0)->mTransform;
    const auto turned = ElementOf(*cutscene, 0, 1)->mTransform;
    Advance(*cutscene, 50);
    EXPECT_NEAR(zoomed->GetScale().x, 1.5f, 0.02f);
    EXPECT_NEAR(turned->GetRotation(), turnedBy(45.0f), 1.0f);
    // Step 101, just past the end of the one-second zoom and turn.
    Advance(*cutscene, 51);
    EXPECT_NEAR(zoomed->GetScale().x, 2.0f, 0.01f);
    EXPECT_NEAR(turned->GetRotation(), turnedBy(90.0f), 0.1f);
    Advance(*cutscene, 50);
    // Step 151. Turns add up, 90 - 30 = 60, and the delay of 1.5 s counts from the frame's start,
    // not from the end of the first turn.
    EXPECT_NEAR(turned->GetRotation(), turnedBy(60.0f), 0.1f);
    Advance(*cutscene, 50);
    // Step 201. A zoom names the scale to reach rather than a factor, so scale 1 brings the
    // doubled picture back to its own size.
    EXPECT_NEAR(zoomed->GetScale().x, 1.0f, 0.01f);
}

TEST_F(CutsceneTimeLineTest, AFrameChangeStopsUnfinishedFadesAndMovesWhereTheyAre)
{
    auto cutscene = Play("<frame time=\"1\"><image name=\"IMAGE_CUT_64\" fadeInTime=\"2\" time=\"1\" positionX=\"0\">"
                         "<move speedX=\"100\" time=\"3\"/></image></frame><frame time=\"5\"/>");
    // One step past the frame's end: the two-second fade is halfway and the three-second move has
    // gone about 100 units. The first frame's elements can still be read after the change.
    Advance(*cutscene, 101);
    EXPECT_EQ(cutscene->GetCurrentFrame(), 1);
    const float alpha = ImageAlpha(*cutscene, 0, 0);
    const float x = ElementOf(*cutscene, 0, 0)->mTransform->GetPosition().x;
    EXPECT_NEAR(alpha, 0.5f, 0.02f);
    EXPECT_NEAR(x, 100.0f, 1.5f);
    Advance(*cutscene, 100);
    // Compared with the values just read, not with the ideal ones, since the rule is that nothing
    // moves any more after the change.
    EXPECT_FLOAT_EQ(ImageAlpha(*cutscene, 0, 0), alpha);
    EXPECT_FLOAT_EQ(ElementOf(*cutscene, 0, 0)->mTransform->GetPosition().x, x);
}

TEST_F(CutsceneTimeLineTest, ALoopingSoundWithoutATimeStopsAtOnceAndSoundsOutliveTheirFrame)
{
    auto cutscene =
        Play("<frame time=\"1\"><sound id=\"SOUND_TEST_SILENT\" looping=\"1\"/>"
             "<sound id=\"SOUND_TEST_SILENT\" looping=\"1\" time=\"3\"/></frame><frame time=\"5\"/>");
    // Only the sound with a time is left once both have started.
    Advance(*cutscene, 3);
    EXPECT_EQ(cutscene->GetTrackedSounds().size(), 1u);
    // It goes on in the next frame and stops after its 3 s.
    Advance(*cutscene, 150);
    EXPECT_EQ(cutscene->GetCurrentFrame(), 1);
    EXPECT_EQ(cutscene->GetTrackedSounds().size(), 1u);
    // This makes 313 steps, past the sound's 3 s but well inside the second frame, so its own time
    // ends it and not a frame change.
    Advance(*cutscene, 160);
    EXPECT_TRUE(cutscene->GetTrackedSounds().empty());
}

TEST_F(CutsceneTimeLineTest, AReleaseInsideASkipRangeJumpsToItsEndCrossingOneFrameBoundary)
{
    auto cutscene = Play("<skipRanges><skipRange begTime=\"1\" endTime=\"4\"/><skipRange begTime=\"4\" endTime=\"9\"/>"
                         "</skipRanges><frame time=\"3\"/><frame time=\"3\"/><frame time=\"2\"/>");
    cutscene->ResetTimer("Cutscene");
    Advance(*cutscene, 400);
    EXPECT_EQ(cutscene->GetCurrentFrame(), 1);
    // Exactly at a range's end and the next one's start: nothing.
    cutscene->SetTimer("Cutscene", 4.0f);
    cutscene->MouseUpAt(10, 10);
    EXPECT_FLOAT_EQ(cutscene->GetTimer("Cutscene"), 4.0f);
    EXPECT_EQ(cutscene->GetCurrentFrame(), 1);

    Advance(*cutscene, 100);
    cutscene->SetTimer("Cutscene", 5.0f);
    cutscene->MouseUpAt(10, 10);
    // The release at 5 s falls inside the range from 4 to 9, so the timer goes to that range's
    // end.
    EXPECT_FLOAT_EQ(cutscene->GetTimer("Cutscene"), 9.0f);
    // Frame 1 had one second left: frame 2 starts with its full two seconds.
    EXPECT_EQ(cutscene->GetCurrentFrame(), 2);
    // Adding the whole four-second jump to the frames would pass their end at 8 s and finish the
    // cutscene. Only the boundary at 6 s is crossed, so the last frame still runs about 200 steps.
    Advance(*cutscene, 199);
    EXPECT_TRUE(cutscene->IsPlaying());
    Advance(*cutscene, 2);
    EXPECT_FALSE(cutscene->IsPlaying());
    EXPECT_EQ(mFinished, 1);
}

TEST_F(CutsceneTimeLineTest, AFinishedCutsceneKeepsItsShownFrameWhenTheFrameTimeRunsOut)
{
    auto cutscene = Play("<frame time=\"1\"/><frame time=\"1\"/>");
    Advance(*cutscene, 50);
    cutscene->SetOnFinished(nullptr);
    // Play turned the fade off; it has to be on again before Finish for this case.
    cutscene->SetUseFade(true);
    cutscene->Finish();
    // Together with the first 50 steps this passes the frame's end at step 100, where a cutscene
    // still playing would go to frame 1.
    Advance(*cutscene, 100);
    EXPECT_EQ(cutscene->GetCurrentFrame(), 0);
}

TEST_F(CutsceneTimeLineTest, AFileWithoutFramesFinishesAtOnce)
{
    auto cutscene = Play("");
    // No step has been taken, so the finish must have come from Start itself.
    EXPECT_FALSE(cutscene->IsPlaying());
    EXPECT_EQ(mFinished, 1);
}

} // namespace
} // namespace Lume::Testing
