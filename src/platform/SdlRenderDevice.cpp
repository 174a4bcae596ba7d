/*
 * Carries a handle-based drawing interface onto an SDL renderer, with textures and targets kept in
 * one table and handle 0 standing for no texture or the default target. Texel writes go through a
 * lock and reach the renderer at the unlock, while texture, blend and filter choices are only
 * recorded until Draw applies them. Draw ends in a rectangle copy, a line strip or indexed
 * triangles, cut first if their coordinates leave the texture. Reset events only set an atomic
 * mark; locking, unlocking, target and drawing calls turn that mark into lost flags on the table
 * before relying on it. A script can make a chosen call fail, so it is consulted before the real
 * work.
 */
#include "platform/SdlRenderDevice.h"

#include "platform/Log.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <dlfcn.h>
#include <optional>
#include <stdexcept>

namespace Lume::Platform {

namespace {

// The part of a polygon on one side of the line where a texture coordinate (u when
// alongU, v otherwise) equals at; keepBelow keeps the side below it. Positions,
// colours and coordinates are interpolated where edges cross the line.
std::vector<SDL_Vertex> ClipTexturePolygon(const std::vector<SDL_Vertex>& polygon, bool alongU, float at,
                                           bool keepBelow)
{
    // Signed distance from the line, zero or positive on the kept side. With at = 1 and keepBelow,
    // a coordinate of 1.25 gives -0.25 and is dropped.
    const auto side = [&](const SDL_Vertex& v) {
        const float c = alongU ? v.tex_coord.x : v.tex_coord.y;
        return keepBelow ? at - c : c - at;
    };
    // The subtraction happens in int, so a falling channel works too: 200 to 100 at t = 0.25 gives
    // 175. With t from 0 to 1 the result stays between a and b and fits a byte.
    const auto mix = [](uint8_t a, uint8_t b, float t) { return uint8_t(std::lround(a + (b - a) * t)); };
    std::vector<SDL_Vertex> out;
    // Walks the edges in order, the last one wrapping to the first vertex, so the output keeps the
    // polygon's winding. An empty polygon skips the loop and returns empty.
    for (size_t i = 0; i < polygon.size(); ++i) {
        const SDL_Vertex& a = polygon[i];
        const SDL_Vertex& b = polygon[(i + 1) % polygon.size()];
        const float da = side(a);
        const float db = side(b);
        // A vertex exactly on the line counts as kept from both sides, so neighbouring bands share
        // that edge and leave no gap.
        if (da >= 0)
            out.push_back(a);
        if ((da >= 0) != (db >= 0)) {
            // The two distances lie on different sides, so the divisor is not zero: da = 0.25 and
            // db = -0.75 give t = 0.25. A corner on the line whose neighbour is outside gives t =
            // 0 and repeats itself, so a piece may hold coincident points that span no area.
            const float t = da / (da - db);
            SDL_Vertex cut;
            cut.position = {a.position.x + (b.position.x - a.position.x) * t,
                            a.position.y + (b.position.y - a.position.y) * t};
            cut.tex_coord = {a.tex_coord.x + (b.tex_coord.x - a.tex_coord.x) * t,
                             a.tex_coord.y + (b.tex_coord.y - a.tex_coord.y) * t};
            cut.color = {mix(a.color.r, b.color.r, t), mix(a.color.g, b.color.g, t), mix(a.color.b, b.color.b, t),
                         mix(a.color.a, b.color.a, t)};
            // Interpolation may round to just beside the line; storing the line's own value puts
            // the cut exactly on it.
            if (alongU)
                cut.tex_coord.x = at;
            else
                cut.tex_coord.y = at;
            out.push_back(cut);
        }
    }
    return out;
}

// Both ends are inclusive, so a picture drawn whole, with coordinates from 0 to 1, needs no
// cutting.
bool InsideTexture(const SDL_Vertex& v)
{
    return v.tex_coord.x >= 0.0f && v.tex_coord.x <= 1.0f && v.tex_coord.y >= 0.0f && v.tex_coord.y <= 1.0f;
}

// SDL's renderer takes coordinates inside the texture only. A triangle reaching past
// it is cut where its coordinates cross the texture's edges, and each piece outside
// reads the edge texels, as a device clamping its coordinates to the edge does.
void AppendClampedTriangle(const SDL_Vertex (&triangle)[3], int width, int height,
                           std::vector<SDL_Vertex>& vertices, std::vector<int>& indices)
{
    // The common case passes through uncut. The arrays gather many triangles, so indices are
    // offset by the vertices already there.
    if (InsideTexture(triangle[0]) && InsideTexture(triangle[1]) && InsideTexture(triangle[2])) {
        const int first = int(vertices.size());
        vertices.insert(vertices.end(), triangle, triangle + 3);
        indices.insert(indices.end(), {first, first + 1, first + 2});
        return;
    }
    const std::vector<SDL_Vertex> whole(triangle, triangle + 3);
    // The bands below 0, from 0 to 1 and above 1, along u and then along v.
    const auto band = [](const std::vector<SDL_Vertex>& polygon, bool alongU, int which) {
        if (which == 0)
            return ClipTexturePolygon(polygon, alongU, 0.0f, true);
        if (which == 2)
            return ClipTexturePolygon(polygon, alongU, 1.0f, false);
        // The middle band has two borders, so it takes two cuts, while the outer bands take one
        // each.
        return ClipTexturePolygon(ClipTexturePolygon(polygon, alongU, 0.0f, false), alongU, 1.0f, true);
    };
    // Cuts into columns along u, then each column into rows along v, giving at most nine pieces. A
    // triangle whose u runs from -0.5 to 0.5 fills columns 0 and 1 and leaves column 2 empty.
    for (int u = 0; u < 3; ++u) {
        const std::vector<SDL_Vertex> column = band(whole, true, u);
        // Fewer than three points cannot form a triangle, so the band is skipped.
        if (column.size() < 3)
            continue;
        for (int v = 0; v < 3; ++v) {
            std::vector<SDL_Vertex> piece = band(column, false, v);
            if (piece.size() < 3)
                continue;
            // A piece outside reads the centres of the edge texels: the edge itself
            // may be read as the texel beyond it.
            const float edgeU[3] = {0.5f / float(width), 0.0f, 1.0f - 0.5f / float(width)};
            const float edgeV[3] = {0.5f / float(height), 0.0f, 1.0f - 0.5f / float(height)};
            const int first = int(vertices.size());
            for (SDL_Vertex& corner : piece) {
                // A width of 64 gives 0.0078125 and 0.9921875 as the outer values. All corners of
                // an outer piece get the same coordinate on that axis, so the edge texel is
                // stretched across it. Positions stay as cut, and the middle entry of each table
                // is not read because band 1 takes the clamp.
                corner.tex_coord.x = u == 1 ? std::clamp(corner.tex_coord.x, 0.0f, 1.0f) : edgeU[u];
                corner.tex_coord.y = v == 1 ? std::clamp(corner.tex_coord.y, 0.0f, 1.0f) : edgeV[v];
                vertices.push_back(corner);
            }
            // Cutting a triangle with straight lines leaves a convex piece, so a fan from its
            // first corner covers it: five corners give three triangles.
            for (int k = 1; k + 1 < int(piece.size()); ++k)
                indices.insert(indices.end(), {first, first + k, first + k + 1});
        }
    }
}

// Formats not named here become 32-bit. TexelBytes has to agree with this choice, because its
// pitch is what SDL_UpdateTexture uses to step through the rows.
Uint32 SdlTextureFormat(TextureFormat format)
{
    switch (format) {
    case TextureFormat::Argb4444:
        return SDL_PIXELFORMAT_ARGB4444;
    case TextureFormat::Rgb565:
        return SDL_PIXELFORMAT_RGB565;
    default:
        return SDL_PIXELFORMAT_ARGB8888;
    }
}

// InvSrcAlpha has no case of its own and is answered by the default.
SDL_BlendFactor SdlFactor(BlendFactor factor)
{
    switch (factor) {
    case BlendFactor::One:
        return SDL_BLENDFACTOR_ONE;
    case BlendFactor::SrcAlpha:
        return SDL_BLENDFACTOR_SRC_ALPHA;
    case BlendFactor::Zero:
        return SDL_BLENDFACTOR_ZERO;
    default:
        return SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA;
    }
}

// The blend mode of a pair. The two pairs the drawing code uses compose to SDL's own
// BLEND and ADD modes (their alpha factors chosen to match), which every renderer takes.
SDL_BlendMode ComposeBlend(BlendFactor source, BlendFactor dest)
{
    if (source == BlendFactor::SrcAlpha && dest == BlendFactor::InvSrcAlpha)
        return SDL_BLENDMODE_BLEND;
    if (source == BlendFactor::SrcAlpha && dest == BlendFactor::One)
        return SDL_BLENDMODE_ADD;
    if (source == BlendFactor::One && dest == BlendFactor::Zero)
        return SDL_BLENDMODE_NONE;
    // Other pairs use the same factors for colour and alpha. SDL only builds the mode here; a
    // renderer that cannot do it refuses when the mode is set, which ApplyBlend reports as
    // Unsupported.
    return SDL_ComposeCustomBlendMode(SdlFactor(source), SdlFactor(dest), SDL_BLENDOPERATION_ADD,
                                      SdlFactor(source), SdlFactor(dest), SDL_BLENDOPERATION_ADD);
}

// The same pairs for premultiplied texels: the source colour already carries its alpha.
SDL_BlendMode ComposePremultipliedBlend(BlendFactor source, BlendFactor dest)
{
    // Multiplying by alpha again would darken the texel twice: white at alpha 128 is stored as 128
    // and would come out near 64. A factor of one takes the stored value as it is.
    const SDL_BlendFactor colorSource = source == BlendFactor::SrcAlpha ? SDL_BLENDFACTOR_ONE : SdlFactor(source);
    // When adding, the source alpha is dropped and the destination's alpha stays as it was,
    // matching SDL's ADD mode. Otherwise alpha composes as in BLEND.
    const SDL_BlendFactor alphaSource = dest == BlendFactor::One ? SDL_BLENDFACTOR_ZERO : colorSource;
    return SDL_ComposeCustomBlendMode(colorSource, SdlFactor(dest), SDL_BLENDOPERATION_ADD, alphaSource,
                                      SdlFactor(dest), SDL_BLENDOPERATION_ADD);
}

// The casts keep the low byte of each shifted value, so no masks are needed: 0x80FF4020 becomes
// red 255, green 64, blue 32, alpha 128.
SDL_Color SdlColor(uint32_t argb)
{
    return SDL_Color{Uint8(argb >> 16), Uint8(argb >> 8), Uint8(argb), Uint8(argb >> 24)};
}

uint32_t PremultiplyChannel(uint32_t channel, uint32_t alpha)
{
    // Adding 127 before the division rounds to the nearest value. Alpha 255 leaves the channel
    // unchanged, and channel 255 yields exactly alpha.
    return (channel * alpha + 127) / 255;
}

uint32_t Premultiply(uint32_t argb)
{
    // Alpha itself is kept while the three colours are scaled: 0x80FF4000 becomes 0x80802000.
    const uint32_t alpha = argb >> 24;
    return alpha << 24 | PremultiplyChannel((argb >> 16) & 0xFF, alpha) << 16 |
           PremultiplyChannel((argb >> 8) & 0xFF, alpha) << 8 | PremultiplyChannel(argb & 0xFF, alpha);
}

} // namespace

// Gives the row size of the memory copy, so it must match the size of the format SdlTextureFormat
// picks.
int TexelBytes(TextureFormat format)
{
    return format == TextureFormat::Argb8888 ? 4 : 2;
}

SdlRenderDevice::SdlRenderDevice(SDL_Renderer* renderer) : mRenderer(renderer)
{
    // SDL keeps this object's address for the callback, so the device must stay where it is until
    // the destructor removes the watch. Only a borrowed renderer is watched.
    SDL_AddEventWatch(&SdlRenderDevice::WatchEvents, this);
}

SdlRenderDevice::SdlRenderDevice(int width, int height)
{
    // The software renderer draws straight into this surface, so the surface has to outlive it.
    mSurface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!mSurface)
        throw std::runtime_error(std::string("Cannot create the drawing surface: ") + SDL_GetError());
    mRenderer = SDL_CreateSoftwareRenderer(mSurface);
    if (!mRenderer) {
        // A constructor that throws gets no destructor call, so the surface is released here.
        SDL_FreeSurface(mSurface);
        throw std::runtime_error(std::string("Cannot create the software renderer: ") + SDL_GetError());
    }
    mOwnsRenderer = true;
}

