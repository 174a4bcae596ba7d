// The memory board's gem effects: the stars that spiral in and reveal a
// stage's gems, the glows under the gems, the idle sparkle on a random gem
// and the two images of each solved stage.
#include "minigames/MemoBoard.h"

#include "common/MersenneTwister.h"
#include "clips/ClipBase.h"
#include "clips/Scene.h"
#include "scene/CommandBuilders.h"
#include "scene/Fader.h"
#include "scene/ImageExRenderable.h"
#include "scene/ImageRenderables.h"
#include "scene/ParticleRenderable.h"
#include "scene/ParticleSystem.h"
#include "scene/Path.h"
#include "scene/PathWalker.h"
#include "scene/SimplePhysic.h"
#include "scene/TransformTree.h"
#include "scene/Updatables.h"

#include <string>

namespace {

// The stars' spiral: half-circles of these radii, starting alternately on the
// left (0 degrees) and the right (180 degrees) of their circle, so the star
// ends kStarOffset to the right of where it started.
struct MemoStarHalfCircle {
    float radius;
    float startAngle;
};
// The sideways moves are the diameters with alternating sign: +100 - 100 + 80 - 60 + 40 - 20 = 40.
// A changed radius changes that sum, so kStarOffset must change with it or the stars end beside
// their gems.
constexpr MemoStarHalfCircle kMemoStarSpiral[] = {{50.0f, 0.0f},   {50.0f, 180.0f}, {40.0f, 0.0f},
                                                  {30.0f, 180.0f}, {20.0f, 0.0f},   {10.0f, 180.0f}};
constexpr const char* kMemoSparkleParticle = "PARTICLE_JEWEL_SPARKLE";
constexpr const char* kMemoSignSparkle = "PARTICLE_SIGN_SPARKLE2";

// Glows are named by gem kind, not by gem index: kind 3 gives "_root.Glow3". Callers append
// ".glow" to reach the inner clip that pulses.
std::string MemoGlowPath(int kind)
{
    return "_root.Glow" + std::to_string(kind);
}

} // namespace

// Each star starts kStarOffset to the left of its gem, and the reveal is timed by the particle
// system's own duration, not by the length of the spiral. The star's removal, the sparkles and the
// gem images are therefore all queued with the same delay d.
void TMemoBoard::FlyStarsToGems(const char* particle)
{
    // Without a scene or root clip the systems are still spawned and timed, but nothing carries
    // them along the spiral.
    const std::shared_ptr<ClipBase> root = mScene ? mScene->FindObject("_root") : nullptr;
    float d = 0.0f;
    for (int i = 0; i < int(mvGemBodies.size()); ++i) {
        const Lume::LumeVector2 gem = mvGemBodies[std::size_t(i)]->GetPosition();
        const std::shared_ptr<Pfx::pfxParticleSystem> system =
            SpawnParticles(particle, gem.x - kStarOffset, gem.y, true);
        // A system that failed to spawn gives a delay of 0, so this gem's calls below are queued
        // without a wait. After the loop d holds the last gem's value, or 0 when there are no
        // gems.
        d = system ? system->GetDuration() : 0.0f;
        if (system && root) {
            // The clip carries the system along the spiral and draws it.
            const std::shared_ptr<ClipBase> star =
                root->AddChild(std::make_shared<Lume::TParticleUpdatable>(system, false), "");
            if (star) {
                star->AddChild(std::make_shared<Lume::TParticleRenderable>(system), "");
                star->SetTranslation(gem.x - kStarOffset, gem.y);
                // The queued removal holds weak references, so it does not keep the clips alive
                // and does nothing if either is gone by then.
                const std::weak_ptr<ClipBase> weakRoot = root;
                const std::weak_ptr<ClipBase> weakStar = star;
                GetCommandManager().AddCall(
                    [weakRoot, weakStar] {
                        const std::shared_ptr<ClipBase> parent = weakRoot.lock();
                        const std::shared_ptr<ClipBase> clip = weakStar.lock();
                        if (parent && clip)
                            parent->RemoveChild(clip);
                    },
                    0.0f, d);
                // The walker moves the clip's transform through the half-circles in table order,
                // each one starting where the last ended.
                auto walker = std::make_shared<PathWalker>(star->GetTransform());
                for (const MemoStarHalfCircle& half : kMemoStarSpiral)
                    walker->Add(CirclePath(half.radius, half.startAngle, 180.0f, kStarSpeed));
                Lume::QueuePathWalkerCommand(walker, GetCommandManager(), 0.0f);
            }
        }
        // Queued once per gem: each runs once for every gem at the same moment.
        GetCommandManager().AddCall([this] { SpawnParticleOnGems(kMemoSignSparkle, miGemCount); }, 0.0f, d);
        GetCommandManager().AddCall([this] { ShowGems(); }, 0.0f, d);
    }
    // The glows and the reveal sound are queued once, after the loop, with the last gem's
    // duration. They coincide with the gems as long as the systems last equally long.
    GetCommandManager().AddCall([this] { ShowGlows(); }, 0.0f, d);
    PlaySound("SOUND_MEMO_STARS_FLYING", 0, 1.0, false, 0.0f, false);
    AddCommand([this] { PlaySound("SOUND_MEMO_JEWEL_SHOW", 0, 1.0, false, 0.0f, false); }, 0.0f, d);
}

