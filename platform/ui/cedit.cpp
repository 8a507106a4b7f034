/*
 * Implements an edit control over one of two Qt widgets, a QPlainTextEdit for multi-line styles
 * and a QLineEdit otherwise. The methods find out which one they have by casting the widget, and
 * do nothing or give empty results when there is none. Length limits meet in ApplyLimit, which
 * runs when the limit is set and again on text changes, before the parent gets EN_CHANGE. Text set
 * by the program may exceed the limit, and SetTextOfWidget makes room for it first.
 */
#include "platform/ui/cedit.h"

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
#include <QPlainTextEdit>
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
#include <QTextCursor>
#include <QTreeWidget>
#include <algorithm>
#include <functional>

#include "platform/ui/cdc.h"
#include "platform/ui/controlsupport.h"
#include "platform/ui/gdi.h"
#include "platform/ui/imagelist.h"
#include "platform/ui/qthost.h"
#include "platform/ui/textfit.h"

using qel::ui::CreateControl;
using qel::ui::QelHost;

BOOL CEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateControl(this, "Edit", "", style, rect, parent, id);
}

QWidget* CEdit::CreateWidget(QWidget* parent, DWORD style)
{
    // Password, number and alignment styles have no effect on a multi-line box. Tab moves to the
    // next control instead of entering a tab character.
    if (style & ES_MULTILINE) {
        // As the system's multi-line edit: the text wraps at the box's width, word by word.
        auto* box = new QelHost<QPlainTextEdit>(this, parent);
        box->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        box->setTabChangesFocus(true);
        box->setReadOnly((style & ES_READONLY) != 0);
        return box;
    }
    auto* edit = new QelHost<QLineEdit>(this, parent);
    if (style & ES_PASSWORD)
        edit->setEchoMode(QLineEdit::Password);
    if (style & ES_READONLY)
        edit->setReadOnly(true);
    // The pattern also accepts an empty text, so the box can be cleared. The edit is the
    // validator's parent and frees it.
    if (style & ES_NUMBER)
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    // Alignment is a two-bit number, so it is compared as a value and not tested bit by bit.
    UINT align = style & 0x3;
    edit->setAlignment(align == ES_CENTER ? Qt::AlignHCenter : align == ES_RIGHT ? Qt::AlignRight : Qt::AlignLeft);
    return edit;
}

void CEdit::OnWidgetAttached()
{
    if (auto* box = qobject_cast<QPlainTextEdit*>(GetWidget())) {
        QObject::connect(box, &QPlainTextEdit::textChanged, box, [this] {
            // The limit comes first so that a parent reading the text on EN_CHANGE gets the
            // trimmed one.
            ApplyLimit();
            NotifyParentCommand(EN_CHANGE);
        });
    }
    if (auto* e = qobject_cast<QLineEdit*>(GetWidget())) {
        // Applies a limit that was set before the widget existed.
        ApplyLimit();
        QObject::connect(e, &QLineEdit::textChanged, e, [this] {
            ApplyLimit();
            NotifyParentCommand(EN_CHANGE);
        });
    }
}

void CEdit::LimitText(int maxChars)
{
    // Zero or a negative number goes back to the default limit.
    limit_ = maxChars > 0 ? maxChars : 0;
    ApplyLimit();
}

void CEdit::ApplyLimit()
{
    constexpr int kDefaultLimit = 32767;
    if (auto* box = qobject_cast<QPlainTextEdit*>(GetWidget())) {
        // Typing past the limit is taken back; a text the program set is kept whole (limitKeeps_).
        const int limit = std::max(limit_ > 0 ? limit_ : kDefaultLimit, limitKeeps_);
        const QString text = box->toPlainText();
        // The cut is made at the end of the text, wherever the typing took place: with a limit of
        // 5, an x typed after the a of "abcde" leaves "axbcd" with the caret at 2. setPlainText
        // emits textChanged and so re-enters this method; the nested call finds the text within
        // the limit and stops.
        if (text.size() > limit) {
            QTextCursor cursor = box->textCursor();
            const int at = std::min(cursor.position(), limit);
            box->setPlainText(text.left(limit));
            cursor = box->textCursor();
            cursor.setPosition(at);
            box->setTextCursor(cursor);
        }
        return;
    }
    auto* e = qobject_cast<QLineEdit*>(GetWidget());
    if (e == nullptr)
        return;
    // Never below the current length, as setMaxLength would cut the text. With a limit of 10 and a
    // program text of 25 the maximum is 25; when the user deletes down to 18 it follows to 18, and
    // it stops at 10.
    const int wanted = std::max(limit_ > 0 ? limit_ : kDefaultLimit, static_cast<int>(e->text().size()));
    if (e->maxLength() == wanted)
        return;
    // A new maximum sets the text again (the caret goes to its end): the caret and the selection
    // stay where they were.
    const int cursor = e->cursorPosition();
    const int selectionStart = e->selectionStart();
    const int selectionLength = static_cast<int>(e->selectedText().size());
    e->setMaxLength(wanted);
    // A caret at the selection's start means it was made backwards, and a negative length restores
    // that: start 2 and length 3 become setSelection(5, -3), which leaves the caret at 2.
    if (selectionStart >= 0 && selectionLength > 0) {
        if (cursor == selectionStart)
            e->setSelection(selectionStart + selectionLength, -selectionLength);
        else
            e->setSelection(selectionStart, selectionLength);
    } else {
        e->setCursorPosition(cursor);
    }
}

