// The configuration handler: its requests, the answers and events it takes, and the user
// documents that wait for their answers (answered here from a thread standing in for the logic
// thread).
#include "client/config/confighandler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "base/test/source_path.h"
#include "client/services/servicestesting.h"
#include "client/shell/clientconfig.h"
#include "client/shell/logiccopies.h"
#include "client/shell/logicmodules.h"
#include "client/shell/ownedcontext.h"
#include "client/shell/recordingmainwindow.h"
#include "client/shell/tvwalldocuments.h"
#include "client/shell/uidepfun.h"
#include "logic/core/logicmdl.h"
#include "logic/core/records/records.h"
#include "model/datastore/datacenter.h"
#include "model/documents/monitorproject.h"
#include "model/documents/monitortask.h"
#include "model/organization/rudorganization.h"
#include "model/organization/tvwallorganization.h"
#include "platform/ui/cwnd.h"

namespace {

using qel::mainwnd::testing::ScriptedBoxes;

// Stands in for the main window: keeps the information lines.
// The main window's information lines that are not empty.
class InfoLines : public qel::client::testing::RecordingMainWindow {
public:
    void AddInfoText(const std::string& text) override
    {
        if (!text.empty())
            lines.push_back(text);
    }
    // Has no lock: lines caused on the logic thread are posted and arrive when the UI thread
    // processes its messages.
    std::vector<std::string> lines;
};

// Counts calls and starts no thread. The handler owns it, so a test's raw pointer is good only
// until SetEMapFetcher is called again, at the latest in TearDown.
class CountingMap : public IEMapFetcher {
public:
    void FetchAll() override { ++fetchAll; }
    int Refetch(int) override { return 0; }
    void Stop() override { ++stops; }
    void OnAnswer(int code, const LOGIC_COMMAND&) override { answers.push_back(code); }
    std::string StatusText(int) override { return {}; }
    bool Arrived(int) override { return false; }
    int fetchAll = 0;
    int stops = 0;
    std::vector<int> answers;
};

// Runs a handler against a store and configuration of its own. Commands end in sent_ instead of at
// a server; when answer_ is set, each one also starts a thread that plays the logic thread and
// answers through OnAnswer. Without answer_ a waiting operation runs into its time-out.
class ConfigHandlerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CClientConfig* config = &context_.Config();
        // The module must exist before the next line can ask the current one for its data store.
        context_.Context().LogicModules().AddLogicModule(0);
        store_ = context_.Context().LogicModules().GetCurrentLogicMdl()->GetDataCenter();
        handler_->SetContext(&context_.Context());
        handler_->SetCommandSender([this](LOGIC_COMMAND& command) {
            // Stored before the answering thread starts, so that thread finds the request under
            // its sequence number however soon it runs.
            context_.Context().LogicCopies().StoreRequest(command);
            std::lock_guard lock(sentLock_);
            sent_.push_back(command);
            if (answer_) {
                // Copied, because command is a reference that ends with this call while the thread
                // goes on.
                const LOGIC_COMMAND request = command;
                // A waiting operation blocks the thread that sent the command, so the answer has
                // to come from another one.
                answerers_.emplace_back([this, request] { answer_(request); });
            }
            return 0;
        });
        context_.Context().Ui()->SetMainWindow(&info_);
        // Leaves the answering thread ample time, yet a lost answer fails the test instead of
        // hanging it. The tests of time-outs set shorter values of their own.
        config->TimeOuts()[TO_Get_Alarm_Cfg] = 2000;
        config->TimeOuts()[TO_Save_UserFile_Xml] = 2000;
        config->TimeOuts()[TO_Modify_Password] = 2000;
        for (uint32_t scheme : {7u, 8u, 123u})
            handler_->ResetAlarmSchemeFetch(scheme);
    }
    void TearDown() override
    {
        // Joined first: the threads use the handler, the store and the context, and destroying a
        // std::thread that is still joinable ends the program.
        for (std::thread& t : answerers_)
            t.join();
        handler_->SetCommandSender(nullptr);
        handler_->SetEMapFetcher(nullptr);
        // The main-window way is the program's and outlives the fixture, so it must not keep a
        // pointer to info_.
        context_.Context().Ui()->SetMainWindow(nullptr);
        handler_->SetContext(nullptr);
        for (uint32_t scheme : {7u, 8u, 123u})
            handler_->ResetAlarmSchemeFetch(scheme);
    }

    // The answer the logic thread gives to a request: the handler's entry of the callback.
    void AnswerWith(std::function<void(LOGIC_COMMAND& answer, const LOGIC_COMMAND& request)> fill)
    {
        // The answer begins as a copy of the request with result 0, so it keeps the sequence
        // number and fill changes only what a test is about. A later call replaces the answer for
        // the commands that follow.
        answer_ = [this, fill](const LOGIC_COMMAND& request) {
            LOGIC_COMMAND answer = request;
            answer.kind = LK_RESPONSE;
            answer.result = 0;
            fill(answer, request);
            LOGIC_COMMAND stored{};
            // TakeRequest gives back the stored request, so the handler gets the original and its
            // answer as a pair. Without a stored request nothing is delivered.
            if (context_.Context().LogicCopies().TakeRequest(answer.seq, stored) == 0)
                handler_->OnAnswer(stored, answer);
        };
    }
    // An alarm-scheme part answer carrying body under its text 1 name.
    LOGIC_COMMAND PartAnswer(const char* name, const char* body)
    {
        LOGIC_COMMAND answer;
        // Zeroing sets the result to 0 as well, so the part counts as answered successfully.
        std::memset(&answer, 0, sizeof(answer));
        answer.id = LOT_Cms_LoadData;
        answer.kind = LK_RESPONSE;
        // The body is put into the store and the answer carries only its key. An empty body is
        // stored with length 0.
        records::CmsDataFile{.fileKey = store_->AddServerFileData(body, static_cast<int32_t>(std::strlen(body))),
                             .fileName = name}
            .Write(answer);
        return answer;
    }
    std::vector<LOGIC_COMMAND> Sent()
    {
        // Returns a copy, so a test can look at the commands without holding the lock. A reference
        // into the result lasts only for the expression that made the call.
        std::lock_guard lock(sentLock_);
        return sent_;
    }

    // The handler works in a configuration of the test's own, beside the program's main-window way.
    OwnedClientContext context_{[] {
        ClientContext::Providers providers;
        providers.ui = ProgramShellProviders().ui;
        return providers;
    }()};
    // The test's own handler, made afresh for each test.
    std::unique_ptr<CConfigHandler> ownedHandler_ = std::make_unique<CConfigHandler>();
    // The handler is declared after context_ and so destroyed before it, as SetContext requires.
    CConfigHandler* handler_ = ownedHandler_.get();
    // Belongs to the logic module added in SetUp; the fixture does not delete it.
    CDataCenter* store_ = nullptr;
    InfoLines info_;
    std::mutex sentLock_;
    std::vector<LOGIC_COMMAND> sent_;
    std::function<void(const LOGIC_COMMAND&)> answer_;
    std::vector<std::thread> answerers_;
};

