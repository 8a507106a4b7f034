#include "client/playback/playbacklocalrecsearchdlg.h"

#include <algorithm>
#include <ctime>

#include "base/log/clogger.h"
#include "client/playback/searchpagetree.h"
#include "client/shell/initlanguage.h"
#include "model/datastore/devicecodes.h"
#include "platform/ui/cdc.h"
#include "ui/toolkit/messagedlg.h"
#include "ui/toolkit/skincommon.h"

using namespace localsearch;

namespace {

constexpr unsigned kTreeFlags = 7;  // departments, devices, channels
const char* const kPrompt = "System Prompt";
const COLORREF kPageBack = RGB(30, 35, 43);  // the skin's background behind "Limit equipment"
constexpr const char* kSkinFile = "playback_search_local_config.ini";

void AddNodeSteps(const IOrganizationView& view, IOrganizationView::Node node, bool limitEquipment,
                  std::vector<QueryStep>* steps);

void AddDeviceSteps(const IOrganizationView& view, IOrganizationView::Node device, bool limitEquipment,
                    std::vector<QueryStep>* steps)
{
    const std::string type = view.TypeText(device);
    if (GetDeviceTypeCode(type.c_str()) == DEVICE_TYPE_IPC || !limitEquipment) {
        steps->push_back({1, view.Id(device)});
        return;
    }
    for (IOrganizationView::Node channel : view.Channels(device))
        steps->push_back({2, view.Id(channel)});
}

void AddNodeSteps(const IOrganizationView& view, IOrganizationView::Node node, bool limitEquipment,
                  std::vector<QueryStep>* steps)
{
    switch (view.Type(node)) {
        case IOrganizationView::kDepartment:
            for (IOrganizationView::Node child : view.ChildDepartments(node))
                AddNodeSteps(view, child, limitEquipment, steps);
            if (limitEquipment) {
                for (IOrganizationView::Node device : view.ChildDevices(node))
                    AddDeviceSteps(view, device, limitEquipment, steps);
            } else {
                steps->push_back({0, view.Id(node)});
            }
            break;
        case IOrganizationView::kDevice:
            AddDeviceSteps(view, node, limitEquipment, steps);
            break;
        case IOrganizationView::kChannel:
            steps->push_back({2, view.Id(node)});
            break;
        default:
            break;
    }
}

// Default places (pixels) of the controls; the skin file places most of them.
const RECT kSearchModePlace{4, 52, 120, 74};
const RECT kSearchTextPlace{124, 52, 220, 74};
const RECT kClearPlace{222, 52, 246, 74};

}  // namespace

// ---- rules ---------------------------------------------------------------------------------

namespace localsearch {

std::vector<QueryStep> QuerySteps(const IOrganizationView& view, IOrganizationView::Node node, bool limitEquipment)
{
    std::vector<QueryStep> steps;
    if (node != nullptr)
        AddNodeSteps(view, node, limitEquipment, &steps);
    return steps;
}

bool DaySpan(int year, int month, int day, const SYSTEMTIME& begin, const SYSTEMTIME& end, int64_t* from, int64_t* to)
{
    if (year < 1900 || month < 1 || month > 12 || day < 1 || day > 31)
        return false;
    auto at = [&](const SYSTEMTIME& time) {
        std::tm t{};
        t.tm_year = year - 1900;
        t.tm_mon = month - 1;
        t.tm_mday = day;
        t.tm_hour = time.wHour;
        t.tm_min = time.wMinute;
        t.tm_sec = time.wSecond;
        t.tm_isdst = -1;
        return static_cast<int64_t>(std::mktime(&t));
    };
    const int64_t first = at(begin);
    const int64_t last = at(end);
    if (first == -1 || last == -1 || first > last)
        return false;
    *from = first;
    *to = last;
    return true;
}

}  // namespace localsearch

// ---- the skin ------------------------------------------------------------------------------

