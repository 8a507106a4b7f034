// The small modal dialog in which the operator types a name (a broadcast group's new name, for
// instance). The dialog refuses an empty or over-long name; an acceptor given by the owner may
// refuse a name too (and tells the operator why). UI thread only.
#pragma once

#include <string>

#include "client/shell/clientcontext.h"
#include "platform/ui/cdialog.h"
#include "ui/toolkit/skinedit.h"

enum InputNameControl : UINT { IDD_INPUT_NAME = 252, IDC_INPUT_NAME_EDIT = 1296 };

class CInputNameDlg : public CDialog {
public:
    QEL_DECLARE_RUNTIME_CLASS(CInputNameDlg)

    class ISink {
    public:
        virtual ~ISink() = default;
        // Nonzero accepts the name.
        virtual int Accept(std::string* name)
        {
            (void)name;
            return 1;
        }
    };

    // The characters the edit takes; longer names are refused on OK.
    static constexpr int kEditLimit = 23;
    static constexpr size_t kMaxNameLength = 256;

    // translate: the language of the buttons and the refusal (none: the texts as they are).
    CInputNameDlg(const std::string& caption, ISink* acceptor, CWnd* parent = nullptr, Translator translate = {});

    // The entered name (read after DoModal returned IDOK).
    std::string m_strName;
    CMyCharLimitEdit& Edit() { return edit_; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;

private:
    std::string caption_;
    ISink* acceptor_;
    const Translator translate_;
    CMyCharLimitEdit edit_;
};
