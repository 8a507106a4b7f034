// The configuration handler end to end: the main window, the logic module and its callback as the
// client runs them, against the simulated platform started as a child process on 127.0.0.1.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "client/app/cmsmainwindowfixture.h"
#include "client/app/programcontext.h"
#include "client/config/confighandler.h"
#include "client/favorites/userfavoritedlg.h"
#include "client/mainwnd/logiccallback.h"
#include "client/mainwnd/qelclientdlg.h"
#include "client/services/cmsfoldertestsupport.h"
#include "client/services/servicestesting.h"
#include "client/shell/clientconfig.h"
#include "client/shell/clientstate.h"
#include "client/tvwall/matrixalarmlinktaskpage.h"
#include "client/tvwall/matrixalarmlinktasksetdlg.h"
#include "client/tvwall/matrixalarmlinktestsupport.h"
#include "client/video/monitorhandler.h"
#include "client/video/saveastask.h"
#include "client/video/videodisplaydlg.h"
#include "logic/core/logicmdl.h"
#include "logic/login/loginsequence.h"
#include "model/datastore/datacenter.h"

namespace {

using qel::mainwnd::testing::ScriptedBoxes;

// One limit for all the waiting: the platform's start, the client timeouts listed in SetUp, the
// login and each step of the later login sequences.
constexpr int kWaitMs = 10000;
const char* const kPassword = "config-e2e-word";

class ConfigHandlerCmsTest : public ::testing::Test, protected qel::app::testing::CmsMainWindow {
protected:
    void SetUp() override
    {
        // LogInToCms gives back an empty text when all went well, so a failure prints the step
        // that went wrong. Each test gets a platform process of its own, started with kPassword.
        ASSERT_EQ(LogInToCms(main_, {"--no-devices"}, kPassword, kWaitMs,
                             {TO_Get_Alarm_Cfg, TO_Save_UserFile_Xml, TO_Modify_Password}),
                  "");
    }
    // GoogleTest calls this after a failed SetUp too; LogOutOfCms returns at once when no logic
    // module was made.
    void TearDown() override { LogOutOfCms(); }

    // Declared before the main window so that the folder is in place when main_ is constructed and
    // is removed only after main_ is destroyed.
    qel::client::testing::CmsProgramFolder cmsFolder_;
    CQelClientDlg main_{ProgramContext()};
};

TEST_F(ConfigHandlerCmsTest, UploadsAlarmSchemePartsAndThePasswordGoThroughTheClientsOwnPath)
{
    ScriptedBoxes boxes;
    CConfigHandler* handler = CConfigHandler::GetInstance();
    ASSERT_EQ(store_->m_alarmLinkEdit.LoadFile(QEL_SOURCE_DIR "/model/documents/testdata/alarm-link-two-devices.xml"),
              0);
    // The 5 is the scheme's number, the same one the fetches below ask for.
    EXPECT_EQ(handler->UploadUserFile(UF_AlarmLink, nullptr, 5), 1);
    EXPECT_EQ(handler->UploadUserFile(UF_Favorites, nullptr, 0), 1);
    EXPECT_TRUE(boxes.texts.empty());

    handler->ResetAlarmSchemeFetch(5);
    EXPECT_EQ(handler->FetchAlarmScheme(5, 3, true, true), 1);
    XMLAlarmLinkParser* links = store_->GetSchemeAlarmLink(5);
    // The scheme is read back through the store's document for number 5, not from m_alarmLinkEdit,
    // which the test itself filled from the file.
    ASSERT_NE(links, nullptr);
    char text[4096];
    int length = 0;
    ASSERT_EQ(links->ToString(text, sizeof(text), &length), 0);
    EXPECT_NE(std::string(text, static_cast<size_t>(length)).find("dev-a"), std::string::npos);
    // The refused part returns 0 and leaves the first of the three texts checked at the end.
    EXPECT_EQ(handler->FetchAlarmScheme(5, 1, true, true), 0);  // never stored on the server
    handler->ResetAlarmSchemeFetch(5);

    // The wrong old password is tried first, while kPassword still holds. After the second call
    // the server knows only "new-word-1", so a step added below could no longer log in with
    // kPassword.
    EXPECT_EQ(handler->ChangePassword("not-the-password", "new-word-1"), 0);
    EXPECT_EQ(handler->ChangePassword(kPassword, "new-word-1"), 1);
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{"Failed to get alarm config!", "Invalid old password!",
                                                     "Success to modify password!"}));
}

