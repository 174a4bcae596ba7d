#include "app/DemoDialogs.h"

#include "app/common/Format.h"

#include <cstdlib>

namespace Lume {

DemoMarkerListModel::DemoMarkerListModel(const std::vector<DemoMarker>& markers, int updateCount,
                                         int demoLength, int frameTime)
{
    for (const DemoMarker& marker : markers) {
        if (marker.update <= updateCount)
            continue;
        const int64_t ms = int64_t(demoLength - marker.update) * frameTime;
        const int hours = int(ms / 3600000);
        const int minutes = int(ms / 60000 % 60);
        const int seconds = int(ms / 1000 - (ms / 60000) * 60);
        std::wstring name(marker.name.begin(), marker.name.end());
        mLines.push_back(
            {WFormatString(L"%ls (%02d:%02d:%02d)", name.c_str(), hours, minutes, seconds), marker.update});
    }
}

bool DemoMarkerListModel::DoubleClick(size_t line, int updateCount, int& target) const
{
    if (line >= mLines.size() || mLines[line].update <= updateCount)
        return false;
    target = mLines[line].update;
    return true;
}

int DemoJumpTimeModel::ParseSeconds(const std::string& text)
{
    int seconds = 0;
    size_t start = 0;
    for (;;) {
        const size_t colon = text.find(':', start);
        seconds = seconds * 60 + std::atoi(text.substr(start, colon - start).c_str());
        if (colon == std::string::npos)
            return seconds;
        start = colon + 1;
    }
}

int DemoJumpTimeModel::TargetUpdate(const std::string& text, int demoLength, int frameTime)
{
    const int64_t seconds = ParseSeconds(text.substr(0, kMaxTextLength));
    return int(demoLength - (seconds + 1) * 1000 / frameTime);
}

int ScriptedDemoDialogHost::ShowMarkerList(const DemoMarkerListModel& model)
{
    mShownMarkerLists.push_back(model.Lines());
    if (mMarkerAnswers.empty())
        return -1;
    const int answer = mMarkerAnswers.front();
    mMarkerAnswers.pop_front();
    return answer;
}

bool ScriptedDemoDialogHost::ShowJumpTime(const DemoJumpTimeModel& model, std::string& text)
{
    mShownJumpTexts.push_back(model.InitialText());
    if (mJumpAnswers.empty())
        return false;
    const JumpAnswer answer = mJumpAnswers.front();
    mJumpAnswers.pop_front();
    text = answer.text;
    return answer.ok;
}

} // namespace Lume
