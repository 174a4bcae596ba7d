// The services the game screens schedule their logic with: tracked commands,
// tracked sounds, named timers, the active profile, the statistics reports,
// the trophy pop-up queue and the overlay buttons.
#include "game/GamesBase.h"

#include "app/AppGlobals.h"
#include "app/LumeAppBase.h"
#include "registry/Binders.h"
#include "common/Log.h"
#include "graphics/Image.h"
#include "profiles/GameStatsCollector.h"
#include "profiles/PlayerProfile.h"
#include "profiles/ProfileFiles.h"
#include "resources/ResourceManager.h"
#include "scene/Command.h"
#include "sound/SoundInstance.h"
#include "widgets/ButtonEx.h"
#include "widgets/WidgetManager.h"

#include <algorithm>

namespace {

// Keeps lists of what the screen has started, so that commands, looping sounds and overlay buttons
// can be found again and ended together or one by one. Commands go through TrackCommand on their
// way from the command manager, and cancelling works only for those still in the list. Sounds are
// looked up by name once and handled by id from then on. The profile and statistics methods ask
// for the active profile on each call and mostly do nothing without one. Trophy notices wait in a
// queue where a delay above zero means not yet shown.
std::shared_ptr<GameStatsCollector> ReportTarget()
{
    const std::shared_ptr<PlayerProfile> profile = GetActiveProfile();
    return profile ? profile->GetStatsCollector() : nullptr;
}

// The resource's image; null for an empty id or an unknown one.
Lume::Image* OverlayImage(Lume::LumeAppBase* app, const std::string& id)
{
    if (id.empty() || app == nullptr || !app->mpResourceManager)
        return nullptr;
    return app->mpResourceManager->GetImage(id).GetImage();
}

// Gives -1 when there is no resource manager to ask, and callers treat a negative id as no sound.
int SoundIdOf(Lume::LumeAppBase* app, const std::string& name)
{
    if (app == nullptr || !app->mpResourceManager)
        return -1;
    return app->mpResourceManager->GetSound(name);
}

} // namespace

// --- Tracked commands ---------------------------------------------------------

std::shared_ptr<TCommand> GamesBase::TrackCommand(std::shared_ptr<TCommand> command)
{
    // Leaves the tracked list after the queue pass that finishes it (UpdateFrames).
    mTrackedCommands.push_back(command);
    return command;
}

std::shared_ptr<TCommand> GamesBase::AddCommand(std::function<void()> f, float duration, float delay)
{
    // The manager owns the timing; the tracked copy is what lets CancelCommand accept the command
    // later.
    return TrackCommand(GetCommandManager().AddCall(std::move(f), duration, delay));
}

std::shared_ptr<TCommand> GamesBase::AddProgressCommand(std::function<void(float)> f, float duration, float delay)
{
    return TrackCommand(GetCommandManager().AddProgressCall(std::move(f), duration, delay));
}

bool GamesBase::CancelCommand(const std::shared_ptr<TCommand>& command)
{
    const auto found = std::find(mTrackedCommands.begin(), mTrackedCommands.end(), command);
    // A null or untracked command is left alone and reported as false. StopCursorPath relies on
    // this answer to switch the command off itself.
    if (!command || found == mTrackedCommands.end())
        return false;
    // The argument is a reference that is still used after this erase, so it must be a pointer
    // held outside the tracked list.
    mTrackedCommands.erase(found);
    // Not run again, even in the pass that applies the removal.
    command->SetAlive(false);
    GetCommandManager().Remove(command);
    return true;
}

// Only forgets the command: it stays with the manager and still runs, but CancelCommand no longer
// finds it.
bool GamesBase::UntrackCommand(const std::weak_ptr<TCommand>& command)
{
    const std::shared_ptr<TCommand> live = command.lock();
    if (!live)
        return false;
    const auto found = std::find(mTrackedCommands.begin(), mTrackedCommands.end(), live);
    if (found == mTrackedCommands.end())
        return false;
    mTrackedCommands.erase(found);
    return true;
}

// --- Sounds -------------------------------------------------------------------

bool GamesBase::PlaySound(const std::string& name, int pan, double volume, bool loop, float stopAfter,
                          bool fadeOnStop)
{
    return PlaySoundById(SoundIdOf(AppOrGlobal(), name), pan, volume, loop, stopAfter, fadeOnStop);
}

