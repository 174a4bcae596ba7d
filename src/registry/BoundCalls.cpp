/*
 * Holds the parts of saving and loading a call that do not depend on its signature, so the
 * templates share one copy. A save writes a flag byte, then name, form and size; a load reads them
 * back in that order, and the info found by name reads form and size itself. Refused loads throw
 * SavedStateError with an offset, refused saves std::invalid_argument.
 */
#include "registry/BoundCalls.h"

namespace Lume::BoundCallDetail {

void WriteHeader(BinaryOArchive& ar, const std::string& name, int form, int size)
{
    const auto storedForm = static_cast<std::int32_t>(form);
    const auto storedSize = static_cast<std::int32_t>(size);
    ar << name;
    ar << storedForm;
    ar << storedSize;
}

void ReadFormAndSize(BinaryIArchive& ar, std::int32_t& form, std::int32_t& size, std::size_t& offset)
{
    // Taken before the reads, so that a refusal points at the form and not past the size.
    offset = ar.GetOffset();
    ar >> form;
    ar >> size;
}

void RefuseRecord(const std::string& name, const std::string& what, std::size_t offset)
{
    throw SavedStateError("saved call of \"" + name + "\": " + what, offset);
}

void RefuseSave(const std::string& name, const std::string& what)
{
    throw std::invalid_argument("saved call of \"" + name + "\": " + what);
}

// On false, info is left untouched. Any nonzero flag counts as no call, not just 1.
bool ReadRecordStart(BinaryIArchive& ar, const nsFunctionInfo::cFunctionInfoBase*& info)
{
    std::uint8_t noCall = 0;
    ar >> noCall;
    if (noCall != 0)
        return false;
    const std::size_t at = ar.GetOffset();
    std::uint32_t length = 0;
    ar >> length;
    // Checked before the string is allocated, so a damaged length cannot request gigabytes: 255
    // passes, 256 is refused.
    if (length > nsFunctionInfo::kMaxFunctionNameLength)
        throw SavedStateError("saved call with a function name of " + std::to_string(length) + " bytes", at);
    std::string name(length, '\0');
    if (length > 0)
        ar.load_binary(name.data(), length);
    info = nsFunctionInfo::FindFunctionInfoByName(name);
    if (info == nullptr) {
        LogFormat("Loading boost::function failed - Can't find function info named '%s'\n", name.c_str());
        throw SavedStateError("saved call of unknown function \"" + name + "\"", at);
    }
    return true;
}

void WriteNoCall(BinaryOArchive& ar)
{
    const std::uint8_t noCall = 1;
    ar << noCall;
}

void WriteCallFlag(BinaryOArchive& ar)
{
    const std::uint8_t noCall = 0;
    ar << noCall;
}

namespace {
// Saves of callables no info describes, and the type of the last one's functor.
int sUnregisteredSaves = 0;
std::string sLastUnregistered;
} // namespace

void LogNoFunctionInfo(const std::type_info& functor)
{
    ++sUnregisteredSaves;
    sLastUnregistered = functor.name();
    LogFormat("Saving boost::function failed - There is no function info\n");
}

} // namespace Lume::BoundCallDetail

namespace Lume {

int GetUnregisteredSaveCount()
{
    return BoundCallDetail::sUnregisteredSaves;
}

// The reference is to the shared string, so the next unregistered save changes its text.
const std::string& GetLastUnregisteredFunctor()
{
    return BoundCallDetail::sLastUnregistered;
}

} // namespace Lume
