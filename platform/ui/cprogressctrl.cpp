/*
 * Drives a progress bar through positions and ranges, backed by a QProgressBar. Create hands the
 * window class name to CreateControl, and CreateWidget builds the bar with the range 0 to 100.
 * SetRange32, SetPos and GetPos find the bar by a cast; without such a widget they do nothing or
 * answer 0.
 */
#include "platform/ui/cprogressctrl.h"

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
using qel::ui::QelHost;

BOOL CProgressCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateControl(this, "msctls_progress32", "", style, rect, parent, id);
}

QWidget* CProgressCtrl::CreateWidget(QWidget* parent, DWORD)
{
    auto* bar = new QelHost<QProgressBar>(this, parent);
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setTextVisible(false);
    return bar;
}

void CProgressCtrl::SetRange32(int lower, int upper)
{
    if (auto* bar = qobject_cast<QProgressBar*>(GetWidget()))
        bar->setRange(lower, upper);
}

int CProgressCtrl::SetPos(int pos)
{
    auto* bar = qobject_cast<QProgressBar*>(GetWidget());
    if (bar == nullptr)
        return 0;
    // QProgressBar marks a reset bar with a value one below its minimum: -1 for the range 0 to
    // 100. Callers get 0 then.
    int old = bar->value() < bar->minimum() ? bar->minimum() : bar->value();
    // QProgressBar ignores a value outside its range: without the clamp, 150 would leave the old
    // position instead of showing 100.
    bar->setValue(std::clamp(pos, bar->minimum(), bar->maximum()));
    return old;
}

int CProgressCtrl::GetPos() const
{
    auto* bar = qobject_cast<QProgressBar*>(GetWidget());
    return bar ? std::max(bar->value(), bar->minimum()) : 0;
}
