// The two dialogs of demo playback as models: the list of markers still ahead
// and the jump-to-time box. A host shows them modally; the headless host
// answers from a script.
#pragma once

#include "app/DemoFile.h"

#include <deque>
#include <string>
#include <vector>

namespace Lume {

struct DemoMarkerLine {
    std::wstring text;
    int update = 0;
};

class DemoMarkerListModel {
public:
    // One line for each marker after updateCount: "name (hh:mm:ss)", the time
    // counted back from the end of the recording.
    DemoMarkerListModel(const std::vector<DemoMarker>& markers, int updateCount, int demoLength,
                        int frameTime);

    const std::vector<DemoMarkerLine>& Lines() const { return mLines; }
    // A double click on a line: true with the update to run to while that
    // line's marker is still ahead of updateCount.
    bool DoubleClick(size_t line, int updateCount, int& target) const;

private:
    std::vector<DemoMarkerLine> mLines;
};

class DemoJumpTimeModel {
public:
    // The longest text the box takes.
    static constexpr size_t kMaxTextLength = 499;

    explicit DemoJumpTimeModel(std::string initialText) : mInitialText(std::move(initialText)) {}

    const std::string& InitialText() const { return mInitialText; }
    // "h:m:s", "m:s" or "s" as seconds, each field folded in as s = s * 60 + field.
    static int ParseSeconds(const std::string& text);
    // The update to run to for the text OK accepted: one second before the time typed.
    static int TargetUpdate(const std::string& text, int demoLength, int frameTime);

private:
    std::string mInitialText;
};

// Shows the dialogs modally; each call returns when the dialog is closed.
class DemoDialogHost {
public:
    virtual ~DemoDialogHost() = default;
    // The line double-clicked, or -1 when the list was closed.
    virtual int ShowMarkerList(const DemoMarkerListModel& model) = 0;
    // True with the text when OK was pressed; false on Cancel or close.
    virtual bool ShowJumpTime(const DemoJumpTimeModel& model, std::string& text) = 0;
};

// Answers from a script, in order; an empty script closes each dialog. What each
// dialog was shown with is kept for inspection.
class ScriptedDemoDialogHost final : public DemoDialogHost {
public:
    struct JumpAnswer {
        bool ok = false;
        std::string text;
    };

    int ShowMarkerList(const DemoMarkerListModel& model) override;
    bool ShowJumpTime(const DemoJumpTimeModel& model, std::string& text) override;

    std::deque<int> mMarkerAnswers;
    std::deque<JumpAnswer> mJumpAnswers;
    std::vector<std::vector<DemoMarkerLine>> mShownMarkerLists;
    std::vector<std::string> mShownJumpTexts;
};

} // namespace Lume
