// The event rules of the trophy classes, and how every trophy is saved: each
// class writes its base as a child element named after the base, then its own
// fields. Only the classes of the table are exported, under their class names,
// for Boost's XML archives, the project's binary ones and its guarded XML readers.
#include "profiles/TrophyKinds.h"

#include "common/Log.h"
#include "profiles/PlayerProfile.h"
#include "registry/BinaryArchive.h"
#include "registry/XmlArchive.h"

#include <boost/archive/xml_iarchive.hpp>
#include <boost/archive/xml_oarchive.hpp>
#include <boost/serialization/base_object.hpp>
#include <boost/serialization/nvp.hpp>
#include <boost/serialization/string.hpp>

namespace {

// A null level matches nothing, so a handler may read the level's fields once this has returned
// true.
bool Matches(const sLevelInfo* level, const std::string& className)
{
    return level != nullptr && level->className == className;
}

} // namespace

// --- Event rules ---

void ArchTrophy::OnObservableFound(sLevelInfo*)
{
    if (IsOpen())
        CountStep();
}

// Compares the level's own counters, not iTotal: leaving with 2 of 3 observables found resets the
// count, while a level without observables (0 < 0 is false) leaves it as it is.
void ArchTrophy::OnLevelEnd(sLevelInfo* level)
{
    if (level != nullptr && level->observablesFound < level->observablesTotal)
        ResetProgress();
}

void MayaTrophy::OnItemActionCorrect(sLevelInfo*)
{
    if (IsOpen())
        CountStep();
}

void MayaTrophy::OnItemActionIncorrect(sLevelInfo*)
{
    ResetProgress();
}

void TracesTrophy::OnTraceFound(sLevelInfo*)
{
    Lume::LogFormat("Trace spoted!");
    if (IsOpen())
        CountStep();
}

// One level that ends with traces missing, say 3 of 4, fails the trophy. The other branch only
// logs, because traces are counted one by one in OnTraceFound; a level without traces takes that
// branch too.
void TracesTrophy::OnLevelEnd(sLevelInfo* level)
{
    if (level == nullptr)
        return;
    if (level->tracesFound < level->tracesTotal) {
        Lume::LogFormat("NOT all traces found in '%s' : %d", level->className.c_str(), level->tracesFound);
        Fail();
    } else {
        Lume::LogFormat("All traces found in '%s'", level->className.c_str());
    }
}

void SlidersTrophy::OnLevelReset(sLevelInfo* level)
{
    if (Matches(level, kMinigame))
        Fail();
}

void SlidersTrophy::OnMinigameLeft(sLevelInfo* level)
{
    if (Matches(level, kMinigame))
        Fail();
}

void SlidersTrophy::OnMinigameWon(sLevelInfo* level)
{
    if (Matches(level, kMinigame) && IsOpen())
        CountStep();
}

FishTrophy::FishTrophy(std::int32_t points, const std::string& name, std::int32_t required, std::int32_t occurs)
    : ProgressTrophy(points, name, required), m_occurs(occurs)
{
}

void FishTrophy::OnStageStart(sLevelInfo*)
{
    m_stageFailed = false;
}

// A wrong move clears the count even of a finished or failed trophy.
void FishTrophy::OnMoveIncorrect(sLevelInfo*)
{
    m_stageFailed = true;
    iTotal = 0;
}

// Spends one of the allowed stages whichever minigame it belongs to and whether or not it counts.
// To count, it needs kMinigame, no wrong move since OnStageStart and no reset of the level.
void FishTrophy::OnStageSolved(sLevelInfo* level)
{
    --m_occurs;
    if (Matches(level, kMinigame) && !m_stageFailed && level->resetCount == 0 && IsOpen())
        CountStep();
    // Fails once the stages left can't cover what is still needed: with 8 required, 16 allowed and
    // nothing counted, the ninth stage leaves 7 < 8. The check follows CountStep so that it sees
    // the total after this stage, and it subtracts in 64 bits because values read from a saved
    // file could overflow 32.
    if (std::int64_t(m_occurs) < std::int64_t(iRequired) - iTotal)
        Fail();
}

