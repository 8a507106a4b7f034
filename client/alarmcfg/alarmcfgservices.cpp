#include "client/alarmcfg/alarmcfgservices.h"

#include <ctime>

#include "client/alarm/alarmhandler.h"
#include "client/config/confighandler.h"
#include "client/shell/clientconfig.h"
#include "client/shell/initlanguage.h"
#include "logic/core/logicmdl.h"

int AlarmConfigServices::Now() const
{
    if (nowMinutes)
        return nowMinutes();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr)
        return 0;
    return local.tm_hour * 60 + local.tm_min;
}

std::string AlarmConfigServices::ProgramFolder() const
{
    if (programFolder)
        return programFolder();
    return CInitLanguage::GetInstance()->GetRootPath();
}

AlarmPageServices AlarmConfigServices::Pages() const
{
    AlarmPageServices pages;
    pages.store = store;
    pages.upload = upload;
    pages.addInformation = addInformation;
    return pages;
}

AlarmConfigServices DefaultAlarmConfigServices()
{
    AlarmConfigServices s;
    CClientConfig* config = CClientConfig::GetInstance();
    CLogicMdl* logic = config->GetCurrentLogicMdl();
    s.store = logic != nullptr ? logic->GetDataCenter() : nullptr;
    s.schemeInForce = &config->m_nActiveAlarmScheme;
    s.fetchPart = [](uint32_t schemeId, int part) {
        return CConfigHandler::GetInstance()->FetchAlarmScheme(schemeId, part, true, true, 10000);
    };
    s.resetFetch = [](uint32_t schemeId) { CConfigHandler::GetInstance()->ResetAlarmSchemeFetch(schemeId); };
    s.upload = [](int kind, uint32_t schemeId) {
        return CConfigHandler::GetInstance()->UploadUserFile(kind, nullptr, schemeId);
    };
    s.pushAlarmRecord = [](const LOGIC_COMMAND& record) { CAlarmHandler::GetInstance()->PushMessage(record); };
    s.matrix.store = s.store;
    s.matrix.upload = [] { return CConfigHandler::GetInstance()->UploadUserFile(6, nullptr, 0) == 1; };
    return s;
}
