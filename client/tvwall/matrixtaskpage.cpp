#include "client/tvwall/matrixtaskpage.h"

#include <vector>

#include "client/monitor/monitorpageservices.h"
#include "client/shell/initlanguage.h"
#include "model/documents/tvwalltask.h"
#include "model/documents/xmltvwallschemeparser.h"
#include "ui/toolkit/columnfit.h"
#include "ui/toolkit/popdlgframe.h"

using monitorpages::Box;
using monitorpages::Tr;

CMatrixTaskPage::CMatrixTaskPage(const MatrixTaskPageServices& services)
    : CDialog(IDD_MATRIX_TASK_PAGE, nullptr), services_(services)
{
    RegisterTemplate();
}

CMatrixTaskPage::~CMatrixTaskPage()
{
    editor_.reset();
    if (m_hWnd != 0)
        DestroyWindow();
}

void CMatrixTaskPage::RegisterTemplate()
{
    if (FindDialogTemplate(IDD_MATRIX_TASK_PAGE) != nullptr)
        return;
    DialogTemplate t;
    t.id = IDD_MATRIX_TASK_PAGE;
    t.cx = 420;
    t.cy = 250;
    t.style = WS_CHILD | DS_SETFONT;
    const DWORD button = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
    const DWORD group = WS_CHILD | WS_VISIBLE | BS_GROUPBOX;
    t.items = {
        {"Button", "Mission", IDC_MTASK_PAGE_GROUP_TREE, 4, 4, 110, 220, group},
        {"SysTreeView32", "", IDC_MTASK_PAGE_TREE, 10, 16, 98, 202, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP},
        {"Button", "Include subItem", IDC_MTASK_PAGE_GROUP_ITEMS, 118, 4, 298, 220, group},
        {"SysListView32", "", IDC_MTASK_PAGE_ITEMS, 124, 16, 286, 202,
         WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS},
        {"Button", "New", IDC_MTASK_PAGE_NEW, 236, 230, 50, 14, button},
        {"Button", "Modify", IDC_MTASK_PAGE_MODIFY, 292, 230, 50, 14, button},
        {"Button", "Delete", IDC_MTASK_PAGE_DELETE, 348, 230, 50, 14, button},
    };
    RegisterDialogTemplate(t);
}

void CMatrixTaskPage::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, IDC_MTASK_PAGE_TREE, taskTree_);
    DDX_Control(dx, IDC_MTASK_PAGE_ITEMS, itemList_);
    DDX_Control(dx, IDC_MTASK_PAGE_NEW, newButton_);
    DDX_Control(dx, IDC_MTASK_PAGE_MODIFY, modifyButton_);
    DDX_Control(dx, IDC_MTASK_PAGE_DELETE, deleteButton_);
}

BOOL CMatrixTaskPage::OnInitDialog()
{
    CDialog::OnInitDialog();
    CInitLanguage::GetInstance()->TranslateDialog(this);
    monitorpages::FitToTabArea(*this);
    itemList_.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    const std::pair<const char*, int> columns[] = {{"SerialNum", 40}, {"Window", 60},      {"CameraName", 130},
                                                   {"CameraID", 115}, {"StayTime(s)", 90}, {"", 0},
                                                   {"StreamType", 90}};
    for (int i = 0; i < 7; ++i) {
        // The hidden column keeps its zero width; the others grow only where their head would be cut.
        const std::string head = columns[i].first[0] != '\0' ? Tr(columns[i].first) : std::string();
        itemList_.InsertColumn(
            i, head, LVCFMT_CENTER,
            head.empty() ? columns[i].second : qel::toolkit::ColumnWidthForHead(itemList_, head, columns[i].second));
    }
    for (CWinXPButtonST* b : {&newButton_, &modifyButton_, &deleteButton_})
        b->SetSkinColors();
    ReloadTasks();
    editor_ = std::make_unique<CMatrixTaskSetDlg>(this, services_, this);
    if (!editor_->Create(IDD_MATRIX_TASK_SET, this))
        editor_.reset();
    else
        editor_->ShowWindow(SW_HIDE);
    return TRUE;
}

HBRUSH CMatrixTaskPage::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor)
{
    return FrameCtlColor(dc, wnd, ctlColor, &background_, &editBrush_);
}

CWnd* CMatrixTaskPage::Sheet()
{
    CWnd* tabs = GetParent();
    return tabs != nullptr ? tabs->GetParent() : nullptr;
}

XMLTVWallSchemeParser* CMatrixTaskPage::Scheme() const
{
    return services_.model.scheme ? services_.model.scheme() : nullptr;
}

std::string CMatrixTaskPage::SelectedName() const
{
    HTREEITEM item = taskTree_.GetSelectedItem();
    return item != nullptr ? taskTree_.GetItemText(item) : std::string();
}

void CMatrixTaskPage::ShowTaskItems(TVWallTask* task)
{
    itemList_.DeleteAllItems();
    if (task == nullptr)
        return;
    int r = 0;
    for (int32_t i = 0; i < static_cast<int32_t>(task->GetSequenceLength()); ++i) {
        TVWallWindow* window = task->GetWindow(i);
        if (window == nullptr)
            continue;
        // Sub-TVs are numbered by position within the window, from 1.
        for (size_t s = 0; s < window->GetSubTvCount(); ++s) {
            TVWallSubTv* subTv = window->GetSubTv(static_cast<int32_t>(s));
            for (TVWallTaskItem* item = subTv->GetFirstItem(); item != nullptr; item = subTv->GetNextItem()) {
                const int row = itemList_.InsertItem(r, std::to_string(r + 1));
                itemList_.SetItemText(row, 1, std::to_string(i + 1) + "-" + std::to_string(s + 1));
                itemList_.SetItemText(row, 2, services_.cameraName ? services_.cameraName(item->channelId) : "");
                itemList_.SetItemText(row, 3, item->channelId);
                itemList_.SetItemText(row, 4, std::to_string(item->stayTime));
                itemList_.SetItemText(row, 5, item->preset == -1 ? std::string() : std::to_string(item->preset));
                itemList_.SetItemText(row, 6, monitorpages::StreamText(item->streamType));
                ++r;
            }
        }
    }
}

