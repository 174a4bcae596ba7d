/*
 * Loads short scene texts and checks what the elements build: the content or modifier on a clip,
 * the clip's own state, the lines logged and the requests sent to the scene's owner. A test passes
 * elements to Load, which wraps them in a root, then looks up clips by path and casts their
 * content to the expected type. RecordingOwner plays the owner and keeps copies of the requests.
 * The game clock, the reference resources and the flag for the list name are global, so the
 * fixture sets them before a test and resets them after it.
 */
#include "app/AppGlobals.h"
#include "app/LumeAppBase.h"
#include "common/Log.h"
#include "clips/Clip.h"
#include "clips/Scene.h"
#include "clips/SceneDefinitions.h"
#include "clips/SceneElements.h"
#include "clips/SceneOwner.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "resources/ResourceManager.h"
#include "scene/BezierPath.h"
#include "scene/Fader.h"
#include "scene/ImageExRenderable.h"
#include "scene/ImageRenderables.h"
#include "scene/ParticleSystem.h"
#include "scene/SavedReferences.h"
#include "scene/TextRenderables.h"
#include "scene/TransModifiers.h"
#include "scene/Updatables.h"
#include "support/CapturedLog.h"
#include "support/FakeFont.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdarg>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

// Makes particle systems (at a scale of 0.5, to tell a scale left alone) and,
// when it takes and uses items, records what it is asked to make.
class RecordingOwner : public SceneOwner, public TakeUseSceneOwner {
public:
    // Holds copies, so a record can still be read after another load has replaced the clips.
    struct HoItemCall {
        ItemCreateParams params;
        std::string clipPath;
        std::string listName;
        std::wstring displayName;
    };
    struct ItemCall {
        // In the order name, type, def, taken from the attributes of the item element.
        std::array<std::string, 3> names;
        std::string clipPath;
        bool active;
        bool clearMask;
    };
    struct ParticleCall {
        std::string id;
        float x;
        float y;
    };

    explicit RecordingOwner(bool takesAndUses) : mTakesAndUses(takesAndUses) {}

    std::shared_ptr<Pfx::pfxParticleSystem> CreateParticleSystem(const std::string& id, float x, float y) override
    {
        mParticles.push_back({id, x, y});
        if (id == "NO_EFFECT")
            return nullptr;
        auto system = std::make_shared<Pfx::pfxParticleSystem>(true);
        system->SetScale(0.5f);
        return system;
    }
    // Null makes the scene treat this owner as one that takes no items, while CreateParticleSystem
    // keeps working.
    TakeUseSceneOwner* AsTakeUse() override { return mTakesAndUses ? this : nullptr; }
    bool CreateHOItem(const ItemCreateParams& params, const std::string& clipPath, const std::string& listName,
                      const std::wstring& displayName) override
    {
        mHoItems.push_back({params, clipPath, listName, displayName});
        return mAccept;
    }
    bool CreateSceneItem(const std::array<std::string, 3>& names, const std::string& clipPath, bool active,
                         bool clearMask) override
    {
        mItems.push_back({names, clipPath, active, clearMask});
        return mAccept;
    }

    bool mTakesAndUses;
    // The answer to both kinds of item request. A request is recorded even when the answer is
    // false.
    bool mAccept = true;
    std::vector<HoItemCall> mHoItems;
    std::vector<ItemCall> mItems;
    std::vector<ParticleCall> mParticles;
};

