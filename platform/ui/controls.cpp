/*
 * Puts Win32-style control classes on top of Qt widgets, so code written against handles, styles
 * and notifications can drive them. For a control that has a widget of its own, CreateWidget picks
 * the Qt class from the style bits, OnWidgetAttached (where there is one) turns Qt signals into
 * parent notifications, and the other methods fetch the widget again and translate arguments and
 * results. The list box, list, tree and tab controls share a convention: quiet_ is raised around
 * changes made by the program, so the signal handlers that test it stay silent. List rows and tree
 * nodes are both QTreeWidgetItems, and a tree handle is the item's address. Owner-drawn buttons
 * and statics go from OnPaint through OwnerDraw to the parent as WM_DRAWITEM, and OnChildNotify
 * answers that message by calling DrawItem.
 */
#include "platform/ui/controls.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionViewItem>
#include <QStylePainter>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTreeWidget>
#include <functional>

#include "platform/ui/cdc.h"
#include "platform/ui/gdi.h"
#include "platform/ui/imagelist.h"
#include "platform/ui/qthost.h"
#include "platform/ui/textfit.h"

using qel::ui::QelHost;

namespace {

// The Create methods below all come through here; WS_CHILD is added whatever style the caller
// passed, so no caller has to remember it.
BOOL CreateControl(CWnd* wnd, const char* win32Class, const char* text, DWORD style, const RECT& rect, CWnd* parent,
                   UINT id)
{
    return wnd->Create(win32Class, text, style | WS_CHILD, rect, parent, id);
}

// Item views take their mouse input on their viewport, a child widget of their own; this passes it
// to the control's window in the control's client coordinates, so its handlers see every click.
// onInput runs first (the tree's drag detection).
class ViewportInput : public QObject {
public:
    // The filter is a QObject child of the area and goes with it, which is why OnWidgetAttached
    // can create one with new and keep no pointer.
    ViewportInput(CWnd* wnd, QAbstractScrollArea* area, std::function<void(QMouseEvent*)> onInput = {})
        : QObject(area), wnd_(wnd), area_(area), onInput_(std::move(onInput))
    {
        area->viewport()->installEventFilter(this);
    }

    // Returning true stops the event before the view sees it, so HandleQtEvent decides whether
    // Qt's own handling still runs. Events of other types pass through untouched.
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::MouseMove: {
                // The window's first object after a subclass no longer holds the widget: the new
                // one's filter takes the input.
                if (wnd_->GetWidget() != area_)
                    return false;
                auto* m = static_cast<QMouseEvent*>(event);
                // The callback gets the original event, whose position is in viewport coordinates;
                // only the copy made below is in client coordinates.
                if (onInput_)
                    onInput_(m);
                // With a header 20 pixels high and no frame, a press at (5, 3) in the viewport
                // becomes (5, 23) in the control.
                QPointF local = area_->viewport()->mapTo(area_, m->position().toPoint());
                // A copy carries the shifted position, so the original keeps its viewport
                // coordinates for the view's own handling when false is returned.
                QMouseEvent copy(m->type(), local, m->globalPosition(), m->button(), m->buttons(), m->modifiers());
                return wnd_->HandleQtEvent(&copy);
            }
            case QEvent::Wheel:
                // The wheel event is handed on as it is, with no change of coordinates, under the
                // same condition that wnd_ still holds this area.
                return wnd_->GetWidget() == area_ && wnd_->HandleQtEvent(event);
            default:
                return false;
        }
    }

private:
    CWnd* wnd_;
    QAbstractScrollArea* area_;
    // Empty for the two list controls; the tree supplies one to detect drags.
    std::function<void(QMouseEvent*)> onInput_;
};

