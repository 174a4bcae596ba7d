// The registered member-function population as a table of rows, one per info
// type (class and signature): the kind of its calls, its number of names and
// the bound-state sizes of forms 4 and 5. Shared by the population test and by
// the saved-calls fuzz target, which reads an input as a call of a row's
// signature.
#pragma once

#include "clips/Scene.h"
#include "game/GamesBase.h"
#include "game/MinigamePointer.h"
#include "game/TakeUseGamesBase.h"
#include "locations/TLocationA.h"
#include "locations/TLocationB.h"
#include "locations/TLocationD.h"
#include "locations/TLocationE.h"
#include "locations/TLocationF.h"
#include "locations/TLocationG.h"
#include "locations/TLocationH.h"
#include "locations/TLocationI.h"
#include "locations/TLocationJ.h"
#include "locations/TLocationK.h"
#include "locations/TLocationL.h"
#include "objects/ActiveObject.h"
#include "objects/BaseObject.h"
#include "objects/HiddenObjectsList.h"
#include "objects/Inventory.h"
#include "objects/Item.h"
#include "objects/ItemSlot.h"
#include "registry/BoundCalls.h"
#include "registry/SavedState.h"
#include "registry/StoredPointers.h"
#include "scene/CommandControllers.h"
#include "scene/CommandManager.h"
#include "scene/ImageExRenderable.h"
#include "scene/PathWalker.h"
#include "scene/TransModifiers.h"
#include "scene/Transform.h"
#include "scene/TransformTree.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <tuple>
#include <type_traits>

