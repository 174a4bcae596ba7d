// The memory board of location C on the game test harness with the sample
// scene: the hole table and the set-up, snapping a dropped gem, the checks and
// their reports, the stage flow and the reset, the tray's lift-and-drop with
// its collision reactions, dragging, the skip, the saved state and the way on
// to location D.
#include "minigames/MemoBoard.h"

#include "common/Format.h"
#include "common/MersenneTwister.h"
#include "common/RuntimeRand.h"
#include "clips/Clip.h"
#include "clips/ClipBase.h"
#include "clips/Scene.h"
#include "game/Hint.h"
#include "game/MinigamePointer.h"
#include "game/TakeUseHints.h"
#include "game/TestScreen.h"
#include "graphics/MemoryImage.h"
#include "objects/ActiveObject.h"
#include "objects/Inventory.h"
#include "objects/Item.h"
#include "platform/Folders.h"
#include "platform/HeadlessWindow.h"
#include "platform/PngWriter.h"
#include "profiles/PlayerProfile.h"
#include "resources/ResourceManager.h"
#include "scene/Fader.h"
#include "scene/ImageExRenderable.h"
#include "scene/ImageRenderables.h"
#include "scene/ParticleSystem.h"
#include "scene/SimplePhysic.h"
#include "scene/TransformTree.h"
#include "screens/LocationFactory.h"
#include "support/FakeFont.h"
#include "widgets/ButtonEx.h"
#include "widgets/ButtonWidget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Lume::Testing {
namespace {

using Strings = std::vector<std::string>;

// Gem i of kind i + 1: gems 0 to 5 are 40 x 40.
constexpr std::array<int, 7> kMemoPlainKinds = {1, 2, 3, 4, 5, 6, 7};

LumeVector2 Plus(const LumeVector2& a, const LumeVector2& b)
{
    return {a.x + b.x, a.y + b.y};
}

// The board with its sounds and particles recorded.
class MemoTestBoard : public TMemoBoard {
public:
    using TMemoBoard::TMemoBoard;

    // Records the call as "name pan volume" and does not pass it to the base class, so expected
    // strings can be compared whole. %g prints a volume of 1.0 as "1" and 0.5 as "0.5", which is
    // why the tests expect "SOUND_JEWEL_PICK_UP 0 1".
    bool PlaySound(const std::string& name, int pan = 0, double volume = 1.0, bool loop = false,
                   float stopAfter = 0.0f, bool fadeOnStop = false) override
    {
        (void)loop, (void)stopAfter, (void)fadeOnStop;
        mSounds.push_back(FormatString("%s %d %g", name.c_str(), pan, volume));
        return true;
    }
    // The sound is queued in the board's command manager and recorded when the delay has run out
    // in stepped time, not when it is asked for. A test that looks for a delayed sound must
    // therefore run the board past the delay first. The name is captured by value because the
    // caller's string may be gone by then.
    void PlaySoundDelayed(float delay, const std::string& name, int pan = 0, double volume = 1.0,
                          bool loop = false, float stopAfter = 0.0f, bool fadeOnStop = false) override
    {
        (void)loop, (void)stopAfter, (void)fadeOnStop;
        GetCommandManager().AddCall([this, name, pan, volume] { PlaySound(name, pan, volume); }, 0.0f, delay);
    }
    // The request is recorded whether or not an effect is made. Without mbRealParticles the caller
    // gets null, so most tests can check ids and positions with no particle resources loaded.
    std::shared_ptr<Pfx::pfxParticleSystem> SpawnParticles(const std::string& id, float x, float y,
                                                           bool flag) override
    {
        mParticles.push_back(FormatString("%s %g %g", id.c_str(), double(x), double(y)));
        return mbRealParticles ? TMemoBoard::SpawnParticles(id, x, y, flag) : nullptr;
    }

    // Taking the list also empties it, so a check sees the events since the last take. Tests take
    // and drop the list just before the action they want to measure.
    Strings TakeSounds() { return std::exchange(mSounds, {}); }
    Strings TakeParticles() { return std::exchange(mParticles, {}); }
    // How many recorded particles start with the id.
    int Count(const Strings& events, const std::string& id) const
    {
        // The blank after the id makes the match end at the whole id, so a longer id that begins
        // with the same letters is not counted.
        return int(std::count_if(events.begin(), events.end(),
                                 [&id](const std::string& e) { return e.rfind(id + " ", 0) == 0; }));
    }

    Strings mSounds;
    Strings mParticles;
    // Set: the effects are really made (ids of LoadMemoParticles).
    bool mbRealParticles = false;
};

// The stand-in of location D that the exit hands over to.
class LocationDStandIn : public GamesBase {
public:
    using GamesBase::GamesBase;
    void Start() override {}
    void Leave() override {}
    std::string GetTypeName() const override { return "TLocationD"; }
};

// The fixture keeps one board at a time in mBoard and drives it by stepping the test application.
// Its constructor changes state that outlives a test: the working folder, the hint font, the log
// handler, the location makers and the physics gravity. The destructor puts the first four back,
// while gravity is set afresh by the next constructor.
class MemoBoardTest : public GameScreenTest {
protected:
    MemoBoardTest()
    {
        InstallGameHost();
        // The sample scene, read from a working folder of the test's own.
        const std::filesystem::path folder = mEnvironment.Path() / "memo";
        // The scene is looked up relative to the working folder, so the files are copied into a
        // "properties" tree first and the folder is changed afterwards. A test can then never
        // write into the sample folder by a relative path.
        std::filesystem::create_directories(folder / "properties");
        std::filesystem::copy_file(std::filesystem::path(LUME_SAMPLE_PROPERTIES_DIR) / "SceneMemo.xml",
                                   folder / "properties" / "SceneMemo.xml");
        std::filesystem::create_directories(folder / "properties" / "localized");
        std::filesystem::copy_file(std::filesystem::path(LUME_SAMPLE_PROPERTIES_DIR) / "localized" / "C.xml",
                                   folder / "properties" / "localized" / "C.xml");
        // Remembered before the change, because the destructor returns to it.
        mPreviousFolder = Platform::CurrentFolder();
        EXPECT_TRUE(Platform::ChangeFolder(folder.string()));
        std::vector<SolidImage> images = {{"IMAGE_BOARD_ITEM", 300, 300, 0xff806040u},
                                          {"IMAGE_MEMO_BIG_CRYSTAL_IN_HOLE", 30, 30, 0xff40c0ffu},
                                          {"IMAGE_CAMP_MACHETE", 30, 30, 0xff808080u},
                                          {"IMAGE_MEMO_GOLD_SIGN_LEFT", 20, 20, 0xffffd000u},
                                          {"IMAGE_MEMO_GOLD_SIGN_RIGHT", 20, 20, 0xffffd000u},
                                          {"IMAGE_MEMO_GREEN_SIGN_LEFT", 20, 20, 0xff00c000u},
                                          {"IMAGE_MEMO_GREEN_SIGN_RIGHT", 20, 20, 0xff00c000u},
                                          {"IMAGE_MEMO_RED_SIGN_LEFT", 20, 20, 0xffc00000u},
                                          {"IMAGE_MEMO_RED_SIGN_RIGHT", 20, 20, 0xffc00000u},
                                          {"IMAGE_BUTTON_ACCEPT_NORMAL", 60, 40, 0xff30a030u},
                                          {"IMAGE_BUTTON_ACCEPT_OVER", 60, 40, 0xff50d050u},
                                          {"QUESTION_JEWEL_GLOW", 50, 50, 0xffffffa0u},
                                          {"IMAGE_MINIGAME_POINTER", 30, 30, 0xffffffffu}};
        // All seven ids are stored before any c_str() is taken below. Adding to the vector later
        // could move its strings and leave those pointers dangling.
        for (int kind = 1; kind <= 7; ++kind)
            mGemImageIds.push_back("IMAGE_ITEM" + std::to_string(kind));
        // The blue channel stays at 0xff while green grows with the kind: kind 1 is 0xff0020ff and
        // kind 6 is 0xff00c0ff. Red stays 0, which the drawing test uses to tell a gem from the
        // tray.
        for (int kind = 1; kind <= 6; ++kind)
            images.push_back(
                {mGemImageIds[std::size_t(kind - 1)].c_str(), 40, 40, 0xff0000ffu + 0x2000u * kind});
        // Kind 7 is wider: a gem that reaches a neighbouring hole's point.
        images.push_back({mGemImageIds[6].c_str(), 64, 64, 0xffff00ffu});
        LoadSolidImages("MemoTest", images);
        // The table is saved before TLocationD is registered, so restoring it also removes the
        // maker added here.
        mMakers = GetLocationMakers();
        // The maker counts what it builds, which lets the exit test prove that two clicks make one
        // location. It sets mWeakSelf by hand, as Arrive does for the board.
        RegisterLocationClass("TLocationD", [this](LumeAppBase* app) {
            ++mLocationsD;
            auto d = std::make_shared<LocationDStandIn>(app);
            d->mWeakSelf = d;
            return d;
        });
        // Gravity is shared by all bodies and the board changes it during a drop. Setting it here
        // keeps a test that ended in mid-drop from affecting the next one.
        Lume::TSimplePhysic::SetGravity(9.8f);
        // The boxes keep their texts only with a font.
        Hint::SetHintFont(&mFont);
        // The handler writes into mLog through this, so the destructor has to remove it before the
        // members are destroyed.
        SetLogHandler(
            [this](const char* format, va_list args) { mLog.push_back(VFormatString(format, args)); });
    }
    ~MemoBoardTest() override
    {
        // The hint font is a pointer to the member mFont, so it must be cleared while mFont still
        // exists.
        Hint::SetHintFont(nullptr);
        SetLogHandler(nullptr);
        SetLocationMakers(mMakers);
        Platform::ChangeFolder(mPreviousFolder);
    }

