/*
 * Reads typed values out of a struct variable and defines how variables go into and out of an
 * archive. The readers share one path: FindSub finds the entry by name, then its text is converted
 * into out. A plain variable has no list, so each read on it gives the default and false.
 */
#include "clips/SceneVariables.h"

#include "common/StringUtils.h"
#include "registry/BinaryArchive.h"
#include "scene/SceneText.h"

#include <boost/serialization/shared_ptr.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/vector.hpp>

#include <cstring>

// The result points into the shared list, so it holds only while that list lives and is not
// changed.
const sNamedSubVar* sVar::FindSub(const char* name) const
{
    if (!mSubVars || name == nullptr)
        return nullptr;
    for (const sNamedSubVar& sub : *mSubVars)
        if (std::strcmp(sub.mName.c_str(), name) == 0)
            return &sub;
    return nullptr;
}

bool sVar::GetSubBool(const char* name, bool& out, bool defaultValue) const
{
    const sNamedSubVar* sub = FindSub(name);
    if (sub == nullptr) {
        out = defaultValue;
        return false;
    }
    // The helper's own result is not looked at: "yes" puts the default in out, yet the answer is
    // true.
    Lume::StringToBool(sub->mValue, out, defaultValue);
    return true;
}

bool sVar::GetSubInt(const char* name, int& out, int defaultValue) const
{
    const sNamedSubVar* sub = FindSub(name);
    if (sub == nullptr) {
        out = defaultValue;
        return false;
    }
    Lume::StringToInt(sub->mValue, out, defaultValue);
    return true;
}

bool sVar::GetSubFloat(const char* name, float& out, float defaultValue) const
{
    const sNamedSubVar* sub = FindSub(name);
    if (sub == nullptr) {
        out = defaultValue;
        return false;
    }
    Lume::StringToFloat(sub->mValue, out, defaultValue);
    return true;
}

bool sVar::GetSubWString(const char* name, std::wstring& out, const std::wstring& defaultValue) const
{
    const sNamedSubVar* sub = FindSub(name);
    if (sub == nullptr) {
        out = defaultValue;
        return false;
    }
    out = sub->mValue;
    // Works on the caller's copy, so the stored text stays escaped for the next read.
    Lume::UnescapeText(out);
    return true;
}

bool sVar::GetSubString(const char* name, std::string& out, const std::string& defaultValue) const
{
    const sNamedSubVar* sub = FindSub(name);
    if (sub == nullptr) {
        out = defaultValue;
        return false;
    }
    out = Lume::WStringToString(sub->mValue);
    return true;
}

// Saving and loading both run through this field order, so changing it makes data saved earlier
// unreadable.
template <class Archive>
void sNamedSubVar::serialize(Archive& ar, const unsigned int)
{
    ar& mName;
    ar& mValue;
}

template <class Archive>
void sVar::serialize(Archive& ar, const unsigned int)
{
    ar& mValue;
    ar& mSubVars;
}

// The template bodies are in this source file, so an archive type used elsewhere must be
// instantiated here or the link fails.
template void sNamedSubVar::serialize(Lume::BinaryOArchive&, const unsigned int);
template void sNamedSubVar::serialize(Lume::BinaryIArchive&, const unsigned int);
template void sVar::serialize(Lume::BinaryOArchive&, const unsigned int);
template void sVar::serialize(Lume::BinaryIArchive&, const unsigned int);
