/*
 * Implements the local settings sheet: each page loads its values from the "LocalSet" section of
 * the settings file or from the autostart state, shows them and writes them back on save. A page
 * is set up in a fixed order: the lists are filled, the values are read into its fields, and
 * UpdateData copies the fields to the controls. Values the running program uses also go into the
 * shared CClientConfig, so they hold at once. LoadDefaults takes the values from
 * Default_Config.ini and changes only fields and controls, leaving the writing to SaveSettings.
 * Effects outside these go through LocalSetHooks, some of which get a default here.
 */
#include "client/settings/localsetdlg.h"

#include <fstream>

#include "client/settings/localsetrules.h"
#include "client/shell/clientconfig.h"
#include "client/shell/uihelpers.h"
#include "client/skin/barskin.h"
#include "client/skin/checkskin.h"
#include "platform/ui/hosts.h"
#include "platform/win/autostart.h"
#include "platform/win/filepath.h"
#include "platform/win/profile.h"
#include "ui/toolkit/messagedlg.h"

namespace {

constexpr const char* kSection = "LocalSet";
// These ids join the templates in RegisterTemplates to the lookups, exchanges and tips of the
// pages. The tests address the controls by the same numbers, so a change here has to be made there
// too.
constexpr UINT kDivisionCombo = 1098, kResumeCheck = 1018, kMinimizeCheck = 1019, kAutoRunCheck = 1014,
               kHideOrgCheck = 1015, kShowAlarmCheck = 1021, kSyncTimeCheck = 1016;
constexpr UINT kTransportCombo = 1418;
constexpr UINT kStreamCombo = 1494, kAutoStreamCheck = 1514, kDefaultStreamCheck = 1515;
constexpr UINT kRecordEdit = 1099, kRecordBrowse = 1100, kPictureEdit = 1101, kPictureBrowse = 1102;
constexpr UINT kVisitorCheck = 1020;
constexpr UINT kAudioCheck = 1516;
constexpr UINT kPtzEdit = 1509, kPictureTypeCombo = 1510;
// The order matters: the position is the value of the division field and the index in the list,
// and the search for the layout in force relies on the numbers rising. The loops in ReadFrom count
// to 6, so a new entry needs them changed as well.
const char* const kDivisions[] = {"1", "4", "9", "16", "25", "36"};

std::string ReadText(const std::string& file, const char* key)
{
    return qel::profile::ReadString(file, kSection, key);
}

int ReadInt(const std::string& file, const char* key, int defaultValue)
{
    return GetPrivateProfileInt(kSection, key, defaultValue, file.c_str());
}

// Writes go to the settings file whichever file the values came from, so a resume leaves
// Default_Config.ini untouched.
void WriteText(const ClientContext& context, const char* key, const std::string& value)
{
    WritePrivateProfileString(kSection, key, value.c_str(), LocalSettingsFile(context).c_str());
}

void WriteInt(const ClientContext& context, const char* key, int value)
{
    WriteText(context, key, std::to_string(value));
}

// The key's folder, or the program folder followed by fallback when it is absent or empty.
std::string ReadFolder(const ClientContext& context, const std::string& file, const char* key, const char* fallback)
{
    std::string value = ReadText(file, key);
    // The parts are joined without a separator, so the root path has to end in one.
    return value.empty() ? context.RootPath() + fallback : value;
}

// The entries, translated with translate (an empty translator: as they are).
void FillCombo(CComboBox& combo, std::initializer_list<const char*> entries, const Translator& translate)
{
    combo.ResetContent();
    for (const char* entry : entries)
        combo.AddString(translate(entry));
}

// Exchanges the position in the list, not its text, so the order of the entries gives the stored
// numbers their meaning. GetCurSel gives -1 when nothing is selected, and that reaches the field
// unchanged. The list must already be attached to its window, which FillControls does.
void ComboIndex(CDataExchange* dx, CComboBox& combo, int& index)
{
    if (dx->m_bSaveAndValidate)
        index = combo.GetCurSel();
    else
        combo.SetCurSel(index);
}

// Rows are 16 units apart starting at 30: row 1 sits at 46, and row 6 at 126 ends at 138, just
// inside the page height of 140. A seventh row would start at 142, outside the page.
DialogItemTemplate Check(UINT id, const char* text, int row)
{
    return {"Button", text, id, 10, 30 + 16 * row, 210, 12, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX};
}

// The id 0xFFFF is the usual one for static texts that are not looked up. The text is set 2 units
// lower than y, so that it lines up with a control placed at the same y.
DialogItemTemplate Label(const char* text, int x, int y, int cx)
{
    return {"Static", text, 0xFFFF, x, y + 2, cx, 10, WS_CHILD | WS_VISIBLE};
}

// The height of 80 includes the part that drops down, as is usual for a Win32 combo box. The list
// style allows no free text, so an index is enough to describe the choice.
DialogItemTemplate Combo(UINT id, int x, int y)
{
    return {"ComboBox", "", id, x, y, 100, 80, WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST};
}

DialogItemTemplate Edit(UINT id, int x, int y, int cx)
{
    return {"Edit", "", id, x, y, cx, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP};
}

// Pages are child windows without WS_VISIBLE, so they stay hidden until the sheet shows one. Their
// size is the same for each page.
void RegisterPage(UINT id, std::vector<DialogItemTemplate> items)
{
    DialogTemplate t;
    t.id = id;
    t.cx = 234;
    t.cy = 140;
    t.style = WS_CHILD | DS_SETFONT;
    t.items = std::move(items);
    RegisterDialogTemplate(t);
}

}  // namespace

