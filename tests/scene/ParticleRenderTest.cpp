/*
 * Renders particle systems into images that log their draw calls and compares the logged text,
 * matrices and sprites with values worked out by hand. The fixture owns one system, one recording
 * target and one graphics object, and its Particles helper emits particles, stops emission and
 * resets them to a plain state. A test then changes a few fields, calls Render and reads the log,
 * so the log has to be cleared between renders within one test. The last test leaves the drawing
 * aside and checks which triangle fill functions constructing a system installs in a global table.
 */
#include "scene/ParticleRenderable.h"
#include "scene/ParticleSystem.h"

#include "graphics/FakeImageHost.h"
#include "graphics/Graphics.h"
#include "raster/TriangleFillTable.h"
#include "support/RecordingImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace Pfx {
namespace {

using Lume::TestSupport::RecordingImage;

// Records the matrix of each transformed draw beside the call line.
class MatrixRecordingImage : public RecordingImage {
public:
    MatrixRecordingImage() : RecordingImage(200, 200) {}
    // The logged text alone is not enough to check rotation and scale, so the matrix is copied
    // first and the call is then passed on to the base class. One BltMatrix call thus adds one
    // entry here as well as its line in the log.
    void BltMatrix(Lume::Image* image, float x, float y, const Lume::LumeMatrix3& matrix,
                   const Lume::TRect<float>& clipRect, const Lume::Color& color, int drawMode,
                   const Lume::TRect<float>& srcRect, bool blend) override
    {
        mMatrices.push_back(matrix);
        RecordingImage::BltMatrix(image, x, y, matrix, clipRect, color, drawMode, srcRect, blend);
    }
    // Grows with each transformed draw and is not emptied by clearing mCalls, so a test that
    // renders repeatedly clears both.
    std::vector<Lume::LumeMatrix3> mMatrices;
};

class ParticleRenderTest : public ::testing::Test {
protected:
    // Members are built in the order they are declared: the host and its scope come before the
    // system and the texture, and the target comes before the graphics object that points to it.
    // Reordering the fields would break this.
    ParticleRenderTest() : mScope(&mHost), mSystem(true), mGraphics(&mTarget)
    {
        auto texture = std::make_shared<Lume::MemoryImage>(nullptr);
        // A 16 x 16 texture makes the sums easy: a particle of size 1 covers 16 pixels and its
        // corner lies 8 pixels up and left of its centre.
        texture->Create(16, 16);
        mSystem.SetTexture(texture);
        // The location is the origin of a particle's own transform. A particle at 5, 5 therefore
        // maps from the point 0, 0, and one at 7, 5 from 2, 0.
        mSystem.GetInfo().mLocation = {5.0f, 5.0f};
    }

    // n particles at rest with the given records' fields; the system emits no more.
    ParticleRecord* Particles(int n)
    {
        TPfxParticleSystemInfo& info = mSystem.GetInfo();
        // The rate grows with n so that a single step emits exactly n particles; the count check
        // below fails if the step length no longer matches it.
        info.mfEmissionRate = 30.0f * static_cast<float>(n);
        info.mfSystemLife = -1.0f;
        info.mfLifeMin = info.mfLifeMax = 10.0f;
        // Stop(true) comes first because several tests call this helper in a loop. With a life of
        // 10 seconds, particles left from the previous call would otherwise add to the count.
        mSystem.Stop(true);
        mSystem.StartAt(0, 0);
        mSystem.Step(kStepSeconds);
        // Stop(false) ends emission but keeps the particles that are alive, as the count check on
        // the next line requires.
        mSystem.Stop(false);
        EXPECT_EQ(mSystem.GetParticleCount(), n);
        ParticleRecord* p = mSystem.GetParticles();
        // Overwrites whatever the emitter chose for these fields, so the outcome does not depend
        // on random or default values. The returned pointer refers to the system's own records,
        // and a test edits them in place before rendering.
        for (int i = 0; i < n; ++i) {
            p[i].transform = Lume::LumeTransform2D(true);
            p[i].x = 5.0f;
            p[i].y = 5.0f;
            p[i].size = 1.0f;
            p[i].spin = 0.0f;
            p[i].age = 0.0f;
            p[i].color = {1, 1, 1, 1};
        }
        return p;
    }

