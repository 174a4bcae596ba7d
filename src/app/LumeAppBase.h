// The application object: one per process, alive for the whole run. It owns
// the main window, the display, the widget, resource and sound managers, reads
// the settings and the command line, runs the main loop and shuts down.
#pragma once

#include "app/DemoFile.h"
#include "app/DemoResultChannel.h"
#include "app/NamedVariables.h"
#include "app/ScreenManager.h"
#include "common/Buffer.h"
#include "graphics/DisplayHost.h"
#include "graphics/NativeDisplay.h"
#include "graphics/Ratio.h"
#include "graphics/Rect.h"
#include "graphics/SaturationTable.h"
#include "graphics/SharedImages.h"
#include "platform/Cursor.h"
#include "resources/PropertiesParser.h"
#include "resources/ResourceGroups.h"
#include "resources/ResourceHost.h"
#include "widgets/ButtonListener.h"
#include "widgets/DialogResultListener.h"
#include "widgets/WidgetHost.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace Lume {

namespace Platform {
class Backend;
class Desktop;
class SettingsStore;
struct SettingValue;
struct Placement;
class SingleInstance;
class Window;
} // namespace Platform

class DDInterface;
class DebugOverlays;
class DemoDialogHost;
class Dialog;
class Font;
class Image;
class ScreenSaverFilter;
class ScreenSaverHost;
class MusicInterface;
class ResourceManager;
class SoundInstance;
class SoundManager;
class WaitHandle;
class Widget;
class WidgetManager;
struct Message;