std::string LocalSettingsFile(const ClientContext& context)
{
    return context.ConfigFile();
}

std::string LocalDefaultsFile(const ClientContext& context)
{
    return context.RootPath() + "Default_Config.ini";
}

// Sets the order of the steps that the pages fill in. ReadValues has to come before
// UpdateData(FALSE), which copies the fields into the controls; the other way round the page would
// show old field values. Opening a page is not only a display step, as some ReadValues also update
// the configuration.
BOOL CLocalSetPage::OnInitDialog()
{
    FillControls();  // the combo boxes need their entries before the values are shown
    CMyDlgFrame::OnInitDialog();
    // The tick boxes read on the page's dark ground.
    for (CWnd* child = GetWindow(GW_CHILD); child != nullptr; child = child->GetWindow(GW_HWNDNEXT))
        if ((child->GetStyle() & 0xF) == BS_AUTOCHECKBOX)
            qel::bars::SkinCheckBoxes(*child);
    ReadValues();
    UpdateData(FALSE);
    AddTips();
    return TRUE;
}

// --- Start Parameter -----------------------------------------------------------------------------

void CLocalSetStartParam::FillControls()
{
    // Attaches combo_ to the window made from the template. Until then ComboIndex has no list to
    // read or set.
    combo_.SubclassDlgItem(kDivisionCombo, this);
    combo_.ResetContent();
    for (const char* entry : kDivisions)
        combo_.AddString(entry);
}

// Serves both files. The defaults flag changes two things: what a missing layout means, and
// whether the autostart box comes from the file or from the real state of the session.
void CLocalSetStartParam::ReadFrom(const std::string& file, bool defaults)
{
    const std::string value = ReadText(file, "DivisionScreen");
    division = 0;
    if (!value.empty()) {
        // Takes the first entry that begins with the key's text: "1" gives 1 although 16 begins
        // with it too, "3" gives 36, and "7" matches nothing and leaves the first entry selected.
        for (int i = 0; i < 6; ++i)
            if (std::string(kDivisions[i]).rfind(value, 0) == 0) {
                division = i;
                break;
            }
    } else if (!defaults) {
        // Absent from the settings, the grid starts with the configuration's layout (16 unless
        // fewer windows are allowed): shown, so that Save keeps it.
        const int inForce = Config().DivisionScreen();
        // There is no break, so the last entry that fits wins: with 10 in force the loop passes 1
        // and 4 and ends on 9. A value below 1 leaves the first entry.
        for (int i = 0; i < 6; ++i)
            if (std::atoi(kDivisions[i]) <= inForce)
                division = i;
    }
    resumeLastTask = ReadInt(file, "ResumeLastTask", 0);
    minimize = ReadInt(file, "Minimize", 0);
    showDlgWhenAlarm = ReadInt(file, "ShowDlgWhenAlarm", 0);
    hideNoDeviceOrg = ReadInt(file, "HideNoDeviceOrg", 0);
    syncTime = ReadInt(file, "SyncTime", 0);
    // Keeps the flag as it was read, apart from the one the tick box changes. SaveSettings writes
    // the box's state to the file but hands this one to the hook: read as 1 and then unticked, the
    // key becomes 0 and the hook still receives 1.
    syncTimeRead = syncTime;
    // The autostart state has no key in the settings file. The sheet shows whether the session
    // really starts the program, and only the defaults file can ask for it with AutoRun.
    if (defaults)
        autoRun = ReadInt(file, "AutoRun", 0) != 0 ? 1 : 0;
    else
        autoRun = hooks_.hasAutostart && hooks_.hasAutostart() ? 1 : 0;
}

