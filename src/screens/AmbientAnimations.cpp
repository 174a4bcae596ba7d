/*
 * Starts two one-shot effects by working out places and times up front and queuing commands on the
 * game screen. The fish leap reads a numbered place from scene variables, sets its clips at the
 * take-off and landing points, and times the later steps from airTime, the length of the arc, so
 * that splash, sound and hiding coincide at the landing. The bat flight builds a sprite in the
 * caller's pointer and moves it with one command, whose finish callback empties the pointer again;
 * that pointer doubles as the sign that a bat is flying.
 */
#include "screens/AmbientAnimations.h"

#include "app/LumeAppBase.h"
#include "common/MersenneTwister.h"
#include "common/RuntimeRand.h"
#include "clips/ClipBase.h"
#include "clips/Scene.h"
#include "game/GamesBase.h"
#include "graphics/Image.h"
#include "registry/Binders.h"
#include "resources/ResourceManager.h"
#include "scene/Command.h"
#include "scene/CommandControllers.h"
#include "scene/ImageRenderables.h"
#include "scene/Path.h"
#include "scene/PathWalker.h"
#include "scene/TransformTree.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr float kAmbientNoFishDelay = 10.0f;
constexpr float kAmbientDefaultNextTime = 6.0f;
constexpr float kAmbientNextTimeSpread = 6.0f;
// Radius of the arc as a share of the leap's distance. A circle through two points needs at least
// half their distance, so this must not fall below 0.5; a 200 px leap gets a radius of 120.
constexpr float kAmbientArcRadiusFactor = 0.6f;
constexpr float kAmbientArcSpeed = 150.0f;
constexpr float kAmbientNoseTurn = 90.0f;
constexpr float kAmbientSecondRounds = 0.5f;
constexpr float kAmbientThirdRounds = 1.5f;
// Longer than kAmbientThirdRounds, so the last rings at the landing have started before the group
// is moved away.
constexpr float kAmbientOffScreenAfter = 1.6f;
constexpr float kAmbientOffScreen = -100.0f;
constexpr float kAmbientBatSpeed = 1000.0f;
constexpr float kAmbientBatVolume = 0.7f;
// Stand in for an app size that is zero or negative; the width also fixes where a bat leaves on
// the right.
constexpr int kAmbientDefaultWidth = 1024;
constexpr int kAmbientDefaultHeight = 768;

// The other clips sit under the group, so their translations count from the take-off point.
const char* const kAmbientFishGroup = "_root.Fish";
const char* const kAmbientFishMover = "_root.Fish.imClip";
const char* const kAmbientFishImage = "_root.Fish.imClip.im";
const char* const kAmbientFishJumpOut = "_root.Fish.jumpOut";
const char* const kAmbientFishJumpIn = "_root.Fish.jumpIn";

std::string AmbientVarName(const char* prefix, int k)
{
    char name[48];
    std::snprintf(name, sizeof name, "%s%d", prefix, k);
    return name;
}

// Runs f after delay as one of the screen's commands (a reset cancels it).
void AmbientAfter(GamesBase& game, float delay, std::function<void()> f)
{
    game.AddCommand(std::move(f), 0.0f, delay);
}

void AmbientFireAfter(GamesBase& game, float delay, const std::string& path)
{
    AmbientAfter(game, delay, Lume::BindMember(&GamesBase::mFireParticles, &game, path));
}

} // namespace