    // The board arrives on the stack and runs its set-ups.
    MemoTestBoard& Arrive(const std::array<int, 7>* kinds = &kMemoPlainKinds)
    {
        // The old board goes first, since its removal writes the active profile. A test that wants
        // a different saved state has to remove the board itself before it activates the new
        // profile; otherwise the old board's keys overwrite the new ones here.
        if (mBoard)
            mApp.RemoveScreen(mBoard.get());
        mBoard = std::make_shared<MemoTestBoard>(&mApp);
        mBoard->mWeakSelf = mBoard;
        // The kinds are put in before the push, because the set-ups that choose the gem images run
        // after it. With null the board keeps the shuffle it made itself.
        if (kinds != nullptr)
            mBoard->miKinds = *kinds;
        mApp.PushScreen(mBoard, false);
        // These three steps count as 0.03 s of board time, so delays that begin in the set-up are
        // slightly ahead of the time a test adds with Run. The tests leave margins of about 0.05 s
        // for this.
        mApp.Step(3);
        return *mBoard;
    }
    // One step stands for a hundredth of a second: Run(0.38f) is 38 steps. Rounding matters
    // because a float product can fall just below the whole number, and truncation would then lose
    // a step.
    void Run(float seconds) { mApp.Step(int(std::lround(seconds * 100.0f))); }
    // Accept pressed on a resting board; steps until the tray and the gems
    // rest (false after 20 s).
    bool DropTray()
    {
        mBoard->StartStage();
        // Both conditions are needed. The board becomes active when the tray has landed, but the
        // gems may still be falling or bouncing, and a gem in motion would leave the place a test
        // gives it.
        const auto resting = [this] {
            return mBoard->mbBoardActive &&
                   std::all_of(mBoard->mvGemBodies.begin(), mBoard->mvGemBodies.end(),
                               [](const std::shared_ptr<TSimplePhysic>& gem) { return gem->IsStopped(); });
        };
        for (int step = 0; step < 2000 && !resting(); ++step)
            mApp.Step(1);
        // Asked once more after the loop, so running out of steps gives false and the caller's
        // ASSERT_TRUE stops the test.
        return resting();
    }
    // The gem carried and let go with its centre at the point.
    void Carry(int gem, LumeVector2 point)
    {
        // Goes through the board's own pick-up and drop, so sounds, snapping, tutorial texts and
        // the automatic check happen as in play. The position is set directly, without the cursor
        // and its limits. A failed ASSERT_EQ leaves this helper but not the test that called it.
        mBoard->PickUpGem(TMemoBoard::kGemButtonBase + gem);
        ASSERT_EQ(mBoard->mDragged, mBoard->mvGemBodies[std::size_t(gem)]);
        mBoard->mDragged->SetPosition(point);
        mBoard->DropGem();
    }
    LumeVector2 Gem(int i) const { return mBoard->mvGemBodies[std::size_t(i)]->GetPosition(); }
    // The hole-table entry's point on the tray's current position.
    LumeVector2 Hole(int entry) const
    {
        // The table holds offsets from the tray's centre, so the result moves with the tray. Entry
        // 3, (50, -46), is (559, 239) while the tray is at its start centre (509, 285) and (559,
        // 369) when it rests at (509, 415). Ask again after a drop instead of keeping an old
        // point.
        const LumeVector2 centre = mBoard->BoardCentre();
        const auto& hole = TMemoBoard::HoleTable()[std::size_t(entry)];
        return {centre.x + float(hole.first), centre.y + float(hole.second)};
    }
    // Gem i's target set to table entry `entry`.
    void Target(int i, int entry)
    {
        // Replaces the shuffled target, so a test knows which hole a gem belongs in. A later
        // set-up may shuffle the targets again, so this is called after the stage has been set up.
        mBoard->mvHoles[std::size_t(i)] = TMemoBoard::HoleTable()[std::size_t(entry)];
    }
    // Builds the state a removed board would have left behind. Call it before Arrive, which reads
    // the keys, and after the previous board has been removed, since that removal writes to
    // whichever profile is active. Both tutorial flags are stored as shown, so the tutorial boxes
    // stay out of these tests.
    std::shared_ptr<PlayerProfile> SavedProfile(bool inGame, int count, bool ended, bool crystal)
    {
        const std::shared_ptr<PlayerProfile> profile = ActivateTestProfile();
        profile->SetBool(TMemoBoard::kKeySaved, true);
        profile->SetBool(TMemoBoard::kKeyInGame, inGame);
        profile->SetInt(TMemoBoard::kKeyCount, count);
        profile->SetBool(TMemoBoard::kKeyEnded, ended);
        profile->SetBool(TMemoBoard::kKeyCrystal, crystal);
        profile->SetBool(TMemoBoard::kKeyVerifyTutorial, true);
        profile->SetBool(TMemoBoard::kKeyPickupTutorial, true);
        return profile;
    }

    // The board leaves the stack (and writes its keys to the profile active now).
    void LeaveBoard()
    {
        if (mBoard)
            mApp.RemoveScreen(mBoard.get());
        mBoard.reset();
    }
    // The board's effects and the minigame hint marker as the test harness's one-second effect.
    void LoadMemoParticles()
    {
        // All four ids point at the same effect file, so timing read from one of them holds for
        // the others. The manifest is parsed from memory and its group is then loaded; parsing
        // alone does not make the effects available. Tests that set mbRealParticles or look for
        // hint markers call this before the board arrives.
        const std::string effect = (mEnvironment.Path() / "test.ppf").string();
        std::string manifest =
            "<ResourceManifest>\n<Resources id=\"MemoEffects\">\n<SetDefaults path=\"/\" idprefix=\"\"/>\n";
        for (const char* id : {"PARTICLE_CRYSTALS_APPEAR", "PARTICLE_SIGN_SPARKLE2", "PARTICLE_JEWEL_SPARKLE",
                               "PARTICLE_COMMON_HINT_ON_MINIGAME"})
            manifest += std::string("<Particle id=\"") + id + "\" path=\"" + effect + "\"/>\n";
        manifest += "</Resources>\n</ResourceManifest>\n";
        ASSERT_TRUE(mApp.mpResourceManager->ParseResourcesText(manifest, "MemoEffects_res.xml"));
        ASSERT_TRUE(mApp.mpResourceManager->LoadResources("MemoEffects"))
            << mApp.mpResourceManager->GetErrorText();
    }
    // The clip at the path is shown: an extended image's flag, else the clip's.
    bool Shown(const std::string& path) const
    {
        // A path that is not in the scene gives false, the same answer as a hidden clip. An
        // extended image is asked first because it keeps its own visibility flag beside the
        // clip's.
        const std::shared_ptr<ClipBase> clip = mBoard->mScene->FindObject(path);
        if (!clip)
            return false;
        if (const auto image = std::dynamic_pointer_cast<TImageExRenderable>(clip->GetContent()))
            return image->IsVisible();
        const auto* plain = dynamic_cast<const Clip*>(clip.get());
        return plain != nullptr && plain->IsVisible();
    }
    std::shared_ptr<TFaderInf> GlowFader(int gem) const
    {
        // Glow clips are named by the gem's kind, not by its index: with the plain kinds, gem 0
        // has "_root.Glow1.glow". The result is null when the clip is missing or its content is
        // not a fader.
        const std::shared_ptr<ClipBase> clip = mBoard->mScene->FindObject(
            "_root.Glow" + std::to_string(mBoard->miKinds[std::size_t(gem)]) + ".glow");
        return clip ? std::dynamic_pointer_cast<TFaderInf>(clip->GetContent()) : nullptr;
    }
    // The children of the scene's root.
    std::vector<std::shared_ptr<ClipBase>> RootChildren() const
    {
        // The list holds shared pointers, so a clip that the scene has since dropped can still be
        // asked for its position. The star test depends on this after the effects have ended.
        std::vector<std::shared_ptr<ClipBase>> children;
        const std::shared_ptr<ClipBase> root = mBoard->mScene->FindObject("_root");
        for (int i = 0; i < root->GetChildCount(); ++i)
            children.push_back(root->GetChild(i));
        return children;
    }
    // After a step: the box takes its text at its next update.
    std::wstring MessageText()
    {
        // The step moves board time on by 0.01 s, which counts in tests that measure delays around
        // this call. A hidden box gives an empty string.
        mApp.Step(1);
        return mBoard->IsMessageBoxVisible() ? mBoard->GetMessageBox()->GetText() : std::wstring();
    }
    RecordingMenu& Bar() const { return *BarOf(*mBoard); }
    // The crystal made as the chink makes it.
    std::shared_ptr<Item> MakeItem(const char* name, const char* definition)
    {
        return mBoard->CreateItemFromDef({name, name, definition});
    }

    // The window drawn; written as a PNG under the build tree.
    uint32_t PixelAfterDraw(const std::string& name, const LumeVector2& at)
    {
        // The picture starts opaque black, so a spot where nothing is drawn is neither brown nor
        // blue. The point has to lie inside 1024 x 768 because it is used as an index without a
        // check: (509, 300) reads element 300 * 1024 + 509 = 307709. Alpha is forced to full in
        // the result, so callers compare colour only.
        MemoryImage picture;
        picture.Create(1024, 768);
        std::fill_n(picture.GetBits(), 1024 * 768, 0xFF000000u);
        // The pixels were filled directly through GetBits, so the image is told that they changed
        // before it is drawn on.
        picture.BitsChanged();
        mApp.DrawWidgets(picture);
        const std::string path = std::string(LUME_MEMO_TEST_OUTPUT_DIR) + "/" + name;
        Platform::WritePng(path, picture.GetBits(), 1024, 768, Platform::PngAlpha::Keep);
        EXPECT_TRUE(std::filesystem::exists(path));
        return picture.GetBits()[std::size_t(int(at.y)) * 1024 + std::size_t(int(at.x))] | 0xFF000000u;
    }

