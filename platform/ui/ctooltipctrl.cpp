/*
 * Sets and clears tool tips directly on the Qt widgets of other windows, with no widget of its own
 * and no list of tools. AddTool, which UpdateTipText also goes through, returns FALSE for a window
 * without a widget, so the window has to be created first.
 */
#include "platform/ui/ctooltipctrl.h"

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

BOOL CToolTipCtrl::AddTool(CWnd* wnd, const std::string& text)
{
    if (wnd == nullptr || wnd->GetWidget() == nullptr)
        return FALSE;
    // active_ is read when the tip is set: while it is false the call clears the widget's tip and
    // still returns TRUE.
    wnd->GetWidget()->setToolTip(active_ ? QString::fromStdString(text) : QString());
    return TRUE;
}

void CToolTipCtrl::DelTool(CWnd* wnd)
{
    if (wnd != nullptr && wnd->GetWidget() != nullptr)
        wnd->GetWidget()->setToolTip(QString());
}
