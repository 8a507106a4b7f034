// The headless driver against the simulated CMS, both as real child processes on 127.0.0.1.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/test/temp_dir.h"
#include "logic/core/logiccodes.h"
#include "logic/core/records/records.h"
#include "protocol/rud/rudstatus.h"
#include "tools/tests/childprocess.h"
#include "tools/tests/driverline.h"

namespace {

constexpr int32_t kStartMs = 30000;
constexpr int32_t kStepMs = 60000;  // a reconnect comes 5 s after a loss; room for loaded runners
const char* const kPassword = "s3cret-word";

// Matches a driver line of kind and id whose command passes check (any without a check).
std::function<bool(const std::string&)> Message(int32_t kind, int32_t id,
                                                std::function<bool(const LOGIC_COMMAND&)> check = nullptr)
{
    return [=](const std::string& text) {
        DriverLine l;
        return ParseDriverLine(text, &l) && l.kind == kind && l.id == id && (!check || check(l.Command()));
    };
}

// The notifications of the connection's state, of a relogin's end and of the media transport.
std::function<bool(const std::string&)> ConnectionNote(int32_t state)
{
    return Message(LK_NOTIFY, LOT_Ui_ConnectionState,
                   [=](const LOGIC_COMMAND& c) { return records::ConnectionState::Read(c).state == state; });
}
std::function<bool(const std::string&)> ReloginNote(int32_t failed)
{
    return Message(LK_NOTIFY, LOT_Ui_ReloginResult,
                   [=](const LOGIC_COMMAND& c) { return records::ReloginResult::Read(c).failed == failed; });
}
std::function<bool(const std::string&)> TransportNote(int32_t tcp)
{
    return Message(LK_NOTIFY, LOT_Ui_TransportSwitch,
                   [=](const LOGIC_COMMAND& c) { return records::TransportSwitch::Read(c).tcp == tcp; });
}

// Matches a line that contains text.
std::function<bool(const std::string&)> Text(const std::string& text)
{
    return [=](const std::string& line) { return line.find(text) != std::string::npos; };
}

class CmsLoginTest : public ::testing::Test {
protected:
    // Starts the simulated CMS (on a free port unless port is given) and reads its port.
    void StartCms(std::vector<std::string> args, int32_t port = 0)
    {
        args.push_back("--control");
        if (port != 0) {
            args.push_back("--port");
            args.push_back(std::to_string(port));
        }
        cms_ = std::make_unique<ChildProcess>();
        ASSERT_TRUE(cms_->Start(QEL_SIMPLATFORM_PATH, args, {std::string("QEL_SIM_PASSWORD=") + kPassword}));
        std::string line;
        ASSERT_TRUE(cms_->WaitForText("CMS listening on 127.0.0.1:", kStartMs, &line));
        port_ = std::stoi(line.substr(line.find("127.0.0.1:") + 10));
    }

    void StartCli(int32_t staySeconds, const std::string& password = kPassword, std::vector<std::string> extra = {})
    {
        std::vector<std::string> args = {"--host",    "127.0.0.1", "--port", std::to_string(port_),
                                         "--user",    "admin",     "--stay", std::to_string(staySeconds),
                                         "--timeout", "15000"};
        args.insert(args.end(), extra.begin(), extra.end());
        cli_ = std::make_unique<ChildProcess>();
        ASSERT_TRUE(cli_->Start(QEL_CLI_PATH, args, {"QEL_PASSWORD=" + password}));
    }

    // Answers (kind 1) the driver printed so far, by id.
    std::vector<DriverLine> Answers() const
    {
        std::vector<DriverLine> out;
        for (const std::string& text : cli_->Lines()) {
            DriverLine l;
            if (ParseDriverLine(text, &l) && l.kind == 1) {
                out.push_back(l);
            }
        }
        return out;
    }

    void ExpectNoPasswordPrinted() const
    {
        for (const std::string& text : cli_->Lines()) {
            EXPECT_EQ(text.find(kPassword), std::string::npos) << text;
        }
    }

