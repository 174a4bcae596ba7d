// Faders: alpha limits, what a draw hands the destination, the self-running
// cycle step by step, the widget fader, the alpha callback and saving.
#include "scene/Fader.h"
#include "SavedCallsFixture.h"
#include "app/AppGlobals.h"
#include "graphics/Graphics.h"
#include "registry/SavedState.h"
#include "scene/Transform.h"
#include "scene/TransformTree.h"
#include "support/RecordingImage.h"

#include <boost/serialization/shared_ptr.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Lume {
namespace {

using TestSupport::RecordingImage;
using Bytes = std::vector<std::uint8_t>;

// Compares all nine elements with a tolerance, because a quarter turn computed in floats does not
// give exact zeros and ones.
void ExpectMatrixNear(const LumeMatrix3& actual, const LumeMatrix3& expected, const char* what)
{
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            EXPECT_NEAR(actual.m[row][column], expected.m[row][column], 1e-4f)
                << what << " at " << row << ',' << column;
}

LumeMatrix3 Rotation(float degrees)
{
    return MakeRotationTransform(DegreesToRadians(degrees));
}

class FaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mSavedStepMs = gStepMs;
        // A tick advances a fader by this global step, here 0.01 s. It is shared by the whole
        // program, so TearDown puts back the value found.
        gStepMs = 10.0f;
    }
    void TearDown() override { gStepMs = mSavedStepMs; }

    // Draws into a recording destination; the source is a 50 x 25 image.
    RecordingImage mSource{50, 25};
    RecordingImage mDest{640, 480};
    // Built from the address of mDest, so it has to be declared after it.
    Graphics mGraphics{&mDest};

private:
    float mSavedStepMs = 0.0f;
};

TEST_F(FaderTest, AlphaIsLimitedToTheMaximumFirstAndThenTheMinimum)
{
    // The minimum is applied last and so wins when the limits cross: with a maximum of 0.5 and a
    // minimum of 0.9, an alpha of 0.7 is first cut to 0.5 and then raised to 0.9.
    struct Case {
        float max, min, set, expected;
    } cases[] = {
        {0.8f, 0.2f, 1.5f, 0.8f},
        {0.8f, 0.2f, -1.0f, 0.2f},
        {0.8f, 0.2f, 0.5f, 0.5f},
        {0.5f, 0.9f, 0.7f, 0.9f},
    };
    for (const Case& c : cases) {
        TFader fader;
        fader.SetMaxAlpha(c.max);
        fader.SetMinAlpha(c.min);
        fader.SetAlpha(c.set);
        EXPECT_FLOAT_EQ(fader.GetAlpha(), c.expected) << c.set;
    }

    TFader fader;
    fader.SetAlpha(0.9f);
    // Limits outside 0 to 1 are themselves cut to that range: 1.5 is stored as 1 and -0.5 as 0.
    fader.SetMaxAlpha(1.5f);
    fader.SetMinAlpha(-0.5f);
    EXPECT_EQ(fader.GetMaxAlpha(), 1.0f);
    EXPECT_EQ(fader.GetMinAlpha(), 0.0f);
    fader.SetMaxAlpha(0.5f);
    EXPECT_FLOAT_EQ(fader.GetAlpha(), 0.9f) << "the current alpha is not limited again";
    // 0.9 + 0.2 is 1.1, which the lowered maximum cuts to 0.5. A new limit shows at the next
    // change of alpha.
    fader.AddAlpha(0.2f);
    EXPECT_FLOAT_EQ(fader.GetAlpha(), 0.5f);
}

