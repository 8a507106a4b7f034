#include "mapctrl/mappicture.h"

#include <QImage>
#include <QImageReader>

namespace {

bool WithinBound(const QSize& size)
{
    return size.width() > 0 && size.height() > 0 && int64_t{size.width()} * size.height() <= kMaxMapPicturePixels;
}

}  // namespace

bool LoadMapPicture(const std::string& path, QImage* picture)
{
    QImageReader reader(QString::fromStdString(path));
    // The size from the header, before any pixel is decoded; formats that cannot tell it are
    // checked once decoded (the decoder's own allocation bound holds meanwhile).
    const QSize announced = reader.size();
    if (announced.isValid() && !WithinBound(announced))
        return false;
    QImage decoded;
    if (!reader.read(&decoded) || decoded.isNull() || !WithinBound(decoded.size()))
        return false;
    decoded = decoded.convertToFormat(QImage::Format_RGB32);
    if (decoded.isNull())
        return false;
    *picture = std::move(decoded);
    return true;
}

bool IsMapPicture(const std::string& path, int* width, int* height)
{
    QImage picture;
    if (!LoadMapPicture(path, &picture))
        return false;
    if (width != nullptr)
        *width = picture.width();
    if (height != nullptr)
        *height = picture.height();
    return true;
}
