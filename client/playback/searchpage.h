// CSearchPage: what the playback window's search pages (record, alarm, local record and tag
// search) are made of alike: the skin with its row of four page buttons, the layout read from the
// skin file, the device tree with its result tree and the search text over it, the switch to
// another page, the query wait (its timers and the captured mouse) and the texts and warnings. A
// page adds only its query, the controls of its query and the columns of its lists, so a change
// to a page's time-out, layout or texts is made here once.
//
// A page reaches the playback window only through its host, a SearchPageHost with the page's own
// hooks added. UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "client/devtree/organizationsnapshot.h"
#include "client/shell/clientcontext.h"
#include "platform/ui/cmenu.h"
#include "ui/toolkit/devicetree.h"
#include "ui/toolkit/loadbmp.h"
#include "ui/toolkit/skinbutton.h"

class CDataCenter;
struct LOGIC_COMMAND;

namespace searchpage {

// The timer of a page's query (the record and the alarm search).
inline constexpr UINT_PTR kQueryTimer = 1;

// The controls every search page numbers alike.
enum Control : UINT {
    kSearchText = 1012,
    kTree = 1439,
    kClearText = 1476,
    kResultTree = 1586,
    kSearchMode = 1590,
    kPageRecord = 10030,
    kPageAlarm = 10031,
    kPageLocal = 10088,
    kPageTag = 10089,
    kByDevice = 32835,
    kByChannel = 32837,
};

// The style of a page's buttons and boxes in its dialog template.
inline constexpr DWORD kItemStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP;

// The search box's copy of matching tree items: the items of source whose text holds text
// (exactly) go into target, a level before the next: channels and alarm outputs unless
// deviceOnly, devices when deviceOnly or when the device is a single camera.
void FilterDeviceTree(const std::string& text, CMyTreeCtrl& source, CMyTreeCtrl& target, bool deviceOnly,
                      const IOrganizationView& view);

}  // namespace searchpage

// What every search page asks of the playback window and the client; each page's host adds its
// own hooks.
struct SearchPageHost {
    CDataCenter* store = nullptr;
    // The organisation the trees show; none: a copy of the data store's.
    const IOrganizationView* view = nullptr;
    Translator translate;
    // The language of the page's own texts and the interface set of its skin (none: the texts as
    // they are, no skin).
    const ClientContext* context = nullptr;
    // The skinned message box: text, caption, style.
    std::function<int(const std::string& text, const std::string& caption, UINT style)> messageBox;
    // The playback window shows another page (its page button's id); pageThere tells which pages
    // there are (absent: every page is).
    std::function<void(UINT pageCommand)> showPage;
    std::function<bool(UINT pageCommand)> pageThere;
    // The search mode button's caption and mode copied to the playback window (the page shown next
    // takes them), and the result tree filled from the device tree with the nodes whose text
    // contains the text (mode 1: devices; 0: channels and camera devices).
    std::function<void(const std::string& caption, int mode)> searchFilter;
    std::function<void(CMyTreeCtrl& from, CMyTreeCtrl& to, const std::string& text, int mode)> filterTree;
    // The query time-outs' timers; absent: the page's own.
    std::function<void(UINT_PTR id, UINT ms)> startTimer;
    std::function<void(UINT_PTR id)> killTimer;
    // The wait while an answer is due (the wait cursor and the mouse captured by the page);
    // absent: the page's own.
    std::function<void(bool on)> waitCursor;
    // The playback window's record list shown (a page's "FileList" button, and the alarm page's
    // search).
    std::function<void()> showRecordList;
};

// The host of a page that asks the platform: its requests, numbered by the configuration's
// interlocked counter.
struct RequestPageHost : SearchPageHost {
    std::function<int(LOGIC_COMMAND& command)> sendCommand;
    std::function<int32_t()> nextSequence;
};

// A search page's skin: the row of four page buttons every page carries, with their captions;
// a page's skin adds its own controls after them.
class CSearchPageSkin : public CLoadBmp {
public:
    CxSkinButton m_btnRecord, m_btnAlarm, m_btnLocal, m_btnTag;

protected:
    // The four page buttons from these [MainButtons] keys (record, alarm, local, tag).
    void LoadPageButtons(const char* const (&keys)[4]);
};

class CSearchPage : public CDialog, public CMyTreeCtrl::ISink {
public:
    using Node = IOrganizationView::Node;

    ~CSearchPage() override;

    // Made over the parent from the page's template.
    BOOL Create(CWnd* parent) { return CDialog::Create(pageTemplate_, parent); }
    CMyTreeCtrl& Tree() { return tree_; }
    CMyTreeCtrl& ResultTree() { return resultTree_; }
    const IOrganizationView* View() const { return view_; }
    int SearchMode() const { return searchMode_; }
    bool ItemVisible(UINT id) const;
    bool ItemEnabled(UINT id) const;
    std::string ItemText(UINT id) const;

    // The search mode (1 by device, 0 by channel): the button's caption, then the filter again.
    void OnSearchMode(int mode);
    void SetSearchText(const std::string& text);
    // Both trees emptied and the device map forgotten.
    void ClearTrees();
    // A device's online state changed (event 2: it was removed, nothing to show).
    void UpdateDeviceImage(const std::string& deviceId, int32_t event, int32_t status);

    // CMyTreeCtrl::ISink: devices by their type and state, everything else as the shared table has it.
    int ItemImage(Node node, CMyTreeCtrl* tree, int extra) override;
    int ItemColor(Node node, COLORREF* color, CMyTreeCtrl* tree, int extra) override;

protected:
    // How a page's search box gives way to its clear button, and whether the result tree is
    // emptied even when the text is.
    struct SearchBoxStyle {
        int emptyInset = 0;  // the box's right edge short of the button's when there is no text
        int textGap = 2;     // the gap before the button when there is text
        bool clearResultAlways = false;
    };