void CEdit::SetReadOnly(BOOL readOnly)
{
    if (auto* box = qobject_cast<QPlainTextEdit*>(GetWidget()))
        box->setReadOnly(readOnly != FALSE);
    if (auto* e = qobject_cast<QLineEdit*>(GetWidget()))
        e->setReadOnly(readOnly != FALSE);
}

// A start of -1 drops the selection, and a negative end means the end of the text. Positions past
// the end are cut to the length: (3, 100) on five characters selects 3 to 5.
void CEdit::SetSel(int start, int end)
{
    if (auto* box = qobject_cast<QPlainTextEdit*>(GetWidget())) {
        const int length = static_cast<int>(box->toPlainText().size());
        QTextCursor cursor = box->textCursor();
        if (start == -1) {
            cursor.clearSelection();
        } else {
            const int a = std::clamp(start, 0, length);
            const int b = end < 0 ? length : std::clamp(end, 0, length);
            cursor.setPosition(a);
            cursor.setPosition(b, QTextCursor::KeepAnchor);
        }
        box->setTextCursor(cursor);
        return;
    }
    auto* e = qobject_cast<QLineEdit*>(GetWidget());
    if (e == nullptr)
        return;
    if (start == 0 && end == -1) {
        e->selectAll();
    } else if (start == -1) {
        e->deselect();
    } else {
        int len = static_cast<int>(e->text().size());
        int a = std::min(start, len), b = end < 0 ? len : std::min(end, len);
        e->setSelection(a, b - a);
    }
}

// Without a selection both values are the caret position. start is the lower one, so the direction
// of a selection is not reported.
void CEdit::GetSel(int& start, int& end) const
{
    start = end = 0;
    if (auto* box = qobject_cast<QPlainTextEdit*>(GetWidget())) {
        const QTextCursor cursor = box->textCursor();
        start = cursor.selectionStart();
        end = cursor.selectionEnd();
        return;
    }
    auto* e = qobject_cast<QLineEdit*>(GetWidget());
    if (e == nullptr)
        return;
    if (e->hasSelectedText()) {
        start = e->selectionStart();
        end = start + static_cast<int>(e->selectedText().size());
    } else {
        start = end = e->cursorPosition();
    }
}

void CEdit::SetTextOfWidget(const QString& text)
{
    if (auto* box = qobject_cast<QPlainTextEdit*>(GetWidget())) {
        // Must be set before setPlainText, whose textChanged signal runs ApplyLimit at once and
        // would cut a long text.
        limitKeeps_ = static_cast<int>(text.size());
        box->setPlainText(text);
        box->moveCursor(QTextCursor::Start);
        return;
    }
    // As the system's edit does on a new text: the caret at the start, so a text wider than the
    // box shows its beginning.
    if (auto* e = qobject_cast<QLineEdit*>(GetWidget())) {
        // setText cuts to the maximum length, so that is raised first. ApplyLimit then brings it
        // back down when the new text is short, and the caret is moved last because ApplyLimit
        // puts it back where it found it.
        if (text.size() > e->maxLength())
            e->setMaxLength(static_cast<int>(text.size()));
        e->setText(text);
        ApplyLimit();
        e->setCursorPosition(0);
    }
}

QString CEdit::TextOfWidget() const
{
    if (auto* box = qobject_cast<QPlainTextEdit*>(GetWidget()))
        return box->toPlainText();
    auto* e = qobject_cast<QLineEdit*>(GetWidget());
    return e ? e->text() : QString();
}
