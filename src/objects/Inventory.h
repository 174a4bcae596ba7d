// The player's item bar at the bottom of a game screen: twelve places in a row,
// each a stack of items of one name with a count beside stacks of two or more.
// Items arrive at once (AddItem) or fly to their place (PutItem, then
// UpdateIncomingItems every frame); the player takes them out one by one.
#pragma once

#include "graphics/Vector.h"
#include "objects/ItemContainer.h"
#include "scene/ClipContent.h"

#include <boost/serialization/access.hpp>
#include <boost/serialization/export.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Lume {
class Font;
class Graphics;
} // namespace Lume

class Item;

class Inventory : public Lume::TUpdatable, public ItemContainer {
public:
    static constexpr int kPlaceCount = 12;
    // Where an item is centred vertically, and the band of a drop, below the bar's top.
    static constexpr float kItemCentreY = 24.0f;
    static constexpr float kDropBandHeight = 48.0f;

    // One place: its stack (the first item is the one shown) and the object
    // name of its items; an empty name is a free place.
    struct sGroup {
        std::vector<std::shared_ptr<Item>> mItems;
        std::string msName;
    };
    // An item flying into a place.
    struct sFloating {
        std::shared_ptr<Item> mItem;
        std::int32_t miGroup = 0;
    };

    // An empty inventory that knows its own shared owner.
    static std::shared_ptr<Inventory> Create();

    // Default values; used directly only by loading (Create sets the self link).
    Inventory();
    ~Inventory() override;
    Inventory(const Inventory&) = delete;
    Inventory& operator=(const Inventory&) = delete;

    // Scene content.
    std::shared_ptr<Lume::TClipContent> Clone() const override { return nullptr; }
    void ShowDebugInfo() override;
    // Draws the bar while active.
    void Draw(Lume::Graphics* g, const Lume::LumeTransform2D& m) override;
    void SetColor(const Lume::Color&) override {}
    void Update(float) override {}
    // The bar's top-left corner is the clip's translation.
    void SetTransform(const Lume::LumeTransform2D& m) override;

    // Stores an item in its place at once. Refused (item left with the caller)
    // while inactive or locked, for an empty pointer, or an item already in
    // state 1; otherwise the caller's pointer is reset.
    virtual bool AddItem(std::shared_ptr<Item>& item);
    // Every stored and flying item loses its container link; places keep their names.
    virtual void Clear();

    // Item container: PutItem starts a flight to the place under the item (when
    // that place holds the same name or none) or to the item's own place.
    bool PutItem(std::shared_ptr<Item>& item) override;
    // Items in flight are not searched.
    std::shared_ptr<Item> TakeItem(int objectIndex) override;
    bool RemoveItem(int objectIndex) override;
    bool HasItem(int objectIndex) const override;
    void Draw(Lume::Graphics* g) override;
    void SetHidden(bool) override {}
    // Plays the hover sound while the bar is active and the item enabled.
    void OnItemEnter(Item& item) override;
    void OnItemLeave(Item&) override {}

    // Switches every item (every member of a stack and every flying item) and
    // the bar on or off. Registered as "Inventory::mSetActive".
    void mSetActive(bool active);
    // One frame of the flights.
    void UpdateIncomingItems();
    // The shown item of every place back on its place's centre.
    void UpdatePositions();

    bool IsActive() const { return mbActive; }
    bool IsLocked() const { return mbLocked; }
    void SetLocked(bool locked) { mbLocked = locked; }
    float GetSlotWidth() const { return mfSlotWidth; }
    const Lume::LumeVector2& GetPosition() const { return mPosition; }
    // The bar rectangle the game screen tests drops against.
    int GetWidth() const { return miWidth; }
    int GetHeight() const { return miHeight; }
    const sGroup& GetGroup(int place) const { return mGroups[static_cast<std::size_t>(place)]; }
    const std::vector<sFloating>& GetIncoming() const { return mIncoming; }
    // Centre of a place (0..11).
    Lume::LumeVector2 PlaceCentre(int place) const;

    // The process-wide count font (null: no counts) and hover sound id, set
    // once at start-up; ResetClassValues restores null and "SND_COMMON_GUI_OVER".
    static void SetCountFont(Lume::Font* font);
    static Lume::Font* GetCountFont();
    static void SetHoverSound(const std::string& soundId);
    static const std::string& GetHoverSound();
    static void ResetClassValues();

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);

    // The first place of the item's name, else the first free place, else 11.
    int FindPlace(const Item& item) const;
    // Appends to a place (a negative one, or one past the last, is 11); a
    // stacked item is switched off. Answers the place used.
    int Push(const std::shared_ptr<Item>& item, int place);
    // Lets the item at that position go: it loses its container link, the next
    // item of the stack is switched on, or the place is freed.
    void RemoveFromPlace(int place, int position);
    bool FindItem(int objectIndex, int& place, int& position) const;
    // Takes the item out of the bar into the cursor's state (switched on when
    // switchOn); null when the bar is off or locked or does not hold it.
    std::shared_ptr<Item> LetItemGo(int objectIndex, bool switchOn);
    // The place under a dropped item, or -1.
    int PlaceUnder(const Item& item) const;
    bool Accepts(const std::shared_ptr<Item>& item) const;
    std::weak_ptr<ItemContainer> ContainerLink() const;

    std::weak_ptr<Inventory> mSelf;
    float mfSlotWidth = 60.0f;
    bool mbLocked = false;
    bool mbActive = true;
    Lume::LumeVector2 mPosition;
    std::int32_t miWidth = 720;
    std::int32_t miHeight = 64;
    std::array<sGroup, kPlaceCount> mGroups;
    std::vector<sFloating> mIncoming;
};

BOOST_CLASS_EXPORT_KEY2(Inventory, "Inventory")
