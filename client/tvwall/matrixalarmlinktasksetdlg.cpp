/*
 * Hosts the alarm-link editor window and routes its events; the work on mappings and on window
 * links is done by two helper objects, mappings_ and links_, which act on the dialog's own
 * controls. The constructor gives them callbacks, so they reach the current mission through
 * missionId_, where -1 means that no record exists yet. Commands, notifications and messages come
 * in through OnCommand, OnNotify and WindowProc. RegisterTemplate must run before the window is
 * created, and OnInitDialog must have run before OpenMission fills the controls. Edits go into the
 * document's record as they happen, and StoreMission completes that record before uploading and
 * publishing.
 */
#include "client/tvwall/matrixalarmlinktasksetdlg.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "client/monitor/monitorpageservices.h"
#include "client/shell/clientcontext.h"
#include "model/datastore/datacenter.h"
#include "model/documents/xmlalarmlinktvwallparser.h"
#include "model/organization/rudchannel.h"
#include "model/organization/ruddevice.h"
#include "model/organization/rudorganization.h"
#include "platform/ui/dialogitems.h"
#include "platform/ui/dialogtemplates.h"
#include "ui/toolkit/columnfit.h"

using matrixalarmlink::AlarmTypeKey;
using matrixalarmlink::CopyId;

namespace {

// The frame ids are private to this file and tie the items in RegisterTemplate to the group boxes
// bound in DoDataExchange, so both places must use the same constant.
constexpr UINT IDC_ALE_FRAME_MAPPED = 1099;
constexpr UINT IDC_ALE_FRAME_CONFIG = 1100;
constexpr UINT IDC_ALE_FRAME_LINKS = 1101;
constexpr UINT IDC_ALE_FRAME_NEW = 1102;
// Limits typing only; StoreMission bounds its copy separately by the size of the record's name
// field.
constexpr int kNameChars = 63;

}  // namespace

// services is kept by reference and must outlive the dialog. Members are built in the order of
// their declaration in the class: the controls come first, then mappings_, then links_, which
// takes *mappings_. Moving either helper above the controls would hand out references to objects
// not yet built. The callbacks capture this, so the helpers are tied to this one object.
CMatrixAlarmLinkTaskSetDlg::CMatrixAlarmLinkTaskSetDlg(const MatrixAlarmLinkServices& services, PageLink page)
    : CPopDlgFrame(Translator(services.context)("AlarmLinkTaskSet"), IDD_MATRIX_ALARMLINK_EDITOR, nullptr,
                   kFrameCloseButton, false),
      monitorpages::Texts(services.context),
      services_(services),
      page_(std::move(page)),
      picker_(services, this),
      grid_(this, 0, services.context),
      mappings_(std::make_unique<CAlarmLinkMappings>(
          CAlarmLinkMappings::Controls{*this, picker_, alarmSourceEdit_, videoSourceEdit_, presetEdit_, alarmTypeCombo_,
                                       mappedTree_, focusLabel_},
          services, CAlarmLinkMappings::Missions{[this] { return Mission(); }, [this] { return MissionForMapping(); }},
          Translate())),
      links_(std::make_unique<CAlarmLinkWindowLinks>(
          CAlarmLinkWindowLinks::Controls{*this, linkList_, stayEdit_, streamCombo_, grid_, *mappings_}, services,
          CAlarmLinkWindowLinks::Editor{.mission = [this] { return Mission(); },
                                        .hasMission = [this] { return missionId_ != -1; },
                                        .edited = [this] { state_.Edited(); },
                                        .hidePicker = [this] { HidePicker(); }},
          Translate()))
{
    RegisterTemplate();
}

CMatrixAlarmLinkTaskSetDlg::~CMatrixAlarmLinkTaskSetDlg()
{
    // Both windows go while the destructor body runs and all members still exist. Messages sent
    // during destruction can reach the focus callbacks, and those use mappings_ and links_.
    if (picker_.GetSafeHwnd() != 0)
        picker_.DestroyWindow();
    if (m_hWnd != 0)
        DestroyWindow();
}

