// CPlaybackTagSearchDlg: the "Tag Search" page of the playback window. The operator finds the
// video tags the server keeps (by keyword, and through the advanced panel by department, device,
// channel, video time and tag time), lists them, opens their details in the tagging dialog,
// deletes them and plays the video from five seconds before a tag. Every request goes through the
// logic module with its parameters held in the data store under a sequence number; the playback
// window hands the answers back. Each row keeps its own copy of its tag, so rows never point into
// a result the data store has let go.
//
// Everything it asks of the playback window comes through TagSearchHost. UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "client/playback/playbackcontroldlg.h"
#include "client/playback/playbackpanelwindow.h"
#include "client/playback/playbackservices.h"
#include "client/playback/playbacktagadsearch.h"
#include "client/playback/playbacktaggingvideodlg.h"
#include "client/playback/searchpage.h"
#include "logic/core/logicmessage.h"
#include "logic/core/records/playbackrecords.h"
#include "model/datastore/datastorerecords.h"
#include "platform/ui/cmenu.h"
#include "ui/toolkit/listctrlex.h"
#include "ui/toolkit/loadbmp.h"
#include "ui/toolkit/skinbutton.h"

class CDataCenter;

enum PlaybackTagSearchControl : UINT {
    IDD_PLAYBACK_TAGSEARCH = 284,
    IDC_TAGSEARCH_KEYWORD = 1012,
    IDC_TAGSEARCH_LIST = 1597,
    IDC_TAGSEARCH_SEARCH = 10098,
    IDC_TAGSEARCH_ADVANCED = 10099,
    ID_TAGSEARCH_PLAY = 34711,
    ID_TAGSEARCH_DETAIL = 34712,
    ID_TAGSEARCH_DELETE = 34713,
    ID_TAGSEARCH_DEFAULT_PLAY = 34715,
    ID_TAGSEARCH_DEFAULT_DETAIL = 34716,
    ID_TAGSEARCH_DEFAULT_DELETE = 34717,
};

namespace tagsearch {

// The page's timers: the tag query, the tag removal and the tag's video query.
enum Timer : UINT_PTR { kSearchTimer = 2, kRemoveTimer = 3, kVideoTimer = 5 };
// The marker of the page's record queries (1202): their answers come back to it.
constexpr int64_t kVideoMarker = records::kTagVideoMarker;
constexpr int64_t kDay = 86400;
constexpr int64_t kBeforeTag = 5;  // the video plays from this many seconds before the tag
enum DefaultAction { kPlay = 0, kDetail = 1, kDelete = 2 };

// "%Y-%m-%d %H:%M:%S" in local time.
std::string FormatTime(int64_t time);
// 00:00:00 and 23:59:59 local time of the day of a time.
void DayOf(int64_t time, int64_t* start, int64_t* end);
// An entry's id and text fields, read within their fields.
int32_t TagId(const VIDEO_TAG_ENTRY& entry);

}  // namespace tagsearch

// What the page asks of the playback window and the client, beside what every search page asks
// (the timers: 2, 3 and 5; the wait: the mouse captured, the wait cursor for a video query).
struct TagSearchHost : RequestPageHost {
    // The playback window's selected video window (-1 none).
    std::function<int()> selectedWindow;
    // The playback window drops the record search's results (tree selection, time line, list).
    std::function<void()> clearRecordSearch;
    // The playback window plays a tag's video: the records of the held query on the time line and
    // in the window from start (its "All" view selected); false when nothing was started.
    std::function<bool(int window, int32_t sequence, int64_t start, int source)> playVideo;
    // The playback right of a camera; absent: the data store's.
    std::function<bool(const std::string& id, bool isDevice)> playbackRight;
    // Runs the tagging dialog in update mode for a found tag.
    std::function<void(const TaggingValues& values, int32_t tagId, int32_t row)> viewDetail;
    // The failed answer's text.
    std::function<std::string(const LOGIC_COMMAND& answer)> eventText;
    std::function<int64_t()> now;
    UINT tagOperationTimeoutMs = 1500;
    UINT queryTagVideoTimeoutMs = 1500;
};

// The page's skin: the four page buttons (every search page carries the same row).
class CPlaybackTagSearchDlgBmp : public CSearchPageSkin {
protected:
    void LoadControls() override;
};

class CPlaybackTagSearchDlg : public CSearchPageOver<TagSearchHost, CPlaybackTagSearchDlgBmp> {
public:
    QEL_DECLARE_RUNTIME_CLASS(CPlaybackTagSearchDlg)
    explicit CPlaybackTagSearchDlg(TagSearchHost host);
    ~CPlaybackTagSearchDlg() override;

    // ---- The operator's actions ----
    void OnBnClickedButtonOk();
    void ToggleAdvanced();
    void OnPlayVideo();
    void ViewDetail();
    void DeleteTag();
    void OnDoubleClick(int row);
    void OnKeywordFocus();
    int DefaultAction() const { return defaultAction_; }
    using CSearchPage::OnTimer;