float AnimateFishJump(GamesBase& game)
{
    Scene* scene = game.GetCurrentScene();
    int count = 0;
    // A missing, zero or negative count leaves here, before the modulo below could divide by zero.
    if (scene == nullptr || !scene->GetVarInt("FishJumpCount", count, 0) || count <= 0)
        return kAmbientNoFishDelay;

    // Places are numbered from 1: with a count of 3, a draw of 7 gives 7 % 3 + 1 = 2.
    const int k = Lume::RuntimeRand() % count + 1;
    const float defaultPos[2] = {100.0f, 100.0f};
    float pos[2] = {0.0f, 0.0f};
    scene->GetVarPoint(AmbientVarName("FishJumpPos_", k).c_str(), pos, defaultPos);
    bool left = false;
    scene->GetVarBool(AmbientVarName("FishJumpLeft_", k).c_str(), left, false);
    float dist = 0.0f;
    scene->GetVarFloat(AmbientVarName("FishJumpDist_", k).c_str(), dist, 0.0f);
    // A circle through two equal points is undefined: such a place leaps nowhere.
    if (!std::isfinite(dist))
        dist = 0.0f;

    const std::shared_ptr<ClipBase> group = scene->FindObject(kAmbientFishGroup);
    const std::shared_ptr<ClipBase> mover = scene->FindObject(kAmbientFishMover);
    const std::shared_ptr<ClipBase> jumpOut = scene->FindObject(kAmbientFishJumpOut);
    const std::shared_ptr<ClipBase> jumpIn = scene->FindObject(kAmbientFishJumpIn);
    // The group goes to the take-off point, and the clips below it return to zero because the
    // previous leap left the mover at its landing point. A missing clip skips its own step alone.
    if (group)
        group->SetTranslationAbsolute(pos[0], pos[1]);
    if (mover)
        mover->SetTranslation(0.0f, 0.0f);
    if (jumpOut)
        jumpOut->SetTranslation(0.0f, 0.0f);
    // The image clip is turned instead of the mover, whose transform the path walker drives.
    const std::shared_ptr<ClipBase> fish = mover ? mover->GetChild(0) : nullptr;
    if (fish)
        fish->SetRotation(left ? -45.0f : 225.0f);

    const Lume::LumeVector2 jump(left ? -dist : dist, 0.0f);
    if (jumpIn)
        jumpIn->SetTranslation(jump.x, jump.y);

    float airTime = 0.0f;
    // With no distance airTime stays 0, and the take-off and landing effects start together at one
    // spot.
    if (dist != 0.0f) {
        auto walker = std::make_shared<PathWalker>(mover ? mover->GetTransform() : nullptr);
        // The radius uses the absolute distance, so a negative one still gives a positive radius.
        walker->Add(
            CirclePath(jump, kAmbientArcRadiusFactor * std::fabs(dist), kAmbientArcSpeed, !left, true));
        airTime = walker->GetTotalDuration();
        game.AddProgressCommand(Lume::BindMember(&PathWalker::mUpdate, walker), airTime, 0.0f);
        // The test on airTime also guards the division below.
        if (fish && airTime > 0.0f) {
            auto turn = std::make_shared<cRotationControler>();
            // Speed times airTime comes to 90 either way: an airTime of 2 gives 45 to the left and
            // -45 to the right. The nose thus goes from -45 to 45, or from 225 to 135.
            turn->speed = (left ? kAmbientNoseTurn : -kAmbientNoseTurn) / airTime;
            turn->transform = fish->GetTransform();
            game.AddProgressCommand(Lume::BindMember(&cRotationControler::mUpdate, std::move(turn)), airTime,
                                    0.0f);
        }
    }

    // The image is shown for the flight alone; the command below hides it at the landing.
    game.mEnableImageC(kAmbientFishImage, true);
    AmbientAfter(game, airTime,
                 Lume::BindMember(&GamesBase::mSetObjectVisible, &game, std::string(kAmbientFishImage), false));

    const std::string outPath = kAmbientFishJumpOut;
    const std::string inPath = kAmbientFishJumpIn;
    game.FireParticles(outPath + ".parSplash");
    AmbientFireAfter(game, airTime, inPath + ".parSplash");
    bool rounds = true;
    scene->GetVarBool("FishShowRounds", rounds, true);
    // Rings start at 0, 0.5 and 1.5 s at the take-off point and at the same steps after the
    // landing: for an airTime of 2, at 2, 2.5 and 3.5 s.
    if (rounds) {
        game.FireParticles(outPath + ".parRounds1");
        AmbientFireAfter(game, kAmbientSecondRounds, outPath + ".parRounds2");
        AmbientFireAfter(game, kAmbientThirdRounds, outPath + ".parRounds3");
        AmbientFireAfter(game, airTime, inPath + ".parRounds1");
        AmbientFireAfter(game, airTime + kAmbientSecondRounds, inPath + ".parRounds2");
        AmbientFireAfter(game, airTime + kAmbientThirdRounds, inPath + ".parRounds3");
    }

    game.PlaySound("SND_COMMON_FISH_JUMP", 0, 1.0);
    game.PlaySoundDelayed(airTime, "SND_COMMON_FISH_JUMP_BACK", 0, 1.0);

    if (group) {
        AmbientAfter(game, airTime + kAmbientOffScreenAfter,
                     Lume::BindMember(&Lume::TTransform::mTTransformSetTranslationAbsolute,
                                      group->GetTransform(), kAmbientOffScreen, kAmbientOffScreen));
    }

    float nextTime = kAmbientDefaultNextTime;
    scene->GetVarFloat("FishJumpNextTime", nextTime, kAmbientDefaultNextTime);
    // The random part runs from -3 to +3: a next time of 6 with a draw of 1.5 gives 4.5 s.
    return nextTime + Lume::RandomFloat(kAmbientNextTimeSpread) - kAmbientNextTimeSpread * 0.5f;
}

