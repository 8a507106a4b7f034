/*
 * Paints a combo box from four state images and adds a variant that searches its items while the
 * operator types. Mouse and enable messages set a state number, which DrawSkin uses as the index
 * of the image to paint. In the variant, an edit looks up the best item, opens a separate list
 * below the box and makes the item current, then puts the typed text back. That list shares the
 * combo box's model, so rows and item indexes agree, and an event filter on the box and its edit
 * field hides it.
 */
#include "ui/toolkit/skincombo.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QStyle>

#include "platform/ui/cdc.h"
#include "ui/toolkit/skinpaint.h"

void CSkinCbx::SetBitmaps(HBITMAP normal, HBITMAP pressed, HBITMAP hover, HBITMAP disabled)
{
    // The order is the meaning of state_: 0 normal, 1 pressed, 2 hover, 3 disabled.
    HBITMAP given[4] = {normal, pressed, hover, disabled};
    for (int i = 0; i < 4; ++i) {
        auto image = CBitmap::ImageOf(given[i]);
        // An empty handle keeps the image set earlier, so single states can be replaced but not
        // cleared.
        if (!image || image->isNull())
            continue;
        states_[i].DeleteObject();
        states_[i].CreateFromImage(image->copy());
    }
}

void CSkinCbx::SetTextFont(const CFont* font)
{
    // Only the description is taken and a new font is made from it, so the caller's font need not
    // outlive this call. With a null font or a failed query the present font stays.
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
        // The colour is written into the style sheet here, so SetTextColor has to come before the
        // widget is attached to reach the edit field. The right margin keeps the text off the
        // skin's right end piece.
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
        // The two ends keep their width of kEndWidth and stretch only in height, so the sides are
        // not distorted on a wide box.
        qel::toolkit::PaintBitmapPart(dc, image,
                                      RECT{client.left, client.top, client.left + kEndWidth, client.top + ch},
                                      RECT{0, 0, kEndWidth, h});
        qel::toolkit::PaintBitmapPart(dc, image,
                                      RECT{client.right - kEndWidth, client.top, client.right, client.top + ch},
                                      RECT{w - kEndWidth, 0, w, h});
        // The middle exists only if both the box and the picture are wider than their two ends;
        // otherwise a rectangle would have no width or a negative one.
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
    // In a box 120 wide the text runs from 5 to 100.
    RECT area{client.left + 5, client.top, client.right - 20, client.bottom};
    dc->DrawText(text, &area, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
    // Puts the old font back before the local fallback font is destroyed.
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
    // Only the first move after entering sets the hover look and asks for the leave notice. Later
    // moves change nothing, so they cannot overwrite the pressed state.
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
    // hover_ stays set, so after a click the normal look remains until the pointer leaves and
    // comes back.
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

// With a widest item of 90, a scroll bar of 16 and a "0" of 7 the width is 113. Without a widget
// to ask, the scroll bar counts as 16.
int CSkinCbx::DropListWidth() const
{
    // The open list is as wide as the widest item, a scroll bar and one "0".
    QFontMetrics metrics(hasFont_ ? font_.Font() : DefaultDialogFont());
    int widest = 0;
    for (int i = 0; i < GetCount(); ++i) {
        std::string text;
        GetLBText(i, text);
        widest = std::max(widest, metrics.horizontalAdvance(QString::fromStdString(text)));
    }
    int scroll = GetWidget() ? GetWidget()->style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 16;
    return widest + scroll + metrics.horizontalAdvance(QStringLiteral("0"));
}

BOOL CSkinCbx::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // Measured each time the list opens, so items added or a font changed since the last time are
    // taken into account.
    if (message == WM_COMMAND && HIWORD(wParam) == CBN_DROPDOWN)
        SetDroppedWidth(DropListWidth());
    return CComboBox::OnChildNotify(message, wParam, lParam, result);
}

// --- CAutoSelectCmb --------------------------------------------------------------------------------

int CAutoSelectCmb::FindBestItem(const std::string& text) const
{
    // Stays -1 when no item contains the text. An empty text is found at position 0 of every item,
    // so the first item wins.
    int best = -1;
    size_t bestPosition = std::string::npos;
    for (int i = 0; i < GetCount(); ++i) {
        std::string item;
        GetLBText(i, item);
        size_t position = item.find(text);
        // The earliest match within an item wins, and on a tie the item higher in the list. For
        // "an", "Japan" matches at 3 and "Canada" at 1, so "Canada" is chosen. The comparison is
        // case-sensitive.
        if (position != std::string::npos && (best < 0 || position < bestPosition)) {
            best = i;
            bestPosition = position;
        }
    }
    return best;
}

namespace {

// Closes the search's drop-down list when the edit field loses the focus, the operator clicks the
// combo box or presses Escape or Enter there; the clicks and keys still reach the combo box.
class DropListCloser : public QObject {
public:
    DropListCloser(QWidget* list, QObject* parent) : QObject(parent), list_(list) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A click on the combo box (its arrow or its edit field) closes the list as well.
        bool close = event->type() == QEvent::FocusOut || event->type() == QEvent::Hide ||
                     event->type() == QEvent::MouseButtonPress;
        if (event->type() == QEvent::KeyPress) {
            int key = static_cast<QKeyEvent*>(event)->key();
            // Any other key leaves the list open, so typing can go on.
            close = key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter;
        }
        if (close && list_ != nullptr)
            list_->hide();
        return QObject::eventFilter(watched, event);
    }

private:
    // Becomes null when the list is deleted. List and filter are both children of the combo box,
    // so the filter may still see events after the list has gone.
    QPointer<QWidget> list_;
};

}  // namespace