void CLocalSetStartParam::ReadValues()
{
    ReadFrom(LocalSettingsFile(*hooks_.context), false);
}

// Shows the defaults without writing them. The autostart entry as well changes only when
// SaveSettings runs.
void CLocalSetStartParam::LoadDefaults()
{
    ReadFrom(LocalDefaultsFile(*hooks_.context), true);
    UpdateData(FALSE);
}

void CLocalSetStartParam::DoDataExchange(CDataExchange* dx)
{
    CMyDlgFrame::DoDataExchange(dx);
    ComboIndex(dx, combo_, division);
    DDX_Check(dx, kResumeCheck, resumeLastTask);
    DDX_Check(dx, kMinimizeCheck, minimize);
    DDX_Check(dx, kAutoRunCheck, autoRun);
    DDX_Check(dx, kHideOrgCheck, hideNoDeviceOrg);
    DDX_Check(dx, kShowAlarmCheck, showDlgWhenAlarm);
    DDX_Check(dx, kSyncTimeCheck, syncTime);
}

void CLocalSetStartParam::AddTips()
{
    AddTip(kDivisionCombo, "Start screen Select");
    AddTip(kResumeCheck, "Resume last running monitor task");
    AddTip(kMinimizeCheck, "Minimize after starting up");
    AddTip(kAutoRunCheck, "Auto Run when PC startup");
    AddTip(kHideOrgCheck, "Hide no device's org");
    AddTip(kShowAlarmCheck, "Show main frame when alarming");
    AddTip(kSyncTimeCheck, "Auto check time");
}

void CLocalSetStartParam::SaveSettings()
{
    // With no valid selection the text stays empty and an empty key is written. The next opening
    // treats that as absent and shows the layout in force.
    std::string text;
    if (division >= 0 && division < combo_.GetCount())
        combo_.GetLBText(division, text);
    WriteText(*hooks_.context, "DivisionScreen", text);
    WriteInt(*hooks_.context, "ResumeLastTask", resumeLastTask);
    WriteInt(*hooks_.context, "Minimize", minimize);
    WriteInt(*hooks_.context, "ShowDlgWhenAlarm", showDlgWhenAlarm);
    WriteInt(*hooks_.context, "HideNoDeviceOrg", hideNoDeviceOrg);
    WriteInt(*hooks_.context, "SyncTime", syncTime);
    // This hook gets no default from WithDefaults, so it may be empty and has to be tested before
    // the call.
    if (hooks_.setSyncTime)
        hooks_.setSyncTime(syncTimeRead);
    if (hooks_.setAutostart)
        hooks_.setAutostart(autoRun != 0);
}

// --- Media Transport -----------------------------------------------------------------------------

void CLocalSetMediaTrans::FillControls()
{
    // The order of the entries is the stored number: 0 is AutoDetect, 1 UDP and 2 TCP. Inserting
    // an entry before another would change the meaning of files already saved.
    combo_.SubclassDlgItem(kTransportCombo, this);
    FillCombo(combo_, {"AutoDetect", "UDP", "TCP"}, Translator(hooks_.context));
}

void CLocalSetMediaTrans::ReadValues()
{
    transport = localsetrules::TransportIndex(ReadInt(LocalSettingsFile(*hooks_.context), "MediaTransProto", 0));
}

void CLocalSetMediaTrans::LoadDefaults()
{
    transport = localsetrules::TransportIndex(ReadInt(LocalDefaultsFile(*hooks_.context), "MediaTransProto", 0));
    UpdateData(FALSE);
}

void CLocalSetMediaTrans::DoDataExchange(CDataExchange* dx)
{
    CMyDlgFrame::DoDataExchange(dx);
    ComboIndex(dx, combo_, transport);
}

void CLocalSetMediaTrans::AddTips()
{
    AddTip(kTransportCombo, "Media Proto Select");
}

