// The map control's painting: the picture at its zoom, the grey bands beside it, every node of the
// shown map as its icon with its alarm mark and label, and the rubber band of a running selection.
// The view geometry worked out here (origin, icon size, label boxes) is what the mouse and the
// blinking use for hit tests and repaints.
#include "mapctrl/korvanepaint.h"

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <memory>

#include "mapctrl/korvaneids.h"
#include "mapctrl/mapresources.h"
#include "platform/ui/sysinfo.h"

namespace {

using namespace qel::korvane;

// The icon of every node-type key.
struct TypeIcon {
    const char* key;
    int icon;
};
// The keys GetIconKey can return all have to stand here, since PaintNodeList skips a node whose
// key has no picture.
constexpr TypeIcon kTypeIcons[] = {
    {"DOMAINS", 276},    {"EMAP", 284},        {"ALARMDEV", 285},    {"SPEEDDOME", 201},  {"CAMERAUP", 238},
    {"CAMERADOWN", 239}, {"CAMERALEFT", 241},  {"CAMERARIGHT", 240}, {"CAMERARU", 236},   {"CAMERALU", 242},
    {"CAMERALD", 243},   {"CAMERARD", 237},    {"IPC", 283},         {"HEMISPHERE", 288}, {"DOOR", 285},
    {"ALARMINPUT", 285}, {"ALARMOUTPUT", 285}, {"SPOTINPUT", 285},   {"SPOTOUTPUT", 285},
};

// Picture index in a list; the icon is each TYPEIMAGE's only picture.
constexpr int kIconImage = 0;
// These indices follow the order in which CreateIcons adds the pictures: alarm then blink in
// m_ilMarks, blink then door in m_ilDoorMarks. Changing one side means changing the other.
constexpr int kMarkAlarm = 0;
constexpr int kMarkBlink = 1;
constexpr int kDoorImage = 1;

// One picture of an image list at (x, y), stretched to size x size.
void DrawListImage(const CImageList& list, int index, int x, int y, int size, CKorvanePainter::ImageStyle style,
                   CDC* dc)
{
    QPainter* painter = dc->Painter();
    int cx = 0;
    int cy = 0;
    // An index outside the list, a size of zero or less, or a device context without a painter
    // draws nothing, so callers need no checks of their own.
    if (painter == nullptr || size <= 0 || index < 0 || index >= list.GetImageCount() || !list.GetImageSize(&cx, &cy))
        return;
    // Fetched at the list's own picture size; the stretch to size happens only in drawPixmap
    // below.
    QPixmap picture = list.Icon(index).pixmap(QSize(cx, cy));
    if (picture.isNull())
        return;
    // Only the blend style changes the picture; the other styles are drawn alike, with the
    // picture's own transparency.
    if (style == CKorvanePainter::kImageBlend50) {
        QImage blended = picture.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QPainter tint(&blended);
        // SourceAtop keeps the picture's alpha, so the highlight colours the icon's shape and not
        // the empty corners around it. At alpha 128 of 255 it counts for about half: an opaque
        // channel of 0 under a highlight of 200 becomes about 100.
        tint.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        QColor highlight = qel::ui::ToQColor(GetSysColor(COLOR_HIGHLIGHT));
        highlight.setAlpha(128);
        tint.fillRect(blended.rect(), highlight);
        // The painter has to let go of the image before it is turned into a pixmap.
        tint.end();
        picture = QPixmap::fromImage(blended);
    }
    painter->save();
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    // Smoothing is needed only when the picture is stretched; at its own width it is copied pixel
    // for pixel.
    painter->setRenderHint(QPainter::SmoothPixmapTransform, size != cx);
    painter->drawPixmap(QRect(x, y, size, size), picture);
    painter->restore();
}

// The number of bytes of the first count characters of a UTF-8 text (continuation bytes belong to
// the character before them).
size_t BytesOfChars(const std::string& text, size_t from, size_t count)
{
    // Each step takes a lead byte and then its continuation bytes, those of the form 10xxxxxx. For
    // "éa" (C3 A9 61) one character gives 2 bytes and two give 3. A count beyond the end of the
    // text stops at the end, so the result can go straight to substr.
    size_t at = from;
    for (size_t n = 0; n < count && at < text.size(); ++n) {
        ++at;
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
            ++at;
    }
    return at - from;
}

size_t CharCount(const std::string& text)
{
    // Counts the bytes that start a character, so "éa" gives 2 although it is 3 bytes long.
    size_t count = 0;
    for (const char c : text)
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    return count;
}

}  // namespace

