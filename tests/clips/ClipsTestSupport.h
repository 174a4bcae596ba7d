// Building scene variables the way the scene loader defines them.
#pragma once

#include "clips/Scene.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ClipsTest {

inline sVar Plain(const std::wstring& value)
{
    sVar variable;
    variable.mValue = value;
    return variable;
}

// Sub-variables in the given order (the loader's is by attribute name).
inline sVar Struct(std::initializer_list<std::pair<const char*, const wchar_t*>> subs)
{
    sVar variable;
    variable.mSubVars = std::make_shared<std::vector<sNamedSubVar>>();
    for (const auto& [name, value] : subs)
        variable.mSubVars->push_back({name, value});
    return variable;
}

} // namespace ClipsTest
