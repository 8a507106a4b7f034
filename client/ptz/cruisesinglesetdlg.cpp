/*
 * Edits one cruise, new or existing, entirely in the dialog's controls: number, name and an
 * ordered list of points, each with a preset and a stay time. The owning list dialog sets the mode
 * before each run; OnInitDialog then fills the controls, for an existing cruise from the owner's
 * two lists. Nothing reaches the data store until OnSaveCruise checks the inputs, writes them into
 * a copy of the camera's document, stores it and has the owner save it and wait. The owner's lists
 * change only after the server has confirmed.
 */
#include "client/ptz/cruisesinglesetdlg.h"

#include <cstdio>
#include <cstring>

#include "client/ptz/cruiserules.h"
#include "client/ptz/ptzdialogskin.h"
#include "client/shell/initlanguage.h"
#include "client/video/wndvideoinfo.h"
#include "model/datastore/datacenter.h"
#include "model/documents/xmlcruiseconfigparser.h"
#include "platform/ui/dialogtemplates.h"
#include "ui/toolkit/columnfit.h"

using ptzskin::Box;

namespace {

constexpr UINT IDC_EDITOR_CRUISE_GROUP = 1466;
constexpr UINT IDC_EDITOR_POINT_SET_GROUP = 1468;
constexpr UINT IDC_EDITOR_POINT_INFO_GROUP = 1469;
// Lies within the allowed stay of 3 to 6000, so a point can be added without touching the stay
// edit.
constexpr const char* kDefaultStay = "5";

// Keeps the combo's order, so an index into the result is also the combo index; OnClickPointList
// relies on this for SetCurSel.
std::vector<std::string> ComboItems(const CComboBox& combo)
{
    std::vector<std::string> items;
    for (int i = 0; i < combo.GetCount(); ++i) {
        std::string text;
        combo.GetLBText(i, text);
        items.push_back(text);
    }
    return items;
}

}  // namespace

// CCruiseSetDlg passes itself while it is still being constructed, so the list is only stored here
// and must not be called. The title stays empty because the mode is not known yet; OnInitDialog
// sets it.
CCruiseSingleSetDlg::CCruiseSingleSetDlg(ICruiseList& list, CWnd* parent)
    : CPopDlgFrame("", IDD_CRUISE_SINGLE_SET, parent, kFrameCloseButton, true), list_(list)
{
    RegisterTemplate();
}

void CCruiseSingleSetDlg::RegisterTemplate()
{
    const DWORD button = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
    const DWORD edit = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER;
    const DWORD label = WS_CHILD | WS_VISIBLE;
    const DWORD group = WS_CHILD | WS_VISIBLE | BS_GROUPBOX;
    // ES_NUMBER only limits typing; other characters can still be pasted, so the number text is
    // checked again on saving. The labels share the id 0xFFFF because the code does not address
    // them.
    RegisterDialogTemplate(
        IDD_CRUISE_SINGLE_SET, 300, 222, WS_POPUP | DS_SETFONT,
        {
            {"Button", "Cruise", IDC_EDITOR_CRUISE_GROUP, 8, 24, 284, 34, group},
            {"Static", "CruiseNum", 0xFFFF, 16, 38, 44, 10, label},
            {"Edit", "", IDC_CRUISE_NUMBER, 62, 36, 60, 13, edit | ES_NUMBER},
            {"Static", "CruiseName", 0xFFFF, 140, 38, 48, 10, label},
            {"Edit", "", IDC_CRUISE_NAME, 190, 36, 94, 13, edit},
            {"Button", "Point Set", IDC_EDITOR_POINT_SET_GROUP, 8, 62, 100, 124, group},
            {"Static", "PresetPoint", 0xFFFF, 16, 76, 80, 10, label},
            {"ComboBox", "", IDC_CRUISE_PRESET, 16, 88, 84, 120, WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST},
            {"Static", "StayTime(s)", 0xFFFF, 16, 106, 80, 10, label},
            {"Edit", "", IDC_CRUISE_STAY, 16, 118, 84, 13, edit | ES_NUMBER},
            {"Button", "Add", IDC_POINT_ADD, 16, 140, 40, 14, button},
            {"Button", "Modify", IDC_POINT_MODIFY, 60, 140, 40, 14, button},
            {"Button", "Delete", IDC_POINT_DELETE, 16, 160, 40, 14, button},
            {"Button", "Cancel", IDC_CRUISE_CANCEL_EDIT, 60, 160, 40, 14, button},
            {"Button", "Point Information", IDC_EDITOR_POINT_INFO_GROUP, 114, 62, 178, 124, group},
            {"SysListView32", "", IDC_CRUISE_EDIT_POINTS, 120, 74, 138, 106, edit},
            {"Button", "Up", IDC_POINT_UP, 262, 96, 26, 14, button},
            {"Button", "Down", IDC_POINT_DOWN, 262, 132, 26, 14, button},
            {"Button", "OK", IDC_CRUISE_SAVE, 96, 196, 50, 14, button},
            {"Button", "Exit", IDC_CRUISE_EXIT, 154, 196, 50, 14, button},
        });
}