TEST_F(ConfigHandlerTest, AnAlarmSchemePartIsAskedForOnceUntilTheSchemeIsReset)
{
    // Scheme id 0 is refused before a command is sent.
    EXPECT_EQ(handler_->FetchAlarmScheme(0, 1, false, false), 0);
    EXPECT_TRUE(Sent().empty());

    EXPECT_EQ(handler_->FetchAlarmScheme(7, 3, false, false), 1);
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Sent()[0].id, LOT_Cms_LoadData);
    EXPECT_EQ(records::CmsDataFile::Read(Sent()[0]).fileName, "7-link.xml");
    // Part 3 of scheme 7 is still marked as asked for, so the second call returns 0 and sends
    // nothing.
    EXPECT_EQ(handler_->FetchAlarmScheme(7, 3, false, false), 0);
    EXPECT_EQ(Sent().size(), 1u);
    // A part key is the scheme id times ten plus the part: 7 * 10 + 3 = 73, and 81 below is part 1
    // of scheme 8.
    EXPECT_EQ(handler_->PartState(73), 1);
    // Reads as tens for the parts still to arrive and units for the parts asked for: 3 missing, 1
    // asked. The next test goes from 33 over 13 to 3 in the same way.
    EXPECT_EQ(handler_->SchemeProgress(7), 31);

    // A part of another scheme drops the first scheme's states and documents.
    store_->SetSchemeAlarmLink(7, new XMLAlarmLinkParser());
    EXPECT_EQ(handler_->FetchAlarmScheme(8, 1, false, false), 1);
    EXPECT_EQ(handler_->PartState(73), 0);
    EXPECT_EQ(handler_->SchemeProgress(7), 0);
    EXPECT_EQ(store_->GetSchemeAlarmLink(7), nullptr);
    EXPECT_EQ(handler_->PartState(81), 1);
    EXPECT_EQ(records::CmsDataFile::Read(Sent().back()).fileName, "8-global.xml");

    handler_->ResetAlarmSchemeFetch(8);
    EXPECT_EQ(handler_->FetchAlarmScheme(8, 1, false, false), 1);
    // The three commands are 7-link, 8-global and, after the reset, 8-global again.
    EXPECT_EQ(Sent().size(), 3u);
}

TEST_F(ConfigHandlerTest, ThreeAnswersCompleteTheSchemeAndOnlyThenItsSuccessLineAppearsOnce)
{
    uint32_t id = 0;
    // The scheme needs an entry in the list, because the information lines show its name, and the
    // id the list gives is used from here on.
    store_->WithAlarmDocuments(
        [&](const CDataCenter::AlarmDocuments& documents) { id = documents.scheme.AddScheme("Night")->id; });
    ASSERT_NE(id, 0u);
    const std::string prefix = std::to_string(id) + "-";
    for (int part = 1; part <= 3; ++part)
        EXPECT_EQ(handler_->FetchAlarmScheme(id, part, false, false), 1);
    EXPECT_EQ(handler_->SchemeProgress(id), 33);
    // Three parts were asked for, but the line naming the scheme appears only once.
    EXPECT_EQ(info_.lines, (std::vector<std::string>{"Fetching alarm scheme:Night "}));

    handler_->OnAnswer(LOGIC_COMMAND{}, PartAnswer((prefix + "global.xml").c_str(), ""));
    handler_->OnAnswer(LOGIC_COMMAND{}, PartAnswer((prefix + "enable.xml").c_str(), ""));
    // Two of the three parts have arrived. Their empty bodies count as arrived, and there is no
    // success line yet.
    EXPECT_EQ(handler_->SchemeProgress(id), 13);
    EXPECT_EQ(info_.lines.size(), 1u);
    const LOGIC_COMMAND last = PartAnswer((prefix + "link.xml").c_str(), "");
    handler_->OnAnswer(LOGIC_COMMAND{}, last);
    EXPECT_EQ(handler_->SchemeProgress(id), 3);
    // State 2 marks a part that has arrived, where 1 marked one that was only asked for.
    EXPECT_EQ(handler_->PartState(id * 10 + 3), 2);
    // OnAnswer runs on the test's own thread here, so the line is present without processing
    // messages.
    EXPECT_EQ(info_.lines.back(), "alarm scheme:Night fetch success");
    EXPECT_EQ(info_.lines.size(), 2u);
    EXPECT_NE(store_->GetSchemeAlarmLink(static_cast<int32_t>(id)), nullptr);
    SERVER_FILE_BODY body;
    EXPECT_NE(store_->GetServerFileData(records::CmsDataFile::Read(last).fileKey, &body), 0);  // the body was dropped
    handler_->ResetAlarmSchemeFetch(id);
}

TEST_F(ConfigHandlerTest, APartAnswerNamedSchemeDashPartIsStoredForThatScheme)
{
    // Part 3 of scheme 123 was not asked for beforehand; the file name alone decides where the
    // document goes.
    handler_->OnAnswer(LOGIC_COMMAND{}, PartAnswer("123-link.xml", ""));
    EXPECT_NE(store_->GetSchemeAlarmLink(123), nullptr);
}

