// The properties reader on a file, storing what it reads the way the
// application's tables do.
#include "FuzzSupport.h"
#include "resources/PropertiesParser.h"

#include <map>
#include <vector>

using namespace Lume;

namespace {

class TableHost : public PropertiesHost {
public:
    void SetString(const std::string& id, const std::wstring& value) override { mStrings[id] = value; }
    void SetBoolean(const std::string& id, bool value) override { mBooleans[id] = value; }
    void SetInteger(const std::string& id, int value) override { mIntegers[id] = value; }
    void SetDouble(const std::string& id, double value) override { mDoubles[id] = value; }
    // emplace keeps the first array stored under an id, while the setters above overwrite: of two
    // arrays with one id the first stays, of two integers the last.
    void InsertStringArray(const std::string& id, const std::vector<std::string>& value) override
    {
        mArrays.emplace(id, value);
    }

private:
    std::map<std::string, std::wstring> mStrings;
    std::map<std::string, bool> mBooleans;
    std::map<std::string, int> mIntegers;
    std::map<std::string, double> mDoubles;
    std::map<std::string, std::vector<std::string>> mArrays;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A static initialiser runs once per process, so the logs are silenced on the first input
    // only.
    static const bool quiet = (Fuzz::SilenceLogs(), true);
    (void)quiet;
    const std::string path = Fuzz::WriteInput(data, size, "input.xml");
    // The tables start empty for each input, and the host outlives the parser that is given its
    // address.
    TableHost host;
    PropertiesParser parser(&host);
    // The result is not checked, so the error text is fetched after both good and failed parses.
    parser.ParseFile(path);
    (void)parser.GetErrorText();
    return 0;
}
