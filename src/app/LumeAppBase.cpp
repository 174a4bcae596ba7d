/*
 * Sets up the application's services, publishes the object through global pointers and host
 * registrations, and undoes both at the end. The constructor makes the managers but no display, so
 * several methods have an answer for the time when mpDisplay is null. The destructor settles the
 * 3-D setting, frees dialogs, waits for the threads and only then takes the managers down in a
 * fixed order. Image requests are handed on to the file reader or the shared image store, and the
 * methods that walk mImageSet hold the display lock.
 */
#include "app/LumeAppBase.h"

#include "app/AppGlobals.h"
#include "common/ModValReparse.h"
#include "app/DebugOverlays.h"
#include "app/DemoDialogs.h"
#include "app/ScreenSaverFilter.h"
#include "common/PathUtils.h"
#include "common/StringUtils.h"
#include "graphics/D3DInterface.h"
#include "graphics/D3DTester.h"
#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"
#include "graphics/MemoryImage.h"
#include "platform/Backend.h"
#include "platform/Clock.h"
#include "platform/CrashCapture.h"
#include "platform/Desktop.h"
#include "platform/Environment.h"
#include "platform/Folders.h"
#include "platform/Message.h"
#include "platform/MessageBox.h"
#include "platform/SettingsStore.h"
#include "platform/SingleInstance.h"
#include "platform/Window.h"
#include "raster/TriangleFillTable.h"
#include "resources/ImageFileReading.h"
#include "resources/ImageLib.h"
#include "resources/ResourceManager.h"
#include "sound/MusicInterface.h"
#include "sound/SoundManager.h"
#include "widgets/Dialog.h"
#include "widgets/WidgetFontMaker.h"
#include "widgets/WidgetManager.h"

