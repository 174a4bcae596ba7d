#include "SampleProperties.h"

#include "platform/Folders.h"
#include "resources/PakInterface.h"
#include "resources/PropertiesParser.h"

#include <cstdio>

namespace Lume::Showcase {

namespace {

// Counts what the reader hands over; the showcase has no use for the values yet.
class CountingTables : public PropertiesHost {
public:
    void SetString(const std::string&, const std::wstring&) override { ++mCount; }
    void SetBoolean(const std::string&, bool) override { ++mCount; }
    void SetInteger(const std::string&, int) override { ++mCount; }
    void SetDouble(const std::string&, double) override { ++mCount; }
    void InsertStringArray(const std::string&, const std::vector<std::string>&) override { ++mCount; }

    int mCount = 0;
};

// The console takes UTF-8; error texts may quote text from the file.
std::string ToUtf8(const std::wstring& text)
{
    std::string bytes;
    for (const wchar_t ch : text) {
        const auto code = uint32_t(ch);
        if (code < 0x80) {
            bytes += char(code);
        } else if (code < 0x800) {
            bytes += char(0xC0 | (code >> 6));
            bytes += char(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            bytes += char(0xE0 | (code >> 12));
            bytes += char(0x80 | ((code >> 6) & 0x3F));
            bytes += char(0x80 | (code & 0x3F));
        } else {
            bytes += char(0xF0 | (code >> 18));
            bytes += char(0x80 | ((code >> 12) & 0x3F));
            bytes += char(0x80 | ((code >> 6) & 0x3F));
            bytes += char(0x80 | (code & 0x3F));
        }
    }
    return bytes;
}

} // namespace

bool LoadSampleProperties(const std::string& dataFolder)
{
    // Data names are relative to the data folder, as in the game; the showcase goes back
    // afterwards so that its own paths keep their meaning.
    const std::string previousFolder = Platform::CurrentFolder();
    if (!Platform::ChangeFolder(dataFolder)) {
        std::fprintf(stderr, "showcase: cannot enter the data folder %s\n", dataFolder.c_str());
        return false;
    }
    // Mounted in the game's order; a missing archive leaves its names to the disk.
    PakInterface archives;
    archives.AddPakFile("2dGame\\data\\Game.pak", "..\\2DGAME\\DATA\\GAME\\");
    archives.AddPakFile("Properties.pak", "properties\\");

    bool allRead = true;
    for (const char* name : {"properties\\default.xml", "properties\\localized\\Common.xml"}) {
        CountingTables tables;
        PropertiesParser parser(&tables);
        if (parser.ParseFile(name)) {
            std::printf("showcase: read %d values from %s\n", tables.mCount, name);
        } else {
            std::fprintf(stderr, "showcase: %s\n", ToUtf8(parser.GetErrorText()).c_str());
            allRead = false;
        }
    }
    Platform::ChangeFolder(previousFolder);
    return allRead;
}

} // namespace Lume::Showcase
