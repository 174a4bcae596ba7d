// Contents for the scene tests: a renderable that records the matrices it is
// drawn with, and an updatable that records the transforms it is given.
#pragma once

#include "scene/TransformTree.h"

#include <boost/serialization/base_object.hpp>

#include <string>
#include <vector>

namespace SceneTest {

// Every draw of any RecordingRenderable, in order.
struct DrawRecord {
    std::string name;
    Lume::LumeTransform2D matrix;
};
inline std::vector<DrawRecord> gDraws;

class RecordingRenderable : public Lume::TRenderable {
public:
    RecordingRenderable() = default;
    explicit RecordingRenderable(std::string name) : mName(std::move(name)) {}
    void Draw(Lume::Graphics*, const Lume::LumeTransform2D& m) override { gDraws.push_back({mName, m}); }

    std::string mName;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar& boost::serialization::base_object<Lume::TRenderable>(*this);
        ar& mName;
    }
};

class RecordingUpdatable : public Lume::TUpdatable {
public:
    void SetTransform(const Lume::LumeTransform2D& m) override { mTransforms.push_back(m); }

    std::vector<Lume::LumeTransform2D> mTransforms;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar& boost::serialization::base_object<Lume::TUpdatable>(*this);
    }
};

} // namespace SceneTest
