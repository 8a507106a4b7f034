/*
 * Checks the route table by running RouteEvent on made-up records and comparing the steps taken
 * with a written list. Recorder stands in for the main window and appends one word for each call
 * it gets, and Text joins the words into one line. Comparing whole lines catches a missing step,
 * an extra step and a wrong order alike. Each case gives the record's kind, its id and the one
 * value that a conditional step may look at.
 */
#include "client/mainwnd/eventroutes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/mainwnd/mainwndtesting.h"
#include "client/services/uieventcodes.h"
#include "logic/core/logiccodes.h"

namespace {

// Count is not a real receiver and gives "?", so a receiver step built without a receiver would
// stand out in the recorded line.
const char* Name(EventReceiver receiver)
{
    switch (receiver) {
        case EventReceiver::MonitorHandler:
            return "monitor";
        case EventReceiver::AlarmVideo:
            return "alarmvideo";
        case EventReceiver::DeviceTree:
            return "tree";
        case EventReceiver::Playback:
            return "playback";
        case EventReceiver::Ptz:
            return "ptz";
        case EventReceiver::EMap:
            return "emap";
        case EventReceiver::TalkWindow:
            return "talkwindow";
        case EventReceiver::TvWallTask:
            return "tvwalltask";
        case EventReceiver::TvWallProject:
            return "tvwallproject";
        case EventReceiver::AlarmSchemeConfig:
            return "alarmscheme";
        case EventReceiver::TalkHandler:
            return "talk";
        case EventReceiver::Count:
            break;
    }
    return "?";
}

// Writes one word per step taken.
class Recorder : public IEventRouteTarget {
public:
    // The test puts 77 into the request's seq. Any other value adds "(no request)" to the word, so
    // an answer delivered without its stored request fails the comparison.
    void Answer(EventReceiver receiver, const LOGIC_COMMAND& request, const LOGIC_COMMAND&) override
    {
        steps.push_back(std::string(Name(receiver)) + (request.seq == 77 ? "" : "(no request)"));
    }
    // Writes the same word as Answer does when the request is the right one.
    void Notify(EventReceiver receiver, const LOGIC_COMMAND&) override { steps.push_back(Name(receiver)); }
    // The added 2 tells this call from a plain notification: the PTZ notice must give "ptz2", not
    // "ptz".
    void Notify2(EventReceiver receiver, const LOGIC_COMMAND&) override
    {
        steps.push_back(std::string(Name(receiver)) + "2");
    }
    void ConfigAnswer(const LOGIC_COMMAND&, const LOGIC_COMMAND&) override { steps.push_back("config"); }
    void ConfigEvent(const LOGIC_COMMAND&) override { steps.push_back("config"); }
    void AddInfoLine(const LOGIC_COMMAND&) override { steps.push_back("info"); }
    void InvalidateToolBars() override { steps.push_back("bars"); }
    void OnAlarmRecord(const LOGIC_COMMAND&) override { steps.push_back("alarmrecord"); }
    // The exclamation mark keeps the main window's own alarm video step apart from "alarmvideo",
    // the word of the receiver.
    void OnAlarmVideo(const LOGIC_COMMAND&) override { steps.push_back("alarmvideo!"); }
    void OnStreamTypeError(const LOGIC_COMMAND&) override { steps.push_back("streamtype"); }

