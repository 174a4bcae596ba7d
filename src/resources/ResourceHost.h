// What the resource manager needs from the layers above it: image reading and
// sharing, the sound store, a font maker and a particle-system maker. The
// application implements the host; tools and tests use StandaloneResourceHost.
#pragma once

#include "graphics/ImageRef.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Lume {

class Font;
class Image;
class MemoryImage;

// The sound manager's side that loading uses; ids run from 0 to 255.
class SoundStore {
public:
    virtual ~SoundStore() = default;
    // The lowest id that holds no sound; -1 when all are taken.
    virtual int FindFreeId() = 0;
    // Reads the file (trying the known sound extensions) into the id.
    virtual bool LoadSound(unsigned id, const std::string& fileName) = 0;
    virtual void UnloadSound(unsigned id) = 0;
    virtual bool SetSoundBaseVolume(unsigned id, double volume) = 0;
    virtual bool SetSoundBasePan(unsigned id, int pan) = 0;
};

// Makes the fonts that manifests describe. The manager owns what it returns.
class FontMaker {
public:
    virtual ~FontMaker() = default;
    virtual Font* MakeSystemFont(const std::string& face, int pointSize, bool bold, bool italic, bool underline,
                                 bool shadow) = 0;
    // An image font from a descriptor file; null only when nothing could be made.
    virtual Font* MakeImageFont(const std::string& descriptorPath) = 0;
    // An image font over a strip image that the caller keeps alive, laid out by
    // the legacy strip descriptor at the path.
    virtual Font* MakeStripImageFont(Image* image, const std::string& descriptorPath) = 0;
    // Image fonts have font data, tags and a prepare step; other fonts have none.
    virtual bool IsImageFont(Font* font) = 0;
    virtual bool HasFontData(Font* font) = 0;
    virtual void AddTag(Font* font, const std::string& tag) = 0;
    virtual void Prepare(Font* font) = 0;
};

// A particle system as the manager holds it: named by its resource id and
// loaded from its effect file while the manifest is read.
class ParticleSystemBase {
public:
    virtual ~ParticleSystemBase() = default;
    virtual bool LoadFromFile(const std::string& path) = 0;

    std::string mName;
};

class ParticleMaker {
public:
    virtual ~ParticleMaker() = default;
    // A new, empty particle system.
    virtual std::shared_ptr<ParticleSystemBase> MakeParticleSystem() = 0;
};

class ResourceHost {
public:
    virtual ~ResourceHost() = default;
    virtual bool Is3DAccelerated() const = 0;
    // The image shared under (path, variant), made on first request; an image
    // that exists only as an alpha file takes alphaOnlyColor. `created` tells
    // whether this request made it. Called without the display's lock.
    virtual ImageRef GetSharedImage(const std::string& path, const std::string& variant = "",
                                    bool* created = nullptr, uint32_t alphaOnlyColor = 0x00FFFFFF) = 0;
    // A new image read from the file, owned by the caller; null when unreadable.
    virtual MemoryImage* LoadImageFile(const std::string& path, bool commitBits,
                                       uint32_t alphaOnlyColor = 0x00FFFFFF) = 0;
    // Each may be null: no sounds, no fonts, no particle systems can be loaded then.
    virtual SoundStore* GetSoundStore() = 0;
    virtual FontMaker* GetFontMaker() = 0;
    virtual ParticleMaker* GetParticleMaker() = 0;
};

} // namespace Lume
