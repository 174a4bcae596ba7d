// The road tests' run of the whole game: the playthrough driver with what each
// start logged kept apart, the player's folders kept and put back, the roads
// into a location, and what a clean start must show.
#pragma once

#include "locations/support/PlaythroughInput.h"
#include "locations/support/WholeGameRecording.h"

#include "game/GamesBase.h"
#include "game/TakeUseGamesBase.h"
#include "locations/LocationBase.h"
#include "objects/Inventory.h"
#include "objects/Item.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace Lume::Testing {

using RoadStrings = std::vector<std::string>;

inline constexpr const char* kRoadStateRead = "Wczytano stan gry!";
inline constexpr const char* kRoadNoStateFile = "Nie mogę wczytać : Nie moglem otworzyć pliku";
inline constexpr const char* kRoadClassMismatch = "ERROR : próba załadowania stanu z '";
inline constexpr const char* kRoadUnsavedCall = "Saving boost::function failed";
// Logged at every Play from the main menu: the menu entered the window before
// the player's profile (and its statistics) was chosen, so the profile's
// statistics never indexed it, and its removal says so.
inline constexpr const char* kRoadMenuNotIndexed = "Error : LevelRemove called on non-indexed level 'TMenuScreen' !";
// The verdict of the 3-D capability test, which refuses the headless renderer.
inline constexpr const char* kRoadNo3D = "3-D test on \"software\": failure reason";

// A line that reports a fault: the game's errors, the load and save
// refusals and the failed saves of bound calls.
inline bool IsRoadErrorLine(const std::string& line)
{
    for (const char* word : {"ERROR", "Error", "error", "Nie mogę", "failed", "Failed"})
        if (line.find(word) != std::string::npos)
            return true;
    return false;
}

inline std::string ReadRoadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The driver's run with what each start of the game logged kept apart.
class RoadRun {
public:
    explicit RoadRun(const std::string& tag) : mRun(tag, LUME_SAMPLE_DATA_DIR, LUME_PLAYTHROUGH_OUTPUT_DIR)
    {
        mRun.mHandOver = &WholeGameHandOver;
        mRun.mCloseTrophyPopUps = true;
    }

    Playthrough& operator*() { return mRun; }
    Playthrough* operator->() { return &mRun; }

    // A new application on the same folders; its log lines begin here.
    void Start()
    {
        mFirstLine = mRun.LogLines().size();
        mRun.Start();
    }
    // The same, stopped as soon as the application is made: the splash
    // screens are still to come.
    void Launch()
    {
        mFirstLine = mRun.LogLines().size();
        mRun.Launch();
    }
    // From here on the lines of the start are only those logged from now.
    void BeginLinesHere() { mFirstLine = mRun.LogLines().size(); }
    // The lines of the last start, to now.
    RoadStrings StartLines() const
    {
        const RoadStrings lines = mRun.LogLines();
        return RoadStrings(lines.begin() + std::ptrdiff_t(std::min(mFirstLine, lines.size())), lines.end());
    }
    int Count(const std::string& text) const
    {
        const RoadStrings lines = StartLines();
        return int(std::count_if(lines.begin(), lines.end(),
                                 [&text](const std::string& line) { return line.find(text) != std::string::npos; }));
    }
    // The error lines of the last start that none of the allowed texts is part of.
    RoadStrings Errors(const RoadStrings& allowed) const
    {
        RoadStrings errors;
        for (const std::string& line : StartLines())
            if (IsRoadErrorLine(line) &&
                std::none_of(allowed.begin(), allowed.end(),
                             [&line](const std::string& text) { return line.find(text) != std::string::npos; }))
                errors.push_back(line);
        return errors;
    }

    std::filesystem::path StateFile() const { return mRun.AppDataFolder() / "Profile_01.locsave"; }
    std::string State() const { return ReadRoadBytes(StateFile()); }

