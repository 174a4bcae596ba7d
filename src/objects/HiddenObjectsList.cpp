/*
 * Runs a search for listed things: it keeps text entries with their counts, draws them in columns
 * and takes over the items the player finds. A collected item waits in two queues, first pulsing
 * in place, then flying to its entry, and is credited on arrival. When nothing remains, a running
 * list finishes, calls its callback and reports to the owner. The owner is held weakly and drives
 * the list, so a list has to be registered with it to move. Font, strike image and area are shared
 * by all lists. The saved record includes both queues, so finds resume mid-motion.
 */
#include "objects/HiddenObjectsList.h"

#include "app/AppGlobals.h"
#include "common/RuntimeRand.h"
#include "clips/Scene.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "objects/GameObjectOwner.h"
#include "objects/Item.h"
#include "registry/ArchiveGuard.h"
#include "registry/BinaryArchive.h"
#include "registry/BoundCalls.h"
#include "registry/FunctionInfo.h"
#include "scene/BezierPath.h"
#include "scene/ValueSerialization.h"

#include <boost/serialization/base_object.hpp>
#include <boost/serialization/collection_size_type.hpp>
#include <boost/serialization/shared_ptr.hpp>
#include <boost/serialization/split_member.hpp>
#include <boost/serialization/weak_ptr.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

// Stands after the archive headers, because Boost instantiates the class's serializers for the
// archives known at this point.
BOOST_CLASS_EXPORT_IMPLEMENT(HiddenObjectsList)

namespace {

// The settings shared by all lists. The font and the image are borrowed: nothing here deletes
// them.
struct HiddenListClassValues {
    Lume::Font* font = nullptr;
    Lume::Image* strikeImage = nullptr;
    float areaWidth = HiddenObjectsList::kAreaWidth;
    float areaHeight = HiddenObjectsList::kAreaHeight;
};

// A function-local static is built on first use, so the values are ready even for code that runs
// during static initialization.
HiddenListClassValues& HiddenListValues()
{
    static HiddenListClassValues values;
    return values;
}

// Ties the method to a name, as BaseObject does for its own mSetActive, so that a completion
// callback bound to it can go into a saved record.
const Lume::nsFunctionInfo::cFunctionInfo<void (HiddenObjectsList::*)(bool)>
    gHiddenListSetActiveInfo("HiddenObjectsList::mSetActive", &HiddenObjectsList::mSetActive);

constexpr const char* kHiddenListStartSound = "SND_COMMON_HO_FINISH";
constexpr const char* kHiddenListEndSound = "SND_COMMON_HO_START";
constexpr const char* kHiddenListPenaltySound = "SOUND_PENALTY";
// The penalty's control points keep this far from the ends and from each other.
constexpr float kHiddenListPenaltyGap = 20.0f;
// A cursor that is not a number would never give a point far enough away.
constexpr int kHiddenListPenaltyDraws = 1000;
// Wide enough that an entry does not wrap: the columns are spaced by measured width, not by this
// rectangle.
constexpr float kHiddenListWrapWidth = 10000000.0f;
constexpr float kHiddenListFlightTargetShift = 10.0f;

struct HiddenListFontMetrics {
    int ascent = 0;
    int ascentPadding = 0;
    int height = 0;
};

// Without a font all three values stay 0, so layout and updates still run and the rows simply fall
// on one line.
HiddenListFontMetrics HiddenListMetrics()
{
    HiddenListFontMetrics metrics;
    if (Lume::Font* font = HiddenListValues().font) {
        metrics.ascent = font->GetAscent();
        metrics.ascentPadding = font->GetAscentPadding();
        metrics.height = font->GetHeight();
    }
    return metrics;
}

float HiddenListDistance(const Lume::LumeVector2& a, const Lume::LumeVector2& b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return Lume::FloatSqrt(dx * dx + dy * dy);
}

// With a non-negative draw this gives 220 to 290 in steps of 10; a draw of 13 gives 13 % 8 = 5, so
// 270.
int HiddenListPenaltyOffset()
{
    return (Lume::RuntimeRand() % 8) * 10 + 220;
}

// A point of the box spanned by the two ends.
Lume::LumeVector2 HiddenListPenaltyPoint(const Lume::LumeVector2& start, const Lume::LumeVector2& end)
{
    const float minX = std::min(start.x, end.x);
    const float minY = std::min(start.y, end.y);
    const float width = std::fabs(end.x - start.x);
    const float height = std::fabs(end.y - start.y);
    // The draw picks a whole percentage from 0 to 99 of the side. With minX 350, width 250 and a
    // draw of 40, x is 350 + 100 = 450. The far edge itself is not reached.
    const float x = std::trunc(minX + float(Lume::RuntimeRand() % 100) * width / 100.0f);
    const float y = minY + float(Lume::RuntimeRand() % 100) * height / 100.0f;
    return {x, y};
}

} // namespace