void CPlaybackLocalRecListDlgBmp::LoadControls()
{
    const std::string& path = SkinFilePath();
    CreateSkinButton("Title", "MainButtons", path, &m_btnRecord, IDC_LOCALSEARCH_PAGE_RECORD);
    CreateSkinButton("Title2", "MainButtons", path, &m_btnAlarm, IDC_LOCALSEARCH_PAGE_ALARM);
    CreateSkinButton("Title3", "MainButtons", path, &m_btnLocal, IDC_LOCALSEARCH_PAGE_LOCAL);
    CreateSkinButton("Title4", "MainButtons", path, &m_btnTag, IDC_LOCALSEARCH_PAGE_TAG);
    CreateSkinStatic("BegTime", "StaticText", path, &m_beginLabel);
    CreateSkinStatic("EndTime", "StaticText", path, &m_endLabel);
    const COLORREF text = qel::toolkit::GetSharedSkin().fontColor;
    const struct {
        CxSkinButton* button;
        const char* caption;
    } buttons[] = {{&m_btnRecord, "Record Search"},
                   {&m_btnAlarm, "Alarm Search"},
                   {&m_btnLocal, "LocalPlayback"},
                   {&m_btnTag, "Tag Search"}};
    for (const auto& b : buttons) {
        b.button->SetTextColor(text);
        b.button->SetText(qel::toolkit::Translate(b.caption));
    }
    m_labelFont.CreatePointFont(80, "DejaVu Sans");
    m_beginLabel.SetFont(&m_labelFont);
    m_endLabel.SetFont(&m_labelFont);
    m_beginLabel.SetText(qel::toolkit::Translate("begintime"));
    m_endLabel.SetText(qel::toolkit::Translate("endtime"));
}

// ---- the page ------------------------------------------------------------------------------

CPlaybackLocalRecSearchDlg::CPlaybackLocalRecSearchDlg(LocalRecordSearchHost host)
    : CDialog(IDD_PLAYBACK_LOCALSEARCH), host_(std::move(host)), snapshot_(host_.store)
{
    view_ = host_.view != nullptr ? host_.view : &snapshot_;
    tree_.SetView(view_);
    resultTree_.SetView(view_);
    RegisterTemplate();
}

CPlaybackLocalRecSearchDlg::~CPlaybackLocalRecSearchDlg()
{
    if (GetSafeHwnd() != 0)
        DestroyWindow();
    FreeResults();
}

void CPlaybackLocalRecSearchDlg::RegisterTemplate()
{
    if (FindDialogTemplate(IDD_PLAYBACK_LOCALSEARCH) != nullptr)
        return;
    DialogTemplate t;
    t.id = IDD_PLAYBACK_LOCALSEARCH;
    t.cx = 166;
    t.cy = 420;
    t.style = WS_CHILD | DS_SETFONT;
    const DWORD button = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
    t.items = {
        {"Button", "Search By Channel", IDC_LOCALSEARCH_SEARCH_MODE, 2, 20, 18, 14, button},
        {"Edit", "", IDC_LOCALSEARCH_SEARCH_TEXT, 22, 20, 124, 14, button | ES_AUTOHSCROLL},
        {"Button", "X", IDC_LOCALSEARCH_CLEAR_TEXT, 148, 20, 14, 14, button},
        {"Button", "Limit equipment", IDC_LOCALSEARCH_LIMIT, 2, 160, 100, 12, button | BS_AUTOCHECKBOX},
        {"SysDateTimePick32", "", IDC_LOCALSEARCH_BEGIN, 40, 176, 80, 13, button | DTS_TIMEFORMAT | DTS_UPDOWN},
        {"SysDateTimePick32", "", IDC_LOCALSEARCH_END, 40, 192, 80, 13, button | DTS_TIMEFORMAT | DTS_UPDOWN},
        {"Button", "FileList", IDC_LOCALSEARCH_FILELIST, 2, 400, 50, 14, button},
    };
    RegisterDialogTemplate(t);
}

BOOL CPlaybackLocalRecSearchDlg::Create(CWnd* parent)
{
    return CDialog::Create(IDD_PLAYBACK_LOCALSEARCH, parent);
}

