/*
 * Finds the map control's built-in icons, cursors and bitmaps by kind and id and turns them into
 * images, bitmaps, image list entries and cursors. An id must be in the resource table here; its
 * kind and number then make a file name, which is looked up among the embedded files. The loaders
 * at the end all decode through LoadMapResourceImage, and each reports a missing or unreadable
 * resource in its own way: FALSE, -1 or the arrow cursor.
 */
#include "mapctrl/mapresources.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QPixmap>
#include <cstring>
#include <string>

#include "platform/ui/imagelist.h"

namespace {

using K = MapResourceKind;

// The ids and sizes the control's windows expect; the node icons' body colours are those of the
// drawing script.
constexpr MapResource kResources[] = {
    {K::Icon, IDI_MAP_DOOR, 32, 32, 0x966028},
    {K::Icon, IDI_MAP_SPEEDDOME, 32, 32, 0x2896C8},
    {K::Icon, IDI_MAP_CAMERA_RU, 32, 32, 0xC83C3C},
    {K::Icon, IDI_MAP_CAMERA_RD, 32, 32, 0xC87828},
    {K::Icon, IDI_MAP_CAMERA_UP, 32, 32, 0x3CAA50},
    {K::Icon, IDI_MAP_CAMERA_DOWN, 32, 32, 0x285AC8},
    {K::Icon, IDI_MAP_CAMERA_RIGHT, 32, 32, 0x963CBE},
    {K::Icon, IDI_MAP_CAMERA_LEFT, 32, 32, 0xC8BE28},
    {K::Icon, IDI_MAP_CAMERA_LU, 32, 32, 0x28B4AA},
    {K::Icon, IDI_MAP_CAMERA_LD, 32, 32, 0xD25096},
    {K::Icon, IDI_MAP_DOMAIN, 32, 32, 0x1E6E5A},
    {K::Icon, IDI_MAP_IPC, 32, 32, 0x6E6E78},
    {K::Icon, IDI_MAP_EMAP, 32, 32, 0x46823C},
    {K::Icon, IDI_MAP_ALARM, 32, 32, 0xDC321E},
    {K::Icon, IDI_MAP_HEMISPHERE, 32, 32, 0x5A3C96},
    {K::Icon, IDI_MAP_ALARM_MARK, 32, 32, 0xE61E1E},
    {K::Icon, IDI_MAP_BLINK_MARK, 32, 32, 0xFAAA00},
    {K::Cursor, IDC_MAP_NODE, 32, 32, 0},
    {K::Cursor, IDC_MAP_BAND, 32, 32, 0},
    {K::Bitmap, IDB_MAP_SLIDER_CHANNEL, 15, 108, 0},
    {K::Bitmap, IDB_MAP_SLIDER_THUMB, 15, 11, 0},
    {K::Bitmap, IDB_MAP_PAN_CENTER, 15, 15, 0},
    {K::Bitmap, IDB_MAP_PAN_DOWN, 15, 15, 0},
    {K::Bitmap, IDB_MAP_PAN_LEFT, 15, 15, 0},
    {K::Bitmap, IDB_MAP_FORMER, 27, 15, 0},
    {K::Bitmap, IDB_MAP_PAN_RIGHT, 15, 15, 0},
    {K::Bitmap, IDB_MAP_FIRST, 15, 15, 0},
    {K::Bitmap, IDB_MAP_AFTER, 27, 15, 0},
    {K::Bitmap, IDB_MAP_PAN_UP, 15, 15, 0},
    {K::Bitmap, IDB_MAP_ZOOM_OUT_STEP, 15, 15, 0},
    {K::Bitmap, IDB_MAP_ZOOM_IN_STEP, 15, 15, 0},
    {K::Bitmap, IDB_MAP_PLACEHOLDER, 320, 240, 0},
    {K::Bitmap, IDB_MAP_THUMBNAIL, 10, 47, 0},
    // The popups.
    {K::Bitmap, IDB_MAP_FRAME_0, 64, 96, 0},
    {K::Bitmap, IDB_MAP_FRAME_1, 64, 96, 0},
    {K::Bitmap, IDB_MAP_FRAME_BTN_HOVER_0, 61, 18, 0},
    {K::Bitmap, IDB_MAP_FRAME_BTN_DISABLED_0, 61, 18, 0},
    {K::Bitmap, IDB_MAP_FRAME_BTN_PRESSED_0, 61, 18, 0},
    {K::Bitmap, IDB_MAP_FRAME_BTN_NORMAL_0, 61, 18, 0},
    {K::Bitmap, IDB_MAP_FRAME_BTN_HOVER_1, 61, 18, 0},
    {K::Bitmap, IDB_MAP_FRAME_BTN_DISABLED_1, 61, 18, 0},
    {K::Bitmap, IDB_MAP_FRAME_BTN_PRESSED_1, 61, 18, 0},
    {K::Bitmap, IDB_MAP_FRAME_BTN_NORMAL_1, 61, 18, 0},
    {K::Icon, IDI_MAP_OVERVIEW, 32, 32, 0x3264A0},
    {K::Icon, IDI_MAP_TREE_CAMERA, 32, 32, 0xAA823C},
};

// Has to match the names in the embedded file table exactly: icon 12 would be "icon-12.ico".
std::string FileName(MapResourceKind kind, int id)
{
    const char* prefix = kind == K::Icon ? "icon-" : kind == K::Cursor ? "cursor-" : "bitmap-";
    const char* suffix = kind == K::Icon ? ".ico" : kind == K::Cursor ? ".cur" : ".bmp";
    return prefix + std::to_string(id) + suffix;
}

// Reads two bytes, low byte first: 0x20 0x01 gives 0x0120, or 288. The casts to unsigned char keep
// bytes from 0x80 up from turning negative. The caller makes sure that at + 1 lies inside the
// bytes.
uint16_t Word(std::string_view bytes, size_t at)
{
    return static_cast<uint16_t>(static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1])
                                                                             << 8);
}

