// CCruiseSetDlg: the cruise list of the selected window's camera (dialog 137, "Cruise Set"),
// opened modally from the PTZ panel. It lists the camera's cruises, shows the points of the
// clicked one, opens the cruise editor for a new or an existing cruise and deletes cruises. Each
// change is made in a copy of the camera's cruise document, put back into the data store and
// saved to the server as a whole (request 1405); the UI thread then waits for the answer for at
// most "Delete_Cruise_Set" or "Add_Cruise". UI thread, except OnSaveAnswer (logic thread).
#pragma once

#include <memory>
#include <string>

#include "client/ptz/cruisesavewait.h"
#include "client/ptz/cruisesinglesetdlg.h"
#include "client/ptz/ptzdialogservices.h"
#include "ui/toolkit/listctrlex.h"
#include "ui/toolkit/popdlgframe.h"
#include "ui/toolkit/skinbutton.h"

class XMLCruiseConfigParser;

inline constexpr UINT IDD_CRUISE_SET = 137;
inline constexpr UINT IDC_CRUISE_LIST = 1298;
inline constexpr UINT IDC_CRUISE_POINT_LIST = 1295;
inline constexpr UINT IDC_CRUISE_NEW = 1299;
inline constexpr UINT IDC_CRUISE_MODIFY = 1297;
inline constexpr UINT IDC_CRUISE_DELETE = 1293;

class CCruiseSetDlg : public CPopDlgFrame, public ICruiseList {
public:
    QEL_DECLARE_RUNTIME_CLASS(CCruiseSetDlg)

    CCruiseSetDlg(const PtzDialogServices& services, CWnd* parent = nullptr);
    ~CCruiseSetDlg() override;
    static void RegisterTemplate();

    BOOL OnInitDialog() override;

    // Ends the open editor with IDCANCEL: 1, or 0 when it is not open.
    int CloseEditor();
    // The answer to a 1405 request (logic thread): kept for the waiting UI thread; -1 when no
    // save has waited yet.
    int OnSaveAnswer(const LOGIC_COMMAND& answer);

    void FillCruiseList();
    void OnClickCruiseList();
    void OnDblClkCruiseList();
    void OnNewCruise();
    void OnModifyCruise();
    void OnDeleteCruise();

    // ICruiseList: what the editor reaches of the list.
    SaveOutcome SaveAndWait(const WND_VIDEO_INFO& camera, const std::string& timeOutKey) override;
    void RefreshPanelCruises(const std::string& cameraId) override;
    CListCtrlEx& CruiseList() override { return cruiseList_; }
    CListCtrlEx& PointList() override { return pointList_; }
    const PtzDialogServices& Services() const override { return services_; }

    CCruiseSingleSetDlg& Editor() { return editor_; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    int SelectedCruiseId() const;
    // Runs the editor modally (tests replace it with a direct call).
    void RunEditor(int mode);

    const PtzDialogServices& services_;
    CListCtrlEx cruiseList_;
    CListCtrlEx pointList_;
    CxSkinButton newButton_, modifyButton_, deleteButton_, exitButton_;
    CCruiseSingleSetDlg editor_;
    CCruiseSaveWait wait_;
};
