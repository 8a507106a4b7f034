/*
 * Carries an alarm id of a matched face from a window message to a painted row. WindowProc queues
 * the id and may show the window; the list's TakeNext pops it, fetches the record, builds an entry
 * with its pictures loaded and starts the base list's layout, which calls ShowEntry to copy
 * entries into the two item windows. Items paint from their own copy and hand drags, double clicks
 * and the wheel back to the window or the list. The queue belongs to the window, the entries and
 * their picture files to the list, so an entry that leaves the list has to pass through
 * DeleteFiles.
 */
#include "client/face/matchlist.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

#include "base/log/clogger.h"
#include "client/face/facewindowservices.h"
#include "client/face/wndsnapmanager.h"
#include "model/datastore/datacenter.h"
#include "platform/ui/cdc.h"
#include "platform/ui/gdi.h"

using facewindows::Inside;
using facewindows::Join;
using qel::ui::ToQRect;

namespace {

constexpr int kTakeTimerMs = 1000;
// A 200-pixel entry comes in over three steps: 80, 160, then 240 capped to 200.
constexpr int kSlideStep = 80;
constexpr int kMatchMaxQueued = 5;  // ids waiting behind the one taken; more are dropped
constexpr int kEntryHeight = CMatchItemOpt::kHeight;
constexpr int kPictureX[4] = {18, 166, 314, 462};
constexpr int kTextX = 640;
constexpr int kCaptionWidth = 146;  // a picture's column
constexpr int kLineY[8] = {15, 38, 59, 80, 107, 128, 149, 170};
constexpr DWORD kListStyle = WS_CHILD | WS_CLIPCHILDREN | WS_VSCROLL | WS_TABSTOP;
constexpr DWORD kItemStyle = WS_CHILD | WS_CLIPCHILDREN | WS_TABSTOP;

// The similarity caption: its translated format with "%d" the number and "%%" a percent sign.
std::string SimilarityCaption(const std::string& format, int similarity)
{
    // The translated format is walked by hand, so other conversions in it are copied as they stand
    // instead of reading a missing argument. "(Similarity:%d%%)" with 93 gives "(Similarity:93%)";
    // a lone % at the end is kept, because the i + 1 test fails there.
    std::string out;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 'd') {
            out += std::to_string(similarity);
            ++i;
        } else if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == '%') {
            out += '%';
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

QFont ItemFont(bool bold)
{
    QFont font("Arial");
    font.setPixelSize(bold ? 15 : 14);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    return font;
}

}  // namespace

void DrawCaption(QPainter& painter, const QString& caption, const QRect& box)
{
    // Bold and centred; a caption too wide for its column is drawn smaller, and split before its
    // "(" into two lines when even that does not fit.
    QFont font = ItemFont(true);
    for (int size = 15; size >= 12; --size) {
        font.setPixelSize(size);
        if (QFontMetrics(font).horizontalAdvance(caption) <= box.width()) {
            painter.setFont(font);
            painter.drawText(QRect(box.left(), box.top() + 2, box.width(), 20),
                             Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, caption);
            return;
        }
    }
    // Reached when the caption is too wide even at 12 pixels. "Face From Database(Best Matched)"
    // becomes "Face From Database" over "(Best Matched)"; without a "(" after the first character
    // the whole caption goes on the upper line and the lower one stays empty.
    const int split = caption.indexOf('(');
    const QString first = split > 0 ? caption.left(split) : caption;
    const QString second = split > 0 ? caption.mid(split) : QString();
    font.setPixelSize(12);
    // Both halves share one size, the wider one deciding it; shrinking stops at 8 pixels even if
    // the text is still too wide.
    for (int size = 12; size > 8 && (QFontMetrics(font).horizontalAdvance(first) > box.width() ||
                                     QFontMetrics(font).horizontalAdvance(second) > box.width());)
        font.setPixelSize(--size);
    painter.setFont(font);
    const int line = box.height() / 2;
    painter.drawText(QRect(box.left(), box.top(), box.width(), line), Qt::AlignCenter | Qt::TextSingleLine, first);
    painter.drawText(QRect(box.left(), box.top() + line, box.width(), line), Qt::AlignCenter | Qt::TextSingleLine,
                     second);
}

