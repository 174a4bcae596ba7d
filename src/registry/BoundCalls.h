// Saving and loading callables built from registered functions.
//
// One record per callable, inside a binary archive:
//   no-call flag  uint8   1: empty, or no info describes the callable; nothing follows
//   name          uint32 length + bytes (at most 255)
//   form          int32   0 free function open, 2 member + raw target open,
//                         3 member + shared target open, 4 raw + every value bound,
//                         5 shared + every value bound
//   size          int32   bound-state size: 0 for form 0; 4 (raw) or 8 (shared)
//                         plus, for forms 4 and 5, a fixed count per value
//                         (bool 1; int, float, raw pointer 4; shared and weak
//                         pointer 8; std::string 28), whatever the host sizes are
//   target        the archive's pointer (forms 2, 4) or shared-pointer (3, 5) record
//   values        forms 4 and 5, in parameter order: bool 1 byte, int and float
//                 4 bytes, std::string as the archive writes it, pointers as
//                 the archive writes them
//
// Every pointer read back (targets and pointer values, null ones too) queues
// a stored-pointer entry for the fix-ups of StoredPointers.h. Until they are
// resolved, the loaded callables must stay where they are: the entries point
// into their functors.
#pragma once

#include "common/Log.h"
#include "registry/BinaryArchive.h"
#include "registry/Binders.h"
#include "registry/FunctionInfo.h"
#include "registry/StoredPointers.h"

#include <boost/serialization/shared_ptr.hpp>
#include <boost/serialization/shared_ptr_helper.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/weak_ptr.hpp>

#include <cassert>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <typeindex>
#include <typeinfo>

