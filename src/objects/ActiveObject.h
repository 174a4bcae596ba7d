// The clickable object of a location's scene: a door, a drawer, anything the
// player clicks or uses an item on. The location binds its handlers (member
// functions registered by name, so that they survive a save); the object
// adds a click sound, a rectangle or mask hit test for held items, the cursor
// tooltip and the message shown on a click.
#pragma once

#include "objects/BaseObject.h"

#include <boost/serialization/access.hpp>
#include <boost/serialization/export.hpp>
#include <boost/serialization/tracking.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class Item;

// A process-wide byte of the ActiveObject records: the application sets it to
// 1 at start-up, every object made for loading clears it, and reading a
// record stores the byte read. Nothing else uses it.
extern std::uint8_t gActiveObjectSavedFlag;

// The answer of a use handler.
enum eUseResult : std::int32_t {
    // The caller tries the next object.
    eUseNotTaken = 0,
    eUseUsed = 1,
    // Handled with a warning: the player keeps the item.
    eUseWarning = 2,
};

class ActiveObject : public BaseObject {
public:
    using UseHandler = std::function<eUseResult(ActiveObject&, std::shared_ptr<Item>&)>;
    using ClickHandler = std::function<void(ActiveObject&)>;
    using MouseHandler = std::function<void()>;

    // Only for loading.
    ActiveObject();
    ActiveObject(const char* name, const char* clipPath, const std::shared_ptr<Scene>& scene);
    // Copies the base part (see BaseObject's copy), both flags, the five
    // callbacks and the click sound.
    ActiveObject(const ActiveObject& other);
    ActiveObject& operator=(const ActiveObject&) = delete;
    // Clears the callbacks and the click sound before the base part goes.
    ~ActiveObject() override;

    // A new object owned by the answer, its self pointer set.
    static std::shared_ptr<ActiveObject> Create(const char* name, const char* clipPath,
                                                const std::shared_ptr<Scene>& scene);
    // Empty once nothing owns the object.
    std::shared_ptr<ActiveObject> SharedFromThis() const;

    // --- Virtual operations, in their order ---
    // Active objects are never cloned by the clip tree.
    std::shared_ptr<Lume::TClipContent> Clone() const override { return nullptr; }
    using BaseObject::CreateButton;
    // The base form, then the alpha hit test on when it succeeded.
    bool CreateButton(Lume::Image* image) override;
    // A 16 x 16 button.
    bool CreateButton() override;
    // The base drawing only while drawable and active.
    void DrawObject(Lume::Graphics* g) override;
    // Click, the click sound when visible and active, then pressed.
    void OnLeftDown() override;
    void OnRightDown() override;
    void OnLeftUp() override;
    // The tooltip shown for the tooltip time, then mOnMouseEnter.
    void OnMouseEnter() override;
    // The tooltip hidden unless another object showed it since, then mOnMouseLeave.
    void OnMouseLeave() override;
    // Not taken when inactive or without a use handler; else the handler's answer.
    virtual eUseResult Use(std::shared_ptr<Item>& item);
    // False when inactive; else the message, the hint count, and mOnClick
    // (true) when there is one.
    virtual bool Click();
    // False when inactive or without a handler; else the handler, true.
    virtual bool RightClick();

    // The object is active and (x, y) lies within its rectangle (edges
    // inside) and, with a hit mask, on a mask pixel of alpha above 128.
    bool HitTest(float x, float y) const;

    // Persisted; nothing reads it.
    bool mbReserved = true;
    // A click shows the message text.
    bool mbShowMessage = true;
    UseHandler mOnUse;
    ClickHandler mOnClick;
    ClickHandler mOnRightClick;
    MouseHandler mOnMouseEnter;
    MouseHandler mOnMouseLeave;
    // Played on a left press when not empty.
    std::string msClickSound;
    // Full dotted path of a clip of the object's scene that a left press on
    // the visible, active object shows and the release hides again (a
    // pressed look); empty for none. Not part of the saved record.
    std::string msStateClip;

private:
    void ShowStateClip(bool shown);

    friend class boost::serialization::access;
    // The record comes with the object archives.
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

BOOST_CLASS_EXPORT_KEY2(ActiveObject, "ActiveObject")
BOOST_CLASS_TRACKING(ActiveObject, boost::serialization::track_always)
