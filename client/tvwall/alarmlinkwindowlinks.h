// CAlarmLinkWindowLinks: the TV-wall alarm-link editor's window links: a camera item of the mapped
// tree dropped on a window of the grid becomes a link {stream 1, stay 20}; the selected window's
// links are listed, their stay and stream edited in the list's cells, and deleted; each window
// shows its count. It owns the selected window and the cell being edited; it works on the
// editor's controls it is handed and asks the editor for the mission. UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "client/monitor/monitorpageservices.h"
#include "client/tvwall/alarmlinkmappings.h"
#include "client/tvwall/matrixalarmlinkservices.h"
#include "client/tvwall/videowndmanagedlg.h"
#include "platform/ui/cwnd.h"

class AlarmLinkCfg;
class CComboBox;
class CEditEx;
class CListCtrlEx;

class CAlarmLinkWindowLinks : public monitorpages::Texts {
public:
    // The editor's controls the links work on (the editor owns them; they outlive this), and the
    // mappings whose camera items are dropped.
    struct Controls {
        CWnd& editor;  // the owner of the boxes and of the cell editors
        CListCtrlEx& linkList;
        CEditEx& stayEdit;
        CComboBox& streamCombo;
        CVideoWndManageDlg& grid;
        const CAlarmLinkMappings& mappings;
    };
    // What the links ask of the editor: the mission open (null: none), whether one is open at all
    // (a new mission has none until its first mapping), that the mission was edited, and the
    // device picker hidden.
    struct Editor {
        std::function<AlarmLinkCfg*()> mission;
        std::function<bool()> hasMission;
        std::function<void()> edited;
        std::function<void()> hidePicker;
    };

    // translate: the editor's language.
    CAlarmLinkWindowLinks(Controls controls, const MatrixAlarmLinkServices& services, Editor editor,
                          Translator translate)
        : monitorpages::Texts(std::move(translate)), c_(controls), services_(services), editor_(std::move(editor))
    {
    }

    void AddLinkToWindow(HTREEITEM item, const std::string& text);
    int LinkCount(int screen, int window);
    void ShowLinkCount(int screen, int window);
    void ShowScreenLinkCounts(int screen);
    std::vector<int32_t> ScreenSplits() const;
    void FillLinkList(int screen, int window);
    // The first window of the first screen selected and its links listed (a mission opened).
    void SelectFirstWindow();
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
    AlarmLinkCfg* Mission() const { return editor_.mission ? editor_.mission() : nullptr; }
    void Edited() const
    {
        if (editor_.edited)
            editor_.edited();
    }

    Controls c_;
    const MatrixAlarmLinkServices& services_;
    Editor editor_;
    int selectedScreen_ = 0;  // 0-based; the grid's selected window
    int selectedWindow_ = -1;
    int editRow_ = -1;  // the link-list cell being edited
    int editColumn_ = -1;
};