// The shown windows saved as a task reach the CMS: the monitor scheme it serves afterwards has the
// task with the windows' cameras.
TEST_F(ConfigHandlerCmsTest, WindowsSavedAsATaskReachTheCmsInTheMonitorScheme)
{
    ScriptedBoxes boxes;
    // The records, the handler and the parent window are declared before the grid, so they are
    // destroyed after it and the pointers it holds stay good.
    CVideoWindowRecords records;
    CMonitorHandler handler;
    handler.SetRecords(&records);
    CWnd parent;
    ASSERT_TRUE(parent.Create("Grid", "", WS_POPUP, RECT{0, 0, 640, 480}, nullptr, 0));
    CVideoDisplayDlg grid(&handler);
    CVideoDisplayDlg::Settings settings;
    settings.divisionScreen = 4;
    ASSERT_TRUE(grid.Create(&parent, RECT{0, 0, 640, 480}, settings));
    // Windows 1 and 2 stay empty on purpose: the task must keep the cameras at 0 and 3 and not
    // close the gap. The differing stream types show that each camera keeps its own.
    const struct {
        int window;
        const char* camera;
        int streamType;
    } shown[] = {{0, "ch1_1_1", 1}, {3, "ch1_1_4", 2}};
    for (const auto& s : shown) {
        // The window records are filled by hand, so no video has to play for the windows to count
        // as shown.
        WND_VIDEO_INFO* r = records.GetWindowInfo(s.window);
        r->busy = 1;
        r->kind = 1;
        r->cameraId = s.camera;
        r->streamType = s.streamType;
    }
    // Starting from an empty scheme, the saved task is the only one that goes up.
    store_->WithMonitorScheme([](XMLMonitorSchemeParser& scheme) { scheme.ParseString("<MonitorScheme/>"); });
    // The save changes the store's scheme and leaves the sending to the callback, which here is
    // the configuration handler's real upload.
    ASSERT_EQ(
        SaveShownWindowsAsTask("Gate tour", grid, *store_,
                               [] { CConfigHandler::GetInstance()->UploadUserFile(UF_MonitorScheme, nullptr, 0); }),
        1);

    // Forget it here, then ask the CMS for its monitor scheme.
    store_->WithMonitorScheme([](XMLMonitorSchemeParser& scheme) { scheme.ParseString("<MonitorScheme/>"); });
    // The request goes out through the main window and its answer comes later by the logic
    // callback, so SendCommand returning does not mean the scheme is there.
    LOGIC_COMMAND fetch{};
    fetch.id = LOT_Cms_GetMonitorScheme;
    fetch.kind = LK_REQUEST;
    main_.SendCommand(fetch);
    std::vector<std::pair<std::string, int>> cameras;
    // At most 1000 rounds of 10 ms, which is kWaitMs. The messages must be pumped here, since this
    // is the UI thread that the answer is waiting for.
    for (int i = 0; i < kWaitMs / 10 && cameras.empty(); ++i) {
        qel::ui::ProcessPendingMessages(10);
        store_->WithMonitorScheme([&](XMLMonitorSchemeParser& scheme) {
            MonitorTask* task = scheme.FindTask("Gate tour");
            // Until the answer is in, FindTask gives null and the loop body is skipped.
            // GetNextItem takes no position, so the window keeps the place of the walk itself.
            for (int w = 0; task != nullptr && w < task->windowCount; ++w)
                if (MonitorTaskWindow* window = task->GetWindow(w))
                    for (MonitorTaskItem* item = window->GetFirstItem(); item != nullptr; item = window->GetNextItem())
                        cameras.emplace_back(std::to_string(w) + ":" + item->channelId, item->streamType);
        });
    }
    EXPECT_EQ(cameras, (std::vector<std::pair<std::string, int>>{{"0:ch1_1_1", 1}, {"3:ch1_1_4", 2}}));
    EXPECT_TRUE(boxes.texts.empty());
}