// The first item after startAfter (wrapping round) whose text equals text without regard to case;
// -1 (CB_ERR, LB_ERR) when none.
template <class TextAt>
int FindExact(int count, int startAfter, const std::string& text, TextAt textAt)
{
    QString wanted = QString::fromStdString(text);
    // Counting from 1 to count tests every entry once and startAfter itself last. With no entries
    // the loop never runs, so the modulo below never divides by zero.
    for (int k = 1; k <= count; ++k) {
        // With 4 entries and startAfter 2 the order is 3, 0, 1, 2; startAfter -1 begins at 0. The
        // second "+ count" repairs a negative remainder: for startAfter -3 and k 1, -2 % 4 is -2
        // and becomes 2.
        int i = ((startAfter + k) % count + count) % count;
        if (textAt(i).compare(wanted, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// Builds the owner-draw record of a control and has its parent (or, lacking one, itself) draw it.
void OwnerDraw(CWnd* control, UINT type, UINT state)
{
    CPaintDC dc(control);
    // The record and the paint DC both live on this stack frame, so the receiver may use them only
    // until SendMessage returns.
    DRAWITEMSTRUCT dis;
    dis.CtlType = type;
    dis.CtlID = static_cast<UINT>(control->GetDlgCtrlID());
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = state;
    dis.hwndItem = control->m_hWnd;
    dis.hDC = &dc;
    control->GetClientRect(&dis.rcItem);
    // The control's id goes in wParam and the record's address in lParam, the form the
    // OnChildNotify methods below cast back.
    if (CWnd* parent = control->GetParent())
        parent->SendMessage(WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
}

}  // namespace

// --- CButton ---------------------------------------------------------------------------------------

BOOL CButton::Create(const char* text, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateControl(this, "Button", text, style, rect, parent, id);
}

namespace {

// A push button whose text would be cut draws it narrower first (as CDC::DrawText does).
class FittingPushButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    // Draws the button through the style as usual, but with a font chosen for the room the text
    // has at this moment, so a resize is taken into account at the next paint.
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        // The room is the style's contents rectangle less 4 pixels: contents 80 wide leave 76 for
        // the text.
        const int room = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this).width() - 4;
        // A button's style option carries font metrics but no font, so the font goes to the
        // painter and the metrics to the option; both must match or the style would measure the
        // text with one font and draw it with another.
        painter.setFont(qel::ui::FitFont(font(), option.text, room));
        option.fontMetrics = QFontMetrics(painter.font());
        painter.drawControl(QStyle::CE_PushButton, option);
    }
};

}  // namespace

// The type bits are one value, not flags, hence the switch. Types not listed, BS_OWNERDRAW among
// them, become push buttons, and OnPaint decides later who draws them.
QWidget* CButton::CreateWidget(QWidget* parent, DWORD style)
{
    switch (style & BS_TYPEMASK) {
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX:
            return new QelHost<QCheckBox>(this, parent);
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON:
            return new QelHost<QRadioButton>(this, parent);
        case BS_GROUPBOX:
            return new QelHost<QGroupBox>(this, parent);
        default: {
            auto* b = new QelHost<FittingPushButton>(this, parent);
            // In a QDialog a push button is auto-default unless told otherwise and would become
            // the default when it gets the focus; here only BS_DEFPUSHBUTTON makes a default
            // button.
            b->setAutoDefault(false);
            b->setDefault((style & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
            return b;
        }
    }
}

// The clicked signal comes from a user's activation and not from setChecked, so SetCheck sends no
// BN_CLICKED. A group box is no QAbstractButton and therefore gets no connection. Using the widget
// as context ends the connection with it.
void CButton::OnWidgetAttached()
{
    if (auto* b = qobject_cast<QAbstractButton*>(GetWidget()))
        QObject::connect(b, &QAbstractButton::clicked, b, [this] { NotifyParentCommand(BN_CLICKED); });
}

// Every type but BS_OWNERDRAW is left to the default painting. For an owner-drawn button the Qt
// state is translated into ODS_ flags, and the drawing is left to whoever answers WM_DRAWITEM.
void CButton::OnPaint()
{
    if ((style_ & BS_TYPEMASK) != BS_OWNERDRAW) {
        Default();
        return;
    }
    auto* b = qobject_cast<QAbstractButton*>(GetWidget());
    UINT state = 0;
    if (b && b->isDown())
        state |= ODS_SELECTED;
    if (b && b->hasFocus())
        state |= ODS_FOCUS;
    if (b && !b->isEnabled())
        state |= ODS_DISABLED;
    if (b && b->isChecked())
        state |= ODS_CHECKED;
    OwnerDraw(this, ODT_BUTTON, state);
}

// Receives the WM_DRAWITEM that OwnerDraw sent to the parent when it is passed back to the
// control. FALSE means the message was not handled here; result may be null when the caller wants
// no value.
BOOL CButton::OnChildNotify(UINT message, WPARAM, LPARAM lParam, LRESULT* result)
{
    if (message != WM_DRAWITEM)
        return FALSE;
    DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    if (result)
        *result = TRUE;
    return TRUE;
}

// Draws nothing, so this class alone gives an owner-drawn button no appearance.
void CButton::DrawItem(LPDRAWITEMSTRUCT) {}

// Two states only: a missing widget, or one that is no button (a group box), reads as unchecked.
int CButton::GetCheck() const
{
    auto* b = qobject_cast<QAbstractButton*>(GetWidget());
    return b && b->isChecked() ? BST_CHECKED : BST_UNCHECKED;
}

void CButton::SetCheck(int check)
{
    if (auto* b = qobject_cast<QAbstractButton*>(GetWidget())) {
        // setChecked does nothing on a button that is not checkable, so this must come first. A
        // push button treated this way stays checkable afterwards.
        b->setCheckable(true);
        // Only BST_CHECKED sets the mark; any other value clears it.
        b->setChecked(check == BST_CHECKED);
    }
}

// Replaces the type bits and keeps the rest of style_. The widget was chosen in CreateWidget and
// is not exchanged, so the new type shows in the default-button mark and, through OnPaint, in
// switching owner drawing on or off.
void CButton::SetButtonStyle(UINT style, BOOL redraw)
{
    style_ = (style_ & ~BS_TYPEMASK) | (style & BS_TYPEMASK);
    if (auto* b = qobject_cast<QPushButton*>(GetWidget()))
        b->setDefault((style & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
    if (redraw && GetWidget())
        GetWidget()->update();
}

// A group box keeps its caption as a title and is not a QAbstractButton, so both this method and
// TextOfWidget need a second branch for it.
void CButton::SetTextOfWidget(const QString& text)
{
    if (auto* b = qobject_cast<QAbstractButton*>(GetWidget()))
        b->setText(text);
    else if (auto* g = qobject_cast<QGroupBox*>(GetWidget()))
        g->setTitle(text);
}

QString CButton::TextOfWidget() const
{
    if (auto* b = qobject_cast<QAbstractButton*>(GetWidget()))
        return b->text();
    if (auto* g = qobject_cast<QGroupBox*>(GetWidget()))
        return g->title();
    return {};
}

// --- CStatic ---------------------------------------------------------------------------------------

BOOL CStatic::Create(const char* text, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateControl(this, "Static", text, style, rect, parent, id);
}

QWidget* CStatic::CreateWidget(QWidget* parent, DWORD style)
{
    auto* label = new QelHost<QLabel>(this, parent);
    // The low five bits hold the kind as a number, so they are compared and not tested bit by bit:
    // SS_CENTER is 1 and SS_RIGHT is 2, and a bit test would take kind 3 for both.
    UINT kind = style & 0x1F;
    label->setAlignment((kind == SS_CENTER  ? Qt::AlignHCenter
                         : kind == SS_RIGHT ? Qt::AlignRight
                                            : Qt::AlignLeft) |
                        Qt::AlignTop);
    // Only the three plain text kinds wrap at the edge; the other kinds keep their text on its own
    // lines.
    label->setWordWrap(kind == SS_LEFT || kind == SS_CENTER || kind == SS_RIGHT);
    return label;
}

// A static passes state 0 to the owner, as it has no pressed, focused or checked state to report.
void CStatic::OnPaint()
{
    if ((style_ & 0x1F) == SS_OWNERDRAW)
        OwnerDraw(this, ODT_STATIC, 0);
    else
        Default();
}

void CStatic::OnLButtonDown(UINT, POINT)
{
    // Without SS_NOTIFY a static stays silent when clicked. The parent is told before the default
    // handling runs.
    if (style_ & SS_NOTIFY)
        NotifyParentCommand(0);  // STN_CLICKED
    Default();
}

// Works as CButton::OnChildNotify does: only WM_DRAWITEM is taken, and it ends in DrawItem.
BOOL CStatic::OnChildNotify(UINT message, WPARAM, LPARAM lParam, LRESULT* result)
{
    if (message != WM_DRAWITEM)
        return FALSE;
    DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    if (result)
        *result = TRUE;
    return TRUE;
}

void CStatic::DrawItem(LPDRAWITEMSTRUCT) {}

void CStatic::SetTextOfWidget(const QString& text)
{
    if (auto* l = qobject_cast<QLabel*>(GetWidget()))
        l->setText(text);
}

QString CStatic::TextOfWidget() const
{
    auto* l = qobject_cast<QLabel*>(GetWidget());
    return l ? l->text() : QString();
}

// --- CEdit -----------------------------------------------------------------------------------------

BOOL CEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateControl(this, "Edit", "", style, rect, parent, id);
}

// Password, read-only and digits-only are independent flags and may be combined; the alignment is
// a two-bit value compared as a whole.
QWidget* CEdit::CreateWidget(QWidget* parent, DWORD style)
{
    auto* edit = new QelHost<QLineEdit>(this, parent);
    if (style & ES_PASSWORD)
        edit->setEchoMode(QLineEdit::Password);
    if (style & ES_READONLY)
        edit->setReadOnly(true);
    // The pattern also matches an empty text, so the field can be cleared. The validator is a
    // child of the edit and is freed with it. It acts on typing and on insert, while setText
    // bypasses it.
    if (style & ES_NUMBER)
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    UINT align = style & 0x3;
    edit->setAlignment(align == ES_CENTER ? Qt::AlignHCenter : align == ES_RIGHT ? Qt::AlignRight : Qt::AlignLeft);
    return edit;
}

// textChanged fires for the program's changes as well as for typing, so setting a different text
// from code also sends EN_CHANGE. A handler that sets the text itself is entered again if that
// text differs.
void CEdit::OnWidgetAttached()
{
    if (auto* e = qobject_cast<QLineEdit*>(GetWidget()))
        QObject::connect(e, &QLineEdit::textChanged, e, [this] { NotifyParentCommand(EN_CHANGE); });
}

// Zero or a negative number restores 32767, QLineEdit's own default. Text already longer than the
// new limit is cut.
void CEdit::LimitText(int maxChars)
{
    if (auto* e = qobject_cast<QLineEdit*>(GetWidget()))
        e->setMaxLength(maxChars > 0 ? maxChars : 32767);
}

// Only zero or nonzero matters: nonzero hides the text with the style's own mask character, not
// with ch.
void CEdit::SetPasswordChar(char ch)
{
    if (auto* e = qobject_cast<QLineEdit*>(GetWidget()))
        e->setEchoMode(ch == 0 ? QLineEdit::Normal : QLineEdit::Password);
}

void CEdit::SetReadOnly(BOOL readOnly)
{
    if (auto* e = qobject_cast<QLineEdit*>(GetWidget()))
        e->setReadOnly(readOnly != FALSE);
}

// The pair (0, -1) selects all and a start of -1 removes the selection. Otherwise both ends are
// cut to the text's length, and a negative end means the end of the text.
void CEdit::SetSel(int start, int end)
{
    auto* e = qobject_cast<QLineEdit*>(GetWidget());
    if (e == nullptr)
        return;
    if (start == 0 && end == -1) {
        e->selectAll();
    } else if (start == -1) {
        e->deselect();
    } else {
        int len = static_cast<int>(e->text().size());
        // For "hello", (1, 3) selects 2 characters from position 1, (2, -1) gives a = 2 and b = 5,
        // and (1, 99) is cut to 1 and 5.
        int a = std::min(start, len), b = end < 0 ? len : std::min(end, len);
        // Qt takes a start and a length, not two ends, hence the difference.
        e->setSelection(a, b - a);
    }
}

void CEdit::GetSel(int& start, int& end) const
{
    auto* e = qobject_cast<QLineEdit*>(GetWidget());
    // Set before the widget is tested, so the caller reads 0 and 0 when there is none.
    start = end = 0;
    if (e == nullptr)
        return;
    if (e->hasSelectedText()) {
        start = e->selectionStart();
        end = start + static_cast<int>(e->selectedText().size());
    } else {
        // With nothing selected both ends are the cursor position, the way Win32 reports a caret.
        start = end = e->cursorPosition();
    }
}

// insert replaces the selected text, or adds at the cursor when nothing is selected, and it obeys
// the validator and the length limit set above.
void CEdit::ReplaceSel(const std::string& text)
{
    if (auto* e = qobject_cast<QLineEdit*>(GetWidget()))
        e->insert(QString::fromStdString(text));
}

// Without a widget the caller's rectangle is left as it was.
void CEdit::GetRect(RECT* rect) const
{
    auto* e = qobject_cast<QLineEdit*>(GetWidget());
    if (rect == nullptr || e == nullptr)
        return;
    // One pixel is taken off each side besides the text margins: a 100 by 20 field without margins
    // gives {1, 1, 99, 19}.
    QMargins m = e->textMargins();
    *rect = RECT{m.left() + 1, m.top() + 1, e->width() - m.right() - 1, e->height() - m.bottom() - 1};
}

void CEdit::SetTextOfWidget(const QString& text)
{
    if (auto* e = qobject_cast<QLineEdit*>(GetWidget()))
        e->setText(text);
}

QString CEdit::TextOfWidget() const
{
    auto* e = qobject_cast<QLineEdit*>(GetWidget());
    return e ? e->text() : QString();
}

// --- CComboBox -------------------------------------------------------------------------------------

namespace {

// A combo box that reports the opening of its list. Qt has no signal for this moment, so the
// virtual showPopup is the place to catch it.
class ComboWidget : public QelHost<QComboBox> {
public:
    using QelHost<QComboBox>::QelHost;
    // Filled in by CComboBox::OnWidgetAttached; the combo works without it.
    std::function<void()> onDropDown;
    void showPopup() override
    {
        // Called before the list opens, so entries that the owner adds in its CBN_DROPDOWN handler
        // are already there when the list is shown.
        if (onDropDown)
            onDropDown();
        QComboBox::showPopup();
    }
};

}  // namespace

// The widget must exist before its height can be corrected, so the correction follows a successful
// creation.
BOOL CComboBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    if (!CreateControl(this, "ComboBox", "", style, rect, parent, id))
        return FALSE;
    // The given height includes the dropped list; the box itself is one field high.
    QWidget* w = GetWidget();
    // A rectangle 120 high with a field of 22 ends up 22 high; a box that is already lower than
    // its field is not enlarged, and the width stays.
    int field = w->sizeHint().height();
    if (w->height() > field)
        w->resize(w->width(), field);
    return TRUE;
}

QWidget* CComboBox::CreateWidget(QWidget* parent, DWORD style)
{
    auto* combo = new ComboWidget(this, parent);
    // Compared as a value because CBS_DROPDOWNLIST (3) contains the bit of CBS_DROPDOWN (2); only
    // the latter has a field to type in.
    combo->setEditable((style & 0x3) == CBS_DROPDOWN);
    // Without this Qt would add the typed text to the list when Enter is pressed, and the indexes
    // the program holds would no longer match.
    combo->setInsertPolicy(QComboBox::NoInsert);
    return combo;
}

void CComboBox::OnWidgetAttached()
{
    // Relies on the widget being the ComboWidget made by CreateWidget; a plain QComboBox has no
    // onDropDown to set.
    auto* combo = static_cast<ComboWidget*>(GetWidget());
    combo->onDropDown = [this] { NotifyParentCommand(CBN_DROPDOWN); };
    // activated comes only from a user's choice, even when the same entry is picked again.
    // SetCurSel therefore sends no CBN_SELCHANGE, and no quiet flag is needed here.
    QObject::connect(combo, &QComboBox::activated, combo, [this] { NotifyParentCommand(CBN_SELCHANGE); });
    // Only an editable combo has a line edit. textEdited reports typing but not setEditText, so
    // SetTextOfWidget causes no CBN_EDITCHANGE.
    if (QLineEdit* line = combo->lineEdit())
        QObject::connect(line, &QLineEdit::textEdited, combo, [this] { NotifyParentCommand(CBN_EDITCHANGE); });
}

// Returns null for a combo without an edit field. The wrapper is made on the first call and kept
// in edit_, so later calls return the same object, which the combo owns.
CWnd* CComboBox::GetEditChild()
{
    auto* combo = qobject_cast<QComboBox*>(GetWidget());
    if (combo == nullptr || combo->lineEdit() == nullptr)
        return nullptr;
    if (!edit_) {
        // The line edit is the combo's own; this CEdit only lets the program reach it by handle.
        edit_ = std::make_unique<CEdit>();
        edit_->AttachWidget(combo->lineEdit(), this, 1001, WS_CHILD | WS_VISIBLE, "Edit");
    }
    return edit_.get();
}

int CComboBox::AddString(const std::string& text)
{
    auto* combo = qobject_cast<QComboBox*>(GetWidget());
    if (combo == nullptr)
        return CB_ERR;
    combo->addItem(QString::fromStdString(text));
    // The new entry is the last one, so its index is the count less one.
    return combo->count() - 1;
}

// A negative index appends. With 3 entries, index 3 also appends, while 4 is refused with CB_ERR.
int CComboBox::InsertString(int index, const std::string& text)
{
    auto* combo = qobject_cast<QComboBox*>(GetWidget());
    if (combo == nullptr || index > combo->count())
        return CB_ERR;
    if (index < 0)
        index = combo->count();
    combo->insertItem(index, QString::fromStdString(text));
    return index;
}

// On success returns the number of entries left, not the index.
int CComboBox::DeleteString(int index)
{
    auto* combo = qobject_cast<QComboBox*>(GetWidget());
    if (combo == nullptr || index < 0 || index >= combo->count())
        return CB_ERR;
    combo->removeItem(index);
    return combo->count();
}

void CComboBox::ResetContent()
{
    if (auto* combo = qobject_cast<QComboBox*>(GetWidget()))
        combo->clear();
}

int CComboBox::GetCount() const
{
    auto* combo = qobject_cast<QComboBox*>(GetWidget());
    return combo ? combo->count() : 0;
}

// Qt's "no current entry" is -1, the same as CB_ERR, so the value can be passed on unchanged.
int CComboBox::GetCurSel() const
{
    auto* combo = qobject_cast<QComboBox*>(GetWidget());
    return combo ? combo->currentIndex() : CB_ERR;
}

// A negative index removes the choice and still returns CB_ERR, so that result does not mean
// failure in this case; an index past the end changes nothing.
int CComboBox::SetCurSel(int index)
{
    auto* combo = qobject_cast<QComboBox*>(GetWidget());
    if (combo == nullptr || index >= combo->count())
        return CB_ERR;
    combo->setCurrentIndex(index < 0 ? -1 : index);
    return index < 0 ? CB_ERR : index;
}

// The text is always written: a bad index or a missing widget leaves it empty.
void CComboBox::GetLBText(int index, std::string& text) const
{
    auto* combo = qobject_cast<QComboBox*>(GetWidget());
    text = combo && index >= 0 && index < combo->count() ? combo->itemText(index).toStdString() : std::string();
}

int CComboBox::SetItemData(int index, uintptr_t data)
{
    auto* combo = qobject_cast<QComboBox*>(GetWidget());
    if (combo == nullptr || index < 0 || index >= combo->count())
        return CB_ERR;
    // Stored as a 64-bit number, so a pointer passed as uintptr_t comes back whole from
    // GetItemData.
    combo->setItemData(index, QVariant::fromValue<qulonglong>(data));
    return 0;
}

// An entry that never had data reads as 0, while a bad index gives CB_ERR converted to an unsigned
// value, with all bits set.
uintptr_t CComboBox::GetItemData(int index) const
{
    auto* combo = qobject_cast<QComboBox*>(GetWidget());
    if (combo == nullptr || index < 0 || index >= combo->count())
        return static_cast<uintptr_t>(CB_ERR);
    return static_cast<uintptr_t>(combo->itemData(index).toULongLong());
}

// Starts behind startAfter and wraps round; pass -1 to search from the top.
int CComboBox::FindStringExact(int startAfter, const std::string& text) const
{
    auto* combo = qobject_cast<QComboBox*>(GetWidget());
    if (combo == nullptr)
        return CB_ERR;
    return FindExact(combo->count(), startAfter, text, [combo](int i) { return combo->itemText(i); });
}

int CComboBox::SetDroppedWidth(int width)
{
    auto* combo = qobject_cast<QComboBox*>(GetWidget());
    if (combo == nullptr)
        return CB_ERR;
    // Sets a lower limit on the list's width and not an exact width: the list may still open
    // wider.
    combo->view()->setMinimumWidth(width);
    return width;
}

// Without an edit field the shown text follows the current entry, so the call is ignored there;
// SetCurSel is the way to change it.
void CComboBox::SetTextOfWidget(const QString& text)
{
    auto* combo = qobject_cast<QComboBox*>(GetWidget());
    if (combo && combo->isEditable())
        combo->setEditText(text);
}

QString CComboBox::TextOfWidget() const
{
    auto* combo = qobject_cast<QComboBox*>(GetWidget());
    return combo ? combo->currentText() : QString();
}

// --- CListBox --------------------------------------------------------------------------------------

BOOL CListBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateControl(this, "ListBox", "", style, rect, parent, id);
}

QWidget* CListBox::CreateWidget(QWidget* parent, DWORD)
{
    return new QelHost<QListWidget>(this, parent);
}

// Clicks go to the control's window through the viewport filter, and list signals go to the parent
// as LBN_ codes.
void CListBox::OnWidgetAttached()
{
    auto* list = qobject_cast<QListWidget*>(GetWidget());
    new ViewportInput(this, list);
    // currentRowChanged also fires when the program moves the row or removes entries, so quiet_
    // separates those changes from the operator's.
    QObject::connect(list, &QListWidget::currentRowChanged, list, [this] {
        if (!quiet_)
            NotifyParentCommand(LBN_SELCHANGE);
    });
    QObject::connect(list, &QListWidget::itemDoubleClicked, list, [this] { NotifyParentCommand(LBN_DBLCLK); });
}

int CListBox::AddString(const std::string& text)
{
    // A negative index means append in InsertString.
    return InsertString(-1, text);
}

// Takes indexes from 0 up to the count, the count itself meaning append; anything beyond is
// refused with LB_ERR and not clipped.
int CListBox::InsertString(int index, const std::string& text)
{
    auto* list = qobject_cast<QListWidget*>(GetWidget());
    if (list == nullptr || index > list->count())
        return LB_ERR;
    if (index < 0)
        index = list->count();
    list->insertItem(index, QString::fromStdString(text));
    return index;
}

int CListBox::DeleteString(int index)
{
    auto* list = qobject_cast<QListWidget*>(GetWidget());
    if (list == nullptr || index < 0 || index >= list->count())
        return LB_ERR;
    // Removing the current entry moves the current row, and that must not look like a choice by
    // the operator.
    quiet_ = true;
    // takeItem hands the item over to the caller, so it has to be deleted here.
    delete list->takeItem(index);
    quiet_ = false;
    return list->count();
}

void CListBox::ResetContent()
{
    if (auto* list = qobject_cast<QListWidget*>(GetWidget())) {
        quiet_ = true;
        list->clear();
        quiet_ = false;
    }
}

int CListBox::GetCount() const
{
    auto* list = qobject_cast<QListWidget*>(GetWidget());
    return list ? list->count() : 0;
}

int CListBox::GetCurSel() const
{
    auto* list = qobject_cast<QListWidget*>(GetWidget());
    return list && list->currentRow() >= 0 ? list->currentRow() : LB_ERR;
}

// Silent, as LB_SETCURSEL is in Win32: the parent gets no LBN_SELCHANGE. A negative index clears
// the current row and returns LB_ERR.
int CListBox::SetCurSel(int index)
{
    auto* list = qobject_cast<QListWidget*>(GetWidget());
    if (list == nullptr || index >= list->count())
        return LB_ERR;
    quiet_ = true;
    list->setCurrentRow(index);
    quiet_ = false;
    return index < 0 ? LB_ERR : index;
}

// Returns the length in bytes of the UTF-8 text, so a single "é" counts as 2. On an error the
// caller's string is left unchanged.
int CListBox::GetText(int index, std::string& text) const
{
    auto* list = qobject_cast<QListWidget*>(GetWidget());
    if (list == nullptr || index < 0 || index >= list->count())
        return LB_ERR;
    text = list->item(index)->text().toStdString();
    return static_cast<int>(text.size());
}

int CListBox::SetItemData(int index, uintptr_t data)
{
    auto* list = qobject_cast<QListWidget*>(GetWidget());
    if (list == nullptr || index < 0 || index >= list->count())
        return LB_ERR;
    list->item(index)->setData(Qt::UserRole, QVariant::fromValue<qulonglong>(data));
    return 0;
}

// An entry without data gives 0; a bad index gives LB_ERR converted to unsigned.
uintptr_t CListBox::GetItemData(int index) const
{
    auto* list = qobject_cast<QListWidget*>(GetWidget());
    if (list == nullptr || index < 0 || index >= list->count())
        return static_cast<uintptr_t>(LB_ERR);
    return static_cast<uintptr_t>(list->item(index)->data(Qt::UserRole).toULongLong());
}

int CListBox::FindStringExact(int startAfter, const std::string& text) const
{
    auto* list = qobject_cast<QListWidget*>(GetWidget());
    if (list == nullptr)
        return LB_ERR;
    return FindExact(list->count(), startAfter, text, [list](int i) { return list->item(i)->text(); });
}

// --- CListCtrl -------------------------------------------------------------------------------------

namespace {

// Shared by the list and the tree control. Gives null when the control has no widget or holds one
// of another kind, and callers use that as their test for "not attached".
QTreeWidget* Tree(const CWnd* wnd)
{
    return qobject_cast<QTreeWidget*>(wnd->GetWidget());
}

// The handle is the item's address and nothing more, so it is valid only while the item exists.
// Null stays null both ways, but TVI_ROOT and the other TVI_ constants are no addresses and must
// be sorted out before the result is used as an item.
QTreeWidgetItem* Item(HTREEITEM h)
{
    return reinterpret_cast<QTreeWidgetItem*>(h);
}

HTREEITEM Handle(QTreeWidgetItem* item)
{
    return reinterpret_cast<HTREEITEM>(item);
}

}  // namespace

BOOL CListCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateControl(this, "SysListView32", "", style, rect, parent, id);
}

namespace {

// A report list's cells: a text that would be cut is drawn narrower first (the system's faces are
// narrower than the ones that stand in for them here), and cut only when even that is too wide.
class FittingCells : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // Qt asks for this option each time it draws or measures a cell. The base call has to come
    // first because it fills in the text, the font and the decoration used below.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // The option may come without a widget; the application's style stands in then.
        const QStyle* style = option->widget != nullptr ? option->widget->style() : QApplication::style();
        // The style leaves its focus margin plus one pixel on each side of the text: a cell 100
        // wide with a margin of 2 has 100 - 2 * 3 = 94 left. A picture 16 wide takes another 20
        // and leaves 74.
        int room = option->rect.width() - 2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, option) + 1);
        if (option->features & QStyleOptionViewItem::HasDecoration)
            room -= option->decorationSize.width() + 4;
        option->font = qel::ui::FitFont(option->font, option->text, room);
        // The metrics must belong to the new font, or the text would be cut by the width of the
        // old one.
        option->fontMetrics = QFontMetrics(option->font);
    }
};

}  // namespace

