/*
 * Lets a user search for video tags by keyword and advanced criteria, list them, view or delete
 * them, and play the recording around one. Each request follows one path: a sequence number is
 * drawn, the details are put in the shared store under it, a command carrying that key is sent,
 * and a page timer guards the wait. A non-zero pending number marks a request still under way. The
 * list control and rows_ must stay in step, because a row number is used as an index into both.
 * The panel at the end connects the page to the playback window through callbacks.
 */
#include "client/playback/playbacktagsearchdlg.h"

#include <QApplication>
#include <QCursor>
#include <QHeaderView>
#include <QStyle>
#include <QTreeWidget>
#include <algorithm>
#include <cstring>
#include <ctime>

#include "base/log/clogger.h"
#include "base/ov_api/ov_string.h"
#include "client/playback/playbackanswers.h"
#include "client/playback/playbackfields.h"
#include "client/playback/playbacksearchpanel.h"
#include "client/shell/clientconfig.h"
#include "client/shell/initlanguage.h"
#include "client/shell/mainwindowservices.h"
#include "logic/core/logiccodes.h"
#include "logic/core/records/playbackrecords.h"
#include "model/datastore/datacenter.h"
#include "model/datastore/devicecodes.h"
#include "model/organization/rightcodes.h"
#include "platform/ui/cdc.h"
#include "platform/ui/sysinfo.h"
#include "protocol/clientops2/entrylist.h"
#include "ui/toolkit/messagedlg.h"
#include "ui/toolkit/skincommon.h"

using namespace tagsearch;

namespace {

// LoadSkin gets this name in OnInitDialog, and the rectangles and button pictures are then read
// from the loaded skin.
constexpr const char* kSkinFile = "playback_search_tag_config.ini";
constexpr const char* kHintText = "Display tags created within the last 24 hours";
// Used for the keyword box while hint_ is true, so the hint does not look like typed text.
const COLORREF kHintColor = RGB(150, 150, 150);
// A device of this type has no separate channel: SetVideoCamera uses the device id itself as the
// camera id and asks for the whole device.
constexpr int32_t kOwnChannelCamera = 1;
constexpr int32_t kDeviceGone = 2;  // the device status of an offline or missing device

using playbackwnd::Copy;
using playbackwnd::Trim;

// Taking the array by reference lets the compiler deduce N, so the function accepts fixed-size
// fields and rejects a plain char pointer, whose size would be unknown.
template <size_t N>
std::string Read(const char (&field)[N])
{
    return std::string(EntryText(field));
}

}  // namespace

namespace tagsearch {

// Gives local time such as "2024-03-10 14:30:00". The result is empty when the time cannot be
// converted or formatted, so callers show a blank and not a partial text.
std::string FormatTime(int64_t time)
{
    const time_t t = static_cast<time_t>(time);
    std::tm local{};
    char text[32] = {};
    if (localtime_r(&t, &local) == nullptr || std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", &local) == 0)
        return {};
    return text;
}

// Finds the first and last second of the local calendar day that holds the time. For 2024-03-10
// 14:30:00 the results are 00:00:00 and 23:59:59 of 2024-03-10, both converted back to seconds
// since the epoch. Both ends belong to the day.
void DayOf(int64_t time, int64_t* start, int64_t* end)
{
    const time_t t = static_cast<time_t>(time);
    std::tm local{};
    localtime_r(&t, &local);
    local.tm_hour = 0;
    local.tm_min = 0;
    local.tm_sec = 0;
    // A value of -1 makes mktime work out for itself whether daylight saving applies at midnight.
    // Keeping the flag of the original time would shift the result by an hour on a day when the
    // clocks change.
    local.tm_isdst = -1;
    *start = static_cast<int64_t>(std::mktime(&local));
    local.tm_hour = 23;
    local.tm_min = 59;
    local.tm_sec = 59;
    // Set again because the first mktime call wrote its own finding for midnight into the
    // structure, and the end of the day may fall on the other side of a clock change.
    local.tm_isdst = -1;
    *end = static_cast<int64_t>(std::mktime(&local));
}

// Gives the id as a signed 32-bit number. Listing, deleting and viewing all use this form, so
// comparisons between them agree, and FillTagList can test for a negative id.
int32_t TagId(const VIDEO_TAG_ENTRY& entry)
{
    return static_cast<int32_t>(entry.id);
}

}  // namespace tagsearch

namespace {

// A button's four pictures (normal, pressed, hover, disabled) cut from the strip the skin names
// under [MainSettings] image at the rectangles PREFIX_Up, _Down, _Over and _Disable of
// [MainButtons]; false, the button untouched, when the strip or a rectangle is missing.
bool SkinPictureButton(const CLoadBmp& skin, const char* image, const std::string& prefix, CxSkinButton* button)
{
    const std::string& file = skin.SkinFilePath();
    const std::string name = qel::toolkit::ReadSkinValue(file, "MainSettings", image);
    CBitmap strip;
    if (name.empty() || !LoadBitmapFile(skin.ImagePath(name), &strip))
        return false;
    // The order must match the picture arguments of SetSkin: normal, pressed, hover, disabled.
    // With the prefix "Ok" the keys read are Ok_Up, Ok_Down, Ok_Over and Ok_Disable.
    const char* const states[4] = {"_Up", "_Down", "_Over", "_Disable"};
    CBitmap pictures[4];
    // The four pictures are cut before the button is touched, so a missing third rectangle cannot
    // leave a button with half of its states replaced.
    for (int i = 0; i < 4; ++i) {
        RECT r{};
        if (!qel::toolkit::ReadSkinRect(file, "MainButtons", (prefix + states[i]).c_str(), &r) ||
            !CutBitmap(strip.m_hObject, r, &pictures[i]))
            return false;
    }
    button->SetSkin(pictures[0].m_hObject, pictures[1].m_hObject, pictures[2].m_hObject, pictures[3].m_hObject, 0,
                    CxSkinButton::kCopy, 0, 0);
    return true;
}

}  // namespace

// ---- the skin ------------------------------------------------------------------------------

void CPlaybackTagSearchDlgBmp::LoadControls()
{
    LoadPageButtons({"Title", "Title2", "Title3", "Title4"});
}

// ---- the page ------------------------------------------------------------------------------

CPlaybackTagSearchDlg::CPlaybackTagSearchDlg(TagSearchHost host)
    : CSearchPageOver(
          IDD_PLAYBACK_TAGSEARCH, std::move(host), searchpage::kPageTag, false,
          {{"Edit", "", IDC_TAGSEARCH_KEYWORD, 2, 20, 120, 13, WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL}}),
      advanced_(host_.translate, host_.context)
{
}

// The window is destroyed here while the members of this class still exist. By the time a base
// class destructor runs, list_, advanced_ and the others are already gone, and handlers that use
// them could not run.
CPlaybackTagSearchDlg::~CPlaybackTagSearchDlg()
{
    if (GetSafeHwnd() != 0)
        DestroyWindow();
}

// The order matters: the controls must exist before they are translated, skinned and placed, and
// the skin must be loaded before pictures and rectangles are read from it.
BOOL CPlaybackTagSearchDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    const DWORD button = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
    // These rectangles are provisional; the Place calls further down put the buttons where the
    // skin wants them.
    searchButton_.Create(PageHost().translate("Search").c_str(), button, RECT{176, 52, 210, 74}, this,
                         IDC_TAGSEARCH_SEARCH);
    advancedButton_.Create(PageHost().translate("Advanced").c_str(), button, RECT{212, 52, 246, 74}, this,
                           IDC_TAGSEARCH_ADVANCED);
    for (CxSkinButton* b : {&searchButton_, &advancedButton_})
        b->SetTextColor(qel::toolkit::GetSharedSkin().fontColor);
    advanced_.Create(this);
    TranslateItems();
    LoadSkin(kSkinFile);
    // The two buttons are their pictures; the caption stays only where the skin has none.
    const struct {
        CxSkinButton* button;
        const char* image;
        const char* prefix;
        const char* caption;
    } pictured[] = {{&searchButton_, "BackImage_Search", "Ok", "Search"},
                    {&advancedButton_, "BackImage_Advance", "Ad", "Advanced"}};
    for (const auto& b : pictured) {
        // The caption is cleared only after the pictures were set. The translated word then moves
        // to the tool tip, so the button can still be identified.
        if (SkinPictureButton(skin_, b.image, b.prefix, b.button)) {
            b.button->SetWindowText("");
            b.button->SetToolTipText(PageHost().translate(b.caption));
        }
    }

