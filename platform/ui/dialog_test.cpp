// Dialogs from templates, their keys and data exchange, the controls' notifications and menus.
#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QIcon>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPalette>
#include <QPixmap>
#include <QScreen>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <string>
#include <utility>
#include <vector>

#include "base/test/temp_dir.h"
#include "platform/ui/cdc.h"
#include "platform/ui/cdialog.h"
#include "platform/ui/cmenu.h"
#include "platform/ui/controls.h"
#include "platform/ui/gdi.h"
#include "platform/ui/hosts.h"
#include "platform/ui/treecolors.h"
#include "platform/ui/uiqueue.h"

namespace {

constexpr UINT kTemplate = 314;
constexpr UINT IDC_NAME = 1001, IDC_APPLY = 1002, IDC_CHECK = 1003;

// The dialog most of these tests share, with positions and sizes in dialog units. Each test
// registers it for itself, so that it can run alone and in whatever order. Apply starts disabled,
// and OK carries the default-button style that the Enter key and GetDefID go by.
void RegisterTestTemplate()
{
    DialogTemplate t;
    t.id = kTemplate;
    t.caption = "Input name";
    t.cx = 254;
    t.cy = 73;
    t.items = {
        {"Static", "Name:", 0xFFFF, 7, 9, 30, 8},
        {"Edit", "", IDC_NAME, 40, 7, 120, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP},
        {"Button", "Remember", IDC_CHECK, 40, 26, 80, 10, WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX},
        {"Button", "OK", IDOK, 143, 52, 50, 14, WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON},
        {"Button", "Cancel", IDCANCEL, 197, 52, 50, 14, WS_CHILD | WS_VISIBLE},
        {"Button", "Apply", IDC_APPLY, 7, 52, 50, 14, WS_CHILD | WS_VISIBLE | WS_DISABLED},
    };
    RegisterDialogTemplate(t);
}

// A dialog whose name and check mark travel through the data exchange. Both start with values that
// differ from an empty control, so a test can see them arrive. Since DoModal does not return until
// the dialog ends, a modal test puts its actions in onInit, which queues them with a zero timer;
// they then run inside the modal loop, with the dialog made.
class NameDialog : public CDialog {
public:
    NameDialog() : CDialog(kTemplate) {}
    void DoDataExchange(CDataExchange* dx) override
    {
        // The transfer comes before the check: on saving, DDV_MaxChars looks at the string that
        // DDX_Text has just read from the edit.
        DDX_Text(dx, IDC_NAME, name);
        DDV_MaxChars(dx, name, 23);
        DDX_Check(dx, IDC_CHECK, remember);
    }
    BOOL OnInitDialog() override
    {
        // The base handler runs first, so the hook finds the dialog already set up.
        CDialog::OnInitDialog();
        if (onInit)
            onInit(this);
        return TRUE;
    }
    std::string name = "camera 1";
    int remember = 1;
    std::function<void(NameDialog*)> onInit;
};

TEST(DialogTemplate, DialogUnitsBecomePixelsWithTheDialogFontsBaseUnits)
{
    // The rectangle's edges are mapped, not its width and height: the right edge is 7 + 30 = 37
    // units, and 37 * 1.5 = 55.5 becomes 56. Halves go up, as 10.5 to 11, while 146.25 below goes
    // down to 146, so the result is rounded and not just raised.
    RECT r{7, 9, 7 + 30, 9 + 8};
    MapDialogUnits(&r);
    // x * 6 / 4 and y * 13 / 8, each rounded.
    EXPECT_EQ(r.left, 11);    // 10.5
    EXPECT_EQ(r.top, 15);     // 14.625
    EXPECT_EQ(r.right, 56);   // 55.5
    EXPECT_EQ(r.bottom, 28);  // 27.625
    RECT dialog{0, 0, 186, 90};
    MapDialogUnits(&dialog);
    EXPECT_EQ(dialog.right, 279);
    EXPECT_EQ(dialog.bottom, 146);  // 146.25
}

TEST(DialogTemplate, ModelessDialogLaysOutItsControlsAtTheirPixelPositions)
{
    RegisterTestTemplate();
    CWnd panel;
    ASSERT_TRUE(panel.Create("QelPanel", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 500, 300}, nullptr, 0));
    NameDialog dialog;
    ASSERT_TRUE(dialog.Create(kTemplate, &panel));
    RECT client;
    dialog.GetClientRect(&client);
    EXPECT_EQ(client.right, 381);   // 254 * 1.5
    EXPECT_EQ(client.bottom, 119);  // 73 * 13 / 8 = 118.6
    // Edges are converted one by one here too. The edit's right edge is (40 + 120) * 1.5 = 240,
    // and its bottom is (7 + 14) * 13 / 8 = 34.125, hence 34.
    struct {
        UINT id;
        RECT pixels;
    } expected[] = {
        {IDC_NAME, {60, 11, 240, 34}},    // 40,7 120x14
        {IDOK, {215, 85, 290, 107}},      // 143,52 50x14 (214.5 -> 215, 84.5 -> 85)
        {IDCANCEL, {296, 85, 371, 107}},  // 197,52 (295.5 -> 296)
    };
    for (const auto& e : expected) {
        CWnd* item = dialog.GetDlgItem(static_cast<int>(e.id));
        ASSERT_NE(item, nullptr) << e.id;
        RECT r;
        item->GetWindowRect(&r);
        // GetWindowRect answers in screen coordinates; converting to the dialog's client area
        // takes the dialog's own place on the screen out of the comparison.
        dialog.ScreenToClient(&r);
        EXPECT_EQ(r.left, e.pixels.left) << e.id;
        EXPECT_EQ(r.top, e.pixels.top) << e.id;
        EXPECT_EQ(r.right, e.pixels.right) << e.id;
        EXPECT_EQ(r.bottom, e.pixels.bottom) << e.id;
    }
    EXPECT_STREQ(dialog.GetDlgItem(IDC_NAME)->GetRuntimeClassName(), "CEdit");
    EXPECT_EQ(dialog.GetDlgItem(IDC_NAME)->GetWin32ClassName(), "Edit");
    EXPECT_FALSE(dialog.GetDlgItem(IDC_APPLY)->IsWindowEnabled());
    EXPECT_EQ(dialog.GetWindowText(), "Input name");
    EXPECT_EQ(dialog.GetDlgItem(IDC_NAME)->GetWindowText(), "camera 1");  // DDX on init
    // The default id comes from the button with BS_DEFPUSHBUTTON in the template.
    EXPECT_EQ(dialog.GetDefID(), UINT{IDOK});
}

TEST(DialogModal, EndDialogReturnsItsResultAndOkSavesTheData)
{
    RegisterTestTemplate();
    NameDialog dialog;
    // The click is queued here and happens once DoModal runs its loop. OK must read the edit
    // before the window goes away, since the test looks at name afterwards.
    dialog.onInit = [](NameDialog* d) {
        QTimer::singleShot(0, [d] {
            d->GetDlgItem(IDC_NAME)->SetWindowText("gate");
            QTest::mouseClick(d->GetDlgItem(IDOK)->GetWidget(), Qt::LeftButton);
        });
    };
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.name, "gate");
    // The C++ object outlives its window: the handle is back to zero while name can still be read.
    EXPECT_EQ(dialog.m_hWnd, 0u);
}

TEST(DialogModal, EscapeCancelsAndEnterPressesTheDefaultButton)
{
    RegisterTestTemplate();
    NameDialog cancelled;
    // The text is changed before Escape, so that an exchange wrongly run on cancelling would show
    // up in name. The key goes to the edit and not to the dialog, as it does when the operator is
    // typing, so it has to find its way from the child to the dialog.
    cancelled.onInit = [](NameDialog* d) {
        QTimer::singleShot(0, [d] {
            d->GetDlgItem(IDC_NAME)->SetWindowText("not saved");
            QTest::keyClick(d->GetDlgItem(IDC_NAME)->GetWidget(), Qt::Key_Escape);
        });
    };
    EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
    EXPECT_EQ(cancelled.name, "camera 1");

    // A second dialog takes Enter by the same route, from within the edit. IDOK as the result
    // means that the default button was pressed.
    NameDialog entered;
    entered.onInit = [](NameDialog* d) {
        QTimer::singleShot(0, [d] { QTest::keyClick(d->GetDlgItem(IDC_NAME)->GetWidget(), Qt::Key_Return); });
    };
    EXPECT_EQ(entered.DoModal(), IDOK);
}

