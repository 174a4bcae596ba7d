// The registry of functions whose bound callables can be saved. Each
// registered function has one global info object, defined in its class's
// source file with its name ("Class::mName"):
//
//   nsFunctionInfo::cFunctionInfo<void (PathWalker::*)(float)> gInfoUpdate("PathWalker::mUpdate",
//                                                                          &PathWalker::mUpdate);
//
// Infos enter FunctionInfoRegistry when constructed and leave it when
// destroyed. A callable is recognised by the type of its functor (one of the
// binders) and the function inside it; a saved record names the info, which
// rebuilds the callable on load (BoundCalls.h).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <typeindex>
#include <vector>

namespace Lume {

class BinaryIArchive;
class BinaryOArchive;

namespace nsFunctionInfo {

// Registered names are at most this long.
inline constexpr std::size_t kMaxFunctionNameLength = 255;

// A callable handed to an info: the info finds out the callable's exact
// signature by casting to the sFunWrapperImpl it supports.
struct sFunWrapper {
    virtual ~sFunWrapper() = default;
};

template <typename Sig>
struct sFunWrapperImpl : sFunWrapper {
    explicit sFunWrapperImpl(std::function<Sig>* f) : function(f) {}
    std::function<Sig>* function; // not owned
};

class cFunctionInfoBase {
public:
    cFunctionInfoBase();
    cFunctionInfoBase(const cFunctionInfoBase&) = delete;
    cFunctionInfoBase& operator=(const cFunctionInfoBase&) = delete;
    virtual ~cFunctionInfoBase();

    // Writes the record of the callable (after the no-call flag); throws when
    // the callable is none this info writes.
    virtual bool SaveCall(BinaryOArchive& ar, const sFunWrapper& callable) const = 0;
    // Reads the rest of a record naming this info into the callable; throws
    // SavedStateError, leaving the callable as it was, for a form, size or
    // callable type the info does not accept.
    virtual bool LoadCall(BinaryIArchive& ar, sFunWrapper& callable) const = 0;
    // Whether a callable whose functor has this type was built from this
    // info's function in one of the forms SaveCall writes.
    virtual bool Describes(const sFunWrapper& callable, std::type_index functorType) const = 0;

    const std::string& GetName() const { return name; }

protected:
    std::string name;
};

// Every info, in the order they were constructed. Made by the first info and never destroyed.
extern std::vector<cFunctionInfoBase*>* FunctionInfoRegistry;

// The first registered info that describes the callable; null when none does.
const cFunctionInfoBase* FindFunctionInfo(const sFunWrapper& callable, std::type_index functorType);
// The first registered info of exactly this name; null when none has it.
const cFunctionInfoBase* FindFunctionInfoByName(const std::string& name);

} // namespace nsFunctionInfo
} // namespace Lume