// A report list is a QTreeWidget used flat: rows are top-level items without expansion marks, and
// columns are the tree's columns.
QWidget* CListCtrl::CreateWidget(QWidget* parent, DWORD style)
{
    auto* tree = new QelHost<QTreeWidget>(this, parent);
    tree->setItemDelegate(new FittingCells(tree));
    tree->setRootIsDecorated(false);
    // A QTreeWidget starts with one column; at zero, InsertColumn alone decides which columns
    // exist.
    tree->setColumnCount(0);
    tree->setUniformRowHeights(true);
    tree->setSelectionMode((style & LVS_SINGLESEL) ? QAbstractItemView::SingleSelection
                                                   : QAbstractItemView::ExtendedSelection);
    tree->header()->setVisible(!(style & LVS_NOCOLUMNHEADER));
    // Keeps the last column at the width it was given instead of filling the rest of the view.
    tree->header()->setStretchLastSection(false);
    // Makes Qt emit customContextMenuRequested, which OnWidgetAttached turns into NM_RCLICK.
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    return tree;
}

// Sends an item notification to the parent. A null item, as with a click on empty space, is
// reported as row -1.
void CListCtrl::Notify(UINT code, QTreeWidgetItem* item, int column)
{
    // Signals still come while the widget is torn down: nothing to tell then.
    QTreeWidget* tree = Tree(this);
    if (tree == nullptr)
        return;
    NMITEMACTIVATE nm;
    nm.hdr.code = code;
    nm.iItem = item ? tree->indexOfTopLevelItem(item) : -1;
    nm.iSubItem = column;
    NotifyParent(&nm.hdr);
}

