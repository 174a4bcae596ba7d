// A hidden-object search that a location keeps by value as one of its
// sub-scenes: its own scene file holds the cluttered picture and the elements
// to find. Entering its sub-scene puts the location into hidden-object mode
// (the list replaces the inventory, the menu bar changes mode, a custom cursor
// may show, a first-time tutorial runs); leaving switches back. Once every
// element is found the search is finished for good and runs the location's
// completion callback after the screen fade.
#pragma once

#include "game/TakeUseGamesBase.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class HiddenObjectsList;
class Item;

namespace Lume {
class BinaryIArchive;
class BinaryOArchive;
class Image;
} // namespace Lume

class HOSubgame {
public:
    // One element of the search.
    struct sItemDesc {
        std::string msType;
        // "Element<n>".
        std::string msObjectName;
        std::wstring mDisplayName;
        // "Element<n>Def".
        std::string msDefinition;
    };

    using Callback = std::function<void()>;

    // The application's cursor slot of the custom cursor.
    static constexpr int kCursorImage = 15;
    static constexpr int kPickHintId = 1000;
    static constexpr float kStartHintFade = 0.2f;
    // The name of the search list.
    static constexpr const char* kListName = "HOSubGame";
    static constexpr const char* kTutorialDone = "HOTutorial";
    // A saved record holds at most this many elements; the set-up reads no
    // more than this many from a scene's "ElementsCount".
    static constexpr std::size_t kMaxSavedElements = 128;

    HOSubgame();
    // Clears the application's cursor image 15.
    virtual ~HOSubgame();
    HOSubgame(const HOSubgame&) = delete;
    HOSubgame& operator=(const HOSubgame&) = delete;

    // Not set up: no list, owner, file, items or callback; flags cleared
    // (the inventory flag true), a fresh sub-scene.
    void Reset();
    // Init, then the elements of the scene file: each one's item made from
    // its definition, placed at its clip, given a pick hint and listed.
    // Elements whose item cannot be made are logged and left out of the list;
    // an "ElementsCount" above kMaxSavedElements is logged and capped.
    void LoadElements(const char* sceneFile, const std::shared_ptr<TakeUseGamesBase>& owner);
    // The list, its look, the scene and its places; false (not ready) without
    // an owner or a file name, or when the scene does not load.
    bool Init(const char* sceneFile, const std::shared_ptr<TakeUseGamesBase>& owner);
    void SetOnFinished(Callback onFinished) { mOnFinished = std::move(onFinished); }
    // The owner while the sub-game is set up; empty otherwise.
    std::shared_ptr<TakeUseGamesBase> GetOwner() const;
    // The location changed its current sub-scene: entering ours starts the
    // search mode (the first time with the start hint or the tutorial),
    // leaving it gives the inventory its flag back.
    void SetActiveScene(TakeUseGamesBase::sSubGame* scene);
    // The item in the owner's hand goes to the list while the search runs.
    void TryCollectHeldItem();
    // Keeps cursor 15 in force while the search runs with a custom cursor.
    virtual void UpdateCursor();
    // The hidden-object tutorial, steps 0 to 3, each handing over to the next.
    void ShowTutorialStep(unsigned step);
    // The list's completion callback.
    void OnListCompleted();

    // The record of a location's saved state. Loading binds the list's
    // completion to this object again; the owner comes back through the
    // stored-pointer fix-ups of the location's load.
    void Save(Lume::BinaryOArchive& ar) const;
    void Load(Lume::BinaryIArchive& ar);

    // --- Fields ---
    TakeUseGamesBase::sSubGame& GetSubGame() { return mSubGame; }
    const TakeUseGamesBase::sSubGame& GetSubGame() const { return mSubGame; }
    const std::shared_ptr<HiddenObjectsList>& GetList() const { return mList; }
    const std::shared_ptr<Item>& GetFirstItem() const { return mFirstItem; }
    const std::string& GetSceneFile() const { return msSceneFile; }
    const Callback& GetOnFinished() const { return mOnFinished; }
    const std::vector<sItemDesc>& GetItems() const { return mItems; }
    const std::string& GetCustomCursorImage() const { return msCustomCursorImage; }
    Lume::Image* GetCustomCursor() const { return mCustomCursor; }
    bool IsReady() const { return mbReady; }
    bool IsRunning() const { return mbRunning; }
    bool IsFinished() const { return mbFinished; }
    bool UsesCustomCursor() const { return mbUseCustomCursor; }
    bool IsStartHintShown() const { return mbStartHintShown; }
    bool WasInventoryActive() const { return mbInventoryWasActive; }

private:
    void ShowStartHintOrTutorial(TakeUseGamesBase& owner);
    void BindListCompletion();

    std::shared_ptr<HiddenObjectsList> mList;
    std::weak_ptr<TakeUseGamesBase> mOwner;
    TakeUseGamesBase::sSubGame mSubGame;
    std::string msSceneFile;
    std::shared_ptr<Item> mFirstItem;
    Callback mOnFinished;
    bool mbReady = false;
    bool mbRunning = false;
    bool mbFinished = false;
    bool mbUseCustomCursor = false;
    bool mbStartHintShown = false;
    bool mbInventoryWasActive = true;
    std::string msCustomCursorImage;
    Lume::Image* mCustomCursor = nullptr;
    std::vector<sItemDesc> mItems;
};
