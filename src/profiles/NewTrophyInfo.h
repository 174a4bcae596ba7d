// A trophy pop-up waiting to be shown: the trophy's display name and the
// seconds left before it appears. The queue of them is saved with the
// location state, the delay first.
#pragma once

#include <boost/serialization/string.hpp>
#include <boost/serialization/version.hpp>

#include <string>

struct sNewTrophyInfo {
    std::wstring name;
    float delay = 1.0f;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar& delay;
        ar& name;
    }
};

BOOST_CLASS_VERSION(sNewTrophyInfo, 0)
