// The memory board's tray and gems in motion: lift, brake, drop, landing,
// collisions with their sounds and particles, the shake, dragging and the
// skip flights.
#include "minigames/MemoBoard.h"

#include "common/MersenneTwister.h"
#include "clips/ClipBase.h"
#include "clips/Scene.h"
#include "objects/ActiveObject.h"
#include "scene/Command.h"
#include "scene/CommandBuilders.h"
#include "scene/ParticleRenderable.h"
#include "scene/Path.h"
#include "scene/PathWalker.h"
#include "scene/SimplePhysic.h"
#include "scene/TransformTree.h"

#include <algorithm>
#include <cmath>

namespace {

// The squared length of the reference speed (0, 5) of the collision volumes.
constexpr float kMemoMotionReferenceSpeed2 = 25.0f;
// Squared like the speeds it is compared with, which saves a square root; it stands for a speed of
// about 1.41.
constexpr float kMemoMotionBangSpeed2 = 2.0f;
constexpr float kMemoMotionGateSoundLift = 1.1f;
constexpr float kMemoMotionGateSoundDrop = 0.4f;

} // namespace

// The base class runs first, then the board, then the gems. The bodies take a step of a hundredth
// per frame, so 2 frames give 0.02.
void TMemoBoard::UpdateFrames(float frames)
{
    TakeUseGamesBase::UpdateFrames(frames);
    const float dt = frames * 0.01f;
    if (mBoardBody)
        mBoardBody->Update(dt);
    // A body's callbacks may change the list; step a copy.
    const std::vector<std::shared_ptr<Lume::TSimplePhysic>> gems = mvGemBodies;
    // The copied shared pointers also keep each body alive until its step is over, even if a
    // callback drops it from the list.
    for (const std::shared_ptr<Lume::TSimplePhysic>& gem : gems)
        gem->Update(dt);
}

// Gravity is shared by all bodies, so giving the board and the gems the same velocity makes them
// rise together. The board's objects are switched off for the ride and come back in OnBoardRested.
void TMemoBoard::LiftBoard(float vy)
{
    Lume::TSimplePhysic::SetGravity(kRiseGravity);
    if (mBoardBody)
        mBoardBody->SetVelocity(0.0f, vy);
    for (const std::shared_ptr<Lume::TSimplePhysic>& gem : mvGemBodies)
        gem->SetVelocity(0.0f, vy);
    PlaySound("SOUND_MEMO_GATE_MOVE", 0, 1.0, true, kMemoMotionGateSoundLift, false);
    for (const std::shared_ptr<ActiveObject>& object : mvBoardObjects)
        if (object)
            object->mSetActive(false);
}

// Clears the velocities but leaves gravity as it was, so the next motion depends on the gravity
// set by then.
void TMemoBoard::StopBoard()
{
    if (mBoardBody)
        mBoardBody->SetVelocity(0.0f, 0.0f);
    for (const std::shared_ptr<Lume::TSimplePhysic>& gem : mvGemBodies)
        gem->SetVelocity(0.0f, 0.0f);
}

// The brake gravity acts for kDropDelay before DropBoard replaces it with the drop gravity.
void TMemoBoard::PrepareDrop()
{
    Lume::TSimplePhysic::SetGravity(kBrakeGravity);
    GetCommandManager().AddCall([this] { DropBoard(); }, 0.0f, kDropDelay);
}