void CMatrixAlarmLinkTaskSetDlg::RegisterTemplate()
{
    // The template is shared by id, so a second dialog finds the one already registered and leaves
    // it alone.
    if (FindDialogTemplate(IDD_MATRIX_ALARMLINK_EDITOR) != nullptr)
        return;
    DialogTemplate t;
    t.id = IDD_MATRIX_ALARMLINK_EDITOR;
    t.cx = 680;
    t.cy = 480;
    t.style = WS_POPUP | DS_SETFONT;
    // Labels that no code looks up share the id 0xFFFF. The rest have their own id because they
    // are bound in DoDataExchange, or, like IDC_ALE_GRID_PLACE, are looked up in OnInitDialog.
    t.items = {
        {"Button", "新建联动上墙", IDC_ALE_FRAME_NEW, 6, 20, 668, 30, dlgitem::kGroup},
        {"Static", "AlarmLinkName", 0xFFFF, 14, 34, 66, 10, dlgitem::kLabel},
        {"Edit", "", IDC_ALE_NAME, 82, 32, 140, 13, dlgitem::kEdit},
        {"Static", "TVWall Name", 0xFFFF, 240, 34, 56, 10, dlgitem::kLabel},
        {"ComboBox", "", IDC_ALE_TV_WALL, 298, 32, 150, 120, dlgitem::kCombo},
        {"Button", "AlarmLinkConfig", IDC_ALE_FRAME_CONFIG, 6, 54, 200, 130, dlgitem::kGroup},
        {"Static", "AlarmSrc", IDC_ALE_FOCUS_LABEL, 14, 70, 56, 10, dlgitem::kLabel | SS_NOTIFY},
        {"Edit", "", IDC_ALE_ALARM_SOURCE, 72, 68, 126, 13, dlgitem::kEdit | ES_READONLY},
        {"Static", "Alarm Type", 0xFFFF, 14, 88, 56, 10, dlgitem::kLabel},
        {"ComboBox", "", IDC_ALE_ALARM_TYPE, 72, 86, 126, 100, dlgitem::kCombo},
        {"Static", "VideoSrc", 0xFFFF, 14, 106, 56, 10, dlgitem::kLabel},
        {"Edit", "", IDC_ALE_VIDEO_SOURCE, 72, 104, 126, 13, dlgitem::kEdit | ES_READONLY},
        {"Static", "PresetPoint", 0xFFFF, 14, 124, 56, 10, dlgitem::kLabel},
        {"Edit", "", IDC_ALE_PRESET, 72, 122, 126, 13, dlgitem::kEdit | ES_NUMBER},
        {"Button", "Add to Tree", IDC_ALE_ADD_TO_TREE, 72, 150, 60, 14, dlgitem::kTabStop},
        {"Button", "Reset", IDC_ALE_RESET, 138, 150, 60, 14, dlgitem::kTabStop},
        {"Button", "Mapped Tree", IDC_ALE_FRAME_MAPPED, 6, 188, 200, 284, dlgitem::kGroup},
        {"SysTreeView32", "", IDC_ALE_MAPPED_TREE, 12, 200, 188, 266,
         WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT},
        {"Static", "", IDC_ALE_GRID_PLACE, 212, 56, 462, 290, WS_CHILD | WS_VISIBLE},
        {"Button", "Include subItem", IDC_ALE_FRAME_LINKS, 212, 350, 462, 100, dlgitem::kGroup},
        {"SysListView32", "", IDC_ALE_LINKS, 218, 362, 450, 82,
         WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS},
        {"Button", "Delete", IDC_ALE_DELETE_LINK, 498, 456, 54, 14, dlgitem::kTabStop},
        {"Button", "Save", IDC_ALE_SAVE, 558, 456, 54, 14, dlgitem::kTabStop},
        {"Button", "Cancel", IDC_ALE_CANCEL, 618, 456, 54, 14, dlgitem::kTabStop},
    };
    // Laid out on 680 x 480 and drawn fifteen sixteenths as tall below the caption, so that the
    // whole editor, its Delete, Save and Cancel buttons included, fits its 1024 x 739 window.
    constexpr int kTop = 20;
    // Integer division rounds down. The Save button at y 456 moves to 20 + 436 * 15 / 16 = 428,
    // and its height of 14 becomes 13. The outer frame sits at y 20 exactly, so it keeps its place
    // and only its height shrinks, from 30 to 28.
    for (DialogItemTemplate& item : t.items) {
        if (item.y > kTop)
            item.y = kTop + (item.y - kTop) * 15 / 16;
        item.cy = item.cy * 15 / 16;
    }
    // The same formula takes the dialog's own height from 480 to 20 + 460 * 15 / 16 = 451.
    t.cy = kTop + (t.cy - kTop) * 15 / 16;
    RegisterDialogTemplate(t);
}