// A scene of the application's resources (images of 64 x 32 pixels, a
// fixed-width font) read from text, with the log captured.
class SceneElementsTest : public testing::Test {
protected:
    void SetUp() override
    {
        mApp.miWidth = 800;
        mApp.miHeight = 600;
        mApp.SetString("INV_KEY", L"Key");
        mApp.SetString("HINT_KEY", L"Find the key");
        mApp.SetString("TITLE", L"Title");
        // The manifest declares the ids, and the Replace calls below put the test images and font
        // behind them.
        mResources.ParseResourcesText("<ResourceManifest><Resources id=\"G\">"
                                      "<Image id=\"IMG\" path=\"!program\"/>"
                                      "<Image id=\"STRIP\" path=\"!program\"/>"
                                      "<Font id=\"FONT_DEFAULT\" path=\"!program\"/>"
                                      "</Resources></ResourceManifest>",
                                      "elements.xml");
        auto* image = new Lume::MemoryImage;
        image->Create(64, 32);
        mResources.ReplaceImage("IMG", image);
        auto* strip = new Lume::MemoryImage;
        strip->Create(64, 16);
        // Four columns make cells of 64 / 4 = 16 pixels, with frames 0 to 3.
        strip->mNumCols = 4;
        mResources.ReplaceImage("STRIP", strip);
        mResources.ReplaceFont("FONT_DEFAULT", new Lume::TestSupport::FakeFont);
        Lume::SetReferenceResources(&mResources);
        mLog.emplace();
        // The flag outlives scenes: once a HoItem has named the list, later ones don't. Without
        // this reset the result of HoItemsAskTheOwnerWithTheirParameters would depend on which
        // tests ran before it.
        ResetHoListNameFlag();
        mScene->SetOwner(&mOwner);
        Lume::gGameTimeSeconds = 0.0f;
    }
    void TearDown() override
    {
        mLog.reset();
        // The global pointer refers to a member of this fixture, so it must be cleared before the
        // fixture is destroyed.
        Lume::SetReferenceResources(nullptr);
        ResetHoListNameFlag();
        Lume::gGameTimeSeconds = 0.0f;
    }

    bool Load(const std::string& rootElements)
    {
        // The log then holds the lines of this load alone. The owner's records are not cleared and
        // add up over several loads.
        mLog->Clear();
        // Loading again replaces the former root, which is why tests can call this in a loop and
        // count the children each time. False means that reading broke off.
        return mScene->LoadText("<scene name=\"test\"><root>" + rootElements + "</root></scene>", "elements.xml");
    }
    // Takes the path below the root: w.pic becomes _root.w.pic. Gives null when no clip is there.
    std::shared_ptr<ClipBase> Find(const std::string& name) const { return mScene->FindObject("_root." + name); }
    // Gives null for a missing clip, for a clip without content and for content of another type,
    // so a check against null tests the type as well.
    template <typename T>
    std::shared_ptr<T> Content(const std::string& name) const
    {
        const std::shared_ptr<ClipBase> clip = Find(name);
        return clip ? std::dynamic_pointer_cast<T>(clip->GetContent()) : nullptr;
    }
    // -1 tells a scene without a root from a root without children.
    int RootChildren() const { return mScene->GetRoot() ? mScene->GetRoot()->GetChildCount() : -1; }
    // Draws for the side effects; the canvas is thrown away. Drawing is what brings a waver up to
    // the game clock, so a test that needs time to pass sets gGameTimeSeconds before the call.
    void DrawRoot()
    {
        Lume::MemoryImage canvas;
        canvas.Create(200, 200);
        Lume::Graphics g(&canvas);
        mScene->GetRoot()->Draw(&g);
    }

    // Members are destroyed in reverse order, so the scene goes before the owner and the resources
    // declared above it.
    Lume::LumeAppBase mApp;
    Lume::ResourceManager mResources{nullptr};
    RecordingOwner mOwner{true};
    std::shared_ptr<Scene> mScene = Scene::Create();
    std::optional<Lume::Testing::CapturedLog> mLog;
};

using Lines = std::vector<std::string>;

TEST_F(SceneElementsTest, ElementsThatBuildNothingSayWhyOrStayQuiet)
{
    // Text that is empty or absent is skipped in silence; an unknown font, image or effect and a
    // too wide WordWrap are logged. An ImageEx without Path asks for an empty id, hence the empty
    // quotes.
    const struct {
        const char* element;
        Lines log;
    } cases[] = {
        {"<text name=\"t\" sFont=\"F\" sText=\"hello\"/>", {"Nie mogę załadować czcionki 'F' dla t"}},
        {"<text name=\"t\" sText=\"\"/>", {}},
        {"<text name=\"t\"/>", {}},
        {"<text name=\"t\" sText=\"hello\" WordWrap=\"100000\"/>",
         {"Zbyt duża szerokość tekstu 100000 dla t - pomijam tekst"}},
        {"<Image name=\"i\" Path=\"X\"/>", {"nie mogę pobrać zasobu 'X'"}},
        {"<ImageEx name=\"i\"/>", {"nie mogę pobrać zasobu ''"}},
        {"<Fader name=\"f\" Path=\"X\"/>", {"nie mogę pobrać zasobu 'X'"}},
        {"<InfFader name=\"f\" Path=\"X\"/>", {"nie mogę pobrać zasobu 'X'"}},
        {"<particle name=\"p\" Path=\"NO_EFFECT\"/>", {"nie mogę stworzyć cząsteczki 'NO_EFFECT'"}},
    };
    for (const auto& c : cases) {
        // An element that can't be built doesn't make the load fail.
        EXPECT_TRUE(Load(c.element)) << c.element;
        EXPECT_EQ(mLog->Lines(), c.log) << c.element;
        EXPECT_EQ(RootChildren(), 0) << c.element;
    }
}

