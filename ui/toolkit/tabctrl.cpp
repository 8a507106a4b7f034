/*
 * Paints flat tabs, lets them be reordered by dragging, shows a page window per tab and provides
 * an off-screen DC. The plain tab control keeps the tab texts in a list and, with dragging
 * enabled, maps each name to its index and rectangle; a drag swaps indices in the map and rebuilds
 * the tabs from it. The page control keeps windows, ids and focus handles in vectors that share
 * the tab index. Switching a page remembers its focus and hides it, then sizes and shows the next
 * one and gives it its focus back.
 */
#include "ui/toolkit/tabctrl.h"

#include <QPainter>
#include <QTabBar>
#include <QWidget>
#include <algorithm>
#include <set>

// --- CTabCtrlEx ------------------------------------------------------------------------------------

CTabCtrlEx::CTabCtrlEx()
{
    font_.CreatePointFont(80, "Ms Shell Dlg");
}

void CTabCtrlEx::SetColors(COLORREF selectedText, COLORREF unselectedText, COLORREF selectedFill,
                           COLORREF unselectedFill, COLORREF pageArea, COLORREF background, COLORREF border)
{
    colors_ = Colors{selectedText, unselectedText, selectedFill, unselectedFill, pageArea, background, border};
    if (GetWidget())
        Invalidate();
}

// Without a readable font the old one stays, yet a requested repaint still happens; the result is
// 1 either way.
int CTabCtrlEx::SetTextFont(const CFont* font, bool repaint)
{
    LOGFONT description;
    if (font && font->GetLogFont(&description)) {
        font_.DeleteObject();
        font_.CreateFontIndirect(&description);
    }
    if (repaint && GetWidget())
        Invalidate();
    return 1;
}

int CTabCtrlEx::InsertTab(int index, const std::string& text)
{
    int at = InsertItem(index, text);
    if (at < 0)
        return at;
    // The position is capped at the list's end, so the iterator stays valid: with two names, an
    // index of 5 appends.
    names_.insert(names_.begin() + std::min<size_t>(at, names_.size()), text);
    // Only tabs inserted while dragging is enabled are recorded here, and NameAt finds a tab
    // through this record, so dragging has to be enabled before the tabs are added.
    if (dragEnabled_) {
        indexOf_[text] = at;
        RECT r{};
        GetItemRect(at, &r);
        rectOf_[text] = r;
    }
    return at;
}

std::string CTabCtrlEx::TabText(int index) const
{
    return index >= 0 && index < static_cast<int>(names_.size()) ? names_[index] : std::string();
}

bool CTabCtrlEx::SetTabText(int index, const std::string& text)
{
    if (index < 0 || index >= static_cast<int>(names_.size()) || !SetItemText(index, text))
        return false;
    // A copy, because the next assignment overwrites the entry while the old name is still needed
    // as the key of both maps.
    const std::string old = names_[index];
    names_[index] = text;
    // The maps are keyed by text, so a rename moves each entry to the new key; index and rectangle
    // stay as they were.
    if (dragEnabled_) {
        auto at = indexOf_.find(old);
        if (at != indexOf_.end()) {
            indexOf_.erase(at);
            indexOf_[text] = index;
        }
        auto rect = rectOf_.find(old);
        if (rect != rectOf_.end()) {
            const RECT r = rect->second;
            rectOf_.erase(rect);
            rectOf_[text] = r;
        }
    }
    Invalidate(FALSE);
    return true;
}

void CTabCtrlEx::OnWidgetAttached()
{
    CTabCtrl::OnWidgetAttached();
    // Vertical tabs run down the left side of the control. (The tab bar lays a vertical column
    // out at its left edge only, so TCS_RIGHT does not move it.)
    if (auto* bar = qobject_cast<QTabBar*>(GetWidget()); bar && (style_ & TCS_VERTICAL))
        bar->setShape(QTabBar::RoundedWest);
}

int CTabCtrlEx::GetRowCount() const
{
    // Tabs of one row share their top edge (their left edge for vertical tabs).
    std::set<int> rows;
    for (int i = 0; i < GetItemCount(); ++i) {
        RECT r{};
        if (GetItemRect(i, &r))
            rows.insert((style_ & TCS_VERTICAL) ? r.left : r.top);
    }
    // Tabs with top edges 2, 2 and 24 give the set {2, 24}, hence two rows.
    return std::max<int>(1, static_cast<int>(rows.size()));
}