TEST_F(FaderTest, DrawSetsTheColourOnlyWhenTintedOrTranslucentAndRestoresIt)
{
    const Color before(10, 20, 30, 40);
    // The fader multiplies its own alpha into the tint's alpha and cuts off the fraction: 255 x
    // 0.5 = 127.5 gives 127, and 200 x 0.5 gives 100. At alpha 1 with a white tint it leaves the
    // graphics alone, so the caller's colour reaches the image if colorizing was already on.
    struct Case {
        const char* what;
        float alpha;
        Color tint;
        bool colorizeBefore;
        const char* expected; // the colour the destination receives, or "" for no call
    } cases[] = {
        {"alpha 0.01", 0.01f, Color::White, false, ""},
        {"alpha 0.5, white", 0.5f, Color::White, false, "255,255,255,127"},
        {"alpha 1, white, not colorizing", 1.0f, Color::White, false, "255,255,255,255"},
        {"alpha 1, white, colorizing", 1.0f, Color::White, true, "10,20,30,40"},
        {"alpha 0.5, tinted", 0.5f, Color(255, 0, 102, 200), false, "255,0,102,100"},
        {"alpha 1, tinted", 1.0f, Color(255, 0, 102, 200), false, "255,0,102,200"},
    };
    for (const Case& c : cases) {
        mDest.mCalls.clear();
        TFader fader(&mSource);
        fader.SetColor(c.tint);
        fader.SetAlpha(c.alpha);
        mGraphics.SetColor(before);
        mGraphics.SetColorizeImages(c.colorizeBefore);
        fader.Draw(&mGraphics, LumeTransform2D());
        // An empty expectation means the draw is skipped altogether. That holds at alpha 0.01,
        // while the test of ticking draws shows that 0.02 is drawn.
        if (*c.expected == 0) {
            EXPECT_TRUE(mDest.mCalls.empty()) << c.what;
        } else {
            ASSERT_EQ(mDest.mCalls.size(), 1u) << c.what;
            EXPECT_EQ(mDest.mCalls[0],
                      std::string("BltMatrix(0 0 0,0,640,480 ") + c.expected + " 0 0,0,50,25 0)")
                << c.what;
        }
        EXPECT_EQ(mGraphics.GetColor(), before) << c.what;
        EXPECT_EQ(mGraphics.GetColorizeImages(), c.colorizeBefore) << c.what;
    }
}

TEST_F(FaderTest, DrawStretchesToTheSizeAndDrawAtPlacesTurnsAndScales)
{
    TFader fader(&mSource);
    fader.SetAlpha(1.0f);
    // Twice the 50 x 25 source in both directions, so the stretch enters the matrix as a scale of
    // 2.
    fader.SetSize(100, 50);
    const LumeTransform2D m = MakeTranslationTransform(7, 9);
    fader.Draw(&mGraphics, m);
    // Back to the size of the source, so the factor 2 in the second matrix comes from the scale
    // argument alone.
    fader.SetSize(50, 25);
    fader.DrawAt(&mGraphics, 10, 20, 90, 2);
    ASSERT_EQ(mDest.mMatrices.size(), 2u);
    ExpectMatrixNear(mDest.mMatrices[0], m * MakeScaleTransform(2, 2), "m x S(2,2)");
    ExpectMatrixNear(mDest.mMatrices[1],
                     MakeScaleTransform(2, 2) * Rotation(90) * MakeTranslationTransform(10, 20),
                     "S(2,2) x R(90) x T(10,20)");

    // Neither a fully transparent fader nor one without an image may reach the destination, so the
    // count stays at the two calls made above.
    fader.SetAlpha(0.0f);
    fader.DrawAt(&mGraphics, 10, 20, 0, 1);
    TFader noImage;
    noImage.SetAlpha(1.0f);
    noImage.Draw(&mGraphics, m);
    EXPECT_EQ(mDest.mCalls.size(), 2u);
}

TEST_F(FaderTest, ColourIsTheProductOfColourAndBaseColour)
{
    TFader fader;
    fader.SetColor(Color(255, 128, 0, 255));
    fader.SetBaseColor(Color(128, 255, 255, 128));
    EXPECT_EQ(fader.GetDrawColor(), Color(255, 128, 0, 255) * Color(128, 255, 255, 128));
    // Clone returns the content base, so the cast checks that the copy is still a fader; both
    // colour factors must have come along, not just their product.
    std::shared_ptr<TClipContent> copy = fader.Clone();
    auto* cloned = dynamic_cast<TFader*>(copy.get());
    ASSERT_NE(cloned, nullptr);
    EXPECT_EQ(cloned->GetDrawColor(), fader.GetDrawColor());
    EXPECT_EQ(cloned->GetBaseColor(), fader.GetBaseColor());
}