// --- Construction ---------------------------------------------------------------------

HiddenObjectsList::HiddenObjectsList() = default;

HiddenObjectsList::HiddenObjectsList(const std::shared_ptr<GameObjectOwner>& owner, const std::string& name)
    : msName(name), mOwner(owner)
{
}

// A list that goes while running still ends its timer and reports a failed search. The callback is
// not run then, since Finish calls it on success only.
HiddenObjectsList::~HiddenObjectsList()
{
    if (mbRunning)
        Finish(false);
    if (const std::shared_ptr<GameObjectOwner> owner = mOwner.lock())
        owner->UnregisterHiddenObjectsList(this);
}

// The way to make a list that can register: the constructor cannot know the shared_ptr that will
// hold it, so mSelf is set afterwards, and Register needs mSelf. Answers null without an owner.
std::shared_ptr<HiddenObjectsList> HiddenObjectsList::Create(const std::shared_ptr<GameObjectOwner>& owner,
                                                             const std::string& name)
{
    if (!owner)
        return nullptr;
    auto list = std::make_shared<HiddenObjectsList>(owner, name);
    list->mSelf = list;
    list->Register();
    return list;
}

// Does nothing while the owner is gone or mSelf is not set, as for a list made by the constructor
// alone. Repeated calls are harmless, because the owner ignores a list it already has.
void HiddenObjectsList::Register()
{
    const std::shared_ptr<GameObjectOwner> owner = mOwner.lock();
    if (owner && !mSelf.expired())
        owner->RegisterHiddenObjectsList(mSelf);
}

// --- Process-wide settings ------------------------------------------------------------

void HiddenObjectsList::SetFont(Lume::Font* font)
{
    HiddenListValues().font = font;
}

Lume::Font* HiddenObjectsList::GetFont()
{
    return HiddenListValues().font;
}

void HiddenObjectsList::SetStrikeImage(Lume::Image* image)
{
    HiddenListValues().strikeImage = image;
}

Lume::Image* HiddenObjectsList::GetStrikeImage()
{
    return HiddenListValues().strikeImage;
}

void HiddenObjectsList::SetArea(float width, float height)
{
    HiddenListValues().areaWidth = width;
    HiddenListValues().areaHeight = height;
}

Lume::LumeVector2 HiddenObjectsList::GetArea()
{
    return {HiddenListValues().areaWidth, HiddenListValues().areaHeight};
}

void HiddenObjectsList::ResetClassValues()
{
    // Drops the pointers and restores the default area for all lists at once; entries already laid
    // out keep their old margins and spacing until the next LayoutColumns.
    HiddenListValues() = HiddenListClassValues();
}

// --- The kinds ------------------------------------------------------------------------

void HiddenObjectsList::AddHiddenType(const std::wstring& name, const std::string& type, int count)
{
    sHiddenType kind;
    kind.mName = name;
    kind.mType = type;
    kind.miCount = count;
    mTypes.push_back(std::move(kind));
    // The count is added even when a kind of the same name or type exists, since this method does
    // not merge. Kinds that share a type are credited together in Arrive.
    miRemaining += count;
    Register();
}

void HiddenObjectsList::AddHiddenItem(const std::wstring& name, const std::string& type)
{
    Register();
    // Entries are merged by name, not by type. A second item with a known name raises that entry's
    // count, and the type passed with it is ignored in favour of the first one.
    const auto same = std::find_if(mTypes.begin(), mTypes.end(),
                                   [&](const sHiddenType& kind) { return kind.mName == name; });
    if (same != mTypes.end()) {
        ++same->miCount;
    } else {
        sHiddenType kind;
        kind.mName = name;
        kind.mType = type;
        kind.miCount = 1;
        mTypes.push_back(std::move(kind));
    }
    ++miRemaining;
}

