/*
 * Sorts alarm and system records into tabbed lists and keeps rows, counts and captions in step. A
 * record enters through AddInfoRecord or its two helpers, waits in queue_, and on the timer
 * AddPending puts it into the page of its type and into page 0, so two pages share one record
 * pointer. Records trimmed from a full page leave both before they are released. Confirmations
 * come back from a page through RecordConfirmed, and OnInfoConfirmed lowers the count of the other
 * page holding the record. Create must come before the first record, because nothing is queued
 * without a window.
 */
#include "client/infocentre/allinfodlg.h"

#include <cstdio>

#include "base/log/clogger.h"
#include "platform/ui/dialogtemplates.h"
#include "ui/toolkit/skincommon.h"

namespace {

// The tabs in order: title key; the external-alarm page is index 2.
constexpr const char* kTitles[kInfoPages] = {"AllInfo",     "Dynamic Detect", "OutAlarm", "VideoLose",
                                             "Intel Alarm", "OtherAlarm",     "SysInfo"};

}  // namespace

// The base class is initialised before the members, so services.translate is still in place for
// the title and is moved away only afterwards.
CAllInfoDlg::CAllInfoDlg(InfoCentreServices services, CWnd* parent, std::string settingsFile)
    : CPopDlgFrame(services.translate("Information"), IDD_ALL_INFO_CENTRE, parent,
                   kFrameCloseButton | kFrameMaximizeButton, false),
      services_(std::move(services)),
      settingsFile_(std::move(settingsFile))
{
    RegisterTemplate();
}

CAllInfoDlg::~CAllInfoDlg()
{
    // Done here, while the object is still a CAllInfoDlg, so that the OnDestroy override runs;
    // from the base destructor a virtual call would no longer reach it.
    if (GetSafeHwnd() != 0)
        DestroyWindow();
    // The pages were given this and the address of services_, so they go while both exist. extern_
    // points into pages_ and must not be used after this loop.
    for (auto& page : pages_)
        page.reset();
    queue_.clear();
}

void CAllInfoDlg::RegisterTemplate()
{
    RegisterDialogTemplate(IDD_ALL_INFO_CENTRE, 458, 236, WS_POPUP | DS_SETFONT, {}, "Information");
}

BOOL CAllInfoDlg::Create(CWnd* parent)
{
    return CDialog::Create(IDD_ALL_INFO_CENTRE, parent);
}

BOOL CAllInfoDlg::Create(UINT, CWnd* parent)
{
    // The main window's panel template may be a stand-in of the same id: ours goes in first.
    RegisterTemplate();
    return Create(parent);
}

BOOL CAllInfoDlg::OnInitDialog()
{
    CPopDlgFrame::OnInitDialog();
    const qel::toolkit::SharedSkin& skin = qel::toolkit::GetSharedSkin();
    tabs_.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 10, 10}, this, IDC_ALL_INFO_TABS);
    tabs_.SetColors(skin.fontColor, skin.fontColor, skin.tabSelColor, skin.tabUnselColor, skin.dialogBkColor,
                    skin.dialogBkColor, skin.tabBorderColor);
    // The size is in tenths of a point: 100 makes a 10-point font.
    tabFont_.CreatePointFont(services_.fontSize, services_.fontFace.c_str());
    tabs_.SetTextFont(&tabFont_, false);
    Place();
    PlaceTabs();
    // The same i numbers the tab, the slot in pages_ and the title in kTitles. Page, WriteCaption
    // and OnInfoConfirmed rely on that match.
    for (int i = 0; i < kInfoPages; ++i) {
        if (i == kOutAlarmTab) {
            // Pages get the address of services_, not a copy, so hooks set later through SetHooks
            // reach them too.
            auto page = std::make_unique<CExternAlarmInfoPage>(i, &services_, settingsFile_);
            page->SetInfoCentre(this);
            if (!page->Create(&tabs_))
                QEL_LOG(LOG_WARNING, "information centre: the external alarm page could not be made");
            // A second, non-owning pointer with the full type, taken before the move; pages_ owns
            // the page only as a CWnd.
            extern_ = page.get();
            pages_[i] = std::move(page);
        } else {
            auto page = std::make_unique<CSubInfoPage>(i, &services_);
            page->Create(&tabs_, IDC_INFO_PAGE + static_cast<UINT>(i));
            page->SetOwner(this);
            page->SetInfoCentre(this);
            pages_[i] = std::move(page);
        }
        tabs_.AddPage(services_.translate(kTitles[i]), i, pages_[i].get());
    }
    tabs_.ActivatePage(0);
    SetTimer(kInfoQueueTimer, 1000);
    return TRUE;
}