// rise 1, hold at the maximum 0.5, fall 2, hold at the minimum 0, looping.
TFaderInf CycleFader(Image* image)
{
    TFaderInf fader(image);
    fader.SetRiseTime(1.0f);
    fader.SetHoldMaxTime(0.5f);
    fader.SetFallTime(2.0f);
    fader.SetHoldMinTime(0.0f);
    fader.SetLoop(true);
    return fader;
}

TEST_F(FaderTest, SetTimeCountsFromTheStartOfTheCurrentPhase)
{
    // A cycle lasts 1 + 0.5 + 2 + 0 = 3.5 s. From a rise, 2.0 is 0.5 past rise and hold, so the
    // fall is a quarter done and alpha is 0.75. From a fall, 2.5 is 0.5 past its 2 s, halfway up
    // the next rise. 3.75 goes once round the cycle and ends 0.25 into a rise. The phase time
    // includes the hold, so 1.2 stays 1.2.
    struct Case {
        bool risingBefore;
        float t;
        bool rising;
        float phase, alpha;
    } cases[] = {
        {true, 1.2f, true, 1.2f, 1.0f},
        {true, 2.0f, false, 0.5f, 0.75f},
        {false, 2.5f, true, 0.5f, 0.5f},
        {true, 3.5f + 0.25f, true, 0.25f, 0.25f},
    };
    for (const Case& c : cases) {
        TFaderInf fader = CycleFader(&mSource);
        fader.SetRising(c.risingBefore);
        // Switched off and finished beforehand, to show that setting a time makes the fader run
        // again.
        fader.SetEnabled(false);
        fader.SetFinished(true);
        fader.SetTime(c.t);
        EXPECT_EQ(fader.GetRising(), c.rising) << c.t;
        EXPECT_NEAR(fader.GetPhaseTime(), c.phase, 1e-5f) << c.t;
        EXPECT_NEAR(fader.GetAlpha(), c.alpha, 1e-5f) << c.t;
        EXPECT_TRUE(fader.IsRunning()) << c.t;
    }
}

TEST_F(FaderTest, EachDrawTicksOnceAndNothingRunsWhenStopped)
{
    TFaderInf fader = CycleFader(&mSource);
    fader.Draw(&mGraphics, LumeTransform2D());
    EXPECT_FLOAT_EQ(fader.GetPhaseTime(), 0.01f);
    EXPECT_TRUE(mDest.mCalls.empty()) << "alpha 0.01 draws nothing";
    fader.DrawAt(&mGraphics, 0, 0, 0, 1);
    EXPECT_FLOAT_EQ(fader.GetPhaseTime(), 0.02f) << "DrawAt ticks once";
    EXPECT_NEAR(fader.GetAlpha(), 0.02f, 1e-6f);
    EXPECT_EQ(mDest.mCalls.size(), 1u);

    // A stopped fader neither advances nor paints, by either way of drawing: phase time and call
    // count stay as they were.
    fader.SetEnabled(false);
    fader.Draw(&mGraphics, LumeTransform2D());
    fader.DrawAt(&mGraphics, 0, 0, 0, 1);
    EXPECT_FLOAT_EQ(fader.GetPhaseTime(), 0.02f);
    EXPECT_EQ(mDest.mCalls.size(), 1u);

    // Additive and filtered while drawing, both restored.
    fader.SetEnabled(true);
    fader.SetAdditive(true);
    fader.SetFiltering(true);
    // The tick comes before the painting: this third tick gives alpha 0.03, and 0.03 x 255 = 7.65
    // is cut to the 7 seen below. Painting first would have given 5. The two zeros of a plain draw
    // become ones for the additive and filtered draw.
    fader.Draw(&mGraphics, LumeTransform2D());
    ASSERT_EQ(mDest.mCalls.size(), 2u);
    EXPECT_EQ(mDest.mCalls[1], "BltMatrix(0 0 0,0,640,480 255,255,255,7 1 0,0,50,25 1)");
    EXPECT_EQ(mGraphics.GetDrawMode(), 0);
    EXPECT_FALSE(mGraphics.GetLinearBlend());
}

