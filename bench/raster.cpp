// The software rasterizer's fills through the strip drawer, on the fastest path ("lume/") and on
// the scalar routines ("scalar/"), beside (raster_baselines.cpp) pixman and SDL2's software
// renderer on the same quad.
#include <benchmark/benchmark.h>

#include <random>

#include "RasterBenchScene.h"
#include "raster/TriangleFillTable.h"

// Declared at global scope, outside RasterBench, to match its definition in the baselines file;
// main calls it.
void RegisterRasterBaselines();

namespace RasterBench {
namespace {

// One fill to measure. softAlpha shapes the texture that is made, while bilinear and vertexColors
// are switches handed to the drawer. color tints the whole draw; vertexColor is stored in the
// quad's vertices.
struct FillCase {
    const char* name;
    bool textured, softAlpha, bilinear, vertexColors;
    Lume::Color color;
    uint32_t vertexColor;
};

// Entries as the strip drawer selects them from the texture, the draw colour and the switches.
// Spelled out: Color::White may not be constructed yet while this table is.
const Lume::Color kWhite(255, 255, 255, 255);
// The names become part of the benchmark names, and RegisterFills looks for "entry16" by its text:
// renaming that row would silently drop the full-HD case. In the gouraud rows a255 and a128 give
// the top byte of the vertex colour, 0xFF or 0x80.
const FillCase kFillCases[] = {
    {"entry16", true, false, false, false, kWhite, 0xFFFFFFFF},
    {"entry18_a128", true, false, false, false, Lume::Color(255, 255, 255, 128), 0xFFFFFFFF},
    {"entry24_soft", true, true, false, false, kWhite, 0xFFFFFFFF},
    {"entry26", true, true, false, false, Lume::Color(255, 200, 150, 180), 0xFFFFFFFF},
    {"entry25", true, true, true, false, kWhite, 0xFFFFFFFF},
    {"entry27", true, true, true, false, Lume::Color(255, 200, 150, 180), 0xFFFFFFFF},
    {"entry31", true, true, true, true, Lume::Color(255, 200, 150, 180), 0xFFE0C0A0},
    {"gouraud4_a255", false, false, false, true, kWhite, 0xFF4080C0},
    {"gouraud4_a128", false, false, false, true, kWhite, 0x804080C0},
    {"gouraud6_a255", false, false, false, true, Lume::Color(255, 128, 64, 255), 0xFF4080C0},
    {"gouraud6_a128", false, false, false, true, Lume::Color(255, 128, 64, 255), 0x804080C0},
};

// The clip is the whole target, so quads that hang over an edge are cut there. A null texture
// selects an untextured fill.
void Draw(Target& target, const std::vector<Lume::StripVertex>& strip, Lume::MemoryImage* texture,
          const Lume::Color& color, bool bilinear, bool vertexColors)
{
    const Lume::TRect<int> clip{0, 0, target.width, target.height};
    Lume::SoftwareDrawTriangleStrip(strip.data(), int(strip.size()), texture, &color, 0, &clip,
                                    target.Pixels(), target.pitch, target.format, bilinear, vertexColors);
}

void FillQuad(benchmark::State& state, const FillCase& fill, Lume::FillPath path, int format, int width,
              int height, float degrees)
{
    // The table is shared by the whole program and the previous benchmark may have left it on the
    // other path, so each benchmark sets it again before drawing.
    Lume::InitSoftwareTriangleTable(path);
    Target target(format, width, height);
    const auto texture = MakeTexture(kTextureSize, fill.softAlpha);
    const auto strip = MakeScaledQuad(target, degrees, fill.vertexColor);
    for (auto _ : state) {
        Draw(target, strip, fill.textured ? texture.get() : nullptr, fill.color, fill.bilinear,
             fill.vertexColors);
        benchmark::ClobberMemory();
    }
    // Counts the pixels the strip covers within the target rather than the target's full area, so
    // aligned and turned quads can be compared.
    SetCoveredRate(state, CoveredPixels(strip, width, height));
}

struct Particle {
    std::vector<Lume::StripVertex> quad;
    Lume::Color tint;
};

// The quads are worked out ahead of the timed loops, which then measure drawing alone. Sizes run
// from 8 to 32 (a draw of 30 gives 8 + 30 % 25 = 13), colour channels from 128 to 255 and alpha
// from 64 to 255. Positions reach the target's edges, so some quads are clipped.
std::vector<Particle> MakeParticles(int count, int width, int height, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<Particle> particles;
    for (int i = 0; i < count; ++i) {
        const float size = float(8 + random() % 25);
        particles.push_back({MakeQuad(float(random() % uint32_t(width)), float(random() % uint32_t(height)),
                                      size, size, float(random() % 360)),
                             Lume::Color(int32_t(128 + random() % 128), int32_t(128 + random() % 128),
                                         int32_t(128 + random() % 128), int32_t(64 + random() % 192))});
    }
    return particles;
}

constexpr int kParticleCount = 2000;
constexpr int kDustCount = 150;

void Particles(benchmark::State& state, Lume::FillPath path, int format)
{
    Lume::InitSoftwareTriangleTable(path);
    Target target(format, 800, 600);
    const auto texture = MakeTexture(32, true);
    const auto particles = MakeParticles(kParticleCount, target.width, target.height, 5113);
    // Nothing clears the target between iterations; each pass blends over the picture the last one
    // left.
    for (auto _ : state) {
        for (const Particle& p : particles)
            Draw(target, p.quad, texture.get(), p.tint, false, false);
        benchmark::ClobberMemory();
    }
    // This flag multiplies the value by the iterations and divides by the time, so the count given
    // is that of a single iteration.
    state.counters["quads/s"] =
        benchmark::Counter(kParticleCount, benchmark::Counter::kIsIterationInvariantRate);
}

// A burst of dust: a small soft sprite drawn eight to ten times its size, unturned and tinted,
// the puffs heaped over one another around one spot.
void Dust(benchmark::State& state, Lume::FillPath path, int format)
{
    Lume::InitSoftwareTriangleTable(path);
    Target target(format, 800, 600);
    const auto texture = MakeTexture(16, true);
    std::mt19937 random(977);
    std::vector<Particle> puffs;
    for (int i = 0; i < kDustCount; ++i) {
        // From 128 to just under 161 pixels: draws of 20 and 50 give 148.5. Against the 16-pixel
        // texture that is about eight to ten times.
        const float size = float(128 + random() % 33) + float(random() % 100) / 100.0f;
        // The fractions 0.37 and 0.61 keep the positions off whole pixels. At these positions and
        // sizes every puff stays inside the 800 x 600 target, so clipping plays no part.
        puffs.push_back({MakeQuad(400.0f + float(random() % 100) + 0.37f, 300.0f + float(random() % 100) + 0.61f,
                                  size, size, 0.0f),
                         Lume::Color(int32_t(150 + random() % 30), int32_t(130 + random() % 30),
                                     int32_t(100 + random() % 30), int32_t(8 + random() % 130))});
    }
    for (auto _ : state) {
        for (const Particle& p : puffs)
            Draw(target, p.quad, texture.get(), p.tint, false, false);
        benchmark::ClobberMemory();
    }
    state.counters["quads/s"] = benchmark::Counter(kDustCount, benchmark::Counter::kIsIterationInvariantRate);
}

// A frame: a background through a matrix, ten turned alpha sprites and 500 particles.
void Frame(benchmark::State& state, Lume::FillPath path, int format)
{
    Lume::InitSoftwareTriangleTable(path);
    Target target(format, 800, 600);
    const auto background = MakeTexture(kTextureSize, false);
    const auto sprite = MakeTexture(128, true);
    const auto particle = MakeTexture(32, true);
    const auto backgroundQuad = MakeQuad(400, 300, 800, 600, 0);
    std::vector<std::vector<Lume::StripVertex>> sprites;
    // Three staggered rows, each sprite turned 17 degrees further than the last: sprite 4 is
    // placed at 360, 300 and turned by 68 degrees.
    for (int i = 0; i < 10; ++i)
        sprites.push_back(MakeQuad(80.0f + i * 70, 150.0f + (i % 3) * 150, 128, 128, i * 17.0f));
    const auto particles = MakeParticles(500, target.width, target.height, 2184);
    for (auto _ : state) {
        // The background comes first and covers the whole target, so each iteration starts from
        // the same picture and the blending of earlier ones does not build up.
        Draw(target, backgroundQuad, background.get(), Lume::Color::White, false, false);
        for (const auto& quad : sprites)
            Draw(target, quad, sprite.get(), Lume::Color::White, true, false);
        for (const Particle& p : particles)
            Draw(target, p.quad, particle.get(), p.tint, false, false);
        benchmark::ClobberMemory();
    }
}

// Registers every combination under a name made of path, case, turn, format and, for full HD, the
// size. For each path and format that makes 11 fills at two angles, one full-HD fill and three
// scenes: 26 benchmarks. The names must stay distinct to be picked out by a filter.
void RegisterFills()
{
    struct Size {
        int width, height;
    };
    struct Path {
        const char* prefix;
        Lume::FillPath path;
    };
    for (const Path path : {Path{"lume/", Lume::FillPath::kFastest}, Path{"scalar/", Lume::FillPath::kScalar}}) {
        const std::string prefix = path.prefix;
        for (const int format : kFormats) {
            const std::string suffix = "/" + FormatName(format);
            for (const float degrees : {0.0f, 30.0f}) {
                const std::string turn = degrees == 0 ? "/aligned" : "/rot30";
                for (const Size size : {Size{800, 600}, Size{1920, 1080}}) {
                    // The full-HD case is only the plain opaque fill.
                    const bool fullHd = size.width == 1920;
                    if (fullHd && degrees != 0)
                        continue;
                    const std::string where = fullHd ? "/1920x1080" : "";
                    for (const FillCase& fill : kFillCases) {
                        if (fullHd && std::string(fill.name) != "entry16")
                            continue;
                        // The name is a temporary that lasts only to the end of this statement;
                        // the library keeps its own copy.
                        benchmark::RegisterBenchmark((prefix + fill.name + turn + suffix + where).c_str(), FillQuad,
                                                     fill, path.path, format, size.width, size.height, degrees);
                    }
                }
            }
            benchmark::RegisterBenchmark((prefix + "particles2000" + suffix).c_str(), Particles, path.path, format);
            benchmark::RegisterBenchmark((prefix + "dust150" + suffix).c_str(), Dust, path.path, format)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark((prefix + "frame" + suffix).c_str(), Frame, path.path, format)
                ->Unit(benchmark::kMillisecond);
        }
    }
}

} // namespace
} // namespace RasterBench

// Written out instead of using BENCHMARK_MAIN because these benchmarks are registered at run time,
// which has to be done before RunSpecifiedBenchmarks looks for them.
int main(int argc, char** argv)
{
    Lume::InitSoftwareTriangleTable();
    RasterBench::RegisterFills();
    RegisterRasterBaselines();
    benchmark::Initialize(&argc, argv);
    // Initialize takes out the flags it knows; anything left over ends the program with 1 before a
    // benchmark runs, so a mistyped flag does not start a long run.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
