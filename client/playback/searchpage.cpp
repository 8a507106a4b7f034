/*
 * Holds what the search pages have in common: the page buttons, the device tree with its filtered
 * twin, the search text, page timers and the wait for a query. Each page brings its host, reached
 * through PageHost(), whose optional callbacks stand in for message boxes, timers and the wait
 * cursor. ReloadTrees fills the device tree and the id map, then runs ApplySearchText, which shows
 * one tree or the other. SelectedNode leads a choice in the result tree back to the device tree.
 * Tree items and nodes are valid only until the next reload, so trees and map are cleared
 * together.
 */
#include "client/playback/searchpage.h"

#include <QApplication>
#include <QCursor>
#include <deque>

#include "client/shell/initlanguage.h"
#include "platform/ui/cdc.h"
#include "ui/toolkit/messagedlg.h"
#include "ui/toolkit/skincommon.h"

using namespace searchpage;

namespace {

// Kept untranslated as the key for the host's translate, which Warn and Prompt call each time they
// show a box.
const char* const kPromptCaption = "System Prompt";
const COLORREF kPageBack = RGB(36, 41, 50);    // behind a page whose skin has no background
constexpr unsigned kFilteredDeviceFlags = 38;  // the flags of a device copied to the result tree

// Maps each device id below item (item and its siblings, down through departments) to its tree
// item; a device's own children (channels, alarm inputs) are not walked.
void MapDevices(CMyTreeCtrl& tree, const IOrganizationView& view, HTREEITEM item,
                std::map<std::string, HTREEITEM>* devices)
{
    // Siblings are handled by the loop and deeper levels by recursion, so a null item simply ends
    // a branch. If an id occurs twice, the item met last stays in the map.
    for (; item != nullptr; item = tree.GetNextSiblingItem(item)) {
        auto node = reinterpret_cast<IOrganizationView::Node>(tree.GetItemData(item));
        if (node != nullptr && view.Type(node) == IOrganizationView::kDevice) {
            (*devices)[view.Id(node)] = item;
            // Leaves out the device's children, which the recursion below would otherwise walk.
            continue;
        }
        MapDevices(tree, view, tree.GetChildItem(item), devices);
    }
}

// A device's row of the tree pictures: SVR 18, IPC 2, others 1.
int DeviceRow(const IOrganizationView& view, IOrganizationView::Node device)
{
    const std::string type = view.TypeText(device);
    return type == "SVR" ? 18 : type == "IPC" ? 2 : 1;
}

}  // namespace

// ---- the skin ------------------------------------------------------------------------------

void CSearchPageSkin::LoadPageButtons(const char* const (&keys)[4])
{
    // The keys are matched to the buttons by position, so callers must pass them in the order
    // record, alarm, local, tag.
    const std::string& path = SkinFilePath();
    const struct {
        CxSkinButton* button;
        UINT id;
        const char* caption;
    } buttons[] = {{&m_btnRecord, kPageRecord, "Record Search"},
                   {&m_btnAlarm, kPageAlarm, "Alarm Search"},
                   {&m_btnLocal, kPageLocal, "LocalPlayback"},
                   {&m_btnTag, kPageTag, "Tag Search"}};
    for (size_t i = 0; i < std::size(buttons); ++i)
        CreateSkinButton(keys[i], "MainButtons", path, buttons[i].button, buttons[i].id);
    const COLORREF text = qel::toolkit::GetSharedSkin().fontColor;
    for (const auto& b : buttons) {
        b.button->SetTextColor(text);
        b.button->SetText(qel::toolkit::Translate(b.caption));
    }
}

// ---- the page ------------------------------------------------------------------------------

CSearchPage::CSearchPage(UINT templateId, const SearchPageHost& host, CSearchPageSkin* skin, UINT ownPage)
    : CDialog(templateId), snapshot_(host.store), pageTemplate_(templateId), skin_(skin), ownPage_(ownPage)
{
    // Without a view from the host the page reads its own snapshot. ReloadTrees later compares
    // this pointer with the snapshot's address to decide whether there is a copy to refresh.
    view_ = host.view != nullptr ? host.view : &snapshot_;
    tree_.SetView(view_);
    resultTree_.SetView(view_);
}

// Each page destroys its window in its own destructor, while its host is still there.
CSearchPage::~CSearchPage() = default;