void CMatrixTaskPage::ReloadTasks()
{
    taskTree_.DeleteAllItems();
    XMLTVWallSchemeParser* scheme = Scheme();
    std::vector<std::string> names;
    if (scheme != nullptr) {
        for (TVWallTask* task = scheme->GetFirstTask(); task != nullptr; task = scheme->GetNextTask())
            names.emplace_back(task->name);
    }
    ShowTaskItems(scheme != nullptr ? scheme->GetFirstTask() : nullptr);
    for (const std::string& name : names)
        taskTree_.InsertItem(name);
    if (HTREEITEM first = taskTree_.GetRootItem())
        taskTree_.SelectItem(first);
}

void CMatrixTaskPage::ShowEditor()
{
    if (CWnd* sheet = Sheet())
        sheet->ShowWindow(SW_HIDE);
    editor_->CenterWindow();
    editor_->ShowWindow(SW_SHOW);
}

void CMatrixTaskPage::OnNewTask()
{
    if (!editor_)
        return;
    if (CWnd* sheet = Sheet())
        sheet->ShowWindow(SW_HIDE);
    editor_->EditTask(1, nullptr);
    ShowEditor();
}

void CMatrixTaskPage::OnModifyTask()
{
    if (taskTree_.GetSelectedItem() == nullptr) {
        Box(this, "You must selcet a task item first!");
        return;
    }
    XMLTVWallSchemeParser* scheme = Scheme();
    TVWallTask* task = scheme != nullptr ? scheme->FindTask(SelectedName().c_str()) : nullptr;
    if (task == nullptr || !editor_)
        return;
    bool wallExists = false;
    if (services_.walls) {
        for (const MatrixTaskWall& wall : services_.walls())
            wallExists = wallExists || wall.id == task->tvWallCfgId;
    }
    if (!wallExists) {
        if (Box(this, "The TvWall Program had been deleted,would you want to delete the mission?",
                MB_OKCANCEL | MB_ICONEXCLAMATION) == IDOK)
            DeleteSelected();
        return;
    }
    if (CWnd* sheet = Sheet())
        sheet->ShowWindow(SW_HIDE);
    editor_->EditTask(0, task);
    ShowEditor();
}

bool CMatrixTaskPage::DeleteSelected()
{
    HTREEITEM selected = taskTree_.GetSelectedItem();
    XMLTVWallSchemeParser* scheme = Scheme();
    if (selected == nullptr || scheme == nullptr || scheme->DeleteTask(SelectedName().c_str()) < 0) {
        Box(this, "Failed to delete!");
        return false;
    }
    monitorpages::RemoveTreeRow(taskTree_, selected, itemList_, [this, scheme](const std::string& next) {
        ShowTaskItems(scheme->FindTask(next.c_str()));
    });
    if (services_.model.uploadScheme)
        services_.model.uploadScheme();
    return true;
}

void CMatrixTaskPage::OnDeleteTask()
{
    if (taskTree_.GetSelectedItem() == nullptr) {
        Box(this, "You must selcet a task item first!");
        return;
    }
    if (Box(this, "Are you sure to delete this mission?", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    DeleteSelected();
}

void CMatrixTaskPage::OnTaskEditorClosed(int saved)
{
    if (CWnd* sheet = Sheet())
        sheet->ShowWindow(SW_SHOW);
    if (saved == 0 || !editor_)
        return;
    TVWallTask* task = editor_->Task();
    if (task == nullptr)
        return;
    if (editor_->IsNew()) {
        HTREEITEM item = taskTree_.InsertItem(task->name);
        taskTree_.SelectItem(item);
    }
    ShowTaskItems(task);
}

BOOL CMatrixTaskPage::PreTranslateMessage(MSG* msg)
{
    if (msg != nullptr && msg->message == WM_KEYDOWN) {
        if (msg->wParam == VK_ESCAPE) {
            if (CWnd* sheet = Sheet())
                sheet->ShowWindow(SW_HIDE);
            return TRUE;
        }
        if (msg->wParam == VK_RETURN)
            return TRUE;
    }
    return CDialog::PreTranslateMessage(msg);
}

BOOL CMatrixTaskPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
            case IDC_MTASK_PAGE_NEW:
                OnNewTask();
                return TRUE;
            case IDC_MTASK_PAGE_MODIFY:
                OnModifyTask();
                return TRUE;
            case IDC_MTASK_PAGE_DELETE:
                OnDeleteTask();
                return TRUE;
            case IDOK:
            case IDCANCEL:
                return TRUE;  // a page does not close
            default:
                break;
        }
    }
    return CDialog::OnCommand(wParam, lParam);
}

BOOL CMatrixTaskPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header != nullptr && header->idFrom == IDC_MTASK_PAGE_TREE) {
        if (header->code == TVN_SELCHANGED) {
            if (taskTree_.GetSelectedItem() != nullptr) {
                XMLTVWallSchemeParser* scheme = Scheme();
                if (TVWallTask* task = scheme != nullptr ? scheme->FindTask(SelectedName().c_str()) : nullptr)
                    ShowTaskItems(task);
            }
            if (result != nullptr)
                *result = 0;
            return TRUE;
        }
        if (header->code == NM_DBLCLK) {
            OnModifyTask();
            return TRUE;
        }
    }
    return CDialog::OnNotify(wParam, lParam, result);
}