    std::unique_ptr<ChildProcess> cms_;
    std::unique_ptr<ChildProcess> cli_;
    int32_t port_ = 0;
};

struct LoginCase {
    const char* name;
    std::vector<std::string> cmsArgs;
};

class CmsFullLoginTest : public CmsLoginTest, public ::testing::WithParamInterface<LoginCase> {};

TEST_P(CmsFullLoginTest, LoadsGroupsOrganisationsSchemeAndSixDocumentsInOrder)
{
    std::vector<std::string> args = {"--groups", "2", "--devices", "20"};  // about 20 KiB per organisation
    args.insert(args.end(), GetParam().cmsArgs.begin(), GetParam().cmsArgs.end());
    StartCms(args);
    StartCli(0);
    ASSERT_TRUE(cli_->WaitForText("qel-cli: logged in as admin with 2 group(s)", kStepMs));
    // Both groups' organisations are in the logic module's store, merged into one tree: two
    // departments of 20 devices with 4 channels each, per group.
    ASSERT_TRUE(cli_->WaitForText("qel-cli: organisation of 80 device(s) and 320 channel(s)", kStepMs));
    EXPECT_EQ(cli_->WaitExit(kStepMs), 0);
    // The driver logs out at its end; that routine step is no line of its output.
    ASSERT_TRUE(cms_->WaitForText("sim-cms: recv cuLogout ", kStepMs));
    for (const std::string& text : cli_->Lines())
        EXPECT_EQ(text.find("LOT_Cms_Logout"), std::string::npos) << text;

    const std::vector<int32_t> wantIds = {LOT_Cms_Login,
                                          LOT_Cms_GetUserGroups,
                                          LOT_Cms_GetOrganization,
                                          LOT_Cms_GetOrganization,
                                          LOT_Cms_GetTvWallOrganization,
                                          LOT_Cms_GetTvWallOrganization,
                                          LOT_Cms_GetMonitorScheme,
                                          LOT_Cms_LoadData,
                                          LOT_Cms_LoadData,
                                          LOT_Cms_LoadData,
                                          LOT_Cms_LoadData,
                                          LOT_Cms_LoadData,
                                          LOT_Cms_LoadData};
    std::vector<DriverLine> answers = Answers();
    ASSERT_EQ(answers.size(), wantIds.size());
    for (size_t i = 0; i < answers.size(); ++i) {
        EXPECT_EQ(answers[i].id, wantIds[i]) << i;
        EXPECT_EQ(answers[i].result, 0) << i;
    }
    EXPECT_NE(records::CmsLoginAnswer::Read(answers[0].Command()).loginId, 0);
    EXPECT_EQ(records::CmsGroupFile::Read(answers[2].Command()).groupId, 1);   // first group
    EXPECT_EQ(records::CmsGroupFile::Read(answers[3].Command()).groupId, 2);   // second group
    EXPECT_NE(records::CmsTvWallFile::Read(answers[4].Command()).fileKey, 0);  // kept TV-wall body
    EXPECT_NE(records::CmsDataFile::Read(answers[7].Command()).fileKey, 0);    // kept document
    ExpectNoPasswordPrinted();

    // The organisations crossed the connection as long bodies (the CMS logs each before sending).
    std::string line;
    while (cms_->ReadLine(&line, 200)) {
    }
    int32_t large = 0;
    for (const std::string& text : cms_->Lines()) {
        if (text.find("file type 1 name ") != std::string::npos &&
            std::stoi(text.substr(text.find("body ") + 5)) >= 8192) {
            ++large;
        }
    }
    EXPECT_EQ(large, 2);
}

INSTANTIATE_TEST_SUITE_P(Segments, CmsFullLoginTest,
                         ::testing::Values(LoginCase{"whole", {}},
                                           LoginCase{"split_into_7_bytes", {"--fault", "split 7"}},
                                           LoginCase{"merged", {"--fault", "merge on"}}),
                         [](const ::testing::TestParamInfo<LoginCase>& info) { return std::string(info.param.name); });

class CmsLoginRefusedTest : public CmsLoginTest, public ::testing::WithParamInterface<int32_t> {};

TEST_P(CmsLoginRefusedTest, LoginAnsweredWithStatusFailsWithResultSix)
{
    StartCms({"--fault", "login-status " + std::to_string(GetParam())});
    StartCli(0);
    std::string found;
    ASSERT_TRUE(cli_->WaitFor(Message(1, LOT_Cms_Login), kStepMs, &found));
    DriverLine l;
    ASSERT_TRUE(ParseDriverLine(found, &l));
    EXPECT_EQ(l.result, 6);
    EXPECT_EQ(records::AnswerStatus::Read(l.Command()).status, GetParam());
    EXPECT_EQ(cli_->WaitExit(kStepMs), 1);
    ExpectNoPasswordPrinted();
}

INSTANTIATE_TEST_SUITE_P(Statuses, CmsLoginRefusedTest,
                         ::testing::Values(HTTP_STATUS_UNAUTHORIZED, CMS_ERROR_SESSION_EXIST, HTTP_STATUS_SERVER_ERROR,
                                           HTTP_STATUS_UNAVAILABLE));

TEST_F(CmsLoginTest, WrongPasswordIsRefusedWithInvalidPassword)
{
    StartCms({});
    StartCli(0, "not-the-password");
    std::string found;
    ASSERT_TRUE(cli_->WaitFor(Message(1, LOT_Cms_Login), kStepMs, &found));
    DriverLine l;
    ASSERT_TRUE(ParseDriverLine(found, &l));
    EXPECT_EQ(l.result, 6);
    EXPECT_EQ(records::AnswerStatus::Read(l.Command()).status, 424);
    EXPECT_EQ(cli_->WaitExit(kStepMs), 1);
}

TEST_F(CmsLoginTest, OrganisationThatDoesNotParseStopsTheLoginWithResultSeven)
{
    const std::string path = ::testing::TempDir() + "qel-bad-org-" + std::to_string(getpid()) + ".xml";
    {
        std::ofstream out(path);
        out << "<Organization grade=\"1\"><Department id=\"1\"";
    }
    StartCms({"--groups", "1", "--org-file", path});
    StartCli(0);
    ASSERT_TRUE(cli_->WaitForText("qel-cli: login failed at step 3 result 7", kStepMs));
    EXPECT_EQ(cli_->WaitExit(kStepMs), 1);
    std::remove(path.c_str());
}

// Matches a line that is exactly text.
std::function<bool(const std::string&)> Exactly(const std::string& text)
{
    return [=](const std::string& line) { return line == text; };
}

struct BadDocumentCase {
    const char* name;
    const char* file;  // in the server's document folder
    const char* failure;
};

class CmsBadDocumentTest : public CmsLoginTest, public ::testing::WithParamInterface<BadDocumentCase> {};

TEST_P(CmsBadDocumentTest, DocumentThatDoesNotParseStopsItsStepWithResultSeven)
{
    TempDir docs;
    {
        std::ofstream out(docs.path() + "/" + GetParam().file);
        out << "<?xml version=\"1.0\"?>\n<Organization><Department id=\"1\"";
    }
    StartCms({"--groups", "2", "--docs-dir", docs.path()});
    StartCli(0);
    ASSERT_TRUE(cli_->WaitFor(Exactly(GetParam().failure), kStepMs));
    EXPECT_EQ(cli_->WaitExit(kStepMs), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Documents, CmsBadDocumentTest,
    ::testing::Values(
        BadDocumentCase{"tvwall_organisation", "TVWallOrganization.xml", "qel-cli: login failed at step 4 result 7"},
        BadDocumentCase{"alarm_scheme", "alarmScheme.xml", "qel-cli: login failed at step 8 result 7"},
        BadDocumentCase{"tvwall_scheme", "MatrixMonitorScheme.xml", "qel-cli: login failed at step 6 result 7"}),
    [](const ::testing::TestParamInfo<BadDocumentCase>& info) { return std::string(info.param.name); });

TEST_F(CmsLoginTest, FailureLineShowsTheServerStatusOnlyForResultSix)
{
    StartCms({});
    StartCli(0, "not-the-password");
    ASSERT_TRUE(cli_->WaitFor(Exactly("qel-cli: login failed at step 1 result 6 error 424"), kStepMs));
    EXPECT_EQ(cli_->WaitExit(kStepMs), 1);

    cms_->Stop();  // nothing listens on the port any more
    StartCli(0);
    ASSERT_TRUE(cli_->WaitFor(Exactly("qel-cli: login failed at step 1 result 3"), kStepMs));
    EXPECT_EQ(cli_->WaitExit(kStepMs), 1);
}

class CliMalformedNumberTest : public CmsLoginTest,
                               public ::testing::WithParamInterface<std::pair<const char*, const char*>> {};

TEST_P(CliMalformedNumberTest, NamesTheOptionShowsUsageAndExitsTwo)
{
    std::vector<std::string> args = {"--host", "127.0.0.1", "--port", "9000", "--user", "admin"};
    args.push_back(GetParam().first);
    args.push_back(GetParam().second);
    cli_ = std::make_unique<ChildProcess>();
    ASSERT_TRUE(cli_->Start(QEL_CLI_PATH, args, {std::string("QEL_PASSWORD=") + kPassword}));
    const std::string error =
        std::string("qel-cli: invalid value for ") + GetParam().first + ": \"" + GetParam().second + "\"";
    ASSERT_TRUE(cli_->WaitFor(Exactly(error), kStartMs));
    ASSERT_TRUE(cli_->WaitForText("usage: qel-cli", kStartMs));
    EXPECT_EQ(cli_->WaitExit(kStartMs), 2);
}

INSTANTIATE_TEST_SUITE_P(Options, CliMalformedNumberTest,
                         ::testing::Values(std::make_pair("--port", "9000x"), std::make_pair("--stay", "abc"),
                                           std::make_pair("--timeout", "abc"), std::make_pair("--port", "70000"),
                                           std::make_pair("--transport", "")));

TEST_F(CmsLoginTest, NoPasswordIsAUsageError)
{
    const std::vector<std::string> args = {"--host", "127.0.0.1", "--port", "9000", "--user", "admin"};
    ::unsetenv("QEL_PASSWORD");
    for (bool emptyLine : {false, true}) {
        SCOPED_TRACE(emptyLine ? "empty line" : "standard input closed");
        cli_ = std::make_unique<ChildProcess>();
        ASSERT_TRUE(cli_->Start(QEL_CLI_PATH, args));
        if (emptyLine)
            cli_->WriteLine("");
        cli_->CloseInput();
        ASSERT_TRUE(cli_->WaitForText("qel-cli: no password given", kStartMs));
        EXPECT_EQ(cli_->WaitExit(kStartMs), 2);
    }
}

TEST_F(CmsLoginTest, SilentServerStopsTheLoginAtItsTimeout)
{
    StartCms({"--fault", "silent cuGetUserGroups"});
    StartCli(0);
    ASSERT_TRUE(cli_->WaitForText("qel-cli: login failed at step 2 result -1", kStepMs));
    EXPECT_EQ(cli_->WaitExit(kStepMs), 1);
}

struct HeartbeatCase {
    const char* name;
    int32_t expires;
    int64_t periodMs;
};

class CmsHeartbeatTest : public CmsLoginTest, public ::testing::WithParamInterface<HeartbeatCase> {};

TEST_P(CmsHeartbeatTest, HeartbeatsComeAtTwoThirdsOfExpires)
{
    // The median of several gaps, with a wide band: the formula itself is a unit test of the
    // protocol library; here the login's expiry must drive the session's timer. A loaded machine
    // reads some lines late (two gaps in one) and some in a burst (gaps near zero); neither moves
    // the median far, while a timer with the wrong period (a flood, or the whole expiry) does.
    const int64_t period = GetParam().periodMs;
    const size_t gaps = static_cast<size_t>(std::max<int64_t>(5, 1000 / period));
    StartCms({"--expires", std::to_string(GetParam().expires)});
    StartCli(30 + static_cast<int32_t>(period * static_cast<int64_t>(gaps) / 1000));
    std::vector<int64_t> at;
    while (at.size() < gaps + 1) {
        ASSERT_TRUE(cms_->WaitForText("recv cuHeartbeat", kStepMs));
        at.push_back(NowMs());
    }
    std::vector<int64_t> gap;
    for (size_t i = 1; i < at.size(); ++i) {
        gap.push_back(at[i] - at[i - 1]);
    }
    std::sort(gap.begin(), gap.end());
    const int64_t median = gap[gap.size() / 2];
    EXPECT_GT(median, period / 2);
    EXPECT_LT(median, period * 2);
}

INSTANTIATE_TEST_SUITE_P(Expires, CmsHeartbeatTest,
                         ::testing::Values(HeartbeatCase{"expires_3_gives_2000_ms", 3, 2000},
                                           HeartbeatCase{"expires_1_gives_666_ms_before_the_expiry", 1, 666},
                                           HeartbeatCase{"expires_0_gives_the_100_ms_floor", 0, 100}),
                         [](const ::testing::TestParamInfo<HeartbeatCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(CmsLoginTest, ServerCloseLeadsToReconnectAndRelogin)
{
    StartCms({"--groups", "2"});
    StartCli(60, kPassword, {"--verbose"});  // the CMS session's steps are debug lines
    ASSERT_TRUE(cli_->WaitForText("qel-cli: organisation of 12 device(s) and 48 channel(s)", kStepMs));
    ASSERT_TRUE(cms_->WriteLine("close"));
    ASSERT_TRUE(cli_->WaitForText("CCMSCommMdl::onClose", kStepMs));
    ASSERT_TRUE(cli_->WaitForText("CallReloginProcess start reconnect", kStepMs));
    ASSERT_TRUE(cli_->WaitFor(ConnectionNote(0), kStepMs));  // connection lost
    ASSERT_TRUE(cli_->WaitForText("CCMSCommMdl::onTimeout success", kStepMs));
    // Connection back and relogin started. The notice goes out through the message queue while
    // the relogin thread prints its first step itself: the two lines come in either order.
    ASSERT_TRUE(cli_->WaitForAll({ConnectionNote(1), Text("CReLoginThread::run Login_Step_Login")}, kStepMs));
    ASSERT_TRUE(cli_->WaitFor(ReloginNote(0), kStepMs));  // relogin done
    // The organisations fetched again make the resident tree again.
    ASSERT_TRUE(cli_->WaitForText("qel-cli: organisation of 12 device(s) and 48 channel(s)", kStepMs));
    // The relogin sent login, groups and both organisations on the new connection.
    std::string line;
    while (cms_->ReadLine(&line, 500)) {
    }
    size_t closeAt = 0;
    for (size_t i = 0; i < cms_->Lines().size(); ++i) {
        if (cms_->Lines()[i].find("closing") != std::string::npos) {
            closeAt = i;
        }
    }
    std::vector<std::string> after;
    for (size_t i = closeAt; i < cms_->Lines().size(); ++i) {
        for (const char* op : {"recv cuLogin", "recv cuGetUserGroups", "recv cuGetFile"}) {
            if (cms_->Lines()[i].find(op) != std::string::npos) {
                after.push_back(op);
            }
        }
    }
    const std::vector<std::string> want = {"recv cuLogin", "recv cuGetUserGroups", "recv cuGetFile", "recv cuGetFile"};
    EXPECT_EQ(after, want);
}

TEST_F(CmsLoginTest, RestartedServerIsLoggedInAgain)
{
    StartCms({});
    StartCli(60);
    ASSERT_TRUE(cli_->WaitForText("qel-cli: logged in", kStepMs));
    const int32_t port = port_;
    cms_->Stop();
    ASSERT_TRUE(cli_->WaitFor(ConnectionNote(0), kStepMs));
    StartCms({}, port);
    ASSERT_TRUE(cli_->WaitFor(ConnectionNote(1), kStepMs));
    ASSERT_TRUE(cli_->WaitFor(ReloginNote(0), kStepMs));
}

// A platform killed and back on the same port only after some checks failed: the first check
// after it is back connects and logs in again (the checks go on every 5 s while it is away).
TEST_F(CmsLoginTest, APlatformBackAfterFailedChecksIsReachedAtTheNextCheck)
{
    StartCms({});
    StartCli(120, kPassword, {"--verbose"});  // the CMS session's steps are debug lines
    ASSERT_TRUE(cli_->WaitForText("qel-cli: logged in", kStepMs));
    const int32_t port = port_;
    cms_->Stop();
    ASSERT_TRUE(cli_->WaitFor(ConnectionNote(0), kStepMs));
    // Each reconnect check is one firing of the reconnect timer (its line without "success").
    auto check = [](const std::string& l) {
        return l.find("CCMSCommMdl::onTimeout") != std::string::npos && l.find("success") == std::string::npos;
    };
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(cli_->WaitFor(check, kStepMs));
    StartCms({}, port);
    // The checks made while it was away and already printed.
    std::string line;
    while (cli_->ReadLine(&line, 200)) {
    }
    const size_t back = cli_->Lines().size();
    ASSERT_TRUE(cli_->WaitForText("CCMSCommMdl::onTimeout success", kStepMs));
    int checks = 0;
    for (size_t i = back; i < cli_->Lines().size(); ++i)
        checks += check(cli_->Lines()[i]) ? 1 : 0;
    // The one that connected, and at most one begun while the platform was still starting.
    EXPECT_GE(checks, 1);
    EXPECT_LE(checks, 2);
    ASSERT_TRUE(cli_->WaitFor(ReloginNote(0), kStepMs));
    EXPECT_TRUE(cms_->WaitForText("recv cuLogin", kStepMs));
}

TEST_F(CmsLoginTest, ReloginRefusedWith427LogsOutPausesAndTriesAgain)
{
    StartCms({});
    StartCli(60, kPassword, {"--verbose"});  // the CMS session's steps are debug lines
    ASSERT_TRUE(cli_->WaitForText("qel-cli: logged in", kStepMs));
    ASSERT_TRUE(cms_->WriteLine("login-status 427 1"));
    ASSERT_TRUE(cms_->WriteLine("close"));
    ASSERT_TRUE(
        cli_->WaitForText("CReLoginThread::run Login_Step_Login == m_nLoginStep && CMS_ERROR_SESSION_EXIST", kStepMs));
    ASSERT_TRUE(cms_->WaitForText("sim-cms: recv cuLogout ", kStepMs));
    // Relogin failed and the next cycle asked for. The result goes to the driver and to the session
    // by two queues served by different threads: the two lines come in either order.
    std::vector<std::string> found;
    ASSERT_TRUE(cli_->WaitForAll({ReloginNote(1), Text("OnReloginResultNotify need relogin")}, kStepMs, &found));
    DriverLine l;
    ASSERT_TRUE(ParseDriverLine(found[0], &l));
    const records::ReloginResult result = records::ReloginResult::Read(l.Command());
    EXPECT_EQ(result.status, CMS_ERROR_SESSION_EXIST);
    EXPECT_EQ(result.step, 1);                                // in the login step
    ASSERT_TRUE(cli_->WaitFor(ReloginNote(0), 2 * kStepMs));  // the next cycle succeeds
}

TEST_F(CmsLoginTest, LostUdpEchoesSwitchMediaToTcpAndBack)
{
    StartCms({"--fault", "udp-echo off"});
    StartCli(60);
    ASSERT_TRUE(cli_->WaitForText("qel-cli: logged in", kStepMs));
    ASSERT_TRUE(cli_->WaitFor(TransportNote(1), 2 * kStepMs));
    ASSERT_TRUE(cms_->WriteLine("udp-echo on"));
    ASSERT_TRUE(cli_->WaitFor(TransportNote(0), 2 * kStepMs));
}

// A second platform beside a first (the demo's and a shell's): its devices take ports of their own,
// said in one line, instead of a line for every taken port.
TEST(SimPlatformPorts, ASecondPlatformTakesFreeDevicePortsAndSaysSoOnce)
{
    const std::vector<std::string> args = {"--port",     "0", "--groups", "1", "--departments", "1",   "--devices", "2",
                                           "--channels", "1", "--dms",    "1", "--video",       "qcif"};
    // The device line "qel-simplatform: device dev1_1 on 127.0.0.1:PORT with ..." gives its port.
    auto devicePort = [](ChildProcess& sim) {
        std::string line;
        if (!sim.WaitForText("qel-simplatform: device dev1_1 on 127.0.0.1:", kStartMs, &line))
            return -1;
        return std::atoi(line.c_str() + line.find("127.0.0.1:") + 10);
    };
    ChildProcess first;
    ASSERT_TRUE(first.Start(QEL_SIMPLATFORM_PATH, args, {std::string("QEL_SIM_PASSWORD=") + kPassword}));
    const int firstPort = devicePort(first);
    ASSERT_GT(firstPort, 0);
    ChildProcess second;
    ASSERT_TRUE(second.Start(QEL_SIMPLATFORM_PATH, args, {std::string("QEL_SIM_PASSWORD=") + kPassword}));
    const int secondPort = devicePort(second);
    ASSERT_GT(secondPort, 0);
    EXPECT_NE(secondPort, firstPort);
    auto saidInUse = [](ChildProcess& sim) {
        int said = 0;
        for (const std::string& line : sim.Lines()) {
            EXPECT_EQ(line.find("cannot listen"), std::string::npos) << line;
            said += line.find("are in use (another qel-simplatform?)") != std::string::npos ? 1 : 0;
        }
        return said;
    };
    // The second finds the default ports the first holds. When the first had already found them
    // taken (a platform of another test running beside this one), they may be free again by the
    // time the second starts: then it need not move, and says so at most once.
    if (saidInUse(first) == 0)
        EXPECT_EQ(saidInUse(second), 1);
    else
        EXPECT_LE(saidInUse(second), 1);
}

// A stream proxy whose port is taken (by another program) is left out, and said, as a device would
// be: a proxy open to that device then fails for a reason the platform's lines give.
TEST(SimPlatformPorts, AStreamProxyWhosePortIsTakenIsSaidAndItsDeviceStillServes)
{
    const int32_t first = FreeLoopbackPortRange(4);
    ASSERT_GT(first, 0);
    const int holder = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in proxyAddress = LoopbackAddress(first + 1);
    ASSERT_EQ(::bind(holder, reinterpret_cast<const sockaddr*>(&proxyAddress), sizeof(proxyAddress)), 0);
    ASSERT_EQ(::listen(holder, 1), 0);
    ChildProcess sim;
    ASSERT_TRUE(sim.Start(QEL_SIMPLATFORM_PATH,
                          {"--port", "0", "--groups", "1", "--departments", "1", "--devices", "2", "--channels", "1",
                           "--video", "qcif", "--device-port-base", std::to_string(first - 1)},
                          {std::string("QEL_SIM_PASSWORD=") + kPassword}));
    EXPECT_TRUE(sim.WaitForText(
        "cannot listen on 127.0.0.1:" + std::to_string(first + 1) + " for the stream proxy of device dev1_1",
        kStartMs));
    EXPECT_TRUE(sim.WaitForText("qel-simplatform: device dev1_1 on 127.0.0.1:" + std::to_string(first), kStartMs));
    ::close(holder);
}

// Platforms started at the same moment (tests side by side) each take device ports of their own:
// none leaves a device out because another took its port between looking and listening.
TEST(SimPlatformPorts, PlatformsStartedTogetherEachHaveAllTheirDevices)
{
    const std::vector<std::string> args = {"--port",     "0", "--groups", "1", "--departments", "1",   "--devices", "2",
                                           "--channels", "1", "--dms",    "1", "--video",       "qcif"};
    constexpr int kPlatforms = 4;
    for (int round = 0; round < 3; ++round) {
        std::vector<std::unique_ptr<ChildProcess>> sims;
        for (int i = 0; i < kPlatforms; ++i) {
            sims.push_back(std::make_unique<ChildProcess>());
            ASSERT_TRUE(sims.back()->Start(QEL_SIMPLATFORM_PATH, args, {std::string("QEL_SIM_PASSWORD=") + kPassword}));
        }
        std::set<std::string> ports;
        for (auto& sim : sims) {
            for (const char* device : {"dev1_1", "dev1_2"}) {
                std::string line;
                ASSERT_TRUE(sim->WaitForText(
                    std::string("qel-simplatform: device ") + device + " on 127.0.0.1:", kStartMs, &line))
                    << "round " << round << ": " << ::testing::PrintToString(sim->Lines());
                ports.insert(line.substr(line.find("127.0.0.1:")));
            }
            ASSERT_TRUE(sim->WaitForText("media server on", kStartMs));
            for (const std::string& line : sim->Lines()) {
                EXPECT_EQ(line.find("cannot listen"), std::string::npos) << line;
            }
        }
        EXPECT_EQ(ports.size(), size_t{2 * kPlatforms});
    }
}

}  // namespace