    const DWORD listStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS;
    list_.Create(listStyle, SkinRect("Tree_Position", RECT{4, 80, 246, 620}), this, IDC_TAGSEARCH_LIST);
    list_.SetExtendedStyle(list_.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    const qel::toolkit::SharedSkin& shared = qel::toolkit::GetSharedSkin();
    list_.m_textColor = shared.listNormalColor;
    // "Video Time" is as wide as a time and its head in the list's own fonts; "Tag Name" takes the
    // rest of the list, so both show whole without a scroll to the right.
    int nameWidth = 150;
    // The starting widths of 150 and 115 stay in force when the list is not backed by a
    // QTreeWidget and its fonts cannot be measured.
    int timeWidth = 115;
    if (auto* view = qobject_cast<QTreeWidget*>(list_.GetWidget())) {
        const int time = view->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00 00:00:00"));
        const int head =
            view->header()->fontMetrics().horizontalAdvance(QString::fromStdString(PageHost().translate("Video Time")));
        constexpr int kCellMargins = 16;
        // The wider of a sample time and the heading decides, plus the margins. If the time
        // measures 130 and the heading 70, the column becomes 146; if both are small, 115 remains
        // the lower limit.
        timeWidth = std::max(timeWidth, std::max(time, head) + kCellMargins);
        // The list's width inside its frame, less a vertical scroll bar for a long list.
        const int room = view->width() - 2 * view->frameWidth() -
                         view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view);
        // The name column is kept between 60 and 150. With a room of 224 and a time column of 146,
        // 78 is left and is used; with a room of 400, the 150 limit applies.
        nameWidth = std::max(60, std::min(nameWidth, room - timeWidth));
    }
    list_.InsertColumn(0, PageHost().translate("Tag Name"), LVCFMT_CENTER, nameWidth);
    list_.InsertColumn(1, PageHost().translate("Video Time"), LVCFMT_CENTER, timeWidth);
    editBrush_.CreateSolidBrush(shared.editBkColor);

    // This toggle hides the panel only if advancedHidden_ is still false at this point, and it
    // needs both advanced_ and list_ to have been created.
    ToggleAdvanced();  // the advanced panel starts hidden
    Place(IDC_TAGSEARCH_KEYWORD, SkinRect("Search_KeyWord", RECT{4, 52, 172, 74}), true);
    Place(IDC_TAGSEARCH_SEARCH, SkinRect("Search_BUTTON", RECT{176, 52, 210, 74}), true);
    Place(IDC_TAGSEARCH_ADVANCED, SkinRect("ADSearch_BUTTON", RECT{212, 52, 246, 74}), true);
    // The hiding branch of ToggleAdvanced does not build the maps, so it is done here. ViewDetail
    // needs them to turn ids into names even if the advanced panel is not opened.
    BuildMaps();
    EnablePageButtons();
    return TRUE;
}

// The store holds its entries by sequence number, independently of this page, so the tag query,
// its result and the record query are taken out before the base class finishes the teardown.
void CPlaybackTagSearchDlg::OnDestroy()
{
    if (host_.store != nullptr) {
        if (keptSearch_ != 0)
            host_.store->RemoveVideoTagResult(keptSearch_);
        if (pendingSearch_ != 0)
            host_.store->RemoveQueryVideoTags(pendingSearch_);
        if (videoQuery_.sequence != 0) {
            host_.store->RemoveRecordQuery(videoQuery_.sequence);
            host_.store->RemoveRecordQueryResult(videoQuery_.sequence);
        }
    }
    CSearchPage::OnDestroy();
}

// The brush of the base class is kept and only the text colour is changed, and only for the
// keyword box while it shows the hint.
HBRUSH CPlaybackTagSearchDlg::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor)
{
    HBRUSH brush = CDialog::OnCtlColor(dc, wnd, ctlColor);
    if (wnd != nullptr && wnd->GetDlgCtrlID() == static_cast<int>(IDC_TAGSEARCH_KEYWORD) && hint_)
        dc->SetTextColor(kHintColor);
    return brush;
}

std::string CPlaybackTagSearchDlg::Keyword() const
{
    // The cast is needed because this method is const and GetDlgItem is called on a non-const
    // dialog; the text is read and nothing is changed.
    CWnd* edit = const_cast<CPlaybackTagSearchDlg*>(this)->GetDlgItem(IDC_TAGSEARCH_KEYWORD);
    return edit != nullptr ? edit->GetWindowText() : std::string();
}