bool GamesBase::PlaySoundById(int id, int pan, double volume, bool loop, float stopAfter, bool fadeOnStop)
{
    Lume::LumeAppBase* app = AppOrGlobal();
    if (app == nullptr || id < 0)
        return false;
    std::shared_ptr<Lume::SoundInstance> instance = app->PlaySoundByIdFull(id, pan, volume, loop);
    if (!instance)
        return false;
    // Only looping sounds are tracked; a sound played once ends by itself, and stopAfter has no
    // effect on it. For a loop, a negative stopAfter means no automatic stop.
    if (loop) {
        mTrackedSounds.push_back({instance, id});
        if (stopAfter >= 0.0f) {
            // Not saved: it stops this playing instance, which a loaded state
            // does not bring back (the loaded location starts its own sounds).
            std::weak_ptr<Lume::SoundInstance> weak = instance;
            TrackCommand(GetCommandManager().Add(std::make_shared<TCommand>(
                std::function<void()>([this, weak, fadeOnStop] {
                    // The loop may have been stopped by hand before this runs. Then either the
                    // lock fails or StopTrackedSound finds no entry, and nothing happens.
                    if (const std::shared_ptr<Lume::SoundInstance> live = weak.lock())
                        StopTrackedSound(live, fadeOnStop);
                }),
                0.0f, stopAfter, false)));
        }
    }
    return true;
}

void GamesBase::PlaySoundDelayed(float delay, const std::string& name, int pan, double volume, bool loop,
                                 float stopAfter, bool fadeOnStop)
{
    // The name is resolved now, not after the delay, so an unknown sound queues nothing.
    const int id = SoundIdOf(AppOrGlobal(), name);
    if (id >= 0)
        PlaySoundByIdDelayed(delay, id, pan, volume, loop, stopAfter, fadeOnStop);
}

void GamesBase::PlaySoundByIdDelayed(float delay, int id, int pan, double volume, bool loop, float stopAfter,
                                     bool fadeOnStop)
{
    // Saved with the command: the volume as a float, the form saved values take.
    AddCommand(Lume::BindMember(&GamesBase::mPlaySoundById, this, id, pan, float(volume), loop, stopAfter, fadeOnStop),
               0.0f, delay);
}

namespace {

// A fade is only started here, and the instance finishes it on its own. An immediate stop goes
// through the application if there is one, and otherwise releases the instance directly.
void EndTrackedSound(Lume::LumeAppBase* app, const std::shared_ptr<Lume::SoundInstance>& instance, bool fade)
{
    if (!instance)
        return;
    if (fade)
        instance->SetFadeOutStep(GamesBase::kSoundFadeStep);
    else if (app != nullptr)
        app->ReleaseSoundInstance(instance);
    else
        instance->Release();
}

} // namespace

void GamesBase::StopSound(const std::string& name, bool fade)
{
    // An unresolved name gives a negative id, which matches no entry, because PlaySoundById
    // refuses such ids before tracking.
    const int id = SoundIdOf(AppOrGlobal(), name);
    // The index stays put after an erase, so adjacent entries of the id all go.
    for (std::size_t i = 0; i < mTrackedSounds.size();) {
        if (mTrackedSounds[i].id != id) {
            ++i;
            continue;
        }
        // Copied out because the erase destroys the entry that holds it.
        const std::shared_ptr<Lume::SoundInstance> instance = mTrackedSounds[i].instance;
        mTrackedSounds.erase(mTrackedSounds.begin() + static_cast<std::ptrdiff_t>(i));
        EndTrackedSound(AppOrGlobal(), instance, fade);
    }
}

void GamesBase::StopTrackedSound(const std::shared_ptr<Lume::SoundInstance>& instance, bool fade)
{
    // Matches the instance, not the id, so other loops of the same sound keep playing.
    const auto found = std::find_if(mTrackedSounds.begin(), mTrackedSounds.end(),
                                    [&](const sTrackedSound& sound) { return sound.instance == instance; });
    if (found == mTrackedSounds.end())
        return;
    mTrackedSounds.erase(found);
    EndTrackedSound(AppOrGlobal(), instance, fade);
}

void GamesBase::StopTrackedSounds(bool fade)
{
    std::vector<sTrackedSound> sounds;
    // The member list is emptied before any sound ends, so the loop walks a private copy that
    // changes to mTrackedSounds cannot disturb. Sounds end newest first.
    sounds.swap(mTrackedSounds);
    for (auto it = sounds.rbegin(); it != sounds.rend(); ++it)
        EndTrackedSound(AppOrGlobal(), it->instance, fade);
}