void CMatrixAlarmLinkTaskSetDlg::DoDataExchange(CDataExchange* dx)
{
    CPopDlgFrame::DoDataExchange(dx);
    // The stay edit, the stream combo and the grid are missing from this table because they are
    // not template items; OnInitDialog creates them.
    DDX_Controls(dx, {
                         {IDC_ALE_ALARM_SOURCE, alarmSourceEdit_},
                         {IDC_ALE_VIDEO_SOURCE, videoSourceEdit_},
                         {IDC_ALE_PRESET, presetEdit_},
                         {IDC_ALE_NAME, nameEdit_},
                         {IDC_ALE_ALARM_TYPE, alarmTypeCombo_},
                         {IDC_ALE_TV_WALL, tvWallCombo_},
                         {IDC_ALE_MAPPED_TREE, mappedTree_},
                         {IDC_ALE_LINKS, linkList_},
                         {IDC_ALE_FRAME_MAPPED, mappedFrame_},
                         {IDC_ALE_FRAME_CONFIG, configFrame_},
                         {IDC_ALE_FRAME_LINKS, linksFrame_},
                         {IDC_ALE_FRAME_NEW, newFrame_},
                         {IDC_ALE_ADD_TO_TREE, addButton_},
                         {IDC_ALE_RESET, resetButton_},
                         {IDC_ALE_DELETE_LINK, deleteButton_},
                         {IDC_ALE_SAVE, saveButton_},
                         {IDC_ALE_CANCEL, cancelButton_},
                         {IDC_ALE_FOCUS_LABEL, focusLabel_},
                     });
}