// The handlers are connected here rather than at creation, so contacts and stops during the lift
// do not reach them. The board's are released when it rests, the gems' by DisconnectGemCallbacks.
void TMemoBoard::DropBoard()
{
    Lume::TSimplePhysic::SetGravity(kDropGravity);
    if (mBoardBody) {
        mBoardConnections.push_back(
            mBoardBody->ConnectCollision([this](Lume::TSimplePhysic* body, Lume::TCollisionType type) {
                OnBoardLanded(body, int(type));
            }));
        mBoardConnections.push_back(mBoardBody->ConnectStop([this] { OnBoardRested(); }));
    }
    // mvGemConnections must hold one list per gem, in the order of the bodies. The list must be
    // empty at this point, because KickGem expects its own connection at index 1.
    for (std::size_t i = 0; i < mvGemBodies.size(); ++i) {
        std::vector<boost::signals2::connection>& connections = mvGemConnections[i];
        connections.push_back(
            mvGemBodies[i]->ConnectCollision([this](Lume::TSimplePhysic* body, Lume::TCollisionType type) {
                OnGemCollision(body, int(type));
            }));
        // Slots run in the order they were connected, so OnGemCollision hears the impact speed
        // before the kick changes it.
        connections.push_back(mvGemBodies[i]->ConnectCollision(
            [this](Lume::TSimplePhysic* body, Lume::TCollisionType type) { KickGem(body, int(type)); }));
    }
    PlaySound("SOUND_MEMO_GATE_MOVE", 0, 1.0, true, kMemoMotionGateSoundDrop, false);
}

// Only a floor contact counts as the landing. The volume grows with the squared speed: a speed of
// 5 gives 25 / 25 = 1, while 3 gives 0.36 and is raised to the minimum of 0.5.
void TMemoBoard::OnBoardLanded(Lume::TSimplePhysic* body, int type)
{
    if (type != Lume::eCollisionFloor || body == nullptr)
        return;
    const Lume::LumeVector2 v = body->GetVelocity();
    const float volume = std::clamp((v.x * v.x + v.y * v.y) / kMemoMotionReferenceSpeed2, 0.5f, 1.0f);
    PlaySound("SOUND_BOARD_COLLISION", 0, volume);
    body->Stop();
    // This gravity applies to the gems too, which may still be bouncing when the board has landed.
    Lume::TSimplePhysic::SetGravity(kRestGravity);
    BangBoard();
}

// Releases the board's handlers first, so later contacts of the resting board do not count as
// another landing. mbBoardActive then opens dragging and the gem hints, and the buttons and board
// objects become usable.
void TMemoBoard::OnBoardRested()
{
    DisconnectBoardCallbacks();
    mbBoardActive = true;
    if (mAcceptButton)
        mAcceptButton->mSetActive(true);
    for (const std::shared_ptr<ActiveObject>& object : mvBoardObjects)
        if (object)
            object->mSetActive(true);
    if (mResetButton)
        mResetButton->mSetActive(true);
}

// The pan runs from 0 at x = 0 to 120 at the right wall, so a gem halfway across gives 60. The
// volume follows the squared speed, with a floor of 0.05 that keeps soft contacts audible.
void TMemoBoard::OnGemCollision(Lume::TSimplePhysic* body, int type)
{
    if (body == nullptr)
        return;
    Lume::LumeVector2 v = body->GetVelocity();
    const float speed2 = v.x * v.x + v.y * v.y;
    const float volume = std::clamp(speed2 / kMemoMotionReferenceSpeed2, 0.05f, 1.0f);
    const Lume::LumeVector2 position = body->GetPosition();
    const int pan = int(position.x / Lume::TSimplePhysic::GetRightWall() * 120.0f);
    PlaySound("SOUND_ITEM_COLLISION", pan, volume);
    // A gem with no sideways speed at a wall gets a small push inward, right from the left wall
    // and left from the right wall, so it does not stay pressed against it.
    if (v.x == 0.0f) {
        if (type == Lume::eCollisionLeftWall)
            body->SetVelocity(0.1f, v.y);
        else if (type == Lume::eCollisionRightWall)
            body->SetVelocity(-0.1f, v.y);
    }
    if (type == Lume::eCollisionFloor) {
        v = body->GetVelocity();
        // The comparison is strict: a velocity of (1, 1) gives exactly 2 and no bang. The effect
        // sits 10 above the gem's lower edge.
        if (v.x * v.x + v.y * v.y > kMemoMotionBangSpeed2)
            SpawnParticles("PARTICLE_ITEM_BANG", position.x, position.y + body->GetHalfHeight() - 10.0f,
                           true);
    }
}

