/*
 * Builds, lays out and runs the skinned message box. ShowMessageBox hands the question to an
 * installed handler or runs a CMessageDlg modally; the style bits then select a row of kSets, the
 * icon and the default button. OnInitDialog reads the skin, wraps the text, has LayOutMessageBox
 * compute the growth, and moves the controls before it resizes and centres the box. OnPaint draws
 * the wrapped text that was stored there. Button clicks, Enter, Escape and the close button end
 * the box with a code from the same kSets row.
 */
#include "ui/toolkit/messagedlg.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTextLayout>
#include <QWidget>
#include <algorithm>

#include "platform/ui/cdc.h"
#include "ui/toolkit/popdlgframe.h"
#include "ui/toolkit/skincommon.h"

using qel::toolkit::ReadSkinValue;
using qel::toolkit::Translate;

namespace {

// Held in a function so that it is initialised on first use, whatever the order in which other
// static objects are set up.
std::string& SkinRoot()
{
    static std::string root;
    return root;
}
std::string& SkinSet()
{
    static std::string set = "Interface\\Default";
    return set;
}

constexpr DWORD kChildStyle = 0x50000000;
constexpr DWORD kSkinButtonStyle = 0x5000000B;
// The least height given to the text static, so that short texts share one layout.
constexpr int kMinTextHeight = 64;
// A text of more lines than this is wrapped wider, in steps, up to the widest text area.
constexpr int kMaxLines = 8;
constexpr int kWidenStep = 40;
constexpr int kMaxTextWidth = 600;
constexpr DWORD SS_ICON = 0x3;
constexpr DWORD SS_NOPREFIX = 0x80;

// Left, middle, right; an empty caption is a hidden button.
const MessageButtonSet kSets[] = {
    {{"", "", "OK"}, {0, 0, IDOK}, IDOK, 1},
    {{"", "OK", "Cancel"}, {0, IDOK, IDCANCEL}, IDCANCEL, 2},
    {{"Abort", "Retry", "Ignore"}, {IDABORT, IDRETRY, IDIGNORE}, IDIGNORE, 3},
    // Yes reads "OK" as everywhere in this program; the middle (no) button reads "No".
    {{"OK", "No", "Cancel"}, {IDYES, IDNO, IDCANCEL}, IDCANCEL, 3},
    {{"", "OK", "Cancel"}, {0, IDYES, IDNO}, IDNO, 2},
    {{"", "Retry", "Cancel"}, {0, IDRETRY, IDCANCEL}, IDCANCEL, 2},
    {{"Cancel", "Try Again", "Continue"}, {IDCANCEL, IDTRYAGAIN, IDCONTINUE}, IDCANCEL, 3},
};

}  // namespace

const MessageButtonSet& ButtonSetOf(UINT style)
{
    // The type bits index kSets directly, so its rows must stay in the order of the MB_ type
    // values: style 0x24 gives 4, the row with the IDYES and IDNO codes.
    UINT set = style & MB_TYPEMASK;
    // Sets the program does not use show a plain OK box, so the box can always be closed.
    return set < sizeof kSets / sizeof kSets[0] ? kSets[set] : kSets[0];
}

// The default bits count visible buttons from the left, while hidden ones take up the left places.
// With two visible buttons the first is therefore the middle one and the second the right one. A
// count beyond the last visible button ends at the right one.
UINT DefaultButtonOf(UINT style)
{
    int count = ButtonSetOf(style).visible;
    switch (style & MB_DEFMASK) {
        case 0x000:
            return count == 1 ? IDC_MSG_RIGHT : count == 2 ? IDC_MSG_MIDDLE : IDC_MSG_LEFT;
        case 0x100:
            return count == 3 ? IDC_MSG_MIDDLE : IDC_MSG_RIGHT;
        case 0x200:
            return IDC_MSG_RIGHT;
        default:
            return 0;
    }
}