// Has to run before the first paint: until m_mapTypeImage is filled, PaintNodeList and the link
// loops in OnDraw find no picture and leave out icons and labels alike.
void CKorvanePainter::CreateIcons()
{
    m_ilMarks.Create(16, 16, ILC_COLOR32 | ILC_MASK, 1, 1);
    AddMapIcon(&m_ilMarks, IDI_MAP_ALARM_MARK);
    AddMapIcon(&m_ilMarks, IDI_MAP_BLINK_MARK);
    m_ilDoorMarks.Create(32, 32, ILC_COLOR32 | ILC_MASK, 1, 1);
    AddMapIcon(&m_ilDoorMarks, IDI_MAP_BLINK_MARK);
    AddMapIcon(&m_ilDoorMarks, IDI_MAP_DOOR);
    for (const TypeIcon& t : kTypeIcons) {
        auto image = std::make_unique<TypeImage>();
        image->key = t.key;
        image->images.Create(32, 32, ILC_COLOR32 | ILC_MASK, 1, 1);
        AddMapIcon(&image->images, t.icon);
        m_mapTypeImage[t.key] = std::move(image);
    }
}

// Puts the picture key for a node type into key and returns 0, or empties key and returns -102 for
// a type without a picture. Only kNodeCamera looks at direction; the other camera types have one
// picture whatever way they face.
int CKorvanePainter::GetIconKey(int type, int direction, std::string* key)
{
    // Indexed by direction, clockwise in eighths of a turn from up: 0 is up, 2 right, 3 right and
    // down, 7 left and up. The order is therefore part of the meaning of the stored direction.
    static const char* const kCameraKeys[] = {"CAMERAUP",   "CAMERARU", "CAMERARIGHT", "CAMERARD",
                                              "CAMERADOWN", "CAMERALD", "CAMERALEFT",  "CAMERALU"};
    const char* found = nullptr;
    switch (type) {
        case kNodeCamera:
            // A direction outside 0 to 7 ends in -102, and the caller then does not draw the
            // camera.
            found = direction >= 0 && direction < static_cast<int>(std::size(kCameraKeys)) ? kCameraKeys[direction]
                                                                                           : nullptr;
            break;
        case kNodeSpeedDome:
            found = "SPEEDDOME";
            break;
        case kNodeHemisphere:
            found = "HEMISPHERE";
            break;
        case kNodeSubMap:
            found = "EMAP";
            break;
        case kNodeAlarmDev:
            found = "ALARMDEV";
            break;
        case kNodeDomain:
            found = "DOMAINS";
            break;
        case kNodeIpCamera:
            found = "IPC";
            break;
        case kNodeAlarmInput:
            found = "ALARMINPUT";
            break;
        case kNodeAlarmOutput:
            found = "ALARMOUTPUT";
            break;
        case kNodeDoor:
            found = "DOOR";
            break;
        case kNodeSpotInput:
            found = "SPOTINPUT";
            break;
        case kNodeSpotOutput:
            found = "SPOTOUTPUT";
            break;
        default:
            break;
    }
    if (found == nullptr) {
        key->clear();
        return -102;
    }
    *key = found;
    return 0;
}

// Splits a label into the lines DrawNodeLabel puts under each other, counting characters and not
// bytes. For a selected node "North gate car park" becomes "North gate" (5 + 1 + 4 = 10
// characters) and "car park", because adding "car" to the first line would make 14.
std::vector<std::string> CKorvanePainter::LabelLines(const std::string& text, bool selected)
{
    const size_t perLine = kLabelLineChars;
    // A text that fits one line comes back unchanged, with any doubled spaces; an empty text gives
    // one empty line.
    if (CharCount(text) <= perLine)
        return {text};
    // A long name of a node that is not selected keeps its first 17 characters.
    std::string shown = text;
    if (CharCount(text) >= kLongLabelChars && !selected)
        shown = text.substr(0, BytesOfChars(text, 0, kShortenedLabelChars)) + "...";
    // Lines break between words, never inside one: each takes the words that fit its ten
    // characters, and a longer word stands whole on a line of its own.
    std::vector<std::string> lines;
    std::string line;
    size_t lineChars = 0;
    size_t at = 0;
    while (at < shown.size()) {
        const size_t space = shown.find(' ', at);
        const size_t end = space == std::string::npos ? shown.size() : space;
        const std::string word = shown.substr(at, end - at);
        // Steps over the space. After the last word this is one past the end of the text, which
        // ends the loop.
        at = end + 1;
        // Leading or doubled spaces give empty words, which are dropped so that they take no room
        // in a line.
        if (word.empty())
            continue;
        const size_t wordChars = CharCount(word);
        if (line.empty()) {
            line = word;
            lineChars = wordChars;
        } else if (lineChars + 1 + wordChars <= perLine) {
            line += ' ' + word;
            lineChars += 1 + wordChars;
        } else {
            lines.push_back(line);
            line = word;
            lineChars = wordChars;
        }
    }
    // A long text of nothing but spaces still gives one empty line, so the result holds at least
    // one.
    if (!line.empty() || lines.empty())
        lines.push_back(line);
    return lines;
}

