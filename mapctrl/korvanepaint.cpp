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
#include "mapctrl/korvanemaps.h"
#include "platform/ui/cdc.h"
#include "platform/ui/sysinfo.h"

namespace {

using namespace qel::korvane;

// Picture index in a list; the icon is each TYPEIMAGE's only picture.
constexpr int kIconImage = 0;
constexpr int kMarkAlarm = 0;
constexpr int kMarkBlink = 1;
constexpr int kDoorImage = 1;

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

int CKorvanePainter::GetIconKey(int type, int direction, std::string* key)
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

std::vector<std::string> CKorvanePainter::LabelLines(const std::string& text, bool selected)
{
    const size_t chars = CharCount(text);
    const size_t perLine = CKorvaneCtrl::kLabelLineChars;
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

void CKorvanePainter::GetIconSize(int* iconSize, int* markSize) const
{
    int s = CKorvaneCtrl::kIconSize;
    int h = CKorvaneCtrl::kMarkSize;
    const int pos = owner_.SliderPos();
    if (owner_.m_bIconZoom != 0 && pos < 10) {
        s = static_cast<int>((1 + 0.1 * (10 - pos)) * CKorvaneCtrl::kIconSize);
        h = s / 2;
    }
    *iconSize = s;
    *markSize = h;
}

void CKorvanePainter::ComputeViewOrigin(const RECT& bounds)
{
    const int w = bounds.right - bounds.left;
    const int h = bounds.bottom - bounds.top;
    const int pw = static_cast<int>(owner_.m_nPicWidth * owner_.m_dScaleX);
    const int ph = static_cast<int>(owner_.m_nPicHeight * owner_.m_dScaleY);
    POINT origin{w / 2 - owner_.m_ptCenter.x, h / 2 - owner_.m_ptCenter.y};
    // A picture narrower than the view is centred; a wider one never leaves a gap at either side.
    if (w - pw > 0)
        origin.x = (w - pw) / 2;
    else
        origin.x = std::clamp(origin.x, w - pw, 0);
    if (h - ph > 0)
        origin.y = (h - ph) / 2;
    else
        origin.y = std::clamp(origin.y, h - ph, 0);
    owner_.m_ptOrigin = origin;
    owner_.m_ptCenter = POINT{w / 2 - origin.x, h / 2 - origin.y};
}

void CKorvanePainter::FillViewMargins(const RECT& bounds, CDC* dc)
{
    // The band's own paint would flicker over a rubber band being dragged.
    if (owner_.m_bTrackMode != 0 && owner_.m_bTrackDrawn != 0)
        return;
    const int a = (bounds.right - bounds.left) - static_cast<int>(owner_.m_nPicWidth * owner_.m_dScaleX);
    const int b = (bounds.bottom - bounds.top) - static_cast<int>(owner_.m_nPicHeight * owner_.m_dScaleY);
    if (a > 0) {
        const RECT left{bounds.left, bounds.top, a / 2, bounds.bottom};
        const RECT right{bounds.right - a / 2, bounds.top, bounds.right, bounds.bottom};
        dc->FillSolidRect(&left, CKorvaneCtrl::kBandColour);
        dc->FillSolidRect(&right, CKorvaneCtrl::kBandColour);
    }
    if (b > 0) {
        const RECT top{bounds.left, bounds.top, bounds.right, b / 2};
        const RECT bottom{bounds.left, bounds.bottom - b / 2, bounds.right, bounds.bottom};
        dc->FillSolidRect(&top, CKorvaneCtrl::kBandColour);
        dc->FillSolidRect(&bottom, CKorvaneCtrl::kBandColour);
    }
}

void CKorvanePainter::DrawNodeLabel(const std::string& text, int labelOffset, int iconSize, bool selected, POINT origin,
                                    POINT node, CDC* dc)
{
    const int left = static_cast<int>(node.x * owner_.m_dScaleX) + origin.x - labelOffset;
    int top = static_cast<int>(node.y * owner_.m_dScaleY) + origin.y + iconSize;
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    for (const std::string& line : LabelLines(text, selected)) {
        RECT box{left, top, left + CKorvaneCtrl::kLabelWidth, top + CKorvaneCtrl::kLabelLineHeight};
        if (!line.empty())
            dc->DrawText(line, &box, DT_CENTER | DT_SINGLELINE);
        top += CKorvaneCtrl::kLabelLineHeight;
    }
    dc->SetBkMode(oldMode);
}

int CKorvanePainter::DrawTrackFrame(CDC* dc)
{
    if (owner_.m_bTrackMode == 0 || owner_.m_bTrackDrawn == 0 || owner_.m_ptTrackEnd.x < 0)
        return -1;
    QPainter* painter = dc->Painter();
    if (painter == nullptr)
        return -1;
    const int left = std::min(owner_.m_ptDown.x, owner_.m_ptTrackEnd.x);
    const int right = std::max(owner_.m_ptDown.x, owner_.m_ptTrackEnd.x);
    const int top = std::min(owner_.m_ptDown.y, owner_.m_ptTrackEnd.y);
    const int bottom = std::max(owner_.m_ptDown.y, owner_.m_ptTrackEnd.y);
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

void CKorvanePainter::SetZoomState(double scale, int sliderPos, POINT centre)
{
    owner_.m_dScaleX = scale;
    owner_.m_dScaleY = scale;
    owner_.m_ZoomSlider.SetPos(sliderPos);
    owner_.m_ptCenter = centre;
}

void CKorvanePainter::SetTrackState(int trackMode, int trackDrawn, POINT down, POINT end)
{
    owner_.m_bTrackMode = trackMode;
    owner_.m_bTrackDrawn = trackDrawn;
    owner_.m_ptDown = down;
    owner_.m_ptTrackEnd = end;
}

int CKorvanePainter::SetNodeSelected(CKorvaneCtrl::NodeKind kind, size_t index, int selected)
{
    auto mark = [&](auto& list) {
        OV_Guard<OV_Mutex> guard(list.lock);
        if (index >= list.items.size())
            return -1;
        list.items[index].selected = selected;
        return 0;
    };
    switch (kind) {
        case CKorvaneCtrl::kCameras:
            return mark(owner_.m_lstCameras);
        case CKorvaneCtrl::kSubMaps:
            return mark(owner_.m_lstSubMaps);
        case CKorvaneCtrl::kAlarmDevs:
            return mark(owner_.m_lstAlarmDevs);
        case CKorvaneCtrl::kDomains:
            return mark(owner_.m_lstDomains);
        case CKorvaneCtrl::kAlarmInputs:
            return mark(owner_.m_lstAlarmInputs);
        case CKorvaneCtrl::kAlarmOutputs:
            return mark(owner_.m_lstAlarmOutputs);
        case CKorvaneCtrl::kDoors:
            return mark(owner_.m_lstDoors);
        case CKorvaneCtrl::kSpotInputs:
            return mark(owner_.m_lstSpotInputs);
        case CKorvaneCtrl::kSpotOutputs:
            return mark(owner_.m_lstSpotOutputs);
        default:
            return -1;
    }
}

void CKorvanePainter::RefreshOverview()
{
    // The overview repaints its own frame of the view.
    if (owner_.m_BreviewDlg.GetSafeHwnd() != 0 && owner_.m_BreviewDlg.IsWindowVisible())
        owner_.m_BreviewDlg.Invalidate(FALSE);
}

void CKorvanePainter::PaintMarks(const MapNodeView& view, int x, int y, int markSize, CDC* dc)
{
    if (view.state == 2)
        DrawListImage(owner_.m_ilMarks, kMarkAlarm, x, y, markSize, CKorvaneCtrl::kImageTransparent, dc);
    else if (view.state == 3 && owner_.m_nFlashPhase != 0)
        DrawListImage(owner_.m_ilMarks, kMarkBlink, x, y, markSize, CKorvaneCtrl::kImageTransparent, dc);
}

void CKorvanePainter::PaintNodeList(LockedNodeList<MapNodeView>& list, int type, int iconSize, int markSize, CDC* dc)
{
    const int labelOffset = (CKorvaneCtrl::kLabelWidth - iconSize) / 2;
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
        auto image = owner_.m_mapTypeImage.find(key);
        if (image == owner_.m_mapTypeImage.end())
            continue;
        const int x = static_cast<int>(view.x * owner_.m_dScaleX + owner_.m_ptOrigin.x);
        const int y = static_cast<int>(view.y * owner_.m_dScaleY + owner_.m_ptOrigin.y);
        if (isDoor) {
            DrawListImage(owner_.m_ilDoorMarks, kDoorImage, x, y, iconSize, CKorvaneCtrl::kImageTransparent, dc);
            view.state = 3;
        } else {
            DrawListImage(image->second->images, kIconImage, x, y, iconSize,
                          view.selected != 0 ? CKorvaneCtrl::kImageBlend50 : CKorvaneCtrl::kImageTransparent, dc);
            PaintMarks(view, x, y, markSize, dc);
        }
        DrawNodeLabel(view.name, labelOffset, iconSize, view.selected != 0, owner_.m_ptOrigin, POINT{view.x, view.y},
                      dc);
    }
}

void CKorvanePainter::OnDraw(CDC* dc, const RECT& bounds)
{
    if (dc == nullptr)
        return;
    if (owner_.m_pCurMap == nullptr) {
        // Nothing shown yet: the view's background.
        dc->FillSolidRect(&bounds, CKorvaneCtrl::kBandColour);
        return;
    }
    FillViewMargins(bounds, dc);
    ComputeViewOrigin(bounds);

    // The picture straight from its bitmap, smoothly scaled (no copy of it per paint).
    const int pw = static_cast<int>(owner_.m_nPicWidth * owner_.m_dScaleX);
    const int ph = static_cast<int>(owner_.m_nPicHeight * owner_.m_dScaleY);
    dc->SetStretchBltMode(HALFTONE);
    const std::shared_ptr<QImage> picture = owner_.m_bmpMap.Image();
    if (QPainter* painter = dc->Painter(); painter != nullptr && picture != nullptr && !picture->isNull()) {
        painter->save();
        painter->setCompositionMode(QPainter::CompositionMode_Source);
        painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter->drawImage(QRect(owner_.m_ptOrigin.x, owner_.m_ptOrigin.y, pw, ph), *picture,
                           QRect(0, 0, owner_.m_nPicWidth, owner_.m_nPicHeight));
        painter->restore();
    }
    RefreshOverview();

    int s = 0;
    int h = 0;
    GetIconSize(&s, &h);
    const int labelOffset = (CKorvaneCtrl::kLabelWidth - s) / 2;

    // Fixed order: later kinds cover earlier ones where they overlap.
    PaintNodeList(owner_.m_lstCameras, kNodeCamera, s, h, dc);
    PaintNodeList(owner_.m_lstAlarmDevs, kNodeAlarmDev, s, h, dc);
    auto emap = owner_.m_mapTypeImage.find("EMAP");
    if (emap != owner_.m_mapTypeImage.end()) {
        XMLMapParser* document = owner_.CurrentDocument();
        OV_Guard<OV_Mutex> guard(owner_.m_lstSubMaps.lock);
        for (const MapLinkView& link : owner_.m_lstSubMaps.items) {
            const int x = static_cast<int>(link.x * owner_.m_dScaleX + owner_.m_ptOrigin.x);
            const int y = static_cast<int>(link.y * owner_.m_dScaleY + owner_.m_ptOrigin.y);
            DrawListImage(emap->second->images, kIconImage, x, y, s,
                          link.selected != 0 ? CKorvaneCtrl::kImageBlend50 : CKorvaneCtrl::kImageNormal, dc);
            if (link.blink != 0 && owner_.m_nFlashPhase != 0)
                DrawListImage(owner_.m_ilMarks, kMarkBlink, x, y, h, CKorvaneCtrl::kImageTransparent, dc);
            const std::string name =
                document != nullptr && link.map != nullptr ? owner_.maps_->MapName(link.map, owner_.m_pCurDomain) : "";
            DrawNodeLabel(name, labelOffset, s, link.selected != 0, owner_.m_ptOrigin, POINT{link.x, link.y}, dc);
        }
    }
    auto domains = owner_.m_mapTypeImage.find("DOMAINS");
    if (domains != owner_.m_mapTypeImage.end()) {
        OV_Guard<OV_Mutex> guard(owner_.m_lstDomains.lock);
        for (const DomainLinkView& link : owner_.m_lstDomains.items) {
            const int x = static_cast<int>(link.x * owner_.m_dScaleX + owner_.m_ptOrigin.x);
            const int y = static_cast<int>(link.y * owner_.m_dScaleY + owner_.m_ptOrigin.y);
            DrawListImage(domains->second->images, kIconImage, x, y, s,
                          link.selected != 0 ? CKorvaneCtrl::kImageBlend50 : CKorvaneCtrl::kImageNormal, dc);
            const std::string title = link.domain != nullptr ? std::string(link.domain->title) : std::string();
            DrawNodeLabel(title, labelOffset, s, link.selected != 0, owner_.m_ptOrigin, POINT{link.x, link.y}, dc);
        }
    }
    PaintNodeList(owner_.m_lstDoors, kNodeDoor, s, h, dc);
    PaintNodeList(owner_.m_lstAlarmInputs, kNodeAlarmInput, s, h, dc);
    PaintNodeList(owner_.m_lstAlarmOutputs, kNodeAlarmOutput, s, h, dc);
    PaintNodeList(owner_.m_lstSpotInputs, kNodeSpotInput, s, h, dc);
    PaintNodeList(owner_.m_lstSpotOutputs, kNodeSpotOutput, s, h, dc);

    DrawTrackFrame(dc);
}