void CAllInfoDlg::Place()
{
    const SIZE main = services_.mainWindowSize ? services_.mainWindowSize() : SIZE{1024, 768};
    const SIZE screen = services_.screenSize ? services_.screenSize() : SIZE{1920, 1080};
    // Without a real rectangle the main window is taken as centred. Screen 1280x1024 and main
    // 1024x739 give offsets 128 and 142, so right is 1082 and bottom 802. A negative offset is not
    // halved: the main window is then taken to start at 0.
    int offX = screen.cx - main.cx;
    if (offX > 0)
        offX /= 2;
    int offY = screen.cy - main.cy;
    if (offY > 0)
        offY /= 2;
    RECT window{}, client{};
    GetWindowRect(&window);
    GetClientRect(&client);
    // The lower right corner 70 pixels left of and 80 pixels above the main window's.
    int right = screen.cx - offX - 70;
    int bottom = screen.cy - offY - 80;
    // The real rectangle replaces the estimate; an unset service or an empty rectangle keeps it.
    if (const RECT frame = services_.mainWindowRect ? services_.mainWindowRect() : RECT{};
        frame.right > frame.left && frame.bottom > frame.top) {
        right = frame.right - 70;
        bottom = frame.bottom - 80;
    }
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    // The position is worked out from the client size while the window keeps its outer size.
    MoveWindow(right - width, bottom - height, window.right - window.left, window.bottom - window.top);
}

void CAllInfoDlg::PlaceTabs()
{
    // A size message can arrive while the window is being created, before OnInitDialog has made
    // the tabs.
    if (tabs_.GetSafeHwnd() == 0)
        return;
    RECT client{};
    GetClientRect(&client);
    const RECT& border = Skin().border;
    tabs_.MoveWindow(client.left + border.left, client.top + border.top,
                     client.right - client.left - border.left - border.right,
                     client.bottom - client.top - border.top - border.bottom);
}

void CAllInfoDlg::OnSize(UINT type, int cx, int cy)
{
    CPopDlgFrame::OnSize(type, cx, cy);
    PlaceTabs();
}

// Each opening places the centre over the main window as it stands then: the centre is made before
// the main window has its place, and the main window moves and maximises meanwhile. Maximised, the
// centre keeps its monitor.
void CAllInfoDlg::OnShowWindow(BOOL show, UINT status)
{
    CPopDlgFrame::OnShowWindow(show, status);
    if (show && !IsMaximized())
        Place();
}

void CAllInfoDlg::OnDestroy()
{
    CPopDlgFrame::OnDestroy();
    KillTimer(kInfoQueueTimer);
    // Only the windows go here. The page objects stay until the destructor, so Page and extern_
    // still point to live objects.
    for (auto& page : pages_)
        if (page && page->GetSafeHwnd() != 0)
            page->DestroyWindow();
}

// Null for the external-alarm tab, whose page is another class that the cast below would misread,
// and for every tab before OnInitDialog. Loops over all tabs use the null to skip.
CSubInfoPage* CAllInfoDlg::Page(int index) const
{
    if (index < 0 || index >= kInfoPages || index == kOutAlarmTab)
        return nullptr;
    return static_cast<CSubInfoPage*>(pages_[index].get());
}

