// Dropping everything a vector of shared pointers holds.
#pragma once

#include <memory>
#include <vector>

namespace Lume {

// Releases every element and leaves the vector empty. The vector is emptied
// before any element is released, so code run by an element's destructor sees
// it empty and may add to it; what it adds stays.
template <typename T> void SharedPtrVectorClear(std::vector<std::shared_ptr<T>>& items)
{
    std::vector<std::shared_ptr<T>> released;
    released.swap(items);
    released.clear();
}

} // namespace Lume
