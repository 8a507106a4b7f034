// CInfoDealDlg: the modal dialog that records how the operator handled one alarm. It shows the
// alarm's serial number, time, type and handling history, takes a suggestion (typed or one of four
// presets), sends the handling request (1626) to the CMS through the logic module and waits for the
// answer on the reply the information centre owns. Two modes: a record of the information centre
// (marked handled on success) or a row of the playback side's alarm log list (its handled length
// grows and its caller writes the handling text back).
//
// Also the handling request and line both handling dialogs send. UI thread only (the dialog blocks
// the UI thread while it waits; the logic thread signals the reply).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "client/infocentre/infodealreply.h"
#include "client/shell/clientcontext.h"
#include "client/shell/inforecords.h"
#include "client/skin/xpbutton.h"
#include "logic/core/logicmessage.h"
#include "platform/ui/controls.h"
#include "protocol/clientops2/alarmrecordentry.h"
#include "ui/toolkit/listctrlex.h"
#include "ui/toolkit/popdlgframe.h"
#include "ui/toolkit/skinedit.h"

inline constexpr UINT IDD_INFO_DEAL = 227;
enum : UINT {
    IDC_INFO_DEAL_SERIAL = 1012,
    IDC_INFO_DEAL_TIME = 1048,
    IDC_INFO_DEAL_TYPE = 1450,
    IDC_INFO_DEAL_DESCRIPTION = 1451,
    IDC_INFO_DEAL_SUGGESTION = 1452,
    IDC_INFO_DEAL_OK = 1118,
    IDC_INFO_DEAL_CANCEL = 1108,
    IDC_INFO_DEAL_PRESETS = 1453,
    IDC_INFO_DEAL_ADD = 1047,
};

// A row of the playback side's alarm log list: its alarm log entry and the length of the handling
// texts its row holds.
struct InfoDealLogRow {
    const ALARM_RECORD_ENTRY* entry = nullptr;
    int32_t handledLength = 0;
};

// What the handling dialogs need of the rest of the client.
struct InfoDealServices {
    // The main window's SendCommand; empty when there is no main window (nothing is sent).
    std::function<int(LOGIC_COMMAND&)> sendCommand;
    // "%s(%s)": the logged-in user and the local address.
    std::function<std::string()> operatorText;
    // The information line (a refused handling's text).
    std::function<void(const std::string&)> addInfoText;
    // Seconds since 1970 (empty: the clock).
    std::function<int64_t()> now;
    // "Add_Info_Deal" or "Add_Mulite_Confirm" of [TimeOutSet], in milliseconds.
    uint32_t timeoutMs = 10000;
    // The language of the texts and the dialog (empty: the texts as they are).
    Translator translate;
};

// The alarm a handling request names.
struct InfoDealTarget {
    int32_t type = 0;
    int64_t alarmTime = 0;
    std::string deviceId;
    int32_t state = 0;
    int32_t channel = 0;
};
InfoDealTarget InfoDealTargetOf(const INFO_RECORD& record);
InfoDealTarget InfoDealTargetOf(const ALARM_RECORD_ENTRY& entry);

namespace infodeal {

// The translated "Operator:%s;Suggestion:%s;Time:%s" with the handling time as local
// "%Y-%m-%d %H:%M:%S" (without the closing "\r\n\r\n").
std::string HandlingLine(const Translator& translate, const std::string& operatorText, const std::string& suggestion,
                         int64_t now);
// The request 1626: type, alarm time, handling time, the line with "\r\n\r\n" (at most 255 bytes)
// and the key "%s@%d@%d@" of device, state and channel.
LOGIC_COMMAND BuildRequest(const InfoDealTarget& target, const std::string& line, int64_t now);
// Characters of a text as the handled lengths count them.
int TextLength(const std::string& text);
// The translated name of an alarm type.
std::string AlarmTypeName(const Translator& translate, int32_t type);
// The four preset suggestions into a list (one centred column, no title).
void FillPresets(CListCtrl& list, const Translator& translate);
// The text of column 0 of the list's selection mark (row 0 when there is none).
std::string SelectedPreset(const CListCtrl& list);
int64_t Now(const InfoDealServices& services);
// Waits for the answer after the requests went; false (with the message box or the information
// line shown) after a time-out or a refusal.
bool WaitForAnswer(CInfoDealReply& reply, const InfoDealServices& services, CWnd* owner);

}  // namespace infodeal

class CInfoDealDlg : public CPopDlgFrame {
public:
    QEL_DECLARE_RUNTIME_CLASS(CInfoDealDlg)

    CInfoDealDlg(InfoDealServices services, CWnd* parent = nullptr);
    ~CInfoDealDlg() override;
    static void RegisterTemplate();

    // Information-centre mode: reply is the centre's; record the live record of the list. -1
    // (nothing kept) when the serial or the description is empty or the record or reply is null.
    int SetInfoRecord(CInfoDealReply* reply, const std::string& serial, INFO_RECORD* record,
                      const std::string& description);
    // Alarm-log mode: reply is the main window's information centre's. -1 when the serial is
    // empty or the row is null.
    int SetAlarmLogRecord(CInfoDealReply* reply, const std::string& serial, InfoDealLogRow* row,
                          const std::string& handlingText);

    BOOL OnInitDialog() override;
    void OnOK() override;

    // After IDOK: the handling text with the new line and the suggestion sent.
    const std::string& HandlingText() const { return handlingText_; }
    const std::string& LastSuggestion() const { return lastSuggestion_; }
    int Mode() const { return mode_; }

    void OnSend();
    void OnAddSuggestion();
    CEdit& SuggestionEdit() { return suggestion_; }
    CEditEx& DescriptionEdit() { return description_; }
    CListCtrlEx& PresetList() { return presets_; }
    bool SuggestionReadOnly() const { return readOnly_; }
    int SuggestionLimit() const { return limit_; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    InfoDealServices services_;
    int mode_ = 1;
    std::string serial_;
    std::string handlingText_;
    // Information-centre mode.
    CInfoDealReply* reply_ = nullptr;
    INFO_RECORD* record_ = nullptr;
    INFO_RECORD copy_;
    // Alarm-log mode.
    InfoDealLogRow* row_ = nullptr;
    const ALARM_RECORD_ENTRY* entry_ = nullptr;
    int32_t handledAtSetup_ = 0;

    std::string lastSuggestion_;
    std::string suggestionText_;  // the data exchange's
    int limit_ = 64;
    bool readOnly_ = false;

    CEditEx serialEdit_, timeEdit_, typeEdit_, description_;
    CMyCharLimitEdit suggestion_;
    CListCtrlEx presets_;
    CWinXPButtonST okButton_, cancelButton_, addButton_;
};
