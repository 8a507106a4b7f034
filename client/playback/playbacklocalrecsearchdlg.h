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

#include "client/devtree/localquerysteps.h"
#include "client/devtree/organizationsnapshot.h"
#include "client/localdb/localdatabase.h"
#include "client/playback/playbackmonthdlg.h"
#include "client/playback/playbackreclistdlg.h"
#include "client/playback/searchpage.h"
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
    IDC_LOCALSEARCH_LIMIT = 1014,
    IDC_LOCALSEARCH_BEGIN = 1441,
    IDC_LOCALSEARCH_END = 1443,
    IDC_LOCALSEARCH_FILELIST = 1446,
};

namespace localsearch {

// The questions to the local database for a node (client/devtree/localquerysteps.h).
using QueryStep = LocalQueryStep;
inline std::vector<QueryStep> QuerySteps(const IOrganizationView& view, IOrganizationView::Node node,
                                         bool limitEquipment)
{
    return LocalQuerySteps(view, node, limitEquipment);
}

// The chosen day from the begin picker's time of day to the end picker's, as local times; false
// when the day is no date or the begin comes after the end (equal is a span of one second).
bool DaySpan(int year, int month, int day, const SYSTEMTIME& begin, const SYSTEMTIME& end, int64_t* from, int64_t* to);

}  // namespace localsearch

// What the page asks of the playback window and the rest of the client, beside what every search
// page asks.
struct LocalRecordSearchHost : SearchPageHost {
    CLocalDataBase* database = nullptr;
    // The playback window frees the previous results (the page's FreeResults) and empties the
    // record list; absent: the page frees its results itself.
    std::function<void()> clearResults;
    // The client's record folder made known (read from the settings when still empty).
    std::function<void()> loadRecordFolder;
    // The record list lists the result map (mode 3) and is shown; emptyStatus empties its status
    // text when nothing was found.
    std::function<void(LocalRecordMap& records)> listRecords;
    std::function<void()> emptyStatus;
};

// The page's skin ("playback_search_local_config.ini"): the four page buttons and the labels of
// the two time pickers.
class CPlaybackLocalRecListDlgBmp : public CSearchPageSkin {
public:
    CStaticEx m_beginLabel, m_endLabel;
    CFont m_labelFont;  // a size smaller: the labels fit beside their pickers

protected:
    void LoadControls() override;
};

class CPlaybackLocalRecSearchDlg : public CSearchPageOver<LocalRecordSearchHost, CPlaybackLocalRecListDlgBmp> {
public:
    QEL_DECLARE_RUNTIME_CLASS(CPlaybackLocalRecSearchDlg)

    explicit CPlaybackLocalRecSearchDlg(LocalRecordSearchHost host);
    ~CPlaybackLocalRecSearchDlg() override;

    // ---- What the calendar and the playback window call ----
    void SearchByDate(int year, int month, int day);
    // The page opened: the day its calendar shows chosen is searched as a click on it would be,
    // without a box when nothing is found or no node is selected (the operator asked for nothing).
    void SearchShownDay();
    void ReloadDeviceTree();
    // Deletes every record of the result map and empties it.
    void FreeResults();
    LocalRecordMap& Results() { return results_; }

    // ---- The operator's actions, as the controls run them ----
    void SetLimitEquipment(bool on);
    bool LimitEquipment() const { return limitEquipment_; }
    void LastDay(int* year, int* month, int* day) const;

    CDateTimeCtrl& BeginTime() { return begin_; }
    CDateTimeCtrl& EndTime() { return end_; }
    CPlaybackMyMonthDlg& Calendar() { return calendar_; }
    CPlaybackLocalRecListDlgBmp& Skin() { return skin_; }

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;
    void OnOK() override {}
    void OnCancel() override {}

private:
    // asked: the operator chose the day (each refusal and an empty result are said in a box).
    void Search(int year, int month, int day, bool asked);

    CDateTimeCtrl begin_, end_;
    CPlaybackMyMonthDlg calendar_{&host_};
    CBrush checkBrush_;
    bool limitEquipment_ = false;
    int lastYear_ = 0;
    int lastMonth_ = 0;
    int lastDay_ = 0;
    LocalRecordMap results_;
};
