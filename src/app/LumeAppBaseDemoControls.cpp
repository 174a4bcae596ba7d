// The keys and dialogs that steer demo playback: speed, pause, single steps,
// and running at full speed to a marker or to a time before the end.
#include "app/LumeAppBase.h"

#include "app/DemoDialogWidgets.h"
#include "app/DemoDialogs.h"
#include "common/Log.h"
#include "platform/SettingsStore.h"

#include <cstring>

namespace Lume {

namespace {
constexpr double kSpeedFactor = 1.5;
// How far before the end the keys "4" to "9" run to.
constexpr int kJumpKeyMs[] = {120000, 90000, 60000, 30000, 10000, 5000};
// The jump box shows at most this much of the stored text.
constexpr size_t kMaxStoredJumpText = 1000;
const char* const kJumpTimeValue = "DemoJumpTime";
} // namespace

void LumeAppBase::HandleDemoPlaybackKey(uint32_t character)
{
    switch (character) {
    case '+':
        mdUpdateMultiplier *= kSpeedFactor;
        break;
    case '-':
        mdUpdateMultiplier /= kSpeedFactor;
        break;
    case '=':
        mdUpdateMultiplier = 1.0;
        break;
    case 'P':
    case 'p':
        mbPaused = !mbPaused;
        ClearUpdateBacklog(false);
        break;
    case 'N':
    case 'n':
        miFastForwardTo = miUpdateCount + 1;
        mbSingleStep = true;
        break;
    case 'M':
    case 'm':
        mbFastForwardToMarker = true;
        break;
    case 'L':
    case 'l':
        ShowDemoMarkerList();
        break;
    case 'J':
    case 'j':
        ShowDemoJumpTime();
        break;
    case 'S':
    case 's':
        ToggleSound();
        break;
    case '0':
        miFastForwardTo = miDemoLength;
        break;
    default:
        if (character >= '4' && character <= '9')
            miFastForwardTo = miDemoLength - kJumpKeyMs[character - '4'] / miFrameTime;
        break;
    }
}

void LumeAppBase::ToggleSound()
{
    if (mdMusicVolume != 0.0) {
        mdSavedMusicVolume = mdMusicVolume;
        SetMusicVolume(0.0);
    } else {
        SetMusicVolume(mdSavedMusicVolume);
    }
    if (mdSfxVolume != 0.0) {
        mdSavedSfxVolume = mdSfxVolume;
        SetSfxVolume(0.0);
    } else {
        SetSfxVolume(mdSavedSfxVolume);
    }
}

void LumeAppBase::InstallDemoDialogHost()
{
    if (!mpDemoDialogHost && mpWindow && mpWidgetManager)
        mpDemoDialogHost = std::make_unique<WidgetDemoDialogHost>(*this);
}

void LumeAppBase::ShowDemoMarkerList()
{
    InstallDemoDialogHost();
    if (!mpDemoDialogHost) {
        LogFormat("Marker List: %d markers, no dialog to show them\n", int(mDemoMarkers.size()));
        return;
    }
    const DemoMarkerListModel model(mDemoMarkers, miUpdateCount, miDemoLength, miFrameTime);
    const int line = mpDemoDialogHost->ShowMarkerList(model);
    int target = 0;
    if (line >= 0 && model.DoubleClick(size_t(line), miUpdateCount, target))
        miFastForwardTo = target;
}

// "DemoJumpTime" is the tester's own note, kept in the settings store itself:
// the recorded settings a demo answers with must not stand in for it.
void LumeAppBase::ShowDemoJumpTime()
{
    InstallDemoDialogHost();
    if (!mpDemoDialogHost) {
        LogFormat("Jump To Time: no dialog to ask for the time\n");
        return;
    }
    Platform::SettingsStore* store = GetSettingsStore();
    std::string stored;
    if (store != nullptr && store->ReadText(kJumpTimeValue, stored))
        stored = stored.substr(0, std::min(std::strlen(stored.c_str()), kMaxStoredJumpText));
    else
        stored.clear();

    const DemoJumpTimeModel model(stored);
    std::string text;
    if (!mpDemoDialogHost->ShowJumpTime(model, text))
        return;
    text = text.substr(0, DemoJumpTimeModel::kMaxTextLength);
    if (store != nullptr) {
        Platform::SettingValue value;
        value.type = Platform::SettingType::Text;
        value.bytes.assign(text.begin(), text.end());
        value.bytes.push_back(0);
        store->Write(kJumpTimeValue, value);
    }
    miFastForwardTo = DemoJumpTimeModel::TargetUpdate(text, miDemoLength, miFrameTime);
}

} // namespace Lume
