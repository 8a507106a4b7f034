/*
 * Runs a dialog that edits a project's name and its rows of task and times, with periods, skins
 * and name handling switched by rules_. RegisterEditorTemplate has to come before the dialog is
 * created, and SetProject before OnInitDialog reads the mode and the name. From then on the list
 * control itself holds the rows: the button handlers read the entry fields, ask projectentryrules,
 * show a refusal through Box and otherwise write into the list. Save reads the whole list and
 * hands it to WriteProject, so edits stay in the window until OK.
 */
#include "client/monitor/schemeprojecteditor.h"

#include <cctype>
#include <cstdio>
#include <ctime>
#include <utility>

#include "ui/toolkit/columnfit.h"
#include "ui/toolkit/editimage.h"

namespace {

// Ids of the three group boxes, used only while the template is built; no member is bound to them.
enum EditorGroup : UINT { IDC_PROJ_GROUP_PROJECT = 1099, IDC_PROJ_GROUP_ENTRY = 1100, IDC_PROJ_GROUP_ROWS = 1101 };
// Column 0 holds the row number, so rules_.columns has to list its heads as number, task, start
// and, with periods, end.
enum Column : int { kColumnTask = 1, kColumnStart = 2, kColumnEnd = 3 };
// One below kMaxNameBytes, as a limit on typing; Save still puts the name through CheckName.
constexpr int kNameChars = 63;

// Compares byte by byte. The casts to unsigned char are needed because tolower is undefined for
// negative values, which bytes above 127 can be in a plain char. An empty prefix fits every text.
bool StartsWithNoCase(const std::string& text, const std::string& prefix)
{
    if (prefix.size() > text.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

std::string PickerText(const CDateTimeCtrl& picker)
{
    // A picker without a valid time gives an empty text, which Minutes counts as 0.
    SYSTEMTIME time{};
    if (picker.GetTime(&time) != GDT_VALID)
        return {};
    char text[16];
    // The padding gives each time one fixed shape, 8:05 becoming "08:05". Starts are compared as
    // texts and Minutes reads the first and last two characters, so both depend on it.
    std::snprintf(text, sizeof text, "%02d:%02d", time.wHour, time.wMinute);
    return text;
}

// The picker at today's date and hour:minute:00.
void SetPicker(CDateTimeCtrl& picker, int hour, int minute)
{
    // Read first so that the fields not set below keep the picker's own values.
    SYSTEMTIME time{};
    picker.GetTime(&time);
    const time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    time.wYear = static_cast<WORD>(local.tm_year + 1900);
    time.wMonth = static_cast<WORD>(local.tm_mon + 1);
    time.wDay = static_cast<WORD>(local.tm_mday);
    time.wHour = static_cast<WORD>(hour);
    time.wMinute = static_cast<WORD>(minute);
    time.wSecond = 0;
    time.wMilliseconds = 0;
    picker.SetTime(&time);
}

}  // namespace

// The rules are fixed here for the life of the window. Their periods flag has to agree with the
// one given to RegisterEditorTemplate for this templateId, or DoDataExchange binds an end picker
// that the template does not have.
CSchemeProjectEditor::CSchemeProjectEditor(const char* title, UINT templateId, CWnd* parent, Rules rules,
                                           const ClientContext* context)
    : CPopDlgFrame(title, templateId, parent, kFrameCloseButton, true),
      monitorpages::Texts(context),
      rules_(std::move(rules))
{
}

CSchemeProjectEditor::~CSchemeProjectEditor() = default;

// Builds the dialog in code from the layout's measures. The first registration of an id stays: a
// later call with another layout or periods flag for the same id returns without effect.
void CSchemeProjectEditor::RegisterEditorTemplate(UINT templateId, const Layout& layout, bool periods)
{
    if (FindDialogTemplate(templateId) != nullptr)
        return;
    // Periods take a second picker row: what is under it moves down.
    const int down = periods ? 12 : 0;
    // The buttons move by 14 rather than 12, to clear the end picker, which reaches from 86 to 99.
    const int buttonsY = periods ? 104 : 90;
    // Leaves a margin of 8 on both sides, so a width of 300 gives group boxes of 284.
    const int inner = layout.width - 16;
    DialogTemplate t;
    t.id = templateId;
    t.cx = layout.width;
    t.cy = 250 + down;
    t.style = WS_POPUP | DS_SETFONT;
    const DWORD button = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
    const DWORD label = WS_CHILD | WS_VISIBLE;
    const DWORD group = WS_CHILD | WS_VISIBLE | BS_GROUPBOX;
    const DWORD picker = WS_CHILD | WS_VISIBLE | WS_TABSTOP | DTS_TIMEFORMAT | DTS_UPDOWN;
    t.items = {
        {"Button", layout.projectCaption, IDC_PROJ_GROUP_PROJECT, 8, 22, inner, 32, group},
        {"Static", "Name", 0xFFFF, 16, 36, 40, 10, label},
        {"Edit", "", IDC_PROJ_NAME, 60, 34, layout.nameWidth, 13,
         WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL},
        {"Button", "SubItem", IDC_PROJ_GROUP_ENTRY, 8, 58, inner, 52 + down, group},
        {"Static", "MissionName", 0xFFFF, 16, 72, layout.taskLabelWidth, 10, label},
        {"ComboBox", "", IDC_PROJ_TASK, layout.taskX, 70, layout.taskWidth, 120,
         WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL},
        {"Static", "StartTime", 0xFFFF, 160, 72, 40, 10, label},
        {"SysDateTimePick32", "", IDC_PROJ_START, 204, 70, layout.pickerWidth, 13, picker},
    };
    if (periods) {
        t.items.push_back({"Static", "EndTime", 0xFFFF, 160, 88, 40, 10, label});
        t.items.push_back({"SysDateTimePick32", "", IDC_PROJ_END, 204, 86, layout.pickerWidth, 13, picker});
    }
    // Four buttons of width 44 at steps of 50 take 194 units from buttonsX. Update starts disabled
    // because no row is loaded yet.
    const int x = layout.buttonsX;
    t.items.insert(t.items.end(),
                   {
                       {"Button", "Cancel", IDC_PROJ_CLEAR, x, buttonsY, 44, 14, button},
                       {"Button", "Add", IDC_PROJ_ADD, x + 50, buttonsY, 44, 14, button},
                       {"Button", "Delete", IDC_PROJ_DELETE, x + 100, buttonsY, 44, 14, button},
                       {"Button", "Update", IDC_PROJ_UPDATE, x + 150, buttonsY, 44, 14, button | WS_DISABLED},
                       {"Button", "Include SubItem", IDC_PROJ_GROUP_ROWS, 8, 114 + down, inner, 108, group},
                       {"SysListView32", "", IDC_PROJ_ROWS, 16, 126 + down, inner - 16, 90,
                        WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS},
                   });
    // Each item is copied because its y is replaced: the footer lies at 228, or 240 with periods,
    // whatever the layout says. The OK and exit buttons bound in DoDataExchange have to come from
    // this list, since the items above include neither.
    for (DialogItemTemplate item : layout.footer) {
        item.y = 228 + down;
        t.items.push_back(item);
    }
    RegisterDialogTemplate(t);
}

void CSchemeProjectEditor::DoDataExchange(CDataExchange* dx)
{
    CPopDlgFrame::DoDataExchange(dx);
    DDX_Control(dx, IDC_PROJ_TASK, taskCombo_);
    DDX_Control(dx, IDC_PROJ_ROWS, rows_);
    DDX_Control(dx, IDC_PROJ_START, startPicker_);
    // The end picker exists only in a template with periods, so endPicker_ stays unbound otherwise
    // and each use of it is guarded by the same flag.
    if (rules_.periods)
        DDX_Control(dx, IDC_PROJ_END, endPicker_);
    DDX_Control(dx, IDC_PROJ_NAME, nameEdit_);
    DDX_Control(dx, IDC_PROJ_CLEAR, clearButton_);
    DDX_Control(dx, IDC_PROJ_ADD, addButton_);
    DDX_Control(dx, IDC_PROJ_DELETE, deleteButton_);
    DDX_Control(dx, IDC_PROJ_UPDATE, updateButton_);
    DDX_Control(dx, IDOK, okButton_);
    DDX_Control(dx, IDCANCEL, exitButton_);
}

// Only stores the values; OnInitDialog fills the window from them, so a call after that leaves the
// fields as they are.
void CSchemeProjectEditor::SetProject(int mode, const std::string& projectName)
{
    mode_ = mode;
    projectName_ = projectName;
}

BOOL CSchemeProjectEditor::OnInitDialog()
{
    // The base comes first, since the control members used below have to be bound to their
    // windows.
    CPopDlgFrame::OnInitDialog();
    TranslateDialog(this);
    nameEdit_.SetLimitText(kNameChars);
    if (rules_.skinnedFields) {
        qel::toolkit::ApplySharedEditSkin(nameEdit_);
        qel::toolkit::ApplySharedComboSkin(taskCombo_);
    }
    for (CWinXPButtonST* b : {&clearButton_, &addButton_, &deleteButton_, &updateButton_, &okButton_, &exitButton_})
        b->SetSkinColors();
    startPicker_.SetFormat("HH:mm");
    if (rules_.periods)
        endPicker_.SetFormat("HH:mm");
    rows_.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    // The columns have to stand before FillItemList writes texts into them.
    int column = 0;
    for (const auto& [head, width] : rules_.columns) {
        // Each head kept readable in the header's font widens a column that would cut it.
        const int shown =
            rules_.fitColumnHeads ? qel::toolkit::ColumnWidthForHead(rows_, Translate()(head), width) : width;
        rows_.InsertColumn(column++, Translate()(head), LVCFMT_CENTER, shown);
    }
    for (const std::string& task : TaskNames())
        taskCombo_.AddString(task);
    // No task is chosen at the start, so Add is refused until the operator picks one. OnClearEntry
    // differs: it chooses the first task.
    taskCombo_.SetCurSel(-1);
    updateButton_.EnableWindow(FALSE);
    // An existing project keeps its name: the field is filled and disabled, and Save reads the
    // same name back from it.
    if (mode_ == kModeModify) {
        title_ = Translate()("ModifyMonitorProject");
        TitleLabel().SetText(title_);
        name_ = projectName_;
        nameEdit_.SetWindowText(name_);
        nameEdit_.EnableWindow(FALSE);
        FillItemList(projectName_);
    } else {
        name_.clear();
        nameEdit_.SetWindowText("");
    }
    startPicker_.SetTime(std::time(nullptr));
    if (rules_.periods)
        endPicker_.SetTime(std::time(nullptr));
    // The tip starts empty and gets its text in PreTranslateMessage, which tests the same flag and
    // so leaves a tooltip that was not created alone.
    if (rules_.skinnedFields) {
        tooltip_.Create(this);
        tooltip_.AddTool(&taskCombo_, "");
        tooltip_.Activate(TRUE);
    }
    return TRUE;
}

// Writes the task and the times but not the number in column 0, which comes from InsertItem or
// Renumber.
void CSchemeProjectEditor::SetRow(int row, const Row& values)
{
    rows_.SetItemText(row, kColumnTask, values.task);
    rows_.SetItemText(row, kColumnStart, values.start);
    if (rules_.periods)
        rows_.SetItemText(row, kColumnEnd, values.end);
}

// Replaces whatever the list holds. InsertItem returns the index that SetRow then fills; the
// numbers shown count from 1.
void CSchemeProjectEditor::FillItemList(const std::string& projectName)
{
    rows_.DeleteAllItems();
    const std::vector<Row> rows = ProjectRows(projectName);
    for (size_t i = 0; i < rows.size(); ++i)
        SetRow(rows_.InsertItem(static_cast<int>(i), std::to_string(i + 1)), rows[i]);
}

// Keeps the combo's tip at the full name of the chosen task, which the field may cut. Messages can
// arrive before the combo has a window, hence the handle test; with -1 the tip is left alone. The
// message goes on to the base in every case.
BOOL CSchemeProjectEditor::PreTranslateMessage(MSG* msg)
{
    const int selected = rules_.skinnedFields && taskCombo_.GetSafeHwnd() != 0 ? taskCombo_.GetCurSel() : -1;
    if (msg != nullptr && msg->message != WM_LBUTTONDOWN && msg->message != WM_LBUTTONUP && selected >= 0) {
        std::string text;
        taskCombo_.GetLBText(selected, text);
        tooltip_.UpdateTipText(text, &taskCombo_);
    }
    return CPopDlgFrame::PreTranslateMessage(msg);
}

std::string CSchemeProjectEditor::StartText() const
{
    return PickerText(startPicker_);
}

std::string CSchemeProjectEditor::EndText() const
{
    return rules_.periods ? PickerText(endPicker_) : std::string();
}

void CSchemeProjectEditor::SetStart(int hour, int minute)
{
    SetPicker(startPicker_, hour, minute);
}

void CSchemeProjectEditor::SetEnd(int hour, int minute)
{
    if (rules_.periods)
        SetPicker(endPicker_, hour, minute);
}

// -1 when nothing is selected. The list allows a single selection, so the first hit is the only
// one.
int CSchemeProjectEditor::SelectedRow() const
{
    return rows_.GetNextItem(-1, LVNI_SELECTED);
}

std::string CSchemeProjectEditor::SelectedTask() const
{
    std::string text;
    if (taskCombo_.GetCurSel() >= 0)
        taskCombo_.GetLBText(taskCombo_.GetCurSel(), text);
    return text;
}

// In row order, so that an index here is the row number that CheckEntry leaves out on an update.
std::vector<std::string> CSchemeProjectEditor::Starts() const
{
    std::vector<std::string> starts;
    for (int row = 0; row < rows_.GetItemCount(); ++row)
        starts.push_back(rows_.GetItemText(row, kColumnStart));
    return starts;
}

// Shows the refusal itself, so callers just return on false. The periods are read back from the
// list's texts; with rows 08:00-09:00 and an entry 09:00-10:00 the shared minute 540 gives a
// conflict with period 1.
bool CSchemeProjectEditor::PeriodAccepted(const std::string& start, const std::string& end, int except)
{
    if (!rules_.periods)
        return true;
    std::vector<projectentryrules::Period> rows;
    for (int row = 0; row < rows_.GetItemCount(); ++row)
        rows.push_back({projectentryrules::Minutes(rows_.GetItemText(row, kColumnStart)),
                        projectentryrules::Minutes(rows_.GetItemText(row, kColumnEnd))});
    const projectentryrules::PeriodCheck check = projectentryrules::CheckPeriod(
        {projectentryrules::Minutes(start), projectentryrules::Minutes(end)}, rows, except);
    if (check.message.empty())
        return true;
    // Without a period number the message is complete; otherwise it is a format, and its
    // translation has to keep the single %d.
    if (check.period == 0) {
        Box(this, check.message);
        return false;
    }
    char text[256];
    std::snprintf(text, sizeof text, Translate()(check.message).c_str(), check.period);
    Box(this, text);
    return false;
}

void CSchemeProjectEditor::ShowButtons(projectentryrules::EntryButtons buttons)
{
    addButton_.EnableWindow(buttons.add ? TRUE : FALSE);
    updateButton_.EnableWindow(buttons.update ? TRUE : FALSE);
}

// Closes the gap after a deletion: 1, 3 becomes 1, 2. The numbers then match those a period
// conflict names, which are row index plus one.
void CSchemeProjectEditor::Renumber()
{
    for (int row = 0; row < rows_.GetItemCount(); ++row)
        rows_.SetItemText(row, 0, std::to_string(row + 1));
}

// Resets the entry fields but leaves the selection in the list, so Delete still acts on the
// selected row.
void CSchemeProjectEditor::OnClearEntry()
{
    taskCombo_.SetCurSel(taskCombo_.GetCount() > 0 ? 0 : -1);
    startPicker_.SetTime(std::time(nullptr));
    if (rules_.periods)
        endPicker_.SetTime(std::time(nullptr));
    ShowButtons(projectentryrules::ForNewEntry());
}

// Copies the selected row into the entry fields; with no selection they keep what they hold.
void CSchemeProjectEditor::LoadSelectedItem()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    // The task of exactly that name; where the scheme allows it, the first one the name begins
    // (any case) when none has it.
    const std::string task = rows_.GetItemText(row, kColumnTask);
    int index = taskCombo_.FindStringExact(-1, task);
    // With the row's task "Night" and no exact match, an item "nightshift" is taken and ends the
    // loop. When nothing fits, index stays -1 and the combo shows no choice, so an update is
    // refused until a task is picked.
    for (int i = 0; rules_.taskByPrefix && index < 0 && i < taskCombo_.GetCount(); ++i) {
        std::string item;
        taskCombo_.GetLBText(i, item);
        if (StartsWithNoCase(item, task))
            index = i;
    }
    taskCombo_.SetCurSel(index);
    int hour = 0;
    int minute = 0;
    monitorpages::SplitStartText(rows_.GetItemText(row, kColumnStart), &hour, &minute);
    SetStart(hour, minute);
    if (rules_.periods) {
        // The end is loaded too, since Update takes both.
        monitorpages::SplitStartText(rows_.GetItemText(row, kColumnEnd), &hour, &minute);
        SetEnd(hour, minute);
    }
}

void CSchemeProjectEditor::OnItemDblClk()
{
    LoadSelectedItem();
    // The present state of the buttons is passed in because a double click beside the rows has to
    // give it back unchanged.
    ShowButtons(projectentryrules::AfterDoubleClick(
        SelectedRow() >= 0, {addButton_.IsWindowEnabled() != FALSE, updateButton_.IsWindowEnabled() != FALSE}));
}

// The selected row becomes a draft for a new entry. With plain starts, Add refuses it until its
// time is changed, since the row's own start is already in the list.
void CSchemeProjectEditor::OnItemChanged()
{
    LoadSelectedItem();
    ShowButtons(projectentryrules::ForNewEntry());
}

void CSchemeProjectEditor::OnAddItem()
{
    const Row entry{SelectedTask(), StartText(), EndText()};
    // Periods are checked against each other; plain starts may not repeat.
    const bool chosen = taskCombo_.GetCurSel() >= 0;
    // With periods, the empty start and empty list leave only the task to be tested here;
    // PeriodAccepted then judges the times.
    if (const std::string message = rules_.periods
                                        ? projectentryrules::CheckEntry(-1, false, chosen, "", {})
                                        : projectentryrules::CheckEntry(-1, false, chosen, entry.start, Starts());
        !message.empty()) {
        Box(this, message);
        return;
    }
    if (!PeriodAccepted(entry.start, entry.end, -1))
        return;
    // Rows are appended, not sorted by time: after three rows the new one gets index 3 and the
    // number 4.
    SetRow(rows_.InsertItem(rows_.GetItemCount(), std::to_string(rows_.GetItemCount() + 1)), entry);
}

void CSchemeProjectEditor::OnDeleteItem()
{
    const int row = SelectedRow();
    const projectentryrules::Step step = projectentryrules::CheckDelete(row);
    // No question means no row is selected, so the message is a refusal and row is -1, which must
    // not reach DeleteItem.
    if (!step.question) {
        Box(this, step.message);
        return;
    }
    if (Box(this, step.message, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    rows_.DeleteItem(row);
    Renumber();
}

// Unlike Add, this compares the start with the other rows' starts even with periods, so an equal
// start is refused before the periods are compared. CheckEntry also refuses row -1, so the row is
// valid from there on.
void CSchemeProjectEditor::OnUpdateItem()
{
    const int row = SelectedRow();
    const std::string start = StartText();
    const std::string end = EndText();
    if (const std::string message =
            projectentryrules::CheckEntry(row, true, taskCombo_.GetCurSel() >= 0, start, Starts());
        !message.empty()) {
        Box(this, message);
        return;
    }
    // The row is left out of the comparison, or its old period would block a small change of its
    // own times.
    if (!PeriodAccepted(start, end, row))
        return;
    SetRow(row, {SelectedTask(), start, end});
}

// True only after WriteProject reports kDone; a false return leaves the dialog open with its rows
// untouched.
bool CSchemeProjectEditor::Save()
{
    const std::string typed = nameEdit_.GetWindowText();
    if (const std::string message = projectentryrules::CheckName(typed, rules_.blankNameRefused); !message.empty()) {
        Box(this, message);
        // Where a taken name is not cleared, only a blank name takes the focus back (an empty or
        // too long one is plain to see).
        if (rules_.resetRefusedName ||
            (!typed.empty() && typed.size() < static_cast<size_t>(projectentryrules::kMaxNameBytes)))
            nameEdit_.SetFocus();
        return false;
    }
    std::vector<Row> rows;
    for (int row = 0; row < rows_.GetItemCount(); ++row)
        rows.push_back({rows_.GetItemText(row, kColumnTask), rows_.GetItemText(row, kColumnStart),
                        rules_.periods ? rows_.GetItemText(row, kColumnEnd) : std::string()});
    // Gets both the typed name and the one the editor was opened with, along with the mode. A list
    // without rows is passed on as an empty vector.
    const Written written = WriteProject(mode_, typed, projectName_, rows);
    if (written == Written::kNameTaken) {
        Box(this, projectentryrules::CheckNewProject(true));
        if (rules_.resetRefusedName) {
            nameEdit_.SetWindowText("");
            nameEdit_.SetFocus();
        }
        return false;
    }
    // Other failures end here without a message from this method.
    if (written != Written::kDone)
        return false;
    // Set only after the write, so name_ never holds a refused name.
    name_ = typed;
    return true;
}

// Replaces the default closing: a refused or failed save keeps the window open for correction.
void CSchemeProjectEditor::OnOK()
{
    if (Save())
        EndDialog(IDOK);
}

// Maps the four entry buttons to their handlers. The id alone is not enough, since a button can
// send other notifications than a click; everything else goes to the base.
BOOL CSchemeProjectEditor::OnCommand(WPARAM wParam, LPARAM lParam)
{
    using Command = void (CSchemeProjectEditor::*)();
    static const std::pair<UINT, Command> kButtons[] = {{IDC_PROJ_ADD, &CSchemeProjectEditor::OnAddItem},
                                                        {IDC_PROJ_DELETE, &CSchemeProjectEditor::OnDeleteItem},
                                                        {IDC_PROJ_UPDATE, &CSchemeProjectEditor::OnUpdateItem},
                                                        {IDC_PROJ_CLEAR, &CSchemeProjectEditor::OnClearEntry}};
    for (const auto& [id, command] : kButtons)
        if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == id) {
            (this->*command)();
            return TRUE;
        }
    return CPopDlgFrame::OnCommand(wParam, lParam);
}

BOOL CSchemeProjectEditor::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // The rows: a double click loads a row for an update, any other change of selection for a
    // new entry.
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    // Other controls, and other notifications of the list, keep the base's handling.
    if (header == nullptr || header->idFrom != IDC_PROJ_ROWS ||
        (header->code != NM_DBLCLK && header->code != LVN_ITEMCHANGED))
        return CPopDlgFrame::OnNotify(wParam, lParam, result);
    // The first click of a double click changes the selection and so sets the buttons for a new
    // entry; the double click follows and switches them to Update.
    if (header->code == NM_DBLCLK)
        OnItemDblClk();
    else
        OnItemChanged();
    return TRUE;
}
