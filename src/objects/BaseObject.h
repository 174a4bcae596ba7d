// The base of every object the player meets in a location's scene, the
// process-wide table of the live ones, and handles into that table.
//
// An object ties together a clip of its scene (it puts a small render
// delegate into the clip "<clip path>.<name>"), an invisible button over its
// area (id 1000 + its table index, listened to by its owner game screen) and
// a slot of ClicableMap. The slot index is the object's identity for the
// button, the delegate and the handles, none of which keeps it alive.
#pragma once

#include "scene/ClipContent.h"

#include <boost/serialization/access.hpp>
#include <boost/serialization/export.hpp>
#include <boost/serialization/split_member.hpp>
#include <boost/serialization/tracking.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class BaseObject;
class ClipBase;
class GameObjectOwner;
class Scene;

namespace Lume {
class ButtonEx;
class CursorTooltip;
class Graphics;
class Image;
class TTransformTree;
class Widget;
} // namespace Lume

namespace Pfx {
class pfxParticleSystem;
}

inline constexpr int kClicableMapSize = 128;

// The live objects by index; an entry is set by the object that occupies it
// and cleared by it. Not owning.
extern std::array<BaseObject*, kClicableMapSize> ClicableMap;

// A handle to an object by table index; it never dangles: once its object is
// gone it designates nothing, or whichever object took the index since.
class BaseObjectRef {
public:
    BaseObjectRef() = default;
    BaseObjectRef(int index) : mIndex(index) {}

    bool operator==(const BaseObjectRef& other) const { return mIndex == other.mIndex; }

    // The index is in the table and its entry is set.
    bool IsValid() const;
    BaseObject* Get() const;
    int GetIndex() const { return mIndex; }

    // The first set entry after `after` whose object has exactly that name;
    // -1 when there is none. After 127 or more nothing is left to scan; below
    // -1 the whole table is scanned.
    BaseObjectRef& FindNextByName(int after, const char* name);
    // FindNextByName from -1: the whole table.
    BaseObjectRef& FindByName(const char* name);

private:
    std::int32_t mIndex = -1;
};

class BaseObject : public Lume::TRenderable {
public:
    // The content an object puts into its clip: it draws the object when the
    // clip is drawn and, when following, moves the object with the clip. It
    // knows the object only by index.
    class BaseRenderDelegate : public Lume::TUpdatable {
    public:
        BaseRenderDelegate() = default;
        explicit BaseRenderDelegate(int objectIndex) : mObjectIndex(objectIndex) {}

        std::shared_ptr<Lume::TClipContent> Clone() const override;
        void ShowDebugInfo() override {}
        // The object's Draw, when the index has one.
        void Draw(Lume::Graphics* g, const Lume::LumeTransform2D& m) override;
        // When following: the object's SetPosition with the translation.
        void SetTransform(const Lume::LumeTransform2D& m) override;

        void SetFollow(bool follow) { mFollow = follow; }
        bool GetFollow() const { return mFollow; }
        int GetObjectIndex() const { return mObjectIndex; }

    private:
        std::int32_t mObjectIndex = -1;
        bool mFollow = false;

        friend class boost::serialization::access;
        template <class Archive>
        void serialize(Archive& ar, const unsigned int version);
    };

    static constexpr int kButtonIdBase = 1000;

    // Only for loading: the initial values, no table entry and no scene.
    BaseObject();
    // Takes the lowest free table entry (none when all 128 are taken: index
    // -1), names itself "BaseObject%02d" after the index when the name is
    // null or empty, uses "_root" for a null or empty clip path, and attaches.
    BaseObject(const char* name, const char* clipPath, const std::shared_ptr<Scene>& scene);
    // A copy shares neither the button nor the delegate of the original, and
    // takes no table entry: destroying it leaves the original whole.
    BaseObject(const BaseObject& other);
    BaseObject& operator=(const BaseObject&) = delete;
    // Clears the table entry while it still holds this object, detaches and
    // removes the button.
    ~BaseObject() override;

