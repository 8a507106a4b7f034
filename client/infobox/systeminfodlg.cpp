/*
 * Keeps a list of text lines, oldest first, and moves it up one pixel per timer tick. Scroll drops
 * finished lines, lowers firstY_ and repaints; OnPaint and Scroll both go through LayOutLines,
 * which works out each line's place from firstY_ and sets its shown mark. That mark is 0 inside
 * the band and 1 outside it, and RecycleOne and DeleteFinished rely on it to spare lines in view.
 * The kind counts must follow the list, so lines enter through AddLine and leave through DropLine.
 */
#include "client/infobox/systeminfodlg.h"

#include <QFontMetrics>
#include <algorithm>
#include <utility>

#include "client/skin/barskin.h"
#include "platform/ui/cdc.h"
#include "ui/toolkit/messagedlg.h"
#include "ui/toolkit/skincommon.h"
#include "ui/toolkit/windowcodes.h"

namespace {

// The dialog font's LOGFONT height (MS Shell Dlg 8 at 96 pixels per inch).
constexpr int kDialogFontHeight = -11;

// The first maxChars characters of a UTF-8 text.
std::string CutToChars(const std::string& text, size_t maxChars)
{
    size_t chars = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // Cuts only where a new character begins, so a multi-byte character is never split.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            if (chars == maxChars)
                return text.substr(0, i);
            ++chars;
        }
    }
    return text;
}

}  // namespace

CSystemInfoDlg::CSystemInfoDlg(IBarHost& host, Translator translate) : host_(host), translate_(std::move(translate))
{
    RegisterTemplate();
}

CSystemInfoDlg::~CSystemInfoDlg() = default;

void CSystemInfoDlg::RegisterTemplate()
{
    qel::bars::RegisterChildTemplate(IDD_SYSTEM_INFO, 170, 30);
}

BOOL CSystemInfoDlg::Create(CWnd* parent)
{
    return CDialog::Create(IDD_SYSTEM_INFO, parent);
}

BOOL CSystemInfoDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    firstY_ = 14;
    bandTop_ = 0;
    // The band ends at -11 + 80 = 69, whatever the window's height; LayOutLines is given the real
    // height separately.
    bandBottom_ = kDialogFontHeight + 80;
    SetTimer(kInfoScrollTimer, 100);
    LOGFONT lf;
    lf.lfHeight = 14;
    std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", "Arial");
    font_.CreateFontIndirect(&lf);
    textHeight_ = std::max(kLineHeight, QFontMetrics(font_.Font()).height());
    return TRUE;
}

// Unlike an alarm, a text with recordId 0 is accepted here; the next Scroll removes it.
void CSystemInfoDlg::AddInfoText(int recordId, const std::string& text)
{
    AddLine(recordId, text, kInfo);
}

void CSystemInfoDlg::AddAlarmText(int recordId, const std::string& text)
{
    if (GetSafeHwnd() == 0 || recordId == 0)
        return;
    AddLine(recordId, text, kAlarm);
}

void CSystemInfoDlg::DropLine(std::list<STATICITEM>::iterator it)
{
    // The kind is read before the erase, which destroys the line.
    --(it->kind == kAlarm ? alarmCount_ : infoCount_);
    lines_.erase(it);
}

// Makes room by dropping the oldest line out of view. When a kind has fewer than four lines, a new
// line of that kind spares its own: information then replaces an alarm, and an alarm replaces
// either kind. If no line qualifies nothing is dropped, so the list can grow past ten.
void CSystemInfoDlg::RecycleOne(BYTE kind)
{
    auto firstShown = [this](int wantKind) {  // -1: either kind
        for (auto it = lines_.begin(); it != lines_.end(); ++it)
            if (it->shown == 1 && (wantKind < 0 || it->kind == wantKind))
                return it;
        return lines_.end();
    };
    std::list<STATICITEM>::iterator victim;
    if (kind == kInfo)
        victim = infoCount_ >= 4 ? firstShown(kInfo) : firstShown(kAlarm);
    else
        victim = alarmCount_ >= 4 ? firstShown(kAlarm) : firstShown(-1);
    if (victim != lines_.end())
        DropLine(victim);
}

void CSystemInfoDlg::AddLine(int recordId, const std::string& text, BYTE kind)
{
    // Room is made before the new line joins, since it starts with shown 1 and would itself be a
    // candidate.
    if (lines_.size() >= 10)
        RecycleOne(kind);
    STATICITEM item;
    item.text = CutToChars(text, STATICITEM::kMaxChars);
    item.kind = kind;
    item.shown = 1;
    item.recordId = recordId;
    lines_.push_back(std::move(item));
    ++(kind == kAlarm ? alarmCount_ : infoCount_);
}

