/*
 * Drives locations inside a test application one update step at a time, and prepares, reads and
 * compares their saved state. The constructor registers factories for two location names, so that
 * a change of location creates test locations. Screens requested through the host queue in
 * mPending until Run pushes them after a step. UseProfile installs a level-end listener and a file
 * writer that restores it after each profile write; gListeningFixture leads that free function
 * back to the fixture. The last two classes change files or the current folder and put them back
 * on destruction.
 */
#include "locations/support/LocationTestSupport.h"

#include "clips/Clip.h"
#include "clips/ClipBase.h"
#include "clips/Scene.h"
#include "locations/TLocationA.h"

#include "game/GamesBase.h"
#include "game/MenuInterface.h"
#include "game/TakeUseHints.h"
#include "objects/Inventory.h"
#include "objects/Item.h"
#include "objects/ObjectsContainer.h"
#include "platform/AtomicFile.h"
#include "platform/Folders.h"
#include "profiles/GameStatsCollector.h"
#include "profiles/PlayerProfile.h"
#include "profiles/ProfileFiles.h"
#include "profiles/StatsListener.h"
#include "registry/SavedState.h"
#include "scene/ImageExRenderable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

#include <cstring>
#include <stdexcept>

namespace Lume::Testing {
namespace {

// Notes each level end in the log.
class LocationLevelEndListener : public StatsListener {
public:
    // The log is held by reference and must outlive the listener; UseProfile passes the
    // application's screen log.
    explicit LocationLevelEndListener(std::vector<std::string>& log) : mLog(log) {}
    // Only a level marked as ended unsuccessfully gives "level end 0"; a null level is logged as
    // "level end 1".
    void OnLevelEnd(sLevelInfo* level) override
    {
        mLog.push_back(level != nullptr && level->endedUnsuccessfully ? "level end 0" : "level end 1");
    }

private:
    std::vector<std::string>& mLog;
};

// The fixture whose level-end listener follows the profile's writes.
LocationTest* gListeningFixture = nullptr;

// Each write of the profile rewires its statistics to the trophies alone (the
// profile's own rule): the fixture's listener is put back after it.
Lume::Platform::AtomicWriteResult WriteAndListenAgain(const std::string& path, std::string_view bytes, unsigned mode)
{
    // The write comes first, since it is what drops the listener; its result is returned unchanged
    // to the profile code.
    const Lume::Platform::AtomicWriteResult result = Lume::Platform::WriteFileAtomically(path, bytes, mode);
    if (gListeningFixture != nullptr)
        gListeningFixture->ListenToLevelEnds();
    return result;
}

// Copies four bytes in the machine's own byte order; memcpy is used because the offset need not be
// aligned. A read past the end throws, so a short record fails the test with a message.
std::int32_t LocationReadInt32(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    std::int32_t value = 0;
    if (at + sizeof(value) > bytes.size())
        throw std::runtime_error("the saved call is shorter than its record");
    std::memcpy(&value, bytes.data() + at, sizeof(value));
    return value;
}

} // namespace

// The screen is only logged and queued here. LocationTest::Run pushes it once the current step is
// over, so the screen that asked is not replaced in the middle of its own update. Anything that is
// not a GamesBase is logged as "?".
void HandOverHost::ChangeScreen(std::shared_ptr<Widget> screen)
{
    const auto* game = dynamic_cast<const GamesBase*>(screen.get());
    mLog.push_back("change screen " + (game != nullptr ? game->GetTypeName() : std::string("?")));
    mPending.push_back(std::move(screen));
}

// Finds the record by saving twice: the archive with no content tells how many bytes precede the
// call. With a header of H bytes and a name of 9 letters, the flag is at H, the name length at H +
// 1, the form at H + 14 and the size at H + 18.
std::pair<int, int> SavedFormAndSize(const std::function<void(BinaryOArchive&)>& save)
{
    std::vector<std::uint8_t> header;
    std::vector<std::uint8_t> bytes;
    if (!SaveToBytes(header, "header", [](BinaryOArchive&) {}) || !SaveToBytes(bytes, "call", save))
        throw std::runtime_error("the call could not be saved");
    // The no-call flag, the name (length and bytes), then the form and the size.
    std::size_t at = header.size();
    if (at >= bytes.size() || bytes[at] != 0)
        throw std::runtime_error("no call was saved");
    const auto nameLength = static_cast<std::size_t>(LocationReadInt32(bytes, at + 1));
    at += 1 + 4 + nameLength;
    return {LocationReadInt32(bytes, at), LocationReadInt32(bytes, at + 4)};
}

LocationTest::LocationTest()
{
    // Location A's ambient sounds: the first set-up of a run only schedules them.
    TLocationA::ResetAmbienceFlags();
    // The host must be set before a location asks for a screen change, which ends up in its
    // mPending queue.
    SetGameHost(&mHost);
    RegisterLocationClass(
        "TLocationA", [this](LumeAppBase* app) { return Made(LocationBase::MakeArrival<TLocTest>(app)); });
    RegisterLocationClass(
        "TLocationB", [this](LumeAppBase* app) { return Made(LocationBase::MakeArrival<TLocTest2>(app)); });
}

// Keeps a reference in mMade, so a test can inspect a location the game itself created, even after
// its screen has gone.
std::shared_ptr<GamesBase> LocationTest::Made(std::shared_ptr<GamesBase> location)
{
    location->SetImage(mApp.GetImage(kBlackImage));
    mMade.push_back(location);
    return location;
}

// Covers a fixture destroyed without TearDown having run. The comparison with this leaves the
// writer alone if another fixture has since installed its own.
LocationTest::~LocationTest()
{
    if (gListeningFixture == this) {
        gListeningFixture = nullptr;
        SetProfileFileWriter(nullptr);
    }
}

// The writer is unhooked first, so that profile writes during the rest of the teardown no longer
// call back into this fixture. Queued screens are dropped before the base class tears down.
void LocationTest::TearDown()
{
    if (gListeningFixture == this) {
        gListeningFixture = nullptr;
        SetProfileFileWriter(nullptr);
    }
    mHost.mPending.clear();
    TLocationA::ResetAmbienceFlags();
    TakeUseTest::TearDown();
}

// Pushes a location and steps until its set-up has run, at most 200 steps, then throws. The weak
// self reference is set beforehand because the location is made directly here, not through a
// registered factory.
std::shared_ptr<LocationBase> LocationTest::Arrive(std::shared_ptr<LocationBase> location)
{
    location->mWeakSelf = location;
    location->SetImage(mApp.GetImage(kBlackImage));
    mApp.PushScreen(location, false);
    for (int step = 0; step < 200 && location->GetSetUpCount() == 0; ++step)
        Run(1);
    if (location->GetSetUpCount() == 0)
        throw std::runtime_error("the location was not set up");
    // The state load requested by the set-up runs at the next tick.
    Run(1);
    return location;
}

std::shared_ptr<TLocTest> LocationTest::ArriveTLocTest()
{
    return std::static_pointer_cast<TLocTest>(Arrive(std::make_shared<TLocTest>(&mApp)));
}

void LocationTest::Run(int steps)
{
    for (int step = 0; step < steps; ++step) {
        mApp.Step(1);
        // The queue is swapped out before pushing: a screen that requests another while being
        // pushed adds to the emptied queue, not to the vector being walked, and that request waits
        // for the next step.
        std::vector<std::shared_ptr<Widget>> pending;
        pending.swap(mHost.mPending);
        for (std::shared_ptr<Widget>& screen : pending)
            mApp.PushScreen(std::move(screen), false);
    }
}

// Takes the key twice with 100 steps between, and only after the second take requires it to be the
// held item. The assertions return early, so callers should check for fatal failures.
void LocationTest::HoldKey(TLocTest& location)
{
    ASSERT_TRUE(location.TakeItem(location.mKey.get()));
    Run(100);
    ASSERT_TRUE(location.TakeItem(location.mKey.get()));
    ASSERT_EQ(location.GetHeldItem(), location.mKey);
}

// Each sub-scene must show the very same menu and inventory objects, but its own items container.
// The comparison is by pointer, through the LocationPart placed at the path.
void LocationTest::ExpectSharedPartsBound(TLocTest& location)
{
    struct Case {
        const char* subScene;
        LocationBase::sSubGame& sub;
        const char* path;
        std::shared_ptr<TRenderable> part;
    };
    const Case cases[] = {
        {"room", location.Room(), "_root.Menu", location.GetMenu()},
        {"room", location.Room(), "_root.Inventory", location.GetInventory()},
        {"room", location.Room(), "_root.Items", location.Room().mObjectsContainer},
        {"cellar", location.Cellar(), "_root.Menu", location.GetMenu()},
        {"cellar", location.Cellar(), "_root.Inventory", location.GetInventory()},
        {"cellar", location.Cellar(), "_root.Items", location.Cellar().mObjectsContainer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.subScene) + " " + c.path);
        ASSERT_TRUE(c.part);
        ASSERT_TRUE(c.sub.mScene);
        const auto placed = c.sub.mScene->GetObjectContentAs<LocationPart>(c.path);
        ASSERT_TRUE(placed);
        EXPECT_EQ(placed->GetPart(), c.part);
    }
}

