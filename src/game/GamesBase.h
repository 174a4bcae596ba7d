// The game screen core that every location, minigame, cutscene and menu
// screen builds on: play time and statistics while the screen runs, named
// timers, commands and looping sounds that a reset cancels, the in-game menu
// bar, the live hidden-object lists, the process-wide queue of trophy
// pop-ups, the screen's life cycle in the window and its part of a saved
// location.
//
// The last screen updated is the current one (GamesBase::GetCurrent): it is
// also the particle host of the scene layer and the owner that scenes ask.
#pragma once

#include "clips/SceneOwner.h"
#include "game/GameBaseWidget.h"
#include "game/MenuInterface.h"
#include "game/OverlayScreens.h"
#include "game/SceneControlHelper.h"
#include "profiles/NewTrophyInfo.h"
#include "profiles/StatsListener.h"
#include "scene/ParticleHost.h"
#include "widgets/CursorTooltip.h"

#include <boost/serialization/access.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class BaseObject;
class Path;
class Scene;
class GameStatsCollector;
class HiddenObjectsList;
class PlayerProfile;
class TCommand;
class Trophy;
class ClipBase;

// The parts of the screen's user interface that arrive with the messages,
// tutorials, hints and overlay screens; their fields stay empty until then.
class Hint;
class TutorialArrow;
class Highlighting;
class HoleHint;
class cFadingSceneScreen;
class cScreensManager;

namespace Lume {
class BinaryIArchive;
class BinaryOArchive;
class ButtonEx;
class Graphics;
class Image;
class Widget;
class SoundInstance;
} // namespace Lume

