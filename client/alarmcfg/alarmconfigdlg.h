// CAlarmConfigDlg: one alarm scheme in three tab pages (global options, arming, linkage). Saving
// uploads the pages' documents in that order, keeps copies in the data store, refreshes the
// documents in force when this is the scheme in force and tells alarm processing (2003). Owned by
// the alarm scheme dialog, which learns of every close (WM_ALARM_CONFIG_CLOSED with the "saved"
// flag). Made once and kept; UI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "client/alarmcfg/alarmcfgservices.h"
#include "client/alarmcfg/alarmenablepage.h"
#include "client/alarmcfg/alarmglobalpage.h"
#include "client/alarmcfg/alarmlinkpage.h"
#include "client/skin/xpbutton.h"
#include "ui/toolkit/popdlgframe.h"
#include "ui/toolkit/tabctrl.h"

inline constexpr UINT IDD_ALARM_CONFIG = 144;
enum AlarmConfigControl : UINT {
    IDC_CONFIG_TABS = 1053,
    IDC_CONFIG_APPLY = 1285,
};

class CAlarmConfigDlg : public CPopDlgFrame {
public:
    QEL_DECLARE_RUNTIME_CLASS(CAlarmConfigDlg)

    // services outlives the dialog; owner gets the close message.
    CAlarmConfigDlg(const AlarmConfigServices& services, CWnd* owner);
    ~CAlarmConfigDlg() override;
    static void RegisterTemplate();
    BOOL Create(CWnd* owner);

    // The owner names the scheme to edit (Modify).
    void SetScheme(uint32_t schemeId, const std::string& name);
    // Loads the three pages (1: a new scheme, 0: the scheme set by SetScheme).
    void LoadScheme(int newScheme);
    // 1 when every part was uploaded; 0 otherwise (the global part's failure leaves no scheme).
    int SaveScheme();
    // Notification 2 (CMS connection) reloads, 3 (relogin) refreshes the device trees; -1 without
    // a window, else 0.
    int OnLogicNotify(int code);
    void ReloadAfterReconnect();
    void RefreshDevices();
    void OnApply();

    uint32_t SchemeId() const { return schemeId_; }
    const std::string& SchemeName() const { return schemeName_; }
    int Saved() const { return saved_; }
    CAlarmGlobalPage& GlobalPage() { return global_; }
    CAlarmEnablePage& EnablePage() { return enable_; }
    CAlarmLinkPage& LinkPage() { return link_; }
    CTabCtrlSSL& Tabs() { return tabs_; }
    void SelectTab(int index);

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnOK() override;
    void OnCancel() override;
    void CloseFrame() override;

private:
    // Hides the dialog and tells the owner (with the "saved" flag).
    void Close();
    void PlacePages();

    const AlarmConfigServices& services_;
    const Translator tr_;
    CWnd* owner_;
    uint32_t schemeId_ = 0;
    std::string schemeName_;
    int saved_ = 0;
    CAlarmGlobalPage global_;
    CAlarmEnablePage enable_;
    CAlarmLinkPage link_;
    CTabCtrlSSL tabs_;
    CWinXPButtonST applyButton_, okButton_, cancelButton_;
};