TEST(DialogModal, TextLongerThanTheDdvLimitIsRefused)
{
    RegisterTestTemplate();
    NameDialog dialog;
    bool refused = false;
    dialog.onInit = [&refused](NameDialog* d) {
        QTimer::singleShot(0, [d, &refused] {
            // The edit itself stops at 23 characters; text set from code is checked on saving.
            auto* edit = static_cast<CEdit*>(d->GetDlgItem(IDC_NAME));
            // The edit's own limit is lifted, so that the check in DoDataExchange is what stands
            // between the 24 characters and name; that check allows 23.
            edit->LimitText(0);
            edit->SetWindowText(std::string(24, 'x'));
            // UpdateData(TRUE) copies from the controls into the members and answers FALSE when a
            // check fails. A refusal does not close the dialog, so EndDialog must follow or
            // DoModal would not return.
            refused = !d->UpdateData(TRUE);
            d->EndDialog(IDCANCEL);
        });
    };
    dialog.DoModal();
    EXPECT_TRUE(refused);
}

TEST(DialogModal, AModalDialogTakesTheMouseFromAWindowThatCapturedIt)
{
    // A window captures the mouse on a press and, before the release, opens a modal box: the box
    // must get the clicks.
    RegisterTestTemplate();
    CWnd owner;
    ASSERT_TRUE(owner.Create("Owner", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 200, 100}, nullptr, 0));
    owner.SetCapture();
    ASSERT_EQ(CWnd::GetCapture(), &owner);
    NameDialog dialog;
    // Starts out as the owner, not null, so that the test also fails if the queued step does not
    // run.
    CWnd* captured = &owner;
    dialog.onInit = [&captured](NameDialog* d) {
        QTimer::singleShot(0, [d, &captured] {
            captured = CWnd::GetCapture();
            d->EndDialog(IDCANCEL);
        });
    };
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(captured, nullptr);
    // Leaves no capture behind for the tests that follow, should the modal dialog have failed to
    // take it.
    CWnd::ReleaseCapture();
}

TEST(DialogModal, MissingTemplateGivesMinusOne)
{
    // No template is registered under this id here, and the failure has to come back at once as
    // -1, without a modal loop that nothing could end.
    CDialog dialog(4242);
    EXPECT_EQ(dialog.DoModal(), -1);
}

// Notifications of the controls reach the parent as WM_COMMAND / WM_NOTIFY.
class Panel : public CWnd {
public:
    // The low word of wParam is the control's id and the high word its notification code.
    // Returning TRUE marks the command as handled.
    BOOL OnCommand(WPARAM wParam, LPARAM) override
    {
        commands.emplace_back(LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    }
    // The notification is recorded before it is answered, so a refused one is still seen. A
    // nonzero result means refusal and is given just to the two codes that ask beforehand,
    // TVN_ITEMEXPANDING and TCN_SELCHANGING, when the matching switch is set; other notifications
    // get zero.
    BOOL OnNotify(WPARAM, LPARAM lParam, LRESULT* result) override
    {
        auto* hdr = reinterpret_cast<NMHDR*>(lParam);
        notifications.emplace_back(static_cast<UINT>(hdr->idFrom), hdr->code);
        *result = (hdr->code == TVN_ITEMEXPANDING && refuseExpand) || (hdr->code == TCN_SELCHANGING && refuseTab);
        return TRUE;
    }
    // Pairs of control id and code in order of arrival, so that one comparison covers order,
    // number and sender.
    std::vector<std::pair<UINT, UINT>> commands;
    std::vector<std::pair<UINT, UINT>> notifications;
    bool refuseExpand = false;
    bool refuseTab = false;
};

TEST(Controls, ButtonEditAndListNotifyTheirParent)
{
    Panel panel;
    ASSERT_TRUE(panel.Create("QelPanel", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 400, 300}, nullptr, 0));
    CButton button;
    ASSERT_TRUE(button.Create("Go", WS_VISIBLE | BS_PUSHBUTTON, RECT{0, 0, 60, 20}, &panel, 10));
    CEdit edit;
    ASSERT_TRUE(edit.Create(WS_VISIBLE, RECT{0, 30, 100, 50}, &panel, 11));
    CListBox list;
    ASSERT_TRUE(list.Create(WS_VISIBLE, RECT{0, 60, 100, 160}, &panel, 12));
    list.AddString("one");
    list.AddString("two");
    list.SetCurSel(0);  // from code: no notification
    QTest::mouseClick(button.GetWidget(), Qt::LeftButton);
    edit.SetWindowText("x");
    RECT second;
    // The selection is taken away again, so that the click below is a change and not a second
    // choice of the same row.
    list.SetCurSel(-1);
    // In a Qt scroll area the viewport receives the mouse, not the list widget, so the click is
    // sent there. A y of 25 lies in the second row, as the index read back confirms.
    QTest::mouseClick(static_cast<QAbstractScrollArea*>(list.GetWidget())->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(10, 25));
    (void)second;
    // The whole list is compared, so extra notifications fail too. The edit reports a text set by
    // the program, while the list's two SetCurSel calls leave no trace and its single entry comes
    // from the mouse.
    std::vector<std::pair<UINT, UINT>> expected{{10, BN_CLICKED}, {11, EN_CHANGE}, {12, LBN_SELCHANGE}};
    EXPECT_EQ(panel.commands, expected);
    EXPECT_EQ(list.GetCurSel(), 1);
    std::string text;
    list.GetText(1, text);
    EXPECT_EQ(text, "two");
}

// A text wider than its box is shown from its beginning: the caret goes to the start.
TEST(Controls, AnEditsNewTextShowsItsBeginning)
{
    Panel panel;
    ASSERT_TRUE(panel.Create("QelPanel", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 400, 300}, nullptr, 0));
    CEdit edit;
    ASSERT_TRUE(edit.Create(WS_VISIBLE, RECT{0, 0, 60, 20}, &panel, 11));
    edit.SetWindowText("Display tags created within the last 24 hours");
    // Both start at -1, which is no caret position, so values that GetSel failed to fill in would
    // not pass for 0.
    int start = -1;
    int end = -1;
    edit.GetSel(start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 0);
}

// The limit holds what is typed; a text the program sets is kept whole, as by the system's edit.
TEST(Controls, AnEditsLimitHoldsWhatIsTypedNotWhatIsSet)
{
    // Forty characters, twice the limit of 20 used below, and still over it when one has been
    // deleted.
    const std::string forty = "0123456789abcdefghijABCDEFGHIJ0123456789";
    // One row of the table below. Of the 25 letters typed into an empty edit 20 fit, up to t;
    // after "12345" there is room for 15, up to o. After the long text nothing fits, and with one
    // character deleted the remaining 39 are still above 20, so the keys stay without effect.
    struct Case {
        const char* name;
        std::string set;     // set by the program before the keys
        bool limitAfterSet;  // LimitText(20) after the text is set, not before
        const char* typed;   // then typed at the end
        bool backspaceFirst;
        std::string expected;
    } cases[] = {
        {"set longer than the limit", forty, false, "", false, forty},
        {"limit below the text there", forty, true, "", false, forty},
        {"typed past the limit", "", false, "abcdefghijklmnopqrstuvwxy", false, "abcdefghijklmnopqrst"},
        {"typed after a short text", "12345", false, "abcdefghijklmnopqrstuvwxy", false, "12345abcdefghijklmno"},
        {"typed after a long text", forty, false, "xyz", false, forty},
        {"typed after shortening a long text", forty, false, "xyz", true, forty.substr(0, 39)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Panel panel;
        ASSERT_TRUE(panel.Create("QelPanel", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 400, 300}, nullptr, 0));
        CEdit edit;
        // A password edit shows dots, yet GetWindowText must give the real text, so the
        // comparisons below hold for it as well.
        ASSERT_TRUE(edit.Create(WS_VISIBLE | ES_PASSWORD, RECT{0, 0, 200, 20}, &panel, 11));
        if (!c.limitAfterSet)
            edit.LimitText(20);
        // With limitAfterSet the limit arrives when the longer text is already there, and must not
        // cut it then either.
        edit.SetWindowText(c.set);
        if (c.limitAfterSet)
            edit.LimitText(20);
        EXPECT_EQ(edit.GetWindowText(), c.set);
        auto* line = static_cast<QLineEdit*>(edit.GetWidget());
        line->setFocus();
        // A text set by the program leaves the caret at the start, so it is moved to the end
        // before typing; false means that nothing is selected, since a selection would be replaced
        // by the first key.
        line->end(false);
        if (c.backspaceFirst)
            QTest::keyClick(line, Qt::Key_Backspace);
        QTest::keyClicks(line, c.typed);
        EXPECT_EQ(edit.GetWindowText(), c.expected);
    }
}