    TestSupport::FakeFont mFont;
    // Null until the first Arrive and after LeaveBoard. The screen stack holds the same board,
    // which is why removal and reset go together.
    std::shared_ptr<MemoTestBoard> mBoard;
    std::vector<std::string> mGemImageIds;
    LocationMakerTable mMakers;
    std::string mPreviousFolder;
    // Counts the locations built by the registered maker, whether or not they were ever shown.
    int mLocationsD = 0;
    Strings mLog;
};

// --- Set-up ---------------------------------------------------------------------------------

TEST_F(MemoBoardTest, ArrivalSetsUpTheSceneThenTheFirstStageOnTheTrayWithTwoGems)
{
    // The table is spelled out because later tests choose holes by index and rely on the distances
    // between them. Entries 12 and 13, for example, are 30 pixels apart, close enough for one gem
    // to cover both.
    const std::array<std::pair<int, int>, 17> table = {{{-77, -104},
                                                        {72, -107},
                                                        {-55, -46},
                                                        {50, -46},
                                                        {-72, 10},
                                                        {66, 10},
                                                        {-114, 44},
                                                        {-34, 42},
                                                        {29, 43},
                                                        {110, 47},
                                                        {-2, 79},
                                                        {-130, 136},
                                                        {-65, 130},
                                                        {-35, 135},
                                                        {29, 134},
                                                        {59, 130},
                                                        {124, 138}}};
    EXPECT_EQ(TMemoBoard::HoleTable(), table);
    // With no active profile there is no saved progress, so the board has to fall back to its
    // first stage.
    SetActiveProfile(nullptr);
    RuntimeSrand(7);
    MemoTestBoard& board = Arrive(nullptr);
    // The kinds are a shuffle of 1..7.
    std::array<int, 7> kinds = board.miKinds;
    // Sorting a copy leaves the board's own order alone and makes the check hold for any shuffle,
    // whatever the seed produces.
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ(kinds, (std::array<int, 7>{1, 2, 3, 4, 5, 6, 7}));

    // Without a profile: two gems, the tray at the start centre, each gem on its target.
    ASSERT_EQ(board.miGemCount, 2);
    ASSERT_TRUE(board.mBoardBody);
    EXPECT_EQ(board.BoardCentre(), LumeVector2(509.0f, 285.0f));
    EXPECT_FALSE(board.mBoardBody->GetSideWalls());
    // Floor and walls belong to the physics class and not to one body, so the tray's set-up fixes
    // the limits for the gems too.
    EXPECT_FLOAT_EQ(TSimplePhysic::GetFloorY(), 565.0f);
    EXPECT_FLOAT_EQ(TSimplePhysic::GetLeftWall(), 357.0f);
    EXPECT_FLOAT_EQ(TSimplePhysic::GetRightWall(), 667.0f);
    std::vector<std::pair<int, int>> targets(board.mvHoles.begin(), board.mvHoles.begin() + 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const auto& hole = board.mvHoles[std::size_t(i)];
        // A target of (50, -46) must put the gem at (559, 239): hole offsets are added to the
        // start centre, not to the place where the tray later rests.
        EXPECT_EQ(Gem(i), LumeVector2(509.0f + float(hole.first), 285.0f + float(hole.second)));
        EXPECT_TRUE(board.mvGemBodies[std::size_t(i)]->IsStopped());
        EXPECT_EQ(board.mvGemImages[std::size_t(i)]->GetImage(),
                  mApp.GetImage("IMAGE_ITEM" + std::to_string(board.miKinds[std::size_t(i)])));
        EXPECT_TRUE(board.mvGemImages[std::size_t(i)]->IsVisible())
            << "the first stage shows its gems without stars";
        EXPECT_EQ(board.mvGemButtons[std::size_t(i)]->mId, 9850 + i);
    }
    // The stage set-up came after the scene set-up: it found the scene's objects.
    ASSERT_TRUE(board.mScene);
    // These objects are built from the scene, so finding them after the first stage set-up shows
    // that the scene was ready in time.
    EXPECT_TRUE(board.mAcceptButton);
    EXPECT_TRUE(board.mResetButton);
    EXPECT_TRUE(board.mExit);
    for (const std::shared_ptr<ActiveObject>& object : board.mvBoardObjects)
        EXPECT_TRUE(object);
    EXPECT_EQ(board.mGemsTree->GetChildCount(), 2) << "each gem once";
    EXPECT_EQ(TakeUseGamesBase::GetGlimmerParticle(), "PARTICLE_HOLE_HINT");
    EXPECT_NE(std::find(mLog.begin(), mLog.end(), "AddedToManager - TMemoBoard"), mLog.end());
}

// --- Carrying and snapping ------------------------------------------------------------------

TEST_F(MemoBoardTest, ADroppedGemSnapsToTheFirstFreeHolePointItCoversOrFalls)
{
    // One row describes a single drop of gem 0. Positions are relative to the tray, so they hold
    // wherever it came to rest.
    struct Case {
        const char* name;
        int kind;         // of gem 0
        int blocker;      // table entry gem 1 sits on; -1: far away
        LumeVector2 drop; // offset from the tray centre
        int snapped;      // table entry gem 0 ends on; -1: it falls
        bool inPlace;     // gem 0's target is entry 15
    };
    // A 40 x 40 gem reaches 20 pixels from its centre. Dropped at (-50, 132) it covers entry 12 at
    // (-65, 130) and entry 13 at (-35, 135), both 15 pixels away in x, and the lower index wins.
    // The 64 x 64 gem reaches 32: at (44, 132) it snaps to entry 14 at (29, 134), and its target,
    // entry 15 at (59, 130), is still inside it, 30 pixels to the right.
    const std::vector<Case> cases = {
        {"two free points: the lower entry", 1, -1, {-50.0f, 132.0f}, 12, false},
        {"a covered point is never taken", 1, 12, {-50.0f, 132.0f}, 13, false},
        {"no point under the gem: it falls", 1, -1, {0.0f, -140.0f}, -1, false},
        {"the only point covered: it falls", 1, 10, {-2.0f, 85.0f}, -1, false},
        {"snapped to a neighbour, its target still inside: in place", 7, -1, {44.0f, 132.0f}, 14, true},
        {"on its own target", 1, -1, {57.0f, 128.0f}, 15, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The kinds must remain a permutation of 1 to 7. When gem 0 becomes kind 7, the last place
        // takes kind 1 in exchange.
        std::array<int, 7> kinds = {c.kind, 2, 3, 4, 5, 6, c.kind == 7 ? 1 : 7};
        MemoTestBoard& board = Arrive(&kinds);
        ASSERT_TRUE(DropTray());
        // Targets are set after the drop, when the stage is already set up. Gem 1 belongs in entry
        // 0 and is never placed there, so no case can win the stage and move the gems.
        Target(0, 15);
        Target(1, 0);
        // The blocker sits exactly on its hole, or is parked away from the holes the cases use. It
        // is stopped so that it does not fall away.
        board.mvGemBodies[1]->SetPosition(c.blocker >= 0 ? Hole(c.blocker) : LumeVector2(420.0f, 400.0f));
        board.mvGemBodies[1]->Stop();
        // Clears what the tray's landing and the bouncing gems recorded, so the lists checked
        // below come from this one drop.
        board.TakeParticles();
        board.TakeSounds();
        Carry(0, Plus(board.BoardCentre(), c.drop));
        EXPECT_FALSE(board.mDragged);
        if (c.snapped >= 0) {
            EXPECT_EQ(Gem(0), Hole(c.snapped));
            EXPECT_TRUE(board.mvGemBodies[0]->IsStopped());
            // The comparison is of the whole list, so a snap must play the pick-up and then the
            // insert sound and nothing else.
            EXPECT_EQ(board.TakeSounds(), (Strings{"SOUND_JEWEL_PICK_UP 0 1", "SOUND_JEWEL_INSERT 0 1"}));
        } else {
            EXPECT_FALSE(board.mvGemBodies[0]->IsStopped());
            // The last child of the gem tree is drawn last, so a falling gem passes in front of
            // the ones that rest.
            EXPECT_EQ(board.mGemsTree->GetChild(board.mGemsTree->GetChildCount() - 1), board.mvGemNodes[0])
                << "a falling gem is drawn on top";
        }
        EXPECT_EQ(board.IsGemInPlace(0), c.inPlace);
        EXPECT_EQ(board.Count(board.TakeParticles(), "PARTICLE_JEWEL_GOOD"), c.inPlace ? 1 : 0)
            << "only a gem in place sparkles; the stage is not won with gem 1 away";
        EXPECT_TRUE(board.mbBoardActive);
    }
}

TEST_F(MemoBoardTest, TheLastGemDroppedInPlaceWinsTheStageAndTheNextComesWithOneGemMore)
{
    const std::shared_ptr<PlayerProfile> profile = ActivateTestProfile();
    MemoTestBoard& board = Arrive();
    EXPECT_TRUE(profile->GetBool("NOTEBOOK_LOC_DISCOV_C", false)) << "the notebook knows location C";
    ASSERT_TRUE(DropTray());
    // Fixed targets on two separate holes let gem 0 be placed first without covering the hole of
    // gem 1.
    Target(0, 3);
    Target(1, 9);
    Carry(0, Hole(3));
    EXPECT_TRUE(board.mbBoardActive) << "one gem in place is not the stage";
    TakeStatsEvents();
    board.TakeParticles();
    // The drop is 4 pixels right and 3 above the hole, yet the particle below is expected at the
    // hole itself. This shows that the gem snaps before it is checked.
    Carry(1, Plus(Hole(9), LumeVector2(4.0f, -3.0f)));
    EXPECT_FALSE(board.mbBoardActive) << "won without accept";
    EXPECT_TRUE(board.mbSolved);
    EXPECT_EQ(board.miGemCount, 3);
    EXPECT_EQ(board.TakeParticles(),
              (Strings{FormatString("PARTICLE_JEWEL_GOOD %g %g", double(Hole(9).x), double(Hole(9).y)),
                       FormatString("PARTICLE_JEWEL_GOOD %g %g", double(Hole(3).x), double(Hole(3).y)),
                       FormatString("PARTICLE_JEWEL_GOOD %g %g", double(Hole(9).x), double(Hole(9).y))}))
        << "the drop's own, then the check's on every gem (the new one has none)";
    EXPECT_EQ(TakeStatsEvents(), (Strings{"MoveCorrect", "StageSolved", "StageStart"}));
    // The third gem exists as soon as the stage is solved, although it is shown later. It is moved
    // away together with the two solved ones.
    EXPECT_EQ(board.mGemsTree->GetChildCount(), 3);

    // Disappear at 2.0 s (the two solved gems), away at 2.5 s, the next stage at 5.0 s.
    Run(1.95f);
    EXPECT_EQ(board.Count(board.TakeParticles(), "PARTICLE_CRYSTALS_DISAPPEAR"), 0);
    Run(0.1f);
    EXPECT_EQ(board.Count(board.TakeParticles(), "PARTICLE_CRYSTALS_DISAPPEAR"), 2);
    EXPECT_EQ(board.Count(board.TakeSounds(), "SOUND_MEMO_JEWEL_DISAPPEAR"), 1);
    // This brings the time since the win to 2.45 s, just before the gems leave at 2.5 s. The next
    // run passes that moment at 2.55 s.
    Run(0.4f);
    EXPECT_NE(Gem(0).y, -100000.0f);
    Run(0.1f);
    // Put at (-100000, -100000): far above the screen, where they go on
    // moving (the exact placement is in the skip table).
    for (int i = 0; i < 3; ++i)
        EXPECT_LT(Gem(i).y, -90000.0f) << "gem " << i;
    // Now at 4.95 s, still before the set-up at 5.0 s, so even the new gem must be far off the
    // screen.
    Run(2.4f);
    EXPECT_LT(Gem(2).y, -50000.0f);
    Run(0.1f);
    EXPECT_EQ(board.BoardCentre(), LumeVector2(509.0f, 285.0f));
    // TargetPoint is asked after the set-up, because the stage shuffled its targets and brought
    // the tray back to the start centre.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Gem(i), board.TargetPoint(i)) << "gem " << i << " in its new target";
    EXPECT_TRUE(board.mvGemImages[2]->IsVisible()) << "the stars showed the gems";
}

TEST_F(MemoBoardTest, OnlyTheSecondFailedCheckOfTheBoardsLifeIsReported)
{
    ActivateTestProfile();
    MemoTestBoard& board = Arrive();
    ASSERT_TRUE(DropTray());
    Target(0, 0);
    Target(1, 1);
    // Both targets lie in the top row of the tray, while the gems are put near the floor at y 540,
    // so the check has to fail for both.
    board.mvGemBodies[0]->SetPosition(400.0f, 540.0f);
    board.mvGemBodies[1]->SetPosition(600.0f, 540.0f);
    TakeStatsEvents();
    board.TakeParticles();
    board.Verify();
    EXPECT_TRUE(TakeStatsEvents().empty()) << "the first failed check is free";
    EXPECT_EQ(board.Count(board.TakeParticles(), "PARTICLE_JEWEL_BAD"), 2);
    EXPECT_EQ(board.Count(board.TakeSounds(), "SOUND_MEMO_VERIFY"), 1);
    // The second failure is the first one to be reported. The particles and sounds of a failed
    // check do not wait for it: they came with the first.
    board.Verify();
    EXPECT_EQ(TakeStatsEvents(), Strings{"MoveIncorrect"});
    EXPECT_EQ(Gem(0), LumeVector2(400.0f, 540.0f)) << "the gems stay where they are";

    // Solved by accept; the counter is not reset by the next stage.
    board.mvGemBodies[0]->SetPosition(board.TargetPoint(0));
    board.mvGemBodies[1]->SetPosition(board.TargetPoint(1));
    board.Verify();
    EXPECT_EQ(board.miGemCount, 3);
    // Passes the next stage's set-up at 5.0 s. Dropping the tray earlier would start a stage whose
    // gems are still away.
    Run(5.1f);
    ASSERT_TRUE(DropTray());
    for (int i = 0; i < 3; ++i)
        board.mvGemBodies[std::size_t(i)]->SetPosition(380.0f + 100.0f * float(i), 540.0f);
    TakeStatsEvents();
    // This is the first failed check of the new stage, but it is reported at once, because the
    // count of failures runs on for the whole life of the board.
    board.Verify();
    EXPECT_EQ(TakeStatsEvents(), Strings{"MoveIncorrect"});
}

TEST_F(MemoBoardTest, ResetReplaysTheStageWithTheSameTargetsAndTheStars)
{
    ActivateTestProfile();
    MemoTestBoard& board = Arrive();
    ASSERT_TRUE(DropTray());
    // A copy, since the set-ups below may rewrite the board's own list.
    const std::vector<std::pair<int, int>> holes = board.mvHoles;
    TakeStatsEvents();
    // The reset is driven through the button handler with the button's id, the same way a click
    // arrives.
    board.ButtonDepress(TMemoBoard::kResetButtonId, 0);
    EXPECT_FALSE(board.mbBoardActive);
    // The cleared flag is what tells the coming set-up to keep the targets. That set-up raises it
    // again, so the replay applies to a single stage set-up.
    EXPECT_FALSE(board.mbShuffleHoles);
    EXPECT_EQ(TakeStatsEvents(), (Strings{"StageFailed", "StageStart"}));
    // Ends at 0.95 s, before the set-up due at 1.0 s, and the run after it ends at 1.05 s. The
    // flag going back to true is used as the sign that the set-up has happened.
    Run(0.95f);
    EXPECT_FALSE(board.mbShuffleHoles) << "not yet set up again";
    Run(0.1f);
    EXPECT_TRUE(board.mbShuffleHoles) << "set up again after 1.0 s";
    EXPECT_TRUE(board.mvGemImages[0]->IsVisible());
    EXPECT_EQ(board.mvHoles, holes) << "the same targets";
    EXPECT_EQ(board.BoardCentre(), LumeVector2(509.0f, 285.0f));
    EXPECT_EQ(Gem(0), board.TargetPoint(0));
    EXPECT_EQ(board.miGemCount, 2);
    // The gems of a replayed 2-gem stage come with the stars.
    board.mbShuffleHoles = false;
    board.SetUpStage();
    // On its very first showing a two-gem stage has its gems visible at once. In a replay they
    // start hidden and are uncovered by the stars, here within two steps.
    EXPECT_FALSE(board.mvGemImages[0]->IsVisible());
    EXPECT_FALSE(board.mvGemImages[1]->IsVisible());
    mApp.Step(2);
    EXPECT_TRUE(board.mvGemImages[0]->IsVisible());
    EXPECT_TRUE(board.mvGemImages[1]->IsVisible());
    // The next set-up shuffles again.
    board.SetUpStage();
    // The whole list of 17 holes is compared, not just the two targets in use, so a shuffle that
    // happens to give the same order is next to impossible.
    EXPECT_NE(board.mvHoles, holes);
}

// Every stage set-up rebuilds the reset button and, until the crystal is placed, the crystal's
// slot: the new ones take the clips the old ones gave up, so that they are drawn and placed with
// their clips, and nothing is logged.
TEST_F(MemoBoardTest, TheResetButtonAndCrystalSlotRebuiltForEachStageHoldTheirClips)
{
    ActivateTestProfile();
    MemoTestBoard& board = Arrive();
    // Round 0 looks at the set-up that came with the arrival, and rounds 1 and 2 at rebuilds. A
    // clip that was not given up by the old object would show from round 1 on.
    for (int stage = 0; stage < 3; ++stage) {
        if (stage > 0)
            board.SetUpStage();
        ASSERT_TRUE(board.mResetButton) << "stage set-up " << stage;
        for (const std::shared_ptr<ActiveObject>& object : {board.mResetButton, board.mCrystalSlot}) {
            ASSERT_TRUE(object) << "stage set-up " << stage;
            const std::shared_ptr<ClipBase> clip = object->GetClip();
            ASSERT_TRUE(clip) << object->GetName() << ", stage set-up " << stage;
            // Both sides are compared as the same base type. With several base classes the address
            // of the delegate and of its clip content part may differ, so the cast is needed for a
            // fair comparison.
            EXPECT_EQ(clip->GetContent().get(),
                      static_cast<Lume::TClipContent*>(object->GetRenderDelegate().get()))
                << object->GetName() << ", stage set-up " << stage;
        }
    }
    // Looks for the word used in the log about a render delegate; one such line in any of the
    // set-ups fails the test.
    EXPECT_EQ(std::count_if(mLog.begin(), mLog.end(),
                            [](const std::string& line) { return line.find("delegata") != std::string::npos; }),
              0)
        << ::testing::PrintToString(mLog);
}

TEST_F(MemoBoardTest, TheAcceptButtonReturnsOneSecondAfterATwoGemSetUpAndFiveAfterMore)
{
    for (const int count : {2, 3, 4}) {
        SCOPED_TRACE(count);
        // The last board leaves first: its removal writes the profile.
        if (mBoard)
            mApp.RemoveScreen(mBoard.get());
        // The fixture's pointer is dropped as well, so that Arrive does not try to remove the same
        // board a second time.
        mBoard.reset();
        SavedProfile(true, count, false, true);
        MemoTestBoard& board = Arrive();
        ASSERT_EQ(board.miGemCount, count);
        ASSERT_TRUE(board.mAcceptButton);
        // A two-gem stage shows its gems at once, while larger stages wait for the stars, so the
        // button comes back later.
        const float back = count == 2 ? 1.0f : 5.0f;
        // Together with the 0.03 s that Arrive already used, the clock stands at most at 0.98 s or
        // 4.98 s, still short of the moment tested.
        Run(back - 0.05f);
        EXPECT_FALSE(board.mAcceptButton->IsActive());
        Run(0.1f);
        EXPECT_TRUE(board.mAcceptButton->IsActive());
    }
}

// --- Motion --------------------------------------------------------------------------------

TEST_F(MemoBoardTest, TheTrayRisesBrakesFallsLandsAndBangsTheScene)
{
    ActivateTestProfile();
    // A fixed seed makes the random sideways kicks of the gems the same in every run.
    SeedRandom(3);
    MemoTestBoard& board = Arrive();
    const std::shared_ptr<ClipBase> shake = board.mScene->FindObject("_root.shake2");
    ASSERT_TRUE(shake);
    // Taken before the landing, since the shake moves this clip and has to bring it back to the
    // same place.
    const LumeVector2 shakeHome = shake->GetPosition();
    board.StartStage();
    // During the lift gravity is off and the tray and gems share one upward speed, so the gems
    // stay in their holes until the brake sets in.
    EXPECT_FLOAT_EQ(TSimplePhysic::GetGravity(), 0.0f);
    EXPECT_EQ(board.mBoardBody->GetVelocity(), LumeVector2(0.0f, -6.0f));
    EXPECT_EQ(board.mvGemBodies[1]->GetVelocity(), LumeVector2(0.0f, -6.0f));
    for (const std::shared_ptr<ActiveObject>& object : board.mvBoardObjects)
        EXPECT_FALSE(object->IsActive());
    // The four runs end at 0.38, 0.42, 1.13 and 1.17 s. They close in on the two changes of
    // gravity: from 0 to 8 at about 0.4 s, which slows the rise, and from 8 to 98 at about 1.15 s,
    // which throws the tray down.
    Run(0.38f);
    EXPECT_FLOAT_EQ(TSimplePhysic::GetGravity(), 0.0f);
    Run(0.04f);
    EXPECT_FLOAT_EQ(TSimplePhysic::GetGravity(), 8.0f);
    Run(0.71f);
    EXPECT_FLOAT_EQ(TSimplePhysic::GetGravity(), 8.0f);
    Run(0.04f);
    EXPECT_FLOAT_EQ(TSimplePhysic::GetGravity(), 98.0f);
    // Emptied just before the fall, so the collision and the bang counted below belong to the
    // landing.
    board.TakeSounds();
    board.TakeParticles();
    for (int step = 0; step < 300 && !board.mbBoardActive; ++step)
        mApp.Step(1);
    ASSERT_TRUE(board.mbBoardActive);
    // The landing has to restore normal gravity; the gems would otherwise go on falling at ten
    // times the strength.
    EXPECT_FLOAT_EQ(TSimplePhysic::GetGravity(), 9.8f);
    // The shake (seven legs of 0.05 s) walks and comes home.
    Run(0.06f);
    // 0.06 s is just past the first leg of the shake. After a further 0.4 s all seven legs, 0.35 s
    // in total, are over.
    EXPECT_GT(shake->GetPosition().y, shakeHome.y + 5.0f);
    Run(0.4f);
    EXPECT_NEAR(shake->GetPosition().y, shakeHome.y, 1e-3);
    // The tray is 300 pixels high, so its centre rests 150 above the floor line, at y 415.
    EXPECT_FLOAT_EQ(board.BoardCentre().y, 565.0f - 150.0f) << "resting on the floor line";
    EXPECT_TRUE(board.mAcceptButton->IsActive());
    EXPECT_TRUE(board.mResetButton->IsActive());
    EXPECT_TRUE(board.mvBoardObjects[17]->IsActive());
    const Strings sounds = board.TakeSounds();
    EXPECT_EQ(board.Count(sounds, "SOUND_BOARD_COLLISION"), 1);
    const Strings particles = board.TakeParticles();
    EXPECT_EQ(board.Count(particles, "PARTICLE_BOARD_BANG"), 1);
    // At the tray's bottom edge when it met the floor line.
    const auto bang = std::find_if(particles.begin(), particles.end(), [](const std::string& p) {
        return p.starts_with("PARTICLE_BOARD_BANG ");
    });
    ASSERT_NE(bang, particles.end());
    // The height is tested as a range. The tray moves in steps and may be somewhat below the floor
    // line when the contact is noticed, so the exact value depends on the speed and the step
    // length.
    float bangX = 0.0f, bangY = 0.0f;
    ASSERT_EQ(std::sscanf(bang->c_str(), "PARTICLE_BOARD_BANG %f %f", &bangX, &bangY), 2);
    EXPECT_FLOAT_EQ(bangX, 509.0f);
    EXPECT_GE(bangY, 565.0f);
    EXPECT_LT(bangY, 600.0f);
    // The accept button rides on the tray.
    const std::shared_ptr<ClipBase> accept = board.mScene->FindObject("_root.AcceptButton");
    // With the centre at (509, 415) the button is at (506, 368). Before the drop the same offset
    // gives (506, 238), the place the hint test expects.
    EXPECT_EQ(accept->GetPosition(), Plus(board.BoardCentre(), LumeVector2(-3.0f, -47.0f)));
}

TEST_F(MemoBoardTest, CollisionVolumesPansBangsAndOneKickPerGem)
{
    MemoTestBoard& board = Arrive();
    TSimplePhysic& tray = *board.mBoardBody;
    struct Landing {
        float vy;
        double volume;
    };
    // The expected volumes fit the squared speed divided by 25, held between 0.5 and 1. Speed 3
    // gives 0.36 and is raised to 0.5, speed 4 gives 0.64 and speed 6 gives 1.44, cut to 1.
    for (const Landing& c : {Landing{3.0f, 0.5}, Landing{4.0f, 0.64}, Landing{6.0f, 1.0}}) {
        tray.SetVelocity(0.0f, c.vy);
        board.TakeSounds();
        board.OnBoardLanded(&tray, eCollisionLeftWall);
        EXPECT_TRUE(board.TakeSounds().empty()) << "only the floor lands it";
        board.OnBoardLanded(&tray, eCollisionFloor);
        EXPECT_EQ(board.TakeSounds().front(), FormatString("SOUND_BOARD_COLLISION 0 %g", c.volume));
    }

    TSimplePhysic& gem = *board.mvGemBodies[0];
    // One row is a hit with position at, velocity v and collision type 0 for the floor, 1 for the
    // left wall or 2 for the right wall. The velocity after the call is listed because a wall may
    // change it.
    struct Hit {
        const char* name;
        LumeVector2 at, v;
        int type;
        const char* sound;
        bool bang;
        LumeVector2 after;
    };
    // The volume is the squared speed over 25, here with a lower limit of 0.05: (1, 1) gives 2 /
    // 25 = 0.08 and (3, 4) gives 1. A floor hit makes a bang when the squared speed is above 2, so
    // exactly 2 stays quiet and 2.0201 does not. A gem with no sideways speed is nudged by 0.1
    // away from the wall it touches. The pan grows with x, from 67 at the left wall to 116 at the
    // right.
    const std::vector<Hit> hits = {
        {"quiet floor hit",
         {500.0f, 545.0f},
         {0.0f, 0.2f},
         0,
         "SOUND_ITEM_COLLISION 89 0.05",
         false,
         {0.0f, 0.2f}},
        {"s2 exactly 2",
         {500.0f, 545.0f},
         {1.0f, 1.0f},
         0,
         "SOUND_ITEM_COLLISION 89 0.08",
         false,
         {1.0f, 1.0f}},
        {"s2 above 2",
         {500.0f, 545.0f},
         {1.0f, 1.01f},
         0,
         "SOUND_ITEM_COLLISION 89 0.080804",
         true,
         {1.0f, 1.01f}},
        {"hard hit", {500.0f, 545.0f}, {3.0f, 4.0f}, 0, "SOUND_ITEM_COLLISION 89 1", true, {3.0f, 4.0f}},
        {"right wall, still",
         {647.0f, 300.0f},
         {0.0f, 2.0f},
         2,
         "SOUND_ITEM_COLLISION 116 0.16",
         false,
         {-0.1f, 2.0f}},
        {"left wall, still",
         {377.0f, 300.0f},
         {0.0f, 2.0f},
         1,
         "SOUND_ITEM_COLLISION 67 0.16",
         false,
         {0.1f, 2.0f}},
    };
    for (const Hit& c : hits) {
        SCOPED_TRACE(c.name);
        gem.SetPosition(c.at);
        gem.SetVelocity(c.v);
        board.TakeSounds();
        board.TakeParticles();
        // The handler is called directly, with no physics step in between, so position and
        // velocity are exactly the ones in the table.
        board.OnGemCollision(&gem, c.type);
        EXPECT_EQ(board.TakeSounds(), Strings{c.sound});
        EXPECT_EQ(
            board.TakeParticles(),
            c.bang ? Strings{FormatString("PARTICLE_ITEM_BANG %g %g", double(c.at.x), double(c.at.y + 10.0f))}
                   : Strings{});
        EXPECT_EQ(gem.GetVelocity(), c.after);
    }

    // The kick: once per gem and drop, away from the tray's centre line.
    tray.SetPosition(509.0f, 415.0f);
    tray.Stop();
    board.DropBoard();
    for (const float x : {509.0f, 584.0f, 434.0f}) {
        SCOPED_TRACE(x);
        gem.SetPosition(x, 545.0f);
        gem.SetVelocity(2.0f, 6.0f);
        // The same seed is used twice: once to learn the number the kick will draw, and again so
        // that the kick really draws it. Any other use of the generator between the second seeding
        // and KickGem would make the expected value wrong.
        SeedRandom(11);
        const float r = RandomFloat(30.0f);
        SeedRandom(11);
        // The earlier connections are removed before DropBoard makes new ones. A gem would
        // otherwise be connected more than once and could be kicked again.
        board.DisconnectGemCallbacks();
        board.DropBoard();
        board.KickGem(&gem, eCollisionFloor);
        // The random part is shifted by 15, so it can point either way, and the last term drives
        // the gem outwards: 75 pixels right of the centre adds 15, 75 pixels left takes away 15,
        // and on the centre line it is 0.
        const float expected = 2.0f + (r - 15.0f) + (x - 509.0f) / 150.0f * 30.0f;
        EXPECT_NEAR(gem.GetVelocity().x, expected, 1e-4);
        EXPECT_FLOAT_EQ(gem.GetVelocity().y, 4.0f);
        // The kick left the signal: further floor hits through the body's own update do not kick.
        gem.SetVelocity(0.0f, 0.0f);
        // The gem's lower edge is at 564.9, just above the floor at 565, so the update with a
        // downward speed of 3 brings a floor contact. A kick still connected would show as
        // sideways speed.
        gem.SetPosition(x, 544.9f);
        gem.SetVelocity(0.0f, 3.0f);
        gem.Update(0.01f);
        EXPECT_FLOAT_EQ(gem.GetVelocity().x, 0.0f);
    }
}

// --- Drawing -------------------------------------------------------------------------------

TEST_F(MemoBoardTest, TheSceneDrawsTheTrayAndTheGemsWhereTheirBodiesAre)
{
    // The tray is brown, the gems blue; the screen may be dimmed by its hint
    // overlay, so the colours are told apart by their strongest channel.
    const auto isTray = [](uint32_t c) { return ((c >> 16) & 0xff) > (c & 0xff) + 0x10; };
    const auto isGem = [](uint32_t c) { return (c & 0xff) > ((c >> 16) & 0xff) + 0x40; };
    MemoTestBoard& board = Arrive();
    Run(1.0f);
    EXPECT_TRUE(isTray(PixelAfterDraw("memo-shown.png", LumeVector2(509.0f, 300.0f))))
        << "between holes 7 and 8";
    EXPECT_TRUE(isGem(PixelAfterDraw("memo-shown.png", Gem(0))));
    // This spot is checked while it is empty, since gem 0 is moved there later. Without this check
    // a blue pixel there would prove nothing.
    EXPECT_FALSE(isGem(PixelAfterDraw("memo-shown.png", LumeVector2(600.0f, 150.0f))));
    ASSERT_TRUE(DropTray());
    EXPECT_TRUE(isGem(PixelAfterDraw("memo-fallen.png", Gem(0)))) << "drawn where it fell";
    // The body alone is moved, and the picture has to follow. Stopping it keeps gravity from
    // pulling it away before the drawing.
    board.mvGemBodies[0]->SetPosition(600.0f, 150.0f);
    board.mvGemBodies[0]->Stop();
    EXPECT_TRUE(isGem(PixelAfterDraw("memo-fallen.png", LumeVector2(600.0f, 150.0f))));
    // An ended board: the tray lifted out of view, no gems.
    board.mbEnded = true;
    board.SetUpStage();
    // Waits until the lift and the end that follows it are over; they are done 3.0 s after the
    // set-up.
    Run(3.1f);
    EXPECT_FALSE(isTray(PixelAfterDraw("memo-ended.png", LumeVector2(509.0f, 300.0f))));
    EXPECT_FALSE(isGem(PixelAfterDraw("memo-ended.png", LumeVector2(600.0f, 150.0f))));
}

// --- Dragging ------------------------------------------------------------------------------

TEST_F(MemoBoardTest, AGemDraggedThroughTheWindowFollowsTheCursorInsideTheBoardsRectangle)
{
    MemoTestBoard& board = Arrive();
    // Without the tutorial's boxes, which take the window's clicks.
    board.mbPickupTutorialShown = board.mbVerifyTutorialShown = true;
    ASSERT_TRUE(DropTray());
    // A hole in the middle of the tray is chosen, so the way from the last edge case to the target
    // stays inside the cursor's limits.
    Target(0, 7);
    mApp.Step(2);
    const LumeVector2 from = Gem(0);
    auto& window = mApp.Window();
    // The move comes before the press, so that the button under the cursor is the one that
    // receives it. The steps let the window's events reach the board.
    window.InjectMouseMove(int(from.x), int(from.y));
    window.InjectMouseButton(Platform::MouseButton::Left, true, int(from.x), int(from.y));
    mApp.Step(2);
    ASSERT_EQ(board.mDragged, board.mvGemBodies[0]) << "picked up by the press on its button";
    EXPECT_EQ(board.Count(board.TakeSounds(), "SOUND_JEWEL_PICK_UP"), 1);
    // The cursor is kept in x 357..667, y 95..565: each edge tested in turn
    // with the values the earlier tests left, each crossing warps the cursor.
    struct Case {
        // Cursor position sent, the warps expected in order, and where the held gem must end up. A
        // list of two warps shows that x and y are corrected one after the other.
        int x, y;
        std::vector<std::pair<int, int>> warps;
        float gemX, gemY;
    };
    // For (340, 620) x is corrected first, giving a warp to (357, 620), and y next, giving (357,
    // 565). The gem follows the corrected point. The last row lies inside and must not warp at
    // all.
    const std::vector<Case> cases = {
        {300, 300, {{357, 300}}, 357, 300}, {700, 80, {{667, 80}, {667, 95}}, 667, 95},
        {500, 600, {{500, 565}}, 500, 565}, {340, 620, {{357, 620}, {357, 565}}, 357, 565},
        {450, 200, {}, 450, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        window.InjectMouseMove(c.x, c.y);
        // The count is taken after the move is injected and before the step, so the warps
        // collected belong to the board's reaction to this move.
        const std::size_t before = window.Warps().size();
        mApp.Step(1);
        std::vector<std::pair<int, int>> warps;
        for (std::size_t w = before; w < window.Warps().size(); ++w)
            warps.emplace_back(window.Warps()[w].x, window.Warps()[w].y);
        EXPECT_EQ(warps, c.warps);
        EXPECT_EQ(Gem(0), LumeVector2(c.gemX, c.gemY));
        EXPECT_TRUE(board.mvGemBodies[0]->IsStopped()) << "a held gem does not fall";
    }
    // A hand's move to the target, a few pixels a step: the release still
    // reaches the gem's button, wherever it has been carried.
    const LumeVector2 target = board.TargetPoint(0);
    // Goes from (450, 200) to a point 3 right of and 2 above the target in 40 equal parts.
    // Multiplying before dividing makes step 40 land exactly on that point despite integer
    // division. The small miss is deliberate: the gem must still snap onto the target.
    for (int step = 1; step <= 40; ++step)
        window.InjectMouseMove(450 + (int(target.x) + 3 - 450) * step / 40,
                               200 + (int(target.y) - 2 - 200) * step / 40),
            mApp.Step(1);
    window.InjectMouseButton(Platform::MouseButton::Left, false, int(target.x) + 3, int(target.y) - 2);
    mApp.Step(2);
    EXPECT_FALSE(board.mDragged) << "let go by the release";
    EXPECT_EQ(Gem(0), target);
    EXPECT_TRUE(board.IsGemInPlace(0));

    // A release beyond the board's rectangle (where the cursor was warped
    // back from) still lets the gem go.
    window.InjectMouseMove(int(target.x), int(target.y));
    window.InjectMouseButton(Platform::MouseButton::Left, true, int(target.x), int(target.y));
    mApp.Step(2);
    ASSERT_EQ(board.mDragged, board.mvGemBodies[0]);
    // x 250 is left of the limit 357, so the held gem stays at the edge while the release is sent
    // from outside.
    window.InjectMouseMove(250, 300);
    mApp.Step(2);
    window.InjectMouseButton(Platform::MouseButton::Left, false, 250, 300);
    mApp.Step(1);
    EXPECT_FALSE(board.mDragged);
    // At (357, 300) the gem is 152 left of and 115 above the tray's centre, far from every hole.
    EXPECT_FALSE(board.mvGemBodies[0]->IsStopped()) << "no hole under it: it falls";
    // Waits, for at most 10 s, until the gem lies still, because the next press has to hit its
    // button at a known place.
    for (int step = 0; step < 1000 && !board.mvGemBodies[0]->IsStopped(); ++step)
        mApp.Step(1);

    // Closing the window while a gem is held lets it fall.
    const LumeVector2 lying = Gem(0);
    window.InjectMouseMove(int(lying.x), int(lying.y));
    mApp.Step(1);
    window.InjectMouseButton(Platform::MouseButton::Left, true, int(lying.x), int(lying.y));
    mApp.Step(2);
    ASSERT_EQ(board.mDragged, board.mvGemBodies[0]);
    // Lets go without any mouse event, as happens when the window is closed.
    board.DropDragged();
    EXPECT_FALSE(board.mDragged);
    EXPECT_FALSE(board.mvGemBodies[0]->IsStopped());
    // The button is still down for the window, so it is released here to leave no half-finished
    // click.
    window.InjectMouseButton(Platform::MouseButton::Left, false, int(lying.x), int(lying.y));
    mApp.Step(1);
}

// --- Skip ----------------------------------------------------------------------------------

TEST_F(MemoBoardTest, SkipFliesMisplacedGemsHomeOrMovesThemAwayThenEndsWithoutReports)
{
    struct Case {
        const char* name;
        bool active;
        bool allInPlace;
    };
    // The three rows cover gems that fly home, gems that are moved away because the board is not
    // in play, and gems that need no flight.
    for (const Case& c : {Case{"board active", true, false}, Case{"board shown, not active", false, false},
                          Case{"every gem in place", true, true}}) {
        SCOPED_TRACE(c.name);
        if (mBoard)
            mApp.RemoveScreen(mBoard.get());
        mBoard.reset();
        SavedProfile(true, 3, false, true);
        MemoTestBoard& board = Arrive();
        ASSERT_TRUE(board.mbInMemoGame);
        if (c.active) {
            ASSERT_TRUE(DropTray());
            if (c.allInPlace)
                for (int i = 0; i < 3; ++i) {
                    board.mvGemBodies[std::size_t(i)]->SetPosition(board.TargetPoint(i));
                    // Stopped, because a gem set onto its target would otherwise fall out of it
                    // before the skip looks at it.
                    board.mvGemBodies[std::size_t(i)]->Stop();
                }
        }
        // A stage restart queued before the skip is called off.
        board.mNextStageCommand = board.AddCommand([&board] { board.mvHoles.clear(); }, 0.0f, 0.3f);
        const std::vector<LumeVector2> from = {Gem(0), Gem(1), Gem(2)};
        TakeStatsEvents();
        board.SkipGame();
        EXPECT_FALSE(board.mbInMemoGame);
        EXPECT_FALSE(board.mbBoardActive);
        // A skip counts as a failed stage even when every gem already lies in its place.
        EXPECT_EQ(TakeStatsEvents(), (Strings{"StageFailed", "MinigameLeft"}));
        if (!c.active) {
            for (int i = 0; i < 3; ++i)
                EXPECT_LT(Gem(i).y, -90000.0f) << "moved away at once";
        }
        // The flight takes 0.5 s, so this is its middle.
        Run(0.25f);
        if (c.active && !c.allInPlace) {
            // Half way along an arc of radius 0.66 |d|: off the straight line.
            const auto node = board.mvGemNodes[0]->GetWorldPosition();
            const LumeVector2 target = board.TargetPoint(0);
            const LumeVector2 mid((from[0].x + target.x) / 2.0f, (from[0].y + target.y) / 2.0f);
            // With a radius of 0.66 times the distance, the middle of the arc lies about 0.23
            // times the distance off the straight line: some 23 pixels for a flight of 100. One
            // pixel is enough to rule out a straight path.
            EXPECT_GT(std::hypot(node.x - mid.x, node.y - mid.y), 1.0f);
        }
        Run(0.3f);
        EXPECT_EQ(board.mvHoles.size(), 17u) << "the queued restart did not run";
        if (c.active)
            for (int i = 0; i < 3; ++i)
                EXPECT_TRUE(board.IsGemInPlace(i)) << "gem " << i;
        // The end: lift after 0.5 + 1.0 s, the end 3.0 s after the flight.
        Run(3.0f);
        EXPECT_TRUE(board.mbEnded);
        EXPECT_TRUE(board.mExit->IsActive());
        EXPECT_TRUE(TakeStatsEvents().empty()) << "the end reports nothing after a skip";
        EXPECT_EQ(board.Count(board.TakeSounds(), "SND_COMMON_MG_FINISH"), 1);
    }
}

TEST_F(MemoBoardTest, TheLastStageWonLiftsTheTrayEndsTheGameAndOpensTheExit)
{
    // Four gems are the last stage, so its win leads to the end of the game and not to another
    // set-up.
    SavedProfile(true, 4, false, true);
    MemoTestBoard& board = Arrive();
    ASSERT_EQ(board.miGemCount, 4);
    ASSERT_TRUE(DropTray());
    TakeStatsEvents();
    board.TakeSounds();
    for (int i = 0; i < 4; ++i)
        board.mvGemBodies[std::size_t(i)]->SetPosition(board.TargetPoint(i));
    // The gems were set onto their targets without being stopped, so the check has to follow
    // before any step moves them.
    board.Verify();
    EXPECT_EQ(board.miGemCount, 4) << "no fifth gem";
    const float trayY = board.BoardCentre().y;
    // The runs end at 0.95, 1.05, 1.95, 2.05 and 3.05 s after the win, one pair around the lift
    // and one around the final sound, with the last past the end.
    Run(0.95f);
    EXPECT_FLOAT_EQ(board.BoardCentre().y, trayY);
    Run(0.1f);
    EXPECT_LT(board.BoardCentre().y, trayY) << "lifted after 1.0 s";
    Run(0.9f);
    EXPECT_EQ(board.Count(board.TakeSounds(), "SND_COMMON_MG_FINISH"), 0);
    Run(0.1f);
    EXPECT_EQ(board.Count(board.TakeSounds(), "SND_COMMON_MG_FINISH"), 1) << "at 2.0 s";
    EXPECT_FALSE(board.mbEnded);
    EXPECT_FALSE(board.mExit->IsActive());
    Run(1.0f);
    EXPECT_TRUE(board.mbEnded) << "at 3.0 s";
    EXPECT_TRUE(board.mExit->IsActive());
    EXPECT_FALSE(board.mbInMemoGame);
    // The tray was moving upwards since the lift; the end has to stop it or it would travel on
    // without limit.
    EXPECT_EQ(board.mBoardBody->GetVelocity(), LumeVector2(0.0f, 0.0f)) << "stopped";
    // The whole game's reports are compared at once, so a second win or a new stage start would
    // show here. Compare the skip, where the end adds nothing.
    EXPECT_EQ(TakeStatsEvents(), (Strings{"MoveCorrect", "StageSolved", "MinigameWon"}));
}

// --- Saved state ---------------------------------------------------------------------------

TEST_F(MemoBoardTest, TheSevenKeysAreWrittenOnRemovalAndReadOnArrival)
{
    struct Case {
        const char* name;
        bool inGame;
        int count;
        bool ended;
        bool expectInGame;
        int expectCount;
        const char* logged;
    };
    // The count is held between 2 and 4, and a corrected value is logged. More than two gems means
    // that a stage was already won, so the board resumes in the game even if the flag says
    // otherwise; an ended board never does.
    const std::vector<Case> cases = {
        {"3 gems, not in game: resumes in game", false, 3, false, true, 3, nullptr},
        {"2 gems, not in game: does not", false, 2, false, false, 2, nullptr},
        {"ended", false, 4, true, false, 4, nullptr},
        {"count 9 clamped", true, 9, false, true, 4, "TMemoBoard: stored MEMO_ITEMS_COUNT 9 taken as 4"},
        {"count 0 clamped", true, 0, false, true, 2, "TMemoBoard: stored MEMO_ITEMS_COUNT 0 taken as 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (mBoard)
            mApp.RemoveScreen(mBoard.get());
        mBoard.reset();
        const std::shared_ptr<PlayerProfile> profile = SavedProfile(c.inGame, c.count, c.ended, true);
        // Cleared after the old board has gone, so a logged correction must come from the arrival
        // below.
        mLog.clear();
        MemoTestBoard& board = Arrive();
        EXPECT_EQ(board.miGemCount, c.expectCount);
        EXPECT_EQ(int(board.mvGemBodies.size()), c.expectCount);
        EXPECT_EQ(board.mbInMemoGame, c.expectInGame);
        EXPECT_TRUE(board.mbCrystalPlaced);
        EXPECT_TRUE(board.mbVerifyTutorialShown);
        if (c.logged != nullptr)
            EXPECT_NE(std::find(mLog.begin(), mLog.end(), c.logged), mLog.end());
        if (c.ended) {
            // An ended board lifts its tray away again and shows the exit.
            for (int i = 0; i < c.expectCount; ++i)
                EXPECT_FALSE(board.mvGemImages[std::size_t(i)]->IsVisible());
            // The tray is lifted after 1.0 s here too, so its centre must be above the start
            // height of 285 by now.
            Run(1.1f);
            EXPECT_LT(board.BoardCentre().y, 285.0f);
            Run(2.0f);
            EXPECT_TRUE(board.mExit->IsActive());
            EXPECT_TRUE(board.mbEnded);
        }
        // Removal writes the seven keys.
        profile->SetBool(TMemoBoard::kKeySaved, false);
        board.mbInMemoGame = true;
        board.mbPickupTutorialShown = false;
        mApp.RemoveScreen(mBoard.get());
        mBoard.reset();
        EXPECT_TRUE(profile->GetBool(TMemoBoard::kKeySaved, false));
        EXPECT_TRUE(profile->GetBool(TMemoBoard::kKeyInGame, false));
        EXPECT_EQ(profile->GetInt(TMemoBoard::kKeyCount, -1), c.expectCount);
        // The default passed is the opposite of the expected value, as in the other reads here, so
        // a key that was never written fails the check.
        EXPECT_EQ(profile->GetBool(TMemoBoard::kKeyEnded, !c.ended), c.ended);
        EXPECT_TRUE(profile->GetBool(TMemoBoard::kKeyCrystal, false));
        EXPECT_TRUE(profile->GetBool(TMemoBoard::kKeyVerifyTutorial, false));
        EXPECT_FALSE(profile->GetBool(TMemoBoard::kKeyPickupTutorial, true));
    }
}

// --- Ways out ------------------------------------------------------------------------------

TEST_F(MemoBoardTest, TheExitBuildsOneLocationDAfterTheFadeAndLeavingReportsTheStage)
{
    SavedProfile(false, 4, true, true);
    MemoTestBoard& board = Arrive();
    // An ended board opens its exit after 3.0 s; before that a click would not count.
    Run(3.1f);
    ASSERT_TRUE(board.mExit->IsActive());
    mGameHost.mCalls.clear();
    mApp.mScreenLog.clear();
    TakeStatsEvents();
    board.TakeSounds();
    // The click handler is called directly, twice in a row with no step between, which is the
    // quickest double click possible.
    board.mExit->mOnClick(*board.mExit);
    board.mExit->mOnClick(*board.mExit);
    EXPECT_EQ(mLocationsD, 1) << "a second click in the fade builds no second D";
    EXPECT_EQ(board.TakeSounds(), Strings{}) << "the looping sounds are stopped, none played";
    // The location is already built, but the change of screen has to wait for the fade.
    EXPECT_TRUE(std::find(mGameHost.mCalls.begin(), mGameHost.mCalls.end(), "ChangeScreen") ==
                mGameHost.mCalls.end());
    Run(1.0f);
    EXPECT_EQ(std::count(mGameHost.mCalls.begin(), mGameHost.mCalls.end(), "ChangeScreen"), 1);
    EXPECT_EQ(std::count(mApp.mScreenLog.begin(), mApp.mScreenLog.end(), "remove later"), 1);
    EXPECT_EQ(mLocationsD, 1);

    // Without a maker for D nothing happens and the player may try again.
    SetLocationMakers(mMakers);
    RegisterLocationClass("TLocationD", nullptr);
    MemoTestBoard& second = Arrive();
    Run(3.1f);
    second.GoToLocationD();
    // The flag must not stay set after a failed departure, because it is what would turn a later
    // click away.
    EXPECT_FALSE(second.mbDeparting);

    // Leaving while the game runs reports the stage and the flag, false.
    mApp.RemoveScreen(mBoard.get());
    mBoard.reset();
    SavedProfile(true, 3, false, true);
    MemoTestBoard& third = Arrive();
    TakeStatsEvents();
    third.Leave();
    EXPECT_EQ(TakeStatsEvents(), (Strings{"StageFailed", "MinigameLeft"}));
    // Leave can be called again when the screen is removed afterwards, so the second call has to
    // stay silent.
    third.Leave();
    EXPECT_TRUE(TakeStatsEvents().empty()) << "one leave";
}

// --- The crystal quest, the launch and the tutorial ------------------------------------------

TEST_F(MemoBoardTest, TheCrystalFromTheChinkGoesOnlyIntoItsSlotWhichOpensTheLaunchSpot)
{
    // A fresh profile has no crystal placed, so the board begins with the quest and builds the
    // chink and the slot.
    ActivateTestProfile();
    MemoTestBoard& board = Arrive();
    ASSERT_TRUE(board.mChink);
    ASSERT_TRUE(board.mCrystalSlot);
    EXPECT_TRUE(Shown("_root.Chink.hiddenCrystal"));
    EXPECT_FALSE(board.mAcceptButton->IsActive()) << "no game before the launch";

    board.TakeSounds();
    board.TakeCrystal(*board.mChink);
    EXPECT_FALSE(board.mChink->IsActive());
    EXPECT_FALSE(board.mChink->IsVisible());
    EXPECT_FALSE(Shown("_root.Chink.hiddenCrystal"));
    // Looks the item up by name among the existing objects, which shows that it was really made
    // and not merely recorded.
    BaseObjectRef ref;
    auto* taken = dynamic_cast<Item*>(ref.FindByName(TMemoBoard::kCrystalItem).Get());
    ASSERT_NE(taken, nullptr) << "the crystal is made on the screen";
    EXPECT_EQ(board.Count(board.TakeSounds(), "SOUND_MEMO_WATER"), 1);
    ASSERT_TRUE(board.mCrystalSlot->IsActive());

    // Another item is not taken and changes nothing; the crystal opens the launch spot.
    struct Case {
        const char* item;
        const char* definition;
        eUseResult result;
    };
    // The wrong item is tried first, because the right one uses up the slot.
    for (const Case& c : {Case{"Machete", "MacheteDef", eUseNotTaken},
                          Case{TMemoBoard::kCrystalItem, "HiddenCrystalDef", eUseUsed}}) {
        SCOPED_TRACE(c.item);
        std::shared_ptr<Item> item = MakeItem(c.item, c.definition);
        ASSERT_TRUE(item);
        // The item is handed over by reference: the slot clears the caller's pointer when it
        // consumes the item and leaves it alone otherwise.
        EXPECT_EQ(board.UseOnCrystalSlot(*board.mCrystalSlot, item), c.result);
        const bool used = c.result == eUseUsed;
        EXPECT_EQ(item == nullptr, used) << "the crystal is used up";
        EXPECT_EQ(board.mCrystalSlot->IsActive(), !used);
        EXPECT_EQ(board.mCrystalSlot->IsVisible(), !used);
        EXPECT_EQ(Shown("_root.AcceptButton.buttonImage"), used);
        EXPECT_EQ(board.mLaunchSpot != nullptr, used);
        ASSERT_EQ(board.mLaunchPointer != nullptr, used);
        EXPECT_EQ(board.Count(board.TakeSounds(), "SOUND_MEMO_BIG_JEWEL_INSERT"), used ? 1 : 0);
    }
    EXPECT_EQ(board.mLaunchSpot->GetName(), "M2");
    EXPECT_TRUE(board.mLaunchSpot->IsActive());
    EXPECT_TRUE(board.mLaunchPointer->IsEnabled());
    // This object carries the message shown before the game can start, so its text has to go once
    // the launch spot exists.
    EXPECT_TRUE(board.mvBoardObjects[0]->GetMessageText().empty()) << "the gate's text is gone";
    EXPECT_FALSE(board.mbCrystalPlaced) << "placed only by the launch";
}

TEST_F(MemoBoardTest, TheLaunchStartsTheGameWithTheTutorialTextOrWithTheCountDown)
{
    for (const bool completed : {false, true}) {
        SCOPED_TRACE(completed ? "the tutorial was completed" : "a new player");
        const std::shared_ptr<PlayerProfile> profile = ActivateTestProfile();
        // Entered before the arrival, since the board takes over the completed tutorial into its
        // two flags when it is set up.
        if (completed)
            profile->AddCompleted(TMemoBoard::kTutorialName);
        MemoTestBoard& board = Arrive();
        EXPECT_EQ(board.mbPickupTutorialShown, completed);
        EXPECT_EQ(board.mbVerifyTutorialShown, completed);
        // Creates the spot directly, which passes over the crystal quest tested above.
        board.CreateLaunchSpot();
        ASSERT_TRUE(board.mLaunchSpot);
        board.TakeSounds();
        TakeStatsEvents();
        Bar().mModeCalls.clear();
        board.LaunchMemoGame(*board.mLaunchSpot);

        EXPECT_TRUE(board.mbCrystalPlaced);
        EXPECT_TRUE(board.mbInMemoGame);
        EXPECT_FALSE(board.mLaunchSpot->IsActive());
        EXPECT_FALSE(board.mLaunchPointer->IsEnabled());
        EXPECT_TRUE(board.mAcceptButton->IsActive());
        EXPECT_FALSE(board.GetInventory()->IsActive());
        EXPECT_EQ(board.TakeSounds(), Strings{"SND_COMMON_MG_START 0 1"});
        EXPECT_EQ(TakeStatsEvents(), Strings{"StageStart"});
        for (int i = 0; i < board.miGemCount; ++i)
            EXPECT_TRUE(Shown("_root.Glow" + std::to_string(board.miKinds[std::size_t(i)]))) << i;
        EXPECT_EQ(Bar().mModeCalls, Strings{"ChangeMode 2"});
        // The bar does not finish its change of mode by itself here. The tutorial text or the
        // count-down comes after this call, so the checks below depend on it.
        Bar().EndModeChange();
        if (completed) {
            EXPECT_EQ(MessageText(), L"");
            EXPECT_EQ(Bar().mTimerLimits, std::vector<float>{60.0f}) << "the end button's count-down";
        } else {
            EXPECT_EQ(MessageText(), L"Remember where the gems lie, then click the button when you are ready.");
            EXPECT_TRUE(Bar().mTimerLimits.empty());
        }
        // The launch is saved; a board rebuilt after it skips the quest.
        board.WriteProfile();
        EXPECT_TRUE(profile->GetBool(TMemoBoard::kKeyCrystal, false));
        MemoTestBoard& again = Arrive();
        EXPECT_TRUE(again.mbCrystalPlaced);
        EXPECT_FALSE(again.mChink);
        EXPECT_FALSE(again.mCrystalSlot);
        // Removes the board while its own profile is still active, so the next round's profile
        // starts without its keys.
        LeaveBoard();
    }
}

TEST_F(MemoBoardTest, TheTutorialLeadsFromTheLaunchThroughPickUpVerifyAndResetToTheCountDown)
{
    const std::shared_ptr<PlayerProfile> profile = ActivateTestProfile();
    MemoTestBoard& board = Arrive();
    board.CreateLaunchSpot();
    board.LaunchMemoGame(*board.mLaunchSpot);
    Bar().EndModeChange();
    ASSERT_EQ(MessageText(), L"Remember where the gems lie, then click the button when you are ready.");
    // Accept (where the arrow points) closes the text and starts the stage.
    board.HideTutorial();
    board.PressAccept();
    EXPECT_TRUE(board.mbPickupTutorialShown);
    EXPECT_FALSE(board.mAcceptButton->IsActive()) << "the stage started";
    // MessageText adds a step of its own, so the first look is at about 1.31 s and the second at
    // about 1.42 s, on either side of 1.4 s.
    Run(1.3f);
    EXPECT_NE(MessageText(), L"Pick up the gems and put each one back where it lay.");
    Run(0.1f);
    EXPECT_EQ(MessageText(), L"Pick up the gems and put each one back where it lay.") << "1.4 s after the stage start";
    board.HideTutorial();
    // Waits for the landing alone and not for the gems to rest, because Carry places them
    // directly.
    for (int step = 0; step < 2000 && !board.mbBoardActive; ++step)
        mApp.Step(1);
    ASSERT_TRUE(board.mbBoardActive);

    // The first snap: the verify text with the arrow at accept; the hint marks accept.
    Target(0, 7);
    Target(1, 9);
    Carry(0, Hole(7));
    EXPECT_TRUE(board.mbVerifyTutorialOpen);
    EXPECT_TRUE(board.mbVerifyTutorialShown);
    EXPECT_EQ(MessageText(), L"When every gem is back in place, click the button to check the board.");
    EXPECT_TRUE(board.ChooseHint());
    // Accept, where the arrow points, runs the reset text.
    board.ShowResetTutorial();
    EXPECT_FALSE(board.mbVerifyTutorialOpen);
    EXPECT_EQ(MessageText(), L"Made a mistake? This button clears the board so you can start again.");
    EXPECT_FALSE(board.mAcceptButton->IsActive());
    EXPECT_TRUE(Bar().mTimerLimits.empty());
    EXPECT_FALSE(profile->HasCompleted(TMemoBoard::kTutorialName));
    // A later snap shows no text.
    Carry(1, Hole(3));
    EXPECT_EQ(MessageText(), L"Made a mistake? This button clears the board so you can start again.");

    // Its close ends the tutorial: completed, the count-down, accept back.
    board.HideTutorial();
    Run(0.5f);
    EXPECT_EQ(MessageText(), L"");
    EXPECT_TRUE(profile->HasCompleted(TMemoBoard::kTutorialName));
    EXPECT_EQ(Bar().mTimerLimits, std::vector<float>{60.0f});
    EXPECT_TRUE(board.mAcceptButton->IsActive());
}

TEST_F(MemoBoardTest, TheHintListComesBeforeTheLaunchAndTheBoardPointsAtAcceptOrTheFirstMisplacedGem)
{
    ActivateTestProfile();
    LoadMemoParticles();
    MemoTestBoard& board = Arrive();
    struct Listed {
        int id, count;
    };
    std::vector<std::pair<int, int>> hints;
    // Id and count are compared as pairs, so the order of the list is tested as well.
    for (const auto& hint : board.GetHints())
        hints.emplace_back(hint->GetId(), hint->GetCount());
    EXPECT_EQ(hints, (std::vector<std::pair<int, int>>{{10, 1}, {20, 1}, {30, 1}, {40, 99}}));
    // A second stage set-up adds nothing.
    board.SetUpStage();
    EXPECT_EQ(board.GetHints().size(), 4u);
    // A board arriving in its game lists only the exit.
    {
        // The board is removed before the saved profile is made, otherwise its quest state would
        // overwrite the keys.
        LeaveBoard();
        const std::shared_ptr<PlayerProfile> saved = SavedProfile(true, 3, false, true);
        MemoTestBoard& running = Arrive();
        ASSERT_EQ(running.GetHints().size(), 1u);
        EXPECT_EQ(running.GetHints()[0]->GetId(), 40);
        EXPECT_EQ(running.GetHints()[0]->GetCount(), 99);
    }
    MemoTestBoard& game = Arrive();
    game.mbPickupTutorialShown = game.mbVerifyTutorialShown = true;
    // Markers are found by what is new at the end of the root's children. The positions are read
    // before any step, so they are the starting points of the marker's movement.
    const auto markersAfter = [this](const std::function<bool()>& choose, bool& result) {
        const std::size_t before = RootChildren().size();
        result = choose();
        std::vector<LumeVector2> made;
        const auto children = RootChildren();
        for (std::size_t i = before; i < children.size(); ++i)
            made.push_back(children[i]->GetPosition());
        return made;
    };
    bool result = false;
    // Shown gems, board not active: the accept button's place (the circle starts a radius left).
    std::vector<LumeVector2> made = markersAfter([&game] { return game.ChooseHint(); }, result);
    EXPECT_TRUE(result);
    ASSERT_EQ(made.size(), 1u);
    // The button is at 509 - 3 = 506 and 285 - 47 = 238, and a circle of radius 35 starts at its
    // left edge.
    EXPECT_NEAR(made[0].x, 506.0f - 35.0f, 1e-3);
    EXPECT_NEAR(made[0].y, 238.0f, 1e-3);

    ASSERT_TRUE(DropTray());
    struct Case {
        const char* name;
        LumeVector2 offset0, offset1;
        bool hinted;
        int gem;
    };
    // A gem counts as placed within 10 pixels of its target. (7, 7) is about 9.9 away and passes,
    // 11 straight down does not, and the first gem that fails is the one hinted.
    const std::vector<Case> cases = {
        {"gem 0 away", {40.0f, 0.0f}, {0.0f, 0.0f}, true, 0},
        {"gem 0 just within, gem 1 away", {7.0f, 7.0f}, {0.0f, 11.0f}, true, 1},
        {"both within 10 px", {7.0f, 7.0f}, {-9.9f, 0.0f}, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The remaining gems are put on their targets, so gem 0 or 1 alone can be the one chosen.
        for (int i = 2; i < game.miGemCount; ++i)
            game.mvGemBodies[std::size_t(i)]->SetPosition(game.TargetPoint(i));
        // No step is run between these placements and ChooseHint, so the gems cannot fall out of
        // the tested distance.
        game.mvGemBodies[0]->SetPosition(Plus(game.TargetPoint(0), c.offset0));
        game.mvGemBodies[1]->SetPosition(Plus(game.TargetPoint(1), c.offset1));
        made = markersAfter([&game] { return game.ChooseHint(); }, result);
        EXPECT_EQ(result, c.hinted);
        if (!c.hinted) {
            EXPECT_TRUE(made.empty()) << "nothing shown, nothing charged";
            continue;
        }
        // The circle at the gem (a radius left of it), the spiral at its target.
        ASSERT_EQ(made.size(), 2u);
        const LumeVector2 gem = game.mvGemBodies[std::size_t(c.gem)]->GetPosition();
        EXPECT_NEAR(made[0].x, gem.x - 35.0f, 1e-3);
        EXPECT_NEAR(made[0].y, gem.y, 1e-3);
        EXPECT_NEAR(made[1].y, game.TargetPoint(c.gem).y, 1e-3);
    }
}

TEST_F(MemoBoardTest, TheHolesOfTheTargetsGlimmerFromTheStageStartUntilTheirGemDropsIn)
{
    MemoTestBoard& board = Arrive();
    board.mbPickupTutorialShown = board.mbVerifyTutorialShown = true;
    Target(0, 7);
    Target(1, 12);
    // The object of hole j is at index j + 1, since index 0 is not a hole.
    const auto glimmering = [&board] {
        std::vector<int> holes;
        for (int j = 0; j < TMemoBoard::kHoleCount; ++j)
            if (board.mvBoardObjects[std::size_t(j + 1)]->IsGlimmering())
                holes.push_back(j);
        return holes;
    };
    EXPECT_TRUE(glimmering().empty());
    ASSERT_TRUE(DropTray());
    EXPECT_EQ(glimmering(), (std::vector<int>{7, 12}));
    // Gem 1 in the hole of gem 0 ends neither glimmer: the flag is bound to the gem that belongs
    // there.
    Carry(1, Hole(7));
    EXPECT_EQ(glimmering(), (std::vector<int>{7, 12})) << "a wrong gem in the hole";
    Carry(1, Hole(12));
    EXPECT_EQ(glimmering(), (std::vector<int>{7}));
    board.SetUpScene();
    EXPECT_TRUE(glimmering().empty()) << "the scene set-up clears every flag";
}

// --- Gem effects -----------------------------------------------------------------------------

TEST_F(MemoBoardTest, TheStarsSpiralFromFortyPixelsLeftOntoEachGemThenSparkleShowTheGemsAndTheGlows)
{
    LoadMemoParticles();
    const std::shared_ptr<PlayerProfile> profile = SavedProfile(true, 3, false, true);
    MemoTestBoard& board = Arrive();
    ASSERT_EQ(board.miGemCount, 3);
    // Switched on after the arrival, so the effects of the set-up are not made and the root's
    // children can be counted cleanly.
    board.mbRealParticles = true;
    // The gems start hidden, so that the stars have something to uncover.
    board.HideGems();
    board.TakeSounds();
    board.TakeParticles();
    const std::size_t before = RootChildren().size();
    board.FlyStarsToGems("PARTICLE_CRYSTALS_APPEAR");
    const auto children = RootChildren();
    ASSERT_EQ(children.size(), before + 3) << "a star per gem under the root";
    std::vector<LumeVector2> gems;
    for (int i = 0; i < 3; ++i) {
        gems.push_back(Gem(i));
        EXPECT_NEAR(children[before + std::size_t(i)]->GetPosition().x, gems.back().x - 40.0f, 1e-3) << i;
        EXPECT_NEAR(children[before + std::size_t(i)]->GetPosition().y, gems.back().y, 1e-3) << i;
    }
    EXPECT_EQ(board.TakeSounds(), Strings{"SOUND_MEMO_STARS_FLYING 0 1"});
    // The duration is asked of an effect made for the purpose, so the test follows the loaded
    // effect and holds no number of its own.
    const float d = board.CreateParticleSystem("PARTICLE_CRYSTALS_APPEAR", 0.0f, 0.0f)->GetDuration();
    Run(0.5f);
    PixelAfterDraw("memo-stars.png", gems[0]);
    EXPECT_FALSE(board.mvGemImages[0]->IsVisible());
    // Ends 0.02 s after the effect is over. The gems were still hidden at 0.5 s, so it is the end
    // of the effect that shows them.
    Run(d - 0.5f + 0.02f);
    const Strings particles = board.TakeParticles();
    // Three stars arrive and each arrival makes a sparkle on all three gems, which gives 3 * 3 =
    // 9.
    EXPECT_EQ(board.Count(particles, "PARTICLE_SIGN_SPARKLE2"), 9) << "3 per gem, once per gem's arrival";
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(board.mvGemImages[std::size_t(i)]->IsVisible());
        EXPECT_TRUE(Shown("_root.Glow" + std::to_string(board.miKinds[std::size_t(i)])));
    }
    EXPECT_EQ(board.TakeSounds(), Strings{"SOUND_MEMO_JEWEL_SHOW 0 1"});
    EXPECT_EQ(RootChildren().size(), before) << "the stars' clips are gone after the effect";
    // The walk goes on to its end (2 pi 100 / 300 s): the star lies on its gem.
    Run(2.2f - d);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(children[before + std::size_t(i)]->GetPosition().x, gems[std::size_t(i)].x, 1e-3) << i;
        EXPECT_NEAR(children[before + std::size_t(i)]->GetPosition().y, gems[std::size_t(i)].y, 1e-3) << i;
    }
}

TEST_F(MemoBoardTest, GlowsRestartTheirPulseAtTheGemsAndHideAtAlphaZero)
{
    const std::shared_ptr<PlayerProfile> profile = SavedProfile(true, 3, false, true);
    MemoTestBoard& board = Arrive();
    ASSERT_EQ(board.miGemCount, 3);
    board.ShowGlows();
    Run(0.3f);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const std::shared_ptr<TFaderInf> fader = GlowFader(i);
        ASSERT_TRUE(fader);
        EXPECT_TRUE(fader->IsRunning()) << "pulsing";
        // Somewhere in a later phase, for the restart below.
        fader->SetRising(false);
        fader->SetTime(0.7f);
    }
    board.HideGlows();
    // One gem is moved while the glows are hidden, so showing them again has to place them anew
    // and not at their old points.
    board.mvGemBodies[0]->SetPosition(100.0f, 100.0f);
    mApp.Step(1);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const std::string glow = "_root.Glow" + std::to_string(board.miKinds[std::size_t(i)]);
        EXPECT_FLOAT_EQ(GlowFader(i)->GetAlpha(), 0.0f);
        EXPECT_FALSE(Shown(glow));
    }
    board.ShowGlows();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const std::string glow = "_root.Glow" + std::to_string(board.miKinds[std::size_t(i)]);
        EXPECT_TRUE(Shown(glow));
        EXPECT_TRUE(GlowFader(i)->GetRising());
        // Read before any step, since the pulse would start to move on with the first one.
        EXPECT_FLOAT_EQ(GlowFader(i)->GetPhaseTime(), 0.0f) << "from time 0";
        EXPECT_EQ(board.mScene->FindObject(glow)->GetPosition(),
                  board.mvGemNodes[std::size_t(i)]->GetPosition());
    }
}