    std::vector<std::string> steps;
};

struct Case {
    int32_t kind;
    int32_t id;
    int32_t value;  // the field the route looks at (qel::mainwnd::testing::PutRouteValue)
    // The expected words in calling order; an empty list means that the record must be dropped.
    std::vector<std::string> steps;
};

// Puts one space between words, so {"info", "bars"} becomes "info bars" and no steps give an empty
// string. A failed comparison then shows both sequences in readable form.
std::string Text(const std::vector<std::string>& steps)
{
    std::string text;
    for (const std::string& step : steps)
        text += (text.empty() ? "" : " ") + step;
    return text;
}

// Rows that cover a range are tried at both their first and last code. Codes without a row, and
// codes sent with the wrong kind, must reach nobody.
TEST(EventRoutes, EachCodeReachesItsReceiversInOrder)
{
    const std::vector<std::string> live = {"monitor", "alarmvideo", "tree"};
    // Every step of the connection row, as taken when the state is 0. With state 1 only "bars" is
    // left, because the tool bars step is the one without a condition.
    const std::vector<std::string> lost = {"config",     "tree",       "emap",       "playback",      "alarmscheme",
                                           "talkwindow", "alarmvideo", "tvwalltask", "tvwallproject", "monitor",
                                           "talk",       "info",       "bars"};
    // The ids with conditional steps appear twice, with values 0 and 1. For a device status the
    // value 1 takes "monitor" out and leaves the other seven words in their order.
    const std::vector<Case> cases = {
        // Answers.
        {LK_RESPONSE, LOT_Live_CloseWindow, 0, live},
        {LK_RESPONSE, LOT_Live_Open, 0, {}},
        {LK_RESPONSE, LOT_Live_StopRecord, 0, live},
        {LK_RESPONSE, LOT_Play_EnableIvsDraw, 0, live},
        {LK_RESPONSE, LOT_Ptz_IvsRule, 0, live},
        {LK_RESPONSE, LOT_Alarm_ControlOut, 0, live},
        {LK_RESPONSE, LOT_Live_EnableIvsDraw, 0, {}},
        {LK_RESPONSE, LOT_Play_QueryRecord, 0, {"playback"}},
        {LK_RESPONSE, LOT_Play_Seek, 0, {"playback"}},
        {LK_RESPONSE, LOT_Play_SaveTag, 0, {"playback"}},
        {LK_RESPONSE, LOT_Play_QueryTags, 0, {"playback"}},
        {LK_RESPONSE, LOT_Alarm_Query, 0, {"playback"}},
        {LK_RESPONSE, LOT_Alarm_RecordByAlarm, 0, {"playback"}},
        {LK_RESPONSE, LOT_Play_FlowControl, 0, {}},
        {LK_RESPONSE, LOT_Ptz_QueryPoint, 0, {"ptz"}},
        {LK_RESPONSE, LOT_Ptz_Wiper, 0, {"ptz"}},
        {LK_RESPONSE, LOT_Cms_DeviceStatus, 0, {"tree", "playback", "emap", "talkwindow", "tvwalltask"}},
        {LK_RESPONSE, LOT_Cms_GetUserGroups, 0, {"config"}},
        {LK_RESPONSE, LOT_Cms_GetOrganization, 0, {"config"}},
        {LK_RESPONSE, LOT_Cms_StartMatrix, 0, {"config"}},
        {LK_RESPONSE, LOT_Cms_ControlMatrix, 0, {"config"}},
        {LK_RESPONSE, LOT_Cms_CloseMatrix, 0, {"config"}},
        {LK_RESPONSE, LOT_Cms_QueryFile, 0, {"config"}},
        {LK_RESPONSE, LOT_Cms_GetTvWallOrganization, 0, {"config"}},
        {LK_RESPONSE, LOT_Talk_Start, 0, {"talk"}},
        {LK_RESPONSE, LOT_Talk_StopBroadcast, 0, {"talk"}},
        {LK_RESPONSE, LOT_Talk_Pause, 0, {}},
        // A notification's code is not an answer's.
        {LK_NOTIFY, LOT_Live_Open, 0, {}},
        {LK_RESPONSE, LOT_Ui_LiveState, 0, {}},
        // Notifications.
        {LK_NOTIFY, LOT_Ui_ConnectionState, 0, lost},
        {LK_NOTIFY, LOT_Ui_ConnectionState, 1, {"bars"}},
        {LK_NOTIFY, LOT_Ui_ReloginResult, 0, {"config", "monitor", "info", "bars"}},
        {LK_NOTIFY, LOT_Ui_ReloginResult, 1, {"info", "bars"}},
        {LK_NOTIFY, LOT_Ui_LiveState, 0, {"monitor", "ptz", "alarmvideo", "tree"}},
        {LK_NOTIFY,
         LOT_Ui_DeviceStatus,
         0,
         {"tree", "emap", "playback", "talkwindow", "tvwalltask", "monitor", "talk", "info"}},
        {LK_NOTIFY, LOT_Ui_DeviceStatus, 1, {"tree", "emap", "playback", "talkwindow", "tvwalltask", "talk", "info"}},
        {LK_NOTIFY, LOT_Ui_LiveEnded, 0, {"monitor"}},
        {LK_NOTIFY, LOT_Ui_GroupChanged, 0, {"config"}},
        {LK_NOTIFY, LOT_Ui_TalkEnded, 0, {"info", "talk"}},
        {LK_NOTIFY, LOT_Ui_LiveNotice, 0, {"info"}},
        {LK_NOTIFY, LOT_Ui_PlaybackNotice, 0, {"info"}},
        {LK_NOTIFY, LOT_Ui_LocalRecordStopped, 0, {"info"}},
        {LK_NOTIFY, LOT_Ui_SystemAlarm, 0, {"info"}},
        {LK_NOTIFY, UEV_AlarmRecord, 0, {"alarmrecord"}},
        {LK_NOTIFY, UEV_AlarmVideo, 0, {"alarmvideo!"}},
        {LK_NOTIFY, LOT_Ui_PlaybackEvent, 0, {"playback"}},
        {LK_NOTIFY, LOT_Ui_DownloadPartDone, 0, {"playback"}},
        {LK_NOTIFY, LOT_Ui_DownloadPartStarted, 0, {"playback"}},
        {LK_NOTIFY, LOT_Ui_TalkMemberFailed, 0, {"info", "talkwindow"}},
        {LK_NOTIFY, UEV_StreamTypeError, 3, {"streamtype"}},
        {LK_NOTIFY, LOT_Ui_PtzNotice, 0, {"ptz2"}},
        {LK_NOTIFY, LOT_Ui_MapChanged, 0, {}},
        {LK_NOTIFY, LOT_Ui_DeviceAlarm, 0, {}},
    };
    for (const Case& c : cases) {
        LOGIC_COMMAND request{};
        // Marks the request so that Recorder can recognise it; notifications do not pass it on.
        request.seq = 77;
        LOGIC_COMMAND record{};
        record.kind = c.kind;
        record.id = c.id;
        // Sets the field that a condition reads. For a row without conditions the value has no
        // influence on the steps, so those cases mostly carry 0.
        qel::mainwnd::testing::PutRouteValue(record, c.value);
        // A new recorder for each case, so that no words carry over from the one before.
        Recorder target;
        RouteEvent(request, record, target);
        // All cases share this one check, so the message names the kind, id and value of the case
        // that failed.
        EXPECT_EQ(Text(target.steps), Text(c.steps)) << "kind " << c.kind << " id " << c.id << " value " << c.value;
    }
}

}  // namespace
