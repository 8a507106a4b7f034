// qel-cli: the headless driver of the logic module. Logs in to a CMS with the login steps of the
// client's login window, prints every answer and notification as one line
// ("kind id seq result p0 .. p9 "text1" "text2""), and can stay connected for a while.
// See tools/README.md.
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>
#include <string>

#include "base/ov_api/ov_number.h"
#include "base/ov_api/ov_os.h"
#include "base/ov_api/ov_string.h"
#include "logic/cms/cmscommmdl.h"
#include "logic/core/logicmdl.h"
#include "model/datastore/datacenter.h"
#include "tools/qelcli/devicecommand.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;

void OnSignal(int)
{
    g_stop = 1;
}

std::mutex g_lock;
std::condition_variable g_answered;
int32_t g_awaitedId = 0;  // guarded by g_lock
int32_t g_awaitedSeq = 0;
bool g_haveAnswer = false;
LOGIC_MESSAGE g_answer;

void Quote(std::string& out, const char* text, size_t size)
{
    out += '"';
    for (size_t i = 0; i < size && text[i] != '\0'; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof(hex), "\\x%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
}

void PrintMessage(const LOGIC_MESSAGE& m)
{
    char head[256];
    std::snprintf(head, sizeof(head), "%d %d %d %d %d %d %d %d %d %d %d %d %d %d ", m.kind, m.id, m.seq, m.result,
                  m.param[0], m.param[1], m.param[2], m.param[3], m.param[4], m.param[5], m.param[6], m.param[7],
                  m.param[8], m.param[9]);
    std::string line = head;
    Quote(line, m.text1, sizeof(m.text1));
    line += ' ';
    Quote(line, m.text2, sizeof(m.text2));
    CmsPrintLine("%s", line.c_str());
}

CDataCenter* g_store = nullptr;  // the logic module's; set before the module starts

// The devices and channels of the resident organisation, counted over the device index.
void PrintOrganisation()
{
    int32_t devices = 0;
    int32_t channels = 0;
    {
        OV_Guard<OV_Mutex> guard(g_store->m_lockIndex);
        for (const auto& entry : g_store->m_mapDeviceInfo) {
            ++devices;
            for (const auto& channelId : entry.second.channelIds) {
                channels += channelId[0] != '\0' ? 1 : 0;
            }
        }
    }
    CmsPrintLine("qel-cli: organisation of %d device(s) and %d channel(s)", devices, channels);
}

// What the client's shell does with the data store when the connection goes and after a relogin:
// a lost connection takes the online flag, the states and the resident organisation; a relogin
// that fetched the groups' organisations again rebuilds it.
void OnConnectionEvent(const LOGIC_MESSAGE& msg)
{
    if (msg.id == CMS_NOTIFY_CONNECTION && msg.param[0] == 0) {
        std::atomic_ref<int32_t>(g_store->m_bCmsOnline).store(0);
        g_store->ClearStatus();
        g_store->ClearOrganizationIndex();
    } else if (msg.id == CMS_NOTIFY_RELOGIN && msg.param[0] == 0) {
        std::atomic_ref<int32_t>(g_store->m_bCmsOnline).store(1);
        g_store->RebuildOrganizationIndex();
        PrintOrganisation();
    }
}

int Callback(int32_t, LOGIC_MESSAGE* msg, int32_t)
{
    PrintMessage(*msg);
    if (msg->kind == LK_NOTIFY) {
        OnConnectionEvent(*msg);
    }
    if (msg->kind == LK_RESPONSE) {
        std::lock_guard<std::mutex> guard(g_lock);
        if (msg->id == g_awaitedId && msg->seq == g_awaitedSeq) {
            g_answer = *msg;
            g_haveAnswer = true;
            g_answered.notify_all();
        }
    }
    return 0;
}

// Posts one request and waits for its answer; false on time-out.
bool Ask(CLogicMdl& logic, LOGIC_COMMAND command, int32_t timeoutMs, LOGIC_MESSAGE* answer)
{
    static int32_t seq = 0;
    command.kind = LK_REQUEST;
    command.seq = ++seq;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        g_awaitedId = command.id;
        g_awaitedSeq = command.seq;
        g_haveAnswer = false;
    }
    logic.PostRequest(command);
    std::unique_lock<std::mutex> guard(g_lock);
    const bool got = g_answered.wait_for(guard, std::chrono::milliseconds(timeoutMs), [] { return g_haveAnswer; });
    g_awaitedId = 0;
    if (got) {
        *answer = g_answer;
    }
    // Scrub the copy of the request: it held the password.
    std::memset(&command, 0, sizeof(command));
    return got;
}

