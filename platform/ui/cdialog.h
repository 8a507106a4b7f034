// Dialogs from templates. A template is a table of controls with positions and sizes in dialog
// units, registered under its resource id; the layer lays it out with the dialog font's base
// units (6 x 13 pixels: x * 6 / 4 and y * 13 / 8, rounded), the system's dialog font "MS Shell
// Dlg" 8 at 96 pixels per inch. DoModal runs the dialog in its own loop until EndDialog; Create
// makes it modeless. UI thread only.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/cwnd.h"

inline constexpr DWORD DS_MODALFRAME = 0x80;
inline constexpr DWORD DS_SETFONT = 0x40;
inline constexpr DWORD DS_CENTER = 0x800;

struct DialogItemTemplate {
    std::string win32Class;  // "Button", "Static", "Edit", "ComboBox", "ListBox", "SysListView32",
                             // "SysTreeView32", "SysTabControl32", "msctls_progress32",
                             // "SysDateTimePick32" or a window class of the program's own (a
                             // plain window)
    std::string text;
    UINT id = 0;
    int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
    DWORD style = WS_CHILD | WS_VISIBLE;
};

struct DialogTemplate {
    UINT id = 0;
    std::string caption;
    int cx = 0, cy = 0;  // dialog units
    DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    std::vector<DialogItemTemplate> items;
};

// Registers a template (replacing one with the same id).
void RegisterDialogTemplate(const DialogTemplate& dialogTemplate);
const DialogTemplate* FindDialogTemplate(UINT id);
// Dialog units to pixels (MapDialogRect).
void MapDialogUnits(RECT* rect);
// Makes a control of a template item as a child of parent; the layer's own class for the Win32
// class (owned by parent's dialog), a plain window otherwise.
CWnd* CreateTemplateControl(const DialogItemTemplate& item, CWnd* parent);

class CDataExchange;

class CDialog : public CWnd {
public:
    QEL_DECLARE_RUNTIME_CLASS(CDialog)

    CDialog() = default;
    explicit CDialog(UINT templateId, CWnd* parent = nullptr) : templateId_(templateId), parent_(parent) {}
    ~CDialog() override;

    // Runs the dialog modally: creates it from its template, calls OnInitDialog and returns the
    // EndDialog result (-1 when the template is missing).
    virtual intptr_t DoModal();
    // Creates the dialog modeless as a child or popup of parent; FALSE when the template is missing.
    BOOL Create(UINT templateId, CWnd* parent = nullptr);
    void EndDialog(int result);
    // TRUE: the dialog was running modally and has ended.
    bool IsModalRunning() const { return modalRunning_; }
    // Ends, innermost first and each with result, the modal dialogs opened while outer's own modal
    // loop runs (message boxes over a window that must close now); all modal dialogs when outer
    // runs none. Their DoModal calls return once control is back in their loops. Returns how many.
    static int EndModalDialogsInside(const CDialog* outer, int result);

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    // Moves data between the controls and the members (save: from the controls).
    BOOL UpdateData(BOOL save = TRUE);
    virtual void DoDataExchange(CDataExchange* dx);
    // The id of the default push button (IDOK when none is marked).
    UINT GetDefID() const;
    void MapDialogRect(RECT* rect) const { MapDialogUnits(rect); }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnClose() override;
    void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
    QWidget* CreateWidget(QWidget* parent, DWORD style) override;
    UINT CtlColorKind() const override { return CTLCOLOR_DLG; }

private:
    friend CWnd* CreateTemplateControl(const DialogItemTemplate& item, CWnd* parent);
    bool Build(UINT templateId, CWnd* parent, bool modal);

    UINT templateId_ = 0;
    CWnd* parent_ = nullptr;
    bool modalRunning_ = false;
    bool endRequested_ = false;
    int result_ = 0;
    std::vector<std::unique_ptr<CWnd>> controls_;  // the template's controls
};

class CDataExchange {
public:
    CDataExchange(CDialog* dialog, BOOL save) : m_pDlgWnd(dialog), m_bSaveAndValidate(save) {}
    CDialog* m_pDlgWnd;
    BOOL m_bSaveAndValidate;
    bool failed = false;
    int lastControlId = 0;  // the control DDV_ calls apply to
};

void DDX_Text(CDataExchange* dx, int id, std::string& value);
void DDX_Text(CDataExchange* dx, int id, int& value);
void DDX_Check(CDataExchange* dx, int id, int& value);
// Gives the control of id to wnd (SubclassDlgItem), once.
void DDX_Control(CDataExchange* dx, int id, CWnd& wnd);
// Limits the edit's text (loading) / checks it (saving).
void DDV_MaxChars(CDataExchange* dx, const std::string& value, int maxChars);