namespace Lume {

// Reads a raw pointer into its slot and queues its fix-up. The object it
// points at is kept until the pending list is cleared (see ClearPendingFixups),
// sharing ownership with the shared pointers of this archive that reach it, so
// that no raw slot dangles before the fix-ups are resolved.
template <typename C>
void LoadStoredPtr(BinaryIArchive& ar, C*& slot)
{
    ar >> slot;
    if (slot != nullptr) {
        auto& helper = ar.template get_helper<boost::serialization::shared_ptr_helper<std::shared_ptr>>(
            boost::serialization::shared_ptr_helper_id);
        std::shared_ptr<C> owner;
        helper.reset(owner, slot);
        KeepLoadedObject(std::shared_ptr<const void>(owner, MostDerivedAddress<C>(slot)));
    }
    sStoredPtrBase::AddPending(std::make_shared<sStoredPtr<C>>(&slot));
}

// Reads a shared pointer into its slot and queues its fix-up.
template <typename C>
void LoadStoredSPtr(BinaryIArchive& ar, std::shared_ptr<C>& slot)
{
    ar >> slot;
    sStoredPtrBase::AddPending(std::make_shared<sStoredSPtr<C>>(&slot));
}

// Reads a weak pointer into its slot and queues its fix-up. An object the
// slot names is kept until the pending list is cleared: one that nothing else
// read owns would otherwise die with the archive, before the loader can
// redirect the slot to the live object that stands for it.
template <typename C>
void LoadStoredWPtr(BinaryIArchive& ar, std::weak_ptr<C>& slot)
{
    ar >> slot;
    if (const std::shared_ptr<C> object = slot.lock())
        KeepLoadedObject(std::shared_ptr<const void>(object, MostDerivedAddress<C>(object.get())));
    sStoredPtrBase::AddPending(std::make_shared<sStoredWPtr<C>>(&slot));
}

namespace BoundCallDetail {

using nsFunctionInfo::sFunWrapper;
using nsFunctionInfo::sFunWrapperImpl;

// How each parameter type of a fully bound call is saved: its fixed size in
// the record's size field, and its encoding.
template <typename T>
struct ValueCodec {
    static_assert(sizeof(T) == 0, "no saved form for this parameter type");
};
template <>
struct ValueCodec<bool> {
    static constexpr int kSize = 1;
    static void Save(BinaryOArchive& ar, const bool& v) { ar << v; }
    static void Load(BinaryIArchive& ar, bool& v) { ar >> v; }
};
template <>
struct ValueCodec<int> {
    static constexpr int kSize = 4;
    static void Save(BinaryOArchive& ar, const int& v) { ar << static_cast<std::int32_t>(v); }
    static void Load(BinaryIArchive& ar, int& v)
    {
        std::int32_t stored = 0;
        ar >> stored;
        v = stored;
    }
};
template <>
struct ValueCodec<float> {
    static constexpr int kSize = 4;
    static void Save(BinaryOArchive& ar, const float& v) { ar << v; }
    static void Load(BinaryIArchive& ar, float& v) { ar >> v; }
};
template <>
struct ValueCodec<std::string> {
    static constexpr int kSize = 28;
    static void Save(BinaryOArchive& ar, const std::string& v) { ar << v; }
    static void Load(BinaryIArchive& ar, std::string& v) { ar >> v; }
};
template <typename T>
struct ValueCodec<T*> {
    static constexpr int kSize = 4;
    static void Save(BinaryOArchive& ar, T* const& v) { ar << v; }
    static void Load(BinaryIArchive& ar, T*& v) { LoadStoredPtr(ar, v); }
};
template <typename T>
struct ValueCodec<std::shared_ptr<T>> {
    static constexpr int kSize = 8;
    static void Save(BinaryOArchive& ar, const std::shared_ptr<T>& v) { ar << v; }
    static void Load(BinaryIArchive& ar, std::shared_ptr<T>& v) { LoadStoredSPtr(ar, v); }
};
template <typename T>
struct ValueCodec<std::weak_ptr<T>> {
    static constexpr int kSize = 8;
    static void Save(BinaryOArchive& ar, const std::weak_ptr<T>& v) { ar << v; }
    static void Load(BinaryIArchive& ar, std::weak_ptr<T>& v) { LoadStoredWPtr(ar, v); }
};

template <typename Tuple>
struct ValuesSize;
template <typename... V>
struct ValuesSize<std::tuple<V...>> {
    static constexpr int kValue = (0 + ... + ValueCodec<V>::kSize);
};

// A parameter `const T&` is passed as `T&` by the callables that hold such
// members, so either signature is accepted for the open forms.
template <typename T>
struct LooseParameter {
    using Type = T;
};
template <typename T>
struct LooseParameter<const T&> {
    using Type = T&;
};

template <typename M>
struct Signatures;
template <typename R, typename C, typename... A>
struct Signatures<R (C::*)(A...)> {
    using AllBound = R();
    using Own = R(A...);
    using Loose = R(typename LooseParameter<A>::Type...);
};
template <typename R, typename... A>
struct Signatures<R (*)(A...)> {
    using AllBound = R();
    using Own = R(A...);
    using Loose = R(typename LooseParameter<A>::Type...);
};

template <typename Sig>
std::function<Sig>* FunctionOf(const sFunWrapper& callable)
{
    const auto* wrapper = dynamic_cast<const sFunWrapperImpl<Sig>*>(&callable);
    return wrapper != nullptr ? wrapper->function : nullptr;
}

// The open-form callable, of the own or the loose signature.
template <typename Sigs>
bool IsOpenCallable(const sFunWrapper& callable)
{
    return FunctionOf<typename Sigs::Own>(callable) != nullptr ||
           FunctionOf<typename Sigs::Loose>(callable) != nullptr;
}

void WriteHeader(BinaryOArchive& ar, const std::string& name, int form, int size);
// Reads form and size; offset is where the form starts.
void ReadFormAndSize(BinaryIArchive& ar, std::int32_t& form, std::int32_t& size, std::size_t& offset);
[[noreturn]] void RefuseRecord(const std::string& name, const std::string& what, std::size_t offset);
[[noreturn]] void RefuseSave(const std::string& name, const std::string& what);
// Reads the no-call flag (true: a record follows), then the name, and finds its info.
bool ReadRecordStart(BinaryIArchive& ar, const nsFunctionInfo::cFunctionInfoBase*& info);
void WriteNoCall(BinaryOArchive& ar);
void WriteCallFlag(BinaryOArchive& ar);
void LogNoFunctionInfo(const std::type_info& functor);

} // namespace BoundCallDetail

namespace nsFunctionInfo {

template <typename Sig>
class cFunctionInfoMid : public cFunctionInfoBase {
public:
    cFunctionInfoMid(const char* functionName, Sig f) : function(f)
    {
        name = functionName;
        assert(name.size() <= kMaxFunctionNameLength && "registered names are at most 255 bytes");
    }

