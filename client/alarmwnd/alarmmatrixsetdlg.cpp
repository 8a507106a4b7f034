/*
 * Fills a window count box and a tree with check boxes from the store's alarm matrix document,
 * keeps the ticks consistent, and turns them back into a document on Save. The tree and the box
 * must be filled before the document is shown, because it is matched against both. Saving rebuilds
 * the working document from the ticks, uploads it, and copies it to the live one only after
 * success. Along the way tickedOutputs_ counts ticked outputs and decoderFlag_ records that a
 * decoder was touched.
 */
#include "client/alarmwnd/alarmmatrixsetdlg.h"

#include <QFont>
#include <QWidget>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "client/alarmwnd/alarmmatrixrules.h"
#include "client/shell/initlanguage.h"
#include "client/talk/talkskin.h"
#include "model/datastore/datacenter.h"
#include "model/documents/xmlalarmmatrixparser.h"
#include "platform/ui/dialogitems.h"
#include "platform/ui/dialogtemplates.h"
#include "ui/toolkit/messagedlg.h"

// The base reads the caption from services before services_ moves it away; the snapshot therefore
// uses services_.store, which needs services_ declared before snapshot_. The template must be
// registered before Create looks it up by its id.
CAlarmMatrixSetDlg::CAlarmMatrixSetDlg(Services services, CWnd* parent)
    : CPopDlgFrame(services.translate("AlarmVideoMatrix"), IDD_ALARM_MATRIX_SET, parent, kFrameCloseButton, true),
      services_(std::move(services)),
      snapshot_(services_.store)
{
    RegisterTemplate();
}

// Ends the window while this class's members and overrides still exist.
CAlarmMatrixSetDlg::~CAlarmMatrixSetDlg()
{
    DestroyWindow();
}

void CAlarmMatrixSetDlg::RegisterTemplate()
{
    const DWORD tree =
        dlgitem::kTabStop | TVS_CHECKBOXES | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS;
    RegisterDialogTemplateOnce(
        IDD_ALARM_MATRIX_SET, 173, 247, WS_POPUP | DS_SETFONT,
        {
            {"Static", "Alarm Video Windows", 0xFFFF, 10, 26, 80, 10, dlgitem::kChild},
            {"ComboBox", "", IDC_ALARM_MATRIX_WINDOWS, 96, 24, 66, 80, dlgitem::kTabStop | CBS_DROPDOWNLIST},
            {"Button", "Select Matrixs", IDC_ALARM_MATRIX_GROUP, 7, 42, 159, 176, dlgitem::kGroup},
            {"SysTreeView32", "", IDC_ALARM_MATRIX_TREE, 13, 54, 147, 158, tree},
            // Never shown and without effect.
            {"Button", "", IDC_ALARM_MATRIX_UNUSED, 13, 200, 10, 10, WS_CHILD | BS_AUTOCHECKBOX},
            {"Static", "", 0xFFFF, 26, 200, 60, 10, WS_CHILD},
            {"Button", "Save", IDOK, 34, 226, 48, 14, dlgitem::kTabStop},
            {"Button", "Exit", IDCANCEL, 92, 226, 48, 14, dlgitem::kTabStop},
        });
}

BOOL CAlarmMatrixSetDlg::Create(CWnd* parent)
{
    return CDialog::Create(IDD_ALARM_MATRIX_SET, parent);
}

void CAlarmMatrixSetDlg::Warn(const std::string& text)
{
    ShowMessageBoxEx(this, services_.translate(text), services_.translate("System Prompt"), MB_ICONEXCLAMATION);
}

void CAlarmMatrixSetDlg::DoDataExchange(CDataExchange* dx)
{
    CPopDlgFrame::DoDataExchange(dx);
    DDX_Controls(dx, {
                         {IDOK, saveButton_},
                         {IDCANCEL, exitButton_},
                         {IDC_ALARM_MATRIX_WINDOWS, windowCount_},
                         {IDC_ALARM_MATRIX_TREE, tree_},
                         {IDC_ALARM_MATRIX_GROUP, group_},
                     });
}