// With a 300 by 200 client and tabs ending at 20, tabs on top give {2, 22, 302, 202} and tabs at
// the bottom {2, 2, 302, 182}.
RECT CTabCtrlEx::PageArea() const
{
    RECT client;
    GetClientRect(&client);
    RECT tab{};
    if (style_ & TCS_VERTICAL) {
        int tabWidth = GetItemCount() > 0 && GetItemRect(0, &tab) ? GetRowCount() * (tab.right - tab.left) : 0;
        // TCS_RIGHT and TCS_BOTTOM are the same bit, so its meaning depends on TCS_VERTICAL, which
        // is tested first.
        bool right = (style_ & TCS_RIGHT) != 0;
        return RECT{right ? 2 : tabWidth + 2, 2, right ? client.right - tabWidth - 2 : client.right + 2,
                    client.bottom + 2};
    }
    int tabHeight = GetItemCount() > 0 && GetItemRect(0, &tab) ? tab.bottom : 0;
    bool bottom = (style_ & TCS_BOTTOM) != 0;
    RECT page{2, bottom ? 2 : tabHeight + 2, client.right + 2, client.bottom + 2};
    if (bottom)
        page.bottom = client.bottom - tabHeight + 2;
    return page;
}

BOOL CTabCtrlEx::OnEraseBkgnd(CDC* dc)
{
    RECT client;
    GetClientRect(&client);
    dc->FillSolidRect(&client, colors_.background);
    return TRUE;
}

void CTabCtrlEx::OnPaint()
{
    CPaintDC dc(this);
    RECT client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, colors_.background);
    RECT page = PageArea();
    dc.FillSolidRect(&page, colors_.pageArea);
    // The pen has the page colour and runs one pixel outside the page's left and top edges,
    // widening the page area there.
    CPen framePen(PS_SOLID, 2, colors_.pageArea);
    CPen* oldPen = dc.SelectObject(&framePen);
    dc.MoveTo(page.left - 1, page.bottom);
    dc.LineTo(page.left - 1, page.top - 1);
    dc.LineTo(page.right, page.top - 1);
    dc.SelectObject(oldPen);
    CFont* oldFont = dc.SelectObject(&font_);
    dc.SetBkMode(TRANSPARENT);
    int selected = GetCurSel();
    auto drawTab = [&](int i) {
        RECT r{};
        if (!GetItemRect(i, &r))
            return;
        bool sel = i == selected;
        // The selected tab grows by two pixels to the left, top and right, over the edges of its
        // neighbours.
        if (sel) {
            r.left -= 2;
            r.top -= 2;
            r.right += 2;
        }
        dc.FillSolidRect(&r, sel ? colors_.selectedFill : colors_.unselectedFill);
        CBrush border(colors_.border);
        dc.FrameRect(&r, &border);
        dc.SetTextColor(sel ? colors_.selectedText : colors_.unselectedText);
        // At most the first 63 bytes of the text are drawn.
        std::string text = TabText(i).substr(0, 63);
        QPainter* painter = dc.Painter();
        if ((style_ & TCS_VERTICAL) && painter != nullptr) {
            // A vertical tab's text reads upwards along the tab.
            painter->save();
            painter->setFont(font_.Font());
            painter->setPen(qel::ui::ToQColor(sel ? colors_.selectedText : colors_.unselectedText));
            // With the origin at the tab's bottom left and a quarter turn, x runs up the tab and y
            // to the right. Width and height therefore change places: a tab 30 wide and 80 high is
            // drawn into an 80 by 30 rectangle.
            painter->translate(r.left, r.bottom);
            painter->rotate(-90);
            painter->drawText(QRect(0, 0, r.bottom - r.top, r.right - r.left), Qt::AlignCenter,
                              QString::fromStdString(text));
            painter->restore();
            return;
        }
        dc.DrawText(text, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    };
    for (int i = 0; i < GetItemCount(); ++i)
        if (i != selected)
            drawTab(i);
    // Drawn last, so that the other tabs do not cover its enlarged edges.
    if (selected >= 0)
        drawTab(selected);
    dc.SelectObject(oldFont);
}

