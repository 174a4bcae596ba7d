// The search task of a hidden-object scene: the kinds of objects the player
// must find, drawn as columns of names with found counts in the list area,
// and the animation that carries every found item from the scene into the
// list (a two-second pulse in place, then a flight to its entry). The owning
// game screen registers the live lists, advances them every update, tells
// them about mouse-button releases (rapid random clicking is punished by a
// cursor detour) and offers them every item the player picks in the scene.
// The last arrival finishes the list: its sound, its time in the statistics
// and its completion callback.
#pragma once

#include "graphics/Color.h"
#include "graphics/Point.h"
#include "graphics/Rect.h"
#include "graphics/Vector.h"
#include "scene/ClipContent.h"

#include <boost/serialization/access.hpp>
#include <boost/serialization/export.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class GameObjectOwner;
class Item;
class Scene;

namespace Lume {
class Font;
class Graphics;
class Image;
} // namespace Lume

class HiddenObjectsList : public Lume::TRenderable {
public:
    // One kind to find.
    struct sHiddenType {
        std::wstring mName;
        std::string mType;
        std::int32_t miCount = 0;
        std::int32_t miFound = 0;
        // The entry as last drawn: the name and, for a count above 1, the counts.
        std::wstring mText;

        bool IsComplete() const { return miFound == miCount; }
    };

    // One found item in motion. While it pulses, mPoint holds (the game clock
    // at the find, the kind's index) and the scale is 0; while it flies,
    // mPoint is its target relative to the list's position and the scale is
    // its current one.
    struct sFloatingItem {
        std::shared_ptr<Item> mItem;
        Lume::LumeVector2 mPoint;
        float mfFlightScale = 0.0f;
    };

    using Callback = std::function<void()>;

    // The list area every list fits its columns into.
    static constexpr float kAreaWidth = 710.0f;
    static constexpr float kAreaHeight = 50.0f;
    static constexpr float kPulseSeconds = 2.0f;
    static constexpr float kFlightStep = 10.0f;
    static constexpr float kFlightSlowDistance = 100.0f;
    // Found items larger than this diagonal shrink towards it while they fly.
    static constexpr float kFlightDiagonal = 150.0f;
    static constexpr float kFlightShrinkStep = 0.02f;
    static constexpr float kMissClickGap = 2.0f;
    static constexpr int kMissClicksForPenalty = 4;
    static constexpr float kPenaltySeconds = 1.0f;
    static constexpr int kMinColumnSpacing = 5;

    // Loading only: the defaults, an empty name and no links.
    HiddenObjectsList();
    HiddenObjectsList(const std::shared_ptr<GameObjectOwner>& owner, const std::string& name);
    // A running list fails (the failure reported) and leaves its owner's registry.
    ~HiddenObjectsList() override;
    HiddenObjectsList(const HiddenObjectsList&) = delete;
    HiddenObjectsList& operator=(const HiddenObjectsList&) = delete;

    // A list registered with its owner; empty without an owner.
    static std::shared_ptr<HiddenObjectsList> Create(const std::shared_ptr<GameObjectOwner>& owner,
                                                     const std::string& name);

    // --- Process-wide settings ---
    static void SetFont(Lume::Font* font);
    static Lume::Font* GetFont();
    // Null: no strike-through.
    static void SetStrikeImage(Lume::Image* image);
    static Lume::Image* GetStrikeImage();
    static void SetArea(float width, float height);
    static Lume::LumeVector2 GetArea();
    // Font, strike image and area back to their start values (tests use it).
    static void ResetClassValues();

    // --- Clip content: the owner advances the list, not the clip tree ---
    std::shared_ptr<Lume::TClipContent> Clone() const override { return nullptr; }
    void ShowDebugInfo() override {}
    void Draw(Lume::Graphics* g, const Lume::LumeTransform2D& m) override;
    void SetColor(const Lume::Color&) override {}
    void Update(float) override {}
    void SetTransform(const Lume::LumeTransform2D&) override {}

    // --- The kinds ---
    void AddHiddenType(const std::wstring& name, const std::string& type, int count);
    // One more of the kind with that display name, or a new kind of count 1.
    void AddHiddenItem(const std::wstring& name, const std::string& type);
    void LayoutColumns();
    // The widest entry measured as if both counts had one digit; -1 without kinds or font.
    int MeasureWidestEntry();
    // Where entry i stands from the list's top left (the whole pixels of its
    // place, as Draw takes them): from the start of its text, as wide as its
    // text as last drawn, from the line's ascent to its descent in the list
    // font. Empty for an index outside the list.
    Lume::TRect<int> GetEntryRect(int index) const;

