// The particle engine: one fixed step of 1 and of 100 systems of 500 live
// particles (ns per particle-step), beside a structure-of-arrays loop doing the
// same arithmetic; and drawing 100 x 500 tinted 16-px particles into a
// 1024 x 768 memory image (ms per frame), additive (the stretched path) and
// normal (the transformed path); 50 fountains of about 225 additive particles each,
// as a location's busiest screen draws them (ms per frame); and the nearest-pixel
// stretch alone as particles draw it, 9,000 tinted 8-16 px sprites a frame,
// additive and normal.
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "scene/ParticleSystem.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace Pfx;

constexpr int kWidth = 1024;
constexpr int kHeight = 768;

// A system filled with 500 long-lived particles spread over the screen, no longer emitting.
std::unique_ptr<pfxParticleSystem> FullSystem(std::shared_ptr<Lume::Image> texture, bool additive)
{
    auto system = std::make_unique<pfxParticleSystem>(true);
    TPfxParticleSystemInfo& info = system->GetInfo();
    info.mfEmissionRate = 1e30f;
    info.mfSystemLife = -1.0f;
    info.mfLifeMin = info.mfLifeMax = 1e6f;
    info.mfSpread = 6.2831855f;
    info.mfSpeedMin = 0.0f;
    info.mfSpeedMax = 0.05f;
    info.mfGravityMin = info.mfGravityMax = 0.01f;
    info.mfRadialMin = info.mfRadialMax = 0.02f;
    info.mfTangentialMin = info.mfTangentialMax = 0.02f;
    info.mfSizeFrom = 1.0f;
    info.mfSizeTo = 0.5f;
    info.mfSpinTo = 1.0f;
    info.mColors[0] = {1.0f, 0.8f, 0.4f, 1.0f};
    info.mColors[1] = {0.2f, 0.4f, 1.0f, 0.5f};
    info.miAreaShape = 2;
    info.mfAreaWidth = kWidth / 2.0f - 16.0f;
    info.mfAreaHeight = kHeight / 2.0f - 16.0f;
    info.mbAdditive = additive;
    system->SetLocation(kWidth / 2.0f, kHeight / 2.0f);
    system->SetTexture(std::move(texture));
    system->Start();
    system->Step(kStepSeconds);
    system->Stop(false);
    system->SetTint(0.9f, 0.8f, 0.7f, 0.9f);
    return system;
}

std::shared_ptr<Lume::Image> SoftDot()
{
    auto dot = std::make_shared<Lume::MemoryImage>(nullptr);
    dot->Create(16, 16);
    uint32_t* bits = dot->GetBits();
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const float d = std::hypot(x - 7.5f, y - 7.5f) / 8.0f;
            const float a = d < 1.0f ? (1.0f - d) * (1.0f - d) : 0.0f;
            bits[y * 16 + x] = uint32_t(a * 255.0f) << 24 | 0x00FFFFFF;
        }
    dot->BitsChanged();
    return dot;
}

