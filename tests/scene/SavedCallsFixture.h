// A saved state holding one of every kind of saved call and scene reference:
// callables of each form and signature on stand-in classes, a transform
// member bound on a transform tree, image, font, particle and content
// references. The scene tests pin its bytes against a committed hex file; the
// golden writer makes that file and the fuzzer's seeds from it; the fuzzer
// reads inputs into it.
#pragma once

#include "registry/BinaryArchive.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Lume {
class Font;
class Image;
class TClipContent;
class TTransformTree;
} // namespace Lume

namespace Pfx {
class pfxParticleSystem;
}

namespace SavedCallsGolden {

struct TestObject {
    virtual ~TestObject() = default;
    int uses = 0;
};

// The stand-in of a class that registers members of every kind of signature.
class TestWalker {
public:
    explicit TestWalker(int walkerId = 0) : id(walkerId) {}
    virtual ~TestWalker() = default;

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
    void mPlace(std::string name, bool on, TestWalker* other)
    {
        text = std::move(name);
        hits = on && other != nullptr ? other->id : -1;
    }
    void mLink(std::weak_ptr<TestWalker> owner, std::shared_ptr<TestWalker> first, std::shared_ptr<TestWalker> second)
    {
        hits = (owner.lock() ? 1 : 0) + (first ? 2 : 0) + (second ? 4 : 0);
    }
    void mTake(std::shared_ptr<TestWalker> waver) { hits = waver ? waver->id : -1; }
    void mClick(TestObject& object) { ++object.uses; }
    int mUse(TestObject& object, const std::shared_ptr<TestWalker>& item)
    {
        ++object.uses;
        return item ? item->id : -1;
    }

    int id = 0;
    float last = 0;
    int hits = 0;
    std::string text;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int);
};

int Twice(int value);

// Ids the environment defines.
inline constexpr const char* kImageId = "IMAGE_GOLDEN";
inline constexpr const char* kFontId = "FONT_GOLDEN";
inline constexpr const char* kParticleId = "PARTICLE_GOLDEN";

// The resource manager and particle host references are read against, installed while it lives.
class Environment {
public:
    Environment();
    ~Environment();
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

    Lume::Image* GetImage() const;
    Lume::Font* GetFont() const;
    // Spawned (managed) and created systems, in order, as "spawn ID" and "create ID".
    const std::vector<std::string>& HostCalls() const;

    struct State;

private:
    std::unique_ptr<State> mState;
};

struct Fixture {
    // Filled with the golden values; empty, everything stays empty.
    explicit Fixture(const Environment* environment = nullptr);
    ~Fixture();
    Fixture(const Fixture&) = delete;
    Fixture& operator=(const Fixture&) = delete;

    void Save(Lume::BinaryOArchive& ar) const;
    // Reads in place: the callables must not move before the fix-ups are resolved.
    void Load(Lume::BinaryIArchive& ar);

    std::shared_ptr<TestWalker> walker;
    std::shared_ptr<TestWalker> waver;
    std::shared_ptr<Lume::TTransformTree> tree;

    std::function<void()> empty;
    std::function<void(float)> updateOpenRaw;
    std::function<void(float)> updateOpenShared;
    std::function<void()> updateBoundRaw;
    std::function<void()> updateBoundShared;
    std::function<void()> resetRaw;
    std::function<void()> resetShared;
    std::function<void()> translateRaw;
    std::function<void()> translateShared;
    std::function<void()> stepRaw;
    std::function<void()> stepShared;
    std::function<bool()> askRaw;
    std::function<bool()> askShared;
    std::function<void()> placeRaw;
    std::function<void()> linkShared;
    std::function<void()> takeRaw;
    std::function<void(TestObject&)> clickShared;
    std::function<int(TestObject&, std::shared_ptr<TestWalker>&)> useRaw;
    std::function<int(int)> twice;

    Lume::Image* image = nullptr;
    Lume::Image* noImage = nullptr;
    Lume::Font* font = nullptr;
    Lume::Font* noFont = nullptr;
    std::shared_ptr<Pfx::pfxParticleSystem> particle;
    std::shared_ptr<Pfx::pfxParticleSystem> noParticle;
    std::shared_ptr<Lume::TClipContent> content;
};

// The golden fixture's archive.
std::vector<std::uint8_t> GoldenBytes(const Environment& environment);
// Bytes as lines of 32 lower-case hex pairs, and back (blanks and line ends ignored).
std::string ToHex(const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> FromHex(const std::string& text);

} // namespace SavedCallsGolden
