/*
 * Shows a strip of faces above a list of recognition results, with a bar between them that folds
 * the list away. The dialog puts each arriving id into two queues; the strip and the list empty
 * their own on a timer, taking different record types from the store. Both keep picture paths
 * rather than pictures and load them while drawing, so the files must stay until an entry is
 * trimmed or its panel destroyed. Bar position, window height and the list's visibility all follow
 * expanded_.
 */
#include "client/face/facerecognizedlg.h"

#include <QFont>
#include <QPainter>
#include <algorithm>

#include "client/face/facerecords.h"
#include "client/face/facewindowservices.h"
#include "client/face/matchlist.h"
#include "model/datastore/datacenter.h"
#include "platform/ui/cdc.h"
#include "platform/ui/gdi.h"

using facewindows::Inside;
using facewindows::Join;
using qel::ui::ToQRect;

namespace {

constexpr int kTakeTimerMs = 500;
constexpr int kSlideTimerMs = 15;  // the slide-in steps (the timer layer's floor is 10 ms)
constexpr int kSlideStep = 30;
constexpr int kCellStep = 116;
constexpr int kStripMaxFaces = 20;
constexpr int kStripTrimFaces = 2;  // dropped, oldest first, when a new face finds the strip full
constexpr int kEntryHeight = CMatchItem::kHeight;
constexpr int kListHeight = 225;
constexpr DWORD kPanelStyle = WS_CHILD | WS_CLIPCHILDREN | WS_TABSTOP;

QImage PictureOrPlaceholder(const FaceWindowServices& services, const std::string& path)
{
    QImage picture = services.loadPicture(path);
    return picture.isNull() ? services.placeholder() : picture;
}

}  // namespace

// ---- CImagePanel ---------------------------------------------------------------------------------

CImagePanel::~CImagePanel()
{
    // The files are needed right up to this point, since RenderVisible loads the pictures again on
    // each paint.
    for (const std::string& path : paths_)
        owner_.Services().deleteFile(path);
}

BOOL CImagePanel::Create(CWnd* parent)
{
    if (!CreateStrip("QelFaceStrip", parent, kTakeTimerMs))
        return FALSE;
    LayoutCells();
    return TRUE;
}

// The cell count is the width in units of 122 px, rounded up, plus one. At 536 px that is (536 +
// 121) / 122 + 1 = 6 cells, the last from 586 to 696. Without a window, or at width 0, it gives a
// single cell, which RenderVisible reads as not yet laid out.
void CImagePanel::LayoutCells()
{
    RECT client{};
    if (GetSafeHwnd() != 0)
        GetClientRect(&client);
    const int width = std::max<int>(client.right, 0);
    const int count = (width + 121) / 122 + 1;
    cells_.clear();
    for (int i = 0; i < count; ++i)
        cells_.push_back(RECT{6 + kCellStep * i, 6, 6 + kCellStep * i + 110, 136});
}

int CImagePanel::StripWidth() const
{
    return cells_.empty() ? 0 : static_cast<int>(cells_.back().left) + kCellStep;
}

int CImagePanel::VisibleWidth() const
{
    RECT client{};
    GetClientRect(&client);
    return client.right;
}

void CImagePanel::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    LayoutCells();
}

int CImagePanel::CellAt(POINT point) const
{
    // The same origin as in RenderVisible; the two must change together or the hover marks the
    // wrong cell. At 536 px the strip is 586 + 116 = 702 wide, so the origin rests at 166. A slide
    // starts at 50, which puts the newest cell at 586 - 50 = 536, just outside the right edge.
    const int originX = StripWidth() - VisibleWidth() - (sliding_ ? kCellStep - offset_ : 0);
    return facewindows::CellIndex(cells_, POINT{point.x + originX, point.y});
}

