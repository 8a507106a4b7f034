// CSchemeProjectEditor: a scheme's project editor, one window for both schemes (the monitor
// scheme's CMonitorProjSingleSetDlg and the TV-wall scheme's CMatrixProjSingleSetDlg), run modally
// by the project page for a new project (mode 1) or an existing one (mode 0). Its rows (task,
// "HH:mm" start and, where the scheme keeps periods, "HH:mm" end) are a working copy: Add, Update
// and Delete change them under the project entry rules, a double click loads a row for an update,
// and OK writes the name and the rows into the scheme's document. A scheme's editor supplies the
// document (its tasks, a project's rows, the write) and the few rules that differ. UI thread only.
#pragma once

#include <string>
#include <vector>

#include "client/monitor/monitorpageservices.h"
#include "client/monitor/projectentryrules.h"
#include "client/skin/xpbutton.h"
#include "platform/ui/datetimectrl.h"
#include "ui/toolkit/listctrlex.h"
#include "ui/toolkit/popdlgframe.h"
#include "ui/toolkit/skincombo.h"
#include "ui/toolkit/skinedit.h"

enum SchemeProjectEditorControl : UINT {
    IDC_PROJ_NAME = 1126,
    IDC_PROJ_TASK = 1127,
    IDC_PROJ_START = 1128,
    IDC_PROJ_END = 1129,
    IDC_PROJ_ROWS = 1122,
    IDC_PROJ_CLEAR = 1012,
    IDC_PROJ_ADD = 1303,
    IDC_PROJ_DELETE = 1130,
    IDC_PROJ_UPDATE = 1141,
};

class CSchemeProjectEditor : public CPopDlgFrame, public monitorpages::Texts {
public:
    static constexpr int kModeModify = 0;
    static constexpr int kModeAdd = 1;

    ~CSchemeProjectEditor() override;

    // projectName: the project to change (modify), empty for a new one.
    void SetProject(int mode, const std::string& projectName);
    // After IDOK: the name (untrimmed, as stored).
    const std::string& Name() const { return name_; }

    void OnAddItem();
    void OnDeleteItem();
    void OnUpdateItem();
    void OnClearEntry();
    void OnItemDblClk();
    void OnItemChanged();
    void LoadSelectedItem();
    void OnOK() override;
    // The rows of a project in the list ("SerialNum", "MissionName", "StartTime" and, with
    // periods, "EndTime").
    void FillItemList(const std::string& projectName);

    CMyCharLimitEdit& NameEdit() { return nameEdit_; }
    CSkinCbx& TaskCombo() { return taskCombo_; }
    CDateTimeCtrl& StartPicker() { return startPicker_; }
    CListCtrlEx& Rows() { return rows_; }
    CWinXPButtonST& AddButton() { return addButton_; }
    CWinXPButtonST& UpdateButton() { return updateButton_; }
    // The pickers' times as they show them ("HH:mm"), and setting them (the end with periods only).
    std::string StartText() const;
    std::string EndText() const;
    void SetStart(int hour, int minute);
    void SetEnd(int hour, int minute);

protected:
    // One row of the editor: the task's name (empty when it is gone), the start and the end.
    struct Row {
        std::string task;
        std::string start;
        std::string end;
    };
    // What a write into the document came to.
    enum class Written { kDone, kNameTaken, kNoDocument };
    // The editor's look: the dialog's width, the project group's caption, the few places that
    // differ, and the buttons under the rows (OK and Exit at the least).
    struct Layout {
        int width = 300;
        const char* projectCaption = "";
        int nameWidth = 160;
        int taskLabelWidth = 54;
        int taskX = 72;
        int taskWidth = 82;
        int pickerWidth = 60;
        int buttonsX = 60;
        std::vector<DialogItemTemplate> footer;
    };
    // What tells one scheme's editor from the other's.
    struct Rules {
        // Rows are periods: an end picker and column, and no minute shared between rows.
        bool periods = false;
        // The list's heads and widths, the serial number's first.
        std::vector<std::pair<const char*, int>> columns;
        // The heads are widened to stay readable in the header's font.
        bool fitColumnHeads = false;
        // The name edit and the task box take the shared skin's images; the task box's tip shows
        // the chosen task.
        bool skinnedFields = false;
        // A row's task is looked up by the start of its name (any case) when none has it exactly.
        bool taskByPrefix = false;
        // A name of blanks only is refused.
        bool blankNameRefused = false;
        // A refused name always takes the focus back and a taken one is cleared; otherwise only a
        // blank name takes the focus back.
        bool resetRefusedName = false;
    };

    // context: the services' (the editor's language; null: texts as they are).
    CSchemeProjectEditor(const char* title, UINT templateId, CWnd* parent, Rules rules, const ClientContext* context);
    static void RegisterEditorTemplate(UINT templateId, const Layout& layout, bool periods);

    // ---- The scheme's document ----
    virtual std::vector<std::string> TaskNames() const = 0;
    virtual std::vector<Row> ProjectRows(const std::string& name) const = 0;
    // Writes the project (added in add mode, its rows replaced otherwise); rows whose task has
    // gone are dropped.
    virtual Written WriteProject(int mode, const std::string& name, const std::string& projectName,
                                 const std::vector<Row>& rows) = 0;

    // Checks the name and writes the project: true when it was written (name_ set).
    bool Save();

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    int SelectedRow() const;
    std::string SelectedTask() const;
    // The period rules: true when start-end may stand beside the rows other than `except`; else
    // the message has been shown.
    bool PeriodAccepted(const std::string& start, const std::string& end, int except);
    // The start times of the rows, in row order.
    std::vector<std::string> Starts() const;
    void ShowButtons(projectentryrules::EntryButtons buttons);
    void SetRow(int row, const Row& values);
    void Renumber();

    Rules rules_;
    int mode_ = kModeAdd;
    std::string projectName_;
    std::string name_;
    CWinXPButtonST clearButton_, addButton_, deleteButton_, updateButton_, okButton_, exitButton_;
    CMyCharLimitEdit nameEdit_;
    CSkinCbx taskCombo_;
    CListCtrlEx rows_;
    CDateTimeCtrl startPicker_, endPicker_;
    CToolTipCtrl tooltip_;
};