TEST_F(SceneElementsTest, AContentElementWithAChildEndsTheFile)
{
    // A child inside an Image stops the load with false and one line. Modifier elements differ:
    // the waver in ModifiersCarryTheirFieldsAndTheirChildren takes an Image inside it.
    EXPECT_FALSE(Load("<Image name=\"i\" Path=\"IMG\"><clip name=\"c\"/></Image>"));
    ASSERT_EQ(mLog->Lines().size(), 1u);
    EXPECT_NE(mLog->Lines()[0].find("Brak zamkniecia elementu"), std::string::npos) << mLog->Lines()[0];
}

TEST_F(SceneElementsTest, TextTakesItsAttributes)
{
    // The L# prefix makes the rest an id, so the text becomes Title as set in SetUp. In the colour
    // the top byte is alpha, so 0x80102030 is 0x10, 0x20, 0x30 with alpha 0x80.
    ASSERT_TRUE(Load("<text name=\"t\" sText=\"L#TITLE\" align=\"left\" color=\"0x80102030\" visible=\"0\" "
                     "transx=\"5\"/>"));
    EXPECT_EQ(mLog->Lines(), Lines{});
    const auto text = Content<Lume::TRenderableString>("t");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetText(), L"Title");
    EXPECT_EQ(text->miJustification, -1);
    EXPECT_EQ(text->mBaseColor, Lume::Color(0x10, 0x20, 0x30, 0x80));
    EXPECT_NE(text->GetImage(), nullptr);
    const auto clip = std::dynamic_pointer_cast<Clip>(Find("t"));
    EXPECT_FALSE(clip->IsVisible());
    EXPECT_EQ(clip->GetPosition(), Lume::LumeVector2(5, 0));

    // The y offset in half heights; anything but the three words keeps the
    // text's own (half its height).
    const struct {
        const char* valign;
        int halfHeights;
    } offsets[] = {{"top", -1}, {"bottom", 1}, {"center", 0}, {"middle", 1}};
    // The word middle is none of the three and so keeps the text's own offset of plus half a
    // height, the same as bottom.
    for (const auto& c : offsets) {
        ASSERT_TRUE(Load(std::string("<text name=\"v\" sText=\"ab\" valign=\"") + c.valign + "\"/>"));
        const auto aligned = Content<Lume::TRenderableString>("v");
        ASSERT_NE(aligned, nullptr) << c.valign;
        // With a height below 2 the integer half would be 0 and the four rows could not be told
        // apart.
        ASSERT_GE(aligned->miHeight, 2) << c.valign;
        EXPECT_EQ(aligned->miYOffset, c.halfHeights * (aligned->miHeight / 2)) << c.valign;
    }
}

