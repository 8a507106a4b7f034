// CAlarmLinkVideoDlg: the video linkage of one alarm source and type: the cameras (IPC devices and
// channels) that the alarm video window puts up, each with its window ("auto" takes the smallest
// free one), preset and stay time. Edits the copy of the entry the linkage page hands in. Modal.
#pragma once

#include <string>
#include <vector>

#include "client/alarmcfg/alarmlinkdlgbase.h"
#include "ui/toolkit/skincombo.h"

struct AlarmLinkPolicy;

inline constexpr UINT IDD_ALARM_LINK_VIDEO = 236;
enum AlarmLinkVideoControl : UINT {
    IDC_LINK_VIDEO_SOURCE = 1478,
    IDC_LINK_VIDEO_GROUP = 1101,
    IDC_LINK_VIDEO_WINDOW = 1378,
    IDC_LINK_VIDEO_PRESET = 1140,
    IDC_LINK_VIDEO_STAY = 1379,
};

class CAlarmLinkVideoDlg : public CAlarmLinkDlgBase {
public:
    QEL_DECLARE_RUNTIME_CLASS(CAlarmLinkVideoDlg)

    explicit CAlarmLinkVideoDlg(AlarmPageServices services);
    static void RegisterTemplate();

    void OnLink() override;
    void OnUnlink() override;
    int CheckInput() override;

    CSkinCbx& WindowBox() { return windowBox_; }
    void SetPresetText(const std::string& text);
    // The detail line of a policy.
    std::string DetailText(const AlarmLinkPolicy& policy) const;

protected:
    unsigned SourceFlags() const override { return kTreeDepartments | kTreeDevices | kTreeChannels; }
    void FillSettings() override;
    void AddLinkedItems() override;
    void DoDataExchange(CDataExchange* dx) override;

private:
    int MaxWindows() const;
    // The windows the entry's policies use.
    std::vector<int> UsedWindows() const;
    alarmlinkrules::VideoSettings Settings() const;
    // The camera's device grants the live view for it.
    bool LiveGranted(const std::string& cameraId) const;
    void AddPolicyItem(const AlarmLinkPolicy& policy);

    CSkinCbx windowBox_;
    int preset_ = 255;
};