TEST(Controls, TreeExpansionCanBeRefusedAndSelectionIsNotified)
{
    Panel panel;
    ASSERT_TRUE(panel.Create("QelPanel", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 300, 300}, nullptr, 0));
    CTreeCtrl tree;
    ASSERT_TRUE(tree.Create(WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT, RECT{0, 0, 200, 200}, &panel, 1006));
    HTREEITEM root = tree.InsertItem("Organisation");
    HTREEITEM cam = tree.InsertItem("Camera 1", root);
    // The number stored here is read back at the end through the selected item, which ties the
    // selection to this very item.
    tree.SetItemData(cam, 77);
    EXPECT_EQ(tree.GetCount(), 2u);
    EXPECT_EQ(tree.GetChildItem(root), cam);
    EXPECT_EQ(tree.GetParentItem(cam), root);
    auto* qtree = static_cast<QTreeWidget*>(tree.GetWidget());
    // Panel now answers TVN_ITEMEXPANDING with a refusal, and the tree must still read as closed
    // after the widget was told to expand.
    panel.refuseExpand = true;
    // An HTREEITEM is the address of the Qt item, and these tests rely on that whenever they cast
    // one to reach the widget directly.
    qtree->expandItem(reinterpret_cast<QTreeWidgetItem*>(root));  // as the operator's click does
    EXPECT_EQ(tree.GetItemState(root, TVIS_EXPANDED), 0u);
    panel.refuseExpand = false;
    qtree->expandItem(reinterpret_cast<QTreeWidgetItem*>(root));
    EXPECT_EQ(tree.GetItemState(root, TVIS_EXPANDED), UINT{TVIS_EXPANDED});
    // The expansions above have left their own notifications; they are cleared so that the
    // selection's can be counted alone.
    panel.notifications.clear();
    // Unlike the list box, the tree tells its parent about a selection made from code.
    tree.SelectItem(cam);
    ASSERT_EQ(panel.notifications.size(), 1u);
    EXPECT_EQ(panel.notifications[0], std::make_pair(UINT{1006}, UINT{TVN_SELCHANGED}));
    EXPECT_EQ(tree.GetItemData(tree.GetSelectedItem()), 77u);
    // The arguments are the new state and then the mask of bits it may change, so other state bits
    // of the item are left alone.
    tree.SetItemState(cam, TVIS_BOLD, TVIS_BOLD);
    EXPECT_EQ(tree.GetItemState(cam, TVIS_BOLD), UINT{TVIS_BOLD});
}

TEST(Controls, ATreeThatScrollsSidewaysShowsLongLabelsWholeAndOthersLookAsBefore)
{
    struct Case {
        const char* name;
        bool sideways;
        const char* label;
        // Expected:
        bool scrolls;
    };
    // The first and third cases use the same long label and differ in the sideways setting alone,
    // so a difference in scrolling comes from that setting. The second shows that the setting by
    // itself does not bring up scrolling.
    const Case cases[] = {
        {"a long label scrolls the tree sideways", true, "Camera 1-1-1 at the north gate of the yard", true},
        {"a short label keeps the column as wide as the tree", true, "Cam 1", false},
        {"a tree left as it was cuts a long label", false, "Camera 1-1-1 at the north gate of the yard", false},
    };
    for (const Case& c : cases) {
        Panel panel;
        ASSERT_TRUE(panel.Create("QelPanel", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 300, 300}, nullptr, 0));
        CTreeCtrl tree;
        ASSERT_TRUE(tree.Create(WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT, RECT{0, 0, 120, 200}, &panel, 1006));
        if (c.sideways)
            tree.ScrollSideways();
        HTREEITEM root = tree.InsertItem("Department 1");
        HTREEITEM device = tree.InsertItem("Encoder 1-1", root);
        tree.InsertItem(c.label, device);
        // Both parents are opened because a row under a closed one is not laid out and would not
        // count towards the column's width. The label sits on the third level, so its indentation
        // counts too.
        tree.Expand(root, TVE_EXPAND);
        tree.Expand(device, TVE_EXPAND);
        // Lets the view lay out the new rows before its column and scroll bar are measured.
        qel::ui::ProcessPendingMessages(50);
        auto* view = static_cast<QTreeWidget*>(tree.GetWidget());
        const int column = view->header()->sectionSize(0);
        // Asked through the base class because QTreeView's own override of this method is
        // protected, while QAbstractItemView's is public.
        const int needed = static_cast<QAbstractItemView*>(view)->sizeHintForColumn(0);
        // A scroll bar whose maximum is 0 has nowhere to go, so a maximum above 0 is the sign that
        // the tree scrolls sideways.
        EXPECT_EQ(view->horizontalScrollBar()->maximum() > 0, c.scrolls) << c.name;
        if (c.sideways)
            EXPECT_GE(column, needed) << c.name;
        // Never narrower than the tree: the rows' highlight spans it as before.
        EXPECT_EQ(column, c.scrolls ? needed : view->viewport()->width()) << c.name;
    }
}

TEST(Controls, TreeColoursAreSetAndResetOnTheWholeTree)
{
    Panel panel;
    ASSERT_TRUE(panel.Create("QelPanel", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 300, 300}, nullptr, 0));
    CTreeCtrl tree;
    ASSERT_TRUE(tree.Create(WS_VISIBLE, RECT{0, 0, 200, 200}, &panel, 1006));
    // A copy taken before the first colour is set, to compare with after the reset.
    const QPalette defaults = tree.GetWidget()->palette();
    // The setters return the colour that was set before, and CLR_INVALID stands for none. Passed
    // in, the same value removes the colour: the third and fourth calls return what the first two
    // had set and bring the original palette back.
    EXPECT_EQ(SetTreeTextColor(tree, RGB(255, 255, 0)), CLR_INVALID);
    EXPECT_EQ(SetTreeBkColor(tree, RGB(0, 0, 128)), CLR_INVALID);
    EXPECT_EQ(GetTreeTextColor(tree), RGB(255, 255, 0));
    EXPECT_EQ(tree.GetWidget()->palette().color(QPalette::Text), QColor(255, 255, 0));
    EXPECT_EQ(tree.GetWidget()->palette().color(QPalette::Base), QColor(0, 0, 128));
    EXPECT_EQ(SetTreeTextColor(tree, CLR_INVALID), RGB(255, 255, 0));
    EXPECT_EQ(SetTreeBkColor(tree, CLR_INVALID), RGB(0, 0, 128));
    EXPECT_EQ(GetTreeBkColor(tree), CLR_INVALID);
    EXPECT_EQ(tree.GetWidget()->palette().color(QPalette::Text), defaults.color(QPalette::Text));
    EXPECT_EQ(tree.GetWidget()->palette().color(QPalette::Base), defaults.color(QPalette::Base));
    CTreeCtrl unmade;  // no window: nothing kept
    EXPECT_EQ(SetTreeTextColor(unmade, RGB(1, 2, 3)), CLR_INVALID);
    EXPECT_EQ(GetTreeTextColor(unmade), CLR_INVALID);
}

// Records where it was pressed and then hands the press on. Without the call to the base class the
// tree would not select the item, which the test checks after its first click.
class ClickTree : public CTreeCtrl {
public:
    void OnLButtonDown(UINT flags, POINT point) override
    {
        downs.push_back(point);
        CTreeCtrl::OnLButtonDown(flags, point);
    }
    std::vector<POINT> downs;
};

