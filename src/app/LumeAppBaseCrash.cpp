#include "app/LumeAppBase.h"

#include "app/CrashReport.h"
#include "common/HostPath.h"
#include "common/PathUtils.h"
#include "platform/Clock.h"
#include "platform/CrashCapture.h"

namespace Lume {

namespace {

Platform::CrashApplicationFacts BasicFacts(const LumeAppBase& app)
{
    Platform::CrashApplicationFacts facts;
    facts.productName = app.msProductName;
    facts.productVersion = app.msProductVersion;
    facts.startTick = app.muStartTick;
    facts.windowed = app.mbWindowed;
    facts.mainThreadId = Platform::CurrentThreadId();
    return facts;
}

} // namespace

void LumeAppBase::GetCrashInfo(std::string& text)
{
    text = Lume::GetCrashInfo(BasicFacts(*this), Platform::GetClock().Ticks());
}

void LumeAppBase::PublishCrashFacts()
{
    if (!mbCrashHooksAsked) {
        mbCrashHooksAsked = true;
        AddReportFields(mCrashReportFields);
        GetCrashDemoFile(msCrashDemoFile);
    }
    Platform::CrashApplicationFacts facts = BasicFacts(*this);
    // Published from the main thread, so its id is the main thread's.
    // The report process touches the file system directly, so it gets host paths.
    facts.dataFolder = RemoveTrailingSlash(ToHostPath(GetAppDataFolder()));
    facts.reportFields = mCrashReportFields;
    facts.extraDemoPath = msCrashDemoFile.empty() ? "" : ToHostPath(msCrashDemoFile);
    facts.demoPath = ToHostPath(msDemoFile);
    facts.recordingDemo = mbRecordingDemo;
    facts.playingDemo = mbPlayingDemo;
    Platform::PublishCrashApplication(facts);
}

} // namespace Lume