void CAllInfoDlg::Enqueue(INFO_RECORD* record, const std::string& text)
{
    if (GetSafeHwnd() == 0 || record == nullptr || text.empty())
        return;
    // Only the pointer is queued, so the record must stay alive until the tick.
    queue_.emplace_back(record, InfoDisplayText(text));
}

void CAllInfoDlg::AddInfoText(INFO_RECORD* record, const std::string& text)
{
    Enqueue(record, text);
}

void CAllInfoDlg::AddAlarmInfo(INFO_RECORD* record, const std::string& text)
{
    // Enqueue tests the same, but the record is read and changed before that call.
    if (GetSafeHwnd() == 0 || record == nullptr || text.empty())
        return;
    // Grade 0 stands for not set; a grade already given, such as 5, stays. It is settled before
    // queueing because AddPending chooses the list by it.
    if (record->type == ALARM_RECORD_EXTERNAL && record->grade == 0)
        record->grade = static_cast<uint8_t>(
            services_.alarmInputGrade ? services_.alarmInputGrade(record->deviceId, record->channel) : 3);
    Enqueue(record, text);
}

void CAllInfoDlg::AddInfoRecord(INFO_RECORD* record, const std::string& text)
{
    // A null record takes the alarm branch, where AddAlarmInfo drops it.
    if (record != nullptr && record->type == ALARM_RECORD_SYSTEM_MESSAGE)
        AddInfoText(record, text);
    else
        AddAlarmInfo(record, text);
}

int CAllInfoDlg::SignalDealReply(int result, std::string text)
{
    // Touches neither window nor lists, which is why another thread may call this method.
    dealReply_.Signal(result, std::move(text));
    return 0;
}

void CAllInfoDlg::ShowIvsAlarmPicture(const std::string& picture, const std::string& record,
                                      const std::string& description)
{
    if (services_.hooks.openIvsPicture)
        services_.hooks.openIvsPicture(picture, record, description);
}

void CAllInfoDlg::RecordConfirmed(int index, INFO_RECORD* record)
{
    // Sent, not posted: both captions and the other page's count are up to date when the calling
    // page goes on.
    if (GetSafeHwnd() != 0)
        SendMessage(WM_INFO_CONFIRMED, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(record));
}

int CAllInfoDlg::UnconfirmedOf(int index) const
{
    if (index == kOutAlarmTab)
        return extern_ != nullptr ? extern_->GetUnconfirmedCount() : 0;
    const CSubInfoPage* page = Page(index);
    return page != nullptr ? page->GetUnconfirmedCount() : 0;
}

std::string CAllInfoDlg::GetPageTitle(int index) const
{
    if (index < 0 || index >= kInfoPages)
        return {};
    int rows = 0;
    if (index == kOutAlarmTab)
        rows = extern_ != nullptr ? extern_->GetRecordCount() : 0;
    else if (const CSubInfoPage* page = Page(index))
        rows = page->GetRecordCount();
    // Two 32-bit numbers take at most 11 characters each, so with the three signs and the final
    // zero 26 are enough.
    char counts[32];
    std::snprintf(counts, sizeof(counts), "(%d/%d)", UnconfirmedOf(index), rows);
    return services_.translate(kTitles[index]) + counts;
}

void CAllInfoDlg::WriteCaption(int index)
{
    if (tabs_.GetSafeHwnd() != 0)
        tabs_.SetTabText(index, GetPageTitle(index));
}

// Call it only once the records are out of both pages: a released record can be reused for the
// next alarm. The IVS id is read before the release for the same reason.
void CAllInfoDlg::ReleaseDropped(const std::vector<INFO_RECORD*>& dropped)
{
    for (INFO_RECORD* record : dropped) {
        if (record->type == ALARM_RECORD_INTELLIGENT && services_.deleteIvsFiles)
            services_.deleteIvsFiles(record->ivsAlarmId);
        if (services_.releaseRecord)
            services_.releaseRecord(record->id);
    }
}