void CLocalSetMediaTrans::SaveSettings()
{
    WriteInt(*hooks_.context, "MediaTransProto", transport);
}

// --- StreamType ----------------------------------------------------------------------------------

void CLocalSetStreamType::FillControls()
{
    combo_.SubclassDlgItem(kStreamCombo, this);
    FillCombo(combo_, {"Major", "Accessory"}, Translator(hooks_.context));
}

void CLocalSetStreamType::ReadValues()
{
    const std::string file = LocalSettingsFile(*hooks_.context);
    // The file and the configuration count from 1 and the list from 0, so Major is stored as 1 and
    // shown at index 0. A missing key reads as 1, which is Major.
    stream = localsetrules::StreamIndex(ReadInt(file, "StreamType", 1));
    autoByWindow = ReadInt(file, "AutoStreamByWnd", 0);
    CClientConfig* config = &Config();
    // Opening the sheet is enough to bring the configuration into line with the file, before
    // anything is saved.
    config->SetStreamType(stream + 1);
    config->SetAutoStreamByWnd(autoByWindow != 0 ? 1 : 0);
}

void CLocalSetStreamType::LoadDefaults()
{
    const std::string file = LocalDefaultsFile(*hooks_.context);
    // A key missing from the defaults file is read as 0 and not as 1. StreamIndex turns that into
    // the second entry, so such a file resumes to Accessory.
    stream = localsetrules::StreamIndex(ReadInt(file, "StreamType", 0));
    autoByWindow = ReadInt(file, "AutoStreamByWnd", 0);
    UpdateData(FALSE);
}

// Draws both boxes and the list from autoByWindow alone, so they cannot contradict each other. The
// list is enabled only while the default stream is in use, because its choice has no part in the
// automatic one.
void CLocalSetStreamType::ShowChoice()
{
    auto* autoCheck = dynamic_cast<CButton*>(GetDlgItem(kAutoStreamCheck));
    auto* defaultCheck = dynamic_cast<CButton*>(GetDlgItem(kDefaultStreamCheck));
    if (autoCheck == nullptr || defaultCheck == nullptr)
        return;
    autoCheck->SetCheck(autoByWindow != 0 ? 1 : 0);
    defaultCheck->SetCheck(autoByWindow != 0 ? 0 : 1);
    combo_.EnableWindow(autoByWindow == 0);
}

void CLocalSetStreamType::DoDataExchange(CDataExchange* dx)
{
    CMyDlgFrame::DoDataExchange(dx);
    ComboIndex(dx, combo_, stream);
    if (dx->m_bSaveAndValidate) {
        // Only one box is read, since the other shows its opposite.
        if (auto* autoCheck = dynamic_cast<CButton*>(GetDlgItem(kAutoStreamCheck)))
            autoByWindow = autoCheck->GetCheck() != 0 ? 1 : 0;
    } else {
        ShowChoice();
    }
}

BOOL CLocalSetStreamType::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    if ((id == kAutoStreamCheck || id == kDefaultStreamCheck) && HIWORD(wParam) == BN_CLICKED) {
        // One of the two is always checked: a click that would uncheck one checks it again.
        auto* clicked = dynamic_cast<CButton*>(GetDlgItem(static_cast<int>(id)));
        // An automatic check box has changed its state before BN_CLICKED arrives, so GetCheck
        // gives the new state. Ticking the default box sets autoByWindow to 0 and ShowChoice
        // clears the other. Clicking the ticked box again gives 0 here, the field stays as it was,
        // and ShowChoice restores the tick.
        if (clicked != nullptr && clicked->GetCheck() != 0)
            autoByWindow = id == kAutoStreamCheck ? 1 : 0;
        ShowChoice();
        return TRUE;
    }
    return CLocalSetPage::OnCommand(wParam, lParam);
}

void CLocalSetStreamType::AddTips()
{
    AddTip(kStreamCombo, "Stream Type Select,If This Device Is Set Not To Support SubStream, Dafault Is Major!");
    AddTip(kAutoStreamCheck, "Auto Select Stream Type By Wnd Rect");
    AddTip(kDefaultStreamCheck, "Use Default Stream Type");
}

void CLocalSetStreamType::SaveSettings()
{
    WriteInt(*hooks_.context, "StreamType", stream + 1);
    WriteInt(*hooks_.context, "AutoStreamByWnd", autoByWindow);
    CClientConfig* config = &Config();
    config->SetStreamType(stream + 1);
    config->SetAutoStreamByWnd(autoByWindow);
}

