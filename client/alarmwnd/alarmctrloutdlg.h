// The alarm output panel of the alarm video window: the outputs linked to the alarm of the
// selected video window, switched on or off by the operator, and the automatic outputs the window
// switched, each switched back once its stay has run out. UI thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>

#include "client/alarmwnd/alarmwndservices.h"
#include "client/skin/xpbutton.h"
#include "platform/ui/cdialog.h"
#include "platform/ui/controls.h"

class AlarmLinkTypeEntry;

enum AlarmCtrlOutControl : UINT {
    IDD_ALARM_CTRL_OUT = 231,
    IDC_ALARM_OUT_TREE = 1474,
    IDC_ALARM_OUT_GROUP = 1475,
    IDC_ALARM_OUT_OPEN = 1118,
    IDC_ALARM_OUT_CLOSE = 1108,
};

// Output commands: 1 switches on, 2 off.
inline constexpr int32_t kAlarmOutOn = 1;
inline constexpr int32_t kAlarmOutOff = 2;
inline constexpr UINT_PTR kCtrlOutTimer = 1;

extern const char* const kTextSelectItem;  // "Please select an item!"

// One listed output.
struct ALARM_OUT_ITEM {
    std::string deviceId;
    int32_t number = 0;
    int32_t command = 0;  // the linked command
    int32_t stay = 0;
    std::string name;
};

// An output the window switched on its own, to be switched back.
struct AUTO_CTRL_OUT {
    std::string deviceId;
    int32_t number = 0;
    int32_t stay = 0;
    int32_t command = 0;  // the command that was sent
    int64_t pushed = 0;   // seconds
};

class CAlarmCtrlOutDlg : public CDialog {
public:
    CAlarmCtrlOutDlg(CWnd* parent, const AlarmWindowServices& services);

    BOOL Create(CWnd* parent);
    // Lists the outputs of the link entry the device has; the first is selected.
    void ShowOutputs(AlarmLinkTypeEntry* entry);
    int ClearOutputs();
    int PushAutoCtrl(const std::string& deviceId, int32_t number, int32_t stay, int32_t command);
    // Switches back every entry whose stay has run out (the timer's work).
    void ReverseDue();

    // Open (1) or Close (2) on the selected output; the prompt when none is selected.
    void SwitchSelected(int32_t command);
    // The context menu over a tree point (client coordinates of the tree).
    void ContextMenuAt(POINT treePoint);

    CTreeCtrl& Tree() { return tree_; }
    const std::deque<AUTO_CTRL_OUT>& PendingReversals() const { return reversals_; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnTimer(UINT_PTR id) override;
    void OnSize(UINT type, int cx, int cy) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    static void RegisterTemplate();
    void Send(int32_t command, const ALARM_OUT_ITEM& item);

    const AlarmWindowServices& services_;
    CTreeCtrl tree_;
    CWinXPButtonST open_, close_;
    std::map<HTREEITEM, ALARM_OUT_ITEM> items_;
    std::deque<AUTO_CTRL_OUT> reversals_;
    SIZE button_{0, 0};
};