    bool Describes(const sFunWrapper& callable, std::type_index functorType) const override
    {
        for (int i = 0; i < count; ++i) {
            if (formTypes[i] && *formTypes[i] == functorType)
                return HoldsFunction(callable, i);
        }
        return false;
    }

    // Writes and reads the values of a fully bound call (forms 4 and 5).
    virtual bool SaveBoundArgs(BinaryOArchive& ar, int form, const void* values) const = 0;
    virtual bool LoadBoundArgs(BinaryIArchive& ar, int form, sFunWrapper& callable) const = 0;

protected:
    // Whether the callable's functor, of the type at this table position, holds this info's function.
    virtual bool HoldsFunction(const sFunWrapper& callable, int position) const = 0;

    Sig function;
    const std::optional<std::type_index>* formTypes = nullptr;
    int count = 0;
};

// Member functions. Table positions: [0] form 4, [1] form 5, [2] form 2, [3] form 3.
template <typename M>
class cClassFunctionInfoMid : public cFunctionInfoMid<M> {
protected:
    using Traits = MemberTraits<M>;
    using R = typename Traits::Result;
    using C = typename Traits::Class;
    using Sigs = BoundCallDetail::Signatures<M>;
    static constexpr bool kReference = Traits::kTakesReference;

    cClassFunctionInfoMid(const char* functionName, M member) : cFunctionInfoMid<M>(functionName, member)
    {
        this->formTypes = mTypes;
        this->count = 4;
    }

    template <typename F>
    const F* Functor(const sFunWrapper& callable) const
    {
        if (auto* f = BoundCallDetail::FunctionOf<typename Sigs::AllBound>(callable))
            return f->template target<F>();
        if (auto* f = BoundCallDetail::FunctionOf<typename Sigs::Own>(callable))
            return f->template target<F>();
        if (auto* f = BoundCallDetail::FunctionOf<typename Sigs::Loose>(callable))
            return f->template target<F>();
        return nullptr;
    }

    bool HoldsFunction(const sFunWrapper& callable, int position) const override
    {
        switch (position) {
        case 0:
        case 1:
            if constexpr (!kReference) {
                if (position == 0) {
                    const auto* f = Functor<BoundMemberBinder<M>>(callable);
                    return f != nullptr && f->member == this->function;
                }
                const auto* f = Functor<SharedBoundMemberBinder<M>>(callable);
                return f != nullptr && f->member == this->function;
            }
            return false;
        case 2: {
            const auto* f = Functor<MemberBinder<M>>(callable);
            return f != nullptr && f->member == this->function;
        }
        case 3: {
            const auto* f = Functor<SharedMemberBinder<M>>(callable);
            return f != nullptr && f->member == this->function;
        }
        default:
            return false;
        }
    }

    bool SaveCall(BinaryOArchive& ar, const sFunWrapper& callable) const override
    {
        if (auto* f = BoundCallDetail::FunctionOf<typename Sigs::AllBound>(callable)) {
            if constexpr (kReference) {
                BoundCallDetail::RefuseSave(this->name, "takes a reference and cannot be saved fully bound");
            } else {
                constexpr int valuesSize = BoundCallDetail::ValuesSize<typename Traits::Values>::kValue;
                const std::type_index type = f->target_type();
                if (IsAt(0, type)) {
                    const auto* binder = f->template target<BoundMemberBinder<M>>();
                    BoundCallDetail::WriteHeader(ar, this->name, 4, 4 + valuesSize);
                    ar << binder->target;
                    return this->SaveBoundArgs(ar, 4, &binder->values);
                }
                if (IsAt(1, type)) {
                    const auto* binder = f->template target<SharedBoundMemberBinder<M>>();
                    BoundCallDetail::WriteHeader(ar, this->name, 5, 8 + valuesSize);
                    ar << binder->target;
                    return this->SaveBoundArgs(ar, 5, &binder->values);
                }
            }
        } else if (BoundCallDetail::IsOpenCallable<Sigs>(callable)) {
            const std::type_index type = OpenFunctionType(callable);
            if (IsAt(2, type)) {
                const auto* binder = Functor<MemberBinder<M>>(callable);
                BoundCallDetail::WriteHeader(ar, this->name, 2, 4);
                ar << binder->target;
                return true;
            }
            if (IsAt(3, type)) {
                const auto* binder = Functor<SharedMemberBinder<M>>(callable);
                BoundCallDetail::WriteHeader(ar, this->name, 3, 8);
                ar << binder->target;
                return true;
            }
        }
        BoundCallDetail::RefuseSave(this->name, "is bound in a form that cannot be saved");
    }

