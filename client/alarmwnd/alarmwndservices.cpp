/*
 * Builds the set of functions through which the alarm video window reaches the running client. The
 * lambdas keep references or pointers to the client context and the main window, so both must
 * outlive the returned struct. Logic module, data store and configuration handler are looked up at
 * each call, whereas the limits, periods and colours are copied once, when the struct is made.
 */
#include "client/alarmwnd/alarmwndservices.h"

#include <ctime>

#include "client/config/confighandler.h"
#include "client/shell/alarmvideorecords.h"
#include "client/shell/clientconfig.h"
#include "client/shell/clientcontext.h"
#include "client/shell/logicmodules.h"
#include "client/shell/mainwindowservices.h"
#include "logic/core/logicmdl.h"
#include "model/datastore/datacenter.h"
#include "model/documents/xmlmonitorschemeparser.h"
#include "platform/ui/cmenu.h"
#include "platform/ui/sysinfo.h"
#include "ui/toolkit/messagedlg.h"

AlarmWindowServices DefaultAlarmWindowServices(const ClientContext& context, IMainWindowServices* main)
{
    AlarmWindowServices s;
    s.context = &context;
    s.main = main;
    // Asked for again on each use, so a caller follows a change of the current logic module.
    // Without a module the result is null, which callers have to expect.
    s.store = [&context] {
        CLogicMdl* logic = context.LogicModules().GetCurrentLogicMdl();
        return logic != nullptr ? logic->GetDataCenter() : nullptr;
    };
    s.takeAlarmVideo = [&context](int key, ALARM_VIDEO_INFO* out) {
        return out != nullptr && context.AlarmVideos().Take(key, *out) == 0;
    };
    s.sendAlarmOut = [&context](int32_t command, const std::string& deviceId, int32_t number) {
        context.ConfigHandler()->SendAlarmOutControl(command, deviceId, number);
    };
    s.messageBox = [main](const std::string& text, const std::string& caption, UINT style) {
        return ShowMessageBoxEx(main != nullptr ? main->Window() : nullptr, text, caption, style);
    };
    // TPM_RETURNCMD makes the call return the chosen command instead of sending it to the owner as
    // WM_COMMAND.
    s.trackMenu = [](CMenu& menu, POINT screen, CWnd* owner) {
        return static_cast<UINT>(menu.TrackPopupMenu(TPM_RETURNCMD, screen.x, screen.y, owner));
    };
    s.cursor = [] {
        POINT p{0, 0};
        GetCursorPos(&p);
        return p;
    };
    s.translate = [&context](const std::string& text) { return context.Tr(text); };
    s.now = [] { return static_cast<int64_t>(std::time(nullptr)); };
    // The hand-over's task goes into the pending decoder tasks, from which the request is built;
    // the configuration handler removes it again when the answer comes.
    s.matrixOutput = [&context](std::unique_ptr<MonitorTask> task, const std::string& decoderId, int32_t outputs) {
        CLogicMdl* logic = context.LogicModules().GetCurrentLogicMdl();
        CDataCenter* store = logic != nullptr ? logic->GetDataCenter() : nullptr;
        if (store == nullptr || !task)
            return;
        CConfigHandler* handler = context.ConfigHandler();
        // Has to come before the append, which moves the task away.
        handler->FillTaskDeviceInfo(*task);
        int32_t taskId = -1;
        store->WithPendingDecoderTasks([&](XMLMonitorSchemeParser& pending) {
            // The move below empties the pointer, so the address is kept to read the id after the
            // append. A refused append leaves taskId at -1 and nothing is sent.
            MonitorTask* added = task.get();
            if (pending.AppendTask(std::move(task)) == 0)
                taskId = added->id;
        });
        if (taskId >= 0)
            handler->SendMatrixOutput(decoderId, outputs, taskId);
    };
    CClientConfig* config = &context.Config();
    s.maxWindows = config->AlarmMaxWindows();
    s.checkPeriodMs = config->TimeOuts()[TO_Alarm_Timeout_Check];
    s.outputCheckPeriodMs = config->TimeOuts()[TO_Ctrl_Out_Check];
    // Zero counts as "not set by the skin" and leaves the struct's default colour; the play colour
    // follows the same rule.
    if (config->Skin().m_DrelmarBkColor != 0)
        s.backColour = config->Skin().m_DrelmarBkColor;
    if (config->Skin().m_DrelmarPlayColor != 0)
        s.playColour = config->Skin().m_DrelmarPlayColor;
    return s;
}