BOOL CMatrixAlarmLinkTaskSetDlg::OnInitDialog()
{
    CPopDlgFrame::OnInitDialog();
    if (services_.context != nullptr)
        services_.context->TranslateDialog(this);
    nameEdit_.SetLimitText(kNameChars);
    FillChannelAlarmTypes();
    for (CXGroupBox* frame : {&mappedFrame_, &configFrame_, &linksFrame_, &newFrame_})
        frame->SetFont("MS Shell Dlg", 8);
    for (CWinXPButtonST* b : {&addButton_, &resetButton_, &deleteButton_, &saveButton_, &cancelButton_})
        b->SetSkinColors();
    linkList_.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    int column = 0;
    // Column order matters: counted from 0, StayTime(s) is column 4 and StreamType is column 6,
    // the numbers by which clicks and cell edits are told apart. A column inserted before them
    // shifts both.
    for (const auto& [head, width] : std::vector<std::pair<const char*, int>>{{"SerialNum", 40},
                                                                              {"Window", 60},
                                                                              {"AlarmSrcID", 110},
                                                                              {"LinkCameraID", 110},
                                                                              {"StayTime(s)", 80},
                                                                              {"Preset", 65},
                                                                              {"StreamType", 100},
                                                                              {"AlarmType", 100}})
        linkList_.InsertColumn(column++, Translate()(head), LVCFMT_CENTER,
                               qel::toolkit::ColumnWidthForHead(linkList_, Translate()(head), width));
    // The source edits are read-only, so the user cannot type into them. Focus changes go to
    // mappings_, and a chosen node comes back as a message handled in WindowProc.
    alarmSourceEdit_.onSetFocus = [this] { OnAlarmSourceSetFocus(); };
    videoSourceEdit_.onSetFocus = [this] { OnVideoSourceSetFocus(); };
    alarmSourceEdit_.onKillFocus = [this](CWnd* next) { OnSourceKillFocus(next); };
    videoSourceEdit_.onKillFocus = [this](CWnd* next) { OnSourceKillFocus(next); };
    // Both cell editors are children of the dialog, not of the list, and are created without
    // WS_VISIBLE, so they stay hidden until a click on a cell opens one.
    stayEdit_.Create(WS_CHILD | WS_BORDER | ES_CENTER | ES_NUMBER, RECT{0, 0, 60, 18}, this, IDC_ALE_STAY_EDIT);
    streamCombo_.Create(WS_CHILD | CBS_DROPDOWNLIST | WS_VSCROLL, RECT{0, 0, 100, 70}, this, IDC_ALE_STREAM_COMBO);
    streamCombo_.AddString(Translate()("Major"));
    streamCombo_.AddString(Translate()("Accessory"));
    stayEdit_.onKillFocus = [this](CWnd*) { OnStayEditKillFocus(); };
    streamCombo_.onKillFocus = [this](CWnd*) { OnStreamComboKillFocus(); };
    mappedTree_.m_sink = this;
    mappedTree_.m_dragEnabled = 1;
    mappedTree_.m_dragKind = 4;
    BuildAlarmTypeRoots();
    RECT place{};
    if (CWnd* placeholder = GetDlgItem(IDC_ALE_GRID_PLACE)) {
        // GetWindowRect answers in screen coordinates, while the grid is placed in the dialog's
        // client coordinates, hence the conversion. The grid is inset by 3 on each side, so a 600
        // by 400 placeholder gives a 594 by 394 grid.
        placeholder->GetWindowRect(&place);
        ScreenToClient(&place);
        placeholder->ShowWindow(SW_HIDE);
    }
    grid_.SetDataStore(services_.dataStore ? services_.dataStore() : nullptr);
    if (grid_.Create(this)) {
        grid_.MoveWindow(place.left + 3, place.top + 3, place.right - place.left - 6, place.bottom - place.top - 6);
        grid_.ShowWindow(SW_SHOW);
    }
    // Walls whose rightValue is 0 are left out, so a combo index is not an index into Walls().
    // With A at 0 and B at 1, B is combo entry 0 but the second wall; that is why walls are looked
    // up by name.
    for (const AlarmLinkWall& wall : Walls())
        if (wall.rightValue != 0)
            tvWallCombo_.AddString(wall.name);
    // This sets the selection alone. The grid has no wall yet and tvWallIndex_ stays -1 until a
    // mission is opened.
    if (tvWallCombo_.GetCount() > 0)
        tvWallCombo_.SetCurSel(0);
    MoveWindow(0, 0, 1024, 739);
    // Until this call the picker has no window handle, which is why the methods that use it test
    // GetSafeHwnd() first.
    picker_.Create(IDD_MATRIX_ALARMLINK_PICKER, this);
    picker_.ShowWindow(SW_HIDE);
    return TRUE;
}

// Asks the provider on each call, so a replaced document is picked up at once. The result is null
// when there is no provider, and callers have to check it.
XMLAlarmLinkTvWallParser* CMatrixAlarmLinkTaskSetDlg::Document() const
{
    return services_.document ? services_.document() : nullptr;
}

// Looks the record up by id each time, so the dialog keeps no pointer into the document that could
// go stale. Null means no document, no id yet, or an id the document does not hold.
AlarmLinkCfg* CMatrixAlarmLinkTaskSetDlg::Mission() const
{
    XMLAlarmLinkTvWallParser* document = Document();
    return document != nullptr && missionId_ != -1 ? document->FindCfg(missionId_) : nullptr;
}

// The list is returned by value. Callers keep it in a named local for as long as they use a wall
// pointer found in it.
std::vector<AlarmLinkWall> CMatrixAlarmLinkTaskSetDlg::Walls() const
{
    return services_.tvWalls ? services_.tvWalls() : std::vector<AlarmLinkWall>();
}

AlarmLinkCfg* CMatrixAlarmLinkTaskSetDlg::MissionForMapping()
{
    XMLAlarmLinkTvWallParser* document = Document();
    if (document == nullptr)
        return nullptr;
    // The first mapping of a new mission takes the next id: with idCreator at 7 the mission
    // becomes 8. Later calls reuse missionId_, so further mappings join the same record.
    if (missionId_ == -1)
        missionId_ = ++document->idCreator;
    // An id without a record gets one under the same id, so a mapping still has a place to go.
    AlarmLinkCfg* mission = document->FindCfg(missionId_);
    return mission != nullptr ? mission : document->AddCfg(missionId_);
}

