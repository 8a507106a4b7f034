/*
 * Builds and runs the alarm handling dialogs for the record list and the information centre. The
 * dialogs reach the main window through a bundle of services, built anew for each opening, which
 * also carries one configured timeout. Start hooks the shared configuration handler so that an
 * arriving answer signals reply_, and Stop takes the hook off. The lambdas refer to this wiring
 * and the main window, so both must outlive them.
 */
#include "client/app/infodealwiring.h"

#include <cstring>

#include "client/app/programcontext.h"
#include "client/config/confighandler.h"
#include "client/infocentre/allinfodlg.h"
#include "client/infocentre/multiconfirmdlg.h"
#include "client/infocentre/showivsalarmpicdlg.h"
#include "client/mainwnd/qelclientdlg.h"
#include "client/shell/clientconfig.h"
#include "client/shell/clientstate.h"
#include "client/shell/uihelpers.h"

InfoDealServices MainWindowInfoDealServices(CQelClientDlg& main, int timeOutIndex)
{
    InfoDealServices services;
    services.translate = &ProgramContext();
    services.sendCommand = [&main](LOGIC_COMMAND& command) { return main.SendCommand(command); };
    // The user name is read at each call, while the address stays as first found for the rest of
    // the run.
    services.operatorText = [] {
        // The local address is looked up the first time it is needed.
        static const std::string address = GetLocalIpText();
        return ProgramState().login.UserName() + "(" + address + ")";
    };
    services.addInfoText = [&main](const std::string& text) { main.AddInfoText(text); };
    const int timeout = CClientConfig::GetInstance()->TimeOuts()[static_cast<size_t>(timeOutIndex)];
    // Zero or less keeps the default wait. Without the test, -1 would turn into 4294967295
    // milliseconds.
    if (timeout > 0)
        services.timeoutMs = static_cast<uint32_t>(timeout);
    return services;
}

bool ConfirmAlarmLogRows(const std::vector<const ALARM_RECORD_ENTRY*>& alarms, const std::string& numbers,
                         const std::string& description, std::string* text, CInfoDealReply* reply,
                         const InfoDealServices& single, const InfoDealServices& multiple, CWnd* parent)
{
    if (alarms.empty())
        return false;
    if (alarms.size() == 1) {
        // The row's handled length is what its handling text holds so far.
        InfoDealLogRow row{alarms.front(), infodeal::TextLength(description)};
        CInfoDealDlg dialog(single, parent);
        dialog.SetAlarmLogRecord(reply, numbers, &row, description);
        // OK without a suggestion counts as not confirmed: the caller gets false and its text
        // stays untouched.
        if (dialog.DoModal() != IDOK || dialog.LastSuggestion().empty())
            return false;
        if (text != nullptr)
            *text = dialog.HandlingText();
        return true;
    }
    CMultiConfirmDlg dialog(multiple, parent);
    dialog.SetMultiRecords(reply, false, numbers + ",");
    // Rows are keyed by position, not by alarm number: three alarms get 0, 1 and 2. Each handled
    // length is 0, as description is not used for several rows.
    for (size_t i = 0; i < alarms.size(); ++i)
        dialog.m_mapLogRows[static_cast<int>(i)] = InfoDealLogRow{alarms[i], 0};
    if (dialog.DoModal() != IDOK || dialog.LastHandlingLine().empty())
        return false;
    if (text != nullptr)
        *text = dialog.LastHandlingLine();
    return true;
}

CInfoDealWiring::CInfoDealWiring(CQelClientDlg& main) : main_(main) {}

// These dialogs wait on the centre's own reply, while the hook signals reply_. The answer reaches
// them only if SetReply was given that same reply.
InfoCentreHooks CInfoDealWiring::CentreHooks()
{
    InfoCentreHooks hooks;
    hooks.openDeal = [this](CAllInfoDlg* centre, int serial, INFO_RECORD* record, const std::string& description) {
        if (centre == nullptr)
            return -1;
        CInfoDealDlg dialog(MainWindowInfoDealServices(main_, TO_Add_Info_Deal), centre);
        // A record that is refused ends here with -1, before the dialog is shown.
        if (dialog.SetInfoRecord(&centre->DealReply(), std::to_string(serial), record, description) != 0)
            return -1;
        return static_cast<int>(dialog.DoModal());
    };
    hooks.openMultiConfirm = [this](CAllInfoDlg* centre, CSubInfoPage*, const std::map<int, INFO_RECORD>& records,
                                    const std::string& serials) {
        if (centre == nullptr)
            return;
        CMultiConfirmDlg dialog(MainWindowInfoDealServices(main_, TO_Add_Mulite_Confirm), centre);
        dialog.SetMultiRecords(&centre->DealReply(), true, serials);
        dialog.m_mapInfoRecords = records;
        dialog.DoModal();
    };
    hooks.openIvsPicture = [this](const std::string& picture, const std::string& record,
                                  const std::string& description) {
        // The window is kept for later alarms, so the fence labels are passed just once.
        if (!ivsPicture_)
            ivsPicture_ = std::make_unique<CShowIvsAlarmPicDlg>(IvsFenceLabels{UpstairLabel(), DownstairLabel()},
                                                                nullptr, &ProgramContext());
        ivsPicture_->ShowAlarm(picture, record, description, &main_);
    };
    return hooks;
}

CInfoDealWiring::~CInfoDealWiring()
{
    Stop();
}

void CInfoDealWiring::Start()
{
    if (started_)
        return;
    started_ = true;
    // On the logic thread: the dialog waiting on the reply holds the UI thread.
    CConfigHandler::GetInstance()->Hooks().alarmUpdateArrived = [this](int result, const std::string& text) {
        // reply_ is read when the answer arrives, so a SetReply after Start needs no new hook.
        reply_->Signal(result, text);
    };
}

void CInfoDealWiring::Stop()
{
    // Without a Start to undo, the shared handler's hook is left as it is.
    if (!started_)
        return;
    started_ = false;
    CConfigHandler::GetInstance()->Hooks().alarmUpdateArrived = nullptr;
}

bool CInfoDealWiring::ConfirmAlarms(const std::vector<const ALARM_RECORD_ENTRY*>& alarms, const std::string& numbers,
                                    const std::string& description, std::string* text)
{
    // Both service sets are built before the row count is tested; they differ only in their
    // timeout.
    return ConfirmAlarmLogRows(alarms, numbers, description, text, reply_,
                               MainWindowInfoDealServices(main_, TO_Add_Info_Deal),
                               MainWindowInfoDealServices(main_, TO_Add_Mulite_Confirm), &main_);
}