// The first contact of any type triggers the kick. The body's index in mvGemBodies also selects
// its connection list, so the two must stay in step.
void TMemoBoard::KickGem(Lume::TSimplePhysic* body, int type)
{
    (void)type;
    const auto found =
        std::find_if(mvGemBodies.begin(), mvGemBodies.end(),
                     [body](const std::shared_ptr<Lume::TSimplePhysic>& gem) { return gem.get() == body; });
    if (found == mvGemBodies.end())
        return;
    // Once per gem and drop: the kick leaves the signal first (the second
    // connection of the gem's drop).
    std::vector<boost::signals2::connection>& connections =
        mvGemConnections[std::size_t(found - mvGemBodies.begin())];
    // The entry stays in the list after disconnecting, so the indices hold until the list is
    // cleared.
    if (connections.size() >= 2)
        connections[1].disconnect();
    // Without a board the half width is 0, and the spread below is then 0 instead of a division by
    // zero.
    const float halfWidth = mBoardBody ? mBoardBody->GetHalfWidth() : 0.0f;
    const float dx = body->GetPosition().x - BoardCentre().x;
    const float r = Lume::RandomFloat(30.0f);
    const Lume::LumeVector2 v = body->GetVelocity();
    const float spread = halfWidth > 0.0f ? dx / halfWidth * 30.0f : 0.0f;
    // The spread pushes gems outward from the centre, up to 30 at the board's edge, with a random
    // part around zero. A gem halfway to the right edge with r = 10 gets -5 + 15 = +10 sideways,
    // and a vertical speed of 6 becomes 4.
    body->SetVelocity(v.x + (r - 15.0f) + spread, v.y / 1.5f);
}

// Builds a new node for each landing and hands it to the bang clip even when no particles were
// spawned, so the previous landing's node is replaced. Then the shake clips are set in motion.
void TMemoBoard::BangBoard()
{
    mBangNode = std::make_shared<Lume::TTransformTree>();
    if (mBoardBody) {
        const Lume::LumeVector2 centre = mBoardBody->GetPosition();
        if (const std::shared_ptr<Pfx::pfxParticleSystem> system = SpawnParticles(
                "PARTICLE_BOARD_BANG", centre.x, centre.y + mBoardBody->GetHalfHeight(), false)) {
            mBangNode->SetRenderable(std::make_shared<Lume::TParticleRenderable>(system));
        }
    }
    if (mBangClip)
        mBangClip->SetContent(std::shared_ptr<Lume::TClipContent>(mBangNode));
    if (!mScene)
        return;
    for (const char* path : {"_root.shake1", "_root.shake2", "_root.shake3"}) {
        const std::shared_ptr<ClipBase> clip = mScene->FindObject(path);
        if (!clip)
            continue;
        // Each clip gets its own walker with the same path and no delay, so the layers shake
        // together.
        auto walker = std::make_shared<PathWalker>(std::weak_ptr<Lume::TTransform>(clip));
        AddShakePath(*walker);
        Lume::QueuePathWalkerCommand(walker, GetCommandManager(), 0.0f);
    }
}

// The legs have no x part, so the shake is purely vertical, and they run in the order of
// kShakeOffsets.
void TMemoBoard::AddShakePath(PathWalker& walker)
{
    for (const float offset : kShakeOffsets)
        walker.Add(LinePath(kShakeLeg, Lume::LumeVector2(0.0f, offset)));
}

