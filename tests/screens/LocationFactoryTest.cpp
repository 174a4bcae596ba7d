// The location factory: test screens registered under some of the twelve
// names, looked up by exact name, with the table put back after each test.
#include "screens/LocationFactory.h"

#include "game/GameTestSupport.h"
#include "game/TestScreen.h"
#include "profiles/ProfileTestSupport.h"
#include "screens/LocationMakersScope.h"

#include <string>
#include <vector>

namespace Lume::Testing {
namespace {

// A test screen that answers the name it was registered under.
class NamedLocation : public TestScreen {
public:
    NamedLocation(LumeAppBase* app, std::string name) : TestScreen(app), mName(std::move(name)) {}
    std::string GetTypeName() const override { return mName; }

private:
    std::string mName;
};

class LocationFactoryTest : public GameTest {
protected:
    // The maker captures this fixture and the name's pointer, so it may run only while the fixture
    // lives and needs a name that outlives it, such as a string literal. It notes the application
    // it is given before building, which makes the length of mApps the number of constructions.
    void Register(const char* name)
    {
        EXPECT_TRUE(RegisterLocationClass(name, [this, name](LumeAppBase* app) {
            mApps.push_back(app);
            return std::make_shared<NamedLocation>(app, name);
        }));
    }

    // Copies the table before the test body registers anything. Its destructor puts that copy
    // back, which also drops the makers that hold a pointer to this fixture.
    LocationMakersScope mMakers;
    ProfileTesting::CapturedLog mLog;
    std::vector<LumeAppBase*> mApps;
};

TEST_F(LocationFactoryTest, OnlyAnExactTableNameWithAMakerBuildsALocation)
{
    // TLocationB is left without a maker on purpose: it is the case that must log a line.
    Register("TLocationA");
    Register("TMemoBoard");
    Register("TLocationL");
    struct FactoryCase {
        const char* name;
        const char* built;  // null: nothing
        const char* logged; // null: nothing
    };
    const FactoryCase cases[] = {
        {"TLocationA", "TLocationA", nullptr},
        {"TMemoBoard", "TMemoBoard", nullptr},
        {"TLocationL", "TLocationL", nullptr},
        {"TLocationB", nullptr, "Location class 'TLocationB' is not available\n"},
        {"TLocationC", nullptr, nullptr},
        {"tlocationa", nullptr, nullptr},
        {"TLocationA ", nullptr, nullptr},
        {"None", nullptr, nullptr},
        {"", nullptr, nullptr},
    };
    for (const FactoryCase& factoryCase : cases) {
        // Each case is judged on its own lines, so those of the case before must go.
        mLog.Clear();
        const std::shared_ptr<GamesBase> location = MakeLocation(factoryCase.name, &mApp);
        if (factoryCase.built != nullptr) {
            // Stops the test here on null, because the next two checks dereference the location.
            ASSERT_TRUE(location) << factoryCase.name;
            EXPECT_EQ(location->GetTypeName(), factoryCase.built);
            EXPECT_EQ(location->GetApp(), &mApp) << "built with the caller's application";
        } else {
            EXPECT_FALSE(location) << factoryCase.name;
        }
        if (factoryCase.logged != nullptr)
            EXPECT_EQ(mLog.Lines(), std::vector<std::string>{factoryCase.logged});
        else
            EXPECT_TRUE(mLog.Lines().empty()) << factoryCase.name;
    }
    // Nine names were looked up and three were built, so a failed lookup runs no maker.
    EXPECT_EQ(mApps.size(), 3u) << "one construction for each location built";
}

TEST_F(LocationFactoryTest, ANameOutsideTheTableIsRefusedAndAnEmptyMakerRemovesOne)
{
    EXPECT_FALSE(
        RegisterLocationClass("Foo", [](LumeAppBase* app) { return std::make_shared<TestScreen>(app); }));
    // Exactly one line must exist before the next check indexes it.
    ASSERT_EQ(mLog.Lines().size(), 1u);
    EXPECT_NE(mLog.Lines()[0].find("'Foo'"), std::string::npos);
    EXPECT_FALSE(MakeLocation("Foo", &mApp));

    Register("TLocationK");
    EXPECT_TRUE(MakeLocation("TLocationK", &mApp));
    // An empty maker is accepted for a table name. The name then behaves as one never registered:
    // null, with the log line.
    EXPECT_TRUE(RegisterLocationClass("TLocationK", nullptr));
    mLog.Clear();
    EXPECT_FALSE(MakeLocation("TLocationK", &mApp));
    EXPECT_EQ(mLog.Lines(), std::vector<std::string>{"Location class 'TLocationK' is not available\n"});
}

} // namespace
} // namespace Lume::Testing