    Lume::Test::FakeImageHost mHost;
    Lume::Test::ScopedImageHost mScope;
    pfxParticleSystem mSystem;
    MatrixRecordingImage mTarget;
    Lume::Graphics mGraphics;
};

TEST_F(ParticleRenderTest, ColourIsTheParticleColourTimesTheEffectiveColourTruncated)
{
    ParticleRecord* p = Particles(1);
    p[0].color = {1.0f, 0.5f, 0.25f, 1.0f}; // bytes 255, 127, 63, 255
    mSystem.SetTint(0.5f, 1.0f, 1.0f, 0.5f);
    // The two tints multiply channel by channel: red 0.5 x 1, green 1 x 0.5, blue 1 x 1 and alpha
    // 0.5 x 1 give 0.5, 0.5, 1, 0.5. Rounding in place of truncation would show as 128 or 64 in
    // the log.
    mSystem.SetParentTint(1.0f, 0.5f, 1.0f, 1.0f);
    mSystem.GetInfo().mbAdditive = true;
    mSystem.Render(&mGraphics);
    ASSERT_EQ(mTarget.mCalls.size(), 1u);
    // red 255 x 0.5 = 127.5, green 127 x 0.5 = 63.5, blue 63, alpha 255 x 0.5 = 127.5
    EXPECT_NE(mTarget.mCalls[0].find(" 127,63,63,127 "), std::string::npos) << mTarget.mCalls[0];
}

TEST_F(ParticleRenderTest, DrawPathDependsOnAccelerationAdditiveAndRotation)
{
    struct Case {
        const char* name;
        bool is3D;
        bool additive;
        float r0;
        bool stretched;
    };
    // Stretching needs all three conditions at once: no 3-D, additive drawing and a zero turn.
    // Each of the other rows breaks exactly one of them and must fall back to the matrix draw.
    const Case cases[] = {
        {"2-D additive unrotated", false, true, 0.0f, true},
        {"2-D normal", false, false, 0.0f, false},
        {"2-D additive rotated emitter", false, true, 0.5f, false},
        {"3-D additive unrotated", true, true, 0.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mTarget.mCalls.clear();
        mTarget.mMatrices.clear();
        mHost.mIs3D = c.is3D;
        mSystem.GetInfo().mbAdditive = c.additive;
        // The system scale is set for every case, although the stretched one must ignore it: its
        // width stays 16 x 2 = 32 and does not become 96.
        mSystem.SetScale(3.0f);
        mSystem.SetOffset(1.0f, 2.0f);
        ParticleRecord* p = Particles(1);
        p[0].transform = Lume::MakeRotationTransform(-c.r0); // atan2(m10, m00) reads back r0
        p[0].transform.SetTranslation(40.0f, 50.0f);
        p[0].x = 5.7f + 2.0f; // 2 px right of the location
        p[0].y = 5.2f;
        p[0].size = 2.0f;
        p[0].spin = 0.25f;
        p[0].age = 2.0f;
        mSystem.Render(&mGraphics);
        ASSERT_EQ(mTarget.mCalls.size(), 1u);
        // Reading the angle back from the stored matrix includes the float rounding of the sine,
        // cosine and arc tangent, so the expectation starts from the same value as the transform
        // holds.
        const float r0 = p[0].transform.GetRotation();
        const Lume::LumeVector2 mapped = p[0].transform.TransformPoint({p[0].x - 5.0f, p[0].y - 5.0f});
        // The offset is added after the transform and is not rotated with it. Unrotated, the point
        // 2.7, 0.2 maps to 42.7, 50.2 and ends at 43.7, 52.2, so the stretched rectangle starts at
        // 27, 36.
        const float px = mapped.x + 1.0f;
        const float py = mapped.y + 2.0f;
        if (c.stretched) {
            // (px - 16 x 2 / 2, py - 16, 32, 32) truncated; no spin and no system scale.
            const std::string rect = std::to_string(static_cast<int>(px - 16.0f)) + "," +
                                     std::to_string(static_cast<int>(py - 16.0f)) + ",32,32 ";
            // Searching backwards from position 0 can match nowhere but at the start, which makes
            // this a prefix check; the rest of the logged line is left open.
            EXPECT_EQ(mTarget.mCalls[0].rfind("StretchBlt(" + rect, 0), 0u) << mTarget.mCalls[0];
            continue;
        }
        ASSERT_EQ(mTarget.mMatrices.size(), 1u) << mTarget.mCalls[0];
        const Lume::LumeMatrix3& m = mTarget.mMatrices[0];
        // The spin is a rate in radians per second multiplied by the age, 2 x 0.25 = 0.5, and the
        // transform's own turn is added. The rotated emitter therefore ends at 1.0 radian.
        const float angle = 2.0f * 0.25f + r0;
        // System scale and particle size multiply to 6, so the diagonal is 6 x cos 0.5, about
        // 5.27, without a turn and 6 x cos 1, about 3.24, with one.
        const float scale = 3.0f * 2.0f;
        EXPECT_NEAR(m.m[0][0], scale * std::cos(angle), 1e-4f);
        EXPECT_NEAR(m.m[1][1], scale * std::cos(angle), 1e-4f);
        // The absolute value leaves the direction of the turn open. The next check then demands
        // opposite signs off the diagonal, which a rotation has and a mirrored or sheared matrix
        // has not.
        EXPECT_NEAR(std::fabs(m.m[1][0]), scale * std::sin(angle), 1e-4f);
        EXPECT_NEAR(m.m[0][1], -m.m[1][0], 1e-4f);
        std::ostringstream at;
        at << "BltMatrix(" << px << ' ' << py << ' ';
        EXPECT_EQ(mTarget.mCalls[0].rfind(at.str(), 0), 0u) << mTarget.mCalls[0];
    }
}

// The turn of a particle's transform is atan2(m10, m00): zero (of either sign, or too small
// for a float) stretches an additive sprite, anything else turns it by that angle.
TEST_F(ParticleRenderTest, TheTurnIsTheArcTangentOfTheTransformAtItsEdges)
{
    struct Case {
        float m00;
        float m10;
    };
    // The signs of zero matter: with m10 = 0, an m00 of 0 gives angle 0, but an m00 of -0 gives
    // pi, so that sprite is turned. 1e-30 / 2 is still a float above zero and also turns, while
    // 1e-30 / 1e30 underflows to 0 and stretches.
    const Case cases[] = {{1.0f, 0.0f},    {1.0f, -0.0f}, {0.0f, 0.0f},   {-0.0f, 0.0f},
                          {0.0f, -0.0f},   {-1.0f, 0.0f}, {-1.0f, -0.0f}, {2.0f, 1e-30f},
                          {1e30f, 1e-30f}, {0.0f, 1.0f},  {-3.0f, -1e-3f}};
    mSystem.GetInfo().mbAdditive = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "m00 " << c.m00 << " m10 " << c.m10);
        mTarget.mCalls.clear();
        mTarget.mMatrices.clear();
        ParticleRecord* p = Particles(1);
        // Only these two entries change, so the matrix need not be a true rotation. The particle
        // sits on the location, so its mapped point stays 0, 0 whatever the entries are.
        p[0].transform.m[0][0] = c.m00;
        p[0].transform.m[1][0] = c.m10;
        p[0].spin = 0.25f;
        p[0].age = 2.0f;
        mSystem.Render(&mGraphics);
        ASSERT_EQ(mTarget.mCalls.size(), 1u);
        const float r0 = std::atan2(c.m10, c.m00);
        // The comparison holds for -0 as well, which is what atan2 returns for m10 = -0 with m00 =
        // 1 or 0.
        if (r0 == 0.0f) {
            EXPECT_EQ(mTarget.mCalls[0].rfind("StretchBlt(", 0), 0u) << mTarget.mCalls[0];
            continue;
        }
        ASSERT_EQ(mTarget.mMatrices.size(), 1u) << mTarget.mCalls[0];
        // For m00 = 0, m10 = 1 the turn is pi / 2 and the sum about 2.07, with a cosine of about
        // -0.48. Size and system scale are both 1, so the entries are the bare cosine and sine.
        const float angle = 2.0f * 0.25f + r0;
        EXPECT_NEAR(mTarget.mMatrices[0].m[0][0], std::cos(angle), 1e-4f);
        EXPECT_NEAR(std::fabs(mTarget.mMatrices[0].m[1][0]), std::fabs(std::sin(angle)), 1e-4f);
    }
}

