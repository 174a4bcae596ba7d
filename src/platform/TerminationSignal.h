// The request to end the session that the system sends a running program
// (SIGTERM), caught so that the program can shut down in order.
#pragma once

namespace Lume::Platform {

// Installs the handler once; later calls do nothing.
void WatchTerminationSignal();

// True once for each request that arrived since the last call.
bool TakeTerminationRequest();

} // namespace Lume::Platform
