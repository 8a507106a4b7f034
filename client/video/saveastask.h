// Saving what the video grid shows as a new monitor task: CSaveAsTaskDlg asks for the task's name
// (refusing an empty one, one of 64 bytes or more, and one the monitor scheme has), then the
// shown windows become the task, which is appended to the monitor scheme and uploaded. The window
// menu's save-as-task command runs it. UI thread only.
#pragma once

#include <functional>
#include <string>

#include "client/shell/clientcontext.h"
#include "platform/ui/cdialog.h"
#include "ui/toolkit/skinedit.h"

class CDataCenter;
class CVideoDisplayDlg;

enum SaveAsTaskControl : UINT { IDD_SAVE_AS_TASK = 177, IDC_SAVE_AS_TASK_NAME = 1296 };

// The refusals of a task name.
extern const char* const kTextEmptyTaskName;    // "The empty name is not allowed!"
extern const char* const kTextTaskNameTooLong;  // "The name should be less than 64!"
extern const char* const kTextTaskExists;       // "This task has exited!"

class CSaveAsTaskDlg : public CDialog {
public:
    QEL_DECLARE_RUNTIME_CLASS(CSaveAsTaskDlg)

    // store: the data store whose monitor scheme names the tasks that exist (none: not checked);
    // translate: the language of the refusals (none: the texts as they are).
    explicit CSaveAsTaskDlg(CDataCenter* store, CWnd* parent = nullptr, Translator translate = {});
    static void RegisterTemplate();

    // The trimmed name, read after DoModal returned IDOK.
    std::string m_strName;
    CEditEx& NameEdit() { return nameEdit_; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;

private:
    CDataCenter* store_;
    const Translator translate_;
    CEditEx nameEdit_;
};

// Makes a task named name from the grid's shown windows (the selected one alone while enlarged),
// one item per window with video (its camera and stream, 10 s, no preset). When any window had
// video the task is appended to the store's monitor scheme and upload() runs (the scheme to the
// CMS); returns 1 then, else 0 (the task is dropped).
int SaveShownWindowsAsTask(const std::string& name, CVideoDisplayDlg& grid, CDataCenter& store,
                           const std::function<void()>& upload);

// The save-as-task command: the dialog, then the task on OK. 1 when a task was saved.
int RunSaveAsTask(CWnd* parent, CVideoDisplayDlg& grid, CDataCenter& store, const std::function<void()>& upload,
                  const Translator& translate);
