/*
 * Finds a scene variable by name and converts its wide text to the type asked for. A missing
 * variable gives the default and the answer false. For a plain variable that exists the answer is
 * true even when its text does not convert, and the default is then not used.
 */
#include "clips/Scene.h"

#include "common/StringUtils.h"
#include "scene/SceneText.h"

#include <cerrno>
#include <climits>
#include <cwchar>

namespace {

// The wide atoi of the "C" locale, saturating at the int range.
int WideAtoi(const std::wstring& text)
{
    // wcstoll sets errno on overflow; putting the old value back hides that from the caller.
    const int savedErrno = errno;
    // "12abc" gives 12, and text that does not start with a number gives 0.
    const long long value = std::wcstoll(text.c_str(), nullptr, 10);
    errno = savedErrno;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

} // namespace

bool Scene::GetVarBool(const char* name, bool& out, bool defaultValue) const
{
    const sVar* variable = FindVariable(name);
    if (variable == nullptr) {
        out = defaultValue;
        return false;
    }
    // The match is exact, so "TRUE" counts as false.
    out = variable->mValue == L"1" || variable->mValue == L"true";
    return true;
}

bool Scene::GetVarInt(const char* name, int& out, int defaultValue) const
{
    const sVar* variable = FindVariable(name);
    if (variable == nullptr) {
        out = defaultValue;
        return false;
    }
    out = WideAtoi(variable->mValue);
    return true;
}

bool Scene::GetVarFloat(const char* name, float& out, float defaultValue) const
{
    const sVar* variable = FindVariable(name);
    if (variable == nullptr) {
        out = defaultValue;
        return false;
    }
    const int savedErrno = errno;
    // An exponent is accepted, so "1e2" gives 100; text that is no number gives 0.
    out = static_cast<float>(std::wcstod(variable->mValue.c_str(), nullptr));
    errno = savedErrno;
    return true;
}

bool Scene::GetVarPoint(const char* name, float out[2], const float defaultValue[2]) const
{
    // Filled first so that out holds the defaults when no struct is found.
    out[0] = defaultValue[0];
    out[1] = defaultValue[1];
    const sVar* variable = FindStruct(name);
    if (variable == nullptr)
        return false;
    // Each coordinate falls back by itself: a struct with only "x" gets the default y and still
    // answers true.
    variable->GetSubFloat("x", out[0], defaultValue[0]);
    variable->GetSubFloat("y", out[1], defaultValue[1]);
    return true;
}

bool Scene::GetVarWString(const char* name, std::wstring& out, const std::wstring& defaultValue) const
{
    const sVar* variable = FindVariable(name);
    if (variable == nullptr) {
        out = defaultValue;
        // Only the default is unescaped here; a stored value is copied as it is.
        Lume::UnescapeText(out);
        return false;
    }
    out = variable->mValue;
    return true;
}

bool Scene::GetVarString(const char* name, std::string& out, const std::string& defaultValue) const
{
    const sVar* variable = FindVariable(name);
    if (variable == nullptr) {
        out = defaultValue;
        return false;
    }
    out = Lume::WStringToString(variable->mValue);
    return true;
}

std::wstring Scene::GetWString(const char* name, const std::wstring& defaultValue) const
{
    std::wstring text;
    GetVarWString(name, text, defaultValue);
    return text;
}