class LumeAppBase : public ButtonListener,
                    public ScreenManager,
                    public DisplayHost,
                    public PropertiesHost,
                    public DemoResultChannel,
                    public WidgetHost,
                    public ResourceHost,
                    public DialogResultListener,
                    public GroupLoaderHost {
public:
    // The id of the window timer that ticks once per step.
    static constexpr uint32_t kTimerId = 100;

    LumeAppBase();
    ~LumeAppBase() override;

    // --- Start-up and shutdown (LumeAppBaseStartup.cpp) ---
    virtual void Init();
    virtual void CreateMainWindow();
    // Initialises the display for the window; answers the display's result code.
    int InitDisplay();
    void Set3DAcceleration(bool is3D, bool reinitialize);
    bool Is3DAccelerated() const override;
    // The display's 3-D capability test ran and found no failure, or found
    // nothing against 3-D at all; false when it did not run.
    bool Is3DSupported() const;
    bool Is3DRecommended() const;
    virtual void SwitchScreenMode(bool windowed, bool is3D, bool force);
    virtual void SetWindowedMode(bool windowed);
    virtual void RecreateDisplay();
    virtual void BeginShutdown();
    virtual void OnAlreadyRunning();
    // Removes what writes interrupted by a crash or a kill left in the data folder.
    void RemoveStaleSaveLeftovers();
    virtual bool KeepsWorkingFolder() { return false; }

    // Hooks, empty here.
    virtual void BeforeInitHook() {}
    virtual void PreDisplayHook() {}
    virtual void InitHook() {}
    virtual void BeforeDisplayInit() {}
    virtual void AfterDisplayInit() {}
    // The display's 3-D capability test gave an outcome that was not cached.
    void Test3DChangedHook() override {}
    virtual void ShutdownHook() {}
    virtual void RunEndedHook() {}
    virtual void LoadingThreadBody() {}
    virtual void LoadingThreadCompleted() {}
    virtual void CloseRequestedHook() {}
    virtual void CloseRequest() {}
    // The saving steps of the close road, without its fade or its shutdown:
    // what the player did is written before the program goes. The end of the
    // desktop session (WM_ENDSESSION, SIGTERM) takes them too. Empty here.
    virtual void SaveForQuit() {}
    virtual void GotFocusHook() {}
    virtual void LostFocusHook() {}
    virtual void ResourceLoaded() {}
    void GroupsLoaded() override {}
    bool ShowTitleScreen(int total) override
    {
        (void)total;
        return true;
    }

    // The application's button handling; ids come from dialogs.
    void ButtonDepress(int id, int button) override
    {
        (void)id;
        (void)button;
    }

    // --- Main loop (LumeAppBaseLoop.cpp) ---
    virtual void Start();
    virtual void RunMainLoop();
    virtual bool Tick();
    // The flag may be null.
    bool TickStep(bool* updated) override;
    // What the application does once a pass of the loop has run (with the
    // focus): Tick's caller ends each pass with FinishPass. A pass that runs
    // further steps (fast-forward, refresh-rate catch-up) ends the pass of the
    // step before each of them, so every step is followed by this work as it
    // is when a pass runs one step.
    virtual void PassEnded() {}
    void FinishPass();
    // Tick's caller ends its pass here: the pass of its last step, unless the
    // loop has already ended that one before running on.
    void FinishTickPass();
    virtual bool RunTimedUpdates(bool allowSleep);
    virtual bool UpdateOneStep();
    virtual void UpdatePartialStep(float fraction);
    virtual void UpdateApp();
    virtual bool DrawFrame();
    virtual void PresentFrame(const TRect<int>* rect);
    virtual void DeferWidgetDeletion(Widget* widget);
    void ProcessDeferredDeletes();
    void ClearUpdateBacklog(bool relax);
    void CheckScreenBlank(uint32_t now);
    virtual bool DebugKeyDown(uint32_t key);

    // --- Window messages and input (LumeAppBaseInput.cpp) ---
    // The main window's procedure: handles at once what cannot wait and queues
    // input and window-state messages for the loop. Answers the message's result.
    int32_t WindowProc(const Message& message);
    // Dispatches queued messages from the front, all or only one; answers
    // whether messages remain.
    bool DispatchQueuedMessages(bool justOne);
    virtual void HandleNotifyMessage(uint32_t type, int32_t parameter);
    void UpdateFocus();
    void ReleaseAllKeys();
    // The clipboard's text; empty during demo playback.
    std::wstring GetClipboard() override;
    // A key press the application takes before it is queued.
    virtual bool InterceptKeyDown(uint32_t key, bool control, bool alt)
    {
        (void)key, (void)control, (void)alt;
        return false;
    }
    // Alt+Return and Alt+R repeat nothing and must not beep.
    virtual bool IsRepeatKey(uint32_t character)
    {
        return character == '\r' || character == 'r' || character == 'R';
    }
    virtual bool HandlesWindowMessages() { return !mbDisabled; }
    // The two rules under which the system may start its screen saver or
    // power the monitor down.
    bool ScreenSaverAllowed() const { return mbLoaded && mbWindowIsWindowed; }
    bool MonitorPowerSaveAllowed() const { return mbAllowMonitorPowerSave && mbLoaded; }

    // --- Cursors (LumeAppBaseCursor.cpp) ---
    static constexpr int kCursorCount = 16;
    void SetCursor(int id) override;
    int GetCursor() const override { return miCursorId; }
    // The framework draws system cursors; the game answers with its own setting.
    bool UsesCustomCursors() const override { return false; }
    void SetCursorImage(int index, Image* image);
    Image* GetCursorImage(int index) const;
    void SetCursorOverride(bool shown) { mbCursorShown = shown; }
    bool GetCursorOverride() const { return mbCursorShown; }
    void SetCustomCursorsEnabled(bool on);
    virtual void ApplyCursor();
    void CreateBuiltInCursors();
    static Platform::MonochromeCursorShape HandCursorShape();
    static Platform::MonochromeCursorShape DragCursorShape();
    bool IsResourceImage(const Image* image) const override;
    void StartCursorThread();
    // Waits for the cursor thread, which ends once mbShutdown is set.
    void StopCursorThread();
    void UpdateSoftwareCursor();
    // Where the display puts the logical screen when it presents a frame (in full
    // screen, its presentation rectangle on the desktop); before the display has a
    // size, the logical screen as it is.
    Platform::Placement CursorPlacement() const;
    // Moves the system cursor to a point of the logical screen (converted to
    // window pixels); with lock it is confined to that point.
    void PlaceSystemCursor(float x, float y, bool lock);
    // The system cursor moves freely again.
    void ReleaseSystemCursor();

    // Loading thread.
    void StartLoadingThread();
    void WaitForLoadingThread();
    double GetLoadingProgress() const;
    // An empty extractor counts as nothing to extract.
    bool LoadGroupWithProgress(const std::string& group, GroupExtractor extract) override;
    ResourceManager* GetGroupResourceManager() override { return mpResourceManager.get(); }

    // --- Settings (LumeAppBaseSettings.cpp) ---
    // The typed store behind the settings; made on first use from msRegistryKey
    // unless one was set. Null while msRegistryKey is empty. The store made here
    // writes its file in batches: once per main-loop pass and at the end.
    Platform::SettingsStore* GetSettingsStore() override;
    void SetSettingsStore(std::unique_ptr<Platform::SettingsStore> store);
    // Writes the settings changed since the last time, if any.
    void FlushSettings();
    bool RegistryReadString(const std::string& valueName, std::string& text);
    bool RegistryReadInteger(const std::string& valueName, int& value);
    bool RegistryReadBoolean(const std::string& valueName, bool& value);
    bool RegistryReadData(const std::string& valueName, std::vector<uint8_t>& bytes);
    bool RegistryWriteString(const std::string& valueName, const std::string& text);
    bool RegistryWriteInteger(const std::string& valueName, int value);
    bool RegistryWriteBoolean(const std::string& valueName, bool value);
    bool RegistryWriteData(const std::string& valueName, const std::vector<uint8_t>& bytes);
    void RegistryEraseValue(const std::string& valueName);
    bool RegistryEraseKey(const std::string& keyName);
    bool RegistryGetSubKeys(const std::string& keyName, std::vector<std::string>& subKeys);
    virtual void LoadSettingsFromRegistry();
    virtual void SaveSettingsToRegistry();
    // The value's type and bytes; size gives the capacity of data and returns the
    // value's length. A value longer than the capacity fails, with its length in size.
    bool RegistryRead(const std::string& valueName, uint32_t& type, uint8_t* data, uint32_t& size);
    bool RegistryWrite(const std::string& valueName, uint32_t type, const uint8_t* bytes, uint32_t size);

    // --- Demo recording and playback (LumeAppBaseDemo.cpp, LumeAppBaseDemoResults.cpp) ---
    // Writes the update delta that starts a record, with idle records before it
    // when the gap is longer than 15 steps.
    void WriteDemoCommandPrefix();
    // Reads the pending record's header when none is read; true when that record
    // is due at the current update step.
    bool ReadDemoCommandHeader();
    // Runs the input records that are due now.
    void PlayDemoInput();
    // Loads msDemoFile for playback and reseeds the random generator; false with
    // the text to show when it cannot be played.
    bool ReadDemoFile(std::string& error);
    // Saves the recording to msDemoFile; does nothing unless recording.
    void WriteDemoFile();
    void AddDemoMarker(const std::string& name);
    void RecordDemoVideoData();
    // Records a message the dispatch is about to handle (mouse, wheel, keys,
    // characters, activation, size and close).
    void RecordDemoMessage(const Message& message);
    // Records the mouse entering (7) or leaving (8) the client area.
    void RecordDemoMouseInWindow(bool inside);

    // Outside results that a demo records and replays.
    bool FileExists(const std::string& path);
    // Reads through the archives first. bypassDemo reads the real file and records nothing.
    bool ReadBufferFromFile(const std::string& path, Buffer& buffer, bool bypassDemo = false);
    bool WriteBytesToFile(const std::string& path, const void* bytes, size_t count);
    bool WriteBufferToFile(const std::string& path, const Buffer& buffer);
    void DemoSyncBuffer(Buffer& buffer);
    void DemoSyncInt(int& value);
    void DemoSyncBool(bool& value) override;
    void DemoSyncString(std::string& value) override;
    void DemoAssertStringEqual(const std::string& text);
    void DemoAssertIntEqual(int value);
    void DemoRegisterHandle(WaitHandle* handle);
    void DemoWaitForHandle(WaitHandle* handle);
    bool DemoIsHandleComplete(WaitHandle* handle);
    // Sets mbManualShutdown, then begins the shutdown.
    void ManualShutdown();

    // The demo channel the HTTP client uses.
    bool IsRecordingDemo() const override { return mbRecordingDemo; }
    bool IsPlayingDemo() const override { return mbPlayingDemo; }
    bool TakeDemoHttpResult(int32_t transferId, int& result, std::string& content) override;
    void RecordDemoHttpResult(int32_t transferId, int result, const std::string& content) override;

    // --- Demo playback controls (LumeAppBaseDemoControls.cpp) ---
    void HandleDemoPlaybackKey(uint32_t character);
    // Silences music and sound effects, or gives back the volumes they had.
    void ToggleSound();
    void ShowDemoMarkerList();
    void ShowDemoJumpTime();
    // With a window, the dialogs are shown on the screen unless a host is set.
    void InstallDemoDialogHost();

    // --- Command line (LumeAppBaseCommandLine.cpp) ---
    virtual void ReadCommandLine(const std::string& commandLine);
    virtual void ParseCommandLine(const std::string& arguments);
    virtual bool CheckCutsceneSwitch(const std::string& arguments);
    virtual bool CheckHiddenObjectSwitch(const std::string& arguments);
    virtual void HandleCmdLineParam(const std::string& name, const std::string& value);
    int FindLatestDemoNumber(const std::string& prefix, int keep, bool deleteOldest);

    // --- Properties (LumeAppBaseProperties.cpp) ---
    std::wstring GetString(const std::string& id) const;
    std::wstring GetStringDefault(const std::string& id, const std::wstring& defaultValue) const;
    bool GetBoolean(const std::string& id, bool defaultValue = false) const;
    int GetInteger(const std::string& id, int defaultValue = 0) const;
    double GetDouble(const std::string& id, double defaultValue = 0.0) const;
    std::vector<std::string> GetStringVector(const std::string& id) const;
    void SetString(const std::string& id, const std::wstring& value) override;
    void SetBoolean(const std::string& id, bool value) override;
    void SetInteger(const std::string& id, int value) override;
    void SetDouble(const std::string& id, double value) override;
    void InsertStringArray(const std::string& id, const std::vector<std::string>& value) override;
    bool LoadProperties(const std::string& fileName, bool required);
    bool LoadDefaultProperties();
    // Reads "properties\\" + name + ".xml", when it exists, as the variables.
    void LoadVariables(const std::string& name);
    // The variable's integer: -66 when there is no such variable, 1 before any
    // variables were read.
    int GetVariableInt(const std::string& name);

    // --- Crash report (LumeAppBaseCrash.cpp) ---
    // The application's lines in a crash report.
    virtual void GetCrashInfo(std::string& text);
    // Extra form fields for an uploaded report; none here.
    virtual void AddReportFields(std::map<std::string, std::string>& fields) {}
    // A further demo file to offer with an uploaded report; none here.
    virtual void GetCrashDemoFile(std::string& path) { path.clear(); }
    // Hands the crash handler what a report needs, ahead of any crash. Asks
    // AddReportFields and GetCrashDemoFile the first time only.
    void PublishCrashFacts();

    // --- Services (LumeAppBaseServices.cpp) ---
    virtual int MessageBoxWide(const std::wstring& text, const std::wstring& caption, uint32_t type);
    virtual int MessageBoxNarrow(const std::string& text, const std::string& caption, uint32_t type);
    virtual void FatalMessageWide(const std::wstring& text);
    // On another thread than the main one the text is queued; the main loop shows
    // queued texts in order at its next pass, and before it shuts down.
    void FatalMessageNarrow(const std::string& text) override;
    // Shows the texts other threads queued, oldest first; main thread only.
    void ShowQueuedErrors();
    // Off the main thread: blocks until the main thread has shown every text queued so far.
    void WaitUntilErrorsShown();
    virtual void WriteScreenSaverError(const std::string& text);
    virtual void EnterSystemModal();
    virtual void LeaveSystemModal();

    // Dialogs (LumeAppBaseDialogs.cpp).
    virtual Dialog* NewDialog(int id, bool modal, const std::wstring& header, const std::wstring& lines,
                              const std::wstring& footer, int buttonMode);
    Dialog* OpenDialog(int id, bool modal, const std::wstring& header, const std::wstring& lines,
                       const std::wstring& footer, int buttonMode);
    Dialog* FindDialog(int id) const;
    void AddDialog(Dialog* dialog);
    virtual void AddDialog(int id, Dialog* dialog);
    virtual bool CloseDialog(int id, bool remove, bool deleteIt);
    bool CloseDialog(int id) override { return CloseDialog(id, true, true); }
    bool CloseDialog(Dialog* dialog);
    int DialogCount() const { return int(mDialogs.size()); }
    virtual void DialogButtonPress(int dialogId, int buttonId);
    virtual void DialogButtonDepress(int dialogId, int buttonId);
    // A dialog shown without a listener of its own tells the application.
    void DialogButtonPressed(int dialogId, int buttonId) override { DialogButtonPress(dialogId, buttonId); }
    void DialogButtonReleased(int dialogId, int buttonId) override { DialogButtonDepress(dialogId, buttonId); }
    virtual void ModalOpenedHook() {}
    virtual void ModalClosedHook() {}

    // Sounds.
    std::shared_ptr<SoundInstance> PlaySoundByIdFull(int id, int pan, double volume, bool looping);
    std::shared_ptr<SoundInstance> PlaySoundByIdPanned(int id, int pan, bool looping);
    std::shared_ptr<SoundInstance> PlaySoundById(int id, bool looping);
    std::shared_ptr<SoundInstance> PlaySoundByNameFull(const std::string& name, int pan, double volume,
                                                       bool looping);
    std::shared_ptr<SoundInstance> PlaySoundByName(const std::string& name);
    void ReleaseSoundInstance(const std::shared_ptr<SoundInstance>& instance);

    // Browser, visibility, clipboard and files.
    virtual bool OpenInBrowser(const std::string& address, bool quitAfter);
    virtual void OnBrowserOpenFailed(const std::string& address);
    virtual void OnBrowserOpened(const std::string& address);
    virtual void HideApplication();
    void CopyToClipboard(const std::string& text);
    // UTF-8 at the platform.
    void CopyToClipboard(const std::wstring& text) override;
    bool UsesSystemCaret() const override { return mbUseSystemCaret; }
    bool EraseFile(const std::string& path);
    void ShowResourceError(bool exit);
    virtual double GetMasterVolume();
    virtual double GetMusicVolume() { return mdMusicVolume; }
    virtual double GetSfxVolume() { return mdSfxVolume; }
    virtual bool IsMuted() { return miMuteCount > 0; }
    virtual void SetMasterSfxVolume(double volume);
    virtual void SetMusicVolume(double volume);
    virtual void SetSfxVolume(double volume);
    virtual void Mute(bool automatic);
    virtual void Unmute(bool automatic);
    virtual std::unique_ptr<MusicInterface> CreateMusicInterface();

    // What the display reads and sets.
    int DrawWidth() const override { return miWidth; }
    int DrawHeight() const override { return miHeight; }
    int ColorDepth() const override { return miColorDepth; }
    void SetVSyncBroken(bool broken) override { mbVSyncBroken = broken; }
    void SetScreenRect(const TRect<int>& rect) override { mScreenRect = rect; }
    bool GdiSurfaceShown() const override { return mbGdiSurfaceShown; }
    int CursorBufferWidth() const override { return miCursorBufferWidth; }
    int CursorBufferHeight() const override { return miCursorBufferHeight; }
    DDInterface* GetDDInterface() override { return mpDisplay.get(); }
    int CursorAnimationTime() const override { return miUpdateCount; }
    bool WindowMinimized() const override { return mbSizeMinimized; }
    void WriteSetting(const std::string& name, const std::string& text) override { RegistryWriteString(name, text); }
    bool Wants3DTest() const override { return mb3DTestWanted; }
    bool Auto3D() const override { return mbAuto3D; }
    bool ForcesDevicePath() const override { return mbForceDevicePath; }
    int MinVideoMemory() const override { return miMinVideoMemory; }
    int RecommendedVideoMemory() const override { return miRecommendedVideoMemory; }

    // Images.
    const NativeDisplay& GetNativeDisplay() const override;
    CriticalSection& GetDisplayCritSect() override { return mCritSect; }
    MemoryImage* CreateEmptySurfaceImage() override;
    MemoryImage* LoadImageFile(const std::string& path, bool commitBits,
                               uint32_t alphaOnlyColor = 0x00FFFFFF) override;
    // A new display image holding the rectangle of the image, with its rows,
    // columns and animation.
    MemoryImage* CopyImage(Image* image, const TRect<int>& rect);
    MemoryImage* CopyImage(Image* image) override;
    void SetVideoOnlyDraw(bool on);
    // The widgets' form, with the default colour for images that are only an alpha file.
    ImageRef GetSharedImage(const std::string& fileName, const std::string& variant = "",
                            bool* created = nullptr) override;
    ImageRef GetSharedImage(const std::string& fileName, const std::string& variant, bool* created,
                            uint32_t alphaOnlyColor) override;
    // What resource loading uses of the sound manager, the fonts and the particles.
    SoundStore* GetSoundStore() override;
    FontMaker* GetFontMaker() override;
    ParticleMaker* GetParticleMaker() override { return mpParticleMaker; }
    virtual void ReInitImages();
    virtual void DropNativeImageData();
    virtual void DropExtraImageBuffers();

    // --- Diagnostics (LumeAppBaseDiagnostics.cpp) ---
    // The product version of an executable file; "" when it carries none.
    virtual std::string GetFileProductVersion(const std::string& path);
    // F11: the screen as the next "_screenshots/image<n>.png".
    void TakeScreenshot();
    // Shift+F11: "_dump/imagelist.html" with every live image.
    void WriteImageReport();
    // F8: the "Video Stats" box.
    void ShowVideoStats();
    // The overlays' font: the system font "Tahoma" at 8 points.
    virtual std::unique_ptr<Font> CreateOverlayFont();
    DebugOverlays& GetDebugOverlays();
    // Brings the overlay images up to date; the frame drawing calls it with mbShowFps.
    void UpdateDebugOverlays();
    // Draws the overlay images into the screen image.
    void DrawDebugOverlays();
    // Screen-saver mode: true when the message is handled here, with its result.
    bool ScreenSaverFilter(uint32_t message, uint32_t wParam, int32_t lParam, int32_t& result,
                           const Platform::Window* window);
    // Queues a message that reaches the window procedure at the next pump.
    void PostWindowMessage(const Message& message);

    // --- Fields ---
    // Platform services; tests may set any of them before Init.
    std::unique_ptr<Platform::Backend> mpBackend;
    std::unique_ptr<Platform::Desktop> mpDesktop;
    std::unique_ptr<Platform::Window> mpWindow;
    std::unique_ptr<Platform::SingleInstance> mpSingleInstance;
    std::unique_ptr<Platform::SettingsStore> mpSettingsStore;
    // Shows the playback dialogs; without one, their keys only write a log line.
    std::unique_ptr<DemoDialogHost> mpDemoDialogHost;
    // The whole command line, program name first.
    std::string msCommandLine;

    uint32_t muRandomSeed = 0;
    std::string msDisplayPrefix;
    std::string msCompanyName;
    std::string msProductName = "Product";
    std::wstring msTitle = L"LumeApp";
    std::string msRegistryKey;
    std::string msWorkingFolder;
    std::string msProgramName;
    std::string msProductVersion;
    int miPreferredX = -1;
    int miPreferredY = -1;
    int miWidth = 640;
    int miHeight = 480;
    int miColorDepth = 32;
    double mdMusicVolume = 0.85;
    double mdSfxVolume = 0.85;
    double mdSavedMusicVolume = 0.0;
    double mdSavedSfxVolume = 0.0;
    bool mbNoSound = false;
    bool mbSoundFlag = false;
    bool mbCommandLineParsed = false;
    bool mbSingleInstance = true;
    uint32_t muNotifyMessage = 0;
    CriticalSection mCritSect;
    std::unique_ptr<WidgetManager> mpWidgetManager;
    std::thread::id muMainThreadId;
    // Error texts from other threads, waiting for the main thread to show them.
    std::mutex mQueuedErrorLock;
    std::condition_variable mQueuedErrorsShown;
    std::deque<std::string> mQueuedErrors;
    uint64_t muErrorsQueued = 0;
    uint64_t muErrorsShown = 0;
    std::atomic<bool> mbErrorsQueued{false};
    bool mbHidden = false;
    std::atomic<bool> mbShutdown{false};
    bool mbExitToTop = false;
    bool mbWindowed = false;
    bool mbWindowIsWindowed = true;
    bool mbForceFullscreen = false;
    bool mbForceWindowed = false;
    bool mbInitialized = false;
    uint32_t muStartTick = 0;
    bool mbScreenSaver = false;
    bool mbAllowMonitorPowerSave = true;
    std::list<Message> mDeferredMessages;
    std::unique_ptr<DDInterface> mpDisplay;
    std::unique_ptr<MusicInterface> mpMusic;
    bool mbSettingsRead = false;
    uint32_t muLastTimerTick = 0;
    uint32_t muLastBigDelayTick = 0;
    int miMuteCount = 0;
    int miAutoMuteCount = 0;
    bool mbDemoFastForwardMuted = false;
    bool mbMuteOnLostFocus = true;
    std::unique_ptr<SharedImages> mSharedImages;
    // The clamp table of additive drawing, the one the software drawing code reads.
    static constexpr const std::array<uint8_t, 512>& mSaturationTable = kSaturationTable;
    std::unique_ptr<SoundManager> mpSoundManager;
    bool mbMouseInWindow = false;
    bool mbRunning = false;
    bool mbActive = true;
    bool mbMinimized = false;
    bool mbSizeMinimized = false;
    bool mbDisabled = false;
    bool mbHasFocus = true;
    bool mbStartLoadingThread = true;
    bool mbCustomCursorsEnabled = false;
    bool mbCursorChanged = false;
    bool mbNotInProgress = true;
    bool mbRecordingDemo = false;
    std::atomic<bool> mbPlayingDemo{false}; // the cursor thread reads it
    // Asks edit widgets to drive the system caret; never set.
    bool mbUseSystemCaret = false;
    std::string msDemoBaseName = "lumeapp";
    std::string msDemoFile = "lumeapp.dmo";

    // Demo state.
    bool mbManualShutdown = false;
    Buffer mDemoBuffer;
    int miDemoLength = 0;
    // The version of the demo file being played.
    uint32_t muDemoFileVersion = 0;
    int miDemoMouseX = 0;
    int miDemoMouseY = 0;
    int miLastDemoUpdate = 0;
    bool mbDemoNeedsHeader = true;
    bool mbDemoShortCommand = false;
    int miDemoCommandId = 0;
    std::atomic<bool> mbDemoLoadingComplete{false};
    std::map<WaitHandle*, int> mDemoHandles;
    int miNextDemoHandleId = 0;
    std::vector<DemoMarker> mDemoMarkers;
    // Playback met a stream it cannot read on; the game is held from then on.
    bool mbDemoStopped = false;
    // The stream has no record left.
    bool mbDemoStreamEnded = false;
    // The record replayed last was a mouse position.
    bool mbDemoPositionReplayed = false;
    // When catching up last drew a frame.
    uint32_t muDemoDrawReference = 0;
    bool mbDemoDrawReferenceTaken = false;
    // The marker block as the crash report saves it, kept current while recording.
    std::vector<uint8_t> mDemoMarkerBlock;

    bool mbDebugKeys = false;
    bool mbCtrlDown = false;
    bool mbAltDown = false;
    bool mb3DChanged = false;
    bool mbAuto3D = false;
    bool mb3DTestWanted = false;
    // "-force3d" (developer builds): the display starts on the 3-D device even
    // where the capability test refuses it (a software renderer) or the player
    // chose software; the test and the stored choice are handled as in any run
    // (a demo records them), and nothing is written for the switch.
    bool mbForceDevicePath = false;
    int miMinVideoMemory = 6;
    int miRecommendedVideoMemory = 14;
    bool mbAspectStretch = false;
    TRect<int> mScreenRect;
    bool mbAspectWindow = false;
    Ratio mAspectRatio;
    std::unique_ptr<ResourceManager> mpResourceManager;
    std::unique_ptr<FontMaker> mpFontMaker;
    // Set by the game application, which has the particle engine; null until then.
    ParticleMaker* mpParticleMaker = nullptr;
    bool mbMouseButtonsLocked = false;
    int miCursorBufferWidth = 64;
    int miCursorBufferHeight = 64;
    bool mbNoCursorThread = false;
    std::atomic<bool> mbGroupLoadInProgress{false};
    // A close that came while a group loaded; acted on once the load ends.
    bool mbCloseDeferred = false;

    // Window messages.
    bool mbUnicodeWindow = false;
    // When the system last asked to power the monitor down, and the last mouse
    // point in application coordinates, for the screen-saver input filter.
    uint32_t muMonitorPowerTick = 0;
    // Also read by the cursor thread during playback.
    std::atomic<int> miLastMouseX{0};
    std::atomic<int> miLastMouseY{0};
    // The page being opened in the browser.
    bool mbOpeningUrl = false;
    bool mbQuitAfterUrl = false;
    std::string msLastUrl;
    uint32_t muUrlTick = 0;
    bool mbVideoOnlyDraw = false;

    // Cursors.
    std::array<Image*, kCursorCount> mCursorImages{};
    const Platform::Cursor* mhCustomSystemCursor = nullptr;
    std::unique_ptr<Platform::Cursor> mhHandCursor;
    std::unique_ptr<Platform::Cursor> mhDragCursor;
    // The system cursors, made on first use.
    std::array<std::unique_ptr<Platform::Cursor>, 10> mSystemCursors;
    int miCursorId = 0;
    bool mbCursorShown = true;
    std::atomic<bool> mbCursorThreadRunning{false};
    // Where the software cursor was last moved before the first frame.
    int miSoftCursorX = 0;
    int miSoftCursorY = 0;

    // Dialogs by id, and in the order they were added.
    std::map<int, Dialog*> mDialogs;
    std::list<Dialog*> mDialogList;

    // Properties.
    std::map<std::string, std::wstring> mStringProperties;
    std::map<std::string, bool> mBoolProperties;
    std::map<std::string, int> mIntProperties;
    std::map<std::string, double> mDoubleProperties;
    std::map<std::string, std::vector<std::string>> mStringVectorProperties;
    std::shared_ptr<NamedVariables> mpVariables;

    // Main loop and timing.
    int miBacklogRelaxMs = 0;
    int miUpdatesThisFrame = 0;
    int miFrameTime = 10;
    bool mbDrawing = false;
    bool mbLastDrawSkipped = false;
    bool mbUpdatedSinceDraw = true;
    double mdPartialAccumulator = 0.0;
    double mdElapsedAccumulator = 0.0;
    uint32_t miLastAccumulatorTime = 0;
    uint32_t miLastDisplayChange = 0;
    uint32_t muLastUserInputTick = 0;
    int miSleepCount = 0;
    std::atomic<int> miDrawCount{0}; // the cursor thread reads it
    int miUpdateCount = 0;
    int miUpdateCountAtDraw = 0;
    int miUpdatesPerDraw = 0;
    int miLoopState = 0;
    int miTickDepth = 0;
    double mdUpdateMultiplier = 1.0;
    bool mbPaused = false;
    int miFastForwardTo = 0;
    bool mbFastForwardToMarker = false;
    bool mbSingleStep = false;
    uint32_t miLastPresentTime = 0;
    std::atomic<uint32_t> miNextDrawTime{0}; // the cursor thread reads it
    int miFrameStepMode = 0;
    int miDrawTime = 0;
    bool mbShowFps = false;
    int miFpsMode = 0;
    int miLastBltTime = 0;
    std::atomic<bool> mbLoadingStarted{false};
    std::atomic<bool> mbLoadingDone{false};
    std::atomic<bool> mbLoaded{false};
    std::atomic<bool> mbLoadingYield{false};
    std::atomic<bool> mbShutdownRequested{false};
    std::atomic<int> miLoadingTotal{0};
    std::atomic<int> miLoadingDone{0};
    int miRefreshRate = 100;
    bool mbSmoothUpdates = false;
    bool mbVSyncBroken = false;
    // A system dialog is shown over the full screen: frames are blitted, not flipped.
    bool mbGdiSurfaceShown = false;
    int miStutterCount = 0;
    uint32_t miStutterSpanStart = 0;
    uint32_t miStutterUpdates = 0;
    bool mbWaitForVSync = false;
    bool mbEmulateVSync = true;
    // Widgets waiting for deletion, with the tick depth of each request.
    std::list<std::pair<int, Widget*>> mDeferredDeletes;
    // Screen blank: the limit in ms, whether the system's saver is on, and when they were read.
    int miScreenBlankLimit = 60000;
    bool mbScreenSaverActive = true;
    uint32_t muScreenSaverReadTick = 0;
    uint32_t muLastBlankCheck = 0;
    // When the last repair of a lost display was tried; 0 for none.
    uint32_t muLastDisplayRepair = 0;
    uint32_t muLastTimerMessage = 0;
    // The display of this run was prepared: the stored "Is3D" choice was read for it.
    // A display that tests install beforehand is prepared like one made here.
    bool mbDisplayPrepared = false;
    // Messages posted to the main window, handed to the window procedure first at the next pump.
    std::list<Message> mPostedMessages;
    std::unique_ptr<DebugOverlays> mpDebugOverlays;
    std::unique_ptr<ScreenSaverHost> mpScreenSaverHost;
    std::unique_ptr<Lume::ScreenSaverFilter> mpScreenSaverFilter;

protected:
    // The backend, made on first use.
    Platform::Backend& GetBackend();
    int ShowMessageBoxUtf8(const std::string& text, const std::string& caption, uint32_t type);
    // The desktop's size a window can use: the work area minus the frame's top.
    void GetFullScreenClientSize(int& width, int& height);
    void DisplayInitFailed(int result);
    // Moves the window to the saved position, kept inside the work area, or centres it.
    void PlaceMainWindow();
    void ApplyScreenImage();
    void PumpWindowMessages();
    // The mouse position in client coordinates, and whether the mouse is over the window.
    bool ClientMousePosition(int& x, int& y) const;
    const Platform::Cursor* SystemCursorFor(int id);
    void ShowSystemCursor(const Platform::Cursor* cursor);
    void ClearDisplayCursorImage();
    void RunCursorThread();
    // Queueing and dispatch, one function per kind of message.
    int32_t QueueMessage(const Message& message);
    int32_t DefaultWindowProc(const Message& message);
    void DispatchMessage(const Message& message);
    void DispatchMove(const Message& message);
    void DispatchSize(const Message& message);
    void DispatchColorChange(const Message& message);
    void DispatchActivate(const Message& message);
    void DispatchKeyDown(const Message& message);
    void DispatchKeyUp(const Message& message);
    void DispatchChar(const Message& message);
    void DispatchTimer(const Message& message);
    void DispatchMouse(const Message& message);
    void DispatchWheel(const Message& message);
    void DispatchClose(const Message& message);
    // After each dispatch pass: whether the desktop may blank the screen.
    void UpdateScreenSaverPermission();
    bool ModifierDown(uint32_t key) const;
    // "SOFTWARE\\" + msRegistryKey, without a trailing separator.
    std::string RegistryKeyPath() const;

    // Demo stream helpers (LumeAppBaseDemo.cpp).
    // Playing, and the stream can still answer: not shut down by hand, not stopped, not used up.
    bool DemoAnswersFromStream() const;
    // Recording, and the shutdown has not begun.
    bool RecordsDemoResults() const;
    // Takes the pending record for a recorded-result operation: false (and
    // playback stopped) unless it is due, long and of the given id.
    bool TakeDemoResultRecord(int commandId);
    // Starts a long record while recording.
    void BeginDemoRecord(int commandId);
    void BeginDemoShortRecord(int subType);
    // Bounded payload reads; false, with playback stopped, when the stream does not hold them.
    bool ReadDemoBits(int count, bool isSigned, int32_t& value);
    bool ReadDemoInt32(int32_t& value);
    bool ReadDemoByteCount(int32_t count, std::vector<uint8_t>& bytes);
    bool ReadDemoString(std::string& text);
    void StopDemoPlayback(const std::string& fault);
    void PublishDemoForCrash();
    // Take-if-mine: consumes the pending record when it is due, long, of the
    // command and its first 32 bits are the owner's id; otherwise leaves it pending.
    bool TakeDemoRecordFor(int commandId, int32_t ownerId);
    bool ReadDemoOkBit(bool& ok);
    // An outside result that is one success bit in the stream: playback answers
    // from the stream, or true once the stream cannot answer; otherwise the
    // operation runs and its answer is recorded.
    bool DemoSuccessResult(int commandId, const std::function<bool()>& operation);
    void RecordDemoOkBit(int commandId, bool ok);
    bool RegistryReadValue(const std::string& valueName, Platform::SettingValue& value);
    // Runs one input record whose header was read.
    void ExecuteDemoRecord();
    void MapDemoMousePoint(int& x, int& y);
    void RecordDemoLoadingComplete();
    // The loading screen of a background group load leaves at this step:
    // recording writes it down; playback answers whether the recording's
    // loading screen left at this step (consuming the record).
    void RecordDemoLoadingScreenDropped();
    bool TakeDemoLoadingScreenDropped();
    // Playback of a stream that records when loading screens leave.
    bool DemoRecordsLoadingScreenDrops() const;
    // Start-up's read of the display state the recording began with.
    bool ReadDemoVideoData();

private:
    // The "FATAL ERROR" box itself (or the screen saver's error file).
    void ShowFatalMessage(const std::string& text);
    // The pixel format images use before there is a display.
    NativeDisplay mDefaultPixelFormat;
    // Adds the wall time since the last call to the step backlog, which never exceeds 200 ms.
    void AccumulateElapsedTime(uint32_t now);
    void RunExtraSteps(double step, float stepsPerFrame);
    // The game clock for the step about to run.
    void SetGameClock(double step, float stepsPerFrame);
    // The pass of a step that ran since the last FinishPass ends here.
    void FinishOwedPass();
    bool mbPassOwed = false;
    // A pass ended inside this tick by FinishOwedPass.
    bool mbPassEndedInTick = false;
    void CountStutter(uint32_t now);
    std::thread mLoadingThread;
    std::thread mCursorThread;
    // What AddReportFields and GetCrashDemoFile gave the first time.
    bool mbCrashHooksAsked = false;
    std::map<std::string, std::string> mCrashReportFields;
    std::string msCrashDemoFile;
};

} // namespace Lume