    bool LoadCall(BinaryIArchive& ar, sFunWrapper& callable) const override
    {
        std::int32_t form = 0;
        std::int32_t size = 0;
        std::size_t at = 0;
        if (BoundCallDetail::FunctionOf<typename Sigs::AllBound>(callable) != nullptr) {
            if constexpr (kReference) {
                BoundCallDetail::RefuseRecord(this->name, "takes a reference and cannot be read fully bound",
                                              ar.GetOffset());
            } else {
                // The size of a fully bound call is not checked: the values are read by type.
                BoundCallDetail::ReadFormAndSize(ar, form, size, at);
                if (form != 4 && form != 5)
                    BoundCallDetail::RefuseRecord(this->name, "form " + std::to_string(form) + " where 4 or 5 was expected", at);
                return this->LoadBoundArgs(ar, form, callable);
            }
        }
        if (auto* f = BoundCallDetail::FunctionOf<typename Sigs::Own>(callable))
            return LoadOpen(ar, *f);
        if (auto* f = BoundCallDetail::FunctionOf<typename Sigs::Loose>(callable))
            return LoadOpen(ar, *f);
        BoundCallDetail::RefuseRecord(this->name, "read into a callable of another signature", ar.GetOffset());
    }

    std::optional<std::type_index> mTypes[4];

private:
    bool IsAt(int position, std::type_index type) const { return mTypes[position] && *mTypes[position] == type; }

    std::type_index OpenFunctionType(const sFunWrapper& callable) const
    {
        if (auto* f = BoundCallDetail::FunctionOf<typename Sigs::Own>(callable))
            return f->target_type();
        return BoundCallDetail::FunctionOf<typename Sigs::Loose>(callable)->target_type();
    }

    template <typename Sig>
    bool LoadOpen(BinaryIArchive& ar, std::function<Sig>& destination) const
    {
        std::int32_t form = 0;
        std::int32_t size = 0;
        std::size_t at = 0;
        BoundCallDetail::ReadFormAndSize(ar, form, size, at);
        if (form == 2 && size == 4) {
            destination = MemberBinder<M>{this->function, nullptr};
            LoadStoredPtr<C>(ar, destination.template target<MemberBinder<M>>()->target);
            return true;
        }
        if (form == 3 && size == 8) {
            destination = SharedMemberBinder<M>{this->function, nullptr};
            LoadStoredSPtr<C>(ar, destination.template target<SharedMemberBinder<M>>()->target);
            return true;
        }
        BoundCallDetail::RefuseRecord(this->name,
                                      "form " + std::to_string(form) + " with size " + std::to_string(size) +
                                          " where form 2 with size 4 or form 3 with size 8 was expected",
                                      at);
    }
};

// Free functions. Table positions: [0] every argument bound (never made, so
// never matched), [1] every argument open (form 0).
template <typename F>
class cStaticFunctionInfoMid : public cFunctionInfoMid<F> {
protected:
    using Sigs = BoundCallDetail::Signatures<F>;

    cStaticFunctionInfoMid(const char* functionName, F f) : cFunctionInfoMid<F>(functionName, f)
    {
        mTypes[1] = std::type_index(typeid(FreeBinder<F>));
        this->formTypes = mTypes;
        this->count = 2;
    }