SdlRenderDevice::SdlRenderDevice(int width, int height, HiddenWindow)
{
    // SDL counts the starts of a subsystem, so this one is paired with a quit, on the failure path
    // below or in the destructor.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        throw std::runtime_error(std::string("Cannot start SDL's video: ") + SDL_GetError());
    mHiddenWindow = SDL_CreateWindow("Lume device", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                                     SDL_WINDOW_HIDDEN);
    if (mHiddenWindow)
        mRenderer = SDL_CreateRenderer(mHiddenWindow, -1, SDL_RENDERER_ACCELERATED);
    // Without a window the renderer stays null as well, so this one branch handles both failures.
    if (!mRenderer) {
        // The message is copied first because the cleanup calls may replace SDL's current error.
        const std::string error = SDL_GetError();
        if (mHiddenWindow)
            SDL_DestroyWindow(mHiddenWindow);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        throw std::runtime_error("Cannot create the hidden window's renderer: " + error);
    }
    mOwnsRenderer = true;
}

SdlRenderDevice::~SdlRenderDevice()
{
    // Goes first, so that no event can reach the device while its members are being torn down.
    if (!mOwnsRenderer)
        SDL_DelEventWatch(&SdlRenderDevice::WatchEvents, this);
    // Textures belong to the renderer and SDL frees them along with it, so they must be destroyed
    // before it. On a borrowed renderer they would otherwise stay behind.
    for (auto& [handle, texture] : mTextures) {
        (void)handle;
        if (texture.texture)
            SDL_DestroyTexture(texture.texture);
    }
    if (mOwnsRenderer) {
        // The renderer goes before the surface or window it draws to. In the hidden window case
        // the surface is null, which SDL_FreeSurface accepts.
        SDL_DestroyRenderer(mRenderer);
        SDL_FreeSurface(mSurface);
        if (mHiddenWindow) {
            SDL_DestroyWindow(mHiddenWindow);
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        }
    } else {
        // The owner gets its renderer back with the default target selected.
        SDL_SetRenderTarget(mRenderer, nullptr);
    }
}