TEST_F(ConfigHandlerTest, APartAnswerWithABadNameIsNotStoredAndItsBodyIsDropped)
{
    // The names fail in different ways: no dash, a number of 17 digits, and a part name that is
    // not known.
    for (const char* name : {"123link.xml", "12345678901234567-link.xml", "123-links.xml"}) {
        SCOPED_TRACE(name);
        const LOGIC_COMMAND answer = PartAnswer(name, "");
        handler_->OnAnswer(LOGIC_COMMAND{}, answer);
        SERVER_FILE_BODY body;
        EXPECT_NE(store_->GetServerFileData(records::CmsDataFile::Read(answer).fileKey, &body), 0);
        // Two of the names begin with 123, so this shows that a near match is not stored under
        // that scheme either.
        EXPECT_EQ(store_->GetSchemeAlarmLink(123), nullptr);
    }
}

TEST_F(ConfigHandlerTest, AWaitingFetchGetsItsAnswerOrReportsTheFailure)
{
    // Takes the place of message boxes: it records their texts and styles and gives scripted
    // replies, so no box holds up the run.
    ScriptedBoxes boxes;
    AnswerWith([this](LOGIC_COMMAND& answer, const LOGIC_COMMAND&) {
        // PartAnswer serves only to put the body into the store. Its key is moved into the real
        // answer, which keeps the request's own file name.
        const LOGIC_COMMAND part = PartAnswer("7-enable.xml", "<this is not xml");
        records::CmsDataFile loaded = records::CmsDataFile::Read(answer);
        loaded.fileKey = records::CmsDataFile::Read(part).fileKey;
        loaded.Write(answer);
    });
    // The answer has result 0, but its body does not parse, so the fetch still fails, shows the
    // box and stores no document.
    EXPECT_EQ(handler_->FetchAlarmScheme(7, 2, true, true), 0);
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{"Failed to get alarm config!"}));
    EXPECT_EQ(store_->GetSchemeAlarmEnable(7), nullptr);

    AnswerWith([this](LOGIC_COMMAND& answer, const LOGIC_COMMAND&) {
        records::CmsDataFile loaded = records::CmsDataFile::Read(answer);
        loaded.fileKey = records::CmsDataFile::Read(PartAnswer("7-global.xml", "")).fileKey;
        loaded.Write(answer);
    });
    // The failed part 2 does not stand in the way of another part of the same scheme.
    EXPECT_EQ(handler_->FetchAlarmScheme(7, 1, true, true), 1);
    EXPECT_NE(store_->GetSchemeAlarmGlobal(7), nullptr);

    context_.Config().TimeOuts()[TO_Get_Alarm_Cfg] = 30;
    // From here commands are recorded but not answered, so the next fetch can only time out.
    answer_ = nullptr;
    EXPECT_EQ(handler_->FetchAlarmScheme(7, 3, true, true), 0);
    EXPECT_EQ(boxes.texts.back(), "Timeout to get alarm config!");
}

TEST_F(ConfigHandlerTest, UploadsSendTheirDocumentByKeyAndReportFailuresByKind)
{
    ScriptedBoxes boxes;
    EXPECT_EQ(handler_->UploadUserFile(UF_Unused, nullptr, 0), 0);
    EXPECT_TRUE(Sent().empty());

    std::string uploaded;
    AnswerWith([&](LOGIC_COMMAND& answer, const LOGIC_COMMAND& request) {
        SERVER_FILE_BODY body;
        // Reads the body while the upload is still waiting, which shows that the document is in
        // the store before the command goes out. The monitor scheme's upload is sent under another
        // id and is passed over.
        if (request.id == LOT_Cms_SaveData &&
            store_->GetServerFileData(records::CmsDataFile::Read(request).fileKey, &body) == 0 && body.data != nullptr)
            uploaded.assign(body.data.get(), static_cast<size_t>(body.length));
        answer.result = 0;
    });
    EXPECT_EQ(handler_->UploadUserFile(UF_MonitorScheme, nullptr, 0), 1);
    EXPECT_EQ(Sent().back().id, LOT_Cms_UploadMonitorScheme);
    // The monitor scheme is sent with an empty file record: neither a key nor a name goes with the
    // command.
    EXPECT_EQ(records::CmsDataFile::Read(Sent().back()), records::CmsDataFile{});

    EXPECT_EQ(handler_->UploadUserFile(UF_AlarmLink, nullptr, 42), 1);
    EXPECT_EQ(Sent().back().id, LOT_Cms_SaveData);
    // The scheme id passed to the upload becomes the prefix of the file name.
    EXPECT_EQ(records::CmsDataFile::Read(Sent().back()).fileName, "42-link.xml");
    EXPECT_NE(uploaded.find("<?xml"), std::string::npos);

    EXPECT_EQ(handler_->UploadUserFile(UF_Favorites, nullptr, 0), 1);
    EXPECT_EQ(records::CmsDataFile::Read(Sent().back()).fileName, "favorite.xml");
    EXPECT_TRUE(boxes.texts.empty());

    // From here the server refuses each upload, and the checks below show how the report depends
    // on the kind of document.
    AnswerWith([](LOGIC_COMMAND& answer, const LOGIC_COMMAND&) { answer.result = LR_HTTP_STATUS; });
    EXPECT_EQ(handler_->UploadUserFile(UF_Favorites, nullptr, 0), 0);
    EXPECT_TRUE(boxes.texts.empty());  // no message for the favourites
    EXPECT_EQ(handler_->UploadUserFile(UF_AlarmSchemeList, nullptr, 0), 0);
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{"Upload alarm scheme failed!"}));
    EXPECT_EQ(boxes.styles.back(), 0x30u);
    // The TV-wall documents report a refusal in the information line, without a box.
    EXPECT_EQ(handler_->UploadUserFile(UF_TvWallScheme, nullptr, 0), 0);
    EXPECT_EQ(records::CmsDataFile::Read(Sent().back()).fileName, "MatrixMonitorScheme.xml");
    EXPECT_EQ(handler_->UploadUserFile(UF_TvWallAlarmLink, nullptr, 0), 0);
    // Still the one box of the alarm scheme list, so the two TV-wall refusals added none.
    EXPECT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(std::count(info_.lines.begin(), info_.lines.end(), "Upload failed!"), 2);
}

