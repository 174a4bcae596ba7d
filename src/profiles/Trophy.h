// The interface of a trophy as the profile and the trophy room see it: a
// statistics listener that can draw its row, announce its win and be reset.
#pragma once

#include "profiles/StatsListener.h"

#include <boost/serialization/access.hpp>

#include <cstdint>
#include <string>

namespace Lume {
class Graphics;
}

class Trophy : public StatsListener {
public:
    // Draws the trophy's row in the trophy room.
    virtual void Draw(std::int32_t row, std::int32_t scrollOffset, Lume::Graphics* g) = 0;
    virtual void Announce() = 0;
    virtual std::wstring GetDisplayName() const = 0;
    virtual std::int32_t GetId() const = 0;
    virtual void Fail() = 0;
    virtual void Complete() = 0;
    virtual void ResetProgress() = 0;

private:
    // Writes nothing: the kinds below write their own state.
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive&, const unsigned int)
    {
    }
};