// Does nothing when the box does not exist. The repaint lets OnCtlColor choose the colour again,
// so callers that switch to the hint set hint_ first.
void CPlaybackTagSearchDlg::SetKeyword(const std::string& text)
{
    if (CWnd* edit = GetDlgItem(IDC_TAGSEARCH_KEYWORD)) {
        edit->SetWindowText(text);
        edit->Invalidate();
    }
}

// The first focus after a default search removes the hint, so typing starts in an empty box. At
// other times surrounding blanks are trimmed, and the text is written back only if trimming
// changed it.
void CPlaybackTagSearchDlg::OnKeywordFocus()
{
    if (hint_) {
        SetKeyword("");
        hint_ = false;
        return;
    }
    const std::string text = Keyword();
    const std::string trimmed = Trim(text);
    if (trimmed != text)
        SetKeyword(trimmed);
}

BOOL CPlaybackTagSearchDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    // The shared page buttons get the first look at the command; what they do not handle goes on
    // to the controls and menu entries of this page.
    if (OnPageButton(id))
        return TRUE;
    switch (id) {
        case IDC_TAGSEARCH_SEARCH:
            OnBnClickedButtonOk();
            return TRUE;
        case IDC_TAGSEARCH_ADVANCED:
            ToggleAdvanced();
            return TRUE;
        case IDC_TAGSEARCH_KEYWORD:
            // The edit box also reports changes and loss of focus through this id. Those are
            // treated as handled without any action.
            if (code == EN_SETFOCUS)
                OnKeywordFocus();
            return TRUE;
        case ID_TAGSEARCH_PLAY:
            OnPlayVideo();
            return TRUE;
        case ID_TAGSEARCH_DETAIL:
            ViewDetail();
            return TRUE;
        case ID_TAGSEARCH_DELETE:
            DeleteTag();
            return TRUE;
        // The difference between the ids is stored as the action, so the three ids must be
        // consecutive and run in the same order as kPlay, kDetail and kDelete. The play entry
        // gives 0, the detail entry 1 and the delete entry 2.
        case ID_TAGSEARCH_DEFAULT_PLAY:
        case ID_TAGSEARCH_DEFAULT_DETAIL:
        case ID_TAGSEARCH_DEFAULT_DELETE:
            defaultAction_ = static_cast<int>(id - ID_TAGSEARCH_DEFAULT_PLAY);
            return TRUE;
        default:
            return CDialog::OnCommand(wParam, lParam);
    }
}

BOOL CPlaybackTagSearchDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    // Checking the sender before the code keeps clicks from other controls away from the list
    // handlers.
    if (header != nullptr && header->idFrom == IDC_TAGSEARCH_LIST) {
        if (header->code == NM_RCLICK) {
            ShowContextMenu();
            return TRUE;
        }
        if (header->code == NM_DBLCLK) {
            // The cast to the larger structure holds only for an item notification from the list,
            // so it is made after both the sender and the code have been checked.
            const auto* item = reinterpret_cast<const NMITEMACTIVATE*>(lParam);
            OnDoubleClick(item->iItem);
            return TRUE;
        }
    }
    return CDialog::OnNotify(wParam, lParam, result);
}

// Returns -1 both when nothing is selected and when the list has not been created, so callers need
// a single test.
int CPlaybackTagSearchDlg::FirstSelectedRow() const
{
    return list_.GetSafeHwnd() != 0 ? list_.GetNextItem(-1, LVNI_SELECTED) : -1;
}

// Builds the entries separately from showing them. When the click missed every row, the entries
// are still present but greyed, so the menu keeps its shape.
std::vector<CPlaybackTagSearchDlg::MenuItem> CPlaybackTagSearchDlg::MenuItems(bool onRow) const
{
    int selected = 0;
    // Each search starts after the row found last and returns a negative number at the end, which
    // finishes the count.
    for (int row = FirstSelectedRow(); row >= 0; row = list_.GetNextItem(row, LVNI_SELECTED))
        ++selected;
    const bool greyed = !onRow;
    if (selected >= 2)
        return {{PageHost().translate("Delete Tag"), ID_TAGSEARCH_DELETE, greyed, false}};
    return {
        {PageHost().translate("Play Video"), ID_TAGSEARCH_PLAY, greyed, false},
        {PageHost().translate("View Detail"), ID_TAGSEARCH_DETAIL, greyed, false},
        {PageHost().translate("Delete Tag"), ID_TAGSEARCH_DELETE, greyed, false},
        {"", 0, false, false},
        {PageHost().translate("Default Play Video"), ID_TAGSEARCH_DEFAULT_PLAY, greyed, defaultAction_ == kPlay},
        {PageHost().translate("Default View Detail"), ID_TAGSEARCH_DEFAULT_DETAIL, greyed, defaultAction_ == kDetail},
        {PageHost().translate("Default Delete Tag"), ID_TAGSEARCH_DEFAULT_DELETE, greyed, defaultAction_ == kDelete},
    };
}

// The cursor is needed in two coordinate systems: the hit test wants it relative to the list,
// while the popup menu is placed in screen coordinates. Hence the copy that is converted while the
// original stays as it was.
void CPlaybackTagSearchDlg::ShowContextMenu()
{
    POINT cursor{};
    GetCursorPos(&cursor);
    POINT inList = cursor;
    list_.ScreenToClient(&inList);
    int sub = 0;
    const bool onRow = list_.SubItemHitTest(inList, &sub) >= 0;
    CMenu menu;
    menu.CreatePopupMenu();
    for (const MenuItem& item : MenuItems(onRow)) {
        // An id of 0 marks the separator in the list from MenuItems, so no real command may use 0.
        if (item.id == 0) {
            menu.AppendMenu(MF_SEPARATOR, 0, "");
            continue;
        }
        const UINT flags = MF_STRING | (item.greyed ? MF_GRAYED : 0) | (item.checked ? MF_CHECKED : 0);
        menu.AppendMenu(flags, item.id, item.text.c_str());
    }
    // The dialog is the owner of the menu, so the chosen id is handled in OnCommand like a button
    // press.
    menu.TrackPopupMenu(TPM_LEFTALIGN, cursor.x, cursor.y, this);
}

