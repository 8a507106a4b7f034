// CAlarmLinkMappings: the TV-wall alarm-link editor's mappings: the device picker under the alarm
// and video source edits, the sources chosen in it, the alarm type, and the mapped tree a mapping
// (alarm source, alarm type, linked camera, preset) is added to, the mission's record at once.
// The editor keeps the state and its entry points; this class holds the code. UI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "client/monitor/monitorpageservices.h"
#include "platform/ui/cwnd.h"
#include "ui/toolkit/devicetree.h"

class CEditEx;
class CMatrixAlarmLinkTaskSetDlg;

class CAlarmLinkMappings : public monitorpages::Texts {
public:
    // translate: the editor's language.
    CAlarmLinkMappings(CMatrixAlarmLinkTaskSetDlg& dlg, Translator translate)
        : monitorpages::Texts(std::move(translate)), dlg_(dlg)
    {
    }

    void FillChannelAlarmTypes();
    void HidePicker();
    void OnAlarmSourceSetFocus();
    void OnVideoSourceSetFocus();
    void OnSourceKillFocus(CWnd* newWnd);
    bool InWindow(const CWnd& wnd, POINT p) const;
    void OnAlarmSourceChosen(IOrganizationView::Node node);
    void OnVideoSourceChosen(IOrganizationView::Node node);
    std::string GetSourceName(const std::string& id) const;
    void OnReset();
    void OnAddToTree();
    void BuildAlarmTypeRoots();
    void LoadMappedTree();

private:
    void PlacePicker(CEditEx& edit);
    // The mapping's alarm type from the alarm-type combo.
    void ReadAlarmType();
    HTREEITEM InsertSource(uint8_t type, const std::string& source, const std::string& text);

    CMatrixAlarmLinkTaskSetDlg& dlg_;
};