namespace Lume {

LumeAppBase::LumeAppBase()
{
    gApplication = this;
    muMainThreadId = std::this_thread::get_id();
    muStartTick = Platform::GetClock().Ticks();
    miLastPresentTime = muStartTick;
    miNextDrawTime = muStartTick;
    mAspectRatio.Set(4, 3);
    mDefaultPixelFormat.SetPixelFormat(32, 0x00FF0000, 0x0000FF00, 0x000000FF);

    const std::string executable = Platform::ExecutablePath();
    // A virtual call from a constructor reaches this class's version; an override in a derived
    // application is not used here. The same holds for BeginShutdown in the destructor.
    msProductVersion = GetFileProductVersion(executable);
#if LUME_DEVELOPER_TOOLS
    SetModValMessageHandler(
        [this](const std::string& text, const std::string& caption) { MessageBoxNarrow(text, caption, MB_OK); });
#endif
    msWorkingFolder = GetFileDir(executable);
    msProgramName = GetFileName(executable, true);
    // LUME_DATA_DIR, when not empty, replaces the executable's folder as the working folder; the
    // program name still comes from the executable.
    const std::string dataFolder = Platform::EnvironmentValue("LUME_DATA_DIR");
    if (!dataFolder.empty())
        msWorkingFolder = dataFolder;

    SetString("DIALOG_BUTTON_OK", L"OK");
    SetString("DIALOG_BUTTON_CANCEL", L"CANCEL");
    SetString("UPDATE_CHECK_TITLE", L"Update Check");
    SetString("UPDATE_CHECK_BODY", L"Checking if there are any updates available for this product ...");
    SetString("UP_TO_DATE_TITLE", L"Up to Date");
    SetString("UP_TO_DATE_BODY", L"There are no updates available for this product at this time.");
    SetString("NEW_VERSION_TITLE", L"New Version");
    SetString("NEW_VERSION_BODY", L"There is an update available for this product.  Would you like to visit "
                                  L"the web site to download it?");

    mpWidgetManager = std::make_unique<WidgetManager>(this);
    mpFontMaker = std::make_unique<WidgetFontMaker>(static_cast<WidgetHost*>(this));
    mpResourceManager = std::make_unique<ResourceManager>(this);
    mSharedImages = std::make_unique<SharedImages>(*this);
    gReportApplication = this;
    SetImageHost(this);
    SetGroupLoaderHost(this);
    SetWidgetHost(this);
    SetDemoResultChannel(this);
    // Software drawing of triangles needs its routines before the first frame.
    InitSoftwareTriangleTable();
}

LumeAppBase::~LumeAppBase()
{
    BeginShutdown();
    // The flag has to be set before the wait: the cursor thread ends once mbShutdown is set, so
    // the other order could block here.
    mbShutdown = true;
    StopCursorThread();
    mpDebugOverlays.reset();
#if LUME_DEVELOPER_TOOLS
    SetModValMessageHandler(nullptr);
#endif

    const std::wstring questionCaption =
        WidenString(msDisplayPrefix) + L" " +
        GetStringDefault("HARDWARE_ACCEL_CONFIRMATION", L"Hardware Acceleration Confirmation");
    // Limits the shutdown to one question: a player who answered the first is not asked the
    // second.
    bool asked = false;
    if (mb3DChanged && mpDisplay) {
        bool stored = false;
        // Only the success of the read matters, not the value in stored. With an earlier choice or
        // a recommended device the current mode is saved silently. Otherwise the player is asked
        // if 3-D is on; a No switches the display back but writes no value.
        if (RegistryReadBoolean("Is3D", stored) || Is3DRecommended()) {
            RegistryWriteBoolean("Is3D", mpDisplay->Is3D());
        } else if (mpDisplay->Is3D()) {
            asked = true;
            const std::wstring text = GetStringDefault(
                "HARDWARE_ACCEL_SWITCHED_ON",
                L"Hardware Acceleration was switched on during this session.\r\nIf this resulted in slower "
                L"performance, it "
                L"should be switched off.\r\nWould you like to keep Hardware Acceleration switched on?");
            const bool keep = MessageBoxWide(text, questionCaption, MB_YESNO | MB_ICONQUESTION) == IDYES;
            mpDisplay->Set3D(keep);
            if (keep)
                RegistryWriteBoolean("Is3D", true);
        }
    }
    // The device could not begin its last scene: drawing may have gone wrong.
    if (!asked && !mbScreenSaver && mpDisplay && mpDisplay->mD3DInterface &&
        mpDisplay->mD3DInterface->mRenderTargetFailed) {
        const std::wstring text = GetStringDefault(
            "HARDWARE_ACCEL_NOT_WORKING",
            L"Hardware Acceleration may not have been working correctly during this session.\r\nIf you noticed "
            L"graphics problems, you may want to turn off Hardware Acceleration.\r\nWould you like to keep "
            L"Hardware Acceleration switched on?");
        // Unlike the question above, a No here only stores the choice; this display is about to be
        // destroyed and is not switched.
        if (MessageBoxWide(text, questionCaption, MB_YESNO | MB_ICONQUESTION) == IDNO)
            RegistryWriteBoolean("Is3D", false);
    }

    // Dialogs still open, and widgets still waiting for their deletion, are the
    // application's to free.
    for (Dialog* dialog : mDialogList) {
        mpWidgetManager->RemoveWidget(dialog);
        delete dialog;
    }
    mDialogList.clear();
    mDialogs.clear();
    for (const auto& entry : mDeferredDeletes)
        delete entry.second;
    mDeferredDeletes.clear();

    // The loading thread works on the resource manager and the display, so it
    // ends (it sees the shutdown after its current resource) before they go.
    WaitForLoadingThread();
    // So does a group worker, which loads through this object into the manager.
    JoinGroupLoader();

    if (mpWidgetManager)
        mpWidgetManager->mImage = nullptr;
    // DDImage objects are made with a raw pointer to the display, so the owners that may still
    // hold images go before mpDisplay, and the window goes after it.
    mpWidgetManager.reset();
    mpResourceManager.reset();
    mSharedImages.reset();
    mpDisplay.reset();
    mpMusic.reset();
    mpSoundManager.reset();
    mpWindow.reset();

    mpSingleInstance.reset();
    WriteDemoFile();
    // The published stream dies with this object, and the file is written: a
    // later crash must not write it again from freed memory.
    if (mbRecordingDemo)
        Platform::ClearCrashDemoState();
    // Each registration is cleared only if it still names this object. If a second application
    // object was constructed meanwhile, the pointers are its own and have to survive this
    // destructor.
    if (GetDemoResultChannel() == this)
        SetDemoResultChannel(nullptr);
    if (GetImageHost() == this)
        SetImageHost(nullptr);
    if (GetGroupLoaderHost() == this)
        SetGroupLoaderHost(nullptr);
    if (GetWidgetHost() == this)
        SetWidgetHost(nullptr);
    if (gApplication == this)
        gApplication = nullptr;
    if (gReportApplication == this)
        gReportApplication = nullptr;
}

bool LumeAppBase::Is3DAccelerated() const
{
    return mpDisplay && mpDisplay->Is3D();
}

bool LumeAppBase::Is3DSupported() const
{
    return mpDisplay && mpDisplay->mD3DTester && mpDisplay->mD3DTester->failureReason.empty();
}

bool LumeAppBase::Is3DRecommended() const
{
    // Stricter than Is3DSupported: a device that passes with a warning is supported but not
    // recommended, so the destructor may ask before saving 3-D. The first call also ensures that
    // mpDisplay and mD3DTester are not null for the second test.
    return Is3DSupported() && mpDisplay->mD3DTester->warning.empty();
}

const NativeDisplay& LumeAppBase::GetNativeDisplay() const
{
    if (mpDisplay)
        return *mpDisplay;
    return mDefaultPixelFormat;
}

// The kind of image depends on the moment of the call: one made before the display exists is a
// plain MemoryImage. This method keeps no pointer to the result.
MemoryImage* LumeAppBase::CreateEmptySurfaceImage()
{
    if (mpDisplay)
        return new DDImage(mpDisplay.get());
    return new MemoryImage(this);
}

MemoryImage* LumeAppBase::LoadImageFile(const std::string& path, bool commitBits, uint32_t alphaOnlyColor)
{
    return ReadImageFile(this, path, commitBits, alphaOnlyColor);
}

ImageRef LumeAppBase::GetSharedImage(const std::string& fileName, const std::string& variant, bool* created)
{
    return GetSharedImage(fileName, variant, created, ImageLib::kDefaultAlphaOnlyColor);
}

ImageRef LumeAppBase::GetSharedImage(const std::string& fileName, const std::string& variant, bool* created,
                                     uint32_t alphaOnlyColor)
{
    return mSharedImages->GetSharedImage(fileName, variant, created, alphaOnlyColor);
}

// Null until a sound manager is made, which the constructor does not do.
SoundStore* LumeAppBase::GetSoundStore()
{
    return mpSoundManager.get();
}

FontMaker* LumeAppBase::GetFontMaker()
{
    return mpFontMaker.get();
}

void LumeAppBase::ReInitImages()
{
    // The lock is held across the whole walk, not per image, and ReInit must not remove its image
    // from mImageSet, since the loop iterates the set itself.
    ScopedLock lock(GetDisplayCritSect());
    for (MemoryImage* image : mImageSet)
        image->ReInit();
}

void LumeAppBase::DropNativeImageData()
{
    ScopedLock lock(GetDisplayCritSect());
    for (MemoryImage* image : mImageSet)
        image->DeleteNativeData();
}

// Locks and walks as ReInitImages does, so DeleteExtraBuffers must leave the membership of
// mImageSet alone too.
void LumeAppBase::DropExtraImageBuffers()
{
    ScopedLock lock(GetDisplayCritSect());
    for (MemoryImage* image : mImageSet)
        image->DeleteExtraBuffers();
}

} // namespace Lume
