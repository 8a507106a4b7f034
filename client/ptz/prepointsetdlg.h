// CPrePointSetDlg: the preset points of the selected window's camera (dialog 136, "PresetPoint
// Set"), modeless beside the PTZ panel; closing hides it. It lists the data store's presets and
// sets (adds or renames) and deletes presets on the device with request 1404; the panel takes the
// answer, updates the preset list and refills this list. Rows change at once, before the answer.
// A name may not hold "&": it travels to the device's server as a form value. UI thread only.
#pragma once

#include <string>

#include "client/ptz/ptzdialogservices.h"
#include "ui/toolkit/listctrlex.h"
#include "ui/toolkit/popdlgframe.h"
#include "ui/toolkit/skinbutton.h"
#include "ui/toolkit/skinedit.h"

inline constexpr UINT IDD_PRESET_SET = 136;
inline constexpr UINT IDC_PRESET_NUMBER = 1294;
inline constexpr UINT IDC_PRESET_NAME = 1296;
inline constexpr UINT IDC_PRESET_LIST = 1295;
inline constexpr UINT IDC_PRESET_SET = 1291;
inline constexpr UINT IDC_PRESET_DELETE = 1293;

class CPrePointSetDlg : public CPopDlgFrame {
public:
    QEL_DECLARE_RUNTIME_CLASS(CPrePointSetDlg)

    // Preset operations and change kinds of request 1404.
    static constexpr int kOperationSet = 2;
    static constexpr int kOperationDelete = 3;
    static constexpr int kChangeDelete = 0;
    static constexpr int kChangeNew = 1;
    static constexpr int kChangeExisting = 2;

    CPrePointSetDlg(const PtzDialogServices& services, CWnd* parent = nullptr);
    static void RegisterTemplate();
    // Creates the modeless window (hidden).
    BOOL Create(CWnd* parent);

    BOOL OnInitDialog() override;
    void CloseFrame() override;  // hides

    // One row per preset of the data store's list, in number order.
    void FillPresetList();
    // Both edits emptied and writable, no current row, the list emptied (the panel's Set button).
    void ClearInputs();

    void OnSetPreset();
    void OnDeletePreset();
    void OnDblClkPresetList();
    // Sends 1404 with the number and name edits' values; nothing without a number or a name.
    void SendPresetRequest(int operation, int change);

    CEditEx& NumberEdit() { return numberEdit_; }
    CEditEx& NameEdit() { return nameEdit_; }
    CListCtrlEx& PresetList() { return presetList_; }
    int CurrentPresetRow() const { return currentRow_; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnOK() override;
    void OnCancel() override;

private:
    void EmptyEdits();

    const PtzDialogServices& services_;
    int number_ = 0;
    std::string name_;
    int currentRow_ = -1;
    CEditEx numberEdit_, nameEdit_;
    CListCtrlEx presetList_;
    CxSkinButton setButton_, deleteButton_;
};
