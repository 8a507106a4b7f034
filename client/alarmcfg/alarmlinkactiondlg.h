// CAlarmLinkActionDlg: the output linkage of one alarm source and type: the alarm outputs the alarm
// opens or closes, by hand or automatically for a stay time. Edits the copy of the entry the
// linkage page hands in. Modal.
#pragma once

#include "client/alarmcfg/alarmlinkdlgbase.h"
#include "ui/toolkit/skincombo.h"

struct AlarmLinkAction;

inline constexpr UINT IDD_ALARM_LINK_ACTION = 235;
enum AlarmLinkActionControl : UINT {
    IDC_LINK_ACTION_SOURCE = 1120,
    IDC_LINK_ACTION_GROUP = 1103,
    IDC_LINK_ACTION_ACTION = 1383,
    IDC_LINK_ACTION_CONTROL = 1386,
    IDC_LINK_ACTION_STAY = 1385,
};

class CAlarmLinkActionDlg : public CAlarmLinkDlgBase {
public:
    QEL_DECLARE_RUNTIME_CLASS(CAlarmLinkActionDlg)

    explicit CAlarmLinkActionDlg(AlarmPageServices services);
    static void RegisterTemplate();

    void OnLink() override;
    void OnUnlink() override;

    CSkinCbx& ActionBox() { return actionBox_; }
    CSkinCbx& ControlBox() { return controlBox_; }
    std::string DetailText(const AlarmLinkAction& action) const;

protected:
    unsigned SourceFlags() const override { return kTreeDepartments | kTreeDevices | kTreeAlarmOutputs; }
    void FillSettings() override;
    void AddLinkedItems() override;
    void DoDataExchange(CDataExchange* dx) override;

private:
    void AddActionItem(const AlarmLinkAction& action);

    CSkinCbx actionBox_, controlBox_;
};
