/*
 * Carries a mouse press from the object's button to the handlers a location has bound. The button
 * made by BaseObject calls the virtual hooks; a left press goes through Click, which shows the
 * message, tells the owner and runs mOnClick, and then the sound and the pressed look follow. Held
 * items take another way in: HitTest finds whether a point lies on the object, and Use passes the
 * item to mOnUse. mActive gates clicks, item use, hit tests and drawing. Handlers may change the
 * object while they run, so the order of steps around each call matters.
 */
#include "objects/ActiveObject.h"

#include "common/Log.h"
#include "clips/ClipBase.h"
#include "clips/Scene.h"
#include "graphics/MemoryImage.h"
#include "objects/GameObjectOwner.h"
#include "scene/TransformTree.h"
#include "widgets/ButtonEx.h"
#include "widgets/CursorTooltip.h"

#include <cmath>

std::uint8_t gActiveObjectSavedFlag = 0;

namespace {

// A mask pixel hits only above this alpha.
constexpr std::uint32_t kActiveObjectHitAlpha = 128;
constexpr float kActiveObjectMessageFade = 0.2f;

} // namespace

ActiveObject::ActiveObject()
{
    gActiveObjectSavedFlag = 0;
}

ActiveObject::ActiveObject(const char* name, const char* clipPath, const std::shared_ptr<Scene>& scene)
    : BaseObject(name, clipPath, scene)
{
}

// The base part copies the index, self pointer and transform of the original, so SharedFromThis on
// a copy answers the original.
ActiveObject::ActiveObject(const ActiveObject& other)
    : BaseObject(other),
      mbReserved(other.mbReserved),
      mbShowMessage(other.mbShowMessage),
      mOnUse(other.mOnUse),
      mOnClick(other.mOnClick),
      mOnRightClick(other.mOnRightClick),
      mOnMouseEnter(other.mOnMouseEnter),
      mOnMouseLeave(other.mOnMouseLeave),
      msClickSound(other.msClickSound),
      msStateClip(other.msStateClip)
{
}

ActiveObject::~ActiveObject()
{
    mOnUse = nullptr;
    mOnClick = nullptr;
    mOnRightClick = nullptr;
    mOnMouseEnter = nullptr;
    mOnMouseLeave = nullptr;
    msClickSound.clear();
    msStateClip.clear();
}

std::shared_ptr<ActiveObject> ActiveObject::Create(const char* name, const char* clipPath,
                                                   const std::shared_ptr<Scene>& scene)
{
    auto object = std::make_shared<ActiveObject>(name, clipPath, scene);
    // The self pointer can be set only here: while the constructor runs, no shared_ptr owns the
    // object yet.
    object->SetSelf(object);
    return object;
}

std::shared_ptr<ActiveObject> ActiveObject::SharedFromThis() const
{
    return std::static_pointer_cast<ActiveObject>(mSelf.lock());
}

bool ActiveObject::CreateButton(Lume::Image* image)
{
    if (!BaseObject::CreateButton(image))
        return false;
    // Runs after the base form, which applied mAlphaHit, so an image button tests alpha whatever
    // that flag says.
    mButton->SetAlphaHitTest(true);
    return true;
}

bool ActiveObject::CreateButton()
{
    // Goes to BaseObject's sized form, which calls the base CreateButton by its qualified name; a
    // plain virtual call there would come back here without end.
    return CreateButton(16, 16);
}

void ActiveObject::DrawObject(Lume::Graphics* g)
{
    if (mDrawable && mActive)
        BaseObject::DrawObject(g);
}

void ActiveObject::OnLeftDown()
{
    // Whether the press reached the object, before a handler changes it.
    const bool taken = mVisible && mActive;
    // Runs before the sound test below, so a handler that hides or deactivates the object also
    // silences its click sound. The result is ignored: the sound needs no click handler.
    Click();
    if (!msClickSound.empty() && mVisible && mActive && mOwner != nullptr)
        mOwner->PlaySound(msClickSound, 0, 1.0, false, 0.0f, false);
    mPressed = true;
    // The state clip follows the pressed flag; a handler that deactivated the
    // object has already had the button released, so the pressed look stays.
    if (taken)
        ShowStateClip(true);
}

void ActiveObject::OnRightDown()
{
    RightClick();
}

void ActiveObject::OnLeftUp()
{
    mPressed = false;
    ShowStateClip(false);
}