TEST_F(ConfigHandlerTest, ARefusedTvWallUploadIsReportedInTheInformationLine)
{
    ScriptedBoxes boxes;
    AnswerWith([](LOGIC_COMMAND& answer, const LOGIC_COMMAND&) { answer.result = LR_HTTP_STATUS; });
    for (int kind : {UF_TvWallScheme, UF_TvWallAlarmLink}) {
        // Cleared for each kind, so the comparison shows exactly one line per refusal and not a
        // sum over both.
        info_.lines.clear();
        EXPECT_EQ(handler_->UploadUserFile(kind, nullptr, 0), 0);
        EXPECT_EQ(info_.lines, std::vector<std::string>{"Upload failed!"}) << kind;
    }
    EXPECT_TRUE(boxes.texts.empty());
    AnswerWith([](LOGIC_COMMAND& answer, const LOGIC_COMMAND&) { answer.result = 0; });
    info_.lines.clear();
    EXPECT_EQ(handler_->UploadUserFile(UF_TvWallScheme, nullptr, 0), 1);
    // An accepted upload leaves no line, so the line above marks a refusal and not merely an
    // upload.
    EXPECT_TRUE(info_.lines.empty());
}

TEST_F(ConfigHandlerTest, AnUploadThatTimesOutAsksWhetherToWaitOn)
{
    ScriptedBoxes boxes;
    context_.Config().TimeOuts()[TO_Save_UserFile_Xml] = 20;
    // The first reply waits on and the second gives up, so one upload shows two boxes and returns
    // 0.
    boxes.answers = {IDYES, IDNO};
    EXPECT_EQ(handler_->UploadUserFile(UF_AudioGroups, nullptr, 0), 0);
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{"Timeout! Continue to wait?", "Timeout! Continue to wait?"}));
    EXPECT_EQ(boxes.styles[0], 0x24u);

    // A late answer of that upload does not end the next wait.
    LOGIC_COMMAND late = Sent().back();
    late.kind = LK_RESPONSE;
    // Hands the old request back as an answer after its upload has given up, when nobody waits for
    // it.
    handler_->OnAnswer(late, late);
    boxes.answers = {IDNO};
    EXPECT_EQ(handler_->UploadUserFile(UF_AudioGroups, nullptr, 0), 0);
    // The third box proves that the new upload ran into its own time-out; had it taken the late
    // answer, it would have ended without asking.
    EXPECT_EQ(boxes.texts.size(), 3u);
}

// One server reply and what must follow from it: result and code go into the answer, expected is
// the return value, and boxes holds the texts shown.
struct PasswordCase {
    int32_t result;
    int32_t code;
    int expected;
    std::vector<std::string> boxes;
};

TEST_F(ConfigHandlerTest, ThePasswordChangeNamesTheServersReason)
{
    // 424 and 530 have texts of their own, another status such as 500 gets the general one, and a
    // missing connection returns 0 without a box.
    const PasswordCase cases[] = {
        {0, 0, 1, {"Success to modify password!"}},
        {LR_HTTP_STATUS, 424, 0, {"Invalid old password!"}},
        {LR_HTTP_STATUS, 530, 0, {"Failed to write new password to database!"}},
        {LR_HTTP_STATUS, 500, 0, {"Failed to modify password!"}},
        {LR_NO_CONNECTION, 0, 0, {}},
    };
    for (const PasswordCase& c : cases) {
        SCOPED_TRACE(c.code);
        // Made anew for each case, so texts holds only the boxes of that case.
        ScriptedBoxes boxes;
        // Runs on the answering thread. The references stay valid because ChangePassword blocks
        // until the answer is in, and both passwords are checked where the server would read them.
        AnswerWith([&](LOGIC_COMMAND& answer, const LOGIC_COMMAND& request) {
            const records::CmsChangePassword change = records::CmsChangePassword::Read(request);
            EXPECT_EQ(change.oldPassword, "old-pw");
            EXPECT_EQ(change.newPassword, "new-pw");
            answer.result = c.result;
            records::AnswerStatus{.status = c.code}.Write(answer);
        });
        EXPECT_EQ(handler_->ChangePassword("old-pw", "new-pw"), c.expected);
        EXPECT_EQ(boxes.texts, c.boxes);
    }
}

TEST_F(ConfigHandlerTest, CmsNotificationsRefetchWhatChanged)
{
    const int32_t groups[] = {11, 12, 13};
    store_->SetUserGroups(groups, 3);
    auto owned = std::make_unique<CountingMap>();
    // Kept because the handler takes the ownership in the next line.
    CountingMap* map = owned.get();
    handler_->SetEMapFetcher(std::move(owned));

    LOGIC_COMMAND event;
    std::memset(&event, 0, sizeof(event));
    event.id = LOT_Ui_GroupChanged;
    event.kind = LK_NOTIFY;
    // Only the note changes between the steps; the same event is written over and sent again.
    records::CmsFunctionNote{.code = FUN_TV_WALL_CHANGED_206, .value = 12}.Write(event);
    handler_->OnLogicEvent(event);
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Sent()[0].id, LOT_Cms_GetTvWallOrganization);
    // Group 12 stands second in the list and this request carries index 2, whereas the
    // organisation chain numbers its groups from 0.
    EXPECT_EQ(records::CmsGroupFile::Read(Sent()[0]), (records::CmsGroupFile{.groupId = 12, .groupIndex = 2}));

    // No e-map window: the fetch still restarts.
    records::CmsFunctionNote{.code = FUN_MAP_CHANGED_23, .value = 12}.Write(event);
    handler_->OnLogicEvent(event);
    EXPECT_EQ(map->fetchAll, 1);
    // Searched for in the whole list, because a notification also writes its own event line.
    EXPECT_NE(std::find(info_.lines.begin(), info_.lines.end(),
                        "Electric map is changed, delete the current map and retrieve it!"),
              info_.lines.end());

    records::CmsFunctionNote{.code = FUN_GROUP_MODIFIED, .value = 12}.Write(event);
    handler_->OnLogicEvent(event);
    EXPECT_EQ(Sent().back().id, LOT_Cms_GetOrganization);
    EXPECT_EQ(records::CmsGroupFile::Read(Sent().back()).groupId, 12);
    // With chain 0 the answer completes the organisation at once instead of asking for group 13.
    EXPECT_EQ(records::CmsGroupFile::Read(Sent().back()).chain, 0);

    records::CmsFunctionNote{.code = FUN_USER_MODIFIED, .value = 12}.Write(event);
    handler_->OnLogicEvent(event);
    // A changed user asks for the whole group list again, not just for the group named in the
    // note.
    EXPECT_EQ(Sent().back().id, LOT_Cms_GetUserGroups);
}