void CSearchPage::RegisterPageTemplate(UINT templateId, bool withSearchRow, std::vector<DialogItemTemplate> items)
{
    // A template is registered once per id; a later call with the same id returns here and its
    // items are ignored.
    if (FindDialogTemplate(templateId) != nullptr)
        return;
    DialogTemplate t;
    t.id = templateId;
    t.cx = 166;
    t.cy = 420;
    t.style = WS_CHILD | DS_SETFONT;
    const DWORD button = searchpage::kItemStyle;
    if (withSearchRow) {
        t.items = {
            {"Button", "Search By Channel", searchpage::kSearchMode, 2, 20, 18, 14, button},
            {"Edit", "", searchpage::kSearchText, 22, 20, 124, 14, button | ES_AUTOHSCROLL},
            {"Button", "X", searchpage::kClearText, 148, 20, 14, 14, button},
        };
    }
    t.items.insert(t.items.end(), items.begin(), items.end());
    RegisterDialogTemplate(t);
}

void CSearchPage::Box(const std::string& text, const std::string& caption, UINT style)
{
    // A host with a messageBox callback takes the box over completely, so no window is opened by
    // the page itself.
    const SearchPageHost& host = PageHost();
    if (host.messageBox)
        host.messageBox(text, caption, style);
    else
        ShowMessageBoxEx(this, text, caption, style);
}

// Only the caption is translated here; the text is shown as passed, so callers translate it first.
void CSearchPage::Warn(const std::string& text)
{
    Box(text, PageHost().translate(kPromptCaption), MB_ICONEXCLAMATION);
}

void CSearchPage::Prompt(const std::string& text)
{
    Box(text, PageHost().translate(kPromptCaption), MB_OK);
}

bool CSearchPage::ItemVisible(UINT id) const
{
    // The cast is needed because GetDlgItem is called on a non-const window; nothing is changed.
    // An item that the page lacks counts as not visible.
    CWnd* item = const_cast<CSearchPage*>(this)->GetDlgItem(static_cast<int>(id));
    return item != nullptr && item->IsWindowVisible() != FALSE;
}

bool CSearchPage::ItemEnabled(UINT id) const
{
    CWnd* item = const_cast<CSearchPage*>(this)->GetDlgItem(static_cast<int>(id));
    return item != nullptr && item->IsWindowEnabled() != FALSE;
}

std::string CSearchPage::ItemText(UINT id) const
{
    CWnd* item = const_cast<CSearchPage*>(this)->GetDlgItem(static_cast<int>(id));
    return item != nullptr ? item->GetWindowText() : std::string();
}

// ---- skin and layout -----------------------------------------------------------------------

void CSearchPage::TranslateItems()
{
    if (const ClientContext* context = PageHost().context)
        context->TranslateDialog(this);
}

void CSearchPage::LoadSkin(const char* skinFile)
{
    const ClientContext* context = PageHost().context;
    const std::string folder = context != nullptr ? context->InterfacePath() : std::string();
    skin_->Init(this, folder + "\\" + skinFile, folder, context != nullptr ? context->RootPath() : std::string(), 0);
}

bool CSearchPage::ChineseLanguage() const
{
    const ClientContext* context = PageHost().context;
    return context != nullptr && context->Language().GetLanguageName() == "Chinese";
}

RECT CSearchPage::SkinRect(const char* section, const char* key, RECT fallback) const
{
    // The fallback is a copy that serves as both input and result, so the caller's rectangle stays
    // as it was.
    qel::toolkit::ReadSkinRect(skin_->SkinFilePath(), section, key, &fallback);
    return fallback;
}

void CSearchPage::Place(UINT id, const RECT& r, bool show)
{
    // A page whose template lacks the item is skipped, so shared layout code can place items that
    // only some pages have.
    if (CWnd* item = GetDlgItem(static_cast<int>(id))) {
        item->MoveWindow(r);
        item->ShowWindow(show ? SW_SHOW : SW_HIDE);
    }
}