void ActiveObject::ShowStateClip(bool shown)
{
    if (msStateClip.empty())
        return;
    // Scene and clip are looked up on each call, so a scene that has gone is simply skipped.
    const std::shared_ptr<Scene> scene = mOwnerScene.lock();
    if (!scene)
        return;
    if (const std::shared_ptr<ClipBase> clip = scene->FindObject(msStateClip))
        clip->SetVisible(shown);
    else
        Lume::LogFormat("ActiveObject '%s': no state clip '%s'", mName.c_str(), msStateClip.c_str());
}

void ActiveObject::OnMouseEnter()
{
    // A fraction in the tooltip time is dropped: 2.7 would ask for 2.0.
    ShowTooltip(std::trunc(double(mTooltipTime)));
    // Set before the handler: if that calls mSetActive, the leave is still reported.
    mMouseOver = true;
    if (mOnMouseEnter)
        mOnMouseEnter();
}

void ActiveObject::OnMouseLeave()
{
    HideOwnTooltip();
    // Cleared before the handler, so a leave handler that calls mSetActive does not start a second
    // leave.
    mMouseOver = false;
    if (mOnMouseLeave)
        mOnMouseLeave();
}

eUseResult ActiveObject::Use(std::shared_ptr<Item>& item)
{
    if (!mActive || !mOnUse)
        return eUseNotTaken;
    // A copy runs: a handler may replace or clear the object's own.
    const UseHandler onUse = mOnUse;
    return onUse(*this, item);
}

bool ActiveObject::Click()
{
    if (!mActive)
        return false;
    if (mOwner == nullptr) {
        Lume::LogFormat("ActiveObject '%s' clicked without an owner", mName.c_str());
        return false;
    }
    if (mbShowMessage && !mMessageText.empty()) {
        mOwner->ShowMessage(L"", kActiveObjectMessageFade);
        // -1 stands for no time of its own; other values, 0 included, are passed on as the time.
        if (mMessageTime == -1)
            mOwner->ShowMessage(mMessageText, kActiveObjectMessageFade);
        else
            mOwner->ShowMessageFor(mMessageText, mMessageTime, kActiveObjectMessageFade);
    }
    // Reported before the handler and even without one, while the object is still as it was
    // clicked.
    mOwner->OnObjectClickedForHints(*this);
    if (!mOnClick)
        return false;
    // A copy runs: a handler may replace or clear the object's own.
    const ClickHandler onClick = mOnClick;
    onClick(*this);
    return true;
}

bool ActiveObject::RightClick()
{
    if (!mActive || !mOnRightClick)
        return false;
    const ClickHandler onRightClick = mOnRightClick;
    onRightClick(*this);
    return true;
}

bool ActiveObject::HitTest(float x, float y) const
{
    if (!mActive)
        return false;
    // The position is the rectangle's centre and the halves are whole numbers: at x = 100 a width
    // of 33 gives a half of 16 and a span of 84 to 116.
    const Lume::LumeVector2 position = GetPosition();
    const int halfWidth = mWidth / 2;
    const int halfHeight = mHeight / 2;
    if (x < position.x - float(halfWidth) || x > position.x + float(halfWidth) || y < position.y - float(halfHeight) ||
        y > position.y + float(halfHeight))
        return false;
    if (mHitMaskImage == nullptr)
        return true;
    // The right edge counts as inside, so it needs the clamp: width 32 at x = 100 turns 116 into
    // column 32, held to 31. The inner max keeps the upper bound from falling below 0 for an empty
    // object.
    const int column = std::clamp(int(x - position.x + float(halfWidth)), 0, std::max(mWidth - 1, 0));
    const int row = std::clamp(int(y - position.y + float(halfHeight)), 0, std::max(mHeight - 1, 0));
    // A mask smaller than the object covers only its own pixels.
    auto* mask = dynamic_cast<Lume::MemoryImage*>(mHitMaskImage);
    if (mask == nullptr || column >= mask->GetWidth() || row >= mask->GetHeight())
        return false;
    const std::uint32_t* bits = mask->GetBits();
    if (bits == nullptr)
        return false;
    // Rows follow each other in the mask: with a mask 40 wide, column 5 of row 2 is pixel 85.
    // Alpha is the top byte, and 128 itself still misses.
    const std::uint32_t pixel = bits[std::size_t(column) + std::size_t(row) * std::size_t(mask->GetWidth())];
    return (pixel >> 24) > kActiveObjectHitAlpha;
}
