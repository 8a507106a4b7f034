#include "client/skin/checkskin.h"

#include <QLineEdit>
#include <QPainter>
#include <QPolygonF>
#include <QProxyStyle>
#include <QStyleOption>
#include <QWidget>

#include "platform/ui/cwnd.h"
#include "platform/ui/gdi.h"
#include "ui/toolkit/skincommon.h"
#include "ui/toolkit/skinedit.h"

namespace qel::bars {

namespace {

// Draws the check indicators of the items and buttons it styles; the rest as the program's style
// does. The platform's indicator takes its frame and tick from the ground's own colours, which
// leaves a dark box on the skin's dark ground.
class ReadableCheckStyle : public QProxyStyle {
public:
    explicit ReadableCheckStyle(QColor line) : line_(line) {}

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        if (element != PE_IndicatorItemViewItemCheck && element != PE_IndicatorCheckBox) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        QColor line = line_;
        if (!(option->state & State_Enabled))
            line.setAlpha(128);
        const QRectF box = QRectF(option->rect).adjusted(1.5, 1.5, -1.5, -1.5);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(line, 1.0));
        painter->drawRect(box);
        QPen tick(line, 2.0);
        tick.setCapStyle(Qt::RoundCap);
        tick.setJoinStyle(Qt::RoundJoin);
        painter->setPen(tick);
        const double w = box.width(), h = box.height();
        if (option->state & State_On) {
            painter->drawPolyline(QPolygonF({QPointF(box.left() + w * 0.22, box.top() + h * 0.52),
                                             QPointF(box.left() + w * 0.42, box.top() + h * 0.74),
                                             QPointF(box.left() + w * 0.78, box.top() + h * 0.28)}));
        } else if (option->state & State_NoChange) {
            painter->drawLine(QPointF(box.left() + w * 0.25, box.center().y()),
                              QPointF(box.right() - w * 0.25, box.center().y()));
        }
        painter->restore();
    }

private:
    QColor line_;
};

}  // namespace

void SkinCheckBoxes(CWnd& control)
{
    QWidget* widget = control.GetWidget();
    if (widget == nullptr)
        return;
    // A widget does not own the style it is given: as the widget's child the style goes with it.
    auto* style = new ReadableCheckStyle(qel::ui::ToQColor(qel::toolkit::GetSharedSkin().fontColor));
    style->setParent(widget);
    widget->setStyle(style);
}

void SkinEditBox(CEditEx& edit)
{
    const qel::toolkit::SharedSkin& skin = qel::toolkit::GetSharedSkin();
    edit.SetTextColor(skin.fontColor);
    auto* line = qobject_cast<QLineEdit*>(edit.GetWidget());
    if (line == nullptr)
        return;
    line->setFrame(true);
    line->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid %1; background: %2; color: %1; }")
                            .arg(qel::ui::ToQColor(skin.fontColor).name(), qel::ui::ToQColor(skin.editBkColor).name()));
}

}  // namespace qel::bars
