// What holds items (the inventory and item slots) and the small predicates
// that decide which items a slot takes: by object name or by type name.
#pragma once

#include <boost/serialization/access.hpp>
#include <boost/serialization/assume_abstract.hpp>
#include <boost/serialization/export.hpp>

#include <memory>
#include <string>

class Item;

namespace Lume {
class Graphics;
}

class ItemContainer {
public:
    virtual ~ItemContainer() = default;

    // On success the container holds the item and the caller's pointer is
    // reset, or, for a swapping holder, given the item taken out.
    virtual bool PutItem(std::shared_ptr<Item>& item) = 0;
    // The held item with that object index, handed out; empty when none.
    virtual std::shared_ptr<Item> TakeItem(int objectIndex) = 0;
    // Lets such an item go without handing it out.
    virtual bool RemoveItem(int objectIndex) = 0;
    virtual bool HasItem(int objectIndex) const = 0;
    virtual void Draw(Lume::Graphics* g) {}
    virtual void SetHidden(bool hidden) {}
    // The mouse entered or left a held item.
    virtual void OnItemEnter(Item& item) {}
    virtual void OnItemLeave(Item& item) {}

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive&, const unsigned int)
    {
    }
};

BOOST_SERIALIZATION_ASSUME_ABSTRACT(ItemContainer)

class ItemCondition {
public:
    virtual ~ItemCondition() = default;
    virtual bool Check(const std::shared_ptr<Item>& item) const = 0;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive&, const unsigned int)
    {
    }
};

BOOST_SERIALIZATION_ASSUME_ABSTRACT(ItemCondition)

// A condition on one string of the item.
class ItemStringCondition : public ItemCondition {
public:
    ItemStringCondition() = default;
    explicit ItemStringCondition(std::string value) : msValue(std::move(value)) {}

    std::string msValue;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// The item's object name equals the value (case-sensitive); never an empty pointer.
class ItemNameCondition : public ItemStringCondition {
public:
    ItemNameCondition() = default;
    explicit ItemNameCondition(std::string name) : ItemStringCondition(std::move(name)) {}

    bool Check(const std::shared_ptr<Item>& item) const override;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// The same on the item's type name.
class ItemTypeCondition : public ItemStringCondition {
public:
    ItemTypeCondition() = default;
    explicit ItemTypeCondition(std::string type) : ItemStringCondition(std::move(type)) {}

    bool Check(const std::shared_ptr<Item>& item) const override;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

BOOST_CLASS_EXPORT_KEY2(ItemStringCondition, "ItemStringCondition")
BOOST_CLASS_EXPORT_KEY2(ItemNameCondition, "ItemNameCondition")
BOOST_CLASS_EXPORT_KEY2(ItemTypeCondition, "ItemTypeCondition")
