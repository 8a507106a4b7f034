#include "ui/toolkit/skincombo.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QStyle>

#include "platform/ui/cdc.h"
#include "ui/toolkit/skinpaint.h"

void CSkinCbx::SetBitmaps(HBITMAP normal, HBITMAP pressed, HBITMAP hover, HBITMAP disabled)
{
    HBITMAP given[4] = {normal, pressed, hover, disabled};
    for (int i = 0; i < 4; ++i) {
        auto image = CBitmap::ImageOf(given[i]);
        if (!image || image->isNull())
            continue;
        states_[i].DeleteObject();
        states_[i].CreateFromImage(image->copy());
    }
}

void CSkinCbx::SetTextFont(const CFont* font)
{
    LOGFONT description;
    if (font == nullptr || !font->GetLogFont(&description))
        return;
    font_.DeleteObject();
    font_.CreateFontIndirect(&description);
    hasFont_ = true;
    if (GetWidget())
        Invalidate();
}

void CSkinCbx::SetTextColor(COLORREF color)
{
    textColor_ = color;
    if (GetWidget())
        Invalidate();
}

void CSkinCbx::OnWidgetAttached()
{
    CComboBox::OnWidgetAttached();
    if (auto* combo = qobject_cast<QComboBox*>(GetWidget()); combo && combo->lineEdit()) {
        // The edit field shows the skin through it, in the control's colours.
        combo->lineEdit()->setFrame(false);
        QColor text = qel::ui::ToQColor(textColor_);
        combo->lineEdit()->setStyleSheet(
            QStringLiteral("QLineEdit { background: transparent; color: %1; margin: 0 %2px 0 3px; }")
                .arg(text.name())
                .arg(kEndWidth));
    }
}

int CSkinCbx::OnCreate(void* createStruct)
{
    state_ = 0;
    hover_ = false;
    return CComboBox::OnCreate(createStruct);
}

void CSkinCbx::DrawSkin(CDC* dc, const RECT& client)
{
    // A disabled control shows its disabled look whether or not WM_ENABLE reached it.
    HBITMAP image = states_[IsWindowEnabled() ? state_ : 3].m_hObject;
    auto picture = CBitmap::ImageOf(image);
    if (picture && !picture->isNull()) {
        int w = picture->width(), h = picture->height();
        int cw = client.right - client.left, ch = client.bottom - client.top;
        qel::toolkit::PaintBitmapPart(dc, image,
                                      RECT{client.left, client.top, client.left + kEndWidth, client.top + ch},
                                      RECT{0, 0, kEndWidth, h});
        qel::toolkit::PaintBitmapPart(dc, image,
                                      RECT{client.right - kEndWidth, client.top, client.right, client.top + ch},
                                      RECT{w - kEndWidth, 0, w, h});
        if (cw > 2 * kEndWidth && w > 2 * kEndWidth)
            qel::toolkit::PaintBitmapPart(
                dc, image, RECT{client.left + kEndWidth, client.top, client.right - kEndWidth, client.top + ch},
                RECT{kEndWidth, 0, w - kEndWidth, h});
    }
    int selected = GetCurSel();
    auto* combo = qobject_cast<QComboBox*>(GetWidget());
    if (selected < 0 || (combo && combo->lineEdit()))
        return;  // an editable combo shows its text in its edit field
    std::string text;
    GetLBText(selected, text);
    CFont fallback;
    fallback.SetFont(DefaultDialogFont());
    CFont* old = dc->SelectObject(hasFont_ ? &font_ : &fallback);
    dc->SetTextColor(textColor_);
    dc->SetBkMode(TRANSPARENT);
    RECT area{client.left + 5, client.top, client.right - 20, client.bottom};
    dc->DrawText(text, &area, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
    dc->SelectObject(old);
}

void CSkinCbx::OnPaint()
{
    CPaintDC dc(this);
    RECT client;
    GetClientRect(&client);
    DrawSkin(&dc, client);
}

void CSkinCbx::OnMouseMove(UINT flags, POINT point)
{
    if (!hover_) {
        hover_ = true;
        state_ = 2;
        Invalidate();
        TRACKMOUSEEVENT track;
        track.dwFlags = TME_LEAVE;
        track.hwndTrack = m_hWnd;
        TrackMouseEvent(&track);
    }
    CComboBox::OnMouseMove(flags, point);
}

void CSkinCbx::OnMouseLeave()
{
    state_ = 0;
    hover_ = false;
    Invalidate(FALSE);
    CComboBox::OnMouseLeave();
}

void CSkinCbx::OnLButtonDown(UINT flags, POINT point)
{
    state_ = 1;
    Invalidate();
    CComboBox::OnLButtonDown(flags, point);
}

void CSkinCbx::OnLButtonUp(UINT flags, POINT point)
{
    state_ = 0;
    Invalidate();
    CComboBox::OnLButtonUp(flags, point);
}

void CSkinCbx::OnDestroy()
{
    CComboBox::OnDestroy();
    scrollbarImage_ = 0;
}

LRESULT CSkinCbx::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_ENABLE) {
        state_ = wParam ? 0 : 3;
        Invalidate();
    }
    return CComboBox::WindowProc(message, wParam, lParam);
}