// The suffix is fixed, so the column width does not shift while the found count changes.
// RebuildTexts puts the real numbers into the drawn text.
std::wstring HiddenObjectsList::MeasuredText(const sHiddenType& kind) const
{
    return mbShowCounts && kind.miCount > 1 ? kind.mName + L" 0/0" : kind.mName;
}

void HiddenObjectsList::RebuildTexts()
{
    for (sHiddenType& kind : mTypes) {
        kind.mText = kind.mName;
        if (mbShowCounts && kind.miCount > 1) {
            // Two ints of up to 11 characters, the space, the slash and the terminator need 25
            // bytes, so 32 hold every value. The characters are plain ASCII and can be widened one
            // by one.
            char counts[32];
            std::snprintf(counts, sizeof(counts), " %d/%d", int(kind.miFound), int(kind.miCount));
            for (const char* c = counts; *c != '\0'; ++c)
                kind.mText += wchar_t(static_cast<unsigned char>(*c));
        }
    }
}

// Stores the result in miColumnWidth as well as answering it. An empty list gives -1; entries
// without a font give 0.
int HiddenObjectsList::MeasureWidestEntry()
{
    miColumnWidth = -1;
    Lume::Font* font = GetFont();
    for (const sHiddenType& kind : mTypes) {
        int width = 0;
        if (font != nullptr)
            for (const wchar_t c : MeasuredText(kind))
                width += font->CharWidth(c);
        miColumnWidth = std::max(miColumnWidth, width);
    }
    return miColumnWidth;
}

// Sets the margins and the column spacing from the shared area. Call it again after the kinds, the
// font or the area change: Draw measures the column width anew but leaves spacing and margins
// alone.
void HiddenObjectsList::LayoutColumns()
{
    const int kinds = int(mTypes.size());
    const int size = std::max(1, int(miColumnSize));
    // Rounds up: with 11 kinds and a column size of 5 this is (4 + 11) / 5 = 3 columns.
    const int columns = (size - 1 + kinds) / size;
    const int widest = MeasureWidestEntry();
    const Lume::LumeVector2 area = GetArea();
    if (columns == 1) {
        miColumnSpacing = 0;
        mMargin.x = (area.x - float(widest)) * 0.5f;
    } else {
        // With several columns mMargin.x is an input, not a result, and the space left over goes
        // between the columns. For an area 800 wide, a margin of 50 and three columns of 200, free
        // is 700 - 600 = 100 and the spacing 50, before the minimum applies.
        const int free = int((area.x - 2.0f * mMargin.x) - float(widest * columns));
        miColumnSpacing = columns != 1 ? free / (columns - 1) : 0;
        if (miColumnSpacing < kMinColumnSpacing)
            miColumnSpacing = kMinColumnSpacing;
    }
    const int rows = kinds < size ? kinds : size;
    mMargin.y = (area.y - float(HiddenListMetrics().height * rows)) * 0.5f;
}

// Entries fill a column downwards before the next one starts: index 7 with a column size of 5
// lands in column 1, row 2. The point is where the text is written, its baseline, not its top.
Lume::TPoint<int> HiddenObjectsList::EntryOrigin(int index, int x0, int y0) const
{
    const HiddenListFontMetrics metrics = HiddenListMetrics();
    const int size = std::max(1, int(miColumnSize));
    const int x1 = x0 + int(mMargin.x);
    const int y1 = y0 + int(float(metrics.ascent) + mMargin.y - float(metrics.ascentPadding));
    return Lume::TPoint<int>(x1 + (index / size) * (miColumnSpacing + miColumnWidth),
                             y1 + (index % size) * metrics.height);
}

// The rectangle is relative to the list's own position. Its width comes from mText, so it is as
// current as the last RebuildTexts; an index outside the list gives an empty rectangle.
Lume::TRect<int> HiddenObjectsList::GetEntryRect(int index) const
{
    if (index < 0 || std::size_t(index) >= mTypes.size())
        return {};
    const Lume::TPoint<int> origin = EntryOrigin(index, 0, 0);
    const HiddenListFontMetrics metrics = HiddenListMetrics();
    Lume::Font* font = GetFont();
    const int width = font != nullptr ? font->StringWidth(mTypes[std::size_t(index)].mText) : 0;
    // The text's baseline lies ascent less padding below the origin.
    return {origin.mX, origin.mY - metrics.ascentPadding, width, metrics.height};
}

