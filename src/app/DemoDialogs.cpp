/*
 * Turns recorded markers and typed times into update numbers to run to, and plays back scripted
 * answers in place of real dialogs. Both models measure time backwards from the end of the
 * recording, converting between updates and milliseconds through frameTime.
 */
#include "app/DemoDialogs.h"

#include "common/Format.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace Lume {

DemoMarkerListModel::DemoMarkerListModel(const std::vector<DemoMarker>& markers, int updateCount,
                                         int demoLength, int frameTime)
{
    for (const DemoMarker& marker : markers) {
        if (marker.update <= updateCount)
            continue;
        // Widened before multiplying. With demoLength 1000, frameTime 10 and a marker at 400, 6000
        // ms remain, shown as 00:00:06.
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
    // Checked against the caller's current updateCount, which may differ from the one the list was
    // built with; on false, target is untouched.
    if (line >= mLines.size() || mLines[line].update <= updateCount)
        return false;
    target = mLines[line].update;
    return true;
}

int DemoJumpTimeModel::ParseSeconds(const std::string& text)
{
    // Typed by hand: a long run of digits must not overflow, so the sum is
    // held in 64 bits and kept within what an int can say.
    constexpr int64_t kLimit = std::numeric_limits<int>::max();
    int64_t seconds = 0;
    size_t start = 0;
    for (;;) {
        const size_t colon = text.find(':', start);
        // An empty or non-numeric field counts as 0. Without a colon the length is huge, so substr
        // takes the rest.
        const int64_t number = std::clamp<int64_t>(std::strtoll(text.substr(start, colon - start).c_str(), nullptr, 10),
                                                   -kLimit, kLimit);
        // "1:02:03" folds to 1, 62, then 3723.
        seconds = std::clamp<int64_t>(seconds * 60 + number, -kLimit, kLimit);
        if (colon == std::string::npos)
            return int(seconds);
        start = colon + 1;
    }
}

int DemoJumpTimeModel::TargetUpdate(const std::string& text, int demoLength, int frameTime)
{
    const int64_t seconds = ParseSeconds(text.substr(0, kMaxTextLength));
    // Needs a nonzero frameTime. For "5" with demoLength 1000 and frameTime 10, this is 1000 - 600
    // = 400; a time longer than the recording goes negative.
    const int64_t target = demoLength - (seconds + 1) * 1000 / frameTime;
    return int(std::clamp<int64_t>(target, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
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
    // Handed over even when the scripted answer is not ok, whereas an empty script leaves text
    // alone.
    text = answer.text;
    return answer.ok;
}

} // namespace Lume