// Each signal handler first asks holds(), then sends its notification through Notify; the header's
// resize signal goes to the list's own window instead.
void CListCtrl::OnWidgetAttached()
{
    QTreeWidget* tree = Tree(this);
    new ViewportInput(this, tree);
    // A list made from a template and then subclassed (DDX_Control) is attached twice: the first
    // object's connections stay with the widget, so each one acts only while its object still
    // holds the widget.
    auto holds = [this, tree] { return Tree(this) == tree; };
    QObject::connect(tree, &QTreeWidget::itemClicked, tree, [this, holds](QTreeWidgetItem* item, int column) {
        if (holds())
            Notify(NM_CLICK, item, column);
    });
    QObject::connect(tree, &QTreeWidget::itemDoubleClicked, tree, [this, holds](QTreeWidgetItem* item, int column) {
        if (holds())
            Notify(NM_DBLCLK, item, column);
    });
    QObject::connect(tree, &QTreeWidget::customContextMenuRequested, tree, [this, holds](const QPoint& p) {
        if (!holds())
            return;
        QTreeWidget* t = Tree(this);
        QPoint vp = t->viewport()->mapFrom(t, p);
        Notify(NM_RCLICK, t->itemAt(vp), t->columnAt(vp.x()));
    });
    // Reports a change of the current row, not of the selection as a whole. The item is null when
    // no row is current any more, and Notify makes that -1.
    QObject::connect(tree, &QTreeWidget::currentItemChanged, tree, [this, holds](QTreeWidgetItem* item) {
        if (holds() && !quiet_)
            Notify(LVN_ITEMCHANGED, item, 0);
    });
    // A column resized by the operator: HDN_ENDTRACK to the list itself, as its header sends it.
    // Also sent while the widget goes (sections shrink as it is torn down): nothing to tell then.
    QObject::connect(tree->header(), &QHeaderView::sectionResized, tree, [this, holds](int column, int, int width) {
        // quiet_ filters out widths set by InsertColumn and SetColumnWidth; a list with a hidden
        // header has nothing the operator could drag.
        if (!holds() || quiet_ || !Tree(this)->header()->isVisible())
            return;
        NMHEADER nm;
        nm.hdr.hwndFrom = m_hWnd;
        nm.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
        nm.hdr.code = HDN_ENDTRACK;
        nm.iItem = column;
        nm.cxy = width;
        SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&nm));
    });
}

// Replaces the whole extended style and returns the former one. The stored value matters later
// too, since InsertItem reads it to decide whether a new row gets a check box.
DWORD CListCtrl::SetExtendedStyle(DWORD exStyle)
{
    DWORD old = listExStyle_;
    listExStyle_ = exStyle;
    QTreeWidget* tree = Tree(this);
    if (tree != nullptr) {
        tree->setSelectionBehavior(QAbstractItemView::SelectRows);
        // Rows inserted before the style was set get their box here; a row that already has one
        // keeps its mark.
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            if (exStyle & LVS_EX_CHECKBOXES)
                if (!tree->topLevelItem(i)->data(0, Qt::CheckStateRole).isValid())
                    tree->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
    }
    return old;
}

// A negative position, or one past the end, appends. Qt sets all headings at once, so the list of
// labels is rebuilt with the new one in its place: "Name", "Size" with "Type" inserted at 1 gives
// "Name", "Type", "Size".
int CListCtrl::InsertColumn(int column, const std::string& heading, int format, int width)
{
    QTreeWidget* tree = Tree(this);
    if (tree == nullptr)
        return -1;
    int count = tree->columnCount();
    if (column < 0 || column > count)
        column = count;
    QTreeWidgetItem* header = tree->headerItem();
    QStringList labels;
    for (int i = 0; i < count; ++i)
        labels << header->text(i);
    labels.insert(column, QString::fromStdString(heading));
    tree->setColumnCount(count + 1);
    tree->setHeaderLabels(labels);
    header->setTextAlignment(column, format == LVCFMT_RIGHT    ? Qt::AlignRight
                                     : format == LVCFMT_CENTER ? Qt::AlignHCenter
                                                               : Qt::AlignLeft);
    // A negative width leaves Qt's default width in place.
    if (width >= 0) {
        // setColumnWidth emits sectionResized, which would otherwise go out as an HDN_ENDTRACK by
        // the operator.
        quiet_ = true;
        tree->setColumnWidth(column, width);
        quiet_ = false;
    }
    return column;
}

int CListCtrl::GetColumnCount() const
{
    QTreeWidget* tree = Tree(this);
    return tree ? tree->columnCount() : 0;
}

BOOL CListCtrl::SetColumnWidth(int column, int width)
{
    QTreeWidget* tree = Tree(this);
    if (tree == nullptr || column < 0 || column >= tree->columnCount())
        return FALSE;
    quiet_ = true;
    tree->setColumnWidth(column, width);
    quiet_ = false;
    return TRUE;
}

int CListCtrl::GetColumnWidth(int column) const
{
    QTreeWidget* tree = Tree(this);
    return tree && column >= 0 && column < tree->columnCount() ? tree->columnWidth(column) : 0;
}

// Out-of-range positions append, unlike CListBox::InsertString, which refuses them; the returned
// index is the row really used.
int CListCtrl::InsertItem(int index, const std::string& text)
{
    QTreeWidget* tree = Tree(this);
    if (tree == nullptr)
        return -1;
    int count = tree->topLevelItemCount();
    if (index < 0 || index > count)
        index = count;
    auto* item = new QTreeWidgetItem;
    item->setText(0, QString::fromStdString(text));
    // Set before the item joins the tree, so the row appears complete. From insertTopLevelItem on,
    // the tree owns the item.
    if (listExStyle_ & LVS_EX_CHECKBOXES)
        item->setCheckState(0, Qt::Unchecked);
    quiet_ = true;
    tree->insertTopLevelItem(index, item);
    quiet_ = false;
    return index;
}

BOOL CListCtrl::SetItemText(int index, int subItem, const std::string& text)
{
    QTreeWidget* tree = Tree(this);
    // topLevelItem returns null for a row out of range, so one null test covers a bad index and a
    // missing widget. The other row methods use the same pattern.
    QTreeWidgetItem* item = tree ? tree->topLevelItem(index) : nullptr;
    if (item == nullptr || subItem < 0)
        return FALSE;
    item->setText(subItem, QString::fromStdString(text));
    return TRUE;
}

std::string CListCtrl::GetItemText(int index, int subItem) const
{
    QTreeWidget* tree = Tree(this);
    QTreeWidgetItem* item = tree ? tree->topLevelItem(index) : nullptr;
    return item ? item->text(subItem).toStdString() : std::string();
}

// The order matters: LVN_DELETEITEM goes out while the row and its data still exist, so the owner
// can read the data and release what belongs to it.
BOOL CListCtrl::DeleteItem(int index)
{
    QTreeWidget* tree = Tree(this);
    if (tree == nullptr || index < 0 || index >= tree->topLevelItemCount())
        return FALSE;
    Notify(LVN_DELETEITEM, tree->topLevelItem(index), 0);
    // Removing the current row makes Qt pick another, which would be sent as LVN_ITEMCHANGED.
    quiet_ = true;
    delete tree->takeTopLevelItem(index);
    quiet_ = false;
    return TRUE;
}

BOOL CListCtrl::DeleteAllItems()
{
    QTreeWidget* tree = Tree(this);
    if (tree == nullptr)
        return FALSE;
    // Deletes one by one through DeleteItem, since each row owes the owner an LVN_DELETEITEM that
    // clearing the tree would not send. Going from the end keeps the remaining indexes unchanged.
    while (tree->topLevelItemCount() > 0)
        DeleteItem(tree->topLevelItemCount() - 1);
    return TRUE;
}

int CListCtrl::GetItemCount() const
{
    QTreeWidget* tree = Tree(this);
    return tree ? tree->topLevelItemCount() : 0;
}

BOOL CListCtrl::SetItemData(int index, uintptr_t data)
{
    QTreeWidget* tree = Tree(this);
    QTreeWidgetItem* item = tree ? tree->topLevelItem(index) : nullptr;
    if (item == nullptr)
        return FALSE;
    // Kept in column 0 under Qt::UserRole, apart from the visible text and the check mark.
    item->setData(0, Qt::UserRole, QVariant::fromValue<qulonglong>(data));
    return TRUE;
}

uintptr_t CListCtrl::GetItemData(int index) const
{
    QTreeWidget* tree = Tree(this);
    QTreeWidgetItem* item = tree ? tree->topLevelItem(index) : nullptr;
    return item ? static_cast<uintptr_t>(item->data(0, Qt::UserRole).toULongLong()) : 0;
}

// Searches the rows after start, so -1 begins at the top. With rows 1 and 3 selected and
// LVNI_SELECTED, the calls with -1, 1 and 3 return 1, 3 and -1. Other flags have no effect, and
// without LVNI_SELECTED the next row is returned.
int CListCtrl::GetNextItem(int start, UINT flags) const
{
    QTreeWidget* tree = Tree(this);
    if (tree == nullptr)
        return -1;
    for (int i = start + 1; i < tree->topLevelItemCount(); ++i)
        if (!(flags & LVNI_SELECTED) || tree->topLevelItem(i)->isSelected())
            return i;
    return -1;
}

// Qt's current item serves as the selection mark.
int CListCtrl::GetSelectionMark() const
{
    QTreeWidget* tree = Tree(this);
    return tree && tree->currentItem() ? tree->indexOfTopLevelItem(tree->currentItem()) : -1;
}

int CListCtrl::SetSelectionMark(int index)
{
    // Read before the change, as the former mark is the result.
    const int old = GetSelectionMark();
    QTreeWidget* tree = Tree(this);
    if (tree == nullptr)
        return old;
    quiet_ = true;
    QTreeWidgetItem* item = index >= 0 ? tree->topLevelItem(index) : nullptr;
    // NoUpdate moves the current row without selecting or deselecting anything. A null item, from
    // a negative or too large index, leaves no current row.
    tree->setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
    quiet_ = false;
    return old;
}

BOOL CListCtrl::SetItemSelected(int index, BOOL selected)
{
    QTreeWidget* tree = Tree(this);
    QTreeWidgetItem* item = tree ? tree->topLevelItem(index) : nullptr;
    if (item == nullptr)
        return FALSE;
    quiet_ = true;
    item->setSelected(selected != FALSE);
    // Selecting also moves the mark to this row; deselecting leaves the mark where it is.
    if (selected)
        tree->setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
    quiet_ = false;
    return TRUE;
}

