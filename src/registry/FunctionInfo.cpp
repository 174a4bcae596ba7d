/*
 * Keeps one process-wide list that infos join and leave through their base constructor and
 * destructor, and searches it front to back by callable or by name.
 */
#include "registry/FunctionInfo.h"

#include <algorithm>

namespace Lume::nsFunctionInfo {

// Constant-initialised, so it is null before any info's constructor runs,
// whichever unit is initialised first.
std::vector<cFunctionInfoBase*>* FunctionInfoRegistry = nullptr;

cFunctionInfoBase::cFunctionInfoBase()
{
    if (FunctionInfoRegistry == nullptr)
        FunctionInfoRegistry = new std::vector<cFunctionInfoBase*>();
    // Only the base part exists yet, with an empty name and Describes still pure virtual, so no
    // lookup may run until the derived constructor finishes.
    FunctionInfoRegistry->push_back(this);
}

cFunctionInfoBase::~cFunctionInfoBase()
{
    if (FunctionInfoRegistry == nullptr)
        return;
    const auto found = std::find(FunctionInfoRegistry->begin(), FunctionInfoRegistry->end(), this);
    // Erasing keeps the others in construction order, which decides the winner among several
    // matches.
    if (found != FunctionInfoRegistry->end())
        FunctionInfoRegistry->erase(found);
}

const cFunctionInfoBase* FindFunctionInfo(const sFunWrapper& callable, std::type_index functorType)
{
    if (FunctionInfoRegistry == nullptr)
        return nullptr;
    for (const cFunctionInfoBase* info : *FunctionInfoRegistry) {
        // Across source files, construction order is unspecified, so two infos should not describe
        // the same callable.
        if (info->Describes(callable, functorType))
            return info;
    }
    return nullptr;
}

const cFunctionInfoBase* FindFunctionInfoByName(const std::string& name)
{
    if (FunctionInfoRegistry == nullptr)
        return nullptr;
    for (const cFunctionInfoBase* info : *FunctionInfoRegistry) {
        // Duplicate names are not refused on registration; the later info is simply not reached
        // here.
        if (info->GetName() == name)
            return info;
    }
    return nullptr;
}

} // namespace Lume::nsFunctionInfo
