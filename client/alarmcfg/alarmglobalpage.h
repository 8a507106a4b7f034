// CAlarmGlobalPage: the first page of the alarm configuration dialog. The scheme's name, per
// alarm type whether its sound plays (and which WAVE file) and whether it is shown in the alarm
// information window, how long the cursor stays on a new alarm, and the display switches of
// alarm video and the e-map. Edits the data store's global upload document in place; a save checks
// the page and uploads it as the scheme's "global.xml". UI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "client/alarmcfg/alarmcfgservices.h"
#include "client/alarmwnd/alarmmatrixsetdlg.h"
#include "client/skin/xpbutton.h"
#include "platform/ui/cdialog.h"
#include "platform/ui/controls.h"
#include "ui/toolkit/xgroupbox.h"

class XMLAlarmGlobalParser;

inline constexpr UINT IDD_ALARM_GLOBAL_PAGE = 153;
enum AlarmGlobalControl : UINT {
    IDC_GLOBAL_NAME = 1048,
    IDC_GLOBAL_CURSOR_STAY = 1231,
    IDC_GLOBAL_SOUND_ALL = 1254,
    IDC_GLOBAL_VIEW_ALL = 1256,
    IDC_GLOBAL_PLAY_LOOP = 1021,
    IDC_GLOBAL_ALWAYS_FLASH = 1022,
    IDC_GLOBAL_COVER_PREVIOUS = 1479,
    IDC_GLOBAL_AUTO_WINDOW = 1014,
    IDC_GLOBAL_CHANGE_WINDOWS = 1015,
    IDC_GLOBAL_SOUND_GROUP = 1255,
    IDC_GLOBAL_VIEW_GROUP = 1261,
    IDC_GLOBAL_OTHER_GROUP = 1262,
    // The alarm-to-matrix settings: kept in the template, never shown.
    IDC_GLOBAL_MATRIX_ENABLE = 1480,
    IDC_GLOBAL_MATRIX_SET = 1481,
};

// One alarm type's row: its controls and the default sound file of a new scheme (below the
// program folder).
struct GlobalSoundRow {
    uint8_t type;
    const char* label;
    UINT sound, view, file, browse;
    const char* defaultFile;
    bool shown;
};
const std::array<GlobalSoundRow, 6>& GlobalSoundRows();

class CAlarmGlobalPage : public CDialog {
public:
    QEL_DECLARE_RUNTIME_CLASS(CAlarmGlobalPage)

    // services outlives the page.
    explicit CAlarmGlobalPage(const AlarmConfigServices& services);
    ~CAlarmGlobalPage() override;
    static void RegisterTemplate();

    void SetSchemeId(uint32_t schemeId) { schemeId_ = schemeId; }
    void SetSchemeName(const std::string& name) { name_ = name; }
    const std::string& SchemeName() const { return name_; }
    // The text of the name edit.
    std::string NameText() const;

    // Fills the page; 0 when an existing scheme has no global document in the data store.
    int LoadGlobal(int newScheme);
    // Checks and uploads; the upload's result, or 0 (a new scheme is taken out of the working
    // scheme list again).
    int SaveGlobal(uint32_t schemeId, int newScheme);
    // Closes the alarm-to-matrix settings dialog when it is open: 1, else 0.
    int CloseMatrixDialog();

    void OnSoundClicked(uint8_t type);
    void OnViewClicked(uint8_t type);
    void OnBrowse(uint8_t type);
    void OnSoundAll();
    void OnViewAll();
    void OnOptionClicked(UINT id);
    // The hidden alarm-to-matrix button: the settings dialog, modal.
    void OnMatrixSettings();
    // The default file of a type: the program folder and its name in the table.
    std::string DefaultFile(uint8_t type) const;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;

private:
    XMLAlarmGlobalParser* Document() const;
    const GlobalSoundRow* Row(uint8_t type) const;
    void SetCheck(UINT id, bool check);
    bool IsChecked(UINT id) const;
    void ShowFileControls(const GlobalSoundRow& row, bool enabled);
    void UpdateSelectAll();
    void Fail(uint32_t schemeId, int newScheme);
    // A sound that is on, of a type that must have its file, names no file.
    bool SoundMissing(const XMLAlarmGlobalParser& doc) const;

    const AlarmConfigServices& services_;
    const Translator tr_;
    uint32_t schemeId_ = 0;
    std::string name_;
    std::unique_ptr<CAlarmMatrixSetDlg> matrix_;
    std::array<CXGroupBox, 3> groups_;
    CBrush dialogBrush_, editBrush_;
};
