/*
 * Drives play lists from reading to song changes. Small clip trees become named lists, one list is
 * selected, and counted calls of Update move it on while the tests watch the current song id, time
 * left, volume and fade step. AddSongs writes the songs and registers their music ids, so it has
 * to run before ReadPlayList looks them up. The expected update numbers fit a tick of 0.01 s: a 3
 * s song without fades is over at update 301. Song ids are handed out while a list is read, so
 * tests fetch them from the list instead of writing them down.
 */
#include "MusicTestSupport.h"

#include <set>

#include <gtest/gtest.h>

namespace Lume {
namespace {

using Testing::ConstantWave;
using Testing::TestClip;

class MusicPlayListTest : public Testing::MusicTest {
protected:
    // Songs "a", "b", "c" of the given seconds at 22,050 Hz.
    void AddSongs(float seconds)
    {
        // The cast drops a part frame: 0.05 s is 1,102.5 frames, so 1,102 are written and the song
        // lasts 0.04998 s. The 0.049 limit in ShuffledOrder depends on that value.
        const int frames = int(seconds * 22050.0f);
        AddMusic("a", ConstantWave(1000, frames, 22050));
        AddMusic("b", ConstantWave(2000, frames, 22050));
        AddMusic("c", ConstantWave(3000, frames, 22050));
    }
    static TestClip List(const std::string& name, std::vector<TestClip> children)
    {
        return TestClip{name, {}, std::move(children)};
    }
    // A song entry is a child clip whose x holds the minimum and y the maximum number of plays;
    // the default 0, 0 is read as one play. Option words are passed in the same form.
    static TestClip Entry(const std::string& name, float x = 0.0f, float y = 0.0f)
    {
        return TestClip{name, {x, y}, {}};
    }
    // The song id of the list's entry at index.
    int IdAt(const std::string& list, size_t index) const
    {
        // The list must have been read before, since the pointer is used directly; at() throws for
        // an index past the last entry.
        return mPlayer->FindPlayList(list)->mEntries.at(index).mSongId;
    }
};

TEST_F(MusicPlayListTest, OptionsAndPlayCounts)
{
    AddSongs(0.1f);
    struct Case {
        std::vector<std::string> options;
        bool shuffle;
        bool fade;
    };
    // Three spellings of either option are recognised. Words in capitals throughout are not, so
    // the last row keeps the initial values, shuffle and fade both true.
    const Case cases[] = {
        {{"InOrder"}, false, true}, {{"inorder"}, false, true}, {{"Inorder"}, false, true},
        {{"nofade"}, true, false},  {{"NoFade"}, true, false},  {{"Nofade"}, true, false},
        {{"INORDER", "NOFADE"}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options[0]);
        std::vector<TestClip> children;
        for (const std::string& option : c.options)
            children.push_back(Entry(option));
        children.push_back(Entry("a"));
        mPlayer->ReadPlayList(List("L", children));
        const PlayList* list = mPlayer->FindPlayList("L");
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->mShuffle, c.shuffle);
        EXPECT_EQ(list->mFade, c.fade);
        // Options take up no entry. INORDER and NOFADE give none either, because no music is
        // registered under those ids, which leaves the song "a".
        ASSERT_EQ(list->mEntries.size(), 1u);
    }

    // Fractions are cut off, a minimum below 1 becomes 1, and a maximum below the minimum is
    // raised to it: (2.9, 3.7) gives 2 to 3, (-5, -1) gives 1 to 1, and (4, 2) gives 4 to 4.
    const struct {
        float x, y;
        int min, max;
    } plays[] = {{2, 4, 2, 4}, {3, 0, 3, 3}, {0, 0, 1, 1}, {2.9f, 3.7f, 2, 3}, {-5, -1, 1, 1}, {4, 2, 4, 4}};
    std::vector<TestClip> entries;
    for (const auto& p : plays)
        entries.push_back(Entry("b", p.x, p.y));
    mPlayer->ReadPlayList(List("P", entries));
    const PlayList& list = *mPlayer->FindPlayList("P");
    ASSERT_EQ(list.mEntries.size(), std::size(plays));
    std::set<int> ids;
    for (size_t i = 0; i < std::size(plays); ++i) {
        EXPECT_EQ(list.mEntries[i].mMinPlays, plays[i].min) << i;
        EXPECT_EQ(list.mEntries[i].mMaxPlays, plays[i].max) << i;
        ids.insert(list.mEntries[i].mSongId);
        EXPECT_GE(list.mEntries[i].mSongId, 100000);
        EXPECT_LE(list.mEntries[i].mSongId, 2147483646);
    }
    // The six entries name the same music "b", yet the ids differ: an id belongs to a list entry
    // and not to a music file.
    EXPECT_EQ(ids.size(), std::size(plays));

