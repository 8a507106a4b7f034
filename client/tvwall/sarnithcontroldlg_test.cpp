// The screen controllers' window offscreen over a fixture organisation, a scripted browser and a
// recording switch: the tree of departments and controllers, the pages navigated, the menus, the
// success message, and a tree of departments only.
#include "client/tvwall/sarnithcontroldlg.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QPalette>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QWidget>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "client/monitor/monitortestsupport.h"
#include "client/shell/clientconfig.h"
#include "client/shell/initlanguage.h"
#include "platform/ui/treecolors.h"
#include "ui/toolkit/testorganization.h"

namespace {

using qel::monitor::testing::Boxes;
using qel::toolkit::testing::FixtureNode;
using qel::toolkit::testing::FixtureOrganization;

// An organisation of one root and one department, Hall, with three controllers and one device of
// another type. The controllers are added with the ids 12, 9 and 30, so the tree has to sort them,
// and as numbers: as text, "12" would come before "9".
struct Organisation : FixtureOrganization {
    FixtureNode* root = nullptr;
    FixtureNode* hall = nullptr;
    FixtureNode* Make(int type, const std::string& title, const std::string& id, const std::string& typeText = "",
                      const std::string& ip = "")
    {
        FixtureNode* n = FixtureOrganization::Make(type, title, id, typeText);
        n->ip = ip;
        n->rights = {{RIGHT_9023, 0}, {RIGHT_LIVE_VIEW, 0}};
        return n;
    }
    explicit Organisation(bool withControllers)
    {
        root = Make(IOrganizationView::kRoot, "Root", "0");
        hall = Make(IOrganizationView::kDepartment, "Hall", "d1");
        root->departments = {hall};
        if (withControllers) {
            // The camera's type text is not "7", so it must stay out of the tree. Bad wall's
            // address contains a line break, which the address parser refuses.
            hall->devices = {Make(IOrganizationView::kDevice, "Lobby camera", "5", "IPC", "10.0.0.5"),
                             Make(IOrganizationView::kDevice, "West wall", "12", "7", "127.0.0.1:8081"),
                             Make(IOrganizationView::kDevice, "East wall", "9", "7", "127.0.0.1:8080"),
                             Make(IOrganizationView::kDevice, "Bad wall", "30", "7", "127.0.0.1\r\nX: 1")};
        }
        view.root = root;
    }
};

// Builds the dialog over replaceable services: page visits collect in browser_, switches in
// switches_ and message boxes in boxes_, so a test drives the window and then reads what came out.
class SarnithWindow : public ::testing::Test {
protected:
    void Make(bool withControllers, const std::string& moreController = "")
    {
        organisation_ = std::make_unique<Organisation>(withControllers);
        // The extra controller must be in the organisation before Create, because OnInitDialog
        // loads the tree.
        if (!moreController.empty())
            organisation_->hall->devices.push_back(
                organisation_->Make(IOrganizationView::kDevice, moreController, "40", "7", "127.0.0.1:8090"));
        CSarnithControlDlg::Services services;
        services.context = &context_;
        services.organization = [this] { return &organisation_->view; };
        services.blankPage = "/opt/qel/Black.htm";
        services.browser = &browser_;
        // An entry is the "ip" text followed by " on" or " off". answer_ is read at call time, so
        // a test can change it between two switches.
        services.switchScreens = [this](const std::string& ip, int on) {
            switches_.push_back(ip + (on == 1 ? " on" : " off"));
            return answer_;
        };
        window_ = std::make_unique<CSarnithControlDlg>(nullptr, services);
        ASSERT_TRUE(window_->Create(IDD_SARNITH_CONTROL, nullptr));
        window_->ShowWindow(SW_SHOW);
    }
    // Lists three levels in display order, with one leading space for each level below the top, so
    // one comparison checks both order and nesting.
    std::vector<std::string> Titles()
    {
        std::vector<std::string> out;
        CMyTreeCtrl& tree = window_->Tree();
        for (HTREEITEM root = tree.GetRootItem(); root != nullptr; root = tree.GetNextSiblingItem(root)) {
            out.push_back(tree.GetItemText(root));
            for (HTREEITEM d = tree.GetChildItem(root); d != nullptr; d = tree.GetNextSiblingItem(d)) {
                out.push_back(" " + tree.GetItemText(d));
                for (HTREEITEM c = tree.GetChildItem(d); c != nullptr; c = tree.GetNextSiblingItem(c))
                    out.push_back("  " + tree.GetItemText(c));
            }
        }
        return out;
    }
    // Depth-first search over the whole tree, top-level siblings included; null links are pushed
    // too and skipped when popped. Returns the first item with that title, or nullptr.
    HTREEITEM Find(const std::string& title)
    {
        CMyTreeCtrl& tree = window_->Tree();
        std::vector<HTREEITEM> pending{tree.GetRootItem()};
        while (!pending.empty()) {
            HTREEITEM item = pending.back();
            pending.pop_back();
            if (item == nullptr)
                continue;
            if (tree.GetItemText(item) == title)
                return item;
            pending.push_back(tree.GetNextSiblingItem(item));
            pending.push_back(tree.GetChildItem(item));
        }
        return nullptr;
    }