// --- Drawing --------------------------------------------------------------------------

void HiddenObjectsList::Draw(Lume::Graphics* g, const Lume::LumeTransform2D& m)
{
    if (g == nullptr)
        return;
    if (mbActive && mbRunning) {
        // The texts and the column width are refreshed before anything is placed, because
        // EntryOrigin and the panel use the width and the loop writes the texts.
        RebuildTexts();
        MeasureWidestEntry();
        const Lume::Color savedColor = g->GetColor();
        const bool savedColorize = g->GetColorizeImages();
        Lume::Font* const savedFont = g->GetFont();
        g->SetColorizeImages(true);
        // UpdateFlying adds this position to its stored targets, so items in flight follow the
        // list when its clip moves. It is taken over only while the list is active and running.
        mPosition = m.GetTranslation();
        const int x0 = int(mPosition.x);
        const int y0 = int(mPosition.y);
        const HiddenListFontMetrics metrics = HiddenListMetrics();
        const int kinds = int(mTypes.size());
        const int size = std::max(1, int(miColumnSize));
        const int columnStep = miColumnSpacing + miColumnWidth;
        if (mbDrawPanel) {
            g->SetColor(Lume::Color(0, 0, 0, 96));
            g->FillRect(x0, y0, int(float((kinds / size + 1) * columnStep) + 2.0f * mMargin.x),
                        int(float(metrics.height * std::min(kinds, size)) + 2.0f * mMargin.y));
        }
        // The graphics object is shared with the rest of the scene, so font, colour and colorizing
        // are put back after the loop.
        g->SetFont(GetFont());
        Lume::Image* const strike = GetStrikeImage();
        for (int i = 0; i < kinds; ++i) {
            const sHiddenType& kind = mTypes[std::size_t(i)];
            const Lume::TPoint<int> origin = EntryOrigin(i, x0, y0);
            const int x = origin.mX;
            const int y = origin.mY;
            const bool complete = kind.IsComplete();
            g->SetColor(complete && mbColorFound ? mFoundColor : mColor);
            g->WriteWordWrapped(
                Lume::TRect<float>(float(x), float(y), kHiddenListWrapWidth, float(metrics.height)),
                kind.mText);
            // The strike image is stretched to the width of the current text, counts included, and
            // drawn in white so that the entry's colour does not tint it.
            if (complete && mbStrikeFound && strike != nullptr) {
                g->SetColor(Lume::Color(255, 255, 255, 255));
                g->DrawImageStretch(strike, x, y - 12, g->StringWidth(kind.mText), strike->GetCelHeight());
            }
        }
        g->SetFont(savedFont);
        g->SetColor(savedColor);
        g->SetColorizeImages(savedColorize);
    }
    // Outside the test above, so that items on their way stay visible when the list is switched
    // off or has ended. They are owner-drawn by now, which means their own clips no longer draw
    // them.
    for (const sFloatingItem& record : mPoppingItems)
        if (record.mItem)
            record.mItem->DrawOwned(g);
    for (const sFloatingItem& record : mFlyingItems)
        if (record.mItem)
            record.mItem->DrawOwned(g);
}

// --- The search -----------------------------------------------------------------------

void HiddenObjectsList::Start()
{
    // Only a successful end bars a restart; after Finish(false) the list can be started again.
    if (mbFinished)
        return;
    const std::shared_ptr<GameObjectOwner> owner = mOwner.lock();
    // A scene set beforehand is kept. Finish clears it, so a restarted list takes the sub-scene
    // that is current then. OnMouseUp compares against it.
    if (mScene.expired() && owner)
        mScene = owner->GetCurrentSubGameScene();
    mbRunning = true;
    if (owner) {
        owner->PlaySound(kHiddenListStartSound, 0, 1.0, false, 0.0f, false);
        owner->ResetTimer(msName);
    }
}

