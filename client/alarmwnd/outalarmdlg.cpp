/*
 * Runs the strip that shows, changes and stores the row colours of the three alarm grades and
 * filters the host page's list. A click travels from OnCommand through a level handler to
 * ChooseAlarmColor, which saves the colour, updates the table in CMyList and has the swatches and
 * lists redrawn. That static table is the one source of the colours, and the dialog keeps no copy.
 * Levels count from 0 in this class, but grades from 1 in the table, the settings keys and the
 * filter.
 */
#include "client/alarmwnd/outalarmdlg.h"

#include <array>
#include <utility>

#include "client/shell/uihelpers.h"
#include "client/talk/talkskin.h"
#include "platform/ui/cdc.h"
#include "platform/ui/dialogitems.h"
#include "platform/ui/dialogtemplates.h"
#include "platform/ui/hosts.h"
#include "platform/win/profile.h"
#include "ui/toolkit/listctrlex.h"
#include "ui/toolkit/skincommon.h"

namespace {

// Index i stands for grade i + 1 here and in the keys below, so both arrays must stay in grade
// order.
constexpr UINT kSwatches[3] = {IDC_OUTALARM_SWATCH1, IDC_OUTALARM_SWATCH2, IDC_OUTALARM_SWATCH3};
const char* const kColourKeys[3] = {"AlarmColorLevel1", "AlarmColorLevel2", "AlarmColorLevel3"};

// Shared by every colour choice of the process.
COLORREF& LastColour()
{
    static COLORREF colour = 0;
    return colour;
}

}  // namespace

COutAlarmDlg::COutAlarmDlg(IHost* host, CWnd* parent, std::string settingsFile, Translator translate,
                           const ClientContext* context)
    : CDialog(IDD_OUT_ALARM, parent),
      host_(host),
      settingsFile_(std::move(settingsFile)),
      translate_(std::move(translate)),
      context_(context)
{
    // Made once and kept as a member, because OnCtlColor hands out its address for as long as the
    // window lives.
    background_.CreateSolidBrush(qel::toolkit::GetSharedSkin().dialogBkColor);
    // The template must be known before Create asks for it by its id.
    RegisterTemplate();
}

COutAlarmDlg::~COutAlarmDlg()
{
    // Destroys the window while the control, font and brush members it uses still exist; they go
    // only after this body.
    DestroyWindow();
}

void COutAlarmDlg::RegisterTemplate()
{
    // The texts are translation keys, replaced in OnInitDialog. The swatches have no text, since
    // OnPaint fills their areas.
    RegisterDialogTemplateOnce(
        IDD_OUT_ALARM, 419, 25, WS_CHILD | DS_SETFONT,
        {
            {"Static", "Alarm color set", IDC_OUTALARM_CAPTION, 8, 6, 62, 10, dlgitem::kChild},
            {"Static", "AlarmLevel1", IDC_OUTALARM_LABEL1, 72, 6, 44, 10, dlgitem::kChild},
            {"Static", "", IDC_OUTALARM_SWATCH1, 118, 6, 12, 10, dlgitem::kChild},
            {"Button", "...", IDC_OUTALARM_CHOOSE1, 131, 4, 20, 14, dlgitem::kTabStop},
            {"Static", "AlarmLevel2", IDC_OUTALARM_LABEL2, 157, 6, 53, 10, dlgitem::kChild},
            {"Static", "", IDC_OUTALARM_SWATCH2, 212, 6, 12, 10, dlgitem::kChild},
            {"Button", "...", IDC_OUTALARM_CHOOSE2, 225, 4, 20, 14, dlgitem::kTabStop},
            {"Static", "AlarmLevel3", IDC_OUTALARM_LABEL3, 251, 6, 56, 10, dlgitem::kChild},
            {"Static", "", IDC_OUTALARM_SWATCH3, 309, 6, 12, 10, dlgitem::kChild},
            {"Button", "...", IDC_OUTALARM_CHOOSE3, 323, 4, 20, 14, dlgitem::kTabStop},
            {"ComboBox", "", IDC_OUTALARM_FILTER, 356, 5, 60, 80, dlgitem::kTabStop | CBS_DROPDOWNLIST},
        });
}

BOOL COutAlarmDlg::Create(CWnd* parent)
{
    return CDialog::Create(IDD_OUT_ALARM, parent);
}

std::string COutAlarmDlg::SettingsFile() const
{
    // The program folder's settings, which the configuration reads at the next start (not the
    // folder the program runs from).
    if (!settingsFile_.empty())
        return settingsFile_;
    return context_ != nullptr ? context_->ConfigFile() : std::string("Qel_Config.ini");
}

COLORREF COutAlarmDlg::LastChosenColor()
{
    return LastColour();
}

void COutAlarmDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Controls(dx, {
                         {IDC_OUTALARM_CAPTION, caption_},
                         {IDC_OUTALARM_LABEL1, labels_[0]},
                         {IDC_OUTALARM_LABEL2, labels_[1]},
                         {IDC_OUTALARM_LABEL3, labels_[2]},
                     });
    for (int i = 0; i < 3; ++i)
        DDX_Control(dx, kSwatches[i], swatches_[i]);
    DDX_Controls(dx, {
                         {IDC_OUTALARM_CHOOSE1, choose_[0]},
                         {IDC_OUTALARM_CHOOSE2, choose_[1]},
                         {IDC_OUTALARM_CHOOSE3, choose_[2]},
                         {IDC_OUTALARM_FILTER, levelBox_},
                     });
}