TEST_F(FaderTest, APhaseChangesOnlyWhenItsTimeStrictlyExceedsLengthAndHold)
{
    gStepMs = 250.0f; // quarter seconds add up exactly
    TFaderInf fader;
    fader.SetHoldMaxTime(0.5f);
    for (int i = 0; i < 6; ++i)
        fader.Tick();
    EXPECT_TRUE(fader.GetRising()) << "1.5 s is the end of rise plus hold, not past it";
    EXPECT_FLOAT_EQ(fader.GetAlpha(), 1.0f);
    // The phase time reaches 1.75, past the 1.5 s of rise and hold, so the direction turns and the
    // excess of 0.25 is kept. The next tick brings it to 0.5 of a one-second fall, hence alpha
    // 0.5.
    fader.Tick();
    EXPECT_FALSE(fader.GetRising());
    EXPECT_FLOAT_EQ(fader.GetPhaseTime(), 0.25f);
    EXPECT_FLOAT_EQ(fader.GetAlpha(), 1.0f) << "alpha is set before the phase changes";
    fader.Tick();
    EXPECT_FLOAT_EQ(fader.GetAlpha(), 0.5f);
}

TEST_F(FaderTest, WithoutLoopingItRisesFallsFinishesAndCallsBackOnce)
{
    gStepMs = 250.0f;
    TFaderInf fader;
    fader.SetLoop(false);
    fader.SetRepeatCount(1);
    int calls = 0;
    fader.SetOnFinished([&] { ++calls; });
    std::vector<float> alphas;
    // The rise ends in the fifth tick, when 1.25 exceeds 1, and the fall ends in the ninth in the
    // same way. The last three ticks show that a finished fader no longer changes.
    for (int i = 0; i < 12; ++i) {
        fader.Tick();
        alphas.push_back(fader.GetAlpha());
    }
    // The fall starts a quarter in: the rise's overshoot carries over.
    const std::vector<float> expected = {0.25f, 0.5f, 0.75f, 1, 1, 0.5f, 0.25f, 0, 0, 0, 0, 0};
    EXPECT_EQ(alphas, expected);
    EXPECT_FALSE(fader.IsRunning());
    EXPECT_EQ(calls, 1);

    // The callback was cleared: finishing again calls nothing.
    fader.Restart();
    // Restart keeps the direction the fader had, here falling, and goes to the start of that
    // phase. Five ticks of 0.25 s take it past the one-second fall, so the six below are enough.
    EXPECT_FLOAT_EQ(fader.GetAlpha(), 1.0f) << "restarted falling, at the maximum";
    for (int i = 0; i < 6; ++i)
        fader.Tick();
    EXPECT_TRUE(fader.IsFinished());
    EXPECT_EQ(calls, 1);
}

void FinishAtFirstTick(TFaderInf& fader)
{
    fader.SetLoop(false);
    fader.SetRepeatCount(0);
    // The direction has to be set before Restart, which begins whichever phase is current.
    fader.SetRising(true);
    // Shorter than the fixture's step of 0.01 s, and with no hold after it, so the first tick
    // already goes past the end of the rise and finishes the fader.
    fader.SetRiseTime(0.001f);
    fader.SetHoldMaxTime(0.0f);
    fader.SetMaxAlpha(0.5f);
    fader.Restart();
}

// A finish callback that drops the last other owner of the fader (here the
// node it is drawn from) while the fader is being drawn: the draw ends on a
// live fader, which goes once the draw is over.
void ExpectTheDrawOutlivesTheCallback(Graphics& graphics, std::shared_ptr<TFaderInf> fader)
{
    FinishAtFirstTick(*fader);
    // The caller has to hand over its only reference; another owner elsewhere would keep the fader
    // alive and the final check would fail.
    const std::weak_ptr<TFaderInf> watch = fader;
    TTransformTree tree;
    tree.SetRenderable(fader);
    // Captures the tree and not the fader: a shared pointer to the fader inside its own callback
    // would be a cycle that keeps it alive.
    fader->SetOnFinished([&tree] { tree.SetRenderable(nullptr); });
    // Leaves the tree as the one owner, so the callback gives up the last outside reference in the
    // middle of the draw.
    fader.reset();
    tree.Draw(&graphics, LumeTransform2D());
    EXPECT_TRUE(watch.expired());
}