// The row number serves only as a check that a real row was hit, since a click on empty space
// gives -1. The action itself works on the current selection.
void CPlaybackTagSearchDlg::OnDoubleClick(int row)
{
    if (row < 0 || row >= list_.GetItemCount())
        return;
    switch (defaultAction_) {
        case kPlay:
            OnPlayVideo();
            break;
        case kDelete:
            DeleteTag();
            break;
        default:
            ViewDetail();
            break;
    }
}

// ---- the time-outs ---------------------------------------------------------------------------

void CPlaybackTagSearchDlg::OnPageTimer(UINT_PTR id)
{
    switch (id) {
        case kSearchTimer:
            // The result is removed here because FinishTagQuery drops the request alone and leaves
            // whatever was stored under keptSearch_.
            if (host_.store != nullptr && keptSearch_ != 0)
                host_.store->RemoveVideoTagResult(keptSearch_);
            FinishTagQuery();
            ReportTimeout("Query tag time out,Please try again.", "tag query");
            break;
        case kRemoveTimer:
            FinishTagRemoval();
            ReportTimeout("Remove tag time out,Please try again.", "tag remove");
            break;
        case kVideoTimer:
            StopPageTimer(kVideoTimer);
            EndWait();
            QApplication::restoreOverrideCursor();
            // Besides emptying the store this sets pendingVideo_ to 0, so an answer that arrives
            // later is recognised as stale by OnTagVideoRecords and another tag can be opened.
            ClearVideoQuery();
            ReportTimeout("Query tag video time out,Please try again.", "query tag video");
            break;
        default:
            break;
    }
}

// Called after the clean-up, since the log line states that it has been completed. The prompt is
// translated for the user, while the second argument goes untranslated into the log.
void CPlaybackTagSearchDlg::ReportTimeout(const char* prompt, const char* what)
{
    Prompt(PageHost().translate(prompt));
    QEL_LOG(LOG_FINE,
            "CPlaybackTagSearchDlg::OnTimer->%s time out, completed clearing the request and result from datacent\n",
            what);
}

// ---- search ------------------------------------------------------------------------------

void CPlaybackTagSearchDlg::OnBnClickedButtonOk()
{
    if (host_.store == nullptr || !host_.nextSequence)
        return;
    // Without this the hint text itself would be searched for as a keyword.
    if (hint_)
        SetKeyword("");
    const std::string keyword = Trim(Keyword());
    VIDEO_TAG_QUERY held{};
    // A search counts as running while its number is set and its request is still in the store. If
    // the request has gone from the store, a new search may start even though the number was not
    // reset.
    if (pendingSearch_ != 0 && host_.store->GetQueryVideoTags(pendingSearch_, &held) == 0) {
        QEL_LOG(LOG_FINE,
                "Lets wait till the last request return!, it won't take much time(less than "
                "TAG_SEARCH_TIME_OUT)\n");
        return;
    }
    host_.store->RemoveQueryVideoTags(pendingSearch_);
    // The last result is kept until the next search begins, which is why it is dropped here and
    // not when its answer arrives.
    host_.store->RemoveVideoTagResult(keptSearch_);
    QEL_LOG(LOG_FINE, "\n\nStarting new query, completed clearing the last query result\n");
    const int32_t sequence = host_.nextSequence();

    VIDEO_TAG_QUERY query{};
    Copy(query.keywords, keyword);
    // The test is whether the panel has a window, not whether it is visible, so a hidden panel is
    // still asked for its values. Without a window the fields stay zero, which means not asked
    // for.
    if (advanced_.GetSafeHwnd() != 0) {
        // The fields ending in 2 hold the time the tag was created, and the plain ones hold the
        // time in the video. Swapping them would filter on the wrong date.
        query.beginTime2 = advanced_.TagTimeFrom();
        query.endTime2 = advanced_.TagTimeTo();
        query.beginTime = advanced_.VideoTimeFrom();
        query.endTime = advanced_.VideoTimeTo();
        Copy(query.department, advanced_.DepartmentId());
        Copy(query.deviceId, advanced_.DeviceId());
        Copy(query.cameraId, advanced_.ChannelId());
    }
    // Zero or an empty string means that a criterion is not set. One filled criterion is enough to
    // switch off the default, so a search by department alone is not limited to the last day.
    if (keyword.empty() && query.beginTime == 0 && query.endTime == 0 && query.beginTime2 == 0 && query.endTime2 == 0 &&
        query.department[0] == 0 && query.deviceId[0] == 0 && query.cameraId[0] == 0) {
        // Nothing asked: the tags of the last day.
        hint_ = true;
        // The clock of the host is preferred, with the system time as the fallback.
        const int64_t now = host_.now ? host_.now() : static_cast<int64_t>(std::time(nullptr));
        query.beginTime2 = now - kDay;
        query.endTime2 = now;
        // hint_ is already true here, so the repaint caused by SetKeyword uses the grey colour. A
        // refresh through RequeryTags skips this and leaves the box empty.
        if (hintAllowed_)
            SetKeyword(PageHost().translate(kHintText));
    }
    host_.store->AddQueryVideoTags(sequence, query);
    QEL_LOG(LOG_FINE, "CPlaybackTagSearchDlg::OnBnClickedButtonOk-> GetDataCenter()->AddQueryVideoTags(%d) \n",
            sequence);
    LOGIC_COMMAND c{};
    c.id = LOT_Play_QueryTags;
    c.kind = LK_REQUEST;
    // The command carries nothing but the sequence number, so the query has to be in the store
    // before the command is sent.
    records::KeyedRequest{.key = sequence}.Write(c);
    // The two numbers start equal but live differently: FinishTagQuery clears pendingSearch_,
    // while keptSearch_ remains so that the result can still be found and removed later.
    pendingSearch_ = sequence;
    keptSearch_ = sequence;
    if (host_.sendCommand)
        host_.sendCommand(c);
    StartPageTimer(kSearchTimer, host_.tagOperationTimeoutMs);
    BeginWait(false);
}

// Repeats the search with the current criteria, for example after a tag was changed, without
// writing the hint into the box. If a search is still running, nothing new is sent.
void CPlaybackTagSearchDlg::RequeryTags()
{
    hintAllowed_ = false;
    OnBnClickedButtonOk();
    hintAllowed_ = true;
}

// Ends the wait for a tag search. The result is left in the store, and keptSearch_ still points to
// it.
void CPlaybackTagSearchDlg::FinishTagQuery()
{
    if (host_.store != nullptr && pendingSearch_ != 0)
        host_.store->RemoveQueryVideoTags(pendingSearch_);
    pendingSearch_ = 0;
    StopPageTimer(kSearchTimer);
    EndWait();
}