// --- Path Set ------------------------------------------------------------------------------------

void CLocalSetPathSet::ReadValues()
{
    const std::string file = LocalSettingsFile(*hooks_.context);
    CClientConfig* config = &Config();
    // A folder already in the configuration wins over the file, so the page shows what is in
    // force. The file, and then the program folder, are asked only when the configuration has
    // none.
    recordPath =
        config->RecordPath().empty() ? ReadFolder(*hooks_.context, file, "RecordPath", "Record") : config->RecordPath();
    picturePath = config->PicturePath().empty() ? ReadFolder(*hooks_.context, file, "PicturePath", "Picture")
                                                : config->PicturePath();
    // Stored before the page starts listening, so that its own change does not come back to it as
    // one made elsewhere.
    config->SetPicturePath(picturePath);
    // The callback captures this, so the registration kept in pictureFolder_ must not outlive the
    // page.
    pictureFolder_ = config->ListenPicturePath([this](const std::string& folder) { FollowPictureFolder(folder); });
}

// Uses picturePath as the last folder the page itself put in the box. If the box still holds that
// text, both take the new folder. If it differs, the operator is typing, and neither is changed,
// so the next save takes the typed text. Without a window there is nothing to update.
void CLocalSetPathSet::FollowPictureFolder(const std::string& folder)
{
    CWnd* edit = GetSafeHwnd() != 0 ? GetDlgItem(kPictureEdit) : nullptr;
    if (edit == nullptr || edit->GetWindowText() != picturePath)
        return;
    picturePath = folder;
    edit->SetWindowText(folder);
}

void CLocalSetPathSet::LoadDefaults()
{
    const std::string file = LocalDefaultsFile(*hooks_.context);
    recordPath = ReadFolder(*hooks_.context, file, "RecordPath", "Record");
    picturePath = ReadFolder(*hooks_.context, file, "PicturePath", "Picture");
    UpdateData(FALSE);
}

void CLocalSetPathSet::DoDataExchange(CDataExchange* dx)
{
    CMyDlgFrame::DoDataExchange(dx);
    DDX_Control(dx, kRecordBrowse, browseRecord_);
    DDX_Control(dx, kPictureBrowse, browsePicture_);
    DDX_Text(dx, kRecordEdit, recordPath);
    DDX_Text(dx, kPictureEdit, picturePath);
}

BOOL CLocalSetPathSet::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    if ((id == kRecordBrowse || id == kPictureBrowse) && HIWORD(wParam) == BN_CLICKED) {
        std::string folder;
        if (qel::ui::Hosts::FileDialogs().BrowseFolder(m_hWnd, "", &folder) && !folder.empty()) {
            // Fetches both boxes before one field is replaced. UpdateData(FALSE) rewrites both, so
            // without this step a folder typed into the other box but not yet saved would be lost.
            UpdateData(TRUE);
            (id == kRecordBrowse ? recordPath : picturePath) = folder;
            UpdateData(FALSE);
        }
        return TRUE;
    }
    return CLocalSetPage::OnCommand(wParam, lParam);
}

void CLocalSetPathSet::AddTips()
{
    AddTip(kRecordEdit, "Recode Storage Path Set");
    AddTip(kPictureEdit, "Picture Storage Path Set");
    AddTip(kRecordBrowse, "Browser");
    AddTip(kPictureBrowse, "Browser");
}

void CLocalSetPathSet::SaveSettings()
{
    // The file receives both texts in full, whatever their length. Limits are applied later: to
    // the record folder when the configuration reads the key back, and to the picture folder in
    // the copy given to the hook.
    WriteText(*hooks_.context, "RecordPath", recordPath);
    WriteText(*hooks_.context, "PicturePath", picturePath);
    CClientConfig* config = &Config();
    // Recordings started from now on go into the new folder, the key just written read by the
    // configuration's own rule (empty or too long: the program folder's "Record").
    config->SetRecordPath(
        CClientConfig::ReadRecordPath(LocalSettingsFile(*hooks_.context), hooks_.context->RootPath()));
    config->SetPicturePath(picturePath);
    if (hooks_.setPicturePath) {
        std::string cut = picturePath;
        if (cut.size() > 1024) {
            // The hook gets at most 1024 bytes, and a UTF-8 character is not split. The byte
            // tested is the first one to be dropped: if it continues a character, the cut moves
            // back to that character's first byte. A three-byte character at 1023 to 1025 moves
            // the cut from 1024 to 1023 and is left out whole.
            size_t end = 1024;
            while (end > 0 && (static_cast<unsigned char>(cut[end]) & 0xC0) == 0x80)
                --end;  // at a character boundary
            cut.resize(end);
        }
        hooks_.setPicturePath(cut);
    }
}