void CImagePanel::TakeNext()
{
    int id = 0;
    if (!PopNext(owner_.FaceQueue(), &id))
        return;
    FaceWindowServices& services = owner_.Services();
    FACE_DETECT_RECORD record{};
    if (TakeFaceRecord(services.store ? services.store() : nullptr, id, &record)) {
        facewindows::TrimOldest(paths_, kStripMaxFaces, kStripTrimFaces, services.deleteFile);
        paths_.push_back(FacePicturePath(record));
    }
    if (!facewindows::CursorIn(*this, services, [this](POINT p) { return CellAt(p) >= 0; })) {
        offset_ = 0;
        sliding_ = true;
        SetTimer(kSlideTimer, kSlideTimerMs);
    }
    Invalidate(FALSE);
}

void CImagePanel::SlideStep()
{
    // Offsets run 30, 60, 90, 116. At 116 the origin equals the rest origin, so resetting the
    // offset and clearing sliding_ doesn't move the picture.
    offset_ = std::min(offset_ + kSlideStep, kCellStep);
    if (offset_ >= kCellStep) {
        offset_ = 0;
        sliding_ = false;
        KillTimer(kSlideTimer);
    }
    Invalidate(FALSE);
}

QImage CImagePanel::RenderVisible()
{
    if (cells_.size() <= 1)
        LayoutCells();
    const FaceWindowServices& services = owner_.Services();
    QImage strip(std::max(StripWidth(), 1), 140, QImage::Format_RGB32);
    strip.fill(facewindows::kDarkBack);
    {
        // The enclosing block ends this painter before strip is read as the source of the visible
        // image below.
        QPainter painter(&strip);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const int cells = static_cast<int>(cells_.size());
        const int count = static_cast<int>(paths_.size());
        for (int i = 0; i < cells; ++i) {
            RECT cell = cells_[static_cast<size_t>(i)];
            if (i == hover_)
                cell = RECT{cell.left - 3, cell.top - 3, cell.right + 3, cell.bottom + 3};
            // The rightmost cell shows the newest face. With six cells and two faces, cell 5 gets
            // index 1, cell 4 gets index 0 and cell 3 gives -1, drawn as an empty cell.
            const int face = count - 1 - (cells - 1 - i);
            if (face < 0)
                painter.fillRect(ToQRect(cell), QColor(facewindows::kLightBack));
            else
                painter.drawImage(ToQRect(cell), PictureOrPlaceholder(services, paths_[static_cast<size_t>(face)]));
        }
    }
    const int width = std::max(VisibleWidth(), 1);
    QImage image(width, 140, QImage::Format_RGB32);
    image.fill(facewindows::kDarkBack);
    QPainter painter(&image);
    const int originX = StripWidth() - width - (sliding_ ? kCellStep - offset_ : 0);
    painter.drawImage(-originX, 0, strip);
    return image;
}

void CImagePanel::OnPaint()
{
    facewindows::PaintImage(*this, RenderVisible());
}

void CImagePanel::OnMouseMove(UINT flags, POINT point)
{
    owner_.ClearBar();
    RECT client{};
    GetClientRect(&client);
    const int cell = Inside(client, point) ? CellAt(point) : -1;
    if (cell != hover_) {
        hover_ = cell;
        Invalidate(FALSE);
    }
    CWnd::OnMouseMove(flags, point);
}

// ---- CMatchItem ----------------------------------------------------------------------------------

BOOL CMatchItem::Create(CWnd* parent)
{
    return CWnd::Create("QelMatchItemOld", "CMatchItem", kPanelStyle, RECT{0, 0, 0, kHeight}, parent, 0);
}

void CMatchItem::SetEntry(const MatchItemEntry* entry)
{
    // The row keeps the pointer and copies nothing, so the entry must outlive it or be replaced by
    // another SetEntry call. The window check lets this run before Create.
    entry_ = entry;
    if (GetSafeHwnd() != 0)
        Invalidate(FALSE);
}