namespace Lume::Testing::SavedCallRows {

using Lume::TImageExRenderable;
using Lume::TTransform;
using ItemPtr = std::shared_ptr<Item>;

// What the parameters of a registered function let a saved call hold. A Value member can be saved
// with its arguments open or bound; a Reference member is saved with them open, a Parameterless
// one bound to its target, and a Free function has no target. The loaders below do not read this
// label but decide from the traits of the function type, so a row's kind has to agree with its
// type parameter.
enum class Kind { Parameterless, Value, Reference, Free };

// One row of the population: the info type is the row's type parameter.
template <typename F> struct Row {
    using Function = F;
    // The row of free functions has one as well: their names start with "ItemsUseAnimations::"
    // although they are not members.
    const char* owner; // the class part of the names ("Class::m...")
    Kind kind;
    // Names listed in the population test's kAdditions are not counted here, so registering one of
    // those leaves the row as it is.
    int names;
    // Form 4 counts 4 for the raw target plus the values without padding: (bool, int) gives 4 + 1
    // + 4 = 9. A weak or shared pointer counts 8, so ThreeImages gives 4 + 3 * 8 = 28. A string
    // counts 28 whatever its text, so (string, bool) gives 4 + 28 + 1 = 33.
    int size4; // bound-state sizes of forms 4 and 5; 0 where the kind has none
    // A shared target counts 8 where the raw one counts 4, so this is size4 + 4 in each row that
    // has sizes: 9 becomes 13.
    int size5;
};

constexpr Kind kNone = Kind::Parameterless;
constexpr Kind kVal = Kind::Value;
constexpr Kind kRef = Kind::Reference;

using AnimationFunction = void (*)(std::shared_ptr<Lume::TTransformTree>, TCommandManager&);
using ThreeImages = void (TLocationD::*)(std::weak_ptr<ActiveObject>, std::shared_ptr<TImageExRenderable>,
                                         std::shared_ptr<TImageExRenderable>);

// The table, row by row as the population is fixed.
const auto kRows = std::make_tuple(
    Row<void (TLocationA::*)()>{"TLocationA", kNone, 11, 4, 8},
    Row<void (TLocationA::*)(ActiveObject&)>{"TLocationA", kRef, 9, 0, 0},
    Row<eUseResult (TLocationA::*)(ActiveObject&, ItemPtr&)>{"TLocationA", kRef, 10, 0, 0},
    Row<void (TLocationB::*)()>{"TLocationB", kNone, 4, 4, 8},
    Row<void (TLocationB::*)(ActiveObject&)>{"TLocationB", kRef, 6, 0, 0},
    Row<void (TLocationB::*)(ActiveObject&, bool)>{"TLocationB", kRef, 1, 0, 0},
    Row<void (TLocationB::*)(ItemSlot&, ItemPtr&, bool)>{"TLocationB", kRef, 5, 0, 0},
    Row<eUseResult (TLocationB::*)(ActiveObject&, ItemPtr&)>{"TLocationB", kRef, 3, 0, 0},
    Row<void (TLocationD::*)()>{"TLocationD", kNone, 13, 4, 8},
    Row<void (TLocationD::*)(int)>{"TLocationD", kVal, 4, 8, 12},
    Row<void (TLocationD::*)(int, int)>{"TLocationD", kVal, 1, 12, 16},
    Row<void (TLocationD::*)(bool)>{"TLocationD", kVal, 2, 5, 9},
    Row<ThreeImages>{"TLocationD", kVal, 1, 28, 32},
    Row<void (TLocationD::*)(ActiveObject&)>{"TLocationD", kRef, 17, 0, 0},
    Row<eUseResult (TLocationD::*)(ActiveObject&, ItemPtr&)>{"TLocationD", kRef, 13, 0, 0},
    Row<void (TLocationE::*)()>{"TLocationE", kNone, 7, 4, 8},
    Row<void (TLocationE::*)(int)>{"TLocationE", kVal, 2, 8, 12},
    Row<void (TLocationE::*)(float)>{"TLocationE", kVal, 1, 8, 12},
    Row<void (TLocationE::*)(bool)>{"TLocationE", kVal, 2, 5, 9},
    Row<void (TLocationE::*)(ActiveObject&)>{"TLocationE", kRef, 13, 0, 0},
    Row<void (TLocationE::*)(ItemSlot&, ItemPtr&, bool)>{"TLocationE", kRef, 1, 0, 0},
    Row<eUseResult (TLocationE::*)(ActiveObject&, ItemPtr&)>{"TLocationE", kRef, 18, 0, 0},
    Row<void (TLocationF::*)()>{"TLocationF", kNone, 5, 4, 8},
    Row<void (TLocationF::*)(int)>{"TLocationF", kVal, 3, 8, 12},
    Row<void (TLocationF::*)(float)>{"TLocationF", kVal, 2, 8, 12},
    Row<void (TLocationF::*)(bool, int)>{"TLocationF", kVal, 1, 9, 13},
    Row<void (TLocationF::*)(ActiveObject&)>{"TLocationF", kRef, 7, 0, 0},
    Row<eUseResult (TLocationF::*)(ActiveObject&, ItemPtr&)>{"TLocationF", kRef, 8, 0, 0},
    Row<void (TLocationG::*)()>{"TLocationG", kNone, 5, 4, 8},
    Row<void (TLocationG::*)(float)>{"TLocationG", kVal, 1, 8, 12},
    Row<void (TLocationG::*)(bool)>{"TLocationG", kVal, 1, 5, 9},
    Row<void (TLocationG::*)(ActiveObject&)>{"TLocationG", kRef, 11, 0, 0},
    Row<void (TLocationG::*)(ItemSlot&, ItemPtr&, bool)>{"TLocationG", kRef, 2, 0, 0},
    Row<eUseResult (TLocationG::*)(ActiveObject&, ItemPtr&)>{"TLocationG", kRef, 7, 0, 0},
    Row<eUseResult (TLocationG::*)(ActiveObject&, const ItemPtr&)>{"TLocationG", kRef, 2, 0, 0},
    Row<void (TLocationH::*)()>{"TLocationH", kNone, 10, 4, 8},
    Row<void (TLocationH::*)(int)>{"TLocationH", kVal, 1, 8, 12},
    Row<void (TLocationH::*)(float)>{"TLocationH", kVal, 1, 8, 12},
    Row<void (TLocationH::*)(bool)>{"TLocationH", kVal, 1, 5, 9},
    Row<void (TLocationH::*)(int, bool)>{"TLocationH", kVal, 1, 9, 13},
    Row<void (TLocationH::*)(float, float)>{"TLocationH", kVal, 1, 12, 16},
    Row<void (TLocationH::*)(std::shared_ptr<TWaver>)>{"TLocationH", kVal, 1, 12, 16},
    Row<void (TLocationH::*)(ActiveObject&)>{"TLocationH", kRef, 13, 0, 0},
    Row<eUseResult (TLocationH::*)(ActiveObject&, ItemPtr&)>{"TLocationH", kRef, 17, 0, 0},
    Row<void (TLocationI::*)()>{"TLocationI", kNone, 18, 4, 8},
    Row<void (TLocationI::*)(int)>{"TLocationI", kVal, 1, 8, 12},
    Row<void (TLocationI::*)(float)>{"TLocationI", kVal, 1, 8, 12},
    Row<void (TLocationI::*)(ActiveObject&)>{"TLocationI", kRef, 12, 0, 0},
    Row<eUseResult (TLocationI::*)(ActiveObject&, ItemPtr&)>{"TLocationI", kRef, 11, 0, 0},
    Row<void (TLocationJ::*)()>{"TLocationJ", kNone, 5, 4, 8},
    Row<void (TLocationJ::*)(ActiveObject&)>{"TLocationJ", kRef, 4, 0, 0},
    Row<void (TLocationJ::*)(ActiveObject&, bool)>{"TLocationJ", kRef, 1, 0, 0},
    Row<eUseResult (TLocationJ::*)(ActiveObject&, ItemPtr&)>{"TLocationJ", kRef, 2, 0, 0},
    Row<bool (TLocationJ::*)(ItemPtr&, int, int)>{"TLocationJ", kRef, 1, 0, 0},
    Row<void (TLocationK::*)()>{"TLocationK", kNone, 16, 4, 8},
    Row<eUseResult (TLocationK::*)()>{"TLocationK", kNone, 1, 4, 8},
    Row<void (TLocationK::*)(int)>{"TLocationK", kVal, 6, 8, 12},
    Row<void (TLocationK::*)(float)>{"TLocationK", kVal, 2, 8, 12},
    Row<void (TLocationK::*)(bool)>{"TLocationK", kVal, 2, 5, 9},
    Row<void (TLocationK::*)(int, bool)>{"TLocationK", kVal, 1, 9, 13},
    Row<void (TLocationK::*)(ActiveObject&)>{"TLocationK", kRef, 12, 0, 0},
    Row<void (TLocationK::*)(ItemSlot&, ItemPtr&, bool)>{"TLocationK", kRef, 2, 0, 0},
    Row<eUseResult (TLocationK::*)(ItemPtr&)>{"TLocationK", kRef, 1, 0, 0},
    Row<eUseResult (TLocationK::*)(ActiveObject&, ItemPtr&)>{"TLocationK", kRef, 12, 0, 0},
    Row<void (TLocationL::*)()>{"TLocationL", kNone, 9, 4, 8},
    Row<void (TLocationL::*)(int, int)>{"TLocationL", kVal, 1, 12, 16},
    Row<void (TLocationL::*)(ActiveObject&)>{"TLocationL", kRef, 7, 0, 0},
    Row<void (TLocationL::*)(ActiveObject&, int, bool)>{"TLocationL", kRef, 1, 0, 0},
    Row<eUseResult (TLocationL::*)(ActiveObject&, ItemPtr&)>{"TLocationL", kRef, 7, 0, 0},
    Row<bool (GamesBase::*)(std::string, bool)>{"GamesBase", kVal, 1, 33, 37},
    Row<void (TakeUseGamesBase::*)(std::string, bool, Scene*)>{"TakeUseGamesBase", kVal, 1, 37, 41},
    Row<void (BaseObject::*)(bool)>{"BaseObject", kVal, 1, 5, 9},
    Row<void (HiddenObjectsList::*)(bool)>{"HiddenObjectsList", kVal, 1, 5, 9},
    Row<void (Inventory::*)(bool)>{"Inventory", kVal, 1, 5, 9},
    Row<void (ItemSlot::*)(bool)>{"ItemSlot", kVal, 1, 5, 9},
    Row<void (MinigamePointer::*)(bool)>{"MinigamePointer", kVal, 1, 5, 9},
    Row<void (TImageExRenderable::*)(bool)>{"TImageExRenderable", kVal, 1, 5, 9},
    Row<void (TTransform::*)(float, float)>{"TTransform", kVal, 1, 12, 16},
    Row<void (PathWalker::*)(float)>{"PathWalker", kVal, 1, 8, 12},
    Row<void (cFaderControler::*)(float)>{"cFaderControler", kVal, 1, 8, 12},
    Row<void (cFaderControler2::*)(float)>{"cFaderControler2", kVal, 1, 8, 12},
    Row<void (cMoveControler::*)(float)>{"cMoveControler", kVal, 1, 8, 12},
    Row<void (cRotationControler::*)(float)>{"cRotationControler", kVal, 1, 8, 12},
    Row<void (cScaleControler::*)(float)>{"cScaleControler", kVal, 2, 8, 12},
    Row<AnimationFunction>{"ItemsUseAnimations", Kind::Free, 2, 0, 0});

// Taken from the table's type, so the selector arithmetic follows when a row is added. A one-byte
// selector halved reaches rows 0 to 127; a table longer than 128 rows would have rows no selector
// can name.
inline constexpr std::size_t kRowCount = std::tuple_size_v<std::remove_const_t<decltype(kRows)>>;

// The rows have different types, so fn must be generic and gets its function type from the row it
// is handed. There is no early exit: a return inside fn, as from a failed ASSERT, ends that row's
// turn and the next row follows.
template <typename Fn> void ForEachRow(Fn&& fn)
{
    // The comma fold runs the calls from left to right, so a counter captured by fn matches the
    // row's position in the table.
    std::apply([&](const auto&... row) { (fn(row), ...); }, kRows);
}

// The saved call read into a fresh callable of the signature, as a state load
// reads one; the objects it read and their fix-ups are dropped. False when the
// record is refused.
template <typename Sig> bool LoadCallAs(std::span<const std::uint8_t> bytes)
{
    // Declared before the fix-up scope and so destroyed after it: the pending entries refer to
    // pointer slots inside this callable.
    std::function<Sig> call;
    // The read's objects are dropped after it: its own scope keeps them until then.
    PendingFixupsScope fixups;
    // The result is kept in a variable because the fix-ups have to be discarded after a refused
    // record as well as after a good one.
    const bool loaded =
        LoadFromBytes(bytes, "call", [&](BinaryIArchive& ar) { LoadBoostFunction(ar, call); });
    // Nothing will resolve these entries. Left queued, they would point into a callable that is
    // gone once the function returns, and would be counted by the next load.
    DiscardPendingFixups();
    return loaded;
}

// A call of the row's info type: with its arguments open (forms 0, 2 and 3),
// or fully bound (forms 4 and 5) where the kind binds values.
template <typename F> bool LoadRowCall(bool bound, std::span<const std::uint8_t> bytes)
{
    using Own = typename BoundCallDetail::Signatures<F>::Own;
    // A free function has no target or bound values to read, so for it the bound flag has no
    // effect.
    if constexpr (std::is_member_function_pointer_v<F>) {
        using Traits = MemberTraits<F>;
        // An argument taken by reference is not stored in a saved call. For such a member an odd
        // selector therefore reads the same open signature as the even one.
        if constexpr (!Traits::kTakesReference) {
            // A parameterless member has no arguments to leave open, so it is read as Result()
            // under both selectors. For (int, int) returning void, bound gives void() and unbound
            // falls through to void(int, int).
            if (bound || Traits::kArity == 0)
                return LoadCallAs<typename Traits::Result()>(bytes);
        }
    }
    // The open signature: the function's own parameters, with the target left out for a member.
    return LoadCallAs<Own>(bytes);
}

// The selector names the row (selector / 2, modulo the rows) and whether the
// call is read fully bound (an odd selector).
inline bool LoadRowCall(std::uint8_t selector, std::span<const std::uint8_t> bytes)
{
    // With 85 rows, selector 6 is row 3 read open, 7 is row 3 read bound, and 170 wraps round to
    // row 0. The modulo gives each byte value a row, so no fuzz input is wasted on a missing one.
    const std::size_t wanted = (selector / 2u) % kRowCount;
    std::size_t index = 0;
    bool loaded = false;
    ForEachRow([&](const auto& row) {
        using F = typename std::decay_t<decltype(row)>::Function;
        // The row number is known at run time but its function type at compile time, so the rows
        // are all walked and the matching one does the load. The increment stands in the condition
        // to count the rows that do not match too. As wanted is below kRowCount, one row matches
        // and loaded is set once.
        if (index++ == wanted)
            loaded = LoadRowCall<F>(selector % 2u == 1u, bytes);
    });
    return loaded;
}

} // namespace Lume::Testing::SavedCallRows
