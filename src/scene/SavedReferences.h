// How saved states refer to things they do not hold: scene contents by shared
// pointer (only at the start of their object), images and fonts by resource id,
// particle systems by resource id and a few state values.
#pragma once

#include "common/Log.h"
#include "registry/BinaryArchive.h"
#include "scene/ClipContent.h"

#include <boost/serialization/shared_ptr.hpp>

#include <memory>

namespace Pfx {
class pfxParticleSystem;
}

namespace Lume {

class Font;
class Image;
class ResourceManager;

// Writes a content pointer. One that addresses a base part inside a larger
// object would be read back wrongly: it is logged and aborts the save.
template <typename C>
void SaveContentPtr(BinaryOArchive& ar, const std::shared_ptr<C>& content)
{
    if (content && content->PointerShift(content.get()) != 0) {
        LogFormat("Error : SaveContentPtr - saving shifted pointer !");
        throw SavedStateError("content pointer to a base part inside its object", 0);
    }
    ar << content;
}

// The manager image and font references are looked up in: the one set here,
// else the application's.
void SetReferenceResources(ResourceManager* resources);
ResourceManager* GetReferenceResources();

// Present byte (1 or 0), then the image's resource id.
void SaveImageRef(BinaryOArchive& ar, Image* const& image);
// Null for 0; else the manager's image of that id, or null with "Can't load image '<id>'".
void LoadImageRef(BinaryIArchive& ar, Image*& image);

// Either of the two above, as the archive goes: for serialize functions.
template <class Archive>
void SerializeImageRef(Archive& ar, Image*& image)
{
    if constexpr (Archive::is_saving::value)
        SaveImageRef(ar, image);
    else
        LoadImageRef(ar, image);
}

// Present byte (1 or 0), then the font's resource id.
void SaveFontRef(BinaryOArchive& ar, Font* const& font);
// Null for 0; else the manager's font of that id, or null with "Can't load font '<id>'".
void LoadFontRef(BinaryIArchive& ar, Font*& font);

// Present byte; resource id; tint and parent tint (alpha, red, green, blue);
// paused, infinite, stopped and managed bytes; the emitter transform; ended
// and optional bytes.
void SaveParticleRef(BinaryOArchive& ar, const std::shared_ptr<Pfx::pfxParticleSystem>& system);
// Reads every field, then re-creates the system through the particle host:
// managed ones spawned, others created unstarted, the saved state applied.
// Without a host or a system: empty, with "Can't load particle '<id>'".
void LoadParticleRef(BinaryIArchive& ar, std::shared_ptr<Pfx::pfxParticleSystem>& system);

} // namespace Lume