BOOL CAlarmMatrixSetDlg::OnInitDialog()
{
    CPopDlgFrame::OnInitDialog();
    services_.translate.Dialog(this);
    lastResult_ = 0;
    for (CWinXPButtonST* b : {&saveButton_, &exitButton_})
        qel::talk::SkinButton(*b);
    qel::talk::SkinCombo(windowCount_, nullptr);
    // The frame of the tree has a font of its own.
    if (QWidget* frame = group_.GetWidget())
        frame->setFont(QFont(QStringLiteral("MS Shell Dlg"), 8));
    // Tooltips show at once and wrap at 190 pixels.
    if (QWidget* widget = tree_.GetWidget())
        widget->setStyleSheet(QStringLiteral("QToolTip { max-width: 190px; }"));
    // Cleared before the document loads, because a ticked output found there sets it again.
    // Unticking does not reset it, so once a decoder was touched a save without outputs passes.
    decoderFlag_ = 0;
    LoadTree();
    const int maxWindows = services_.MaxWindows();
    windowCount_.ResetContent();
    for (int count : alarmmatrixrules::WindowCounts(maxWindows))
        windowCount_.AddString(std::to_string(count));
    LoadFromDocument();
    return TRUE;
}

void CAlarmMatrixSetDlg::LoadTree()
{
    // Items carry the view's nodes as their data, so the old ones go before the snapshot is taken
    // anew.
    tree_.Clear();
    if (services_.view == nullptr) {
        snapshot_.SetStore(services_.store);
        snapshot_.Reload();
    }
    tree_.SetView(View());
    tree_.LoadTree(kTreeDepartments | kTreeDecoders, services_.HideEmptyDepartments(), false);
    if (HTREEITEM root = tree_.GetRootItem())
        tree_.Expand(root, TVE_EXPAND);
}

int CAlarmMatrixSetDlg::TypeOf(HTREEITEM item) const
{
    // The item data is the node itself. A null item gives -1, so the missing parent of a top item
    // may be passed in.
    const Node node = item != nullptr ? reinterpret_cast<Node>(tree_.GetItemData(item)) : nullptr;
    return node != nullptr ? View()->Type(node) : -1;
}

bool CAlarmMatrixSetDlg::IsOutput(HTREEITEM item) const
{
    return item != nullptr && TypeOf(item) == IOrganizationView::kChannel && IsDecoder(tree_.GetParentItem(item));
}

void CAlarmMatrixSetDlg::LoadFromDocument()
{
    CDataCenter* store = services_.store;
    if (store == nullptr)
        return;
    XMLAlarmMatrixParser& working = store->m_alarmMatrixEdit;
    // Edits go to this copy, so Exit leaves the live document as it was.
    store->WithAlarmMatrix([&](XMLAlarmMatrixParser& live) { working.CopyFrom(&live); });
    const int maxWindows = services_.MaxWindows();
    std::vector<int> counts;
    // Read back from the box so that the index found is a position in it. With 1 and 4 offered and
    // 9 in the document the index is -1: no selection, and a save asks for a count.
    for (int i = 0; i < windowCount_.GetCount(); ++i) {
        std::string text;
        windowCount_.GetLBText(i, text);
        counts.push_back(std::atoi(text.c_str()));
    }
    const int selected = alarmmatrixrules::SelectedCount(counts, working.wndCount, maxWindows);
    windowCount_.SetCurSel(selected);
    // CheckSelectedOutputs only adds ticks and counts up, so it needs a zero here and a tree
    // without ticks.
    tickedOutputs_ = 0;
    CheckSelectedOutputs();
}