// ---- choosing the sources ----------------------------------------------------------------

BOOL CMatrixAlarmLinkTaskSetDlg::PreTranslateMessage(MSG* msg)
{
    // A press outside the picker and both source edits closes the picker.
    if (msg != nullptr && msg->message == WM_LBUTTONDOWN && picker_.GetSafeHwnd() != 0 && picker_.IsWindowVisible() &&
        !InWindow(picker_, msg->pt) && !InWindow(alarmSourceEdit_, msg->pt) && !InWindow(videoSourceEdit_, msg->pt))
        HidePicker();
    // The message is passed on even after the picker was hidden, so the click that closed it still
    // reaches the control under the mouse.
    return CPopDlgFrame::PreTranslateMessage(msg);
}

// ---- mappings ------------------------------------------------------------------------------

// ---- window links --------------------------------------------------------------------------

// ---- the mission ---------------------------------------------------------------------------

void CMatrixAlarmLinkTaskSetDlg::LoadWall(const AlarmLinkWall& wall)
{
    // Neither the combo selection nor tvWallIndex_ is touched here; callers keep those in step
    // themselves.
    wallId_ = wall.id;
    if (grid_.GetSafeHwnd() != 0)
        grid_.LoadTvWall(wall.wall.get());
}

void CMatrixAlarmLinkTaskSetDlg::ApplyMissionSplits(AlarmLinkCfg& mission)
{
    const std::vector<AlarmLinkWall> walls = Walls();
    const AlarmLinkWall* wall = matrixalarmlink::FindWall(walls, mission.tvWallCfgId);
    if (wall == nullptr)
        return;
    // Writes the split numbers into the grid's records only. OpenMission calls RestoreScreens
    // afterwards to apply them, so this has to come first.
    for (int32_t i = 0; i < wall->ScreenCount(); ++i)
        grid_.Screens()[i].split = mission.GetSplitNum(i);
}

void CMatrixAlarmLinkTaskSetDlg::ResetForNewMission()
{
    if (grid_.GetSafeHwnd() != 0)
        grid_.ResetSplits();
    linkList_.DeleteAllItems();
    // The tree items themselves are not rebuilt here; callers follow with BuildAlarmTypeRoots.
    mappings_->ForgetTree();
    // Without a wall to choose there is nothing to load, and tvWallIndex_ keeps the value the
    // caller left in it.
    if (tvWallCombo_.GetCount() == 0)
        return;
    std::string text;
    tvWallCombo_.GetLBText(0, text);
    const std::vector<AlarmLinkWall> walls = Walls();
    if (const AlarmLinkWall* wall = matrixalarmlink::FindWallByName(walls, text)) {
        tvWallCombo_.SetCurSel(0);
        tvWallIndex_ = 0;
        LoadWall(*wall);
    }
}