// Made apart from their counts (not by make_shared), so that the watching weak
// pointer does not keep a destroyed fader's memory.
TEST_F(FaderTest, ACallbackThatDropsTheFaderWhileItIsDrawnLetsTheDrawEnd)
{
    ExpectTheDrawOutlivesTheCallback(mGraphics, std::shared_ptr<TFaderInf>(new TFaderInf(&mSource)));

    // Drawn placed, from a holder that the callback empties.
    std::shared_ptr<TFaderInf> holder(new TFaderInf(&mSource));
    FinishAtFirstTick(*holder);
    const std::weak_ptr<TFaderInf> watch = holder;
    holder->SetOnFinished([&holder] { holder.reset(); });
    // The callback empties the holder during the call, so the draw goes through a plain pointer.
    // That pointer dangles once DrawAt returns; after that only the weak pointer may be asked.
    TFaderInf* const drawn = holder.get();
    drawn->DrawAt(&mGraphics, 10, 10, 0.0, 1.0f);
    EXPECT_TRUE(watch.expired());
}

TEST_F(FaderTest, FadeTowardsContinuesFromTheCurrentAlpha)
{
    TFaderInf fader = CycleFader(&mSource);
    fader.SetMaxAlpha(1.0f);
    fader.SetTime(0.75f);
    ASSERT_FLOAT_EQ(fader.GetAlpha(), 0.75f);
    // The new phase starts where its alpha equals the current one: a fall from 1 reaches 0.75
    // after a quarter of its 2 s, so the phase time is 0.5. One tick makes it 0.51, and 1 - 0.51 /
    // 2 = 0.745. Looping is switched off, so the fade ends after this phase.
    fader.FadeTowards(false);
    EXPECT_FALSE(fader.GetRising());
    EXPECT_FLOAT_EQ(fader.GetPhaseTime(), 0.5f);
    EXPECT_FALSE(fader.GetLoop());
    fader.Tick();
    EXPECT_NEAR(fader.GetAlpha(), 0.745f, 1e-6f);
    fader.FadeTowards(true);
    EXPECT_NEAR(fader.GetPhaseTime(), 0.745f, 1e-6f) << "q x rise time";

    // An empty range: no NaN, and the fade still ends.
    TFaderInf flat;
    // With equal limits the share of the range already covered would be 0 / 0. The fade is instead
    // placed at the full length of the fall, one second here.
    flat.SetMaxAlpha(0.5f);
    flat.SetMinAlpha(0.5f);
    flat.SetAlpha(0.5f);
    flat.FadeTowards(false);
    EXPECT_FLOAT_EQ(flat.GetPhaseTime(), 1.0f);
    // The cap of 200 ticks, 2 s in all, keeps a fade that never ends from hanging the test.
    for (int i = 0; i < 200 && flat.IsRunning(); ++i)
        flat.Tick();
    EXPECT_TRUE(flat.IsFinished());
    EXPECT_FALSE(std::isnan(flat.GetAlpha()));
    EXPECT_FLOAT_EQ(flat.GetAlpha(), 0.5f);

    // Finished or stopped faders are left alone.
    flat.FadeTowards(true);
    EXPECT_FALSE(flat.GetRising());
}

TEST_F(FaderTest, StopAtPhaseFinishesAtTheEndOfThatPhase)
{
    gStepMs = 250.0f;
    struct Case {
        bool phase;
        int ticksToFinish;
    } cases[] = {{true, 5}, {false, 9}};
    // A one-second rise is past its end at the fifth tick. The 0.25 s of excess carries into the
    // fall, which needs four more ticks, hence nine. The direction stays that of the phase it
    // stopped in rather than turning once more.
    for (const Case& c : cases) {
        TFaderInf fader;
        fader.StopAtPhase(c.phase);
        int ticks = 0;
        while (fader.IsRunning() && ticks < 100) {
            fader.Tick();
            ++ticks;
        }
        EXPECT_EQ(ticks, c.ticksToFinish) << c.phase;
        EXPECT_EQ(fader.GetRising(), c.phase) << c.phase;
    }
}