void CAlarmMatrixSetDlg::CheckSelectedOutputs()
{
    CDataCenter* store = services_.store;
    if (store == nullptr)
        return;
    XMLAlarmMatrixParser& working = store->m_alarmMatrixEdit;
    for (AlarmMatrixEntry* entry = working.GetFirstMatrix(); entry != nullptr; entry = working.GetNextMatrix()) {
        HTREEITEM decoder = tree_.FindDecoderItem(entry->id);
        if (decoder == nullptr)
            continue;  // not in this operator's tree
        bool anyTicked = false;
        bool allSelected = true;
        for (HTREEITEM child = tree_.GetChildItem(decoder); child != nullptr; child = tree_.GetNextSiblingItem(child)) {
            const Node node = reinterpret_cast<Node>(tree_.GetItemData(child));
            if (node != nullptr && entry->IsChannelSelected(View()->ChannelNumber(node)) == 1) {
                tree_.SetCheck(child, TRUE);
                ++tickedOutputs_;
                decoderFlag_ = 1;
                anyTicked = true;
            } else {
                allSelected = false;
            }
        }
        // With 1 and 3 chosen out of four outputs, the count grows by 2 and the decoder is opened
        // but stays unticked. With all four chosen it is ticked, and its ancestors may follow.
        if (allSelected) {
            tree_.SetCheck(decoder, TRUE);
            CheckParents(decoder, TRUE);
        }
        if (anyTicked)
            tree_.ExpandToItem(decoder);
    }
}

// Spreads a tick or its removal to everything below item, depth first; item's own box is left to
// the caller.
void CAlarmMatrixSetDlg::CheckChildren(HTREEITEM item, BOOL check)
{
    if (item == nullptr || !tree_.ItemHasChildren(item))
        return;
    if (IsDecoder(item) || IsDecoder(tree_.GetParentItem(item)))
        decoderFlag_ = 1;
    for (HTREEITEM child = tree_.GetChildItem(item); child != nullptr; child = tree_.GetNextSiblingItem(child)) {
        if (IsDecoder(child))
            decoderFlag_ = 1;
        // Only a box that really changes moves the count: ticking a decoder with one of its four
        // outputs already ticked adds 3, not 4.
        if ((tree_.GetCheck(child) != FALSE) != (check != FALSE)) {
            tree_.SetCheck(child, check);
            if (IsOutput(child))
                tickedOutputs_ += check ? 1 : -1;
        }
        CheckChildren(child, check);
    }
}

// Climbs from item for as long as ancestors change. Unticking clears ancestors up to the first
// unticked one; ticking sets a parent only when its other children are all ticked. Stopping early
// relies on the ancestors having been consistent before the change.
void CAlarmMatrixSetDlg::CheckParents(HTREEITEM item, BOOL check)
{
    HTREEITEM handled = item;
    for (HTREEITEM parent = tree_.GetParentItem(item); parent != nullptr;
         handled = parent, parent = tree_.GetParentItem(parent)) {
        const bool ticked = tree_.GetCheck(parent) != FALSE;
        if (ticked == (check != FALSE))
            return;
        if (ticked) {
            tree_.SetCheck(parent, FALSE);
            continue;
        }
        for (HTREEITEM child = tree_.GetChildItem(parent); child != nullptr; child = tree_.GetNextSiblingItem(child))
            if (child != handled && !tree_.GetCheck(child))
                return;
        tree_.SetCheck(parent, TRUE);
    }
}

void CAlarmMatrixSetDlg::OnTreeCheck(HTREEITEM item, BOOL newCheck)
{
    if (item == nullptr)
        return;
    CheckChildren(item, newCheck);
    CheckParents(item, newCheck);
    // Outputs below a clicked decoder or department were counted in CheckChildren. A clicked
    // output has no children to count there, so it is counted here, once.
    if (IsOutput(item)) {
        tickedOutputs_ += newCheck ? 1 : -1;
        decoderFlag_ = 1;
    }
}

int CAlarmMatrixSetDlg::CollectSelection(HTREEITEM item, XMLAlarmMatrixParser* document)
{
    if (item == nullptr || document == nullptr)
        return -1;
    // The tree's top items are siblings of the root item.
    for (HTREEITEM at = item; at != nullptr; at = tree_.GetNextSiblingItem(at))
        CollectItem(at, document);
    return 0;
}