// The picture under the mouse is drawn larger. The left one grows 8 px on each side, from 130 x
// 160 to 146 x 176; the right one grows 8 px up, down and to the right but only 1 px to the left,
// giving 139 x 176.
RECT CMatchItem::PictureRect(int picture) const
{
    if (picture == 0)
        return hoverPicture_ == 0 ? RECT{7, 7, 153, 183} : RECT{15, 15, 145, 175};
    return hoverPicture_ == 1 ? RECT{170, 7, 309, 183} : RECT{171, 15, 301, 175};
}

QImage CMatchItem::Render(int width) const
{
    QImage image(std::max(width, 1), kHeight, QImage::Format_RGB32);
    image.fill(hovered_ ? facewindows::kHoverBack : facewindows::kDarkBack);
    if (entry_ == nullptr)
        return image;
    const FaceWindowServices& services = list_.Services();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(ToQRect(PictureRect(0)), PictureOrPlaceholder(services, entry_->facePath));
    // The candidate's picture beside it, under "Face From Database".
    painter.drawImage(ToQRect(PictureRect(1)), PictureOrPlaceholder(services, entry_->candidatePath));
    QFont normal("Arial");
    normal.setPixelSize(14);
    QFont bold("Arial");
    bold.setPixelSize(15);
    bold.setWeight(QFont::Bold);
    const auto tr = services.translate;
    const std::string format = tr("%s%s");
    struct Line {
        int y;
        bool bold;
        std::string text;
    };
    const Line lines[] = {
        {15, true, tr("Target Information From Database")},
        {37, false, Join(format, tr("Address:"), entry_->address)},
        {57, false, Join(format, tr("ID Code:"), entry_->idCode)},
        {77, false, Join(format, tr("Profession:"), entry_->name)},
        {130, true, tr("Video Information")},
        {150, false, Join(format, tr("Device Name:"), entry_->deviceName)},
        {170, false, Join(format, tr("Channel Name:"), entry_->channelName)},
        {190, false, Join(format, tr("Video Time:"), entry_->time)},
    };
    painter.setPen(Qt::white);
    for (const Line& line : lines) {
        painter.setFont(line.bold ? bold : normal);
        painter.drawText(QRect(350, line.y, std::max(width - 355, 1), 22), Qt::AlignLeft | Qt::AlignTop,
                         QString::fromStdString(line.text));
    }
    DrawCaption(painter, QString::fromStdString(tr("Face From Video")), QRect(0, 186, 146, 28));
    DrawCaption(painter, QString::fromStdString(tr("Face From Database")), QRect(170, 186, 146, 28));
    QPen border{QColor(facewindows::kLightBack)};
    border.setWidth(5);
    border.setJoinStyle(Qt::MiterJoin);
    painter.setPen(border);
    // A 5 px pen is centred on its path, so an inset of 2.5 px puts the whole border inside the
    // image, flush with its edges.
    painter.drawRect(QRectF(2.5, 2.5, image.width() - 5, kHeight - 5));
    return image;
}

void CMatchItem::OnMouseMove(UINT flags, POINT point)
{
    list_.Owner().ClearBar();
    TrackHover(point);
    CWnd::OnMouseMove(flags, point);
}

// ---- CItemPanel ----------------------------------------------------------------------------------

CItemPanel::CItemPanel(CFaceRecognizeDlg& owner)
    : CSnapListOver({kEntryHeight, kPage, 10, kTakeTimerMs, kSlideStep, facewindows::kLightBack, Qt::AlignCenter},
                    owner, *this)
{
}

// The rows point into entries_, so they are detached before the entries go. Both files of each
// entry are deleted here, as they were kept for drawing.
CItemPanel::~CItemPanel()
{
    item0_.SetEntry(nullptr);
    item1_.SetEntry(nullptr);
    for (const MatchItemEntry& e : entries_) {
        owner_.Services().deleteFile(e.facePath);
        owner_.Services().deleteFile(e.candidatePath);
    }
}

BOOL CItemPanel::Create(CWnd* parent)
{
    if (!CWnd::Create("QelMatchPanelOld", "CItemPanel", kPanelStyle | WS_VSCROLL, RECT{}, parent, 0))
        return FALSE;
    item0_.Create(this);
    item1_.Create(this);
    FinishCreate();
    return TRUE;
}

