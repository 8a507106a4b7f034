/*
 * Runs a sheet of pages chosen from a list of titles. AddPage creates each page as a hidden child
 * and adds its title, so a row of the list and the entries of items_ and pages_ share one index. A
 * page change goes through the list's selection: SelectItem posts LBN_SELCHANGE, OnCommand
 * receives it and ShowPage swaps the visible page. Save and Resume walk pages_ in order, taking
 * the controls' values into each page before it writes them. Pages are added after the sheet's
 * OnInitDialog has attached the list.
 */
#include "client/settings/stepdialog.h"

#include <QFont>
#include <QFontMetrics>
#include <QListWidget>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "client/skin/barskin.h"
#include "platform/ui/dialogitems.h"
#include "platform/ui/dialogtemplates.h"
#include "platform/win/filepath.h"
#include "ui/toolkit/messagedlg.h"
#include "ui/toolkit/skincommon.h"
#include "ui/toolkit/skinpalette.h"

namespace {

QString Css(COLORREF c)
{
    return QString("rgb(%1,%2,%3)").arg(GetRValue(c)).arg(GetGValue(c)).arg(GetBValue(c));
}

}  // namespace

// --- the list of page titles -------------------------------------------------------------------

COLORREF CSelectListBox::TextColor(COLORREF fontColor)
{
    constexpr double kReadable = 4.5;
    const QColor back = qel::ui::ToQColor(kBackColor);
    const QColor font = qel::ui::ToQColor(fontColor);
    QColor text = font;
    // Darkens in steps of 5 % until the contrast reaches kReadable; a colour that is readable at
    // once stays as it is. Each step scales the original colour, not the last result, so the hue
    // holds: a channel of 200 is 100 at step 10. Step 20 is black and ends the search.
    for (int step = 1; step <= 20 && qel::toolkit::ContrastRatio(text, back) < kReadable; ++step) {
        const double k = 1.0 - step / 20.0;
        text = QColor(static_cast<int>(font.red() * k), static_cast<int>(font.green() * k),
                      static_cast<int>(font.blue() * k));
    }
    return RGB(text.red(), text.green(), text.blue());
}

// The arg calls fill the lowest marker still open, so their order follows the numbers, not the
// places in the text: ground and text colour, height, selected frame, padding. The padding is
// kTextLeft - 1 because the frame takes one pixel.
void CSelectListBox::OnWidgetAttached()
{
    CListBox::OnWidgetAttached();
    const qel::toolkit::SharedSkin& skin = qel::toolkit::GetSharedSkin();
    // Every item has a frame, in the ground's colour unless selected: the style keeps an item's
    // padding only when it has one, so each title starts kTextLeft from the item's left.
    if (QWidget* w = GetWidget())
        w->setStyleSheet(QString("QListWidget{background:%1;border:none;color:%2;}"
                                 "QListWidget::item{height:%3px;padding-left:%5px;color:%2;border:1px solid %1;}"
                                 "QListWidget::item:selected{background:%1;color:%2;border:1px solid %4;}")
                             .arg(Css(kBackColor), Css(TextColor(skin.fontColor)))
                             .arg(kItemHeight)
                             .arg(Css(skin.tabBorderColor))
                             .arg(kTextLeft - 1));
}

void CSelectListBox::AddItem(const std::string& text, int image)
{
    items_.push_back(Item{text, image});
    AddString(text);
    if (auto* list = qobject_cast<QListWidget*>(GetWidget())) {
        QListWidgetItem* item = list->item(list->count() - 1);
        item->setSizeHint(QSize(0, kItemHeight));
    }
    if (items_.size() == 1)
        SelectItem(0);
}

// Moves the bold face to the chosen row and tells the parent. The notice is posted, not sent, so
// the page changes only when the message loop runs; pages added in the same handler are then all
// in pages_, and ShowPage sets the Next button from the full count.
void CSelectListBox::SelectItem(int index)
{
    SetCurSel(index);
    if (auto* list = qobject_cast<QListWidget*>(GetWidget()))
        for (int i = 0; i < list->count(); ++i) {
            QFont font = list->font();
            font.setBold(i == index);
            list->item(i)->setFont(font);
        }
    if (CWnd* parent = GetParent())
        parent->PostMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), LBN_SELCHANGE), static_cast<LPARAM>(m_hWnd));
}

int CSelectListBox::ItemFromPoint(POINT point) const
{
    const int index = point.y / kItemHeight;
    // The test of point.y is needed because division rounds towards zero: a point just above the
    // list would otherwise count as row 0.
    return point.y >= 0 && index < static_cast<int>(items_.size()) ? index : -1;
}

