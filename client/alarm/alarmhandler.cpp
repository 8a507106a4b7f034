/*
 * Connects the alarm processor to the client's stores and command path, and keeps the shared
 * handler that owns it. The default services look their targets up through the context at each
 * call, so they follow a change of logic module. The handler starts with empty services; real ones
 * have to be set on its processor before alarms can have an effect.
 */
#include "client/alarm/alarmhandler.h"

#include <mutex>

#include "client/config/confighandler.h"
#include "client/shell/clientcontext.h"
#include "client/shell/logicmodules.h"
#include "client/shell/tvwalldocuments.h"
#include "logic/core/logicmdl.h"
#include "platform/ui/cwnd.h"

namespace {

std::mutex g_instanceLock;
CAlarmHandler* g_instance = nullptr;

}  // namespace

AlarmProcessorServices DefaultAlarmProcessorServices(const ClientContext& context)
{
    AlarmProcessorServices s;
    s.globalAlarm = [&context] { return &context.GlobalAlarm(); };
    s.alarmVideos = [&context] { return &context.AlarmVideos(); };
    s.events = [&context] { return &context.LogicCopies(); };
    s.decoderWindows = [&context] { return &context.TvWalls().DecoderWindowUses(); };
    s.store = [&context]() -> CDataCenter* {
        CLogicMdl* logic = context.LogicModules().GetCurrentLogicMdl();
        return logic != nullptr ? logic->GetDataCenter() : nullptr;
    };
    s.sendMatrixTask = [&context](const std::string& id, int32_t operation, const char* body, int32_t length,
                                  int32_t first, int32_t second) {
        // Without a handler the command is dropped silently.
        if (CConfigHandler* handler = context.ConfigHandler())
            handler->SendMatrixTask(id, operation, body, length, first, second);
    };
    s.postToUi = [](std::function<void()> work) { qel::ui::RunOnUiThread(std::move(work)); };
    return s;
}

CAlarmHandler* CAlarmHandler::GetInstance()
{
    std::lock_guard lock(g_instanceLock);
    if (g_instance == nullptr)
        g_instance = new CAlarmHandler();
    return g_instance;
}

void CAlarmHandler::ReleaseInstance()
{
    // Pointers from GetInstance dangle after this; a later GetInstance makes a new handler with
    // empty services again.
    std::lock_guard lock(g_instanceLock);
    delete g_instance;
    g_instance = nullptr;
}

CAlarmHandler::CAlarmHandler() : processor_(new CAlarmProcessor(AlarmProcessorServices{})) {}

CAlarmHandler::~CAlarmHandler()
{
    delete processor_;
}