// Pure arithmetic without a window: it tries widths through measure, then derives the shifts and
// sizes from the last measurement.
MessageBoxLayout LayOutMessageBox(const MessageBoxFrame& frame,
                                  const std::function<MessageTextSize(int width)>& measure)
{
    MessageBoxLayout layout;
    // An empty or inverted text area still gives a width of at least 1 to measure with.
    const int areaWidth = std::max(1, static_cast<int>(frame.textRect.right - frame.textRect.left));
    // When the permitted maximum is below the skin's width, the skin's width wins and no widening
    // takes place.
    const int widest = std::max(areaWidth, frame.maxTextWidth);
    int width = areaWidth;
    MessageTextSize size = measure(width);
    while (size.lines > kMaxLines && width < widest) {
        // The last step is cut to the limit: from 296 with a limit of 600 the widths run 336, 376
        // and so on to 576, then 600.
        width = std::min(widest, width + kWidenStep);
        size = measure(width);
    }
    layout.textWidth = width;
    layout.textHeight = size.height;
    // The growth of the template's text static, as for any text; the box grows by what it exceeds
    // a one-line text's.
    const int staticHeight = frame.staticBottom - frame.staticTop;
    // For a static 26 high and a text 102 high this is 118 - 26 = 92.
    layout.shiftY = std::max(size.height + 16, kMinTextHeight) - staticHeight;
    // Takes off the shift that a one-line text causes anyway: 92 - (64 - 26) = 54. For a short
    // text the result is 0 and the box keeps its height.
    const int grownY = layout.shiftY - (kMinTextHeight - staticHeight);
    layout.shiftX = width - areaWidth;
    layout.window = SIZE{frame.window.cx + layout.shiftX, frame.window.cy + grownY};
    layout.textRect = frame.textRect;
    layout.textRect.right += layout.shiftX;
    layout.textRect.bottom += grownY;
    return layout;
}

std::string CMessageDlg::WrapText(int width) const
{
    // Lines break between words, and inside a word wider than a line.
    QString text = QString::fromStdString(m_text);
    // QTextLayout lays out a single paragraph and breaks at a line separator, not at a newline.
    // One character replaces one, so positions in the text stay the same.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, textFont_.Font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The line has no extent until its width is set; textStart and textLength are read only
        // after this.
        line.setLineWidth(width);
        QString part = text.mid(line.textStart(), line.textLength());
        // Drops the separator that ended the line, since the join below adds a newline of its own.
        // A blank line becomes an empty part, so "a", blank, "b" keeps its gap.
        while (!part.isEmpty() && (part.back().isSpace() || part.back() == QChar::LineSeparator))
            part.chop(1);
        lines << part;
    }
    layout.endLayout();
    return lines.join(QLatin1Char('\n')).toStdString();
}

// Must run after the box has its final size, because it draws the background into an image as
// large as the client area.
void CMessageDlg::ShapeGrownBox()
{
    RECT client;
    GetClientRect(&client);
    QImage image(client.right, client.bottom, QImage::Format_RGB32);
    // Pixels that the background drawing leaves untouched keep this colour when the region is made
    // from the image.
    image.fill(QColor(255, 0, 255));
    {
        // The inner scope ends the drawing before the image is read.
        CDC dc(&image);
        DrawBackground(&dc);
    }
    // If no region can be made, the one set earlier stays in force.
    if (grownRegion_.CreateFromKeyColor(image, qel::toolkit::kKeyColor))
        SetWindowRgn(&grownRegion_, TRUE);
}

void CMessageDlg::CenterOnOwner()
{
    // As the system's box finds its owner: the program's modal window in front, else its active
    // window, else its largest window on show.
    QWidget* self = GetWidget();
    // The box itself is already a visible window and could be the active modal one, so it is
    // excluded. A widget without a CWnd is of no use, as CenterWindow takes a CWnd.
    auto usable = [self](QWidget* w) {
        return w != nullptr && w != self && w->isVisible() && !w->isMinimized() && CWnd::FromWidget(w) != nullptr;
    };
    QWidget* owner = QApplication::activeModalWidget();
    if (!usable(owner))
        owner = QApplication::activeWindow();
    if (!usable(owner)) {
        owner = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (usable(w) && (owner == nullptr || w->width() * w->height() > owner->width() * owner->height()))
                owner = w;
    }
    CenterWindow(owner != nullptr ? CWnd::FromWidget(owner) : nullptr);
}

void CMessageDlg::RegisterTemplate()
{
    DialogTemplate t;
    t.id = IDD_MESSAGE_BOX;
    t.cx = 254;
    t.cy = 73;
    t.style = WS_POPUP | WS_VISIBLE | DS_SETFONT;
    // The three buttons share their row and size; only id, caption, left edge and kind differ.
    auto button = [](UINT id, const char* text, int x, DWORD kind) {
        return DialogItemTemplate{"Button", text, id, x, 55, 50, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP | kind};
    };
    t.items = {
        {"Static", "", IDC_MSG_ICON, 22, 30, 21, 20, WS_CHILD | WS_VISIBLE | SS_ICON},
        {"Static", "", IDC_MSG_TEXT, 51, 34, 180, 16, WS_CHILD | WS_VISIBLE | SS_NOPREFIX},
        button(IDC_MSG_LEFT, "3", 79, BS_DEFPUSHBUTTON),
        button(IDC_MSG_MIDDLE, "2", 138, BS_DEFPUSHBUTTON),
        button(IDC_MSG_RIGHT, "1", 195, BS_PUSHBUTTON),
    };
    RegisterDialogTemplate(t);
}