// Makes room first, then adds: a page with 100 rows drops 10 and ends at 91. If the type's page is
// missing, it returns before page 0 is touched, so the two cannot disagree.
void CAllInfoDlg::AddPending(INFO_RECORD* record, const std::string& text)
{
    const int tab = InfoTabOfType(record->type);
    CSubInfoPage* all = Page(0);
    std::vector<INFO_RECORD*> dropped;
    if (tab == kOutAlarmTab) {
        if (extern_ == nullptr)
            return;
        // TrimOldest is not told the grade, so the list is chosen before it.
        extern_->SelectLevelList(record->grade);
        if (extern_->TrimOldest(&dropped, kInfoTrimRows) != 0 && !dropped.empty()) {
            all->RemoveRecords(dropped);
            // An external alarm stands in its grade's list and in the page's list of all grades,
            // so it is removed from this page as well; a plain page needs no such call.
            extern_->RemoveRecords(dropped);
            ReleaseDropped(dropped);
        }
        extern_->AddRecord(record, text);
    } else {
        CSubInfoPage* page = Page(tab);
        if (page == nullptr)
            return;
        if (page->TrimOldest(&dropped, kInfoTrimRows) != 0 && !dropped.empty()) {
            all->RemoveRecords(dropped);
            ReleaseDropped(dropped);
        }
        page->AddRecord(record, text);
    }
    // Page 0 is not trimmed by its own length. It loses rows through the RemoveRecords calls above
    // and so can hold more than 100.
    all->AddRecord(record, text);
    WriteCaption(0);
    WriteCaption(tab);
}

void CAllInfoDlg::OnTimer(UINT_PTR id)
{
    // Page 0 exists only after OnInitDialog; AddPending uses it unchecked.
    if (id == kInfoQueueTimer && !queue_.empty() && Page(0) != nullptr) {
        // Taken whole first: a hook run while adding could queue more for the next tick.
        std::deque<std::pair<INFO_RECORD*, std::string>> pending;
        pending.swap(queue_);
        // Serials and row colours are written once for the whole second.
        for (int i = 0; i < kInfoPages; ++i)
            if (CSubInfoPage* page = Page(i))
                page->BeginBatch();
        // Page returns null for this tab, so the loop above passed it over.
        if (extern_ != nullptr)
            extern_->BeginBatch();
        for (auto& [record, text] : pending)
            AddPending(record, text);
        for (int i = 0; i < kInfoPages; ++i)
            if (CSubInfoPage* page = Page(i))
                page->EndBatch();
        if (extern_ != nullptr)
            extern_->EndBatch();
        Invalidate(TRUE);
    }
    CPopDlgFrame::OnTimer(id);
}

LRESULT CAllInfoDlg::OnInfoConfirmed(int sender, INFO_RECORD* record)
{
    // A detached record is in no list, so there is no count to correct.
    if (record == nullptr || record->detached != 0 || sender < 0 || sender >= kInfoPages)
        return 0;
    WriteCaption(sender);
    // Stays 0 when another tab confirmed, so the second caption written below is that of page 0.
    int other = 0;
    if (sender != 0) {
        if (CSubInfoPage* all = Page(0)) {
            all->DecUnconfirmedCount();
            all->UpdateRowColors();
        }
    } else {
        other = InfoTabOfType(record->type);
        if (other == kOutAlarmTab) {
            if (extern_ != nullptr) {
                // This page keeps several lists, so it gets the record itself and not just a
                // lowered count.
                extern_->OnAllInfoConfirmed(record);
                extern_->RefreshColors();
            }
        } else if (CSubInfoPage* page = Page(other)) {
            page->DecUnconfirmedCount();
            page->UpdateRowColors();
        }
    }
    // Must follow the lowering above, or the caption would show the old count.
    WriteCaption(other);
    if (pages_[sender])
        pages_[sender]->Invalidate(TRUE);
    return 1;
}

LRESULT CAllInfoDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INFO_CONFIRMED)
        return OnInfoConfirmed(static_cast<int>(wParam), reinterpret_cast<INFO_RECORD*>(lParam));
    return CPopDlgFrame::WindowProc(message, wParam, lParam);
}