    // --- Clip content ---
    std::shared_ptr<Lume::TClipContent> Clone() const override = 0;
    void ShowDebugInfo() override {}
    // DrawObject when the object is not owner-drawn.
    void Draw(Lume::Graphics* g, const Lume::LumeTransform2D& m) override;

    // --- Virtual operations, in their order ---
    // The no-argument form, then sized w x h and centred on the object.
    virtual bool CreateButton(int width, int height);
    // The no-argument form, then the image as the button's image and hit mask;
    // a non-null image sizes the button to the image and the object to one cell.
    virtual bool CreateButton(Lume::Image* image);
    // A new 1 x 1 button for the owner (the previous one removed first);
    // false without an owner.
    virtual bool CreateButton();
    // The button takes the flag when it is off or the button has an image.
    virtual void SetAlphaHitTest(bool on);
    // DrawObject when the object is owner-drawn.
    virtual void DrawOwned(Lume::Graphics* g);
    // The transform's translation; the button centred there (integer halves).
    virtual void SetPosition(float x, float y);
    // The object's own drawing; nothing here.
    virtual void DrawObject(Lume::Graphics* g);
    virtual void OnLeftDown();
    virtual void OnRightDown();
    virtual void OnLeftUp();
    virtual void OnMouseEnter();
    virtual void OnMouseLeave();

    // --- The table ---
    // Null above 127 (a negative index taken as unsigned is above).
    static BaseObject* FromIndex(unsigned index);
    // Clears the entry while it holds this object, takes index -1 and removes
    // the button (whose id would otherwise reach the entry's next holder).
    void ReleaseTableEntry();

    // --- The clip ---
    // Puts the delegate into the object's clip; false (and a log line) when
    // the scene is gone, the clip is missing or already holds content.
    bool Attach();
    // Empties the clip when it holds this object's delegate.
    void Detach();
    // Empty when the scene is gone or the path does not resolve.
    std::shared_ptr<ClipBase> GetClip() const;
    void SetName(const std::string& name);
    void SetClipPath(const std::string& path);
    void SetRotation(float degrees);
    void Rotate(float degrees);
    // The delegate's follow flag; false without a delegate.
    bool SetRenderFlags(bool follow);
    // The effect started at the object's world position by the owner; empty
    // for a null id or without an owner.
    std::shared_ptr<Pfx::pfxParticleSystem> SpawnParticles(const char* id, bool flag);

    // --- The button ---
    void RemoveButton();
    // Sized to the object's width and height and centred on it.
    void UpdateButtonRect();
    void SetHitMaskImage(Lume::Image* image);
    void BringButtonToFront();
    void SendButtonToBack();
    void PutButtonInFront(Lume::Widget* other);

    // --- Flags; the button is enabled exactly while visible, enabled and active ---
    void SetHidden(bool hidden);
    // Leaves the object first when the mouse is over it. Registered as
    // "BaseObject::mSetActive", so bound calls of it can be saved.
    void mSetActive(bool active);
    // Changes only the enabled flag and the button; visible and active are not consulted.
    void SetDisabled(bool disabled);

