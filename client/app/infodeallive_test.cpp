// Alarm handling end to end, offscreen: the configuration's logic module logged in to the
// simulated platform (a child process on 127.0.0.1), the client's main window and the handling
// wiring as the program makes them. A handling recorded in the dialog reaches the simulated CMS
// with the device, state, channel and line, and the record is marked handled; a handling the CMS
// refuses (`status cuAlarmUpdate 500`) leaves the record as it was and puts the answer's text in
// the information line. An analytics alarm with its picture, saved by the logic module, opens in
// the IVS alarm picture window with its rule drawn over the picture.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstring>

#include "client/app/endtoendfixture.h"
#include "client/app/infodealwiring.h"
#include "client/app/programcontext.h"
#include "client/config/confighandler.h"
#include "client/infocentre/showivsalarmpicdlg.h"
#include "client/mainwnd/qelclientdlg.h"
#include "client/services/mainwndsinks.h"
#include "client/shell/answererror.h"
#include "client/shell/clientstate.h"
#include "client/shell/initlanguage.h"
#include "logic/core/records/liverecords.h"

namespace qel::client::testing {
namespace {

class InfoLines : public IInfoLineSink {
public:
    void AddInfoRecord(INFO_RECORD*, const std::string& text) override { lines.push_back(text); }
    std::vector<std::string> lines;
};

class InfoDealLiveTest : public ::testing::Test, protected EndToEndClient {
protected:
    void TearDown() override
    {
        wiring_.reset();
        if (main_ && main_->GetSafeHwnd() != 0) {
            main_->SetInfoSinks(nullptr, nullptr);
            main_->DestroyWindow();
        }
        main_.reset();
        LogOut();
        platform_.Stop();
    }

    void StartAndLogIn()
    {
        ASSERT_EQ(StartSimPlatform({.devices = 1, .channels = 2, .fps = 5, .waitForMedia = false}), "");
        LogInOptions login;
        login.markOnline = false;
        ASSERT_EQ(LogInToPlatform(login), "");
        ProgramState().login.SetUserName("admin");
        main_ = std::make_unique<CQelClientDlg>(ProgramContext());
        ASSERT_TRUE(main_->Create(IDD_QELCLIENT_DIALOG));
        main_->SetInfoSinks(&lines_, &lines_);
        wiring_ = std::make_unique<CInfoDealWiring>(*main_);
        wiring_->Start();
    }

    // The handling dialog over record with the suggestion typed and OK pressed.
    intptr_t Handle(INFO_RECORD& record, const std::string& suggestion)
    {
        CInfoDealDlg dialog(MainWindowInfoDealServices(*main_, TO_Add_Info_Deal), main_.get());
        dialog.SetInfoRecord(&wiring_->Reply(), "1", &record, "Motion on camera 2");
        QTimer::singleShot(0, [&dialog, suggestion] {
            dialog.SuggestionEdit().SetWindowText(suggestion);
            dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_INFO_DEAL_OK, BN_CLICKED), 0);
        });
        return dialog.DoModal();
    }

    // The handlings the CMS printed, for a failure message.
    std::string Handlings()
    {
        CountLines({});
        std::string text;
        for (const std::string& l : platform_.Lines())
            if (l.find("cuAlarmUpdate") != std::string::npos)
                text += l + "\n";
        return text;
    }

    std::unique_ptr<CInfoDealWiring> wiring_;
    InfoLines lines_;
};

INFO_RECORD MotionRecord()
{
    INFO_RECORD record;
    record.time = 1700000000;
    record.type = 3;
    record.kind = 1;
    record.detached = 0;
    std::strcpy(record.deviceId, "dev1_1");
    record.channel = 1;
    return record;
}

