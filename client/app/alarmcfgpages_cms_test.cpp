// The alarm configuration's arming and linkage pages against the simulated platform (a child process on 127.0.0.1),
// logged in through the main window and the logic module as the client runs them: a device armed
// in the tree and a channel's linkage are uploaded through the configuration handler and come back
// from the CMS when the scheme's parts are fetched again.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>

#include "client/alarmcfg/alarmenablepage.h"
#include "client/alarmcfg/alarmlinkpage.h"
#include "client/alarmcfg/alarmpagetestsupport.h"
#include "client/app/cmsmainwindowfixture.h"
#include "client/app/programcontext.h"
#include "client/config/confighandler.h"
#include "client/mainwnd/logiccallback.h"
#include "client/mainwnd/qelclientdlg.h"
#include "client/services/cmsfoldertestsupport.h"
#include "client/shell/clientconfig.h"
#include "logic/core/logicmdl.h"
#include "logic/login/loginsequence.h"
#include "model/datastore/datacenter.h"
#include "model/documents/xmlalarmenableparser.h"
#include "model/documents/xmlalarmlinkparser.h"
#include "tools/tests/childprocess.h"

namespace {

constexpr int kWaitMs = 60000;
const char* const kPassword = "alarm-config-word";
using Node = const COrganizationSnapshot::OrgNode*;

// The first item of a kind, depth first.
HTREEITEM FirstOfType(CTreeCtrl& tree, HTREEITEM item, int type)
{
    for (; item != nullptr; item = tree.GetNextSiblingItem(item)) {
        const auto node = reinterpret_cast<Node>(tree.GetItemData(item));
        if (node != nullptr && node->type == type)
            return item;
        if (HTREEITEM found = FirstOfType(tree, tree.GetChildItem(item), type))
            return found;
    }
    return nullptr;
}

class AlarmConfigLive : public ::testing::Test, protected qel::app::testing::CmsMainWindow {
protected:
    void SetUp() override
    {
        ASSERT_EQ(LogInToCms(main_, {"--no-devices"}, kPassword, kWaitMs, {TO_Get_Alarm_Cfg, TO_Save_UserFile_Xml}),
                  "");
        // The pages' organisation: the small one of their own tests, in the logged-in store.
        const std::string xml = qel::alarmcfg::testing::FixtureOrganization();
        auto* organization = new RUDOrganization();
        ASSERT_EQ(organization->Parse(xml.c_str(), xml.size()), 0);
        const int32_t groups[] = {7};
        store_->SetUserGroups(groups, 1);
        store_->SetOrganization(7, organization);
        ASSERT_EQ(store_->RebuildOrganizationIndex(), 0);
        parent_.Create("QelPanel", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 960, 660}, nullptr, 0);
    }
    void TearDown() override
    {
        parent_.DestroyWindow();
        LogOutOfCms();
    }
    AlarmPageServices Services()
    {
        AlarmPageServices s;
        s.translate = &ProgramContext();
        s.store = store_;
        s.upload = [](int kind, uint32_t scheme) {
            return CConfigHandler::GetInstance()->UploadUserFile(kind, nullptr, scheme);
        };
        return s;
    }

    qel::bars::testing::ProgramFolder folder_;
    qel::client::testing::CmsProgramFolder cmsFolder_;
    CQelClientDlg main_{ProgramContext()};
    CWnd parent_;
};

TEST_F(AlarmConfigLive, ArmingAndLinkageGoToTheCmsAndComeBack)
{
    constexpr int kScheme = 41;
    CConfigHandler* handler = CConfigHandler::GetInstance();

    CAlarmEnablePage arming(Services());
    ASSERT_TRUE(arming.Create(IDD_ALARM_ENABLE_PAGE, &parent_));
    // A new scheme (id 0) keeps the document the configuration dialog prepared.
    store_->m_alarmEnableEdit.ClearDevices();
    arming.LoadArming();
    arming.SetSchemeId(kScheme);
    HTREEITEM device = FirstOfType(arming.Tree(), arming.Tree().GetRootItem(), IOrganizationView::kDevice);
    ASSERT_NE(device, nullptr);
    const std::string deviceId(reinterpret_cast<Node>(arming.Tree().GetItemData(device))->id);
    arming.Tree().SetCheck(device, TRUE);
    arming.OnTreeCheck(device, TRUE);
    ASSERT_EQ(arming.SaveArming(), 1);

    CAlarmLinkPage linkage(Services());
    ASSERT_TRUE(linkage.Create(IDD_ALARM_LINK_PAGE, &parent_));
    store_->m_alarmLinkEdit.ClearDevices();
    linkage.Load();
    linkage.SetSchemeId(kScheme);
    HTREEITEM channel = FirstOfType(linkage.Tree(), linkage.Tree().GetRootItem(), IOrganizationView::kChannel);
    ASSERT_NE(channel, nullptr);
    const std::string channelId(reinterpret_cast<Node>(linkage.Tree().GetItemData(channel))->id);
    linkage.Tree().SelectItem(channel);
    linkage.OnSourceChanged();
    dynamic_cast<CButton*>(linkage.GetDlgItem(IDC_LINKPAGE_DISABLE_SOUND))->SetCheck(BST_CHECKED);
    linkage.OnDisableSound();
    ASSERT_EQ(linkage.Save(), 1);

    // Read back from the CMS: the kept copies are dropped and fetched again.
    store_->RemoveSchemeDocuments(kScheme);
    handler->ResetAlarmSchemeFetch(kScheme);
    ASSERT_EQ(handler->FetchAlarmScheme(kScheme, 2, true, false), 1);
    ASSERT_EQ(handler->FetchAlarmScheme(kScheme, 3, true, false), 1);
    XMLAlarmEnableParser* enable = store_->GetSchemeAlarmEnable(kScheme);
    ASSERT_NE(enable, nullptr);
    AlarmEnableDevice* record = enable->FindDevice(deviceId.c_str());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->channels[0].motion, 1);
    EXPECT_EQ(record->outside[1], 1);
    EXPECT_EQ(enable->GetTypeEnable(3), 1);
    XMLAlarmLinkParser* link = store_->GetSchemeAlarmLink(kScheme);
    ASSERT_NE(link, nullptr);
    AlarmLinkDevice* source = link->FindDevice(channelId.c_str());
    ASSERT_NE(source, nullptr);
    ASSERT_NE(source->FindType(3), nullptr);
    EXPECT_EQ(source->FindType(3)->notice, 1);
    handler->ResetAlarmSchemeFetch(kScheme);
}

}  // namespace