// Favourites edited on the page go up with the user's documents and come back with the next
// login, a camera title holding the characters XML escapes included; a document over 1 MB stays.
TEST_F(ConfigHandlerCmsTest, EditedFavouritesComeBackAfterTheNextLogin)
{
    ScriptedBoxes boxes;
    // The program's own document, not a copy: the page edits it and the upload, which is given no
    // text, takes it from there.
    XMLHistoryParser& favorites = ProgramState().favorites;
    ASSERT_EQ(favorites.ParseString("<history/>"), 0);
    CWnd parent;
    ASSERT_TRUE(parent.Create("Panel", "", WS_POPUP, RECT{0, 0, 240, 400}, nullptr, 0));
    CUserFavoriteDlg::Services s;
    s.document = &favorites;
    // Window 0 shows "odd-1" and window 1 "dev1_2", both as devices; a higher number has no
    // camera.
    s.windowCamera = [](int window, std::string* id, bool* isDevice) {
        *id = window == 0 ? "odd-1" : "dev1_2";
        *isDevice = true;
        return window <= 1;
    };
    s.deviceOf = [](const std::string& id, bool, FavoriteDevice* out) {
        *out = FavoriteDevice{id, id == "odd-1" ? "Gate & <Yard> \"east\"" : "Roof", "IPC", {}};
        return true;
    };
    CUserFavoriteDlg page(&parent, s);
    ASSERT_TRUE(page.Create(&parent, RECT{0, 0, 240, 400}));
    page.FillTree();
    // The selected item decides where the next entry goes, so the selection is set before each
    // step: the folder under the root, the first camera in "Gates", the second at the top level.
    page.Tree().SelectItem(page.RootItem());
    page.OnNewFolder();  // "NewFolder", selected below
    HTREEITEM folder = page.Tree().GetChildItem(page.RootItem());
    // Stands for the user typing the new name into the tree's label.
    page.OnEndLabelEdit(folder, "Gates");
    page.Tree().SelectItem(folder);
    page.AddWindowToFavorites(0);
    page.Tree().SelectItem(page.RootItem());
    page.AddWindowToFavorites(1);
    ASSERT_EQ(CConfigHandler::GetInstance()->UploadUserFile(UF_Favorites, nullptr, 0), 1);
    EXPECT_TRUE(boxes.texts.empty());

    // The next login reads them from the CMS.
    LoginDocuments documents;
    {
        // The driver takes the module's answers for itself while the sequence runs. The documents
        // are declared outside this block because they are checked after the driver is gone.
        LogicDriver driver(logic_);
        LoginSettings settings;
        settings.host = "127.0.0.1";
        settings.port = port_;
        settings.user = "admin";
        settings.password = kPassword;
        settings.stepTimeoutMs = kWaitMs;
        const LoginOutcome outcome = RunLoginSequence(driver, settings, &documents);
        ASSERT_TRUE(outcome.Succeeded()) << LoginFailureText(outcome);
    }
    // These are freshly read documents, so what is found here came from the CMS and not from the
    // page's edits.
    XMLDirectory* gates = documents.favorites.FindDirectory("Gates");
    ASSERT_NE(gates, nullptr);
    XMLFavorite* odd = gates->FindFavorite("odd-1");
    ASSERT_NE(odd, nullptr);
    EXPECT_STREQ(odd->name, "Gate & <Yard> \"east\"");
    EXPECT_EQ(odd->favtype, kFavDevice);
    XMLFavorite* roof = documents.favorites.FindFavorite("dev1_2");
    ASSERT_NE(roof, nullptr);
    EXPECT_STREQ(roof->name, "Roof");

    // Over 1 MB: refused with its text, and the server keeps the last one.
    for (int i = 0; i < 14000; ++i)
        favorites.AddFavorite(std::string(80, 'n').c_str(), kHistoryFavorite, ("big-" + std::to_string(i)).c_str(), 4,
                              0);
    // The names alone make 14000 x 80 = 1,120,000 bytes, more than 1 MB (1,048,576) before ids and
    // tags are counted.
    EXPECT_EQ(CConfigHandler::GetInstance()->UploadUserFile(UF_Favorites, nullptr, 0), 0);
    EXPECT_EQ(boxes.texts, std::vector<std::string>{"New user favorite is too large to upload to server!"});
}

}  // namespace