void CItemPanel::TakeNext()
{
    int id = 0;
    if (!PopNext(owner_.ResultQueue(), &id))
        return;
    FaceWindowServices& services = Services();
    auto record = std::make_unique<FACE_RECOGNITION_RECORD>();
    if (TakeFaceRecord(services.store ? services.store() : nullptr, id, record.get())) {
        facewindows::TrimOldest(entries_, kMaxEntries, kTrimEntries, [&services](const MatchItemEntry& entry) {
            services.deleteFile(entry.facePath);
            services.deleteFile(entry.candidatePath);
        });
        FaceMatchEntry texts;
        FillFaceMatchEntry(*record, &texts);
        MatchItemEntry entry;
        entry.time = texts.detectedTime;
        entry.facePath = texts.facePath;
        entry.candidatePath = texts.candidatePaths[0];
        entry.idCode = texts.idCode;
        entry.name = texts.name;
        entry.sequence = nextSequence_++;
        entries_.push_back(std::move(entry));
    }
    EntryAdded(facewindows::CursorIn(*this, services, [](POINT) { return true; }));
}

void CItemPanel::OnMouseMove(UINT flags, POINT point)
{
    owner_.ClearBar();
    CWnd::OnMouseMove(flags, point);
}

void CItemPanel::ShowEntry(int slot, int index)
{
    // A negative index blanks the row. The pointer refers into entries_, so rows must be shown
    // again after that container changes.
    Item(slot).SetEntry(index >= 0 ? &entries_[static_cast<size_t>(index)] : nullptr);
}

// ---- CFaceRecognizeDlg ---------------------------------------------------------------------------

CFaceRecognizeDlg::CFaceRecognizeDlg(CWnd* parent, FaceWindowServices services)
    : CFaceWindow(IDD_FACE_RECOGNIZE_DLG, 556, 272, "Face Recognition", parent, std::move(services), nullptr),
      strip_(*this),
      results_(*this)
{
}

CFaceRecognizeDlg::~CFaceRecognizeDlg() = default;

BOOL CFaceRecognizeDlg::OnInitDialog()
{
    RECT client{};
    GetClientRect(&client);
    strip_.Create(this);
    // Strip, bar and list fit together without gaps. With a client height of 500 the strip runs
    // from 30 to 226, the bar of BarRect from 226 to 250 and the list from 250 to 475, leaving 25
    // px at the bottom.
    strip_.MoveWindow(10, 30, client.right - 20, client.bottom - 304);
    results_.Create(this);
    results_.MoveWindow(10, client.bottom - 250, client.right - 20, kListHeight);
    strip_.ShowWindow(SW_SHOW);
    results_.ShowWindow(SW_SHOW);
    return CPopDlgFrame::OnInitDialog();
}

LRESULT CFaceRecognizeDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_FACE_RECOGNIZE_ARRIVED) {
        const int id = static_cast<int>(static_cast<int32_t>(wParam));
        // The same id goes to both queues because two separate records are taken for it, one by
        // the strip and one by the list.
        queue_.push_back(id);
        resultQueue_.push_back(id);
        return 0;
    }
    return CPopDlgFrame::WindowProc(message, wParam, lParam);
}

// The bar keeps its place when the list folds. Expanded, with a client height of 500, its bottom
// is 500 - 250 = 250; folded, the height is 500 - 225 = 275 and the bottom is 275 - 25 = 250.
RECT CFaceRecognizeDlg::BarRect() const
{
    RECT client{};
    GetClientRect(&client);
    const int bottom = client.bottom - (expanded_ ? 250 : 25);
    return RECT{10, bottom - 24, client.right - 10, bottom};
}

void CFaceRecognizeDlg::RepaintBar()
{
    const RECT bar = BarRect();
    InvalidateRect(&bar, FALSE);
}