BOOL CListCtrl::SetCheck(int index, BOOL check)
{
    QTreeWidget* tree = Tree(this);
    QTreeWidgetItem* item = tree ? tree->topLevelItem(index) : nullptr;
    if (item == nullptr)
        return FALSE;
    // Setting a check state also gives a row a box if it had none, whatever the extended style
    // says.
    item->setCheckState(0, check ? Qt::Checked : Qt::Unchecked);
    return TRUE;
}

BOOL CListCtrl::GetCheck(int index) const
{
    QTreeWidget* tree = Tree(this);
    QTreeWidgetItem* item = tree ? tree->topLevelItem(index) : nullptr;
    return item && item->checkState(0) == Qt::Checked ? TRUE : FALSE;
}

// The point is in client coordinates, which include the header, while the view finds items in
// viewport coordinates. Outside any row both the result and subItem are -1.
int CListCtrl::SubItemHitTest(POINT point, int* subItem) const
{
    QTreeWidget* tree = Tree(this);
    if (tree == nullptr)
        return -1;
    QPoint vp = tree->viewport()->mapFrom(tree, QPoint(point.x, point.y));
    QTreeWidgetItem* item = tree->itemAt(vp);
    if (subItem != nullptr)
        *subItem = item ? tree->columnAt(vp.x()) : -1;
    return item ? tree->indexOfTopLevelItem(item) : -1;
}

BOOL CListCtrl::GetItemRect(int index, RECT* rect) const
{
    QTreeWidget* tree = Tree(this);
    QTreeWidgetItem* item = tree ? tree->topLevelItem(index) : nullptr;
    if (item == nullptr || rect == nullptr)
        return FALSE;
    QRect r = tree->visualItemRect(item);
    // The view's rectangle is relative to the viewport: under a 20-pixel header with no frame, a
    // first row at y 0 is reported at y 20. This is the reverse of the mapping in SubItemHitTest.
    r.translate(tree->viewport()->mapTo(tree, QPoint(0, 0)));
    *rect = qel::ui::FromQRect(r);
    return TRUE;
}

BOOL CListCtrl::EnsureVisible(int index, BOOL)
{
    QTreeWidget* tree = Tree(this);
    QTreeWidgetItem* item = tree ? tree->topLevelItem(index) : nullptr;
    if (item == nullptr)
        return FALSE;
    tree->scrollToItem(item);
    return TRUE;
}

BOOL CListCtrl::SetItemTextColor(int index, COLORREF color)
{
    QTreeWidget* tree = Tree(this);
    QTreeWidgetItem* item = tree ? tree->topLevelItem(index) : nullptr;
    if (item == nullptr)
        return FALSE;
    // The colour is stored per cell, so it covers the columns that exist at the time of the call.
    for (int c = 0; c < tree->columnCount(); ++c)
        item->setForeground(c, qel::ui::ToQColor(color));
    return TRUE;
}

// --- CTreeCtrl -------------------------------------------------------------------------------------

// The tree's label edits reach their CTreeCtrl's notifications.
class TreeCtrlAccess {
public:
    static LRESULT NotifyLabelEdit(CWnd* wnd, UINT code, QTreeWidgetItem* item, const std::string* text)
    {
        auto* tree = dynamic_cast<CTreeCtrl*>(wnd);
        // A window that is no CTreeCtrl answers 0, which lets an edit begin and, at its end,
        // leaves the old text.
        return tree != nullptr ? tree->NotifyLabelEdit(code, item, text) : 0;
    }
};

namespace {

// The tree widget with the Win32 label edit: the owner may refuse an edit before its editor opens
// and decides whether the edited text is kept; the editor takes at most the owner's limit.
class TreeWidget : public QelHost<QTreeWidget> {
public:
    using QelHost<QTreeWidget>::QelHost;

    // The item's check box in the tree's coordinates (empty when it has none).
    QRect CheckRect(QTreeWidgetItem* item)
    {
        if (item == nullptr || !item->data(0, Qt::CheckStateRole).isValid())
            return {};
        // The place of the check box depends on the style and on what else the row shows, so the
        // option is filled in as for drawing and the style is asked for the indicator's rectangle.
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        option.rect = visualItemRect(item);
        option.features |= QStyleOptionViewItem::HasCheckIndicator;
        option.checkState = item->checkState(0);
        option.text = item->text(0);
        option.index = indexFromItem(item);
        QRect r = style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, this);
        return r.translated(viewport()->mapTo(this, QPoint(0, 0)));
    }

    QTreeWidgetItem* Editing() const { return editing_; }
    // Works with or without an open editor. A limit set by the owner while it handles
    // TVN_BEGINLABELEDIT, before the editor exists, is kept in limit_ and applied by edit() once
    // the editor is open.
    void SetEditLimit(int chars)
    {
        limit_ = chars;
        if (auto* line = OpenEditor())
            line->setMaxLength(chars > 0 ? chars : 32767);
    }
    // Committing must come before closing: closeEditor takes an edit that was not committed as
    // cancelled and reports it with a null text.
    void FinishEdit(bool cancel)
    {
        QLineEdit* line = OpenEditor();
        if (line == nullptr)
            return;
        if (!cancel)
            commitData(line);
        closeEditor(line, QAbstractItemDelegate::NoHint);
    }

protected:
    // Qt comes through here for each possible start of an edit, including many that open nothing.
    // The owner is asked only when an editor is really about to open on an editable item and none
    // is open yet; AllEditTriggers is how an edit requested from code, such as EditLabel's,
    // arrives.
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override
    {
        QTreeWidgetItem* item = itemFromIndex(index);
        // A click on a selected item waits for a possible double click and comes back as an
        // edit without a trigger: the owner is asked then.
        const bool starts = item != nullptr && editing_ == nullptr && (item->flags() & Qt::ItemIsEditable) &&
                            (trigger == AllEditTriggers || (trigger != SelectedClicked && (editTriggers() & trigger)));
        if (starts) {
            // Reset before the owner is asked, so a limit from the last edit does not carry over
            // while one set in the handler survives.
            limit_ = 0;
            if (TreeCtrlAccess::NotifyLabelEdit(wnd_, TVN_BEGINLABELEDIT, item, nullptr) != 0)
                return false;
        }
        const bool opened = QelHost<QTreeWidget>::edit(index, trigger, event);
        // The view may still decline to open an editor, so the edit counts as running only after
        // it has succeeded.
        if (starts && opened) {
            editing_ = item;
            committed_ = false;
            // Needs editing_ set already, because OpenEditor finds the line edit through it.
            SetEditLimit(limit_);
        }
        return opened;
    }
    // Does not call the base class, which would write the text into the item at once. The text is
    // stored only after the owner has accepted it with a nonzero answer.
    void commitData(QWidget* editor) override
    {
        auto* line = qobject_cast<QLineEdit*>(editor);
        if (editing_ == nullptr || committed_ || line == nullptr)
            return;
        committed_ = true;  // the owner's message box may take the focus: one answer per edit
        QTreeWidgetItem* item = editing_;
        const std::string text = line->text().toStdString();
        // The owner may end the edit or delete the item while it answers; editing_ is then null,
        // and the item must not be touched.
        if (TreeCtrlAccess::NotifyLabelEdit(wnd_, TVN_ENDLABELEDIT, item, &text) != 0 && editing_ == item)
            item->setText(0, QString::fromStdString(text));
    }
    // The state is copied and cleared first, so a nested call finds no edit running. The cancel
    // message goes out after the editor is closed, with a null text in place of an edited one.
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override
    {
        QTreeWidgetItem* item = editing_;
        const bool cancelled = item != nullptr && !committed_;
        editing_ = nullptr;
        committed_ = false;
        QelHost<QTreeWidget>::closeEditor(editor, hint);
        if (cancelled)
            TreeCtrlAccess::NotifyLabelEdit(wnd_, TVN_ENDLABELEDIT, item, nullptr);
    }

private:
    // The editor is looked up from the item each time and not stored, so no pointer to a closed
    // editor can be left over.
    QLineEdit* OpenEditor() const
    {
        return editing_ != nullptr ? qobject_cast<QLineEdit*>(indexWidget(indexFromItem(editing_))) : nullptr;
    }

    // The item whose editor is open; null when none is.
    QTreeWidgetItem* editing_ = nullptr;
    // True once the owner has been asked about the text of the running edit, so it is asked once
    // only and closing does not count as cancelling.
    bool committed_ = false;
    // Longest text in characters; zero or less stands for QLineEdit's default of 32767.
    int limit_ = 0;
};

// For calls that need the label editor or the check box rectangle; null when the widget is no
// TreeWidget.
TreeWidget* EditTree(const CWnd* wnd)
{
    return dynamic_cast<TreeWidget*>(wnd->GetWidget());
}

}  // namespace

BOOL CTreeCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateControl(this, "SysTreeView32", "", style, rect, parent, id);
}

QWidget* CTreeCtrl::CreateWidget(QWidget* parent, DWORD style)
{
    auto* tree = new TreeWidget(this, parent);
    tree->setHeaderHidden(true);
    tree->setColumnCount(1);
    tree->setRootIsDecorated((style & TVS_LINESATROOT) != 0);
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    // A click on a selected item or the platform's edit key starts an edit. InsertItem must also
    // mark each item as editable, as Qt requires both.
    tree->setEditTriggers((style & TVS_EDITLABELS)
                              ? QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed
                              : QAbstractItemView::NoEditTriggers);
    return tree;
}

// At the start of an edit the owner gets the item's present text, at its end the edited text, or
// null if it was cancelled. The result is the owner's answer, which TreeWidget interprets.
LRESULT CTreeCtrl::NotifyLabelEdit(UINT code, QTreeWidgetItem* item, const std::string* text)
{
    NMTVDISPINFO nm;
    nm.hdr.code = code;
    nm.item.hItem = Handle(item);
    nm.item.lParam = static_cast<LPARAM>(GetItemData(Handle(item)));
    // The owner sees a private, writable copy that lives only for this call; what it writes there
    // does not come back to the item.
    std::string copy = text != nullptr ? *text : std::string();
    nm.item.pszText = text != nullptr ? copy.data() : nullptr;
    if (code == TVN_BEGINLABELEDIT)
        nm.item.pszText = copy.assign(GetItemText(Handle(item))).data();
    return NotifyParent(&nm.hdr);
}

BOOL CTreeCtrl::SetCheck(HTREEITEM item, BOOL check)
{
    if (item == nullptr || !(GetStyle() & TVS_CHECKBOXES))
        return FALSE;
    Item(item)->setCheckState(0, check ? Qt::Checked : Qt::Unchecked);
    return TRUE;
}

BOOL CTreeCtrl::GetCheck(HTREEITEM item) const
{
    // An item without a box is reported as unchecked.
    return item != nullptr && Item(item)->data(0, Qt::CheckStateRole).isValid() &&
                   Item(item)->checkState(0) == Qt::Checked
               ? TRUE
               : FALSE;
}