// Gems already in place are skipped; the others fly at the same time. The return value is
// kFlightTime even when nothing had to move, so a caller waits equally long either way.
float TMemoBoard::AutoPlaceGems()
{
    for (int i = 0; i < int(mvGemBodies.size()); ++i) {
        if (IsGemInPlace(i))
            continue;
        const std::shared_ptr<Lume::TSimplePhysic>& gem = mvGemBodies[std::size_t(i)];
        gem->Stop();
        const Lume::LumeVector2 target = TargetPoint(i);
        const Lume::LumeVector2 p = gem->GetPosition();
        const Lume::LumeVector2 d(target.x - p.x, target.y - p.y);
        const float length = std::sqrt(d.x * d.x + d.y * d.y);
        auto walker = std::make_shared<PathWalker>(std::weak_ptr<Lume::TTransform>(gem->GetTransform()));
        const bool clockwise = Lume::RandomFloat(2.0f) > 1.0f;
        // An arc between two points needs a radius of at least half their distance. The factor
        // 0.66 keeps that for any length: 300 gives 198, above the required 150. The random
        // direction varies which side the gem curves to.
        walker->Add(CirclePath(kFlightTime, d, 0.66f * length, clockwise, true));
        const std::shared_ptr<TCommand> command =
            Lume::QueuePathWalkerCommand(walker, GetCommandManager(), 0.0f);
        std::weak_ptr<Lume::TSimplePhysic> weak = gem;
        // The end of the flight puts the gem exactly on its target and at rest, whatever rounding
        // the path left. The weak reference lets a gem be destroyed during its flight.
        command->AddFinishCallback([weak, target] {
            if (const std::shared_ptr<Lume::TSimplePhysic> body = weak.lock()) {
                body->SetPosition(target);
                body->Stop();
            }
        });
    }
    return kFlightTime;
}

void TMemoBoard::MoveGemsAway()
{
    for (const std::shared_ptr<Lume::TSimplePhysic>& gem : mvGemBodies)
        gem->SetPosition(kAwayPosition, kAwayPosition);
}

// The button is not attached to the board, so it has to be placed again after the board moves. A
// board at (400, 300) puts it at (397, 253).
void TMemoBoard::PlaceAcceptButton()
{
    if (!mBoardBody || !mScene)
        return;
    if (const std::shared_ptr<ClipBase> clip = mScene->FindObject("_root.AcceptButton")) {
        const Lume::LumeVector2 centre = mBoardBody->GetPosition();
        clip->SetTranslation(centre.x - 3.0f, centre.y - 47.0f);
    }
}

// Limits the held gem to the play area and moves the cursor back to the same edge, so the two do
// not drift apart. The four tests are independent, so a corner corrects both axes.
void TMemoBoard::DragHeldGem()
{
    if (!mbBoardActive || !mDragged)
        return;
    float x = GetCursorX();
    float y = GetCursorY();
    if (x < kLeftWall) {
        x = kLeftWall;
        SetCursorPosition(x, y, false);
    }
    if (x > kRightWall) {
        x = kRightWall;
        SetCursorPosition(x, y, false);
    }
    if (y > kFloorY) {
        y = kFloorY;
        SetCursorPosition(x, y, false);
    }
    if (y < kDragTop) {
        y = kDragTop;
        SetCursorPosition(x, y, false);
    }
    mDragged->SetPosition(x, y);
    // Stopped on each call so that speed from falling does not build up while the gem is held.
    mDragged->Stop();
}

// Clearing the list alone would leave the handlers connected, since a plain signals2 connection
// does not disconnect when destroyed.
void TMemoBoard::DisconnectBoardCallbacks()
{
    for (boost::signals2::connection& connection : mBoardConnections)
        connection.disconnect();
    mBoardConnections.clear();
}

// Empties the inner lists but keeps the outer one, because DropBoard indexes it by gem and counts
// on starting with empty lists.
void TMemoBoard::DisconnectGemCallbacks()
{
    for (std::vector<boost::signals2::connection>& connections : mvGemConnections) {
        for (boost::signals2::connection& connection : connections)
            connection.disconnect();
        connections.clear();
    }
}