BOOL COutAlarmDlg::OnInitDialog()
{
    // Comes first because the base call runs the data exchange that binds the control members used
    // below.
    CDialog::OnInitDialog();
    translate_.Dialog(this);
    for (CWinXPButtonST& b : choose_)
        qel::talk::SkinButton(b);
    qel::talk::SkinCombo(levelBox_, nullptr);
    // The order makes the index the grade: 0 is all, 1 to 3 are the grades. OnSelChangeLevel
    // passes the index on unconverted, so an inserted or sorted entry would shift the filter.
    for (const char* text : {"All", "AlarmLevel1", "AlarmLevel2", "AlarmLevel3"})
        levelBox_.AddString(translate_(text));
    const COLORREF textColour = qel::toolkit::GetSharedSkin().fontColor;
    // The labels' own font would follow their height and cut the texts.
    font_.CreatePointFont(80, "Arial");
    caption_.SetFont(&font_);
    for (CStaticEx& label : labels_)
        label.SetFont(&font_);
    caption_.SetText(translate_("Alarm color set"));
    caption_.SetTextColor(textColour);
    const char* const labelKeys[3] = {"AlarmLevel1", "AlarmLevel2", "AlarmLevel3"};
    for (int i = 0; i < 3; ++i) {
        labels_[i].SetText(translate_(labelKeys[i]));
        labels_[i].SetTextColor(textColour);
    }
    // Setting the selection in code sends no CBN_SELCHANGE, so the page isn't called here;
    // selection_ already starts at 0 to match.
    levelBox_.SetCurSel(0);
    return TRUE;
}

// Opens the dialog on the colour chosen last for any grade, not on this grade's present colour. A
// cancel leaves the last colour, the file and the table as they were.
int COutAlarmDlg::ChooseAlarmColor(int level)
{
    int confirmed = 0;
    COLORREF colour = LastColour();
    if (qel::ui::Hosts::FileDialogs().ChooseColor(GetSafeHwnd(), &colour)) {
        confirmed = 1;
        LastColour() = colour;
        SaveAlarmColor(level, colour);
        if (level >= 0 && level < 3) {
            // The table can only be set as a whole, so the three colours are read and one is
            // replaced. Level 1, for example, replaces levels[1], which is LevelColor(2), and
            // grades 1 and 3 keep theirs.
            std::array<COLORREF, 3> levels{CMyList::LevelColor(1), CMyList::LevelColor(2), CMyList::LevelColor(3)};
            levels[static_cast<size_t>(level)] = colour;
            CMyList::SetLevelColors(levels[0], levels[1], levels[2]);
        }
        // Leads to OnPaint, which fills the swatches from the updated table.
        Invalidate(TRUE);
    }
    // Confirmed or not, the lists take the table's colours again.
    if (host_ != nullptr)
        for (CMyList* list : host_->ColouredLists())
            if (list != nullptr) {
                // Must follow the table update above, or the rows would take the old colour.
                list->UpdateRowColors();
                list->Invalidate(TRUE);
            }
    return confirmed;
}

// A COLORREF has blue in its high byte, so pure blue is 0xFF0000: with level 1 the line written is
// AlarmColorLevel2=16711680.
void COutAlarmDlg::SaveAlarmColor(int level, COLORREF color)
{
    if (level < 0 || level > 2)
        return;
    // A write that fails is not reported.
    WritePrivateProfileString("LocalSet", kColourKeys[level], std::to_string(color).c_str(), SettingsFile().c_str());
}

void COutAlarmDlg::OnSelChangeLevel()
{
    // Stored before the host is called, so a host that asks for Selection() during the call gets
    // the new value.
    selection_ = levelBox_.GetCurSel();
    if (host_ != nullptr)
        host_->ShowLevelList(selection_);
}

BOOL COutAlarmDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // For a control's message the low word is its id and the high word the notification code, so
    // both must match before a handler runs. Everything else goes to the base class.
    const UINT id = LOWORD(wParam);
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (id) {
            case IDC_OUTALARM_CHOOSE1:
                OnLevel1Color();
                return TRUE;
            case IDC_OUTALARM_CHOOSE2:
                OnLevel2Color();
                return TRUE;
            case IDC_OUTALARM_CHOOSE3:
                OnLevel3Color();
                return TRUE;
            default:
                break;
        }
    }
    if (HIWORD(wParam) == CBN_SELCHANGE && id == IDC_OUTALARM_FILTER) {
        OnSelChangeLevel();
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

void COutAlarmDlg::OnPaint()
{
    // Constructed even if no swatch is found, because it validates the update region; without it
    // WM_PAINT would keep coming.
    CPaintDC dc(this);
    for (int i = 0; i < 3; ++i) {
        CWnd* swatch = GetDlgItem(static_cast<int>(kSwatches[i]));
        if (swatch == nullptr)
            continue;
        RECT rect{};
        // The rectangle comes in screen coordinates and must be converted to the dialog's client
        // area before drawing. Taking it from the control keeps the fill in place wherever the
        // layout puts the swatch.
        swatch->GetWindowRect(&rect);
        ScreenToClient(&rect);
        dc.FillSolidRect(&rect, CMyList::LevelColor(i + 1));
    }
}

HBRUSH COutAlarmDlg::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor)
{
    // The base brush is ignored; the call is made for what it sets on the device context, and the
    // colours below then override it.
    CDialog::OnCtlColor(dc, wnd, ctlColor);
    if (dc != nullptr) {
        dc->SetTextColor(qel::toolkit::GetSharedSkin().fontColor);
        dc->SetBkMode(TRANSPARENT);
    }
    // The dialog keeps ownership of the brush, so the receiver must not delete it. With the
    // transparent mode set above, it shows behind the label texts.
    return &background_;
}