MatchItemTexts MatchEntryTexts(const FaceMatchEntry& entry, const FaceWindowServices& services)
{
    const auto tr = services.translate;
    MatchItemTexts t;
    t.captions[0] = tr("Face From Video");
    static const char* const kUnmatched[3] = {"Face From Database(Best Matched)", "Face From Database(Well Matched)",
                                              "Face From Database(Matched)"};
    for (int k = 0; k < 3; ++k) {
        // A candidate beyond the record's count is treated like one with similarity 0: its caption
        // names the rank instead of a number.
        const int similarity = k < entry.count ? entry.similarities[static_cast<size_t>(k)] : 0;
        t.captions[static_cast<size_t>(k) + 1] =
            similarity != 0 ? SimilarityCaption(tr("Face From Database(Similarity:%d%%)"), similarity)
                            : tr(kUnmatched[k]);
    }
    const std::string format = tr("%s%s");
    t.lines = {tr("Target Information From Database"),
               Join(format, tr("Candidate Name:"), entry.name),
               Join(format, tr("ID Code:"), entry.idCode),
               Join(format, tr("Sex:"), entry.sex),
               tr("Video Information"),
               Join(format, tr("Device Name:"), entry.deviceName),
               Join(format, tr("Channel Name:"), entry.channelName),
               Join(format, tr("Detected Time:"), entry.detectedTime)};
    return t;
}

// ---- CMatchItemOpt -------------------------------------------------------------------------------

BOOL CMatchItemOpt::Create(CWnd* parent, const RECT& rect)
{
    return CWnd::Create("QelMatchItem", "CMatchItemOpt", kItemStyle, rect, parent, 0);
}

void CMatchItemOpt::SetEntry(const FaceMatchEntry& entry)
{
    // The item keeps a copy, so it can still paint after the list has trimmed or erased its entry.
    entry_ = entry;
    if (GetSafeHwnd() != 0)
        Invalidate(FALSE);
}

RECT CMatchItemOpt::PictureRect(int picture) const
{
    // The hovered picture grows from 130 x 145 to 150 x 161 pixels. TrackHover tests against this
    // same rectangle, so the pointer must leave the enlarged picture before the hover ends.
    // Columns are 148 apart, so an enlarged picture (up to x + 138) stays clear of the next one,
    // and its bottom at 168 is where the captions begin.
    const int x = kPictureX[picture];
    if (picture == hoverPicture_)
        return RECT{x - 12, 7, x + 138, 168};
    return RECT{x, 15, x + 130, 160};
}

QImage CMatchItemOpt::Render(int width) const
{
    QImage image(std::max(width, 1), kHeight, QImage::Format_RGB32);
    image.fill(hovered_ ? facewindows::kHoverBack : facewindows::kDarkBack);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const MatchItemTexts texts = MatchEntryTexts(entry_, list_.Services());
    const QImage* pictures[4] = {&entry_.face, &entry_.candidates[0], &entry_.candidates[1], &entry_.candidates[2]};
    for (int i = 0; i < 4; ++i) {
        if (!pictures[i]->isNull())
            painter.drawImage(ToQRect(PictureRect(i)), *pictures[i]);
    }
    painter.setPen(Qt::white);
    for (size_t i = 0; i < texts.lines.size(); ++i) {
        painter.setFont(ItemFont(i == 0 || i == 4));
        painter.drawText(QRect(kTextX, kLineY[i], std::max(width - kTextX - 5, 1), 22),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, QString::fromStdString(texts.lines[i]));
    }
    // Each caption is centred under its picture: for the first, 18 + 65 - 73 = 10, so its column
    // runs from 10 to 156 and the next starts at 158.
    for (int i = 0; i < 4; ++i)
        DrawCaption(painter, QString::fromStdString(texts.captions[static_cast<size_t>(i)]),
                    QRect(kPictureX[i] + 65 - kCaptionWidth / 2, 168, kCaptionWidth, 28));
    // Drawn last, over anything that reaches the edge. A 5-pixel pen centred 2.5 pixels inside
    // covers exactly the outer 5 pixels, the strip TrackHover leaves out.
    QPen border{QColor(facewindows::kLightBack)};
    border.setWidth(5);
    border.setJoinStyle(Qt::MiterJoin);
    painter.setPen(border);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(2.5, 2.5, image.width() - 5, kHeight - 5));
    return image;
}

