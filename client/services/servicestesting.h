// Test doubles of the main window's receivers: sinks that record what reached them, a video-window
// control, the information lines and scripted message boxes.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "client/services/mainwndsinks.h"
#include "client/shell/inforecords.h"
#include "logic/core/logicmessage.h"
#include "ui/toolkit/skincommon.h"

namespace qel::mainwnd::testing {

// One line per call: "<name> answer <id>", "<name> notify <id>", "<name> notify2 <id>".
class RecordingSink : public ILogicEventSink {
public:
    // The list belongs to the test and must outlive the sink; several sinks may share one, which
    // then shows the order of calls across receivers.
    RecordingSink(std::string name, std::vector<std::string>* calls) : name_(std::move(name)), calls_(calls) {}
    void OnLogicAnswer(const LOGIC_COMMAND&, const LOGIC_COMMAND& answer) override
    {
        // The id is the answer's own; the stored request is ignored.
        calls_->push_back(name_ + " answer " + std::to_string(answer.id));
    }
    void OnLogicNotify(const LOGIC_COMMAND& record) override
    {
        calls_->push_back(name_ + " notify " + std::to_string(record.id));
    }
    void OnLogicNotify2(const LOGIC_COMMAND& record) override
    {
        calls_->push_back(name_ + " notify2 " + std::to_string(record.id));
    }

private:
    std::string name_;
    std::vector<std::string>* calls_;
};

// Returns what the test put in selected and windowUnderPoint, and logs the other calls as text in
// the order they came. Setting window 3's state to 1 gives "state 3 1".
class FakeVideoControl : public IVideoWindowControl {
public:
    int GetSelectedWindow(HWND* render) override
    {
        // The handle is always 0, even when selected names a window, and this query leaves no line
        // in calls.
        if (render != nullptr)
            *render = 0;
        return selected;
    }
    void ClearWindowTitle(int window) override { calls.push_back("clear " + std::to_string(window)); }
    void SetWindowState(int window, BOOL flag) override
    {
        calls.push_back("state " + std::to_string(window) + " " + std::to_string(flag));
    }
    int ShowWindowText(int window, const std::string& text, COLORREF colour) override
    {
        calls.push_back("text " + std::to_string(window) + " " + text + " " + std::to_string(colour));
        return 0;
    }
    int WindowFromScreenPoint(POINT point) override
    {
        // The point is logged as it was passed, so a test can check the coordinates: x 10 and y 20
        // give "hit 10,20".
        calls.push_back("hit " + std::to_string(point.x) + "," + std::to_string(point.y));
        return windowUnderPoint;
    }
    void CloseAllWindows() override { calls.push_back("close all"); }

    int selected = -1;
    int windowUnderPoint = -1;
    std::vector<std::string> calls;
};

class InfoRecorder : public IInfoLineSink {
public:
    void AddInfoRecord(INFO_RECORD* record, const std::string& text) override
    {
        // Text and record are pushed together, so lines[i] belongs to records[i]. The record is
        // copied and must not be null.
        lines.push_back(text);
        records.push_back(*record);
    }
    std::vector<std::string> lines;
    std::vector<INFO_RECORD> records;
};

// Answers message boxes from a script (IDOK when it is empty) and keeps their texts.
class ScriptedBoxes {
public:
    ScriptedBoxes()
    {
        // The handler captures this object's address, so the object has to stay in place until its
        // destructor removes the handler. The box's second text is not kept.
        qel::toolkit::SetMessageBoxHandler([this](const std::string& text, const std::string&, UINT style) {
            texts.push_back(text);
            styles.push_back(style);
            if (answers.empty())
                return 1;
            // Answers are used up from the front, one per box: with 2 queued, the first box
            // returns 2 and later ones return 1.
            const int answer = answers.front();
            answers.pop_front();
            return answer;
        });
    }
    ~ScriptedBoxes() { qel::toolkit::SetMessageBoxHandler(nullptr); }
    std::deque<int> answers;
    std::vector<std::string> texts;
    std::vector<UINT> styles;
};

}  // namespace qel::mainwnd::testing
