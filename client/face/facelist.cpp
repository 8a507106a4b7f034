/*
 * Shows newly detected faces as a strip that slides each new one into view, inside a pop-up that
 * can be wide or tall. CFaceList's WindowProc queues an arriving id; on its timer the strip pops
 * it, takes the record from the store, loads the picture and may start a second timer for the
 * slide. Painting draws the whole strip off screen and copies out the part VisibleOrigin selects,
 * and hit-testing adds the same origin, so both agree in mid-slide. The strip's mode must change
 * together with the window layout.
 */
#include "client/face/facelist.h"

#include <QPainter>
#include <algorithm>

#include "base/log/clogger.h"
#include "client/face/facerecords.h"
#include "client/face/facewindowservices.h"
#include "client/face/wndsnapmanager.h"
#include "model/datastore/datacenter.h"
#include "platform/ui/cdc.h"
#include "platform/ui/gdi.h"

using facewindows::Inside;
using qel::ui::ToQRect;

namespace {

constexpr int kListMaxFaces = 50;
constexpr int kListTrimFaces = 5;  // dropped, oldest first, when a new face finds the strip full
constexpr int kListMaxQueued = 2;  // ids waiting behind the one taken; more are dropped
// Indexed by mode, horizontal then vertical: a cell's 110 or 235 px plus a 6 px gap, which is also
// how far one slide travels.
constexpr int kCellStep[2] = {116, 241};
constexpr int kSlideStep[2] = {50, 80};
constexpr int kSlideTimerMs = 15;  // the slide-in steps (the timer layer's floor is 10 ms)
constexpr int kTakeTimerMs = 500;
// Must equal the sizes SwitchLayout gives the strip window (937 x 140 and 231 x 968), because
// RenderVisible draws an image of this size and CellAt rejects points beyond it.
constexpr int kVisibleWidth[2] = {937, 231};
constexpr int kVisibleHeight[2] = {140, 968};
constexpr DWORD kLayoutButtonStyle = 0x5000000B;  // child, visible, owner-drawn
constexpr UINT kHandCursor = 156;

}  // namespace

// ---- CImagePanelOpt ------------------------------------------------------------------------------

CImagePanelOpt::CImagePanelOpt(CFaceList& owner) : owner_(owner) {}

// strip_ is a member of CFaceList and so is destroyed before the CFaceWindow base, which keeps
// owner_.Services() usable here.
CImagePanelOpt::~CImagePanelOpt()
{
    for (const FaceSlot& slot : faces_)
        owner_.Services().deleteFile(slot.path);
}

BOOL CImagePanelOpt::Create(CWnd* parent)
{
    if (!CreateStrip("QelFacePanel", parent, kTakeTimerMs))
        return FALSE;
    LayoutCells();
    return TRUE;
}

void CImagePanelOpt::SetMode(int mode)
{
    // Anything but kVertical becomes horizontal, so mode_ stays a valid index into the two-element
    // tables.
    mode_ = mode == kVertical ? kVertical : kHorizontal;
    LayoutCells();
    Invalidate(FALSE);
}

void CImagePanelOpt::LayoutCells()
{
    cells_.clear();
    if (mode_ == kHorizontal) {
        for (int i = 0; i < 9; ++i)
            cells_.push_back(RECT{6 + 116 * i, 6, 6 + 116 * i + 110, 136});
    } else {
        for (int i = 0; i < 5; ++i)
            cells_.push_back(RECT{6, 6 + 241 * i, 225, 6 + 241 * i + 235});
    }
    cellIds_.assign(cells_.size(), -1);
}

int CImagePanelOpt::StripSize() const
{
    return mode_ == kHorizontal ? 1050 : 1211;
}

SIZE CImagePanelOpt::VisibleSize() const
{
    return SIZE{kVisibleWidth[mode_], kVisibleHeight[mode_]};
}

// The strip coordinate shown at the window's top left. Horizontally it rests at 1050 - 937 = 113;
// a slide begins at 1050 - 1053 = -3, with the newest cell (left edge 934) just outside the right
// edge, and reaches 113 at offset 116. Vertically it runs from 241 down to 0. Both slides end at
// the rest position, so clearing sliding_ causes no jump.
POINT CImagePanelOpt::VisibleOrigin() const
{
    if (mode_ == kHorizontal)
        return POINT{sliding_ ? StripSize() - 1053 + offset_[0] : StripSize() - kVisibleWidth[0], 0};
    return POINT{0, sliding_ ? kCellStep[1] - offset_[1] : 0};
}

int CImagePanelOpt::FaceOfCell(int cell) const
{
    const int count = static_cast<int>(faces_.size());
    if (cell < 0 || cell >= static_cast<int>(cells_.size()))
        return -1;
    // Age counts back from the newest face, the last in faces_. With nine cells and three faces,
    // cell 8 gives index 2, cell 6 gives index 0 and cell 5 gives -1, an empty cell.
    const int age = mode_ == kHorizontal ? static_cast<int>(cells_.size()) - 1 - cell : cell;  // 0 newest
    const int index = count - 1 - age;
    return index >= 0 ? index : -1;
}