// The immediate counterpart of StopTrackedSounds: no fade, and oldest first.
void GamesBase::ReleaseTrackedSounds()
{
    std::vector<sTrackedSound> sounds;
    sounds.swap(mTrackedSounds);
    for (const sTrackedSound& sound : sounds)
        EndTrackedSound(AppOrGlobal(), sound.instance, false);
}

// --- Timers -------------------------------------------------------------------

namespace {

// A template so that the const GetTimer and the changing methods can share it; each gets the
// matching iterator type, or end when the name is missing.
template <typename Timers>
auto FindTimer(Timers& timers, const std::string& name)
{
    return std::find_if(timers.begin(), timers.end(),
                        [&](const GamesBase::sSimpleTimer& timer) { return timer.name == name; });
}

} // namespace

float GamesBase::GetTimer(const std::string& name) const
{
    const auto found = FindTimer(mTimers, name);
    // A missing timer reads the same as one just reset, so the value alone does not tell whether
    // it exists.
    return found != mTimers.end() ? found->value : 0.0f;
}

void GamesBase::SetTimer(const std::string& name, float value)
{
    const auto found = FindTimer(mTimers, name);
    // Sets existing timers only. A name that was never passed to ResetTimer is ignored, not
    // created.
    if (found != mTimers.end())
        found->value = value;
}

void GamesBase::ResetTimer(const std::string& name)
{
    const auto found = FindTimer(mTimers, name);
    // The one place here that creates timers; an existing one is set back to zero, so names stay
    // unique.
    if (found != mTimers.end())
        found->value = 0.0f;
    else
        mTimers.push_back({0.0f, name});
}

float GamesBase::RemoveTimer(const std::string& name)
{
    const auto found = FindTimer(mTimers, name);
    if (found == mTimers.end())
        return 0.0f;
    // Read before the erase makes the iterator invalid.
    const float value = found->value;
    mTimers.erase(found);
    return value;
}

// --- Points and the active profile ---------------------------------------------

void GamesBase::AddPoints(int points)
{
    // The menu's count and the profile's total are updated independently, so points still reach
    // the profile when no menu is present.
    if (mMenu)
        mMenu->AddPoints(points);
    if (const std::shared_ptr<PlayerProfile> profile = GetActiveProfile())
        profile->miPoints += points;
}

void GamesBase::MarkProfileCompleted(const std::string& name)
{
    if (const std::shared_ptr<PlayerProfile> profile = GetActiveProfile())
        profile->AddCompleted(name);
}

bool GamesBase::ProfileHasCompleted(const std::string& name) const
{
    const std::shared_ptr<PlayerProfile> profile = GetActiveProfile();
    return profile && profile->HasCompleted(name);
}

std::vector<std::shared_ptr<Trophy>>& GamesBase::GetProfileTrophies()
{
    // Returns a reference into the profile and has nothing to return without one, so call it only
    // while a profile is active.
    return GetActiveProfile()->mTrophies;
}

std::shared_ptr<GameStatsCollector> GamesBase::GetStatistics() const
{
    return ReportTarget();
}

bool GamesBase::SaveActiveProfile()
{
    const std::shared_ptr<PlayerProfile> profile = GetActiveProfile();
    // A profile without a file base has nowhere to be written, which counts as a failed save.
    if (!profile || profile->GetFileBase().empty())
        return false;
    return SaveProfileXml(profile->GetFileBase());
}

void GamesBase::ClearActiveProfile()
{
    SetActiveProfile(nullptr);
}

// --- Statistics reports -----------------------------------------------------------

void GamesBase::ReportMove(bool correct)
{
    if (const std::shared_ptr<GameStatsCollector> stats = ReportTarget())
        stats->OnMove(correct);
}

void GamesBase::ReportStageStart()
{
    if (const std::shared_ptr<GameStatsCollector> stats = ReportTarget())
        stats->OnStageStart();
}

void GamesBase::ReportStageEnd(bool solved)
{
    if (const std::shared_ptr<GameStatsCollector> stats = ReportTarget())
        stats->OnStageEnd(solved);
}

void GamesBase::ReportStatsFlag(bool value)
{
    // Counts as the end of a minigame for the collector, which the name of this method does not
    // show.
    if (const std::shared_ptr<GameStatsCollector> stats = ReportTarget())
        stats->OnMinigameEnd(value);
}

