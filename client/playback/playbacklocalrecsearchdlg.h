// CPlaybackLocalRecSearchDlg: the "LocalPlayback" page of the playback window. The operator picks
// a department, device or channel in the device tree, a time of day from the begin and end
// pickers and a day in the month calendar; the page asks the local database for the record files
// this client recorded or downloaded for that node and span and hands its result map to the record
// list (mode 3), from which they play in the playback window. Which files exist is what the
// database rows say: the page reads no folder.
//
// Everything it asks of the playback window comes through LocalRecordSearchHost. UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "client/devtree/organizationsnapshot.h"
#include "client/localdb/localdatabase.h"
#include "client/playback/playbackmonthdlg.h"
#include "client/playback/playbackreclistdlg.h"
#include "platform/ui/cmenu.h"
#include "platform/ui/datetimectrl.h"
#include "platform/ui/gdi.h"
#include "ui/toolkit/devicetree.h"
#include "ui/toolkit/loadbmp.h"
#include "ui/toolkit/skinbutton.h"
#include "ui/toolkit/staticex.h"

class CDataCenter;

enum PlaybackLocalSearchControl : UINT {
    IDD_PLAYBACK_LOCALSEARCH = 254,
    IDC_LOCALSEARCH_SEARCH_TEXT = 1012,
    IDC_LOCALSEARCH_LIMIT = 1014,
    IDC_LOCALSEARCH_TREE = 1439,
    IDC_LOCALSEARCH_BEGIN = 1441,
    IDC_LOCALSEARCH_END = 1443,
    IDC_LOCALSEARCH_FILELIST = 1446,
    IDC_LOCALSEARCH_CLEAR_TEXT = 1476,
    IDC_LOCALSEARCH_RESULT_TREE = 1586,
    IDC_LOCALSEARCH_SEARCH_MODE = 1590,
    IDC_LOCALSEARCH_PAGE_RECORD = 10030,
    IDC_LOCALSEARCH_PAGE_ALARM = 10031,
    IDC_LOCALSEARCH_PAGE_LOCAL = 10088,
    IDC_LOCALSEARCH_PAGE_TAG = 10089,
    ID_LOCALSEARCH_BY_DEVICE = 32835,
    ID_LOCALSEARCH_BY_CHANNEL = 32837,
};

namespace localsearch {

// One question to the local database: the query mode (0 department, 1 device, 2 channel) and the
// id it selects by.
struct QueryStep {
    int mode = 0;
    std::string id;
    bool operator==(const QueryStep&) const = default;
};

// The questions for a node, in order: a department's sub-departments first (recursively), then
// the department itself, or with limitEquipment each of its devices; an IP camera by its device
// id; another device by its id, or with limitEquipment channel by channel; a channel by its id.
std::vector<QueryStep> QuerySteps(const IOrganizationView& view, IOrganizationView::Node node, bool limitEquipment);

// The chosen day from the begin picker's time of day to the end picker's, as local times; false
// when the day is no date or the begin comes after the end (equal is a span of one second).
bool DaySpan(int year, int month, int day, const SYSTEMTIME& begin, const SYSTEMTIME& end, int64_t* from, int64_t* to);

}  // namespace localsearch

// What the page asks of the playback window and the rest of the client.
struct LocalRecordSearchHost {
    CDataCenter* store = nullptr;
    // The organisation the trees show; none: a copy of the data store's.
    const IOrganizationView* view = nullptr;
    CLocalDataBase* database = nullptr;
    std::function<std::string(const std::string& text)> translate;
    // The skinned message box: text, caption, style.
    std::function<int(const std::string& text, const std::string& caption, UINT style)> messageBox;
    // The playback window frees the previous results (the page's FreeResults) and empties the
    // record list; absent: the page frees its results itself.
    std::function<void()> clearResults;
    // The client's record folder made known (read from the settings when still empty).
    std::function<void()> loadRecordFolder;
    // The record list lists the result map (mode 3) and is shown; emptyStatus empties its status
    // text when nothing was found.
    std::function<void(LocalRecordMap& records)> listRecords;
    std::function<void()> emptyStatus;
    // "FileList": the record list shown; the other pages' buttons.
    std::function<void()> showRecordList;
    std::function<void(UINT pageCommand)> showPage;
    // Whether the page of a button is there; absent: every page is.
    std::function<bool(UINT pageCommand)> pageThere;
    // The search mode button's caption and mode handed to the playback window, and the result
    // tree filled from the device tree with the nodes whose text contains the text.
    std::function<void(const std::string& caption, int mode)> searchFilter;
    std::function<void(CMyTreeCtrl& from, CMyTreeCtrl& to, const std::string& text, int mode)> filterTree;
};