    // The player's folders kept under a name, and put back.
    void KeepPlayerFolders(const std::string& name)
    {
        const std::filesystem::path kept = mRun.Folder() / ("kept-" + name);
        std::filesystem::remove_all(kept);
        std::filesystem::create_directories(kept);
        for (const char* folder : {"data", "config"})
            if (std::filesystem::exists(mRun.Folder() / folder))
                std::filesystem::copy(mRun.Folder() / folder, kept / folder,
                                      std::filesystem::copy_options::recursive);
    }
    void RestorePlayerFolders(const std::string& name)
    {
        const std::filesystem::path kept = mRun.Folder() / ("kept-" + name);
        for (const char* folder : {"data", "config"}) {
            std::filesystem::remove_all(mRun.Folder() / folder);
            if (std::filesystem::exists(kept / folder))
                std::filesystem::copy(kept / folder, mRun.Folder() / folder,
                                      std::filesystem::copy_options::recursive);
        }
    }

    // The game screen of that class in the stack, covered or not.
    GamesBase* Standing(const std::string& location)
    {
        for (const auto& screen : mRun.App().mScreens)
            if (auto* game = dynamic_cast<GamesBase*>(screen.get()); game != nullptr && game->GetTypeName() == location)
                return game;
        return nullptr;
    }

    // Play pressed, the cutscenes on the way skipped, until the location is
    // on top, set up and has read its state.
    GamesBase* PlayInto(const std::string& location, int limitMs = 60000)
    {
        mRun.Play();
        return ArriveIn(location, limitMs);
    }
    GamesBase* ArriveIn(const std::string& location, int limitMs = 60000)
    {
        GamesBase* arrived = nullptr;
        const GamesBase* skipped = nullptr;
        mRun.WaitUntil(
            [&] {
                if (mRun.TopScreenName() == "Cutscene") {
                    // Each cutscene skipped once, as a player clicks its skip.
                    if (mRun.TopGameScreen() != skipped) {
                        skipped = mRun.TopGameScreen();
                        mRun.SkipCutscene();
                    }
                    return false;
                }
                arrived = mRun.TopGameScreen();
                if (arrived == nullptr || arrived->GetTypeName() != location)
                    return false;
                const auto* set = dynamic_cast<const LocationBase*>(arrived);
                return set == nullptr || (set->GetSetUpCount() > 0 && !set->IsAwaitingSavedState());
            },
            limitMs, location + " on top and set up");
        return arrived;
    }
    // Steps until the top screen takes input, its boxes closed as they come;
    // a tutorial's box that waits for its object's click is left standing.
    void Settle(int boxes = 3)
    {
        mRun.WaitUntilReady(10000);
        for (int box = 0; box < boxes; ++box) {
            mRun.Wait(500, true);
            GamesBase* top = mRun.TopGameScreen();
            if (top == nullptr || !BoxClosePoint(*top))
                break;
            try {
                mRun.CloseBox();
            } catch (const PlaythroughError&) {
                break;
            }
            mRun.WaitUntilReady(10000);
        }
    }

private:
    Playthrough mRun;
    std::size_t mFirstLine = 0;
};

// What a start must show: the loads served, no error beyond the allowed ones,
// and no call saved that no registered function describes.
inline void ExpectCleanStart(const RoadRun& run, const std::string& start, int loads,
                             const RoadStrings& allowed = {})
{
    SCOPED_TRACE(start);
    EXPECT_EQ(run.Count(kRoadStateRead), loads) << "the state loads";
    EXPECT_EQ(run.Count(kRoadUnsavedCall), 0);
    RoadStrings allowedHere = allowed;
    allowedHere.push_back(kRoadMenuNotIndexed);
    allowedHere.push_back(kRoadNo3D);
    EXPECT_EQ(run.Errors(allowedHere), RoadStrings{});
}

// The item names in the bar of a location.
inline RoadStrings BarItems(const GamesBase* screen)
{
    RoadStrings names;
    const auto* location = dynamic_cast<const TakeUseGamesBase*>(screen);
    if (location == nullptr || !location->GetInventory())
        return names;
    for (int place = 0; place < Inventory::kPlaceCount; ++place)
        for (const std::shared_ptr<Item>& item : location->GetInventory()->GetGroup(place).mItems)
            names.push_back(item->GetName());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace Lume::Testing