void CMatchItemOpt::OnMouseMove(UINT flags, POINT point)
{
    RECT client{};
    GetClientRect(&client);
    // The item keeps the mouse while it is over it, so that leaving it clears the hover.
    if (Inside(client, point))
        SetCapture();
    else
        ReleaseCapture();
    // With the mouse captured, the move that leaves the item still arrives here, with a point
    // outside the client area, and that resets the hover.
    TrackHover(point);
    CWnd::OnMouseMove(flags, point);
}

void CMatchItemOpt::OnLButtonDown(UINT flags, POINT point)
{
    // A press on an item is passed to the window two levels up as a press on its title bar, so the
    // window can be dragged by its contents. That message carries screen coordinates, hence the
    // conversion.
    CWnd* list = GetParent();
    CWnd* window = list != nullptr ? list->GetParent() : nullptr;
    if (window != nullptr) {
        POINT screen = point;
        ClientToScreen(&screen);
        window->SendMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(screen.x, screen.y));
    }
    CWnd::OnLButtonDown(flags, point);
}

void CMatchItemOpt::OnLButtonDblClk(UINT, POINT)
{
    // The number goes by value: the removal lays the list out again, which can overwrite entry_
    // while the call is still running.
    list_.RemoveEntry(entry_.sequence);
}

BOOL CMatchItemOpt::OnMouseWheel(UINT flags, short delta, POINT point)
{
    // The match list turns the wheel into the list's scrolling.
    CWnd* window = list_.GetParent();
    if (window == nullptr)
        return TRUE;
    return window->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(flags, static_cast<uint16_t>(delta)),
                               MAKELPARAM(point.x, point.y)) != 0;
}

BOOL CMatchItemOpt::PreTranslateMessage(MSG* msg)
{
    // Enter is consumed here, so it does not reach the dialog's own key handling.
    if (msg != nullptr && msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN)
        return TRUE;
    return CWnd::PreTranslateMessage(msg);
}

// ---- CItemPanelOpt -------------------------------------------------------------------------------

CItemPanelOpt::CItemPanelOpt(CMatchList& owner)
    : CSnapListOver({kEntryHeight, kPage, kWheelStep, kTakeTimerMs, kSlideStep, facewindows::kLightBack,
                     Qt::AlignCenter | Qt::TextSingleLine, 3},
                    owner, *this)
{
}

CItemPanelOpt::~CItemPanelOpt()
{
    // The list is a member of its owner, so the services, held in the owner's base class, still
    // exist at this point.
    for (const FaceMatchEntry& entry : entries_)
        DeleteFiles(entry);
}

BOOL CItemPanelOpt::Create(CWnd* parent)
{
    if (!CWnd::Create("QelMatchPanel", "CItemPanelOpt", kListStyle, RECT{}, parent, 0))
        return FALSE;
    item0_.Create(this, RECT{0, 0, 0, kEntryHeight});
    item1_.Create(this, RECT{0, 0, 0, kEntryHeight});
    item0_.ShowWindow(SW_SHOW);
    item1_.ShowWindow(SW_SHOW);
    // Comes last because it lays out the item windows, which must exist by then; it also gives
    // them their real width and hides those without an entry.
    FinishCreate();
    return TRUE;
}

void CItemPanelOpt::DeleteFiles(const FaceMatchEntry& entry)
{
    FaceWindowServices& services = Services();
    // May run on files that were already deleted after loading, so deleteFile has to accept a path
    // that no longer exists.
    services.deleteFile(entry.facePath);
    for (const std::string& path : entry.candidatePaths)
        services.deleteFile(path);
}

FaceMatchEntry& CItemPanelOpt::AddEntry()
{
    // Room is made first: with 20 entries the two oldest go, together with their files, and the
    // new one becomes the 19th.
    facewindows::TrimOldest(entries_, kMaxEntries, kTrimEntries,
                            [this](const FaceMatchEntry& entry) { DeleteFiles(entry); });
    entries_.emplace_back();
    // Indexes shift when old entries are dropped; the sequence number does not, so an item names
    // its entry by it.
    entries_.back().sequence = nextSequence_++;
    return entries_.back();
}