TEST_F(ConfigHandlerTest, TheOrganisationChainAsksForEachGroupInTurn)
{
    const int32_t groups[] = {21, 22};
    store_->SetUserGroups(groups, 2);
    LOGIC_COMMAND answer;
    std::memset(&answer, 0, sizeof(answer));
    answer.id = LOT_Cms_GetUserGroups;
    // Request and answer may be the same command here, since only the answer's result is read;
    // zeroed, it counts as success and starts the chain.
    handler_->OnMainAnswer(answer, answer);
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Sent()[0].id, LOT_Cms_GetOrganization);
    EXPECT_EQ(records::CmsGroupFile::Read(Sent()[0]),
              (records::CmsGroupFile{.groupId = 21, .groupIndex = 0, .chain = 1}));

    LOGIC_COMMAND organization = Sent()[0];
    organization.kind = LK_RESPONSE;
    // The place in the chain is read from the request, so the same organization answer can serve
    // for both groups.
    handler_->OnMainAnswer(Sent()[0], organization);
    EXPECT_EQ(records::CmsGroupFile::Read(Sent().back()),
              (records::CmsGroupFile{.groupId = 22, .groupIndex = 1, .chain = 1}));

    // The last group completes the organisation: status polling, the change notice and the
    // device status follow, and the information line says so.
    handler_->OnMainAnswer(Sent().back(), organization);
    std::vector<int32_t> ids;
    for (const LOGIC_COMMAND& sent : Sent())
        ids.push_back(sent.id);
    // The full list in its order: two groups, then status polling, then the change notice.
    // RequestDeviceStatus adds no command to it here.
    EXPECT_EQ(ids, (std::vector<int32_t>{LOT_Cms_GetOrganization, LOT_Cms_GetOrganization, LOT_Cms_StartGrants,
                                         LOT_Ui_RightsChanged}));
    EXPECT_EQ(Sent()[2].kind, LK_NOTIFY);
    EXPECT_EQ(info_.lines.back(), "retrieve the organization success!");
}

TEST_F(ConfigHandlerTest, MatrixOutputsSetTheStatusBitsAndAFailedStartClearsThem)
{
    // The mask 0x5 means outputs 0 and 2. The empty project name makes this a start by task id, so
    // byProject is 0.
    handler_->SendMatrixOutput("decoder-9", 0x5, 3, "");
    const LOGIC_COMMAND request = Sent().back();
    EXPECT_EQ(request.id, LOT_Cms_StartMatrix);
    EXPECT_EQ(records::CmsStartMatrix::Read(request),
              (records::CmsStartMatrix{.outputs = 0x5, .taskId = 3, .byProject = 0, .decoderId = "decoder-9"}));
    // The bits are set on sending, before an answer exists.
    EXPECT_EQ(store_->GetStatusBits("decoder-9") & 0x5, 0x5);

    LOGIC_COMMAND failed = request;
    failed.kind = LK_RESPONSE;
    failed.result = LR_TIMED_OUT;
    handler_->OnMainAnswer(request, failed);
    // The handler takes the decoder and its outputs from the request, so the failed answer clears
    // just the bits this start had set.
    EXPECT_EQ(store_->GetStatusBits("decoder-9") & 0x5, 0);
    // A start the server never answered reads as any failed one in the information centre.
    ASSERT_FALSE(info_.lines.empty());
    EXPECT_EQ(info_.lines.back(), "Failed to map matrix!");

    handler_->SendMatrixOutput("decoder-9", 0x1, 4, "wall project");
    const records::CmsStartMatrix byProject = records::CmsStartMatrix::Read(Sent().back());
    EXPECT_EQ(byProject.project, "wall project");
    // A project name that is not empty switches the command to a start by project.
    EXPECT_EQ(byProject.byProject, 1);
}

TEST_F(ConfigHandlerTest, ATvWallOrganisationAnswerReplacesTheGroupsWallsOnlyWhenItParses)
{
    // Opened in binary mode, so the text and its length reach the store exactly as they are in the
    // file.
    std::ifstream in(SourcePath("model/organization/testdata/tvwall-two-walls.xml"), std::ios::binary);
    std::ostringstream fixture;
    fixture << in.rdbuf();
    int reloads = 0;
    handler_->Ui().reloadTvWallEditors = [&] { ++reloads; };

    // Plays one server answer for group 12. With stored false the answer names the key 9999, under
    // which the store holds nothing; the returned key lets the test look for the body afterwards.
    auto answerWith = [&](const std::string& body, bool stored) {
        LOGIC_COMMAND answer;
        std::memset(&answer, 0, sizeof(answer));
        answer.id = LOT_Cms_GetTvWallOrganization;
        answer.kind = LK_RESPONSE;
        const int32_t key = stored ? store_->AddServerFileData(body.data(), static_cast<int32_t>(body.size())) : 9999;
        records::CmsTvWallFile{.groupId = 12, .fileKey = static_cast<uint32_t>(key)}.Write(answer);
        handler_->OnMainAnswer(answer, answer);
        return key;
    };
    auto wallDepartments = [this] {
        size_t count = 0;
        // Counts departments in the merged walls, which is what the editors see, and not in the
        // organisation of the single group.
        context_.Context().TvWalls().WithTvWalls(
            [&](const TVWallOrganization& merged) { count = merged.departments.Size(); });
        return count;
    };

    const int32_t key = answerWith(fixture.str(), true);
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(wallDepartments(), 2u);
    SERVER_FILE_BODY body;
    EXPECT_NE(store_->GetServerFileData(key, &body), 0);  // dropped once read

    answerWith("<Organization><Department", true);  // does not parse: the walls stay
    answerWith("", false);                          // no body
    EXPECT_EQ(reloads, 1);
    // Neither answer reached the merged walls: the first failed to parse and the second ended
    // before parsing.
    EXPECT_EQ(wallDepartments(), 2u);
    // The hook refers to a local variable, so it is taken out before that variable ends.
    handler_->Ui().reloadTvWallEditors = nullptr;
}

