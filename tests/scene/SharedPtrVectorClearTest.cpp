/*
 * Checks that SharedPtrVectorClear empties the vector before its elements are released, so that an
 * element's destructor may look at the vector or add to it.
 */
#include "scene/SharedPtrVectorClear.h"

#include <gtest/gtest.h>

#include <functional>

namespace Lume {
namespace {

// Runs its action when destroyed.
struct OnRelease {
    explicit OnRelease(std::function<void()> onRelease) : action(std::move(onRelease)) {}
    // The action must not be empty: calling an empty std::function throws, which ends the program
    // when it happens in a destructor.
    ~OnRelease() { action(); }
    std::function<void()> action;
};

using Items = std::vector<std::shared_ptr<OnRelease>>;

TEST(SharedPtrVectorClearTest, ReleasesEveryElementOfAnAlreadyEmptiedVector)
{
    Items items;
    std::vector<std::size_t> sizesSeen;
    // Each element notes the vector's size as it dies; zeros show it was emptied first.
    for (int i = 0; i < 3; ++i)
        items.push_back(std::make_shared<OnRelease>([&] { sizesSeen.push_back(items.size()); }));
    std::shared_ptr<OnRelease> kept = std::make_shared<OnRelease>([] {});
    items.push_back(kept);

    SharedPtrVectorClear(items);
    EXPECT_EQ(sizesSeen, (std::vector<std::size_t>{0, 0, 0}));
    EXPECT_TRUE(items.empty());
    EXPECT_EQ(kept.use_count(), 1) << "an element held elsewhere only loses the vector's share";

    // An element whose release queues a new one: the new one stays.
    items.push_back(
        std::make_shared<OnRelease>([&] { items.push_back(std::make_shared<OnRelease>([] {})); }));
    SharedPtrVectorClear(items);
    EXPECT_EQ(items.size(), 1u);
}

} // namespace
} // namespace Lume
