// CAlarmMatrixSetDlg: the settings of alarm video on a TV wall. The operator picks the number of
// alarm video windows (1, 4 or 9) and ticks, in the organisation tree, the outputs of the one
// decoder that shows them; Save checks the choice, writes it into the data store's working
// alarm-to-matrix document, uploads that as "alarmMatrix.xml" and, once the server took it, puts
// it in force and hands the window count to the alarm video window. Modal; each showing reloads
// the tree and the document. UI thread only.
#pragma once

#include <functional>
#include <string>

#include "client/devtree/organizationsnapshot.h"
#include "client/shell/clientcontext.h"
#include "client/skin/xpbutton.h"
#include "platform/ui/controls.h"
#include "ui/toolkit/devicetree.h"
#include "ui/toolkit/popdlgframe.h"
#include "ui/toolkit/skincombo.h"

class CDataCenter;
class XMLAlarmMatrixParser;

inline constexpr UINT IDD_ALARM_MATRIX_SET = 251;
enum AlarmMatrixSetControl : UINT {
    IDC_ALARM_MATRIX_WINDOWS = 1491,
    IDC_ALARM_MATRIX_GROUP = 1492,
    IDC_ALARM_MATRIX_TREE = 1493,
    IDC_ALARM_MATRIX_UNUSED = 1014,  // in the template, never shown
};

class CAlarmMatrixSetDlg : public CPopDlgFrame {
public:
    QEL_DECLARE_RUNTIME_CLASS(CAlarmMatrixSetDlg)

    // What the dialog reaches beyond the data store.
    struct Services {
        CDataCenter* store = nullptr;
        // The organisation shown (default: a copy of the store's, taken at each load).
        const IOrganizationView* view = nullptr;
        // AlarmMaxWindows (none: nine, the setting's own default).
        std::function<int()> maxWindows;
        // HideNoDeviceOrg: departments without devices are left out of the tree (none: shown).
        std::function<bool()> hideEmptyDepartments;
        // Uploads the working document (kind 6, "alarmMatrix.xml"); true when the server took it.
        std::function<bool()> upload;
        // The alarm video window's ApplyMatrixSettings (disabled, window count), when it exists.
        std::function<void(int disabled, int windowCount)> applyMatrixSettings;
        // The language of the texts (none: the texts as they are).
        Translator translate;

        int MaxWindows() const { return maxWindows ? maxWindows() : 9; }
        bool HideEmptyDepartments() const { return hideEmptyDepartments && hideEmptyDepartments(); }
    };

    explicit CAlarmMatrixSetDlg(Services services, CWnd* parent = nullptr);
    ~CAlarmMatrixSetDlg() override;
    static void RegisterTemplate();
    // Modeless, for hosts that drive the dialog themselves (DoModal is the usual way).
    BOOL Create(CWnd* parent);

    // Copies the live document into the working one and shows it.
    void LoadFromDocument();
    void CheckSelectedOutputs();
    void CheckChildren(HTREEITEM item, BOOL check);
    void CheckParents(HTREEITEM item, BOOL check);
    // Adds the ticked outputs under item (and its siblings at the top) to document: 0, or -1
    // without a root item.
    int CollectSelection(HTREEITEM item, XMLAlarmMatrixParser* document);
    // The tick rules after a click turned item's box to newCheck.
    void OnTreeCheck(HTREEITEM item, BOOL newCheck);
    void OnSave();

    CMyTreeCtrl& Tree() { return tree_; }
    CSkinCbx& WindowCountBox() { return windowCount_; }
    int TickedOutputCount() const { return tickedOutputs_; }
    bool DecoderTouched() const { return decoderFlag_ != 0; }
    // The code the dialog last ended with (IDOK, IDCANCEL), 0 while it has not ended.
    int LastResult() const { return lastResult_; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnCancel() override;
    void CloseFrame() override;

private:
    using Node = IOrganizationView::Node;
    void Warn(const std::string& text);
    const IOrganizationView* View() const { return services_.view != nullptr ? services_.view : &snapshot_; }
    int TypeOf(HTREEITEM item) const;
    bool IsDecoder(HTREEITEM item) const { return item != nullptr && TypeOf(item) == IOrganizationView::kDecoder; }
    // A decoder's output: a channel item under a decoder item.
    bool IsOutput(HTREEITEM item) const;
    void LoadTree();
    // A department's decoders (at any depth) or a decoder: its ticked outputs into document.
    void CollectItem(HTREEITEM item, XMLAlarmMatrixParser* document);
    void End(int result);

    Services services_;
    COrganizationSnapshot snapshot_;
    CMyTreeCtrl tree_;
    CSkinCbx windowCount_;
    CButton group_;
    CWinXPButtonST saveButton_, exitButton_;
    int tickedOutputs_ = 0;
    int decoderFlag_ = 0;
    int lastResult_ = 0;
};
