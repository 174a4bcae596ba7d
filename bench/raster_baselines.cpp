// What the rasterizer's fills are held against: pixman's transformed OVER composite and SDL2's
// software renderer, drawing the same texture and quad into the same four formats; for the opaque
// fills pixman's SRC composite of the opaque texture and its solid fill of as many pixels.
#include <SDL.h>
#include <pixman.h>

#include <cmath>

#include "RasterBenchScene.h"

namespace RasterBench {
namespace {

// The three opaque formats have their own cases, and any other value falls through to 32-bit ARGB.
// The choice has to agree with the layout Target allocates, because pixman reads and writes the
// target's memory directly under this code.
pixman_format_code_t PixmanFormat(int format)
{
    switch (format) {
    case Lume::kPixelFormat888:
        return PIXMAN_x8r8g8b8;
    case Lume::kPixelFormat565:
        return PIXMAN_r5g6b5;
    case Lume::kPixelFormat555:
        return PIXMAN_x1r5g5b5;
    default:
        return PIXMAN_a8r8g8b8;
    }
}

// Must name the same layouts as PixmanFormat so both libraries draw into identical pixels. SDL's
// RGB888 is a 32-bit pixel with an unused top byte, the counterpart of x8r8g8b8, not a packed
// 24-bit one.
uint32_t SdlFormat(int format)
{
    switch (format) {
    case Lume::kPixelFormat888:
        return SDL_PIXELFORMAT_RGB888;
    case Lume::kPixelFormat565:
        return SDL_PIXELFORMAT_RGB565;
    case Lume::kPixelFormat555:
        return SDL_PIXELFORMAT_RGB555;
    default:
        return SDL_PIXELFORMAT_ARGB8888;
    }
}

// OVER (or SRC, of the opaque texture) through the inverse of the quad's placement, over the
// quad's bounding box.
void Pixman(benchmark::State& state, int format, float degrees, bool bilinear, pixman_op_t op)
{
    // pixman does not copy or own the bits it is given, so the target and the texture must outlive
    // the two images that wrap them.
    Target target(format, 800, 600);
    const auto texture = MakeTexture(kTextureSize, op != PIXMAN_OP_SRC);
    pixman_image_t* source = pixman_image_create_bits(PIXMAN_a8r8g8b8, kTextureSize, kTextureSize,
                                                      texture->GetBits(), kTextureSize * 4);
    pixman_image_t* destination =
        pixman_image_create_bits(PixmanFormat(format), target.width, target.height,
                                 static_cast<uint32_t*>(target.Pixels()), target.pitch);
    const float turn = degrees * 3.14159265f / 180.0f;
    const double cx = target.width / 2.0, cy = target.height / 2.0;
    // pixman maps destination points to source points, so this builds the inverse placement. Each
    // later call is applied after the ones before it: move the target's centre to the origin, turn
    // back, shrink by kScale, then move to the texture's centre. The point (400, 300) becomes (0,
    // 0), stays there through the turn and scale, and ends at half of kTextureSize on both axes,
    // whatever the angle. Another order would turn or scale about the wrong point.
    pixman_f_transform_t toTexture;
    pixman_f_transform_init_translate(&toTexture, -cx, -cy);
    pixman_f_transform_rotate(&toTexture, nullptr, std::cos(-turn), std::sin(-turn));
    pixman_f_transform_scale(&toTexture, nullptr, 1 / kScale, 1 / kScale);
    pixman_f_transform_translate(&toTexture, nullptr, kTextureSize / 2.0, kTextureSize / 2.0);
    pixman_transform_t transform;
    // Compositing takes a 16.16 fixed-point matrix, so the one composed in doubles is converted
    // once, outside the timed loop.
    pixman_transform_from_pixman_f_transform(&transform, &toTexture);
    pixman_image_set_transform(source, &transform);
    pixman_image_set_filter(source, bilinear ? PIXMAN_FILTER_BILINEAR : PIXMAN_FILTER_NEAREST, nullptr, 0);

    const auto quad = MakeScaledQuad(target, degrees);
    // The limits start far outside the target so that the first corner replaces all four.
    float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
    for (const auto& v : quad) {
        left = std::min(left, v.x), right = std::max(right, v.x), top = std::min(top, v.y),
        bottom = std::max(bottom, v.y);
    }
    // Truncation rounds the left and top down and ceil rounds the right and bottom up, so partly
    // covered edge pixels stay in the box. A quad from 100.7 to 699.2 gives x = 100 and w = 600.
    // Clamping keeps the box inside the target.
    const int x = std::max(0, int(left)), y = std::max(0, int(top));
    const int w = std::min(target.width, int(std::ceil(right))) - x,
              h = std::min(target.height, int(std::ceil(bottom))) - y;
    for (auto _ : state) {
        // The source origin repeats x and y because the transform expects target coordinates;
        // passing 0, 0 would shift the texture by the box's offset. The target is not reset
        // between passes, so OVER blends onto the previous result.
        pixman_image_composite32(op, source, nullptr, destination, x, y, 0, 0, x, y, w, h);
        benchmark::ClobberMemory();
    }
    // The rate counts the quad's pixels, though the composite walks the whole box. For a square
    // turned 30 degrees the unclamped box has 1.366 times the side, about 1.87 times the area.
    SetCoveredRate(state, CoveredPixels(quad, target.width, target.height));
    pixman_image_unref(destination);
    pixman_image_unref(source);
}

// A solid fill of as many pixels as the quad covers: the quad itself when aligned, else a
// rectangle of the same area.
void PixmanSolid(benchmark::State& state, int format, float degrees)
{
    Target target(format, 800, 600);
    const auto quad = MakeScaledQuad(target, degrees);
    const int64_t covered = CoveredPixels(quad, target.width, target.height);
    const int width = int(kTextureSize * kScale);
    // Division drops a last partial row: 90,100 covered pixels at a width of 300 give 300 rows, or
    // 90,000 pixels. The rate below therefore uses width times height instead of covered.
    const int height = int(covered / width);
    const int x = (target.width - width) / 2, y = (target.height - height) / 2;
    const int bpp = BytesPerPixel(format) * 8;
    // pixman_fill stores this value as it is, without converting colours, so the 16-bit formats
    // need a filler that fits in 16 bits.
    const uint32_t filler = format == Lume::kPixelFormat565 || format == Lume::kPixelFormat555 ? 0x4A19u : 0xFF4080C0u;
    for (auto _ : state) {
        // The stride here is counted in 32-bit words, unlike the byte stride of
        // pixman_image_create_bits: a pitch of 1600 bytes becomes 400.
        pixman_fill(static_cast<uint32_t*>(target.Pixels()), target.pitch / 4, bpp, x, y, width, height, filler);
        benchmark::ClobberMemory();
    }
    SetCoveredRate(state, int64_t(width) * height);
}

// SDL_RenderGeometry of the quad with vertex colours, blended, on a surface of the format.
void Sdl(benchmark::State& state, int format, float degrees, bool bilinear, bool tinted)
{
    Target target(format, 800, 600);
    const auto texture = MakeTexture(kTextureSize, true);
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(target.Pixels(), target.width, target.height,
                                           BytesPerPixel(format) * 8, target.pitch, SdlFormat(format));
    SDL_Renderer* renderer = surface != nullptr ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    SDL_Surface* image = SDL_CreateRGBSurfaceWithFormatFrom(texture->GetBits(), kTextureSize, kTextureSize,
                                                            32, kTextureSize * 4, SDL_PIXELFORMAT_ARGB8888);
    SDL_Texture* sdlTexture = renderer != nullptr ? SDL_CreateTextureFromSurface(renderer, image) : nullptr;
    // A failed surface leaves the renderer null, and a null renderer leaves the texture null, so
    // this one test catches a failure at any of those steps.
    if (sdlTexture == nullptr) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    SDL_SetTextureBlendMode(sdlTexture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(sdlTexture, bilinear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    // White multiplies the texture by one and leaves it unchanged; the tint scales red by 200/255
    // and alpha by 180/255, about 0.78 and 0.71.
    const SDL_Color color = tinted ? SDL_Color{200, 150, 180, 180} : SDL_Color{255, 255, 255, 255};
    const auto quad = MakeScaledQuad(target, degrees);
    SDL_Vertex vertices[4];
    for (int i = 0; i < 4; ++i)
        vertices[i] = {{quad[i].x, quad[i].y}, color, {quad[i].u, quad[i].v}};
    // The triangles share the edge between corners 1 and 2, so the quad's corners must come in
    // strip order, with 0 and 3 opposite each other.
    const int indices[6] = {0, 1, 2, 1, 3, 2};
    for (auto _ : state) {
        SDL_RenderGeometry(renderer, sdlTexture, vertices, 4, indices, 6);
        // SDL may only queue the geometry, so the flush makes the drawing happen inside the timed
        // pass.
        SDL_RenderFlush(renderer);
        benchmark::ClobberMemory();
    }
    SetCoveredRate(state, CoveredPixels(quad, target.width, target.height));
    // The texture goes before its renderer, which would otherwise destroy it too, and the target
    // surface goes last because the renderer draws into it.
    SDL_DestroyTexture(sdlTexture);
    SDL_FreeSurface(image);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
}

} // namespace
} // namespace RasterBench

// Has to run before the benchmarks are started. Each format gets 18 entries: for both angles one
// solid fill, and for both filters two pixman operators and two SDL tints.
void RegisterRasterBaselines()
{
    using namespace RasterBench;
    for (const int format : kFormats) {
        const std::string suffix = "/" + FormatName(format);
        for (const float degrees : {0.0f, 30.0f}) {
            const std::string turn = degrees == 0 ? "/aligned" : "/rot30";
            // The peer of a flat opaque Gouraud fill.
            benchmark::RegisterBenchmark(("pixman/solid" + turn + suffix).c_str(), PixmanSolid, format, degrees);
            for (const bool bilinear : {false, true}) {
                const std::string filter = bilinear ? "/bilinear" : "/nearest";
                benchmark::RegisterBenchmark(("pixman" + filter + turn + suffix).c_str(), Pixman, format,
                                             degrees, bilinear, PIXMAN_OP_OVER);
                // The peer of entries 16 and 17, which write every pixel opaque.
                benchmark::RegisterBenchmark(("pixman/src_" + filter.substr(1) + turn + suffix).c_str(), Pixman,
                                             format, degrees, bilinear, PIXMAN_OP_SRC);
                for (const bool tinted : {false, true}) {
                    benchmark::RegisterBenchmark(
                        ("sdl2" + filter + (tinted ? "_tint" : "_white") + turn + suffix).c_str(), Sdl,
                        format, degrees, bilinear, tinted);
                }
            }
        }
    }
}