// Replaces the whole list. A result without entries leaves the list empty and does not keep the
// old rows.
void CPlaybackTagSearchDlg::FillTagList(const VIDEO_TAG_RESULT& result)
{
    ClearTagList();
    if (!result.entries)
        return;
    rows_.reserve(result.entries->size());
    for (const VIDEO_TAG_ENTRY& entry : *result.entries) {
        // The skipped entry must be left out of rows_ as well. Entries with the ids 5, -1 and 9
        // give two rows, and row 1 then belongs to id 9 in both places.
        if (TagId(entry) < 0)
            continue;  // entries with negative ids are not listed
        const int row = list_.InsertItem(list_.GetItemCount(), Read(entry.subject));
        list_.SetItemText(row, 1, FormatTime(static_cast<int64_t>(entry.videoTime)));
        rows_.push_back(entry);
    }
}

// Both halves are emptied together; a list without its entries in rows_, or the reverse, would
// make later row numbers point to the wrong tag.
void CPlaybackTagSearchDlg::ClearTagList()
{
    if (list_.GetSafeHwnd() != 0)
        list_.DeleteAllItems();
    rows_.clear();
}

// ---- delete ------------------------------------------------------------------------------

void CPlaybackTagSearchDlg::DeleteTag()
{
    const int row = FirstSelectedRow();
    // One removal runs at a time, so a second delete is ignored while pendingRemoval_ is set. The
    // comparison with rows_ guards the index used below.
    if (row < 0 || static_cast<size_t>(row) >= rows_.size() || pendingRemoval_ != 0 || host_.store == nullptr ||
        !host_.nextSequence)
        return;
    const int32_t sequence = host_.nextSequence();
    VIDEO_TAG_SAVE_REQUEST request{};
    request.operation = VIDEO_TAG_DELETE;
    request.type = VIDEO_TAG_DELETE;
    // The id identifies the tag to be removed, not the row, because rows may move before the
    // answer comes. The row itself stays listed until DeleteTagRow is called.
    request.id = TagId(rows_[static_cast<size_t>(row)]);
    host_.store->AddSaveVideoTag(sequence, request);
    LOGIC_COMMAND c{};
    c.id = LOT_Play_SaveTag;
    c.kind = LK_REQUEST;
    records::KeyedRequest{.key = sequence}.Write(c);
    pendingRemoval_ = sequence;
    if (host_.sendCommand)
        host_.sendCommand(c);
    StartPageTimer(kRemoveTimer, host_.tagOperationTimeoutMs);
}

// Forgets the removal under way and stops its timer, which allows the next delete. It does not
// touch the list, so it serves both the time-out and the callback that reports the page idle.
void CPlaybackTagSearchDlg::FinishTagRemoval()
{
    if (host_.store != nullptr && pendingRemoval_ != 0)
        host_.store->RemoveSaveVideoTag(pendingRemoval_);
    pendingRemoval_ = 0;
    StopPageTimer(kRemoveTimer);
}

// Looks the tag up by id because the list may have been refilled since the delete was sent. An id
// that is no longer listed changes nothing.
void CPlaybackTagSearchDlg::DeleteTagRow(int32_t tagId)
{
    for (size_t row = 0; row < rows_.size(); ++row) {
        if (TagId(rows_[row]) != tagId)
            continue;
        // The same index is removed from both containers. With the ids 5, 9 and 12, removing 9
        // moves 12 to row 1 in each. The loop must then end, as the indexes after it have shifted.
        list_.DeleteItem(static_cast<int>(row));
        rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(row));
        QEL_LOG(LOG_FINE, "Delete completed\n");
        return;
    }
}

// ---- view detail ---------------------------------------------------------------------------

void CPlaybackTagSearchDlg::ViewDetail()
{
    if (!host_.viewDetail)
        return;
    std::vector<int> selected;
    // The selection is read completely before the first dialog opens, because a refreshed list
    // would lose it.
    for (int row = FirstSelectedRow(); row >= 0; row = list_.GetNextItem(row, LVNI_SELECTED))
        selected.push_back(row);
    // The dialogs run modally one after the other; a copy of each tag is taken first, since a
    // re-query after an update refills the list.
    std::vector<std::pair<int, VIDEO_TAG_ENTRY>> tags;
    for (int row : selected) {
        if (static_cast<size_t>(row) < rows_.size())
            tags.emplace_back(row, rows_[static_cast<size_t>(row)]);
    }
    const CMediaRecordStore::TagTypeMap types =
        host_.store != nullptr ? host_.store->GetVideoTagTypes() : CMediaRecordStore::TagTypeMap{};
    for (const auto& [row, tag] : tags) {
        TaggingValues v;
        v.departmentId = Read(tag.department);
        v.deviceId = Read(tag.devid);
        v.channelId = Read(tag.cameraid);
        // An id that is not in the map gives an empty name, so a tag whose camera has since been
        // removed can still be shown.
        auto name = [](const std::map<std::string, std::string>& map, const std::string& id) {
            auto it = map.find(id);
            return it != map.end() ? it->second : std::string();
        };
        v.departmentName = name(maps_.departments, v.departmentId);
        v.deviceName = name(maps_.devices, v.deviceId);
        v.channelName = name(maps_.channels, v.channelId);
        v.videoTime = static_cast<int64_t>(tag.videoTime);
        v.timeText = FormatTime(v.videoTime);
        v.createTime = static_cast<int64_t>(tag.createTime);
        v.source = static_cast<int32_t>(tag.source);
        v.subject = Read(tag.subject);
        v.content = Read(tag.content);
        v.comment1 = Read(tag.comment1);
        v.comment2 = Read(tag.comment2);
        v.comment3 = Read(tag.comment3);
        v.types.insert(types.begin(), types.end());
        v.selectedType = static_cast<int32_t>(tag.tagTypeId);
        // The row is the position at the time of the selection. The tag id is what identifies the
        // tag if the list has been refilled by an earlier dialog in this loop.
        host_.viewDetail(v, TagId(tag), row);
    }
}

// ---- the advanced panel ----------------------------------------------------------------------

