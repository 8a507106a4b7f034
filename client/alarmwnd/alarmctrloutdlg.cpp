/*
 * Lists the alarm outputs linked to an alarm and sends switch commands for them through the
 * window's services. ShowOutputs fills the tree and a map keyed by tree item; the buttons and the
 * context menu look the chosen item up in that map and send on or off. Separately, PushAutoCtrl
 * queues outputs that were switched automatically, and a timer started in OnInitDialog runs
 * ReverseDue to send the opposite command once each stay is over. Clearing the list does not touch
 * that queue.
 */
#include "client/alarmwnd/alarmctrloutdlg.h"

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QWidget>
#include <ctime>

#include "base/log/clogger.h"
#include "client/alarmwnd/alarmvideolookups.h"
#include "client/talk/talkskin.h"
#include "model/datastore/datacenter.h"
#include "model/documents/xmlalarmlinkparser.h"
#include "model/organization/rudchannel.h"
#include "platform/ui/cmenu.h"
#include "platform/ui/dialogitems.h"
#include "platform/ui/dialogtemplates.h"
#include "ui/toolkit/skincommon.h"

const char* const kTextSelectItem = "Please select an item!";

// The services are held by reference, so they must outlive the panel. The template is registered
// here because Create refers to it by its id.
CAlarmCtrlOutDlg::CAlarmCtrlOutDlg(CWnd* parent, const AlarmWindowServices& services)
    : CDialog(IDD_ALARM_CTRL_OUT, parent), services_(services)
{
    RegisterTemplate();
}

void CAlarmCtrlOutDlg::RegisterTemplate()
{
    RegisterDialogTemplateOnce(IDD_ALARM_CTRL_OUT, 150, 220, WS_CHILD,
                               {
                                   {"Button", "AlarmOut", IDC_ALARM_OUT_GROUP, 0, 0, 150, 190, dlgitem::kGroup},
                                   {"SysTreeView32", "", IDC_ALARM_OUT_TREE, 7, 13, 136, 170,
                                    dlgitem::kChild | WS_BORDER | TVS_SHOWSELALWAYS | WS_TABSTOP},
                                   {"Button", "Open", IDC_ALARM_OUT_OPEN, 7, 200, 64, 14, dlgitem::kTabStop},
                                   {"Button", "Close", IDC_ALARM_OUT_CLOSE, 79, 200, 64, 14, dlgitem::kTabStop},
                               });
}

BOOL CAlarmCtrlOutDlg::Create(CWnd* parent)
{
    return CDialog::Create(IDD_ALARM_CTRL_OUT, parent);
}

void CAlarmCtrlOutDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Controls(dx, {
                         {IDC_ALARM_OUT_TREE, tree_},
                         {IDC_ALARM_OUT_OPEN, open_},
                         {IDC_ALARM_OUT_CLOSE, close_},
                     });
}

BOOL CAlarmCtrlOutDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    qel::talk::SkinButton(open_);
    qel::talk::SkinButton(close_);
    // The tree in the skin's text and dialog colours; the group box with a font of its own.
    const qel::toolkit::SharedSkin& skin = qel::toolkit::GetSharedSkin();
    auto colour = [](COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); };
    if (QWidget* tree = tree_.GetWidget()) {
        QPalette palette = tree->palette();
        palette.setColor(QPalette::Base, colour(skin.dialogBkColor));
        palette.setColor(QPalette::Text, colour(skin.fontColor));
        tree->setPalette(palette);
    }
    if (CWnd* group = GetDlgItem(IDC_ALARM_OUT_GROUP); group != nullptr && group->GetWidget() != nullptr) {
        QWidget* frame = group->GetWidget();
        frame->setFont(QFont(QStringLiteral("MS Shell Dlg"), 8));
        QPalette palette = frame->palette();
        palette.setColor(QPalette::WindowText, colour(skin.fontColor));
        frame->setPalette(palette);
    }
    for (UINT id : {IDC_ALARM_OUT_GROUP, IDC_ALARM_OUT_OPEN, IDC_ALARM_OUT_CLOSE})
        if (CWnd* item = GetDlgItem(static_cast<int>(id)))
            item->SetWindowText(services_.translate(item->GetWindowText()));
    // Remembers the size the template gave the buttons. OnSize moves them without scaling, and
    // does nothing until this size is known.
    if (CWnd* open = GetDlgItem(IDC_ALARM_OUT_OPEN)) {
        RECT r{};
        open->GetWindowRect(&r);
        button_ = SIZE{r.right - r.left, r.bottom - r.top};
    }
    // A period of zero or less falls back to 1000 ms. The period also sets how late a reversal can
    // come after its stay has ended.
    SetTimer(kCtrlOutTimer,
             static_cast<UINT>(services_.outputCheckPeriodMs > 0 ? services_.outputCheckPeriodMs : 1000));
    return TRUE;
}