    bool HoldsFunction(const sFunWrapper& callable, int position) const override
    {
        const FreeBinder<F>* binder = nullptr;
        if (auto* f = BoundCallDetail::FunctionOf<typename Sigs::Own>(callable))
            binder = f->template target<FreeBinder<F>>();
        else if (auto* f = BoundCallDetail::FunctionOf<typename Sigs::Loose>(callable))
            binder = f->template target<FreeBinder<F>>();
        return position == 1 && binder != nullptr && binder->function == this->function;
    }

    bool SaveCall(BinaryOArchive& ar, const sFunWrapper& callable) const override
    {
        if (HoldsFunction(callable, 1))
            return SaveFreeCall(ar);
        BoundCallDetail::RefuseSave(this->name, "is bound in a form that cannot be saved");
    }

    bool LoadCall(BinaryIArchive& ar, sFunWrapper& callable) const override
    {
        if (auto* f = BoundCallDetail::FunctionOf<typename Sigs::Own>(callable))
            return LoadFreeCall(ar, *f);
        if (auto* f = BoundCallDetail::FunctionOf<typename Sigs::Loose>(callable))
            return LoadFreeCall(ar, *f);
        BoundCallDetail::RefuseRecord(this->name, "read into a callable of another signature", ar.GetOffset());
    }

    bool SaveFreeCall(BinaryOArchive& ar) const
    {
        BoundCallDetail::WriteHeader(ar, this->name, 0, 0);
        return true;
    }

    template <typename Sig>
    bool LoadFreeCall(BinaryIArchive& ar, std::function<Sig>& destination) const
    {
        std::int32_t form = 0;
        std::int32_t size = 0;
        std::size_t at = 0;
        BoundCallDetail::ReadFormAndSize(ar, form, size, at);
        if (form != 0 || size != 0)
            BoundCallDetail::RefuseRecord(this->name,
                                          "form " + std::to_string(form) + " with size " + std::to_string(size) +
                                              " where form 0 with size 0 was expected",
                                          at);
        destination = BindFree(this->function);
        return true;
    }

    std::optional<std::type_index> mTypes[2];
};

template <typename Sig>
class cFunctionInfo;

// A registered member function.
template <typename R, typename C, typename... A>
class cFunctionInfo<R (C::*)(A...)> : public cClassFunctionInfoMid<R (C::*)(A...)> {
    using M = R (C::*)(A...);
    using Base = cClassFunctionInfoMid<M>;
    using Traits = MemberTraits<M>;

public:
    cFunctionInfo(const char* functionName, M member) : Base(functionName, member)
    {
        if constexpr (Traits::kTakesReference) {
            this->mTypes[2] = std::type_index(typeid(MemberBinder<M>));
            this->mTypes[3] = std::type_index(typeid(SharedMemberBinder<M>));
        } else if constexpr (Traits::kArity == 0) {
            this->mTypes[0] = this->mTypes[2] = std::type_index(typeid(BoundMemberBinder<M>));
            this->mTypes[1] = this->mTypes[3] = std::type_index(typeid(SharedBoundMemberBinder<M>));
        } else {
            this->mTypes[0] = std::type_index(typeid(BoundMemberBinder<M>));
            this->mTypes[1] = std::type_index(typeid(SharedBoundMemberBinder<M>));
            this->mTypes[2] = std::type_index(typeid(MemberBinder<M>));
            this->mTypes[3] = std::type_index(typeid(SharedMemberBinder<M>));
        }
    }

    bool SaveBoundArgs(BinaryOArchive& ar, int, const void* values) const override
    {
        if constexpr (!Traits::kTakesReference) {
            const auto& tuple = *static_cast<const typename Traits::Values*>(values);
            std::apply([&](const auto&... v) { (SaveValue(ar, v), ...); }, tuple);
            return true;
        }
        return false;
    }