void CPlaybackTagSearchDlg::BuildMaps()
{
    // The page reloads only its own snapshot. When view_ points to another source, that source is
    // used as it stands.
    if (view_ == &snapshot_) {
        snapshot_.SetStore(host_.store);  // the host may be filled after construction
        snapshot_.Reload();
    }
    maps_.Build(*view_);
    // The panel is given the address of maps_, which is rebuilt in place, so the maps must live as
    // long as the panel uses them.
    advanced_.SetMaps(&maps_);
}

// Switches between two layouts. With the default rectangles the open panel takes 80 to 330 and the
// list 334 to 620; when it closes, the list gets the whole range from 80 to 620 back.
void CPlaybackTagSearchDlg::ToggleAdvanced()
{
    const std::string& file = skin_.SkinFilePath();
    // The rectangle is passed by value and serves both as the default and as the place the skin
    // value is read into, so the caller's rectangle is not changed.
    auto read = [&file](const char* key, RECT fallback) {
        qel::toolkit::ReadSkinRect(file, "MainControl", key, &fallback);
        return fallback;
    };
    if (advancedHidden_) {
        // Rebuilding at each opening shows devices added since the last time. It must come before
        // FillAll, which fills the choices from these maps.
        BuildMaps();
        advanced_.FillAll();
        if (advanced_.GetSafeHwnd() != 0)
            advanced_.MoveWindow(read("AdvanceSearchDlg", RECT{4, 80, 246, 330}));
        if (list_.GetSafeHwnd() != 0)
            list_.MoveWindow(read("Tree_PositionWithAdSearch", RECT{4, 334, 246, 620}));
        if (advanced_.GetSafeHwnd() != 0)
            advanced_.ShowWindow(SW_SHOW);
        advancedHidden_ = false;
        return;
    }
    if (list_.GetSafeHwnd() != 0)
        list_.MoveWindow(SkinRect("Tree_Position", RECT{4, 80, 246, 620}));
    if (advanced_.GetSafeHwnd() != 0)
        advanced_.ShowWindow(SW_HIDE);
    advancedHidden_ = true;
}

// ---- playing a tag's video -----------------------------------------------------------------

void CPlaybackTagSearchDlg::ClearVideoQuery()
{
    // The store is cleaned by the sequence kept in videoQuery_, not by pendingVideo_. After a
    // successful start pendingVideo_ is already 0, yet the query and its records are still stored
    // and have to be found.
    if (host_.store != nullptr && videoQuery_.sequence != 0) {
        host_.store->RemoveRecordQuery(videoQuery_.sequence);
        host_.store->RemoveRecordQueryResult(videoQuery_.sequence);
    }
    pendingVideo_ = 0;
}

void CPlaybackTagSearchDlg::OnPlayVideo()
{
    if (host_.store == nullptr || !host_.nextSequence)
        return;
    // One tag video is fetched at a time, since videoQuery_ and videoSource_ hold the data of a
    // single request.
    if (pendingVideo_ != 0) {
        Prompt(PageHost().translate("System is busy on opening another tag,Please wait."));
        QEL_LOG(LOG_FINE,
                "CPlaybackTagSearchDlg::OnPlayVideo,Lets wait to open another tag video till the "
                "response received for the last search request.");
        return;
    }
    // Removes the records of the tag played last, which were left in the store for the player.
    ClearVideoQuery();
    const int window = host_.selectedWindow ? host_.selectedWindow() : -1;
    if (window < 0) {
        Prompt(PageHost().translate("Please select a play window."));
        return;
    }
    const int row = FirstSelectedRow();
    if (row < 0 || static_cast<size_t>(row) >= rows_.size())
        return;
    // A copy is taken because the list may be refilled while a prompt is open.
    const VIDEO_TAG_ENTRY tag = rows_[static_cast<size_t>(row)];
    int source = static_cast<int>(static_cast<int32_t>(tag.source));
    const int32_t visitor = host_.store->Visitor();
    // A non-zero visitor stands for the direct connection mode, in which centre records, source 2
    // of a tag, cannot be searched.
    if (source == 2 && visitor != 0) {
        Prompt(PageHost().translate("You can not search the centre record in direction connection mode!"));
        return;
    }
    if (host_.clearRecordSearch)
        host_.clearRecordSearch();
    const std::string deviceId = Read(tag.devid);
    if (!SetVideoCamera(tag))
        return;
    // This has to follow SetVideoCamera, which resets the whole of videoQuery_ and would wipe the
    // times. The search covers the full local day of the tag, not just the moment itself.
    DayOf(static_cast<int64_t>(tag.videoTime), &videoQuery_.beginTime, &videoQuery_.endTime);
    // For a device that is gone, source 1 is refused because its records are on the device. Source
    // 0 is changed to 2, so the search goes to the centre records.
    if (host_.store->GetDeviceStatus(deviceId.c_str()) == kDeviceGone) {
        if (source == 1) {
            Prompt(PageHost().translate("Device is offline, you can't query device records."));
            return;
        }
        if (source == 0)
            source = 2;
    }
    // Keeps the numbering used by tags, which playVideo receives later; the query below uses a
    // different one.
    videoSource_ = source;
    videoQuery_.visitor = visitor;
    // The query counts sources one higher than a tag does: 0, 1 and 2 become 1, 2 and 3. In direct
    // connection mode the value is 2 whatever the tag says.
    videoQuery_.source = visitor != 0 ? 2 : source + 1;
    // Query sources 1 to 3 get type 1, and other values get type 6. A tag source of 2 gives query
    // source 3 and type 1, while a tag source of 3 gives 4 and type 6.
    videoQuery_.type = (videoQuery_.source >= 1 && videoQuery_.source <= 3) ? 1 : 6;
    SendVideoQuery(tag);
}

