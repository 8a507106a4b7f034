/*
 * Shows static text on a QLabel while painting and clicks run through the window's own handlers.
 * The low five bits of the style select alignment and wrapping when the label is built, and in
 * OnPaint they decide between Default and owner drawing. A WM_DRAWITEM that reaches OnChildNotify
 * ends in the virtual DrawItem, which a derived class overrides to draw.
 */
#include "platform/ui/cstatic.h"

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
#include "platform/ui/controlsupport.h"
#include "platform/ui/gdi.h"
#include "platform/ui/imagelist.h"
#include "platform/ui/qthost.h"
#include "platform/ui/textfit.h"

using qel::ui::CreateControl;
using qel::ui::OwnerDraw;
using qel::ui::QelHost;

BOOL CStatic::Create(const char* text, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateControl(this, "Static", text, style, rect, parent, id);
}

QWidget* CStatic::CreateWidget(QWidget* parent, DWORD style)
{
    auto* label = new QelHost<QLabel>(this, parent);
    UINT kind = style & 0x1F;
    label->setAlignment((kind == SS_CENTER  ? Qt::AlignHCenter
                         : kind == SS_RIGHT ? Qt::AlignRight
                                            : Qt::AlignLeft) |
                        Qt::AlignTop);
    // The three plain text kinds wrap. Another kind, such as SS_OWNERDRAW, falls to left alignment
    // above and does not wrap.
    label->setWordWrap(kind == SS_LEFT || kind == SS_CENTER || kind == SS_RIGHT);
    return label;
}

void CStatic::OnPaint()
{
    if ((style_ & 0x1F) == SS_OWNERDRAW)
        OwnerDraw(this, ODT_STATIC, 0);
    else
        Default();
}

void CStatic::OnLButtonDown(UINT, POINT)
{
    // The parent hears of the press only under SS_NOTIFY; Default follows in both cases.
    if (style_ & SS_NOTIFY)
        NotifyParentCommand(0);  // STN_CLICKED
    Default();
}

BOOL CStatic::OnChildNotify(UINT message, WPARAM, LPARAM lParam, LRESULT* result)
{
    // FALSE leaves the message unhandled and result untouched. For WM_DRAWITEM, lParam must point
    // to the draw structure; result may be null.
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