TEST(Controls, TreeSeesClicksOnItsItemsAndStartsDrags)
{
    Panel panel;
    ASSERT_TRUE(panel.Create("QelPanel", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 300, 300}, nullptr, 0));
    ClickTree tree;
    ASSERT_TRUE(tree.Create(WS_VISIBLE, RECT{0, 0, 200, 200}, &panel, 1006));
    HTREEITEM cam = tree.InsertItem("Camera 1");
    tree.InsertItem("Camera 2");
    RECT r;
    ASSERT_TRUE(tree.GetItemRect(cam, &r, TRUE));
    // GetItemRect answers in the tree's client coordinates, while QTest needs a point in the
    // viewport, so the same spot is kept in both systems. The handler must report the first of
    // them.
    QPoint inItem((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    QWidget* viewport = static_cast<QAbstractScrollArea*>(tree.GetWidget())->viewport();
    QPoint onViewport = viewport->mapFrom(tree.GetWidget(), inItem);
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, onViewport);
    ASSERT_EQ(tree.downs.size(), 1u);
    EXPECT_EQ(tree.downs[0].x, inItem.x());  // in the tree's own client coordinates
    EXPECT_EQ(tree.downs[0].y, inItem.y());
    EXPECT_EQ(tree.GetSelectedItem(), cam);  // the tree's own handling still ran

    // The click above has produced notifications of its own; what is counted from here on belongs
    // to the drag.
    panel.notifications.clear();
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, onViewport);
    // The move is built by hand so that it states the left button as held: the first button
    // argument is empty, since a move has no button of its own, and the second carries what is
    // down. Its 30 pixels are well past Qt's default drag distance of 10.
    QMouseEvent move(QEvent::MouseMove, onViewport + QPoint(30, 0), viewport->mapToGlobal(onViewport + QPoint(30, 0)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, onViewport + QPoint(30, 0));
    // Counted rather than searched for, because a single drag must be announced once and not again
    // on later events.
    int drags = 0;
    for (const auto& n : panel.notifications)
        drags += n.second == TVN_BEGINDRAG;
    EXPECT_EQ(drags, 1);
}

// A parent that records the tree's check-box clicks and answers its label edits.
class LabelPanel : public CWnd {
public:
    // Plays the parent's part in a label edit and in clicks on check boxes. For a click it asks
    // the tree itself where the click fell and how the box stands, at the moment a real handler
    // would, so the order of turning the box and telling the parent becomes visible. For an edit,
    // a result of 1 refuses at the beginning but accepts the text at the end.
    BOOL OnNotify(WPARAM, LPARAM lParam, LRESULT* result) override
    {
        auto* hdr = reinterpret_cast<NMHDR*>(lParam);
        // The tree is found from the handle in the notification, so the panel needs no pointer to
        // it. The cast gives null if the sender is another kind of window.
        auto* tree = dynamic_cast<CTreeCtrl*>(CWnd::FromHandle(hdr->hwndFrom));
        if (hdr->code == NM_CLICK && tree != nullptr) {
            UINT flags = 0;
            HTREEITEM hit = tree->HitTest(tree->GetLastClickPoint(), &flags);
            clicks.push_back({hit, (flags & TVHT_ONITEMSTATEICON) != 0, tree->GetCheck(hit) != FALSE});
        } else if (hdr->code == TVN_BEGINLABELEDIT && tree != nullptr) {
            *result = refuseEdit ? 1 : 0;
            // The limit is set while the beginning is being announced, and the editor must keep it
            // for the typing that follows.
            if (!refuseEdit)
                tree->LimitEditText(5);
            ++begins;
        } else if (hdr->code == TVN_ENDLABELEDIT) {
            auto* info = reinterpret_cast<NMTVDISPINFO*>(lParam);
            // A null text is how a cancelled edit is told. It is tested first because a
            // std::string cannot be made from a null pointer.
            ends.push_back(info->item.pszText != nullptr ? std::string(info->item.pszText) : "<cancelled>");
            *result = keepText ? 1 : 0;
        }
        return TRUE;
    }
    // What one NM_CLICK handler saw: the item under the click, whether its check box was hit, and
    // how the box stood by then.
    struct Click {
        HTREEITEM item;
        bool onBox;
        bool checked;  // the state the handler sees
    };
    std::vector<Click> clicks;
    int begins = 0;
    std::vector<std::string> ends;
    bool refuseEdit = false;
    bool keepText = true;
};

TEST(Controls, TreeCheckBoxesTurnOverOnTheirBoxAndTellTheHit)
{
    LabelPanel panel;
    ASSERT_TRUE(panel.Create("QelPanel", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 300, 300}, nullptr, 0));
    CTreeCtrl tree;
    ASSERT_TRUE(tree.Create(WS_VISIBLE | TVS_CHECKBOXES, RECT{0, 0, 200, 200}, &panel, 1483));
    HTREEITEM cam = tree.InsertItem("Camera 1");
    HTREEITEM other = tree.InsertItem("Camera 2");
    EXPECT_FALSE(tree.GetCheck(cam));
    // A check box is kept as a state image: index 1 is the empty box, so setting that index
    // through SetItemState below clears the check as well.
    EXPECT_EQ(tree.GetItemState(cam, TVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(1));
    // From code: no notification, both ways of setting.
    tree.SetCheck(other);
    EXPECT_TRUE(tree.GetCheck(other));
    tree.SetItemState(other, INDEXTOSTATEIMAGEMASK(1), TVIS_STATEIMAGEMASK);
    EXPECT_FALSE(tree.GetCheck(other));
    EXPECT_TRUE(panel.clicks.empty());

    auto* qtree = static_cast<QTreeWidget*>(tree.GetWidget());
    QWidget* viewport = qtree->viewport();
    auto* qitem = reinterpret_cast<QTreeWidgetItem*>(cam);
    QRect row = qtree->visualItemRect(qitem);
    // The box sits at the row's left: find it by the hit test, then click it.
    QPoint box;
    // Walks along the middle of the row one pixel at a time until the hit test names the box. A
    // QPoint of (0, 0) counts as null, so box also serves as the sign that nothing was found yet.
    // The three pixels added on a hit move the click inside the box, off its edge.
    for (int x = row.left(); x < row.right() && box.isNull(); ++x) {
        UINT flags = 0;
        QPoint client = viewport->mapTo(qtree, QPoint(x, row.center().y()));
        // The hit test takes the tree's client coordinates, hence the mapping from the viewport
        // above. The flags are compared for equality, so that a spot reported as something else
        // besides the box is not taken.
        if (tree.HitTest(POINT{client.x(), client.y()}, &flags) == cam && flags == TVHT_ONITEMSTATEICON)
            box = QPoint(x + 3, row.center().y());
    }
    ASSERT_FALSE(box.isNull());
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, box);
    ASSERT_EQ(panel.clicks.size(), 1u);
    EXPECT_EQ(panel.clicks[0].item, cam);
    EXPECT_TRUE(panel.clicks[0].onBox);
    EXPECT_TRUE(panel.clicks[0].checked);  // turned over before the click is told
    // Near the right end of the row, far from the box. The click is still reported, but the check
    // set by the previous one must remain.
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(row.right() - 10, row.center().y()));
    ASSERT_EQ(panel.clicks.size(), 2u);
    EXPECT_FALSE(panel.clicks[1].onBox);  // on the label: the box stays
    EXPECT_TRUE(tree.GetCheck(cam));
    // A disabled tree takes no clicks.
    tree.EnableWindow(FALSE);
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, box);
    EXPECT_EQ(panel.clicks.size(), 2u);
    EXPECT_TRUE(tree.GetCheck(cam));
}

// The open label editor (closed ones wait for their deletion).
QLineEdit* OpenEditor(CTreeCtrl& tree)
{
    // The search covers children at every depth, so it finds the editor although it sits inside
    // the viewport. Null means that no edit is open.
    for (QLineEdit* line : tree.GetWidget()->findChildren<QLineEdit*>())
        if (line->isVisible())
            return line;
    return nullptr;
}