// --- the pages of one check box ------------------------------------------------------------------

void CLocalSetCheckPage::LoadDefaults()
{
    // The derived page supplies the key. A key missing from the defaults file gives an empty box,
    // also on the audio page, where a missing key in the settings file counts as ticked.
    checked = ReadInt(LocalDefaultsFile(*hooks_.context), defaultsKey_, 0);
    UpdateData(FALSE);
}

void CLocalSetCheckPage::DoDataExchange(CDataExchange* dx)
{
    CMyDlgFrame::DoDataExchange(dx);
    DDX_Check(dx, static_cast<int>(checkId_), checked);
}

void CLocalSetCheckPage::AddTips()
{
    AddTip(checkId_, tip_);
}

// --- Visitor Parameter ---------------------------------------------------------------------------

CLocalSetVisitorParam::CLocalSetVisitorParam(LocalSetHooks& hooks)
    : CLocalSetCheckPage(IDD_LOCALSET_VISITOR, kVisitorCheck,
                         "Monitor and playback visitor,mainstream only in this mode", "Visitor", hooks)
{
}

void CLocalSetVisitorParam::ReadValues()
{
    // The key counts only with the primary domain set. Otherwise the value is 0 whatever the file
    // says, in line with the sheet, which then leaves this page out.
    checked = Config().PrimaryDomain() != 0 ? ReadInt(LocalSettingsFile(*hooks_.context), "Visitor", 0) : 0;
}

void CLocalSetVisitorParam::SaveSettings()
{
    WriteInt(*hooks_.context, "Visitor", checked);
}

// --- Audio Parameter Setting ---------------------------------------------------------------------

CLocalSetAudioSet::CLocalSetAudioSet(LocalSetHooks& hooks)
    : CLocalSetCheckPage(IDD_LOCALSET_AUDIO, kAudioCheck, "Auto Match Audio Format", "AutoAudioFormat", hooks)
{
}

void CLocalSetAudioSet::ReadValues()
{
    checked = hooks_.isAutoAudioFormat ? hooks_.isAutoAudioFormat() : 1;
}

void CLocalSetAudioSet::SaveSettings()
{
    // The value goes through the hook and not through WriteInt, so a caller can keep it elsewhere.
    // The sheet's default hook writes the key only when it is missing or different.
    if (hooks_.setAutoAudioFormat)
        hooks_.setAutoAudioFormat(checked);
}

// --- Other Parameter -----------------------------------------------------------------------------

void CLocalSetOther::FillControls()
{
    combo_.SubclassDlgItem(kPictureTypeCombo, this);
    // The empty translator leaves the two format names as they are. Their positions are the stored
    // numbers, 0 for BMP and 1 for JPG.
    FillCombo(combo_, {"BMP", "JPG"}, Translator());
}

void CLocalSetOther::ReadValues()
{
    const std::string file = LocalSettingsFile(*hooks_.context);
    // The text is looked at first so that a key present but empty counts as missing and gives 1,
    // JPG, instead of going through the number conversion.
    pictureType =
        ReadText(file, "PictureType").empty() ? 1 : localsetrules::PictureType(ReadInt(file, "PictureType", 1));
    const int timeout =
        localsetrules::ReadPtzTimeout(ReadInt(file, "PTZTimeout", localsetrules::kDefaultPtzTimeout), false);
    // The box holds text while the configuration takes the number, so both are set from the same
    // checked value and cannot differ after opening.
    ptzTimeout = std::to_string(timeout);
    CClientConfig* config = &Config();
    config->SetKeptPictureType(pictureType);
    config->SetPtzTimeout(timeout);
}

// The last argument of ReadPtzTimeout marks a value from the defaults file. There an unusable
// number is replaced without a message: 9999 is shown as 30.
void CLocalSetOther::LoadDefaults()
{
    const std::string file = LocalDefaultsFile(*hooks_.context);
    pictureType = localsetrules::PictureType(ReadInt(file, "PictureType", 1));
    ptzTimeout = std::to_string(
        localsetrules::ReadPtzTimeout(ReadInt(file, "PTZTimeout", localsetrules::kDefaultPtzTimeout), true));
    UpdateData(FALSE);
}