int SdlRenderDevice::WatchEvents(void* self, SDL_Event* event)
{
    // SDL may call this on whichever thread adds the event, so it touches only the atomic mark and
    // leaves the texture table alone.
    auto* device = static_cast<SdlRenderDevice*>(self);
    // Mark 2 means all textures are lost and 1 means only targets. The larger loss wins: a targets
    // reset does not lower a mark of 2 that is still waiting.
    if (event->type == SDL_RENDER_DEVICE_RESET)
        device->mLostMark = 2;
    else if (event->type == SDL_RENDER_TARGETS_RESET && device->mLostMark.load() == 0)
        device->mLostMark = 1;
    return 1;
}

void SdlRenderDevice::MarkLost(bool allTextures)
{
    // Only flags are set; the SDL textures and handles remain. UnlockTexture clears the flag of an
    // ordinary texture once its texels are sent again, but a target has no memory copy to restore
    // and is replaced by creating a new one.
    for (auto& [handle, texture] : mTextures) {
        (void)handle;
        if (allTextures || texture.isTarget)
            texture.lost = true;
    }
}

void SdlRenderDevice::TakeLostMarks()
{
    // Reading and clearing happen in one step, so a reset arriving in between is kept for the next
    // call. This runs within device calls, which is why the table can be changed here and not in
    // the event watch.
    const int mark = mLostMark.exchange(0);
    if (mark != 0)
        MarkLost(mark == 2);
}

