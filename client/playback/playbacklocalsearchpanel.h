// The local record search page as the playback window's search page: the adapter fills the page's
// host from the calls of the window it is handed and the services the window was made with. The
// owner makes it before the window, fills the record list's hooks (listRecords, emptyStatus,
// clearResults) and calls Create after the window's. UI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "client/playback/playbacklocalrecsearchdlg.h"
#include "client/playback/playbackpanelwindow.h"
#include "client/playback/playbackservices.h"

class CPlaybackLocalSearchPanel : public IPlaybackSearchPage {
public:
    CPlaybackLocalSearchPanel(const PlaybackServices& services, CLocalDataBase* database);
    ~CPlaybackLocalSearchPanel() override;
    // Makes the page as parent's child at the place's top-left (at its own size), hidden.
    bool Create(CWnd& parent, IPlaybackSearchWindow& window, const RECT& place);
    CPlaybackLocalRecSearchDlg& Page() { return page_; }

    void Show(bool show) override;
    // The filter button the operator left on another page: its mode (the caption follows it).
    void SetFilter(const std::string& caption, int mode) override
    {
        (void)caption;
        page_.OnSearchMode(mode);
    }
    // Opened, the page lists the files of the day its calendar shows chosen.
    void Opened() override { page_.SearchShownDay(); }
    void ClearTree() override { page_.ClearTrees(); }
    void ReloadTree() override { page_.ReloadDeviceTree(); }
    void UpdateDeviceImage(const std::string& id, int32_t a, int32_t b) override { page_.UpdateDeviceImage(id, a, b); }

private:
    CPlaybackLocalRecSearchDlg page_;
};
