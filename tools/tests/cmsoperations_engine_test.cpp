// The CMS operations that the UI, the PTZ, live view, talk and playback processors ask for, each
// on its main path: through the logic module's facade against the simulated CMS, checking what
// reached the server and what came back (the answer, the response object or what the data store
// keeps).
#include <signal.h>

#include <fstream>
#include <sstream>
#include <string>
#include <typeinfo>

#include "base/test/file_text.h"
#include "base/test/temp_dir.h"
#include "base/test/wait_until.h"
#include "logic/cms/cmscommmdl.h"
#include "logic/core/logiccodes.h"
#include "logic/core/records/records.h"
#include "logic/core/responseobject.h"
#include "model/documents/monitortask.h"
#include "model/documents/xmlalarmmatrixparser.h"
#include "model/documents/xmlmonitorschemeparser.h"
#include "protocol/clientops/grantops.h"
#include "protocol/clientops2/liveops.h"
#include "tools/tests/childprocess.h"
#include "tools/tests/cmsenginefixture.h"

namespace {

// Adds to the engine fixture the means to read what the simulated server recorded and to hand
// commands over by routes other than Ask. Sent waits, for commands that give the test no answer to
// wait on; Last does not, for requests already answered. AskAsPtz goes straight to the CMS module,
// and Notify posts without expecting anything back.
class CmsOperationsTest : public CmsEngineTest {
protected:
    // The body and target of the last request of `op` the server received, waiting for it.
    CSimCms::Received Sent(const std::string& op, size_t count = 1)
    {
        // Polls in 5 ms steps, so kWaitMs / 5 rounds add up to about kWaitMs.
        for (int i = 0; i < kWaitMs / 5; ++i) {
            const std::vector<CSimCms::Received> got = sim_->ReceivedOf(op);
            // The count is one-based and picks a fixed place in the order of arrival: count 2
            // gives the second request even when a third has come in meanwhile.
            if (got.size() >= count)
                return got[count - 1];
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // A non-fatal failure: the caller gets an empty record and goes on, so its own checks on
        // the body fail as well.
        ADD_FAILURE() << op << " never reached the server";
        return {};
    }

    // The last request of `op` the server received (an answered request has arrived).
    CSimCms::Received Last(const std::string& op)
    {
        const std::vector<CSimCms::Received> got = sim_->ReceivedOf(op);
        // Looks once without waiting, and gives an empty record when the server has seen no such
        // request.
        return got.empty() ? CSimCms::Received{} : got.back();
    }

    // Asks the CMS session directly, as the PTZ processor forwards its codes to it.
    LOGIC_MESSAGE AskAsPtz(const LOGIC_COMMAND& command)
    {
        LOGIC_MESSAGE found;
        std::memset(&found, 0, sizeof(found));
        // Zero means success, so a zeroed message alone would pass for a good answer. With -1 set
        // beforehand, a message that nothing fills in reads as a failure.
        found.result = -1;
        // The message is built from the command the driver hands to the callback, not from the one
        // passed in, so that the answer can be matched to what was really sent.
        driver_->Ask(command, kWaitMs, &found, [this](const LOGIC_COMMAND& numbered) {
            LOGIC_MESSAGE m = MakeUiMessage(numbered);
            // MakeUiMessage makes an ordinary UI message; changing the destination module makes it
            // reach the CMS session directly.
            m.dst.module = LM_CMS;
            logic_.Imp()->PutMessage(m);
        });
        return found;
    }

    // Posts a notification; it answers nobody.
    void Notify(LOGIC_COMMAND command)
    {
        // The command is taken by value, so the caller's copy keeps its own kind.
        command.kind = LK_NOTIFY;
        logic_.PostRequest(command);
    }

    // The answer's response object, checked for its class and released.
    template <class Response>
    void ExpectResponseObject(const LOGIC_MESSAGE& answer)
    {
        RUDMessage* object = TakeResponseObject(answer);
        // The assertion returns from this helper only; the calling test goes on with its next
        // line.
        ASSERT_NE(object, nullptr);
        const RUDMessage& message = *object;
        // An EXPECT rather than an ASSERT, so that the release below still runs when the class is
        // the wrong one. The typeid of the reference names the object's real class in the failure
        // text.
        EXPECT_NE(dynamic_cast<const Response*>(&message), nullptr) << typeid(message).name();
        object->release();
    }
};

// A plain, case-sensitive substring test: "type=1" is also found in "type=12" or "totype=1", so a
// part that must match exactly has to carry its separator.
bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

TEST_F(CmsOperationsTest, DeviceStatusCodesKeepTheAnswerInTheirTable)
{
    LogIn();
    struct Case {
        int32_t code;
        int32_t table;
        const char* id;
    };
    const Case cases[] = {{LOT_Cms_DeviceStatus, 1, "dev1_1"},
                          {LOT_Cms_DoorStatus, 2, "dec-1"},
                          {LOT_Cms_AlarmHostStatus, 3, "door-1"},
                          {LOT_Cms_PeDeviceStatus, 4, "host-1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const LOGIC_MESSAGE answer = Ask(Command(c.code, records::CmsDeviceStatus{.table = c.table, .deviceId = c.id}));
        ASSERT_EQ(answer.result, 0);
        EXPECT_EQ(records::AnswerStatus::Read(answer).status, 1);  // the server's status
        // The place of the case in the array gives the number of the request to wait for: the
        // third case asks for the third cuGetDeviceStatus, so it cannot be satisfied by an earlier
        // one.
        const CSimCms::Received sent = Sent("cuGetDeviceStatus", static_cast<size_t>(&c - cases) + 1);
        // Body and address are searched together, so the check holds whichever of the two carries
        // the id.
        EXPECT_TRUE(Has(sent.body + sent.uri, std::string("id=") + c.id)) << sent.uri << " " << sent.body;
    }
    // Read after the whole loop, so these values must also have survived the answers kept for the
    // later tables.
    EXPECT_EQ(store_->GetDeviceStatus("dev1_1"), 1);
    EXPECT_EQ(store_->GetDecoderStatus("dec-1"), 1);
}

TEST_F(CmsOperationsTest, ChangedPasswordIsTheServersAndTheAnswerCarriesNoSecret)
{
    LogIn();
    const LOGIC_MESSAGE answer = Ask(Command(
        LOT_Cms_ChangePassword, records::CmsChangePassword{.oldPassword = kPassword, .newPassword = "fresh-pw"}));
    ASSERT_EQ(answer.result, 0);
    // Comparing with a default record requires both password fields to come back unset, not merely
    // different from what was sent.
    EXPECT_EQ(records::CmsChangePassword::Read(answer), records::CmsChangePassword{});
    const CSimCms::Received sent = Sent("cuChangePassword");
    EXPECT_TRUE(Has(sent.body, "newpassword=fresh-pw&oldpassword=engine-pw")) << sent.body;

    // The new password logs in.
    LoginSettings settings;
    // The settings are spelled out because this login uses the changed password and not kPassword.
    settings.host = "127.0.0.1";
    settings.port = sim_->Port();
    settings.user = "admin";
    settings.password = "fresh-pw";
    settings.stepTimeoutMs = kWaitMs;
    LoginDocuments documents;
    EXPECT_TRUE(RunLoginSequence(*driver_, settings, &documents).Succeeded());
}

// The platform keeps a changed password where it keeps its state, as a server does: killed and
// started again on its port with the password it was first given, it takes the changed one, so the
// engine's relogin (which holds the changed one) gets in and the first one is refused. Neither is
// in the platform's lines nor in clear in its store.
TEST_F(CmsOperationsTest, APlatformStartedAgainKeepsTheChangedPassword)
{
    // The long limit covers process starts, exits and the relogin; single protocol steps keep the
    // shorter kWaitMs.
    constexpr int32_t kStartMs = 60000;
    const std::string changed = "changed-pw";
    TempDir dir;
    const std::string store = dir.path() + "/password";
    // Starts at 0 and is filled in from the platform's first output line. The second start passes
    // that number again, so the engine's relogin finds the server at the address it already knows.
    int32_t port = 0;
    const auto start = [&](std::unique_ptr<ChildProcess>* platform) {
        *platform = std::make_unique<ChildProcess>();
        // These assertions leave the lambda only, so a failed start is reported but the test
        // carries on after the call.
        ASSERT_TRUE((*platform)->Start(QEL_SIMPLATFORM_PATH,
                                       {"--no-devices", "--password-store", store, "--port", std::to_string(port)},
                                       {std::string("QEL_SIM_PASSWORD=") + kPassword}));
        std::string line;
        ASSERT_TRUE((*platform)->WaitForText("CMS listening on 127.0.0.1:", kStartMs, &line));
        port = std::stoi(line.substr(line.find("127.0.0.1:") + 10));
    };
    const auto expectNoPassword = [&](const ChildProcess& platform) {
        for (const std::string& line : platform.Lines()) {
            EXPECT_EQ(line.find(kPassword), std::string::npos) << line;
            EXPECT_EQ(line.find(changed), std::string::npos) << line;
        }
    };
    const auto logIn = [&](const std::string& password) {
        LoginSettings settings;
        settings.host = "127.0.0.1";
        // The port is captured by reference, so each call uses the one the latest start reported.
        settings.port = port;
        settings.user = "admin";
        settings.password = password;
        settings.stepTimeoutMs = kWaitMs;
        LoginDocuments documents;
        return RunLoginSequence(*driver_, settings, &documents);
    };
    // Counts successful relogins only; a notification with a nonzero failed field adds nothing.
    const auto reloginsDone = [&] {
        int done = 0;
        for (const LOGIC_MESSAGE& m : answers_.OfKind(LK_NOTIFY, LOT_Ui_ReloginResult))
            done += records::ReloginResult::Read(m).failed == 0 ? 1 : 0;
        return done;
    };

    std::unique_ptr<ChildProcess> platform;
    start(&platform);
    // This login takes the place of the fixture's LogIn, so the session under test is with the
    // child process and not with the simulator in this process.
    ASSERT_TRUE(logIn(kPassword).Succeeded());
    const LOGIC_MESSAGE answer = Ask(
        Command(LOT_Cms_ChangePassword, records::CmsChangePassword{.oldPassword = kPassword, .newPassword = changed}));
    ASSERT_EQ(answer.result, 0);
    // The kill must come after this line is printed, or the process could die before the new
    // password is on disk and the restart would prove nothing.
    ASSERT_TRUE(platform->WaitForText("sim-cms: password changed, kept in " + store, kWaitMs));
    expectNoPassword(*platform);
    const std::string kept = ReadWholeFile(store);
    // A reverse search limited to position 0 matches only at the very start, which makes this a
    // test for the prefix.
    EXPECT_EQ(kept.rfind("sha256 ", 0), 0u) << kept;
    EXPECT_EQ(kept.find(changed), std::string::npos) << kept;
    EXPECT_EQ(kept.find(kPassword), std::string::npos) << kept;

    // Killed outright, as the demo's is to show a restart, and started again as the demo does.
    kill(platform->Pid(), SIGKILL);
    platform->Stop();
    // The engine has to report its connection state before the server comes back; a restart that
    // was quicker than the engine's notice of the loss might not lead to a relogin.
    ASSERT_TRUE(WaitUntil([&] { return !answers_.OfKind(LK_NOTIFY, LOT_Ui_ConnectionState).empty(); }, kStartMs));
    start(&platform);
    // Exactly one success is awaited, so a second successful relogin would not pass as the first.
    EXPECT_TRUE(WaitUntil([&] { return reloginsDone() == 1; }, kStartMs)) << "the relogin with the changed password";
    // No refused attempt may have come before the success: had the engine first tried the old
    // password, its failed result would show up here.
    for (const LOGIC_MESSAGE& m : answers_.OfKind(LK_NOTIFY, LOT_Ui_ReloginResult))
        EXPECT_EQ(records::ReloginResult::Read(m).failed, 0) << records::ReloginResult::Read(m).status;
    // The restarted process was given kPassword in its environment again, so this refusal shows
    // that the store takes precedence over it.
    EXPECT_FALSE(logIn(kPassword).Succeeded());
    EXPECT_TRUE(logIn(changed).Succeeded());
    // Waits until the login has reached the platform's output, so that the search for passwords
    // covers the lines written about it.
    ASSERT_TRUE(platform->WaitForText("recv cuLogin", kWaitMs));
    expectNoPassword(*platform);

    // A store that holds no kept password stops the start with a clear word, whatever it holds.
    platform->Stop();
    // The contents include text without the sha256 prefix and the prefix followed by two short
    // fields, so a check of the prefix alone would not be enough.
    for (const std::string& bad : {std::string("the password\n"), std::string("sha256 00 11\n"), std::string()}) {
        SCOPED_TRACE(bad);
        // The temporary stream is closed at the end of the statement, so the content is in the
        // file before the child process opens it.
        std::ofstream(store, std::ios::trunc) << bad;
        ChildProcess refused;
        ASSERT_TRUE(refused.Start(QEL_SIMPLATFORM_PATH, {"--no-devices", "--password-store", store},
                                  {std::string("QEL_SIM_PASSWORD=") + kPassword}));
        EXPECT_TRUE(refused.WaitForText("holds no kept password", kStartMs));
        // The process must end by itself with exit code 2, not just print the message.
        EXPECT_EQ(refused.WaitExit(kStartMs), 2);
    }
}

TEST_F(CmsOperationsTest, MonitorSchemeUploadAndDocumentSaveReachTheServer)
{
    LogIn();
    // 1606: the scheme in force goes up whole; the server serves it back.
    ASSERT_EQ(Ask(Command(LOT_Cms_UploadMonitorScheme)).result, 0);
    EXPECT_TRUE(Has(Sent("cuUploadMonitorPlay").body, "MonitorScheme")) << Sent("cuUploadMonitorPlay").body;

    // 1608: a body the UI kept is saved under a name, then removed from the store; a load of the
    // same name gives it back.
    const std::string document = "<?xml version=\"1.0\"?>\n<history><entry name=\"a&b\"/></history>\n";
    // The store hands out a key for the body, and the save request carries that key and a name
    // rather than the text itself.
    const int32_t kept = store_->AddServerFileData(document.c_str(), static_cast<int32_t>(document.size()));
    ASSERT_EQ(Ask(Command(LOT_Cms_SaveData, records::CmsDataFile{.fileKey = kept, .fileName = "saved.xml"})).result, 0);
    SERVER_FILE_BODY body;
    // A result of -1 means the store no longer holds the key: a successful save uses up the kept
    // body.
    EXPECT_EQ(store_->GetServerFileData(kept, &body), -1);
    const LOGIC_MESSAGE loaded = Ask(Command(LOT_Cms_LoadData, records::CmsDataFile{.fileName = "saved.xml"}));
    ASSERT_EQ(loaded.result, 0);
    // The load keeps its result under a key of its own, which the answer brings back; the key used
    // for the save is gone by now.
    ASSERT_EQ(store_->GetServerFileData(records::CmsDataFile::Read(loaded).fileKey, &body), 0);
    // The text holds an ampersand, which also separates fields in a request body, so a save that
    // did not escape it would come back cut or changed.
    EXPECT_EQ(std::string(body.data.get(), static_cast<size_t>(body.length)), document);
}

// A server given a file for its monitor scheme serves the scheme kept there and keeps each
// upload in it, so that a restarted server serves what was uploaded before.
TEST_F(CmsOperationsTest, AMonitorSchemeFileIsServedAndKeepsEachUpload)
{
    TempDir dir;
    const std::string file = dir.path() + "/monitor-scheme.xml";
    std::ofstream(file) << "<MonitorScheme><Tasks idCreator=\"1\"><Task id=\"1\" name=\"Kept\" windows=\"1\">"
                           "<Window wndNO=\"1\"><Channel id=\"ch1_1_2\" subStream=\"1\" timeSpan=\"15\" "
                           "presetPos=\"-1\"/></Window></Task></Tasks><Projects/></MonitorScheme>";
    stopSim_.store(true);
    // The thread must have ended before sim_ is replaced below, since the assignment destroys the
    // server that the thread is running.
    simThread_.join();
    SimCmsConfig config;
    config.password = kPassword;
    config.groups = 2;
    config.monitorSchemeFile = file;
    sim_ = std::make_unique<CSimCms>(config);
    ASSERT_EQ(sim_->Start(), 0);
    StartSimThread();
    LogIn();
    bool kept = false;
    store_->WithMonitorScheme([&](XMLMonitorSchemeParser& scheme) {
        // Finding "Kept" alone is not enough: "Tour" belongs to the stock scheme, so its absence
        // shows that the file replaced that scheme and was not added to it.
        kept = scheme.FindTask("Kept") != nullptr && scheme.FindTask("Tour") == nullptr;
        MonitorTask* task = scheme.AddTask("Fresh", 1);
        // An assertion in the callback leaves only the callback, which is why the result goes out
        // through the variable and is checked afterwards.
        ASSERT_NE(task, nullptr);
        ASSERT_EQ(task->CreateWindows(1), 0);
        task->GetWindow(0)->AddItem("ch1_2_1", 1, 10, -1);
    });
    EXPECT_TRUE(kept);
    ASSERT_EQ(Ask(Command(LOT_Cms_UploadMonitorScheme)).result, 0);
    std::stringstream written;
    // The file is read straight after the answer with no waiting, so the server has to have
    // written the upload before it answers.
    written << std::ifstream(file).rdbuf();
    EXPECT_TRUE(Has(written.str(), "name=\"Kept\"")) << written.str();
    EXPECT_TRUE(Has(written.str(), "name=\"Fresh\"")) << written.str();
}

// A server given a folder for saved documents keeps each save there, so that a server started
// again over the same folder serves the favourites saved before rather than its stock ones.
TEST_F(CmsOperationsTest, ASavedDocumentsFolderServesTheFavouritesAfterARestart)
{
    TempDir dir;
    const std::string favourites = "<?xml version=\"1.0\"?>\n<history><folder name=\"Gate\"/></history>\n";
    // The first run saves and the second one reads. Both replace the running server with a new one
    // over the same saved folder, so nothing can be carried over in the server's memory.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        stopSim_.store(true);
        simThread_.join();
        SimCmsConfig config;
        config.password = kPassword;
        config.groups = 2;
        config.docsDir = QEL_SOURCE_DIR "/tools/simplatform/demodocs";
        config.savedDocsDir = dir.path();
        sim_ = std::make_unique<CSimCms>(config);
        ASSERT_EQ(sim_->Start(), 0);
        StartSimThread();
        LogIn();
        const LOGIC_MESSAGE loaded = Ask(Command(LOT_Cms_LoadData, records::CmsDataFile{.fileName = "favorite.xml"}));
        ASSERT_EQ(loaded.result, 0);
        SERVER_FILE_BODY body;
        ASSERT_EQ(store_->GetServerFileData(records::CmsDataFile::Read(loaded).fileKey, &body), 0);
        const std::string served(body.data.get(), static_cast<size_t>(body.length));
        if (run == 0) {
            // The stock document must not hold "Gate" to begin with; otherwise finding it in the
            // second run would not show that it came from the save.
            EXPECT_FALSE(Has(served, "Gate")) << served;
            const int32_t kept = store_->AddServerFileData(favourites.c_str(), static_cast<int32_t>(favourites.size()));
            ASSERT_EQ(Ask(Command(LOT_Cms_SaveData, records::CmsDataFile{.fileKey = kept, .fileName = "favorite.xml"}))
                          .result,
                      0);
        } else {
            // The whole text is compared, so the saved document must replace the stock one and not
            // be merged with it.
            EXPECT_EQ(served, favourites);
        }
    }
}

TEST_F(CmsOperationsTest, ServerFilesFiveAndSevenAreKeptAsText)
{
    LogIn();
    ASSERT_EQ(Ask(Command(LOT_Cms_GetServerFile5, records::CmsDataFile{.fileName = "plan.xml"})).result, 0);
    EXPECT_TRUE(Has(Last("cuGetFile").body + Last("cuGetFile").uri, "plan.xml"));
    // The store gives out a pointer into its own text, so the lock is held until that text has
    // been copied into a string. Reading through the pointer after the unlock could race with the
    // next file loaded.
    store_->LockServerFiles();
    int32_t length = 0;
    const char* five = store_->GetServerFile5(&length);
    const std::string fiveText = five != nullptr ? std::string(five, static_cast<size_t>(length)) : "";
    store_->UnlockServerFiles();
    EXPECT_TRUE(Has(fiveText, "plan.xml")) << fiveText;
    // The map document of the linked domain "007".
    ASSERT_EQ(Ask(Command(LOT_Cms_GetServerFile5, records::CmsDataFile{.fileName = "007"})).result, 0);
    store_->LockServerFiles();
    // The pointer is fetched anew, because the load in between has replaced the text that the
    // earlier one referred to.
    five = store_->GetServerFile5(&length);
    const std::string domainText = five != nullptr ? std::string(five, static_cast<size_t>(length)) : "";
    store_->UnlockServerFiles();
    EXPECT_TRUE(Has(domainText, "Branch office")) << domainText;

    ASSERT_EQ(Ask(Command(LOT_Cms_GetServerFile7)).result, 0);
    int32_t loaded = 0;
    EXPECT_NE(store_->GetServerFile7(&loaded), "");
}

TEST_F(CmsOperationsTest, FileServerListIsWrittenToFilesvrXml)
{
    TempDir folder;
    // The folder is set by a static call, so it applies to the whole process and not just to this
    // test; it is cleared again at the end.
    CCMSCommMdl::SetProgramFolder((folder.path() + "/").c_str());
    LogIn();
    ASSERT_EQ(Ask(Command(LOT_Cms_QueryFile)).result, 0);
    std::ifstream in(folder.path() + "/filesvr.xml");
    std::stringstream text;
    text << in.rdbuf();
    // The expected addresses are derived from the server's own port, which differs from run to
    // run: with port 9000 the list must name 9003 and 9004.
    const std::string port3 = std::to_string(sim_->Port() + 3);
    const std::string port4 = std::to_string(sim_->Port() + 4);
    EXPECT_TRUE(Has(text.str(), "<lan>http://127.0.0.1:" + port3 + "/files/</lan>")) << text.str();
    EXPECT_TRUE(Has(text.str(), "<lan>http://127.0.0.1:" + port4 + "/files/</lan>")) << text.str();
    EXPECT_TRUE(Has(text.str(), "<wan>http://127.0.0.1:" + port3 + "/files/</wan>")) << text.str();
    CCMSCommMdl::SetProgramFolder("");
}

TEST_F(CmsOperationsTest, AlarmUpdateSplitsDeviceStatusAndChannel)
{
    LogIn();
    // The target packs three values separated by @: "dev1_1@2@5" must go out as devid=dev1_1,
    // status=2 and channelno=5.
    const records::CmsAlarmUpdate update{.level = 3, .type = 7, .message = "checked", .target = "dev1_1@2@5"};
    ASSERT_EQ(Ask(Command(LOT_Cms_AlarmUpdate, update)).result, 0);
    const std::string body = Sent("cuAlarmUpdate").body;
    for (const char* part : {"devid=dev1_1", "status=2", "channelno=5", "alarmLevel=3", "message=checked"})
        EXPECT_TRUE(Has(body, part)) << part << " in " << body;
}

TEST_F(CmsOperationsTest, FunctionMessageGoesOutAndIsNotAnswered)
{
    LogIn();
    LOGIC_COMMAND message =
        Command(LOT_Cms_FunMessage, records::CmsFunMessage{.first = "dev1_1$1", .second = "PTZ up"});
    // Posted as a request and not as a notification, so the missing answer is down to the code
    // itself and not to the kind of message.
    message.kind = LK_REQUEST;
    logic_.PostRequest(message);
    const std::string body = Sent("cuFunMessage").body;
    EXPECT_TRUE(Has(body, "code=191&fromtype=7&totype=3")) << body;
    EXPECT_TRUE(Has(body, "msg2=PTZ up&msg1=dev1_1$1")) << body;
    // A later request is answered; the function message never is.
    ASSERT_EQ(Ask(Command(LOT_Cms_GetUserGroups)).result, 0);
    EXPECT_TRUE(AnswersOf(LOT_Cms_FunMessage).empty());
}

TEST_F(CmsOperationsTest, StopNotificationsSendTheirSessions)
{
    LogIn();
    Notify(Command(LOT_Cms_StopVideo, records::CmsMediaSession{.cmsSession = 77}));
    Notify(Command(LOT_Cms_StopPlayback, records::CmsMediaSession{.cmsSession = 78}));
    // The channel decides the form of the request: channel 3 gives type=2 with channelno=3, while
    // -1 below stands for the whole device and gives type=1.
    Notify(Command(LOT_Cms_StopTalk, records::CmsStopTalk{.talkNumber = 79, .channel = 3, .deviceId = "dev1_1"}));
    Notify(Command(LOT_Cms_StopTalk, records::CmsStopTalk{.talkNumber = 80, .channel = -1, .deviceId = "dev1_2"}));
    EXPECT_TRUE(Has(Sent("cuStopVideo").body, "session=77")) << Sent("cuStopVideo").body;
    EXPECT_TRUE(Has(Sent("cuStopPlayBack").body, "session=78")) << Sent("cuStopPlayBack").body;
    // The two stops share one operation name and are told apart by their order, so they must reach
    // the server in the order they were posted.
    const std::string channel = Sent("cuStopTalk", 1).body;
    EXPECT_TRUE(Has(channel, "dev1_1") && Has(channel, "session=79") && Has(channel, "type=2") &&
                Has(channel, "channelno=3"))
        << channel;
    const std::string device = Sent("cuStopTalk", 2).body;
    EXPECT_TRUE(Has(device, "dev1_2") && Has(device, "session=80") && Has(device, "type=1")) << device;
}

TEST_F(CmsOperationsTest, TagSaveAnswersTheServersStatusTypeAndResult)
{
    LogIn();
    // Value initialisation zeroes the whole structure, so the fields not set below go out as zero
    // and not as stack contents.
    VIDEO_TAG_SAVE_REQUEST tag{};
    tag.type = 2;
    std::strcpy(tag.cameraId, "dev1_1$1");
    tag.videoTime = 1700000000;
    std::strcpy(tag.subject, "door opened");
    // The tag waits in the store under key 9, and the request carries only that key.
    ASSERT_EQ(store_->AddSaveVideoTag(9, tag), 0);
    const LOGIC_MESSAGE answer = Ask(Command(LOT_Cms_SaveTag, records::KeyedRequest{.key = 9}));
    ASSERT_EQ(answer.result, 0);
    EXPECT_EQ(records::CmsSaveTagAnswer::Read(answer).status, 200);
    const std::string body = Sent("cuSaveVideoTag").body;
    // The ampersand after "type=2" keeps a longer number such as 20 from matching.
    for (const char* part : {"type=2&", "cameraid=dev1_1$1", "videoTime=1700000000", "subject=door opened"})
        EXPECT_TRUE(Has(body, part)) << part << " in " << body;

    // A refusal names the server's status where the save's answer does, beside the key.
    for (const int32_t status : {500, 404}) {
        SCOPED_TRACE(status);
        Control("status cuSaveVideoTag " + std::to_string(status) + " 1");
        // The same key serves again after the successful save, so the store must still hold the
        // tag. This differs from a document save, which removes its body.
        const LOGIC_MESSAGE refused = Ask(Command(LOT_Cms_SaveTag, records::KeyedRequest{.key = 9}));
        EXPECT_EQ(refused.result, LR_HTTP_STATUS);
        EXPECT_EQ(records::CmsSaveTagAnswer::Read(refused).status, status);
    }
}

TEST_F(CmsOperationsTest, PtzPointsAndCruisesForwardedByThePtzProcessorAnswerWithTheirResponse)
{
    LogIn();
    LOGIC_COMMAND points = Command(LOT_Ptz_QueryPoint, records::PtzQuery{.channel = 2, .deviceId = "dev1_1"});
    const LOGIC_MESSAGE pointAnswer = AskAsPtz(points);
    ASSERT_EQ(pointAnswer.result, 0);
    ExpectResponseObject<CFLCUQueryPointResponse>(pointAnswer);
    // The device id and the channel are joined with a dollar sign: device dev1_1 and channel 2
    // become camera dev1_1$2.
    EXPECT_TRUE(Has(Sent("cuQueryPoint").body, "cameraid=dev1_1$2")) << Sent("cuQueryPoint").body;

    LOGIC_COMMAND cruises = points;
    // Loading cruises takes the same query as the points, so only the code of the copied command
    // changes.
    cruises.id = LOT_Ptz_LoadCruise;
    const LOGIC_MESSAGE cruiseAnswer = AskAsPtz(cruises);
    ASSERT_EQ(cruiseAnswer.result, 0);
    ExpectResponseObject<CFLCULoadCruiseResponse>(cruiseAnswer);

    // 1405 sends the cruise document the store keeps for the channel.
    auto cruise = std::make_unique<XMLCruiseConfigParser>();
    ASSERT_NE(cruise->AddCruise(1, "Parking"), nullptr);
    // The store takes ownership of the parser and files it under the camera id, which the save
    // request must repeat for the document to be found.
    ASSERT_EQ(store_->SetCruiseConfig("ch1_1_3", std::move(cruise)), 0);
    const LOGIC_COMMAND save =
        Command(LOT_Ptz_SaveCruise, records::PtzQuery{.channel = 2, .cameraId = "ch1_1_3", .deviceId = "dev1_1"});
    const LOGIC_MESSAGE saveAnswer = AskAsPtz(save);
    ASSERT_EQ(saveAnswer.result, 0);
    ExpectResponseObject<CFLCUSaveCruiseResponse>(saveAnswer);
    EXPECT_TRUE(Has(Sent("cuSaveCruise").body, "Parking")) << Sent("cuSaveCruise").body;
}

TEST_F(CmsOperationsTest, VideoAndTalkAnswerWithTheirResponse)
{
    LogIn();
    // A camera id given whole, then one found from a channel of the organisation.
    const LOGIC_MESSAGE direct =
        Ask(Command(LOT_Cms_RequestVideo, records::CmsRequestVideo{.streamType = 1, .proxyRoute = "dev1_1$3"}));
    ASSERT_EQ(direct.result, 0);
    ExpectResponseObject<CFLCUVideoResponse>(direct);
    EXPECT_TRUE(Has(Sent("cuRequestVideo", 1).body, "cameraid=dev1_1$3")) << Sent("cuRequestVideo", 1).body;
    const LOGIC_MESSAGE found = Ask(Command(LOT_Cms_RequestVideo, records::CmsRequestVideo{.cameraId = "ch1_1_2"}));
    ASSERT_EQ(found.result, 0);
    ExpectResponseObject<CFLCUVideoResponse>(found);
    // The number after the dollar sign is the channel on the device, not the end of the
    // organisation's id: ch1_1_2 resolves to dev1_1$1.
    EXPECT_TRUE(Has(Sent("cuRequestVideo", 2).body, "cameraid=dev1_1$1")) << Sent("cuRequestVideo", 2).body;

    const LOGIC_MESSAGE talking = Ask(Command(
        LOT_Cms_StartTalk, records::CmsStartTalk{.codec = 1, .channel = 3, .channelFlag = 1, .deviceId = "dev1_1"}));
    ASSERT_EQ(talking.result, 0);
    ExpectResponseObject<CFLCUStartTalkResponse>(talking);
    const std::string body = Sent("cuStartTalk").body;
    EXPECT_TRUE(Has(body, "type=2") && Has(body, "channelno=3")) << body;
}

TEST_F(CmsOperationsTest, MatrixControlAndCloseAreAnswered)
{
    LogIn();
    const records::CmsControlMatrix control{.type = 3, .screen = 1, .sub = 4, .matrixId = "matrix1"};
    ASSERT_EQ(Ask(Command(LOT_Cms_ControlMatrix, control)).result, 0);
    const std::string controlBody = Sent("cuControlMatrix").body;
    // The record's names differ from those sent: screen goes out as tvIndex and sub as splitNum.
    // No task is given here, yet the task field must still be present.
    for (const char* part : {"matrixId=matrix1", "type=3", "tvIndex=1", "splitNum=4", "task="})
        EXPECT_TRUE(Has(controlBody, part)) << part << " in " << controlBody;

    ASSERT_EQ(Ask(Command(LOT_Cms_CloseMatrix, records::CmsCloseMatrix{.outputs = 5, .decoderId = "matrix1"})).result,
              0);
    const std::string closeBody = Sent("cuCloseMatrix").body;
    // The record's decoderId is sent under the name matrixId.
    EXPECT_TRUE(Has(closeBody, "output=5") && Has(closeBody, "matrixId=matrix1")) << closeBody;
}

TEST_F(CmsOperationsTest, AMatrixStartSendsTheTaskHandedToTheDecoderNotTheSchemeInForce)
{
    LogIn();
    // The scheme in force is loaded first so that there is a wrong task to pick; without it, a
    // start that looked in the wrong place could go unnoticed.
    ASSERT_EQ(Ask(Command(LOT_Cms_GetMonitorScheme)).result, 0);
    // The scheme in force holds task 1 ("Tour" on ch1_1_1); the task handed to the decoder is a
    // new one of the pending tasks that shows two other cameras, and may share that id.
    int32_t taskId = 0;
    store_->WithPendingDecoderTasks([&](XMLMonitorSchemeParser& pending) {
        MonitorTask* task = pending.AddTask("", 4);
        ASSERT_NE(task, nullptr);
        ASSERT_EQ(task->CreateWindows(4), 0);
        task->GetWindow(0)->AddItem("ch1_2_1", 1, 10, -1);
        task->GetWindow(1)->AddItem("ch1_2_2", 1, 10, -1);
        // The id is given by the parser, so it is copied out while the callback still has access
        // to the task.
        taskId = task->id;
    });
    const records::CmsStartMatrix start{.outputs = 0x3, .taskId = taskId, .decoderId = "dec1_1"};
    ASSERT_EQ(Ask(Command(LOT_Cms_StartMatrix, start)).result, 0);
    const std::string body = Sent("cuStartMatrix").body;
    for (const char* part : {"matrixId=dec1_1", "output=3", "task=", "ch1_2_1", "ch1_2_2"})
        EXPECT_TRUE(Has(body, part)) << part << " in " << body;
    // This camera appears only in the "Tour" task, so finding it would mean that the scheme in
    // force was searched.
    EXPECT_FALSE(Has(body, "ch1_1_1")) << body;

    // A task that is only in the scheme in force is not a decoder's task.
    const records::CmsStartMatrix unknown{.outputs = 0x1, .taskId = taskId + 100, .decoderId = "dec1_1"};
    // An id 100 above the new task's is not among the pending ones, and the request is answered
    // with result 1 instead of being left without an answer.
    EXPECT_EQ(Ask(Command(LOT_Cms_StartMatrix, unknown)).result, 1);
}

TEST_F(CmsOperationsTest, AnAlarmMatrixDocumentSavedIsServedBackWhole)
{
    LogIn();
    // The working document as the matrix dialog leaves it, saved as the configuration handler
    // uploads it (kind 6).
    XMLAlarmMatrixParser& working = store_->m_alarmMatrixEdit;
    // The working document belongs to the store and may already hold entries, so it is emptied
    // before the expected content is built.
    working.ClearMatrices();
    working.enable = 1;
    working.wndCount = 4;
    working.AddMatrix("dec1_1")->SetChannel(0, 1);
    working.FindMatrix("dec1_1")->SetChannel(2, 1);
    // ToString writes into a buffer supplied by the caller and reports the length used, here with
    // room for 1 MiB.
    std::vector<char> text(1 << 20);
    int length = 0;
    ASSERT_EQ(working.ToString(text.data(), static_cast<int>(text.size()), &length), 0);
    const records::CmsDataFile save{.fileKey = store_->AddServerFileData(text.data(), length),
                                    .fileName = "alarmMatrix.xml"};
    ASSERT_EQ(Ask(Command(LOT_Cms_SaveData, save)).result, 0);
    EXPECT_TRUE(Has(Sent("cuSaveData").body, "dec1_1")) << Sent("cuSaveData").body;

    // Read back as the login reads it.
    const LOGIC_MESSAGE loaded = Ask(Command(LOT_Cms_LoadData, records::CmsDataFile{.fileName = "alarmMatrix.xml"}));
    ASSERT_EQ(loaded.result, 0);
    SERVER_FILE_BODY body;
    ASSERT_EQ(store_->GetServerFileData(records::CmsDataFile::Read(loaded).fileKey, &body), 0);
    // The body is bounded by its length, while the parser takes a C string, so the copy supplies
    // the terminator.
    const std::string document(body.data.get(), static_cast<size_t>(body.length));
    XMLAlarmMatrixParser read;
    ASSERT_EQ(read.ParseString(document.c_str()), 0) << document;
    EXPECT_EQ(read.enable, 1);
    EXPECT_EQ(read.wndCount, 4);
    AlarmMatrixEntry* entry = read.FindMatrix("dec1_1");
    ASSERT_NE(entry, nullptr);
    // Channels 0 and 2 were set and 1 and 3 were not, so the list names just those two, with a
    // comma after each one including the last.
    EXPECT_EQ(entry->FormatChannels(), "0,2,");
}

}  // namespace