void CSearchPage::EnablePageButtons()
{
    const SearchPageHost& host = PageHost();
    const struct {
        CxSkinButton* button;
        UINT command;
    } pages[] = {{&skin_->m_btnRecord, kPageRecord},
                 {&skin_->m_btnAlarm, kPageAlarm},
                 {&skin_->m_btnLocal, kPageLocal},
                 {&skin_->m_btnTag, kPageTag}};
    for (const auto& page : pages) {
        if (page.command == ownPage_)
            continue;
        // Without showPage no other page can be opened, so their buttons are all disabled. With
        // showPage but no pageThere, every other page is taken to exist. SwitchPage applies the
        // same test.
        const bool there = host.showPage && (!host.pageThere || host.pageThere(page.command));
        if (page.button->GetSafeHwnd() != 0)
            page.button->EnableWindow(there ? TRUE : FALSE);
    }
}

void CSearchPage::OnPaint()
{
    // Created before the branch so that both ways of painting, skin or plain fill, run between the
    // begin and end of the paint.
    CPaintDC dc(this);
    if (skin_->backNormal_.m_hObject != 0) {
        skin_->DrawBackground(&dc);
        return;
    }
    RECT client{};
    GetClientRect(&client);
    CBrush back(kPageBack);
    dc.FillRect(&client, &back);
}

void CSearchPage::OnDestroy()
{
    // StopPageTimer erases the id from the set before anything else, so each pass shortens the set
    // and the loop ends. The id is passed by value and outlives its entry.
    while (!timers_.empty())
        StopPageTimer(*timers_.begin());
    // Must run while the window still exists: the capture belongs to it, and the override cursor
    // is application-wide and would otherwise outlast the page.
    EndWait();
    CDialog::OnDestroy();
}

// ---- the trees and the search text ---------------------------------------------------------

void CSearchPage::CreateTrees(const RECT& place)
{
    const DWORD style = WS_CHILD | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS;
    tree_.Create(style | WS_VISIBLE, place, this, kTree);
    // The result tree lies on the same place but is created hidden; ApplySearchText swaps which of
    // the two is shown.
    resultTree_.Create(style, place, this, kResultTree);
    // As the sink of both trees, the page answers their questions about pictures and colours
    // through ItemImage and ItemColor.
    for (CMyTreeCtrl* t : {&tree_, &resultTree_})
        t->m_sink = this;
}

void CSearchPage::PlaceSearchBox(bool fromSkin)
{
    const struct {
        UINT id;
        const char* key;
        RECT place;
        // The clear button starts hidden, and ApplySearchText shows it once there is text to
        // clear.
        bool show;
    } items[] = {{kSearchMode, "SearchMode_Position", RECT{4, 52, 120, 74}, true},
                 {kSearchText, "Search_Position", RECT{124, 52, 220, 74}, true},
                 {kClearText, "ClearBtn_Position", RECT{222, 52, 246, 74}, false}};
    for (const auto& item : items)
        Place(item.id, fromSkin ? SkinRect(item.key, item.place) : item.place, item.show);
}

void CSearchPage::ReloadTrees(unsigned flags, bool selectRoot)
{
    if (tree_.GetSafeHwnd() == 0)
        return;
    // Both trees let go of the nodes before the copy of the organisation is replaced.
    resultTree_.Clear();
    tree_.Clear();
    // Only the page's own copy is refreshed here; a view supplied by the host is used in whatever
    // state the host keeps it.
    if (view_ == &snapshot_)
        snapshot_.Reload();
    tree_.LoadTree(flags, false, false);
    // The old entries point at items of the cleared tree, so the map is rebuilt from the new ones
    // before UpdateDeviceImage can look anything up.
    idMap_.clear();
    MapDevices(tree_, *view_, tree_.GetRootItem(), &idMap_);
    if (HTREEITEM root = tree_.GetRootItem()) {
        tree_.Expand(root, TVE_EXPAND);
        if (selectRoot)
            tree_.SelectItem(root);
    }
    // Refills the result tree from the new nodes when a search text is still in the box, and
    // otherwise shows the full device tree.
    ApplySearchText();
}

void CSearchPage::ClearTrees()
{
    if (tree_.GetSafeHwnd() != 0) {
        tree_.Clear();
        resultTree_.Clear();
    }
    idMap_.clear();
}

int CSearchPage::DeviceImageFor(Node device, int32_t status) const
{
    // Only status 1 gives the online picture; any other value gives the offline one. An SVR with
    // status 1 gets row 18, column 1, and with status 0 or 5 it gets column 0.
    return TreeImages::Index(DeviceRow(*view_, device), status == 1 ? 1 : 0);
}