int CImagePanelOpt::CellAt(POINT point) const
{
    const POINT origin = VisibleOrigin();
    const SIZE visible = VisibleSize();
    if (point.x < 0 || point.y < 0 || point.x >= visible.cx || point.y >= visible.cy)
        return -1;
    return facewindows::CellIndex(cells_, POINT{point.x + origin.x, point.y + origin.y});
}

void CImagePanelOpt::TakeNext()
{
    std::deque<int>& queue = owner_.Queue();
    int id = 0;
    if (!PopNext(queue, &id))
        return;
    FaceWindowServices& services = owner_.Services();
    QEL_LOG(LOG_FINE, "UI Size: %d", static_cast<int>(queue.size()));
    auto drop = [&services](const FACE_DETECT_RECORD& record, bool found) {
        QEL_LOG(LOG_FINE, found ? "Delete a valid file from being displayed in face detection list."
                                : "Delete a invalid file from face detection list.");
        services.deleteFile(found ? FacePicturePath(record) : std::string());
    };
    FACE_DETECT_RECORD record{};
    if (!TakeQueuedRecord(services.store ? services.store() : nullptr, queue, kListMaxQueued, drop, &id, &record))
        return;
    AddFace(id, FacePicturePath(record));
    // No new slide starts while the cursor is over a cell. Otherwise both offsets restart at 0, so
    // a face that arrives in mid-slide begins a fresh slide.
    if (!facewindows::CursorIn(*this, services, [this](POINT p) { return CellAt(p) >= 0; })) {
        offset_[0] = offset_[1] = 0;
        sliding_ = true;
        SetTimer(kSlideTimer, kSlideTimerMs);
    }
    Invalidate(FALSE);
}

void CImagePanelOpt::AddFace(int id, const std::string& path)
{
    FaceWindowServices& services = owner_.Services();
    facewindows::TrimOldest(faces_, kListMaxFaces, kListTrimFaces,
                            [&services](const FaceSlot& slot) { services.deleteFile(slot.path); });
    FaceSlot slot;
    slot.id = id;
    slot.path = path;
    slot.picture = services.loadPicture(path);
    // A loaded picture lives in memory, so its file can go at once. A file that fails to load
    // stays until the face is trimmed, double-clicked away or destroyed with the strip, and the
    // placeholder is drawn instead.
    if (!slot.picture.isNull())
        services.deleteFile(path);
    else
        slot.picture = services.placeholder();
    faces_.push_back(std::move(slot));
}

// One timer tick. The offset is capped at one cell step, so a horizontal slide goes 50, 100, 116
// and a vertical one 80, 160, 240, 241; the last value ends the slide and stops the timer.
void CImagePanelOpt::SlideStep()
{
    if (!sliding_) {
        KillTimer(kSlideTimer);
        return;
    }
    int& offset = offset_[mode_];
    offset = std::min(offset + kSlideStep[mode_], kCellStep[mode_]);
    const bool done = offset >= kCellStep[mode_];
    if (done) {
        offset_[0] = offset_[1] = 0;
        sliding_ = false;
        KillTimer(kSlideTimer);
    }
    Invalidate(FALSE);
}

QImage CImagePanelOpt::RenderStrip()
{
    const QSize size = mode_ == kHorizontal ? QSize(StripSize(), 140) : QSize(231, StripSize());
    QImage image(size, QImage::Format_RGB32);
    image.fill(facewindows::kDarkBack);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (size_t i = 0; i < cells_.size(); ++i) {
        RECT cell = cells_[i];
        // The hovered cell grows by 3 px on each side, half the 6 px gap, so it doesn't cover its
        // neighbours.
        if (static_cast<int>(i) == hover_) {
            cell.left -= 3;
            cell.top -= 3;
            cell.right += 3;
            cell.bottom += 3;
        }
        const int face = FaceOfCell(static_cast<int>(i));
        if (face < 0) {
            painter.fillRect(ToQRect(cell), QColor(facewindows::kLightBack));
            cellIds_[i] = -1;
        } else {
            painter.drawImage(ToQRect(cell), faces_[static_cast<size_t>(face)].picture);
            cellIds_[i] = faces_[static_cast<size_t>(face)].id;
        }
    }
    return image;
}

QImage CImagePanelOpt::RenderVisible()
{
    const QImage strip = RenderStrip();
    const SIZE visible = VisibleSize();
    const POINT origin = VisibleOrigin();
    QImage image(visible.cx, visible.cy, QImage::Format_RGB32);
    image.fill(facewindows::kDarkBack);
    QPainter painter(&image);
    painter.drawImage(-origin.x, -origin.y, strip);
    return image;
}