// Takes effect for boxes opened afterwards; one already on show has read its skin.
void CMessageDlg::SetSkinFolders(const std::string& root, const std::string& setFolder)
{
    SkinRoot() = root;
    SkinSet() = setFolder;
}

CMessageDlg::CMessageDlg() : CDialog(IDD_MESSAGE_BOX, nullptr)
{
    // Done before DoModal can need the template, so callers don't have to register it.
    RegisterTemplate();
    const FrameSkin& frame = CPopDlgFrame::Skin();
    // Kept from the start because OnSize positions the close button with it.
    closeSize_ = frame.closeSize;
}

// The array order follows the ids from left to right. Button() and OnCommand rely on this when
// they subtract IDC_MSG_LEFT.
void CMessageDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, IDC_MSG_ICON, icon_);
    DDX_Control(dx, IDC_MSG_TEXT, textStatic_);
    DDX_Control(dx, IDC_MSG_RIGHT, buttons_[2]);
    DDX_Control(dx, IDC_MSG_MIDDLE, buttons_[1]);
    DDX_Control(dx, IDC_MSG_LEFT, buttons_[0]);
    DDX_Text(dx, IDC_MSG_TEXT, m_text);
}

// Styles with no icon or an unknown one become information, so the result is one of four values
// and OnInitDialog can index its pixmap table with it.
UINT CMessageDlg::IconKind() const
{
    UINT icon = m_style & MB_ICONMASK;
    return icon == MB_ICONERROR || icon == MB_ICONQUESTION || icon == MB_ICONEXCLAMATION ? icon : MB_ICONINFORMATION;
}

