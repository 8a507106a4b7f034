// Sample pictures for the picture windows' tests and review pictures: a JPEG drawn on the spot
// (a coloured scene with a caption), and the picture rows the picture library would file for it.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <string>

#include "client/localdb/localdatabase.h"

namespace qel::pictures::testing {

// A width x height JPEG at path: a sky, a ground and the caption; false when it can't be written.
inline bool WriteSamplePicture(const std::string& path, const std::string& caption, QColor sky, int width = 352,
                               int height = 288)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(sky);
    QPainter painter(&image);
    painter.fillRect(0, height * 2 / 3, width, height - height * 2 / 3, QColor(70, 80, 64));
    painter.fillRect(width / 5, height / 3, width / 4, height / 3, QColor(190, 190, 180));
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(height / 10);
    painter.setFont(font);
    painter.drawText(QRect(0, 8, width, height / 6), Qt::AlignCenter, QString::fromStdString(caption));
    painter.end();
    return image.save(QString::fromStdString(path), "JPG");
}

// The row the picture library files for a picture of a camera at a stored time text.
inline LOCAL_FILE_INFO PictureRow(const std::string& path, const std::string& department, const std::string& device,
                                  const std::string& channel, const std::string& startTime)
{
    LOCAL_FILE_INFO row;
    row.nType = 1;
    row.strDepartMentID = department;
    row.strDevID = device;
    row.strChnID = channel;
    row.strEquipmentName = "Device " + device;
    row.strChannelName = "Camera " + channel;
    row.strStartTime = startTime;
    row.strLength = "352*288";
    row.strCatchReason = "daily maintain";
    row.strRemark = "gate check";
    row.strFilePath = path;
    return row;
}

}  // namespace qel::pictures::testing