std::string CTabCtrlEx::NameAt(POINT p) const
{
    // Left and top edges count as inside, right and bottom edges do not, so a point on a shared
    // border belongs to one tab only and an empty rectangle contains no point.
    auto inside = [&p](const RECT& r) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; };
    // Checked before the tabs: inside this zone the pointer counts as being on the dragged tab,
    // which keeps OnMouseMove from exchanging the two again.
    if (inside(dragZone_))
        return dragged_;
    for (const auto& [name, rect] : rectOf_)
        if (inside(rect))
            return name;
    return {};
}

void CTabCtrlEx::OnLButtonDown(UINT flags, POINT point)
{
    if (!dragEnabled_)
        return CTabCtrl::OnLButtonDown(flags, point);
    // The capture keeps the mouse messages coming when the pointer leaves the control during a
    // drag; OnLButtonUp releases it.
    SetCapture();
    std::string name = NameAt(point);
    if (name.empty())
        return;  // beside the tabs: swallowed
    dragged_ = name;
    dragging_ = true;
    CTabCtrl::OnLButtonDown(flags, point);
}

// Recreates the tabs in the order given by indexOf_. The order is copied out first because the
// maps are cleared and then refilled by InsertTab with the new rectangles. After Live and Playback
// are exchanged, the sorted pairs are (0, Playback), (1, Live), (2, Map), and inserting in rising
// order puts each at its index.
void CTabCtrlEx::Rebuild()
{
    std::vector<std::pair<int, std::string>> order;
    for (const auto& [name, index] : indexOf_)
        order.emplace_back(index, name);
    std::sort(order.begin(), order.end());
    DeleteAllItems();
    names_.clear();
    indexOf_.clear();
    rectOf_.clear();
    for (const auto& [index, name] : order)
        InsertTab(index, name);
    if (CWnd* parent = GetParent())
        parent->Invalidate(FALSE);
    // The dragged name must be in the map, as OnMouseMove has checked; a missing key would be
    // added with index 0.
    SetCurSel(indexOf_[dragged_]);
}

void CTabCtrlEx::OnMouseMove(UINT flags, POINT point)
{
    if (!dragEnabled_ || !dragging_)
        return CTabCtrl::OnMouseMove(flags, point);
    over_ = NameAt(point);
    if (over_.empty() || over_ == dragged_ || !indexOf_.count(over_) || !indexOf_.count(dragged_))
        return;
    // Both rectangles are copied now, since Rebuild replaces the recorded ones.
    RECT draggedRect = rectOf_[dragged_], passedRect = rectOf_[over_];
    int draggedWidth = draggedRect.right - draggedRect.left;
    bool movingRight = indexOf_[over_] > indexOf_[dragged_];
    std::swap(indexOf_[over_], indexOf_[dragged_]);
    // A narrow tab exchanged with a wider one can leave the pointer over the wider tab, and the
    // next move would swap them back. Say the dragged tab spans 0 to 40 and the passed one 40 to
    // 120. Afterwards the passed tab spans 0 to 80, so a pointer at 60 is still on it; the zone 40
    // to 120 makes that point count as the dragged tab.
    if (draggedWidth < passedRect.right - passedRect.left)
        dragZone_ = movingRight
                        ? passedRect
                        : RECT{passedRect.left + draggedWidth, passedRect.top, passedRect.right, passedRect.bottom};
    Rebuild();
}

void CTabCtrlEx::OnLButtonUp(UINT flags, POINT point)
{
    if (!dragEnabled_)
        return CTabCtrl::OnLButtonUp(flags, point);
    // The dragged tab is selected at its final place. The count test keeps the lookup from adding
    // an entry when no drag was under way.
    if (indexOf_.count(dragged_))
        SetCurSel(indexOf_[dragged_]);
    dragging_ = false;
    dragged_.clear();
    over_.clear();
    dragZone_ = RECT{};
    ReleaseCapture();
    CTabCtrl::OnLButtonUp(flags, point);
}

// --- CTabCtrlSSL -----------------------------------------------------------------------------------