void CAlarmCtrlOutDlg::OnSize(UINT type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    CWnd* open = GetDlgItem(IDC_ALARM_OUT_OPEN);
    CWnd* close = GetDlgItem(IDC_ALARM_OUT_CLOSE);
    // A resize can come before the controls exist or the button size is stored; there is nothing
    // to lay out then.
    if (open == nullptr || close == nullptr || button_.cx <= 0)
        return;
    const int w = button_.cx;
    const int h = button_.cy;
    // The width left over is shared as three equal gaps. With cx 300 and buttons 90 wide, g is 40,
    // so Open starts at 40 and Close at 170, leaving 40 on the right.
    const int g = (cx - 2 * w) / 3;
    open->MoveWindow(g, cy - h - 10, w, h);
    close->MoveWindow(w + 2 * g, cy - h - 10, w, h);
    // With cy 300 and h 20 the buttons start at 270, the group box ends at 260 and the tree inside
    // it ends at 250.
    if (CWnd* group = GetDlgItem(IDC_ALARM_OUT_GROUP))
        group->MoveWindow(0, 0, cx, cy - h - 20);
    if (tree_.GetSafeHwnd() != 0)
        tree_.MoveWindow(10, 20, cx - 20, cy - h - 50);
}

int CAlarmCtrlOutDlg::ClearOutputs()
{
    // The tree goes first, because its items carry pointers into items_.
    if (tree_.GetSafeHwnd() != 0)
        tree_.DeleteAllItems();
    items_.clear();
    return 1;
}

void CAlarmCtrlOutDlg::ShowOutputs(AlarmLinkTypeEntry* entry)
{
    // Clearing before the checks means that a null entry or a missing store leaves an empty panel,
    // not the previous alarm's outputs.
    ClearOutputs();
    CDataCenter* store = services_.store ? services_.store() : nullptr;
    if (entry == nullptr || store == nullptr || tree_.GetSafeHwnd() == 0)
        return;
    AlarmLinkAction action;
    // The entry's calls return 0 as long as they deliver an action.
    for (int more = entry->GetFirstAction(&action); more == 0; more = entry->GetNextAction(&action)) {
        std::string deviceId;
        int32_t number = -1;
        std::string title;
        // An action whose output is not found in the store is left out of the list.
        if (!LinkedAlarmOutput(*store, action.outputId, &deviceId, &number, &title))
            continue;
        ALARM_OUT_ITEM item;
        item.deviceId = deviceId;
        item.number = number;
        item.command = action.action;
        item.stay = action.stay;
        item.name = title.substr(0, 1024);
        HTREEITEM node = tree_.InsertItem(item.name);
        // A std::map does not move its elements when others are inserted, so the address stored as
        // item data holds until the entry is erased. The name has to be used for the tree item
        // before the move here.
        auto [it, added] = items_.insert_or_assign(node, std::move(item));
        tree_.SetItemData(node, reinterpret_cast<uintptr_t>(&it->second));
        (void)added;
    }
    if (HTREEITEM first = tree_.GetRootItem())
        tree_.SelectItem(first);
}

void CAlarmCtrlOutDlg::Send(int32_t command, const ALARM_OUT_ITEM& item)
{
    if (services_.sendAlarmOut)
        services_.sendAlarmOut(command, item.deviceId, item.number);
}

void CAlarmCtrlOutDlg::SwitchSelected(int32_t command)
{
    HTREEITEM selected = tree_.GetSafeHwnd() != 0 ? tree_.GetSelectedItem() : nullptr;
    // No window, no selection and an unlisted item all end as items_.end(), and so at the same
    // prompt.
    auto it = selected != nullptr ? items_.find(selected) : items_.end();
    if (it == items_.end()) {
        if (services_.messageBox)
            services_.messageBox(services_.translate(kTextSelectItem), services_.translate("System Prompt"),
                                 MB_ICONEXCLAMATION);
        return;
    }
    // Sends the operator's command, not the one linked to the item, and queues no reversal for it.
    Send(command, it->second);
}