BOOL CMessageDlg::OnInitDialog()
{
    // What the window's creation makes: the title label and the close button.
    const FrameSkin& frame = CPopDlgFrame::Skin();
    // Both controls start with an empty rectangle; OnSize gives them their place.
    title_.Create("", kChildStyle, RECT{}, this, IDC_FRAME_TITLE);
    close_.Create("", kSkinButtonStyle, RECT{}, this, IDC_FRAME_CLOSE);
    close_.SetSkin(frame.close[0], frame.close[1], frame.close[2], frame.close[3], 0, 1, 0, 156);

    CDialog::OnInitDialog();
    Init(this, SkinSet() + "\\Msg_config.ini", SkinSet(), SkinRoot(), 0);
    if (CreateBitmapRegion(backNormal_.m_hObject, qel::toolkit::kKeyColor, &region_))
        SetWindowRgn(&region_, TRUE);
    const std::string& file = SkinFilePath();
    titleRect_ = ParseRectText(ReadSkinValue(file, "DialogFrame", "Title_Position"));
    closeDistance_ = ParsePointText(ReadSkinValue(file, "DialogFrame", "Close_Distance"));
    textRect_ = ParseRectText(ReadSkinValue(file, "MainSettings", "Text_Position "));

    const qel::toolkit::SharedSkin& skin = qel::toolkit::GetSharedSkin();
    dialogBrush_.CreateSolidBrush(skin.dialogBkColor);
    editBrush_.CreateSolidBrush(skin.editBkColor);
    title_.SetTextColor(skin.fontColor);
    titleFont_.CreateFont(15, 0, 0, 0, 600, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    title_.SetFont(&titleFont_);
    title_.SetText(m_caption);
    // Needed before the first WrapText call. OnPaint uses the same font, so the lines fit as
    // measured.
    textFont_.CreateFont(15, 0, 0, 0, 500, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");

    // The text is wrapped at the text area's width (wider for a long text); the text static
    // grows with it, the buttons move down by the growth and the box grows so that they stay
    // inside. Without a skin the text goes where the template's static is.
    RECT text;
    // The rectangle comes in screen coordinates, while the layout works in client coordinates.
    textStatic_.GetWindowRect(&text);
    ScreenToClient(&text);
    if (textRect_.right <= textRect_.left || textRect_.bottom <= textRect_.top)
        textRect_ = text;
    RECT client;
    GetClientRect(&client);
    MessageBoxFrame boxFrame;
    boxFrame.window = SIZE{client.right, client.bottom};
    boxFrame.textRect = textRect_;
    boxFrame.staticTop = text.top;
    boxFrame.staticBottom = text.bottom;
    // No wider than the screen leaves room for.
    const QScreen* screen = QGuiApplication::primaryScreen();
    // The part of the box beside the text, which stays constant when both widen. With a box of 380
    // and a text area of 296 it is 84; a screen 640 wide then allows 640 - 40 - 84 = 516.
    const int margins = client.right - (textRect_.right - textRect_.left);
    boxFrame.maxTextWidth = kMaxTextWidth;
    if (screen != nullptr)
        boxFrame.maxTextWidth = std::min(kMaxTextWidth, screen->availableGeometry().width() - 40 - margins);
    const QFontMetrics metrics(textFont_.Font());
    // Lines are counted from the newlines that WrapText puts in, plus one, so an empty text counts
    // as one line.
    const MessageBoxLayout layout = LayOutMessageBox(boxFrame, [this, &metrics](int width) {
        const std::string wrapped = WrapText(width);
        const QRect bound =
            metrics.boundingRect(QRect(0, 0, width, 0x7FFF), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                                 QString::fromStdString(wrapped));
        return MessageTextSize{static_cast<int>(std::count(wrapped.begin(), wrapped.end(), '\n')) + 1, bound.height()};
    });
    // Wrapped once more at the chosen width, since measuring kept only the line count and height.
    shownText_ = WrapText(layout.textWidth);
    textRect_ = layout.textRect;
    growth_ = layout.shiftY;
    textStatic_.MoveWindow(text.left, text.top, std::min(layout.textWidth, static_cast<int>(text.right - text.left)),
                           std::max(layout.textHeight + 16, kMinTextHeight));
    // OnPaint draws the text; the hidden static only holds it for the data exchange and provides
    // the template's measures.
    textStatic_.ShowWindow(SW_HIDE);
    // Hidden buttons are moved too, which keeps the row together.
    for (CXButton& b : buttons_) {
        RECT r;
        b.GetWindowRect(&r);
        ScreenToClient(&r);
        b.MoveWindow(r.left + layout.shiftX, r.top + growth_, r.right - r.left, r.bottom - r.top);
    }
    if (layout.window.cx != client.right || layout.window.cy != client.bottom) {
        // The position 0, 0 is provisional: CenterOnOwner places the box at the end, once its size
        // is final.
        MoveWindow(0, 0, layout.window.cx, layout.window.cy);
        if (backNormal_.m_hObject != 0)
            ShapeGrownBox();
    }

    // The order follows the icon values: 0x30 >> 4 is 3, less 1 gives entry 2, the warning.
    QStyle::StandardPixmap pixmaps[] = {QStyle::SP_MessageBoxCritical, QStyle::SP_MessageBoxQuestion,
                                        QStyle::SP_MessageBoxWarning, QStyle::SP_MessageBoxInformation};
    if (auto* label = qobject_cast<QLabel*>(icon_.GetWidget())) {
        RECT r;
        icon_.GetClientRect(&r);
        int side = std::min(r.right, r.bottom);
        label->setPixmap(label->style()->standardIcon(pixmaps[(IconKind() >> 4) - 1]).pixmap(side, side));
    }

    const MessageButtonSet& set = ButtonSetOf(m_style);
    for (int i = 0; i < 3; ++i) {
        if (set.caption[i][0] == '\0') {
            buttons_[i].ShowWindow(SW_HIDE);
        } else {
            buttons_[i].SetWindowText(Translate(set.caption[i]));
            buttons_[i].ShowWindow(SW_SHOW);
        }
    }
    defaultButton_ = DefaultButtonOf(m_style);
    bool focused = false;
    // Without a default button the id is 0, which Button() would turn into an index outside the
    // array.
    if (defaultButton_ != 0) {
        CXButton& b = Button(defaultButton_);
        if (auto* push = qobject_cast<QPushButton*>(b.GetWidget()))
            push->setDefault(true);
        b.Invalidate();
        b.SetFocus();
        focused = true;
    }
    CenterOnOwner();
    // The default button keeps the focus it was given.
    return focused ? FALSE : TRUE;
}

void CMessageDlg::OnPaint()
{
    CPaintDC dc(this);
    RECT client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, qel::toolkit::GetSharedSkin().dialogBkColor);
    DrawBackground(&dc);
    dc.SetBkMode(TRANSPARENT);
    CFont* old = dc.SelectObject(&textFont_);
    dc.SetTextColor(qel::toolkit::GetSharedSkin().fontColor);
    RECT measure{textRect_.left, 0, textRect_.right, 0};
    // Measuring and drawing share these flags; a difference would make the measured height wrong
    // for the painted text.
    const UINT format = DT_WORDBREAK | DT_NOPREFIX | DT_EDITCONTROL | DT_LEFT;
    int height = dc.DrawText(shownText_, &measure, format | DT_CALCRECT);
    // Centres the text vertically: in an area from 40 to 118, a text 17 high starts at 40 + (78 -
    // 17) / 2 = 70.
    int top = textRect_.top + ((textRect_.bottom - textRect_.top) - height) / 2;
    RECT area{textRect_.left, top, textRect_.right, top + height};
    dc.DrawText(shownText_, &area, format);
    // Puts the previous font back before the device context ends.
    dc.SelectObject(old);
}

void CMessageDlg::OnSize(UINT type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    if (type == SIZE_MINIMIZED)
        return;
    // Sizes can arrive before OnInitDialog has created the title and the close button, hence the
    // handle checks.
    if (title_.GetSafeHwnd())
        title_.MoveWindow(titleRect_.left, titleRect_.top, cx / 2, titleRect_.bottom - titleRect_.top);
    if (close_.GetSafeHwnd())
        close_.MoveWindow(cx - closeDistance_.x - closeSize_.cx, closeDistance_.y, closeSize_.cx, closeSize_.cy);
}

void CMessageDlg::OnLButtonDown(UINT flags, POINT point)
{
    POINT screen = point;
    ClientToScreen(&screen);
    // Reporting the press as one on the caption lets the user drag the box by its client area.
    // Such a message carries screen coordinates, hence the conversion.
    SendMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(screen.x, screen.y));
    CDialog::OnLButtonDown(flags, point);
}