std::string CPlaybackLocalRecSearchDlg::Tr(const std::string& text) const
{
    return host_.translate ? host_.translate(text) : text;
}

void CPlaybackLocalRecSearchDlg::Warn(const std::string& text)
{
    if (host_.messageBox)
        host_.messageBox(text, Tr(kPrompt), MB_ICONEXCLAMATION);
    else
        ShowMessageBoxEx(this, text, Tr(kPrompt), MB_ICONEXCLAMATION);
}

void CPlaybackLocalRecSearchDlg::Place(UINT id, const RECT& r, bool show)
{
    searchpage::PlaceItem(*this, id, r, show);
}

BOOL CPlaybackLocalRecSearchDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CInitLanguage* language = CInitLanguage::GetInstance();
    language->TranslateDialog(this);
    begin_.SubclassDlgItem(IDC_LOCALSEARCH_BEGIN, this);
    end_.SubclassDlgItem(IDC_LOCALSEARCH_END, this);

    // The begin picker starts at 00:00:00 of today.
    const std::time_t now = std::time(nullptr);
    std::tm today{};
    localtime_r(&now, &today);
    SYSTEMTIME midnight;
    midnight.wYear = static_cast<WORD>(today.tm_year + 1900);
    midnight.wMonth = static_cast<WORD>(today.tm_mon + 1);
    midnight.wDay = static_cast<WORD>(today.tm_mday);
    begin_.SetTime(&midnight);

    const std::string folder = language->GetInterfacePath();
    skin_.Init(this, folder + "\\" + kSkinFile, folder, language->GetRootPath(), 0);
    const std::string& file = skin_.SkinFilePath();
    auto read = [&file](const char* section, const char* key, RECT fallback) {
        qel::toolkit::ReadSkinRect(file, section, key, &fallback);
        return fallback;
    };
    const RECT treeRect = read("MainControl", "Tree_Position", RECT{4, 80, 246, 300});
    const DWORD treeStyle = WS_CHILD | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS;
    tree_.Create(treeStyle | WS_VISIBLE, treeRect, this, IDC_LOCALSEARCH_TREE);
    resultTree_.Create(treeStyle, treeRect, this, IDC_LOCALSEARCH_RESULT_TREE);
    for (CMyTreeCtrl* t : {&tree_, &resultTree_})
        t->m_sink = this;
    Place(IDC_LOCALSEARCH_FILELIST, read("MainControl", "Btn_Position", RECT{4, 598, 80, 620}), true);
    Place(IDC_LOCALSEARCH_BEGIN, read("MainControl", "BeginTime_Ctrl_Position", RECT{84, 334, 246, 356}), true);
    Place(IDC_LOCALSEARCH_END, read("MainControl", "EndTime_Ctrl_Position", RECT{84, 360, 246, 382}), true);
    Place(IDC_LOCALSEARCH_LIMIT, read("CmbButtons", "Alarm_Position", RECT{4, 306, 246, 326}), true);
    checkBrush_.CreateSolidBrush(kPageBack);
    Place(IDC_LOCALSEARCH_SEARCH_MODE, kSearchModePlace, true);
    Place(IDC_LOCALSEARCH_SEARCH_TEXT, kSearchTextPlace, true);
    Place(IDC_LOCALSEARCH_CLEAR_TEXT, kClearPlace, false);

    calendar_.SetOwner(PlaybackMonthGrid::kLocalRecordSearch,
                       [this](int year, int month, int day) { SearchByDate(year, month, day); });
    if (calendar_.Create(this)) {
        calendar_.MoveWindow(read("MainControl", "Data_Ctrl_Position", RECT{5, 386, 245, 594}));
        calendar_.ShowWindow(SW_SHOW);
    }

    ReloadDeviceTree();
    searchMenu_.CreatePopupMenu();
    searchMenu_.AppendMenu(MF_STRING, ID_LOCALSEARCH_BY_DEVICE, Tr("Search By Device").c_str());
    searchMenu_.AppendMenu(MF_STRING, ID_LOCALSEARCH_BY_CHANNEL, Tr("Search By Channel").c_str());
    OnSearchMode(0);
    // The other pages come through the host; without it their buttons stay disabled.
    const struct {
        CxSkinButton* button;
        UINT command;
    } pages[] = {{&skin_.m_btnRecord, IDC_LOCALSEARCH_PAGE_RECORD},
                 {&skin_.m_btnAlarm, IDC_LOCALSEARCH_PAGE_ALARM},
                 {&skin_.m_btnTag, IDC_LOCALSEARCH_PAGE_TAG}};
    for (const auto& page : pages) {
        const bool there = host_.showPage && (!host_.pageThere || host_.pageThere(page.command));
        if (page.button->GetSafeHwnd() != 0)
            page.button->EnableWindow(there ? TRUE : FALSE);
    }
    return TRUE;
}

