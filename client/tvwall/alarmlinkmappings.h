// CAlarmLinkMappings: the TV-wall alarm-link editor's mappings: the device picker under the alarm
// and video source edits, the sources chosen in it, the alarm type, and the mapped tree a mapping
// (alarm source, alarm type, linked camera, preset) is added to, the mission's record at once.
// It owns the mapping being built and what the mapped tree's items stand for; it works on the
// editor's controls it is handed and asks the editor for the mission. UI thread only.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include "client/monitor/monitorpageservices.h"
#include "client/tvwall/matrixalarmlinkdevtreedlg.h"
#include "client/tvwall/matrixalarmlinkservices.h"
#include "platform/ui/cwnd.h"
#include "ui/toolkit/devicetree.h"

class AlarmLinkCfg;
class CEditEx;
class CSkinCbx;
class CStatic;

// The identity of one mapping; equal when all three fields are equal byte for byte.
struct LinkKey {
    char source[32] = {};
    char camera[32] = {};
    int32_t type = 0;
    bool operator==(const LinkKey& other) const
    {
        return std::memcmp(source, other.source, sizeof source) == 0 &&
               std::memcmp(camera, other.camera, sizeof camera) == 0 && type == other.type;
    }
};

class CAlarmLinkMappings : public monitorpages::Texts {
public:
    // The editor's controls the mappings work on (the editor owns them; they outlive this).
    struct Controls {
        CWnd& editor;  // the owner of the boxes
        CMatrixAlarmLinkDevTreeDlg& picker;
        CEditEx& alarmSourceEdit;
        CEditEx& videoSourceEdit;
        CEditEx& presetEdit;
        CSkinCbx& alarmTypeCombo;
        CMyTreeCtrl& mappedTree;
        CStatic& focusLabel;
    };
    // What the mappings ask of the editor: the mission open (null: none), and the mission a new
    // mapping goes into (the editor makes it in the document when it has none yet; null: no
    // document).
    struct Missions {
        std::function<AlarmLinkCfg*()> open;
        std::function<AlarmLinkCfg*()> forMapping;
    };

    // translate: the editor's language.
    CAlarmLinkMappings(Controls controls, const MatrixAlarmLinkServices& services, Missions missions,
                       Translator translate);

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
    // Forgets what the mapped tree's items stood for (the tree was emptied).
    void ForgetTree();

    // The mapping being built.
    const LinkKey& Current() const { return current_; }
    // The mapping a camera item stands for; null for other items.
    const LinkKey* KeyOf(HTREEITEM item) const;

private:
    void PlacePicker(CEditEx& edit);
    // The mapping's alarm type from the alarm-type combo.
    void ReadAlarmType();
    HTREEITEM InsertSource(uint8_t type, const std::string& source, const std::string& text);

    Controls c_;
    const MatrixAlarmLinkServices& services_;
    Missions missions_;
    LinkKey current_;
    std::map<HTREEITEM, LinkKey> itemKeys_;
    std::map<uint8_t, HTREEITEM> typeRoots_;
    std::map<uint8_t, std::map<std::string, HTREEITEM>> sourceItems_;
};
