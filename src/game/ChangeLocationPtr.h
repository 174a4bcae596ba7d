// The arrow that leads to another sub-scene or location: a copy of a library
// clip put in place of a placeholder under "_root", with a clickable object
// that its creator supplies and whose click handler does the move. Every
// enabling slides the clip in from below and lets it bounce.
#pragma once

#include "graphics/Vector.h"

#include <boost/serialization/access.hpp>
#include <boost/serialization/split_member.hpp>

#include <memory>
#include <string>

class BaseObject;
class ClipBase;
class TakeUseGamesBase;
class TCommand;

namespace Lume {
class TTransform;
}

class ChangeLocationPtr {
public:
    // Only for loading: empty names and pointers.
    ChangeLocationPtr();
    // name: the placeholder under "_root"; libraryClip: the clip under
    // "_libray" that is copied; sound: played on enabling, empty for none. Then Reset.
    ChangeLocationPtr(std::weak_ptr<TakeUseGamesBase> owner, const char* name, const char* libraryClip,
                      const char* sound);
    ChangeLocationPtr(const ChangeLocationPtr&) = delete;
    ChangeLocationPtr& operator=(const ChangeLocationPtr&) = delete;

    // Places the library copy and enables or disables; the arrow object's
    // button shows the hand cursor. False, keeping nothing, without owner,
    // scene, placeholder or library clip.
    bool Init(std::shared_ptr<BaseObject> arrowObject, bool enable);
    void SetEnabled(bool enable);
    // Disabled, then without arrow object and placed clip.
    void Reset();
    std::shared_ptr<Lume::TTransform> GetClipTransform() const;

    // --- Class-wide value, set once by the application's loading step ---
    // A negative id is stored as -1.
    static void SetCursorId(int cursor);
    static int GetCursorId();
    // Back to -1 (for a fresh run; tests use it).
    static void ResetClassValues();

    // --- Fields ---
    const std::string& GetName() const { return msName; }
    const std::string& GetClipPath() const { return msClipPath; }
    const std::string& GetLibraryClip() const { return msLibraryClip; }
    const std::string& GetSound() const { return msSound; }
    const std::shared_ptr<BaseObject>& GetArrowObject() const { return mArrowObject; }
    const std::shared_ptr<ClipBase>& GetPlacedClip() const { return mPlacedClip; }
    const Lume::LumeVector2& GetPosition() const { return mPosition; }
    // The last slide; it has finished once the clip bounces.
    const std::shared_ptr<TCommand>& GetSlideCommand() const { return mSlideCommand; }
    std::shared_ptr<TakeUseGamesBase> GetOwner() const { return mOwner.lock(); }

private:
    std::weak_ptr<TakeUseGamesBase> mOwner;
    std::string msName;
    std::string msClipPath;
    std::string msLibraryClip;
    std::string msSound;
    std::shared_ptr<BaseObject> mArrowObject;
    std::shared_ptr<ClipBase> mPlacedClip;
    Lume::LumeVector2 mPosition;
    std::shared_ptr<TCommand> mSlideCommand;

    friend class boost::serialization::access;
    template <class Archive> void save(Archive& ar, const unsigned int version) const;
    template <class Archive> void load(Archive& ar, const unsigned int version);
    BOOST_SERIALIZATION_SPLIT_MEMBER()
};
