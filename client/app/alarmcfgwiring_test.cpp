// The alarm schemes in the client against the simulated platform (a child process on 127.0.0.1):
// the main window and the real logic module logged in, the scheme dialog made through the
// wiring with the client's own fetches and uploads. An export fetches every part from the CMS and
// an import puts the same documents back on it; a failed fetch leaves no file of the export.
#include "client/app/alarmcfgwiring.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "client/alarmcfg/alarmschemedlg.h"
#include "client/app/cmsmainwindowfixture.h"
#include "client/app/programcontext.h"
#include "client/config/confighandler.h"
#include "client/mainwnd/logiccallback.h"
#include "client/mainwnd/qelclientdlg.h"
#include "client/services/bartestsupport.h"
#include "client/services/servicestesting.h"
#include "client/shell/clientconfig.h"
#include "logic/core/logicmdl.h"
#include "model/datastore/datacenter.h"
#include "platform/ui/hosts.h"
#include "tools/tests/childprocess.h"

namespace {

namespace fs = std::filesystem;
using qel::bars::testing::ScratchFolder;
using qel::mainwnd::testing::ScriptedBoxes;

constexpr int kWaitMs = 10000;
const char* const kPassword = "alarm-config-word";
std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class AlarmConfigWiringTest : public ::testing::Test, protected qel::app::testing::CmsMainWindow {
protected:
    // Starts the simulated platform (with a fault line, or none), logs the client in.
    void Login(const std::vector<std::string>& extra = {})
    {
        std::vector<std::string> args = {"--no-devices"};
        args.insert(args.end(), extra.begin(), extra.end());
        ASSERT_EQ(LogInToCms(main_, args, kPassword, kWaitMs, {TO_Get_Alarm_Cfg, TO_Save_UserFile_Xml}), "");
        files_ = std::make_shared<qel::ui::ScriptedFileDialogHost>();
        qel::ui::Hosts::Set(files_);
    }
    void TearDown() override
    {
        qel::ui::Hosts::Set(std::shared_ptr<qel::ui::IFileDialogHost>());
        LogOutOfCms();
    }
    // Two schemes on the server and in force: their parts uploaded, then the list.
    void PutTwoSchemesOnTheServer()
    {
        CConfigHandler* handler = CConfigHandler::GetInstance();
        for (uint32_t id : {1u, 2u}) {
            store_->m_alarmGlobalEdit.alarmStay = static_cast<int32_t>(10 * id);
            ASSERT_EQ(handler->UploadUserFile(1, nullptr, id), 1);
            ASSERT_EQ(handler->UploadUserFile(2, nullptr, id), 1);
            ASSERT_EQ(handler->UploadUserFile(3, nullptr, id), 1);
        }
        store_->m_alarmSchemeEdit.AddScheme("Day");
        store_->m_alarmSchemeEdit.AddScheme("Night");
        ASSERT_EQ(handler->UploadUserFile(4, nullptr, 0), 1);
        store_->WithAlarmDocuments([this](const CDataCenter::AlarmDocuments& inForce) {
            inForce.scheme.CopyFrom(&store_->m_alarmSchemeEdit);
        });
    }

    CQelClientDlg main_{ProgramContext()};
    std::shared_ptr<qel::ui::ScriptedFileDialogHost> files_;
    ScratchFolder out_;
};

TEST_F(AlarmConfigWiringTest, ExportAndImportCarryTheSchemesThroughTheCms)
{
    ASSERT_NO_FATAL_FAILURE(Login());
    ScriptedBoxes boxes;
    ASSERT_NO_FATAL_FAILURE(PutTwoSchemesOnTheServer());
    CAlarmCfgWiring wiring(main_, nullptr);
    wiring.Start();
    wiring.OpenSchemeDialog();
    CAlarmSchemeDlg* dialog = wiring.Dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->IsWindowVisible());
    EXPECT_EQ(dialog->Tree().GetCount(), 2u);

    // Export: the data store holds no part, each is fetched from the CMS and dropped again.
    const std::string file = out_ / "alarms.xml";
    files_->paths = {file};
    dialog->OnExport();
    EXPECT_EQ(boxes.texts,
              std::vector<std::string>{
                  "Succeed to export! Please copy the file alarms.xml and folder Schemes for others to import."});
    for (const char* name :
         {"1-global.xml", "1-enable.xml", "1-link.xml", "2-global.xml", "2-enable.xml", "2-link.xml"})
        EXPECT_TRUE(fs::is_regular_file(out_ / (std::string("Schemes/") + name))) << name;
    EXPECT_NE(Read(out_ / "Schemes/2-global.xml").find("20"), std::string::npos);
    EXPECT_EQ(store_->GetSchemeAlarmGlobal(2), nullptr);

    // The server's copy changes; the import puts the exported one back.
    store_->m_alarmGlobalEdit.alarmStay = 99;
    ASSERT_EQ(CConfigHandler::GetInstance()->UploadUserFile(1, nullptr, 2), 1);
    boxes.texts.clear();
    files_->paths = {file};
    dialog->OnImport();
    EXPECT_EQ(boxes.texts, std::vector<std::string>{"Succeed to import!"});
    ASSERT_NE(store_->GetSchemeAlarmGlobal(2), nullptr);
    EXPECT_EQ(store_->GetSchemeAlarmGlobal(2)->alarmStay, 20);
    std::string line;
    EXPECT_TRUE(sim_.WaitForText("saved alarmScheme.xml", kWaitMs, &line));
    // What the CMS serves now is what was exported.
    store_->ClearSchemeDocuments();
    CConfigHandler::GetInstance()->ResetAlarmSchemeFetch(2);
    ASSERT_EQ(CConfigHandler::GetInstance()->FetchAlarmScheme(2, 1, true, true), 1);
    ASSERT_NE(store_->GetSchemeAlarmGlobal(2), nullptr);
    EXPECT_EQ(store_->GetSchemeAlarmGlobal(2)->alarmStay, 20);

    // The main window hiding its pop-ups hides the dialog.
    main_.HidePopupPanels();
    EXPECT_FALSE(dialog->IsWindowVisible());
    wiring.Stop();
    EXPECT_EQ(wiring.Dialog(), nullptr);
}

TEST_F(AlarmConfigWiringTest, AFailedFetchLeavesNoFileOfTheExport)
{
    ASSERT_NO_FATAL_FAILURE(Login({"--fault", "status cuLoadData 531"}));
    ScriptedBoxes boxes;
    ASSERT_NO_FATAL_FAILURE(PutTwoSchemesOnTheServer());
    CAlarmCfgWiring wiring(main_, nullptr);
    wiring.Start();
    wiring.OpenSchemeDialog();
    ASSERT_NE(wiring.Dialog(), nullptr);
    const std::string file = out_ / "alarms.xml";
    files_->paths = {file};
    wiring.Dialog()->OnExport();
    ASSERT_FALSE(boxes.texts.empty());
    EXPECT_EQ(boxes.texts.back(), "Failed to export!");
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(fs::is_empty(out_ / "Schemes"));
}

}  // namespace
