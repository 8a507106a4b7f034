// CAlarmLinkWindowLinks: the TV-wall alarm-link editor's window links: a camera item of the mapped
// tree dropped on a window of the grid becomes a link {stream 1, stay 20}; the selected window's
// links are listed, their stay and stream edited in the list's cells, and deleted; each window
// shows its count. The editor keeps the state and its entry points; this class holds the code.
// UI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "client/monitor/monitorpageservices.h"
#include "platform/ui/cwnd.h"

class CMatrixAlarmLinkTaskSetDlg;

class CAlarmLinkWindowLinks : public monitorpages::Texts {
public:
    // translate: the editor's language.
    CAlarmLinkWindowLinks(CMatrixAlarmLinkTaskSetDlg& dlg, Translator translate)
        : monitorpages::Texts(std::move(translate)), dlg_(dlg)
    {
    }

    void AddLinkToWindow(HTREEITEM item, const std::string& text);
    int LinkCount(int screen, int window);
    void ShowLinkCount(int screen, int window);
    void ShowScreenLinkCounts(int screen);
    std::vector<int32_t> ScreenSplits() const;
    void FillLinkList(int screen, int window);
    void OnScreenWindowSelected(int screen, int window);
    void OnScreenSplitChanged(int screen);
    void EditStay(int row, const std::string& text);
    void EditStream(int row, const std::string& text);
    void OnLinkListClick(int row, int column);
    void OnStayEditKillFocus();
    void OnStreamComboKillFocus();
    void OnDeleteLink();

private:
    // The selected window's link of the row takes the row's stay and stream.
    void UpdateLinkFromRow(int row);

    CMatrixAlarmLinkTaskSetDlg& dlg_;
};
