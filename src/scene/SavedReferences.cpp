/*
 * Writes references to images, fonts and particle systems as a presence byte followed by a
 * resource id, and turns them back into live pointers on loading. Images and fonts are looked up
 * in a resource manager, while particle systems are created anew by the particle host and then
 * given their saved state. Each loader must read exactly the fields its saver writes, in the same
 * order, since nothing in the data marks where a field begins. A resource that cannot be found
 * gives a null pointer and a log line.
 */
#include "scene/SavedReferences.h"

#include "app/AppGlobals.h"
#include "app/LumeAppBase.h"
#include "graphics/Font.h"
#include "graphics/Image.h"
#include "resources/ResourceManager.h"
#include "scene/ParticleHost.h"
#include "scene/ParticleSystem.h"
#include "scene/ValueSerialization.h"

#include <boost/serialization/string.hpp>

#include <cstdint>
#include <string>

namespace Lume {

namespace {

// Takes precedence over the application's manager while it is set; setting null brings the
// application's back.
ResourceManager* gReferenceResources = nullptr;

void SavePresent(BinaryOArchive& ar, bool present)
{
    // An integer of fixed width keeps the stored form independent of how bool is represented.
    const std::uint8_t byte = present ? 1 : 0;
    ar << byte;
}

// Any byte other than 0 counts as present, as the writer only writes 0 and 1.
bool LoadPresent(BinaryIArchive& ar)
{
    std::uint8_t byte = 0;
    ar >> byte;
    return byte != 0;
}

void SaveFlag(BinaryOArchive& ar, bool value)
{
    const std::uint8_t byte = value ? 1 : 0;
    ar << byte;
}

bool LoadFlag(BinaryIArchive& ar)
{
    std::uint8_t byte = 0;
    ar >> byte;
    return byte != 0;
}

} // namespace

void SetReferenceResources(ResourceManager* resources)
{
    gReferenceResources = resources;
}

ResourceManager* GetReferenceResources()
{
    if (gReferenceResources != nullptr)
        return gReferenceResources;
    // Null when there is no application either; the loaders then report the resource as not
    // loadable.
    return gApplication != nullptr ? gApplication->mpResourceManager.get() : nullptr;
}

void SaveImageRef(BinaryOArchive& ar, Image* const& image)
{
    SavePresent(ar, image != nullptr);
    if (image != nullptr)
        ar << image->mFilePath;
}

void LoadImageRef(BinaryIArchive& ar, Image*& image)
{
    // Cleared first, so that a reference saved as absent does not leave an old pointer behind.
    image = nullptr;
    if (!LoadPresent(ar))
        return;
    // The id is read before a manager is sought, so the archive stands at the next field even when
    // the lookup fails.
    std::string id;
    ar >> id;
    if (ResourceManager* resources = GetReferenceResources()) {
        // The manager keeps the image; the reference it hands out is dropped here.
        image = resources->GetImage(id).GetImage();
    }
    if (image == nullptr)
        LogFormat("Can't load image '%s'", id.c_str());
}

void SaveFontRef(BinaryOArchive& ar, Font* const& font)
{
    SavePresent(ar, font != nullptr);
    if (font != nullptr)
        ar << font->mName;
}

void LoadFontRef(BinaryIArchive& ar, Font*& font)
{
    font = nullptr;
    if (!LoadPresent(ar))
        return;
    std::string id;
    ar >> id;
    if (ResourceManager* resources = GetReferenceResources())
        font = resources->GetFont(id);
    if (font == nullptr)
        LogFormat("Can't load font '%s'", id.c_str());
}

void SaveParticleRef(BinaryOArchive& ar, const std::shared_ptr<Pfx::pfxParticleSystem>& system)
{
    SavePresent(ar, system != nullptr);
    if (!system)
        return;
    ar << system->GetResourceName();
    // Alpha is kept at index 0 although the getter hands it out last, so the loops below write
    // alpha, red, green, blue.
    float tint[4];
    system->GetTint(tint[1], tint[2], tint[3], tint[0]);
    float parentTint[4];
    system->GetParentTint(parentTint[1], parentTint[2], parentTint[3], parentTint[0]);
    for (const float value : tint)
        ar << value;
    for (const float value : parentTint)
        ar << value;
    const bool ageEnded = system->GetAge() == -2.0f;
    SaveFlag(ar, system->IsPaused());
    SaveFlag(ar, system->IsInfinite());
    // Stopped needs both conditions, while the ended byte below depends on the kind of system. An
    // infinite system whose emission has stopped at another age is saved with stopped 0 and ended
    // 1, so loading calls EndEmission but not Stop.
    SaveFlag(ar, system->IsEmissionStopped() && ageEnded);
    SaveFlag(ar, system->IsManaged());
    const LumeMatrix3& transform = system->GetTransform();
    ar << transform;
    SaveFlag(ar, system->IsInfinite() ? system->IsEmissionStopped() : ageEnded);
    SaveFlag(ar, system->IsOptional());
}

void LoadParticleRef(BinaryIArchive& ar, std::shared_ptr<Pfx::pfxParticleSystem>& system)
{
    system.reset();
    if (!LoadPresent(ar))
        return;
    std::string id;
    ar >> id;
    float tint[4];
    float parentTint[4];
    for (float& value : tint)
        ar >> value;
    for (float& value : parentTint)
        ar >> value;
    // These flags must be read in the order they were written, with the matrix between the fourth
    // and the fifth.
    const bool paused = LoadFlag(ar);
    const bool infinite = LoadFlag(ar);
    const bool stopped = LoadFlag(ar);
    const bool managed = LoadFlag(ar);
    LumeMatrix3 matrix;
    ar >> matrix;
    const bool ended = LoadFlag(ar);
    const bool optional = LoadFlag(ar);

    // The position can be 0, 0 because the saved matrix replaces it below.
    if (ParticleHost* host = GetParticleHost())
        system = managed ? host->SpawnParticles(id, 0, 0, false) : host->CreateParticleSystem(id, 0, 0);
    if (!system) {
        LogFormat("Can't load particle '%s'", id.c_str());
        return;
    }
    LumeTransform2D transform(false);
    // Assigns the matrix part alone; whatever else the transform holds stays as constructed.
    static_cast<LumeMatrix3&>(transform) = matrix;
    system->SetTransform(transform, false);
    system->SetTint(tint[1], tint[2], tint[3], tint[0]);
    system->SetParentTint(parentTint[1], parentTint[2], parentTint[3], parentTint[0]);
    if (paused)
        system->SetPaused(true);
    if (stopped)
        system->Stop(true);
    system->SetInfinite(infinite);
    if (ended)
        system->EndEmission();
    system->SetOptional(optional);
}

} // namespace Lume