int CTabCtrlSSL::AddPage(const std::string& title, int pageId, CWnd* page)
{
    int index = InsertTab(GetItemCount(), title);
    if (index < 0)
        return -1;
    if (page == nullptr || page->GetSafeHwnd() == 0) {
        DeleteItem(index);
        return -1;
    }
    // Window, id and, further down, focus handle are appended together, so one index serves all
    // three vectors. SizePage finds the window through pages_, so this comes before it.
    pages_.push_back(Page{page, false});
    ids_.push_back(pageId);
    page->SetParent(this);
    RECT client;
    GetClientRect(&client);
    // A control that has no size yet leaves the page alone; OnSize places it later.
    if (client.right > 0 && client.bottom > 0)
        SizePage(index);
    // The first focus is the page's child window if WantsPageFocus agrees, otherwise whatever has
    // the focus now; 0 stands for none.
    CWnd* focus = WantsPageFocus(index, pageId) ? page->GetWindow(GW_CHILD) : CWnd::GetFocus();
    focus_.push_back(focus ? focus->m_hWnd : 0);
    page->ShowWindow(index == 0 ? SW_SHOW : SW_HIDE);
    return index;
}

CWnd* CTabCtrlSSL::GetPage(int index) const
{
    return index >= 0 && index < static_cast<int>(pages_.size()) ? pages_[index].wnd : nullptr;
}

int CTabCtrlSSL::GetPageId(int index) const
{
    return index >= 0 && index < static_cast<int>(ids_.size()) ? ids_[index] : -1;
}

// For a 380 by 280 client and one row of tabs 20 high, the page goes to (3, 25) and is 373 wide
// and 250 high. With several rows the tab size is multiplied by their number.
void CTabCtrlSSL::SizePage(int index)
{
    CWnd* page = GetPage(index);
    RECT client, tab{};
    GetClientRect(&client);
    if (page == nullptr || !GetItemRect(index, &tab))
        return;
    const int rows = GetRowCount();
    if (style_ & TCS_VERTICAL) {
        int t = rows * (tab.right - tab.left);
        page->MoveWindow((style_ & TCS_RIGHT) ? 3 : t + 3, 5, client.right - t - 6, client.bottom - 10);
    } else {
        int t = rows * (tab.bottom - tab.top);
        page->MoveWindow(3, (style_ & TCS_BOTTOM) ? 5 : t + 5, client.right - 7, client.bottom - t - 10);
    }
}

void CTabCtrlSSL::RememberFocus(int index)
{
    if (index < 0 || index >= static_cast<int>(focus_.size()))
        return;
    // The page's own focus child: it is kept even while the window is not the active one.
    QWidget* page = pages_[index].wnd->GetWidget();
    QWidget* focused = page ? page->focusWidget() : nullptr;
    // isAncestorOf is false for the page itself, so only a real child replaces the remembered
    // handle; otherwise the earlier one stays.
    CWnd* focus = focused && page->isAncestorOf(focused) ? CWnd::FromWidget(focused) : nullptr;
    if (focus)
        focus_[index] = focus->m_hWnd;
}

void CTabCtrlSSL::RestoreFocus(int index)
{
    if (index < 0 || index >= static_cast<int>(focus_.size()))
        return;
    // The handle is looked up anew each time, and nothing happens when no window is found for it.
    if (CWnd* wnd = CWnd::FromHandle(focus_[index]))
        wnd->SetFocus();
}

// Returns 1 when the tab is or becomes the selected one and 0 when there is no such tab. It calls
// neither the page hooks nor the sink itself.
int CTabCtrlSSL::ActivatePage(int index)
{
    if (index < 0 || index >= GetItemCount())
        return 0;
    int current = GetCurSel();
    if (index == current)
        return 1;
    if (CWnd* page = GetPage(current)) {
        RememberFocus(current);
        page->ShowWindow(SW_HIDE);
    }
    SetCurSel(index);
    // The page gets its size before it appears, and the focus comes last, when the page is
    // visible.
    if (CWnd* page = GetPage(index)) {
        SizePage(index);
        page->ShowWindow(SW_SHOW);
        RestoreFocus(index);
    }
    return 1;
}

// Forgets the pages without destroying their windows. The selected page is hidden first, while the
// selection and pages_ still lead to it.
void CTabCtrlSSL::RemoveAllPages()
{
    if (CWnd* page = GetPage(GetCurSel()))
        page->ShowWindow(SW_HIDE);
    pages_.clear();
    focus_.clear();
    ids_.clear();
    DeleteAllItems();
}

