/*
 * Checks a Direct3D capability tester by running it against a fake blending device, an in-memory
 * settings store and a temporary folder of card list files. The first tests exercise the parts
 * alone: the pixel image with its colour comparisons, the scaling choice and the
 * error-to-exception helper. The fixture tests then set switches on the fake device, call TestD3D
 * and read back the failure reason, the warning and the number of draws. The device and the
 * settings outlive each tester within a test, so a second tester sees what the first one cached.
 * The last test runs the same chain on SDL's software renderer.
 */
#include "graphics/D3DTester.h"

#include "graphics/BlendingDevice.h"
#include "platform/SdlRenderDevice.h"
#include "platform/SettingsStore.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <vector>

namespace Lume {
namespace {

// Holds the state that the testers in one test share. GoogleTest builds a new fixture for each
// test, so cached results and device switches don't leak from one test to the next.
class D3DTesterRun : public ::testing::Test {
protected:
    D3DTesterRun()
    {
        static int sCount = 0;
        // The process id keeps test programs running at the same time apart, and the counter
        // separates fixtures within one process. The destructor can therefore delete the whole
        // folder.
        folder = std::filesystem::temp_directory_path() /
                 ("lume-d3dtest-" + std::to_string(::getpid()) + "-" + std::to_string(++sCount));
        std::filesystem::create_directories(folder);
        // The context keeps pointers to the fixture's own members, so a switch changed on the
        // device between two runs takes effect in the next one.
        context.device = &device;
        context.settings = &settings;
        context.desktopWidth = context.appWidth = 800;
        context.desktopHeight = context.appHeight = 600;
        context.cardListFolder = folder.string();
    }
    ~D3DTesterRun() override { std::filesystem::remove_all(folder); }

    void WriteFile(const std::string& name, const std::string& text)
    {
        std::ofstream(folder / name) << text;
    }

    // A driver file last written in the given year.
    void DriverOfYear(int year)
    {
        WriteFile("driver.so", "x");
        // The middle of the year is used so that a time zone shift of some hours can't move the
        // date into a neighbouring year.
        const std::chrono::sys_seconds day = std::chrono::sys_days(std::chrono::year(year) / 6 / 15);
        std::filesystem::last_write_time(folder / "driver.so", std::chrono::file_clock::from_sys(day));
        device.identity.driverPath = (folder / "driver.so").string();
    }

    // The cached result depends on these thresholds, so two calls with the defaults can share a
    // cache entry while a call with other values forces a new test.
    void Run(D3DTester& tester, uint32_t minimum = 6, uint32_t recommended = 14)
    {
        tester.SetVidMemoryThresholds(minimum, recommended);
        tester.TestD3D(context);
    }