void CSearchPage::UpdateDeviceImage(const std::string& deviceId, int32_t event, int32_t status)
{
    // Notices with event 2 never change the picture. A device missing from the map is passed over
    // as well, for example before the first reload.
    if (GetSafeHwnd() == 0 || event == 2)
        return;
    auto it = idMap_.find(deviceId);
    if (it == idMap_.end())
        return;
    auto node = reinterpret_cast<Node>(tree_.GetItemData(it->second));
    if (node == nullptr)
        return;
    tree_.SetItemImage(it->second, DeviceImageFor(node, status));
    // A device that is not online has its branch closed; coming online does not open it again.
    if (status != 1)
        tree_.Expand(it->second, TVE_COLLAPSE);
}

int CSearchPage::ItemImage(Node node, CMyTreeCtrl*, int)
{
    if (node == nullptr || view_->Type(node) != IOrganizationView::kDevice)
        return -1;  // the shared table's choice
    return TreeImages::Index(DeviceRow(*view_, node), view_->IsOnline(node) ? 1 : 0);
}

int CSearchPage::ItemColor(Node, COLORREF*, CMyTreeCtrl*, int)
{
    return 0;  // the tree's own colour
}

void CSearchPage::OnSearchMode(int mode)
{
    // Any mode other than 1 becomes 0, the search by channel. The button's text is set before the
    // filter runs because ApplySearchText hands that text to the host.
    searchMode_ = mode == 1 ? 1 : 0;
    if (CWnd* button = GetDlgItem(kSearchMode))
        button->SetWindowText(PageHost().translate(searchMode_ == 1 ? "Search By Device" : "Search By Channel"));
    ApplySearchText();
}

void CSearchPage::SetSearchText(const std::string& text)
{
    // A new text runs the filter through the box's change notice; the same text is run here.
    CWnd* edit = GetDlgItem(kSearchText);
    if (edit != nullptr && ItemText(kSearchText) != text) {
        edit->SetWindowText(text);
        return;
    }
    ApplySearchText();
}

void CSearchPage::ApplySearchText()
{
    if (GetSafeHwnd() == 0)
        return;
    const SearchPageHost& host = PageHost();
    const std::string text = ItemText(kSearchText);
    CWnd* edit = GetDlgItem(kSearchText);
    CWnd* clear = GetDlgItem(kClearText);
    if (edit != nullptr && clear != nullptr) {
        RECT e{}, x{};
        edit->GetWindowRect(&e);
        clear->GetWindowRect(&x);
        ScreenToClient(&e);
        ScreenToClient(&x);
        // With no text the box reaches over the hidden clear button; with text it stops short of
        // it. With the button at 222 to 246, the right edge is 246 less emptyInset, or 222 less
        // textGap.
        e.right = text.empty() ? x.right - boxStyle_.emptyInset : x.left - boxStyle_.textGap;
        edit->MoveWindow(e);
        clear->ShowWindow(text.empty() ? SW_HIDE : SW_SHOW);
    }
    if (host.searchFilter)
        host.searchFilter(ItemText(kSearchMode), searchMode_);
    // Old hits must go before a new search, or they would mix with the new ones. With an empty
    // text and clearResultAlways off they stay in the hidden tree, where SelectedNode can still
    // find them unless visibleOnly is set.
    if (boxStyle_.clearResultAlways || !text.empty())
        resultTree_.Clear();
    if (text.empty()) {
        resultTree_.ShowWindow(SW_HIDE);
        tree_.ShowWindow(SW_SHOW);
        return;
    }
    // The text is compared as it is: nothing in it is a pattern.
    tree_.ShowWindow(SW_HIDE);
    resultTree_.ShowWindow(SW_SHOW);
    // The tree was emptied above, so without a filterTree callback a search shows an empty result
    // tree.
    if (host.filterTree)
        host.filterTree(tree_, resultTree_, text, searchMode_);
}

void CSearchPage::MakeSearchMenu(bool deviceFirst)
{
    searchMenu_.CreatePopupMenu();
    const std::string byDevice = PageHost().translate("Search By Device");
    const std::string byChannel = PageHost().translate("Search By Channel");
    // The device entry is added either before or after the channel entry, never both, so
    // deviceFirst changes only the order.
    if (deviceFirst)
        searchMenu_.AppendMenu(MF_STRING, kByDevice, byDevice.c_str());
    searchMenu_.AppendMenu(MF_STRING, kByChannel, byChannel.c_str());
    if (!deviceFirst)
        searchMenu_.AppendMenu(MF_STRING, kByDevice, byDevice.c_str());
}