// On success the list takes over the caller's item and empties the pointer; on false the item
// stays with the caller untouched. The entry's count does not change yet: Arrive does that when
// the flight ends.
bool HiddenObjectsList::CollectItem(std::shared_ptr<Item>& heldItem)
{
    if (!mbRunning || !heldItem)
        return false;
    const auto kind = std::find_if(mTypes.begin(), mTypes.end(),
                                   [&](const sHiddenType& entry) { return entry.mType == heldItem->msType; });
    if (kind == mTypes.end())
        return false;
    sFloatingItem record;
    record.mItem = heldItem;
    // While the item pulses, x holds the time of the find and y the index of its entry.
    // UpdatePopping later overwrites both with the flight target.
    record.mPoint = Lume::LumeVector2(Lume::gGameTimeSeconds, float(kind - mTypes.begin()));
    record.mfFlightScale = 0.0f;
    mPoppingItems.push_back(record);

    heldItem->ShowStateImage(Item::kStatePlaced);
    heldItem->PlayPickSound();
    // Disabled first of all for the button: the item can no longer be clicked while it travels.
    // Owner-drawn hands its drawing to this list's Draw.
    heldItem->SetDisabled(true);
    heldItem->SetOwnerDrawn(true);
    if (!msFoundParticle.empty())
        heldItem->SetFloatingParticle(msFoundParticle.c_str());
    heldItem.reset();
    // A find breaks the series of misses that leads to the penalty.
    miMissClicks = 0;
    return true;
}

// Credits the first entry of the type at once, without an item or a flight. The callback runs when
// the count lands on exactly 0; the running and finished flags are not changed here.
bool HiddenObjectsList::FoundItem(const std::string& type)
{
    const auto kind = std::find_if(mTypes.begin(), mTypes.end(),
                                   [&](const sHiddenType& entry) { return entry.mType == type; });
    if (kind == mTypes.end())
        return false;
    ++kind->miFound;
    --miRemaining;
    if (miRemaining == 0 && mOnCompleted) {
        // A copy is called, so the function object survives even if the callback replaces
        // mOnCompleted or drops the list.
        const Callback completed = mOnCompleted;
        completed();
    }
    return true;
}

// Ends the search. On success the order is: release the main list, callback, sound, then timer and
// report; on failure only the timer and the report remain. An owner that is gone is skipped.
void HiddenObjectsList::Finish(bool success)
{
    // The callback or the owner may drop the last other holder of this list.
    const std::shared_ptr<HiddenObjectsList> keep = mSelf.lock();
    // Cleared before any outside call, so that a callback that leads back here through Arrive or
    // the destructor does not finish the list twice.
    mbRunning = false;
    mbFinished = success;
    mScene.reset();
    if (success && mOnCompleted) {
        if (const std::shared_ptr<GameObjectOwner> owner = mOwner.lock())
            owner->SetHasMainHOList(false);
        const Callback completed = mOnCompleted;
        completed();
    }
    // Locked again rather than kept from above, since the callback may have let the owner go.
    if (const std::shared_ptr<GameObjectOwner> owner = mOwner.lock()) {
        if (success)
            owner->PlaySound(kHiddenListEndSound, 0, 1.0, false, 0.0f, false);
        const float seconds = owner->RemoveTimer(msName);
        owner->ReportHiddenObjectsFinished(success, seconds);
    }
}

void HiddenObjectsList::Update()
{
    if (const std::shared_ptr<GameObjectOwner> owner = mOwner.lock())
        if (owner->IsOwnerPaused())
            return;
    // Finish holds the list only until it returns, while the loop in UpdateFlying goes on with the
    // members afterwards. This reference covers the whole update.
    const std::shared_ptr<HiddenObjectsList> keep = mSelf.lock();
    const HiddenListFontMetrics metrics = HiddenListMetrics();
    // Truncated just as EntryOrigin truncates its offset, so the flight targets line up with the
    // drawn rows.
    const float baseY = std::trunc(float(metrics.ascent) + mMargin.y - float(metrics.ascentPadding));
    UpdatePopping(Lume::gGameTimeSeconds, baseY);
    UpdateFlying();
}