BOOL CTabCtrlSSL::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message == WM_NOTIFY) {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        // During TCN_SELCHANGING this is still the tab being left; by TCN_SELCHANGE it is the new
        // one.
        int current = GetCurSel();
        if (header->code == TCN_SELCHANGING) {
            // The hook runs while the old page is still shown; PageActivated, in turn, runs after
            // the new page is shown and before the sink is told.
            PageDeactivated(current, GetPageId(current));
            if (CWnd* page = GetPage(current)) {
                RememberFocus(current);
                page->ShowWindow(SW_HIDE);
            }
        } else if (header->code == TCN_SELCHANGE) {
            if (CWnd* page = GetPage(current)) {
                SizePage(current);
                page->ShowWindow(SW_SHOW);
                RestoreFocus(current);
            }
            PageActivated(current, GetPageId(current));
            if (sink_)
                sink_->OnTabActivated(current, GetPageId(current));
        }
    }
    return CTabCtrlEx::OnChildNotify(message, wParam, lParam, result);
}

void CTabCtrlSSL::OnSize(UINT type, int cx, int cy)
{
    CTabCtrlEx::OnSize(type, cx, cy);
    // Hidden pages are sized too.
    for (int i = 0; i < static_cast<int>(pages_.size()); ++i)
        SizePage(i);
}

void CTabCtrlSSL::OnLButtonDblClk(UINT flags, POINT point)
{
    CTabCtrlEx::OnLButtonDblClk(flags, point);
    if (GetCurSel() >= 0 && sink_)
        sink_->OnTabDblClk(GetCurSel());
}

void CTabCtrlSSL::OnRButtonDown(UINT flags, POINT point)
{
    int hit = HitTest(point);
    if (hit >= 0) {
        // The tab is activated first, so the sink finds it selected when it handles the click.
        ActivatePage(hit);
        if (sink_)
            sink_->OnTabRClick(hit);
    }
    CTabCtrlEx::OnRButtonDown(flags, point);
}

void CTabCtrlSSL::OnDestroy()
{
    // From last to first, each page is announced through PageDestroyed before its window is
    // destroyed, so an override can still use the window.
    for (int i = static_cast<int>(pages_.size()) - 1; i >= 0; --i) {
        PageDestroyed(i, ids_[i]);
        pages_[i].wnd->DestroyWindow();
    }
    pages_.clear();
    focus_.clear();
    ids_.clear();
    CTabCtrlEx::OnDestroy();
}

// --- CMemDC ----------------------------------------------------------------------------------------

CMemDC::CMemDC(CDC* target, const RECT* rect, bool copyBackground, Blank blank) : target_(target)
{
    // An empty or missing rectangle falls back to the target's image, then to the device its
    // painter draws on.
    if (rect && rect->right > rect->left && rect->bottom > rect->top) {
        rect_ = *rect;
    } else if (target && target->Image()) {
        rect_ = RECT{0, 0, target->Image()->width(), target->Image()->height()};
    } else if (target && target->Painter() && target->Painter()->device()) {
        rect_ = RECT{0, 0, target->Painter()->device()->width(), target->Painter()->device()->height()};
    }
    // At least one pixel each way, because a QPainter cannot draw on an empty image.
    const int width = std::max(1, rect_.right - rect_.left), height = std::max(1, rect_.bottom - rect_.top);
    if (copyBackground && target && target->Image()) {
        image_ = target->Image()->copy(qel::ui::ToQRect(rect_)).convertToFormat(QImage::Format_RGB32);
    } else if (copyBackground && target) {
        // A window's paint cannot be read back; a clear picture drawn over it leaves what lies
        // behind the window in place, as a copy of it would.
        image_ = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
        image_.fill(Qt::transparent);
    } else {
        image_ = QImage(width, height, QImage::Format_RGB32);
        image_.fill(blank == Blank::TargetBkColor && target ? qel::ui::ToQColor(target->GetBkColor())
                                                            : QColor(Qt::black));
    }
    AttachImage(&image_);
    // Drawing uses the target's coordinates: the rectangle's top-left is the origin.
    if (QPainter* p = Painter())
        p->translate(-rect_.left, -rect_.top);
}

CMemDC::~CMemDC()
{
    // Drawing has to end before the picture is read. The target must outlive this object, as the
    // copy happens here: for a rectangle starting at (10, 5), image pixel (2, 2) lands on the
    // target's (12, 7).
    End();
    if (target_ && target_->Painter())
        target_->Painter()->drawImage(QPoint(rect_.left, rect_.top), image_);
}
