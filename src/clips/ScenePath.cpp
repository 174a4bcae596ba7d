/*
 * Cuts the path in place: each dot becomes a terminator and the table points at the piece after
 * it. For "a..b" the components are "a", "" and "b"; for "a.b." they are "a" and "b".
 */
#include "clips/ScenePath.h"

#include <cstring>

PathComponents::PathComponents(const std::string& path)
{
    if (path.empty())
        return;
    char* copy = mInline;
    if (path.size() + 1 > kInlineBytes) {
        mHeap = std::make_unique<char[]>(path.size() + 1);
        copy = mHeap.get();
    }
    std::memcpy(copy, path.c_str(), path.size() + 1);
    mComponents[0] = copy;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (copy[i] != '.')
            continue;
        copy[i] = '\0';
        ++mCount;
        if (i + 1 == path.size())
            break;
        // A closing dot has already left the loop, so 100 components with a final dot still pass.
        if (mCount >= kMaxComponents) {
            mValid = false;
            mCount = 0;
            return;
        }
        mComponents[mCount] = copy + i + 1;
    }
    if (copy[path.size() - 1] != '\0')
        ++mCount;
}