void CSystemInfoDlg::DeleteFinished()
{
    for (auto it = lines_.begin(); it != lines_.end();) {
        const bool dropped = it->shown == 1 && recordHeld_ && !recordHeld_(it->recordId);
        // The iterator moves on before DropLine erases the line it pointed to.
        if (it->recordId == 0 || dropped)
            DropLine(it++);
        else
            ++it;
    }
}

void CSystemInfoDlg::Scroll()
{
    DeleteFinished();
    const int count = static_cast<int>(lines_.size());
    // The whole list has passed the top: three lines wrap when firstY_ reaches -45, restart at 70
    // and are laid out at 69. Empty lines count here too, although they take no place.
    if (firstY_ < 0 && firstY_ + kLineHeight * count <= bandTop_) {
        firstY_ = bandBottom_ + 1;
        // The last line is at -15 at the wrap and still marked inside the band, because
        // LayOutLines needs y + 15 below 0. Without this reset it would never be dropped once its
        // record is gone.
        for (STATICITEM& line : lines_)
            line.shown = 1;
        DeleteFinished();
    }
    --firstY_;
    if (GetSafeHwnd()) {
        Invalidate(FALSE);
        UpdateWindow();
    }
    // Renews the marks even when no painting took place, and without a dc leaves drawn_ as the
    // last painting set it.
    LayOutLines(nullptr);
}

void CSystemInfoDlg::LayOutLines(CDC* dc, int visibleHeight)
{
    if (dc)
        drawn_.clear();
    int y = firstY_;
    for (STATICITEM& line : lines_) {
        // Neither case advances y: an empty text leaves no gap, and once one line is below the
        // band the later ones are too.
        if (line.text.empty() || y > bandBottom_) {
            line.shown = 1;
            continue;
        }
        if (y + kLineHeight < bandTop_) {
            line.shown = 1;
        } else {
            line.shown = 0;
            if (dc && y >= 0 && y + textHeight_ <= visibleHeight) {
                drawn_.push_back(y);
                dc->SetTextColor(line.kind == kAlarm ? kAlarmColor : kInfoColor);
                dc->TextOut(left_, y, line.text);
            }
        }
        y += kLineHeight;
    }
}

void CSystemInfoDlg::OnTimer(UINT_PTR id)
{
    if (id == kInfoScrollTimer)
        Scroll();
    else
        CDialog::OnTimer(id);
}

void CSystemInfoDlg::OnPaint()
{
    CPaintDC dc(this);
    RECT client{};
    GetClientRect(&client);
    if (background_.m_hObject) {
        BITMAP info{};
        background_.GetBitmap(&info);
        CDC memory;
        memory.CreateCompatibleDC(&dc);
        memory.SelectObject(&background_);
        dc.StretchBlt(0, 0, client.right, client.bottom, &memory, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
    }
    dc.SelectObject(&font_);
    dc.SetBkMode(TRANSPARENT);
    LayOutLines(&dc, client.bottom);
}

void CSystemInfoDlg::OnMouseMove(UINT flags, POINT point)
{
    // Only the first move after entering stops the timer and asks for the leave message, without
    // which the lines would stay still.
    if (scrolling_) {
        KillTimer(kInfoScrollTimer);
        TRACKMOUSEEVENT track;
        track.dwFlags = TME_LEAVE;
        track.hwndTrack = GetSafeHwnd();
        TrackMouseEvent(&track);
        scrolling_ = false;
    }
    CDialog::OnMouseMove(flags, point);
}

void CSystemInfoDlg::OnMouseLeave()
{
    scrolling_ = true;
    SetTimer(kInfoScrollTimer, 100);
    CDialog::OnMouseLeave();
}

void CSystemInfoDlg::OnLButtonDown(UINT flags, POINT point)
{
    RECT client{};
    GetClientRect(&client);
    if (point.x >= client.left && point.x < client.right && point.y >= client.top && point.y < client.bottom)
        if (CWnd* main = host_.MainWindow())
            main->SendMessage(WM_SHOW_INFO_CENTRE);
    CDialog::OnLButtonDown(flags, point);
}

void CSystemInfoDlg::OnDestroy()
{
    KillTimer(kInfoScrollTimer);
    CDialog::OnDestroy();
}

void CSystemInfoDlg::SetBackground(const std::string& path)
{
    if (path.empty())
        return;
    // Loaded into a local first, so a failure keeps the old picture. Detach then hands the bitmap
    // over, so the local does not delete it.
    CBitmap loaded;
    if (!LoadBitmapFile(path, &loaded) || loaded.m_hObject == 0) {
        ShowMessageBoxEx(this, translate_("LoadBack sysinfo wnd failed!"), translate_("System Prompt"),
                         MB_ICONEXCLAMATION);
        return;
    }
    background_.DeleteObject();
    background_.Attach(loaded.Detach());
    backgroundPath_ = path;
    if (GetSafeHwnd())
        Invalidate(FALSE);
}