    // Reading again replaces the same-named list and keeps the others.
    mPlayer->ReadPlayList(List("P", {Entry("c")}));
    EXPECT_EQ(mPlayer->FindPlayList("P")->mEntries.size(), 1u);
    EXPECT_NE(mPlayer->FindPlayList("L"), nullptr);
}

// The time left right after a start is the song's length times the plays drawn. With a 1 s song
// the time therefore reads directly as the play count, and a maximum of 4 is never reached.
TEST_F(MusicPlayListTest, PlayCountsDrawnFromMinimumToBelowMaximum)
{
    AddSongs(1.0f);
    mPlayer->ReadPlayList(List("P", {Entry("a", 2, 4), Entry("NoFade")}));
    mPlayer->SelectPlayList("P");
    std::set<float> times;
    for (int i = 0; i < 50; ++i) {
        times.insert(mPlayer->SongTimeLeft());
        // Stopping without a fade frees the list at once, so the start that follows makes a fresh
        // draw. While the list ran, that start would do nothing and the set would hold one value.
        mPlayer->StopPlayList(false);
        mPlayer->StartPlayList(-1, 0);
    }
    EXPECT_EQ(times, (std::set<float>{2.0f, 3.0f}));
}

TEST_F(MusicPlayListTest, SelectingLists)
{
    // Ten seconds outlast the 402 updates made here, about 4 s of play, so a song change can come
    // from a selection but not from a song running out.
    AddSongs(10.0f);
    mPlayer->ReadPlayList(List("A", {Entry("a")}));
    mPlayer->ReadPlayList(List("B", {Entry("b"), Entry("NoFade")}));
    mPlayer->ReadPlayList(List("DEFAULT", {Entry("c")}));

    // Unknown names and the initial list's own name change nothing.
    mPlayer->SelectPlayList("nope");
    // A list named DEFAULT with a song in it has just been read, but the current list already
    // bears that name, so the song is not started.
    mPlayer->SelectPlayList("DEFAULT");
    EXPECT_EQ(mPlayer->CurrentList().mName, "DEFAULT");
    EXPECT_EQ(mPlayer->CurrentSongId(), -1);

    // With no current song the list starts at once, fading in.
    mPlayer->SelectPlayList("A");
    const int a = IdAt("A", 0);
    EXPECT_EQ(mPlayer->CurrentSongId(), a);
    EXPECT_TRUE(mPlayer->IsSongPlaying(a));
    EXPECT_EQ(mPlayer->GetSongVolume(a), 0.0f);
    Updates(201);
    EXPECT_EQ(mPlayer->GetSongVolume(a), 1.0f);
    // Selecting the current list again must not restart its fade-in; a step other than 0 would
    // show that it did.
    mPlayer->SelectPlayList("A");
    EXPECT_EQ(mPlayer->GetSongFadeStep(a), 0.0f);

    // With a song playing it fades out; the new list's song starts at the 201st update.
    mPlayer->SelectPlayList("B");
    const int b = IdAt("B", 0);
    Updates(200);
    EXPECT_FALSE(mPlayer->IsSongPlaying(b));
    EXPECT_TRUE(mPlayer->IsSongPlaying(a));
    Updates(1);
    EXPECT_FALSE(mPlayer->IsSongPlaying(a));
    EXPECT_TRUE(mPlayer->IsSongPlaying(b));
    EXPECT_EQ(mPlayer->CurrentSongId(), b);
    // The list does not fade, but a song time left over (-1 after the fade)
    // does not count: full volume at once.
    EXPECT_EQ(mPlayer->GetSongVolume(b), 1.0f);
}

TEST_F(MusicPlayListTest, ShuffledOrder)
{
    AddSongs(0.05f);
    mPlayer->ReadPlayList(List("One", {Entry("a"), Entry("NoFade")}));
    mPlayer->ReadPlayList(List("Many", {Entry("a"), Entry("b"), Entry("c"), Entry("NoFade")}));

    mPlayer->SelectPlayList("One");
    const int only = IdAt("One", 0);
    // Fifty updates span about ten ends of this 0.05 s song. With a single entry there is nothing
    // else to draw, so the same id has to come back.
    for (int i = 0; i < 50; ++i) {
        mPlayer->Update();
        EXPECT_EQ(mPlayer->CurrentSongId(), only);
    }

    mPlayer->SelectPlayList("Many");
    // The song of "One" is still playing, and "Many" would wait for it to fade out. Stopping
    // without a fade and starting again begins the new list at once.
    mPlayer->StopPlayList(false);
    mPlayer->StartPlayList(-1, 0);
    int advances = 0;
    int last = mPlayer->CurrentSongId();
    std::set<int> seen{last};
    while (advances < 1000) {
        mPlayer->Update();
        const int now = mPlayer->CurrentSongId();
        // A song starts with 0.04998 s and loses about 0.01 s per update, so the time exceeds
        // 0.049 just in the update that drew a song. Watching the id instead would miss a song
        // drawn twice in a row, which is the very failure looked for.
        if (mPlayer->SongTimeLeft() > 0.049f) {
            ++advances;
            ASSERT_NE(now, last) << advances;
            last = now;
            seen.insert(now);
        }
    }
    EXPECT_EQ(seen.size(), 3u);
}

// A shuffled draw avoids the current song. When the entries all hold that song, redrawing until
// another turns up would never end, so the update has to accept the repeat.
TEST_F(MusicPlayListTest, EntriesAllHoldingTheCurrentSongEndAfterOneDraw)
{
    AddSongs(0.05f);
    mPlayer->ReadPlayList(List("L", {Entry("a"), Entry("NoFade")}));
    mPlayer->SelectPlayList("L");
    const int a = mPlayer->CurrentSongId();
    mPlayer->AddSongToPlayList(a);
    mPlayer->AddSongToPlayList(a);
    // This id belongs to no known song and is not added, which leaves the first entry and the two
    // copies of a.
    mPlayer->AddSongToPlayList(424242);
    EXPECT_EQ(mPlayer->CurrentList().mEntries.size(), 3u);
    // Additions go to the player's current list, which is separate from the stored list of the
    // same name; selecting "L" afresh would start from one entry.
    EXPECT_EQ(mPlayer->FindPlayList("L")->mEntries.size(), 1u);
    Updates(20);
    EXPECT_EQ(mPlayer->CurrentSongId(), a);
    EXPECT_TRUE(mPlayer->ListRunning());
}

TEST_F(MusicPlayListTest, InOrderTakesTheNextIndexAndWraps)
{
    AddSongs(0.05f);
    mPlayer->ReadPlayList(List("L", {Entry("InOrder"), Entry("NoFade"), Entry("a"), Entry("b"), Entry("c")}));
    mPlayer->SelectPlayList("L");
    std::vector<int> order{mPlayer->CurrentSongId()};
    while (order.size() < 5) {
        mPlayer->Update();
        // Recording changes of id is enough because neighbouring entries hold different songs. The
        // fifth value proves the step from the last index back to the first.
        if (mPlayer->CurrentSongId() != order.back())
            order.push_back(mPlayer->CurrentSongId());
    }
    // The option clips stand before the songs but take no index, so the songs are numbered from 0.
    const int a = IdAt("L", 0), b = IdAt("L", 1), c = IdAt("L", 2);
    EXPECT_EQ(order, (std::vector<int>{a, b, c, a, b}));
}

TEST_F(MusicPlayListTest, SongTimeAndChanges)
{
    AddSongs(3.0f);
    struct Case {
        const char* list;
        bool fullVolumeFirst;
        int fadeOutAt; // 0: no fade-out
        int nextAt;
    };
    // A fade takes 201 updates. At full volume the fade-out begins once less than 2 s remain, at
    // 101, and the change comes at 101 + 201 = 302. From silence the fade-in uses up 201 updates
    // and the change follows at 203. Without fades the song runs out at 301.
    const Case cases[] = {
        {"Fading", true, 101, 302},
        {"Fading", false, 0, 203},
        {"Plain", true, 0, 301},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.list) + (c.fullVolumeFirst ? " at full volume" : " from silence"));
        // A new player for each case, since a song's volume outlives its stop and would decide how
        // the next fade-in begins.
        mPlayer = std::make_unique<AudiereMusicInterface>(mMixer, &mResources);
        if (std::string(c.list) == "Plain")
            mPlayer->ReadPlayList(List(c.list, {Entry("a"), Entry("b"), Entry("NoFade")}));
        else
            mPlayer->ReadPlayList(List(c.list, {Entry("a"), Entry("b")}));
        if (c.fullVolumeFirst) {
            // Playing and stopping leaves a song at volume 1, so the later fade-in has nothing to
            // raise. Both songs are prepared because the shuffle may pick either one first.
            for (const PlayListEntry& e : mPlayer->FindPlayList(c.list)->mEntries) {
                mPlayer->PlaySong(e.mSongId, -1, false);
                mPlayer->StopSong(e.mSongId);
            }
        }
        mPlayer->SelectPlayList(c.list);
        const int first = mPlayer->CurrentSongId();
        EXPECT_FLOAT_EQ(mPlayer->SongTimeLeft(), 3.0f);
        int fadeOut = 0, next = 0;
        for (int update = 1; update <= 400 && next == 0; ++update) {
            mPlayer->Update();
            // A negative step means fading out; the first update showing one is kept.
            if (fadeOut == 0 && mPlayer->GetSongFadeStep(first) < 0.0f)
                fadeOut = update;
            if (mPlayer->CurrentSongId() != first)
                next = update;
        }
        if (c.fadeOutAt != 0) {
            EXPECT_EQ(fadeOut, c.fadeOutAt);
        }
        EXPECT_EQ(next, c.nextAt);
    }
}

