// CAlarmSchemeDlg: the operator's alarm schemes and the six periods of the day that put them in
// force. New, Modify and Delete keep the list (a scheme itself is edited in the alarm
// configuration dialog this window owns); OK and Apply upload the list as "alarmScheme.xml";
// Export writes the list and the three documents of every scheme into a file and a "Schemes"
// folder beside it, Import reads such a set, uploads it and takes it over. Modeless, made once and
// hidden when closed; every opening refills it from the scheme list in force. UI thread only.
#pragma once

#include <array>
#include <set>
#include <string>
#include <vector>

#include "client/alarmcfg/alarmcfgservices.h"
#include "client/alarmcfg/alarmconfigdlg.h"
#include "client/alarmcfg/alarmperiods.h"
#include "client/alarmcfg/alarmschemeio.h"
#include "client/alarmcfg/alarmschemestate.h"
#include "client/skin/xpbutton.h"
#include "platform/ui/controls.h"
#include "ui/toolkit/popdlgframe.h"
#include "ui/toolkit/skincombo.h"
#include "ui/toolkit/xgroupbox.h"

class XMLAlarmSchemeParser;

inline constexpr UINT IDD_ALARM_SCHEME = 187;
enum AlarmSchemeControl : UINT {
    IDC_SCHEME_TREE = 1052,
    IDC_SCHEME_NEW = 1303,
    IDC_SCHEME_MODIFY = 1297,
    IDC_SCHEME_DELETE = 1293,
    IDC_SCHEME_APPLY = 1305,
    IDC_SCHEME_IMPORT = 1118,
    IDC_SCHEME_EXPORT = 1119,
    IDC_SCHEME_GROUP = 1051,
    IDC_SCHEME_PERIOD_GROUP = 1105,
};

// The text with each "%d" in turn replaced by the next number (a translated text is never a
// format of its own).
std::string WithNumbers(std::string text, const std::vector<int>& numbers);

// The four time edits and the scheme box of a period (0-based).
struct PeriodControlIds {
    UINT beginHour, beginMinute, endHour, endMinute, box;
};
PeriodControlIds PeriodControls(int period);

// A number-only time edit that tells its dialog when it loses the focus (EN_KILLFOCUS).
class CPeriodTimeEdit : public CEdit {
public:
    QEL_DECLARE_RUNTIME_CLASS(CPeriodTimeEdit)

protected:
    void OnKillFocus(CWnd* newWnd) override;
};

class CAlarmSchemeDlg : public CPopDlgFrame, private IAlarmSchemeFileHost {
public:
    QEL_DECLARE_RUNTIME_CLASS(CAlarmSchemeDlg)

    explicit CAlarmSchemeDlg(AlarmConfigServices services, CWnd* parent = nullptr);
    ~CAlarmSchemeDlg() override;
    static void RegisterTemplate();
    BOOL Create(CWnd* parent);

    // The bottom tool bar's command: made on first use by the caller, then shown, centred and
    // filled again (nothing while the configuration dialog is open over a hidden list).
    void Open();
    // Hides the configuration dialog and this one.
    void HideAll();
    // Refills from the scheme list in force (unsaved edits are dropped).
    void LoadSchemes() override;
    void UpdatePeriodBoxes();
    // Checks the periods, uploads the list and puts it in force; true when the server took it.
    bool SaveSchemes();

    void OnNewScheme();
    void OnModifyScheme();
    void OnDeleteScheme();
    void OnApply();
    void OnImport();
    void OnExport();
    void OnPeriodSchemeChange(int period);
    void OnPeriodTimeKillFocus(UINT id);
    void OnConfigClosed(WPARAM saved);
    void OnStopMapFlash();
    // Fetches the parts of a scheme the data store does not hold; false at the first failure.
    bool EnsureSchemeDocuments(uint32_t schemeId);
    // The main window's notifications 2 (CMS connection) and 3 (relogin); -1 without a window.
    int OnLogicNotify(int code);

    CAlarmConfigDlg& ConfigDialog() { return config_; }
    CTreeCtrl& Tree() { return tree_; }
    CSkinCbx& PeriodBox(int period) { return boxes_[static_cast<size_t>(period)]; }
    int ActiveSchemeId() const { return state_.ActiveSchemeId(); }
    bool Modified() const { return state_.Modified(); }
    const std::set<uint32_t>& DeletedIds() const { return state_.DeletedIds(); }
    int AddMode() const { return state_.AddMode(); }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void OnOK() override;
    void OnCancel() override;
    void CloseFrame() override;

private:
    // IAlarmSchemeFileHost: what the export and import reach of the dialog.
    HWND FileDialogOwner() const override { return GetSafeHwnd(); }
    int Tell(const std::string& text, UINT style) override;
    XMLAlarmSchemeParser* Work() const;
    void ReadPeriodEdits();
    void WritePeriodEdits();
    // The box loses its selection; the period then names no scheme.
    void ClearPeriodBox(int period);
    bool ShowConfigDialog();

    AlarmConfigServices services_;
    const Translator tr_;
    CAlarmConfigDlg config_;
    AlarmSchemeState state_;
    PeriodTable periods_{};

    CTreeCtrl tree_;
    std::array<CSkinCbx, kPeriodCount> boxes_;
    std::array<CPeriodTimeEdit, kPeriodCount * 4> edits_;
    CWinXPButtonST newButton_, modifyButton_, deleteButton_, okButton_, cancelButton_, applyButton_, importButton_,
        exportButton_;
    CXGroupBox schemeGroup_, periodGroup_;
    // The export and import, over services_.
    CAlarmSchemeFileIo fileIo_{*this, services_};
};
