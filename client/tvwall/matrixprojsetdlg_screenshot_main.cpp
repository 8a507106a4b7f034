// Shows the TV-wall sheet, the TV-wall project editor or the screen controllers' window offscreen
// over a sample scheme and organisation and saves it as a PNG:
//   qel-tvwall-sheet-screenshot NAME FILE.png     (no NAME: lists the names)
// The program folder is a copy of the project's own language and interface sets; the controller's
// page is a local file standing in for the one a controller serves.
#include <QApplication>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "client/monitor/monitorpageservices.h"
#include "client/services/reviewshot.h"
#include "client/shell/clientconfig.h"
#include "client/shell/clientstate.h"
#include "client/shell/initlanguage.h"
#include "client/tvwall/matrixprojsetdlg.h"
#include "client/tvwall/matrixprojsinglesetdlg.h"
#include "client/tvwall/sarnithcontroldlg.h"
#include "model/documents/xmlalarmlinktvwallparser.h"
#include "model/documents/xmltvwallschemeparser.h"
#include "platform/ui/cwnd.h"
#include "ui/toolkit/testorganization.h"
#include "ui/toolkit/toolkitskin.h"

namespace {

using qel::toolkit::testing::FixtureNode;
using qel::toolkit::testing::FixtureOrganization;

bool Save(CWnd* wnd, const std::string& file)
{
    return qel::review::SaveShown(wnd, file);
}

// Adds a one-window task from the outside in: the window, its decoder and single sub-screen, then
// one camera item in that sub-screen. The window must exist before it is fetched by index 0, and
// the sub-screen likewise.
void AddTask(XMLTVWallSchemeParser& scheme, const char* name, const char* decoder)
{
    TVWallTask* task = scheme.AddTask(name, 1, 1);
    task->CreateWindows(1);
    task->GetWindow(0)->SetDecoder(decoder, 0, 1, 0);
    task->GetWindow(0)->CreateSubTvs(1);
    task->GetWindow(0)->GetSubTv(0)->AddItem("ch1_1_1", "dev1_1", 0, 1, 10, -1, 0);
}

// The task tab's stand-in: a page listing the scheme's tasks.
TvWallSheetPage TaskListPage(XMLTVWallSchemeParser& scheme)
{
    // Must stay equal to the number in the maker lambda below. Passing kPage itself to make_unique
    // would bind a reference to it and so need a capture.
    constexpr UINT kPage = 0x7E50;
    DialogTemplate t;
    t.id = kPage;
    t.cx = 420;
    t.cy = 250;
    t.style = WS_CHILD | DS_SETFONT;
    // The names are read once, here, so the scheme's tasks must be added before this call; a later
    // change does not reach the label.
    std::string names = "TV-wall tasks:";
    for (TVWallTask* task = scheme.GetFirstTask(); task != nullptr; task = scheme.GetNextTask())
        names += std::string("  ") + task->name;
    t.items = {{"Static", names.c_str(), 0xFFFF, 12, 12, 380, 10, WS_CHILD | WS_VISIBLE}};
    RegisterDialogTemplate(t);
    // Reload, notify and answer are left empty; the sheet tests each before calling it.
    return {kPage, [] { return std::make_unique<CDialog>(UINT{0x7E50}, nullptr); }, {}, {}, {}};
}

// The screen controllers' window over two departments of controllers, the first controller's page
// shown from a local stand-in file.
bool ScreenControllerShot(const std::string& file, const std::string& root)
{
    // Declared first so that the nodes and the view outlive the window, which reaches them through
    // a lambda holding a reference.
    FixtureOrganization org;
    // A controller: a device of type "7" whose address is its page, with the controller right.
    auto make = [&](int type, const std::string& title, const std::string& id, const std::string& typeText,
                    const std::string& ip) {
        FixtureNode* n = org.Make(type, title, id, typeText);
        n->ip = ip;
        n->rights = {{RIGHT_9023, 0}};
        return n;
    };
    FixtureNode* rootNode = make(IOrganizationView::kRoot, "Root", "0", "", "");
    FixtureNode* hall = make(IOrganizationView::kDepartment, "Control room", "1", "", "");
    FixtureNode* annex = make(IOrganizationView::kDepartment, "Annex", "2", "", "");
    rootNode->departments = {hall, annex};
    // Joined without a separator, so root has to end in a slash.
    const std::string page = root + "controller.htm";
    // The stream is a temporary, closed at the end of this statement, so the page is complete on
    // disk before the browser opens it.
    std::ofstream(page) << "<html><body><h2>Video wall 1</h2><p>Screens: 12 (3 x 4), all on.</p>"
                           "<p>Firmware 2.4, temperature normal.</p></body></html>";
    hall->devices = {make(IOrganizationView::kDevice, "Video wall 1", "9101", "7", "http://127.0.0.1:80/"),
                     make(IOrganizationView::kDevice, "Video wall 2", "9102", "7", "127.0.0.1:8081")};
    annex->devices = {make(IOrganizationView::kDevice, "Annex wall", "9103", "7", "127.0.0.1:8082")};
    org.view.root = rootNode;
    // The page the first controller shows, from the local stand-in file.
    class LocalPage : public qel::ui::IBrowserView {
    public:
        explicit LocalPage(CBrowserView& view, std::string file) : view_(view), file_(std::move(file)) {}
        void Navigate(const std::string& url) override
        {
            location_ = url;
            view_.Navigate(url.rfind("http://", 0) == 0 ? file_ : url);
        }
        // Gives back the address that was asked for, not the local file, so the window sees the
        // location it navigated to.
        std::string LocationURL() const override { return location_; }

    private:
        CBrowserView& view_;
        std::string file_;
        std::string location_;
    };
    CClientConfig config;
    ClientState state;
    config.LoadSkinSettings(root, "Interface\\Default");  // the tree's colours, as the program has them
    CInitLanguage language;
    language.Init(root);
    language.SelectFromConfig();
    const ClientContext context(config, state, language);
    CSarnithControlDlg::Services s;
    s.context = &context;
    s.organization = [&org] { return &org.view; };
    s.blankPage = root + "Black.htm";
    // The view and its wrapper are declared ahead of the window and so are destroyed after it; the
    // window holds a pointer to the wrapper.
    CBrowserView browserView;
    LocalPage browser(browserView, page);
    s.browser = &browser;
    CSarnithControlDlg window(nullptr, s);
    if (!window.Create(IDD_SARNITH_CONTROL, nullptr))
        return false;
    RECT r{};
    window.GetClientRect(&r);
    RECT tree{};
    window.Tree().GetWindowRect(&tree);
    // The tree's rectangle is in screen coordinates, so its top right corner is converted before
    // the browser is placed beside it. With the tree ending at client x 200 in a window 800 wide,
    // the browser spans 208 to 788.
    POINT corner{tree.right, tree.top};
    window.ScreenToClient(&corner);
    browserView.Create(WS_VISIBLE, RECT{corner.x + 8, corner.y, r.right - 12, r.bottom - 12}, &window,
                       IDC_SARNITH_BROWSER);
    // Clearing first makes the next selection a change even if that item was already selected.
    // Both steps come after the browser view is created, so the page has somewhere to appear.
    window.Tree().SelectItem(nullptr);
    window.Tree().SelectItem(window.Tree().GetChildItem(window.Tree().GetRootItem()));
    return Save(&window, file);
}

// Builds the sample scheme, then shows the one dialog that the name picks. The two documents are
// declared first because the services' lambdas hold references to them.
bool Shot(const std::string& name, const std::string& file, const std::string& root)
{
    XMLTVWallSchemeParser scheme;
    XMLAlarmLinkTvWallParser alarmLinks;
    AddTask(scheme, "Lobby wall", "dec1_1");
    AddTask(scheme, "Night watch", "dec1_2");
    AddTask(scheme, "Gate", "dec1_1");
    MonitorProject* weekdays = scheme.AddProject("Weekdays");
    // The first argument is a task id, as in the project editor's WriteProject; 1, 2 and 3 are
    // meant for the tasks added above, in that order. The two periods, 08:00 to 18:00 and 18:30 to
    // 23:30, share no minute, which keeps the editor's rule.
    weekdays->AddTask(1, monitorpages::TodayAt(8, 0), monitorpages::TodayAt(18, 0));
    weekdays->AddTask(2, monitorpages::TodayAt(18, 30), monitorpages::TodayAt(23, 30));
    scheme.AddProject("Weekend")->AddTask(3, monitorpages::TodayAt(9, 0), monitorpages::TodayAt(17, 0));
    // Uploading and sending are left empty here, and the project editor skips both when they are.
    TvWallPageServices services;
    services.scheme = [&scheme] { return &scheme; };
    services.alarmLinks = [&alarmLinks] { return &alarmLinks; };
    if (name == "tvwall-sheet-tasks") {
        TvWallSheetPages pages;
        // The alarm-link entry keeps its empty maker, so the sheet opens without that page.
        pages.tasks = TaskListPage(scheme);
        CMatrixProjSetDlg sheet(nullptr, pages, services);
        if (!sheet.Create(IDD_MATRIX_PROJ_SET, nullptr))
            return false;
        sheet.ShowWindow(SW_SHOW);
        sheet.ReloadPages();
        return Save(&sheet, file);
    }
    if (name == "tvwall-project-editor") {
        CMatrixProjSingleSetDlg editor(services);
        editor.SetProject(CMatrixProjSingleSetDlg::kModeModify, "Weekdays");
        if (!editor.Create(IDD_MATRIX_PROJ_SINGLE_SET, nullptr))
            return false;
        // Fills the input fields only, with the third task and 06:00 to 07:45, a time still free
        // in "Weekdays". No row is added and nothing is saved, so the list shows the two stored
        // periods.
        editor.TaskCombo().SetCurSel(2);
        editor.SetStart(6, 0);
        editor.SetEnd(7, 45);
        return Save(&editor, file);
    }
    // The screen controllers' window has its own fixture and uses nothing built above. An unknown
    // name ends here as false.
    return name == "screen-controller" && ScreenControllerShot(file, root);
}

}  // namespace

int main(int argc, char** argv)
{
    // Each name needs its branch in Shot, spelled the same.
    const char* names = "tvwall-sheet-tasks tvwall-project-editor screen-controller";
    return qel::review::RunShotProgram(argc, argv, "qel-tvwall-sheet-screenshot", names,
                                       [](const std::string& name, const std::string& file, const std::string& root) {
                                           return Shot(name, file, root);
                                       });
}