void CSearchPage::TrackSearchMenu(UINT flags)
{
    RECT r{};
    if (CWnd* button = GetDlgItem(kSearchMode))
        button->GetWindowRect(&r);
    // GetWindowRect already gives screen coordinates, which the menu needs, so the menu opens at
    // the button's lower left corner without conversion.
    searchMenu_.TrackPopupMenu(flags, r.left, r.bottom, this);
}

// A selection in the result tree wins over one in the device tree. With visibleOnly the result
// tree counts only while it is shown; without it, a selection left in the hidden tree still
// decides.
CSearchPage::Node CSearchPage::SelectedNode(bool visibleOnly, bool keepUnmapped) const
{
    Node node = nullptr;
    const bool fromResult = resultTree_.GetSafeHwnd() != 0 && (!visibleOnly || resultTree_.IsWindowVisible() != FALSE);
    if (fromResult) {
        if (HTREEITEM item = resultTree_.GetSelectedItem()) {
            // The result tree's node, as the device tree holds it.
            auto found = reinterpret_cast<Node>(resultTree_.GetItemData(item));
            if (found != nullptr) {
                const std::string id = view_->Id(found);
                // Everything that is not a device, alarm outputs included, is looked up as a
                // channel.
                HTREEITEM same = view_->Type(found) == IOrganizationView::kDevice ? tree_.FindDeviceItem(id)
                                                                                  : tree_.FindChannelItem(id);
                if (same != nullptr)
                    node = reinterpret_cast<Node>(tree_.GetItemData(same));
                else if (keepUnmapped)
                    node = found;
            }
        }
    }
    // Also reached when a found node has no counterpart in the device tree and keepUnmapped is
    // off; the device tree's own selection is then returned, which may be a different node, or
    // null if nothing is selected.
    if (node == nullptr) {
        if (HTREEITEM item = tree_.GetSafeHwnd() != 0 ? tree_.GetSelectedItem() : nullptr)
            node = reinterpret_cast<Node>(tree_.GetItemData(item));
    }
    return node;
}

// ---- commands --------------------------------------------------------------------------------

void CSearchPage::SwitchPage(UINT pageCommand)
{
    const SearchPageHost& host = PageHost();
    if (!host.showPage || (host.pageThere && !host.pageThere(pageCommand)))
        return;  // the page is not there: its button is disabled
    // The host gets the search mode before it shows the next page, and this page is hidden only
    // after the other has been shown.
    if (host.searchFilter)
        host.searchFilter(ItemText(kSearchMode), searchMode_);
    host.showPage(pageCommand);
    ShowWindow(SW_HIDE);
}

// Returns true when the command belongs to the shared part, even if nothing was done, so a page
// handles only the ids that come back false.
bool CSearchPage::OnPageCommand(UINT id, UINT code)
{
    switch (id) {
        case kSearchMode:
            TrackSearchMenu(TPM_LEFTALIGN);
            return true;
        case kByDevice:
            OnSearchMode(1);
            return true;
        case kByChannel:
            OnSearchMode(0);
            return true;
        case kSearchText:
            // Other notices from the edit box count as handled but do not run the filter.
            if (code == EN_CHANGE)
                ApplySearchText();
            return true;
        case kClearText:
            SetSearchText("");
            return true;
        default:
            if (OnPageButton(id))
                return true;
            // A recordListButton_ of 0 matches nothing, because command 0 is turned away before
            // the ids are compared.
            if (id == 0 || id != recordListButton_)
                return false;
            ShowRecordList();
            return true;
    }
}

bool CSearchPage::OnPageButton(UINT id)
{
    switch (id) {
        case kPageRecord:
        case kPageAlarm:
        case kPageLocal:
        case kPageTag:
            // A click on the page's own button is swallowed, since switching would end by hiding
            // the page.
            if (id != ownPage_)
                SwitchPage(id);
            return true;
        default:
            return false;
    }
}

void CSearchPage::ShowRecordList() const
{
    if (PageHost().showRecordList)
        PageHost().showRecordList();
}

// ---- the query wait --------------------------------------------------------------------------

