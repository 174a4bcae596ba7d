// A hint of the temple wall's mask puzzle: it names one pattern of the three
// masks (mask 1 the high bit) and counts as done while the owner's pattern is
// that one. Shown, it marks the hook of the first mask that is turned wrong.
// Picks, clicks and uses never count for it; the owner calls Update after each
// change of the pattern.
#pragma once

#include "game/TakeUseHints.h"
#include "registry/BinaryArchive.h"

#include <boost/serialization/base_object.hpp>
#include <boost/serialization/export.hpp>

#include <cstdint>
#include <memory>
#include <type_traits>

class PatternHint : public TakeUseGamesBase::cHintBase {
public:
    // The kind every hint of this class has (that of a plain hint).
    static constexpr int kKind = kKindNone;

    // For loading: id -1, pattern 0.
    PatternHint() = default;
    // Count 1; the owner is held weakly and the sub-scene's scene is the hint's.
    PatternHint(const std::shared_ptr<TakeUseGamesBase>& owner, TakeUseGamesBase::sSubGame* sub, int id,
                int pattern);

    // With the condition unmet: count 1, not done, false. Otherwise the count
    // is 0 exactly while the owner's pattern is this one, done follows it
    // (in the owner's table too), and true.
    bool Update();
    // False when done, its condition unmet or its scene not the current one.
    // Otherwise a hint particle at the hook of the lowest-numbered mask whose
    // state differs from the pattern (none when all agree), and true.
    bool Show() override;

    int GetPattern() const { return miPattern; }

private:
    std::int32_t miPattern = 0;

    friend class boost::serialization::access;
    // The location state's binary archive holds the base, then the pattern;
    // other archives hold nothing of it.
    template <class Archive> void serialize(Archive& ar, const unsigned int)
    {
        if constexpr (std::is_same_v<Archive, Lume::BinaryOArchive> ||
                      std::is_same_v<Archive, Lume::BinaryIArchive>) {
            ar& boost::serialization::base_object<TakeUseGamesBase::cHintBase>(*this);
            ar& miPattern;
        }
    }
};

BOOST_CLASS_EXPORT_KEY2(PatternHint, "PatternHint")
