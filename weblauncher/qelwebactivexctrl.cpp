/*
 * Lets a web page start the updater that lies beside this library. A call enters through Invoke,
 * and kTable checks it against the declared argument types and passes it to StartClient or
 * StartQelClient. Both go on to Launch, which builds the command, finds the updater, starts it and
 * then asks the host to end its message loop. Failures are written to the log and are not returned
 * to the page.
 */
#include "weblauncher/qelwebactivexctrl.h"

#include <dlfcn.h>
#include <sys/types.h>

#include <climits>
#include <cstdlib>

#include "base/log/clogger.h"
#include "platform/component/dispatchtable.h"
#include "platform/win/process.h"
#include "weblauncher/qelwebactivexargs.h"
#include "weblauncher/qelwebactivexids.h"

namespace qel::weblauncher {

namespace {

using namespace qel::component;
using Args = const DispatchArgs&;

// The index in each a.Int or a.String call must agree with the type list above it. The two methods
// order their arguments differently: StartClient takes nParam first, StartQelClient takes it last.
const DispatchTable<CQelWebActiveXCtrl> kTable = {
    {WA_STARTCLIENT,
     DISPATCH_METHOD,
     {ArgType::kInt32, ArgType::kString, ArgType::kInt32, ArgType::kString, ArgType::kString},
     [](CQelWebActiveXCtrl& c, Args a) {
         return Variant::Int32(c.StartClient(a.Int(0), a.String(1), a.Int(2), a.String(3), a.String(4)));
     },
     "StartClient",
     VarType::kInt32,
     "Starts the updater, which starts the client logged in to the server"},
    {WA_STARTQELCLIENT,
     DISPATCH_METHOD,
     {ArgType::kString, ArgType::kInt32, ArgType::kString, ArgType::kString, ArgType::kString, ArgType::kInt32},
     [](CQelWebActiveXCtrl& c, Args a) {
         return Variant::Int32(
             c.StartQelClient(a.String(0), a.Int(1), a.String(2), a.String(3), a.String(4), a.Int(5)));
     },
     "StartQelClient",
     VarType::kInt32,
     "Starts the updater, which starts the client with its start options"},
};

const TypeInfo kTypeInfo = {kTypeLibName, kDispatchInterface, kEventInterface, &kTable, {}};

constexpr COLORREF kWhite = 0x00FFFFFF;

}  // namespace

CQelWebActiveXCtrl::CQelWebActiveXCtrl(ComponentModule& module) : lock_(module) {}

int CQelWebActiveXCtrl::Invoke(DISPID id, uint16_t kind, const std::vector<Variant>& args, Variant* result)
{
    return kTable.Invoke(*this, id, kind, args, result);
}

const TypeInfo* CQelWebActiveXCtrl::GetTypeInfo() const
{
    return &kTypeInfo;
}

// Passes no start options, so nParam can only decide about "-autologin". The result is 0 even when
// nothing was started; the log tells the difference.
int32_t CQelWebActiveXCtrl::StartClient(int32_t nParam, const std::string& strIp, int32_t nPort,
                                        const std::string& strUser, const std::string& strPsw)
{
    Launch(strIp, nPort, strUser, strPsw, {}, nParam);
    return 0;
}

int32_t CQelWebActiveXCtrl::StartQelClient(const std::string& strIp, int32_t nPort, const std::string& strUser,
                                           const std::string& strPassword, const std::string& strParam, int32_t nParam)
{
    Launch(strIp, nPort, strUser, strPassword, strParam, nParam);
    return 0;
}

void CQelWebActiveXCtrl::OnDraw(IDrawContext& dc, const RECT& bounds)
{
    dc.FillRect(bounds, kWhite);
    dc.Ellipse(bounds);
}

// Asks the loader which file holds this very function, which gives the library's path rather than
// that of the host program. realpath then makes it absolute and follows symbolic links, so the
// updater is sought beside the real file. Any failure gives an empty string.
std::string CQelWebActiveXCtrl::OwnLibraryFile()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&CQelWebActiveXCtrl::OwnLibraryFile), &info) == 0 ||
        info.dli_fname == nullptr)
        return {};
    char resolved[PATH_MAX];
    if (realpath(info.dli_fname, resolved) == nullptr)
        return {};
    return resolved;
}

void CQelWebActiveXCtrl::Launch(const std::string& host, int32_t port, const std::string& user,
                                const std::string& password, const std::string& startOptions, int32_t nParam)
{
    UpdaterCommand command;
    std::string why;
    // The reason in why never includes the password, so it can go into the log.
    if (!BuildUpdaterCommand(host, port, user, password, startOptions, nParam, &command, &why)) {
        QEL_LOG(LOG_WARNING, "web launcher: nothing started: %s", why.c_str());
        return;
    }
    // An empty library path contains no slash, so UpdaterBeside returns empty as well and one test
    // covers both failures.
    const std::string updater = UpdaterBeside(OwnLibraryFile());
    if (updater.empty()) {
        QEL_LOG(LOG_WARNING, "web launcher: nothing started: the control's own file can't be found");
        return;
    }
    const pid_t pid = qel::StartProcessWithInput(updater, command.args, command.input);
    // Overwrites the password line in this command once the start call has returned, before the
    // result is examined, so the failure path passes through here too.
    std::fill(command.input.begin(), command.input.end(), '\0');
    if (pid < 0) {
        QEL_LOG(LOG_WARNING, "web launcher: %s could not be started", updater.c_str());
        return;
    }
    QEL_LOG(LOG_INFO, "web launcher: %s started (pid %d)", updater.c_str(), static_cast<int>(pid));
    // The updater runs on; the page's host ends its loop.
    if (site_ != nullptr)
        site_->QuitMessageLoop(0);
}

}  // namespace qel::weblauncher