// The child panels call this on their mouse moves, hence the early return that avoids needless
// repaints. It also cancels a pending press, so a later release on the bar doesn't toggle.
void CFaceRecognizeDlg::ClearBar()
{
    if (!barPressed_ && !barHover_)
        return;
    barPressed_ = false;
    barHover_ = false;
    RepaintBar();
}

void CFaceRecognizeDlg::Toggle()
{
    // Flipped first, because the new height and BarRect both depend on it. The window keeps its
    // top left corner and changes height by the list's 225 px.
    expanded_ = !expanded_;
    results_.ShowWindow(expanded_ ? SW_SHOW : SW_HIDE);
    RECT r{};
    GetWindowRect(&r);
    const int height = r.bottom - r.top + (expanded_ ? kListHeight : -kListHeight);
    MoveWindow(r.left, r.top, r.right - r.left, height);
    RECT client{};
    GetClientRect(&client);
    const RECT area{0, client.bottom - 25, client.right, client.bottom};
    InvalidateRect(&area, FALSE);
    RepaintBar();
}

QImage CFaceRecognizeDlg::RenderBar() const
{
    const RECT bar = BarRect();
    const int w = bar.right - bar.left;
    QImage image(std::max(w, 1), 24, QImage::Format_RGB32);
    image.fill(facewindows::kDarkBack);
    const QImage source = services_.collapseBar ? services_.collapseBar() : QImage();
    // The source areas used below reach column 25 + 15 = 40 and row 126 + 24 = 150. A smaller or
    // absent sheet leaves the bar plain.
    if (source.width() < 40 || source.height() < 150)
        return image;
    const int row = barPressed_ ? 101 : barHover_ ? 126 : 76;
    QPainter painter(&image);
    int x = 0;
    auto piece = [&](int sourceX, int sourceWidth, int width) {
        if (width <= 0)
            return;
        painter.drawImage(QRect(x, 0, width, 24), source, QRect(sourceX, row, sourceWidth, 24));
        x += width;
    };
    piece(1, 1, 1);
    piece(2, 3, (w + 15) / 2 - 1);
    piece(expanded_ ? 5 : 25, 15, 15);
    piece(20, 3, w / 2 - 16);
    piece(23, 1, 1);
    return image;
}

void CFaceRecognizeDlg::OnPaint()
{
    CPopDlgFrame::OnPaint();
    CPaintDC dc(this);  // a second painter of the same paint, after the frame's
    const RECT bar = BarRect();
    if (QPainter* painter = dc.Painter())
        painter->drawImage(bar.left, bar.top, RenderBar());
}

void CFaceRecognizeDlg::OnMouseMove(UINT flags, POINT point)
{
    const bool hover = Inside(BarRect(), point);
    if (hover != barHover_) {
        barHover_ = hover;
        RepaintBar();
    }
    CPopDlgFrame::OnMouseMove(flags, point);
}

void CFaceRecognizeDlg::OnLButtonDown(UINT flags, POINT point)
{
    barPressed_ = barHover_ = Inside(BarRect(), point);
    RepaintBar();
    // A press on the bar goes straight to CDialog and bypasses the frame's own handler; elsewhere
    // the frame handles it.
    if (barPressed_)
        CDialog::OnLButtonDown(flags, point);
    else
        CPopDlgFrame::OnLButtonDown(flags, point);
}

void CFaceRecognizeDlg::OnLButtonUp(UINT flags, POINT point)
{
    barHover_ = Inside(BarRect(), point);
    // Toggling needs both press and release on the bar. barHover_ is still right after Toggle, as
    // the bar doesn't move within the window.
    if (barPressed_ && barHover_)
        Toggle();
    barPressed_ = false;
    RepaintBar();
    CPopDlgFrame::OnLButtonUp(flags, point);
}

BOOL CFaceRecognizeDlg::OnMouseWheel(UINT, short delta, POINT point)
{
    // The wheel goes to the result list whatever the pointer's position.
    facewindows::ForwardWheel(results_, delta, point);
    return TRUE;
}
