/*
 * One CButton stands for push buttons, check boxes, radio buttons and group boxes: the type bits
 * of the style choose the Qt widget at creation, and the text and check methods later find out by
 * cast which kind they hold. A click in the widget goes to the parent as BN_CLICKED. With
 * BS_OWNERDRAW, painting goes through OwnerDraw with the button's state, and a WM_DRAWITEM that
 * reaches OnChildNotify is handed to the virtual DrawItem.
 */
#include "platform/ui/cbutton.h"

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
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        const int room = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this).width() - 4;
        painter.setFont(qel::ui::FitFont(font(), option.text, room));
        // The style lays out the label by the metrics in the option, so they must follow the
        // fitted font and not the widget's own.
        option.fontMetrics = QFontMetrics(painter.font());
        painter.drawControl(QStyle::CE_PushButton, option);
    }
};

}  // namespace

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
            // Qt makes push buttons in a dialog auto-default, so the one with the focus would take
            // over Enter; here only BS_DEFPUSHBUTTON makes a default button.
            b->setAutoDefault(false);
            b->setDefault((style & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
            return b;
        }
    }
}

void CButton::OnWidgetAttached()
{
    // Qt emits clicked for a user's click but not for setChecked, so SetCheck sends no BN_CLICKED.
    // A group box is no QAbstractButton and gets no connection.
    if (auto* b = qobject_cast<QAbstractButton*>(GetWidget()))
        QObject::connect(b, &QAbstractButton::clicked, b, [this] { NotifyParentCommand(BN_CLICKED); });
}

void CButton::OnPaint()
{
    if ((style_ & BS_TYPEMASK) != BS_OWNERDRAW) {
        Default();
        return;
    }
    auto* b = qobject_cast<QAbstractButton*>(GetWidget());
    // The flags add up: a pressed button that has the focus reports ODS_SELECTED | ODS_FOCUS,
    // 0x11.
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

BOOL CButton::OnChildNotify(UINT message, WPARAM, LPARAM lParam, LRESULT* result)
{
    if (message != WM_DRAWITEM)
        return FALSE;
    DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    if (result)
        *result = TRUE;
    return TRUE;
}

void CButton::DrawItem(LPDRAWITEMSTRUCT) {}

int CButton::GetCheck() const
{
    auto* b = qobject_cast<QAbstractButton*>(GetWidget());
    return b && b->isChecked() ? BST_CHECKED : BST_UNCHECKED;
}

void CButton::SetCheck(int check)
{
    if (auto* b = qobject_cast<QAbstractButton*>(GetWidget())) {
        // Qt ignores setChecked on a button that is not checkable, which a push button is not by
        // default. Any value but BST_CHECKED clears the mark.
        b->setCheckable(true);
        b->setChecked(check == BST_CHECKED);
    }
}

void CButton::SetButtonStyle(UINT style, BOOL redraw)
{
    // Only the type bits are exchanged: 0x50010000 with style 1 becomes 0x50010001. The widget
    // itself stays, but OnPaint reads style_ at each paint, so a change to or from BS_OWNERDRAW
    // shows at the next one.
    style_ = (style_ & ~BS_TYPEMASK) | (style & BS_TYPEMASK);
    if (auto* b = qobject_cast<QPushButton*>(GetWidget()))
        b->setDefault((style & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
    if (redraw && GetWidget())
        GetWidget()->update();
}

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