// The profile must be active and have its collector before ListenToLevelEnds, which looks both up.
// The listener is created once and reused if a test calls this again.
std::shared_ptr<PlayerProfile> LocationTest::UseProfile()
{
    auto profile = std::make_shared<PlayerProfile>();
    profile->SetFileBase("Profile_01");
    profile->EnsureStatsCollector();
    SetActiveProfile(profile);
    if (!mLevelEndListener)
        mLevelEndListener = std::make_shared<LocationLevelEndListener>(mApp.mScreenLog);
    ListenToLevelEnds();
    gListeningFixture = this;
    SetProfileFileWriter(&WriteAndListenAgain);
    return profile;
}

// Does nothing without a listener, an active profile or a collector. Safe to repeat after each
// write, as the search keeps the listener from being added twice and each level end from being
// logged twice.
void LocationTest::ListenToLevelEnds()
{
    const std::shared_ptr<PlayerProfile> profile = GetActiveProfile();
    if (!mLevelEndListener || !profile || !profile->GetStatsCollector())
        return;
    const auto& listeners = profile->GetStatsCollector()->GetListeners();
    if (std::find(listeners.begin(), listeners.end(), mLevelEndListener) == listeners.end())
        profile->GetStatsCollector()->AddListener(mLevelEndListener);
}

