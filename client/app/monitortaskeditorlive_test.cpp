// The task editor end to end: the simulated platform (a child process on 127.0.0.1), the logic
// module logged in to it, the configuration handler's requests and upload going to that module,
// and the task page with its editor over the logged-in data store and the device tree's view of
// its organisation. A task built by drops and saved is uploaded; a second login reads the same
// task back from the CMS.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/app/programcontext.h"
#include "client/config/confighandler.h"
#include "client/devtree/organizationsnapshot.h"
#include "client/monitor/monitortaskpage.h"
#include "client/monitor/monitortasksetdlg.h"
#include "client/shell/clientconfig.h"
#include "client/shell/clientstate.h"
#include "client/video/livegridfixture.h"
#include "model/documents/xmlmonitorschemeparser.h"

namespace {

using qel::client::testing::LiveGridFixture;

class MonitorTaskEditorLiveTest : public LiveGridFixture {
protected:
    void SetUp() override
    {
        StartPlatform(2, 4);
        LogIn();
        CConfigHandler* handler = CConfigHandler::GetInstance();
        handler->SetCommandSender([this](LOGIC_COMMAND& command) { return client_->SendCommand(command); });
        handler->SetDataStore(store_);
        client_->SetLogicThreadAnswers([](const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer) {
            CConfigHandler::GetInstance()->OnAnswer(request, answer);
        });
        ProgramState().monitorRun.RunningItem() = {};
        organisation_.SetStore(store_);
        organisation_.Reload();
        // The page and its editor keep a reference to the services, as the sheet keeps them.
        services_ = MonitorPageServices::Defaults(ProgramContext());
        services_.dataStore = [this] { return store_; };
        services_.organization = [this]() -> const IOrganizationView* { return &organisation_; };
        page_ = std::make_unique<CMonitorTaskPage>(services_);
        ASSERT_TRUE(page_->Create(IDD_MONITOR_TASK_PAGE, nullptr));
        ASSERT_NE(page_->Editor(), nullptr);
    }
    void TearDown() override
    {
        page_.reset();
        client_->SetLogicThreadAnswers(nullptr);
        CConfigHandler::GetInstance()->SetCommandSender(nullptr);
        CConfigHandler::GetInstance()->SetDataStore(nullptr);
        LiveGridFixture::TearDown();
    }

    // The device tree's node of a device or channel id, searched from the root.
    IOrganizationView::Node Find(const std::string& id) const
    {
        std::vector<IOrganizationView::Node> open{organisation_.Root()};
        while (!open.empty()) {
            IOrganizationView::Node n = open.back();
            open.pop_back();
            if (n == nullptr)
                continue;
            if (organisation_.Id(n) == id && organisation_.Type(n) >= IOrganizationView::kDevice)
                return n;
            for (auto* list : {&COrganizationSnapshot::N(n)->departments, &COrganizationSnapshot::N(n)->devices,
                               &COrganizationSnapshot::N(n)->channels})
                for (const COrganizationSnapshot::OrgNode* child : *list)
                    open.push_back(child);
        }
        return nullptr;
    }

    // window:camera/stay/preset/stream of every item of a task in a scheme; "" when it is missing.
    static std::string Items(XMLMonitorSchemeParser& scheme, const std::string& name)
    {
        MonitorTask* task = scheme.FindTask(name.c_str());
        if (task == nullptr)
            return {};
        std::string out = "windows=" + std::to_string(task->windowCount);
        for (int w = 0; w < task->windowCount; ++w)
            if (MonitorTaskWindow* window = task->GetWindow(w))
                for (MonitorTaskItem* item = window->GetFirstItem(); item != nullptr; item = window->GetNextItem())
                    out += " " + std::to_string(w + 1) + ":" + item->channelId + "/" + std::to_string(item->stayTime) +
                           "/" + std::to_string(item->preset) + "/" + std::to_string(item->streamType);
        return out;
    }

    COrganizationSnapshot organisation_;
    MonitorPageServices services_;
    std::unique_ptr<CMonitorTaskPage> page_;
};

TEST_F(MonitorTaskEditorLiveTest, ATaskBuiltByDropsIsUploadedAndReadBackAfterTheNextLogin)
{
    page_->OnNewTask();
    CMonitorTaskSetDlg& editor = *page_->Editor();
    ASSERT_TRUE(editor.IsWindowVisible());
    CSkinCbx& count = editor.CountCombo();
    count.SetCurSel(count.FindStringExact(-1, "4"));
    editor.OnWindowCountChanged();
    // A device on window 1 (its four channels), a channel of the other device on window 2 and
    // one dropped below the last row of the all-windows list (window 2 is the last with items:
    // it goes to window 3).
    IOrganizationView::Node device = Find("dev1_1");
    IOrganizationView::Node channel = Find("ch1_2_2");
    IOrganizationView::Node another = Find("ch1_2_3");
    ASSERT_NE(device, nullptr);
    ASSERT_NE(channel, nullptr);
    ASSERT_NE(another, nullptr);
    EXPECT_EQ(editor.OnNodeDropped(1, device, 0), 0);
    EXPECT_EQ(editor.OnNodeDropped(2, channel, 0), 0);
    EXPECT_EQ(editor.OnNodeDropped(0, another, editor.List(0)->List().GetItemCount()), 0);
    // The second item of window 1 stays 25 s.
    CMonitorTaskSubItemsWnd& window1 = *editor.List(1);
    window1.BeginCellEdit(1, window1.ItemColumn() + 2);
    window1.CellEdit().SetWindowText("25");
    window1.EndCellEdit();
    editor.NameEdit().SetWindowText("Gate tour");
    editor.OnOK();
    EXPECT_FALSE(editor.IsWindowVisible());
    ASSERT_TRUE(SeeLine({"sim-cms: monitor scheme kept"}));

    const std::string expected =
        "windows=4 1:ch1_1_1/10/-1/1 1:ch1_1_2/25/-1/1 1:ch1_1_3/10/-1/1 1:ch1_1_4/10/-1/1 2:ch1_2_2/10/-1/1 "
        "3:ch1_2_3/10/-1/1";
    std::string here;
    store_->WithMonitorScheme([&](XMLMonitorSchemeParser& scheme) { here = Items(scheme, "Gate tour"); });
    EXPECT_EQ(here, expected);

    // The next login reads the same task from the CMS.
    LoginDocuments documents;
    std::string read;
    ASSERT_EQ(LogInAgain(&documents,
                         [&](CDataCenter& store) {
                             store.WithMonitorScheme(
                                 [&](XMLMonitorSchemeParser& scheme) { read = Items(scheme, "Gate tour"); });
                         }),
              "");
    EXPECT_EQ(read, expected);
}

}  // namespace