void CCruiseSingleSetDlg::DoDataExchange(CDataExchange* dx)
{
    CPopDlgFrame::DoDataExchange(dx);
    DDX_Control(dx, IDC_CRUISE_NUMBER, numberEdit_);
    DDX_Control(dx, IDC_CRUISE_NAME, nameEdit_);
    DDX_Control(dx, IDC_CRUISE_STAY, stayEdit_);
    DDX_Control(dx, IDC_CRUISE_PRESET, presetBox_);
    DDX_Control(dx, IDC_CRUISE_EDIT_POINTS, pointList_);
    DDX_Control(dx, IDC_POINT_ADD, addButton_);
    DDX_Control(dx, IDC_POINT_MODIFY, modifyButton_);
    DDX_Control(dx, IDC_POINT_DELETE, deleteButton_);
    DDX_Control(dx, IDC_POINT_UP, upButton_);
    DDX_Control(dx, IDC_POINT_DOWN, downButton_);
    DDX_Control(dx, IDC_CRUISE_CANCEL_EDIT, cancelButton_);
    DDX_Control(dx, IDC_CRUISE_SAVE, saveButton_);
    DDX_Control(dx, IDC_CRUISE_EXIT, exitButton_);
}

// Runs at the start of each modal run of the same object, so whatever depends on the mode or is
// left from the last run is set here. The columns must exist before the fill methods write into
// columns 1 and 2.
BOOL CCruiseSingleSetDlg::OnInitDialog()
{
    CPopDlgFrame::OnInitDialog();
    list_.Services().translate.Dialog(this);
    if (pointList_.GetColumnCount() == 0) {
        pointList_.InsertColumn(0, list_.Services().translate("No."), LVCFMT_LEFT, 40);
        pointList_.InsertColumn(1, list_.Services().translate("Name"), LVCFMT_LEFT, 120);
        const std::string stay = list_.Services().translate("StayTime");
        pointList_.InsertColumn(2, stay, LVCFMT_LEFT, qel::toolkit::ColumnWidthForHead(pointList_, stay, 65));
    }
    ptzskin::List(pointList_);
    // No head is cut at the list's edge: the name column gives up what the list lacks.
    qel::toolkit::FitColumnsToList(pointList_);
    ptzskin::Combo(presetBox_, list_.Services());
    for (CEditEx* e : {&numberEdit_, &nameEdit_, &stayEdit_})
        ptzskin::Edit(*e, list_.Services());
    const std::pair<CxSkinButton*, const char*> buttons[] = {
        {&addButton_, "Add"},   {&modifyButton_, "Modify"}, {&deleteButton_, "Delete"}, {&upButton_, "Up"},
        {&downButton_, "Down"}, {&cancelButton_, "Cancel"}, {&saveButton_, "OK"},       {&exitButton_, "Exit"},
    };
    for (const auto& b : buttons)
        ptzskin::Button(*b.first, list_.Services(), b.second);
    title_ = list_.Services().translate(mode_ == kModeNew ? "New Cruise" : "Modify Cruise");
    TitleLabel().SetText(title_);
    // A row index left from the last run would make the first click deselect a row of a different
    // list.
    currentRow_ = -1;
    if (mode_ == kModeNew)
        FillForNew();
    else
        FillForModify();
    tooltip_.Create(this);
    // The tip starts empty and gets its text when the operator chooses a preset.
    tooltip_.AddTool(&presetBox_, "");
    tooltip_.Activate(TRUE);
    return TRUE;
}