    // ---- What the playback window calls ----
    int32_t PendingSearch() const { return pendingSearch_; }
    void FinishTagQuery();
    void FillTagList(const VIDEO_TAG_RESULT& result);
    void ClearTagList();
    void FinishTagRemoval();
    // Deletes the row holding the tag.
    void DeleteTagRow(int32_t tagId);
    void RequeryTags();
    void OnTagVideoRecords(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer);

    // ---- Tests ----
    int32_t PendingRemoval() const { return pendingRemoval_; }
    int32_t PendingVideo() const { return pendingVideo_; }
    bool HintShown() const { return hint_; }
    bool AdvancedShown() const { return !advancedHidden_; }
    const std::vector<VIDEO_TAG_ENTRY>& Rows() const { return rows_; }
    CListCtrlEx& List() { return list_; }
    CPlaybackTagAdSearch& Advanced() { return advanced_; }
    const tagsearch::OrgMaps& Maps() const { return maps_; }
    std::string Keyword() const;
    void SetKeyword(const std::string& text);
    // The context menu's items for the selection (text, id, greyed, checked; separators id 0).
    struct MenuItem {
        std::string text;
        UINT id;
        bool greyed;
        bool checked;
    };
    std::vector<MenuItem> MenuItems(bool onRow) const;

protected:
    void OnPageTimer(UINT_PTR id) override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;
    void OnDestroy() override;
    // Enter searches, Escape empties the keyword box: the page is never closed by them.
    void OnOK() override { OnBnClickedButtonOk(); }
    void OnCancel() override { SetKeyword(""); }

private:
    // The time-out's prompt shown and logged (what: the question that timed out).
    void ReportTimeout(const char* prompt, const char* what);
    void ClearVideoQuery();
    // The video query's camera: the tag's device, or its channel, when they exist and the operator
    // may play them back (false: the operator was told why not).
    bool SetVideoCamera(const VIDEO_TAG_ENTRY& tag);
    // The video query, with its times and source set, kept and sent; the wait begins.
    void SendVideoQuery(const VIDEO_TAG_ENTRY& tag);
    void BuildMaps();
    int FirstSelectedRow() const;
    void ShowContextMenu();

    CxSkinButton searchButton_, advancedButton_;
    CListCtrlEx list_;
    CPlaybackTagAdSearch advanced_;
    tagsearch::OrgMaps maps_;
    CBrush editBrush_;
    std::vector<VIDEO_TAG_ENTRY> rows_;  // one copy per list row, in row order
    int32_t pendingSearch_ = 0;          // 0: none
    int32_t keptSearch_ = 0;             // the search whose result the data store may hold
    int32_t pendingRemoval_ = 0;
    int32_t pendingVideo_ = 0;
    RECORD_QUERY videoQuery_{};
    int videoSource_ = -1;  // the record source of the tag being played
    int defaultAction_ = tagsearch::kDetail;
    bool hint_ = false;
    bool hintAllowed_ = true;
    bool advancedHidden_ = false;
};

// The page as the playback window's IPlaybackTagSearch: the adapter fills the page's host from the
// calls of the window it is handed and the services the window was made with, hands the window's
// tag answers to the page (AddTo) and runs the tagging dialog over the window in either mode. The
// owner makes it before the window and calls Create after the window's. UI thread only.
class CPlaybackTagSearchPanel : public IPlaybackTagSearch {
public:
    explicit CPlaybackTagSearchPanel(const PlaybackServices& services);
    ~CPlaybackTagSearchPanel() override;
    // The window's hooks for the answers of 1211 and of the page's 1202.
    void AddTo(PlaybackParts& parts);
    // Makes the page as parent's child with its top-left at the place's, hidden; the tagging
    // dialog opens over parent too.
    bool Create(CWnd& parent, IPlaybackTagWindow& window, const RECT& place);
    CPlaybackTagSearchDlg& Page() { return page_; }
    // The tagging dialog's host over the window (its save state, requests and timeouts).
    TaggingHost TaggingHostOf(IPlaybackTagWindow& window) const;
    // The control bar's "TaggingVideo": the dialog in add mode for the window's video.
    void TagVideo(const PlaybackTagRequest& request);
    // The dialog in update mode for a found tag; runs modally unless the runner is replaced.
    void ViewDetail(const TaggingValues& values, int32_t tagId, int32_t row);
    // How a made tagging dialog is run (tests drive it without a modal loop); absent: DoModal.
    std::function<void(CPlaybackTaggingVideoDlg& dialog)> runTagging;

    void Show(bool show) override;
    int32_t CurrentSequence() override { return page_.PendingSearch(); }
    void EndWait() override { page_.FinishTagQuery(); }
    void Fill(const VIDEO_TAG_RESULT& result) override { page_.FillTagList(result); }

private:
    void Run(int mode, int32_t tagId, int32_t row, const TaggingValues& values);

    PlaybackServices services_;
    CWnd* parent_ = nullptr;
    IPlaybackTagWindow* window_ = nullptr;
    CPlaybackTagSearchDlg page_;
};