TEST_F(FaderTest, RiseAndFallTimesNeverGoBelowAThousandthOfASecond)
{
    // Alpha follows the share of the phase that has passed, which a length of zero would leave
    // undefined. NaN must end up at the shortest length too; since comparisons with NaN are false,
    // a plain "is it less than the minimum" test would let it through.
    struct Case {
        float set, stored;
    } cases[] = {{0.5f, 0.5f},    {0.001f, 0.001f},  {0.0f, 0.001f},
                 {-2.0f, 0.001f}, {0.0005f, 0.001f}, {NAN, 0.001f}};
    for (const Case& c : cases) {
        TFaderInf fader;
        fader.SetRiseTime(c.set);
        fader.SetFallTime(c.set);
        EXPECT_EQ(fader.GetRiseTime(), c.stored) << c.set;
        EXPECT_EQ(fader.GetFallTime(), c.stored) << c.set;
    }
    TFaderInf fader;
    // The hold times have no such lower limit: zero is kept and means no hold.
    fader.SetHoldMinTime(0.0f);
    fader.SetHoldMaxTime(120.0f);
    EXPECT_EQ(fader.GetHoldMinTime(), 0.0f);
    EXPECT_EQ(fader.GetHoldMaxTime(), 120.0f);
}

TEST_F(FaderTest, WidgetFaderFollowsItsAlphaAndFillsTheWidget)
{
    TWidgetFader fader(&mSource);
    // The widget's flags follow alpha: at zero it is hidden and disabled, so an invisible fader
    // takes no input, and a higher alpha reverses both.
    fader.SetAlpha(0.0f);
    EXPECT_FALSE(fader.mVisible);
    EXPECT_TRUE(fader.mDisabled);
    fader.SetAlpha(0.3f);
    EXPECT_TRUE(fader.mVisible);
    EXPECT_FALSE(fader.mDisabled);

    fader.SetAlpha(1.0f);
    // Odd sizes show the rounding: the centre used for drawing is 100, 50 in whole numbers, while
    // the stretch uses the exact 201 / 50 and 101 / 25.
    fader.SetSize(201, 101);
    EXPECT_EQ(fader.GetRect(), TRect<int>(0, 0, 201, 101));
    // Drawing through the widget base picks the Draw that takes just the graphics, not the fader's
    // own with a transform.
    Widget& widget = fader;
    widget.Draw(&mGraphics);
    ASSERT_EQ(mDest.mMatrices.size(), 1u);
    ExpectMatrixNear(mDest.mMatrices[0],
                     MakeTranslationTransform(100, 50) * MakeScaleTransform(201.0f / 50, 101.0f / 25),
                     "DrawAt(100, 50, 0, 1) of the stretched image");

    std::shared_ptr<TClipContent> clone = fader.Clone();
    const TClipContent& cloned = *clone;
    // The clone is a plain fader and not another widget. Applied to a reference, typeid gives the
    // type of the object itself, so a derived class would not pass.
    EXPECT_EQ(typeid(cloned), typeid(TFader));
}

TEST_F(FaderTest, AlphaCallbackDoesNothingOnceTheFaderIsGone)
{
    auto fader = std::make_shared<TFader>();
    const std::function<void(float)> setAlpha = SetFaderAlphaCallback(fader);
    setAlpha(0.4f);
    EXPECT_FLOAT_EQ(fader->GetAlpha(), 0.4f);
    std::weak_ptr<TFader> watch = fader;
    fader.reset();
    EXPECT_TRUE(watch.expired()) << "the callback does not keep the fader alive";
    // There is no fader left to look at, so the check is simply that the call returns without
    // touching the destroyed object.
    setAlpha(0.6f);
}

class FaderPersistenceTest : public FaderTest {
protected:
    // Supplies the image used by the saved faders. Its id is what the archives contain, so the
    // tests can count it in the bytes.
    SavedCallsGolden::Environment mEnvironment;