BOOL CSkinCbx::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message == WM_COMMAND && HIWORD(wParam) == CBN_DROPDOWN) {
        // The open list is as wide as the widest item, a scroll bar and one "0".
        QFontMetrics metrics(hasFont_ ? font_.Font() : DefaultDialogFont());
        int widest = 0;
        for (int i = 0; i < GetCount(); ++i) {
            std::string text;
            GetLBText(i, text);
            widest = std::max(widest, metrics.horizontalAdvance(QString::fromStdString(text)));
        }
        int scroll = GetWidget() ? GetWidget()->style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 16;
        SetDroppedWidth(widest + scroll + metrics.horizontalAdvance(QStringLiteral("0")));
    }
    return CComboBox::OnChildNotify(message, wParam, lParam, result);
}

// --- CAutoSelectCmb --------------------------------------------------------------------------------

int CAutoSelectCmb::FindBestItem(const std::string& text) const
{
    int best = -1;
    size_t bestPosition = std::string::npos;
    for (int i = 0; i < GetCount(); ++i) {
        std::string item;
        GetLBText(i, item);
        size_t position = item.find(text);
        if (position != std::string::npos && (best < 0 || position < bestPosition)) {
            best = i;
            bestPosition = position;
        }
    }
    return best;
}

void CAutoSelectCmb::AutoSelect()
{
    auto* combo = qobject_cast<QComboBox*>(GetWidget());
    QLineEdit* edit = combo ? combo->lineEdit() : nullptr;
    if (edit == nullptr)
        return;
    std::string typed = edit->text().toStdString();
    int start = edit->selectionStart();
    int length = edit->selectedText().size();
    int cursor = edit->cursorPosition();
    int best = FindBestItem(typed);
    if (best < 0 || best == GetCurSel())
        return;
    GetWidget()->unsetCursor();
    // Only highlight the item: the operator's typing stays as it was.
    QSignalBlocker blocker(combo);
    QSignalBlocker editBlocker(edit);
    combo->setCurrentIndex(best);
    edit->setText(QString::fromStdString(typed));
    if (start >= 0 && length > 0)
        edit->setSelection(start, length);
    else
        edit->setCursorPosition(cursor);
}

void CAutoSelectCmb::OnWidgetAttached()
{
    CSkinCbx::OnWidgetAttached();
    auto* combo = qobject_cast<QComboBox*>(GetWidget());
    if (combo && combo->lineEdit())
        QObject::connect(combo->lineEdit(), &QLineEdit::textEdited, combo, [this] { AutoSelect(); });
}

BOOL CAutoSelectCmb::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == EN_CHANGE) {
        AutoSelect();
        return TRUE;
    }
    return CSkinCbx::OnCommand(wParam, lParam);
}