TEST_F(ConfigHandlerTest, ALostConnectionGoesOfflineAndAReloginGoesOnlineAndAsksAgain)
{
    auto owned = std::make_unique<CountingMap>();
    CountingMap* map = owned.get();
    handler_->SetEMapFetcher(std::move(owned));
    // Set online first, so that the change to 0 further down is the work of the event.
    store_->SetCmsOnline(1);
    LOGIC_COMMAND event;
    std::memset(&event, 0, sizeof(event));
    event.id = LOT_Ui_ConnectionState;
    event.kind = LK_NOTIFY;
    records::ConnectionState{.state = 1}.Write(event);  // back: nothing changes
    handler_->OnLogicEvent(event);
    EXPECT_EQ(store_->CmsOnline(), 1);
    records::ConnectionState{.state = 0}.Write(event);
    handler_->OnLogicEvent(event);
    EXPECT_EQ(store_->CmsOnline(), 0);
    // The one stop comes from the lost connection; setting the first fetcher had no older one to
    // stop.
    EXPECT_EQ(map->stops, 1);
    EXPECT_TRUE(Sent().empty());

    int loggedInAgain = 0;
    handler_->Ui().loggedInAgain = [&loggedInAgain] { ++loggedInAgain; };
    event.id = LOT_Ui_ReloginResult;
    records::ReloginResult{.failed = 1}.Write(event);  // failed: nothing
    handler_->OnLogicEvent(event);
    EXPECT_EQ(store_->CmsOnline(), 0);
    EXPECT_EQ(loggedInAgain, 0);
    records::ReloginResult{.failed = 0}.Write(event);
    handler_->OnLogicEvent(event);
    EXPECT_EQ(store_->CmsOnline(), 1);
    // The hook ran for the successful relogin only, not for the failed one before it.
    EXPECT_EQ(loggedInAgain, 1);
    handler_->Ui().loggedInAgain = nullptr;
    ASSERT_FALSE(Sent().empty());
    // The relogin begins with status polling and does not ask for the organisations again.
    EXPECT_EQ(Sent()[0].id, LOT_Cms_StartGrants);
    EXPECT_EQ(map->fetchAll, 1);
    store_->SetCmsOnline(0);
}

TEST_F(ConfigHandlerTest, ADeletedOrRefusedLastGroupLeavesTheUserWithoutOrganisation)
{
    ScriptedBoxes boxes;
    const int32_t groups[] = {31};
    store_->SetUserGroups(groups, 1);
    store_->SetOrganization(31, new RUDOrganization());
    LOGIC_COMMAND event;
    std::memset(&event, 0, sizeof(event));
    event.id = LOT_Ui_GroupChanged;
    event.kind = LK_NOTIFY;
    records::CmsFunctionNote{.code = FUN_GROUP_DELETED, .value = 31}.Write(event);
    // Group 31 is the only one, so rebuilding the index finds none left, and the handler shows the
    // box and returns before polling or notice.
    handler_->OnLogicEvent(event);
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{"User has no group now, please contact the adminstrator!"}));
    EXPECT_TRUE(Sent().empty());

    LOGIC_COMMAND refused;
    std::memset(&refused, 0, sizeof(refused));
    refused.id = LOT_Cms_GetUserGroups;
    refused.result = LR_HTTP_STATUS;
    handler_->OnMainAnswer(refused, refused);
    // The refusal empties the group list, which the deletion above does not set itself.
    EXPECT_EQ(store_->UserGroupCount(), 0);
    ASSERT_EQ(Sent().size(), 1u);
    // Unlike the deletion, a refused list does announce the change, and that notice is the only
    // command sent.
    EXPECT_EQ(Sent()[0].id, LOT_Ui_RightsChanged);
    EXPECT_EQ(boxes.texts.size(), 2u);
}

TEST_F(ConfigHandlerTest, ADeletedOrLockedUserStopsTheClientsServerWork)
{
    std::vector<std::string> steps;
    handler_->Ui().closeAllWindows = [&] { steps.push_back("close all"); };
    handler_->Ui().killBottomTimer = [&] { steps.push_back("kill timer"); };
    handler_->Ui().stopMonitorRunner = [&] { steps.push_back("stop runner"); };
    // Takes the place of the two-second pause, so the test does not wait and the length can be
    // checked.
    handler_->Ui().sleep = [&](int ms) { steps.push_back("sleep " + std::to_string(ms)); };
    store_->SetCmsOnline(1);
    LOGIC_COMMAND event;
    std::memset(&event, 0, sizeof(event));
    event.id = LOT_Ui_GroupChanged;
    event.kind = LK_NOTIFY;
    records::CmsFunctionNote{.code = FUN_USER_LOCKED}.Write(event);
    handler_->OnLogicEvent(event);
    EXPECT_EQ(store_->CmsOnline(), 0);
    // The order matters: windows close before the timer is stopped, and the pause comes after
    // both. The runner's hook is set but not called.
    EXPECT_EQ(steps, (std::vector<std::string>{"close all", "kill timer", "sleep 2000"}));  // nothing ran
    // The hooks refer to the local steps, so they are dropped before it ends.
    handler_->Ui() = CConfigHandler::UiHooks{};
}