int CMatrixAlarmLinkTaskSetDlg::OpenMission(int isNew, AlarmLinkCfg* mission)
{
    // A null mission is treated as a new one whatever isNew says, and 1 is then returned.
    if (isNew == 1 || mission == nullptr) {
        title_ = Translate()("NewMatrixAlarmLinkMission");
        nameEdit_.EnableWindow(TRUE);
        nameEdit_.SetWindowText("");
        // Cleared before the resets and counts below, because the helpers find the mission by this
        // id and would otherwise still see the one edited before. No record is made until the
        // first mapping is added.
        missionId_ = -1;
        OnReset();
        ResetForNewMission();
        BuildAlarmTypeRoots();
        for (int screen = 0; screen < grid_.ScreenCount(); ++screen)
            ShowScreenLinkCounts(screen);
        isNew = 1;
    } else {
        title_ = Translate()("ModifyMatrixAlarmLinkMission");
        nameEdit_.SetWindowText(mission->name);
        // An existing mission cannot be renamed here, so StoreMission writes back the name it was
        // opened with.
        nameEdit_.EnableWindow(FALSE);
        const std::vector<AlarmLinkWall> walls = Walls();
        if (const AlarmLinkWall* wall = matrixalarmlink::FindWall(walls, mission->tvWallCfgId)) {
            LoadWall(*wall);
            // FindStringExact gives -1 for a wall the combo does not list, and SetCurSel(-1) then
            // leaves nothing selected.
            tvWallIndex_ = tvWallCombo_.FindStringExact(-1, wall->name);
            tvWallCombo_.SetCurSel(tvWallIndex_);
        }
        ApplyMissionSplits(*mission);
        if (grid_.GetSafeHwnd() != 0)
            grid_.RestoreScreens(grid_.Screens());
        // Must be set before the tree and the counts are loaded, since both reach the mission
        // through callbacks that look it up by this id.
        missionId_ = mission->id;
        LoadMappedTree();
        for (int screen = 0; screen < grid_.ScreenCount(); ++screen)
            ShowScreenLinkCounts(screen);
    }
    if (TitleLabel().GetSafeHwnd() != 0)
        TitleLabel().SetText(title_);
    HidePicker();
    links_->SelectFirstWindow();
    // Comes after all filling, so that an Edited() call made while the controls are loaded
    // precedes it.
    state_.Opened(isNew == 1);
    return isNew;
}

void CMatrixAlarmLinkTaskSetDlg::OnTvWallChanged()
{
    const int k = tvWallCombo_.GetCurSel();
    // A combo also reports a selection when the same entry is picked again; that must neither ask
    // the question nor drop links.
    if (k == tvWallIndex_)
        return;
    if (state_.AsksBeforeWallChange(tvWallIndex_)) {
        if (Box(this, "Are you sure to drop the current config?", MB_YESNO | MB_ICONQUESTION) != IDYES) {
            // Puts the old entry back. Setting the selection from code sends no CBN_SELCHANGE, so
            // this does not run the handler again.
            tvWallCombo_.SetCurSel(tvWallIndex_);
            return;
        }
        state_.EditsDropped();
    }
    tvWallIndex_ = k;
    std::string text;
    if (k >= 0)
        tvWallCombo_.GetLBText(k, text);
    const std::vector<AlarmLinkWall> walls = Walls();
    const AlarmLinkWall* wall = matrixalarmlink::FindWallByName(walls, text);
    if (wall == nullptr)
        return;
    LoadWall(*wall);
    if (grid_.GetSafeHwnd() != 0)
        grid_.ResetSplits();
    // Window links name screens and windows of the previous wall. They are cleared before the
    // counts are drawn, or the new wall would show the old numbers. A new mission without mappings
    // has no record, and the step is skipped.
    if (AlarmLinkCfg* mission = Mission())
        mission->ClearWindowLinks();
    for (int screen = 0; screen < grid_.ScreenCount(); ++screen)
        ShowScreenLinkCounts(screen);
    linkList_.DeleteAllItems();
}

int CMatrixAlarmLinkTaskSetDlg::StoreMission()
{
    XMLAlarmLinkTvWallParser* document = Document();
    AlarmLinkCfg* mission = Mission();
    // The name test dereferences document, so it relies on CheckSave calling it only when the
    // first argument is true. The code after the check likewise needs a refusal message whenever
    // document or mission is null.
    const AlarmLinkEditorState::NameCheck check = state_.CheckSave(
        document != nullptr && mission != nullptr, nameEdit_.GetWindowText(), [&](const std::string& name) {
            AlarmLinkCfg* same = matrixalarmlink::FindMissionByName(*document, name);
            // The mission itself does not count as a duplicate, so it can be saved again under its
            // own name.
            return same != nullptr && same != mission;
        });
    // A message means refusal, and nothing has been written to the record so far. The focus is set
    // after the box closes, because the box takes it while open.
    if (!check.message.empty()) {
        if (check.clearName)
            nameEdit_.SetWindowText("");
        Box(this, check.message);
        if (check.focusName)
            nameEdit_.SetFocus();
        return 0;
    }
    const std::string& name = check.name;
    // snprintf cuts a name that is too long for the field and still ends it with a zero.
    std::snprintf(mission->name, sizeof mission->name, "%s", name.c_str());
    std::string wallName;
    if (tvWallCombo_.GetCurSel() >= 0)
        tvWallCombo_.GetLBText(tvWallCombo_.GetCurSel(), wallName);
    const std::vector<AlarmLinkWall> walls = Walls();
    const AlarmLinkWall* wall = matrixalarmlink::FindWallByName(walls, wallName);
    // 0 is stored when no wall matches the selected name.
    mission->tvWallCfgId = wall != nullptr ? wall->id : 0;
    for (const auto& [screen, info] : grid_.Screens()) {
        // Reusing a screen's record when there is one makes a second save update it instead of
        // adding another.
        AlarmLinkWindowExtern* record = mission->FindWindowExtern(screen);
        if (record == nullptr)
            record = mission->AddWindowExtern(screen);
        record->Set(info.decoder.c_str(), info.channel, info.split,
                    services_.decoderMode ? services_.decoderMode(info.decoder) : 0);
    }
    // Upload and publish run only once the name, the wall and the screen records are complete.
    // Either may be absent.
    if (services_.upload)
        services_.upload();
    if (services_.publish)
        services_.publish();
    // A refused save returns earlier and never gets here, so only a completed one is reported as
    // stored.
    state_.Stored();
    return 1;
}

