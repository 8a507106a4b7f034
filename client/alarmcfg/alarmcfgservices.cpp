/*
 * Fills the dialogs' service table from the running client and supplies the fallbacks for entries
 * left empty. DefaultAlarmConfigServices wires the store and the callbacks to the context, Now and
 * ProgramFolder prefer an injected function over the clock or the context, and Pages copies out
 * the part the arming and linkage pages use. The callbacks hold the context by reference, so it
 * must outlive every copy of the table.
 */
#include "client/alarmcfg/alarmcfgservices.h"

#include <ctime>

#include "client/alarm/alarmhandler.h"
#include "client/config/confighandler.h"
#include "client/shell/clientconfig.h"
#include "client/shell/clientcontext.h"
#include "client/shell/logicmodules.h"
#include "logic/core/logicmdl.h"

int AlarmConfigServices::Now() const
{
    if (nowMinutes)
        return nowMinutes();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // An unconvertible time counts as midnight.
    if (localtime_r(&now, &local) == nullptr)
        return 0;
    // Ranges from 0 to 1439; 10:30 gives 10 * 60 + 30 = 630.
    return local.tm_hour * 60 + local.tm_min;
}

std::string AlarmConfigServices::ProgramFolder() const
{
    if (programFolder)
        return programFolder();
    return context != nullptr ? context->RootPath() : std::string();
}

// The result is a copy, so entries set in this table afterwards don't reach pages already built
// from it.
AlarmPageServices AlarmConfigServices::Pages() const
{
    AlarmPageServices pages;
    pages.translate = context;
    pages.store = store;
    pages.upload = upload;
    pages.addInformation = addInformation;
    pages.maxWindows = maxWindows;
    pages.hideEmptyDepartments = hideEmptyDepartments;
    return pages;
}

AlarmConfigServices DefaultAlarmConfigServices(const ClientContext& context)
{
    AlarmConfigServices s;
    s.context = &context;
    CLogicMdl* logic = context.LogicModules().GetCurrentLogicMdl();
    // Read once, here: without a current logic module the store stays null, and a module that
    // appears later doesn't fill it in.
    s.store = logic != nullptr ? logic->GetDataCenter() : nullptr;
    s.schemeInForce = &context.AlarmSchemeInForce();
    s.fetchPart = [&context](uint32_t schemeId, int part) {
        return context.ConfigHandler()->FetchAlarmScheme(schemeId, part, true, true, 10000);
    };
    s.resetFetch = [&context](uint32_t schemeId) { context.ConfigHandler()->ResetAlarmSchemeFetch(schemeId); };
    s.upload = [&context](int kind, uint32_t schemeId) {
        return context.ConfigHandler()->UploadUserFile(kind, nullptr, schemeId);
    };
    s.pushAlarmRecord = [&context](const LOGIC_COMMAND& record) { context.AlarmHandler()->PushMessage(record); };
    s.maxWindows = [&context] { return context.Config().AlarmMaxWindows(); };
    s.hideEmptyDepartments = [&context] { return context.Config().HideNoDeviceOrg() != 0; };
    // The matrix entries copy the ones above, so they must come after them.
    s.matrix.store = s.store;
    s.matrix.maxWindows = s.maxWindows;
    s.matrix.hideEmptyDepartments = s.hideEmptyDepartments;
    s.matrix.translate = &context;
    s.matrix.upload = [&context] { return context.ConfigHandler()->UploadUserFile(6, nullptr, 0) == 1; };
    return s;
}
