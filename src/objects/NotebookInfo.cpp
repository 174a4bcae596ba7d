/*
 * Holds chapters, locations and notes in vectors linked by index: a note carries its location's
 * index, a location its chapter's, and -1 stands for no match. Queries turn a name into an index
 * by linear search, then filter the vectors in order. Setters change memory first and then the
 * active profile, under keys built from a location code or a note's position, and LoadFromProfile
 * reads those keys back. The table has to be filled before that load, since flags are read only
 * for locations already present.
 */
#include "objects/NotebookInfo.h"

#include "common/Format.h"
#include "profiles/PlayerProfile.h"

#include <memory>

namespace Lume {

namespace {

// What a note's name reads as when the profile has none at that position.
constexpr const char* kNotebookEmptyName = "empty";

// Position 0 with field TYPE gives NOTEBOOK_NOTE_0_TYPE. AddNote and LoadFromProfile both build
// their keys here, so that one finds what the other stored.
std::string NotebookNoteKey(std::size_t position, const char* field)
{
    return FormatString("NOTEBOOK_NOTE_%d_%s", int(position), field);
}

} // namespace

void NotebookInfo::AddChapters(const char* const* names, int count)
{
    for (int i = 0; i < count; ++i)
        mChapters.emplace_back(names[i]);
}

void NotebookInfo::AddLocations(const char* chapter, const char* const* names, int count)
{
    // Looked up once for the whole batch. The index stays valid because chapters are only ever
    // appended.
    const int index = FindChapter(chapter);
    for (int i = 0; i < count; ++i)
        mLocations.push_back(sNotebookLocation{names[i], index, false, false});
}

int NotebookInfo::FindLocation(const std::string& code) const
{
    for (std::size_t i = 0; i < mLocations.size(); ++i)
        if (mLocations[i].msName == code)
            return int(i);
    return -1;
}

int NotebookInfo::FindChapter(const std::string& chapter) const
{
    for (std::size_t i = 0; i < mChapters.size(); ++i)
        if (mChapters[i] == chapter)
            return int(i);
    return -1;
}

// Accepts the -1 of a failed search as well as indexes read from a profile, which need not fit the
// table. The pointer leads into mLocations, so adding locations can invalidate it.
const sNotebookLocation* NotebookInfo::LocationAt(std::int32_t index) const
{
    return index >= 0 && std::size_t(index) < mLocations.size() ? &mLocations[std::size_t(index)] : nullptr;
}

void NotebookInfo::SetLocationDiscovered(const std::string& code)
{
    const int index = FindLocation(code);
    if (index < 0)
        return;
    mLocations[std::size_t(index)].mbDiscovered = true;
    mLocations[std::size_t(index)].mbCompleted = false;
    if (const std::shared_ptr<PlayerProfile> profile = GetActiveProfile())
        profile->SetBool(FormatString("NOTEBOOK_LOC_DISCOV_%s", code.c_str()), true);
}

void NotebookInfo::SetLocationCompleted(const std::string& code)
{
    const int index = FindLocation(code);
    if (index < 0)
        return;
    mLocations[std::size_t(index)].mbCompleted = true;
    if (const std::shared_ptr<PlayerProfile> profile = GetActiveProfile())
        profile->SetBool(FormatString("NOTEBOOK_LOC_COMPL_%s", code.c_str()), true);
}

std::string NotebookInfo::GetLocationChapter(const std::string& code) const
{
    const sNotebookLocation* location = LocationAt(FindLocation(code));
    // The chapter index needs its own test: a location added under an unknown chapter exists but
    // carries -1.
    if (location == nullptr || location->miChapter < 0 || std::size_t(location->miChapter) >= mChapters.size())
        return "";
    return mChapters[std::size_t(location->miChapter)];
}

const std::vector<std::string>& NotebookInfo::GetDiscoveredLocations()
{
    mNameResult.clear();
    for (const sNotebookLocation& location : mLocations)
        if (location.mbDiscovered)
            mNameResult.push_back(location.msName);
    return mNameResult;
}

const std::vector<std::string>& NotebookInfo::GetCompletedLocations()
{
    mNameResult.clear();
    // Both flags count, because SetLocationCompleted does not set discovery: a location completed
    // but never discovered stays out.
    for (const sNotebookLocation& location : mLocations)
        if (location.mbDiscovered && location.mbCompleted)
            mNameResult.push_back(location.msName);
    return mNameResult;
}

const std::vector<std::string>& NotebookInfo::GetDiscoveredChapters()
{
    mNameResult.clear();
    for (const sNotebookLocation& location : mLocations) {
        if (!location.mbDiscovered || location.miChapter < 0 || std::size_t(location.miChapter) >= mChapters.size())
            continue;
        const std::string& chapter = mChapters[std::size_t(location.miChapter)];
        // Comparing with the last name is enough while a chapter's locations stand together, as
        // they do in NotebookTable. With A, B and C discovered, A adds "1", B is skipped and C
        // adds "2".
        if (mNameResult.empty() || mNameResult.back() != chapter)
            mNameResult.push_back(chapter);
    }
    return mNameResult;
}

const std::vector<std::string>& NotebookInfo::GetDiscoveredLocationsOfChapter(const std::string& chapter)
{
    mNameResult.clear();
    const int index = FindChapter(chapter);
    // Without the index >= 0 test, an unknown chapter would match the locations that carry -1
    // themselves.
    for (const sNotebookLocation& location : mLocations)
        if (location.mbDiscovered && index >= 0 && location.miChapter == index)
            mNameResult.push_back(location.msName);
    return mNameResult;
}

const std::vector<std::string>& NotebookInfo::GetCompletedLocationsOfChapter(const std::string& chapter)
{
    mNameResult.clear();
    const int index = FindChapter(chapter);
    for (const sNotebookLocation& location : mLocations)
        if (location.mbDiscovered && location.mbCompleted && index >= 0 && location.miChapter == index)
            mNameResult.push_back(location.msName);
    return mNameResult;
}

std::vector<int> NotebookInfo::GetChapterLocationIndices(const std::string& chapter) const
{
    // Returned by value, so later queries leave it alone, and undiscovered locations are included.
    // With the game's table, chapter "2" gives 2, 3, 4 and 5.
    std::vector<int> indices;
    const int index = FindChapter(chapter);
    for (std::size_t i = 0; i < mLocations.size(); ++i)
        if (index >= 0 && mLocations[i].miChapter == index)
            indices.push_back(int(i));
    return indices;
}

const std::vector<std::wstring>& NotebookInfo::CollectNotes(const std::string& chapter, std::int32_t mask,
                                                            std::vector<std::string>& names)
{
    mTextResult.clear();
    names.clear();
    const int index = FindChapter(chapter);
    for (const sNotebookNote& note : mNotes) {
        const sNotebookLocation* location = LocationAt(note.miLocation);
        // The chapter is reached through the note's location, so a note outside the table is
        // dropped here. A mask of 5 takes letters (1) and observations (4) but not traces, as 2 &
        // 5 is 0.
        if ((note.miType & mask) == 0 || location == nullptr || index < 0 || location->miChapter != index)
            continue;
        // Text and name are pushed together, so names[i] belongs to the text at i.
        mTextResult.push_back(note.mContent);
        names.push_back(note.msName);
    }
    return mTextResult;
}

const std::vector<std::wstring>& NotebookInfo::CollectNotesByType(std::int32_t mask, std::vector<std::string>& names)
{
    mTextResult.clear();
    names.clear();
    for (const sNotebookNote& note : mNotes) {
        if ((note.miType & mask) == 0)
            continue;
        mTextResult.push_back(note.mContent);
        names.push_back(note.msName);
    }
    return mTextResult;
}

const std::vector<std::wstring>& NotebookInfo::CollectNotesOfLocation(const std::string& code, std::int32_t mask,
                                                                      std::vector<std::string>& names)
{
    mTextResult.clear();
    names.clear();
    const int index = FindLocation(code);
    // Leaving here keeps the -1 of an unknown code from matching notes whose own location is -1.
    if (index < 0)
        return mTextResult;
    for (const sNotebookNote& note : mNotes) {
        if ((note.miType & mask) == 0 || note.miLocation != index)
            continue;
        mTextResult.push_back(note.mContent);
        names.push_back(note.msName);
    }
    return mTextResult;
}

bool NotebookInfo::GetLastNote(std::string& code, std::string& name, std::int32_t& type) const
{
    // The three outputs keep their old values in this case.
    if (mNotes.empty())
        return false;
    const sNotebookNote& note = mNotes.back();
    const sNotebookLocation* location = LocationAt(note.miLocation);
    code = location != nullptr ? location->msName : std::string();
    name = note.msName;
    type = note.miType;
    return true;
}

void NotebookInfo::AddNote(std::int32_t type, const std::string& code, const std::string& name,
                           const std::wstring& content)
{
    // The name alone decides: a second note of that name is dropped even if its type, location or
    // text differs.
    for (const sNotebookNote& note : mNotes)
        if (note.msName == name)
            return;
    mNotes.push_back(sNotebookNote{type, FindLocation(code), name, content});
    const std::shared_ptr<PlayerProfile> profile = GetActiveProfile();
    if (!profile)
        return;
    // The position equals the index in mNotes, so stored notes run from 0 without gaps, as the
    // loading loop needs. Adding to a notebook whose profile has not been loaded would start at 0
    // again and overwrite stored notes.
    const std::size_t position = mNotes.size() - 1;
    const sNotebookNote& note = mNotes.back();
    profile->SetInt(NotebookNoteKey(position, "TYPE"), note.miType);
    profile->SetInt(NotebookNoteKey(position, "LOC"), note.miLocation);
    profile->SetString(NotebookNoteKey(position, "NAME"), note.msName);
    profile->SetWString(NotebookNoteKey(position, "CONTENT"), note.mContent);
}

void NotebookInfo::LoadFromProfile()
{
    const std::shared_ptr<PlayerProfile> profile = GetActiveProfile();
    if (!profile)
        return;
    // A flag the profile lacks becomes false, so nothing set under another profile lingers.
    for (sNotebookLocation& location : mLocations) {
        location.mbDiscovered =
            profile->GetBool(FormatString("NOTEBOOK_LOC_DISCOV_%s", location.msName.c_str()), false);
        location.mbCompleted = profile->GetBool(FormatString("NOTEBOOK_LOC_COMPL_%s", location.msName.c_str()), false);
    }
    mNotes.clear();
    // No count is stored, so the loop probes names upwards from 0. With two notes saved, position
    // 2 answers the default name and ends it.
    for (std::size_t position = 0;; ++position) {
        std::string name = profile->GetString(NotebookNoteKey(position, "NAME"), kNotebookEmptyName);
        if (name == kNotebookEmptyName)
            break;
        sNotebookNote note;
        note.miType = profile->GetInt(NotebookNoteKey(position, "TYPE"), 0);
        note.miLocation = profile->GetInt(NotebookNoteKey(position, "LOC"), 0);
        note.msName = std::move(name);
        note.mContent = profile->GetWString(NotebookNoteKey(position, "CONTENT"), L"empty");
        mNotes.push_back(std::move(note));
    }
}

// The order of the codes is part of the saved data: notes store a location's index, so inserting
// or moving a code would attach saved notes to other locations. The flags are keyed by code and do
// not depend on it.
const std::vector<sNotebookTableChapter>& NotebookTable()
{
    static const std::vector<sNotebookTableChapter> table = {
        {"1", {"A", "B"}},
        {"2", {"C", "D1", "D2", "D3"}},
        {"3", {"E1", "E2", "E3", "E4", "E5"}},
        {"4", {"F", "G1", "G2"}},
        {"5", {"H1", "H2", "H3"}},
        {"6", {"I1", "I2", "I3"}},
        {"7", {"J", "K1", "K2", "K3"}},
        {"8", {"L"}},
    };
    return table;
}

// Meant to run once per notebook: a second call would append every chapter and location again, and
// queries would list locations twice.
void FillNotebookTable(NotebookInfo& notebook)
{
    const std::vector<sNotebookTableChapter>& table = NotebookTable();
    std::vector<const char*> chapters;
    for (const sNotebookTableChapter& entry : table)
        chapters.push_back(entry.chapter);
    // Chapters go in first, because AddLocations searches for its chapter and would otherwise
    // store -1.
    notebook.AddChapters(chapters.data(), int(chapters.size()));
    for (const sNotebookTableChapter& entry : table)
        notebook.AddLocations(entry.chapter, entry.locations.data(), int(entry.locations.size()));
}

} // namespace Lume