TEST_F(SceneElementsTest, ImagesPickTheirRenderableAndAnchor)
{
    ASSERT_TRUE(Load("<Image name=\"plain\" Path=\"IMG\" align=\"left\" transx=\"10\" visible=\"0\"/>"
                     "<Image name=\"cells\" Path=\"STRIP\" cell=\"true\"/>"
                     "<Image name=\"rows\" Path=\"STRIP\" row=\"true\"/>"
                     "<ImageEx name=\"ex\" Path=\"STRIP\" iStartFrame=\"2\" Paused=\"true\" bAdditive=\"true\" "
                     "color=\"0xFF00FF00\" Filtering=\"false\"/>"));
    EXPECT_EQ(mLog->Lines(), Lines{});

    const auto plain = Content<Lume::TImageRenderable>("plain");
    ASSERT_NE(plain, nullptr);
    EXPECT_TRUE(plain->GetUseFullTransform());
    // Left alignment moves the clip by half the image, 64 / 2 = 32, and transx adds 10.
    EXPECT_EQ(Find("plain")->GetPosition(), Lume::LumeVector2(42, 0));
    // An image clip is never hidden by visible.
    EXPECT_TRUE(std::dynamic_pointer_cast<Clip>(Find("plain"))->IsVisible());

    const auto cells = Content<Lume::TImageCellRenderable>("cells");
    ASSERT_NE(cells, nullptr);
    // The cell and row attributes lead to the same renderable type and differ in this flag.
    EXPECT_TRUE(cells->mbHorizontalCells);
    const auto rows = Content<Lume::TImageCellRenderable>("rows");
    ASSERT_NE(rows, nullptr);
    EXPECT_FALSE(rows->mbHorizontalCells);

    const auto ex = Content<Lume::TImageExRenderable>("ex");
    ASSERT_NE(ex, nullptr);
    EXPECT_EQ(ex->miDrawMode, 1);
    EXPECT_TRUE(ex->mbUseBaseColor);
    EXPECT_EQ(ex->mBaseColor, Lume::Color(0, 255, 0, 255));
    EXPECT_FALSE(ex->mbFiltering);
    // Two draws five seconds apart would give a running animation time to leave its start frame;
    // Paused must hold it at 2.
    Lume::gGameTimeSeconds = 5.0f;
    DrawRoot();
    Lume::gGameTimeSeconds = 10.0f;
    DrawRoot();
    EXPECT_TRUE(ex->mbPaused);
    EXPECT_EQ(ex->miCurrentCell, 2);
}

TEST_F(SceneElementsTest, FadersStartAsTheirAttributesSay)
{
    ASSERT_TRUE(Load("<Fader name=\"hidden\" Path=\"IMG\" visible=\"false\" fMinFade=\"0.2\"/>"
                     "<Fader name=\"shown\" Path=\"IMG\" fMaxFade=\"0.7\" fFadeInTime=\"9\"/>"
                     "<InfFader name=\"off\" Path=\"IMG\" visible=\"false\" fWaitTime=\"0.5\" Cycles=\"3\"/>"
                     "<InfFader name=\"done\" Path=\"IMG\" Paused=\"true\" fFadeInTime=\"0\" bFadeInFirst=\"0\"/>"));
    EXPECT_EQ(mLog->Lines(), Lines{});

    const auto hidden = Content<Lume::TFader>("hidden");
    ASSERT_NE(hidden, nullptr);
    // The visible attribute decides the start: false begins at fMinFade, 0.2, with the clip
    // hidden, and the default begins at fMaxFade, 0.7, whatever the fade-in time of 9.
    EXPECT_FLOAT_EQ(hidden->GetAlpha(), 0.2f);
    EXPECT_FALSE(std::dynamic_pointer_cast<Clip>(Find("hidden"))->IsVisible());
    const auto shown = Content<Lume::TFader>("shown");
    ASSERT_NE(shown, nullptr);
    EXPECT_FLOAT_EQ(shown->GetAlpha(), 0.7f);

    const auto off = Content<Lume::TFaderInf>("off");
    ASSERT_NE(off, nullptr);
    // Off but not done: visible false keeps an InfFader from running without marking it as
    // finished, whereas Paused on the next one does mark it as finished.
    EXPECT_FALSE(off->IsRunning());
    EXPECT_FALSE(off->IsFinished());
    EXPECT_FLOAT_EQ(off->GetHoldMinTime(), 0.5f);
    EXPECT_FLOAT_EQ(off->GetHoldMaxTime(), 0.5f);
    EXPECT_EQ(off->GetRepeatCount(), 3);
    // Still shown as a clip: only the fader is off.
    EXPECT_TRUE(std::dynamic_pointer_cast<Clip>(Find("off"))->IsVisible());

    const auto done = Content<Lume::TFaderInf>("done");
    ASSERT_NE(done, nullptr);
    EXPECT_TRUE(done->IsFinished());
    EXPECT_FALSE(done->IsRunning());
    EXPECT_FALSE(done->GetRising());
    // A fade-in time of 0 comes out as 0.001, so the rise time is not zero.
    EXPECT_FLOAT_EQ(done->GetRiseTime(), 0.001f);
    // Kept to show that a draw leaves the phase of a finished fader where it was.
    const float phase = done->GetPhaseTime();
    DrawRoot();
    EXPECT_EQ(done->GetPhaseTime(), phase);
}