bool AnimateBatFlight(GamesBase& game, const std::string& sound, float* outDuration,
                      std::shared_ptr<Lume::TTransformTree>& sprite)
{
    // On either early false the caller's outDuration is left untouched.
    if (sprite)
        return false;
    Lume::LumeAppBase* app = game.AppOrGlobal();
    Lume::Image* image = app != nullptr && app->mpResourceManager
                             ? app->mpResourceManager->GetImage(kBatImage).GetImage()
                             : nullptr;
    // An image can come only from a set app, so the code below uses app without testing it again.
    if (image == nullptr)
        return false;

    sprite = std::make_shared<Lume::TTransformTree>(
        std::make_shared<Lume::TImageCellRenderable>(image, true, false));

    const float width = float(app->miWidth > 0 ? app->miWidth : kAmbientDefaultWidth);
    const float height = float(app->miHeight > 0 ? app->miHeight : kAmbientDefaultHeight);
    const float cellWidth = float(image->GetCelWidth());
    const float cellHeight = float(image->GetCelHeight());
    const int dir = Lume::RandomInt(2);
    // Starts one cell left of the screen, in its upper two thirds: for a height of 768, y lies
    // between 0 and 512.
    const Lume::LumeVector2 start(-cellWidth, Lume::RandomFloat(2.0f * height / 3.0f));
    Lume::LumeVector2 end;
    // Direction 0 leaves past the right edge, the other past the top. For a width of 1024 the top
    // exit lies at x from about 341 to 1024.
    if (dir == 0)
        end = Lume::LumeVector2(cellWidth + float(kAmbientDefaultWidth),
                                Lume::RandomFloat(2.0f * height / 3.0f));
    else
        end = Lume::LumeVector2(width - Lume::RandomFloat(2.0f * width / 3.0f), -cellHeight);

    const float dx = end.x - start.x;
    const float dy = end.y - start.y;
    // The end lies right of the start in both cases, so the length is above zero and can be
    // divided by. A 1200 px flight lasts 1.2 s.
    const float length = std::sqrt(dx * dx + dy * dy);
    const float duration = length / kAmbientBatSpeed;
    sprite->SetTranslation(start.x, start.y);
    const std::shared_ptr<TCommand> flight = game.MoveTransform(
        sprite, dx / length * kAmbientBatSpeed, dy / length * kAmbientBatSpeed, duration, 0.0f, false);
    // The sprite belongs to the screen: it is emptied only while the screen lives.
    const std::weak_ptr<Lume::Widget> screen = game.mWeakSelf;
    // A screen not held by a shared pointer has an expired weak pointer from the start, which says
    // nothing about its life. Expiry therefore counts as the screen's end only if the pointer was
    // valid at take-off.
    const bool shared = !screen.expired();
    // The callback keeps the address of the caller's own pointer, so that variable must stay in
    // place until the flight ends or the screen is gone.
    std::shared_ptr<Lume::TTransformTree>* spriteRef = &sprite;
    flight->AddFinishCallback([screen, shared, spriteRef] {
        if (shared && screen.expired())
            return;
        spriteRef->reset();
    });

    app->PlaySoundByNameFull(sound, 0, kAmbientBatVolume, false);
    if (outDuration != nullptr)
        *outDuration = duration;
    return true;
}