int CSelectListBox::WidthForTitles() const
{
    constexpr int kFrameAndMargin = 8;
    QWidget* w = GetWidget();
    if (w == nullptr)
        return 0;
    // Measured in bold, the face of the selected title, so that selecting a row can't make its
    // text outgrow the list.
    QFont bold = w->font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    int widest = 0;
    for (const Item& item : items_)
        widest = std::max(widest, metrics.horizontalAdvance(QString::fromStdString(item.text)));
    return kTextLeft + widest + kFrameAndMargin;
}

// --- the pages' base -----------------------------------------------------------------------------

BOOL CMyDlgFrame::OnInitDialog()
{
    CDialog::OnInitDialog();
    translate_.Dialog(this);
    // AddTip puts its tools into toolTip_, so a page adds its tips only after this step.
    toolTip_.Create(this);
    for (CWnd* child = GetWindow(GW_CHILD); child != nullptr; child = child->GetWindow(GW_HWNDNEXT))
        if (auto* button = dynamic_cast<CWinXPButtonST*>(child)) {
            button->SetRounded(true);
            button->SetSkinColors();
        }
    return TRUE;
}

void CMyDlgFrame::AddTip(UINT id, const std::string& text)
{
    const std::string tip = translate_(text);
    // The translated tip is kept even when the page has no such control; TipOf reads this list and
    // returns the first entry for an id.
    tips_.emplace_back(id, tip);
    if (CWnd* control = GetDlgItem(static_cast<int>(id)))
        toolTip_.AddTool(control, tip);
    toolTip_.Activate(TRUE);
}

std::string CMyDlgFrame::TipOf(UINT id) const
{
    for (const auto& [control, text] : tips_)
        if (control == id)
            return text;
    return {};
}

HBRUSH CMyDlgFrame::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor)
{
    return FrameCtlColor(dc, wnd, ctlColor, &dialogBrush_, &editBrush_);
}

// --- the sheet -----------------------------------------------------------------------------------

CStepDialog::CStepDialog(const std::string& title, const ClientContext& context, CWnd* parent)
    : CPopDlgFrame(title, kTemplateId, parent, kFrameCloseButton, true), context_(context), translate_(context)
{
    RegisterTemplate();
}

void CStepDialog::RegisterTemplate()
{
    // The right-hand controls end at 358 (124 + 234 and 316 + 42), which leaves the same margin of
    // 8 as on the left. IDC_STEP_AREA is not visible: it only marks the rectangle the pages take.
    RegisterDialogTemplate(
        kTemplateId, 366, 212, WS_POPUP | DS_SETFONT,
        {
            {"ListBox", "", IDC_STEP_LIST, 8, 26, 108, 156, WS_CHILD | WS_VISIBLE | WS_TABSTOP},
            {"Static", "Step Title", IDC_STEP_TITLE, 124, 26, 234, 12, WS_CHILD | WS_VISIBLE},
            {"Static", "Place step corresponding dialog", IDC_STEP_AREA, 124, 42, 234, 140, WS_CHILD},
            {"Button", "Last(&P)", IDC_STEP_LAST, 124, 190, 44, 14, dlgitem::kTabStop},
            {"Button", "Next(&N)", IDC_STEP_NEXT, 172, 190, 44, 14, dlgitem::kTabStop},
            {"Button", "Save(&F)", IDC_STEP_SAVE, 220, 190, 44, 14, dlgitem::kTabStop},
            {"Button", "Cancel(&C)", IDC_STEP_CANCEL, 268, 190, 44, 14, dlgitem::kTabStop},
            {"Button", "Resume", IDC_STEP_RESUME, 316, 190, 42, 14, dlgitem::kTabStop},
        });
}

BOOL CStepDialog::OnInitDialog()
{
    CPopDlgFrame::OnInitDialog();
    translate_.Dialog(this);
    list_.SubclassDlgItem(IDC_STEP_LIST, this);
    title_.SubclassDlgItem(IDC_STEP_TITLE, this);
    const UINT ids[] = {IDC_STEP_LAST, IDC_STEP_NEXT, IDC_STEP_SAVE, IDC_STEP_CANCEL, IDC_STEP_RESUME};
    for (int i = 0; i < 5; ++i) {
        buttons_[i].SubclassDlgItem(ids[i], this);
        buttons_[i].SetSkinColors();
    }
    return TRUE;
}

// A page that can't be created is left out of both the list and pages_, so the indexes stay in
// step. The sheet keeps the bare pointer and never deletes it; the page must outlive its use here.
void CStepDialog::AddPage(const std::string& title, const std::string& caption, CMyDlgFrame* page, int image)
{
    if (page == nullptr || !page->Create(page->TemplateId(), this))
        return;
    // As a child window the page is placed in the sheet's client coordinates, which is what area
    // holds after ScreenToClient.
    page->ModifyStyle(WS_POPUP | WS_CAPTION | DS_MODALFRAME, WS_CHILD);
    RECT area{};
    if (CWnd* placeholder = GetDlgItem(IDC_STEP_AREA)) {
        placeholder->GetWindowRect(&area);
        ScreenToClient(&area);
    }
    page->ShowWindow(SW_HIDE);
    page->MoveWindow(area);
    page->SetWindowText(caption);
    // The page goes in before its title, because adding the first title selects row 0 and ShowPage
    // looks that index up here.
    pages_.push_back(page);
    list_.AddItem(title, image);  // the first item is selected, which shows its page
    FitListToTitles();
}