TEST_F(SceneElementsTest, ABezierPathTakesItsPointsTimeAndMode)
{
    ASSERT_TRUE(Load("<BezierPath name=\"b\" fTime=\"2.5\" color=\"3\" PointsCount=\"4\" PX0=\"0\" PY0=\"0\" "
                     "PX1=\"10\" PY1=\"0\" PX2=\"20\" PY2=\"10\" PX3=\"30\" PY3=\"10\" PX4=\"40\" PY4=\"0\"/>"));
    const auto path = Content<cBezierPath>("b");
    ASSERT_NE(path, nullptr);
    // PointsCount is 4, so the fifth point, PX4 and PY4, is dropped. Four points are one cubic
    // Bezier segment.
    EXPECT_EQ(path->GetPointCount(), 4);
    EXPECT_EQ(path->GetSegmentCount(), 1);
    EXPECT_FLOAT_EQ(path->GetDuration(), 2.5f);
    // The mode comes from the color attribute, the one attribute here with the value 3.
    EXPECT_EQ(path->GetMode(), 3);
}

TEST_F(SceneElementsTest, ModifiersCarryTheirFieldsAndTheirChildren)
{
    ASSERT_TRUE(Load("<waver name=\"w\" transx=\"100\" fWaveScaleX=\"20\" fWaveSpeedX=\"90\" "
                     "fYDampingScaleFact=\"3\" color=\"0xFF808080\">"
                     "<Image name=\"pic\" Path=\"IMG\"/></waver>"
                     "<rotator name=\"r\" fRotationSpeed=\"45\" fRotationDampingFact=\"-5\" bEnabled=\"false\"/>"
                     "<scaler name=\"s\" fScaleX=\"0.5\" fScaleSpeedY=\"2\" visible=\"false\"/>"));
    EXPECT_EQ(mLog->Lines(), Lines{});

    const auto waverClip = Find("w");
    ASSERT_NE(waverClip, nullptr);
    const auto waver = std::dynamic_pointer_cast<TWaver>(waverClip->GetModifier());
    ASSERT_NE(waver, nullptr);
    EXPECT_FLOAT_EQ(waver->mfAmplitudeX, 20.0f);
    EXPECT_FLOAT_EQ(waver->mfSpeedX, 90.0f);
    // 3 is clamped to the upper bound of 1.
    EXPECT_FLOAT_EQ(waver->mfDampingY, 1.0f);
    EXPECT_EQ(std::dynamic_pointer_cast<Clip>(waverClip)->GetOwnColor(), Lume::Color(128, 128, 128, 255));

    const auto rotator = std::dynamic_pointer_cast<TRotator>(Find("r")->GetModifier());
    ASSERT_NE(rotator, nullptr);
    EXPECT_FLOAT_EQ(rotator->mfSpeed, 45.0f);
    EXPECT_FLOAT_EQ(rotator->mfDamping, -5.0f);
    EXPECT_FALSE(rotator->mbEnabled);

    const auto scalerClip = std::dynamic_pointer_cast<Clip>(Find("s"));
    const auto scaler = std::dynamic_pointer_cast<TScaler>(scalerClip->GetModifier());
    ASSERT_NE(scaler, nullptr);
    EXPECT_FLOAT_EQ(scaler->mfAmplitudeX, 0.5f);
    // No fScaleY is given, so this is the default.
    EXPECT_FLOAT_EQ(scaler->mfAmplitudeY, 1.0f);
    EXPECT_FLOAT_EQ(scaler->mfSpeedY, 2.0f);
    EXPECT_FALSE(scalerClip->IsVisible());

    // The image is the waver's child and wobbles with it when drawn.
    const auto picture = Find("w.pic");
    ASSERT_NE(picture, nullptr);
    // Nothing has been drawn yet, so the position is the waver clip's transx of 100 without any
    // wobble.
    EXPECT_EQ(picture->GetWorldPosition(), Lume::LumeVector2(100, 0));
    Lume::gGameTimeSeconds = 1.0f;
    DrawRoot();
    EXPECT_NE(picture->GetWorldPosition().x, 100.0f);
    // The image has no offset of its own, so what is left after taking off 100 must be the waver's
    // own translation.
    EXPECT_FLOAT_EQ(picture->GetWorldPosition().x - 100.0f,
                    waverClip->GetModifier()->GetTransform().m[0][2]);
}