// Pulses each found item and, when its time is up, turns its record into a flight target and moves
// it to the flying queue. The index advances only when the record stays.
void HiddenObjectsList::UpdatePopping(float now, float baseY)
{
    const int size = std::max(1, int(miColumnSize));
    const float lineHeight = float(HiddenListMetrics().height);
    for (std::size_t i = 0; i < mPoppingItems.size();) {
        sFloatingItem& record = mPoppingItems[i];
        float t = now - record.mPoint.x;
        // A find stamped later than the clock (a restored state) moves on at once.
        if (!(t >= 0.0f))
            t = kPulseSeconds;
        t = std::min(t, kPulseSeconds);
        // One swell and back: the scale is 1 at t = 0, about 1.21 at 0.5, 1.3 at 1 and close to 1
        // again at 2.
        record.mItem->mfScale = std::sin(t * 0.5f * 3.14f) * 0.3f + 1.0f;
        if (t < kPulseSeconds) {
            ++i;
            continue;
        }
        // Read before mPoint is overwritten below, as the index lives in its y until then.
        const int kind = int(record.mPoint.y);
        const float column = float(kind / size);
        const float row = float(kind % size);
        // The target is an offset from the list's position, not a screen point. Entry 7 with a
        // column size of 5 aims at column 1, row 2, a little right of the text's start.
        record.mPoint.x =
            float(miColumnWidth + miColumnSpacing) * column + mMargin.x + kHiddenListFlightTargetShift;
        record.mPoint.y = lineHeight * row + baseY;
        record.mItem->ShowStateImage(Item::kStateHeld);
        record.mItem->StartFloatingParticle();
        record.mfFlightScale = 1.0f;
        mFlyingItems.push_back(record);
        // The next record slides into place i, so i stays. The reference to this record is dead
        // from here on.
        mPoppingItems.erase(mPoppingItems.begin() + std::ptrdiff_t(i));
    }
}

// Moves each item one step per update towards its entry, so the speed depends on the update rate
// and not on the clock.
void HiddenObjectsList::UpdateFlying()
{
    for (std::size_t i = 0; i < mFlyingItems.size();) {
        sFloatingItem& record = mFlyingItems[i];
        Item& item = *record.mItem;
        const Lume::LumeVector2 target(mPosition.x + record.mPoint.x, mPosition.y + record.mPoint.y);
        const Lume::LumeVector2 at = item.GetPosition();
        const Lume::LumeVector2 d(target.x - at.x, target.y - at.y);
        const float distance = HiddenListDistance(target, at);
        const float width = float(item.GetWidth());
        const float height = float(item.GetHeight());
        const float diagonal = Lume::FloatSqrt(width * width + height * height);
        // Large items shrink step by step until the scaled diagonal is about kFlightDiagonal: one
        // twice that size goes from 1 down to a scale of about 0.5. Smaller items are left as they
        // are.
        if (diagonal > kFlightDiagonal && kFlightDiagonal / diagonal < record.mfFlightScale) {
            record.mfFlightScale -= kFlightShrinkStep;
            item.mfScale = record.mfFlightScale;
        }
        float step = kFlightStep;
        // Near the target the step is a tenth of the distance but at least 1, so the item slows
        // down and still gets there instead of creeping closer for ever.
        if (distance < kFlightSlowDistance)
            step = std::max(distance / 10.0f, 1.0f);
        // An item closer than one step counts as arrived. This also keeps the division away from a
        // distance of 0.
        if (step <= distance) {
            item.MoveTo(at.x + d.x / distance * step, at.y + d.y / distance * step);
            ++i;
            continue;
        }
        // Copied and erased before Arrive, because the erase invalidates the reference and the
        // completion callback may reach this list again.
        const sFloatingItem arrived = record;
        mFlyingItems.erase(mFlyingItems.begin() + std::ptrdiff_t(i));
        Arrive(arrived);
    }
}

void HiddenObjectsList::Arrive(const sFloatingItem& record)
{
    record.mItem->StopFloatingParticle();
    // Every kind of the item's type is credited; a list whose kinds share a
    // type may so go below 0, and finishes all the same.
    for (sHiddenType& kind : mTypes) {
        if (kind.mType == record.mItem->msType) {
            ++kind.miFound;
            --miRemaining;
        }
    }
    // Items may still land after the list has ended; they are credited, but the end is not
    // reported a second time.
    if (miRemaining <= 0 && mbRunning)
        Finish(true);
}

// Counts quick clicks as misses; CollectItem resets the count when a click finds something. Clicks
// made in another sub-scene than the list's are ignored and do not touch the clock.
void HiddenObjectsList::OnMouseUp()
{
    if (!mbRunning || !mbActive)
        return;
    const std::shared_ptr<GameObjectOwner> owner = mOwner.lock();
    const std::shared_ptr<Scene> scene = mScene.lock();
    if (!owner || !scene || scene != owner->GetCurrentSubGameScene())
        return;
    const float now = Lume::gGameTimeSeconds;
    const float gap = now - mfLastClickTime;
    mfLastClickTime = now;
    // A click after a long pause opens a new series and counts as 0, so the penalty takes
    // kMissClicksForPenalty more clicks, each close enough to the one before.
    if (gap > kMissClickGap) {
        miMissClicks = 0;
        return;
    }
    if (++miMissClicks < kMissClicksForPenalty)
        return;
    miMissClicks = 0;
    StartPenalty(owner);
}