void CAlarmCtrlOutDlg::ContextMenuAt(POINT treePoint)
{
    HTREEITEM item = tree_.HitTest(treePoint);
    auto it = item != nullptr ? items_.find(item) : items_.end();
    // A click beside the items opens no menu and keeps the selection.
    if (it == items_.end())
        return;
    // Selects the item under the cursor, so the highlighted output is the one the menu acts on.
    tree_.SelectItem(item);
    CMenu menu;
    menu.CreatePopupMenu();
    // The menu ids are the command values themselves, so the choice can be sent as it is. 0 means
    // nothing was chosen.
    menu.AppendMenu(MF_STRING, kAlarmOutOn, services_.translate("Open").c_str());
    menu.AppendMenu(MF_STRING, kAlarmOutOff, services_.translate("Close").c_str());
    POINT screen = treePoint;
    tree_.ClientToScreen(&screen);
    const UINT chosen = services_.trackMenu ? services_.trackMenu(menu, screen, this) : 0;
    if (chosen == kAlarmOutOn || chosen == kAlarmOutOff)
        Send(static_cast<int32_t>(chosen), it->second);
}

// Sends nothing itself: it notes a command with its time so that ReverseDue can undo it later.
// Pushing the same output twice makes two entries, each with its own reversal.
int CAlarmCtrlOutDlg::PushAutoCtrl(const std::string& deviceId, int32_t number, int32_t stay, int32_t command)
{
    AUTO_CTRL_OUT entry;
    entry.deviceId = deviceId;
    entry.number = number;
    entry.stay = stay;
    entry.command = command;
    entry.pushed = services_.now ? services_.now() : static_cast<int64_t>(std::time(nullptr));
    QEL_LOG(LOG_WARNING, "QelClient pushAutoCtrl ID[%s]  nChannel[%d] cmd[%d] nStayTime[%d] time[%ld]",
            deviceId.c_str(), number, command, stay, static_cast<long>(entry.pushed));
    reversals_.push_back(std::move(entry));
    return 1;
}

// Every entry whose stay has run out is switched back at the same tick, whatever its place in
// the list: a short stay pushed after a long one is not held up by it.
void CAlarmCtrlOutDlg::ReverseDue()
{
    // One reading of the clock serves the whole pass, so every entry is judged against the same
    // second.
    const int64_t now = services_.now ? services_.now() : static_cast<int64_t>(std::time(nullptr));
    for (auto it = reversals_.begin(); it != reversals_.end();) {
        // An entry pushed at 100 with a stay of 30 is kept at 129 and reversed at 130. A stay of 0
        // is due at the next tick.
        if (now - it->pushed < it->stay) {
            ++it;
            continue;
        }
        // Any command other than on is reversed to on.
        const int32_t reversed = it->command == kAlarmOutOn ? kAlarmOutOff : kAlarmOutOn;
        QEL_LOG(LOG_INFO, "QelClient AutoCtrlOut ID[%s]  nChannel[%d] cmd[%d] now[%ld]", it->deviceId.c_str(),
                it->number, reversed, static_cast<long>(now));
        if (services_.sendAlarmOut)
            services_.sendAlarmOut(reversed, it->deviceId, it->number);
        // The entry is erased after its last use in the log and the send; erase returns the next
        // entry, so the loop does not advance by itself here.
        it = reversals_.erase(it);
    }
}

void CAlarmCtrlOutDlg::OnTimer(UINT_PTR id)
{
    if (id == kCtrlOutTimer) {
        ReverseDue();
        return;
    }
    CDialog::OnTimer(id);
}

BOOL CAlarmCtrlOutDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
        case IDC_ALARM_OUT_OPEN:
            SwitchSelected(kAlarmOutOn);
            return TRUE;
        case IDC_ALARM_OUT_CLOSE:
            SwitchSelected(kAlarmOutOff);
            return TRUE;
        case IDOK:
        case IDCANCEL:
            return TRUE;  // Enter and Esc do not end the panel
        default:
            return CDialog::OnCommand(wParam, lParam);
    }
}

BOOL CAlarmCtrlOutDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    // The cursor is taken in screen coordinates and converted, as ContextMenuAt expects a point
    // within the tree.
    if (header != nullptr && header->idFrom == IDC_ALARM_OUT_TREE && header->code == NM_RCLICK) {
        POINT cursor = services_.cursor ? services_.cursor() : POINT{0, 0};
        tree_.ScreenToClient(&cursor);
        ContextMenuAt(cursor);
        // A nonzero result tells the tree that the right click has been dealt with.
        if (result != nullptr)
            *result = 1;
        return TRUE;
    }
    return CDialog::OnNotify(wParam, lParam, result);
}