NoMistakeTrophy::NoMistakeTrophy(std::int32_t points, const std::string& name, std::int32_t required,
                                 std::string minigame)
    : ProgressTrophy(points, name, required), sMinigame(std::move(minigame))
{
}

void NoMistakeTrophy::OnLevelReset(sLevelInfo* level)
{
    if (Matches(level, sMinigame))
        Fail();
}

void NoMistakeTrophy::OnMoveIncorrect(sLevelInfo* level)
{
    if (Matches(level, sMinigame))
        Fail();
}

void NoMistakeTrophy::OnMinigameLeft(sLevelInfo* level)
{
    if (Matches(level, sMinigame))
        Fail();
}

// Counts single correct moves, not wins, so the required number can be reached before the minigame
// is won.
void NoMistakeTrophy::OnMoveCorrect(sLevelInfo* level)
{
    if (Matches(level, sMinigame) && IsOpen())
        CountStep();
}

AAFATrophy::AAFATrophy(std::int32_t points, const std::string& name, std::int32_t required, std::string minigame)
    : ProgressTrophy(points, name, required), sMinigame(std::move(minigame))
{
}

// Unlike NoMistakeTrophy, this class has no handler for wrong moves, so they cost nothing here.
void AAFATrophy::OnLevelReset(sLevelInfo* level)
{
    if (Matches(level, sMinigame))
        Fail();
}

void AAFATrophy::OnMinigameLeft(sLevelInfo* level)
{
    if (Matches(level, sMinigame))
        Fail();
}

void AAFATrophy::OnMinigameWon(sLevelInfo* level)
{
    if (Matches(level, sMinigame) && IsOpen())
        CountStep();
}

// The null test stands first because the tests after it read level. An overrun asks for
// ResetProgress here, where AMUTTrophy, which uses the same SumStep, asks for Fail.
void SpeedTrophy::OnLevelEnd(sLevelInfo* level)
{
    if (level == nullptr || level->endedUnsuccessfully || !PlayerProfile::IsLocationName(level->className))
        return;
    if (IsOpen())
        SumStep(level->totalTime, TrophyOverrun::ResetProgress);
}

AMUTTrophy::AMUTTrophy(std::int32_t points, const std::string& name, float required, std::int32_t requiredCount,
                       std::string minigame)
    : TimeSumTrophy(points, name, required, requiredCount), sMinigame(std::move(minigame))
{
}

void AMUTTrophy::OnMinigameLeft(sLevelInfo* level)
{
    if (Matches(level, sMinigame))
        Fail();
}

void AMUTTrophy::OnMinigameWon(sLevelInfo* level)
{
    if (Matches(level, sMinigame) && IsOpen())
        SumStep(level->totalTime, TrophyOverrun::Fail);
}

EMUTTrophy::EMUTTrophy(std::int32_t points, const std::string& name, float required, std::int32_t requiredCount,
                       std::int32_t occurs, std::string minigame)
    : TimeEachTrophy(points, name, required, requiredCount), sMinigame(std::move(minigame)), m_occurs(occurs)
{
}

// A leave uses up one of the allowed visits and fails the trophy only when the rest can't cover
// the wins still needed. With 1 win required and 3 visits allowed, leaves bring m_occurs to 2, 1
// and 0, and the third fails it, as 0 < 1.
void EMUTTrophy::OnMinigameLeft(sLevelInfo* level)
{
    if (!Matches(level, sMinigame))
        return;
    --m_occurs;
    if (std::int64_t(m_occurs) < std::int64_t(iRequired) - iTotal)
        Fail();
}

// A win uses up a visit as well, even when the trophy is no longer open, so the visit is taken off
// before the IsOpen test.
void EMUTTrophy::OnMinigameWon(sLevelInfo* level)
{
    if (!Matches(level, sMinigame))
        return;
    --m_occurs;
    if (IsOpen())
        EachStep(level->totalTime, TrophyOverrun::Fail);
}