void Usage()
{
    std::fprintf(stderr,
                 "usage: qel-cli --host ADDRESS --port N --user NAME [--stay SECONDS] [--timeout MS]\n"
                 "               [--transport 0|1|2]\n"
                 "       qel-cli device ... (see qel-cli device --help)\n"
                 "  The password comes from the environment variable QEL_PASSWORD, else from the first\n"
                 "  line of standard input. Exit status: 0 logged in, 1 login failed, 2 usage.\n");
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::string(argv[1]) == "device") {
        return RunDeviceCommand(argc - 1, argv + 1);
    }
    std::string host;
    std::string user;
    int32_t port = 0;
    int32_t stay = 0;
    int32_t timeoutMs = 20000;
    int32_t transport = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) {
            Usage();
            return 2;
        }
        const char* value = argv[++i];
        if (arg == "--host")
            host = value;
        else if (arg == "--user")
            user = value;
        else if (arg == "--port")
            port = static_cast<int32_t>(OV_StrToUL(value, nullptr, 10));
        else if (arg == "--stay")
            stay = static_cast<int32_t>(OV_StrToUL(value, nullptr, 10));
        else if (arg == "--timeout")
            timeoutMs = static_cast<int32_t>(OV_StrToUL(value, nullptr, 10));
        else if (arg == "--transport")
            transport = static_cast<int32_t>(OV_StrToUL(value, nullptr, 10));
        else {
            Usage();
            return 2;
        }
    }
    if (host.empty() || host.size() > 19 || user.empty() || user.size() > 63 || port <= 0 || port > 65535 ||
        transport < 0 || transport > 2) {
        Usage();
        return 2;
    }
    std::string password = ReadCliPassword();
    if (password.size() > 63) {
        std::fprintf(stderr, "qel-cli: the password is longer than 63 characters\n");
        return 2;
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGPIPE, SIG_IGN);

    CCMSCommMdl::SetLoginProcessTimeoutMs(timeoutMs);
    CLogicMdl logic(0);
    auto* cms = dynamic_cast<CCMSCommMdl*>(logic.Imp()->ProcessorOf(LM_CMS));
    if (cms == nullptr) {
        return 1;
    }
    // The application's transport setting: automatic, UDP, or TCP from the start.
    g_store = logic.GetDataCenter();
    g_store->m_nMediaTransProto = transport;
    g_store->m_nTransportSwitch = transport == 2 ? 1 : 0;
    logic.SetCallback(Callback, 0);
    logic.Start();

    // The login steps: login, groups, organisation per group, TV-wall organisation per group,
    // monitor scheme, six documents. Error 531 counts as success from the TV-wall step on.
    static const char* const kDocuments[] = {"MatrixMonitorScheme.xml", "MatrixAlarmLink.xml",
                                             "alarmScheme.xml",         "audio.xml",
                                             "alarmMatrix.xml",         "favorite.xml"};
    int32_t failedStep = 0;
    int32_t failedResult = 0;
    int32_t failedStatus = 0;
    auto step = [&](int32_t number, LOGIC_COMMAND command) {
        LOGIC_MESSAGE answer;
        if (!Ask(logic, command, timeoutMs, &answer)) {
            failedStep = number;
            failedResult = -1;
            return false;
        }
        if (answer.result == 0 || (number >= 4 && answer.result == LR_HTTP_STATUS && answer.param[0] == 531)) {
            return true;
        }
        failedStep = number;
        failedResult = answer.result;
        failedStatus = answer.param[0];
        return false;
    };
    bool ok = true;
    {
        LOGIC_COMMAND login;
        std::memset(&login, 0, sizeof(login));
        login.id = 1602;
        login.param[0] = port;
        OV_CopyString(login.text1, host.c_str());
        OV_CopyString(login.text2, user.c_str(), 128);
        OV_CopyString(login.text2 + 128, password.c_str(), 128);
        std::fill(password.begin(), password.end(), '\0');
        ok = step(1, login);
        std::memset(&login, 0, sizeof(login));
    }
    auto simple = [](int32_t id) {
        LOGIC_COMMAND c;
        std::memset(&c, 0, sizeof(c));
        c.id = id;
        return c;
    };
    ok = ok && step(2, simple(1603));
    const int32_t groups = ok ? cms->Store()->UserGroupCount() : 0;
    for (int32_t g = 0; ok && g < groups; ++g) {
        LOGIC_COMMAND c = simple(1604);
        c.param[0] = static_cast<int32_t>(cms->Store()->UserGroupAt(g));
        ok = step(3, c);
    }
    for (int32_t g = 0; ok && g < groups; ++g) {
        LOGIC_COMMAND c = simple(1642);
        c.param[0] = static_cast<int32_t>(cms->Store()->UserGroupAt(g));
        c.param[1] = g;
        ok = step(4, c);
    }
    ok = ok && step(5, simple(1605));
    for (int32_t d = 0; ok && d < 6; ++d) {
        LOGIC_COMMAND c = simple(1607);
        OV_CopyString(c.text1, kDocuments[d]);
        ok = step(6 + d, c);
    }
    if (!ok) {
        CmsPrintLine("qel-cli: login failed at step %d result %d error %d", failedStep, failedResult, failedStatus);
        logic.Stop();
        return 1;
    }
    // As the client's shell does after its login: the resident organisation from the groups' trees.
    g_store->RebuildOrganizationIndex();
    std::atomic_ref<int32_t>(g_store->m_bCmsOnline).store(1);
    CmsPrintLine("qel-cli: logged in as %s with %d group(s)", user.c_str(), groups);
    PrintOrganisation();
    const int64_t until = OV_GetMilliseconds() + static_cast<int64_t>(stay) * 1000;
    while (g_stop == 0 && OV_GetMilliseconds() < until) {
        OV_Sleep(50);
    }
    LOGIC_COMMAND logout = simple(LOT_Cms_Logout);
    logout.kind = LK_NOTIFY;
    logic.PostRequest(logout);
    OV_Sleep(200);
    logic.Stop();
    CmsPrintLine("qel-cli: done");
    return 0;
}