// editItem passes through TreeWidget::edit, where the owner may refuse. The answer is therefore
// taken from whether an edit is running afterwards.
BOOL CTreeCtrl::EditLabel(HTREEITEM item)
{
    QTreeWidget* tree = Tree(this);
    if (tree == nullptr || item == nullptr || !(GetStyle() & TVS_EDITLABELS))
        return FALSE;
    tree->editItem(Item(item), 0);
    return IsEditingLabel();
}

// Returns FALSE when no edit is running. The delete methods call it with TRUE, so that an open
// editor never outlives its item.
BOOL CTreeCtrl::EndEditLabelNow(BOOL cancel)
{
    TreeWidget* tree = EditTree(this);
    if (tree == nullptr || tree->Editing() == nullptr)
        return FALSE;
    tree->FinishEdit(cancel != FALSE);
    return TRUE;
}

void CTreeCtrl::LimitEditText(int chars)
{
    if (TreeWidget* tree = EditTree(this))
        tree->SetEditLimit(chars);
}

BOOL CTreeCtrl::IsEditingLabel() const
{
    TreeWidget* tree = EditTree(this);
    return tree != nullptr && tree->Editing() != nullptr ? TRUE : FALSE;
}

// Either item may be null: its handle is then null and its lParam 0, because GetItemData returns 0
// for a null handle.
LRESULT CTreeCtrl::NotifyTree(UINT code, QTreeWidgetItem* oldItem, QTreeWidgetItem* newItem, UINT action, POINT drag)
{
    NMTREEVIEW nm;
    nm.hdr.code = code;
    nm.action = action;
    nm.ptDrag = drag;
    nm.itemOld.hItem = Handle(oldItem);
    nm.itemOld.lParam = static_cast<LPARAM>(GetItemData(Handle(oldItem)));
    nm.itemNew.hItem = Handle(newItem);
    nm.itemNew.lParam = static_cast<LPARAM>(GetItemData(Handle(newItem)));
    return NotifyParent(&nm.hdr);
}

// Connects the operator's clicks, drags, selection and expansion to TVN_ and NM_ notifications,
// all of them sent by NotifyTree.
void CTreeCtrl::OnWidgetAttached()
{
    QTreeWidget* tree = Tree(this);
    // TVN_BEGINDRAG: the left button pressed on an item and moved past the drag distance.
    new ViewportInput(this, tree, [this](QMouseEvent* m) {
        QTreeWidget* t = Tree(this);
        if (m->type() == QEvent::MouseButtonPress && m->button() == Qt::LeftButton) {
            // Null when the press hits empty space, and then no drag can begin.
            dragItem_ = t->itemAt(m->position().toPoint());
            dragStart_ = m->position().toPoint();
            const QPoint client = t->viewport()->mapTo(t, dragStart_);
            // Kept in client coordinates, while dragStart_ stays in viewport coordinates to be
            // compared with later moves.
            lastClick_ = POINT{client.x(), client.y()};
        } else if (m->type() == QEvent::MouseButtonRelease) {
            dragItem_ = nullptr;
        } else if (m->type() == QEvent::MouseMove && dragItem_ != nullptr && (m->buttons() & Qt::LeftButton) &&
                   (m->position().toPoint() - dragStart_).manhattanLength() >= QApplication::startDragDistance()) {
            // With a drag distance of 10, a move from (50, 50) to (56, 54) adds up to 6 + 4 = 10
            // and starts the drag. The item is cleared before the owner is told, so one press
            // starts one drag even if the handler processes further moves.
            QTreeWidgetItem* item = dragItem_;
            dragItem_ = nullptr;
            // The owner gets the point of the press, not the point where the distance was reached.
            QPoint p = t->viewport()->mapTo(t, dragStart_);
            NotifyTree(TVN_BEGINDRAG, nullptr, item, 0, POINT{p.x(), p.y()});
        }
    });
    // A tree made from a template and then subclassed (DDX_Control) is attached twice: the first
    // object's connections stay with the widget, so each one acts only while its object still
    // has the widget.
    auto holds = [this, tree] { return Tree(this) == tree; };
    QObject::connect(tree, &QTreeWidget::currentItemChanged, tree,
                     [this, holds](QTreeWidgetItem* now, QTreeWidgetItem* before) {
                         if (!holds())
                             return;
                         // The pictures follow the current item even while quiet_ holds back the
                         // notification; either item may be null.
                         ShowItemImage(before, false);
                         ShowItemImage(now, true);
                         if (!quiet_)
                             NotifyTree(TVN_SELCHANGED, before, now);
                     });
    QObject::connect(tree, &QTreeWidget::itemClicked, tree, [this, holds](QTreeWidgetItem* item) {
        if (holds())
            NotifyTree(NM_CLICK, nullptr, item);
    });
    QObject::connect(tree, &QTreeWidget::itemDoubleClicked, tree, [this, holds](QTreeWidgetItem* item) {
        if (holds())
            NotifyTree(NM_DBLCLK, nullptr, item);
    });
    QObject::connect(tree, &QTreeWidget::customContextMenuRequested, tree, [this, holds](const QPoint& p) {
        if (!holds())
            return;
        QTreeWidget* t = Tree(this);
        NotifyTree(NM_RCLICK, nullptr, t->itemAt(t->viewport()->mapFrom(t, p)));
    });
    // The operator's expansion may be refused by TVN_ITEMEXPANDING (nonzero): it is undone at once.
    QObject::connect(tree, &QTreeWidget::itemExpanded, tree, [this, holds](QTreeWidgetItem* item) {
        if (!holds() || quiet_)
            return;
        // Qt has already expanded the item when the signal comes, so a refusal means collapsing it
        // again, with quiet_ set so that this is not taken for the operator's collapse.
        // TVN_ITEMEXPANDED follows only if the owner agreed.
        if (NotifyTree(TVN_ITEMEXPANDING, nullptr, item, TVE_EXPAND) != 0) {
            quiet_ = true;
            item->setExpanded(false);
            quiet_ = false;
            return;
        }
        NotifyTree(TVN_ITEMEXPANDED, nullptr, item, TVE_EXPAND);
    });
    QObject::connect(tree, &QTreeWidget::itemCollapsed, tree, [this, holds](QTreeWidgetItem* item) {
        if (!holds() || quiet_)
            return;
        // The mirror case: a refused collapse is expanded again in silence.
        if (NotifyTree(TVN_ITEMEXPANDING, nullptr, item, TVE_COLLAPSE) != 0) {
            quiet_ = true;
            item->setExpanded(true);
            quiet_ = false;
            return;
        }
        NotifyTree(TVN_ITEMEXPANDED, nullptr, item, TVE_COLLAPSE);
    });
}

// A null or TVI_ROOT parent makes a top-level item, and a null or TVI_LAST position appends.
HTREEITEM CTreeCtrl::InsertItem(const std::string& text, HTREEITEM parent, HTREEITEM after)
{
    QTreeWidget* tree = Tree(this);
    if (tree == nullptr)
        return nullptr;
    auto* item = new QTreeWidgetItem(QStringList(QString::fromStdString(text)));
    // The item's flag and check state are set before insertion, from the style at that time; items
    // already in the tree do not follow a later change of style.
    if (GetStyle() & TVS_EDITLABELS)
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    if (GetStyle() & TVS_CHECKBOXES)
        item->setCheckState(0, Qt::Unchecked);
    quiet_ = true;
    if (parent == TVI_ROOT || parent == nullptr) {
        // Behind a given sibling means its index plus one: after the item at 2 comes 3. A sibling
        // not found among the top-level items has index -1, so the new item goes first. The branch
        // for children computes its index alike.
        int index = after == TVI_FIRST                        ? 0
                    : (after == TVI_LAST || after == nullptr) ? tree->topLevelItemCount()
                                                              : tree->indexOfTopLevelItem(Item(after)) + 1;
        tree->insertTopLevelItem(index, item);
    } else {
        QTreeWidgetItem* p = Item(parent);
        int index = after == TVI_FIRST                        ? 0
                    : (after == TVI_LAST || after == nullptr) ? p->childCount()
                                                              : p->indexOfChild(Item(after)) + 1;
        p->insertChild(index, item);
    }
    quiet_ = false;
    return Handle(item);
}

// The pictures are recorded only if an image list is already set, so SetImageList has to be called
// before items are inserted this way.
HTREEITEM CTreeCtrl::InsertItem(const std::string& text, int image, int selectedImage, HTREEITEM parent,
                                HTREEITEM after)
{
    HTREEITEM item = InsertItem(text, parent, after);
    if (item != nullptr && imageList_ != nullptr)
        SetItemImage(item, image, selectedImage);
    return item;
}

namespace {
// Separate roles next to Qt::UserRole, which holds the owner's item data, so pictures and data do
// not overwrite each other.
constexpr int kImageRole = Qt::UserRole + 40;
constexpr int kSelectedImageRole = Qt::UserRole + 41;
}  // namespace

// Puts the picture for the given state on the item. Without an image list, or without a recorded
// index for that state, the icon stays as it is.
void CTreeCtrl::ShowItemImage(QTreeWidgetItem* item, bool selected)
{
    if (item == nullptr || imageList_ == nullptr)
        return;
    QVariant index = item->data(0, selected ? kSelectedImageRole : kImageRole);
    if (!index.isValid())
        return;
    item->setIcon(0, imageList_->Icon(index.toInt()));
}

// Returns the former list; kinds other than TVSIL_NORMAL are not kept and give null. The pointer
// is used again whenever an item's picture changes, so the list has to live as long as it is set
// here.
CImageList* CTreeCtrl::SetImageList(CImageList* list, int kind)
{
    if (kind != TVSIL_NORMAL)
        return nullptr;
    CImageList* old = imageList_;
    imageList_ = list;
    if (QTreeWidget* tree = Tree(this)) {
        const QSize size = [list] {
            // Used as the size when there is no list to ask.
            int cx = 16, cy = 16;
            if (list != nullptr)
                list->GetImageSize(&cx, &cy);
            return QSize(cx, cy);
        }();
        tree->setIconSize(size);
        // Items already present are brought up to date: a new list redraws their recorded
        // pictures, and a null list removes the icons.
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if (list == nullptr)
                (*it)->setIcon(0, QIcon());
            else
                ShowItemImage(*it, (*it)->isSelected());
    }
    return old;
}

CImageList* CTreeCtrl::GetImageList(int kind) const
{
    return kind == TVSIL_NORMAL ? imageList_ : nullptr;
}

// Records both indexes even when no image list is set; SetImageList shows them later.
BOOL CTreeCtrl::SetItemImage(HTREEITEM item, int image, int selectedImage)
{
    if (item == nullptr || item == TVI_ROOT)
        return FALSE;
    QTreeWidgetItem* i = Item(item);
    i->setData(0, kImageRole, image);
    i->setData(0, kSelectedImageRole, selectedImage);
    ShowItemImage(i, i->isSelected());
    return TRUE;
}

