#include "locations/support/LocationTestSupport.h"

#include "locations/TLocationA.h"

#include "game/GamesBase.h"
#include "objects/Item.h"
#include "profiles/GameStatsCollector.h"
#include "profiles/PlayerProfile.h"
#include "profiles/StatsListener.h"
#include "registry/SavedState.h"

#include <cstring>
#include <stdexcept>

namespace Lume::Testing {
namespace {

// Notes each level end in the log.
class LocationLevelEndListener : public StatsListener {
public:
    explicit LocationLevelEndListener(std::vector<std::string>& log) : mLog(log) {}
    void OnLevelEnd(sLevelInfo* level) override
    {
        mLog.push_back(level != nullptr && level->endedUnsuccessfully ? "level end 0" : "level end 1");
    }

private:
    std::vector<std::string>& mLog;
};

std::int32_t LocationReadInt32(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    std::int32_t value = 0;
    if (at + sizeof(value) > bytes.size())
        throw std::runtime_error("the saved call is shorter than its record");
    std::memcpy(&value, bytes.data() + at, sizeof(value));
    return value;
}

} // namespace

void HandOverHost::ChangeScreen(std::shared_ptr<Widget> screen)
{
    const auto* game = dynamic_cast<const GamesBase*>(screen.get());
    mLog.push_back("change screen " + (game != nullptr ? game->GetTypeName() : std::string("?")));
    mPending.push_back(std::move(screen));
}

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
    SetGameHost(&mHost);
    RegisterLocationClass(
        "TLocationA", [this](LumeAppBase* app) { return Made(LocationBase::MakeArrival<TLocTest>(app)); });
    RegisterLocationClass(
        "TLocationB", [this](LumeAppBase* app) { return Made(LocationBase::MakeArrival<TLocTest2>(app)); });
}

std::shared_ptr<GamesBase> LocationTest::Made(std::shared_ptr<GamesBase> location)
{
    location->SetImage(mApp.GetImage(kBlackImage));
    mMade.push_back(location);
    return location;
}

LocationTest::~LocationTest() = default;

void LocationTest::TearDown()
{
    mHost.mPending.clear();
    TLocationA::ResetAmbienceFlags();
    TakeUseTest::TearDown();
}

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
        std::vector<std::shared_ptr<Widget>> pending;
        pending.swap(mHost.mPending);
        for (std::shared_ptr<Widget>& screen : pending)
            mApp.PushScreen(std::move(screen), false);
    }
}

void LocationTest::HoldKey(TLocTest& location)
{
    ASSERT_TRUE(location.TakeItem(location.mKey.get()));
    Run(100);
    ASSERT_TRUE(location.TakeItem(location.mKey.get()));
    ASSERT_EQ(location.GetHeldItem(), location.mKey);
}

std::shared_ptr<PlayerProfile> LocationTest::UseProfile()
{
    auto profile = std::make_shared<PlayerProfile>();
    profile->SetFileBase("Profile_01");
    profile->EnsureStatsCollector();
    profile->GetStatsCollector()->AddListener(std::make_shared<LocationLevelEndListener>(mApp.mScreenLog));
    SetActiveProfile(profile);
    return profile;
}

std::vector<std::string> LocationTest::ScreenLogFrom(std::size_t index) const
{
    if (index >= mApp.mScreenLog.size())
        return {};
    return std::vector<std::string>(mApp.mScreenLog.begin() + std::ptrdiff_t(index), mApp.mScreenLog.end());
}

} // namespace Lume::Testing
