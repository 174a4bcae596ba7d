/*
 * Keeps a tag's attributes in entries as they arrive, while a separate list of indexes gives their
 * name order. Store picks a name set by the tag's first name and, while names match the remembered
 * ones, writes only values and counts them in mPending. A name that departs from them goes through
 * insert_or_assign, which settles the pending entries and searches. Pending entries are in no
 * sorted list, so Settle must run before lookup, iteration, copying or comparison.
 */
#include "resources/XMLAttributeMap.h"

#include <algorithm>
#include <functional>

#include "resources/XMLStrings.h"

namespace Lume {

using XMLStrings::CompareNames;
using XMLStrings::SameText;
using XMLStrings::SetText;

XMLAttributeMap::XMLAttributeMap(std::initializer_list<value_type> pairs)
{
    *this = pairs;
}

// Only the entries in use are copied, not the other sets or a remembered order. With mFollowing
// false, the next clear() records the copied names.
XMLAttributeMap::XMLAttributeMap(const XMLAttributeMap& other) : mFollowing(false)
{
    const NameSet& from = other.Active();
    NameSet& set = Active();
    set.entries.assign(from.entries.begin(), from.entries.begin() + ptrdiff_t(from.sorted.size()));
    set.sorted = from.sorted;
}

XMLAttributeMap::XMLAttributeMap(XMLAttributeMap&& other) noexcept
    : mSets(std::move(other.mSets)), mActive(other.mActive), mNextSpare(other.mNextSpare),
      mFollowing(other.mFollowing), mLent(other.mLent), mPending(other.mPending)
{
    other.Forget();
}

XMLAttributeMap& XMLAttributeMap::operator=(XMLAttributeMap&& other) noexcept
{
    if (this == &other)
        return *this;
    mSets = std::move(other.mSets);
    mActive = other.mActive;
    mNextSpare = other.mNextSpare;
    mFollowing = other.mFollowing;
    mLent = other.mLent;
    mPending = other.mPending;
    other.Forget();
    return *this;
}

// Both index lists must go, as the entries they point into have been moved away. The flags let the
// next clear() take its short path.
void XMLAttributeMap::Forget()
{
    for (NameSet& set : mSets) {
        set.sorted.clear();
        set.remembered.clear();
    }
    mFollowing = true;
    mPending = 0;
    mLent = false;
}

XMLAttributeMap& XMLAttributeMap::operator=(const XMLAttributeMap& other)
{
    if (this == &other)
        return *this;
    clear();
    // The names written below replace ones the remembered order refers to, so mFollowing must be
    // false for the next clear() to renew that order.
    mFollowing = false;
    const NameSet& from = other.Active();
    NameSet& set = Active();
    const size_t count = from.sorted.size();
    if (set.entries.size() < count)
        set.entries.resize(count);
    for (size_t i = 0; i < count; ++i) {
        set.entries[i].first = from.entries[i].first;
        set.entries[i].second = from.entries[i].second;
    }
    set.sorted = from.sorted;
    return *this;
}

XMLAttributeMap& XMLAttributeMap::operator=(std::initializer_list<value_type> pairs)
{
    clear();
    mFollowing = false;
    // As a map built from a list: the first pair of a name is the one kept.
    for (const value_type& pair : pairs) {
        const size_t position = LowerBound(pair.first);
        if (!NameAt(position, pair.first, FirstKey(pair.first)))
            Insert(position, pair.first) = pair.second;
    }
    return *this;
}

void XMLAttributeMap::ClearAndRemember()
{
    // mFollowing is tested first: a lent order that may have gained a name is copied whole, while
    // an untouched one is only swapped back.
    if (!mFollowing)
        Remember();
    else if (mLent)
        Active().sorted.swap(Active().remembered);
    mLent = false;
    mFollowing = true;
    mPending = 0;
    Active().sorted.clear();
}

// The names in use become the active set's remembered ones.
void XMLAttributeMap::Remember()
{
    NameSet& set = Active();
    set.remembered = set.sorted;
}

// For the first name of a tag: the set whose remembered names begin with it, or
// the next set in turn, which forgets its names.
void XMLAttributeMap::PickSet(std::wstring_view firstName)
{
    // Only the first name is compared; Store checks each later one as it comes. If two sets begin
    // with the same name, the lower index wins.
    for (size_t i = 0; i < kNameSets; ++i) {
        NameSet& set = mSets[i];
        if (!set.remembered.empty() && SameText(set.entries[0].first, firstName)) {
            mActive = uint8_t(i);
            mFollowing = true;
            return;
        }
    }
    mActive = mNextSpare;
    mNextSpare = uint8_t((mNextSpare + 1) % kNameSets);
    Active().remembered.clear();
    mFollowing = false;
}

// Orders names as their first characters do (as signed wide characters, the
// empty name first); names that share it need a full comparison.
uint64_t XMLAttributeMap::FirstKey(std::wstring_view name)
{
    // Flipping the top bit turns signed order into unsigned, and adding one leaves 0 to the empty
    // name. 'a' (0x61) gives 0x80000062; the largest key, 0x100000000, needs more than 32 bits.
    return name.empty() ? 0 : uint64_t(uint32_t(name[0]) ^ 0x80000000u) + 1;
}

bool XMLAttributeMap::NameAt(size_t position, std::wstring_view name, uint64_t first) const
{
    const NameSet& set = Active();
    return position < set.sorted.size() && set.sorted[position].first == first &&
           CompareNames(set.entries[set.sorted[position].index].first, name) == 0;
}

size_t XMLAttributeMap::LowerBound(std::wstring_view name) const
{
    const NameSet& set = Active();
    const uint64_t first = FirstKey(name);
    size_t low = 0;
    size_t high = set.sorted.size();
    // Finds the first name not less than the one sought. With a, c and e sorted, looking for d
    // tries c (low becomes 2), then e (high becomes 2), and returns 2, where d would go.
    while (low < high) {
        const size_t middle = (low + high) / 2;
        const Sorted& other = set.sorted[middle];
        if (other.first < first || (other.first == first && CompareNames(set.entries[other.index].first, name) < 0))
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

bool XMLAttributeMap::InsideEntries(std::wstring_view text) const
{
    // Short strings keep their characters inside the entry itself, so these move
    // when the entries grow.
    const std::vector<value_type>& entries = Active().entries;
    const char* const data = reinterpret_cast<const char*>(text.data());
    const char* const first = reinterpret_cast<const char*>(entries.data());
    const char* const last = first + entries.size() * sizeof(value_type);
    return std::less_equal<>()(first, data) && std::less<>()(data, last);
}

std::wstring& XMLAttributeMap::Insert(size_t position, std::wstring_view name)
{
    NameSet& set = Active();
    // The entry after those in use is taken, whether spare from an earlier tag or new; only the
    // index list shifts to make room at position.
    const size_t index = set.sorted.size();
    if (index == set.entries.size()) {
        if (InsideEntries(name)) {
            const std::wstring copy(name);
            return Insert(position, copy);
        }
        set.entries.emplace_back();
    }
    value_type& entry = set.entries[index];
    if (!SameText(entry.first, name))
        SetText(entry.first, name);
    entry.second.clear();
    set.sorted.insert(set.sorted.begin() + ptrdiff_t(position), Sorted{FirstKey(name), uint32_t(index)});
    return entry.second;
}

std::wstring& XMLAttributeMap::Slot(std::wstring_view name, bool& fresh)
{
    // LowerBound sees only sorted, so pending entries are settled first. With a, b, c remembered
    // and a stored, a new d takes entry 1 from b; the remembered order is then stale, hence
    // mFollowing goes false.
    Settle();
    mFollowing = false;
    const size_t position = LowerBound(name);
    if (NameAt(position, name, FirstKey(name))) {
        fresh = false;
        return Active().entries[Active().sorted[position].index].second;
    }
    fresh = true;
    return Insert(position, name);
}

void XMLAttributeMap::Store(std::wstring_view name, std::wstring_view value)
{
    if (Active().sorted.empty()) {
        if (mPending == 0)
            PickSet(name);
        NameSet& set = Active();
        if (mFollowing) {
            if (mPending < set.remembered.size() && SameText(set.entries[mPending].first, name)) {
                SetText(set.entries[mPending].second, value);
                ++mPending;
                return;
            }
            // The last name given once more (a value that ends a tag is stored twice).
            if (mPending > 0 && SameText(set.entries[mPending - 1].first, name)) {
                SetText(set.entries[mPending - 1].second, value);
                return;
            }
        }
    }
    insert_or_assign(name, value);
}

// The entries stored while following take their places as the remembered order gives them.
void XMLAttributeMap::SettlePending()
{
    NameSet& set = Active();
    if (mPending == set.remembered.size()) {
        // The remembered order is lent to the entries in use, and taken back when
        // they are cleared.
        set.sorted.swap(set.remembered);
        mLent = true;
    } else {
        // Keeps the remembered order but leaves out names not stored this time. With entries name,
        // id, x the order is 1, 0, 2; two pending entries give 1, 0.
        for (const Sorted& entry : set.remembered) {
            if (entry.index < mPending)
                set.sorted.push_back(entry);
        }
    }
    mPending = 0;
}

XMLAttributeMap::const_iterator XMLAttributeMap::find(std::wstring_view name) const
{
    const size_t position = LowerBound(name);
    if (!NameAt(position, name, FirstKey(name)))
        return end();
    return const_iterator(Active().entries.data(), Active().sorted.data() + position);
}

std::wstring& XMLAttributeMap::operator[](std::wstring_view name)
{
    bool fresh = false;
    std::wstring& value = Slot(name, fresh);
    if (fresh)
        value.clear();
    return value;
}

void XMLAttributeMap::insert_or_assign(std::wstring_view name, std::wstring_view value)
{
    const NameSet& set = Active();
    // A value lying inside a full set of entries is copied first, as growing them could move its
    // characters. The copy lies outside, so the inner call goes straight on.
    if (set.sorted.size() == set.entries.size() && InsideEntries(value)) {
        const std::wstring copy(value);
        insert_or_assign(name, copy);
        return;
    }
    bool fresh = false;
    SetText(Slot(name, fresh), value);
}

bool XMLAttributeMap::operator==(const XMLAttributeMap& other) const
{
    // Sizes are compared first because std::equal would otherwise read past the end of a shorter
    // other map.
    return size() == other.size() && std::equal(begin(), end(), other.begin());
}

} // namespace Lume