TEST_F(MusicPlayListTest, StoppingAndStarting)
{
    AddSongs(3.0f);
    mPlayer->ReadPlayList(List("A", {Entry("a"), Entry("b")}));
    mPlayer->SelectPlayList("A");
    const int first = mPlayer->CurrentSongId();
    Updates(201);

    mPlayer->StopPlayList(true);
    // The list lets go of its song at once, although the song itself is still fading. The 400
    // updates then cover the fade and show that no further song is drawn.
    EXPECT_EQ(mPlayer->CurrentSongId(), -1);
    Updates(400);
    EXPECT_FALSE(mPlayer->IsSongPlaying(IdAt("A", 0)));
    EXPECT_FALSE(mPlayer->IsSongPlaying(IdAt("A", 1)));

    // StartPlayList picks the preferred id, and does nothing while running.
    mPlayer->StartPlayList(IdAt("A", 1), 0);
    EXPECT_EQ(mPlayer->CurrentSongId(), IdAt("A", 1));
    mPlayer->StartPlayList(IdAt("A", 0), 0);
    EXPECT_EQ(mPlayer->CurrentSongId(), IdAt("A", 1));
    mPlayer->StopPlayList(false);
    EXPECT_FALSE(mPlayer->IsSongPlaying(IdAt("A", 1)));
    (void)first;
}

