// The showcase's "clips" page: a clip tree built in code from the sample
// placeholder images. Nested tinted clips; an endless fader driving a
// subtree; a waver, a rotator and a scaler each carrying a child; a clip on a
// Bezier path and one falling, each with a rider; a placeholder that
// PlaceObject replaces at 1000 ms; and a library clip added twice with
// AddClipCopy.
#pragma once

#include "TimedPages.h"

#include <memory>
#include <string>

namespace Lume::Showcase {

inline constexpr int kClipsPageWidth = 800;
inline constexpr int kClipsPageHeight = 480;
// Four panels across, two down.
inline constexpr int kClipsPanelWidth = kClipsPageWidth / 4;
inline constexpr int kClipsPanelHeight = kClipsPageHeight / 2;
// The panel background, for tests that look for what was drawn on it.
inline constexpr uint32_t kClipsPanelColor = 0xFF222B3A;

// Null, with the reason in error, when the data folder lacks the archives or an image.
std::unique_ptr<TimedPage> MakeClipsPage(const std::string& dataFolder, std::string& error);

} // namespace Lume::Showcase
