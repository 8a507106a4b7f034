// The configuration handler's user documents against the simulated CMS: the handler submits
// through the logic module, and the module's answers come back to it as the logic callback hands
// them over.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "client/config/confighandler.h"
#include "client/mainwnd/mainwndtesting.h"
#include "client/shell/clientconfig.h"
#include "tools/tests/cmsenginefixture.h"

namespace {

using qel::mainwnd::testing::ScriptedBoxes;

// Runs the configuration handler against a logged-in logic module, so uploads, fetches and
// password changes make a full round trip. A command from the handler is stored in the client
// configuration and posted to the module; the response is matched to it by sequence number and
// both go to OnAnswer. The tests then check return values, the documents in the store and the
// texts of the message boxes.
class UserDocumentsEngineTest : public CmsEngineTest {
protected:
    void SetUp() override
    {
        CmsEngineTest::SetUp();
        LogIn();
        // From now on every answer of the module goes where the client's callback sends it.
        driver_.reset();
        // The old driver is reset first because a plain assignment would build the new one while
        // the old one still existed on the same module.
        driver_ = std::make_unique<LogicDriver>(&logic_, [](const LOGIC_MESSAGE& msg) {
            LOGIC_COMMAND request{};
            if (msg.kind == LK_RESPONSE && CClientConfig::GetInstance()->TakeRequest(msg.seq, request) == 0)
                CConfigHandler::GetInstance()->OnAnswer(request, msg);
        });
        handler_ = CConfigHandler::GetInstance();
        handler_->SetDataStore(store_);
        handler_->SetCommandSender([this](LOGIC_COMMAND& command) {
            // Stored before posting, since the response callback drops an answer whose request
            // TakeRequest cannot find.
            CClientConfig::GetInstance()->StoreRequest(command);
            logic_.PostRequest(command);
            return 0;
        });
        CClientConfig* config = CClientConfig::GetInstance();
        config->m_TimeOuts[TO_Get_Alarm_Cfg] = kWaitMs;
        config->m_TimeOuts[TO_Save_UserFile_Xml] = kWaitMs;
        config->m_TimeOuts[TO_Modify_Password] = kWaitMs;
    }
    void TearDown() override
    {
        // The handler is a shared instance that outlives the fixture, and the sender captures
        // this, so both links are cut before the base class tears down.
        handler_->SetCommandSender(nullptr);
        handler_->SetDataStore(nullptr);
        CmsEngineTest::TearDown();
    }
    CConfigHandler* handler_ = nullptr;
};

TEST_F(UserDocumentsEngineTest, AnUploadedAlarmLinkDocumentComesBackAsThatSchemesLinks)
{
    ScriptedBoxes boxes;
    ASSERT_EQ(store_->m_alarmLinkEdit.LoadFile(QEL_SOURCE_DIR "/model/documents/testdata/alarm-link-two-devices.xml"),
              0);
    EXPECT_EQ(handler_->UploadUserFile(UF_AlarmLink, nullptr, 5), 1);
    EXPECT_EQ(handler_->UploadUserFile(UF_Favorites, nullptr, 0), 1);
    EXPECT_EQ(handler_->UploadUserFile(UF_MonitorScheme, nullptr, 0), 1);
    EXPECT_TRUE(boxes.texts.empty());

    handler_->ResetAlarmSchemeFetch(5);
    EXPECT_EQ(handler_->FetchAlarmScheme(5, 3, true, true), 1);
    XMLAlarmLinkParser* links = store_->GetSchemeAlarmLink(5);
    ASSERT_NE(links, nullptr);
    char text[4096];
    int length = 0;
    ASSERT_EQ(links->ToString(text, sizeof(text), &length), 0);
    // The string is built from the reported length, so it needs no terminator in the buffer.
    EXPECT_NE(std::string(text, static_cast<size_t>(length)).find("dev-a"), std::string::npos);
    EXPECT_EQ(handler_->PartState(53), 2);
    // A part the server does not have fails with its message.
    EXPECT_EQ(handler_->FetchAlarmScheme(5, 1, true, true), 0);
    // The exact match also shows that the successful fetch of part 3 raised no box.
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{"Failed to get alarm config!"}));
    handler_->ResetAlarmSchemeFetch(5);
}

TEST_F(UserDocumentsEngineTest, ThePasswordChangeIsRefusedForAWrongOldPasswordAndThenDone)
{
    ScriptedBoxes boxes;
    EXPECT_EQ(handler_->ChangePassword("not-the-password", "new-pw-1"), 0);
    // Succeeds only if the refused attempt left the old password in force.
    EXPECT_EQ(handler_->ChangePassword(kPassword, "new-pw-1"), 1);
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{"Invalid old password!", "Success to modify password!"}));
}

}  // namespace
