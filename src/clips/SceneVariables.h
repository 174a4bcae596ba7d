// Scene variables: the named values of a scene file, plain (one text) or
// structs (named sub-values). Everything is kept as wide text and converted
// by the reader that asks, always with a default.
#pragma once

#include <boost/serialization/access.hpp>

#include <memory>
#include <string>
#include <vector>

// One sub-value of a struct variable.
struct sNamedSubVar {
    std::string mName;
    std::wstring mValue;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// The value of one scene variable. A struct variable has a sub-variable list
// (possibly empty) and an empty value; copies share the list.
struct sVar {
    std::wstring mValue;
    std::shared_ptr<std::vector<sNamedSubVar>> mSubVars;

    bool IsStruct() const { return mSubVars != nullptr; }

    // Each gives the default when there is no sub-variable of that name (the
    // first of that name counts) or the text does not convert, and answers
    // whether the sub-variable exists.
    // "true"/"1" and "false"/"0" only.
    bool GetSubBool(const char* name, bool& out, bool defaultValue) const;
    // "0x" hexadecimal, else decimal; outside the int range gives the default.
    bool GetSubInt(const char* name, int& out, int defaultValue) const;
    // Sign, digits, point, digits; no exponent.
    bool GetSubFloat(const char* name, float& out, float defaultValue) const;
    // The stored text is unescaped; the default is given as it is.
    bool GetSubWString(const char* name, std::wstring& out, const std::wstring& defaultValue) const;
    bool GetSubString(const char* name, std::string& out, const std::string& defaultValue) const;

    // The first sub-variable of that name, or null.
    const sNamedSubVar* FindSub(const char* name) const;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};