ELUTTrophy::ELUTTrophy(std::int32_t points, const std::string& name, float required, std::int32_t requiredCount,
                       std::int32_t occurs, std::string minigame)
    : TimeEachTrophy(points, name, required, requiredCount), sMinigame(std::move(minigame)), m_occurs(occurs)
{
}

// The same budget as in EMUTTrophy, spent by stages instead of visits: with 12 required of 12
// allowed, one failed stage leaves 11 < 12 and fails the trophy.
void ELUTTrophy::OnStageFailed(sLevelInfo* level)
{
    if (!Matches(level, sMinigame))
        return;
    --m_occurs;
    if (std::int64_t(m_occurs) < std::int64_t(iRequired) - iTotal)
        Fail();
}

void ELUTTrophy::OnStageSolved(sLevelInfo* level)
{
    if (!Matches(level, sMinigame))
        return;
    --m_occurs;
    if (IsOpen())
        EachStep(level->totalTime, TrophyOverrun::Fail);
}

// Judges listTime, not the totalTime that the minigame classes use, and takes lists from any
// level.
void HoUnderTimeTrophy::OnHOListCompleted(sLevelInfo* level)
{
    if (level != nullptr && IsOpen())
        EachStep(level->listTime, TrophyOverrun::ResetProgress);
}

void AllHoUnderTimeTrophy::OnHOListCompleted(sLevelInfo* level)
{
    if (level != nullptr && IsOpen())
        EachStep(level->listTime, TrophyOverrun::Fail);
}

void AllHoUnderTimeTrophy::OnHOListAborted(sLevelInfo*)
{
    Fail();
}

// --- Saved form ---

using boost::serialization::base_object;
using boost::serialization::make_nvp;

// One function both saves and loads, depending on the archive type. The order and the tags are the
// file format: Boost's XML reader takes the elements in this order and checks their names, so a
// renamed, moved or added field breaks older saves unless a class version handles it.
template <class Archive>
void TrophyBase::serialize(Archive& ar, const unsigned int)
{
    ar& make_nvp("Trophy", base_object<Trophy>(*this));
    ar& make_nvp("sDesc", sDesc);
    ar& make_nvp("sName", sName);
    ar& make_nvp("bFinished", bFinished);
    ar& make_nvp("bFailed", bFailed);
    ar& make_nvp("iPoints", iPoints);
    ar& make_nvp("iID", iID);
    // Comes before LookUpIcon so that on load the name is already in place; the pointer mpIcon
    // that the rows draw isn't saved.
    ar& make_nvp("sIcoName", sIcoName);
    LookUpIcon();
}

template <class Archive>
void ProgressTrophy::serialize(Archive& ar, const unsigned int)
{
    // The tag is "Trophy" although the base is TrophyBase, and saved files depend on it.
    // base_object also registers how the two classes are related, which Boost needs to load a
    // trophy through a base pointer; a plain cast wouldn't do that.
    ar& make_nvp("Trophy", base_object<TrophyBase>(*this));
    ar& make_nvp("iTotal", iTotal);
    ar& make_nvp("iRequired", iRequired);
}

template <class Archive>
void TimeSumTrophy::serialize(Archive& ar, const unsigned int)
{
    ar& make_nvp("Trophy", base_object<TrophyBase>(*this));
    ar& make_nvp("iTotal", iTotal);
    ar& make_nvp("iRequired", iRequired);
    ar& make_nvp("fTotal", fTotal);
    ar& make_nvp("fRequired", fRequired);
}

template <class Archive>
void TimeEachTrophy::serialize(Archive& ar, const unsigned int)
{
    ar& make_nvp("Trophy", base_object<TrophyBase>(*this));
    ar& make_nvp("iTotal", iTotal);
    ar& make_nvp("iRequired", iRequired);
    ar& make_nvp("fRequired", fRequired);
}