// Unturned additive particles are stretched in runs and turned ones drawn by the transform: the
// draws still come in the particles' order, each stretch in its own particle's colour.
TEST_F(ParticleRenderTest, StretchedAndTurnedParticlesAreDrawnInTheirOrder)
{
    mSystem.GetInfo().mbAdditive = true;
    ParticleRecord* p = Particles(5);
    // Each alpha marks one particle: 0.8 x 255 = 204, 0.6 x 255 = 153 and so on, so a swapped draw
    // shows up in the log even between two stretches.
    const float alphas[] = {1.0f, 0.8f, 0.6f, 0.4f, 0.2f};
    for (int i = 0; i < 5; ++i)
        p[i].color = {1.0f, 1.0f, 1.0f, alphas[i]};
    // Turning the middle particle splits the stretched ones into two runs of two. The first run
    // has to be handed over before the matrix draw, or particles 0 and 1 would come after particle
    // 2.
    p[2].transform = Lume::MakeRotationTransform(0.5f);
    mSystem.Render(&mGraphics);
    ASSERT_EQ(mTarget.mCalls.size(), 5u);
    const char* const expected[] = {"StretchBlt(", "StretchBlt(", "BltMatrix(", "StretchBlt(", "StretchBlt("};
    const char* const colours[] = {" 255,255,255,255 ", " 255,255,255,204 ", " 255,255,255,153 ",
                                   " 255,255,255,102 ", " 255,255,255,51 "};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(mTarget.mCalls[i].rfind(expected[i], 0), 0u) << i << ": " << mTarget.mCalls[i];
        EXPECT_NE(mTarget.mCalls[i].find(colours[i]), std::string::npos) << i << ": " << mTarget.mCalls[i];
    }
}

