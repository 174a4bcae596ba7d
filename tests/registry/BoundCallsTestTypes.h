// Stand-ins for the classes that register member functions: one of every
// kind of signature a saved call can have.
#pragma once

#include <boost/serialization/access.hpp>

#include <memory>
#include <string>

namespace BoundCallsTest {

struct TestObject {
    virtual ~TestObject() = default;
    int uses = 0;
};

struct TestWalker {
    explicit TestWalker(int walkerId = 0) : id(walkerId) { ++sLive; }
    TestWalker(const TestWalker& other) : id(other.id) { ++sLive; }
    virtual ~TestWalker() { --sLive; }

    void mUpdate(float dt) { last = dt; }
    void mReset() { hits = 0; }
    void mStep(bool on, int count)
    {
        if (on)
            hits += count;
    }
    bool mAsk(std::string question, bool answer)
    {
        text = std::move(question);
        return answer;
    }
    void mPlace(std::string, bool, TestWalker*) {}
    void mLink(std::weak_ptr<TestWalker>, std::shared_ptr<TestWalker>, std::shared_ptr<TestWalker>) {}
    void mTake(std::shared_ptr<TestWalker>) {}
    void mClick(TestObject& object) { ++object.uses; }
    int mUse(TestObject& object, const std::shared_ptr<TestWalker>& item)
    {
        ++object.uses;
        return item->id;
    }
    void mTwice(int count) { hits = count; }
    void mUnregistered() {}

    // Objects alive now, to see what a load keeps and releases.
    static int sLive;

    int id = 0;
    float last = 0;
    int hits = 0;
    std::string text;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar& id;
    }
};

// An object whose second base part starts away from its start.
struct TwoBases : TestWalker, TestObject {
};

} // namespace BoundCallsTest
