/*
 * Checks the four classes that tie a scene node to a widget or a particle system, driving them
 * directly and, in one test, through a tree node. Transforms, draws and updates go in through the
 * common interface, and the results are read back from the widget or system underneath. Two
 * file-local helpers supply the inputs, a widget that logs its draws and a particle system already
 * stepped until it holds particles. The last tests copy and serialize the same objects, where the
 * classes differ in what survives.
 */
#include "SavedCallsFixture.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "registry/SavedState.h"
#include "support/CapturedLog.h"
#include "scene/ParticleSystem.h"
#include "scene/TransformTree.h"
#include "scene/Updatables.h"
#include "widgets/Widget.h"

#include <boost/serialization/shared_ptr.hpp>

#include <gtest/gtest.h>

namespace Lume {
namespace {

// Records where the drawing context's translation stood at each draw.
class PlacedWidget : public Widget {
public:
    PlacedWidget(int width, int height)
    {
        mWidth = width;
        mHeight = height;
    }
    // Paints nothing, so the length of the list is the number of draws that reached the widget.
    void Draw(Graphics* g) override { mDrawnAt.push_back({g->mTransX, g->mTransY}); }

    std::vector<std::pair<float, float>> mDrawnAt;
};

// The translation is set after the rotation and is not turned by it: a widget placed with 300, 200
// at 30 degrees is expected to be centred on exactly 300, 200.
LumeTransform2D Placement(float x, float y, float degrees)
{
    LumeTransform2D m;
    m.RotateDegrees(degrees);
    m.SetTranslation(x, y);
    return m;
}

TEST(UpdatablesTest, WidgetsAreCentredOnTheNodeAndKeepTheMatrix)
{
    auto widget = std::make_shared<PlacedWidget>(100, 40);
    const LumeTransform2D m = Placement(300, 200, 30);
    for (const bool controller : {false, true}) {
        SCOPED_TRACE(controller);
        // Both classes share one widget, so it goes back to the origin first; otherwise the second
        // pass could succeed on the position left by the first.
        widget->Move(0, 0);
        std::shared_ptr<TUpdatable> updatable;
        if (controller)
            updatable = std::make_shared<TWidgetControler>(widget);
        else
            updatable = std::make_shared<TWidgetUpdatable>(widget);
        updatable->SetTransform(m);
        // The node's point becomes the widget's centre: 300 - 100 / 2 = 250 and 200 - 40 / 2 =
        // 180. The 30 degrees do not enter into the position, they only arrive in mTransform.
        EXPECT_EQ(widget->mX, 250.0f);
        EXPECT_EQ(widget->mY, 180.0f);
        EXPECT_EQ(widget->mWidth, 100);
        EXPECT_EQ(widget->mHeight, 40);
        EXPECT_EQ(widget->mTransform, m);
    }
}

TEST(UpdatablesTest, ANodePlacesItsWidgetOnlyWhenItsTransformNextChanges)
{
    auto widget = std::make_shared<PlacedWidget>(100, 40);
    widget->Move(1, 2);
    TTransformTree node;
    node.SetTranslation(300, 200);
    // The node already stands at 300, 200, yet attaching must not push that transform: the widget
    // stays at x 1, not 250, until the next SetTranslation.
    node.SetUpdatable(std::make_shared<TWidgetUpdatable>(widget));
    EXPECT_EQ(widget->mX, 1.0f);
    node.SetTranslation(400, 200);
    EXPECT_EQ(widget->mX, 350.0f);
    EXPECT_EQ(widget->mY, 180.0f);
}

TEST(UpdatablesTest, WidgetControllerDrawsAtTheWidgetPosition)
{
    MemoryImage destination;
    destination.Create(8, 8);
    Graphics g(&destination);
    g.Translate(50, 50);
    auto widget = std::make_shared<PlacedWidget>(10, 10);
    widget->Move(20, 30);
    TWidgetControler controller(widget);

    controller.SetAbsolute(true);
    // The transform argument is deliberately far off at 999, 999. Neither recorded draw may show
    // it, because the position comes from the widget's own 20, 30.
    controller.Draw(&g, Placement(999, 999, 0));
    controller.SetAbsolute(false);
    controller.Draw(&g, Placement(999, 999, 0));
    // A hidden controller must not reach the widget, which is why only two draws are counted after
    // three calls.
    controller.SetVisible(false);
    controller.Draw(&g, LumeTransform2D());

    ASSERT_EQ(widget->mDrawnAt.size(), 2u);
    EXPECT_EQ(widget->mDrawnAt[0], std::make_pair(20.0f, 30.0f)) << "absolute ignores the context's translation";
    // Without the absolute flag the widget's position adds to the context's: 50 + 20 = 70 and 50 +
    // 30 = 80.
    EXPECT_EQ(widget->mDrawnAt[1], std::make_pair(70.0f, 80.0f));
    // Each draw has to leave the context's translation as it found it, or whatever is drawn next
    // would be shifted.
    EXPECT_EQ(g.mTransX, 50.0f);
    EXPECT_EQ(g.mTransY, 50.0f);
}

// A started system holding live particles at the origin.
std::shared_ptr<Pfx::pfxParticleSystem> LiveSystem()
{
    auto system = std::make_shared<Pfx::pfxParticleSystem>(true);
    Pfx::TPfxParticleSystemInfo& info = system->GetInfo();
    // The high rate makes a few steps enough to produce particles, and equal life bounds give each
    // one the same 10 seconds, far longer than the 0.1 second updates used here.
    info.mfEmissionRate = 3000.0f;
    info.mfSystemLife = -1.0f;
    info.mfLifeMin = info.mfLifeMax = 10.0f;
    system->StartAt(0, 0);
    for (int step = 0; step < 3; ++step)
        system->Step(Pfx::kStepSeconds);
    return system;
}

TEST(UpdatablesTest, ParticleClassesMoveTheParticlesOnlyWhenAsked)
{
    const LumeTransform2D m = Placement(40, 50, 0);
    for (const bool controller : {false, true}) {
        for (const bool move : {false, true}) {
            SCOPED_TRACE(testing::Message() << controller << move);
            // Each combination gets a fresh system, since particles moved in one pass would still
            // carry the transform in the next.
            auto system = LiveSystem();
            ASSERT_GT(system->GetParticleCount(), 0);
            std::shared_ptr<TUpdatable> updatable;
            if (controller)
                updatable = std::make_shared<TParticleControler>(system, move);
            else
                updatable = std::make_shared<TParticleUpdatable>(system, move);
            updatable->SetTransform(m);
            EXPECT_EQ(system->GetTransform(), m);
            // The system takes the transform in all four cases; the flag decides only whether
            // particles already alive take it too.
            EXPECT_EQ(system->GetParticles()[0].transform == m, move);
        }
    }
}

TEST(UpdatablesTest, ParticleControllerDrivesItsSystem)
{
    auto system = LiveSystem();
    TParticleControler controller(system, false);
    const int count = system->GetParticleCount();
    controller.Update(0.1f);
    EXPECT_GT(system->GetParticleCount(), count);
    // Channels are scaled from 0..255 to 0..1, so 51 / 255 gives 0.2 and 102 / 255 gives 0.4.
    controller.SetColor(Color(255, 0, 51, 102));
    float r = 0, g = 0, b = 0, a = 0;
    system->GetParentTint(r, g, b, a);
    EXPECT_FLOAT_EQ(r, 1.0f);
    EXPECT_FLOAT_EQ(g, 0.0f);
    EXPECT_FLOAT_EQ(b, 0.2f);
    EXPECT_FLOAT_EQ(a, 0.4f);
}

TEST(UpdatablesTest, Clones)
{
    auto widget = std::make_shared<PlacedWidget>(10, 10);
    auto system = LiveSystem();
    // Two of the four classes do not support copying and answer null, so a caller of Clone has to
    // check the result.
    EXPECT_EQ(TParticleUpdatable(system, true).Clone(), nullptr);
    EXPECT_EQ(TWidgetControler(widget).Clone(), nullptr);

    const auto widgetClone = std::dynamic_pointer_cast<TWidgetUpdatable>(TWidgetUpdatable(widget).Clone());
    ASSERT_TRUE(widgetClone);
    // The widget is shared between the original and its clone, unlike the particle system below,
    // which is duplicated together with its live particles.
    EXPECT_EQ(widgetClone->GetWidget(), widget);

    const auto particleClone = std::dynamic_pointer_cast<TParticleControler>(TParticleControler(system, true).Clone());
    ASSERT_TRUE(particleClone);
    ASSERT_TRUE(particleClone->GetParticleSystem());
    EXPECT_NE(particleClone->GetParticleSystem(), system) << "a copy, not the same system";
    EXPECT_EQ(particleClone->GetParticleSystem()->GetParticleCount(), system->GetParticleCount());
    EXPECT_TRUE(particleClone->mbMoveParticles);
}

TEST(UpdatablesTest, ParticleControllerLogsItsMembers)
{
    Testing::CapturedLog log;
    TParticleControler controller(LiveSystem(), false);
    controller.ShowDebugInfo();
    ASSERT_EQ(log.Lines().size(), 3u);
    EXPECT_EQ(log.Lines()[0], "TParticleControler::ShowDebugInfo");
    // Only the fixed start and the end of this line are compared; the text between them is left
    // open.
    EXPECT_EQ(log.Lines()[1].substr(0, 17), "mParticleSystem [");
    EXPECT_EQ(log.Lines()[1].substr(log.Lines()[1].size() - 3), "= 1");
    EXPECT_EQ(log.Lines()[2].substr(log.Lines()[2].size() - 3), "= 0");
}

std::shared_ptr<TClipContent> RoundTrip(const std::shared_ptr<TClipContent>& content)
{
    std::vector<std::uint8_t> bytes;
    // Saving through a pointer to the base class makes the archive record the concrete type, so
    // that loading can build the same class again.
    EXPECT_TRUE(SaveToBytes(bytes, "updatable", [&](BinaryOArchive& ar) { ar << content; }));
    std::shared_ptr<TClipContent> loaded;
    EXPECT_TRUE(LoadFromBytes(bytes, "updatable.sav", [&](BinaryIArchive& ar) { ar >> loaded; }));
    return loaded;
}

TEST(UpdatablesTest, LoadedUpdatablesHoldNothingAndDoNothing)
{
    auto widget = std::make_shared<PlacedWidget>(10, 10);
    const std::shared_ptr<TClipContent> saved[] = {
        std::make_shared<TWidgetUpdatable>(widget),
        std::make_shared<TWidgetControler>(widget),
        std::make_shared<TParticleUpdatable>(LiveSystem(), true),
    };
    MemoryImage destination;
    destination.Create(8, 8);
    Graphics g(&destination);
    for (const auto& content : saved) {
        const std::shared_ptr<TClipContent> loaded = RoundTrip(content);
        ASSERT_TRUE(loaded);
        // typeid reports the dynamic type for a reference to a polymorphic object, which is what
        // has to match after the round trip.
        const TClipContent& loadedRef = *loaded;
        const TClipContent& savedRef = *content;
        EXPECT_EQ(typeid(loadedRef), typeid(savedRef));
        // These calls must get through on an object restored without its widget or system.
        loaded->SetTransform(Placement(5, 5, 10));
        loaded->Draw(&g, LumeTransform2D());
        loaded->Update(0.1f);
    }
    EXPECT_TRUE(widget->mDrawnAt.empty());
}

TEST(UpdatablesTest, ParticleControllerRoundTripsItsSystemAndFlag)
{
    SavedCallsGolden::Environment environment;
    auto system = LiveSystem();
    // The id is stored as the system's name before saving, and the loaded system must report it as
    // its resource name.
    system->mName = SavedCallsGolden::kParticleId;
    system->SetTransform(Placement(7, 8, 0), true);
    const auto loaded = std::dynamic_pointer_cast<TParticleControler>(
        RoundTrip(std::make_shared<TParticleControler>(system, true)));
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->mbMoveParticles);
    ASSERT_TRUE(loaded->GetParticleSystem());
    EXPECT_EQ(loaded->GetParticleSystem()->GetResourceName(), SavedCallsGolden::kParticleId);
    EXPECT_EQ(loaded->GetParticleSystem()->GetTransform(), Placement(7, 8, 0));
}

} // namespace
} // namespace Lume
