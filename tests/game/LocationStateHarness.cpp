/*
 * Builds a location, plays it to a known point, turns it into bytes and takes it down again. The
 * state makers drop their location before they return, so they can be called one after another on
 * the same harness. They share mSavedMembers, which has to be set before the location is made. One
 * of them goes through an active profile and its file on disk, and returns no bytes if that save
 * fails.
 */
#include "game/LocationStateHarness.h"

#include "game/TakeUseHints.h"
#include "objects/Inventory.h"
#include "profiles/PlayerProfile.h"
#include "profiles/ProfileFiles.h"

#include <fstream>
#include <iterator>
#include <string>

namespace Lume::Testing {

LocationStateHarness::LocationStateHarness()
{
    mSavedMembers = true;
}

LocationStateHarness::~LocationStateHarness()
{
    DropLocation();
}

std::shared_ptr<TestLocation> LocationStateHarness::MakeLocation()
{
    return PushLocation(false);
}

// The list is cleared only after the loop that walks it. A second call, as from the destructor,
// finds it empty.
void LocationStateHarness::DropLocation()
{
    for (const ScreenRef& screen : mApp.mScreens)
        if (screen->mParent != nullptr)
            mApp.mpWidgetManager->RemoveWidget(screen.get());
    mApp.mScreens.clear();
    mLocation.reset();
}

void LocationStateHarness::HoldHammer(TestLocation& location)
{
    location.TakeItem(location.FindItem("Key"));
    // Waits for the key to arrive in the bar; the limit of 300 ticks ends the loop if it never
    // does.
    for (int step = 0; step < 300 && !location.GetInventory()->GetIncoming().empty(); ++step)
        location.UpdateTick();
    // The bar is off while the hammer is taken, so that it stays in the hand instead of following
    // the key.
    location.GetInventory()->mSetActive(false);
    location.TakeItem(location.FindItem("Hammer"));
    location.GetInventory()->mSetActive(true);
}

void LocationStateHarness::AddOneHintOfEachKind(TestLocation& location)
{
    location.AddPickHint(10, &location.First(), "Key", 1, MakeHintNeg(MakeRequiredHint(11)));
    location.AddClickHint(11, &location.First(), "Door", 1);
    location.AddUseHint(12, &location.First(), "Key", "Hook", 1);
    location.AddLocationHint(&location.First(), "Arrow", &location.Second());
}

std::vector<std::uint8_t> LocationStateHarness::MidPlayState()
{
    mSavedMembers = true;
    const std::shared_ptr<TestLocation> location = MakeLocation();
    HoldHammer(*location);
    std::vector<std::uint8_t> bytes;
    location->SaveStateToBytes(bytes);
    DropLocation();
    return bytes;
}

std::vector<std::uint8_t> LocationStateHarness::SavedFileState()
{
    mSavedMembers = true;
    const std::shared_ptr<TestLocation> location = MakeLocation();
    HoldHammer(*location);
    auto profile = std::make_shared<PlayerProfile>();
    profile->SetFileBase("Profile_01");
    SetActiveProfile(profile);
    std::vector<std::uint8_t> bytes;
    if (location->SaveLocationState()) {
        const std::string path = ProfilePath("Profile_01", ".locsave");
        std::ifstream file(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    SetActiveProfile(nullptr);
    DropLocation();
    return bytes;
}

std::vector<std::uint8_t> LocationStateHarness::SmallState()
{
    // Set before MakeLocation and put back at the end for the next state.
    mSavedMembers = false;
    const std::shared_ptr<TestLocation> location = MakeLocation();
    AddOneHintOfEachKind(*location);
    std::vector<std::uint8_t> bytes;
    location->SaveStateToBytes(bytes);
    DropLocation();
    mSavedMembers = true;
    return bytes;
}

} // namespace Lume::Testing