    // --- Fields ---
    GameObjectOwner* GetOwner() const { return mOwner; }
    void SetOwner(GameObjectOwner* owner) { mOwner = owner; }
    int GetWidth() const { return mWidth; }
    int GetHeight() const { return mHeight; }
    void SetSize(int width, int height)
    {
        mWidth = static_cast<std::int16_t>(width);
        mHeight = static_cast<std::int16_t>(height);
    }
    int GetMessageTime() const { return mMessageTime; }
    void SetMessageTime(int seconds) { mMessageTime = seconds; }
    const std::wstring& GetMessageText() const { return mMessageText; }
    void SetMessageText(const std::wstring& text) { mMessageText = text; }
    const std::wstring& GetTooltipText() const { return mTooltipText; }
    void SetTooltipText(const std::wstring& text) { mTooltipText = text; }
    float GetTooltipTime() const { return mTooltipTime; }
    void SetTooltipTime(float seconds) { mTooltipTime = seconds; }
    float GetSecondTime() const { return mSecondTime; }
    void SetSecondTime(float value) { mSecondTime = value; }
    const std::shared_ptr<Lume::TTransformTree>& GetTransform() const { return mTransform; }
    // The world position of the transform.
    Lume::LumeVector2 GetPosition() const;
    bool IsOwnerDrawn() const { return mOwnerDrawn; }
    void SetOwnerDrawn(bool ownerDrawn) { mOwnerDrawn = ownerDrawn; }
    bool GetSpareFlag() const { return mSpareFlag; }
    void SetSpareFlag(bool flag) { mSpareFlag = flag; }
    const std::weak_ptr<BaseObject>& GetSelf() const { return mSelf; }
    void SetSelf(const std::weak_ptr<BaseObject>& self) { mSelf = self; }
    bool IsDrawable() const { return mDrawable; }
    void SetDrawable(bool drawable) { mDrawable = drawable; }
    bool IsPressed() const { return mPressed; }
    bool IsMouseOver() const { return mMouseOver; }
    bool IsEnabled() const { return mEnabled; }
    bool IsVisible() const { return mVisible; }
    bool IsActive() const { return mActive; }
    bool GetAlphaHitTest() const { return mAlphaHit; }
    bool IsGlimmering() const { return mGlimmering; }
    void SetGlimmering(bool glimmering) { mGlimmering = glimmering; }
    const std::string& GetName() const { return mName; }
    const std::string& GetClipPath() const { return mClipPath; }
    const std::shared_ptr<BaseRenderDelegate>& GetRenderDelegate() const { return mRenderDelegate; }
    Lume::Image* GetHitMaskImage() const { return mHitMaskImage; }
    int GetIndex() const { return mIndex; }
    const std::shared_ptr<Lume::ButtonEx>& GetButton() const { return mButton; }
    const std::weak_ptr<Scene>& GetOwnerScene() const { return mOwnerScene; }

protected:
    // Sets the button's enabled state from visible, enabled and active.
    void ApplyEnablingRule();
    // Shows the tooltip text in the owner's tooltip box for that long.
    void ShowTooltip(double seconds);
    // Hides the box this object showed, unless another object showed it since.
    void HideOwnTooltip();

    GameObjectOwner* mOwner = nullptr;
    std::int16_t mWidth = 1;
    std::int16_t mHeight = 1;
    std::int32_t mMessageTime = -1;
    std::wstring mMessageText;
    std::wstring mTooltipText;
    // The tooltip box showing this object's tooltip, and its show count then.
    std::weak_ptr<Lume::CursorTooltip> mTooltipBox;
    int mTooltipShowCount = -1;
    float mTooltipTime = 5.0f;
    float mSecondTime = 0.8f;
    std::shared_ptr<Lume::TTransformTree> mTransform;
    bool mOwnerDrawn = true;
    bool mSpareFlag = false;
    std::weak_ptr<BaseObject> mSelf;
    bool mDrawable = true;
    bool mPressed = false;
    bool mMouseOver = false;
    bool mEnabled = true;
    bool mVisible = true;
    bool mActive = true;
    bool mAlphaHit = false;
    bool mGlimmering = false;
    std::string mName;
    std::string mClipPath = "_root";
    std::shared_ptr<BaseRenderDelegate> mRenderDelegate;
    Lume::Image* mHitMaskImage = nullptr;
    std::int32_t mIndex = -1;
    std::shared_ptr<Lume::ButtonEx> mButton;
    std::weak_ptr<Scene> mOwnerScene;

private:
    // Takes the entry at the index; false when it is outside the table or set.
    bool TakeTableEntry(int index);

    friend class boost::serialization::access;
    template <class Archive>
    void save(Archive& ar, const unsigned int version) const;
    template <class Archive>
    void load(Archive& ar, const unsigned int version);
    BOOST_SERIALIZATION_SPLIT_MEMBER()
};

BOOST_CLASS_EXPORT_KEY2(BaseObject, "BaseObject")
BOOST_CLASS_EXPORT_KEY2(BaseObject::BaseRenderDelegate, "BaseObject::BaseRenderDelegate")
BOOST_CLASS_TRACKING(BaseObject, boost::serialization::track_always)
BOOST_CLASS_TRACKING(BaseObject::BaseRenderDelegate, boost::serialization::track_always)