// Lets a test note the log's size before an action and read only what followed: with three
// entries, index 1 gives the last two. An index at or past the end gives an empty list.
std::vector<std::string> LocationTest::ScreenLogFrom(std::size_t index) const
{
    if (index >= mApp.mScreenLog.size())
        return {};
    return std::vector<std::string>(mApp.mScreenLog.begin() + std::ptrdiff_t(index), mApp.mScreenLog.end());
}

// The name matches the file base set in UseProfile; the two must change together.
std::string LocationTest::ProfileStatePath()
{
    return ProfilePath("Profile_01", ".locsave");
}

bool LocationTest::Discovered(const std::string& letter)
{
    const std::vector<std::string>& discovered = mHost.mNotebook.GetDiscoveredLocations();
    return std::find(discovered.begin(), discovered.end(), letter) != discovered.end();
}

// The ".bad" file is removed before each case, so one found afterwards comes from that case and
// not from an earlier one. The trace names the case in any failure.
void LocationTest::ForEachDamagedState(std::span<const DamagedState> cases,
                                       const std::function<void(const StateBytes&)>& arriveAndCheck)
{
    for (const DamagedState& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(ProfileStatePath() + ".bad");
        WriteFileBytes(ProfileStatePath(), c.bytes);
        arriveAndCheck(c.bytes);
    }
}

StateBytes LocationTest::StateOf(TakeUseGamesBase& location)
{
    StateBytes bytes;
    EXPECT_TRUE(location.SaveStateToBytes(bytes));
    return bytes;
}

std::shared_ptr<ActiveObject> LocationTest::ObjectNamed(const TakeUseGamesBase::sSubGame& sub,
                                                        const std::string& name)
{
    for (const std::shared_ptr<ActiveObject>& object : sub.mObjects)
        if (object && object->GetName() == name)
            return object;
    return nullptr;
}

// --- Shared by the sample locations' tests ---------------------------------------------

void ExpectHintTable(const std::vector<std::shared_ptr<TakeUseGamesBase::cHintBase>>& hints,
                     std::span<const HintRow> rows)
{
    // The sizes must agree before the loop, which indexes rows by the position in hints.
    ASSERT_EQ(hints.size(), rows.size());
    for (std::size_t i = 0; i < hints.size(); ++i) {
        const HintRow& row = rows[i];
        SCOPED_TRACE(testing::Message() << "row " << i << ", id " << row.id);
        EXPECT_EQ(hints[i]->GetId(), row.id);
        EXPECT_EQ(hints[i]->GetCount(), row.count);
        // The kind picks the class the hint must have. A wrong class ends the whole check, since
        // the names could not be read from it, whereas a wrong name or count is reported and the
        // loop goes on.
        const std::string kind = row.kind;
        if (kind == "pick") {
            const auto* pick = dynamic_cast<const TakeUseGamesBase::cPickHint*>(hints[i].get());
            ASSERT_NE(pick, nullptr);
            EXPECT_EQ(pick->GetObjectName(), row.object);
        } else if (kind == "click") {
            const auto* click = dynamic_cast<const TakeUseGamesBase::cClickHint*>(hints[i].get());
            ASSERT_NE(click, nullptr);
            EXPECT_EQ(click->GetObjectName(), row.object);
        } else if (kind == "use") {
            const auto* use = dynamic_cast<const TakeUseGamesBase::cUseHint*>(hints[i].get());
            ASSERT_NE(use, nullptr);
            EXPECT_EQ(use->GetTargetName(), row.object);
            EXPECT_EQ(use->GetItemName(), row.item);
        } else {
            ADD_FAILURE() << "no hint kind '" << kind << "'";
        }
        const auto* required =
            dynamic_cast<const TakeUseGamesBase::RequiredHint*>(hints[i]->GetCondition().get());
        // A negative number in the row means that the hint must have no condition; otherwise it is
        // the id the RequiredHint refers to.
        if (row.required < 0)
            EXPECT_EQ(hints[i]->GetCondition(), nullptr);
        else if (required == nullptr)
            ADD_FAILURE() << "a RequiredHint";
        else
            EXPECT_EQ(required->GetHintId(), row.required);
    }
}