void CMatrixAlarmLinkTaskSetDlg::OnSave()
{
    // After a refusal the editor stays open with what the user entered.
    if (StoreMission() != 1)
        return;
    if (page_.closed)
        page_.closed(1);
    ShowWindow(SW_HIDE);
}

void CMatrixAlarmLinkTaskSetDlg::OnCancelButton()
{
    // The question is asked only when state_ calls for it, and any answer but Yes keeps the editor
    // open.
    if (state_.AsksBeforeCancel() &&
        Box(this, "You have changed the mission, do you want to quit it?", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    if (state_.RemovesUnsavedMission(missionId_))
        if (XMLAlarmLinkTvWallParser* document = Document())
            document->DeleteCfg(missionId_);
    HidePicker();
    ShowWindow(SW_HIDE);
    if (page_.closed)
        page_.closed(0);
}

void CMatrixAlarmLinkTaskSetDlg::CloseFrame()
{
    // Closing by the frame asks no question, unlike Cancel, but the same test removes a record
    // that was never saved.
    if (state_.RemovesUnsavedMission(missionId_))
        if (XMLAlarmLinkTvWallParser* document = Document())
            document->DeleteCfg(missionId_);
    HidePicker();
    if (page_.showSheet)
        page_.showSheet();  // the page is not told: nothing is refreshed
    ShowWindow(SW_HIDE);
}

int CMatrixAlarmLinkTaskSetDlg::ReloadTvWalls()
{
    if (GetSafeHwnd() == 0)
        return 0;
    // The selection is remembered by name, because indexes can shift when the list is refilled.
    std::string remembered;
    if (tvWallCombo_.GetCurSel() >= 0)
        tvWallCombo_.GetLBText(tvWallCombo_.GetCurSel(), remembered);
    tvWallCombo_.ResetContent();
    const std::vector<AlarmLinkWall> walls = Walls();
    if (walls.empty()) {
        if (grid_.GetSafeHwnd() != 0)
            grid_.HideScreens();
        // With no walls left, wallId_ and tvWallIndex_ go back to their initial values.
        wallId_ = 0;
        tvWallIndex_ = -1;
        return 1;
    }
    bool kept = false;
    for (const AlarmLinkWall& wall : walls) {
        if (wall.rightValue == 0)
            continue;
        const int index = tvWallCombo_.AddString(wall.name);
        if (!remembered.empty() && wall.name == remembered) {
            tvWallCombo_.SetCurSel(index);
            // Takes the new position: if A was removed before B, B moves from 1 to 0, and
            // OnTvWallChanged must compare against 0.
            tvWallIndex_ = index;
            LoadWall(wall);
            linkList_.DeleteAllItems();
            kept = true;
        }
    }
    // The selected wall is gone: the editor starts again for a new mission, whatever the length.
    if (!kept && !remembered.empty()) {
        // Set first, because ResetForNewMission moves it to 0 only when it finds a wall to select.
        tvWallIndex_ = -1;
        ResetForNewMission();
        BuildAlarmTypeRoots();
    }
    return 1;
}

void CMatrixAlarmLinkTaskSetDlg::ReloadTrees()
{
    // The editor's window and the picker's are tested separately, since the one can exist without
    // the other.
    if (GetSafeHwnd() != 0)
        LoadMappedTree();
    if (picker_.GetSafeHwnd() != 0)
        picker_.ReloadTrees();
}

void CMatrixAlarmLinkTaskSetDlg::ClearTrees()
{
    if (GetSafeHwnd() != 0) {
        mappedTree_.DeleteAllItems();
        // mappings_ ties tree items to mapping keys, and those item handles are no longer valid
        // once the tree is emptied.
        mappings_->ForgetTree();
    }
    if (picker_.GetSafeHwnd() != 0)
        picker_.ClearTrees();
}

int CMatrixAlarmLinkTaskSetDlg::OnLogicNotify(const LOGIC_COMMAND& notification)
{
    if (picker_.GetSafeHwnd() == 0)
        return -1;
    // The picker's own result is dropped: 0 says only that the notification was passed on, -1 that
    // there was no picker window.
    picker_.OnLogicNotify(notification);
    return 0;
}

LRESULT CMatrixAlarmLinkTaskSetDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_ALARMLINK_ALARM_SOURCE) {
        // The chosen node travels in wParam as a plain number and is cast back here, so the sender
        // must put a node handle there.
        OnAlarmSourceChosen(reinterpret_cast<IOrganizationView::Node>(wParam));
        return 0;
    }
    if (message == WM_TVWALL_SCREEN_SELECTED) {
        OnScreenWindowSelected(static_cast<int>(wParam), static_cast<int>(lParam));
        return 0;
    }
    if (message == WM_TVWALL_SPLIT_CHANGED) {
        OnScreenSplitChanged(static_cast<int>(wParam));
        return 0;
    }
    if (message == WM_ALARMLINK_VIDEO_SOURCE) {
        OnVideoSourceChosen(reinterpret_cast<IOrganizationView::Node>(wParam));
        return 0;
    }
    return CPopDlgFrame::WindowProc(message, wParam, lParam);
}

