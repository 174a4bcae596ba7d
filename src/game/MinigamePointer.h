// The pointer that shows where a location opens a minigame: a copy of the
// library clip "_libray.Minigame<d>" (d, the direction 0 to 3, read from the
// placeholder's int variable "Dir") put in place of a placeholder under
// "_root", with a clickable object of its own. While enabled, clicking it
// does what clicking its target object does, and the target shows the
// minigame cursor and tooltip; every enabling slides the clip in from below
// and lets it bounce.
#pragma once

#include "graphics/Vector.h"

#include <boost/serialization/access.hpp>
#include <boost/serialization/split_member.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class BaseObject;
class ClipBase;
class Scene;
class TakeUseGamesBase;
class TCommand;

namespace Lume {
class TTransform;
}

class MinigamePointer {
public:
    using Handler = std::function<void()>;

    // The minigame cursor id while no one set it.
    static constexpr int kNoCursor = -1;

    // Only for loading: empty names and pointers.
    MinigamePointer();
    // name: the placeholder clip under "_root". Then Reset.
    MinigamePointer(std::weak_ptr<TakeUseGamesBase> owner, const char* name);
    MinigamePointer(const MinigamePointer&) = delete;
    MinigamePointer& operator=(const MinigamePointer&) = delete;

    // Places the library copy, makes the pointer object and enables or
    // disables. False, keeping nothing, without owner, scene, placeholder or
    // library clip, and when the pointer was initialised already.
    bool Init(std::shared_ptr<BaseObject> target, bool enable);
    // The handler runs on a click instead of the target's click handler.
    bool InitWithHandler(Handler handler, bool enable);
    // Registered as "MinigamePointer::mMinigamePointerEnable".
    void mMinigamePointerEnable(bool enable);
    // The pointer object exists and is active.
    bool IsEnabled() const;
    // Disabled, then without target, placed clip and pointer object.
    void Reset();
    std::shared_ptr<Lume::TTransform> GetClipTransform() const;

    // --- Class-wide values, set once by the application's loading step ---
    // A negative id is stored as -1.
    static void SetCursorId(int cursor);
    static int GetCursorId();
    static void SetTooltipText(const std::wstring& text);
    static const std::wstring& GetTooltipText();
    // Back to -1 and empty (for a fresh run; tests use it).
    static void ResetClassValues();

    // --- Fields ---
    const std::string& GetName() const { return msName; }
    const std::string& GetClipPath() const { return msClipPath; }
    const std::wstring& GetSavedTooltip() const { return msSavedTooltip; }
    std::int32_t GetSavedCursor() const { return miSavedCursor; }
    const std::shared_ptr<BaseObject>& GetPointerObject() const { return mPointerObject; }
    const std::shared_ptr<BaseObject>& GetTarget() const { return mTarget; }
    const std::shared_ptr<ClipBase>& GetPlacedClip() const { return mPlacedClip; }
    const Lume::LumeVector2& GetPosition() const { return mPosition; }
    // The last slide; it has finished once the clip bounces.
    const std::shared_ptr<TCommand>& GetSlideCommand() const { return mSlideCommand; }
    std::shared_ptr<Scene> GetScene() const { return mScene.lock(); }
    std::shared_ptr<TakeUseGamesBase> GetOwner() const { return mOwner.lock(); }

private:
    std::weak_ptr<TakeUseGamesBase> mOwner;
    std::string msName;
    std::string msClipPath;
    std::wstring msSavedTooltip;
    std::int32_t miSavedCursor = 0;
    std::shared_ptr<BaseObject> mPointerObject;
    std::shared_ptr<BaseObject> mTarget;
    std::shared_ptr<ClipBase> mPlacedClip;
    Handler mHandler;
    Lume::LumeVector2 mPosition;
    std::shared_ptr<TCommand> mSlideCommand;
    std::weak_ptr<Scene> mScene;

    friend class boost::serialization::access;
    template <class Archive> void save(Archive& ar, const unsigned int version) const;
    template <class Archive> void load(Archive& ar, const unsigned int version);
    BOOST_SERIALIZATION_SPLIT_MEMBER()
};
