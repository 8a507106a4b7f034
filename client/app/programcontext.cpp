/*
 * Builds the client context that this program hands to its services. ProgramProviders() starts
 * from the shell's providers and adds six handlers, as lambdas that ask GetInstance() when called,
 * so no handler pointer is stored here.
 */
#include "client/app/programcontext.h"

#include "client/alarm/alarmhandler.h"
#include "client/config/confighandler.h"
#include "client/ptz/ptzhelper.h"
#include "client/serial/serialporthandler.h"
#include "client/talk/talkhandler.h"
#include "client/video/monitorhandler.h"

namespace {

ClientContext::Providers ProgramProviders()
{
    ClientContext::Providers p = ProgramShellProviders();
    p.configHandler = [] { return CConfigHandler::GetInstance(); };
    p.talkHandler = [] { return CTalkHandler::GetInstance(); };
    p.ptzHelper = [] { return CPtzHelper::GetInstance(); };
    p.monitorHandler = [] { return CMonitorHandler::GetInstance(); };
    p.alarmHandler = [] { return CAlarmHandler::GetInstance(); };
    p.serialPortHandler = [] { return CSerialPortHandler::GetInstance(); };
    return p;
}

}  // namespace

const ClientContext& ProgramContext()
{
    // Built on the first call. Callers may keep its address, as the PTZ wiring does with
    // &ProgramContext().
    static const ClientContext context(ProgramProviders());
    return context;
}