// Fills in which camera to search and checks that the user may play it back. On failure the user
// has already been told why, so the caller simply returns.
bool CPlaybackTagSearchDlg::SetVideoCamera(const VIDEO_TAG_ENTRY& tag)
{
    // Starting from an empty query also sets the sequence to 0, so if a check below fails, the
    // next ClearVideoQuery has nothing to remove.
    videoQuery_ = RECORD_QUERY{};
    const std::string deviceId = Read(tag.devid);
    auto device = std::make_unique<DEVICE_INFO>();
    if (host_.store->GetDeviceInfo(deviceId.c_str(), device.get()) != 0) {
        Prompt(PageHost().translate("The device of this tag specified doesn't exist."));
        return false;
    }
    std::string cameraId;
    if (device->deviceType == kOwnChannelCamera) {
        cameraId = deviceId;
        videoQuery_.wholeDevice = 1;
        videoQuery_.channel = 0;
    } else {
        // Other devices need the channel of the tag, and its number is looked up because the query
        // wants it in addition to the id.
        cameraId = Read(tag.cameraid);
        CHANNEL_INFO channel{};
        if (host_.store->GetChannelInfo(cameraId.c_str(), &channel) != 0) {
            Prompt(PageHost().translate("The channel of this tag specified doesn't exist."));
            return false;
        }
        videoQuery_.wholeDevice = 0;
        videoQuery_.channel = channel.number;
    }
    Copy(videoQuery_.id, cameraId);
    const bool isDevice = videoQuery_.wholeDevice != 0;
    // A check supplied by the host replaces the one in the store; the store is asked only when the
    // host has none.
    const bool right = host_.playbackRight
                           ? host_.playbackRight(cameraId, isDevice)
                           : host_.store->CheckPlaybackRight(cameraId.c_str(), isDevice, false) == RIGHT_CHECK_GRANTED;
    if (!right) {
        Prompt(PageHost().translate("you have no right to playback"));
        return false;
    }
    return true;
}

// Expects videoQuery_ to be complete except for its sequence. The query is stored before the
// command goes out, as the command refers to it by number.
void CPlaybackTagSearchDlg::SendVideoQuery(const VIDEO_TAG_ENTRY& tag)
{
    const int32_t sequence = host_.nextSequence();
    videoQuery_.sequence = sequence;
    host_.store->SetRecordQuery(sequence, videoQuery_);
    pendingVideo_ = sequence;
    LOGIC_COMMAND c{};
    c.id = LOT_Play_QueryRecord;
    c.kind = LK_REQUEST;
    // The start lies kBeforeTag ahead of the tag, so playback begins shortly before the marked
    // moment. It does not narrow the search; it travels with the request and is read back when the
    // answer arrives.
    records::TagVideoQuery{.queryId = sequence,
                           .fromDevice = videoQuery_.visitor,
                           .start = static_cast<int64_t>(tag.videoTime) - kBeforeTag,
                           .marker = kVideoMarker}
        .Write(c);
    if (host_.sendCommand)
        host_.sendCommand(c);
    // Used only when the host brings no wait cursor of its own. OnTagVideoRecords restores the
    // cursor under the same condition.
    if (!host_.waitCursor)
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    BeginWait(false);
    StartPageTimer(kVideoTimer, host_.queryTagVideoTimeoutMs);
}

void CPlaybackTagSearchDlg::OnTagVideoRecords(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer)
{
    // The original request comes back with the answer and supplies the query number and the
    // playing position, so neither has to be remembered separately.
    const records::TagVideoQuery asked = records::TagVideoQuery::Read(request);
    const int32_t sequence = asked.queryId;
    if (host_.store == nullptr || sequence == 0 || sequence != pendingVideo_) {
        // Not the query this page waits for (a late answer after its time-out): let it go.
        if (host_.store != nullptr && sequence != 0 && sequence != pendingVideo_) {
            // The late answer may have left data in the store under its own number, so that number
            // is cleaned up while the current request stays untouched.
            host_.store->RemoveRecordQuery(sequence);
            host_.store->RemoveRecordQueryResult(sequence);
        }
        return;
    }
    // The wait ends before any prompt is shown, so the time-out cannot strike while the user reads
    // a message.
    StopPageTimer(kVideoTimer);
    EndWait();
    if (!host_.waitCursor)
        QApplication::restoreOverrideCursor();
    RECORD_QUERY query{};
    // The query is copied out before any of the branches below can remove it from the store; the
    // copy is needed for the label and for asking for the next page.
    const bool haveQuery = host_.store->GetRecordQuery(sequence, &query) == 0;
    std::string label;
    if (haveQuery) {
        char title[256] = {};
        host_.store->GetTitle(query.id, query.wholeDevice != 0, title, sizeof(title));
        // Appended piece by piece: gcc's Release build misreads " " + a temporary as an overlapping copy.
        label = " ";
        label += Read(query.id);
        label += '_';
        label += title;
    }
    if (answer.result != LR_OK) {
        // Cleared before the prompt, so pendingVideo_ no longer blocks another tag while the
        // message is open.
        ClearVideoQuery();
        Prompt(PageHost().translate("Open tag video failed.") +
               (host_.eventText ? host_.eventText(answer) : records::PlaybackAnswerText::Read(answer).text));
        return;
    }
    RECORD_QUERY_RESULT result;
    if (host_.store->GetRecordQueryResult(sequence, &result) != 0) {
        ClearVideoQuery();
        QEL_LOG(LOG_FINE, "Error,lost the result,QueryRecordResult is empty\n");
        return;
    }
    int64_t nextStart = 0;
    if (haveQuery && playbackrules::NeedsNextPage(result, query, &nextStart)) {
        // A full page: the next one starts a second after the last record's end.
        host_.store->SetRecordQueryBeginTime(sequence, static_cast<int32_t>(nextStart));
        // The follow-up reuses the sequence number. pendingVideo_ therefore still matches, the
        // next answer comes back to this method, and the playing position is passed on unchanged.
        LOGIC_COMMAND c{};
        c.id = LOT_Play_QueryRecord;
        c.kind = LK_REQUEST;
        records::TagVideoQuery{
            .queryId = sequence, .fromDevice = query.visitor, .start = asked.start, .marker = kVideoMarker}
            .Write(c);
        if (host_.sendCommand)
            host_.sendCommand(c);
        BeginWait(false);
        // The timer starts afresh for each page, so the limit applies to a single answer and not
        // to the whole search.
        StartPageTimer(kVideoTimer, host_.queryTagVideoTimeoutMs);
        return;
    }
    // Reached when no further page is needed. The label names the camera in the message, for
    // example " 17_Gate" before the translated text.
    if (!result.entries || result.entries->empty()) {
        ClearVideoQuery();
        Prompt(label + PageHost().translate("No record"));
        return;
    }
    // The selection is read again because the user may have picked another window during the wait.
    // If none is selected now, nothing is played.
    const int window = host_.selectedWindow ? host_.selectedWindow() : -1;
    const int64_t start = asked.start;
    // Only the waiting mark is reset. The query and its records stay in the store, since the
    // player gets just the sequence number; the next OnPlayVideo or OnDestroy removes them.
    pendingVideo_ = 0;
    const bool started = window >= 0 && host_.playVideo && host_.playVideo(window, sequence, start, videoSource_);
    if (!started)
        QEL_LOG(LOG_INFO, "playback: the tag video of query %d was not started", sequence);
}