TEST_F(ConfigHandlerTest, AProjectListingATaskThreeTimesIsCopiedWithOneTaskAndThreeEntries)
{
    int32_t taskId = 0;
    store_->WithMonitorScheme([&](XMLMonitorSchemeParser& scheme) {
        scheme.ClearTasks();
        MonitorTask* task = scheme.AddTask("tour", 1);
        task->CreateWindows(1);
        // An item for a device the store does not know, so that nothing can be resolved during the
        // copy.
        task->GetWindow(0)->AddItem("no-such-camera", 1, 10, -1);
        taskId = task->id;
    });
    MonitorProject project("night");
    project.AddTask(taskId, 0, 100);
    project.AddTask(taskId, 100, 200);
    project.AddTask(9999, 200, 250);  // not in the scheme: skipped
    project.AddTask(taskId, 300, 400);
    std::string name;
    // The camera is unknown: nothing resolved, so 1; the copy is made all the same.
    EXPECT_EQ(handler_->CopyToTvWallScheme(project, &name), 1);
    std::vector<int32_t> entries;
    int tasks = 0;
    store_->WithPendingDecoderTasks([&](XMLMonitorSchemeParser& temp) {
        MonitorProject* copy = temp.FindProject(name.c_str());
        // Leaves only the lambda when it fails; entries then stays empty, and the size check
        // further down ends the test.
        ASSERT_NE(copy, nullptr);
        for (MonitorProjectTask* entry = copy->GetFirstTask(); entry != nullptr; entry = copy->GetNextTask())
            entries.push_back(entry->taskId);
        for (MonitorTask* task = temp.GetFirstTask(); task != nullptr; task = temp.GetNextTask())
            ++tasks;
    });
    ASSERT_EQ(entries.size(), 3u);
    // The three entries share one new task: a repeated task is copied once and its entries are
    // pointed at that copy.
    EXPECT_EQ(entries[0], entries[1]);
    EXPECT_EQ(entries[1], entries[2]);
    EXPECT_EQ(tasks, 1);

    // The start's answer tidies the copy away, whatever its result.
    handler_->SendMatrixOutput("decoder-1", 0x1, 0, name);
    LOGIC_COMMAND answer = Sent().back();
    answer.kind = LK_RESPONSE;
    handler_->OnMainAnswer(Sent().back(), answer);
    store_->WithPendingDecoderTasks([&](XMLMonitorSchemeParser& temp) {
        EXPECT_EQ(temp.FindProject(name.c_str()), nullptr);
        // The shared task is gone although its id came up three times in the project.
        EXPECT_EQ(temp.GetFirstTask(), nullptr);
    });
}

TEST_F(ConfigHandlerTest, ATaskHandedToADecoderIsSentByItsIdAndRemovedOnTheAnswer)
{
    int32_t taskId = 0;
    store_->WithPendingDecoderTasks([&](XMLMonitorSchemeParser& temp) {
        MonitorTask* task = temp.AddTask("", 1);
        ASSERT_NE(task, nullptr);
        taskId = task->id;
    });
    // This overload passes an empty project name, so the answer removes the single task by its id.
    // The mask 0x3 means outputs 0 and 1.
    handler_->SendMatrixOutput("decoder-2", 0x3, taskId);
    const LOGIC_COMMAND request = Sent().back();
    EXPECT_EQ(request.id, LOT_Cms_StartMatrix);
    EXPECT_EQ(records::CmsStartMatrix::Read(request),
              (records::CmsStartMatrix{.outputs = 0x3, .taskId = taskId, .byProject = 0, .decoderId = "decoder-2"}));
    LOGIC_COMMAND answer = request;
    answer.kind = LK_RESPONSE;
    handler_->OnMainAnswer(request, answer);
    store_->WithPendingDecoderTasks(
        [&](XMLMonitorSchemeParser& temp) { EXPECT_EQ(temp.FindTaskById(taskId), nullptr); });
}