bool SdlRenderDevice::ScriptedFailure(DeviceCall call)
{
    const int index = int(call);
    // Calls are counted even if no failure is planned. A failAt of 3 fails the third call of that
    // kind alone, the fourth succeeds again, and 0 disables it.
    ++mScript->calls[index];
    if (mScript->failAt[index] == 0 || mScript->calls[index] != mScript->failAt[index])
        return false;
    mLastError = "scripted failure";
    return true;
}

DeviceResult SdlRenderDevice::Fail(DeviceResult result)
{
    // SDL's error must be read before another SDL call can change it. The result is handed back so
    // that callers can log and return in one statement.
    mLastError = SDL_GetError();
    LogLine("Render device: " + mLastError);
    return result;
}

SdlRenderDevice::Texture* SdlRenderDevice::Find(DeviceHandle handle)
{
    // The pointer leads into the table itself, so it must not be used after DestroyTexture erases
    // the entry. Unknown handles give null.
    const auto found = mTextures.find(handle);
    return found == mTextures.end() ? nullptr : &found->second;
}

void ComputeDeviceId(DeviceIdentity& identity)
{
    // This is 64-bit FNV-1a: xor the byte, then multiply, with unsigned overflow wrapping. Reading
    // the text as unsigned char keeps bytes above 127 from being sign-extended.
    const auto fnv = [](const std::string& text) {
        uint64_t hash = 0xcbf29ce484222325ull;
        for (const unsigned char c : text) {
            hash ^= c;
            hash *= 0x100000001b3ull;
        }
        return hash;
    };
    // The name fills bytes 0 to 7 and the description 8 to 15, so equal texts give equal halves.
    const uint64_t hashes[2] = {fnv(identity.name), fnv(identity.description)};
    // Shifting takes the low byte first whatever the machine's byte order: byte 9 is bits 8 to 15
    // of the description's hash.
    for (int i = 0; i < 16; ++i)
        identity.id[size_t(i)] = uint8_t(hashes[i / 8] >> (8 * (i % 8)));
}

DeviceIdentity SdlRenderDevice::Identity() const
{
    // A scripted identity is returned as it stands, without computing an id for it.
    if (mScript->scriptIdentity)
        return mScript->identity;
    DeviceIdentity identity;
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(mRenderer, &info) == 0 && info.name)
        identity.name = info.name;
    // The renderer's name serves as the description unless OpenGL supplies a better one below.
    identity.description = identity.name;
    if (identity.name == "opengl" || identity.name == "opengles2") {
        using GetString = const unsigned char* (*)(unsigned int);
        // The function is looked up while running, so nothing here links to OpenGL directly. A
        // null function or an empty answer leaves the description alone.
        const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
        constexpr unsigned int kGlRenderer = 0x1F01;
        if (getString) {
            const unsigned char* text = getString(kGlRenderer);
            if (text && *text)
                identity.description = reinterpret_cast<const char*>(text);
        }
    }
    Dl_info where{};
    // Finds the file that holds SDL_CreateRenderer, so driverPath names the module SDL was loaded
    // from, not a graphics driver.
    if (dladdr(reinterpret_cast<void*>(&SDL_CreateRenderer), &where) != 0 && where.dli_fname)
        identity.driverPath = where.dli_fname;
    // Must come after the name and description are settled, since the id is hashed from them.
    ComputeDeviceId(identity);
    return identity;
}

bool SdlRenderDevice::VideoMemory(uint64_t& bytes) const
{
    // Without a script the size is unknown: bytes becomes 0 and the result is false.
    bytes = mScript->scriptVideoMemory ? mScript->videoMemory : 0;
    return mScript->scriptVideoMemory;
}

DeviceCaps SdlRenderDevice::Caps()
{
    if (mScript->scriptCaps)
        return mScript->caps;
    DeviceCaps caps;
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(mRenderer, &info) == 0) {
        caps.maxTextureWidth = info.max_texture_width;
        caps.maxTextureHeight = info.max_texture_height;
    }
    // A format counts as usable when SDL agrees to create a one-texel texture of it. The flags are
    // joined with or, so the enumerators have to be separate bits.
    for (const TextureFormat format : {TextureFormat::Argb8888, TextureFormat::Argb4444, TextureFormat::Rgb565}) {
        SDL_Texture* probe =
            SDL_CreateTexture(mRenderer, SdlTextureFormat(format), SDL_TEXTUREACCESS_STATIC, 1, 1);
        if (probe) {
            caps.formats |= int(format);
            SDL_DestroyTexture(probe);
        }
    }
    return caps;
}

DeviceResult SdlRenderDevice::AddTexture(int width, int height, uint32_t sdlFormat, int access, Texture texture,
                                         DeviceHandle& handle)
{
    // Set before the checks, so each failure leaves the caller with handle 0.
    handle = 0;
    // Streaming textures count as CreateTexture; only targets have their own counter.
    if (ScriptedFailure(access == SDL_TEXTUREACCESS_TARGET ? DeviceCall::CreateTarget : DeviceCall::CreateTexture))
        return DeviceResult::OutOfMemory;
    if (width <= 0 || height <= 0)
        return DeviceResult::OutOfMemory;
    texture.texture = SDL_CreateTexture(mRenderer, sdlFormat, access, width, height);
    if (!texture.texture)
        return Fail(DeviceResult::OutOfMemory);
    texture.width = width;
    texture.height = height;
    // Handles count upward and are not given out again after a destroy, so a stale one does not
    // reach a newer texture. The table entry is added only once SDL has made the texture.
    handle = mNextHandle++;
    mTextures.emplace(handle, std::move(texture));
    return DeviceResult::Ok;
}

