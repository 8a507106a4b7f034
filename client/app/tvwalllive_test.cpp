// The TV wall end to end against the simulated platform (a child process on 127.0.0.1) with a
// decoder and a video-wall screen controller: a camera opened from the device tree while a decoder
// output is chosen as target reaches the CMS as a matrix start (1615) naming the decoder and the
// camera, and the cancel of that output as a matrix close (1617); the screen controllers' window
// shows the controller's page in its browser view and "Open the screen" reaches the controller.
#include <gtest/gtest.h>

#include "client/app/programcontext.h"
#include "client/config/confighandler.h"
#include "client/devtree/devictreedlg.h"
#include "client/devtree/organizationsnapshot.h"
#include "client/monitor/monitortestsupport.h"
#include "client/tvwall/matrixhandler.h"
#include "client/tvwall/sarnithcontroldlg.h"
#include "client/video/livegridfixture.h"

namespace {

using qel::client::testing::LiveGridFixture;

class TvWallLiveTest : public LiveGridFixture {
protected:
    void SetUp() override
    {
        platformOptions_ = {"--decoders", "1", "--screen-controllers", "1"};
        StartPlatform(1, 2);
        LogIn();
        CConfigHandler* config = CConfigHandler::GetInstance();
        config->SetDataStore(store_);
        config->SetCommandSender([this](LOGIC_COMMAND& command) { return client_->SendCommand(command); });
        CMatrixHandler::GetInstance()->SetDataStore(store_);
        CMatrixHandler::GetInstance()->SetContext(&ProgramContext());
    }
    void TearDown() override
    {
        panel_.reset();
        CMatrixHandler::GetInstance()->SetDataStore(nullptr);
        CMatrixHandler::GetInstance()->SetContext(nullptr);
        CConfigHandler::GetInstance()->SetCommandSender(nullptr);
        CConfigHandler::GetInstance()->SetDataStore(nullptr);
        LiveGridFixture::TearDown();
    }
    std::unique_ptr<CDevicTreeDlg> panel_;
};

TEST_F(TvWallLiveTest, ACameraOpenedOntoADecoderOutputReachesTheDecoderAndTheCancelFollows)
{
    CDevicTreeDlg::Services s;
    s.monitor = &handler_;
    s.selectedWindow = [] { return 0; };
    s.lastWindow = [] { return 3; };
    s.chooseStreamType = [](const std::string&, bool, int) { return 1; };
    s.translate = [](const std::string& text) { return text; };
    s.enableDirectMatrix = [] { return true; };
    s.switchToOutput = [](const std::string& camera, const std::string& decoder, int channel) {
        CMatrixHandler::GetInstance()->SendToDecoder(camera, decoder, channel);
    };
    s.cancelMatrixOutput = [](const std::string& id, int32_t mask) {
        CConfigHandler::GetInstance()->SendMatrixClose(id, mask);
    };
    panel_ = std::make_unique<CDevicTreeDlg>(&parent_, s);
    panel_->SetDataStore(store_);
    ASSERT_TRUE(panel_->Create(&parent_, RECT{720, 0, 960, 720}));
    panel_->SelectTab(kTabOrganize);
    CMyTreeCtrl& tree = panel_->OrganizationTree();
    HTREEITEM decoder = tree.FindDecoderItem("dec1_1");
    ASSERT_NE(decoder, nullptr);
    HTREEITEM output = tree.GetNextSiblingItem(tree.GetChildItem(decoder));  // the second output
    ASSERT_NE(output, nullptr);
    tree.SelectItem(output);
    ASSERT_EQ(panel_->SelectedDecoder(), "dec1_1");

    HTREEITEM camera = tree.FindChannelItem("ch1_1_2");
    ASSERT_NE(camera, nullptr);
    ASSERT_EQ(panel_->OpenFromTree(camera, 0, kTreeKindOrganization, 1), 0);
    EXPECT_TRUE(SeeLine({"sim-cms: recv cuStartMatrix", "decoder=dec1_1", "camera ch1_1_2"}));
    EXPECT_TRUE(PumpUntil([&] { return (store_->GetStatusBits("dec1_1") & 2) != 0; }));

    tree.SelectItem(output);
    panel_->OnCommand(ID_TREE_CANCEL_OUTPUT);
    EXPECT_TRUE(SeeLine({"sim-cms: recv cuCloseMatrix"}));
    EXPECT_EQ(store_->GetStatusBits("dec1_1") & 2, 0);
}

TEST_F(TvWallLiveTest, TheControllersPageShowsAndOpenTheScreenReachesIt)
{
    qel::monitor::testing::Boxes boxes;
    COrganizationSnapshot organisation(store_);
    CSarnithControlDlg::Services services;
    services.organization = [&organisation] {
        organisation.Reload();
        return &organisation;
    };
    auto window = std::make_unique<CSarnithControlDlg>(&parent_, services);
    ASSERT_TRUE(window->Create(IDD_SARNITH_CONTROL, &parent_));
    window->ShowWindow(SW_SHOW);
    // The first controller is selected and its page fetched from the controller.
    auto* browser = dynamic_cast<CBrowserView*>(&window->Browser());
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->LocationURL().rfind("http://127.0.0.1:", 0), 0u) << browser->LocationURL();
    EXPECT_NE(browser->ShownText().find("Screen controller screen1"), std::string::npos) << browser->ShownText();

    window->PowerAllScreens(1);
    EXPECT_TRUE(SeeLine({"sim-screen: screen1 ScreenController.PowerOnAll"}));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Open all screen sucess!");

    ASSERT_TRUE(Control("screen-fault screen1 error"));
    window->PowerAllScreens(0);
    EXPECT_TRUE(SeeLine({"sim-screen: screen1 ScreenController.PowerOffAll (fault error)"}));
    EXPECT_EQ(boxes.shown.size(), 1u);  // a fault shows nothing
}

}  // namespace
