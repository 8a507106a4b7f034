// CAlarmEnablePage: the "Add&RemoveDefend" page of the alarm configuration dialog. It edits the
// data store's working arming document (`CDataCenter::m_alarmEnableEdit`): one switch per alarm
// type, and per device which channels raise motion, video-lost, cover and intelligent alarms and
// which alarm inputs count. Devices are picked in the organisation tree; a device is armed as a
// whole with its tree check box, or channel by channel in a grid of 16 channels and 16 alarm inputs
// per page. Devices with a record are red and bold. Channel and alarm-input counts are taken as at
// most 256 everywhere (the record has room for numbers 0..255). Saving uploads the document
// (kind 2) and keeps it as the scheme's. UI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "client/alarmcfg/alarmtreepage.h"
#include "platform/ui/controls.h"
#include "ui/toolkit/skincombo.h"

struct AlarmEnableDevice;
class XMLAlarmEnableParser;

inline constexpr UINT IDD_ALARM_ENABLE_PAGE = 152;
enum AlarmEnablePageControl : UINT {
    IDC_ENABLE_TREE = 1090,
    IDC_ENABLE_TYPE_FIRST = 1287,  // 1287-1292: motion, lost, cover, outer, fiber (hidden), intelligent
    IDC_ENABLE_MOTION_FIRST = 1313,
    IDC_ENABLE_LOST_FIRST = 1329,
    IDC_ENABLE_COVER_FIRST = 1345,
    IDC_ENABLE_INTEL_FIRST = 1668,
    IDC_ENABLE_INPUT_FIRST = 1253,
    IDC_ENABLE_CAM_LABEL_FIRST = 1361,
    IDC_ENABLE_INPUT_LABEL_FIRST = 1058,
    IDC_ENABLE_ALL_MOTION = 1385,
    IDC_ENABLE_ALL_LOST = 1386,
    IDC_ENABLE_ALL_COVER = 1387,
    IDC_ENABLE_ALL_INPUT = 1389,
    IDC_ENABLE_ALL_INTEL = 1397,
    IDC_ENABLE_PAGE_BOX = 1477,
};

class CAlarmEnablePage : public CAlarmTreePage {
public:
    QEL_DECLARE_RUNTIME_CLASS(CAlarmEnablePage)

    static constexpr int kRows = 16;
    static constexpr int kMaxNumbers = 256;  // channels and alarm inputs a record has room for
    // Column types of ToggleColumn.
    enum Column { kMotion = 1, kLost = 2, kCover = 3, kInput = 4, kIntel = 5 };

    explicit CAlarmEnablePage(AlarmPageServices services, CWnd* parent = nullptr);
    ~CAlarmEnablePage() override;
    static void RegisterTemplate();

    // ---- What the configuration dialog calls ----
    // Fills the page from the scheme's arming document (a new scheme keeps the working document).
    void LoadArming();
    // Uploads the working document; on success it becomes the scheme's. The upload's result.
    int SaveArming();
    // Empties the tree, the row values and the select-all states.
    void ClearPage();
    // Rebuilds the tree from a new copy of the organisation (departments and devices).
    void ReloadTree();
    // Checks the fully armed devices below item (TVI_ROOT or null: the top items) and marks
    // the departments holding devices with records.
    void InitDeviceChecks(HTREEITEM item);

    // ---- The page's own steps (public for the dialog's tests) ----
    void ShowDevicePage(int page);
    int BuildPages(const COrganizationSnapshot::OrgNode* device, AlarmEnableDevice* record);
    void ToggleColumn(int type, int control);
    void OnIntelSelectAll() { ToggleColumn(kIntel, -1); }
    // A click turned item's tree box to newCheck.
    void OnTreeCheck(HTREEITEM item, BOOL newCheck);
    void OnTypeSwitch(UINT control);

    // CMyTreeCtrl::ISink
    int ItemColor(IOrganizationView::Node node, COLORREF* color, CMyTreeCtrl* tree, int extra) override;

    CSkinCbx& PageBox() { return pageBox_; }
    XMLAlarmEnableParser* Document() const;
    int ArmedDeviceCount() const { return armedCount_; }
    int PageOffset() const { return pageOffset_; }
    int TypeSwitch(int index) const { return typeSwitch_[static_cast<size_t>(index)]; }
    // Select-all state of a column type.
    int SelectAllState(int type) const { return selectAll_[ColumnIndex(type)]; }
    // Grid row value of a column type (as last pushed to or read from the controls).
    int RowValue(int row, int type) const { return rows_[static_cast<size_t>(row)][ColumnIndex(type)]; }
    // Whether a row's channel or alarm-input controls are shown now.
    bool ChannelRowShown(int row) const;
    bool InputRowShown(int row) const;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    static size_t ColumnIndex(int type);
    static UINT FirstId(int type);
    static UINT SelectAllId(int type);
    const OrgNode* DeviceOf(HTREEITEM item) const;
    // Channels and inputs a device has room for on the page, and those that count in the page,
    // select-all and emptiness tests (an IPC as one channel).
    static int ChannelCount(const OrgNode* device);
    static int CountedChannels(const OrgNode* device);
    static int InputCount(const OrgNode* device);
    static bool ChannelCounts(const OrgNode* device, int number);
    static bool InputCounts(const OrgNode* device, int number);
    static uint8_t& Flag(AlarmEnableDevice* record, int type, int number);
    // Every counted channel (or input) of the record has the column's flag; false without any.
    static bool AllSet(const OrgNode* device, AlarmEnableDevice* record, int type);
    AlarmEnableDevice* FindRecord(const OrgNode* device) const;
    AlarmEnableDevice* FindOrCreate(const OrgNode* device, bool* made);
    // Deletes an empty record; true when it did (the caller gives the item its default colour).
    bool DeleteIfEmpty(const OrgNode* device, AlarmEnableDevice* record);
    void PruneEmptyRecord(const OrgNode* device, AlarmEnableDevice* record);
    void MarkRed(HTREEITEM item);
    void MarkDefault(HTREEITEM item);
    bool IsRed(HTREEITEM item) const { return tree_.GetItemColor(item) == 255; }
    void MarkAncestors(HTREEITEM item);
    void UpdateParentChecks(HTREEITEM item);
    void SetSubtreeCheck(HTREEITEM item, BOOL check);
    void ArmDevice(HTREEITEM item, bool on);
    void HideRows();
    void EnableGrid(bool enable);
    // Members to the controls (row values, select-all states, type switches).
    void PushValues();
    void ShowControl(UINT id, bool show);
    void SetCheckOf(UINT id, int value);
    int CheckOf(UINT id) const;

    CSkinCbx pageBox_;
    std::array<int, 6> typeSwitch_{};
    int pageOffset_ = 0;
    std::array<int, 5> selectAll_{};      // motion, lost, cover, alarm input, intelligent
    std::array<bool, 5> columnUsable_{};  // a select-all box has something to act on
    std::array<std::array<int, 5>, kRows> rows_{};
    int armedCount_ = 0;
};