void CStepDialog::FitListToTitles()
{
    RECT list{};
    list_.GetWindowRect(&list);
    ScreenToClient(&list);
    const int grow = list_.WidthForTitles() - static_cast<int>(list.right - list.left);
    if (grow <= 0)
        return;
    // Everything right of the list moves, hidden windows too: the pages already added and the
    // IDC_STEP_AREA marker, from which the next AddPage takes its place. With a list 200 wide and
    // titles needing 230, they move 30 to the right, and the sheet widens by 30 and starts 15
    // further left.
    for (CWnd* child = GetWindow(GW_CHILD); child != nullptr; child = child->GetWindow(GW_HWNDNEXT)) {
        RECT r{};
        child->GetWindowRect(&r);
        ScreenToClient(&r);
        if (child->m_hWnd != list_.m_hWnd && r.left >= list.right)
            child->MoveWindow(r.left + grow, r.top, r.right - r.left, r.bottom - r.top);
    }
    list_.MoveWindow(list.left, list.top, list.right - list.left + grow, list.bottom - list.top);
    // The sheet grows on both sides, so that it stays where it was centred.
    RECT sheet{};
    GetWindowRect(&sheet);
    MoveWindow(sheet.left - grow / 2, sheet.top, sheet.right - sheet.left + grow, sheet.bottom - sheet.top);
}

void CStepDialog::ShowPage(int index)
{
    // A repeated notice for the page already shown ends here, as does an index without a page.
    if (index < 0 || index >= static_cast<int>(pages_.size()) || index == current_)
        return;
    if (current_ >= 0)
        pages_[static_cast<size_t>(current_)]->ShowWindow(SW_HIDE);
    CMyDlgFrame* page = pages_[static_cast<size_t>(index)];
    // SW_SHOWNA shows the page without activating it.
    page->ShowWindow(SW_SHOWNA);
    title_.SetWindowText(page->GetWindowText());
    CWnd* last = GetDlgItem(IDC_STEP_LAST);
    CWnd* next = GetDlgItem(IDC_STEP_NEXT);
    last->EnableWindow(index > 0);
    next->EnableWindow(index + 1 < static_cast<int>(pages_.size()));
    current_ = index;
}

void CStepDialog::OnSave()
{
    // Pages never shown are saved as well; their controls exist since AddPage. UpdateData comes
    // first because SaveSettings writes the members, not the controls.
    for (CMyDlgFrame* page : pages_) {
        page->UpdateData(TRUE);
        page->SaveSettings();
    }
    EndDialog(IDOK);
}

void CStepDialog::OnResume()
{
    // Nothing changes until the file has opened and the question is confirmed.
    const std::string file = qel::ResolvePath(context_.RootPath() + "Default_Config.ini");
    if (!std::ifstream(file).is_open()) {
        ShowSystemPromptBox(translate_("The file is not exit!"), MB_ICONEXCLAMATION);
        return;
    }
    if (ShowSystemPromptBox(translate_("Are you sure to resume?"), MB_OKCANCEL | MB_ICONEXCLAMATION) == IDCANCEL)
        return;
    // UpdateData reads the controls back into the members, so LoadDefaults must leave the defaults
    // in the controls, or the old values would be saved. The values are written at once and the
    // sheet stays open; a later Cancel doesn't bring the old ones back.
    for (CMyDlgFrame* page : pages_) {
        page->LoadDefaults();
        page->UpdateData(TRUE);
        page->SaveSettings();
    }
}

BOOL CStepDialog::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const int selected = list_.GetCurSel();
    switch (id) {
        case IDC_STEP_LIST:
            if (HIWORD(wParam) == LBN_SELCHANGE)
                ShowPage(selected);
            return TRUE;
        // Last and Next only move the selection; the posted notice then comes back as
        // IDC_STEP_LIST and changes the page, so the list and the page can't disagree for long.
        case IDC_STEP_LAST:
            if (selected >= 1)
                list_.SelectItem(selected - 1);
            return TRUE;
        case IDC_STEP_NEXT:
            if (selected + 1 < list_.GetCount())
                list_.SelectItem(selected + 1);
            return TRUE;
        case IDC_STEP_SAVE:
            OnSave();
            return TRUE;
        case IDC_STEP_CANCEL:
            EndDialog(IDCANCEL);
            return TRUE;
        case IDC_STEP_RESUME:
            OnResume();
            return TRUE;
        default:
            return CPopDlgFrame::OnCommand(wParam, lParam);
    }
}
