// Reads the sample data's settings and common texts through the properties reader
// at start-up, as the game does, and reports on the console what it read.
#pragma once

#include <string>

namespace Lume::Showcase {

// Mounts the archives of the data folder (the current folder meanwhile) and reads "properties\default.xml" and
// "properties\localized\Common.xml"; a file that fails has its message, with line
// and file, written to stderr. False when either failed.
bool LoadSampleProperties(const std::string& dataFolder);

} // namespace Lume::Showcase