void CKorvanePainter::FillViewMargins(const RECT& bounds, const Scene& scene, CDC* dc)
{
    // The band's own paint would flicker over a rubber band being dragged.
    if (scene.banding)
        return;
    // The width and height the scaled picture leaves free, each split into two equal bands. With
    // bounds from 0 to 800 and a picture 600 wide, a is 200 and the bands are 0 to 100 and 700 to
    // 800. At zero or below the picture fills that direction and no band is drawn.
    const int a = (bounds.right - bounds.left) - static_cast<int>(view_.PictureWidth() * view_.ScaleX());
    const int b = (bounds.bottom - bounds.top) - static_cast<int>(view_.PictureHeight() * view_.ScaleY());
    if (a > 0) {
        const RECT left{bounds.left, bounds.top, a / 2, bounds.bottom};
        const RECT right{bounds.right - a / 2, bounds.top, bounds.right, bounds.bottom};
        dc->FillSolidRect(&left, kBandColour);
        dc->FillSolidRect(&right, kBandColour);
    }
    if (b > 0) {
        const RECT top{bounds.left, bounds.top, bounds.right, b / 2};
        const RECT bottom{bounds.left, bounds.bottom - b / 2, bounds.right, bounds.bottom};
        dc->FillSolidRect(&top, kBandColour);
        dc->FillSolidRect(&bottom, kBandColour);
    }
}

// Draws a label centred below its icon. The node is given in map coordinates and is scaled and
// moved by the origin here, so callers pass the record's own x and y and not the icon's corner.
// The labelOffset shifts the box left by half of what it is wider than the icon.
void CKorvanePainter::DrawNodeLabel(const std::string& text, int labelOffset, int iconSize, bool selected, POINT origin,
                                    POINT node, CDC* dc)
{
    const int left = static_cast<int>(node.x * view_.ScaleX()) + origin.x - labelOffset;
    int top = static_cast<int>(node.y * view_.ScaleY()) + origin.y + iconSize;
    // With an opaque background each pass would blot out the picture and the passes before it.
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    // The text in the container's colour, ringed one pixel wide by the opposite lightness: the
    // picture under a label may be as dark or as light as the text (a black caption of a site
    // plan) and would swallow it.
    const COLORREF ink = dc->GetTextColor();
    // The weights add up to 1000, so the result stays within 0 to 255. Pure red gives 255 * 299 /
    // 1000 = 76, which counts as dark and gets a white ring.
    const int lightness = (GetRValue(ink) * 299 + GetGValue(ink) * 587 + GetBValue(ink) * 114) / 1000;
    const COLORREF halo = lightness < 128 ? RGB(255, 255, 255) : RGB(0, 0, 0);
    for (const std::string& line : LabelLines(text, selected)) {
        if (!line.empty()) {
            // The eight shifted copies come first and the text itself last; the other way round
            // the ring would cover the letters.
            dc->SetTextColor(halo);
            for (const POINT step : {POINT{-1, -1}, POINT{0, -1}, POINT{1, -1}, POINT{-1, 0}, POINT{1, 0}, POINT{-1, 1},
                                     POINT{0, 1}, POINT{1, 1}}) {
                RECT ring{left + step.x, top + step.y, left + kLabelWidth + step.x, top + kLabelLineHeight + step.y};
                dc->DrawText(line, &ring, DT_CENTER | DT_SINGLELINE);
            }
            // Also puts the colour back for the next label, which reads its ink from the device
            // context.
            dc->SetTextColor(ink);
            RECT box{left, top, left + kLabelWidth, top + kLabelLineHeight};
            dc->DrawText(line, &box, DT_CENTER | DT_SINGLELINE);
        }
        top += kLabelLineHeight;
    }
    dc->SetBkMode(oldMode);
}