// ---- The TV-wall alarm links ----

namespace {

// The first channel nodes of the organisation the picker shows.
std::vector<IOrganizationView::Node> Channels(const IOrganizationView& view, IOrganizationView::Node node)
{
    std::vector<IOrganizationView::Node> out;
    if (node == nullptr)
        return out;
    // Departments are walked first, each to its full depth, and then the devices directly under
    // the node, so a nested channel comes before one higher up. The order decides which channels
    // the test below takes as first and second.
    for (IOrganizationView::Node department : view.ChildDepartments(node))
        for (IOrganizationView::Node channel : Channels(view, department))
            out.push_back(channel);
    for (IOrganizationView::Node device : view.ChildDevices(node))
        for (IOrganizationView::Node channel : view.Channels(device))
            out.push_back(channel);
    return out;
}

// Uses the first channel as the alarm's source and the second as the camera to show, saves the
// mission with a period for the whole day, and compares what a second login reads with what was
// chosen.
TEST_F(ConfigHandlerCmsTest, AnAlarmLinkMissionMadeInTheEditorComesBackAfterTheNextLogin)
{
    // A login as the client's makes the organisation the picker shows.
    auto login = [this](LoginDocuments* documents) {
        LogicDriver driver(logic_);
        LoginSettings settings;
        settings.host = "127.0.0.1";
        settings.port = port_;
        settings.user = "admin";
        settings.password = kPassword;
        settings.stepTimeoutMs = kWaitMs;
        const LoginOutcome outcome = RunLoginSequence(driver, settings, documents);
        // An ASSERT would return without a value, which a lambda returning bool cannot do, so
        // failure is only noted here and the caller asserts on the result.
        EXPECT_TRUE(outcome.Succeeded()) << LoginFailureText(outcome);
        return outcome.Succeeded();
    };
    LoginDocuments first;
    ASSERT_TRUE(login(&first));
    // Must follow the login that brought the organisation and precede the page, whose picker shows
    // it.
    store_->RebuildOrganizationIndex();
    logic_->SetCallback(qel::app::testing::CmsLoginCallback,
                        0);  // the client's answers again, after the login's driver
    ScriptedBoxes boxes;
    // Program state rather than the test's own, so it is emptied before use and again at the end.
    XMLAlarmLinkTvWallParser& links = ProgramState().tvWalls.GetTvWallAlarmLinks();
    links.ClearCfgs();
    links.periods.Clear();
    MatrixAlarmLinkServices services = MatrixAlarmLinkServices::Defaults(ProgramContext());
    services.dataStore = [this] { return store_; };
    // One made-up wall with id 1 and one decoder; the id comes back as tvWallCfgId and the decoder
    // as decodeId in the checks below.
    services.tvWalls = [] {
        return std::vector<AlarmLinkWall>{qel::tvwall::testing::MakeWall(1, "Demo wall", 1, {{"decoder-1", 1}})};
    };
    int publishes = 0;
    // Publishing is only counted here, so the mission can reach the CMS only by the page's own
    // upload.
    services.publish = [&publishes] { ++publishes; };
    CMatrixAlarmLinkTaskPage page(services);
    ASSERT_TRUE(page.Create(IDD_MATRIX_ALARMLINK_PAGE, nullptr));
    page.SetSheetVisibility([](bool) {});
    page.LoadMissions();
    page.OnNewMission();
    CMatrixAlarmLinkTaskSetDlg& editor = *page.Editor();
    const IOrganizationView* view = editor.Picker().View();
    ASSERT_NE(view, nullptr);
    const std::vector<IOrganizationView::Node> channels = Channels(*view, view->Root());
    ASSERT_GE(channels.size(), 2u);
    // Both choices must be made before OnAddToTree, which puts the source under the root and the
    // camera under the source.
    editor.OnAlarmSourceChosen(channels[0]);
    editor.OnVideoSourceChosen(channels[1]);
    editor.OnAddToTree();
    HTREEITEM root = editor.MappedTree().GetRootItem();  // "Dynamic Detect"
    HTREEITEM source = editor.MappedTree().GetChildItem(root);
    ASSERT_NE(source, nullptr);
    // The window's name counts from 1 and the stored link from 0: "1-1" is looked up below as (0,
    // 0).
    editor.AddLinkToWindow(editor.MappedTree().GetChildItem(source), "1-1");
    editor.NameEdit().SetWindowText("Motion on the wall");
    editor.OnSave();
    page.MissionCombo().SetCurSel(0);
    CMatrixAlarmLinkTaskPage::SetPickerTime(page.StartPicker(), 0, 0);
    CMatrixAlarmLinkTaskPage::SetPickerTime(page.EndPicker(), 23, 59);
    page.OnAddPeriod();
    page.OnApplyPeriods();
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(boxes.texts.empty()) << boxes.texts.front();
    EXPECT_EQ(publishes, 2);
    // The ids are copied as strings before the second login, so the checks do not depend on the
    // picker's nodes.
    const std::string sourceId = view->Id(channels[0]);
    const std::string cameraId = view->Id(channels[1]);

    // The next login reads the mission and its period from the CMS.
    LoginDocuments documents;
    ASSERT_TRUE(login(&documents));
    XMLAlarmLinkTvWallParser& read = documents.tvWallAlarmLinks;
    AlarmLinkCfg* mission = read.GetFirstCfg();
    ASSERT_NE(mission, nullptr);
    EXPECT_STREQ(mission->name, "Motion on the wall");
    EXPECT_EQ(mission->tvWallCfgId, 1);
    AlarmLinkCfgWindow* window = mission->GetFirstWindowLink(0, 0);
    ASSERT_NE(window, nullptr);
    // Nothing above sets the stay, so 20 is the value the editor gives a new link.
    EXPECT_EQ(window->stay, 20);
    // The owners lead back up the tree: from the window link to the camera, and from there to the
    // alarm source.
    EXPECT_STREQ(window->GetOwner()->cameraId, cameraId.c_str());
    EXPECT_STREQ(window->GetOwner()->GetOwner()->GetId(), sourceId.c_str());
    AlarmLinkWindowExtern* screen = mission->FindWindowExtern(0);
    ASSERT_NE(screen, nullptr);
    EXPECT_STREQ(screen->decodeId, "decoder-1");
    LinkPeriod* period = read.periods.GetFirstPeriod();
    ASSERT_NE(period, nullptr);
    // The period names its mission by id, so the two must still agree after the trip through the
    // server.
    EXPECT_EQ(period->alarmschemeId, mission->id);
    EXPECT_EQ(period->endHour, 23);
    links.ClearCfgs();
    links.periods.Clear();
}

}  // namespace