DeviceResult SdlRenderDevice::CreateTexture(int width, int height, TextureFormat format, DeviceHandle& handle)
{
    Texture texture;
    texture.format = format;
    // Rows have no padding: 10 texels of Rgb565 take 20 bytes. Negative sizes count as 0 here, so
    // the allocation cannot wrap to a huge number before AddTexture refuses them.
    texture.pitch = std::max(width, 0) * TexelBytes(format);
    texture.texels.assign(size_t(texture.pitch) * size_t(std::max(height, 0)), 0);
    const DeviceResult result =
        AddTexture(width, height, SdlTextureFormat(format), SDL_TEXTUREACCESS_STATIC, std::move(texture), handle);
    // Filtering straight colours darkens the edges of keyed pictures, whose clear texels
    // are black: where the renderer blends premultiplied colours, 32-bit textures hold
    // them (the memory copy stays straight for locks and read-backs).
    if (result == DeviceResult::Ok && format == TextureFormat::Argb8888) {
        Texture& added = mTextures.at(handle);
        // A negative value means not tried yet. The first 32-bit texture tests whether the
        // renderer accepts the mode, and the answer is kept for later ones.
        if (mBlendsPremultiplied < 0)
            mBlendsPremultiplied =
                SDL_SetTextureBlendMode(added.texture, ComposePremultipliedBlend(BlendFactor::SrcAlpha,
                                                                                BlendFactor::InvSrcAlpha)) == 0;
        added.premultiplied = mBlendsPremultiplied == 1;
    }
    return result;
}

DeviceResult SdlRenderDevice::CreateStreamingTexture(int width, int height, DeviceHandle& handle)
{
    Texture texture;
    // No memory copy is allocated: a lock hands out SDL's own memory, and the texels are not
    // premultiplied at unlock.
    texture.streaming = true;
    return AddTexture(width, height, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, std::move(texture),
                      handle);
}

void SdlRenderDevice::DestroyTexture(DeviceHandle handle)
{
    Texture* texture = Find(handle);
    if (!texture)
        return;
    // Selections are cleared before the texture goes. A stale mTexture would make textured draws
    // fail; with 0 they continue untextured, and a destroyed target gives way to the default one.
    if (mTexture == handle)
        mTexture = 0;
    if (mTarget == handle) {
        SDL_SetRenderTarget(mRenderer, nullptr);
        mTarget = 0;
    }
    SDL_DestroyTexture(texture->texture);
    mTextures.erase(handle);
}

DeviceResult SdlRenderDevice::LockTexture(DeviceHandle handle, bool readOnly, uint8_t*& texels, int& pitch)
{
    texels = nullptr;
    pitch = 0;
    // A read-only lock counts as two calls, LockTexture and then ReadTexture, the second only if
    // the first was not made to fail.
    if (ScriptedFailure(DeviceCall::LockTexture) || (readOnly && ScriptedFailure(DeviceCall::ReadTexture)))
        return mScript->failure;
    TakeLostMarks();
    Texture* texture = Find(handle);
    // Targets are read and written through ReadTarget and WriteTarget instead. A lost texture may
    // still be locked, which is how it gets refilled.
    if (!texture || texture->isTarget)
        return DeviceResult::Failed;
    // Remembered for UnlockTexture, which sends nothing after a read-only lock.
    texture->readOnlyLock = readOnly;
    if (texture->streaming) {
        void* memory = nullptr;
        // SDL's lock memory is for writing only and need not hold the current texels, so reading
        // is refused. That refusal is not an SDL error, hence no Fail.
        if (readOnly || SDL_LockTexture(texture->texture, nullptr, &memory, &pitch) != 0)
            return readOnly ? DeviceResult::Failed : Fail(DeviceResult::Failed);
        texels = static_cast<uint8_t*>(memory);
        return DeviceResult::Ok;
    }
    // Points into the memory copy, whose storage stays in place until the texture is destroyed.
    texels = texture->texels.data();
    pitch = texture->pitch;
    return DeviceResult::Ok;
}

DeviceResult SdlRenderDevice::UnlockTexture(DeviceHandle handle)
{
    Texture* texture = Find(handle);
    // Worked out before the script is asked, so UploadTexture counts only unlocks that would
    // really send texels.
    const bool uploads = texture && !texture->isTarget && !texture->readOnlyLock;
    if (ScriptedFailure(DeviceCall::UnlockTexture) || (uploads && ScriptedFailure(DeviceCall::UploadTexture)))
        return mScript->failure;
    // A reset noted earlier has to be applied before the upload clears the flag. Taken later, it
    // would mark the freshly filled texture as lost.
    TakeLostMarks();
    if (!texture || texture->isTarget)
        return DeviceResult::Failed;
    if (texture->readOnlyLock)
        return DeviceResult::Ok;
    if (texture->streaming) {
        SDL_UnlockTexture(texture->texture);
        texture->lost = false;
        return DeviceResult::Ok;
    }
    // The memory copy is whole, so a lost texture comes back with this upload.
    const void* texels = texture->texels.data();
    // The scaling is done in a scratch buffer that is reused between uploads, leaving the memory
    // copy straight. Rows are tightly packed there too, so the same pitch fits.
    if (texture->premultiplied) {
        mUpload.resize(texture->texels.size() / 4);
        std::memcpy(mUpload.data(), texels, mUpload.size() * 4);
        for (uint32_t& texel : mUpload)
            texel = Premultiply(texel);
        texels = mUpload.data();
    }
    if (SDL_UpdateTexture(texture->texture, nullptr, texels, texture->pitch) != 0)
        return Fail(DeviceResult::Failed);
    texture->lost = false;
    return DeviceResult::Ok;
}

