// The skinned message box: CMessageDlg with the button sets, icons and result codes of the
// system's message box, drawn with the interface set's "Msg_config.ini" and the shared frame skin,
// and the three functions the program asks its questions with. UI thread only.
#pragma once

#include <string>

#include "platform/ui/cdialog.h"
#include "ui/toolkit/loadbmp.h"
#include "ui/toolkit/skinbutton.h"
#include "ui/toolkit/staticex.h"

inline constexpr UINT IDD_MESSAGE_BOX = 314;
inline constexpr UINT IDC_MSG_ICON = 1619;
inline constexpr UINT IDC_MSG_TEXT = 1618;
inline constexpr UINT IDC_MSG_LEFT = 1615;
inline constexpr UINT IDC_MSG_MIDDLE = 1616;
inline constexpr UINT IDC_MSG_RIGHT = 1617;
inline constexpr int IDTRYAGAIN = 10;
inline constexpr int IDCONTINUE = 11;
inline constexpr UINT MB_CANCELTRYCONTINUE = 0x6;
inline constexpr UINT MB_DEFMASK = 0xF00;

// The button set of a style: for the left, middle and right buttons their caption (empty: hidden)
// and code, and the code of Escape and the close button.
struct MessageButtonSet {
    const char* caption[3];
    int code[3];
    int escape;
    int visible;
};
const MessageButtonSet& ButtonSetOf(UINT style);
// The id of the default button for a style (0 for none).
UINT DefaultButtonOf(UINT style);

class CMessageDlg : public CDialog, public CLoadBmp {
public:
    QEL_DECLARE_RUNTIME_CLASS(CMessageDlg)

    CMessageDlg();
    // Registers template 314 (done by the constructor as well).
    static void RegisterTemplate();
    // Where the interface set lives: root folder and set folder ("Interface\Default").
    static void SetSkinFolders(const std::string& root, const std::string& setFolder);

    UINT m_style = 0;
    std::string m_text;
    std::string m_caption;

    BOOL OnInitDialog() override;
    void OnCancel() override;
    void OnOK() override;

    CXButton& Button(UINT id) { return buttons_[id - IDC_MSG_LEFT]; }
    CStaticEx& TitleLabel() { return title_; }
    CxSkinButton& CloseButton() { return close_; }
    int ButtonShift() const { return growth_; }
    UINT DefaultButton() const { return defaultButton_; }
    // The icon shown: 0x10 hand, 0x20 question, 0x30 exclamation, else 0x40 information.
    UINT IconKind() const;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void LoadControls() override {}
    void OnPaint() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnLButtonDown(UINT flags, POINT point) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;

private:
    CStatic icon_;
    CStatic textStatic_;
    CXButton buttons_[3];  // 1615, 1616, 1617
    CRgn region_;
    CxSkinButton close_;
    CStaticEx title_;
    RECT titleRect_{15, 2, 20, 18};
    POINT closeDistance_{10, 0};
    SIZE closeSize_{};
    RECT textRect_{};
    CFont textFont_;
    CFont titleFont_;
    CBrush dialogBrush_, editBrush_;
    int growth_ = 0;
    UINT defaultButton_ = 0;
};

int ShowMessageBox(const std::string& text, const std::string& caption, UINT style);
int ShowMessageBoxEx(CWnd* owner, const std::string& text, const std::string& caption, UINT style);
// The caption is the translated "System Prompt".
int ShowSystemPromptBox(const std::string& text, UINT style);
