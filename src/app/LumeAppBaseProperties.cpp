// The tables of named texts, flags and numbers that properties files fill.
#include "app/LumeAppBase.h"

#include "common/Log.h"
#include "resources/PropertiesParser.h"

#include <mutex>

namespace Lume {

namespace {
// Works for each of the tables by way of template deduction. The result is returned by value, so
// the caller gets a copy that stays good when the table changes later.
template <typename Map, typename Value>
Value FindOr(const Map& map, const std::string& id, const Value& defaultValue)
{
    const auto found = map.find(id);
    return found == map.end() ? defaultValue : found->second;
}
} // namespace

std::wstring LumeAppBase::GetString(const std::string& id) const
{
    // A missing text and a text stored as empty look the same here. GetStringDefault tells them
    // apart, since it falls back only when the id is absent.
    return FindOr(mStringProperties, id, std::wstring());
}

std::wstring LumeAppBase::GetStringDefault(const std::string& id, const std::wstring& defaultValue) const
{
    return FindOr(mStringProperties, id, defaultValue);
}

bool LumeAppBase::GetBoolean(const std::string& id, bool defaultValue) const
{
    return FindOr(mBoolProperties, id, defaultValue);
}

int LumeAppBase::GetInteger(const std::string& id, int defaultValue) const
{
    return FindOr(mIntProperties, id, defaultValue);
}

double LumeAppBase::GetDouble(const std::string& id, double defaultValue) const
{
    return FindOr(mDoubleProperties, id, defaultValue);
}

std::vector<std::string> LumeAppBase::GetStringVector(const std::string& id) const
{
    return FindOr(mStringVectorProperties, id, std::vector<std::string>());
}

void LumeAppBase::SetString(const std::string& id, const std::wstring& value)
{
    mStringProperties[id] = value;
}

void LumeAppBase::SetBoolean(const std::string& id, bool value)
{
    mBoolProperties[id] = value;
}

void LumeAppBase::SetInteger(const std::string& id, int value)
{
    mIntProperties[id] = value;
}

void LumeAppBase::SetDouble(const std::string& id, double value)
{
    mDoubleProperties[id] = value;
}

// Unlike the setters above, emplace leaves an existing entry alone: after {"a"} and then {"b"}
// under one id, the table still holds {"a"}.
void LumeAppBase::InsertStringArray(const std::string& id, const std::vector<std::string>& value)
{
    mStringVectorProperties.emplace(id, value);
}

// Returns false only when a required file fails to parse, after the parser's error text has been
// shown as a fatal message. An optional file that fails counts as success and is passed over
// without a message.
bool LumeAppBase::LoadProperties(const std::string& fileName, bool required)
{
    PropertiesParser parser(this);
    if (parser.ParseFile(fileName) || !required)
        return true;
    FatalMessageWide(parser.GetErrorText());
    return false;
}

bool LumeAppBase::LoadDefaultProperties()
{
    return LoadProperties("properties\\default.xml", true);
}

namespace {

// Guards gVariablesReader, which belongs to the whole process and not to one application object.
std::mutex gVariablesReaderMutex;
VariablesFileReader gVariablesReader;

} // namespace

// Replaces the reader for later LoadVariables calls. An empty function takes it away, and
// LoadVariables then logs the file name and reads nothing.
void SetVariablesFileReader(VariablesFileReader reader)
{
    std::lock_guard<std::mutex> lock(gVariablesReaderMutex);
    gVariablesReader = std::move(reader);
}

// When the file does not exist or no reader is set, mpVariables keeps whatever an earlier call put
// there.
void LumeAppBase::LoadVariables(const std::string& name)
{
    const std::string fileName = "properties\\" + name + ".xml";
    if (!FileExists(fileName))
        return;
    VariablesFileReader reader;
    {
        std::lock_guard<std::mutex> lock(gVariablesReaderMutex);
        // The reader is copied under the lock and called after it is released. A slow read then
        // blocks nobody, and a reader that calls SetVariablesFileReader cannot deadlock on the
        // mutex.
        reader = gVariablesReader;
    }
    if (!reader) {
        LogFormat("No variables file reader; %s not read\n", fileName.c_str());
        return;
    }
    mpVariables = reader(fileName);
}

int LumeAppBase::GetVariableInt(const std::string& name)
{
    // With no variables loaded the answer is 1, not 0, whatever the name.
    if (!mpVariables)
        return 1;
    int value = 0;
    mpVariables->GetVarInt(name.c_str(), value, -66);
    return value;
}

} // namespace Lume