TEST(Controls, TreeLabelEditsAskTheParentAndKeepItsLimit)
{
    LabelPanel panel;
    ASSERT_TRUE(panel.Create("QelPanel", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 300, 300}, nullptr, 0));
    CTreeCtrl tree;
    ASSERT_TRUE(tree.Create(WS_VISIBLE | TVS_EDITLABELS, RECT{0, 0, 200, 200}, &panel, 1440));
    HTREEITEM group = tree.InsertItem("Group A");
    // A refusal at the beginning makes EditLabel fail, and the parent hears of no end, since no
    // edit took place.
    panel.refuseEdit = true;
    EXPECT_FALSE(tree.EditLabel(group));
    EXPECT_EQ(panel.begins, 1);
    EXPECT_TRUE(panel.ends.empty());

    panel.refuseEdit = false;
    ASSERT_TRUE(tree.EditLabel(group));
    auto* line = OpenEditor(tree);
    ASSERT_NE(line, nullptr);
    // With the old label selected, the first key replaces it, so the editor holds nothing but what
    // is typed here.
    line->selectAll();
    QTest::keyClicks(line, "Hall entrance");
    // The limit is 5 characters, and the space after "Hall" is the fifth.
    EXPECT_EQ(line->text().toStdString(), "Hall ");  // at most the limit the begin set
    panel.keepText = false;
    // FALSE ends the edit by offering the text, TRUE by cancelling it. The call succeeds even when
    // the parent turns the text down, so its answer does not say whether the label changed;
    // GetItemText does.
    EXPECT_TRUE(tree.EndEditLabelNow(FALSE));
    ASSERT_EQ(panel.ends.size(), 1u);
    EXPECT_EQ(panel.ends[0], "Hall ");
    EXPECT_EQ(tree.GetItemText(group), "Group A");  // refused: the old text stays
    EXPECT_FALSE(tree.IsEditingLabel());

    // The same route with the parent accepting, after which the item takes the new text.
    panel.keepText = true;
    ASSERT_TRUE(tree.EditLabel(group));
    line = OpenEditor(tree);
    ASSERT_NE(line, nullptr);
    line->setText("Gate");
    EXPECT_TRUE(tree.EndEditLabelNow(FALSE));
    ASSERT_EQ(panel.ends.size(), 2u);
    EXPECT_EQ(panel.ends[1], "Gate");
    EXPECT_EQ(tree.GetItemText(group), "Gate");

    // A cancelled edit is announced as well, and the label from the previous edit stays although
    // keepText is still set.
    ASSERT_TRUE(tree.EditLabel(group));
    EXPECT_TRUE(tree.EndEditLabelNow(TRUE));
    ASSERT_EQ(panel.ends.size(), 3u);
    EXPECT_EQ(panel.ends[2], "<cancelled>");
    EXPECT_EQ(tree.GetItemText(group), "Gate");
}

// An item keeps its text itself (no column values): texts of every kind come back as they were
// given, through the control and the view's model, and a new text or picture is announced for
// the item's own cell, so the view repaints it.
TEST(Controls, TreeItemTextsComeBackWholeAndTheirChangesReachTheView)
{
    CWnd parent;
    ASSERT_TRUE(parent.Create("QelPanel", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 300, 300}, nullptr, 0));
    CTreeCtrl tree;
    ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 280, 280}, &parent, 100));
    auto* widget = qobject_cast<QTreeWidget*>(tree.GetWidget());
    ASSERT_NE(widget, nullptr);
    // One literal is split in two because the d after the escape is a hexadecimal digit and would
    // be read as part of it. The text with a zero byte is given its length, 3 + 1 + 6 = 10, since
    // it would otherwise end at the zero.
    const std::string texts[] = {"", "Camera 1-44000-10",
                                 "Eingang S\xc3\xbc"
                                 "d \xe5\x8d\x97\xe9\x97\xa8",
                                 std::string("nul\0inside", 10), std::string(1024, 'x')};
    HTREEITEM root = tree.InsertItem("Department");
    for (const std::string& text : texts) {
        HTREEITEM item = tree.InsertItem(text, root);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(tree.GetItemText(item), text);
        // The text is also read through the model, which is how the view gets it, for showing as
        // well as for editing. Both roles must agree with the control.
        const QModelIndex index = widget->indexFromItem(reinterpret_cast<QTreeWidgetItem*>(item));
        EXPECT_EQ(index.data(Qt::DisplayRole).toString(), QString::fromStdString(text));
        EXPECT_EQ(index.data(Qt::EditRole).toString(), QString::fromStdString(text));
        // Zero columns shows that Qt's own storage for column values stays empty, even though the
        // model returns a text.
        EXPECT_EQ(reinterpret_cast<QTreeWidgetItem*>(item)->columnCount(), 0);
    }
    // Bytes that are not UTF-8 read back as the view shows them.
    HTREEITEM odd = tree.InsertItem("bad \xff byte", root);
    // Bytes that are not valid UTF-8 are replaced on the way into a QString, so the expected text
    // goes through the same conversion instead of being compared with the original bytes.
    EXPECT_EQ(tree.GetItemText(odd), QString::fromStdString("bad \xff byte").toStdString());

    std::vector<std::pair<QModelIndex, QModelIndex>> changes;
    QObject::connect(widget->model(), &QAbstractItemModel::dataChanged, widget,
                     [&](const QModelIndex& from, const QModelIndex& to) { changes.emplace_back(from, to); });
    // A plain model index holds as long as the rows stay as they are. From here on the test
    // changes texts and pictures but inserts nothing, so the index can be kept.
    const QModelIndex rootIndex = widget->indexFromItem(reinterpret_cast<QTreeWidgetItem*>(root));
    ASSERT_TRUE(tree.SetItemText(root, "Hall"));
    ASSERT_EQ(changes.size(), 1u);
    // The range announced begins and ends at the root's own cell, so the view has no reason to
    // repaint other rows.
    EXPECT_EQ(changes[0].first, rootIndex);
    EXPECT_EQ(changes[0].second, rootIndex);
    EXPECT_EQ(tree.GetItemText(root), "Hall");
    EXPECT_EQ(rootIndex.data().toString(), QString("Hall"));
    ASSERT_TRUE(tree.SetItemText(root, "Hall"));  // the same text: no notice
    EXPECT_EQ(changes.size(), 1u);
    reinterpret_cast<QTreeWidgetItem*>(root)->setIcon(0, QIcon(QPixmap(16, 16)));
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[1].second, rootIndex);
    EXPECT_FALSE(rootIndex.data(Qt::DecorationRole).value<QIcon>().isNull());
    // A picture that is not an icon is kept too, and an icon replaces it.
    reinterpret_cast<QTreeWidgetItem*>(root)->setData(0, Qt::DecorationRole, QColor(Qt::red));
    EXPECT_EQ(rootIndex.data(Qt::DecorationRole).value<QColor>(), QColor(Qt::red));
    reinterpret_cast<QTreeWidgetItem*>(root)->setIcon(0, QIcon(QPixmap(16, 16)));
    // The type is compared because the role must now hold an icon again; a colour left over from
    // the step before would be another type.
    EXPECT_EQ(rootIndex.data(Qt::DecorationRole).metaType(), QMetaType::fromType<QIcon>());
    // The window is taken down while the vector that the connected lambda writes to by reference
    // still exists.
    parent.DestroyWindow();
}

// A parent that colours its static controls and leaves other kinds to the base class. It notes
// whom it was asked about, so a test can see that buttons ask too, although they get no colours of
// their own here.
class SkinnedPanel : public CWnd {
public:
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT kind) override
    {
        // A call without a control is recorded as -1, so that it cannot be mistaken for one of the
        // ids in use.
        asked.emplace_back(wnd ? wnd->GetDlgCtrlID() : -1, kind);
        if (kind != CTLCOLOR_STATIC)
            return CWnd::OnCtlColor(dc, wnd, kind);
        dc->SetTextColor(RGB(255, 0, 0));
        dc->SetBkMode(TRANSPARENT);
        return &background;
    }
    // A member and not a local, because OnCtlColor returns its address and the caller reads the
    // brush after the handler has returned.
    CBrush background{RGB(0, 0, 128)};
    std::vector<std::pair<int, UINT>> asked;
};

