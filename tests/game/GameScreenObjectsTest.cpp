// The objects a game screen keeps in its saved state: the hidden-object list
// is saved under its own name and comes back as the same object through every
// shared and weak pointer to it.
#include "objects/HiddenObjectsList.h"

#include "registry/BinaryArchive.h"
#include "registry/SavedState.h"

#include <boost/serialization/shared_ptr.hpp>
#include <boost/serialization/weak_ptr.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Lume::Testing {
namespace {

TEST(GameScreenObjects, AHiddenObjectsListRoundTripsAsOneObjectThroughItsSharedAndWeakPointers)
{
    const std::shared_ptr<TClipContent> content = std::make_shared<HiddenObjectsList>();
    const std::weak_ptr<HiddenObjectsList> weak = std::static_pointer_cast<HiddenObjectsList>(content);
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(SaveToBytes(bytes, "list", [&](BinaryOArchive& ar) { ar << content << weak; }));
    const std::string key = "HiddenObjectsList";
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), key.begin(), key.end()), bytes.end());

    std::shared_ptr<TClipContent> loadedContent;
    std::weak_ptr<HiddenObjectsList> loadedWeak;
    ASSERT_TRUE(LoadFromBytes(bytes, "list.sav", [&](BinaryIArchive& ar) {
        ar >> loadedContent;
        LoadWeakPtr(ar, loadedWeak);
    }));
    const auto loaded = std::dynamic_pointer_cast<HiddenObjectsList>(loadedContent);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loadedWeak.lock(), loaded);
}

} // namespace
} // namespace Lume::Testing