// The number of pictures in an icon or cursor file and the index of the one of the given size
// (0 when none has it); the directory is read only as far as the file reaches.
int PictureOfSize(std::string_view bytes, int size)
{
    // The directory starts with a 6-byte header holding the count at offset 4; entries of 16 bytes
    // each follow.
    if (bytes.size() < 6)
        return 0;
    const int count = Word(bytes, 4);
    for (int i = 0; i < count; ++i) {
        const size_t entry = 6 + static_cast<size_t>(i) * 16;
        // The count comes from the file and may promise more entries than there are bytes.
        if (entry + 16 > bytes.size())
            break;
        // The width has a single byte, in which 0 stands for 256.
        const int width =
            static_cast<unsigned char>(bytes[entry]) == 0 ? 256 : static_cast<unsigned char>(bytes[entry]);
        if (width == size)
            return i;
    }
    return 0;
}

}  // namespace

// Null for an unknown pair. The result points into the constant table, so it stays valid and must
// not be freed.
const MapResource* FindMapResource(MapResourceKind kind, int id)
{
    for (const auto& resource : kResources)
        if (resource.kind == kind && resource.id == id)
            return &resource;
    return nullptr;
}

// The view refers to the embedded bytes without copying them; it is empty when either table lacks
// the resource.
std::string_view MapResourceBytes(MapResourceKind kind, int id)
{
    if (!FindMapResource(kind, id))
        return {};
    const std::string name = FileName(kind, id);
    for (int i = 0; i < kMapResourceFileCount; ++i)
        if (name == kMapResourceFiles[i].name)
            return {reinterpret_cast<const char*>(kMapResourceFiles[i].bytes), kMapResourceFiles[i].size};
    return {};
}

QImage LoadMapResourceImage(MapResourceKind kind, int id, int size)
{
    const std::string_view bytes = MapResourceBytes(kind, id);
    if (bytes.empty())
        return {};
    // fromRawData does not copy, so the embedded bytes, the array and the buffer must all last
    // until the reader is done, as they do here.
    QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, kind == K::Icon ? "ico" : kind == K::Cursor ? "cur" : "bmp");
    // Chooses the picture of the wanted width where the file has one. Otherwise the first is read
    // and scaled below, so a 32-pixel icon asked for at 16 comes back as 16 x 16. With size 0, and
    // for bitmaps, the stored size is kept.
    if (kind != K::Bitmap && size > 0)
        reader.jumpToImage(PictureOfSize(bytes, size));
    QImage image = reader.read();
    if (!image.isNull() && kind != K::Bitmap && size > 0 && image.width() != size)
        image = image.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

BOOL LoadMapBitmap(CBitmap* bitmap, int id)
{
    if (!bitmap)
        return FALSE;
    QImage image = LoadMapResourceImage(K::Bitmap, id);
    if (image.isNull())
        return FALSE;
    // Let go only once the new image is decoded, so a missing resource leaves the caller's bitmap
    // as it was.
    bitmap->DeleteObject();
    return bitmap->CreateFromImage(image.convertToFormat(QImage::Format_RGB32));
}

int AddMapIcon(CImageList* list, int id)
{
    int cx = 0, cy = 0;
    // The list's own width decides the icon's size, so the list must have been created before
    // icons are added.
    if (!list || !list->GetImageSize(&cx, &cy))
        return -1;
    QImage image = LoadMapResourceImage(K::Icon, id, cx);
    if (image.isNull())
        return -1;
    return list->Add(QPixmap::fromImage(image));
}

QCursor LoadMapCursor(int id)
{
    const std::string_view bytes = MapResourceBytes(K::Cursor, id);
    QImage image = LoadMapResourceImage(K::Cursor, id);
    // 22 bytes are the header and one directory entry (6 + 16), enough for the two hot spot words
    // read at 10 and 12.
    if (image.isNull() || bytes.size() < 22)
        return QCursor(Qt::ArrowCursor);
    // A cursor file keeps the hot spot where an icon keeps its planes and bit count.
    return QCursor(QPixmap::fromImage(image), Word(bytes, 10), Word(bytes, 12));
}
