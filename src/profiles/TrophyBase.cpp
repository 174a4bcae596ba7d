/*
 * Keeps a trophy's progress and outcome, and supplies its texts and icon. The step methods of the
 * three progress kinds count an event or a timed run, then complete the trophy, fail it or start
 * over. These methods finish or fail a trophy only while it is open. A win queues a notice with
 * the host and adds points to the active profile, each skipped when its receiver is absent.
 */
#include "profiles/TrophyBase.h"

#include "app/AppGlobals.h"
#include "app/LumeAppBase.h"
#include "common/StringUtils.h"
#include "graphics/Image.h"
#include "profiles/PlayerProfile.h"
#include "profiles/ProfileHost.h"
#include "resources/ResourceManager.h"
#include "scene/SavedReferences.h"

namespace {

std::wstring LocalizedOr(const std::string& id, const wchar_t* fallbackPrefix)
{
    // The fallback shows the id itself: without an application, the default sName gives "NO
    // TEXT:NO NAME".
    const std::wstring fallback = fallbackPrefix + Lume::WidenString(id);
    if (Lume::gApplication == nullptr)
        return fallback;
    return Lume::gApplication->GetStringDefault(id, fallback);
}

} // namespace

TrophyBase::TrophyBase(std::int32_t points, const std::string& name) : iPoints(points), sName(name) {}

void TrophyBase::Announce()
{
    if (ProfileHost* host = GetProfileHost())
        host->QueueTrophyNotice(GetDisplayName(), GetId());
}

std::wstring TrophyBase::GetDisplayName() const
{
    return LocalizedOr(sName, L"NO TEXT:");
}

std::wstring TrophyBase::GetDisplayDesc() const
{
    return LocalizedOr(sDesc, L"NO DESC:");
}

const std::wstring& TrophyBase::Refresh(KeptText& kept, const std::string& id, const wchar_t* fallbackPrefix)
{
    const std::wstring* found = nullptr;
    if (Lume::gApplication != nullptr) {
        const auto& strings = Lume::gApplication->mStringProperties;
        const auto at = strings.find(id);
        found = at != strings.end() ? &at->second : nullptr;
    }
    // The text is rebuilt on first use, for a new id, when a translation appears or vanishes, and
    // when its wording changes. A fallback depends only on the id here, so its text needs no
    // comparison.
    const bool same = kept.made && kept.id == id && kept.localized == (found != nullptr) &&
                      (found == nullptr || kept.text == *found);
    if (!same) {
        kept.id = id;
        kept.localized = found != nullptr;
        kept.text = found != nullptr ? *found : fallbackPrefix + Lume::WidenString(id);
        kept.made = true;
    }
    return kept.text;
}

const std::wstring& TrophyBase::DrawnName() const
{
    return Refresh(mDrawnName, sName, L"NO TEXT:");
}

const std::wstring& TrophyBase::DrawnDesc() const
{
    return Refresh(mDrawnDesc, sDesc, L"NO DESC:");
}

void TrophyBase::Fail()
{
    if (IsOpen())
        bFailed = true;
}

void TrophyBase::Complete()
{
    if (!IsOpen())
        return;
    // Set before the announcement, so a nested call would find the trophy closed and could not add
    // the points twice.
    bFinished = true;
    Announce();
    if (const std::shared_ptr<PlayerProfile> profile = GetActiveProfile())
        profile->miPoints += iPoints;
}

void TrophyBase::LookUpIcon()
{
    // Cleared first, so that no earlier icon remains when the lookup is skipped.
    mpIcon = nullptr;
    if (sIcoName.empty())
        return;
    if (Lume::ResourceManager* resources = Lume::GetReferenceResources())
        // The manager keeps the image for as long as its group is loaded.
        mpIcon = resources->GetImage(sIcoName).GetImage();
}

ProgressTrophy::ProgressTrophy(std::int32_t points, const std::string& name, std::int32_t required)
    : TrophyBase(points, name), iRequired(required)
{
}

void ProgressTrophy::ResetProgress()
{
    if (IsOpen())
        iTotal = 0;
}

void ProgressTrophy::CountStep()
{
    ++iTotal;
    if (iTotal >= iRequired)
        Complete();
}

TimeSumTrophy::TimeSumTrophy(std::int32_t points, const std::string& name, float required,
                             std::int32_t requiredCount)
    : TrophyBase(points, name), fRequired(required), iRequired(requiredCount)
{
}

void TimeSumTrophy::Fail()
{
    if (!IsOpen())
        return;
    bFailed = true;
    fTotal = fRequired;
    iTotal = 0;
}

void TimeSumTrophy::ResetProgress()
{
    if (!IsOpen())
        return;
    iTotal = 0;
    fTotal = 0.0f;
}

void TimeSumTrophy::SumStep(float seconds, TrophyOverrun overrun)
{
    ++iTotal;
    fTotal += seconds;
    // The limit is tested before the count: with a limit of 60 and three runs, 20 + 20 + 20 is an
    // overrun, while 20 + 20 + 19 wins.
    if (fRequired <= fTotal) {
        if (overrun == TrophyOverrun::Fail)
            Fail();
        else
            ResetProgress();
    } else if (iTotal >= iRequired) {
        Complete();
    }
}

TimeEachTrophy::TimeEachTrophy(std::int32_t points, const std::string& name, float required,
                               std::int32_t requiredCount)
    : TrophyBase(points, name), fRequired(required), iRequired(requiredCount)
{
}

void TimeEachTrophy::Fail()
{
    if (!IsOpen())
        return;
    bFailed = true;
    iTotal = 0;
}

void TimeEachTrophy::ResetProgress()
{
    if (IsOpen())
        iTotal = 0;
}

void TimeEachTrophy::EachStep(float seconds, TrophyOverrun overrun)
{
    ++iTotal;
    // Only this run's time counts. With a limit of 30 and two runs, 29 and 29 win, but 29 and 30
    // lose the first run too.
    if (seconds >= fRequired) {
        if (overrun == TrophyOverrun::Fail)
            Fail();
        else
            ResetProgress();
    } else if (iTotal >= iRequired) {
        Complete();
    }
}