// For classes that add no saved field. #Base makes the base's class name the tag, so renaming a
// base class changes the saved form.
#define LUME_TROPHY_WITHOUT_FIELDS(Class, Base)                                                                    \
    template <class Archive>                                                                                       \
    void Class::serialize(Archive& ar, const unsigned int)                                                         \
    {                                                                                                              \
        ar& make_nvp(#Base, base_object<Base>(*this));                                                             \
    }

LUME_TROPHY_WITHOUT_FIELDS(ArchTrophy, ProgressTrophy)
LUME_TROPHY_WITHOUT_FIELDS(MayaTrophy, ProgressTrophy)
LUME_TROPHY_WITHOUT_FIELDS(TracesTrophy, ProgressTrophy)
LUME_TROPHY_WITHOUT_FIELDS(SlidersTrophy, ProgressTrophy)
LUME_TROPHY_WITHOUT_FIELDS(SpeedTrophy, TimeSumTrophy)
LUME_TROPHY_WITHOUT_FIELDS(HoUnderTimeTrophy, TimeEachTrophy)
LUME_TROPHY_WITHOUT_FIELDS(AllHoUnderTimeTrophy, TimeEachTrophy)
#undef LUME_TROPHY_WITHOUT_FIELDS

template <class Archive>
void FishTrophy::serialize(Archive& ar, const unsigned int)
{
    ar& make_nvp("ProgressTrophy", base_object<ProgressTrophy>(*this));
    ar& make_nvp("m_occurs", m_occurs);
    // Saved so that a wrong move still spoils the current stage when the game is saved and loaded
    // in the middle of it.
    ar& make_nvp("m_stageFailed", m_stageFailed);
}

template <class Archive>
void NoMistakeTrophy::serialize(Archive& ar, const unsigned int)
{
    ar& make_nvp("ProgressTrophy", base_object<ProgressTrophy>(*this));
    ar& make_nvp("sMinigame", sMinigame);
}

template <class Archive>
void AAFATrophy::serialize(Archive& ar, const unsigned int)
{
    ar& make_nvp("ProgressTrophy", base_object<ProgressTrophy>(*this));
    ar& make_nvp("sMinigame", sMinigame);
}

template <class Archive>
void AMUTTrophy::serialize(Archive& ar, const unsigned int)
{
    ar& make_nvp("TimeSumTrophy", base_object<TimeSumTrophy>(*this));
    ar& make_nvp("sMinigame", sMinigame);
}

template <class Archive>
void EMUTTrophy::serialize(Archive& ar, const unsigned int)
{
    ar& make_nvp("TimeEachTrophy", base_object<TimeEachTrophy>(*this));
    ar& make_nvp("sMinigame", sMinigame);
    ar& make_nvp("m_occurs", m_occurs);
}

template <class Archive>
void ELUTTrophy::serialize(Archive& ar, const unsigned int)
{
    ar& make_nvp("TimeEachTrophy", base_object<TimeEachTrophy>(*this));
    ar& make_nvp("sMinigame", sMinigame);
    ar& make_nvp("m_occurs", m_occurs);
}

// Each line pairs with a BOOST_CLASS_EXPORT_KEY in the header and instantiates serialize for the
// archive types included above. A new trophy class needs both lines, or saving it through a base
// pointer fails at run time.
BOOST_CLASS_EXPORT_IMPLEMENT(ArchTrophy)
BOOST_CLASS_EXPORT_IMPLEMENT(MayaTrophy)
BOOST_CLASS_EXPORT_IMPLEMENT(TracesTrophy)
BOOST_CLASS_EXPORT_IMPLEMENT(SlidersTrophy)
BOOST_CLASS_EXPORT_IMPLEMENT(FishTrophy)
BOOST_CLASS_EXPORT_IMPLEMENT(NoMistakeTrophy)
BOOST_CLASS_EXPORT_IMPLEMENT(AAFATrophy)
BOOST_CLASS_EXPORT_IMPLEMENT(SpeedTrophy)
BOOST_CLASS_EXPORT_IMPLEMENT(AMUTTrophy)
BOOST_CLASS_EXPORT_IMPLEMENT(EMUTTrophy)
BOOST_CLASS_EXPORT_IMPLEMENT(ELUTTrophy)
BOOST_CLASS_EXPORT_IMPLEMENT(HoUnderTimeTrophy)
BOOST_CLASS_EXPORT_IMPLEMENT(AllHoUnderTimeTrophy)