void CLocalSetOther::DoDataExchange(CDataExchange* dx)
{
    CMyDlgFrame::DoDataExchange(dx);
    ComboIndex(dx, combo_, pictureType);
    DDX_Text(dx, kPtzEdit, ptzTimeout);
}

void CLocalSetOther::AddTips()
{
    AddTip(kPtzEdit, "PTZ Locked Timeout Time Set,Between 1 and 3600");
    AddTip(kPictureTypeCombo, "Picture Type Select");
}

void CLocalSetOther::SaveSettings()
{
    WriteInt(*hooks_.context, "PictureType", pictureType);
    // The check returns a usable number in either case, and a message only when the typed text was
    // not valid. "5000" gives 30 and a message: the operator is told, the box is set to 30, and
    // the save goes on with that value.
    const localsetrules::PtzTimeoutCheck check = localsetrules::CheckPtzTimeout(ptzTimeout);
    const int timeout = check.timeout;
    if (!check.message.empty()) {
        ShowSystemPromptBox(hooks_.context->Tr(check.message), MB_ICONEXCLAMATION);
        ptzTimeout = std::to_string(timeout);
        UpdateData(FALSE);
    }
    WriteInt(*hooks_.context, "PTZTimeout", timeout);
    CClientConfig* config = &Config();
    config->SetKeptPictureType(pictureType);
    config->SetPtzTimeout(timeout);
}

// --- the sheet -----------------------------------------------------------------------------------

namespace {

// True when the session's autostart entry "QelClient" exists and starts program (its Exec line's
// first word, quotes and escapes removed, compared without regard to case).
bool AutostartStartsProgram(const std::string& program)
{
    std::ifstream in(qel::AutostartPath("QelClient"));
    std::string line;
    while (std::getline(in, line)) {
        // The first Exec line decides, since the loop returns once it has read it. A missing entry
        // file cannot be opened, so no line is read and the answer is false.
        if (line.rfind("Exec=", 0) != 0)
            continue;
        std::string value = line.substr(5), first;
        bool quoted = !value.empty() && value[0] == '"';
        // Collects the first word. From "/opt/my app/QelClient" -x in the entry, the opening quote
        // is skipped, the space is kept and the closing quote ends the word. Without quotes the
        // first space ends it. Inside quotes a backslash takes the next character as it is, so an
        // escaped quote does not end the word.
        for (size_t i = quoted ? 1 : 0; i < value.size(); ++i) {
            const char c = value[i];
            if (quoted && c == '\\' && i + 1 < value.size()) {
                first += value[++i];
            } else if (quoted ? c == '"' : c == ' ') {
                break;
            } else {
                first += c;
            }
        }
        return qel::EqualsNoCase(first, program);
    }
    return false;
}

// Fills in the hooks the caller left empty, so the tests can replace some and keep the rest. The
// audio hooks hold a reference to context and the context pointer is set here too, so context must
// outlive the sheet. The hooks for time and picture folder get no default, and the pages test
// those before calling them.
LocalSetHooks WithDefaults(const ClientContext& context, LocalSetHooks hooks)
{
    hooks.context = &context;
    if (!hooks.isAutoAudioFormat)
        hooks.isAutoAudioFormat = [&context] {
            // A missing or empty key means 1, so matching is on until it is turned off. Other
            // numbers are brought to 0 or 1.
            const std::string value = ReadText(LocalSettingsFile(context), "AutoAudioFormat");
            return value.empty() ? 1 : (std::atoi(value.c_str()) != 0 ? 1 : 0);
        };
    if (!hooks.setAutoAudioFormat)
        hooks.setAutoAudioFormat = [&context](int value) {
            const std::string old = ReadText(LocalSettingsFile(context), "AutoAudioFormat");
            if (old.empty() || std::atoi(old.c_str()) != value)
                WriteInt(context, "AutoAudioFormat", value);
        };
    // Compares with the same full path that setAutostart writes into the entry, so an entry made
    // by this sheet is recognised when it is next opened.
    if (!hooks.hasAutostart)
        hooks.hasAutostart = [] { return AutostartStartsProgram(GetModulePathInfo().fullPath); };
    if (!hooks.setAutostart)
        hooks.setAutostart = [](bool on) {
            if (on)
                qel::SetAutostart("QelClient", GetModulePathInfo().fullPath, {});
            else
                qel::RemoveAutostart("QelClient");
        };
    return hooks;
}

}  // namespace

