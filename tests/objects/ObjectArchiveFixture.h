// A saved state holding one of every game-object record: an inventory with two
// stacks and an item in flight, an item slot holding an item under both kinds
// of condition, an active object whose handlers are a registered member of a
// test class and the inventory's registered switch, and an item lying in an
// objects container. The archive tests round-trip it and break it; its seed
// writer gives the fuzzer its seeds; the fuzzer reads inputs into it.
//
// The objects take object-table entries: a fixture that was saved must be gone
// before its archive is read back, as the entries are restored by index.
#pragma once

#include "registry/BinaryArchive.h"

#include <boost/serialization/access.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ActiveObject;
class Inventory;
class Item;
class ItemNameCondition;
class ItemSlot;
class ItemTypeCondition;
class ObjectsContainer;

namespace Lume {
class Image;
}

namespace ObjectArchiveGolden {

// The stand-in of a location whose member is an object's click handler.
class ClickCounter {
public:
    virtual ~ClickCounter() = default;
    void mClicked(ActiveObject& object);

    int clicks = 0;
    int lastIndex = -1;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int);
};

// Resource ids the environment defines.
inline constexpr const char* kLayerImageId = "IMAGE_ARCHIVE_LAYER";
inline constexpr const char* kIconImageId = "IMAGE_ARCHIVE_ICON";
inline constexpr const char* kItemImageId = "IMAGE_ARCHIVE_ITEM";
inline constexpr const char* kMaskImageId = "IMAGE_ARCHIVE_MASK";
inline constexpr const char* kParticleId = "PARTICLE_ARCHIVE";

// The bar's corner and the names of what the fixture holds.
inline constexpr float kBarX = 100.0f;
inline constexpr float kBarY = 700.0f;

// The resource manager and particle host that references are read against,
// installed while it lives.
class Environment {
public:
    Environment();
    ~Environment();
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

    Lume::Image* GetImage(const char* id) const;

    struct State;

private:
    std::unique_ptr<State> mState;
};

struct Fixture {
    // Filled with the golden objects, the handler bound to counter; without an
    // environment everything stays empty (the form loading fills).
    explicit Fixture(const Environment* environment = nullptr, std::shared_ptr<ClickCounter> counter = nullptr);
    ~Fixture();
    Fixture(const Fixture&) = delete;
    Fixture& operator=(const Fixture&) = delete;

    void Save(Lume::BinaryOArchive& ar) const;
    // Reads the top-level objects and finds the others among them.
    void Load(Lume::BinaryIArchive& ar);
    // The loaded click handler calls the live counter instead of the loaded one.
    void ResolveHandlers(const std::shared_ptr<ClickCounter>& live) const;

    std::shared_ptr<ObjectsContainer> container;
    std::shared_ptr<Inventory> inventory;
    std::shared_ptr<ItemNameCondition> nameCondition;
    std::shared_ptr<ItemTypeCondition> typeCondition;
    std::shared_ptr<ClickCounter> counter;

    // Found in the containers above (after loading too).
    std::shared_ptr<ActiveObject> lever;
    std::shared_ptr<ItemSlot> slot;
    std::shared_ptr<Item> feather;   // lying in the container
    std::shared_ptr<Item> key;       // in the slot
    std::vector<std::shared_ptr<Item>> stones;  // place 0, a stack of two
    std::shared_ptr<Item> stick;     // place 1
    std::shared_ptr<Item> shell;     // flying to place 2
};

// The fixture's archive; empty when it could not be saved.
std::vector<std::uint8_t> GoldenBytes(const Environment& environment);

} // namespace ObjectArchiveGolden
