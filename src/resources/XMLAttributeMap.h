// The attributes of an XML start tag: a small ordered map from name to value that
// keeps its storage between tags and remembers the names of recent tags.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "resources/XMLStrings.h"

namespace Lume {

// An ordered map from name to value, iterated in name order, with at most one
// value a name. Clearing it keeps the strings' storage for the next tag, so a
// reader that reuses its element record allocates nothing once the longest names
// and values have been seen. It also keeps the names of the last few kinds of
// tag: when the XML reader fills it with the names of one of them again, in the
// same order, the values are written beside names already in place, and the
// order by name is the one kept from last time.
class XMLAttributeMap {
    // An entry's place in name order: its index, and a key from its first
    // character that settles most comparisons without the names.
    struct Sorted {
        uint64_t first;
        uint32_t index;
    };

public:
    using key_type = std::wstring;
    using mapped_type = std::wstring;
    using value_type = std::pair<std::wstring, std::wstring>;
    using size_type = size_t;

    class const_iterator {
    public:
        using iterator_category = std::bidirectional_iterator_tag;
        using value_type = XMLAttributeMap::value_type;
        using difference_type = std::ptrdiff_t;
        using pointer = const value_type*;
        using reference = const value_type&;

        const_iterator() = default;
        reference operator*() const { return mEntries[mSorted->index]; }
        pointer operator->() const { return &mEntries[mSorted->index]; }
        const_iterator& operator++()
        {
            ++mSorted;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++mSorted;
            return before;
        }
        const_iterator& operator--()
        {
            --mSorted;
            return *this;
        }
        const_iterator operator--(int)
        {
            const_iterator before = *this;
            --mSorted;
            return before;
        }
        bool operator==(const const_iterator& other) const { return mSorted == other.mSorted; }
        bool operator!=(const const_iterator& other) const { return mSorted != other.mSorted; }

    private:
        friend class XMLAttributeMap;
        const_iterator(const value_type* entries, const Sorted* sorted) : mEntries(entries), mSorted(sorted) {}
        const value_type* mEntries = nullptr;
        const Sorted* mSorted = nullptr;
    };
    using iterator = const_iterator;

    XMLAttributeMap() = default;
    XMLAttributeMap(std::initializer_list<value_type> pairs);
    XMLAttributeMap(const XMLAttributeMap& other);
    XMLAttributeMap(XMLAttributeMap&& other) noexcept;
    XMLAttributeMap& operator=(const XMLAttributeMap& other);
    XMLAttributeMap& operator=(XMLAttributeMap&& other) noexcept;
    XMLAttributeMap& operator=(std::initializer_list<value_type> pairs);

    const_iterator begin() const { return const_iterator(Active().entries.data(), Active().sorted.data()); }
    const_iterator end() const
    {
        return const_iterator(Active().entries.data(), Active().sorted.data() + Active().sorted.size());
    }
    size_t size() const { return Active().sorted.size(); }
    bool empty() const { return Active().sorted.empty(); }

    const_iterator find(std::wstring_view name) const;
    size_t count(std::wstring_view name) const { return find(name) != end() ? 1 : 0; }
    bool contains(std::wstring_view name) const { return find(name) != end(); }
    // The value of the name, added empty if the name is new.
    std::wstring& operator[](std::wstring_view name);
    // Adds the pair, or replaces the value when the name is already there.
    void insert_or_assign(std::wstring_view name, std::wstring_view value);
    void clear()
    {
        // Nothing to remember or give back: only the entries in use go.
        if (mFollowing && !mLent) {
            mPending = 0;
            Active().sorted.clear();
            return;
        }
        ClearAndRemember();
    }

    bool operator==(const XMLAttributeMap& other) const;
    bool operator!=(const XMLAttributeMap& other) const { return !(*this == other); }

private:
    friend class XMLParser;

    // One set of entries. The first sorted.size() are in use; the names of the
    // entries stay when the map is cleared, and the first remembered.size() of
    // them, in the order kept there, are the names of the last tag filled into
    // this set.
    struct NameSet {
        std::vector<value_type> entries;
        std::vector<Sorted> sorted;
        std::vector<Sorted> remembered;
    };
    static constexpr size_t kNameSets = 4;

    const NameSet& Active() const { return mSets[mActive]; }
    NameSet& Active() { return mSets[mActive]; }
    // For the XML reader: insert_or_assign, except that while the names follow
    // the remembered ones the order is only settled by Settle(), which the reader
    // calls before it hands the map out.
    void Store(std::wstring_view name, std::wstring_view value);
    // Store, its commonest case kept inline: the next remembered name once more.
    void StoreNext(std::wstring_view name, std::wstring_view value)
    {
        NameSet& set = Active();
        if (mPending > 0 && mFollowing && set.sorted.empty() && mPending < set.remembered.size() &&
            XMLStrings::SameText(set.entries[mPending].first, name)) {
            XMLStrings::SetText(set.entries[mPending].second, value);
            ++mPending;
            return;
        }
        Store(name, value);
    }
    // StoreNext for a name and value given as ASCII bytes, where the name is the
    // next remembered one (the first name picks the set that remembers it). False,
    // with nothing changed, for any other case: Store then takes the decoded text.
    bool StoreNextAscii(const uint8_t* name, size_t nameLength, const uint8_t* value, size_t valueLength)
    {
        if (mPending == 0) {
            if (!Active().sorted.empty())
                return false;
            for (size_t i = 0; i < kNameSets; ++i) {
                NameSet& set = mSets[i];
                if (!set.remembered.empty() && XMLStrings::SameAscii(set.entries[0].first, name, nameLength)) {
                    mActive = uint8_t(i);
                    mFollowing = true;
                    XMLStrings::SetAscii(set.entries[0].second, value, valueLength);
                    mPending = 1;
                    return true;
                }
            }
            return false;
        }
        NameSet& set = Active();
        if (mFollowing && set.sorted.empty() && mPending < set.remembered.size() &&
            XMLStrings::SameAscii(set.entries[mPending].first, name, nameLength)) {
            XMLStrings::SetAscii(set.entries[mPending].second, value, valueLength);
            ++mPending;
            return true;
        }
        return false;
    }
    void Settle()
    {
        if (mPending != 0)
            SettlePending();
    }
    void SettlePending();
    void ClearAndRemember();

    // The value of the name, its old text still there when fresh is set.
    std::wstring& Slot(std::wstring_view name, bool& fresh);
    void PickSet(std::wstring_view firstName);
    void Remember();
    // Left empty, remembering nothing (what a move leaves behind).
    void Forget();

    // The position in the sorted entries where the name is, or would go.
    size_t LowerBound(std::wstring_view name) const;
    std::wstring& Insert(size_t position, std::wstring_view name);

    bool InsideEntries(std::wstring_view text) const;
    static uint64_t FirstKey(std::wstring_view name);
    bool NameAt(size_t position, std::wstring_view name, uint64_t first) const;

    std::array<NameSet, kNameSets> mSets;
    uint8_t mActive = 0;
    uint8_t mNextSpare = 0;
    // Every name since the map was last empty was the next remembered name of
    // the active set; nothing new to remember.
    bool mFollowing = true;
    // The active set's remembered order is in its sorted list, and remembered
    // holds what sorted held; clear() swaps them back.
    bool mLent = false;
    // Entries stored while following, not yet in sorted (which is empty then).
    size_t mPending = 0;
};

} // namespace Lume
