// How the menus number and find the profile files: profile n (1 to 10) has the
// file base "Profile_%02d", and a number is in use when its ".xml" file exists
// in the application-data folder. Only these ten bases ever become file names
// here, so a base read from outside (a setting) is checked with IsProfileBase
// before it is used.
#pragma once

#include <string>
#include <string_view>

inline constexpr int kProfileCount = 10;

// "Profile_01" ... "Profile_10"; empty for a number outside 1 to 10.
std::string ProfileFileBase(int number);
// True only for the exact texts "Profile_01" ... "Profile_10".
bool IsProfileBase(std::string_view text);
// True when the file of that plain name opens for reading in the data folder.
bool ProfileFileExists(const std::string& fileName);
// The base of the lowest number whose ".xml" is missing; false when all ten exist.
bool FindFreeProfileBase(std::string& base);
// The base of the lowest number whose ".xml" exists; false when there is none.
bool FindFirstProfileBase(std::string& base);
// The stored display name of profile number index + 1 (index 0 to 9).
bool ReadProfileName(int index, std::wstring& name);