    // --- The search ---
    void Start();
    // Takes the held item when it is of a listed type: it pulses, then flies
    // to its entry. The caller's pointer is cleared then.
    bool CollectItem(std::shared_ptr<Item>& heldItem);
    // Counts a find that came another way; reaching 0 runs the callback
    // (the list itself goes on running).
    bool FoundItem(const std::string& type);
    void Finish(bool success);
    // Stops the list without reporting anything: for a list replaced by a
    // loaded one, whose destructor must not report a failure then.
    void Discard() { mbRunning = false; }
    // Every update tick of the owner.
    virtual void Update();
    // Every mouse-button release over the owner: the penalty for random clicking.
    virtual void OnMouseUp();
    void ResetMissClicks() { miMissClicks = 0; }
    // Registered as "HiddenObjectsList::mSetActive".
    void mSetActive(bool active) { mbActive = active; }

    // --- Settings ---
    void SetOnCompleted(Callback callback)
    {
        mOnCompleted = std::move(callback);
        mbOwnerRebindsCompletion = false;
    }
    // A completion call that the owner binds again whenever it reads the list
    // back: the list's record holds no call for it.
    void SetOwnerBoundCompletion(Callback callback)
    {
        mOnCompleted = std::move(callback);
        mbOwnerRebindsCompletion = true;
    }
    // At least 1: the column size divides.
    void SetColumnSize(int size) { miColumnSize = size < 1 ? 1 : size; }
    void SetColumnSpacing(int spacing) { miColumnSpacing = spacing; }
    void SetShowCounts(bool show) { mbShowCounts = show; }
    void SetLayoutFlag(bool drawPanel) { mbDrawPanel = drawPanel; }
    void SetMargin(int margin) { mMargin = Lume::LumeVector2(float(margin), float(margin)); }
    void SetMargins(int x, int y) { mMargin = Lume::LumeVector2(float(x), float(y)); }
    void SetFoundParticle(const std::string& id) { msFoundParticle = id; }

    // --- Fields ---
    const std::string& GetName() const { return msName; }
    const std::vector<sHiddenType>& GetTypes() const { return mTypes; }
    const std::vector<sFloatingItem>& GetFlyingItems() const { return mFlyingItems; }
    const std::vector<sFloatingItem>& GetPoppingItems() const { return mPoppingItems; }
    int GetRemaining() const { return miRemaining; }
    int GetMissClicks() const { return miMissClicks; }
    int GetColumnSize() const { return miColumnSize; }
    int GetColumnSpacing() const { return miColumnSpacing; }
    int GetColumnWidth() const { return miColumnWidth; }
    Lume::LumeVector2 GetPosition() const { return mPosition; }
    Lume::LumeVector2 GetMargin() const { return mMargin; }
    bool IsActive() const { return mbActive; }
    bool DrawsPanel() const { return mbDrawPanel; }
    bool IsRunning() const { return mbRunning; }
    bool IsFinished() const { return mbFinished; }
    const Callback& GetOnCompleted() const { return mOnCompleted; }
    std::shared_ptr<GameObjectOwner> GetOwner() const { return mOwner.lock(); }
    std::shared_ptr<Scene> GetScene() const { return mScene.lock(); }
    float GetLastClickTime() const { return mfLastClickTime; }

    bool mbStrikeFound = false;
    bool mbColorFound = false;
    Lume::Color mColor = Lume::Color(0, 0, 0, 255);
    Lume::Color mFoundColor = Lume::Color(255, 255, 255, 255);

private:
    // Every mText from the names and counts.
    void RebuildTexts();
    // The top left of entry i's line for the list's top left at (x0, y0).
    Lume::TPoint<int> EntryOrigin(int index, int x0, int y0) const;
    // The name, plus " 0/0" where counts show.
    std::wstring MeasuredText(const sHiddenType& kind) const;
    void UpdatePopping(float now, float baseY);
    void UpdateFlying();
    void Arrive(const sFloatingItem& record);
    void StartPenalty(const std::shared_ptr<GameObjectOwner>& owner);
    void Register();

    Lume::LumeVector2 mPosition;
    Lume::LumeVector2 mMargin = Lume::LumeVector2(16.0f, 16.0f);
    std::vector<sHiddenType> mTypes;
    std::vector<sFloatingItem> mFlyingItems;
    std::vector<sFloatingItem> mPoppingItems;
    std::int32_t miRemaining = 0;
    std::int32_t miMissClicks = 0;
    std::int32_t miColumnSize = 99;
    std::int32_t miColumnSpacing = 0;
    std::int32_t miColumnWidth = -1;
    bool mbActive = true;
    bool mbRunning = false;
    bool mbFinished = false;
    bool mbShowCounts = true;
    bool mbDrawPanel = true;
    Callback mOnCompleted;
    bool mbOwnerRebindsCompletion = false;
    std::string msFoundParticle;
    std::string msName;
    std::weak_ptr<GameObjectOwner> mOwner;
    std::weak_ptr<HiddenObjectsList> mSelf;
    float mfLastClickTime = 0.0f;
    std::weak_ptr<Scene> mScene;

    friend class boost::serialization::access;
    template <class Archive> void save(Archive& ar, const unsigned int version) const;
    template <class Archive> void load(Archive& ar, const unsigned int version);
    template <class Archive> void serialize(Archive& ar, const unsigned int version);
};

BOOST_CLASS_EXPORT_KEY2(HiddenObjectsList, "HiddenObjectsList")
