// CCruiseSingleSetDlg: the cruise editor (dialog 150), opened modally from the cruise list for a
// new cruise or an existing one of the selected window's camera: number 1..128, a name of at most
// 15 characters (no "&": the document travels to the server as one form value), and an ordered
// list of points, each a preset of the camera with a stay of 3..6000 seconds. OK writes the
// cruise into a copy of the camera's cruise document, puts it back and saves it through the
// cruise list's save and wait. A failed save of a new cruise removes it; a failed save of an
// existing one puts it back as it was before the edit. UI thread only.
#pragma once

#include <string>

#include "client/ptz/ptzdialogservices.h"
#include "ui/toolkit/listctrlex.h"
#include "ui/toolkit/popdlgframe.h"
#include "ui/toolkit/skinbutton.h"
#include "ui/toolkit/skincombo.h"
#include "ui/toolkit/skinedit.h"

class XMLCruiseConfigParser;
struct WND_VIDEO_INFO;

inline constexpr UINT IDD_CRUISE_SINGLE_SET = 150;
inline constexpr UINT IDC_CRUISE_NUMBER = 1300;
inline constexpr UINT IDC_CRUISE_NAME = 1301;
inline constexpr UINT IDC_CRUISE_STAY = 1302;
inline constexpr UINT IDC_CRUISE_PRESET = 1391;
inline constexpr UINT IDC_CRUISE_EDIT_POINTS = 1295;
inline constexpr UINT IDC_POINT_ADD = 1303;
inline constexpr UINT IDC_POINT_MODIFY = 1297;
inline constexpr UINT IDC_POINT_DELETE = 1293;
inline constexpr UINT IDC_POINT_UP = 1163;
inline constexpr UINT IDC_POINT_DOWN = 1168;
inline constexpr UINT IDC_CRUISE_CANCEL_EDIT = 1395;
inline constexpr UINT IDC_CRUISE_SAVE = 1305;
inline constexpr UINT IDC_CRUISE_EXIT = 1306;

// What the editor reaches of the cruise list that opens it.
class ICruiseList {
public:
    // What a save ended with; the operator has been told of every outcome but success.
    enum class SaveOutcome { Saved, TimedOut, Failed };

    virtual const PtzDialogServices& Services() const = 0;
    // The list's cruises and the points of the clicked one.
    virtual CListCtrlEx& CruiseList() = 0;
    virtual CListCtrlEx& PointList() = 0;
    // Sends 1405 for the camera and waits for its answer for the [TimeOutSet] key's time; tells
    // the operator of a time-out or a failure.
    virtual SaveOutcome SaveAndWait(const WND_VIDEO_INFO& camera, const std::string& timeOutKey) = 0;
    // After a successful save: the panel refills its cruise combo box for the camera and selects
    // the running cruise in it.
    virtual void RefreshPanelCruises(const std::string& cameraId) = 0;

protected:
    ~ICruiseList() = default;
};

class CCruiseSingleSetDlg : public CPopDlgFrame {
public:
    QEL_DECLARE_RUNTIME_CLASS(CCruiseSingleSetDlg)

    static constexpr int kModeModify = 0;
    static constexpr int kModeNew = 1;

    // list: the cruise list window (parent) that opens it.
    CCruiseSingleSetDlg(ICruiseList& list, CWnd* parent);
    static void RegisterTemplate();

    // Set by the cruise list before each opening.
    void SetMode(int mode) { mode_ = mode; }
    int Mode() const { return mode_; }

    BOOL OnInitDialog() override;
    void FillForNew();
    void FillForModify();

    void OnAddPoint();
    void OnModifyPoint();
    void OnDeletePoint();
    void OnPointUp();
    void OnPointDown();
    void OnClickPointList();
    void OnCancelEdit();
    void OnSaveCruise();

    CEditEx& NumberEdit() { return numberEdit_; }
    CEditEx& NameEdit() { return nameEdit_; }
    CEditEx& StayEdit() { return stayEdit_; }
    CSkinCbx& PresetBox() { return presetBox_; }
    CListCtrlEx& PointList() { return pointList_; }
    int CurrentPointRow() const { return currentRow_; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    void FillPresetBox();
    void ResetPointInputs();
    // True when a point's inputs may be taken; else the operator is told why and the wrong input
    // is cleared.
    bool PointAccepted(const std::string& preset, const std::string& stay);
    void SwapRows(int a, int b);
    // The steps of OK: the number and name checked (the operator told why not), the cruise
    // written into the camera's document, the saved cruise shown in the cruise list.
    bool CruiseInputsAccepted(const std::string& numberText, const std::string& name);
    bool WriteCruise(XMLCruiseConfigParser& document, int number, const std::string& name);
    void ShowSavedCruise(int number, const std::string& name);

    ICruiseList& list_;
    int mode_ = kModeNew;
    int currentRow_ = -1;
    std::string name_;
    CEditEx numberEdit_, nameEdit_, stayEdit_;
    CSkinCbx presetBox_;
    CListCtrlEx pointList_;
    CxSkinButton addButton_, modifyButton_, deleteButton_, upButton_, downButton_;
    CxSkinButton cancelButton_, saveButton_, exitButton_;
    CToolTipCtrl tooltip_;
};