    CSearchPage(UINT templateId, const SearchPageHost& host, CSearchPageSkin* skin, UINT ownPage);
    // The page's host (the page's own member: the base reads it only after construction).
    virtual const SearchPageHost& PageHost() const = 0;
    // Registers a page's dialog template once: every page's size and style, the search row (the
    // mode button, the search box and its clear button) when withSearchRow, then the page's items.
    static void RegisterPageTemplate(UINT templateId, bool withSearchRow, std::vector<DialogItemTemplate> items);

    // ---- Warnings ----
    // The message box with the "System Prompt" caption: an exclamation, or a plain box.
    void Warn(const std::string& text);
    void Prompt(const std::string& text);
    void Box(const std::string& text, const std::string& caption, UINT style);

    // ---- Skin and layout ----
    // The dialog's texts translated, and the skin file of the interface set loaded.
    void TranslateItems();
    void LoadSkin(const char* skinFile);
    // A rectangle of the skin file; the fallback when the file lacks it.
    RECT SkinRect(const char* section, const char* key, RECT fallback) const;
    RECT SkinRect(const char* key, RECT fallback) const { return SkinRect("MainControl", key, fallback); }
    void Place(UINT id, const RECT& r, bool show);
    bool ChineseLanguage() const;
    // The buttons of the pages that are there enabled, the others disabled (the page's own untouched).
    void EnablePageButtons();
    void OnPaint() override;
    void OnDestroy() override;

    // ---- The trees and the search text ----
    void CreateTrees(const RECT& place);
    // The search mode button, the search box and its clear button (hidden) at their default
    // places, or where the skin's [MainControl] puts them when fromSkin.
    void PlaceSearchBox(bool fromSkin);
    // Both trees reloaded from the organisation (flags: what the device tree shows), the device
    // map made again, the root expanded (and selected) and the search text applied.
    void ReloadTrees(unsigned flags, bool selectRoot);
    void SetSearchBoxStyle(const SearchBoxStyle& style) { boxStyle_ = style; }
    void ApplySearchText();
    // The mode menu with its two entries, device first or channel first; tracked under the button.
    void MakeSearchMenu(bool deviceFirst);
    void TrackSearchMenu(UINT flags);
    CMenu& SearchMenu() { return searchMenu_; }
    const CMenu& SearchMenu() const { return searchMenu_; }
    // The node of a search: the result tree's selection as the device tree holds it (only while
    // the result tree is shown, when visibleOnly), else the device tree's selection. keepUnmapped:
    // a result node the device tree does not hold is taken as it is.
    Node SelectedNode(bool visibleOnly, bool keepUnmapped) const;
    // The picture of a device node in the given online state.
    virtual int DeviceImageFor(Node device, int32_t status) const;

    // ---- Commands every page takes: the search box, the mode menu and the page buttons ----
    // true when the command was one of them.
    bool OnPageCommand(UINT id, UINT code);
    // The page buttons alone (a page without the search row numbers its own controls freely).
    bool OnPageButton(UINT id);
    // Another page shown when it is there, this one hidden.
    void SwitchPage(UINT pageCommand);
    // The page's button that shows the record list (OnPageCommand takes it); none by default.
    void SetRecordListButton(UINT id) { recordListButton_ = id; }
    void ShowRecordList() const;

    // ---- The query wait ----
    void StartPageTimer(UINT_PTR id, UINT ms);
    void StopPageTimer(UINT_PTR id);
    bool PageTimerRunning(UINT_PTR id) const { return timers_.count(id) != 0; }
    // A running timer fired.
    virtual void OnPageTimer(UINT_PTR id) { (void)id; }
    void OnTimer(UINT_PTR id) override;
    // The mouse captured by the page (and the wait cursor with cursor) while an answer is due;
    // through the host's hook when it has one.
    void BeginWait(bool cursor);
    void EndWait();
    // The wait begun or ended: true when the page's own cursor and capture are to follow (not
    // already so, and the host has no hook of its own, which is told instead).
    bool SetWaiting(bool on);

    CDataCenter* Store() const { return PageHost().store; }

    COrganizationSnapshot snapshot_;
    const IOrganizationView* view_ = nullptr;
    CMyTreeCtrl tree_, resultTree_;
    std::map<std::string, HTREEITEM> idMap_;  // device id to its device tree item
    int searchMode_ = 0;                      // 1 by device, 0 by channel

private:
    UINT pageTemplate_;
    CSearchPageSkin* skin_;
    UINT ownPage_;
    UINT recordListButton_ = 0;
    CMenu searchMenu_;
    SearchBoxStyle boxStyle_;
    std::set<UINT_PTR> timers_;  // running
    bool waiting_ = false;
    bool waitCursorSet_ = false;
};

// A search page over its own host (a SearchPageHost with the page's hooks) and its own skin.
template <class PageHostT, class SkinT>
class CSearchPageOver : public CSearchPage {
public:
    PageHostT& Host() { return host_; }
    const PageHostT& Host() const { return host_; }

protected:
    // The page's dialog template is registered with its items (after the search row when
    // withSearchRow).
    CSearchPageOver(UINT templateId, PageHostT host, UINT ownPage, bool withSearchRow,
                    std::vector<DialogItemTemplate> items)
        : CSearchPage(templateId, host, &skin_, ownPage), host_(std::move(host))
    {
        RegisterPageTemplate(templateId, withSearchRow, std::move(items));
    }
    const SearchPageHost& PageHost() const override { return host_; }

    PageHostT host_;
    SkinT skin_;
};
