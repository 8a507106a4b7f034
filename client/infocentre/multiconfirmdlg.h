// CMultiConfirmDlg: the modal dialog that records one suggestion for several alarms at once. It
// lists their serial numbers, takes the suggestion (typed or a preset), sends one handling request
// (1626) per alarm in row order and waits once for the CMS's answer. Two modes: copies of the
// information centre's records (the dialog changes none of them and always ends with IDCANCEL),
// or rows of the playback side's alarm log list (IDOK once answered; the caller writes the last
// handling line into every selected row). UI thread only.
#pragma once

#include <map>
#include <string>

#include "client/infocentre/infodealdlg.h"
#include "client/infocentre/infodealreply.h"
#include "client/skin/xpbutton.h"
#include "ui/toolkit/listctrlex.h"
#include "ui/toolkit/popdlgframe.h"
#include "ui/toolkit/skinedit.h"

inline constexpr UINT IDD_MULTI_CONFIRM = 230;
enum : UINT {
    IDC_MULTI_CONFIRM_SERIALS = 1012,
    IDC_MULTI_CONFIRM_SUGGESTION = 1454,
    IDC_MULTI_CONFIRM_OK = 1456,
    IDC_MULTI_CONFIRM_CANCEL = 1457,
    IDC_MULTI_CONFIRM_PRESETS = 1455,
    IDC_MULTI_CONFIRM_ADD = 1458,
};

class CMultiConfirmDlg : public CPopDlgFrame {
public:
    QEL_DECLARE_RUNTIME_CLASS(CMultiConfirmDlg)

    CMultiConfirmDlg(InfoDealServices services, CWnd* parent = nullptr);
    ~CMultiConfirmDlg() override;
    static void RegisterTemplate();

    // reply: the information centre's; centreMode: opened by a list page of the centre (else by
    // the alarm log list); serials: the numbers, each followed by ",". The opener then fills one
    // of the maps.
    void SetMultiRecords(CInfoDealReply* reply, bool centreMode, const std::string& serials);
    std::map<int, INFO_RECORD> m_mapInfoRecords;  // row -> copy of the row's record
    std::map<int, InfoDealLogRow> m_mapLogRows;   // row -> the alarm log row's data

    BOOL OnInitDialog() override;
    void OnOK() override {}

    // One request: -1 when there is no main window or nothing to send (or, for a record, the
    // dialog is not in the centre's mode), else 0.
    int SendInfoRecordDeal(const INFO_RECORD* record);
    int SendAlarmLogDeal(const InfoDealLogRow* row);

    // The alarm-log mode's last suggestion and handling line (without its "\r\n\r\n").
    const std::string& LastSuggestion() const { return lastSuggestion_; }
    const std::string& LastHandlingLine() const { return lastLine_; }

    void OnSend();
    void OnAddSuggestion();
    CEditEx& SuggestionEdit() { return suggestion_; }
    CListCtrlEx& PresetList() { return presets_; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    int Send(const InfoDealTarget& target);

    InfoDealServices services_;
    CInfoDealReply* reply_ = nullptr;
    bool centreMode_ = false;
    std::string serials_;
    std::string lastSuggestion_;
    std::string lastLine_;
    int64_t sendTime_ = 0;  // one handling time for every request of a sending

    CEditEx serialsEdit_, suggestion_;
    CListCtrlEx presets_;
    CWinXPButtonST okButton_, cancelButton_, addButton_;
};