    bool LoadBoundArgs(BinaryIArchive& ar, int form, nsFunctionInfo::sFunWrapper& callable) const override
    {
        if constexpr (!Traits::kTakesReference) {
            auto* destination = BoundCallDetail::FunctionOf<R()>(callable);
            if (destination == nullptr)
                return false;
            typename Traits::Values* values = nullptr;
            if (form == 5) {
                *destination = SharedBoundMemberBinder<M>{this->function, nullptr, {}};
                auto* binder = destination->template target<SharedBoundMemberBinder<M>>();
                LoadStoredSPtr<C>(ar, binder->target);
                values = &binder->values;
            } else {
                *destination = BoundMemberBinder<M>{this->function, nullptr, {}};
                auto* binder = destination->template target<BoundMemberBinder<M>>();
                LoadStoredPtr<C>(ar, binder->target);
                values = &binder->values;
            }
            std::apply([&](auto&... v) { (LoadValue(ar, v), ...); }, *values);
            return true;
        }
        return false;
    }

private:
    template <typename V>
    static void SaveValue(BinaryOArchive& ar, const V& v)
    {
        BoundCallDetail::ValueCodec<V>::Save(ar, v);
    }
    template <typename V>
    static void LoadValue(BinaryIArchive& ar, V& v)
    {
        BoundCallDetail::ValueCodec<V>::Load(ar, v);
    }
};

// A registered free function.
template <typename R, typename... A>
class cFunctionInfo<R (*)(A...)> : public cStaticFunctionInfoMid<R (*)(A...)> {
public:
    cFunctionInfo(const char* functionName, R (*f)(A...)) : cStaticFunctionInfoMid<R (*)(A...)>(functionName, f) {}

    // Free functions are saved with their arguments open only.
    bool SaveBoundArgs(BinaryOArchive&, int, const void*) const override { return false; }
    bool LoadBoundArgs(BinaryIArchive&, int, nsFunctionInfo::sFunWrapper&) const override { return false; }
};

} // namespace nsFunctionInfo

// How many callables no registered info describes were saved (as empty) since
// the program started, and the mangled type of the last one's functor: a step
// of a saved command bound that way does not come back on load, which tests
// treat as a fault.
int GetUnregisteredSaveCount();
const std::string& GetLastUnregisteredFunctor();

// Writes the callable's record. An empty callable, or one no registered info
// describes (logged), is written as the single byte 1; the save goes on.
template <typename Sig>
bool SaveBoostFunction(BinaryOArchive& ar, const std::function<Sig>& callable)
{
    if (!callable) {
        BoundCallDetail::WriteNoCall(ar);
        return true;
    }
    const nsFunctionInfo::sFunWrapperImpl<Sig> wrapper(const_cast<std::function<Sig>*>(&callable));
    const nsFunctionInfo::cFunctionInfoBase* info = nsFunctionInfo::FindFunctionInfo(wrapper, callable.target_type());
    if (info == nullptr) {
        BoundCallDetail::LogNoFunctionInfo(callable.target_type());
        BoundCallDetail::WriteNoCall(ar);
        return true;
    }
    BoundCallDetail::WriteCallFlag(ar);
    return info->SaveCall(ar, wrapper);
}

// Reads a record into the callable: the byte 1 empties it; a record rebuilds
// it from the named info. A record this callable cannot take (unknown name,
// refused form or size, another signature, bytes that end inside it) throws
// SavedStateError and leaves the callable as it was.
template <typename Sig>
bool LoadBoostFunction(BinaryIArchive& ar, std::function<Sig>& callable)
{
    const nsFunctionInfo::cFunctionInfoBase* info = nullptr;
    if (!BoundCallDetail::ReadRecordStart(ar, info)) {
        callable = nullptr;
        return true;
    }
    // The record is read into the callable's own place, because the fix-ups it
    // queues point into the functor; a read that stops part way gives the
    // callable back what it held and drops the fix-ups it queued.
    std::function<Sig> previous = std::move(callable);
    callable = nullptr;
    const auto mark = static_cast<std::size_t>(GetPendingFixupCount());
    bool loaded = false;
    try {
        nsFunctionInfo::sFunWrapperImpl<Sig> wrapper(&callable);
        loaded = info->LoadCall(ar, wrapper);
    } catch (...) {
        DropPendingFixupsFrom(mark);
        callable = std::move(previous);
        throw;
    }
    if (!loaded) {
        DropPendingFixupsFrom(mark);
        callable = std::move(previous);
    }
    return loaded;
}

} // namespace Lume
