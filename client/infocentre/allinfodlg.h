// CAllInfoDlg: the information centre, the client's running log of alarms and system messages. A
// skinned pop-up (template 154, closing hides it) with seven tabs: all entries, motion detection,
// external alarms, video loss, IVS alarms, other alarms and system messages. Entries are queued
// as they come and moved into the lists once a second (timer 1); a page that holds 100 rows drops
// its 10 oldest first, and their records go back to the pool (an IVS alarm's files deleted). Each
// caption counts the entries not yet confirmed and the rows: "%s(%d/%d)". The centre also owns
// the answer of the handling request, which the logic thread signals (SignalDealReply).
// UI thread only, but SignalDealReply.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <utility>

#include "client/infocentre/externalarminfopage.h"
#include "client/infocentre/infocentreservices.h"
#include "client/infocentre/infodealreply.h"
#include "client/infocentre/subinfopage.h"
#include "client/services/mainwndsinks.h"
#include "platform/ui/gdi.h"
#include "ui/toolkit/popdlgframe.h"
#include "ui/toolkit/tabctrl.h"

inline constexpr UINT IDD_ALL_INFO_CENTRE = 154;
inline constexpr UINT IDC_ALL_INFO_TABS = 1005;
inline constexpr UINT IDC_INFO_PAGE = 34550;  // + the page index
inline constexpr UINT_PTR kInfoQueueTimer = 1;
inline constexpr int kInfoPages = 7;
inline constexpr int kOutAlarmTab = INFO_TAB_EXTERNAL;

class CAllInfoDlg : public CPopDlgFrame, public IInfoLineSink, private IInfoCentreOfPages {
public:
    QEL_DECLARE_RUNTIME_CLASS(CAllInfoDlg)

    // settingsFile: where the external-alarm page's colour bar writes (default: the program's).
    CAllInfoDlg(InfoCentreServices services, CWnd* parent = nullptr, std::string settingsFile = {});
    ~CAllInfoDlg() override;
    static void RegisterTemplate();
    BOOL Create(CWnd* parent);
    // The main window makes its panels with their template.
    BOOL Create(UINT templateId, CWnd* parent);

    // Queued when the window exists, the record is not null and the text not empty: a system entry,
    // an alarm entry (an external alarm without grade takes its input's grade first).
    void AddInfoText(INFO_RECORD* record, const std::string& text);
    void AddAlarmInfo(INFO_RECORD* record, const std::string& text);
    // The main window's information lines: system texts (type 100) and alarms.
    void AddInfoRecord(INFO_RECORD* record, const std::string& text) override;

    // The answer of a handling request (result 0 taken, else refused with the answer's text): sets
    // the reply event. Any thread; 0.
    int SignalDealReply(int result, std::string text);
    CInfoDealReply& DealReply() { return dealReply_; }

    void ShowIvsAlarmPicture(const std::string& picture, const std::string& record,
                             const std::string& description) override;
    // "%s(%d/%d)": the tab's title, its unconfirmed entries and its rows.
    std::string GetPageTitle(int index) const;

    CSubInfoPage* Page(int index) const;
    CExternAlarmInfoPage* ExternPage() const { return extern_; }
    CTabCtrlSSL& Tabs() { return tabs_; }
    size_t QueuedCount() const { return queue_.size(); }
    const InfoCentreServices& Services() const { return services_; }
    // The handling windows the pages open (the wiring joins them after the centre is made).
    void SetHooks(InfoCentreHooks hooks) { services_.hooks = std::move(hooks); }

    // Timer 1 moves the queue into the lists (driven directly by tests and benchmarks).
    void OnTimer(UINT_PTR id) override;

protected:
    BOOL OnInitDialog() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnShowWindow(BOOL show, UINT status) override;
    void OnDestroy() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // What the pages are handed of the centre.
    CAllInfoDlg* Centre() override { return this; }
    CSubInfoPage* AllEntriesPage() const override { return Page(0); }
    void RecordConfirmed(int index, INFO_RECORD* record) override;

    void Place();
    void PlaceTabs();
    void Enqueue(INFO_RECORD* record, const std::string& text);
    void AddPending(INFO_RECORD* record, const std::string& text);
    void ReleaseDropped(const std::vector<INFO_RECORD*>& dropped);
    void WriteCaption(int index);
    int UnconfirmedOf(int index) const;
    LRESULT OnInfoConfirmed(int sender, INFO_RECORD* record);

    InfoCentreServices services_;
    std::string settingsFile_;
    CTabCtrlSSL tabs_;
    CFont tabFont_;  // the skin's font, which the tabs take
    std::unique_ptr<CWnd> pages_[kInfoPages];
    CExternAlarmInfoPage* extern_ = nullptr;
    std::deque<std::pair<INFO_RECORD*, std::string>> queue_;
    CInfoDealReply dealReply_;
};
