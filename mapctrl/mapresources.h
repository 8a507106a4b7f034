// The map control's own pictures, found by resource id: the node icons and marks (32 x 32 with a
// 16 x 16 picture inside), the two cursors, the panel's button faces, the zoom slider's channel and
// thumb and the placeholder picture. They are drawn by scripts/make-mapctrl-pictures.py into
// mapctrl/res and built into the library, so they travel with the control wherever it is loaded.
//
// Threads: the table is constant; the loaders make Qt pictures and belong on the UI thread.
#pragma once

#include <QCursor>
#include <QImage>
#include <cstddef>
#include <string_view>

#include "platform/ui/gdi.h"

class CImageList;

enum class MapResourceKind { Icon, Cursor, Bitmap };

// Icons: the node icons and the marks.
inline constexpr int IDI_MAP_DOOR = 1;
inline constexpr int IDI_MAP_SPEEDDOME = 201;
inline constexpr int IDI_MAP_CAMERA_RU = 236;
inline constexpr int IDI_MAP_CAMERA_RD = 237;
inline constexpr int IDI_MAP_CAMERA_UP = 238;
inline constexpr int IDI_MAP_CAMERA_DOWN = 239;
inline constexpr int IDI_MAP_CAMERA_RIGHT = 240;
inline constexpr int IDI_MAP_CAMERA_LEFT = 241;
inline constexpr int IDI_MAP_CAMERA_LU = 242;
inline constexpr int IDI_MAP_CAMERA_LD = 243;
inline constexpr int IDI_MAP_DOMAIN = 276;
inline constexpr int IDI_MAP_IPC = 283;
inline constexpr int IDI_MAP_EMAP = 284;
inline constexpr int IDI_MAP_ALARM = 285;
inline constexpr int IDI_MAP_HEMISPHERE = 288;
inline constexpr int IDI_MAP_ALARM_MARK = 295;
inline constexpr int IDI_MAP_BLINK_MARK = 297;
// Cursors: over a node; the rubber-band selection.
inline constexpr int IDC_MAP_NODE = 207;
inline constexpr int IDC_MAP_BAND = 299;
// Bitmaps: the zoom slider, the panel's buttons, the placeholder picture.
inline constexpr int IDB_MAP_SLIDER_CHANNEL = 215;
inline constexpr int IDB_MAP_SLIDER_THUMB = 216;
inline constexpr int IDB_MAP_PAN_CENTER = 226;
inline constexpr int IDB_MAP_PAN_DOWN = 227;
inline constexpr int IDB_MAP_PAN_LEFT = 228;
inline constexpr int IDB_MAP_FORMER = 229;
inline constexpr int IDB_MAP_PAN_RIGHT = 230;
inline constexpr int IDB_MAP_FIRST = 231;
inline constexpr int IDB_MAP_AFTER = 232;
inline constexpr int IDB_MAP_PAN_UP = 233;
inline constexpr int IDB_MAP_ZOOM_OUT_STEP = 234;  // below the slider: a smaller picture
inline constexpr int IDB_MAP_ZOOM_IN_STEP = 235;   // above the slider: a larger picture
inline constexpr int IDB_MAP_PLACEHOLDER = 269;
inline constexpr int IDB_MAP_THUMBNAIL = 272;

// The popups: the frames' border bitmaps (style 0, style 1), their caption buttons' state bitmaps
// (61 x 18: columns 0-29 the maximise button, 30-60 the close button), the overview's icon and the
// device tree's fixed-camera icon.
inline constexpr int IDB_MAP_FRAME_0 = 270;
inline constexpr int IDB_MAP_FRAME_1 = 309;
inline constexpr int IDB_MAP_FRAME_BTN_HOVER_0 = 301;
inline constexpr int IDB_MAP_FRAME_BTN_DISABLED_0 = 302;
inline constexpr int IDB_MAP_FRAME_BTN_PRESSED_0 = 303;
inline constexpr int IDB_MAP_FRAME_BTN_NORMAL_0 = 304;
inline constexpr int IDB_MAP_FRAME_BTN_HOVER_1 = 305;
inline constexpr int IDB_MAP_FRAME_BTN_DISABLED_1 = 306;
inline constexpr int IDB_MAP_FRAME_BTN_PRESSED_1 = 307;
inline constexpr int IDB_MAP_FRAME_BTN_NORMAL_1 = 308;
inline constexpr int IDI_MAP_OVERVIEW = 268;
inline constexpr int IDI_MAP_TREE_CAMERA = 280;

struct MapResource {
    MapResourceKind kind;
    int id;
    int width;  // of the picture (icons and cursors: the large one)
    int height;
    unsigned rgb;  // node icons and marks: the colour of the icon's body (0xRRGGBB), else 0
};

// One embedded file (made at build time from mapctrl/res).
struct MapResourceFile {
    const char* name;
    const unsigned char* bytes;
    size_t size;
};
// The embedded files, made at build time from mapctrl/res.
extern const MapResourceFile kMapResourceFiles[];
extern const int kMapResourceFileCount;

// The table entry of a resource, or null.
const MapResource* FindMapResource(MapResourceKind kind, int id);
// The file's bytes ("icon-285.ico", "cursor-207.cur", "bitmap-215.bmp"); empty when missing.
std::string_view MapResourceBytes(MapResourceKind kind, int id);

// The picture of a resource; an icon or cursor at the given size (its picture of that size when it
// has one, else its large one scaled). A null image when there is no such resource.
QImage LoadMapResourceImage(MapResourceKind kind, int id, int size = 0);
// Loads a bitmap resource into bitmap (its old picture deleted). FALSE when there is none.
BOOL LoadMapBitmap(CBitmap* bitmap, int id);
// Adds an icon to an image list at the list's picture size. The index, -1 when there is none.
int AddMapIcon(CImageList* list, int id);
// A cursor with its hot spot; the arrow when there is none.
QCursor LoadMapCursor(int id);