// ---- the adapter -------------------------------------------------------------------------------

namespace {

// Takes the configured time if it is above zero. A missing context, a zero or a negative number
// all lead to the default, so a page timer is not started with an unusable time. The index must be
// valid in both tables.
UINT TagTimeoutOf(const ClientContext* context, TimeOutIndex index)
{
    const int ms = context != nullptr ? context->Config().TimeOuts()[static_cast<size_t>(index)] : 0;
    return ms > 0 ? static_cast<UINT>(ms) : static_cast<UINT>(kTimeOutKeys[index].defaultMs);
}

}  // namespace

CPlaybackTagSearchPanel::CPlaybackTagSearchPanel(const PlaybackServices& services)
    : services_(services), page_(TagSearchHost{})
{
    // The page is built with an empty host and filled through this reference. Callbacks that need
    // the playback window have to wait for Create.
    TagSearchHost& h = page_.Host();
    FillSearchPageServices(h, services);
    FillRequestServices(h, services);
    h.eventText = services.eventText;
    h.playbackRight = services.playbackRight;
    h.tagOperationTimeoutMs = TagTimeoutOf(services.context, TO_TagOperationTimeOut);
    h.queryTagVideoTimeoutMs = TagTimeoutOf(services.context, TO_QueryTagVideoTimeOut);
}

CPlaybackTagSearchPanel::~CPlaybackTagSearchPanel() = default;

// The callbacks capture this panel, so it must outlive every use of the parts they are stored in.
void CPlaybackTagSearchPanel::AddTo(PlaybackParts& parts)
{
    parts.tagSearch = this;
    parts.tagSearchAnswer = [this](const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer) {
        page_.OnTagVideoRecords(request, answer);
    };
    parts.tagListRefresh = [this] { page_.RequeryTags(); };
    parts.tagSearchIdle = [this] { page_.FinishTagRemoval(); };
    parts.tagRowRemoved = [this](int32_t tagId) { page_.DeleteTagRow(tagId); };
}

// Supplies the callbacks that depend on the window. They keep a plain pointer to it, so the window
// must exist for as long as the page can call them.
bool CPlaybackTagSearchPanel::Create(CWnd& parent, IPlaybackTagWindow& window, const RECT& place)
{
    parent_ = &parent;
    window_ = &window;
    TagSearchHost& h = page_.Host();
    IPlaybackTagWindow* w = &window;
    // Each callback is set only if it is still empty, so one put into the host beforehand is kept.
    if (!h.sendCommand)
        h.sendCommand = [w](LOGIC_COMMAND& command) { return w->SendCommand(command); };
    if (!h.showPage)
        h.showPage = [w](UINT page) { w->ShowSearchPage(page); };
    if (!h.selectedWindow)
        h.selectedWindow = [w] { return w->Grid().SelectedWindow(); };
    if (!h.clearRecordSearch)
        h.clearRecordSearch = [w] { w->RefreshTypeView(0); };
    if (!h.playVideo) {
        h.playVideo = [w](int index, int32_t sequence, int64_t start, int source) {
            return w->StartTagVideo(index, sequence, start, source);
        };
    }
    if (!h.viewDetail) {
        h.viewDetail = [this](const TaggingValues& values, int32_t tagId, int32_t row) {
            ViewDetail(values, tagId, row);
        };
    }
    return PlaceSearchPage(page_, parent, place, false);
}

// Has no effect before Create, when the page has no window yet.
void CPlaybackTagSearchPanel::Show(bool show)
{
    if (page_.GetSafeHwnd() != 0)
        page_.ShowWindow(show ? SW_SHOW : SW_HIDE);
}

// Builds a new host for each tagging dialog. The save state is read from and written to the
// window, so it outlasts the dialog, and the time limit is the one the page uses.
TaggingHost CPlaybackTagSearchPanel::TaggingHostOf(IPlaybackTagWindow& window) const
{
    TaggingHost h;
    FillSearchPageServices(h, services_);
    IPlaybackTagWindow* w = &window;
    h.sendCommand = [w](LOGIC_COMMAND& command) { return w->SendCommand(command); };
    h.nextSequence = services_.nextNumber;
    h.saveState = [w] { return w->GetTagSaveState(); };
    h.setSaveState = [w](int state) { w->SetTagSaveState(state); };
    h.tagOperationTimeoutMs = page_.Host().tagOperationTimeoutMs;
    return h;
}

// Common path for adding and changing a tag. It does nothing before Create, because the window
// that carries the commands is not known until then.
void CPlaybackTagSearchPanel::Run(int mode, int32_t tagId, int32_t row, const TaggingValues& values)
{
    if (window_ == nullptr)
        return;
    CPlaybackTaggingVideoDlg dialog(TaggingHostOf(*window_), parent_, mode, tagId, row);
    dialog.SetValues(values);
    // When runTagging is set it takes over from the modal loop. The dialog is a local object, so
    // the callback must not keep a reference to it after returning.
    if (runTagging)
        runTagging(dialog);
    else
        dialog.DoModal();
}

// Prepares a new tag from the camera and time being played. The names come with the request, so no
// lookup in the maps of the page is needed.
void CPlaybackTagSearchPanel::TagVideo(const PlaybackTagRequest& request)
{
    TaggingValues v;
    v.departmentId = request.camera.departmentId;
    v.departmentName = request.camera.departmentName;
    v.deviceId = request.camera.deviceId;
    v.deviceName = request.camera.deviceTitle;
    v.channelId = request.camera.channelId;
    v.channelName = request.camera.channelTitle;
    v.source = request.recordSource;
    v.timeText = request.timeText;
    v.videoTime = request.time;
    if (services_.store != nullptr) {
        const CMediaRecordStore::TagTypeMap types = services_.store->GetVideoTagTypes();
        v.types.insert(types.begin(), types.end());
    }
    // The id -1 stands for a tag that does not exist yet, and the row has no meaning when adding.
    Run(tagging::kAdd, -1, 0, v);
}

// Reached through the viewDetail callback of the page, once for each selected tag, with values
// already resolved to names.
void CPlaybackTagSearchPanel::ViewDetail(const TaggingValues& values, int32_t tagId, int32_t row)
{
    Run(tagging::kUpdate, tagId, row, values);
}