    std::filesystem::path folder;
    Testing::BlendingDevice device;
    Platform::MemorySettingsStore settings;
    D3DTestContext context;
};

TEST(D3DTestImage, SizesCopiesAndCompares)
{
    D3DTestImage image(3, 2);
    image.FillRect(0, 0, 3, 2, 0xFF112233);
    D3DTestImage copy;
    copy = image;
    EXPECT_TRUE(copy == image);
    copy.At(2, 1) = 0;
    EXPECT_FALSE(copy == image);
    // A zero width leaves no pixels even though the height is 5, and Bits() then returns null.
    image.Resize(0, 5);
    EXPECT_EQ(image.Bits(), nullptr);
    EXPECT_EQ(image.Width(), 0);
}

// CheckUniform returns how many pixels in the given corner are too far from the expected colour.
// Separately, it reports through allEqual whether those pixels equal one another, so an image that
// is wrong throughout still counts as equal.
TEST(D3DTestImage, CheckUniformUsesSquaredDistanceAndExactEquality)
{
    struct Case {
        uint32_t pixel;
        int distant;
    };
    const Case cases[] = {
        {0xFF7F007F, 0},
        {0xFF8F108F, 0}, // Δ(16, 16, 16) = 768
        {0xFF8F1090, 100}, // Δ(16, 16, 17) = 801
        {0x007F007F, 0}, // alpha is ignored
    };
    for (const Case& c : cases) {
        D3DTestImage image(10, 10);
        image.FillRect(0, 0, 10, 10, c.pixel);
        bool allEqual = false;
        EXPECT_EQ(image.CheckUniform(0x7F007F, 10, 10, allEqual), c.distant) << std::hex << c.pixel;
        EXPECT_TRUE(allEqual);
    }
    D3DTestImage image(12, 12);
    image.FillRect(0, 0, 12, 12, 0xFF7F007F);
    image.At(10, 10) = 0; // outside the judged corner
    bool allEqual = false;
    EXPECT_EQ(image.CheckUniform(0x7F007F, 10, 10, allEqual), 0);
    EXPECT_TRUE(allEqual);
    // Blue is off by one, a squared distance of 1. That is far too small to count as distant, but
    // it is enough to clear allEqual.
    image.At(9, 9) = 0xFF7F007E;
    EXPECT_EQ(image.CheckUniform(0x7F007F, 10, 10, allEqual), 0);
    EXPECT_FALSE(allEqual);
}

// Even columns are black and odd ones white. Of the three changed pixels only the one at (3, 5)
// counts: column 62 lies outside the corner, and 0x10 in each channel is a distance of 768.
TEST(D3DTestImage, CountStripeErrorsOverTheGivenCorner)
{
    D3DTestImage image(64, 64);
    image.FillStripes();
    EXPECT_EQ(image.At(0, 0), 0xFF000000u);
    EXPECT_EQ(image.At(1, 0), 0xFFFFFFFFu);
    EXPECT_EQ(image.CountStripeErrors(62, 62), 0);
    image.At(62, 3) = 0xFFFFFFFF; // outside 62 x 62
    image.At(3, 5) = 0xFF000000;  // white column turned black
    image.At(4, 5) = 0xFF101010;  // within the distance
    EXPECT_EQ(image.CountStripeErrors(62, 62), 1);
}

TEST(D3DTester, WantD3DScalingFromTheDescription)
{
    const std::pair<const char*, bool> cases[] = {
        {"NVIDIA GeForce4 MX 440", false}, {"RADEON 9800", true},     {"NVIDIA GeForce 6200", false},
        {"NVIDIA MXR", true},              {"Some Corporation", true}, {"Plain Card", false},
        {"NVIDIA RIVA TNT2", false},
    };
    for (const auto& [description, scaling] : cases)
        EXPECT_EQ(WantD3DScaling(description), scaling) << description;
}

TEST(D3DTester, DXErrorThrowsOnlyOnFailure)
{
    EXPECT_NO_THROW(DXError(DD_OK, "Clear"));
    try {
        DXError(0x80004001, "DrawPrimitive");
        // Reached only if DXError returned normally; without it, a missing exception would let the
        // test pass.
        FAIL();
    } catch (const D3DTester::TestException& exception) {
        EXPECT_EQ(exception.message, "DXError - DrawPrimitive: DDERR_UNSUPPORTED");
    }
}

TEST_F(D3DTesterRun, ACapableDevicePassesAndIsCached)
{
    D3DTester tester;
    Run(tester);
    EXPECT_EQ(tester.failureReason, "");
    EXPECT_EQ(tester.warning, "");
    EXPECT_TRUE(tester.resultIsNew);
    EXPECT_TRUE(tester.wantD3DScaling);
    EXPECT_TRUE(tester.desktopMatchesApp);
    // Nine draws are the complete chain on this device. Other tests compare with 9 to show that
    // the chain ran to its end, and with 0 to show that it was skipped.
    EXPECT_EQ(device.draws, 9);
    int32_t version = 0;
    std::vector<uint8_t> guid;
    EXPECT_TRUE(settings.ReadInteger("Test3D\\Version", version));
    EXPECT_EQ(version, 2);
    EXPECT_TRUE(settings.ReadData("Test3D\\DisplayGUID", guid));
    EXPECT_EQ(guid.size(), 16u);
}

TEST_F(D3DTesterRun, CaptureDepths)
{
    const std::pair<int, const char*> cases[] = {
        {32, ""}, {16, ""}, {24, "Can't test 24-bit mode."}, {8, "Invalid Color Depth"}};
    for (const auto& [bits, reason] : cases) {
        D3DTester tester;
        // With the cache on, the pass at 32 bits could answer for the later depths, since device
        // and thresholds stay the same.
        tester.useRegistryCache = false;
        tester.SetCaptureDepth(bits);
        Run(tester);
        EXPECT_EQ(tester.failureReason, reason) << bits;
    }
}

TEST_F(D3DTesterRun, ADeviceThatOnlyAddsFailsTheFirstTest)
{
    device.addOnly = true;
    D3DTester tester;
    Run(tester);
    EXPECT_EQ(tester.failureReason, "Alpha blend Not Supported");
    EXPECT_EQ(device.scenes, 2); // the device's own binding, then one scene
    EXPECT_EQ(device.draws, 2);
}

TEST_F(D3DTesterRun, UnequalPixelsWarnAndTheChainGoesOn)
{
    // Uneven pixels give a warning, not a failure, so the failure reason stays empty and the
    // remaining draws still take place.
    device.nudgePixel = true;
    D3DTester tester;
    Run(tester);
    EXPECT_EQ(tester.failureReason, "");
    EXPECT_EQ(tester.warning, "AlphaModulated blend test not uniform.");
    EXPECT_EQ(device.draws, 9);
}

// The refused draw ends the run, but TestD3D doesn't let the exception out: its message becomes
// the failure reason.
TEST_F(D3DTesterRun, RefusedBlendIsADeviceError)
{
    device.refuseOneOne = true;
    D3DTester tester;
    Run(tester);
    EXPECT_EQ(tester.failureReason, "DXError - DrawPrimitive: DDERR_UNSUPPORTED");
}

// Losing A8R8G8B8 alone is a warning; the run fails only when A4R4G4B4 is missing too. In that
// case the warning stays set next to the failure reason.
TEST_F(D3DTesterRun, TextureFormats)
{
    struct Case {
        int formats;
        const char* reason;
        const char* warning;
    };
    const Case cases[] = {
        {1, "", ""},
        {2, "", "A8R8G8B8 texture format not supported."},
        {4, "A4R4G4B4 and A8R8G8B8 texture formats not supported.", "A8R8G8B8 texture format not supported."},
    };
    for (const Case& c : cases) {
        device.formats = c.formats;
        D3DTester tester;
        tester.useRegistryCache = false;
        Run(tester);
        EXPECT_EQ(tester.failureReason, c.reason) << c.formats;
        EXPECT_EQ(tester.warning, c.warning) << c.formats;
    }
}

TEST_F(D3DTesterRun, VideoMemory)
{
    struct Case {
        bool answers;
        uint32_t minimum;
        const char* reason;
    };
    // The device reports 4 MB, and a 1024 x 768 desktop at 4 bytes a pixel takes another 3 MB. The
    // results fit that sum of 7: a minimum of 7 passes and 8 fails. A device that gives no answer
    // isn't failed, even with a minimum of 8.
    const Case cases[] = {{true, 8, "Not enough video memory."}, {true, 7, ""}, {false, 8, ""}};
    context.desktopWidth = 1024;
    context.desktopHeight = 768;
    for (const Case& c : cases) {
        device.hasVideoMemory = c.answers;
        device.videoMemory = 4u << 20;
        D3DTester tester;
        tester.useRegistryCache = false;
        Run(tester, c.minimum, 14);
        EXPECT_EQ(tester.failureReason, c.reason) << c.minimum;
        EXPECT_FALSE(tester.desktopMatchesApp);
    }
}

TEST_F(D3DTesterRun, CacheSkipsTheTestAfterAPassOnly)
{
    // The entry differs from "NVIDIA Test" in case and has blanks around it, yet it matches. A
    // listed card gets a warning but still passes, so its result can be reused.
    WriteFile("vhwb.dat", "  nvidia test \n");
    {
        D3DTester tester;
        Run(tester);
        EXPECT_EQ(tester.warning, "Unsupported video card: NVIDIA Test");
    }
    device.draws = 0;
    {
        D3DTester tester;
        Run(tester);
        EXPECT_EQ(device.draws, 0);
        EXPECT_EQ(tester.failureReason, "");
        // The warning comes back from the cache, as nothing was drawn in this run.
        EXPECT_EQ(tester.warning, "Unsupported video card: NVIDIA Test");
        EXPECT_FALSE(tester.resultIsNew);
    }
    struct Case {
        const char* what;
        uint32_t minimum;
        uint32_t recommended;
        const char* description;
    };
    const Case retested[] = {
        {"other minimum", 7, 14, "NVIDIA Test"},
        {"other recommended", 6, 15, "NVIDIA Test"},
        {"other device", 6, 14, "NVIDIA Other"},
    };
    for (const Case& c : retested) {
        settings.WriteText("Test3D\\FailureReason", "");
        D3DTester first;
        Run(first); // cache the pass again for 6 / 14 on "NVIDIA Test"
        device.identity.description = c.description;
        // The device id has to be computed again after the description changes, or the tester
        // would still be given the id of the old card.
        Platform::ComputeDeviceId(device.identity);
        // The first tester may have drawn as well, because the previous round left a result for
        // other thresholds or another device. Clearing the count here leaves only the second
        // tester's draws.
        device.draws = 0;
        D3DTester tester;
        Run(tester, c.minimum, c.recommended);
        EXPECT_EQ(device.draws, 9) << c.what;
        EXPECT_TRUE(tester.resultIsNew) << c.what;
        device.identity.description = "NVIDIA Test";
        Platform::ComputeDeviceId(device.identity);
    }
}

TEST_F(D3DTesterRun, ACachedFailureIsTestedAgain)
{
    device.addOnly = true;
    D3DTester failing;
    Run(failing);
    EXPECT_EQ(failing.failureReason, "Alpha blend Not Supported");
    device.addOnly = false;
    device.draws = 0;
    D3DTester tester;
    Run(tester);
    EXPECT_EQ(device.draws, 9);
    EXPECT_EQ(tester.failureReason, "");
    // resultIsNew tells whether the cache belonged to another device or other thresholds, not
    // whether the outcome changed. Here it stays false although a failure turned into a pass.
    EXPECT_FALSE(tester.resultIsNew); // the cache was this device's and thresholds'
}

// List entries stand one to a line and match as part of the description, ignoring case. An
// accepted list warns about cards it doesn't contain. Without lists the driver's year decides:
// 2001 warns and 2002 doesn't, with the ATI and NVIDIA descriptions exempt.
TEST_F(D3DTesterRun, CardLists)
{
    struct Case {
        const char* what;
        const char* blocked; // nullptr: no file
        const char* accepted;
        int driverYear;
        const char* description;
        bool warned;
    };
    const Case cases[] = {
        {"blocked", "llvmpipe\nTest", nullptr, 2020, "Some Test Card", true},
        {"blocked list misses", "llvmpipe", nullptr, 2020, "Some Test Card", false},
        {"accepted list matches", nullptr, "\n test card \n", 2020, "Some Test Card", false},
        {"accepted list misses", nullptr, "radeon", 2020, "Some Test Card", true},
        {"old driver", nullptr, nullptr, 2001, "Some Test Card", true},
        {"old driver, ati ", nullptr, nullptr, 2001, "ATI Rage", false},
        {"old driver, nvidia", nullptr, nullptr, 2001, "NVIDIA TNT", false},
        {"recent driver", nullptr, nullptr, 2002, "Some Test Card", false},
    };
    for (const Case& c : cases) {
        // The folder is shared by all cases, so lists from the previous one must go first.
        // Removing a file that doesn't exist is not an error.
        std::filesystem::remove(folder / "vhwb.dat");
        std::filesystem::remove(folder / "vhw.dat");
        if (c.blocked)
            WriteFile("vhwb.dat", c.blocked);
        if (c.accepted)
            WriteFile("vhw.dat", c.accepted);
        DriverOfYear(c.driverYear);
        device.identity.description = c.description;
        D3DTester tester;
        tester.useRegistryCache = false;
        Run(tester);
        EXPECT_EQ(tester.driverYear, c.driverYear) << c.what;
        EXPECT_EQ(tester.failureReason, "") << c.what;
        EXPECT_EQ(tester.warning, c.warned ? "Unsupported video card: " + std::string(c.description) : "")
            << c.what;
    }
}

TEST_F(D3DTesterRun, DemoRecordingAndPlayback)
{
    std::vector<std::string> texts;
    std::vector<bool> flags;
    context.syncString = [&](std::string& text) { texts.push_back(text); };
    context.syncBool = [&](bool& flag) { flags.push_back(flag); };
    device.addOnly = true;
    D3DTester recorded;
    Run(recorded);
    // The order matters: the failure reason is passed first and the warning second, and playback
    // hands them back in the same order.
    EXPECT_EQ(texts, (std::vector<std::string>{"Alpha blend Not Supported", ""}));
    EXPECT_EQ(flags, std::vector<bool>{true});

    context.playingDemo = true;
    // The text is copied out before the erase, since the comma operator runs its left side first.
    context.syncString = [&](std::string& text) { text = texts.front(), texts.erase(texts.begin()); };
    context.syncBool = [&](bool& flag) { flag = flags.front(); };
    device.draws = 0;
    D3DTester played;
    Run(played);
    EXPECT_EQ(device.draws, 0);
    EXPECT_EQ(played.failureReason, "Alpha blend Not Supported");
    // The settings still hold this device's result with equal thresholds, which would give false
    // in a normal run. True therefore comes from the recorded flag.
    EXPECT_TRUE(played.resultIsNew);
}

TEST(D3DTesterSoftware, SdlSoftwareRendererIsUnsupported)
{
    Platform::SdlRenderDevice device(128, 128);
    D3DTestContext context;
    context.device = &device;
    D3DTester tester;
    // This context has no settings store, so the test runs without the cache.
    tester.useRegistryCache = false;
    tester.TestD3D(context);
    // The alpha test passed; the additive one is refused.
    EXPECT_EQ(tester.failureReason, "DXError - DrawPrimitive: DDERR_UNSUPPORTED");
    EXPECT_EQ(device.Identity().name, "software");
    EXPECT_FALSE(device.Identity().driverPath.empty());
}

} // namespace
} // namespace Lume
