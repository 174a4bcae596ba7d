// The take-and-use harness outside a test run: the fuzzer, its seed writer and
// the benchmark make a set-up TestLocation with it and save its states.
#pragma once

#include "game/TestLocation.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

namespace Lume::Testing {

class LocationStateHarness : public TakeUseTest {
public:
    LocationStateHarness();
    ~LocationStateHarness() override;
    void TestBody() override {}
    // The folder the harness's game keeps its user files in.
    const std::filesystem::path& Folder() const { return mEnvironment.Path(); }

    // A set-up location with the members it keeps outside its sub-scenes.
    std::shared_ptr<TestLocation> MakeLocation();
    // The location leaves the window and goes.
    void DropLocation();
    // A location mid-play (the key in the bar, the hammer held) saved.
    std::vector<std::uint8_t> MidPlayState();
    // The same state as the active profile's file holds it after a save.
    std::vector<std::uint8_t> SavedFileState();
    // A location without kept members, with one hint of each kind, saved.
    std::vector<std::uint8_t> SmallState();
    // A pick, a click, a use and a location hint in the first sub-scene.
    static void AddOneHintOfEachKind(TestLocation& location);
    // Takes the key into the bar and the hammer into the hand.
    static void HoldHammer(TestLocation& location);
};

} // namespace Lume::Testing
