// Small string helpers shared by the XML reader and its attribute map: names and
// values are short, and these keep a string's storage when it is overwritten.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace Lume::XMLStrings {

// Names are short: a plain loop beats a library call here.
inline int CompareNames(std::wstring_view left, std::wstring_view right)
{
    const size_t common = std::min(left.size(), right.size());
    for (size_t i = 0; i < common; ++i) {
        if (left[i] != right[i])
            return left[i] < right[i] ? -1 : 1;
    }
    return left.size() < right.size() ? -1 : (left.size() > right.size() ? 1 : 0);
}

inline bool SameText(std::wstring_view left, std::wstring_view right)
{
    if (left.size() != right.size())
        return false;
    for (size_t i = 0; i < left.size(); ++i) {
        if (left[i] != right[i])
            return false;
    }
    return true;
}

// Replaces target's characters, keeping its storage: cheaper than assign, which
// must allow for text that lies inside target.
inline void SetText(std::wstring& target, std::wstring_view text)
{
    if (std::less_equal<>()(target.data(), text.data()) &&
        std::less_equal<>()(text.data(), target.data() + target.size())) {
        target.assign(text);
        return;
    }
    // Over characters already there, the copy needs no library call.
    if (text.size() <= target.size()) {
        std::copy(text.begin(), text.end(), target.data());
        target.resize(text.size());
        return;
    }
    target.clear();
    target.append(text.data(), text.size());
}

} // namespace Lume::XMLStrings