class GamesBase : public TGameBaseWidget,
                  public SceneControlHelper,
                  public Lume::ParticleHost,
                  public SceneOwner,
                  public StatsScreen,
                  public Lume::CursorTooltipOwner,
                  public cScreensOwner {
public:
    using Callback = std::function<void()>;

    // A named stopwatch running on play time.
    struct sSimpleTimer {
        float value = 0.0f;
        std::string name;
    };

    // A looping sound the screen stops when it resets or leaves.
    struct sTrackedSound {
        std::shared_ptr<Lume::SoundInstance> instance;
        std::int32_t id = -1;
    };

    using NoticeQueue = std::vector<std::shared_ptr<sNewTrophyInfo>>;

    // The time a queued pop-up waits when it is queued, and the waits added
    // when a screen is added, when it fades and while it is busy.
    static constexpr float kNoticeQueuedDelay = 1.0f;
    static constexpr float kNoticeArrivalDelay = 10.0f;
    static constexpr float kNoticeFadeDelay = 1.0f;
    static constexpr float kNoticeBusyDelay = 1.0f;
    static constexpr float kNoticeFaderExtraDelay = 5.0f;
    // The delay of a pop-up saved while shown, when the state is adopted.
    static constexpr float kNoticeRestoredDelay = 1.0f;
    // The message box's distance from the bottom of the screen.
    static constexpr std::int32_t kMessageMargin = 96;
    // The tutorial box's text is wrapped to this width.
    static constexpr float kTutorialWrapWidth = 300.0f;
    static constexpr std::int32_t kDefaultTutorialCentreX = 650;
    static constexpr std::int32_t kDefaultTutorialCentreY = 250;
    // The fade-out step of a tracked sound stopped with a fade.
    static constexpr float kSoundFadeStep = 0.01f;

    // With an application: reads the points of an observable and of a trace
    // from its variables; asks the installed spawner for the menu bar.
    explicit GamesBase(Lume::LumeAppBase* app);
    ~GamesBase() override;
    GamesBase(const GamesBase&) = delete;
    GamesBase& operator=(const GamesBase&) = delete;

    // --- Life cycle and updates ---
    // Fader, the bar's layout, the level start, the first pop-up +10 s, the
    // log line; no longer reopening.
    void AddedToManager(Lume::WidgetManager* manager) override;
    // Level removal, exclusive input off, the exit callback, the bar closed,
    // tutorial state cleared, sounds faded, no longer current, the log line.
    void RemovedFromManager(Lume::WidgetManager* manager) override;
    // The cursor, the pop-up queue, the bar's tick; then this screen is current.
    void UpdateTick() override;
    // Commands and particles, play time, hidden-object lists, scenes.
    void UpdateFrames(float frames) override;
    void Draw(Lume::Graphics* g) override;
    // Another screen is pushed over this one.
    void ScreenCovered(Lume::Widget* screen) override;
    // Saves (SaveLocation) when the save was requested.
    virtual void SaveIfRequested();
    void KeyDown(int key) override;
    void MouseMove(int x, int y) override;
    // Closes a click-closable message hit by the click; then every live
    // hidden-object list hears the release.
    void MouseUpAt(int x, int y) override;
    // Cancels the tracked commands, drops the lists, lays the bar out again,
    // releases the sounds, counts a restart, forgets the scene.
    void Reset() override;
    // Saves, then leaves as closing.
    void Close() override;
    // The screen fade; the bar's input is blocked until the cover is up and
    // the first pop-up waits 1 s more.
    float FadeScreen() override;
    // The name the game's screens call.
    float FadeIn() { return FadeScreen(); }
    // The class name of the screen; concrete screens answer their own.
    virtual std::string GetTypeName() const;
    // Hints, answered by the screens that take and use items.
    virtual bool ShowHintNow() { return false; }
    virtual void OnHintShown() {}
    virtual void ShowStartHint() {}
    // Leaves to be pushed again.
    virtual void Reopen();
    virtual bool IsReopening() const { return mIsReopening; }
    virtual void OnStepFinished() {}
    // Only turns exclusive input and the hint off until messages and hints arrive.
    virtual void HideHintAndMenu();
    // The location save; empty here.
    virtual void SaveLocation() {}
    // True while the screen has arrived and not yet read its saved state (or
    // set itself up without one): what it holds is not the player's, and the
    // close road waits for it. Never here.
    virtual bool IsAwaitingSavedState() const { return false; }
    // The application quits while this screen is on top: the destructor saves the profile.
    virtual void SetExitPending() { mExitPending = true; }
    // The concrete screen's part of a saved location; empty here.
    virtual void SaveState(Lume::BinaryOArchive& ar) { (void)ar; }
    virtual void LoadState(Lume::BinaryIArchive& ar) { (void)ar; }

    // --- Sounds ---
    // An unknown name plays nothing and answers false.
    virtual bool PlaySound(const std::string& name, int pan = 0, double volume = 1.0, bool loop = false,
                           float stopAfter = 0.0f, bool fadeOnStop = false);
    // Nothing is queued for an unknown name.
    virtual void PlaySoundDelayed(float delay, const std::string& name, int pan = 0, double volume = 1.0,
                                  bool loop = false, float stopAfter = 0.0f, bool fadeOnStop = false);
    // Every tracked entry of the name's id, faded out or released at once.
    virtual void StopSound(const std::string& name, bool fade);
    virtual void OnSoundEvent() {}
    // Tooltip, highlighting, message, arrows, tutorial box, overlay screens,
    // then the bar's overlay last.
    virtual void DrawOverlays(Lume::Graphics* g);
    virtual void OnOverlaysDrawn() {}
    virtual void OnSceneDrawn() {}
    // Only a looping sound is tracked; with stopAfter >= 0 a tracked command
    // stops it that long after.
    virtual bool PlaySoundById(int id, int pan = 0, double volume = 1.0, bool loop = false, float stopAfter = 0.0f,
                               bool fadeOnStop = false);
    virtual void PlaySoundByIdDelayed(float delay, int id, int pan = 0, double volume = 1.0, bool loop = false,
                                      float stopAfter = 0.0f, bool fadeOnStop = false);

    // The three-argument notifications are not used.
    using Lume::ButtonListener::ButtonPress;
    void ButtonPress(int id, int button, int clicks) override { (void)id, (void)button, (void)clicks; }
    void ButtonMouseMove(int id, int x, int y) override { (void)id, (void)x, (void)y; }

    // Skip or finish, as the bar's end button asks; empty here.
    virtual void SkipGame() {}

    // --- Hooks of the layers below ---
    std::shared_ptr<Pfx::pfxParticleSystem> SpawnParticles(const std::string& id, float x, float y,
                                                           bool managerDraws) override;
    std::shared_ptr<Pfx::pfxParticleSystem> CreateParticleSystem(const std::string& id, float x,
                                                                 float y) override;
    const char* GetStatsTypeName() const override;
    std::int32_t GetStatsInstanceId() const override { return mInstanceNumber; }

    // --- The screen protocol ---
    // Every concrete Leave calls it first; empty here.
    void StartHook() {}
    // The hand-over to the screen stack at the end of a Leave: closing goes
    // back to the first screen; reopening pushes this screen again.
    void FinishLeave();
    bool IsClosingScreen() const { return mIsClosing; }
    // The application quits with this screen on top: it is saved as not closing.
    void ClearClosing() { mIsClosing = false; }
    bool IsExitPending() const { return mExitPending; }
    void RequestSave(bool requested = true) { mSaveRequested = requested; }
    bool IsSaveRequested() const { return mSaveRequested; }
    void SetOnRemoved(Callback callback) { mOnRemoved = std::move(callback); }
    const Callback& GetOnRemoved() const { return mOnRemoved; }
    void SetMenuRelayoutOnReset(bool relayout) { mMenuRelayoutOnReset = relayout; }

    // --- Messages and tutorials: only their input side until they arrive ---
    void ClearTutorialState();
    void CloseMessages();
    bool IsHintActive() const { return mHintActive; }

    // --- The menu bar ---
    const std::shared_ptr<TMenuIntereface>& GetMenu() const { return mMenu; }
    // A new bar from the installed spawner, laid out.
    void RespawnMenuWidget();

    // --- Tracked commands ---
    // f after delay, for duration (once for 0); leaves the tracked list when it finishes.
    std::shared_ptr<TCommand> AddCommand(std::function<void()> f, float duration, float delay);
    std::shared_ptr<TCommand> AddProgressCommand(std::function<void(float)> f, float duration, float delay);
    // True when it was tracked: it no longer runs. False (and nothing done) otherwise.
    bool CancelCommand(const std::shared_ptr<TCommand>& command);
    bool UntrackCommand(const std::weak_ptr<TCommand>& command);
    const std::vector<std::shared_ptr<TCommand>>& GetTrackedCommands() const { return mTrackedCommands; }

    // --- Tracked sounds ---
    void StopTrackedSound(const std::shared_ptr<Lume::SoundInstance>& instance, bool fade);
    // Last first; the screen leaving the window fades them.
    void StopTrackedSounds(bool fade);
    // First first.
    void ReleaseTrackedSounds();
    const std::vector<sTrackedSound>& GetTrackedSounds() const { return mTrackedSounds; }

    // --- Timers ---
    // 0 for an unknown name.
    float GetTimer(const std::string& name) const;
    // Nothing for an unknown name.
    void SetTimer(const std::string& name, float value);
    // Restarts the timer, creating it when needed.
    void ResetTimer(const std::string& name);
    // The value, and the timer is gone; 0 for an unknown name.
    float RemoveTimer(const std::string& name);
    const std::vector<sSimpleTimer>& GetTimers() const { return mTimers; }

    // --- Points and the active profile ---
    void AddPoints(int points);
    void MarkProfileCompleted(const std::string& name);
    bool ProfileHasCompleted(const std::string& name) const;
    // Requires an active profile.
    std::vector<std::shared_ptr<Trophy>>& GetProfileTrophies();
    std::shared_ptr<GameStatsCollector> GetStatistics() const;
    // Saves the active profile under its file base; false without one or with an empty base.
    static bool SaveActiveProfile();
    static void ClearActiveProfile();

    // --- Statistics reports; nothing without an active profile ---
    void ReportMove(bool correct);
    void ReportStageStart();
    void ReportStageEnd(bool solved);
    void ReportStatsFlag(bool value);
    void ReportHiddenObjectsFinished(bool success, float seconds);
    void ReportLevelEnd(bool completed);
    void ReportMenuEvent();

    // --- Hidden-object lists ---
    // Weak; a list already registered is ignored.
    void RegisterHiddenObjectsList(const std::weak_ptr<HiddenObjectsList>& list);
    // Drops the list and every entry whose list is gone.
    void UnregisterHiddenObjectsList(const HiddenObjectsList* list);
    const std::vector<std::weak_ptr<HiddenObjectsList>>& GetHiddenObjectsLists() const { return mHiddenObjectsLists; }

    // --- Trophy pop-ups ---
    // Logs the clock, queues {name, 1 s} and stores the number in the active profile.
    static void QueueTrophyNotice(const std::wstring& name, std::int32_t number);
    // The front pop-up, once shown (delay 0 or less), leaves the queue; the screen runs again.
    void PopShownNotice();
    static void ClearNoticeQueue();
    // Adds the seconds to a waiting front pop-up; a shown one is left alone.
    static void DelayNotices(float seconds);
    static NoticeQueue& GetNoticeQueue();

    // A button over the screen: images by resource id (an empty id gives
    // none), this screen as listener, the button font, alpha hit test, sized
    // to the normal image, leaving the window with the screen.
    std::shared_ptr<Lume::ButtonEx> CreateOverlayButton(const std::string& image, const std::string& overImage,
                                                        const std::string& downImage, int id);

    // --- Boxes, arrows, highlighting and overlay screens ---
    // The tooltip box drawn at the cursor; callers fill and show it.
    std::shared_ptr<Lume::CursorTooltip> GetCursorTooltip() override;
    // Registers the screen in this screen's registry (see cScreensManager::AddScreen);
    // empty without a registry.
    std::shared_ptr<cScreen> AddScreen(const char* name, std::shared_ptr<cScreen> screen);
    // An overlay button with id 0.
    std::shared_ptr<Lume::ButtonEx> CreateOverlayButtonForScreen(const char* image, const char* overImage,
                                                                 const char* downImage) override;
    void ReleaseOverlayButton(const std::shared_ptr<Lume::ButtonEx>& button) override { DropOverlayButton(button); }
    const std::shared_ptr<Hint>& GetTooltipBox() const { return mCursorTooltip; }
    const std::shared_ptr<Hint>& GetMessageBox() const { return mMessageBox; }
    const std::shared_ptr<Hint>& GetTutorialBox() const { return mTutorialBox; }
    // Arrow 1 or 2; empty when the screens were started without arrows.
    const std::shared_ptr<TutorialArrow>& GetTutorialArrow(int number) const
    {
        return number == 1 ? mTutorialArrow1 : mTutorialArrow2;
    }
    const std::shared_ptr<Highlighting>& GetHighlighting() const { return mHighlighting; }
    const std::shared_ptr<HoleHint>& GetHoleHint() const { return mHoleHint; }
    const std::shared_ptr<cScreensManager>& GetScreensManager() const { return mScreens; }

    // --- Saved state ---
    // The screen's part of a location, in its order.
    void SaveGamesBaseState(Lume::BinaryOArchive& ar) const;
    // Reads the same; throws SavedStateError on bad data. Only this screen
    // changes: the pop-up queue read waits for AdoptLoadedState.
    void LoadGamesBaseState(Lume::BinaryIArchive& ar);
    // Once the whole location is read: the saved pop-ups become the queue
    // (a shown one waits 1 s again), this screen becomes current and runs.
    void AdoptLoadedState();
    // The waiting screens and the loaded steps that would push them dropped.
    void DropLoadedScreenPushes();
    const NoticeQueue& GetLoadedNotices() const { return mLoadedNotices; }

    // --- The current screen and the process-wide values ---
    static GamesBase* GetCurrent();
    // Forgets the current screen, the pop-up queue, the previous clock
    // reading and the instance count (for a fresh run; tests use it).
    static void ResetProcessState();
    static std::int32_t GetInstanceCount();
    // Puts a count taken with GetInstanceCount back (the load sandbox).
    static void RestoreInstanceCount(std::int32_t count);

    std::int32_t GetInstanceNumber() const { return mInstanceNumber; }
    std::int32_t GetObservablePoints() const { return mObservablePoints; }
    std::int32_t GetTracePoints() const { return mTracePoints; }
    float GetCursorX() const { return mCursorX; }
    float GetCursorY() const { return mCursorY; }

    // --- Messages, tutorials, arrows, highlight, blockers, cursor control ---
    // (GamesBaseMessages.cpp, GamesBaseTutorials.cpp, GamesBaseCursor.cpp)
    static constexpr double kSecondsPerCharacter = 0.12;
    static constexpr int kMessageMinSeconds = 3;
    static constexpr int kMessageMaxSeconds = 600;
    static constexpr int kTutorialBoxMinSeconds = 1;
    static constexpr int kForeverSeconds = 86400;
    // The tutorial box stays up this much longer than its close command.
    static constexpr int kTutorialBoxExtraSeconds = 15;
    static constexpr float kTutorialBoxWrapWidth = 400.0f;
    static constexpr float kDefaultMajorHintDisplayTime = 300.0f;

    // The message layout and the tutorial box's images, shared by all screens.
    struct sMessageLayout {
        float textX = 0.0f;
        float textY = 0.0f;
        float backgroundX = 0.0f;
        float pendingX = 0.0f;
        float pendingY = 0.0f;
        bool pending = false;
        float savedX = 0.0f;
        float savedY = 0.0f;
        bool savedInUse = false;
        Lume::Image* background = nullptr;
        float wrapWidth = 450.0f;
        Lume::Image* tutorialFrame = nullptr;
        Lume::Image* tutorialPortrait = nullptr;
        // The application's millisecond counter at the last close of a tutorial box.
        int lastTutorialCloseMs = -1;
    };
    struct sMessageRect {
        float x = 0.0f;
        float y = 0.0f;
        float width = 0.0f;
        float height = 0.0f;
        bool Contains(float px, float py) const { return x <= px && px < x + width && y <= py && py < y + height; }
    };
    static void SetMessageLayout(float textX, float textY, float backgroundX);
    // With a saved layout in use: applied at once; else it moves the next message only.
    static void SetPendingMessageLayout(float textX, float textY);
    static void SetMessageBackground(Lume::Image* image);
    static void SetMessageWrapWidth(float width);
    static const sMessageLayout& GetMessageLayout();
    // The tutorial box's frame and portrait images (null: not drawn).
    static void SetTutorialImages(Lume::Image* frame, Lume::Image* portrait);
    // The layout, background, wrap width and tutorial images back to their
    // start values (for a fresh run; tests use it).
    static void ResetMessageGlobals();
    // The message rectangle: without a box; with the background image; else
    // from the box's width, line count and line height.
    static sMessageRect ComputeMessageRect(bool hasBox, int boxWidth, int lines, int lineHeight, int screenWidth,
                                           int screenHeight, int margin);
    // Seconds a message or a tutorial box of that many characters shows.
    static int MessageSecondsFor(std::size_t length);
    static int TutorialBoxSecondsFor(std::size_t length);
    // Recomputes the screen's message rectangle from its box and the layout.
    sMessageRect UpdateMessageRect();
    sMessageRect GetMessageRect() const { return {mMessageRectX, mMessageRectY, mMessageRectWidth, mMessageRectHeight}; }

    float ShowMessage(const std::wstring& text, float fade);
    // Seconds -1 shows for a day; an empty text ends the box and answers 0.
    float ShowMessageFor(const std::wstring& text, int seconds, float fade);
    float ShowMessageThen(const std::wstring& text, int seconds, float fade, Callback onClosed);
    float ShowMessageCallback(const std::wstring& text, float fade, Callback onClosed);
    bool IsMessageBoxVisible() const;
    bool IsTutorialBoxVisible() const;
    bool IsMessageClickClosable() const { return mMessageClickClosable; }

    void ShowTutorialText(const std::wstring& text, Callback onClosed, bool closeOnClick);
    void ShowTutorialTextAt(const std::wstring& text, float x, float y, Callback onClosed, bool closeOnClick);
    void HideTutorial();
    float ShowTutorialBox(const std::wstring& text, int seconds, float fade, Callback onClosed);
    float ShowTutorialBoxFor(const std::wstring& text, float fade);
    float ShowTutorialBoxAt(float x, float y, const std::wstring& text, float fade);
    void ShowTutorialStart(const std::wstring& text, Callback onClosed, bool keepOpenRequested, bool closeOnClick);
    void CloseTutorialBox();
    void CloseTutorial();
    // Runs once per close of the tutorial box; empty here.
    virtual void OnMessageClosed() {}

    void PointTutorialArrowAtPos(float x, float y);
    // Only the button takes the mouse until it is clicked.
    void PointTutorialArrowAt(Lume::Widget* button, Callback onTarget, int picture);
    // PointTutorialArrowAt with the object's button; nothing without an object or a button.
    void PointTutorialArrowAtObject(BaseObject* object, Callback onTarget, int picture);
    void HideTutorialArrow(Lume::Widget* button);

    void StartHighlight(float duration, std::uint8_t maximumAlpha, float fadeIn);
    void HighlightPoint(float x, float y, float duration, std::uint8_t maximumAlpha, int spotSize, float fadeIn);
    int AddHighlightSpot(int x, int y, int size);
    void SetHintBlocker(bool catches);

    void OpenMajorHint(bool recreate);
    void ReopenMajorHint() { OpenMajorHint(false); }
    void ShowMajorHint(bool menuToModeZero);
    // The scene's "DisplayTime" (300 s without it); shown at the next update.
    void SetMajorHintScene(std::shared_ptr<Scene> scene);
    bool IsMajorHintShown() const { return mMajorHintShown; }
    // The blockers, bottom first: screen blocker 1, the message area, screen
    // blocker 2, the hint blocker, screen blocker 3 (null until made).
    std::vector<std::shared_ptr<Lume::ButtonEx>> GetBlockers() const;
    // The buttons made by CreateOverlayButton that the screen still tracks.
    const std::vector<std::shared_ptr<Lume::ButtonEx>>& GetOverlayButtons() const { return mOverlayButtons; }
    // A button from the current scene's definition, kept on "_root.<clip>".
    std::shared_ptr<Lume::ButtonEx> SpawnButton(const std::string& clip, const std::string& definition);

    // Moves the system cursor to the game point; with lock it stays there.
    void SetCursorPosition(float x, float y, bool lock);
    void StartCursorPath(std::shared_ptr<Path> path, float duration);
    void StopCursorPath();
    bool IsCursorPathRunning() const { return mCursorCommand != nullptr; }
    // The path's steps, saved with the command: the cursor's move for dt, and
    // the end of the path started as the given generation.
    void mCursorPathStep(float dt);
    void mCursorPathEnd(int generation);

    // Asks the bar's yes/no question and pauses the screen.
    void AskYesNo(Callback onYes);
    void ClearPause();

    // --- Clues, particles at scene objects, scene control ---
    // (GamesBaseClues.cpp, GamesBaseSceneControl.cpp)
    // The resources of the clues, shared by all screens; an empty name is not used.
    struct sClueResources {
        std::string traceRemark = "SND_COMMON_HMMM_01";
        std::string observableRemark = "SND_COMMON_HMMM_02";
        // Set by the application's loading step ("SND_COMMON_HINT").
        std::string observableRemark2;
        std::string observableEffect = "PARTICLE_COMMON_OBSERVABLE";
    };
    static sClueResources& ClueResources();
    // Back to the start values (for a fresh run; tests use it).
    static void ResetClueResources();
    static constexpr float kTraceRemarkVolume = 0.8f;
    static constexpr std::uint8_t kClueHighlightAlpha = 192;
    static constexpr int kClueSpotSize = 256;
    // A trace revealed in this band at the top of the screen moves its message down.
    static constexpr float kTraceBandBottom = 100.0f;
    static constexpr float kTraceBandLeft = 300.0f;
    static constexpr float kTraceBandRight = 700.0f;
    static constexpr float kTraceMessageDrop = 100.0f;

    // Points (unless already counted), the remark, the message with screen
    // blocker 1 and a highlight spot at (x, y), the statistics event (unless
    // already counted), the bar's note effect and a trace note. Answers the
    // message's seconds.
    float RevealTrace(float x, float y, const std::string& location, const std::string& name,
                      const std::wstring& content, const std::wstring& message, float fade, bool alreadyCounted);
    // Points every time, both remarks, the message, the effect at (x, y), the
    // statistics event, the bar's note effect and an observation note.
    float RevealObservable(float x, float y, const std::string& location, const std::string& name,
                           const std::wstring& content, const std::wstring& message, float fade);
    // The localized texts <prefix>1, <prefix>2 ... up to the first missing or
    // empty one, each followed by a line break, as a letter note named prefix.
    void AddMultiPartNote(const std::string& prefix, const std::string& location);

    // The effect in the particle manager at the object's world position ((0, 0)
    // without the object).
    std::shared_ptr<Pfx::pfxParticleSystem> SpawnParticlesAtObject(const std::string& id, const std::string& path,
                                                                   bool managerDraws);
    // The effect in the particle manager but drawn by a new unnamed child clip
    // of the object; the child clip. Empty without the scene or the object.
    std::shared_ptr<ClipBase> SpawnParticlesAtObjectNamed(const std::string& id, const std::string& path);
    // A system outside the particle manager, started at the object's world
    // position, becomes the object's content; the object. Empty without the
    // scene (null: the current one), the object or the effect.
    std::shared_ptr<ClipBase> AttachParticlesToObject(const std::string& id, const std::string& path,
                                                      Scene* scene = nullptr);

    // SetVisible on the current scene, under a registered name for scene files
    // and saved callbacks.
    bool mEnableImageC(std::string path, bool visible);
    // The scene operations of the delayed commands below and of the ambient
    // animations, registered so that a saved command's step comes back.
    // (mEnableImageC answers a bool, which a command's void step cannot save.)
    void mSetObjectVisible(std::string path, bool visible);
    void mFadeObject(std::string path, float time, bool restartLoop);
    void mSetParticlesPaused(std::string path, bool paused);
    void mAttachParticles(std::string id, std::string path);
    void mFireParticles(std::string path);
    void mSpawnParticlesAtObject(std::string id, std::string path) { SpawnParticlesAtObject(id, path, true); }
    // The widget's delayed particles with a registered step, so that a state
    // saved before they appear brings them.
    std::shared_ptr<TCommand> SpawnParticlesDelayed(const std::string& id, float x, float y, bool managerDraws,
                                                    float delay);
    void mSpawnParticles(std::string id, float x, float y, bool managerDraws)
    {
        SpawnParticles(id, x, y, managerDraws);
    }
    // A timed step of the screen's class, by number, with one text value: the
    // saved form of a class's steps that have no registered member of their
    // own (a base class's, whose members the registry cannot name for every
    // location). RunScreenStep runs it; an unknown number does nothing.
    std::function<void()> ScreenStepCall(int step, std::string value = {});
    std::shared_ptr<TCommand> QueueScreenStep(int step, float delay, std::string value = {});
    void mScreenStep(int step, std::string value) { RunScreenStep(step, value); }
    virtual void RunScreenStep(int step, const std::string& value) { (void)step, (void)value; }
    // The closing of a timed box, a hint's end and a delayed sound, as saved steps.
    void mCloseMessages() { CloseMessages(); }
    void mCloseTutorialBox() { CloseTutorialBox(); }
    // The tutorial box's steps a pause or an empty text puts off to the next
    // update: shown for the seconds (its close queued), expired; and the
    // major hint's scene shown.
    void mShowTutorialBoxFor(int seconds);
    void mExpireTutorialBox();
    void mShowMajorHintScene();
    void mHideHintAndMenu() { HideHintAndMenu(); }
    void mPlaySoundNamed(std::string name) { PlaySound(name, 0, 1.0, false, 0.0f, false); }
    void mPlaySoundById(int id, int pan, float volume, bool loop, float stopAfter, bool fadeOnStop)
    {
        PlaySoundById(id, pan, volume, loop, stopAfter, fadeOnStop);
    }
    // Puts screen on the application's stack after delay (a fade's cover),
    // through the registered step below. The waiting screen itself is not
    // saved: the step of a loaded state finds none and pushes nothing. A
    // screen its owner keeps (a location's minigame) waits by a weak
    // reference, so one the owner let go of meanwhile (a game won before it
    // was shown) is not pushed; hold keeps a screen nothing else owns.
    std::shared_ptr<TCommand> PushScreenAfter(std::shared_ptr<Lume::Widget> screen, float delay,
                                              bool hold = false);
    void mPushWaitingScreen();
    // A step of the menu bar's notebook icon (TMenuIntereface::RunNotesStep)
    // for the bar of the given generation; the bar made again by
    // RespawnMenuWidget does not take its predecessor's steps.
    std::shared_ptr<TCommand> QueueMenuNotesStep(int step, float delay);
    void mMenuNotesStep(int step, int generation);
    // A step of the menu bar's mode change (TMenuIntereface::RunModeStep),
    // with its two values, for the bar of the given generation.
    std::shared_ptr<TCommand> QueueMenuModeStep(int step, int first, int second, float delay);
    void mMenuModeStep(int step, int first, int second, int generation);
    using Lume::Widget::SetVisible;
    using SceneControlHelper::SetVisible;
    using SceneControlHelper::FadeIn;

    // The scene operations run by a tracked command after the delay (a reset cancels them).
    std::shared_ptr<TCommand> SetVisibleDelayed(const std::string& path, bool visible, float delay);
    std::shared_ptr<TCommand> FadeObjectDelayed(const std::string& path, float time, bool restartLoop, float delay);
    std::shared_ptr<TCommand> SetParticlesPausedDelayed(const std::string& path, bool paused, float delay);
    // The scene is not kept alive: when it is gone by then, nothing happens.
    std::shared_ptr<TCommand> SetParticlesPausedInDelayed(Scene* scene, const std::string& path, bool paused,
                                                          float delay);
    std::shared_ptr<TCommand> AttachParticlesToObjectDelayed(const std::string& id, const std::string& path,
                                                             float delay);

protected:
    static sMessageLayout& EditMessageLayout();
    // DrawOverlays' message box and tutorial box.
    void DrawMessageBox(Lume::Graphics* g);
    void DrawTutorialBox(Lume::Graphics* g);
    // A blocker made anew (its predecessor leaves the manager), or the one
    // there, covering the rectangle, hidden, flagged and brought to the front.
    void PrepareBlocker(std::shared_ptr<Lume::ButtonEx>& blocker, bool recreate, float x, float y, float width,
                        float height);
    void DropOverlayButton(const std::shared_ptr<Lume::ButtonEx>& button);

    bool mMajorHintShown = false;
    // The click action a tutorial arrow's target had while it ran: kept
    // until the next arrow, as the action may be running when it is taken.
    std::function<void(Lume::Widget*)> mRetiredArrowAction;
    // The widget the tutorial arrow points at and the exclusive-input flag it
    // had before: the flag goes back when the arrow leaves it, so a widget
    // once pointed at does not take clicks under a later arrow.
    Lume::Widget* mArrowTarget = nullptr;
    bool mArrowTargetWasExclusive = false;

public:

protected:
    void RefreshCursorPosition();
    // Busy: a pop-up falling due now waits.
    bool IsBusyForNotice() const;
    bool IsFaderShown() const;
    void SwitchExclusiveInputOff();
    std::shared_ptr<TCommand> TrackCommand(std::shared_ptr<TCommand> command);

    std::shared_ptr<Hint> mCursorTooltip;
    std::shared_ptr<TutorialArrow> mTutorialArrow1;
    std::shared_ptr<TutorialArrow> mTutorialArrow2;
    Callback mOnArrowTarget;
    std::shared_ptr<Hint> mMessageBox;
    std::shared_ptr<TCommand> mMessageCloseCommand;
    Callback mOnMessageClosed;
    std::shared_ptr<Lume::ButtonEx> mMessageBlocker;
    std::shared_ptr<Lume::ButtonEx> mScreenBlocker1;
    bool mMessageClickClosable = false;
    std::shared_ptr<Highlighting> mHighlighting;
    std::shared_ptr<HoleHint> mHoleHint;
    std::shared_ptr<Lume::ButtonEx> mHintBlocker;
    bool mHintActive = false;
    std::shared_ptr<cFadingSceneScreen> mMajorHintScreen;
    std::shared_ptr<Hint> mTutorialBox;
    std::shared_ptr<TCommand> mTutorialCloseCommand;
    Callback mOnTutorialClosed;
    bool mHighlightAfterTutorial = false;
    float mHighlightAfterTutorialX = 0.0f;
    float mHighlightAfterTutorialY = 0.0f;
    std::int32_t mTutorialCentreX = kDefaultTutorialCentreX;
    std::int32_t mTutorialCentreY = kDefaultTutorialCentreY;
    std::int32_t mDefaultTutorialCentreX = kDefaultTutorialCentreX;
    std::int32_t mDefaultTutorialCentreY = kDefaultTutorialCentreY;
    bool mTutorialKeepOpen = false;
    bool mTutorialPortrait = true;
    bool mTutorialDim = true;
    std::shared_ptr<TCommand> mHintCommand;
    std::shared_ptr<Lume::ButtonEx> mScreenBlocker2;
    std::shared_ptr<Lume::ButtonEx> mScreenBlocker3;
    std::int32_t mObservablePoints = 0;
    std::int32_t mTracePoints = 0;
    std::int32_t mMessageMargin = kMessageMargin;
    float mCursorX = 0.0f;
    float mCursorY = 0.0f;
    std::shared_ptr<Path> mCursorPath;
    std::shared_ptr<TCommand> mCursorCommand;
    float mCursorElapsed = 0.0f;
    float mCursorDuration = 1.0f;
    // Counts the paths started, so that a path's end stops only its own.
    std::int32_t mCursorGeneration = 0;
    std::shared_ptr<TMenuIntereface> mMenu;
    bool mMenuRelayoutOnReset = true;
    bool mSaveRequested = false;
    float mMessageRectX = 0.0f;
    float mMessageRectY = 0.0f;
    float mMessageRectWidth = 0.0f;
    float mMessageRectHeight = 0.0f;
    std::vector<std::weak_ptr<HiddenObjectsList>> mHiddenObjectsLists;
    bool mIsClosing = false;
    bool mIsReopening = false;
    std::vector<std::shared_ptr<TCommand>> mTrackedCommands;
    std::vector<sTrackedSound> mTrackedSounds;
    std::vector<sSimpleTimer> mTimers;
    // Called when the screen leaves the window; set by the screen that opened this one.
    Callback mOnRemoved;
    std::int32_t mInstanceNumber = 0;
    std::shared_ptr<cScreensManager> mScreens;
    bool mExitPending = false;

private:
    // Screens PushScreenAfter waits with until their step, oldest first.
    struct WaitingScreen {
        std::weak_ptr<Lume::Widget> screen;
        std::shared_ptr<Lume::Widget> held;
    };
    std::vector<WaitingScreen> mWaitingScreens;
    // How many times RespawnMenuWidget made the bar again.
    int mMenuGeneration = 0;
    // The pop-up queue read with the state, until it is adopted.
    NoticeQueue mLoadedNotices;
    // The buttons CreateOverlayButton made, kept as long as the screen.
    std::vector<std::shared_ptr<Lume::ButtonEx>> mOverlayButtons;
    // GetStatsTypeName's answer lives here.
    mutable std::string mStatsTypeName;
};