// Drags the cursor away along a curve with two random control points between its position and an
// end point.
void HiddenObjectsList::StartPenalty(const std::shared_ptr<GameObjectOwner>& owner)
{
    const Lume::LumeVector2 start = owner->GetStoredCursor();
    int dx = HiddenListPenaltyOffset();
    int dy = HiddenListPenaltyOffset();
    // From x 512 or y 384 on, the offset turns negative, so the cursor is sent back across that
    // middle. A start of (600, 100) with offsets 250 and 220 ends at (350, 320).
    if (start.x >= 512.0f)
        dx = -dx;
    if (start.y >= 384.0f)
        dy = -dy;
    const Lume::LumeVector2 end(std::trunc(start.x + float(dx)), std::trunc(start.y + float(dy)));
    const auto farFrom = [](const Lume::LumeVector2& point, const Lume::LumeVector2& other) {
        return HiddenListDistance(point, other) >= kHiddenListPenaltyGap;
    };
    // Drawn again until it keeps its distance from both ends, or until the draws run out; the last
    // point is then used as it is.
    Lume::LumeVector2 first = HiddenListPenaltyPoint(start, end);
    for (int draw = 1; draw < kHiddenListPenaltyDraws && !(farFrom(first, start) && farFrom(first, end));
         ++draw)
        first = HiddenListPenaltyPoint(start, end);
    Lume::LumeVector2 second = HiddenListPenaltyPoint(start, end);
    for (int draw = 1; draw < kHiddenListPenaltyDraws &&
                       !(farFrom(second, start) && farFrom(second, end) && farFrom(second, first));
         ++draw)
        second = HiddenListPenaltyPoint(start, end);

    auto path = std::make_shared<cBezierPath>();
    // The order gives the direction: the path starts at the cursor, so it does not jump when the
    // movement begins.
    path->AddPoint(start);
    path->AddPoint(first);
    path->AddPoint(second);
    path->AddPoint(end);
    owner->StartCursorPath(path, kPenaltySeconds);
    owner->PlaySound(kHiddenListPenaltySound, 0, 1.0, false, 0.0f, false);
}

// --- The record -----------------------------------------------------------------------

namespace {

// Used for both queues. The meaning of mPoint differs between them, but the record has the same
// shape.
void HiddenListSaveFloating(Lume::BinaryOArchive& ar,
                            const std::vector<HiddenObjectsList::sFloatingItem>& items)
{
    const boost::serialization::collection_size_type count(items.size());
    ar << count;
    for (const HiddenObjectsList::sFloatingItem& record : items) {
        ar << record.mItem;
        ar << record.mPoint;
        ar << record.mfFlightScale;
    }
}

void HiddenListLoadFloating(Lume::BinaryIArchive& ar, std::vector<HiddenObjectsList::sFloatingItem>& items)
{
    boost::serialization::collection_size_type count(0);
    ar >> count;
    items.clear();
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = ar.GetOffset();
        HiddenObjectsList::sFloatingItem record;
        ar >> record.mItem;
        // The update loops use the item without a test, so an empty one is refused here. The
        // offset was taken before the read and points at the start of the bad record.
        if (!record.mItem)
            throw Lume::SavedStateError("empty item in a hidden-object list", at);
        ar >> record.mPoint;
        ar >> record.mfFlightScale;
        items.push_back(std::move(record));
    }
}

} // namespace