// The page's skin ("playback_search_local_config.ini"): the four page buttons and the labels of
// the two time pickers.
class CPlaybackLocalRecListDlgBmp : public CLoadBmp {
public:
    CxSkinButton m_btnRecord, m_btnAlarm, m_btnLocal, m_btnTag;
    CStaticEx m_beginLabel, m_endLabel;
    CFont m_labelFont;  // a size smaller: the labels fit beside their pickers

protected:
    void LoadControls() override;
};

class CPlaybackLocalRecSearchDlg : public CDialog, public CMyTreeCtrl::ISink {
public:
    QEL_DECLARE_RUNTIME_CLASS(CPlaybackLocalRecSearchDlg)
    using Node = IOrganizationView::Node;

    explicit CPlaybackLocalRecSearchDlg(LocalRecordSearchHost host);
    ~CPlaybackLocalRecSearchDlg() override;
    static void RegisterTemplate();
    BOOL Create(CWnd* parent);
    LocalRecordSearchHost& Host() { return host_; }

    // ---- What the calendar and the playback window call ----
    void SearchByDate(int year, int month, int day);
    void ReloadDeviceTree();
    void ClearTrees();
    void UpdateDeviceImage(const std::string& deviceId, int32_t event, int32_t status);
    // Deletes every record of the result map and empties it.
    void FreeResults();
    LocalRecordMap& Results() { return results_; }

    // ---- The operator's actions, as the controls run them ----
    void OnSearchMode(int mode);
    void SetSearchText(const std::string& text);
    void SetLimitEquipment(bool on);
    bool LimitEquipment() const { return limitEquipment_; }
    int SearchMode() const { return searchMode_; }
    void LastDay(int* year, int* month, int* day) const;

    CMyTreeCtrl& Tree() { return tree_; }
    CMyTreeCtrl& ResultTree() { return resultTree_; }
    CDateTimeCtrl& BeginTime() { return begin_; }
    CDateTimeCtrl& EndTime() { return end_; }
    CPlaybackMyMonthDlg& Calendar() { return calendar_; }
    CPlaybackLocalRecListDlgBmp& Skin() { return skin_; }
    const IOrganizationView* View() const { return view_; }
    bool ItemVisible(UINT id) const;
    std::string ItemText(UINT id) const;

    // CMyTreeCtrl::ISink
    int ItemImage(Node node, CMyTreeCtrl* tree, int extra) override;
    int ItemColor(Node node, COLORREF* color, CMyTreeCtrl* tree, int extra) override;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnPaint() override;
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;
    void OnOK() override {}
    void OnCancel() override {}

private:
    std::string Tr(const std::string& text) const;
    void Warn(const std::string& text);
    // The node of the search: the result tree's device or channel as the device tree holds it, else
    // the device tree's selection.
    Node SelectedNode() const;
    void ApplySearchText();
    void FillIdMap(HTREEITEM item);
    void Place(UINT id, const RECT& r, bool show);

    LocalRecordSearchHost host_;
    COrganizationSnapshot snapshot_;
    const IOrganizationView* view_ = nullptr;
    CPlaybackLocalRecListDlgBmp skin_;
    CMyTreeCtrl tree_, resultTree_;
    CDateTimeCtrl begin_, end_;
    CPlaybackMyMonthDlg calendar_;
    CMenu searchMenu_;
    CBrush checkBrush_;
    int searchMode_ = 0;  // 1 by device, 0 by channel
    bool limitEquipment_ = false;
    int lastYear_ = 0;
    int lastMonth_ = 0;
    int lastDay_ = 0;
    LocalRecordMap results_;
    std::map<std::string, HTREEITEM> idMap_;  // device id to its device tree item
};