TEST_F(MemoBoardTest, StageImagesShowWithTheProgressAndASolvedStageFadesItsPairIn)
{
    struct Case {
        int count;
        bool ended;
        std::vector<int> stages;
    };
    // A count of n gems means n - 2 solved stages, so 4 gems show the pairs 1 and 2. The ended
    // flag adds the third pair.
    for (const Case& c :
         {Case{2, false, {}}, Case{3, false, {1}}, Case{4, false, {1, 2}}, Case{4, true, {1, 2, 3}}}) {
        SCOPED_TRACE(testing::Message() << c.count << (c.ended ? " ended" : ""));
        LeaveBoard();
        SavedProfile(!c.ended, c.count, c.ended, true);
        Arrive();
        for (int stage = 1; stage <= 3; ++stage) {
            const bool expected = std::find(c.stages.begin(), c.stages.end(), stage) != c.stages.end();
            for (const char* half : {"a", "b"})
                EXPECT_EQ(Shown("_root.shake3.stage" + std::to_string(stage) + half), expected)
                    << stage << half;
        }
    }
    LeaveBoard();
    SavedProfile(true, 3, false, true);
    MemoTestBoard& board = Arrive();
    board.mbPickupTutorialShown = board.mbVerifyTutorialShown = true;
    ASSERT_TRUE(DropTray());
    for (int i = 0; i < 3; ++i)
        board.mvGemBodies[std::size_t(i)]->SetPosition(board.TargetPoint(i));
    // Winning with three gems completes stage 2, so it is the pair "stage2a" and "stage2b" that
    // has to appear.
    board.Verify();
    const auto alpha = [&board](const char* half) {
        const auto image = std::dynamic_pointer_cast<TImageExRenderable>(
            board.mScene->FindObject(std::string("_root.shake3.stage2") + half)->GetContent());
        return image->GetFader()->GetAlpha();
    };
    EXPECT_TRUE(Shown("_root.shake3.stage2a"));
    EXPECT_TRUE(Shown("_root.shake3.stage2b"));
    // The images are shown at once but start transparent. The alpha then grows evenly over 1 s:
    // about 0.5 after half a second and 1 after 1.02 s.
    EXPECT_NEAR(alpha("a"), 0.0f, 0.02f);
    Run(0.5f);
    EXPECT_NEAR(alpha("b"), 0.5f, 0.02f);
    PixelAfterDraw("memo-stage-images.png", LumeVector2(180.0f, 120.0f));
    Run(0.52f);
    EXPECT_NEAR(alpha("a"), 1.0f, 1e-3);
    EXPECT_NEAR(alpha("b"), 1.0f, 1e-3);
}

