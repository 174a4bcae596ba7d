// Keeps the location factory's table of makers for the length of a test and
// puts it back afterwards, so that the test screens one test registers under
// the location names never reach the next.
#pragma once

#include "screens/LocationFactory.h"

namespace Lume::Testing {

class LocationMakersScope {
public:
    LocationMakersScope() : mSaved(GetLocationMakers()) {}
    ~LocationMakersScope() { SetLocationMakers(mSaved); }
    LocationMakersScope(const LocationMakersScope&) = delete;
    LocationMakersScope& operator=(const LocationMakersScope&) = delete;

private:
    LocationMakerTable mSaved;
};

} // namespace Lume::Testing
