#include "tools/qelcli/configcommands.h"

#include <cstring>

#include "client/config/confighandler.h"
#include "tools/driver/logicdriver.h"
#include "ui/toolkit/skincommon.h"

namespace {

// Points the handler at the driver for one command: each request is asked through the driver
// and its answer handed to the handler as the client's logic callback would; message boxes are
// printed and answered "no" (a time-out is not waited out again).
class HandlerSession {
public:
    explicit HandlerSession(CliContext& context) : handler_(CConfigHandler::GetInstance())
    {
        handler_->SetDataStore(context.store);
        handler_->SetCommandSender([&context, this](LOGIC_COMMAND& command) {
            if (command.kind != LK_REQUEST) {
                context.post(command);
                return 0;
            }
            LOGIC_MESSAGE answer;
            std::memset(&answer, 0, sizeof(answer));
            if (context.driver->Ask(command, context.timeoutMs, &answer)) {
                command.seq = answer.seq;
                handler_->OnAnswer(command, answer);
            }
            return 0;
        });
        qel::toolkit::SetMessageBoxHandler([&context](const std::string& text, const std::string&, UINT) {
            context.print("message: " + text);
            return IDNO;
        });
    }
    ~HandlerSession()
    {
        qel::toolkit::SetMessageBoxHandler(nullptr);
        handler_->SetCommandSender(nullptr);
        handler_->SetDataStore(nullptr);
    }
    CConfigHandler* operator->() { return handler_; }

private:
    CConfigHandler* handler_;
};

}  // namespace

// upload KIND [SCHEME]: one of the user's documents as the data store holds it.
CliOutcome CliUpload(CliContext& context, const CliArgs& args)
{
    int32_t kind = 0;
    int32_t scheme = 0;
    if (!CliNumber(context, args[0], "KIND", UF_MonitorScheme, UF_TvWallAlarmLink, &kind))
        return CliOutcome::Usage;
    if (args.size() > 1 && !CliNumber(context, args[1], "SCHEME", 0, 0x7FFFFFFF, &scheme))
        return CliOutcome::Usage;
    HandlerSession handler(context);
    return handler->UploadUserFile(kind, nullptr, static_cast<uint32_t>(scheme)) == 1 ? CliOutcome::Done
                                                                                      : CliOutcome::Failed;
}

// fetchscheme SCHEME PART: one part (1 global, 2 enables, 3 links) of an alarm scheme, waited for.
CliOutcome CliFetchScheme(CliContext& context, const CliArgs& args)
{
    int32_t scheme = 0;
    int32_t part = 0;
    if (!CliNumber(context, args[0], "SCHEME", 1, 0x7FFFFFFF, &scheme) ||
        !CliNumber(context, args[1], "PART", 1, 3, &part))
        return CliOutcome::Usage;
    HandlerSession handler(context);
    handler->ResetAlarmSchemeFetch(static_cast<uint32_t>(scheme));
    return handler->FetchAlarmScheme(static_cast<uint32_t>(scheme), part, true, true) == 1 ? CliOutcome::Done
                                                                                           : CliOutcome::Failed;
}

// password OLD NEW: changes the user's password.
CliOutcome CliPassword(CliContext& context, const CliArgs& args)
{
    HandlerSession handler(context);
    return handler->ChangePassword(args[0], args[1]) == 1 ? CliOutcome::Done : CliOutcome::Failed;
}