CLocalSetDlgNew::CLocalSetDlgNew(const ClientContext& context, CWnd* parent, LocalSetHooks hooks)
    : CStepDialog(context.Tr("LocalSet"), context, parent), m_hooks(WithDefaults(context, std::move(hooks)))
{
    // The pages are created from these templates by id, so they have to be registered before
    // Create runs.
    RegisterTemplates();
}

// A page with a label and list at the top starts its boxes at row 1, and a page with nothing above
// the box uses row 0. Some boxes carry the name of their key as text, which is not the wording the
// operator sees.
void CLocalSetDlgNew::RegisterTemplates()
{
    RegisterPage(IDD_LOCALSET_START,
                 {Label("Start screen", 10, 10, 60), Combo(kDivisionCombo, 74, 10),
                  Check(kResumeCheck, "ResumeLastTask", 1), Check(kMinimizeCheck, "Minimize", 2),
                  Check(kAutoRunCheck, "Auto Run when PC startup", 3), Check(kHideOrgCheck, "HideNoDeviceOrg", 4),
                  Check(kShowAlarmCheck, "ShowDlgWhenAlarm", 5), Check(kSyncTimeCheck, "SyncTime", 6)});
    RegisterPage(IDD_LOCALSET_MEDIA, {Label("Media transport", 10, 10, 60), Combo(kTransportCombo, 74, 10)});
    RegisterPage(IDD_LOCALSET_STREAM, {Label("Stream type", 10, 10, 60), Combo(kStreamCombo, 74, 10),
                                       Check(kAutoStreamCheck, "Auto Select Stream Type By Wnd Rect", 1),
                                       Check(kDefaultStreamCheck, "Use Default Stream Type", 2)});
    RegisterPage(IDD_LOCALSET_PATH,
                 {Label("Record folder", 10, 10, 200),
                  Edit(kRecordEdit, 10, 24, 164),
                  {"Button", "Browser", kRecordBrowse, 180, 24, 44, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP},
                  Label("Picture folder", 10, 46, 200),
                  Edit(kPictureEdit, 10, 60, 164),
                  {"Button", "Browser", kPictureBrowse, 180, 60, 44, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP}});
    // The box itself has no text; the words stand in a label to its right.
    RegisterPage(IDD_LOCALSET_VISITOR,
                 {Check(kVisitorCheck, "", 0), Label("Monitor and playback visitor", 24, 28, 200)});
    RegisterPage(IDD_LOCALSET_AUDIO, {Check(kAudioCheck, "", 0), Label("Auto Match Audio Format", 24, 28, 200)});
    RegisterPage(IDD_LOCALSET_OTHER, {Label("PTZ time-out (s)", 10, 10, 60), Edit(kPtzEdit, 74, 10, 60),
                                      Label("Picture type", 10, 30, 60), Combo(kPictureTypeCombo, 74, 30)});
}

BOOL CLocalSetDlgNew::OnInitDialog()
{
    // The base sets up the step dialog first, since AddPage below adds to it.
    CStepDialog::OnInitDialog();
    SetWindowText(m_hooks.context->Tr("Local Set"));
    struct Page {
        const char* title;
        CMyDlgFrame* page;
    } pages[] = {{"Start Parameter", &m_startParam}, {"Media Transport", &m_mediaTrans},
                 {"StreamType", &m_streamType},      {"Path Set", &m_pathSet},
                 {"Visitor Parameter", &m_visitor},  {"Audio Parameter Setting", &m_audioSet},
                 {"Other Parameter", &m_other}};
    // Read once, when the sheet opens. Without the primary domain the visitor page is skipped and
    // the pages after it move up by one, so "Other Parameter" is at index 5 instead of 6. Code
    // that selects a page by index has to allow for that.
    const bool primary = m_hooks.context->Config().PrimaryDomain() != 0;
    for (const Page& p : pages) {
        if (p.page == &m_visitor && !primary)
            continue;
        AddPage(m_hooks.context->Tr(p.title), m_hooks.context->Tr(p.title), p.page, -1);
    }
    return TRUE;
}