TEST(Controls, ParentGivesControlColoursThroughOnCtlColor)
{
    SkinnedPanel panel;
    ASSERT_TRUE(panel.Create("QelPanel", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 200, 100}, nullptr, 0));
    CStatic label;
    ASSERT_TRUE(label.Create("Hello", WS_VISIBLE, RECT{0, 0, 100, 20}, &panel, 5));
    CButton push;
    ASSERT_TRUE(push.Create("Go", WS_VISIBLE, RECT{0, 30, 60, 50}, &panel, 6));
    // The controls ask their parent while messages are handled, so those have to run before the
    // colours are looked at.
    qel::ui::ProcessPendingMessages(20);
    QImage shown = label.GetWidget()->grab().toImage();
    // The label is 100 by 20 pixels and its text starts at the left, so (97, 17), near the lower
    // right corner, shows the background.
    EXPECT_EQ(QColor(shown.pixel(97, 17)), QColor(0, 0, 128));
    EXPECT_EQ(label.GetWidget()->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    bool askedStatic = false, askedButton = false;
    // A control may ask more than once, so the test looks for each pair somewhere in the list and
    // does not expect a fixed number.
    for (const auto& a : panel.asked) {
        askedStatic = askedStatic || a == std::make_pair(5, UINT{CTLCOLOR_STATIC});
        askedButton = askedButton || a == std::make_pair(6, UINT{CTLCOLOR_BTN});
    }
    EXPECT_TRUE(askedStatic);
    EXPECT_TRUE(askedButton);
}

TEST(Controls, TabChangeCanBeRefused)
{
    Panel panel;
    ASSERT_TRUE(panel.Create("QelPanel", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 300, 100}, nullptr, 0));
    CTabCtrl tabs;
    ASSERT_TRUE(tabs.Create(WS_VISIBLE, RECT{0, 0, 300, 30}, &panel, 1200));
    tabs.InsertItem(0, "Device");
    tabs.InsertItem(1, "Favourite");
    RECT second;
    // The tab's place depends on fonts and style, so the point to click is taken from the control
    // and not written down.
    ASSERT_TRUE(tabs.GetItemRect(1, &second));
    QPoint click((second.left + second.right) / 2, (second.top + second.bottom) / 2);
    panel.refuseTab = true;
    QTest::mouseClick(tabs.GetWidget(), Qt::LeftButton, Qt::NoModifier, click);
    // Pending messages run before the check, so that a tab change arriving late would be caught as
    // well.
    qel::ui::ProcessPendingMessages(10);
    EXPECT_EQ(tabs.GetCurSel(), 0);
    panel.refuseTab = false;
    // The refused attempt has recorded its own TCN_SELCHANGING. It is cleared so that the list
    // below shows one accepted change: the question first, then the news.
    panel.notifications.clear();
    QTest::mouseClick(tabs.GetWidget(), Qt::LeftButton, Qt::NoModifier, click);
    EXPECT_EQ(tabs.GetCurSel(), 1);
    std::vector<std::pair<UINT, UINT>> expected{{1200, TCN_SELCHANGING}, {1200, TCN_SELCHANGE}};
    EXPECT_EQ(panel.notifications, expected);
}

TEST(Controls, ReportListColumnsItemsAndHitTest)
{
    Panel panel;
    ASSERT_TRUE(panel.Create("QelPanel", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 400, 300}, nullptr, 0));
    CListCtrl list;
    ASSERT_TRUE(list.Create(WS_VISIBLE | LVS_REPORT, RECT{0, 0, 300, 200}, &panel, 1300));
    list.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_CHECKBOXES);
    list.InsertColumn(0, "Time", LVCFMT_LEFT, 120);
    list.InsertColumn(1, "Event", LVCFMT_LEFT, 150);
    EXPECT_EQ(list.InsertItem(0, "10:00"), 0);
    EXPECT_EQ(list.InsertItem(1, "10:01"), 1);
    list.SetItemText(1, 1, "Alarm");
    list.SetCheck(1);
    EXPECT_EQ(list.GetItemText(1, 1), "Alarm");
    EXPECT_TRUE(list.GetCheck(1));
    EXPECT_FALSE(list.GetCheck(0));
    RECT row;
    ASSERT_TRUE(list.GetItemRect(1, &row));
    int sub = -1;
    // The first column is 120 wide, so an x of 130 falls into the second, which is sub-item 1. The
    // row's middle comes from GetItemRect, as its height is not fixed here.
    EXPECT_EQ(list.SubItemHitTest(POINT{130, (row.top + row.bottom) / 2}, &sub), 1);
    EXPECT_EQ(sub, 1);
    list.SetItemSelected(1, TRUE);
    // A start of -1 means that the search begins before the first row, so row 0 is looked at too.
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 1);
    EXPECT_TRUE(list.DeleteItem(0));
    // With row 0 gone the other row moves up, and one remains. The deletion is the last thing the
    // parent was told.
    EXPECT_EQ(list.GetItemCount(), 1);
    EXPECT_EQ(panel.notifications.back(), std::make_pair(UINT{1300}, UINT{LVN_DELETEITEM}));
}

// The header's notifications go to its parent, which is the list and not the panel, so they are
// caught by overriding the list's own OnNotify.
class TrackedList : public CListCtrl {
public:
    BOOL OnNotify(WPARAM, LPARAM lParam, LRESULT*) override
    {
        auto* nm = reinterpret_cast<NMHEADER*>(lParam);
        // The code in hdr, which comes first in the structure, is looked at before the other
        // fields, because they have a meaning only for a header notification.
        if (nm->hdr.code == HDN_ENDTRACK)
            tracked.emplace_back(nm->iItem, nm->cxy);
        return TRUE;
    }
    std::vector<std::pair<int, int>> tracked;
};

TEST(Controls, ColumnResizedByTheOperatorSendsHdnEndTrack)
{
    Panel panel;
    ASSERT_TRUE(panel.Create("QelPanel", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 400, 300}, nullptr, 0));
    TrackedList list;
    ASSERT_TRUE(list.Create(WS_VISIBLE | LVS_REPORT, RECT{0, 0, 300, 200}, &panel, 1301));
    list.InsertColumn(0, "Time", LVCFMT_LEFT, 120);
    list.InsertColumn(1, "Event", LVCFMT_LEFT, 150);
    list.SetColumnWidth(0, 100);  // from code: no notification
    EXPECT_TRUE(list.tracked.empty());
    // Resizing the Qt header directly stands for the operator's drag: the control did not start
    // the change itself, so it has to report it with the column and its new width.
    static_cast<QTreeWidget*>(list.GetWidget())->header()->resizeSection(1, 90);  // as a drag does
    ASSERT_EQ(list.tracked.size(), 1u);
    EXPECT_EQ(list.tracked[0], std::make_pair(1, 90));
}

TEST(Controls, ComboKeepsItemDataAndNotifiesUserChoices)
{
    Panel panel;
    ASSERT_TRUE(panel.Create("QelPanel", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 300, 100}, nullptr, 0));
    CComboBox combo;
    ASSERT_TRUE(combo.Create(WS_VISIBLE | CBS_DROPDOWNLIST, RECT{0, 0, 150, 24}, &panel, 1400));
    combo.AddString("Main stream");
    combo.AddString("Sub stream");
    combo.SetItemData(1, 2);
    EXPECT_EQ(combo.SetCurSel(1), 1);
    // Neither adding items nor choosing one from code may send WM_COMMAND.
    EXPECT_TRUE(panel.commands.empty());
    EXPECT_EQ(combo.GetItemData(combo.GetCurSel()), 2u);
    // The search takes in the whole list when it starts from -1, and it ignores upper and lower
    // case, as the lookup text shows.
    EXPECT_EQ(combo.FindStringExact(-1, "sub STREAM"), 1);
    EXPECT_EQ(combo.GetEditChild(), nullptr);
    CComboBox editable;
    ASSERT_TRUE(editable.Create(WS_VISIBLE | CBS_DROPDOWN, RECT{0, 30, 150, 54}, &panel, 1401));
    ASSERT_NE(editable.GetEditChild(), nullptr);
    // The edit inside an editable combo box carries the fixed id 1001, as on Windows. A pure
    // drop-down list has no such edit, hence the null above.
    EXPECT_EQ(editable.GetEditChild()->GetDlgCtrlID(), 1001);
}

