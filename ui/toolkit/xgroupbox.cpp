/*
 * Remembers a face and point size and applies them to the Qt widget, both when they change and
 * when one is attached.
 */
#include "ui/toolkit/xgroupbox.h"

#include <QFont>
#include <QString>
#include <QWidget>

void CXGroupBox::SetFont(const std::string& face, int points)
{
    face_ = face;
    points_ = points;
    Apply();
}

void CXGroupBox::OnWidgetAttached()
{
    CButton::OnWidgetAttached();
    Apply();
}

void CXGroupBox::Apply()
{
    if (QWidget* widget = GetWidget())
        widget->setFont(QFont(QString::fromStdString(face_), points_));
}