bool CAutoSelectCmb::IsDropListOpen() const
{
    return list_ != nullptr && list_->isVisible();
}

void CAutoSelectCmb::OpenDropList(int item)
{
    auto* combo = qobject_cast<QComboBox*>(GetWidget());
    if (combo == nullptr)
        return;
    if (list_ == nullptr)
        return;
    // At least one row, at most the combo box's own limit. Three rows of 18 with a frame of 1 make
    // 3 * 18 + 2 = 56. An empty list reports a row height of -1, which the next line raises to 1.
    int rows = std::min(std::max(combo->count(), 1), combo->maxVisibleItems());
    int rowHeight = std::max(list_->sizeHintForRow(0), 1);
    int width = std::max(combo->width(), DropListWidth());
    list_->resize(width, rows * rowHeight + 2 * list_->frameWidth());
    // The list is a window of its own and is placed in screen coordinates, just below the box.
    list_->move(combo->mapToGlobal(QPoint(0, combo->height())));
    QModelIndex index = combo->model()->index(item, 0);
    list_->setCurrentIndex(index);
    list_->scrollTo(index);
    list_->show();
}

void CAutoSelectCmb::AutoSelect()
{
    auto* combo = qobject_cast<QComboBox*>(GetWidget());
    QLineEdit* edit = combo ? combo->lineEdit() : nullptr;
    if (edit == nullptr)
        return;
    // Making an item current overwrites the edit field, so text, selection and cursor are saved
    // first and put back at the end.
    std::string typed = edit->text().toStdString();
    int start = edit->selectionStart();
    int length = edit->selectedText().size();
    int cursor = edit->cursorPosition();
    int best = FindBestItem(typed);
    // If the best item is already current, the list is not opened again and the edit field is left
    // alone.
    if (best < 0 || best == GetCurSel())
        return;
    GetWidget()->unsetCursor();
    // Open the list on the item and highlight it there: the operator's typing stays as it was.
    OpenDropList(best);
    // From here on the change of item and text is silent: code listening to these two widgets'
    // signals does not take the search for a choice by the operator.
    QSignalBlocker blocker(combo);
    QSignalBlocker editBlocker(edit);
    combo->setCurrentIndex(best);
    // The connection that keeps the list in step hangs on a combo box signal that is blocked now,
    // so the row is set by hand.
    list_->setCurrentIndex(combo->model()->index(best, 0));
    edit->setText(QString::fromStdString(typed));
    // selectionStart is -1 when nothing is selected; then only the cursor is restored.
    if (start >= 0 && length > 0)
        edit->setSelection(start, length);
    else
        edit->setCursorPosition(cursor);
}

void CAutoSelectCmb::OnWidgetAttached()
{
    CSkinCbx::OnWidgetAttached();
    auto* combo = qobject_cast<QComboBox*>(GetWidget());
    if (combo && combo->lineEdit()) {
        // textEdited reports the operator's edits and not setText, so putting the text back does
        // not start another search. The lambda holds this, so the object must outlive the
        // connection.
        QObject::connect(combo->lineEdit(), &QLineEdit::textEdited, combo, [this] { AutoSelect(); });
        // The search only highlights; the combo box's own inline completion would change the
        // operator's typing.
        combo->setCompleter(nullptr);
        // A tool window that is shown without activation and refuses the focus: the list opens
        // under the edit field while every key still goes to the edit field.
        list_ = new QListView(combo);
        list_->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
        list_->setAttribute(Qt::WA_ShowWithoutActivating);
        list_->setFocusPolicy(Qt::NoFocus);
        list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
        list_->setSelectionMode(QAbstractItemView::SingleSelection);
        // The shared model makes a row in the list the same number as the combo box index.
        list_->setModel(combo->model());
        list_->setFont(combo->font());
        QListView* list = list_;
        QObject::connect(list, &QListView::clicked, combo, [list, combo](const QModelIndex& index) {
            list->hide();
            // Unlike the search, a click is a real choice: signals are not blocked, and the edit
            // field takes the item's text.
            combo->setCurrentIndex(index.row());
            if (combo->lineEdit())
                combo->lineEdit()->setFocus();
        });
        // An index of -1 gives an invalid model index, which leaves the list without a current
        // row.
        QObject::connect(combo, &QComboBox::currentIndexChanged, list,
                         [list, combo](int index) { list->setCurrentIndex(combo->model()->index(index, 0)); });
        auto* closer = new DropListCloser(list_, combo);
        // Both widgets are watched, because clicks, keys and focus changes can arrive at either
        // one.
        combo->lineEdit()->installEventFilter(closer);
        combo->installEventFilter(closer);
    }
}

BOOL CAutoSelectCmb::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The notification leads to the same search as the signal. If both arrive for one edit, the
    // second finds the item already current and returns at once.
    if (HIWORD(wParam) == EN_CHANGE) {
        AutoSelect();
        return TRUE;
    }
    return CSkinCbx::OnCommand(wParam, lParam);
}
