/*
 * Turns profile numbers into file bases, checks outside text against the same pattern, and probes
 * the data folder to see which numbers are taken. Both searches count upward from 1 and open one
 * record file per step, so nothing is cached and an answer holds only for the moment of the call.
 * When a search fails, the caller's string is left as it was.
 */
#include "screens/ProfileNumbering.h"

#include "profiles/ProfileFiles.h"

#include <cstdio>
#include <fstream>

namespace {

constexpr std::string_view kProfileNumberingPrefix = "Profile_";

bool ProfileNumberingRecordExists(int number)
{
    return ProfileFileExists(ProfileFileBase(number) + ".xml");
}

} // namespace

std::string ProfileFileBase(int number)
{
    if (number < 1 || number > kProfileCount)
        return {};
    // The range check above keeps the text at ten characters plus the terminator, which fits in
    // 16.
    char text[16];
    std::snprintf(text, sizeof text, "Profile_%02d", number);
    return text;
}

bool IsProfileBase(std::string_view text)
{
    // The length test comes first so that both digit reads stay in range. "Profile_07" is 8 + 2
    // characters and gives 0 * 10 + 7 = 7, while "Profile_00" and "Profile_11" pass the digit test
    // and fail the range.
    if (text.size() != kProfileNumberingPrefix.size() + 2 ||
        text.substr(0, kProfileNumberingPrefix.size()) != kProfileNumberingPrefix)
        return false;
    const char tens = text[kProfileNumberingPrefix.size()];
    const char ones = text[kProfileNumberingPrefix.size() + 1];
    if (tens < '0' || tens > '9' || ones < '0' || ones > '9')
        return false;
    const int number = (tens - '0') * 10 + (ones - '0');
    return number >= 1 && number <= kProfileCount;
}

// The explicit length 3 keeps the NUL among the refused characters; a view made from the literal
// alone would stop before it.
bool ProfileFileExists(const std::string& fileName)
{
    // Only a plain name in the data folder, never a path of its own.
    if (fileName.empty() || fileName == "." || fileName == ".." ||
        fileName.find_first_of(std::string_view("/\\\0", 3)) != std::string::npos)
        return false;
    std::ifstream file(ProfilePath(fileName, ""), std::ios::binary);
    return file.is_open();
}

bool FindFreeProfileBase(std::string& base)
{
    for (int number = 1; number <= kProfileCount; ++number) {
        if (!ProfileNumberingRecordExists(number)) {
            base = ProfileFileBase(number);
            return true;
        }
    }
    return false;
}

bool FindFirstProfileBase(std::string& base)
{
    for (int number = 1; number <= kProfileCount; ++number) {
        if (ProfileNumberingRecordExists(number)) {
            base = ProfileFileBase(number);
            return true;
        }
    }
    return false;
}

bool ReadProfileName(int index, std::wstring& name)
{
    if (index < 0 || index >= kProfileCount)
        return false;
    // Callers count from 0 and files from 1, so index 0 reads "Profile_01".
    return ReadStoredProfileName(ProfileFileBase(index + 1), name);
}
