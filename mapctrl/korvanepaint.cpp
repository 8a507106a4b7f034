// The map control's painting: the picture at its zoom, the grey bands beside it, every node of the
// shown map as its icon with its alarm mark and label, and the rubber band of a running selection.
// The view geometry worked out here (origin, icon size, label boxes) is what the mouse and the
// blinking use for hit tests and repaints.
#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <memory>

#include "mapctrl/korvanectrl.h"
#include "mapctrl/korvaneids.h"
#include "platform/ui/cdc.h"
#include "platform/ui/sysinfo.h"

namespace {

using namespace qel::korvane;

// Picture index in a list; the icon is each TYPEIMAGE's only picture.
constexpr int kIconImage = 0;
constexpr int kMarkAlarm = 0;
constexpr int kMarkBlink = 1;
constexpr int kDoorImage = 1;

bool IsCameraType(int type)
{
    return type == kNodeCamera || type == kNodeSpeedDome || type == kNodeHemisphere || type == kNodeIpCamera;
}

// One picture of an image list at (x, y), stretched to size x size.
void DrawListImage(const CImageList& list, int index, int x, int y, int size, CKorvaneCtrl::ImageStyle style, CDC* dc)
{
    QPainter* painter = dc->Painter();
    int cx = 0;
    int cy = 0;
    if (painter == nullptr || size <= 0 || index < 0 || index >= list.GetImageCount() || !list.GetImageSize(&cx, &cy))
        return;
    QPixmap picture = list.Icon(index).pixmap(QSize(cx, cy));
    if (picture.isNull())
        return;
    if (style == CKorvaneCtrl::kImageBlend50) {
        QImage blended = picture.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QPainter tint(&blended);
        tint.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        QColor highlight = qel::ui::ToQColor(GetSysColor(COLOR_HIGHLIGHT));
        highlight.setAlpha(128);
        tint.fillRect(blended.rect(), highlight);
        tint.end();
        picture = QPixmap::fromImage(blended);
    }
    painter->save();
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, size != cx);
    painter->drawPixmap(QRect(x, y, size, size), picture);
    painter->restore();
}

// The number of bytes of the first count characters of a UTF-8 text (continuation bytes belong to
// the character before them).
size_t BytesOfChars(const std::string& text, size_t from, size_t count)
{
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
    size_t count = 0;
    for (const char c : text)
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    return count;
}

}  // namespace