// Goes down through departments to decoders and ignores other types. A decoder's own tick is not
// consulted, so two ticked outputs out of four still give an entry with those two.
void CAlarmMatrixSetDlg::CollectItem(HTREEITEM item, XMLAlarmMatrixParser* document)
{
    const int type = TypeOf(item);
    if (type == IOrganizationView::kDepartment) {
        for (HTREEITEM child = tree_.GetChildItem(item); child != nullptr; child = tree_.GetNextSiblingItem(child))
            CollectItem(child, document);
        return;
    }
    if (type != IOrganizationView::kDecoder)
        return;
    const std::string id = View()->Id(reinterpret_cast<Node>(tree_.GetItemData(item)));
    for (HTREEITEM output = tree_.GetChildItem(item); output != nullptr; output = tree_.GetNextSiblingItem(output)) {
        if (!tree_.GetCheck(output))
            continue;
        // The entry is made at the first ticked output, so a decoder without ticks has none and
        // GetMatrixCount gives the number of decoders in use.
        AlarmMatrixEntry* entry = document->FindMatrix(id.c_str());
        if (entry == nullptr)
            entry = document->AddMatrix(id.c_str());
        if (entry != nullptr)
            entry->SetChannel(View()->ChannelNumber(reinterpret_cast<Node>(tree_.GetItemData(output))), 1);
    }
}

void CAlarmMatrixSetDlg::OnSave()
{
    CDataCenter* store = services_.store;
    const int selected = windowCount_.GetCurSel();
    std::string text;
    if (selected >= 0)
        windowCount_.GetLBText(selected, text);
    const int count = std::atoi(text.c_str());
    if (const std::string message =
            alarmmatrixrules::CheckSave({selected >= 0, count, decoderFlag_ != 0, tickedOutputs_});
        !message.empty()) {
        Warn(message);
        return;
    }
    if (store == nullptr)
        return;
    XMLAlarmMatrixParser& working = store->m_alarmMatrixEdit;
    // Starts empty, or outputs unticked since the document was loaded would stay chosen.
    working.ClearMatrices();
    if (CollectSelection(tree_.GetRootItem(), &working) != 0) {
        working.ClearMatrices();
        return;
    }
    // Decoders can be counted only after collecting. One output on each of two decoders is 2 for 9
    // windows, which passes CheckSave and is refused here.
    if (const std::string message = alarmmatrixrules::CheckDecoders(working.GetMatrixCount()); !message.empty()) {
        Warn(message);
        return;
    }
    working.wndCount = count;
    if (services_.upload && services_.upload()) {
        store->WithAlarmMatrix([&](XMLAlarmMatrixParser& live) { live.CopyFrom(&working); });
        ShowMessageBoxEx(this, services_.translate("Upload successfully!"), services_.translate("System Prompt"),
                         MB_OK);
        // The callback takes disabled while the document holds enable, so 0 becomes 1 and any
        // other value 0.
        if (services_.applyMatrixSettings)
            services_.applyMatrixSettings(working.enable == 0 ? 1 : 0, count);
    }
    // Also reached after a refused upload, so IDOK does not mean that the server took the
    // document.
    End(IDOK);
}

// Save, Exit and closing the frame all end here, which keeps LastResult right for modeless hosts
// too.
void CAlarmMatrixSetDlg::End(int result)
{
    lastResult_ = result;
    EndDialog(result);
}

BOOL CAlarmMatrixSetDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
            case IDOK:
                // OnSave decides whether to end the dialog; returning TRUE keeps the base from
                // acting on IDOK after a refused save.
                OnSave();
                return TRUE;
            case IDCANCEL:
                End(IDCANCEL);
                return TRUE;
            case IDC_ALARM_MATRIX_UNUSED:
                return TRUE;
            default:
                break;
        }
    }
    return CPopDlgFrame::OnCommand(wParam, lParam);
}

BOOL CAlarmMatrixSetDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (header->idFrom == IDC_ALARM_MATRIX_TREE && header->code == NM_CLICK) {
        UINT flags = 0;
        HTREEITEM item = tree_.HitTest(tree_.GetLastClickPoint(), &flags);
        // The box has already turned over: its tick now is the opposite of the one before.
        if (item != nullptr && (flags & TVHT_ONITEMSTATEICON))
            OnTreeCheck(item, tree_.GetCheck(item));
        *result = 0;
        return TRUE;
    }
    return CPopDlgFrame::OnNotify(wParam, lParam, result);
}

void CAlarmMatrixSetDlg::OnCancel()
{
    End(IDCANCEL);
}

void CAlarmMatrixSetDlg::CloseFrame()
{
    End(IDCANCEL);
}