void StepSystems(benchmark::State& state)
{
    const int systems = static_cast<int>(state.range(0));
    std::vector<std::unique_ptr<pfxParticleSystem>> all;
    for (int i = 0; i < systems; ++i)
        all.push_back(FullSystem(nullptr, true));
    for (auto _ : state)
        for (auto& system : all)
            system->Step(kStepSeconds);
    benchmark::DoNotOptimize(all.front()->GetParticles()[0].x);
    state.counters["ns_per_particle_step"] = benchmark::Counter(
        double(state.iterations()) * systems * kMaxParticles, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(StepSystems)->Arg(1)->Arg(100);

// The same step on separate arrays: forces, movement, spin, size and a
// two-key colour, without records, death or emission.
struct ParticleArrays {
    explicit ParticleArrays(int n)
        : x(n), y(n), vx(n), vy(n), gravity(n), radial(n), tangential(n), spin(n), spinDelta(n), size(n),
          sizeDelta(n), age(n), key(size_t(n) * 4), slope(size_t(n) * 4), color(size_t(n) * 4)
    {
        for (int i = 0; i < n; ++i) {
            x[i] = RandomFloat(16.0f, kWidth - 16.0f);
            y[i] = RandomFloat(16.0f, kHeight - 16.0f);
            vx[i] = RandomFloat(-0.05f, 0.05f);
            vy[i] = RandomFloat(-0.05f, 0.05f);
            gravity[i] = radial[i] = tangential[i] = 0.01f;
            spinDelta[i] = sizeDelta[i] = 0.001f;
            size[i] = 1.0f;
            for (int c = 0; c < 4; ++c) {
                key[size_t(i) * 4 + c] = 1.0f;
                slope[size_t(i) * 4 + c] = -0.001f;
            }
        }
    }
    std::vector<float> x, y, vx, vy, gravity, radial, tangential, spin, spinDelta, size, sizeDelta, age, key, slope,
        color;
};

void StepArrays(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0)) * kMaxParticles;
    ParticleArrays p(n);
    const float dt = kStepSeconds;
    const float locX = kWidth / 2.0f;
    const float locY = kHeight / 2.0f;
    for (auto _ : state) {
        for (int i = 0; i < n; ++i) {
            p.age[i] += dt;
            const float dx = p.x[i] - locX;
            const float dy = p.y[i] - locY;
            const float r = FastReciprocalSqrt(dx * dx + dy * dy);
            const float nx = dx * r;
            const float ny = dy * r;
            p.vx[i] += (nx * p.radial[i] - ny * p.tangential[i]) * dt;
            p.vy[i] += (ny * p.radial[i] + nx * p.tangential[i]) * dt + p.gravity[i] * dt;
            p.x[i] += p.vx[i];
            p.y[i] += p.vy[i];
            p.spin[i] += p.spinDelta[i] * dt;
            p.size[i] += p.sizeDelta[i] * dt;
            for (int c = 0; c < 4; ++c)
                p.color[size_t(i) * 4 + c] = p.key[size_t(i) * 4 + c] + p.age[i] * p.slope[size_t(i) * 4 + c];
        }
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(p.x[0]);
    state.counters["ns_per_particle_step"] = benchmark::Counter(
        double(state.iterations()) * n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(StepArrays)->Arg(1)->Arg(100);

void RenderSystems(benchmark::State& state)
{
    const bool additive = state.range(0) != 0;
    const std::shared_ptr<Lume::Image> dot = SoftDot();
    std::vector<std::unique_ptr<pfxParticleSystem>> all;
    for (int i = 0; i < 100; ++i)
        all.push_back(FullSystem(dot, additive));
    Lume::MemoryImage target(nullptr);
    target.Create(kWidth, kHeight);
    Lume::Graphics g(&target);
    for (auto _ : state)
        for (auto& system : all)
            system->Render(&g);
    benchmark::DoNotOptimize(target.GetBits()[0]);
    state.SetLabel(additive ? "additive, stretched" : "normal, transformed");
}
BENCHMARK(RenderSystems)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// Fountains as a location's busiest screen shows them: 50 systems of about 225 additive particles,
// each emitted from a point and spread over some 180 x 160 px as they age, 6 to 19 px across,
// drawn in the systems' own order into a 1024 x 768 opaque picture (ms per frame).
void RenderFountains(benchmark::State& state)
{
    const std::shared_ptr<Lume::Image> dot = SoftDot();
    std::vector<std::unique_ptr<pfxParticleSystem>> all;
    for (int i = 0; i < 50; ++i) {
        auto system = std::make_unique<pfxParticleSystem>(true);
        TPfxParticleSystemInfo& info = system->GetInfo();
        info.mfEmissionRate = 225.0f;
        info.mfSystemLife = -1.0f;
        info.mfLifeMin = 0.8f;
        info.mfLifeMax = 1.2f;
        info.mfSpread = 6.2831855f;
        info.mfSpeedMin = 1.0f;
        info.mfSpeedMax = 3.0f;
        info.mfSizeFrom = 0.4f;
        info.mfSizeTo = 1.2f;
        info.mColors[0] = {1.0f, 0.8f, 0.4f, 1.0f};
        info.mColors[1] = {0.2f, 0.4f, 1.0f, 0.3f};
        info.mbAdditive = true;
        system->SetLocation(float(90 + (i % 7) * 140), float(80 + (i / 7) * 100));
        system->SetTexture(dot);
        system->Start();
        for (int step = 0; step < 60; ++step)
            system->Step(kStepSeconds);
        all.push_back(std::move(system));
    }
    Lume::MemoryImage target(nullptr);
    target.Create(kWidth, kHeight);
    std::fill_n(target.GetBits(), size_t(kWidth) * kHeight, 0xFF203040u);
    target.BitsChanged();
    Lume::Graphics g(&target);
    g.SetFastStretch(true);
    int particles = 0;
    for (auto& system : all)
        particles += system->GetParticleCount();
    for (auto _ : state)
        for (auto& system : all)
            system->Render(&g);
    benchmark::DoNotOptimize(target.GetBits()[0]);
    state.counters["particles"] = particles;
}
BENCHMARK(RenderFountains)->Unit(benchmark::kMillisecond);

// The nearest-pixel stretch as the particles draw it, without the particle
// engine: a frame of 9,000 sprites of the 16-px dot stretched to 8-16 px, each
// in a colour of its own with an alpha, spread over a 1024 x 768 opaque
// picture (ms per frame).
void StretchSprites(benchmark::State& state)
{
    const bool additive = state.range(0) != 0;
    const std::shared_ptr<Lume::Image> dot = SoftDot();
    Lume::MemoryImage target(nullptr);
    target.Create(kWidth, kHeight);
    std::fill_n(target.GetBits(), size_t(kWidth) * kHeight, 0xFF203040u);
    target.BitsChanged();
    Lume::Graphics g(&target);
    g.SetFastStretch(true);
    g.SetColorizeImages(true);
    g.SetDrawMode(additive ? 1 : 0);
    struct Sprite {
        int x, y, size;
        Lume::Color color;
    };
    constexpr int kSprites = 9000;
    std::vector<Sprite> sprites;
    uint32_t seed = 2026;
    const auto next = [&](uint32_t range) {
        seed = seed * 214013u + 2531011u;
        return int((seed >> 16) % range);
    };
    for (int i = 0; i < kSprites; ++i) {
        const int size = 8 + next(9);
        sprites.push_back({next(kWidth - size), next(kHeight - size), size,
                           Lume::Color(128 + next(128), 64 + next(192), next(256), 32 + next(224))});
    }
    for (auto _ : state) {
        for (const Sprite& sprite : sprites) {
            g.SetColor(sprite.color);
            g.DrawImageStretch(dot.get(), sprite.x, sprite.y, sprite.size, sprite.size);
        }
    }
    benchmark::DoNotOptimize(target.GetBits()[0]);
    state.SetLabel(additive ? "additive" : "normal");
}
BENCHMARK(StretchSprites)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