// Items are listed in preset number order. Without a data store the box stays empty.
void CCruiseSingleSetDlg::FillPresetBox()
{
    presetBox_.ResetContent();
    CDataCenter* store = list_.Services().dataStore ? list_.Services().dataStore() : nullptr;
    if (store == nullptr)
        return;
    for (const std::string& item : ptzrules::PresetItems(store->GetPresetPoints()))
        presetBox_.AddString(item);
}

void CCruiseSingleSetDlg::FillForNew()
{
    numberEdit_.SetReadOnly(FALSE);
    numberEdit_.SetWindowText("");
    nameEdit_.SetWindowText("");
    pointList_.DeleteAllItems();
    FillPresetBox();
    stayEdit_.SetWindowText(kDefaultStay);
}

// Takes the cruise from the owner's lists, not from the document: number and name from the marked
// row, points from the point list as it is shown.
void CCruiseSingleSetDlg::FillForModify()
{
    CListCtrlEx& cruises = list_.CruiseList();
    const int row = cruises.GetSelectionMark();
    if (row < 0) {
        Box(this, list_.Services().translate, "Please select an item!");
        return;
    }
    numberEdit_.SetWindowText(cruises.GetItemText(row, 0));
    nameEdit_.SetWindowText(cruises.GetItemText(row, 1));
    FillPresetBox();
    pointList_.DeleteAllItems();
    CListCtrlEx& points = list_.PointList();
    // These rows become the whole cruise when it is saved, because WriteCruise clears the stored
    // points before it adds them.
    for (int i = 0; i < points.GetItemCount(); ++i) {
        pointList_.InsertItem(i, points.GetItemText(i, 0));
        pointList_.SetItemText(i, 1, points.GetItemText(i, 1));
        pointList_.SetItemText(i, 2, points.GetItemText(i, 2));
    }
    // WriteCruise finds the cruise by this number; if it could be edited, the save would go to a
    // different cruise.
    numberEdit_.SetReadOnly(TRUE);
    stayEdit_.SetWindowText(kDefaultStay);
}

// Taking the mark away matters as much as resetting the inputs: OnAddPoint appends only while no
// row is marked.
void CCruiseSingleSetDlg::ResetPointInputs()
{
    stayEdit_.SetWindowText(kDefaultStay);
    presetBox_.SetCurSel(-1);
    pointList_.SetSelectionMark(-1);
}

// Shows the problem and clears the input that caused it. The English message also serves as the
// code for which input that is, so a text changed in CheckPoint must be changed here too, or the
// input is no longer cleared.
bool CCruiseSingleSetDlg::PointAccepted(const std::string& preset, const std::string& stay)
{
    const std::string problem = ptzrules::CheckPoint(preset, stay, ComboItems(presetBox_));
    if (problem.empty())
        return true;
    Box(this, list_.Services().translate, problem);
    if (problem == "The interval must be selected between 3 and 6000!")
        stayEdit_.SetWindowText("");
    else if (problem == "Input error for this point!")
        presetBox_.SetCurSel(-1);
    return false;
}

void CCruiseSingleSetDlg::OnAddPoint()
{
    const std::string preset = presetBox_.GetWindowText();
    const std::string stay = stayEdit_.GetWindowText();
    if (!PointAccepted(preset, stay))
        return;
    // With a row marked, nothing is added; the reset below removes the mark, so the next Add
    // appends.
    if (pointList_.GetSelectionMark() < 0) {
        const int row = pointList_.GetItemCount();
        // The item is cut after its third character: "5  Gate" gives "5  " and "Gate", while "12
        // Gate" gives "12 " and " Gate", the name keeping one space. LeadingInt later reads the
        // number from the first part.
        pointList_.InsertItem(row, preset.substr(0, 3));
        pointList_.SetItemText(row, 1, ptzrules::ItemName(preset));
        pointList_.SetItemText(row, 2, stay);
    }
    ResetPointInputs();
}