// The order of the fields is the format: load reads them in the same sequence, and a change here
// needs the same change there.
template <class Archive> void HiddenObjectsList::save(Archive& ar, const unsigned int) const
{
    ar << boost::serialization::base_object<Lume::TRenderable>(*this);
    ar << mPosition;
    ar << mMargin;
    const boost::serialization::collection_size_type kinds(mTypes.size());
    ar << kinds;
    for (const sHiddenType& kind : mTypes) {
        ar << kind.mName;
        ar << kind.mType;
        ar << kind.miCount;
        ar << kind.miFound;
        ar << kind.mText;
    }
    HiddenListSaveFloating(ar, mFlyingItems);
    HiddenListSaveFloating(ar, mPoppingItems);
    ar << miRemaining << miMissClicks << miColumnSize << miColumnSpacing << miColumnWidth;
    ar << mbStrikeFound << mbColorFound << mbActive << mbRunning << mbFinished << mbShowCounts << mbDrawPanel;
    // When the owner sets the callback again itself, an empty one is written in its place, which
    // keeps the record's layout the same.
    Lume::SaveBoostFunction(ar, mbOwnerRebindsCompletion ? Callback() : mOnCompleted);
    ar << msFoundParticle;
    ar << mColor;
    ar << mFoundColor;
    ar << msName;
    ar << mOwner;
    ar << mSelf;
    ar << mfLastClickTime;
    ar << mScene;
}

// Mirrors save and checks the values that later code uses as an index or a divisor. It does not
// register the list with its owner; Register can do so once mSelf is restored.
template <class Archive> void HiddenObjectsList::load(Archive& ar, const unsigned int)
{
    ar >> boost::serialization::base_object<Lume::TRenderable>(*this);
    ar >> mPosition;
    ar >> mMargin;
    boost::serialization::collection_size_type kinds(0);
    ar >> kinds;
    mTypes.clear();
    for (std::size_t i = 0; i < kinds; ++i) {
        sHiddenType kind;
        ar >> kind.mName;
        ar >> kind.mType;
        ar >> kind.miCount;
        ar >> kind.miFound;
        ar >> kind.mText;
        mTypes.push_back(std::move(kind));
    }
    HiddenListLoadFloating(ar, mFlyingItems);
    const std::size_t poppingAt = ar.GetOffset();
    HiddenListLoadFloating(ar, mPoppingItems);
    for (const sFloatingItem& record : mPoppingItems) {
        const float kind = record.mPoint.y;
        // Applies to the popping queue only, where y is an entry index; in the flying queue it is
        // a coordinate. The finite test comes first because a value that is not a number would
        // pass both comparisons.
        if (!std::isfinite(kind) || kind < 0.0f || kind >= float(mTypes.size()))
            throw Lume::SavedStateError("hidden-object list kind index " + std::to_string(kind) +
                                            " outside 0.." + std::to_string(int(mTypes.size()) - 1),
                                        poppingAt);
    }
    ar >> miRemaining >> miMissClicks;
    const std::size_t sizeAt = ar.GetOffset();
    ar >> miColumnSize;
    // Columns and rows come from dividing by this size, so a value below 1 is refused as damaged.
    if (miColumnSize < 1)
        throw Lume::SavedStateError(
            "hidden-object list column size " + std::to_string(miColumnSize) + " below 1", sizeAt);
    ar >> miColumnSpacing >> miColumnWidth;
    // Running only once the whole record is read: a list a failed load leaves
    // behind reports nothing when it goes.
    bool running = false;
    ar >> mbStrikeFound >> mbColorFound >> mbActive >> running >> mbFinished >> mbShowCounts >> mbDrawPanel;
    // Read in place: the pointer fix-ups of its target point into it. The
    // callback may name this very list (a list that turns itself off when
    // done): its target is read as a back reference that owns nothing.
    ar.ExpectWeakPointer(true);
    try {
        Lume::LoadBoostFunction(ar, mOnCompleted);
    } catch (...) {
        // The expectation is set on the archive, not on this one read, so it has to be withdrawn
        // on the failing path too before the error travels on.
        ar.ExpectWeakPointer(false);
        throw;
    }
    ar.ExpectWeakPointer(false);
    ar >> msFoundParticle;
    ar >> mColor;
    ar >> mFoundColor;
    ar >> msName;
    Lume::LoadStoredWPtr(ar, mOwner);
    Lume::LoadWeakPtr(ar, mSelf);
    ar >> mfLastClickTime;
    Lume::LoadWeakPtr(ar, mScene);
    mbRunning = running;
}

template <class Archive> void HiddenObjectsList::serialize(Archive& ar, const unsigned int version)
{
    boost::serialization::split_member(ar, *this, version);
}

// The template bodies exist in this source file alone, so both archive types are instantiated here
// for the code that links against them.
template void HiddenObjectsList::serialize(Lume::BinaryOArchive&, const unsigned int);
template void HiddenObjectsList::serialize(Lume::BinaryIArchive&, const unsigned int);
