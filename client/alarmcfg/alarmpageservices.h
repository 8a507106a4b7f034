// What the arming and linkage pages and the linkage dialogs reach beyond their own controls: the
// data store, the configuration handler's upload, the main window's information text and the
// alarm window count. The configuration dialog fills it; tests give recording functions.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "client/shell/clientcontext.h"
#include "platform/ui/cwnd.h"

class CDataCenter;
class IOrganizationView;

struct AlarmPageServices {
    // The language of the texts (the client context's); empty in a test that gives none.
    Translator translate;
    CDataCenter* store = nullptr;
    // Uploads the data store's working document of a kind (2 arming, 3 linkage) as the scheme's
    // file: the configuration handler's UploadUserFile (1 when the server took it, else 0).
    std::function<int(int kind, uint32_t schemeId)> upload;
    // A line for the information centre (the main window's information text).
    std::function<void(const std::string& text)> addInformation;
    // AlarmMaxWindows (none: nine, the setting's own default).
    std::function<int()> maxWindows;
    // HideNoDeviceOrg: departments without devices are left out of the trees (none: shown).
    std::function<bool()> hideEmptyDepartments;

    int MaxWindows() const { return maxWindows ? maxWindows() : 9; }
    bool HideEmptyDepartments() const { return hideEmptyDepartments && hideEmptyDepartments(); }
};

namespace alarmcfg {

// The text of a dialog's control, when the control exists.
inline void SetControlText(const CWnd* dialog, int id, const std::string& text)
{
    if (CWnd* control = dialog->GetDlgItem(id))
        control->SetWindowText(text);
}

}  // namespace alarmcfg
