// COutAlarmDlg: the strip under the external-alarm list of the information centre. It shows the
// row colour of each alarm grade (1 to 3), lets the operator choose another one with the colour
// dialog (the choice goes into "Qel_Config.ini" and into the list rows' grade colour table at
// once), and filters the page's list by grade. A child of the page that hosts it, which it reaches
// only through IHost. UI thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "client/shell/clientcontext.h"
#include "client/skin/xpbutton.h"
#include "platform/ui/cdialog.h"
#include "platform/ui/gdi.h"
#include "ui/toolkit/skincombo.h"
#include "ui/toolkit/staticex.h"

class CMyList;

inline constexpr UINT IDD_OUT_ALARM = 273;
enum OutAlarmControl : UINT {
    IDC_OUTALARM_CAPTION = 1525,
    IDC_OUTALARM_LABEL1 = 1526,
    IDC_OUTALARM_LABEL2 = 1527,
    IDC_OUTALARM_LABEL3 = 1529,
    IDC_OUTALARM_SWATCH1 = 1533,
    IDC_OUTALARM_SWATCH2 = 1534,
    IDC_OUTALARM_SWATCH3 = 1535,
    IDC_OUTALARM_CHOOSE1 = 1522,
    IDC_OUTALARM_CHOOSE2 = 1523,
    IDC_OUTALARM_CHOOSE3 = 1524,
    IDC_OUTALARM_FILTER = 1450,
};

class COutAlarmDlg : public CDialog {
public:
    QEL_DECLARE_RUNTIME_CLASS(COutAlarmDlg)

    // The page the bar lives on.
    class IHost {
    public:
        virtual ~IHost() = default;
        // Shows the external alarms of one grade (1 to 3), or all of them (0).
        virtual void ShowLevelList(int level) = 0;
        // The lists whose rows take the grade colours: the page's four and the first tab's.
        virtual std::vector<CMyList*> ColouredLists() = 0;
    };

    // settingsFile: the configuration file written (default: the context's settings file, the
    // program folder's "Qel_Config.ini"); translate: the language of the bar's texts (none: the
    // texts as they are).
    COutAlarmDlg(IHost* host, CWnd* parent = nullptr, std::string settingsFile = {}, Translator translate = {},
                 const ClientContext* context = nullptr);
    ~COutAlarmDlg() override;
    static void RegisterTemplate();
    BOOL Create(CWnd* parent);

    // The colour choice for grade level + 1 (level 0..2): 1 when the operator confirmed one, else 0.
    int ChooseAlarmColor(int level);
    // Writes "AlarmColorLevel<level + 1>" = colour (decimal) into [LocalSet]; other levels do nothing.
    void SaveAlarmColor(int level, COLORREF color);
    void OnLevel1Color() { ChooseAlarmColor(0); }
    void OnLevel2Color() { ChooseAlarmColor(1); }
    void OnLevel3Color() { ChooseAlarmColor(2); }
    void OnSelChangeLevel();

    int Selection() const { return selection_; }
    CSkinCbx& LevelBox() { return levelBox_; }
    // The colour chosen last by any bar of the process (black before the first choice).
    static COLORREF LastChosenColor();

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnPaint() override;
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;

private:
    std::string SettingsFile() const;

    IHost* host_;
    std::string settingsFile_;
    const Translator translate_;
    const ClientContext* const context_;
    CBrush background_;
    CFont font_;
    CWinXPButtonST choose_[3];
    CSkinCbx levelBox_;
    CStaticEx caption_, labels_[3], swatches_[3];
    int selection_ = 0;
};
