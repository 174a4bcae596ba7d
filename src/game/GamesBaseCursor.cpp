// The game screen steering the system cursor: to a point, and along a path.
#include "game/GamesBase.h"

#include "app/AppGlobals.h"
#include "app/LumeAppBase.h"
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
    mCursorCommand = AddProgressCommand(
        [this](float dt) {
            if (!mCursorPath)
                return;
            mCursorElapsed += dt;
            const float t = mCursorDuration > 0.0f ? std::min(mCursorElapsed / mCursorDuration, 1.0f) : 1.0f;
            const Lume::LumeVector2 at = mCursorPath->GetPosition(t);
            SetCursorPosition(at.x, at.y, true);
        },
        duration, 0.0f);
    std::weak_ptr<TCommand> command = mCursorCommand;
    mCursorCommand->AddFinishCallback([this, command] {
        // Only the path still running stops: a newer one has its own command.
        if (command.lock() == mCursorCommand)
            StopCursorPath();
    });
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