// Records the sprites of each run as they are handed over.
class SpriteRecordingImage : public RecordingImage {
public:
    SpriteRecordingImage() : RecordingImage(200, 200) {}
    void StretchBltSprites(Lume::Image*, const Lume::StretchSprite* sprites, size_t count, float, float,
                           const Lume::TRect<float>&, int, bool) override
    {
        // The sprites are copied, so they can be read after Render returns. The base class is not
        // called, so these stretches leave no line in mCalls.
        mSprites.insert(mSprites.end(), sprites, sprites + count);
    }
    std::vector<Lume::StretchSprite> mSprites;
};

// A stretched particle's rectangle and colour are each value's SaturatingInt, taken one at a time:
// colours past 1, below 0 and NaN, tints, sizes and places that run past the int range or are NaN.
TEST_F(ParticleRenderTest, StretchedSpritesTakeEachValueSaturated)
{
    struct Case {
        pfxColor color;
        float tint[4]; // r, g, b, a
        float size;
        float x, y;
    };
    const float nan = std::nanf("");
    // The first row is ordinary: at 5, 5 with the offset 1, -2 and size 1, the rectangle is -7,
    // -10, 16, 16. The later rows push one or more values past the limits, for example a width of
    // 16 x 1e10.
    const Case cases[] = {
        {{1.0f, 0.5f, 0.25f, 1.0f}, {0.5f, 1.0f, 1.0f, 0.5f}, 1.0f, 5.0f, 5.0f},
        {{1.5f, -0.5f, 2.0f, 0.7f}, {1.0f, 0.9f, 0.3f, 1.0f}, 0.37f, -3.3f, 7.9f},
        {{nan, 0.2f, 0.3f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, 2.5f, 100.0f, -40.0f},
        {{0.1f, 0.2f, 0.3f, 300.0f}, {0.25f, 0.5f, 0.75f, 1.0f}, 1e10f, 5.0f, 5.0f},
        {{1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, -1e10f, -1e10f, 3e9f},
        {{0.004f, 1.0f, 0.996f, 0.5f}, {0.9f, 0.8f, 0.7f, 0.6f}, nan, 5.0f, nan},
        {{1e12f, -1e12f, 0.5f, 1.0f}, {1.0f, 1.0f, 1.0f, 0.0f}, 0.001f, 2.1e9f, -2.2e9f},
    };
    mSystem.GetInfo().mbAdditive = true;
    mSystem.SetOffset(1.0f, -2.0f);
    SpriteRecordingImage target;
    Lume::Graphics graphics(&target);
    for (const Case& c : cases) {
        target.mSprites.clear();
        mSystem.SetTint(c.tint[0], c.tint[1], c.tint[2], c.tint[3]);
        ParticleRecord* p = Particles(1);
        p[0].color = c.color;
        p[0].size = c.size;
        p[0].x = c.x;
        p[0].y = c.y;
        mSystem.Render(&graphics);
        ASSERT_EQ(target.mSprites.size(), 1u);
        const Lume::StretchSprite& sprite = target.mSprites[0];
        // The result is not limited to 0..255. A red of 1.5 gives 382, or 0x17E: its low byte 0x7E
        // stays in red and the 1 above it is carried into alpha. The unsigned sum wraps, so
        // negative channels borrow from the ones above in the same way.
        const auto byte = [](float value) { return static_cast<uint32_t>(SaturatingInt(value * 255.0f)); };
        const uint32_t argb = (byte(c.color.a) << 24) + (byte(c.color.r) << 16) + (byte(c.color.g) << 8) +
                              byte(c.color.b);
        float r = 0, g = 0, b = 0, a = 0;
        mSystem.GetTint(r, g, b, a);
        // Each channel is cut to an integer twice, once when packed and again after the tint. Red
        // 1.0 under a tint of 0.5 becomes 255, then 127.5, then 127.
        const Lume::Color expected(SaturatingInt(static_cast<int>((argb >> 16) & 0xFF) * r),
                                   SaturatingInt(static_cast<int>((argb >> 8) & 0xFF) * g),
                                   SaturatingInt(static_cast<int>(argb & 0xFF) * b),
                                   SaturatingInt(static_cast<int>(argb >> 24) * a));
        const Lume::LumeVector2 mapped = p[0].transform.TransformPoint({c.x - 5.0f, c.y - 5.0f});
        const float px = mapped.x + 1.0f;
        const float py = mapped.y - 2.0f;
        const std::string what = "size " + std::to_string(c.size) + " at " + std::to_string(c.x) + "," +
                                 std::to_string(c.y);
        EXPECT_EQ(sprite.x, SaturatingInt(px - 16.0f * c.size / 2)) << what;
        EXPECT_EQ(sprite.y, SaturatingInt(py - 16.0f * c.size / 2)) << what;
        EXPECT_EQ(sprite.width, SaturatingInt(16.0f * c.size)) << what;
        EXPECT_EQ(sprite.height, SaturatingInt(16.0f * c.size)) << what;
        EXPECT_EQ(sprite.color, expected) << what;
    }
}

TEST_F(ParticleRenderTest, ATrianglarMaskDrawsOnlyTheParticlesInside)
{
    mSystem.GetInfo().mbAdditive = true;
    ParticleRecord* p = Particles(3);
    p[0].x = 10.9f; // with the offset 9.9, 10.5, truncated 9, 10: inside
    p[0].y = 10.9f;
    p[1].x = 80.0f; // outside
    p[1].y = 80.0f;
    p[2].x = 20.5f; // with the offset 19.5, 20.1, truncated 19, 20: inside
    p[2].y = 20.5f;
    mSystem.SetOffset(-1.0f, -0.4f);
    // A right triangle with legs of 60 along the axes: a pixel is inside while x + y stays below
    // 60. 19 + 20 passes, whereas the second particle lands on 79, 79 and fails.
    mSystem.GetInfo().mMask = {{0, 0}, {60, 0}, {0, 60}};
    mSystem.Render(&mGraphics);
    EXPECT_EQ(mTarget.mCalls.size(), 2u);
    EXPECT_EQ(mSystem.GetInfo().mMask.size(), 3u);
    EXPECT_FALSE(mSystem.IsInsideMask(80, 80));

    // Two points are stored but not used.
    mTarget.mCalls.clear();
    // With fewer than three points there is no area to clip to, so all three particles are drawn,
    // including the one at 80, 80.
    mSystem.GetInfo().mMask = {{0, 0}, {1, 1}};
    mSystem.Render(&mGraphics);
    EXPECT_EQ(mTarget.mCalls.size(), 3u);
}

TEST_F(ParticleRenderTest, GraphicsStateIsRestored)
{
    Particles(1);
    // Both effect modes are run against both caller modes, so the caller's mode differs from the
    // effect's in two of the four passes; there a missing restore would show.
    for (const bool additive : {false, true}) {
        for (const int mode : {0, 1}) {
            mTarget.mCalls.clear();
            mSystem.GetInfo().mbAdditive = additive;
            mGraphics.SetDrawMode(mode);
            mGraphics.SetColor(Lume::Color(1, 2, 3, 4));
            mGraphics.SetColorizeImages(false);
            mSystem.Render(&mGraphics);
            ASSERT_EQ(mTarget.mCalls.size(), 1u);
            // The particle is drawn in the effect's mode with colourizing on.
            const std::string drawn = mTarget.mCalls[0];
            EXPECT_NE(drawn.find(std::string(" 255,255,255,255 ") + (additive ? "1" : "0")), std::string::npos)
                << drawn;
            EXPECT_EQ(mGraphics.GetDrawMode(), mode);
            EXPECT_EQ(mGraphics.GetColor(), Lume::Color(1, 2, 3, 4));
            EXPECT_FALSE(mGraphics.GetColorizeImages());
        }
    }
}

TEST_F(ParticleRenderTest, NothingIsDrawnWithoutATexture)
{
    // The particles have to exist before the texture is removed, otherwise an empty log would
    // prove nothing.
    Particles(2);
    mSystem.SetTexture(nullptr);
    mSystem.Render(&mGraphics);
    EXPECT_TRUE(mTarget.mCalls.empty());
}

TEST_F(ParticleRenderTest, RenderableDrawsItsSystemWhateverTheNodeTransform)
{
    Particles(1);
    // The system is a member of the fixture, so the shared pointer gets a deleter that does
    // nothing; the default one would delete an object that was not allocated with new.
    auto shared = std::shared_ptr<pfxParticleSystem>(&mSystem, [](pfxParticleSystem*) {});
    Lume::TParticleRenderable renderable(shared);
    mSystem.Render(&mGraphics);
    const std::vector<std::string> direct = mTarget.mCalls;
    mTarget.mCalls.clear();
    // Rendering does not advance the particles, so two renders in a row give equal logs. The
    // node's shift of 100, -30 must not appear in the second.
    renderable.Draw(&mGraphics, Lume::MakeTranslationTransform(100.0f, -30.0f));
    EXPECT_EQ(mTarget.mCalls, direct);

    mTarget.mCalls.clear();
    // A renderable built without a system has to accept Draw and leave the target untouched.
    Lume::TParticleRenderable empty;
    empty.Draw(&mGraphics, Lume::LumeTransform2D(true));
    EXPECT_TRUE(mTarget.mCalls.empty());
}

TEST(ParticleRasterTest, DefaultConstructorRegistersTheTintedTextureFillInEveryFormat)
{
    Lume::InitSoftwareTriangleTable();
    const int formats[] = {0x8888, 0x888, 0x565, 0x555};
    std::vector<Lume::TriangleFillFunc> installed;
    for (const int format : formats) {
        const int index = Lume::TriangleFillIndex(true, true, false, true, format, false);
        EXPECT_EQ(index % Lume::kFillBlockSize, 26);
        installed.push_back(Lume::gTriangleFillTable[index].load());
        // The slot is emptied once its function has been saved, so that whatever is found there
        // later must have been put in by a constructor.
        Lume::gTriangleFillTable[index].store(nullptr);
    }
    const PlainParticleDescription plain{};
    // Building from a plain description leaves the table alone, so the four slots are still null
    // when the next system is constructed.
    pfxParticleSystem fromPlain(plain, false);
    for (const int format : formats)
        EXPECT_EQ(Lume::gTriangleFillTable[Lume::TriangleFillIndex(true, true, false, true, format, false)].load(),
                  nullptr);
    pfxParticleSystem system(false);
    for (size_t i = 0; i < std::size(formats); ++i) {
        SCOPED_TRACE(formats[i]);
        const Lume::TriangleFillFunc now =
            Lume::gTriangleFillTable[Lume::TriangleFillIndex(true, true, false, true, formats[i], false)].load();
        EXPECT_NE(now, nullptr);
        EXPECT_NE(now, &Lume::EmptyTriangleFill);
        EXPECT_EQ(now, installed[i]);
    }
    // The table is global and outlives this test, so it is filled again for the tests that run
    // after it.
    Lume::InitSoftwareTriangleTable();
}

} // namespace
} // namespace Pfx