    // The window's own configuration (the skin's colours) and an empty language.
    CClientConfig config_;
    CInitLanguage language_;
    const ClientContext context_{config_, language_};
    std::unique_ptr<Organisation> organisation_;
    qel::ui::ScriptedBrowserView browser_;
    // Declared after the context, the organisation and the browser it points to, so it is
    // destroyed before them.
    std::unique_ptr<CSarnithControlDlg> window_;
    std::vector<std::string> switches_;
    bool answer_ = true;
    Boxes boxes_;
};

TEST_F(SarnithWindow, TheTreeListsControllersByIdAndTheFirstOneShowsItsPage)
{
    Make(true);
    // Hall is the top item: the organisation's own root gets no item in this tree. The controllers
    // follow their ids 9, 12 and 30.
    EXPECT_EQ(Titles(), (std::vector<std::string>{"Hall", " East wall", " West wall", " Bad wall"}));
    // Opening the window gives exactly two navigations: the blank page, then that of East wall,
    // the first controller after sorting.
    EXPECT_EQ(browser_.navigated, (std::vector<std::string>{"/opt/qel/Black.htm", "http://127.0.0.1:8080/"}));
    EXPECT_EQ(window_->ItemImage(organisation_->hall->devices[1], nullptr, 0), 19);
    EXPECT_EQ(window_->ItemImage(organisation_->hall->devices[0], nullptr, 0), 1);
    EXPECT_EQ(window_->ItemImage(organisation_->hall, nullptr, 0), -1);

    CMyTreeCtrl& tree = window_->Tree();
    tree.SelectItem(Find("Hall"));      // a department keeps the page
    tree.SelectItem(Find("Bad wall"));  // a text that is not an address navigates nowhere
    tree.SelectItem(Find("West wall"));
    EXPECT_EQ(browser_.LocationURL(), "http://127.0.0.1:8081/");
    // Hall and Bad wall added nothing, so West wall's page takes the count from 2 to 3.
    EXPECT_EQ(browser_.navigated.size(), 3u);

    window_->ClearTree();
    window_->LoadControllerTree();
    window_->ShowBlankPage();
    EXPECT_EQ(browser_.LocationURL(), "/opt/qel/Black.htm");
    EXPECT_TRUE(tree.GetItemState(tree.GetRootItem(), TVIS_EXPANDED) & TVIS_EXPANDED);
}

// The tree wears the skin's font colour on the skin's control background.
TEST_F(SarnithWindow, TheTreeWearsTheSkinColours)
{
    // The colours are set before Make because OnInitDialog reads the skin while the window is
    // created.
    CClientSkin& skin = config_.Skin();
    skin.m_FontColor = RGB(250, 240, 10);
    skin.m_DialogCtrlBkColor = RGB(20, 30, 60);
    Make(true);
    EXPECT_EQ(GetTreeTextColor(window_->Tree()), RGB(250, 240, 10));
    EXPECT_EQ(GetTreeBkColor(window_->Tree()), RGB(20, 30, 60));
    const QPalette palette = window_->Tree().GetWidget()->palette();
    EXPECT_EQ(palette.color(QPalette::Text), QColor(250, 240, 10));
    EXPECT_EQ(palette.color(QPalette::Base), QColor(20, 30, 60));
}

TEST_F(SarnithWindow, OnlyControllersOfferTheSwitchAndOnlySuccessIsShown)
{
    Make(true);
    EXPECT_TRUE(window_->MenuFor(Find("Hall")).empty());
    const auto menu = window_->MenuFor(Find("West wall"));
    ASSERT_EQ(menu.size(), 2u);
    EXPECT_EQ(menu[0], std::make_pair(ID_SARNITH_OPEN_SCREENS, std::string("Open the screen")));
    EXPECT_EQ(menu[1], std::make_pair(ID_SARNITH_CLOSE_SCREENS, std::string("Close the screen")));

    window_->Tree().SelectItem(Find("West wall"));
    window_->PowerAllScreens(1);
    answer_ = false;
    window_->PowerAllScreens(0);
    EXPECT_EQ(switches_, (std::vector<std::string>{"127.0.0.1:8081 on", "127.0.0.1:8081 off"}));
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].text, "Open all screen sucess!");
    // The mask keeps the icon bits of the style, so the button choice does not affect the
    // comparison.
    EXPECT_EQ(boxes_.shown[0].style & 0xF0u, static_cast<UINT>(MB_ICONQUESTION));

    window_->ShowWindow(SW_HIDE);  // a hidden window switches nothing
    // West wall is still selected, so only the hidden window can stop this call.
    window_->PowerAllScreens(1);
    EXPECT_EQ(switches_.size(), 2u);
}

