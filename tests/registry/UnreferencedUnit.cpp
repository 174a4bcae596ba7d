// An info in a unit nothing refers to: it is registered only when the library
// holding it is linked whole.
#include "registry/BoundCalls.h"

namespace {

void Ping()
{
}

Lume::nsFunctionInfo::cFunctionInfo<void (*)()> gPingInfo("UnreferencedUnit::mPing", &Ping);

} // namespace