void CSearchPage::StartPageTimer(UINT_PTR id, UINT ms)
{
    const SearchPageHost& host = PageHost();
    if (host.startTimer)
        host.startTimer(id, ms);
    else if (GetSafeHwnd() != 0)
        SetTimer(id, ms, nullptr);
    // Recorded whether the host or the window runs the timer, so that StopPageTimer and OnDestroy
    // can find it. Starting the same id again keeps a single entry.
    timers_.insert(id);
}

void CSearchPage::StopPageTimer(UINT_PTR id)
{
    // Stopping a timer that was never started, or was already stopped, does nothing, so callers
    // need not check first.
    if (timers_.erase(id) == 0)
        return;
    const SearchPageHost& host = PageHost();
    if (host.killTimer)
        host.killTimer(id);
    else if (GetSafeHwnd() != 0)
        KillTimer(id);
}

void CSearchPage::OnTimer(UINT_PTR id)
{
    // Ticks of timers that the page does not count as running go to the dialog's default handling
    // and never reach OnPageTimer.
    if (!PageTimerRunning(id)) {
        CDialog::OnTimer(id);
        return;
    }
    OnPageTimer(id);
}

void CSearchPage::BeginWait(bool cursor)
{
    // False means that the wait was already on or that the host shows it in its own way; in both
    // cases the page sets neither cursor nor capture.
    if (!SetWaiting(true))
        return;
    // Qt stacks override cursors, so EndWait must restore one only if this wait pushed one; the
    // flag remembers that.
    waitCursorSet_ = cursor;
    if (cursor)
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    if (GetSafeHwnd() != 0)
        SetCapture();
}

void CSearchPage::EndWait()
{
    if (!SetWaiting(false))
        return;
    // Another window may have taken the capture during the wait, and it must not lose it here.
    if (CWnd::GetCapture() == this)
        CWnd::ReleaseCapture();
    if (waitCursorSet_)
        QApplication::restoreOverrideCursor();
    waitCursorSet_ = false;
}

// Records the state and returns true only if the page itself must show or end the wait. A second
// BeginWait finds the state unchanged and gets false, so no second cursor is pushed. With a
// waitCursor callback the host is told of the change and the result is also false.
bool CSearchPage::SetWaiting(bool on)
{
    if (waiting_ == on)
        return false;
    waiting_ = on;
    const SearchPageHost& host = PageHost();
    if (!host.waitCursor)
        return true;
    host.waitCursor(on);
    return false;
}

// Walks the source level by level and adds hits to the target as a flat list. The target is not
// emptied here; ApplySearchText does that beforehand. The match is a case-sensitive substring, so
// "gate" does not find "Gate 1".
void searchpage::FilterDeviceTree(const std::string& text, CMyTreeCtrl& source, CMyTreeCtrl& target, bool deviceOnly,
                                  const IOrganizationView& view)
{
    if (source.GetSafeHwnd() == 0 || target.GetSafeHwnd() == 0)
        return;
    std::deque<HTREEITEM> queue;
    for (HTREEITEM root = source.GetRootItem(); root != nullptr; root = source.GetNextSiblingItem(root))
        queue.push_back(root);
    while (!queue.empty()) {
        HTREEITEM item = queue.front();
        queue.pop_front();
        // Children are queued before the text is tested, so a channel is still found under a
        // department or device whose own name does not match.
        for (HTREEITEM child = source.GetChildItem(item); child != nullptr; child = source.GetNextSiblingItem(child))
            queue.push_back(child);
        if (source.GetItemText(item).find(text) == std::string::npos)
            continue;
        const auto node = reinterpret_cast<IOrganizationView::Node>(source.GetItemData(item));
        if (node == nullptr)
            continue;
        switch (view.Type(node)) {
            case IOrganizationView::kChannel:
                if (!deviceOnly)
                    target.InsertChannel(node, TVI_ROOT, true);
                break;
            case IOrganizationView::kAlarmOut:
                if (!deviceOnly)
                    target.InsertAlarmOutItem(node);
                break;
            case IOrganizationView::kDevice:
                // An IPC is listed in both kinds of search, while other devices appear only when
                // searching by device.
                if (deviceOnly || view.TypeText(node) == "IPC")
                    target.InsertDevice(node, TVI_ROOT, kFilteredDeviceFlags, false);
                break;
            default:
                break;
        }
    }
}