TEST_F(MusicPlayListTest, AListSelectedWhileTheSongIsPausedWaitsForStart)
{
    AddSongs(3.0f);
    mPlayer->ReadPlayList(List("A", {Entry("a")}));
    mPlayer->ReadPlayList(List("B", {Entry("b")}));
    mPlayer->SelectPlayList("A");
    const int a = IdAt("A", 0), b = IdAt("B", 0);
    Updates(50);
    mPlayer->PauseAllSongs();
    mPlayer->SelectPlayList("B");
    // Were the fade-out of a to go on while paused, b would begin within 201 updates. After 400
    // the list is still waiting.
    Updates(400);
    EXPECT_FALSE(mPlayer->IsSongPlaying(b));
    EXPECT_EQ(mPlayer->CurrentSongId(), a);
    // The waiting list does not count as running, so this start takes effect and brings in b
    // without the fade-out.
    mPlayer->StartPlayList(-1, 0);
    EXPECT_EQ(mPlayer->CurrentSongId(), b);
    EXPECT_TRUE(mPlayer->IsSongPlaying(b));
}

TEST_F(MusicPlayListTest, StartUpSequenceKeepsTheSongPausedThenResumes)
{
    AddSongs(3.0f);
    mPlayer->ReadPlayList(List("TMenuScreen", {Entry("a")}));
    mPlayer->SelectPlayList("TMenuScreen");
    const int a = mPlayer->CurrentSongId();
    mPlayer->PauseAllSongs();
    Updates(30);
    EXPECT_FALSE(mPlayer->IsSongPlaying(a));
    // A paused song uses up no list time: 30 updates would otherwise leave 2.7 s.
    EXPECT_FLOAT_EQ(mPlayer->SongTimeLeft(), 3.0f);
    mPlayer->ResumeAllSongsAfter(2.0f);
    // The list is already running, so this neither draws a new song nor cuts short the 2 s delay
    // before the resume.
    mPlayer->StartPlayList(-1, 0);
    EXPECT_EQ(mPlayer->CurrentSongId(), a);
    Updates(200);
    EXPECT_FALSE(mPlayer->IsSongPlaying(a));
    Updates(1);
    EXPECT_TRUE(mPlayer->IsSongPlaying(a));
}

TEST_F(MusicPlayListTest, LoadPlayListsWithoutAReaderLogsOnce)
{
    mLog->Clear();
    mPlayer->LoadPlayLists("properties\\SetList.xml");
    EXPECT_EQ(mLog->Lines().size(), 1u);
    int calls = 0;
    SetPlayListFileReader([&calls](const std::string& name, AudiereMusicInterface&) {
        EXPECT_EQ(name, "properties\\SetList.xml");
        ++calls;
    });
    mPlayer->LoadPlayLists("properties\\SetList.xml");
    // The reader is held outside the player and refers to the local variable calls, so it must be
    // taken out before this test returns.
    SetPlayListFileReader({});
    EXPECT_EQ(calls, 1);
}

} // namespace
} // namespace Lume