BOOL CMessageDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    UINT id = LOWORD(wParam);
    if (id >= IDC_MSG_LEFT && id <= IDC_MSG_RIGHT) {
        int code = ButtonSetOf(m_style).code[id - IDC_MSG_LEFT];
        // A code of 0 belongs to a hidden button; its command is consumed without closing the box.
        if (code != 0) {
            UpdateData(TRUE);
            EndDialog(code);
        }
        return TRUE;
    }
    if (id == IDC_FRAME_CLOSE) {
        OnCancel();
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CMessageDlg::OnCancel()
{
    // Returns the set's own escape code instead of a fixed IDCANCEL: a plain OK box gives IDOK, a
    // box with IDYES and IDNO gives IDNO.
    EndDialog(ButtonSetOf(m_style).escape);
}

// Doesn't end the box itself: the click sent here goes through OnCommand, which looks up the code.
// With no default button Enter does nothing.
void CMessageDlg::OnOK()
{
    // Enter presses the default button, when there is one.
    if (defaultButton_ != 0)
        SendMessage(WM_COMMAND, MAKEWPARAM(defaultButton_, BN_CLICKED), Button(defaultButton_).m_hWnd);
}

HBRUSH CMessageDlg::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor)
{
    CDialog::OnCtlColor(dc, wnd, ctlColor);
    // This brush is returned, not the base class's. Both brushes are members, so they live as long
    // as the dialog.
    return FrameCtlColor(dc, wnd, ctlColor, &dialogBrush_, &editBrush_);
}

int ShowMessageBox(const std::string& text, const std::string& caption, UINT style)
{
    // An installed handler answers in place of the box, and no window is created.
    if (const auto& handler = qel::toolkit::GetMessageBoxHandler())
        return handler(text, caption, style);
    CMessageDlg dialog;
    // These must be set before DoModal, because OnInitDialog reads them to build the box.
    dialog.m_style = style;
    dialog.m_text = text;
    dialog.m_caption = caption;
    return static_cast<int>(dialog.DoModal());
}

int ShowMessageBoxEx(CWnd*, const std::string& text, const std::string& caption, UINT style)
{
    // The owner argument is ignored; the box looks for its owner itself in CenterOnOwner.
    return ShowMessageBox(text, caption, style);
}

int ShowSystemPromptBox(const std::string& text, UINT style)
{
    // Only the caption is translated here; the text is passed on as the caller gave it.
    return ShowMessageBox(text, Translate("System Prompt"), style);
}