// A drop-down list opens under its field, whatever item is chosen, and above the field when the
// screen has no room below it; the field itself stays uncovered.
TEST(Controls, ADropListOpensUnderItsFieldOrAboveItAtTheScreensFoot)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The first three rows open near the top of the screen with the first item, a later item and
    // no item chosen, since some styles lay the list over the field to match the choice. In the
    // last row the panel begins 40 pixels above the foot; the field ends 27 pixels into it, which
    // leaves 13 below, too few for five items.
    const struct {
        int top;  // of the panel, from the screen's top
        int items, chosen;
        bool under;
    } cases[] = {{40, 1, 0, true}, {40, 5, 3, true}, {40, 3, -1, true}, {screen.height() - 40, 5, 2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.items) + " items, chosen " + std::to_string(c.chosen) + " at " +
                     std::to_string(c.top));
        Panel panel;
        ASSERT_TRUE(
            panel.Create("QelPanel", "", WS_POPUP | WS_VISIBLE,
                         RECT{screen.left() + 40, screen.top() + c.top, screen.left() + 340, screen.top() + c.top + 30},
                         nullptr, 0));
        CComboBox combo;
        ASSERT_TRUE(combo.Create(WS_VISIBLE | CBS_DROPDOWNLIST, RECT{10, 3, 160, 27}, &panel, 1400));
        for (int i = 0; i < c.items; ++i)
            combo.AddString("Preset " + std::to_string(i + 1));
        combo.SetCurSel(c.chosen);
        auto* box = qobject_cast<QComboBox*>(combo.GetWidget());
        box->showPopup();
        // The list's view sits in a separate top-level window, and it is that window's place on
        // the screen that matters, frame included.
        QWidget* list = box->view()->window();
        ASSERT_TRUE(QTest::qWaitFor([&] { return list->isVisible(); }, 10000));
        // The field is converted to screen coordinates to be comparable with the popup's geometry.
        const QRect field(box->mapToGlobal(QPoint(0, 0)), box->size());
        const QRect shown = list->geometry();
        EXPECT_FALSE(shown.intersects(field))
            << "list " << shown.y() << "+" << shown.height() << ", field " << field.y() << "+" << field.height();
        // QRect::bottom() is the last row inside the rectangle, so a list that touches the field
        // starts one below it: a field at 43 with a height of 24 has its bottom at 66, and the
        // list starts at 67.
        if (c.under)
            EXPECT_EQ(shown.top(), field.bottom() + 1);
        else
            EXPECT_EQ(shown.bottom(), field.top() - 1);
        EXPECT_TRUE(screen.contains(shown));
        // Every item is in the list.
        EXPECT_GE(box->view()->viewport()->height(), c.items * box->view()->sizeHintForRow(0) - 1);
        box->hidePopup();
    }
}

// An item shows its unchecked or checked picture as its check state says, as the Qt host shows it.
TEST(Menus, AnItemsPictureFollowsItsCheckState)
{
    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    menu.AppendMenu(MF_STRING, 32837, "Search By Channel");
    menu.AppendMenu(MF_STRING, 32835, "Search By Device");
    // Pictures of one plain colour, so that a single pixel tells which of the two an action shows.
    QImage red(13, 13, QImage::Format_ARGB32);
    red.fill(QColor(255, 0, 0));
    QImage blue(13, 13, QImage::Format_ARGB32);
    blue.fill(QColor(0, 0, 255));
    CBitmap unchecked, checked;
    ASSERT_TRUE(unchecked.CreateFromImage(red));
    ASSERT_TRUE(checked.CreateFromImage(blue));
    EXPECT_TRUE(menu.SetMenuItemBitmaps(32837, MF_BYCOMMAND, &unchecked, &checked));
    // A command that the menu does not have is reported as a failure.
    EXPECT_FALSE(menu.SetMenuItemBitmaps(40000, MF_BYCOMMAND, &unchecked, &checked));
    // The middle pixel is read, away from edges that scaling could blend.
    auto centre = [](QAction* action) { return action->icon().pixmap(13, 13).toImage().pixel(6, 6); };

    QMenu shown;
    qel::ui::AddMenuItems(&shown, menu);
    ASSERT_EQ(shown.actions().size(), 2);
    EXPECT_EQ(shown.actions()[0]->text(), "Search By Channel");
    EXPECT_EQ(centre(shown.actions()[0]), qRgb(255, 0, 0));
    EXPECT_TRUE(shown.actions()[1]->icon().isNull());

    menu.CheckMenuItem(32837, MF_BYCOMMAND | MF_CHECKED);
    // The check mark is set after the first Qt menu was filled, so a second one is filled from the
    // same CMenu to show the new state.
    QMenu again;
    qel::ui::AddMenuItems(&again, menu);
    ASSERT_EQ(again.actions().size(), 2);
    EXPECT_EQ(centre(again.actions()[0]), qRgb(0, 0, 255));
}

TEST(Menus, PopupReturnsTheChosenCommandThroughTheHost)
{
    // The scripted host stands in for a popup on the screen: it answers with prepared commands and
    // keeps what it was asked to show, so the test does not wait for an operator.
    auto host = std::make_shared<qel::ui::ScriptedMenuHost>();
    qel::ui::Hosts::Set(host);
    CMenu menu, layouts;
    ASSERT_TRUE(menu.CreatePopupMenu());
    ASSERT_TRUE(layouts.CreatePopupMenu());
    layouts.AppendMenu(MF_STRING, 32771, "1 window");
    layouts.AppendMenu(MF_STRING, 32772, "4 windows");
    menu.AppendMenu(MF_STRING, 32794, "Snapshot");
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(MF_POPUP, layouts.GetSafeHmenu(), "Layout");
    menu.AppendMenu(MF_STRING | MF_GRAYED, 32800, "Record");
    // The radio mark is set through the outer menu although both commands live in the submenu, so
    // the search has to go down into it.
    menu.CheckMenuRadioItem(32771, 32772, 32772, MF_BYCOMMAND);
    EXPECT_EQ(menu.GetMenuItemCount(), 4);
    // An entry that opens a submenu has no command of its own, and its id is reported as not
    // found. Positions count the separator, which is why the submenu is at 2.
    EXPECT_EQ(menu.GetMenuItemID(2), kMenuItemNotFound);
    ASSERT_NE(menu.GetSubMenu(2), nullptr);
    EXPECT_EQ(menu.GetSubMenu(2)->GetMenuItemID(1), 32772u);
    // The return value is the state before the call, so enabling the greyed item answers
    // MF_GRAYED. It is greyed again afterwards, because the popup below needs it disabled.
    EXPECT_EQ(menu.EnableMenuItem(32800, MF_BYCOMMAND | MF_ENABLED), UINT{MF_GRAYED});
    menu.EnableMenuItem(32800, MF_BYCOMMAND | MF_GRAYED);

    Panel owner;
    ASSERT_TRUE(owner.Create("QelPanel", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 100, 100}, nullptr, 0));
    // One answer for each of the three popups that follow, in order: an item of the submenu, the
    // greyed item and an ordinary one.
    host->choices = {32771, 32800, 32794};
    EXPECT_EQ(menu.TrackPopupMenu(TPM_RIGHTBUTTON | TPM_RETURNCMD, 10, 10, &owner), 32771);
    EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD, 10, 10, &owner), 0);  // a greyed item can't be chosen
    EXPECT_TRUE(menu.TrackPopupMenu(0, 10, 10, &owner));               // without RETURNCMD: WM_COMMAND, posted
    // The command is posted and not sent, so the owner has nothing until pending messages are run.
    // The two earlier calls used TPM_RETURNCMD and left no command either.
    EXPECT_TRUE(owner.commands.empty());
    qel::ui::ProcessPendingMessages(10);
    ASSERT_EQ(owner.commands.size(), 1u);
    EXPECT_EQ(owner.commands[0].first, 32794u);
    std::vector<std::string> expected{
        "[ ] Snapshot (32794)",       "-", "Layout >", "  [ ] 1 window (32771)", "  [x] 4 windows (32772)",
        "[ ] Record (32800) disabled"};
    // What the host was shown the first time: two spaces of indentation for the submenu's items, x
    // for the radio mark, and the greyed entry marked as disabled.
    EXPECT_EQ(host->shown.front(), expected);
    // Setting an empty host takes the scripted one away, so that later menus do not meet its
    // answers.
    qel::ui::Hosts::Set(std::shared_ptr<qel::ui::IMenuHost>());
}

// A list made from the template and then attached to the dialog's own object (DDX_Control).
// Registers a template of one control filling the dialog (5 dialog units of margin), then makes
// the dialog from it and shows it.
bool ShowOneControlDialog(CDialog& dialog, UINT templateId, const char* windowClass, UINT itemId, int cy, DWORD style)
{
    DialogTemplate t;
    t.id = templateId;
    t.cx = 200;
    t.cy = cy;
    // The width is 200 less the margin on both sides, 190 units; with a cy of 120 the control is
    // 110 units high.
    t.items = {{windowClass, "", itemId, 5, 5, 190, cy - 10, WS_CHILD | WS_VISIBLE | style}};
    RegisterDialogTemplate(t);
    if (!dialog.Create(templateId, nullptr))
        return false;
    dialog.ShowWindow(SW_SHOW);
    return true;
}

