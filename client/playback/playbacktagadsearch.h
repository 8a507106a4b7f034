// CPlaybackTagAdSearch: the advanced panel of the tag search page. It narrows a tag search by
// department, device and channel (three boxes filled from the organisation maps the tag search
// page builds) and by video time and tag time (a check box each with date and time pickers). The
// panel only holds the controls and hands out the chosen values; the page reads them when a search
// starts. UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "client/shell/clientcontext.h"
#include "platform/ui/cdialog.h"
#include "platform/ui/controls.h"
#include "platform/ui/datetimectrl.h"
#include "platform/ui/gdi.h"
#include "ui/toolkit/devicetree.h"
#include "ui/toolkit/loadbmp.h"
#include "ui/toolkit/skincombo.h"

enum PlaybackTagAdSearchControl : UINT {
    IDD_PLAYBACK_TAG_ADSEARCH = 285,
    IDC_TAGAD_VIDEO_TIME = 1014,
    IDC_TAGAD_TAG_TIME = 1015,
    IDC_TAGAD_VIDEO_TO_DATE = 1445,
    IDC_TAGAD_VIDEO_TO_TIME = 1446,
    IDC_TAGAD_TAG_FROM_DATE = 1447,
    IDC_TAGAD_TAG_FROM_TIME = 1448,
    IDC_TAGAD_TAG_TO_DATE = 1449,
    IDC_TAGAD_TAG_TO_TIME = 1450,
    IDC_TAGAD_DEPARTMENT = 1599,
    IDC_TAGAD_DEVICE = 1601,
    IDC_TAGAD_CHANNEL = 1602,
    IDC_TAGAD_DEPARTMENT_LABEL = 1605,
    IDC_TAGAD_DEVICE_LABEL = 1606,
    IDC_TAGAD_CHANNEL_LABEL = 1607,
    IDC_TAGAD_VIDEO_FROM_DATE = 1613,
    IDC_TAGAD_VIDEO_FROM_TIME = 1614,
};

namespace tagsearch {

// The organisation as the advanced panel's boxes list it; every map is sorted by id text.
struct OrgMaps {
    std::map<std::string, std::string> departments;  // id -> name with "--" per level below the root
    std::map<std::string, std::string> devices;      // id -> title
    std::map<std::string, std::string> channels;     // id -> title
    std::map<std::string, std::set<std::string>> departmentDevices;
    std::map<std::string, std::set<std::string>> departmentChannels;
    std::map<std::string, std::set<std::string>> deviceChannels;

    void Clear();
    // Walks the organisation depth first from its root: departments at their depth, devices with
    // rights, and the channels of every device that is not a camera of its own.
    void Build(const IOrganizationView& view);
};

}  // namespace tagsearch

// The panel's skin: only its background is used.
class CPlaybackTagAdSearchBmp : public CLoadBmp {
protected:
    void LoadControls() override {}
};

class CPlaybackTagAdSearch : public CDialog {
public:
    QEL_DECLARE_RUNTIME_CLASS(CPlaybackTagAdSearch)
    // translate: the texts of the boxes' "Please select" and the labels (none: as they are);
    // context: the language of the dialog's own texts and its interface set (none: as they are,
    // no skin).
    explicit CPlaybackTagAdSearch(Translator translate = {}, const ClientContext* context = nullptr);
    ~CPlaybackTagAdSearch() override;
    static void RegisterTemplate();
    BOOL Create(CWnd* parent);

    // The maps the boxes list (held by the tag search page).
    void SetMaps(const tagsearch::OrgMaps* maps) { maps_ = maps; }
    // Empties all three boxes; fills the department box, and the device and channel boxes with
    // everything.
    void FillAll();
    void FillDepartments();
    // For a department ("" none: every device / channel).
    void FillDevices(const std::string& department);
    void FillChannels(const std::string& department, const std::string& device);
    void OnDepartmentChanged();
    void OnDeviceChanged();

    // ---- What the search reads ----
    int64_t VideoTimeFrom() const;
    int64_t VideoTimeTo() const;
    int64_t TagTimeFrom() const;
    int64_t TagTimeTo() const;
    std::string DepartmentId() const;
    std::string DeviceId() const;
    std::string ChannelId() const;

    // ---- Tests and the page ----
    CSkinCbx& Departments() { return departments_; }
    CSkinCbx& Devices() { return devices_; }
    CSkinCbx& Channels() { return channels_; }
    // Sets a check box and its two ranges (from, to as seconds since 1970).
    void SetVideoRange(bool on, int64_t from, int64_t to);
    // Selects the entry whose id is given ("" the "Please select" entry), sending the change.
    bool SelectId(UINT box, const std::string& id);

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;
    void OnPaint() override;
    void OnOK() override {}
    void OnCancel() override {}

private:
    // Adds the entries (id -> name) to the box; with at least one, "Please select" goes on top.
    void AddEntries(CSkinCbx& box, const std::vector<std::pair<std::string, std::string>>& entries);
    static std::string IdOf(const CSkinCbx& box);
    int64_t RangeValue(UINT check, UINT date, UINT time) const;
    CDateTimeCtrl* Picker(UINT id) const;
    void SetRange(UINT check, UINT dateFrom, UINT timeFrom, UINT dateTo, UINT timeTo, bool on, int64_t from,
                  int64_t to);

    Translator translate_;
    const ClientContext* const context_;
    const tagsearch::OrgMaps* maps_ = nullptr;
    CPlaybackTagAdSearchBmp skin_;
    CSkinCbx departments_, devices_, channels_;
    CBrush labelBrush_;
    // The id texts the entries' item data point at; kept until the box is emptied.
    std::vector<std::unique_ptr<std::string>> ids_[3];
};