DeviceResult SdlRenderDevice::CreateTarget(int width, int height, DeviceHandle& handle)
{
    Texture texture;
    texture.isTarget = true;
    return AddTexture(width, height, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, std::move(texture),
                      handle);
}

// Handle 0 succeeds with a null texture, which SDL_SetRenderTarget takes as the default target. An
// ordinary texture or unknown handle is Failed, while a target whose contents were lost is Lost.
DeviceResult SdlRenderDevice::FindTarget(DeviceHandle handle, SDL_Texture*& sdlTexture)
{
    sdlTexture = nullptr;
    if (handle == 0)
        return DeviceResult::Ok;
    const Texture* texture = Find(handle);
    if (!texture || !texture->isTarget)
        return DeviceResult::Failed;
    if (texture->lost)
        return DeviceResult::Lost;
    sdlTexture = texture->texture;
    return DeviceResult::Ok;
}

DeviceResult SdlRenderDevice::SetTarget(DeviceHandle handle)
{
    if (ScriptedFailure(DeviceCall::SetTarget))
        return mScript->failure;
    TakeLostMarks();
    SDL_Texture* sdlTexture = nullptr;
    if (const DeviceResult found = FindTarget(handle, sdlTexture); found != DeviceResult::Ok)
        return found;
    if (SDL_SetRenderTarget(mRenderer, sdlTexture) != 0)
        return Fail(DeviceResult::Failed);
    // Recorded only after SDL has accepted the change, so a failed call leaves the earlier target
    // in mTarget.
    mTarget = handle;
    return DeviceResult::Ok;
}

DeviceResult SdlRenderDevice::Clear(uint32_t argb)
{
    const SDL_Color color = SdlColor(argb);
    SDL_SetRenderDrawColor(mRenderer, color.r, color.g, color.b, color.a);
    // The result is held until the colour is black again, so a failed clear restores it too.
    const int result = SDL_RenderClear(mRenderer);
    // The presenter clears the window with the renderer's colour: keep it black.
    SDL_SetRenderDrawColor(mRenderer, 0, 0, 0, 255);
    if (result != 0)
        return Fail(DeviceResult::Failed);
    return DeviceResult::Ok;
}

DeviceResult SdlRenderDevice::ReadTarget(DeviceHandle handle, const DeviceRect& rect, uint32_t* pixels, int pitch)
{
    if (ScriptedFailure(handle == 0 ? DeviceCall::ReadFrame : DeviceCall::ReadTarget))
        return mScript->failure;
    TakeLostMarks();
    SDL_Texture* sdlTexture = nullptr;
    if (const DeviceResult found = FindTarget(handle, sdlTexture); found != DeviceResult::Ok)
        return found;
    // Reading needs the target selected, so the current one is remembered and put back. mTarget
    // itself does not change.
    const DeviceHandle previous = mTarget;
    if (SDL_SetRenderTarget(mRenderer, sdlTexture) != 0)
        return Fail(DeviceResult::Failed);
    const SDL_Rect area{rect.x, rect.y, rect.width, rect.height};
    const int result = SDL_RenderReadPixels(mRenderer, &area, SDL_PIXELFORMAT_ARGB8888, pixels, pitch);
    Texture* restored = Find(previous);
    // Restored before the result is checked, so a failed read does not redirect later draws. A
    // previous handle of 0 selects the default target.
    SDL_SetRenderTarget(mRenderer, restored ? restored->texture : nullptr);
    if (result != 0)
        return Fail(DeviceResult::Failed);
    return DeviceResult::Ok;
}

DeviceResult SdlRenderDevice::WriteTarget(DeviceHandle handle, const DeviceRect& rect, const uint32_t* pixels,
                                          int pitch)
{
    if (ScriptedFailure(DeviceCall::WriteTarget))
        return mScript->failure;
    TakeLostMarks();
    SDL_Texture* sdlTexture = nullptr;
    // The default target has no SDL texture to update, so it cannot be written this way.
    if (handle == 0)
        return DeviceResult::Failed;
    if (const DeviceResult found = FindTarget(handle, sdlTexture); found != DeviceResult::Ok)
        return found;
    const SDL_Rect area{rect.x, rect.y, rect.width, rect.height};
    // Draws still queued for the target come first.
    SDL_RenderFlush(mRenderer);
    if (SDL_UpdateTexture(sdlTexture, &area, pixels, pitch) != 0)
        return Fail(DeviceResult::Failed);
    return DeviceResult::Ok;
}

DeviceResult SdlRenderDevice::SetTexture(DeviceHandle handle)
{
    if (ScriptedFailure(DeviceCall::SetTexture))
        return mScript->failure;
    // Only existence is checked here; a lost texture can be selected, and Draw reports the loss.
    if (handle != 0 && !Find(handle))
        return DeviceResult::Failed;
    mTexture = handle;
    return DeviceResult::Ok;
}