// The count is capped by the number of bodies, since n comes from the caller and may be larger.
// Positions are read when this runs, so a queued call uses where the gems are then.
void TMemoBoard::SpawnParticleOnGems(const char* particle, int n)
{
    for (int i = 0; i < n && i < int(mvGemBodies.size()); ++i) {
        const Lume::LumeVector2 position = mvGemBodies[std::size_t(i)]->GetPosition();
        SpawnParticles(particle, position.x, position.y, true);
    }
}

void TMemoBoard::ShowGems()
{
    for (const std::shared_ptr<Lume::TImageRenderable>& image : mvGemImages)
        image->SetVisible(true);
}

// Hiding also takes the glows away, but ShowGems does not bring them back: that needs a separate
// ShowGlows call.
void TMemoBoard::HideGems()
{
    for (const std::shared_ptr<Lume::TImageRenderable>& image : mvGemImages)
        image->SetVisible(false);
    HideGlows();
}

// The loop is bounded by kKindCount as well as the gem count because miKinds is indexed here. Both
// the outer clip and its inner ".glow" are made visible, then the glow is moved under its gem.
void TMemoBoard::ShowGlows()
{
    for (int i = 0; i < miGemCount && i < kKindCount; ++i) {
        const std::string path = MemoGlowPath(miKinds[std::size_t(i)]);
        SetVisible(path, true);
        SetVisible(path + ".glow", true);
        Fade(path + ".glow", 0.0f, true);
        PlaceGlow(i);
    }
}

// Copies the position of the gem's node to the glow of that gem's kind. An index outside the nodes
// or kinds, or a missing scene or clip, leaves everything as it is.
void TMemoBoard::PlaceGlow(int gem)
{
    if (gem < 0 || gem >= int(mvGemNodes.size()) || gem >= kKindCount || !mScene)
        return;
    const std::shared_ptr<ClipBase> glow = mScene->FindObject(MemoGlowPath(miKinds[std::size_t(gem)]));
    if (!glow)
        return;
    const Lume::LumeVector2 at = mvGemNodes[std::size_t(gem)]->GetPosition();
    glow->SetTranslation(at.x, at.y);
}

void TMemoBoard::HideGlows()
{
    for (int i = 0; i < miGemCount && i < kKindCount; ++i) {
        const std::string path = MemoGlowPath(miKinds[std::size_t(i)]);
        SetAlpha(path + ".glow", false, true);
        // The turn alone would fade down from the pulse's level: the level goes to 0 now.
        const std::shared_ptr<ClipBase> glow = mScene ? mScene->FindObject(path + ".glow") : nullptr;
        // Only a clip whose content is a TFaderInf has a level to reset; for other content the
        // outer clip is still hidden below.
        if (const auto fader =
                glow ? std::dynamic_pointer_cast<Lume::TFaderInf>(glow->GetContent()) : nullptr)
            fader->SetAlpha(0.0f);
        SetVisible(path, false);
    }
}

// Each run queues the next one, so a single call keeps the sparkle going. A second call from
// outside would start a second chain beside the first.
void TMemoBoard::SparkleLoop()
{
    const int i = Lume::RandomInt(miGemCount);
    if (i >= 0 && i < int(mvGemNodes.size())) {
        const std::shared_ptr<Lume::TTransformTree>& node = mvGemNodes[std::size_t(i)];
        const Lume::LumeVector2 at = node->GetPosition();
        if (const std::shared_ptr<Pfx::pfxParticleSystem> system =
                SpawnParticles(kMemoSparkleParticle, at.x, at.y, true)) {
            // The sparkle follows the gem: its emitter hangs under the gem's node.
            auto sparkle = std::make_shared<Lume::TTransformTree>();
            sparkle->SetUpdatable(std::make_shared<Lume::TParticleUpdatable>(system, true));
            node->AddChild(sparkle);
            // The node is held weakly but the sparkle strongly: the sparkle stays valid for its
            // removal, while a gem destroyed in the meantime simply makes the call do nothing.
            const std::weak_ptr<Lume::TTransformTree> weakNode = node;
            GetCommandManager().AddCall(
                [weakNode, sparkle] {
                    if (const std::shared_ptr<Lume::TTransformTree> gem = weakNode.lock())
                        gem->RemoveChild(sparkle);
                },
                0.0f, system->GetInfo().mfSystemLife);
        }
    }
    // Queued outside the index test and the spawn test, so a round without a sparkle does not end
    // the loop. The wait is 1 plus a random part of up to 3.
    GetCommandManager().AddCall([this] { SparkleLoop(); }, 0.0f, 1.0f + Lume::RandomFloat(3.0f));
}

// Stage 2, for example, shows "_root.shake3.stage2a" and "_root.shake3.stage2b". Stages outside 1
// to 3 are ignored.
void TMemoBoard::ShowStageImages(int stage, bool fade)
{
    if (!mScene || stage < 1 || stage > 3)
        return;
    for (const char* half : {"a", "b"}) {
        const std::string path = "_root.shake3.stage" + std::to_string(stage) + half;
        SetVisible(path, true);
        if (!fade)
            continue;
        const std::shared_ptr<ClipBase> clip = mScene->FindObject(path);
        const auto image =
            clip ? std::dynamic_pointer_cast<Lume::TImageExRenderable>(clip->GetContent()) : nullptr;
        // The fade needs the image's own fader. A half with other content is already visible and
        // just appears without fading.
        if (image)
            Lume::QueueFaderCommand(image->GetFader(), GetCommandManager(), true, kStageImageFade, 0.0f);
    }
}