// Overwrites the marked row in place, so the point keeps its position in the cruise. The inputs
// pass the same check and the same cut as in OnAddPoint.
void CCruiseSingleSetDlg::OnModifyPoint()
{
    const int row = pointList_.GetSelectionMark();
    if (row < 0) {
        Box(this, list_.Services().translate, "Please select an item!");
        return;
    }
    const std::string preset = presetBox_.GetWindowText();
    const std::string stay = stayEdit_.GetWindowText();
    if (!PointAccepted(preset, stay))
        return;
    pointList_.SetItemText(row, 0, preset.substr(0, 3));
    pointList_.SetItemText(row, 1, ptzrules::ItemName(preset));
    pointList_.SetItemText(row, 2, stay);
    ResetPointInputs();
}

void CCruiseSingleSetDlg::OnDeletePoint()
{
    const int row = pointList_.GetSelectionMark();
    if (row < 0) {
        Box(this, list_.Services().translate, "Please select an item!");
        return;
    }
    pointList_.DeleteItem(row);
    ResetPointInputs();
}

// Exchanges the texts of all three columns instead of moving rows. Selection, mark and currentRow_
// then follow the point to row b, so pressing Up or Down again moves the same point on.
void CCruiseSingleSetDlg::SwapRows(int a, int b)
{
    for (int column = 0; column < 3; ++column) {
        const std::string first = pointList_.GetItemText(a, column);
        pointList_.SetItemText(a, column, pointList_.GetItemText(b, column));
        pointList_.SetItemText(b, column, first);
    }
    pointList_.SetItemSelected(a, FALSE);
    pointList_.SetItemSelected(b, TRUE);
    pointList_.SetSelectionMark(b);
    currentRow_ = b;
    pointList_.Invalidate();
}

void CCruiseSingleSetDlg::OnPointUp()
{
    const int count = pointList_.GetItemCount();
    const int s = pointList_.GetSelectionMark();
    // The first row cannot go up: of four rows, marks 1 to 3 swap with the row above, and mark 0
    // or -1 does nothing.
    if (count >= 2 && s >= 1 && s <= count - 1)
        SwapRows(s, s - 1);
}

void CCruiseSingleSetDlg::OnPointDown()
{
    const int count = pointList_.GetItemCount();
    const int s = pointList_.GetSelectionMark();
    // The last row cannot go down: of four rows, marks 0 to 2 swap with the row below, and mark 3
    // does nothing.
    if (count >= 2 && s >= 0 && s <= count - 2)
        SwapRows(s, s + 1);
}

// Loads the clicked point into the inputs, ready for OnModifyPoint. currentRow_ is the row that
// SwapRows last selected from code; its selection is removed when another row is clicked.
void CCruiseSingleSetDlg::OnClickPointList()
{
    const int row = pointList_.GetSelectionMark();
    if (row != currentRow_ && currentRow_ >= 0)
        pointList_.SetItemSelected(currentRow_, FALSE);
    if (row < 0)
        return;
    stayEdit_.SetWindowText(pointList_.GetItemText(row, 2));
    const std::string head = pointList_.GetItemText(row, 0);
    const std::vector<std::string> items = ComboItems(presetBox_);
    for (size_t i = 0; i < items.size(); ++i) {
        // Matches the number text as a prefix, and its trailing spaces keep numbers apart: "1  "
        // fits "1  Gate" but not "12  Gate". When nothing fits, the combo keeps its selection.
        if (items[i].compare(0, head.size(), head) == 0) {
            presetBox_.SetCurSel(static_cast<int>(i));
            break;
        }
    }
}

// Drops the edit without a trace in the store, since the changes exist only in these controls.
void CCruiseSingleSetDlg::OnCancelEdit()
{
    presetBox_.SetCurSel(-1);
    stayEdit_.SetWindowText("");
    numberEdit_.SetWindowText("");
    nameEdit_.SetWindowText("");
    pointList_.DeleteAllItems();
    EndDialog(IDCANCEL);
}