TEST_F(ConfigHandlerTest, TaskItemsGetTheirDeviceDataFromTheOrganisation)
{
    std::ifstream in(SourcePath("model/organization/testdata/organization-full.xml"), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    auto* organization = new RUDOrganization();
    ASSERT_EQ(organization->Parse(text.str().c_str(), text.str().size()), 0);
    const int32_t groups[] = {51};
    store_->SetUserGroups(groups, 1);
    store_->SetOrganization(51, organization);
    // Rebuilt after the organisation is set, so that the index covers its devices before they are
    // looked up.
    ASSERT_EQ(store_->RebuildOrganizationIndex(), 0);
    DEVICE_INFO lobby{};
    ASSERT_EQ(store_->GetDeviceInfo("top-1", &lobby), 0);

    CClientConfig* config = &context_.Config();
    // Remembered and put back after the call, because the proxy setting is changed only for this
    // one fill.
    const int useProxy = config->UseProxy();
    config->SetUseProxy(1);
    MonitorTask task(1, "tour", 0);
    task.CreateWindows(2);
    // The text before the dollar sign is the device id and the number after it the channel, so
    // top-1$1 becomes device top-1 with number 1.
    MonitorTaskItem* hall = task.GetWindow(0)->AddItem("top-1$1", 1, 10, -1);
    MonitorTaskItem* unknown = task.GetWindow(1)->AddItem("nowhere$0", 1, 10, -1);
    // One resolved item out of two is enough for 0; the task further down, with none, gives 1.
    EXPECT_EQ(handler_->FillTaskDeviceInfo(task), 0);
    config->SetUseProxy(useProxy);
    EXPECT_STREQ(hall->deviceId, "top-1");
    EXPECT_EQ(hall->number, 1);
    // The device type is filled from the manufacturer field of the device's data.
    EXPECT_EQ(hall->deviceType, lobby.manufacturer);
    EXPECT_STREQ(hall->deviceInfo, "10.0.0.1:8000");
    EXPECT_STREQ(unknown->deviceId, "");  // left as it was
    EXPECT_EQ(unknown->number, -1);

    MonitorTask nothing(2, "empty", 0);
    nothing.CreateWindows(1);
    nothing.GetWindow(0)->AddItem("nowhere$1", 1, 10, -1);
    EXPECT_EQ(handler_->FillTaskDeviceInfo(nothing), 1);
    store_->ClearOrganizations();
    store_->ClearOrganizationIndex();
}

// Stands in for the main window's panels: records what the handler asks of them.
class RecordingHost : public IConfigHandlerHost {
public:
    void ClearPanelData() override { calls.push_back("clear"); }
    void ReloadPanelData() override { calls.push_back("reload"); }
    void HidePopupPanels() override { calls.push_back("hide"); }
    std::vector<std::string> calls;
};

TEST_F(ConfigHandlerTest, ThePanelsAreReachedThroughTheHostItIsHanded)
{
    RecordingHost host;
    handler_->SetHost(&host);
    // An empty hook, because both forced stops below would otherwise pause for two seconds each.
    handler_->Ui().sleep = [](int) {};
    LOGIC_COMMAND event;
    std::memset(&event, 0, sizeof(event));
    event.id = LOT_Ui_ReloginResult;
    event.kind = LK_NOTIFY;
    // The zeroed event reads as failed == 0, a successful relogin, which clears the panels before
    // it reloads them.
    handler_->OnLogicEvent(event);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"clear", "reload"}));

    event.id = LOT_Ui_GroupChanged;
    records::CmsFunctionNote{.code = FUN_USER_DELETED}.Write(event);
    handler_->OnLogicEvent(event);
    EXPECT_EQ(host.calls.back(), "hide");

    handler_->SetHost(nullptr);
    handler_->OnLogicEvent(event);  // no host: nothing to reach
    // Clear, reload and hide from before; the second forced stop ran without a host and added
    // nothing.
    EXPECT_EQ(host.calls.size(), 3u);
    handler_->Ui() = CConfigHandler::UiHooks{};
    store_->SetCmsOnline(0);
}

TEST_F(ConfigHandlerTest, WhatAnAnswerOnTheLogicThreadHandsToWindowsRunsOnTheUiThreadButTheSnapshotsWait)
{
    // The snapshot's answer goes to the grid's wait on the logic thread, with its request: the UI
    // thread is blocked in that wait.
    std::atomic<int> captures{0};
    // Atomic like its neighbours, since the hook writes it on the logic thread. It stays true once
    // set, so a single call on the UI thread would be noticed.
    std::atomic<bool> onUiThread{false};
    std::atomic<int32_t> answeredSeq{0};
    handler_->Hooks().captureDone = [&](const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer) {
        onUiThread = onUiThread || qel::ui::IsUiThread();
        answeredSeq = request.seq;
        if (answer.result == 0)
            ++captures;
    };
    uint32_t id = 0;
    store_->WithAlarmDocuments(
        [&](const CDataCenter::AlarmDocuments& documents) { id = documents.scheme.AddScheme("Dawn")->id; });
    for (int part = 1; part <= 3; ++part)
        handler_->FetchAlarmScheme(id, part, false, false);
    // Taken after the requests, whose own line is already in the list, so that growth from here on
    // comes from the answers.
    const size_t linesBefore = info_.lines.size();

    LOGIC_COMMAND snapshot{};
    snapshot.id = LOT_Live_Snapshot;
    snapshot.kind = LK_RESPONSE;
    snapshot.seq = 41;
    std::thread logic([&] {
        handler_->OnAnswer(snapshot, snapshot);
        // The three parts complete the scheme away from the UI thread, which is what makes its
        // success line a posted one.
        for (const char* part : {"-global.xml", "-enable.xml", "-link.xml"})
            handler_->OnAnswer(LOGIC_COMMAND{}, PartAnswer((std::to_string(id) + part).c_str(), ""));
    });
    logic.join();
    EXPECT_EQ(captures.load(), 1);  // on the logic thread
    EXPECT_EQ(answeredSeq.load(), 41);
    EXPECT_FALSE(onUiThread.load());
    EXPECT_EQ(info_.lines.size(), linesBefore);  // posted
    // Processes messages until the line arrives, for at most 1000 rounds, so that a line that was
    // not posted fails the test instead of hanging it.
    for (int i = 0; i < 1000 && info_.lines.size() == linesBefore; ++i)
        qel::ui::ProcessPendingMessages(10);
    EXPECT_EQ(info_.lines.back(), "alarm scheme:Dawn fetch success");
    handler_->Hooks() = CConfigHandler::AnswerHooks{};
    handler_->ResetAlarmSchemeFetch(id);
}

TEST_F(ConfigHandlerTest, ACruiseSaveAnswerReachesThePanelOnTheLogicThreadWhileTheUiThreadWaits)
{
    // The UI thread blocks in the cruise dialog's wait for this answer: it must arrive without
    // the UI thread running anything.
    std::atomic<int> answers{0};
    std::atomic<bool> onUiThread{false};
    handler_->Hooks().cruiseSaved = [&](const LOGIC_COMMAND& answer) {
        onUiThread = onUiThread || qel::ui::IsUiThread();
        // Checking the sequence number as well shows that the hook got this very answer.
        if (answer.id == LOT_Ptz_SaveCruise && answer.seq == 41)
            ++answers;
    };
    LOGIC_COMMAND answer{};
    answer.id = LOT_Ptz_SaveCruise;
    answer.kind = LK_RESPONSE;
    answer.seq = 41;
    std::thread logic([&] { handler_->OnAnswer(answer, answer); });
    // The test thread only joins and processes no messages, so an answer posted to the UI thread
    // would leave the count at 0.
    logic.join();
    EXPECT_EQ(answers.load(), 1);
    EXPECT_FALSE(onUiThread.load());
    handler_->Hooks() = CConfigHandler::AnswerHooks{};
}

}  // namespace
