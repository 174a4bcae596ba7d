// The functors that saved callables are made of. A callable held in a
// std::function can be written to a saved state only when it holds one of
// these: the registry recognises them by type (std::function::target_type)
// and reaches their parts by name (std::function::target).
//
//   form 0  FreeBinder              free function, arguments open
//   form 2  MemberBinder            member + C*, arguments open
//   form 3  SharedMemberBinder      member + std::shared_ptr<C>, arguments open
//   form 4  BoundMemberBinder       member + C* + every argument bound
//   form 5  SharedBoundMemberBinder member + std::shared_ptr<C> + every argument bound
//
// C is always the member's own class, so a target of a derived class is held
// as a pointer to that class.
#pragma once

#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

namespace Lume {

template <typename M>
struct MemberTraits;

template <typename R, typename C, typename... A>
struct MemberTraits<R (C::*)(A...)> {
    using Result = R;
    using Class = C;
    using Args = std::tuple<A...>;
    static constexpr std::size_t kArity = sizeof...(A);
    static constexpr bool kTakesReference = (std::is_reference_v<A> || ...);
    // The values of a fully bound call.
    using Values = std::tuple<std::decay_t<A>...>;
};

template <typename F>
struct FreeTraits;

template <typename R, typename... A>
struct FreeTraits<R (*)(A...)> {
    using Result = R;
    using Args = std::tuple<A...>;
};

template <typename M>
struct MemberBinder;
template <typename R, typename C, typename... A>
struct MemberBinder<R (C::*)(A...)> {
    R (C::*member)(A...) = nullptr;
    C* target = nullptr;

    R operator()(A... args) const { return (target->*member)(std::forward<A>(args)...); }
};

template <typename M>
struct SharedMemberBinder;
template <typename R, typename C, typename... A>
struct SharedMemberBinder<R (C::*)(A...)> {
    R (C::*member)(A...) = nullptr;
    std::shared_ptr<C> target;

    R operator()(A... args) const { return (target.get()->*member)(std::forward<A>(args)...); }
};

template <typename M>
struct BoundMemberBinder;
template <typename R, typename C, typename... A>
struct BoundMemberBinder<R (C::*)(A...)> {
    static_assert(!(std::is_reference_v<A> || ...), "a member taking a reference cannot be fully bound");
    R (C::*member)(A...) = nullptr;
    C* target = nullptr;
    std::tuple<std::decay_t<A>...> values;

    R operator()() const
    {
        return std::apply([this](const auto&... v) -> R { return (target->*member)(v...); }, values);
    }
};

template <typename M>
struct SharedBoundMemberBinder;
template <typename R, typename C, typename... A>
struct SharedBoundMemberBinder<R (C::*)(A...)> {
    static_assert(!(std::is_reference_v<A> || ...), "a member taking a reference cannot be fully bound");
    R (C::*member)(A...) = nullptr;
    std::shared_ptr<C> target;
    std::tuple<std::decay_t<A>...> values;

    R operator()() const
    {
        return std::apply([this](const auto&... v) -> R { return (target.get()->*member)(v...); }, values);
    }
};

template <typename F>
struct FreeBinder;
template <typename R, typename... A>
struct FreeBinder<R (*)(A...)> {
    R (*function)(A...) = nullptr;

    R operator()(A... args) const { return function(std::forward<A>(args)...); }
};

// A member bound to a raw or shared target. Without values the arguments stay
// open (forms 2 and 3), except for a member without parameters, which is then
// fully bound (forms 4 and 5); with values every argument is bound (4 and 5).
template <typename M, typename T, typename... V>
auto BindMember(M member, T* target, V&&... values)
{
    using Traits = MemberTraits<M>;
    using C = typename Traits::Class;
    static_assert(std::is_convertible_v<T*, C*>, "the target must be of the member's class");
    if constexpr (Traits::kArity == 0 || sizeof...(V) > 0) {
        static_assert(sizeof...(V) == Traits::kArity, "bind every argument or none");
        return BoundMemberBinder<M>{member, target, typename Traits::Values(std::forward<V>(values)...)};
    } else {
        return MemberBinder<M>{member, target};
    }
}

template <typename M, typename T, typename... V>
auto BindMember(M member, std::shared_ptr<T> target, V&&... values)
{
    using Traits = MemberTraits<M>;
    using C = typename Traits::Class;
    static_assert(std::is_convertible_v<T*, C*>, "the target must be of the member's class");
    if constexpr (Traits::kArity == 0 || sizeof...(V) > 0) {
        static_assert(sizeof...(V) == Traits::kArity, "bind every argument or none");
        return SharedBoundMemberBinder<M>{member, std::shared_ptr<C>(std::move(target)),
                                          typename Traits::Values(std::forward<V>(values)...)};
    } else {
        return SharedMemberBinder<M>{member, std::shared_ptr<C>(std::move(target))};
    }
}

template <typename F>
FreeBinder<F*> BindFree(F* function)
{
    return FreeBinder<F*>{function};
}

} // namespace Lume
