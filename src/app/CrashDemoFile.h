// Finishes a demo recording that a crash cut short: an idle record closes the
// stream and the file is saved where the recording was going.
#pragma once

#include "app/DemoFile.h"
#include "platform/CrashFacts.h"

#include <string>

namespace Lume {

class Buffer;

// Appends the idle record to the stream, with idle gap records first when the
// last record lies more than 15 steps back.
void AppendCrashIdleRecord(Buffer& stream, int32_t updateCount, int32_t lastRecordUpdate);
// The whole demo file for the crashed recording, idle record included.
std::string BuildCrashDemoFile(const Platform::CrashDemoState& demo, const std::string& productVersion);
// Writes it to the recording's path; false with the reason when it fails.
bool WriteCrashDemoFile(const Platform::CrashFacts& facts, std::string& error);

} // namespace Lume