TEST_F(InfoDealLiveTest, HandlingReachesTheCmsAndARefusalLeavesTheRecord)
{
    StartAndLogIn();
    ASSERT_NE(main_, nullptr);
    INFO_RECORD record = MotionRecord();
    ASSERT_EQ(Handle(record, "guard sent"), IDOK);
    EXPECT_EQ(record.handled, 2);
    EXPECT_STREQ(record.lastSuggestion, "guard sent");
    EXPECT_TRUE(PumpUntil([&] {
        return CountLines({"sim-cms: recv cuAlarmUpdate device=dev1_1 status=1 channel=1 type=3",
                           "message=Operator:admin(", ");Suggestion:guard sent;Time:"}) == 1;
    })) << Handlings();

    // Refused: the record stays, the answer's text is in the information line.
    ASSERT_TRUE(platform_.WriteLine("status cuAlarmUpdate 500"));
    ASSERT_TRUE(platform_.WriteLine("echo refusing"));
    ASSERT_TRUE(platform_.WaitForText("qel-simplatform: echo refusing", kWait));
    INFO_RECORD refused = MotionRecord();
    const size_t linesBefore = lines_.lines.size();
    EXPECT_EQ(Handle(refused, "ignored"), IDCANCEL);
    EXPECT_EQ(refused.handled, 0);
    EXPECT_EQ(refused.handledTextLength, 0);
    EXPECT_STREQ(refused.lastSuggestion, "");
    LOGIC_COMMAND answer{};
    answer.result = LR_HTTP_STATUS;
    records::AnswerStatus{.status = 500}.Write(answer);
    const std::string expected =
        FormatAnswerError(answer, [](const std::string& t) { return CInitLanguage::GetInstance()->Translate(t); });
    // Other system lines may come meanwhile; the refusal's is among the new ones.
    ASSERT_FALSE(expected.empty());
    EXPECT_NE(std::find(lines_.lines.begin() + static_cast<std::ptrdiff_t>(linesBefore), lines_.lines.end(), expected),
              lines_.lines.end())
        << expected << " | " << (lines_.lines.empty() ? std::string() : lines_.lines.back());
    EXPECT_TRUE(PumpUntil([&] { return CountLines({"recv cuAlarmUpdate", "Suggestion:ignored"}) == 1; }));
}

TEST_F(InfoDealLiveTest, AnalyticsAlarmPictureOpensWithItsRule)
{
    StartAndLogIn();
    ASSERT_NE(main_, nullptr);
    CDataCenter* store = logic_->GetDataCenter();
    // The main window gave the store the local settings' picture folder, the user's, which other
    // runs on the machine write the same names into: the pictures go into the test's own folder.
    QTemporaryDir pictures;
    ASSERT_TRUE(pictures.isValid());
    store->SetPicturePath(pictures.path().toStdString().c_str());
    MarkOnline();
    // The device's grant gives the logic module its DMS, which then pushes the device's alarms.
    AskForGrants();
    ASSERT_TRUE(PumpUntil([&] { return CountLines({"sim-dms dms1: recv cuConnectToDMS"}) > 0; }));
    // The DMS prints the registration before it keeps it: an alarm pushed to nobody is sent again.
    IVS_PICTURE_FILES files{};
    for (int attempt = 0; attempt < 200; ++attempt) {
        const std::string seq = std::to_string(40 + attempt);
        ASSERT_TRUE(platform_.WriteLine("ivs-alarm dev1_1 2 0 " + seq));
        ASSERT_TRUE(platform_.WriteLine("ivs-picture dev1_1 " + seq));
        ASSERT_TRUE(platform_.WriteLine("echo pushed " + seq));
        ASSERT_TRUE(PumpUntil([&] { return CountLines({"qel-simplatform: echo pushed " + seq}) == 1; }));
        const int64_t until = NowMs() + 5000;
        while (NowMs() < until && store->GetIvsPictureFiles(static_cast<uint32_t>(40 + attempt), &files) != 0)
            qel::ui::ProcessPendingMessages(20);
        if (files.picturePath[0] != '\0')
            break;
    }
    ASSERT_NE(files.picturePath[0], '\0');
    EXPECT_EQ(std::string(files.picturePath).rfind(pictures.path().toStdString() + "/", 0), 0u) << files.picturePath;
    CShowIvsAlarmPicDlg window(IvsFenceLabels{UpstairLabel(), DownstairLabel()});
    window.ShowAlarm(files.picturePath, files.ivsDataPath, "dev1_1 cross line", main_.get());
    EXPECT_EQ(window.FileFlags(), 3);
    EXPECT_TRUE(window.HasRecord());
    window.GetDlgItem(IDC_IVS_ALARM_PICTURE)->GetWidget()->grab();
    const QImage shown = window.PictureImage();
    ASSERT_FALSE(shown.isNull());
    int blue = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            blue += shown.pixel(x, y) == qRgb(0, 0, 255) ? 1 : 0;
    EXPECT_GT(blue, shown.width() / 2);  // the rule's line across the picture, at least
    window.DestroyWindow();
}

}  // namespace
}  // namespace qel::client::testing