TEST_F(MemoBoardTest, TheSparkleHangsUnderARandomGemForItsLifetimeAndLoopsAlsoWhileTheGemsAreAway)
{
    LoadMemoParticles();
    SavedProfile(true, 3, false, true);
    MemoTestBoard& board = Arrive();
    board.mbRealParticles = true;
    // The gems are sent away first, because the loop must keep going in the pause between two
    // stages.
    board.MoveGemsAway();
    const auto sparkles = [&board] {
        int n = 0;
        for (const auto& node : board.mvGemNodes)
            n += node->GetChildCount();
        return n;
    };
    // The generator is seeded twice, once to learn which of the three gems will be drawn and again
    // so that the loop draws the same one.
    SeedRandom(11);
    const int first = RandomInt(3);
    SeedRandom(11);
    board.TakeParticles();
    board.SparkleLoop();
    EXPECT_EQ(board.mvGemNodes[std::size_t(first)]->GetChildCount(), 1) << "under the chosen gem";
    EXPECT_EQ(sparkles(), 1);
    const Strings spawned = board.TakeParticles();
    EXPECT_EQ(board.Count(spawned, "PARTICLE_JEWEL_SPARKLE"), 1);
    // The lifetime comes from the effect's own data. This effect is made after the gem was chosen,
    // so it cannot disturb that choice.
    const float life =
        board.CreateParticleSystem("PARTICLE_JEWEL_SPARKLE", 0.0f, 0.0f)->GetInfo().mfSystemLife;
    // Holding the node keeps its address from being used again, so a new sparkle cannot be
    // mistaken for this one.
    const std::shared_ptr<TTransformTree> sparkle = board.mvGemNodes[std::size_t(first)]->GetChild(0);
    Run(life + 0.02f);
    for (const auto& node : board.mvGemNodes)
        for (int k = 0; k < node->GetChildCount(); ++k)
            EXPECT_NE(node->GetChild(k), sparkle) << "taken away after the emitter's lifetime";
    // The next loop comes within 1 to 4 s of the last.
    Run(4.0f - life);
    EXPECT_GE(board.Count(board.TakeParticles(), "PARTICLE_JEWEL_SPARKLE"), 1)
        << "looping while the gems are away";
}

} // namespace
} // namespace Lume::Testing