void CImagePanelOpt::OnPaint()
{
    facewindows::PaintImage(*this, RenderVisible());
}

void CImagePanelOpt::OnMouseMove(UINT flags, POINT point)
{
    RECT client{};
    GetClientRect(&client);
    if (!Inside(client, point)) {
        const bool changed = hover_ != -1;
        hover_ = -1;
        if (changed)
            Invalidate(FALSE);
        ReleaseCapture();
        return;
    }
    // Capture keeps mouse moves coming after the pointer leaves the window, which is how the
    // branch above gets to clear the hover and release the capture.
    SetCapture();
    const int cell = CellAt(point);
    if (cell != hover_) {
        hover_ = cell;
        Invalidate(FALSE);
    }
    CWnd::OnMouseMove(flags, point);
}

void CImagePanelOpt::RemoveFace(size_t index)
{
    // The index must be valid. Cells are assigned by age, so newer faces keep their cells and
    // older ones move one cell towards the newest end.
    owner_.Services().deleteFile(faces_[index].path);
    faces_.erase(faces_.begin() + static_cast<std::ptrdiff_t>(index));
}

void CImagePanelOpt::OnLButtonDblClk(UINT, POINT point)
{
    const int face = FaceOfCell(CellAt(point));
    if (face < 0)
        return;
    RemoveFace(static_cast<size_t>(face));
    Invalidate(FALSE);
}

// ---- CFaceList -----------------------------------------------------------------------------------

CFaceList::CFaceList(CWnd* parent, FaceWindowServices services, CWndSnapManager* snap)
    : CFaceWindow(IDD_FACE_LIST_DLG, 638, 120, "Face List", parent, std::move(services), snap), strip_(*this)
{
}

CFaceList::~CFaceList() = default;

void CFaceList::SetMatchList(CWnd* matchList, std::function<void()> placeBelow)
{
    matchList_ = matchList;
    placeMatchList_ = std::move(placeBelow);
}

BOOL CFaceList::OnInitDialog()
{
    InitFrame();
    strip_.Create(this);
    ShowBody(strip_);
    layoutButton_.Create("", kLayoutButtonStyle, RECT{}, this, IDC_FACE_LIST_LAYOUT);
    FrameSkin& skin = Skin();
    layoutButton_.SetSkin(skin.close[0], skin.close[1], skin.close[2], skin.close[3], 0, 1, 0, kHandCursor);
    RECT client{};
    GetClientRect(&client);
    layoutButton_.MoveWindow(client.right - 71, 0, 30, 18);
    return TRUE;
}

LRESULT CFaceList::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_FACE_DETECT_ARRIVED) {
        // The cast keeps the low 32 bits of wParam, so a negative id survives. Nothing is loaded
        // here; the strip's timer takes the id later.
        queue_.push_back(static_cast<int>(static_cast<int32_t>(wParam)));
        if (!IsWindowVisible() && !closed_) {
            ShowWindow(SW_SHOWNA);
            if (placeMatchList_)
                placeMatchList_();
        }
        return 0;
    }
    return CPopDlgFrame::WindowProc(message, wParam, lParam);
}

BOOL CFaceList::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == IDC_FACE_LIST_LAYOUT) {
        SwitchLayout();
        return TRUE;
    }
    return CPopDlgFrame::OnCommand(wParam, lParam);
}

void CFaceList::SwitchLayout()
{
    RECT r{};
    if (matchList_ != nullptr && matchList_->GetSafeHwnd() != 0) {
        matchList_->GetClientRect(&r);
        matchList_->ClientToScreen(&r);
    } else {
        GetWindowRect(&r);
    }
    const RECT work = services_.workArea(GetSafeHwnd());
    if (vertical_ == 0) {
        vertical_ = 1;
        strip_.SetMode(CImagePanelOpt::kVertical);
        // The whole column stays on the monitor (the work area may not start at 0).
        const int x = std::min<int>(r.right, work.right - 321);
        // The column's bottom meets that of the reference rectangle unless the top would go above
        // 0: a bottom of 1040 gives y = 17, one of 900 gives 0.
        const int y = std::max<int>(r.bottom - 1023, 0);
        MoveWindow(x, y, 321, 1023);
        strip_.MoveWindow(45, 30, 231, 968);
        layoutButton_.MoveWindow(250, 0, 30, 18);
    } else {
        vertical_ = 0;
        strip_.SetMode(CImagePanelOpt::kHorizontal);
        MoveWindow(r.left, r.top - 195, 957, 195);
        strip_.MoveWindow(10, 30, 937, 140);
        layoutButton_.MoveWindow(886, 0, 30, 18);
    }
    // The top-left area that both layouts cover: the column's width by the row's height.
    const RECT repaint{0, 0, 321, 195};
    InvalidateRect(&repaint);
}