DeviceResult SdlRenderDevice::SetBlend(BlendFactor source, BlendFactor dest)
{
    // Nothing reaches SDL yet, so a pair the renderer cannot blend is first reported by Draw.
    mSourceBlend = source;
    mDestBlend = dest;
    return DeviceResult::Ok;
}

DeviceResult SdlRenderDevice::SetLinearFilter(bool linear)
{
    mLinear = linear;
    return DeviceResult::Ok;
}

DeviceResult SdlRenderDevice::ApplyBlend(SDL_Texture* texture, bool premultiplied)
{
    const SDL_BlendMode mode = premultiplied ? ComposePremultipliedBlend(mSourceBlend, mDestBlend)
                                             : ComposeBlend(mSourceBlend, mDestBlend);
    // SDL keeps the blend mode on the texture for textured drawing and on the renderer for lines
    // and plain geometry, so the mode goes wherever the coming draw will look.
    const int result =
        texture ? SDL_SetTextureBlendMode(texture, mode) : SDL_SetRenderDrawBlendMode(mRenderer, mode);
    if (result != 0)
        return Fail(DeviceResult::Unsupported);
    return DeviceResult::Ok;
}

DeviceResult SdlRenderDevice::Draw(PrimitiveType type, const DeviceVertex* vertices, int count)
{
    if (ScriptedFailure(DeviceCall::Draw))
        return mScript->failure;
    TakeLostMarks();
    // Losses are checked before the count, so even an empty draw reports a lost target.
    if (Texture* target = Find(mTarget); target && target->lost)
        return DeviceResult::Lost;
    if (count <= 0)
        return DeviceResult::Ok;
    SDL_Texture* sdlTexture = nullptr;
    bool premultiplied = false;
    // Lines ignore the selected texture, so a missing or lost one does not stop them.
    if (mTexture != 0 && type != PrimitiveType::LineStrip) {
        Texture* texture = Find(mTexture);
        if (!texture)
            return DeviceResult::Failed;
        if (texture->lost)
            return DeviceResult::Lost;
        sdlTexture = texture->texture;
        premultiplied = texture->premultiplied;
        SDL_SetTextureScaleMode(sdlTexture, mLinear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    }
    if (const DeviceResult blend = ApplyBlend(sdlTexture, premultiplied); blend != DeviceResult::Ok)
        return blend;
    // A premultiplied texel takes a premultiplied colour.
    const auto vertexColor = [premultiplied](uint32_t argb) {
        // The vertex colour multiplies the texel, so its red, green and blue must carry its alpha
        // as well; otherwise a half-transparent vertex would fade the alpha but not the colour.
        return SdlColor(premultiplied ? Premultiply(argb) : argb);
    };

    // SDL puts pixel centres on halves.
    if (type == PrimitiveType::LineStrip) {
        std::vector<SDL_FPoint> points(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            points[size_t(i)] = SDL_FPoint{vertices[i].x + 0.5f, vertices[i].y + 0.5f};
        // The whole strip takes the first vertex's colour; those of the others are ignored.
        const SDL_Color color = SdlColor(vertices[0].color);
        SDL_SetRenderDrawColor(mRenderer, color.r, color.g, color.b, color.a);
        const int result = SDL_RenderDrawLinesF(mRenderer, points.data(), count);
        SDL_SetRenderDrawColor(mRenderer, 0, 0, 0, 255);
        if (result != 0)
            return Fail(DeviceResult::Failed);
        return DeviceResult::Ok;
    }

    // An empty answer means that the quad does not qualify as a copy, and it continues as two
    // triangles below.
    if (sdlTexture && type == PrimitiveType::TriangleStrip && count == 4)
        if (const std::optional<DeviceResult> copied = CopyRectangle(sdlTexture, vertices, premultiplied))
            return *copied;

    std::vector<SDL_Vertex> sdlVertices(static_cast<size_t>(count));
    bool inside = true;
    for (int i = 0; i < count; ++i) {
        const DeviceVertex& v = vertices[i];
        sdlVertices[size_t(i)] =
            SDL_Vertex{SDL_FPoint{v.x + 0.5f, v.y + 0.5f}, vertexColor(v.color), SDL_FPoint{v.u, v.v}};
        // Without a texture the coordinates do not matter, so a plain shape is never sent to the
        // cutting step, which needs a texture to query.
        inside = inside && (!sdlTexture || InsideTexture(sdlVertices[size_t(i)]));
    }
    mIndices.clear();
    if (type == PrimitiveType::TriangleStrip) {
        // Four vertices give 0 1 2 and 1 2 3. The winding alternates, which does no harm because
        // SDL does not cull triangles by direction.
        for (int i = 0; i + 2 < count; ++i)
            mIndices.insert(mIndices.end(), {i, i + 1, i + 2});
    } else if (type == PrimitiveType::TriangleFan) {
        // All triangles share vertex 0: four vertices give 0 1 2 and 0 2 3.
        for (int i = 1; i + 1 < count; ++i)
            mIndices.insert(mIndices.end(), {0, i, i + 1});
    } else {
        // Vertices left over after the last full triangle are ignored, so seven give two
        // triangles.
        for (int i = 0; i + 2 < count; i += 3)
            mIndices.insert(mIndices.end(), {i, i + 1, i + 2});
    }
    if (mIndices.empty())
        return DeviceResult::Ok;
    if (!inside) {
        int width = 1;
        int height = 1;
        // The size is needed to find the centres of the edge texels.
        if (SDL_QueryTexture(sdlTexture, nullptr, nullptr, &width, &height) != 0 || width < 1 || height < 1)
            return Fail(DeviceResult::Failed);
        std::vector<SDL_Vertex> clamped;
        std::vector<int> clampedIndices;
        for (size_t i = 0; i + 2 < mIndices.size(); i += 3) {
            const SDL_Vertex triangle[3] = {sdlVertices[size_t(mIndices[i])], sdlVertices[size_t(mIndices[i + 1])],
                                            sdlVertices[size_t(mIndices[i + 2])]};
            AppendClampedTriangle(triangle, width, height, clamped, clampedIndices);
        }
        // The cut pieces have their own vertices and indices, so both arrays and the count are
        // replaced together.
        sdlVertices = std::move(clamped);
        mIndices = std::move(clampedIndices);
        count = int(sdlVertices.size());
        if (mIndices.empty())
            return DeviceResult::Ok;
    }
    if (SDL_RenderGeometry(mRenderer, sdlTexture, sdlVertices.data(), count, mIndices.data(),
                           int(mIndices.size())) != 0)
        return Fail(DeviceResult::Failed);
    return DeviceResult::Ok;
}

std::optional<DeviceResult> SdlRenderDevice::CopyRectangle(SDL_Texture* texture, const DeviceVertex* quad,
                                                           bool premultiplied)
{
    // Corners in strip order: top-left, bottom-left, top-right, bottom-right.
    const DeviceVertex& a = quad[0];
    const DeviceVertex& b = quad[1];
    const DeviceVertex& c = quad[2];
    const DeviceVertex& d = quad[3];
    // The strict comparisons send mirrored and empty quads to the triangle path. The exact
    // equality also rules out the slightest rotation or skew.
    const bool upright = a.x == b.x && c.x == d.x && a.y == c.y && b.y == d.y && a.u == b.u && c.u == d.u &&
                         a.v == c.v && b.v == d.v && c.x > a.x && b.y > a.y && c.u > a.u && b.v > a.v;
    // A copy has a single modulation colour, so all four corners must agree.
    if (!upright || a.color != b.color || a.color != c.color || a.color != d.color)
        return std::nullopt;
    int width = 0;
    int height = 0;
    if (SDL_QueryTexture(texture, nullptr, nullptr, &width, &height) != 0)
        return std::nullopt;
    // Converts coordinates to texel edges: on a texture 64 wide, u from 0.25 to 0.5 covers texels
    // 16 to 32.
    const float left = a.u * float(width);
    const float top = a.v * float(height);
    const float right = c.u * float(width);
    const float bottom = b.v * float(height);
    // The small tolerance absorbs float error, such as a third of 96 landing just beside 32.
    const auto whole = [](float value) { return std::fabs(value - std::round(value)) < 1e-3f; };
    if (!whole(left) || !whole(top) || !whole(right) || !whole(bottom))
        return std::nullopt;
    // A rectangle of whole texels is a copy: exact on every renderer, and SDL's
    // software renderer does not walk large textured triangles safely.
    const SDL_Rect source{int(std::round(left)), int(std::round(top)), int(std::round(right - left)),
                          int(std::round(bottom - top))};
    // Carries the same half-pixel shift as the other paths. Its size may differ from the source's,
    // so the copy can stretch.
    const SDL_FRect dest{a.x + 0.5f, a.y + 0.5f, c.x - a.x, b.y - a.y};
    const SDL_Color color = SdlColor(premultiplied ? Premultiply(a.color) : a.color);
    // The colour is stored on the texture and outlasts this call, so it is set back to white and
    // opaque after the copy, whether or not that succeeded.
    SDL_SetTextureColorMod(texture, color.r, color.g, color.b);
    SDL_SetTextureAlphaMod(texture, color.a);
    const int result = SDL_RenderCopyF(mRenderer, texture, &source, &dest);
    SDL_SetTextureColorMod(texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(texture, 255);
    if (result != 0)
        return Fail(DeviceResult::Failed);
    return DeviceResult::Ok;
}

DeviceResult SdlRenderDevice::Present()
{
    if (ScriptedFailure(DeviceCall::Present))
        return mScript->failure;
    // SDL reports no result for presenting, so only the script can make this fail.
    SDL_RenderPresent(mRenderer);
    return DeviceResult::Ok;
}

bool SdlRenderDevice::OutputSize(int& width, int& height)
{
    width = height = 0;
    // When drawing to memory the surface is the output, whatever target is selected.
    if (mSurface) {
        width = mSurface->w;
        height = mSurface->h;
        return true;
    }
    // SDL answers the selected target's size while one is selected.
    SDL_Texture* selected = SDL_GetRenderTarget(mRenderer);
    // The default target is selected just for the query. SDL is asked for the current target, and
    // mTarget needs no change because the same one is put back.
    if (selected)
        SDL_SetRenderTarget(mRenderer, nullptr);
    // An output with a zero side counts as unknown, even if SDL's call succeeds.
    const bool known = SDL_GetRendererOutputSize(mRenderer, &width, &height) == 0 && width > 0 && height > 0;
    if (selected)
        SDL_SetRenderTarget(mRenderer, selected);
    return known;
}

} // namespace Lume::Platform
