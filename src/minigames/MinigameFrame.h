// What every minigame screen shares, as plain functions its class calls: the
// table of the per-class values (resource group, files, profile key, tutorial
// name), the group load during the opening fade, the set-up queued behind the
// fade, the menu bar placed in the minigame's scene with its restart control
// and question hints, the leave fade with its completion calls, the progress
// kept in the active profile and the once-per-profile tutorial test.
//
// Everything runs on the main thread.
#pragma once

#include "resources/ResourceGroups.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

class GamesBase;
class Scene;
class TCommand;

namespace Lume {
class Graphics;
class TRenderable;
}

// The frame values of one minigame class. Texts that a constructor argument
// completes are split around the argument; an empty text means "none".
struct sMinigameFrameValues {
    const char* className;
    // Derives from TakeUseGamesBase (else directly from GamesBase).
    bool takeUse;
    // The class's resource group; empty when it has none of its own.
    const char* group;
    // The group is looked up when the screen is added, not by the constructor.
    bool groupLookedUpWhenAdded;
    // The localized text file; empty when an argument names it.
    const char* localizedFile;
    // Loaded by the constructor (else by the set-up).
    bool localizedInConstructor;
    // The scene file; empty when an argument completes or names it.
    const char* sceneFile;
    // Question-hint files of sets 0 and 1; empty for none.
    const char* questionHints0;
    const char* questionHints1;
    // The profile key is keyPrefix + name + keySuffix, where name is the
    // class's naming argument (level, instance, set, scene file, letter...);
    // hasKey false: the class keeps no counter of the frame's form.
    bool hasKey;
    const char* keyPrefix;
    const char* keySuffix;
    std::int32_t keyDefault;
    // The tutorial's entry in the profile's completed list; empty for none.
    const char* tutorialName;
    // The set-up turns the bar to the minigame mode (2).
    bool changesBarMode;
    // The first stage plays "SND_COMMON_MG_START".
    bool playsStartSound;
};

// The eleven classes, in the order of the game's subsystems.
std::span<const sMinigameFrameValues> MinigameFrameTable();
// The row of a class; null for a name that is no minigame class.
const sMinigameFrameValues* FindMinigameFrameValues(const std::string& className);
// keyPrefix + name + keySuffix; empty when the class keeps no such key.
std::string MinigameProfileKey(const sMinigameFrameValues& values, const std::string& name);

// --- Resource group ---
// The game application's handle on the group; empty for an empty or unknown
// name (an unknown name is logged).
Lume::ResourceGroupRef LookUpGroup(const std::string& groupName);
// Queues the group (when the handle holds one) and starts the background loader.
void QueueGroupLoad(Lume::ResourceGroupRef& group);

// --- Start ---
// How the set-up is queued behind the fade.
enum class eSetUpForm {
    // An empty delayed call whose completion callback is the set-up.
    DelayedCall,
    // A command of duration 0 with the fade's duration as delay.
    Command,
};
// d := the screen's fade; the set-up runs once after d seconds. Answers d.
float QueueSetUpAfterFade(GamesBase& screen, std::function<void()> setUp,
                          eSetUpForm form = eSetUpForm::DelayedCall);

// The scene's image at path, which the screen draws from its first frame on, made ready to draw
// by the set-up (TImageExRenderable::PrepareToDraw) instead of by that frame's drawing. Nothing
// for a missing object or one that is not an image.
void PrepareSceneImage(Scene& scene, const std::string& path);

// The screen's menu bar in place of "_root.Menu" (named "Menu", keeping the
// placeholder's transform); with an inventory or items, those in place of
// "_root.Inventory" and "_root.Items". False when the bar could not be placed
// (no bar, or no "_root.Menu" in the scene).
bool PlaceMenu(GamesBase& screen, Scene& scene, std::shared_ptr<Lume::TRenderable> inventory = nullptr,
               std::shared_ptr<Lume::TRenderable> items = nullptr);
// The bar's minigame restart control ("_root.ExMin") shown and hit-testable.
void ShowRestartControl(GamesBase& screen);
// The question-hint file as the bar's set, unless the bar has its hints already.
void LoadQuestionHintsOnce(GamesBase& screen, const std::string& file, int set);

// --- Leave ---
// StartHook, d := the screen's fade, then one empty delayed call after d whose
// completion callbacks are the given calls, run in this order. Answers d.
float StartLeave(GamesBase& screen, std::vector<std::function<void()>> completions);
// The end of a minigame's leave: a closing screen returns to the first screen,
// a reopening one is pushed again, any other leaves the stack (later), which
// uncovers the screen that opened it.
void LeaveMinigameScreen(GamesBase& screen);

// --- Drawing ---
// The scene's root (nothing without a scene or a root), then the screen's
// particles, then its overlays. The screen's base Draw comes after it.
void DrawSceneParticlesOverlays(GamesBase& screen, Scene* scene, Lume::Graphics* g);

// --- Progress and tutorial in the active profile ---
// The stored value of the key, the default without a profile or with an empty
// key. A stored value outside [low, high] (the profile is a file the player
// can edit) is clamped, with one log line naming the key and the value.
std::int32_t ReadProgress(const std::string& key, std::int32_t defaultValue, std::int32_t low,
                          std::int32_t high);
// Stores the value; nothing without a profile or with an empty key.
void WriteProgress(const std::string& key, std::int32_t value);
// The tutorial is due unless the active profile has completed the name
// (always due without a profile). An empty name is no tutorial: never due.
bool TutorialDue(const std::string& tutorialName);
