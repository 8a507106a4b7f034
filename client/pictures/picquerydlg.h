// CPicQueryDlg: the "PictureQuery" window. The operator picks a department, device or camera in
// the organisation tree and a time range, and finds the pictures this client filed in the local
// database; each is shown with its details, a picture whose file has gone is taken out of the
// list and the database, and "Save As" copies one elsewhere. Modeless, made on the bottom tool
// bar's first "PictureQuery" pick and shown again later. UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "client/devtree/organizationsnapshot.h"
#include "client/localdb/localdatabase.h"
#include "client/pictures/pictureskin.h"
#include "client/pictures/picturestatic.h"
#include "client/shell/clientcontext.h"
#include "platform/ui/cmenu.h"
#include "platform/ui/datetimectrl.h"
#include "ui/toolkit/devicetree.h"
#include "ui/toolkit/listctrlex.h"
#include "ui/toolkit/popdlgframe.h"
#include "ui/toolkit/skinedit.h"
#include "ui/toolkit/skinheader.h"

class ClientContext;
class IMainWindowServices;

// The window's template, controls and menu command.
enum PictureQueryControl : UINT {
    IDD_PICTURE_QUERY = 257,
    IDC_PICQUERY_TREE = 1506,
    IDC_PICQUERY_START_DATE = 1440,
    IDC_PICQUERY_END_DATE = 1441,
    IDC_PICQUERY_START_TIME = 1442,
    IDC_PICQUERY_END_TIME = 1443,
    IDC_PICQUERY_LIMIT = 1021,
    IDC_PICQUERY_QUERY = 1424,
    IDC_PICQUERY_LIST = 1505,
    IDC_PICQUERY_PICTURE = 1500,
    IDC_PICQUERY_DEVICE = 1012,
    IDC_PICQUERY_CHANNEL = 1503,
    IDC_PICQUERY_TIME = 1013,
    IDC_PICQUERY_REASON = 1498,
    IDC_PICQUERY_SIZE = 1014,
    IDC_PICQUERY_REMARK = 1504,
    IDC_PICQUERY_OPERATOR_TIME = 1499,
    IDC_PICQUERY_INFO_GROUP = 1501,
    IDC_PICQUERY_CONDITION_GROUP = 1502,
    IDC_PICQUERY_LIST_GROUP = 1507,
    ID_PICQUERY_SAVE_AS = 32828,
};

class CPicQueryDlg : public CPopDlgFrame {
public:
    QEL_DECLARE_RUNTIME_CLASS(CPicQueryDlg)

    // What the window asks of the rest of the client; DefaultServices() wires the configuration's
    // local database and picture folder and the main window's notice (client/app does).
    struct Services {
        // The client context the services were made from (null in a test that gives none).
        const ClientContext* context = nullptr;
        CLocalDataBase* database = nullptr;
        std::function<void(const std::string& text)> notice;
        Translator translate;
        // The client's picture folder and its setter: read from configFile's [LocalSet] PicturePath
        // (the program folder's "Picture" when empty) at a query while it is still empty. None
        // leaves the folder alone.
        std::function<std::string()> picturePath;
        std::function<void(std::string folder)> setPicturePath;
        std::string configFile;
        std::string programFolder;
    };
    static Services DefaultServices(const ClientContext& context, IMainWindowServices* main);

    CPicQueryDlg(CWnd* parent, Services services);
    ~CPicQueryDlg() override;
    static void RegisterTemplate();

    // Made modeless; the tree shows the data store's organisation unless a view is given (tests).
    BOOL Create(CWnd* parent, const IOrganizationView* view = nullptr);
    // The organisation changes: the tree is emptied, and loaded again afterwards.
    void ClearTree();
    void ReloadTree();

    // The window's commands, as their controls run them.
    void OnQuery();
    void OnSaveAs();
    void OnListClick(int row);
    void OnListRightClick(int row);
    void CloseFrame() override;

    CMyTreeCtrl& Tree() { return tree_; }
    CListCtrlEx& List() { return list_; }
    CDateTimeCtrl& StartDate() { return startDate_; }
    CDateTimeCtrl& StartTime() { return startTime_; }
    CDateTimeCtrl& EndDate() { return endDate_; }
    CDateTimeCtrl& EndTime() { return endTime_; }
    CPictureStatic& Picture() { return picture_; }
    bool LimitEquipment() const { return limitEquipment_; }
    const std::list<LOCAL_FILE_INFO>& Results() const { return results_; }
    int CurrentRow() const { return currentRow_; }
    const LOCAL_FILE_INFO* Shown() const { return shown_; }
    std::string BoxText(UINT id) const;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;
    void OnOK() override {}
    void OnCancel() override { CloseFrame(); }

private:
    void Warn(const std::string& text);
    void ClearDetails();
    void FillList();
    // Column 0 of every row: its place in the list, from 1.
    void NumberRows();
    // Shows the row at index; after a query (goOn) rows with missing files are skipped.
    void Display(int index, bool goOn);
    // Removes the row at index when its file is missing: true when removed; *failed when the
    // database refused the delete.
    bool RemoveMissing(int index, bool* failed);
    void ShowRecord(int index, const LOCAL_FILE_INFO& record);

    Services services_;
    const IOrganizationView* view_ = nullptr;
    COrganizationSnapshot snapshot_;
    CPictureSkin skin_;
    CMyTreeCtrl tree_;
    CDateTimeCtrl startDate_, startTime_, endDate_, endTime_;
    CButton limit_;
    CWinXPButtonST query_;
    CListCtrlEx list_;
    CSkinHeaderCtrl header_;
    CPictureStatic picture_;
    CEditEx device_, channel_, time_, reason_, size_, remark_, operatorTime_;
    CButton infoGroup_, conditionGroup_, listGroup_;
    CMenu menu_;
    CBrush pictureBrush_;

    std::list<LOCAL_FILE_INFO> results_;
    const LOCAL_FILE_INFO* shown_ = nullptr;
    int currentRow_ = -1;
    std::vector<int32_t> removed_;
    bool limitEquipment_ = false;
};
