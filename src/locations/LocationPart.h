// A shared screen part (menu bar, inventory, a sub-scene's objects container,
// the hidden-object list) as the content of its placeholder in a location's
// scene. The scene holds the part weakly and a saved state holds only which
// part it is: the part's own objects point into the scene, and a saved state
// may not hold an object through itself. After a load the location binds the
// read placeholders to its live parts (BindLoadedParts). Drawing, transforms
// and updates reach the part as if it stood in the placeholder.
#pragma once

#include "registry/ArchiveGuard.h"
#include "scene/ClipContent.h"

#include <boost/serialization/base_object.hpp>
#include <boost/serialization/export.hpp>
#include <boost/serialization/nvp.hpp>
#include <boost/serialization/split_member.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class LocationPart : public Lume::TUpdatable {
public:
    enum class Kind : std::int32_t { Menu = 0, Inventory = 1, Items = 2, List = 3 };

    // Only for loading.
    LocationPart() = default;
    // subScene: the index of the sub-scene whose objects container it shows.
    LocationPart(Kind kind, std::int32_t subScene, std::weak_ptr<Lume::TRenderable> part);
    ~LocationPart() override;
    LocationPart(const LocationPart&) = delete;
    LocationPart& operator=(const LocationPart&) = delete;

    Kind GetKind() const { return mKind; }
    std::int32_t GetSubScene() const { return miSubScene; }
    std::shared_ptr<Lume::TRenderable> GetPart() const { return mPart.lock(); }
    void SetPart(std::weak_ptr<Lume::TRenderable> part) { mPart = std::move(part); }

    // Every placeholder read since the last call (and still alive) is given
    // its part by the resolver; the list is emptied.
    static void
    BindLoadedParts(const std::function<std::shared_ptr<Lume::TRenderable>(Kind, std::int32_t)>& resolve);
    // Forgets the placeholders read and not bound (a failed or trial read).
    static void ForgetLoadedParts();

    std::shared_ptr<Lume::TClipContent> Clone() const override { return nullptr; }
    void Draw(Lume::Graphics* g, const Lume::LumeTransform2D& m) override;
    void SetColor(const Lume::Color& color) override;
    void Update(float dt) override;
    void SetTransform(const Lume::LumeTransform2D& m) override;

private:
    Kind mKind = Kind::Menu;
    std::int32_t miSubScene = 0;
    std::weak_ptr<Lume::TRenderable> mPart;

    void NoteLoaded();

    friend class boost::serialization::access;
    template <class Archive> void save(Archive& ar, const unsigned int) const
    {
        ar& boost::serialization::make_nvp("TUpdatable",
                                           boost::serialization::base_object<const Lume::TUpdatable>(*this));
        const auto kind = static_cast<std::int32_t>(mKind);
        ar& boost::serialization::make_nvp("mKind", kind);
        ar& boost::serialization::make_nvp("miSubScene", miSubScene);
    }
    template <class Archive> void load(Archive& ar, const unsigned int)
    {
        ar& boost::serialization::make_nvp("TUpdatable",
                                           boost::serialization::base_object<Lume::TUpdatable>(*this));
        std::int32_t kind = 0;
        ar& boost::serialization::make_nvp("mKind", kind);
        ar& boost::serialization::make_nvp("miSubScene", miSubScene);
        if (kind < static_cast<std::int32_t>(Kind::Menu) || kind > static_cast<std::int32_t>(Kind::List))
            throw Lume::SavedStateError("a location part of kind " + std::to_string(kind), ar.GetOffset());
        mKind = static_cast<Kind>(kind);
        NoteLoaded();
    }
    BOOST_SERIALIZATION_SPLIT_MEMBER()
};

BOOST_CLASS_EXPORT_KEY2(LocationPart, "LocationPart")