void CPlaybackLocalRecSearchDlg::OnPaint()
{
    CPaintDC dc(this);
    if (skin_.backNormal_.m_hObject != 0) {
        skin_.DrawBackground(&dc);
        return;
    }
    RECT client{};
    GetClientRect(&client);
    CBrush back(RGB(36, 41, 50));
    dc.FillRect(&client, &back);
}

HBRUSH CPlaybackLocalRecSearchDlg::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor)
{
    HBRUSH brush = CDialog::OnCtlColor(dc, wnd, ctlColor);
    if (wnd != nullptr && wnd->GetDlgCtrlID() == static_cast<int>(IDC_LOCALSEARCH_LIMIT)) {
        dc->SetTextColor(qel::toolkit::GetSharedSkin().fontColor);
        dc->SetBkMode(TRANSPARENT);
        return &checkBrush_;
    }
    return brush;
}

bool CPlaybackLocalRecSearchDlg::ItemVisible(UINT id) const
{
    CWnd* item = const_cast<CPlaybackLocalRecSearchDlg*>(this)->GetDlgItem(static_cast<int>(id));
    return item != nullptr && item->IsWindowVisible() != FALSE;
}

std::string CPlaybackLocalRecSearchDlg::ItemText(UINT id) const
{
    CWnd* item = const_cast<CPlaybackLocalRecSearchDlg*>(this)->GetDlgItem(static_cast<int>(id));
    return item != nullptr ? item->GetWindowText() : std::string();
}

BOOL CPlaybackLocalRecSearchDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    switch (id) {
        case IDC_LOCALSEARCH_FILELIST:
            if (host_.showRecordList)
                host_.showRecordList();
            return TRUE;
        case IDC_LOCALSEARCH_PAGE_LOCAL:
            return TRUE;
        case IDC_LOCALSEARCH_PAGE_RECORD:
        case IDC_LOCALSEARCH_PAGE_ALARM:
        case IDC_LOCALSEARCH_PAGE_TAG:
            if (!host_.showPage || (host_.pageThere && !host_.pageThere(id)))
                return TRUE;  // the page is not there: its button is disabled
            if (host_.searchFilter)
                host_.searchFilter(ItemText(IDC_LOCALSEARCH_SEARCH_MODE), searchMode_);
            host_.showPage(id);
            ShowWindow(SW_HIDE);
            return TRUE;
        case IDC_LOCALSEARCH_LIMIT:
            if (code == BN_CLICKED)
                SetLimitEquipment(!limitEquipment_);
            return TRUE;
        case IDC_LOCALSEARCH_SEARCH_TEXT:
            if (code == EN_CHANGE)
                ApplySearchText();
            return TRUE;
        case IDC_LOCALSEARCH_CLEAR_TEXT:
            SetSearchText("");
            return TRUE;
        case IDC_LOCALSEARCH_SEARCH_MODE: {
            RECT r{};
            if (CWnd* button = GetDlgItem(IDC_LOCALSEARCH_SEARCH_MODE))
                button->GetWindowRect(&r);
            searchMenu_.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, r.left, r.bottom, this);
            return TRUE;
        }
        case ID_LOCALSEARCH_BY_DEVICE:
            OnSearchMode(1);
            return TRUE;
        case ID_LOCALSEARCH_BY_CHANNEL:
            OnSearchMode(0);
            return TRUE;
        default:
            break;
    }
    return CDialog::OnCommand(wParam, lParam);
}