int CKorvaneCtrl::GetIconKey(int type, int direction, std::string* key)
{
    static const char* const kCameraKeys[] = {"CAMERAUP",   "CAMERARU", "CAMERARIGHT", "CAMERARD",
                                              "CAMERADOWN", "CAMERALD", "CAMERALEFT",  "CAMERALU"};
    const char* found = nullptr;
    switch (type) {
        case kNodeCamera:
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

std::vector<std::string> CKorvaneCtrl::LabelLines(const std::string& text, bool selected)
{
    const size_t chars = CharCount(text);
    const size_t perLine = kLabelLineChars;
    if (chars <= perLine)
        return {text};
    std::vector<std::string> lines;
    if (chars < 30 || selected) {
        // Full lines, then the rest (empty when the length is a multiple of the line).
        size_t at = 0;
        for (size_t full = 0; full < chars / perLine; ++full) {
            const size_t bytes = BytesOfChars(text, at, perLine);
            lines.push_back(text.substr(at, bytes));
            at += bytes;
        }
        lines.push_back(text.substr(at));
        return lines;
    }
    const size_t first = BytesOfChars(text, 0, perLine);
    lines.push_back(text.substr(0, first));
    lines.push_back(text.substr(first, BytesOfChars(text, first, 7)) + "...");
    return lines;
}

void CKorvaneCtrl::GetIconSize(int* iconSize, int* markSize) const
{
    int s = kIconSize;
    int h = kMarkSize;
    const int pos = SliderPos();
    if (m_bIconZoom != 0 && pos < 10) {
        s = static_cast<int>((1 + 0.1 * (10 - pos)) * kIconSize);
        h = s / 2;
    }
    *iconSize = s;
    *markSize = h;
}

void CKorvaneCtrl::ComputeViewOrigin(const RECT& bounds)
{
    const int w = bounds.right - bounds.left;
    const int h = bounds.bottom - bounds.top;
    const int pw = static_cast<int>(m_nPicWidth * m_dScaleX);
    const int ph = static_cast<int>(m_nPicHeight * m_dScaleY);
    POINT origin{w / 2 - m_ptCenter.x, h / 2 - m_ptCenter.y};
    // A picture narrower than the view is centred; a wider one never leaves a gap at either side.
    if (w - pw > 0)
        origin.x = (w - pw) / 2;
    else
        origin.x = std::clamp(origin.x, w - pw, 0);
    if (h - ph > 0)
        origin.y = (h - ph) / 2;
    else
        origin.y = std::clamp(origin.y, h - ph, 0);
    m_ptOrigin = origin;
    m_ptCenter = POINT{w / 2 - origin.x, h / 2 - origin.y};
}

void CKorvaneCtrl::FillViewMargins(const RECT& bounds, CDC* dc)
{
    // The band's own paint would flicker over a rubber band being dragged.
    if (m_bTrackMode != 0 && m_bTrackDrawn != 0)
        return;
    const int a = (bounds.right - bounds.left) - static_cast<int>(m_nPicWidth * m_dScaleX);
    const int b = (bounds.bottom - bounds.top) - static_cast<int>(m_nPicHeight * m_dScaleY);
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

void CKorvaneCtrl::DrawNodeLabel(const std::string& text, int labelOffset, int iconSize, bool selected, POINT origin,
                                 POINT node, CDC* dc)
{
    const int left = static_cast<int>(node.x * m_dScaleX) + origin.x - labelOffset;
    int top = static_cast<int>(node.y * m_dScaleY) + origin.y + iconSize;
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    for (const std::string& line : LabelLines(text, selected)) {
        RECT box{left, top, left + kLabelWidth, top + kLabelLineHeight};
        if (!line.empty())
            dc->DrawText(line, &box, DT_CENTER | DT_SINGLELINE);
        top += kLabelLineHeight;
    }
    dc->SetBkMode(oldMode);
}

int CKorvaneCtrl::DrawTrackFrame(CDC* dc)
{
    if (m_bTrackMode == 0 || m_bTrackDrawn == 0 || m_ptTrackEnd.x < 0)
        return -1;
    QPainter* painter = dc->Painter();
    if (painter == nullptr)
        return -1;
    const int left = std::min(m_ptDown.x, m_ptTrackEnd.x);
    const int right = std::max(m_ptDown.x, m_ptTrackEnd.x);
    const int top = std::min(m_ptDown.y, m_ptTrackEnd.y);
    const int bottom = std::max(m_ptDown.y, m_ptTrackEnd.y);
    if (right <= left || bottom <= top)
        return 0;
    // A frame inside (left, top)-(right - 1, bottom - 1), each pixel inverted once, so drawing it
    // again takes it away.
    const QColor colour(153, 153, 153);
    painter->save();
    painter->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter->fillRect(QRect(left, top, right - left, 1), colour);
    if (bottom - 1 > top)
        painter->fillRect(QRect(left, bottom - 1, right - left, 1), colour);
    if (bottom - top > 2) {
        painter->fillRect(QRect(left, top + 1, 1, bottom - top - 2), colour);
        if (right - 1 > left)
            painter->fillRect(QRect(right - 1, top + 1, 1, bottom - top - 2), colour);
    }
    painter->restore();
    return 0;
}

void CKorvaneCtrl::SetZoomState(double scale, int sliderPos, POINT centre)
{
    m_dScaleX = scale;
    m_dScaleY = scale;
    m_ZoomSlider.SetPos(sliderPos);
    m_ptCenter = centre;
}

void CKorvaneCtrl::SetTrackState(int trackMode, int trackDrawn, POINT down, POINT end)
{
    m_bTrackMode = trackMode;
    m_bTrackDrawn = trackDrawn;
    m_ptDown = down;
    m_ptTrackEnd = end;
}

int CKorvaneCtrl::SetNodeSelected(NodeKind kind, size_t index, int selected)
{
    auto mark = [&](auto& list) {
        OV_Guard<OV_Mutex> guard(list.lock);
        if (index >= list.items.size())
            return -1;
        list.items[index].selected = selected;
        return 0;
    };
    switch (kind) {
        case kCameras:
            return mark(m_lstCameras);
        case kSubMaps:
            return mark(m_lstSubMaps);
        case kAlarmDevs:
            return mark(m_lstAlarmDevs);
        case kDomains:
            return mark(m_lstDomains);
        case kAlarmInputs:
            return mark(m_lstAlarmInputs);
        case kAlarmOutputs:
            return mark(m_lstAlarmOutputs);
        case kDoors:
            return mark(m_lstDoors);
        case kSpotInputs:
            return mark(m_lstSpotInputs);
        case kSpotOutputs:
            return mark(m_lstSpotOutputs);
        default:
            return -1;
    }
}

void CKorvaneCtrl::RefreshOverview()
{
    // The overview repaints its own frame of the view.
    if (m_BreviewDlg.GetSafeHwnd() != 0 && m_BreviewDlg.IsWindowVisible())
        m_BreviewDlg.Invalidate(FALSE);
}

void CKorvaneCtrl::PaintMarks(const MapNodeView& view, int x, int y, int markSize, CDC* dc)
{
    if (view.state == 2)
        DrawListImage(m_ilMarks, kMarkAlarm, x, y, markSize, kImageTransparent, dc);
    else if (view.state == 3 && m_nFlashPhase != 0)
        DrawListImage(m_ilMarks, kMarkBlink, x, y, markSize, kImageTransparent, dc);
}

void CKorvaneCtrl::PaintNodeList(LockedNodeList<MapNodeView>& list, int type, int iconSize, int markSize, CDC* dc)
{
    const int labelOffset = (kLabelWidth - iconSize) / 2;
    const bool isDoor = type == kNodeDoor;
    OV_Guard<OV_Mutex> guard(list.lock);
    for (MapNodeView& view : list.items) {
        int keyType = type;
        int direction = 0;
        if (IsCameraType(type)) {
            const auto* camera = static_cast<const XMLCamera*>(view.element);
            keyType = view.typeOverride >= 1 ? view.typeOverride : camera != nullptr ? camera->type : view.type;
            direction = camera != nullptr ? camera->direction : 0;
        }
        std::string key;
        if (GetIconKey(keyType, direction, &key) != 0)
            continue;
        auto image = m_mapTypeImage.find(key);
        if (image == m_mapTypeImage.end())
            continue;
        const int x = static_cast<int>(view.x * m_dScaleX + m_ptOrigin.x);
        const int y = static_cast<int>(view.y * m_dScaleY + m_ptOrigin.y);
        if (isDoor) {
            DrawListImage(m_ilDoorMarks, kDoorImage, x, y, iconSize, kImageTransparent, dc);
            view.state = 3;
        } else {
            DrawListImage(image->second->images, kIconImage, x, y, iconSize,
                          view.selected != 0 ? kImageBlend50 : kImageTransparent, dc);
            PaintMarks(view, x, y, markSize, dc);
        }
        DrawNodeLabel(view.name, labelOffset, iconSize, view.selected != 0, m_ptOrigin, POINT{view.x, view.y}, dc);
    }
}

void CKorvaneCtrl::OnDraw(CDC* dc, const RECT& bounds)
{
    if (dc == nullptr)
        return;
    if (m_pCurMap == nullptr) {
        // Nothing shown yet: the view's background.
        dc->FillSolidRect(&bounds, kBandColour);
        return;
    }
    FillViewMargins(bounds, dc);
    ComputeViewOrigin(bounds);

    // The picture straight from its bitmap, smoothly scaled (no copy of it per paint).
    const int pw = static_cast<int>(m_nPicWidth * m_dScaleX);
    const int ph = static_cast<int>(m_nPicHeight * m_dScaleY);
    dc->SetStretchBltMode(HALFTONE);
    const std::shared_ptr<QImage> picture = m_bmpMap.Image();
    if (QPainter* painter = dc->Painter(); painter != nullptr && picture != nullptr && !picture->isNull()) {
        painter->save();
        painter->setCompositionMode(QPainter::CompositionMode_Source);
        painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter->drawImage(QRect(m_ptOrigin.x, m_ptOrigin.y, pw, ph), *picture, QRect(0, 0, m_nPicWidth, m_nPicHeight));
        painter->restore();
    }
    RefreshOverview();

    int s = 0;
    int h = 0;
    GetIconSize(&s, &h);
    const int labelOffset = (kLabelWidth - s) / 2;

    // Fixed order: later kinds cover earlier ones where they overlap.
    PaintNodeList(m_lstCameras, kNodeCamera, s, h, dc);
    PaintNodeList(m_lstAlarmDevs, kNodeAlarmDev, s, h, dc);
    auto emap = m_mapTypeImage.find("EMAP");
    if (emap != m_mapTypeImage.end()) {
        XMLMapParser* document = CurrentDocument();
        OV_Guard<OV_Mutex> guard(m_lstSubMaps.lock);
        for (const MapLinkView& link : m_lstSubMaps.items) {
            const int x = static_cast<int>(link.x * m_dScaleX + m_ptOrigin.x);
            const int y = static_cast<int>(link.y * m_dScaleY + m_ptOrigin.y);
            DrawListImage(emap->second->images, kIconImage, x, y, s, link.selected != 0 ? kImageBlend50 : kImageNormal,
                          dc);
            if (link.blink != 0 && m_nFlashPhase != 0)
                DrawListImage(m_ilMarks, kMarkBlink, x, y, h, kImageTransparent, dc);
            const std::string name = document != nullptr && link.map != nullptr ? MapName(link.map, m_pCurDomain) : "";
            DrawNodeLabel(name, labelOffset, s, link.selected != 0, m_ptOrigin, POINT{link.x, link.y}, dc);
        }
    }
    auto domains = m_mapTypeImage.find("DOMAINS");
    if (domains != m_mapTypeImage.end()) {
        OV_Guard<OV_Mutex> guard(m_lstDomains.lock);
        for (const DomainLinkView& link : m_lstDomains.items) {
            const int x = static_cast<int>(link.x * m_dScaleX + m_ptOrigin.x);
            const int y = static_cast<int>(link.y * m_dScaleY + m_ptOrigin.y);
            DrawListImage(domains->second->images, kIconImage, x, y, s,
                          link.selected != 0 ? kImageBlend50 : kImageNormal, dc);
            const std::string title = link.domain != nullptr ? std::string(link.domain->title) : std::string();
            DrawNodeLabel(title, labelOffset, s, link.selected != 0, m_ptOrigin, POINT{link.x, link.y}, dc);
        }
    }
    PaintNodeList(m_lstDoors, kNodeDoor, s, h, dc);
    PaintNodeList(m_lstAlarmInputs, kNodeAlarmInput, s, h, dc);
    PaintNodeList(m_lstAlarmOutputs, kNodeAlarmOutput, s, h, dc);
    PaintNodeList(m_lstSpotInputs, kNodeSpotInput, s, h, dc);
    PaintNodeList(m_lstSpotOutputs, kNodeSpotOutput, s, h, dc);

    DrawTrackFrame(dc);
}
