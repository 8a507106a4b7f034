// The record search page as the playback window's IPlaybackRecordSearch: the adapter fills the
// page's host from the calls of the window it is handed and the services the window was made
// with, and answers the window's calls with the page's queries. The owner makes it before the
// window and calls Create after the window's. UI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "client/playback/playbackpanelwindow.h"
#include "client/playback/playbackrecsearchdlg.h"
#include "client/playback/playbackservices.h"

// The hooks every search page takes from the playback window alike: the page switch and which
// pages there are, the filter caption and mode, the tree filter over the page's organisation; each
// only where the host has none yet.
void FillSearchPageHost(SearchPageHost& host, IPlaybackSearchWindow& window, const CSearchPage& page);
// The record search's time-out of the services' configuration; fallback without one.
UINT RecordSearchTimeoutOf(const PlaybackServices& services, UINT fallback);
// What every search page's host (and the tagging dialog's) takes from the playback window's
// services: the data store, the texts and the message box (its caption left to the window).
template <class PageHostT>
void FillSearchPageServices(PageHostT& host, const PlaybackServices& services)
{
    host.store = services.store;
    host.translate = services.translate;
    host.context = services.context;
    if (services.messageBox) {
        auto box = services.messageBox;
        host.messageBox = [box](const std::string& text, const std::string&, UINT style) { return box(text, style); };
    }
}
// A page that asks the platform: its requests go through the main window's services and are
// numbered by the services' counter.
void FillRequestServices(RequestPageHost& host, const PlaybackServices& services);
// The page made as the playback window's child at the place's top left, its own size kept, shown
// or hidden; false when it was not made.
bool PlaceSearchPage(CSearchPage& page, CWnd& parent, const RECT& place, bool show);

class CPlaybackSearchPanel : public IPlaybackRecordSearch {
public:
    // The host's data store, requests, counter, translation and message box come from services;
    // the window's hooks are filled by Create. Tests may change Page().Host() before Create.
    explicit CPlaybackSearchPanel(const PlaybackServices& services);
    ~CPlaybackSearchPanel() override;
    // Makes the page as parent's child with its top-left at the place's; pages and window are
    // what every page and what the record search ask of the window.
    bool Create(CWnd& parent, IPlaybackSearchWindow& pages, IPlaybackRecordSearchWindow& window, const RECT& place);
    CPlaybackRecSearchDlg& Page() { return page_; }
    // Whether a query is there for the time line to play.
    bool HasQueryToPlay() { return page_.GetQueryCount() > 0; }

    int32_t CurrentSequence() override { return page_.ShownSequence(); }
    int32_t PendingSequence() override { return page_.CurrentQuerySequence(); }
    int QueryCount() override { return page_.GetQueryCount(); }
    int32_t QuerySequence(int row) override { return page_.GetQuerySequence(row, false); }
    int SourceChoice() override { return page_.Choice(); }
    // The window ends the wait on every answer to 1202: the calendar takes days again.
    void EndWait() override;
    void QueryNext() override { page_.QueryNext(); }
    void SendRecordQuery(int32_t sequence, int32_t visitor, int32_t mode) override
    {
        page_.SendRecordQuery(sequence, visitor, mode);
    }
    void Reset() override { page_.ResetQueries(); }
    void ClearTrees() override { page_.ClearTrees(); }
    void ReloadTree() override { page_.ReloadDeviceTree(); }
    void SelectCamera(const std::string& id) override { page_.SelectCamera(id); }
    // The filter button the operator left on another page: its mode (the caption follows it). The
    // page's own mode is not applied again: the tree of its matches keeps the camera picked there.
    void SetFilter(const std::string& caption, int mode) override
    {
        (void)caption;
        if (mode != page_.SearchMode())
            page_.OnSearchMode(mode);
    }
    void UpdateDeviceImage(const std::string& id, int32_t a, int32_t b) override { page_.UpdateDeviceImage(id, a, b); }
    void Show(bool show) override;

private:
    CPlaybackRecSearchDlg page_;
};
