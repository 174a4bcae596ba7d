// The data behind the player's notebook: the fixed table of chapters and
// locations, which locations the player has discovered or completed, and the
// notes (letters, traces, observations) collected so far. Flags and notes are
// kept as variables of the active player profile, so the notebook follows the
// profile; without an active profile it changes in memory only.
//
// The game owns one notebook for the whole run (the game host lends it to the
// screens); FillNotebookTable gives it the game's table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Lume {

struct sNotebookLocation {
    std::string msName;          // the location code
    std::int32_t miChapter = 0;  // index into the chapters
    bool mbDiscovered = false;
    bool mbCompleted = false;
};

struct sNotebookNote {
    std::int32_t miType = 0;      // type bits (see NotebookInfo::kNote...)
    std::int32_t miLocation = 0;  // index into the locations; -1 for a code outside the table
    std::string msName;           // the note's text id, unique within the notebook
    std::wstring mContent;
};

class NotebookInfo {
public:
    // Note type bits; queries select notes by a mask of them.
    static constexpr std::int32_t kNoteLetter = 1;
    static constexpr std::int32_t kNoteTrace = 2;
    static constexpr std::int32_t kNoteObservation = 4;

    // --- The table, built once ---
    void AddChapters(const char* const* names, int count);
    // The locations join the first chapter of that name (exact comparison),
    // neither discovered nor completed. An unknown chapter gives them index -1.
    void AddLocations(const char* chapter, const char* const* names, int count);

    // --- Locations ---
    // Discovered and not completed; the profile's "NOTEBOOK_LOC_DISCOV_<code>"
    // becomes true. An unknown code does nothing.
    void SetLocationDiscovered(const std::string& code);
    // Completed, discovery unchanged; the profile's "NOTEBOOK_LOC_COMPL_<code>"
    // becomes true. An unknown code does nothing.
    void SetLocationCompleted(const std::string& code);
    // The chapter name; "" for an unknown code.
    std::string GetLocationChapter(const std::string& code) const;
    // The name queries answer a buffer that the next name query refills.
    const std::vector<std::string>& GetDiscoveredLocations();
    // Discovered and completed.
    const std::vector<std::string>& GetCompletedLocations();
    // The chapter of each discovered location in table order, a chapter added
    // only when it differs from the one added last.
    const std::vector<std::string>& GetDiscoveredChapters();
    const std::vector<std::string>& GetDiscoveredLocationsOfChapter(const std::string& chapter);
    const std::vector<std::string>& GetCompletedLocationsOfChapter(const std::string& chapter);
    std::vector<int> GetChapterLocationIndices(const std::string& chapter) const;

    // --- Notes ---
    // The texts of the notes whose type shares a bit with mask and whose
    // location belongs to the chapter, in note order; names gets their names
    // (both cleared first). The text queries answer a buffer that the next
    // text query refills.
    const std::vector<std::wstring>& CollectNotes(const std::string& chapter, std::int32_t mask,
                                                  std::vector<std::string>& names);
    // The same for every location, a note outside the table included.
    const std::vector<std::wstring>& CollectNotesByType(std::int32_t mask, std::vector<std::string>& names);
    // The same for the first location of that code; nothing for an unknown code.
    const std::vector<std::wstring>& CollectNotesOfLocation(const std::string& code, std::int32_t mask,
                                                            std::vector<std::string>& names);
    // The newest note's location code ("" outside the table), name and type;
    // false when there are no notes.
    bool GetLastNote(std::string& code, std::string& name, std::int32_t& type) const;
    // Nothing when a note of that name exists. Otherwise the note is appended
    // and stored in the active profile at its position.
    void AddNote(std::int32_t type, const std::string& code, const std::string& name, const std::wstring& content);

    // Flags and notes read back from the active profile; nothing without one.
    // The notes end at the first position without a name.
    void LoadFromProfile();

    const std::vector<std::string>& GetChapters() const { return mChapters; }
    const std::vector<sNotebookLocation>& GetLocations() const { return mLocations; }
    const std::vector<sNotebookNote>& GetNotes() const { return mNotes; }

private:
    // Index of the first location of that code, or -1.
    int FindLocation(const std::string& code) const;
    // Index of the first chapter of that name, or -1.
    int FindChapter(const std::string& chapter) const;
    // The location of an index, or null outside the table.
    const sNotebookLocation* LocationAt(std::int32_t index) const;

    std::vector<std::string> mChapters;
    std::vector<sNotebookLocation> mLocations;
    std::vector<sNotebookNote> mNotes;
    std::vector<std::string> mNameResult;
    std::vector<std::wstring> mTextResult;
};

// One chapter of the game's table and its location codes.
struct sNotebookTableChapter {
    const char* chapter;
    std::vector<const char*> locations;
};

// The game's 8 chapters and 25 locations, in table order.
const std::vector<sNotebookTableChapter>& NotebookTable();
// Adds the game's table to the notebook (chapters, then the locations of each).
void FillNotebookTable(NotebookInfo& notebook);

} // namespace Lume