void GamesBase::ReportHiddenObjectsFinished(bool success, float seconds)
{
    if (const std::shared_ptr<GameStatsCollector> stats = ReportTarget())
        stats->OnHOListEnd(success, seconds);
}

void GamesBase::ReportLevelEnd(bool completed)
{
    // The collector also receives the screen, unlike in the other reports.
    if (const std::shared_ptr<GameStatsCollector> stats = ReportTarget())
        stats->LevelEnd(this, completed);
}

void GamesBase::ReportMenuEvent()
{
    if (const std::shared_ptr<GameStatsCollector> stats = ReportTarget())
        stats->OnProgressEnded();
}

// --- Hidden-object lists -----------------------------------------------------------

void GamesBase::RegisterHiddenObjectsList(const std::weak_ptr<HiddenObjectsList>& list)
{
    const auto same = [&](const std::weak_ptr<HiddenObjectsList>& known) {
        // Compares ownership instead of locked pointers: two weak pointers are the same when
        // neither orders before the other. This also works for expired lists, so one is not added
        // twice.
        return !known.owner_before(list) && !list.owner_before(known);
    };
    if (std::none_of(mHiddenObjectsLists.begin(), mHiddenObjectsLists.end(), same))
        mHiddenObjectsLists.push_back(list);
}

void GamesBase::UnregisterHiddenObjectsList(const HiddenObjectsList* list)
{
    std::erase_if(mHiddenObjectsLists, [list](const std::weak_ptr<HiddenObjectsList>& known) {
        const std::shared_ptr<HiddenObjectsList> live = known.lock();
        // Expired entries are swept out along with the requested one. This also covers a list that
        // is being destroyed, whose weak pointer can no longer be locked.
        return !live || live.get() == list;
    });
}

// --- Trophy pop-ups -----------------------------------------------------------------

void GamesBase::QueueTrophyNotice(const std::wstring& name, std::int32_t number)
{
    Lume::LogFormat("TROPHY collected !! - ms %d , sec %f", Lume::gGameTimeMs,
                    static_cast<double>(Lume::gGameTimeSeconds));
    auto notice = std::make_shared<sNewTrophyInfo>();
    notice->name = name;
    // Starts above the shown state of 0, so the notice first has to wait out its delay.
    notice->delay = kNoticeQueuedDelay;
    GetNoticeQueue().push_back(std::move(notice));
    if (const std::shared_ptr<PlayerProfile> profile = GetActiveProfile())
        profile->miLastTrophyId = number;
}

void GamesBase::PopShownNotice()
{
    NoticeQueue& notices = GetNoticeQueue();
    // A front notice with time left has not been shown, so there is nothing to pop and the pause
    // state stays as it is.
    if (notices.empty() || notices.front()->delay > 0.0f)
        return;
    notices.erase(notices.begin());
    SetPaused(false);
}

// Drops shown and waiting notices alike and, unlike PopShownNotice, does not end a pause.
void GamesBase::ClearNoticeQueue()
{
    GetNoticeQueue().clear();
}

void GamesBase::DelayNotices(float seconds)
{
    NoticeQueue& notices = GetNoticeQueue();
    // A shown pop-up (delay 0) waits for PopShownNotice; delaying it would show it again.
    if (!notices.empty() && notices.front()->delay > 0.0f)
        notices.front()->delay += seconds;
}

// --- Overlay buttons ------------------------------------------------------------------

std::shared_ptr<Lume::ButtonEx> GamesBase::CreateOverlayButton(const std::string& image, const std::string& overImage,
                                                              const std::string& downImage, int id)
{
    Lume::LumeAppBase* app = AppOrGlobal();
    auto button = std::make_shared<Lume::ButtonEx>(id, this);
    if (GetFont() != nullptr)
        button->SetFont(GetFont());
    // The normal image also decides the button's size. If it is missing, the button is still
    // created and keeps the size it was constructed with.
    Lume::Image* normal = OverlayImage(app, image);
    button->SetImages(normal, OverlayImage(app, overImage), OverlayImage(app, downImage));
    button->SetAlphaHitTest(true);
    if (normal != nullptr)
        button->ResizeButton(0, 0, normal->GetWidth(), normal->GetHeight());
    // The manager is given a raw pointer. The shared pointer stored in mOverlayButtons below keeps
    // the button alive even if the caller drops the returned one.
    if (mWidgetManager != nullptr)
        AddTrackedWidget(button.get(), mWidgetManager);
    mOverlayButtons.push_back(button);
    return button;
}
