// GamesBase: the clues a location rewards the player for noticing (traces and
// observables) and the notes made of several localized texts.
#include "game/GamesBase.h"

#include "app/AppGlobals.h"
#include "app/LumeAppBase.h"
#include "common/Format.h"
#include "clips/Clip.h"
#include "clips/Scene.h"
#include "game/GameHost.h"
#include "objects/NotebookInfo.h"
#include "profiles/GameStatsCollector.h"
#include "profiles/PlayerProfile.h"
#include "widgets/ButtonEx.h"

namespace {

// The function-local static is built on the first call and then shared by every GamesBase
// instance, so a change made through the returned reference affects all of them.
GamesBase::sClueResources& ClueResourceState()
{
    static GamesBase::sClueResources resources;
    return resources;
}

// Without a notebook the note is dropped silently and the caller gets no sign of it.
void AddNotebookNote(std::int32_t type, const std::string& location, const std::string& name,
                     const std::wstring& content)
{
    if (Lume::NotebookInfo* notebook = Lume::GetGameHost().GetNotebookInfo())
        notebook->AddNote(type, location, name, content);
}

} // namespace

GamesBase::sClueResources& GamesBase::ClueResources()
{
    return ClueResourceState();
}

// Assigns a default-constructed value over the shared object instead of replacing it, so
// references handed out earlier stay valid and see the reset values.
void GamesBase::ResetClueResources()
{
    ClueResourceState() = sClueResources();
}

// Returns the seconds reported by ShowMessage. alreadyCounted suppresses only the points and the
// statistics; the message, highlight, notebook flight and note still happen on a repeat.
float GamesBase::RevealTrace(float x, float y, const std::string& location, const std::string& name,
                             const std::wstring& content, const std::wstring& message, float fade,
                             bool alreadyCounted)
{
    const sClueResources& resources = ClueResources();
    // The comparisons are strict, so a trace exactly on a band edge keeps the normal layout. The
    // shifted layout is set before ShowMessage is called below.
    if (y < kTraceBandBottom && kTraceBandLeft < x && x < kTraceBandRight) {
        const sMessageLayout& layout = GetMessageLayout();
        SetPendingMessageLayout(layout.textX, layout.textY + kTraceMessageDrop);
    }
    if (mMenu)
        mMenu->MarkNewNote();
    if (!alreadyCounted)
        AddPoints(mTracePoints);
    if (!message.empty() && !resources.traceRemark.empty())
        PlaySound(resources.traceRemark, 0, kTraceRemarkVolume, false);
    const float seconds = ShowMessage(message, fade);
    // A zero duration leaves the blocker as it was.
    if (seconds != 0.0f && mScreenBlocker1)
        mScreenBlocker1->SetHitWhenHidden(true);
    StartHighlight(seconds, kClueHighlightAlpha, fade);
    AddHighlightSpot(int(x), int(y), kClueSpotSize);
    if (!alreadyCounted && GetActiveProfile()) {
        if (const std::shared_ptr<GameStatsCollector> stats = GetStatistics())
            stats->OnTraceFound();
    }
    if (mMenu)
        mMenu->FlyToNotebook(x, y);
    AddNotebookNote(Lume::NotebookInfo::kNoteTrace, location, name, content);
    return seconds;
}

// Unlike RevealTrace this has no alreadyCounted flag, so every call adds points again and the
// caller must prevent repeats.
float GamesBase::RevealObservable(float x, float y, const std::string& location, const std::string& name,
                                  const std::wstring& content, const std::wstring& message, float fade)
{
    const sClueResources& resources = ClueResources();
    if (mMenu)
        mMenu->MarkNewNote();
    AddPoints(mObservablePoints);
    if (!message.empty()) {
        if (!resources.observableRemark.empty())
            PlaySound(resources.observableRemark, 0, 1.0, false);
        if (!resources.observableRemark2.empty())
            PlaySound(resources.observableRemark2, 0, 1.0, false);
    }
    const float seconds = ShowMessage(message, fade);
    if (!resources.observableEffect.empty()) {
        const std::shared_ptr<ClipBase> root = mScene != nullptr ? mScene->GetRoot() : nullptr;
        if (root) {
            // The clip name doubles as the lookup path: name "Key" gives "__ObsParticleClipKey",
            // found as "_root.__ObsParticleClipKey". Both strings must stay in step.
            const std::string clipName = Lume::FormatString("__ObsParticleClip%s", name.c_str());
            const std::shared_ptr<Clip> clip = Clip::Create(clipName, mScene->GetSharedThis());
            // Positioned before it is handed to AddChildCopy, so what gets attached already
            // carries the location.
            clip->SetTranslation(x, y);
            root->AddChildCopy(clip);
            SpawnParticlesAtObjectNamed(resources.observableEffect, "_root." + clipName);
        } else {
            // With no scene or root to hold a clip, the effect is spawned directly at the
            // coordinates.
            SpawnParticles(resources.observableEffect, x, y, true);
        }
    }
    if (GetActiveProfile()) {
        if (const std::shared_ptr<GameStatsCollector> stats = GetStatistics())
            stats->OnObservableFound();
    }
    if (mMenu)
        mMenu->FlyToNotebook(x, y);
    AddNotebookNote(Lume::NotebookInfo::kNoteObservation, location, name, content);
    return seconds;
}

// Joins the texts prefix1, prefix2 and so on, each followed by a newline, and files them as one
// note named after the prefix.
void GamesBase::AddMultiPartNote(const std::string& prefix, const std::string& location)
{
    Lume::LumeAppBase* app = AppOrGlobal();
    if (app == nullptr)
        return;
    std::wstring note;
    // Numbering must start at 1 without gaps: if part 3 is empty, parts 1 and 2 are used and part
    // 4 is never read.
    for (int part = 1;; ++part) {
        const std::wstring text = app->GetString(prefix + std::to_string(part));
        if (text.empty())
            break;
        note += text;
        note += L'\n';
    }
    // An empty first part means no note is added.
    if (!note.empty())
        AddNotebookNote(Lume::NotebookInfo::kNoteLetter, location, prefix, note);
}
