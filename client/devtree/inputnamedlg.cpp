/*
 * Asks the operator for a name and closes with OK only once the name has passed every check. The
 * constructor registers the dialog template, OnInitDialog sets texts and the edit's limit, and
 * OnOK reads the edit, applies its own two checks and then asks the acceptor. A refusal at any
 * step leaves the dialog open for another try.
 */
#include "client/devtree/inputnamedlg.h"

#include "ui/toolkit/messagedlg.h"

namespace {

void RegisterTemplate()
{
    // Each constructor call comes through here, but only the first registers the template.
    if (FindDialogTemplate(IDD_INPUT_NAME) != nullptr)
        return;
    DialogTemplate t;
    t.id = IDD_INPUT_NAME;
    t.caption = "Name";
    t.cx = 180;
    t.cy = 62;
    t.items = {
        {"Static", "Name", 0, 8, 12, 30, 10, WS_CHILD | WS_VISIBLE},
        {"Edit", "", IDC_INPUT_NAME_EDIT, 40, 10, 130, 13, WS_CHILD | WS_VISIBLE | WS_TABSTOP},
        {"Button", "OK", IDOK, 66, 40, 50, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON},
        {"Button", "Cancel", IDCANCEL, 120, 40, 50, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP},
    };
    RegisterDialogTemplate(t);
}

}  // namespace

CInputNameDlg::CInputNameDlg(const std::string& caption, ISink* acceptor, CWnd* parent, Translator translate)
    : CDialog(IDD_INPUT_NAME, parent), caption_(caption), acceptor_(acceptor), translate_(std::move(translate))
{
    RegisterTemplate();
}

void CInputNameDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, IDC_INPUT_NAME_EDIT, edit_);
    DDX_Text(dx, IDC_INPUT_NAME_EDIT, m_strName);
}

BOOL CInputNameDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (CWnd* label = GetDlgItem(IDOK))
        label->SetWindowText(translate_("OK"));
    if (CWnd* label = GetDlgItem(IDCANCEL))
        label->SetWindowText(translate_("Cancel"));
    edit_.LimitText(kEditLimit);
    if (!caption_.empty())
        SetWindowText(caption_);
    return TRUE;
}

void CInputNameDlg::OnOK()
{
    // The text is stored before it is checked, so after a refusal m_strName holds the refused
    // name. It counts as the result only after IDOK.
    m_strName = edit_.GetWindowText();
    const char* refusal = nullptr;
    if (m_strName.empty())
        refusal = "The name can't be empty!";
    else if (m_strName.size() > kMaxNameLength)
        refusal = "The length of the name be too long!";
    if (refusal != nullptr) {
        ShowMessageBoxEx(this, translate_(refusal), translate_("System Prompt"), MB_ICONEXCLAMATION);
        return;
    }
    // The acceptor gets a pointer to m_strName, so what it changes there is what the caller reads.
    // It is asked last and never sees an empty or over-long name.
    if (acceptor_ != nullptr && acceptor_->Accept(&m_strName) == 0)
        return;
    EndDialog(IDOK);
}