// Checks in steps and stops at the first problem: an empty number, then the form of the number and
// the length of the name, then the rules of CheckCruise including the number of points. As in
// PointAccepted, the message texts decide which input is corrected.
bool CCruiseSingleSetDlg::CruiseInputsAccepted(const std::string& numberText, const std::string& name)
{
    if (numberText.empty()) {
        Box(this, list_.Services().translate, "Please enter an integer between 1 and 128!");
        return false;
    }
    // The data exchange: a whole number, a name of at most 15 characters.
    char* end = nullptr;
    // Only the end position counts, not the value: "12" is read to its end, while "12a" stops at
    // the letter and is refused. That case clears the number without a message.
    std::strtol(numberText.c_str(), &end, 10);
    if (end == nullptr || *end != '\0' || ptzrules::CharCount(name) > ptzrules::kMaxNameChars) {
        if (ptzrules::CharCount(name) > ptzrules::kMaxNameChars)
            Box(this, list_.Services().translate, "Enter no more than 15 characters.");
        numberEdit_.SetWindowText("");
        return false;
    }
    const std::string problem = ptzrules::CheckCruise(numberText, name, pointList_.GetItemCount());
    if (problem.empty())
        return true;
    Box(this, list_.Services().translate, problem);
    if (problem == "Please enter an integer between 1 and 128!")
        numberEdit_.SetWindowText("");
    else if (problem == "Please input the No. and Name completely!")
        numberEdit_.SetWindowText(std::to_string(ptzrules::LeadingInt(numberText)));
    return false;
}

// Changes only the document passed in, which is the caller's copy, so returning false leaves the
// store as it was. A new cruise needs a free number; an existing one must still be in the
// document.
bool CCruiseSingleSetDlg::WriteCruise(XMLCruiseConfigParser& document, int number, const std::string& name)
{
    const bool exists = document.HasCruise(number);
    if (mode_ == kModeNew && exists) {
        Box(this, list_.Services().translate, "This cruise has already existed!");
        return false;
    }
    PtzCruise* cruise = nullptr;
    if (mode_ == kModeNew)
        cruise = document.AddCruise(number, name.c_str());
    else if (exists)
        cruise = document.FindCruise(number);
    // Reached with null when AddCruise gives no cruise or when the cruise to modify is no longer
    // in the document.
    if (cruise == nullptr) {
        Box(this, list_.Services().translate, "Failed to save this cruise!");
        return false;
    }
    // The limit of 15 counts characters, but one UTF-8 character can take up to four bytes, so the
    // name is also cut to the array's size in bytes. One byte stays free for the terminator, which
    // the memset supplies while it clears the old name.
    const std::string kept = ptzrules::CutAtCharacter(name, sizeof(cruise->name) - 1);
    std::memset(cruise->name, 0, sizeof(cruise->name));
    std::memcpy(cruise->name, kept.data(), kept.size());
    // AddPoint adds to what is there: without clearing, a cruise of three points saved with four
    // rows would end up with seven.
    if (mode_ == kModeModify)
        cruise->ClearPoints();
    // The order of the rows becomes the order of the points. A row with "12 " and "5" is stored as
    // preset 12 with a stay of 5.
    for (int row = 0; row < pointList_.GetItemCount(); ++row)
        cruise->AddPoint(ptzrules::LeadingInt(pointList_.GetItemText(row, 0)),
                         ptzrules::LeadingInt(pointList_.GetItemText(row, 2)));
    return true;
}

// Updates the owner's cruise list without refilling it: a new cruise goes to the end, an existing
// one is found by its number text. The "%d" format must match that of FillCruiseList for this
// comparison to work.
void CCruiseSingleSetDlg::ShowSavedCruise(int number, const std::string& name)
{
    char id[16];
    std::snprintf(id, sizeof(id), "%d", number);
    CListCtrlEx& cruises = list_.CruiseList();
    if (mode_ == kModeNew) {
        const int row = cruises.GetItemCount();
        cruises.InsertItem(row, id);
        cruises.SetItemText(row, 1, name);
        return;
    }
    for (int row = 0; row < cruises.GetItemCount(); ++row) {
        if (cruises.GetItemText(row, 0) == id) {
            cruises.SetItemText(row, 0, id);
            cruises.SetItemText(row, 1, name);
            break;
        }
    }
}