    // Saved through a pointer to the content base, so the archive has to record the real class for
    // a load to build the same kind of fader.
    Bytes Save(const std::shared_ptr<TClipContent>& content)
    {
        Bytes bytes;
        EXPECT_TRUE(SaveToBytes(bytes, "faders", [&](BinaryOArchive& ar) { ar << content; }));
        return bytes;
    }
};

std::size_t CountOf(const Bytes& bytes, const std::string& text)
{
    std::size_t count = 0;
    // Moves on one byte after each hit and so counts overlapping matches too: "aa" is found twice
    // in "aaa".
    for (auto at = bytes.begin();
         (at = std::search(at, bytes.end(), text.begin(), text.end())) != bytes.end(); ++at)
        ++count;
    return count;
}

void ExpectSameFader(const TFader& loaded, const TFader& saved)
{
    // Compares addresses: the loaded fader must refer to the same image object, not to an equal
    // copy. The numbers below are compared exactly, since binary saving should not round them.
    EXPECT_EQ(loaded.GetImage(), saved.GetImage());
    EXPECT_EQ(loaded.GetAlpha(), saved.GetAlpha());
    EXPECT_EQ(loaded.GetMaxAlpha(), saved.GetMaxAlpha());
    EXPECT_EQ(loaded.GetMinAlpha(), saved.GetMinAlpha());
    EXPECT_EQ(loaded.GetWidth(), saved.GetWidth());
    EXPECT_EQ(loaded.GetHeight(), saved.GetHeight());
    EXPECT_EQ(loaded.GetBaseColor(), saved.GetBaseColor());
    EXPECT_EQ(loaded.GetColor(), saved.GetColor());
    EXPECT_EQ(loaded.GetDrawColor(), saved.GetDrawColor());
}

TEST_F(FaderPersistenceTest, FadersComeBackExactlyAndTheSelfRunningOneHoldsItsFaderPartTwice)
{
    auto fader = std::make_shared<TFader>(mEnvironment.GetImage());
    fader->SetMaxAlpha(0.9f);
    fader->SetMinAlpha(0.1f);
    fader->SetAlpha(0.3f);
    fader->SetSize(33, 44);
    fader->SetColor(Color(1, 2, 3, 4));
    fader->SetBaseColor(Color(200, 150, 100, 50));

    auto inf = std::make_shared<TFaderInf>(mEnvironment.GetImage());
    inf->SetMaxAlpha(0.8f);
    inf->SetAlpha(0.7f);
    inf->SetColor(Color(9, 8, 7, 6));
    inf->SetRiseTime(0.25f);
    inf->SetFallTime(3.0f);
    inf->SetHoldMinTime(0.125f);
    inf->SetHoldMaxTime(4.0f);
    // Setting the time recomputes alpha, so the 0.7 given above is not what gets saved. The
    // comparison after loading therefore goes by this object and not by a constant.
    inf->SetTime(0.1f);
    inf->SetLoop(false);
    inf->SetRepeatCount(3);
    inf->SetFiltering(true);
    inf->SetAdditive(true);
    inf->SetRising(false);

    const Bytes faderBytes = Save(fader);
    const Bytes infBytes = Save(inf);
    EXPECT_EQ(CountOf(faderBytes, SavedCallsGolden::kImageId), 1u);
    // The fader part is in the archive twice, and the image id with it, while the class name is
    // written once.
    EXPECT_EQ(CountOf(infBytes, SavedCallsGolden::kImageId), 2u);
    EXPECT_EQ(CountOf(infBytes, "Lume::TFaderInf"), 1u);

    std::shared_ptr<TClipContent> loaded;
    ASSERT_TRUE(LoadFromBytes(faderBytes, "faders", [&](BinaryIArchive& ar) { ar >> loaded; }));
    auto* loadedFader = dynamic_cast<TFader*>(loaded.get());
    ASSERT_NE(loadedFader, nullptr);
    ExpectSameFader(*loadedFader, *fader);

    // Loading into the same pointer lets go of the plain fader read before, so loadedFader must
    // not be used from here on.
    ASSERT_TRUE(LoadFromBytes(infBytes, "faders", [&](BinaryIArchive& ar) { ar >> loaded; }));
    auto* loadedInf = dynamic_cast<TFaderInf*>(loaded.get());
    ASSERT_NE(loadedInf, nullptr);
    ExpectSameFader(*loadedInf, *inf);
    EXPECT_EQ(loadedInf->GetRiseTime(), 0.25f);
    EXPECT_EQ(loadedInf->GetFallTime(), 3.0f);
    EXPECT_EQ(loadedInf->GetHoldMinTime(), 0.125f);
    EXPECT_EQ(loadedInf->GetHoldMaxTime(), 4.0f);
    EXPECT_EQ(loadedInf->GetPhaseTime(), inf->GetPhaseTime());
    EXPECT_TRUE(loadedInf->IsRunning());
    EXPECT_FALSE(loadedInf->GetRising());
    EXPECT_FALSE(loadedInf->GetLoop());
    EXPECT_EQ(loadedInf->GetRepeatCount(), 3);
    EXPECT_TRUE(loadedInf->GetFiltering());
    EXPECT_TRUE(loadedInf->GetAdditive());
    Bytes again = Save(loaded);
    EXPECT_EQ(again, infBytes) << "a loaded fader saves the same bytes";

    // A cut-off archive fails.
    for (std::size_t size : {infBytes.size() - 1, infBytes.size() / 2}) {
        Bytes cut(infBytes.begin(), infBytes.begin() + static_cast<std::ptrdiff_t>(size));
        std::shared_ptr<TClipContent> fresh;
        EXPECT_FALSE(LoadFromBytes(cut, "cut", [&](BinaryIArchive& ar) { ar >> fresh; })) << size;
    }
}

