/*
 * Binds the TV-wall pages' hooks to the running client. Each hook goes through the context when it
 * is called, so the pages get the documents and handlers of that moment and not those of the time
 * the hooks were made.
 */
#include "client/tvwall/tvwallpageservices.h"

#include "client/config/confighandler.h"
#include "client/config/userdocuments.h"
#include "client/monitor/monitorpageservices.h"
#include "client/shell/clientconfig.h"
#include "client/shell/clientcontext.h"
#include "client/shell/monitorrunstate.h"
#include "client/shell/tvwalldocuments.h"

TvWallPageServices TvWallPageServices::Defaults(const ClientContext& context)
{
    TvWallPageServices services;
    services.context = &context;
    // The hooks hold the context by reference, so it must outlive the services and every copy of
    // them.
    services.scheme = [&context] { return &context.TvWalls().GetTvWallScheme(); };
    services.alarmLinks = [&context] { return &context.TvWalls().GetTvWallAlarmLinks(); };
    services.uploadScheme = [&context] { context.ConfigHandler()->UploadUserFile(UF_TvWallScheme, nullptr, 0); };
    services.sendMatrixTask = [&context](const std::string& decoderId, int32_t type, const char* text, int32_t length,
                                         int32_t tvIndex, int32_t value) {
        context.ConfigHandler()->SendMatrixTask(decoderId, type, text, length, tvIndex, value);
    };
    services.monitorProjectRunning = [&context](const std::string& name) {
        return context.MonitorRun().IsProjectRunning(name);
    };
    return services;
}

namespace tvwallpages {

std::string TimeText(int32_t time)
{
    // Shares the monitor pages' conversion, so both show times alike.
    return monitorpages::StartText(time);
}

}  // namespace tvwallpages