BOOL CMatrixAlarmLinkTaskSetDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    if (code == CBN_SELCHANGE && id == IDC_ALE_STREAM_COMBO) {
        // Picking an entry ends the cell edit at once through the focus-loss handler. That handler
        // can run again when the combo really loses the focus, so it has to cope with a second
        // call.
        OnStreamComboKillFocus();
        return TRUE;
    }
    if (code == CBN_SELCHANGE && id == IDC_ALE_TV_WALL) {
        OnTvWallChanged();
        return TRUE;
    }
    if (code == BN_CLICKED) {
        switch (id) {
            case IDC_ALE_ADD_TO_TREE:
                OnAddToTree();
                return TRUE;
            case IDC_ALE_RESET:
                OnReset();
                return TRUE;
            case IDC_ALE_DELETE_LINK:
                OnDeleteLink();
                return TRUE;
            case IDC_ALE_SAVE:
                OnSave();
                return TRUE;
            case IDC_ALE_CANCEL:
                OnCancelButton();
                return TRUE;
            // Enter and Esc arrive as these two ids. Swallowing them keeps the base dialog from
            // closing the editor without the checks in OnSave and OnCancelButton.
            case IDOK:
            case IDCANCEL:
                return TRUE;
            default:
                break;
        }
    }
    return CPopDlgFrame::OnCommand(wParam, lParam);
}

BOOL CMatrixAlarmLinkTaskSetDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    // The id and code are tested before the cast, because only an item notification of this kind
    // carries an NMITEMACTIVATE. A click that hits no row has iItem -1, which is passed on as it
    // is.
    if (header != nullptr && header->idFrom == IDC_ALE_LINKS && header->code == NM_CLICK) {
        const auto* item = reinterpret_cast<const NMITEMACTIVATE*>(lParam);
        OnLinkListClick(item->iItem, item->iSubItem);
        return TRUE;
    }
    return CPopDlgFrame::OnNotify(wParam, lParam, result);
}
