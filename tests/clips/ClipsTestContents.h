// Contents for the clip tests: a renderable that logs every call it gets, a
// modifier that applies a fixed transform and counts its updates, and a
// content that removes its own clip when updated.
#pragma once

#include "clips/Clip.h"
#include "graphics/Color.h"
#include "scene/TransModifiers.h"

#include <boost/serialization/base_object.hpp>
#include <boost/serialization/string.hpp>

#include <string>
#include <vector>

namespace ClipsTest {

struct Call {
    std::string who;
    std::string what;  // "draw", "color", "update", "transform"
    Lume::LumeTransform2D matrix;
    Lume::Color color;
};
inline std::vector<Call> gCalls;

inline std::vector<std::string> Calls(const std::string& what)
{
    std::vector<std::string> names;
    for (const Call& call : gCalls)
        if (call.what == what)
            names.push_back(call.who);
    return names;
}

class LoggingContent : public Lume::TRenderable {
public:
    LoggingContent() = default;
    explicit LoggingContent(std::string name, bool cloneable = true) : mName(std::move(name)), mCloneable(cloneable) {}

    void Draw(Lume::Graphics*, const Lume::LumeTransform2D& m) override { gCalls.push_back({mName, "draw", m, {}}); }
    void SetColor(const Lume::Color& c) override
    {
        mColor = c;
        gCalls.push_back({mName, "color", {}, c});
    }
    void Update(float) override { gCalls.push_back({mName, "update", {}, {}}); }
    void SetTransform(const Lume::LumeTransform2D& m) override { gCalls.push_back({mName, "transform", m, {}}); }
    std::shared_ptr<Lume::TClipContent> Clone() const override
    {
        if (!mCloneable)
            return nullptr;
        return std::make_shared<LoggingContent>(mName + "'");
    }

    std::string mName;
    bool mCloneable = true;
    Lume::Color mColor;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar& boost::serialization::base_object<Lume::TRenderable>(*this);
        ar& mName;
    }
};

class FixedModifier : public TTransModifer {
public:
    explicit FixedModifier(const Lume::LumeTransform2D& m) : mTransform(m) {}
    const Lume::LumeTransform2D& GetTransform() const override { return mTransform; }
    void Update() override { ++mUpdates; }
    void Restart() override {}
    std::shared_ptr<TTransModifer> Clone() const override { return std::make_shared<FixedModifier>(*this); }

    Lume::LumeTransform2D mTransform;
    int mUpdates = 0;
};

// Removes its clip (by name, holding no pointer to it) from the clip's parent
// on its first update.
class SelfRemovingContent : public Lume::TRenderable {
public:
    void Update(float) override
    {
        if (const std::shared_ptr<ClipBase> parent = mParent.lock()) {
            mParent.reset();
            parent->RemoveChild(mClipName);
        }
    }
    std::weak_ptr<ClipBase> mParent;
    std::string mClipName;
};

inline Lume::LumeVector2 Translation(const Lume::LumeTransform2D& m)
{
    return {m.m[0][2], m.m[1][2]};
}

} // namespace ClipsTest
