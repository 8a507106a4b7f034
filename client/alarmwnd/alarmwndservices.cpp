#include "client/alarmwnd/alarmwndservices.h"

#include <ctime>

#include "client/config/confighandler.h"
#include "client/shell/clientconfig.h"
#include "client/shell/initlanguage.h"
#include "client/shell/mainwindowservices.h"
#include "logic/core/logicmdl.h"
#include "model/datastore/datacenter.h"
#include "model/documents/xmlmonitorschemeparser.h"
#include "platform/ui/cmenu.h"
#include "platform/ui/sysinfo.h"
#include "ui/toolkit/messagedlg.h"

AlarmWindowServices DefaultAlarmWindowServices(IMainWindowServices* main)
{
    AlarmWindowServices s;
    s.main = main;
    s.store = [] {
        CLogicMdl* logic = CClientConfig::GetInstance()->GetCurrentLogicMdl();
        return logic != nullptr ? logic->GetDataCenter() : nullptr;
    };
    s.takeAlarmVideo = [](int key, ALARM_VIDEO_INFO* out) {
        return out != nullptr && CClientConfig::GetInstance()->TakeAlarmVideo(key, *out) == 0;
    };
    s.sendAlarmOut = [](int32_t command, const std::string& deviceId, int32_t number) {
        CConfigHandler::GetInstance()->SendAlarmOutControl(command, deviceId, number);
    };
    s.messageBox = [main](const std::string& text, const std::string& caption, UINT style) {
        return ShowMessageBoxEx(main != nullptr ? main->Window() : nullptr, text, caption, style);
    };
    s.trackMenu = [](CMenu& menu, POINT screen, CWnd* owner) {
        return static_cast<UINT>(menu.TrackPopupMenu(TPM_RETURNCMD, screen.x, screen.y, owner));
    };
    s.cursor = [] {
        POINT p{0, 0};
        GetCursorPos(&p);
        return p;
    };
    s.translate = [](const std::string& text) { return CInitLanguage::GetInstance()->Translate(text); };
    s.now = [] { return static_cast<int64_t>(std::time(nullptr)); };
    // The hand-over's task goes into the pending decoder tasks, from which the request is built;
    // the configuration handler removes it again when the answer comes.
    s.matrixOutput = [](std::unique_ptr<MonitorTask> task, const std::string& decoderId, int32_t outputs) {
        CLogicMdl* logic = CClientConfig::GetInstance()->GetCurrentLogicMdl();
        CDataCenter* store = logic != nullptr ? logic->GetDataCenter() : nullptr;
        if (store == nullptr || !task)
            return;
        CConfigHandler* handler = CConfigHandler::GetInstance();
        handler->FillTaskDeviceInfo(*task);
        int32_t taskId = -1;
        store->WithPendingDecoderTasks([&](XMLMonitorSchemeParser& pending) {
            MonitorTask* added = task.get();
            if (pending.AppendTask(std::move(task)) == 0)
                taskId = added->id;
        });
        if (taskId >= 0)
            handler->SendMatrixOutput(decoderId, outputs, taskId);
    };
    CClientConfig* config = CClientConfig::GetInstance();
    s.maxWindows = config->m_nAlarmMaxWindows;
    s.checkPeriodMs = config->m_TimeOuts[TO_Alarm_Timeout_Check];
    s.outputCheckPeriodMs = config->m_TimeOuts[TO_Ctrl_Out_Check];
    if (config->m_Skin.m_DrelmarBkColor != 0)
        s.backColour = config->m_Skin.m_DrelmarBkColor;
    if (config->m_Skin.m_DrelmarPlayColor != 0)
        s.playColour = config->m_Skin.m_DrelmarPlayColor;
    return s;
}