// Draws the rubber band by inverting pixels. Returns -1 when there is no band or no painter, and 0
// otherwise, also for a band without width or height, which draws nothing.
int CKorvanePainter::DrawTrackFrame(const Scene& scene, CDC* dc)
{
    if (!scene.banding || scene.bandTo.x < 0)
        return -1;
    QPainter* painter = dc->Painter();
    if (painter == nullptr)
        return -1;
    // The drag may go in any direction, so the corners are sorted first.
    const int left = std::min(scene.bandFrom.x, scene.bandTo.x);
    const int right = std::max(scene.bandFrom.x, scene.bandTo.x);
    const int top = std::min(scene.bandFrom.y, scene.bandTo.y);
    const int bottom = std::max(scene.bandFrom.y, scene.bandTo.y);
    if (right <= left || bottom <= top)
        return 0;
    // A frame inside (left, top)-(right - 1, bottom - 1), each pixel inverted once, so drawing it
    // again takes it away.
    const QColor colour(153, 153, 153);
    painter->save();
    // XOR with the same colour twice restores the pixel: 0 becomes 153, and 153 becomes 0 again.
    painter->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter->fillRect(QRect(left, top, right - left, 1), colour);
    // In a frame one pixel high the bottom row is the top row, and a second XOR would wipe it out.
    // The test of right - 1 below does the same for a frame one pixel wide.
    if (bottom - 1 > top)
        painter->fillRect(QRect(left, bottom - 1, right - left, 1), colour);
    // The sides leave out the top and bottom rows, which already hold the corners. A frame 3 high
    // has sides of one pixel, and one 2 high has none.
    if (bottom - top > 2) {
        painter->fillRect(QRect(left, top + 1, 1, bottom - top - 2), colour);
        if (right - 1 > left)
            painter->fillRect(QRect(right - 1, top + 1, 1, bottom - top - 2), colour);
    }
    painter->restore();
    return 0;
}

// An alarm mark (state 2) stays on in both flash phases, while a blinking one (state 3) shows only
// when the phase is not zero. Other states draw no mark.
void CKorvanePainter::PaintMarks(const MapNodeView& view, int x, int y, int markSize, int flashPhase, CDC* dc)
{
    if (view.state == 2)
        DrawListImage(m_ilMarks, kMarkAlarm, x, y, markSize, kImageTransparent, dc);
    else if (view.state == 3 && flashPhase != 0)
        DrawListImage(m_ilMarks, kMarkBlink, x, y, markSize, kImageTransparent, dc);
}

// Draws one kind's records, each as icon, mark and label, holding that list's lock throughout. The
// type stands for the whole list, and only camera records are looked at more closely, because
// their list mixes several types. The view's origin has to be computed before, as OnDraw does.
void CKorvanePainter::PaintNodeList(CMapNodes::Kind kind, int type, int iconSize, int markSize, int flashPhase, CDC* dc)
{
    const int labelOffset = (kLabelWidth - iconSize) / 2;
    const bool isDoor = type == kNodeDoor;
    const POINT origin = view_.Origin();
    nodes_.WalkNodes(kind, [&](std::vector<MapNodeView>& items) {
        for (MapNodeView& view : items) {
            int keyType = type;
            int direction = 0;
            if (IsCameraType(type)) {
                // Relies on the camera list holding only XMLCamera elements or null.
                const auto* camera = static_cast<const XMLCamera*>(view.element);
                // An override of 1 or more wins, then the type in the model, and the record's own
                // type serves only when there is no element.
                keyType = view.typeOverride >= 1 ? view.typeOverride : camera != nullptr ? camera->type : view.type;
                direction = camera != nullptr ? camera->direction : 0;
            }
            std::string key;
            // A node without a picture is left out whole, label included.
            if (GetIconKey(keyType, direction, &key) != 0)
                continue;
            auto image = m_mapTypeImage.find(key);
            if (image == m_mapTypeImage.end())
                continue;
            const POINT corner = view_.NodeCorner(view.x, view.y);
            if (isDoor) {
                // Doors take their picture from the door list and are not tinted when selected;
                // the key's picture is only checked for being there.
                DrawListImage(m_ilDoorMarks, kDoorImage, corner.x, corner.y, iconSize, kImageTransparent, dc);
                // Painting changes the record here: a door that has been drawn is in state 3
                // afterwards, which is why the list is walked by non-const reference.
                view.state = 3;
            } else {
                DrawListImage(image->second->images, kIconImage, corner.x, corner.y, iconSize,
                              view.selected != 0 ? kImageBlend50 : kImageTransparent, dc);
                PaintMarks(view, corner.x, corner.y, markSize, flashPhase, dc);
            }
            DrawNodeLabel(view.name, labelOffset, iconSize, view.selected != 0, origin, POINT{view.x, view.y}, dc);
        }
    });
}