// The order matters: check the inputs, change a copy, store it, save and wait, and only then
// update the lists.
void CCruiseSingleSetDlg::OnSaveCruise()
{
    const std::string numberText = numberEdit_.GetWindowText();
    const std::string name = nameEdit_.GetWindowText();
    if (!CruiseInputsAccepted(numberText, name))
        return;
    const int number = ptzrules::LeadingInt(numberText);
    const PtzDialogServices& services = list_.Services();
    const WND_VIDEO_INFO* record = SelectedWindowRecord(services);
    CDataCenter* store = services.dataStore ? services.dataStore() : nullptr;
    if (record == nullptr || store == nullptr)
        return;
    const std::string camera = record->cameraId;
    // Taken before anything is changed and kept apart from the edited copy, so that a refused save
    // can be undone.
    std::unique_ptr<XMLCruiseConfigParser> before = store->GetCruiseConfig(camera.c_str());
    std::unique_ptr<XMLCruiseConfigParser> document = store->GetCruiseConfig(camera.c_str());
    // When WriteCruise refuses, the editor stays open with its inputs, so the operator can correct
    // them.
    if (!document || !WriteCruise(*document, number, name))
        return;
    // Ownership passes to the store, so the document must not be used after this line. It has to
    // be there before SaveAndWait, whose request carries only the camera.
    store->SetCruiseConfig(camera.c_str(), std::move(document));
    const ICruiseList::SaveOutcome outcome = list_.SaveAndWait(*record, "Add_Cruise");
    if (outcome == ICruiseList::SaveOutcome::Failed) {
        // A new cruise goes; an existing one is put back as it was before this edit, so the next
        // save does not remove it from the server.
        store->SetCruiseConfig(camera.c_str(), std::move(before));
    }
    if (outcome != ICruiseList::SaveOutcome::Saved) {
        // SaveAndWait has already told the operator what went wrong, so the editor just closes.
        EndDialog(IDOK);
        return;
    }
    ShowSavedCruise(number, name);
    // The owner's list may still show the points from before the edit; a click on the cruise loads
    // the saved ones.
    list_.PointList().DeleteAllItems();
    Box(this, list_.Services().translate, "Save success!");
    list_.RefreshPanelCruises(camera);
    EndDialog(IDOK);
}

BOOL CCruiseSingleSetDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    // This notification comes from the operator's choice; SetCurSel does not send it, so selecting
    // a preset from code leaves the tip text unchanged.
    if (HIWORD(wParam) == CBN_SELCHANGE && id == IDC_CRUISE_PRESET) {
        tooltip_.UpdateTipText(presetBox_.GetWindowText(), &presetBox_);
        return TRUE;
    }
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (id) {
            case IDC_POINT_ADD:
                OnAddPoint();
                return TRUE;
            case IDC_POINT_MODIFY:
                OnModifyPoint();
                return TRUE;
            case IDC_POINT_DELETE:
                OnDeletePoint();
                return TRUE;
            case IDC_POINT_UP:
                OnPointUp();
                return TRUE;
            case IDC_POINT_DOWN:
                OnPointDown();
                return TRUE;
            case IDC_CRUISE_CANCEL_EDIT:
                OnCancelEdit();
                return TRUE;
            case IDC_CRUISE_SAVE:
                OnSaveCruise();
                return TRUE;
            case IDC_CRUISE_EXIT:
                EndDialog(IDCANCEL);
                return TRUE;
            default:
                break;
        }
    }
    return CPopDlgFrame::OnCommand(wParam, lParam);
}

BOOL CCruiseSingleSetDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    // Only single clicks on the point list are handled here; other notifications go to the base
    // class.
    if (header != nullptr && header->idFrom == IDC_CRUISE_EDIT_POINTS && header->code == NM_CLICK) {
        OnClickPointList();
        if (result != nullptr)
            *result = 0;
        return TRUE;
    }
    return CPopDlgFrame::OnNotify(wParam, lParam, result);
}