bool LocationLogHas(const CapturedLog& log, const std::string& line)
{
    const std::vector<std::string>& lines = log.Lines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// A file that cannot be opened gives an empty result, the same as an empty file.
StateBytes ReadFileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return StateBytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const StateBytes& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Returns the offset from the start of the bytes, not from the starting point: "ab" in "abcab"
// from 1 gives 3. No match, or a start past the end, gives npos.
std::size_t FindInBytes(const StateBytes& bytes, const std::string& text, std::size_t from)
{
    if (from > bytes.size())
        return std::string::npos;
    const auto at = std::search(bytes.begin() + std::ptrdiff_t(from), bytes.end(), text.begin(), text.end());
    return at == bytes.end() ? std::string::npos : std::size_t(at - bytes.begin());
}

std::size_t FirstDifference(const StateBytes& a, const StateBytes& b)
{
    const std::size_t length = std::min(a.size(), b.size());
    for (std::size_t at = 0; at < length; ++at)
        if (a[at] != b[at])
            return at;
    return a.size();
}

// Image content decides by its own flag, without asking the clip that carries it; other objects
// count as shown only if they are a visible Clip. A missing path is simply not shown.
bool ClipShown(const Scene& scene, const std::string& path)
{
    const std::shared_ptr<ClipBase> clip = scene.FindObject(path);
    if (!clip)
        return false;
    if (const auto image = std::dynamic_pointer_cast<TImageExRenderable>(clip->GetContent()))
        return image->mbVisible;
    const auto plain = std::dynamic_pointer_cast<Clip>(clip);
    return plain && plain->IsVisible();
}

// Drops every line holding the name attribute and counts them in mRemoved, so a definition has to
// sit on a single line to vanish whole. The original text is kept for the destructor. If the file
// cannot be opened, nothing is changed and mRemoved can tell the test so.
SceneWithoutDefinition::SceneWithoutDefinition(std::filesystem::path file, const std::string& definition)
    : mFile(std::move(file))
{
    std::ifstream in(mFile);
    if (!in)
        return;
    mOriginal.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // Closed before the same file is opened again for writing.
    in.close();
    const std::string named = "name=\"" + definition + "\"";
    std::istringstream lines(mOriginal);
    std::string kept;
    for (std::string line; std::getline(lines, line);) {
        if (line.find(named) != std::string::npos) {
            ++mRemoved;
            continue;
        }
        kept += line + "\n";
    }
    std::ofstream(mFile, std::ios::trunc) << kept;
}

// An empty original means that nothing was read, so the file is left as it is.
SceneWithoutDefinition::~SceneWithoutDefinition()
{
    if (!mOriginal.empty())
        std::ofstream(mFile, std::ios::trunc) << mOriginal;
}

// The previous folder is recorded before the change. The parent folder is created first, as the
// recursive copy makes only the "properties" level itself; files already there would make the copy
// throw.
SamplePropertiesFolder::SamplePropertiesFolder(const std::filesystem::path& folder)
    : mPreviousFolder(Platform::CurrentFolder())
{
    std::filesystem::create_directories(folder);
    std::filesystem::copy(LUME_SAMPLE_PROPERTIES_DIR, folder / "properties",
                          std::filesystem::copy_options::recursive);
    EXPECT_TRUE(Platform::ChangeFolder(folder.string()));
}

SamplePropertiesFolder::~SamplePropertiesFolder()
{
    Platform::ChangeFolder(mPreviousFolder);
}

} // namespace Lume::Testing