BOOL CTreeCtrl::GetItemImage(HTREEITEM item, int& image, int& selectedImage) const
{
    if (item == nullptr || item == TVI_ROOT)
        return FALSE;
    QTreeWidgetItem* i = Item(item);
    // An item without recorded pictures reports 0, and a missing selected picture falls back to
    // the normal one.
    image = i->data(0, kImageRole).isValid() ? i->data(0, kImageRole).toInt() : 0;
    selectedImage = i->data(0, kSelectedImageRole).isValid() ? i->data(0, kSelectedImageRole).toInt() : image;
    return TRUE;
}

BOOL CTreeCtrl::EnsureVisible(HTREEITEM item)
{
    QTreeWidget* tree = Tree(this);
    if (tree == nullptr || item == nullptr)
        return FALSE;
    // The ancestors are opened without TVN_ITEMEXPANDING, so the owner can neither refuse nor
    // react to an opening the program asked for.
    quiet_ = true;
    for (QTreeWidgetItem* p = Item(item)->parent(); p != nullptr; p = p->parent())
        p->setExpanded(true);
    quiet_ = false;
    tree->scrollToItem(Item(item));
    return TRUE;
}

// Moves the drop highlight from the former item to the new one; null only removes it.
BOOL CTreeCtrl::SelectDropTarget(HTREEITEM item)
{
    if (item == dropHilight_)
        return TRUE;
    if (dropHilight_ != nullptr && Tree(this) != nullptr) {
        // The old highlight may have gone with its item.
        bool alive = false;
        // DeleteItem leaves dropHilight_ as it is, so the handle may point to an item that is
        // gone. The tree is searched by comparing addresses, without following the old one.
        for (QTreeWidgetItemIterator it(Tree(this)); *it && !alive; ++it)
            alive = Handle(*it) == dropHilight_;
        if (alive)
            SetItemState(dropHilight_, 0, TVIS_DROPHILITED);
    }
    dropHilight_ = item;
    if (item != nullptr)
        SetItemState(item, TVIS_DROPHILITED, TVIS_DROPHILITED);
    return TRUE;
}

// Draws the item's icon and label into a picture and returns it as a one-image list that the
// caller owns; null if there is no item or the picture cannot be added.
std::unique_ptr<CImageList> CTreeCtrl::CreateDragImage(HTREEITEM item)
{
    QTreeWidget* tree = Tree(this);
    if (tree == nullptr || item == nullptr || item == TVI_ROOT)
        return nullptr;
    QTreeWidgetItem* i = Item(item);
    QFontMetrics metrics(i->font(0));
    // 16 for the icon, 4 for the gap, the text, and 2 at the end: a text 50 wide in a font 14 high
    // makes 72 by 16.
    const QSize size(16 + 4 + metrics.horizontalAdvance(i->text(0)) + 2, std::max(16, metrics.height()));
    QPixmap picture(size);
    picture.fill(tree->palette().color(QPalette::Base));
    {
        // The inner block ends the painter before the pixmap is handed on.
        QPainter p(&picture);
        // The icon is centred in height: in a picture 20 high it starts at y 2.
        i->icon(0).paint(&p, 0, (size.height() - 16) / 2, 16, 16);
        QBrush foreground = i->foreground(0);
        // A colour given to the item by SetItemColor is kept; otherwise the palette's text colour
        // is used.
        p.setPen(foreground.style() != Qt::NoBrush ? foreground.color() : tree->palette().color(QPalette::Text));
        p.setFont(i->font(0));
        p.drawText(QRect(20, 0, size.width() - 20, size.height()), Qt::AlignVCenter, i->text(0));
    }
    auto list = std::make_unique<CImageList>();
    list->Create(size.width(), size.height(), ILC_COLOR32, 1, 0);
    if (list->Add(picture) < 0)
        return nullptr;
    return list;
}

BOOL CTreeCtrl::DeleteItem(HTREEITEM item)
{
    // The remembered press may be on this item or on one below it, so it is dropped.
    dragItem_ = nullptr;
    // Done while the item still exists, because cancelling sends TVN_ENDLABELEDIT with its handle
    // and data.
    EndEditLabelNow(TRUE);
    if (item == nullptr || item == TVI_ROOT)
        return item == TVI_ROOT ? DeleteAllItems() : FALSE;
    quiet_ = true;
    // A QTreeWidgetItem takes itself out of its tree and deletes its children, so every handle
    // below this item becomes invalid as well.
    delete Item(item);
    quiet_ = false;
    return TRUE;
}

BOOL CTreeCtrl::DeleteAllItems()
{
    dragItem_ = nullptr;
    EndEditLabelNow(TRUE);
    QTreeWidget* tree = Tree(this);
    if (tree == nullptr)
        return FALSE;
    quiet_ = true;
    tree->clear();
    quiet_ = false;
    // No item is left that could carry the highlight.
    dropHilight_ = nullptr;
    return TRUE;
}

HTREEITEM CTreeCtrl::GetRootItem() const
{
    QTreeWidget* tree = Tree(this);
    return tree ? Handle(tree->topLevelItem(0)) : nullptr;
}

// Null and TVI_ROOT both ask for the first top-level item, so a walk over the tree can start from
// either.
HTREEITEM CTreeCtrl::GetChildItem(HTREEITEM item) const
{
    if (item == nullptr || item == TVI_ROOT)
        return GetRootItem();
    return Item(item)->childCount() > 0 ? Handle(Item(item)->child(0)) : nullptr;
}

HTREEITEM CTreeCtrl::GetNextSiblingItem(HTREEITEM item) const
{
    if (item == nullptr)
        return nullptr;
    QTreeWidgetItem* i = Item(item);
    // A top-level item has no parent item, so its siblings have to be found through the tree. Past
    // the last one, child and topLevelItem return null, which ends the walk.
    if (QTreeWidgetItem* p = i->parent())
        return Handle(p->child(p->indexOfChild(i) + 1));
    QTreeWidget* tree = Tree(this);
    return Handle(tree->topLevelItem(tree->indexOfTopLevelItem(i) + 1));
}

HTREEITEM CTreeCtrl::GetPrevSiblingItem(HTREEITEM item) const
{
    if (item == nullptr)
        return nullptr;
    QTreeWidgetItem* i = Item(item);
    if (QTreeWidgetItem* p = i->parent()) {
        int index = p->indexOfChild(i);
        // The first child has no predecessor, hence null at index 0.
        return index > 0 ? Handle(p->child(index - 1)) : nullptr;
    }
    QTreeWidget* tree = Tree(this);
    int index = tree->indexOfTopLevelItem(i);
    return index > 0 ? Handle(tree->topLevelItem(index - 1)) : nullptr;
}

HTREEITEM CTreeCtrl::GetParentItem(HTREEITEM item) const
{
    return item ? Handle(Item(item)->parent()) : nullptr;
}

// The current item counts as the selected one, in line with SelectItem and TVN_SELCHANGED.
HTREEITEM CTreeCtrl::GetSelectedItem() const
{
    QTreeWidget* tree = Tree(this);
    return tree ? Handle(tree->currentItem()) : nullptr;
}

// quiet_ is not raised here, so the owner gets TVN_SELCHANGED as with a Win32 tree, unless the
// item was current already. A null handle leaves no item current.
BOOL CTreeCtrl::SelectItem(HTREEITEM item)
{
    QTreeWidget* tree = Tree(this);
    if (tree == nullptr)
        return FALSE;
    tree->setCurrentItem(Item(item));
    return TRUE;
}

std::string CTreeCtrl::GetItemText(HTREEITEM item) const
{
    return item ? Item(item)->text(0).toStdString() : std::string();
}

BOOL CTreeCtrl::SetItemText(HTREEITEM item, const std::string& text)
{
    if (item == nullptr)
        return FALSE;
    Item(item)->setText(0, QString::fromStdString(text));
    return TRUE;
}

BOOL CTreeCtrl::SetItemData(HTREEITEM item, uintptr_t data)
{
    if (item == nullptr)
        return FALSE;
    Item(item)->setData(0, Qt::UserRole, QVariant::fromValue<qulonglong>(data));
    return TRUE;
}

uintptr_t CTreeCtrl::GetItemData(HTREEITEM item) const
{
    return item ? static_cast<uintptr_t>(Item(item)->data(0, Qt::UserRole).toULongLong()) : 0;
}

// Only the attributes named in mask are changed, each to its bit in state: state 0 with mask
// TVIS_BOLD removes the bold face and leaves the rest alone.
BOOL CTreeCtrl::SetItemState(HTREEITEM item, UINT state, UINT mask)
{
    if (item == nullptr)
        return FALSE;
    QTreeWidgetItem* i = Item(item);
    if (mask & TVIS_BOLD) {
        QFont f = i->font(0);
        f.setBold((state & TVIS_BOLD) != 0);
        i->setFont(0, f);
    }
    if (mask & TVIS_EXPANDED) {
        // Expanding by program neither asks nor tells the owner.
        quiet_ = true;
        i->setExpanded((state & TVIS_EXPANDED) != 0);
        quiet_ = false;
    }
    if (mask & TVIS_SELECTED)
        i->setSelected((state & TVIS_SELECTED) != 0);
    // Drawn as a background colour; the empty brush gives the item back its normal background.
    if (mask & TVIS_DROPHILITED)
        i->setBackground(0, (state & TVIS_DROPHILITED) ? QBrush(QColor(0, 120, 215)) : QBrush());
    // The state image index sits in bits 12 and up: 0x2000 >> 12 is 2, the checked box, and 0x1000
    // gives 1, the unchecked one. Without TVS_CHECKBOXES these bits are ignored.
    if ((mask & TVIS_STATEIMAGEMASK) && (GetStyle() & TVS_CHECKBOXES))
        i->setCheckState(0, ((state & TVIS_STATEIMAGEMASK) >> 12) == 2 ? Qt::Checked : Qt::Unchecked);
    return TRUE;
}

// Rebuilds the flags from the item itself. The drop highlight is not among them.
UINT CTreeCtrl::GetItemState(HTREEITEM item, UINT mask) const
{
    if (item == nullptr)
        return 0;
    QTreeWidgetItem* i = Item(item);
    UINT state = 0;
    if (i->font(0).bold())
        state |= TVIS_BOLD;
    if (i->isExpanded())
        state |= TVIS_EXPANDED;
    if (i->isSelected())
        state |= TVIS_SELECTED;
    // The reverse of SetItemState: index 2 for checked and 1 for unchecked, and no index at all
    // for an item without a box.
    if (i->data(0, Qt::CheckStateRole).isValid())
        state |= INDEXTOSTATEIMAGEMASK(i->checkState(0) == Qt::Checked ? 2 : 1);
    return state & mask;
}

BOOL CTreeCtrl::ItemHasChildren(HTREEITEM item) const
{
    return item && Item(item)->childCount() > 0 ? TRUE : FALSE;
}

BOOL CTreeCtrl::Expand(HTREEITEM item, UINT code)
{
    if (item == nullptr)
        return FALSE;
    QTreeWidgetItem* i = Item(item);
    quiet_ = true;
    // Any code other than TVE_EXPAND and TVE_COLLAPSE toggles the item.
    i->setExpanded(code == TVE_EXPAND ? true : code == TVE_COLLAPSE ? false : !i->isExpanded());
    quiet_ = false;
    return TRUE;
}

