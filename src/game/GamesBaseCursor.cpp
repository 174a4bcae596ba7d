// The game screen steering the system cursor: to a point, and along a path.
#include "game/GamesBase.h"

#include "app/AppGlobals.h"
#include "app/LumeAppBase.h"
#include "registry/Binders.h"
#include "scene/Command.h"
#include "scene/Path.h"

#include <algorithm>
#include <utility>

void GamesBase::SetCursorPosition(float x, float y, bool lock)
{
    mCursorX = x;
    mCursorY = y;
    if (Lume::LumeAppBase* app = AppOrGlobal())
        app->PlaceSystemCursor(x, y, lock);
}

void GamesBase::StartCursorPath(std::shared_ptr<Path> path, float duration)
{
    if (IsCursorPathRunning())
        StopCursorPath();
    mCursorPath = std::move(path);
    mCursorDuration = duration;
    mCursorElapsed = 0.0f;
    ++mCursorGeneration;
    mCursorCommand = AddProgressCommand(Lume::BindMember(&GamesBase::mCursorPathStep, this), duration, 0.0f);
    mCursorCommand->AddFinishCallback(Lume::BindMember(&GamesBase::mCursorPathEnd, this, mCursorGeneration));
}

void GamesBase::mCursorPathStep(float dt)
{
    // A loaded state has no path (it is not saved): its step moves nothing.
    if (!mCursorPath)
        return;
    mCursorElapsed += dt;
    const float t = mCursorDuration > 0.0f ? std::min(mCursorElapsed / mCursorDuration, 1.0f) : 1.0f;
    const Lume::LumeVector2 at = mCursorPath->GetPosition(t);
    SetCursorPosition(at.x, at.y, true);
}

void GamesBase::mCursorPathEnd(int generation)
{
    // Only the path still running stops: a newer one has its own command.
    if (mCursorCommand && generation == mCursorGeneration)
        StopCursorPath();
}

void GamesBase::StopCursorPath()
{
    mCursorPath = nullptr;
    mCursorElapsed = 0.0f;
    mCursorDuration = 0.0f;
    if (std::shared_ptr<TCommand> command = std::exchange(mCursorCommand, nullptr)) {
        if (!CancelCommand(command))
            command->SetAlive(false);
    }
    if (Lume::LumeAppBase* app = AppOrGlobal())
        app->ReleaseSystemCursor();
}
