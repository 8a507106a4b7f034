// The skinned message box: CMessageDlg with the button sets, icons and result codes of the
// system's message box, drawn with the interface set's "Msg_config.ini" and the shared frame skin,
// and the three functions the program asks its questions with. UI thread only.
#pragma once

#include <functional>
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

// Where a box's text goes and how far the box grows for it. The text is wrapped at the skin's text
// area width; a text of more than kMaxLines lines there is wrapped wider, up to maxTextWidth. The
// buttons move down by the text's growth (the text height + 16, at least 64, against the
// template's text static), right by the widening, and the box grows by as much as they move past
// where a one-line text leaves them, so they stay inside; the text area grows with the box.
struct MessageBoxFrame {
    SIZE window{};      // the box as the skin sizes it
    RECT textRect{};    // the skin's text area
    int staticTop = 0;  // the template's text static, client coordinates
    int staticBottom = 0;
    int maxTextWidth = 0;
};
struct MessageBoxLayout {
    int textWidth = 0;  // the width the text is wrapped at
    int textHeight = 0;
    RECT textRect{};
    SIZE window{};
    int shiftX = 0;  // how far the buttons move right
    int shiftY = 0;  // and down
};
// measure(width) gives the text's line count and height wrapped at width.
struct MessageTextSize {
    int lines = 0;
    int height = 0;
};
MessageBoxLayout LayOutMessageBox(const MessageBoxFrame& frame,
                                  const std::function<MessageTextSize(int width)>& measure);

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
    const RECT& TextRect() const { return textRect_; }
    int ButtonShift() const { return growth_; }
    // The text as painted: wrapped into lines that fit the text area (a word longer than a line,
    // a file path for one, is broken inside).
    const std::string& ShownText() const { return shownText_; }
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
    std::string shownText_;
    CRgn grownRegion_;

    // The text wrapped at width with the text font, lines joined by "\n".
    std::string WrapText(int width) const;
    // The window region for a box grown past its skin's size: the background as drawn at that size.
    void ShapeGrownBox();
    // Centres the box on the program's window in front (its owner), else on the screen.
    void CenterOnOwner();
};

int ShowMessageBox(const std::string& text, const std::string& caption, UINT style);
int ShowMessageBoxEx(CWnd* owner, const std::string& text, const std::string& caption, UINT style);
// The caption is the translated "System Prompt".
int ShowSystemPromptBox(const std::string& text, UINT style);