TEST_F(SarnithWindow, ATreeOfDepartmentsOnlyHasNoSelectionAndNoMenus)
{
    Make(false);
    // Hall is the root item and has no child, so the search for a first controller ends without a
    // selection, and PowerAllScreens below finds no node.
    EXPECT_EQ(window_->Tree().GetSelectedItem(), nullptr);
    EXPECT_TRUE(window_->MenuFor(Find("Hall")).empty());
    window_->PowerAllScreens(1);
    EXPECT_TRUE(switches_.empty());
    EXPECT_EQ(browser_.navigated, std::vector<std::string>{"/opt/qel/Black.htm"});
}

// A controller's whole name is in sight: the widest item of the tree, with its indentation and
// icon, fits the tree's width.
TEST_F(SarnithWindow, TheTreeShowsAControllersWholeName)
{
    Make(true, "Screen controller 12");
    auto* view = qobject_cast<QTreeWidget*>(window_->Tree().GetWidget());
    ASSERT_NE(view, nullptr);
    int checked = 0;
    for (QTreeWidgetItemIterator it(view); *it != nullptr; ++it) {
        // The text's right edge is estimated as the cell's left edge, the icon at no less than 16
        // wide, 8 of spacing and the text's width: for example, 20 + 16 + 8 + 110 = 154 must fit
        // in the viewport.
        const QRect cell = view->visualItemRect(*it);
        const int right = cell.left() + std::max(16, view->iconSize().width()) + 8 +
                          view->fontMetrics().horizontalAdvance((*it)->text(0));
        EXPECT_LE(right, view->viewport()->width()) << (*it)->text(0).toStdString();
        ++checked;
    }
    // Hall, the fixture's three controllers and the added one make 5, so the loop cannot pass by
    // visiting nothing.
    EXPECT_GE(checked, 5);
}

}  // namespace