TEST_F(SceneElementsTest, RefusedAddsNameTheClipAndTheParent)
{
    // A plain clip d is loaded first, so the second d is refused for its name. Faders and
    // particles share the image's wording.
    const struct {
        const char* element;
        const char* line;
    } cases[] = {
        {"<waver name=\"d\"/>", "Nie mogę dodać wavera d do _root"},
        {"<rotator name=\"d\"/>", "Nie mogę dodać rotatora d do _root"},
        {"<scaler name=\"d\"/>", "Nie mogę dodać scalera d do _root"},
        {"<text name=\"d\" sText=\"x\"/>", "Nie mogę dodać tekstu d do _root"},
        {"<Image name=\"d\" Path=\"IMG\"/>", "Nie mogę dodać obrazka d do _root"},
        {"<Fader name=\"d\" Path=\"IMG\"/>", "Nie mogę dodać obrazka d do _root"},
        {"<InfFader name=\"d\" Path=\"IMG\"/>", "Nie mogę dodać obrazka d do _root"},
        {"<BezierPath name=\"d\"/>", "Nie mogę dodać krzywej d do _root"},
        {"<particle name=\"d\" Path=\"FX\"/>", "Nie mogę dodać obrazka d do _root"},
        {"<item name=\"d\"/>", "Nie mogę dodać klipu d do _root"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(Load(std::string("<clip name=\"d\"/>") + c.element)) << c.element;
        ASSERT_FALSE(mLog->Lines().empty()) << c.element;
        EXPECT_EQ(mLog->Lines()[0], c.line);
        // The one child left is the plain clip.
        EXPECT_EQ(RootChildren(), 1) << c.element;
    }
}

TEST_F(SceneElementsTest, ParticlesComeFromTheOwner)
{
    // Without an owner no particle can be made, and no empty clip is left behind, unlike items,
    // which keep theirs.
    mScene->SetOwner(nullptr);
    ASSERT_TRUE(Load("<particle name=\"p\" Path=\"FX\"/>"));
    EXPECT_EQ(mLog->Lines(), Lines{"nie mogę stworzyć cząsteczki - brak wskaxnika na GameBase"});
    EXPECT_EQ(RootChildren(), 0);

    mScene->SetOwner(&mOwner);
    ASSERT_TRUE(Load("<particle name=\"one\" Path=\"FX\" transx=\"30\" transy=\"40\" scale=\"1\"/>"
                     "<particle name=\"two\" Path=\"FX\" scale=\"2\" Paused=\"true\" bInfinite=\"true\" "
                     "optional=\"true\" bMoveParticles=\"false\" color=\"0x80FF0000\"/>"));
    EXPECT_EQ(mLog->Lines(), Lines{});
    ASSERT_EQ(mOwner.mParticles.size(), 2u);
    EXPECT_EQ(mOwner.mParticles[0].id, "FX");
    EXPECT_EQ(mOwner.mParticles[0].x, 30.0f);
    EXPECT_EQ(mOwner.mParticles[0].y, 40.0f);

    const auto one = Content<Lume::TParticleControler>("one");
    ASSERT_NE(one, nullptr);
    ASSERT_NE(one->GetParticleSystem(), nullptr);
    // A scale of 1 leaves the owner's system at 0.5, while the scale of 2 below sets it to 2.0
    // rather than multiplying, which would give 1.0.
    EXPECT_FLOAT_EQ(one->GetParticleSystem()->GetScale(), 0.5f);
    EXPECT_TRUE(one->mbMoveParticles);
    EXPECT_FALSE(one->GetParticleSystem()->IsPaused());
    EXPECT_EQ(Find("one")->GetPosition(), Lume::LumeVector2(30, 40));

    const auto two = Content<Lume::TParticleControler>("two");
    ASSERT_NE(two, nullptr);
    const auto& system = *two->GetParticleSystem();
    EXPECT_FLOAT_EQ(system.GetScale(), 2.0f);
    EXPECT_TRUE(system.IsPaused());
    EXPECT_TRUE(system.IsInfinite());
    EXPECT_TRUE(system.IsOptional());
    EXPECT_FALSE(two->mbMoveParticles);
    // The tint is the packed colour in parts of 255: alpha 0x80 is 128 / 255, about 0.502.
    float r = 0, g = 0, b = 0, a = 0;
    system.GetTint(r, g, b, a);
    EXPECT_FLOAT_EQ(r, 1.0f);
    EXPECT_FLOAT_EQ(g, 0.0f);
    EXPECT_NEAR(a, 128.0f / 255.0f, 1e-3f);
}

TEST_F(SceneElementsTest, ItemsWithoutATakeAndUseOwnerKeepTheirPlaceholder)
{
    RecordingOwner plain(false);
    // An owner that takes no items and no owner at all must behave alike. The casts give both
    // elements of the list one type, which the loop needs.
    for (SceneOwner* owner : {static_cast<SceneOwner*>(&plain), static_cast<SceneOwner*>(nullptr)}) {
        mScene->SetOwner(owner);
        ASSERT_TRUE(Load("<HoItem name=\"k\" Path=\"IMG\" HoList=\"L\" transx=\"7\"/><item name=\"door\"/>"));
        EXPECT_EQ(mLog->Lines(), Lines(2, "nie mogę stworzyć itema - brak wskaznika na GameBase"));
        ASSERT_NE(Find("k"), nullptr);
        EXPECT_EQ(Find("k")->GetContent(), nullptr);
        EXPECT_EQ(Find("k")->GetPosition(), Lume::LumeVector2(7, 0));
        EXPECT_NE(Find("door"), nullptr);
    }
    // The list name waits for a HoItem that reaches an owner.
    std::wstring listName;
    // False shows that HoList L was not stored, although both loads contained it.
    EXPECT_FALSE(mScene->GetVarWString("HO_LIST_NAME", listName, L""));
}

TEST_F(SceneElementsTest, HoItemsAskTheOwnerWithTheirParameters)
{
    ASSERT_TRUE(Load("<HoItem name=\"k\" Path=\"KEY_LAY\" UnhiddenImg=\"KEY_ICON\" PickUpSnd=\"SND_PICK\" "
                     "InvNameID=\"INV_KEY\" HintID=\"HINT_KEY\" bEnabled=\"true\" HoList=\"LIST1\"/>"
                     "<HoItem name=\"k2\" Path=\"COIN\" InvNameID=\"NO_SUCH_TEXT\" HoList=\"LIST2\"/>"));
    EXPECT_EQ(mLog->Lines(), Lines{});
    ASSERT_EQ(mOwner.mHoItems.size(), 2u);

    const auto& key = mOwner.mHoItems[0];
    EXPECT_EQ(key.params.name, "k");
    // InvNameID is looked up as a text: INV_KEY gives Key, for the second name and the display
    // name alike.
    EXPECT_EQ(key.params.secondName, "Key");
    EXPECT_EQ(key.params.layerImage, "KEY_LAY");
    // UnhiddenImg serves as icon and as item image; k2 has none, so Path takes both places below.
    EXPECT_EQ(key.params.icon, "KEY_ICON");
    EXPECT_EQ(key.params.itemImage, "KEY_ICON");
    EXPECT_EQ(key.params.gatherSound, "SND_PICK");
    EXPECT_EQ(key.params.pickSound, "");
    EXPECT_EQ(key.params.dropSound, "");
    EXPECT_EQ(key.params.context, L"");
    EXPECT_EQ(key.params.hint, L"Find the key");
    // The glimmering flag follows bEnabled and is false when that is absent.
    EXPECT_TRUE(key.params.glimmering);
    EXPECT_EQ(key.clipPath, "_root");
    EXPECT_EQ(key.listName, "LIST1");
    EXPECT_EQ(key.displayName, L"Key");

    const auto& coin = mOwner.mHoItems[1];
    // An id without a text is used as the name itself.
    EXPECT_EQ(coin.params.secondName, "NO_SUCH_TEXT");
    EXPECT_EQ(coin.displayName, L"NO_SUCH_TEXT");
    EXPECT_EQ(coin.params.icon, "COIN");
    EXPECT_EQ(coin.params.itemImage, "COIN");
    EXPECT_EQ(coin.params.hint, L"");
    EXPECT_FALSE(coin.params.glimmering);
    EXPECT_EQ(coin.listName, "LIST2");

    // Only the first HoItem of the run names the list, in this scene or any later one.
    std::wstring listName;
    EXPECT_TRUE(mScene->GetVarWString("HO_LIST_NAME", listName, L""));
    EXPECT_EQ(listName, L"LIST1");
    // The flag lies outside the scene, so even a new scene does not store LIST3.
    auto later = Scene::Create();
    later->SetOwner(&mOwner);
    ASSERT_TRUE(later->LoadText("<scene><root><HoItem name=\"x\" HoList=\"LIST3\"/></root></scene>", "later.xml"));
    EXPECT_FALSE(later->GetVarWString("HO_LIST_NAME", listName, L""));
}

TEST_F(SceneElementsTest, ItemsAskTheOwnerWithNamesAndFlags)
{
    ASSERT_TRUE(Load("<item name=\"door\" type=\"DOOR\" def=\"doorDef\" bEnabled=\"false\"/>"
                     "<item name=\"box\" bNoMaskCollision=\"true\"/>"));
    EXPECT_EQ(mLog->Lines(), Lines{});
    ASSERT_EQ(mOwner.mItems.size(), 2u);
    const std::array<std::string, 3> doorNames = {"door", "DOOR", "doorDef"};
    EXPECT_EQ(mOwner.mItems[0].names, doorNames);
    EXPECT_EQ(mOwner.mItems[0].clipPath, "_root");
    EXPECT_FALSE(mOwner.mItems[0].active);
    // clearMask is the opposite of bNoMaskCollision: leaving it out gives true, and setting it to
    // true gives false.
    EXPECT_TRUE(mOwner.mItems[0].clearMask);
    // The box has no bEnabled, so an item is active by default.
    EXPECT_TRUE(mOwner.mItems[1].active);
    EXPECT_FALSE(mOwner.mItems[1].clearMask);
    EXPECT_NE(Find("door"), nullptr);
}

TEST_F(SceneElementsTest, ItemsNestedInClipsGetThePathTheirClipWillHave)
{
    // Box closes before lid is read, so lid must go back to the path of Shelf.
    ASSERT_TRUE(Load("<clip name=\"Shelf\"><HoItem name=\"k\" Path=\"IMG\"/>"
                     "<clip name=\"Box\"><item name=\"door\"/><HoItem name=\"k2\" Path=\"IMG\"/></clip>"
                     "<item name=\"lid\"/></clip><item name=\"top\"/>"));
    EXPECT_EQ(mLog->Lines(), Lines{});
    ASSERT_EQ(mOwner.mHoItems.size(), 2u);
    EXPECT_EQ(mOwner.mHoItems[0].clipPath, "_root.Shelf");
    EXPECT_EQ(mOwner.mHoItems[1].clipPath, "_root.Shelf.Box");
    // The owner's two lists are separate, but each keeps the order of the text: here door, lid,
    // top.
    ASSERT_EQ(mOwner.mItems.size(), 3u);
    EXPECT_EQ(mOwner.mItems[0].clipPath, "_root.Shelf.Box");
    EXPECT_EQ(mOwner.mItems[1].clipPath, "_root.Shelf");
    EXPECT_EQ(mOwner.mItems[2].clipPath, "_root");
    // Each path reaches the item's own clip once the scene is read.
    for (const std::string path : {"_root.Shelf.k", "_root.Shelf.Box.k2", "_root.Shelf.Box.door", "_root.Shelf.lid"})
        EXPECT_NE(mScene->FindObject(path), nullptr) << path;
}

TEST_F(SceneElementsTest, ARefusedItemIsLoggedWithItsPath)
{
    // Refusing changes the log and not the scene: the load still returns true and both clips stay
    // as placeholders.
    mOwner.mAccept = false;
    ASSERT_TRUE(Load("<HoItem name=\"k\" Path=\"IMG\"/><item name=\"door\"/>"));
    // The path in the message is the parent's, with the item's name given separately.
    EXPECT_EQ(mLog->Lines(), (Lines{"Nie mogę stworzyć itema k o scieżce _root", "Nie mogę stworzyć itema door o scieżce _root"}));
    EXPECT_NE(Find("k"), nullptr);
    EXPECT_NE(Find("door"), nullptr);
}

} // namespace
