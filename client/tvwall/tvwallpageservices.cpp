#include "client/tvwall/tvwallpageservices.h"

#include <cstdlib>

#include "client/config/confighandler.h"
#include "client/config/userdocuments.h"
#include "client/monitor/monitorpageservices.h"
#include "client/shell/clientconfig.h"
#include "client/shell/clientcontext.h"

TvWallPageServices TvWallPageServices::Defaults(const ClientContext& context)
{
    TvWallPageServices services;
    services.context = &context;
    services.scheme = [&context] { return &context.Config().GetTvWallScheme(); };
    services.alarmLinks = [&context] { return &context.Config().GetTvWallAlarmLinks(); };
    services.uploadScheme = [&context] { context.ConfigHandler()->UploadUserFile(UF_TvWallScheme, nullptr, 0); };
    services.sendMatrixTask = [&context](const std::string& decoderId, int32_t type, const char* text, int32_t length,
                                         int32_t tvIndex, int32_t value) {
        context.ConfigHandler()->SendMatrixTask(decoderId, type, text, length, tvIndex, value);
    };
    services.monitorProjectRunning = [&context](const std::string& name) {
        return context.Config().IsProjectRunning(name);
    };
    return services;
}

namespace tvwallpages {

int Minutes(const std::string& text)
{
    if (text.size() < 2)
        return 0;
    const int hours = std::atoi(text.substr(0, 2).c_str());
    const int minutes = std::atoi(text.substr(text.size() - 2).c_str());
    return hours * 60 + minutes;
}

std::string TimeText(int32_t time)
{
    return monitorpages::StartText(time);
}

}  // namespace tvwallpages
