// The pair-matching model: the levels read from a level set, the click rule
// (pick, unpick, a correct pair, a wrong pair), the way from level to level,
// the search for the matching pair, and the board and stage-slot clips of
// the current level.
#pragma once

#include "minigames/TwoMatching.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class ClipBase;
class TCommand;

namespace Lume {
class ButtonWidget;
class Image;
class TFader;
class WidgetContainer;
} // namespace Lume

class TwoMatchingMinigame::TwoMatchingGame
    : public std::enable_shared_from_this<TwoMatchingMinigame::TwoMatchingGame> {
public:
    // Element k of a level has the button id kButtonBase + k.
    static constexpr int kButtonBase = 487110;
    // A correct pair: the pair's flight lasts kMatchTime, the token fades into
    // its slot over kTokenFadeTime before that, and the next level comes
    // kNextLevelDelay after the step at kMatchTime.
    static constexpr float kMatchTime = 2.0f;
    static constexpr float kTokenFadeTime = 0.3f;
    static constexpr float kNextLevelDelay = 3.0f;

    // One picture on the board. Copies share the button and the clip.
    struct Elem {
        float mfX = 0.0f;
        float mfY = 0.0f;
        float mfRotation = 0.0f;
        // Negative for a mirrored picture; its magnitude scales the height.
        float mfScale = 1.0f;
        int miGroup = 0;
        // The picture's resource id: what makes two elements equal.
        std::string msImageName;
        std::shared_ptr<Lume::ButtonWidget> mButton;
        std::shared_ptr<ClipBase> mClip;
    };

    struct Level {
        std::shared_ptr<ClipBase> mClip;
        std::vector<Elem> mvElems;
    };

    // Buttons are made in buttonParent with the owner as their listener.
    TwoMatchingGame(Lume::WidgetContainer* buttonParent, TwoMatchingMinigame* owner);
    // Takes every element button out of the screen and empties the game clip.
    ~TwoMatchingGame();
    TwoMatchingGame(const TwoMatchingGame&) = delete;
    TwoMatchingGame& operator=(const TwoMatchingGame&) = delete;

    // Appends a level with the element values of the level clip's image
    // children (other children are skipped); x and y add the level clip's
    // position to the element's.
    void AddLevelFromClip(const ClipBase& levelClip);
    void AddLevel(Level level) { mvLevels.push_back(std::move(level)); }

    void SetOnAllLevelsDone(std::function<void()> onAllLevelsDone)
    {
        mOnAllLevelsDone = std::move(onAllLevelsDone);
    }
    // Plays level n with the levels before it shown as done in their slots;
    // nothing when n is not a level index.
    void StartAtLevel(int n);
    // Makes n the current level and builds its board; past the last level it
    // runs the all-levels-done callback.
    void SetLevel(unsigned int n);
    // The current level's clips and buttons; nothing past the last level.
    void BuildLevelBoard();
    // The click rule; ids that name no element of the current level, and
    // clicks while the level is locked, are ignored.
    void OnElementClicked(int id);
    // The equal pair with the lowest first index, then the lowest second
    // index, in the current level; false without one or past the last level.
    bool FindMatchingPair(Elem*& first, Elem*& second);
    // A token of the element's picture, upright and at its natural size,
    // fading into the current level's slot "_root.Slot<level + 1>"; a missing
    // slot is logged and the token skipped.
    void PutTokenInSlot(const Elem& elem, bool withSound);
    // Ends input on the current level: its buttons are taken out, disabled and hidden.
    void LockLevelElements();
    // SetLevel(level + 1) after kNextLevelDelay.
    void QueueNextLevel();

    unsigned int GetLevelIndex() const { return miLevel; }
    void SetLevelIndex(unsigned int level) { miLevel = level; }
    // On (or past) the last level; true for a set without levels.
    bool IsOnLastLevel() const { return std::size_t(miLevel) + 1 >= mvLevels.size(); }
    bool IsLocked() const { return mbLocked; }

    const std::vector<Level>& GetLevels() const { return mvLevels; }
    std::vector<Level>& GetLevels() { return mvLevels; }
    const Elem* GetSelected() const { return mpSelected; }
    const std::shared_ptr<ClipBase>& GetGameClip() const { return mGameClip; }
    void SetGameClip(std::shared_ptr<ClipBase> clip) { mGameClip = std::move(clip); }
    const std::shared_ptr<ClipBase>& GetLevelsClip() const { return mLevelsClip; }

    // --- The board's effects (TwoMatchingEffects.cpp) ---
    // A "Glow" clip under the picture, its two images cross-fading for as
    // long as the picture stays picked.
    void ShowSelectionGlow(Elem& elem);
    // One cross-fade of the two glow images over 2.0 s; the next, the other
    // way, 2.05 s later.
    void SwapGlowFade(std::shared_ptr<Lume::TFader> a, std::shared_ptr<Lume::TFader> b);
    // Every glow command stopped and the picture's "Glow" clip removed.
    void HideSelectionGlow(Elem& elem);
    // A sparkle circling from 75 px left of the picture to 75 px right and
    // back over the effect's life, then removed.
    void SpawnSelectionParticle(Elem& elem);
    // A correct pair grows for 0.8 s, then shrinks to half size while it
    // flies on an arc into the level's stage slot, trails on both; answers
    // the flight's length, kMatchTime.
    float AnimateMatchedPair(Elem& first, Elem& second);
    // The effect on the picture's clip after delay, paused duration later.
    void AttachParticle(const std::string& particle, Elem& elem, float delay, float duration);
    // The wobble of a wrong pick: +-15 degrees and back over 0.8 s, answered.
    float ShakeElement(Elem& elem);
    float ShakeElements(Elem& first, Elem& second);
    // The glow commands still queued; finished ones are dropped at each swap.
    const std::vector<std::shared_ptr<TCommand>>& GetGlowCommands() const { return mvGlowCommands; }

private:
    Level* CurrentLevel();
    Scene* OwnerScene() const;
    void PlayOwnerSound(const char* name);
    // f after delay on the owner's command list, while this model lives.
    void QueueStep(std::function<void(TwoMatchingGame&)> f, float delay);
    // The owner's image of that id; null without one.
    Lume::Image* OwnerImage(const std::string& id) const;
    // Every glow command switched off and forgotten.
    void StopGlowCommands();

    std::vector<Level> mvLevels;
    unsigned int miLevel = 0;
    Elem* mpSelected = nullptr;
    bool mbLocked = false;
    std::function<void()> mOnAllLevelsDone;
    std::shared_ptr<ClipBase> mGameClip;
    std::shared_ptr<ClipBase> mLevelsClip;
    Lume::WidgetContainer* mpButtonParent = nullptr;
    TwoMatchingMinigame* mpOwner = nullptr;
    std::vector<std::shared_ptr<TCommand>> mvGlowCommands;
    std::vector<std::shared_ptr<Lume::TFader>> mvTokenFaders;
};