// ---- the trees -------------------------------------------------------------------------------

int CPlaybackLocalRecSearchDlg::ItemImage(Node node, CMyTreeCtrl*, int)
{
    return searchpage::DeviceImage(*view_, node);
}

int CPlaybackLocalRecSearchDlg::ItemColor(Node, COLORREF*, CMyTreeCtrl*, int)
{
    return 0;  // the tree's own colour
}

void CPlaybackLocalRecSearchDlg::FillIdMap(HTREEITEM item)
{
    searchpage::MapDevices(tree_, *view_, item, &idMap_);
}

void CPlaybackLocalRecSearchDlg::ReloadDeviceTree()
{
    if (tree_.GetSafeHwnd() == 0)
        return;
    // Both trees let go of the nodes before the copy of the organisation is replaced.
    resultTree_.Clear();
    tree_.Clear();
    if (view_ == &snapshot_)
        snapshot_.Reload();
    tree_.LoadTree(kTreeFlags, false, false);
    idMap_.clear();
    FillIdMap(tree_.GetRootItem());
    if (HTREEITEM root = tree_.GetRootItem()) {
        tree_.Expand(root, TVE_EXPAND);
        tree_.SelectItem(root);
    }
    ApplySearchText();
}

void CPlaybackLocalRecSearchDlg::ClearTrees()
{
    if (tree_.GetSafeHwnd() != 0) {
        tree_.Clear();
        resultTree_.Clear();
    }
    idMap_.clear();
}

void CPlaybackLocalRecSearchDlg::UpdateDeviceImage(const std::string& deviceId, int32_t event, int32_t status)
{
    if (GetSafeHwnd() == 0 || event == 2)
        return;
    auto it = idMap_.find(deviceId);
    if (it == idMap_.end())
        return;
    auto node = reinterpret_cast<Node>(tree_.GetItemData(it->second));
    if (node == nullptr)
        return;
    const std::string type = view_->TypeText(node);
    const int row = type == "SVR" ? 18 : type == "IPC" ? 2 : 1;
    tree_.SetItemImage(it->second, TreeImages::Index(row, status == 1 ? 1 : 0));
    if (status != 1)
        tree_.Expand(it->second, TVE_COLLAPSE);
}

// ---- the filter ------------------------------------------------------------------------------

void CPlaybackLocalRecSearchDlg::OnSearchMode(int mode)
{
    searchMode_ = mode == 1 ? 1 : 0;
    if (CWnd* button = GetDlgItem(IDC_LOCALSEARCH_SEARCH_MODE))
        button->SetWindowText(Tr(searchMode_ == 1 ? "Search By Device" : "Search By Channel"));
    ApplySearchText();
}

void CPlaybackLocalRecSearchDlg::SetSearchText(const std::string& text)
{
    // The box's change runs the filter.
    if (CWnd* edit = GetDlgItem(IDC_LOCALSEARCH_SEARCH_TEXT))
        edit->SetWindowText(text);
}

void CPlaybackLocalRecSearchDlg::SetLimitEquipment(bool on)
{
    limitEquipment_ = on;
    if (auto* box = dynamic_cast<CButton*>(GetDlgItem(IDC_LOCALSEARCH_LIMIT)))
        box->SetCheck(on ? BST_CHECKED : BST_UNCHECKED);
}