// Holds a list object of its own that takes over the control the template made. Clicks are
// counted, not just noted, because an answer from both objects would show as 2.
class ListDialog : public CDialog {
public:
    static constexpr UINT kListTemplate = 315, IDC_LIST = 1010;
    ListDialog() : CDialog(kListTemplate) {}
    // The exchange runs while the dialog is being set up, so the member is attached to the control
    // by the time Create has returned.
    void DoDataExchange(CDataExchange* dx) override { DDX_Control(dx, IDC_LIST, list); }
    BOOL OnNotify(WPARAM, LPARAM lParam, LRESULT*) override
    {
        auto* hdr = reinterpret_cast<NMHDR*>(lParam);
        if (hdr->code == NM_CLICK)
            ++clicks;
        return TRUE;
    }
    CListCtrl list;
    int clicks = 0;
};

TEST(Controls, AListAttachedByDataExchangeAnswersOnceThroughItsNewObject)
{
    ListDialog dialog;
    ASSERT_TRUE(ShowOneControlDialog(dialog, ListDialog::kListTemplate, "SysListView32", ListDialog::IDC_LIST, 120,
                                     LVS_REPORT));
    ASSERT_NE(dialog.list.m_hWnd, 0u);
    // The template's object no longer holds the list: its connections stay quiet.
    EXPECT_EQ(dialog.list.InsertColumn(0, "Name", LVCFMT_LEFT, 80), 0);
    EXPECT_EQ(dialog.list.InsertColumn(1, "State", LVCFMT_LEFT, 60), 1);
    ASSERT_EQ(dialog.list.InsertItem(0, "camera 1"), 0);
    auto* tree = qobject_cast<QTreeWidget*>(dialog.list.GetWidget());
    ASSERT_NE(tree, nullptr);
    // Moving a column makes the header signal its change. A connection still tied to the
    // template's object would act on it here.
    tree->header()->resizeSection(0, 120);
    qel::ui::ProcessPendingMessages(50);
    const QRect row = tree->visualItemRect(tree->topLevelItem(0));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    // One click must be told once: 2 would mean that the former object still answers, 0 that the
    // new one was not connected.
    EXPECT_EQ(dialog.clicks, 1);
    dialog.DestroyWindow();
}

// A tab control made from the template and then attached to the dialog's own object.
class TabDialog : public CDialog {
public:
    // TreeDialog below uses the same template number, so this dialog's template must be registered
    // right before it is created, as ShowOneControlDialog does.
    static constexpr UINT kTabTemplate = 316, IDC_TABS = 1011;
    TabDialog() : CDialog(kTabTemplate) {}
    void DoDataExchange(CDataExchange* dx) override { DDX_Control(dx, IDC_TABS, tabs); }
    BOOL OnNotify(WPARAM, LPARAM lParam, LRESULT*) override
    {
        auto* hdr = reinterpret_cast<NMHDR*>(lParam);
        if (hdr->code == TCN_SELCHANGE)
            ++changes;
        return TRUE;
    }
    CTabCtrl tabs;
    int changes = 0;
};

TEST(Controls, ATabControlAttachedByDataExchangeAnswersOnceThroughItsNewObject)
{
    TabDialog dialog;
    ASSERT_TRUE(ShowOneControlDialog(dialog, TabDialog::kTabTemplate, "SysTabControl32", TabDialog::IDC_TABS, 60, 0));
    dialog.tabs.InsertItem(0, "Tasks");
    dialog.tabs.InsertItem(1, "Projects");
    qel::ui::ProcessPendingMessages(20);
    RECT second{};
    ASSERT_TRUE(dialog.tabs.GetItemRect(1, &second));
    QTest::mouseClick(dialog.tabs.GetWidget(), Qt::LeftButton, Qt::NoModifier,
                      QPoint((second.left + second.right) / 2, (second.top + second.bottom) / 2));
    EXPECT_EQ(dialog.tabs.GetCurSel(), 1);
    // The change counts once, although two C++ objects have held this control in turn. Both tabs
    // were added after the attachment, through the dialog's own object.
    EXPECT_EQ(dialog.changes, 1);
    dialog.DestroyWindow();
}

// A tree made from the template and then attached to the dialog's own object (DDX_Control).
class TreeDialog : public CDialog {
public:
    static constexpr UINT kTreeTemplate = 316, IDC_TREE = 1011;
    TreeDialog() : CDialog(kTreeTemplate) {}
    void DoDataExchange(CDataExchange* dx) override { DDX_Control(dx, IDC_TREE, tree); }
    // Right and left clicks are counted apart, since they reach the tree by different Qt signals
    // and one of the two routes could be doubled alone.
    BOOL OnNotify(WPARAM, LPARAM lParam, LRESULT*) override
    {
        auto* hdr = reinterpret_cast<NMHDR*>(lParam);
        if (hdr->code == NM_RCLICK)
            ++rightClicks;
        if (hdr->code == NM_CLICK)
            ++clicks;
        return TRUE;
    }
    CTreeCtrl tree;
    int rightClicks = 0, clicks = 0;
};

TEST(Controls, ATreeAttachedByDataExchangeAnswersOnceThroughItsNewObject)
{
    TreeDialog dialog;
    ASSERT_TRUE(ShowOneControlDialog(dialog, TreeDialog::kTreeTemplate, "SysTreeView32", TreeDialog::IDC_TREE, 120, 0));
    ASSERT_NE(dialog.tree.InsertItem("controller"), nullptr);
    auto* widget = qobject_cast<QTreeWidget*>(dialog.tree.GetWidget());
    ASSERT_NE(widget, nullptr);
    qel::ui::ProcessPendingMessages(50);
    // The item's rectangle is in viewport coordinates. The mouse click can use it as it is, but
    // the context menu signal carries a point of the widget, hence the mapping in the next step.
    const QRect row = widget->visualItemRect(widget->topLevelItem(0));
    // The template's object no longer holds the tree: its connections stay quiet (a right click
    // through it reached a tree it no longer had).
    emit widget->customContextMenuRequested(widget->viewport()->mapTo(widget, row.center()));
    QTest::mouseClick(widget->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    EXPECT_EQ(dialog.rightClicks, 1);
    EXPECT_EQ(dialog.clicks, 1);
    dialog.DestroyWindow();
}

// A shaped window's picture: transparent outside its region, as the screen shows it.
TEST(Controls, AShapedWindowsPictureIsTransparentOutsideItsRegion)
{
    CWnd window;
    ASSERT_TRUE(window.Create(nullptr, "shaped", WS_POPUP | WS_VISIBLE, RECT{0, 0, 120, 80}, nullptr, 0));
    CRgn region;
    // The region leaves a border of 4 pixels on each side of the 120 by 80 window. The points (1,
    // 1) and (118, 78) checked below lie in that border, and (60, 40) is the middle.
    ASSERT_TRUE(region.CreateRectRgn(4, 4, 116, 76));
    window.SetWindowRgn(&region, TRUE);
    TempDir dir;
    const std::string path = dir.path() + "/shaped.png";
    ASSERT_TRUE(qel::ui::SaveWindowImage(&window, path));
    const QImage saved(QString::fromStdString(path));
    // The picture keeps the window's full width and is not cropped to the region, so positions in
    // it match those in the window.
    ASSERT_EQ(saved.width(), 120);
    EXPECT_EQ(saved.pixelColor(1, 1).alpha(), 0);
    EXPECT_EQ(saved.pixelColor(118, 78).alpha(), 0);
    EXPECT_EQ(saved.pixelColor(60, 40).alpha(), 255);
    // A null region removes the shape. The second picture goes to the same path, so it must
    // replace the first, and the corner that was transparent is opaque now.
    window.SetWindowRgn(nullptr, TRUE);
    ASSERT_TRUE(qel::ui::SaveWindowImage(&window, path));
    EXPECT_EQ(QImage(QString::fromStdString(path)).pixelColor(1, 1).alpha(), 255);
    window.DestroyWindow();
}

}  // namespace