void CItemPanelOpt::TakeNext()
{
    std::deque<int>& queue = owner_.Queue();
    int id = 0;
    if (!PopNext(queue, &id))
        return;
    FaceWindowServices& services = Services();
    CDataCenter* store = services.store ? services.store() : nullptr;
    auto drop = [this](const FACE_RECOGNITION_RECORD& record, bool found) {
        QEL_LOG(LOG_FINE, found ? "Delete a valid file from being displayed in match list."
                                : "Delete a invalid file from match list.");
        FaceMatchEntry dropped;
        // Filled just to learn the picture paths; without a record the entry stays as constructed.
        if (found)
            FillFaceMatchEntry(record, &dropped);
        DeleteFiles(dropped);
    };
    auto record = std::make_unique<FACE_RECOGNITION_RECORD>();
    if (!TakeQueuedRecord(store, queue, kMatchMaxQueued, drop, &id, record.get()))
        return;
    FaceMatchEntry& entry = AddEntry();
    FillFaceMatchEntry(*record, &entry);
    FillFaceMatchDevice(store, *record, &entry);
    // Candidates 4 and 5 are never shown.
    for (size_t k = 3; k < entry.candidatePaths.size(); ++k)
        services.deleteFile(entry.candidatePaths[k]);
    // The file is deleted once its picture is in memory. If loading fails, a placeholder is shown
    // and the file stays until the entry leaves the list or the list is destroyed. The same holds
    // for a candidate with similarity 0, whose file is not loaded at all.
    auto load = [&services](const std::string& path) {
        QImage picture = services.loadPicture(path);
        if (picture.isNull())
            return services.placeholder();
        services.deleteFile(path);
        return picture;
    };
    entry.face = load(entry.facePath);
    for (size_t k = 0; k < entry.candidates.size(); ++k)
        entry.candidates[k] = entry.similarities[k] != 0 ? load(entry.candidatePaths[k]) : services.placeholder();
    // Must follow the loading: the layout it starts copies the entry into an item, and pictures
    // set later would not show. The predicate accepts every point, so no part of the list is
    // excluded from the cursor test.
    EntryAdded(facewindows::CursorIn(*this, services, [](POINT) { return true; }));
}

void CItemPanelOpt::RemoveEntry(int sequence)
{
    const auto it = std::find_if(entries_.begin(), entries_.end(),
                                 [sequence](const FaceMatchEntry& e) { return e.sequence == sequence; });
    if (it == entries_.end())
        return;
    // Does nothing when the position is already 0, so the layout after the erase has to be called
    // explicitly.
    ScrollTo(0);
    DeleteFiles(*it);
    entries_.erase(it);
    position_ = std::min(position_, MaxPosition());
    LayoutItems();
}

void CItemPanelOpt::ShowEntry(int slot, int index)
{
    // For -1 the item keeps its old entry, which does no harm as the layout hides that window.
    if (index >= 0)
        Item(slot).SetEntry(entries_[static_cast<size_t>(index)]);
}

// ---- CMatchList ----------------------------------------------------------------------------------

CMatchList::CMatchList(CWnd* parent, FaceWindowServices services, CWndSnapManager* snap)
    : CFaceWindow(IDD_MATCH_LIST_DLG, 638, 158, "Face Match List", parent, std::move(services), snap), list_(*this)
{
}

CMatchList::~CMatchList() = default;

BOOL CMatchList::OnInitDialog()
{
    InitFrame();
    list_.Create(this);
    ShowBody(list_);
    return TRUE;
}

void CMatchList::PlaceBelowFaceList()
{
    if (faceList_ == nullptr || faceList_->GetSafeHwnd() == 0 || GetSafeHwnd() == 0)
        return;
    // The client rectangle is converted to screen coordinates, which a top-level window is moved
    // in.
    RECT face{};
    faceList_->GetClientRect(&face);
    faceList_->ClientToScreen(&face);
    RECT mine{};
    GetWindowRect(&mine);
    MoveWindow(face.left, face.bottom, mine.right - mine.left, mine.bottom - mine.top);
}

LRESULT CMatchList::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_FACE_MATCH_ARRIVED) {
        // The id is queued even if the window stays hidden. The cast takes the low 32 bits of
        // wParam with their sign.
        queue_.push_back(static_cast<int>(static_cast<int32_t>(wParam)));
        if (!IsWindowVisible() && !closed_) {
            // Placed before it is shown, so it does not appear elsewhere first; SW_SHOWNA leaves
            // the activation where it is.
            PlaceBelowFaceList();
            ShowWindow(SW_SHOWNA);
        }
        return 0;
    }
    return CPopDlgFrame::WindowProc(message, wParam, lParam);
}

BOOL CMatchList::OnMouseWheel(UINT, short delta, POINT point)
{
    facewindows::ForwardWheel(list_, delta, point);
    return TRUE;
}