void CPlaybackLocalRecSearchDlg::ApplySearchText()
{
    if (GetSafeHwnd() == 0)
        return;
    const std::string text = ItemText(IDC_LOCALSEARCH_SEARCH_TEXT);
    CWnd* edit = GetDlgItem(IDC_LOCALSEARCH_SEARCH_TEXT);
    CWnd* clear = GetDlgItem(IDC_LOCALSEARCH_CLEAR_TEXT);
    if (edit != nullptr && clear != nullptr) {
        RECT e{}, x{};
        edit->GetWindowRect(&e);
        clear->GetWindowRect(&x);
        ScreenToClient(&e);
        ScreenToClient(&x);
        e.right = text.empty() ? x.right : x.left - 2;
        edit->MoveWindow(e);
        clear->ShowWindow(text.empty() ? SW_HIDE : SW_SHOW);
    }
    if (host_.searchFilter)
        host_.searchFilter(ItemText(IDC_LOCALSEARCH_SEARCH_MODE), searchMode_);
    if (text.empty()) {
        resultTree_.ShowWindow(SW_HIDE);
        tree_.ShowWindow(SW_SHOW);
        return;
    }
    // The text is compared as it is: nothing in it is a pattern.
    resultTree_.Clear();
    tree_.ShowWindow(SW_HIDE);
    resultTree_.ShowWindow(SW_SHOW);
    if (host_.filterTree)
        host_.filterTree(tree_, resultTree_, text, searchMode_);
}

// ---- the search ------------------------------------------------------------------------------

void CPlaybackLocalRecSearchDlg::FreeResults()
{
    results_.clear();
}

void CPlaybackLocalRecSearchDlg::LastDay(int* year, int* month, int* day) const
{
    *year = lastYear_;
    *month = lastMonth_;
    *day = lastDay_;
}

CPlaybackLocalRecSearchDlg::Node CPlaybackLocalRecSearchDlg::SelectedNode() const
{
    if (resultTree_.GetSafeHwnd() != 0 && resultTree_.IsWindowVisible() != FALSE) {
        if (HTREEITEM item = resultTree_.GetSelectedItem()) {
            // The result tree's node, as the device tree holds it.
            auto found = reinterpret_cast<Node>(resultTree_.GetItemData(item));
            if (found != nullptr) {
                const int type = view_->Type(found);
                const std::string id = view_->Id(found);
                HTREEITEM same = type == IOrganizationView::kDevice    ? tree_.FindDeviceItem(id)
                                 : type == IOrganizationView::kChannel ? tree_.FindChannelItem(id)
                                                                       : nullptr;
                if (same != nullptr)
                    return reinterpret_cast<Node>(tree_.GetItemData(same));
            }
        }
    }
    HTREEITEM item = tree_.GetSafeHwnd() != 0 ? tree_.GetSelectedItem() : nullptr;
    return item != nullptr ? reinterpret_cast<Node>(tree_.GetItemData(item)) : nullptr;
}

void CPlaybackLocalRecSearchDlg::SearchByDate(int year, int month, int day)
{
    // The record list lets go of the previous day's rows before their records are freed.
    if (host_.clearResults)
        host_.clearResults();
    else
        FreeResults();
    lastYear_ = year;
    lastMonth_ = month;
    lastDay_ = day;
    SYSTEMTIME begin, end;
    begin_.GetTime(&begin);
    end_.GetTime(&end);
    if (host_.loadRecordFolder)
        host_.loadRecordFolder();

    Node node = SelectedNode();
    if (node == nullptr) {
        Warn(Tr("Please select a node!"));
        return;
    }
    int64_t from = 0, to = 0;
    if (!DaySpan(year, month, day, begin, end, &from, &to)) {
        Warn(Tr("Time start time be less than end time!"));
        return;
    }
    for (const QueryStep& step : QuerySteps(*view_, node, limitEquipment_)) {
        if (host_.database == nullptr)
            break;
        const std::string& id = step.id;
        // A failed query adds nothing; the others go on.
        if (host_.database->QueryLocalRecords(results_, static_cast<time_t>(from), static_cast<time_t>(to),
                                              step.mode == kQueryByDepartment ? id : std::string(),
                                              step.mode == kQueryByDevice ? id : std::string(),
                                              step.mode == kQueryByChannel ? id : std::string(), step.mode) != 0)
            QEL_LOG(LOG_WARNING, "playback: local record query of %s (mode %d) failed", id.c_str(), step.mode);
    }
    if (results_.empty()) {
        if (host_.emptyStatus)
            host_.emptyStatus();
        Warn(Tr("No Record"));
        return;
    }
    if (host_.listRecords)
        host_.listRecords(results_);
}