UINT CTreeCtrl::GetCount() const
{
    QTreeWidget* tree = Tree(this);
    if (tree == nullptr)
        return 0;
    UINT count = 0;
    // Visits items at every level, those under collapsed parents included.
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        ++count;
    return count;
}

// The point is in client coordinates. On an item both the icon and label flags are set, as the two
// are not told apart; a hit on the check box replaces them with TVHT_ONITEMSTATEICON.
HTREEITEM CTreeCtrl::HitTest(POINT point, UINT* flags) const
{
    QTreeWidget* tree = Tree(this);
    QTreeWidgetItem* item = tree ? tree->itemAt(tree->viewport()->mapFrom(tree, QPoint(point.x, point.y))) : nullptr;
    if (flags != nullptr) {
        *flags = item ? TVHT_ONITEMICON | TVHT_ONITEMLABEL : TVHT_NOWHERE;
        TreeWidget* boxes = EditTree(this);
        // CheckRect already returns client coordinates, so the point is compared without mapping.
        if (item != nullptr && boxes != nullptr && boxes->CheckRect(item).contains(QPoint(point.x, point.y)))
            *flags = TVHT_ONITEMSTATEICON;
    }
    return Handle(item);
}

// Gives the rectangle of the whole item whatever the last argument asks for.
BOOL CTreeCtrl::GetItemRect(HTREEITEM item, RECT* rect, BOOL) const
{
    QTreeWidget* tree = Tree(this);
    if (tree == nullptr || item == nullptr || rect == nullptr)
        return FALSE;
    QRect r = tree->visualItemRect(Item(item));
    // Qt returns an empty rectangle for an item it does not lay out, such as one under a collapsed
    // parent.
    if (r.isEmpty())
        return FALSE;
    r.translate(tree->viewport()->mapTo(tree, QPoint(0, 0)));
    *rect = qel::ui::FromQRect(r);
    return TRUE;
}

BOOL CTreeCtrl::SetItemColor(HTREEITEM item, COLORREF color)
{
    if (item == nullptr)
        return FALSE;
    Item(item)->setForeground(0, qel::ui::ToQColor(color));
    return TRUE;
}

// --- CTabCtrl --------------------------------------------------------------------------------------

BOOL CTabCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateControl(this, "SysTabControl32", "", style, rect, parent, id);
}

QWidget* CTabCtrl::CreateWidget(QWidget* parent, DWORD)
{
    auto* bar = new QelHost<QTabBar>(this, parent);
    // Tabs keep the width of their text instead of filling the bar.
    bar->setExpanding(false);
    bar->setDrawBase(true);
    return bar;
}

// QTabBar cannot be stopped from changing tabs, so a refusal works in two steps: the answer to
// TCN_SELCHANGING is kept in vetoed_, and the currentChanged that follows takes the change back.
void CTabCtrl::OnWidgetAttached()
{
    auto* bar = qobject_cast<QTabBar*>(GetWidget());
    // A tab control made from a template and then subclassed (DDX_Control) is attached twice: the
    // first object's connections stay with the widget, so each one acts only while its object
    // still holds the widget.
    auto holds = [this, bar] { return GetWidget() == bar; };
    // A press on a tab asks TCN_SELCHANGING first; nonzero keeps the current tab.
    QObject::connect(bar, &QTabBar::tabBarClicked, bar, [this, holds](int index) {
        if (!holds())
            return;
        auto* b = qobject_cast<QTabBar*>(GetWidget());
        // A press beside the tabs (-1) or on the current one changes nothing, so there is nothing
        // to ask.
        if (index < 0 || index == b->currentIndex())
            return;
        NMHDR nm;
        nm.code = TCN_SELCHANGING;
        vetoed_ = NotifyParent(&nm) != 0;
    });
    QObject::connect(bar, &QTabBar::currentChanged, bar, [this, holds](int) {
        if (quiet_ || !holds())
            return;
        if (vetoed_) {
            vetoed_ = false;
            auto* b = qobject_cast<QTabBar*>(GetWidget());
            // The property holds the index last accepted. With tab 0 accepted and a press on 2
            // refused, the bar moves to 2 and is then set back to 0, and the owner gets no
            // TCN_SELCHANGE.
            int back = b->property("qelLastTab").toInt();
            // Stays raised until the queued call has run, because going back emits currentChanged
            // once more.
            quiet_ = true;
            // Deferred: QTabBar is still inside its own change.
            QMetaObject::invokeMethod(
                b,
                [this, b, back] {
                    b->setCurrentIndex(back);
                    quiet_ = false;
                },
                Qt::QueuedConnection);
            return;
        }
        // Recorded before the owner is told, so it is already right if the handler changes tabs
        // itself.
        GetWidget()->setProperty("qelLastTab", qobject_cast<QTabBar*>(GetWidget())->currentIndex());
        NMHDR nm;
        nm.code = TCN_SELCHANGE;
        NotifyParent(&nm);
    });
}

int CTabCtrl::InsertItem(int index, const std::string& text)
{
    auto* bar = qobject_cast<QTabBar*>(GetWidget());
    if (bar == nullptr)
        return -1;
    // The first tab inserted becomes current by itself, which is no choice by the operator.
    quiet_ = true;
    int at = bar->insertTab(index, QString::fromStdString(text));
    // A tab inserted before the current one shifts it: current 1 becomes 2 after an insertion at
    // 0. The recorded index must follow, or a later refusal would return to the wrong tab.
    bar->setProperty("qelLastTab", bar->currentIndex());
    quiet_ = false;
    return at;
}

BOOL CTabCtrl::SetItemText(int index, const std::string& text)
{
    auto* bar = qobject_cast<QTabBar*>(GetWidget());
    if (bar == nullptr || index < 0 || index >= bar->count())
        return FALSE;
    bar->setTabText(index, QString::fromStdString(text));
    return TRUE;
}

BOOL CTabCtrl::DeleteItem(int index)
{
    auto* bar = qobject_cast<QTabBar*>(GetWidget());
    if (bar == nullptr || index < 0 || index >= bar->count())
        return FALSE;
    quiet_ = true;
    bar->removeTab(index);
    // Removing a tab may shift the current one or choose another, so the index is recorded again.
    bar->setProperty("qelLastTab", bar->currentIndex());
    quiet_ = false;
    return TRUE;
}

BOOL CTabCtrl::DeleteAllItems()
{
    auto* bar = qobject_cast<QTabBar*>(GetWidget());
    if (bar == nullptr)
        return FALSE;
    // Taken from the end, so the remaining tabs keep their indexes.
    while (bar->count() > 0)
        DeleteItem(bar->count() - 1);
    return TRUE;
}

int CTabCtrl::GetItemCount() const
{
    auto* bar = qobject_cast<QTabBar*>(GetWidget());
    return bar ? bar->count() : 0;
}

int CTabCtrl::GetCurSel() const
{
    auto* bar = qobject_cast<QTabBar*>(GetWidget());
    return bar ? bar->currentIndex() : -1;
}

// Changes the tab without TCN_SELCHANGING or TCN_SELCHANGE and returns the former index, or -1 if
// the index is out of range.
int CTabCtrl::SetCurSel(int index)
{
    auto* bar = qobject_cast<QTabBar*>(GetWidget());
    if (bar == nullptr || index < 0 || index >= bar->count())
        return -1;
    int old = bar->currentIndex();
    quiet_ = true;
    bar->setCurrentIndex(index);
    bar->setProperty("qelLastTab", index);
    quiet_ = false;
    return old;
}

// A tab bar has no viewport, so the rectangle is in client coordinates already.
BOOL CTabCtrl::GetItemRect(int index, RECT* rect) const
{
    auto* bar = qobject_cast<QTabBar*>(GetWidget());
    if (bar == nullptr || rect == nullptr || index < 0 || index >= bar->count())
        return FALSE;
    *rect = qel::ui::FromQRect(bar->tabRect(index));
    return TRUE;
}

int CTabCtrl::HitTest(POINT point) const
{
    auto* bar = qobject_cast<QTabBar*>(GetWidget());
    return bar ? bar->tabAt(QPoint(point.x, point.y)) : -1;
}

// --- CProgressCtrl ---------------------------------------------------------------------------------

BOOL CProgressCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateControl(this, "msctls_progress32", "", style, rect, parent, id);
}

QWidget* CProgressCtrl::CreateWidget(QWidget* parent, DWORD)
{
    auto* bar = new QelHost<QProgressBar>(this, parent);
    bar->setRange(0, 100);
    // A fresh QProgressBar stands below its minimum until it gets a value.
    bar->setValue(0);
    bar->setTextVisible(false);
    return bar;
}

void CProgressCtrl::SetRange32(int lower, int upper)
{
    // If the present value falls outside the new range, Qt resets the bar to one below the
    // minimum, a value that SetPos and GetPos correct when reading.
    if (auto* bar = qobject_cast<QProgressBar*>(GetWidget()))
        bar->setRange(lower, upper);
}

int CProgressCtrl::SetPos(int pos)
{
    auto* bar = qobject_cast<QProgressBar*>(GetWidget());
    if (bar == nullptr)
        return 0;
    // After a reset a range of 10 to 20 holds the value 9, which is reported as 10.
    int old = bar->value() < bar->minimum() ? bar->minimum() : bar->value();
    // Qt ignores a value outside the range, so an overshooting position is cut to the nearest end
    // instead of being lost.
    bar->setValue(std::clamp(pos, bar->minimum(), bar->maximum()));
    return old;
}

int CProgressCtrl::GetPos() const
{
    auto* bar = qobject_cast<QProgressBar*>(GetWidget());
    return bar ? std::max(bar->value(), bar->minimum()) : 0;
}

int CProgressCtrl::SetStep(int step)
{
    int old = step_;
    step_ = step;
    return old;
}

// Returns the position before the step.
int CProgressCtrl::StepIt()
{
    auto* bar = qobject_cast<QProgressBar*>(GetWidget());
    if (bar == nullptr)
        return 0;
    int old = GetPos();
    // With a range of 0 to 100 and a step of 10, 95 gives 105 and wraps to 5, while 90 gives 100,
    // which is still in range and stays.
    int next = old + step_;
    // Past the end the bar starts again from the beginning, as the system's does.
    if (next > bar->maximum())
        next = bar->minimum() + (next - bar->maximum());
    bar->setValue(next);
    return old;
}

// --- CToolTipCtrl ----------------------------------------------------------------------------------

BOOL CToolTipCtrl::AddTool(CWnd* wnd, const std::string& text)
{
    // The text is attached to the tool's widget, so the window must already have one.
    if (wnd == nullptr || wnd->GetWidget() == nullptr)
        return FALSE;
    // While active_ is false the tool gets a null text, which in Qt means no tip.
    wnd->GetWidget()->setToolTip(active_ ? QString::fromStdString(text) : QString());
    return TRUE;
}

void CToolTipCtrl::DelTool(CWnd* wnd)
{
    if (wnd != nullptr && wnd->GetWidget() != nullptr)
        wnd->GetWidget()->setToolTip(QString());
}