// Paints from back to front: bands, picture, nodes kind by kind, rubber band. Without a shown map
// only the background is filled, and the view's origin keeps its earlier value.
void CKorvanePainter::OnDraw(CDC* dc, const RECT& bounds, const Scene& scene)
{
    if (dc == nullptr)
        return;
    if (!scene.mapShown) {
        // Nothing shown yet: the view's background.
        dc->FillSolidRect(&bounds, kBandColour);
        return;
    }
    FillViewMargins(bounds, scene, dc);
    // Has to come before Origin and NodeCorner are used, here and in PaintNodeList, so that
    // picture, icons and labels share the origin of these bounds.
    view_.ComputeViewOrigin(bounds);
    const POINT origin = view_.Origin();

    // The picture straight from its bitmap, smoothly scaled (no copy of it per paint).
    const int pw = static_cast<int>(view_.PictureWidth() * view_.ScaleX());
    const int ph = static_cast<int>(view_.PictureHeight() * view_.ScaleY());
    dc->SetStretchBltMode(HALFTONE);
    // The shared pointer keeps the bitmap alive until the paint is over.
    const std::shared_ptr<QImage> picture = view_.Picture().Image();
    if (QPainter* painter = dc->Painter(); painter != nullptr && picture != nullptr && !picture->isNull()) {
        painter->save();
        // Source replaces what is on the surface instead of blending with it; the restore below
        // brings blending back for the icons.
        painter->setCompositionMode(QPainter::CompositionMode_Source);
        painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter->drawImage(QRect(origin.x, origin.y, pw, ph), *picture,
                           QRect(0, 0, view_.PictureWidth(), view_.PictureHeight()));
        painter->restore();
    }

    int s = 0;
    int h = 0;
    // s is the size icons are drawn at, h the size of the marks laid over them.
    view_.GetIconSize(&s, &h);
    const int labelOffset = (kLabelWidth - s) / 2;
    const int phase = scene.flashPhase;

    // Fixed order: later kinds cover earlier ones where they overlap.
    PaintNodeList(CMapNodes::kCameras, kNodeCamera, s, h, phase, dc);
    PaintNodeList(CMapNodes::kAlarmDevs, kNodeAlarmDev, s, h, phase, dc);
    auto emap = m_mapTypeImage.find("EMAP");
    if (emap != m_mapTypeImage.end()) {
        nodes_.WalkSubMaps([&](std::vector<MapLinkView>& links) {
            for (const MapLinkView& link : links) {
                const POINT corner = view_.NodeCorner(link.x, link.y);
                DrawListImage(emap->second->images, kIconImage, corner.x, corner.y, s,
                              link.selected != 0 ? kImageBlend50 : kImageNormal, dc);
                if (link.blink != 0 && phase != 0)
                    DrawListImage(m_ilMarks, kMarkBlink, corner.x, corner.y, h, kImageTransparent, dc);
                // The name is asked for while the sub-map list is locked. A link without a map, or
                // a scene without mapName, gets an empty label, for which DrawNodeLabel draws
                // nothing.
                const std::string name = link.map != nullptr && scene.mapName ? scene.mapName(link.map) : "";
                DrawNodeLabel(name, labelOffset, s, link.selected != 0, origin, POINT{link.x, link.y}, dc);
            }
        });
    }
    auto domains = m_mapTypeImage.find("DOMAINS");
    if (domains != m_mapTypeImage.end()) {
        nodes_.WalkDomains([&](std::vector<DomainLinkView>& links) {
            for (const DomainLinkView& link : links) {
                const POINT corner = view_.NodeCorner(link.x, link.y);
                DrawListImage(domains->second->images, kIconImage, corner.x, corner.y, s,
                              link.selected != 0 ? kImageBlend50 : kImageNormal, dc);
                const std::string title = link.domain != nullptr ? std::string(link.domain->title) : std::string();
                DrawNodeLabel(title, labelOffset, s, link.selected != 0, origin, POINT{link.x, link.y}, dc);
            }
        });
    }
    PaintNodeList(CMapNodes::kDoors, kNodeDoor, s, h, phase, dc);
    PaintNodeList(CMapNodes::kAlarmInputs, kNodeAlarmInput, s, h, phase, dc);
    PaintNodeList(CMapNodes::kAlarmOutputs, kNodeAlarmOutput, s, h, phase, dc);
    PaintNodeList(CMapNodes::kSpotInputs, kNodeSpotInput, s, h, phase, dc);
    PaintNodeList(CMapNodes::kSpotOutputs, kNodeSpotOutput, s, h, phase, dc);

    // Comes last because the band inverts what is already there: a node painted over it would hide
    // part of the frame, and drawing the frame again to remove it would leave marks on that node.
    DrawTrackFrame(scene, dc);
}