// Loaded through a pointer to the content base, the fader still holds itself
// while drawn.
TEST_F(FaderPersistenceTest, ALoadedFaderOutlivesACallbackThatDropsItWhileDrawn)
{
    std::shared_ptr<TClipContent> loaded;
    ASSERT_TRUE(LoadFromBytes(Save(std::make_shared<TFaderInf>(mEnvironment.GetImage())), "faders",
                              [&](BinaryIArchive& ar) { ar >> loaded; }));
    std::shared_ptr<TFaderInf> fader = std::dynamic_pointer_cast<TFaderInf>(loaded);
    ASSERT_NE(fader, nullptr);
    // Drops the base pointer so that a single owner remains, and the move below hands that one
    // over. The helper's check that the fader is gone depends on it.
    loaded.reset();
    ExpectTheDrawOutlivesTheCallback(mGraphics, std::move(fader));
}

TEST_F(FaderPersistenceTest, PhaseTimesTooShortInAFileBecomeTheShortestPhase)
{
    auto inf = std::make_shared<TFaderInf>();
    inf->SetRiseTime(0.5f);
    inf->SetFallTime(0.75f);
    Bytes bytes = Save(inf);
    // The rise and fall times follow the fader part: find them and zero them.
    const float rise = 0.5f;
    const float fall = 0.75f;
    // The search pattern is both floats side by side, as they lie in the archive. Looking for
    // eight bytes rather than four makes a chance match elsewhere unlikely.
    Bytes times(8);
    std::memcpy(times.data(), &rise, 4);
    std::memcpy(times.data() + 4, &fall, 4);
    auto at = std::search(bytes.begin(), bytes.end(), times.begin(), times.end());
    ASSERT_NE(at, bytes.end());
    // The setters would raise a zero themselves, so the zeros are put straight into the bytes,
    // where eight zero bytes read as two floats of 0. The load has to apply the same lower limit
    // of 0.001.
    std::fill(at, at + 8, 0);
    std::shared_ptr<TClipContent> loaded;
    ASSERT_TRUE(LoadFromBytes(bytes, "zero", [&](BinaryIArchive& ar) { ar >> loaded; }));
    auto* loadedInf = dynamic_cast<TFaderInf*>(loaded.get());
    ASSERT_NE(loadedInf, nullptr);
    EXPECT_EQ(loadedInf->GetRiseTime(), 0.001f);
    EXPECT_EQ(loadedInf->GetFallTime(), 0.001f);
}

} // namespace
} // namespace Lume
