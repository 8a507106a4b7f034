/*
 * Turns the words of the PTZ, alarm output, route and decoder commands into logic commands. A
 * handler checks its words first, fills a record, writes it into a command made by MakeCliCommand
 * and waits for the answer. The three PTZ handlers share AskPtz, which looks the camera up and
 * explains a refusal, while the alarm output and the matrix go through AskCli. The matrix also
 * needs a task in the data store for as long as its request runs. The routes command sends nothing
 * and only reads the store.
 */
#include "tools/qelcli/dmscommands.h"

#include <set>
#include <string>

#include "base/ov_api/ov_string.h"
#include "logic/core/logiccodes.h"
#include "logic/core/records/records.h"
#include "model/datastore/datacenter.h"
#include "model/documents/monitortask.h"
#include "model/documents/xmlmonitorschemeparser.h"
#include "tools/qelcli/cliargs.h"

namespace {

// Three separate sets of values: 1 means goto, take or on, depending on the record it is put in.
constexpr int32_t kPresetGoto = 1;
constexpr int32_t kPresetSet = 2;
constexpr int32_t kPresetDelete = 3;
constexpr int32_t kLockTake = 1;
constexpr int32_t kLockRelease = 2;
constexpr int32_t kOutputOn = 1;
constexpr int32_t kOutputOff = 2;

// Checks the length only, 1 to 31 characters. Whether the camera exists is found out in AskPtz, so
// a malformed id ends as Usage and an unknown one as Failed.
bool ValidCameraId(CliContext& context, const std::string& word)
{
    if (word.empty() || word.size() > 31) {
        context.print("invalid CAMERA \"" + word + "\" (a channel id of up to 31 characters)");
        return false;
    }
    return true;
}

// Asks a PTZ command of a camera the organisation has; a refusal fails the command with its
// result, and one because another operator holds the camera also prints who holds it: "CAMERA:
// held by NAME at level L".
CliOutcome AskPtz(CliContext& context, const LOGIC_COMMAND& command, const std::string& camera)
{
    // Filled by the lookup but not used further; the call serves to stop an unknown camera before
    // anything is sent.
    int32_t channel = 0;
    if (!ResolveCliCamera(context, camera, &channel)) {
        return CliOutcome::Failed;
    }
    LOGIC_MESSAGE answer;
    // No answer came in time; AskCliAnswer has printed that line itself.
    if (!AskCliAnswer(context, command, &answer)) {
        return CliOutcome::Failed;
    }
    if (answer.result == LR_OK) {
        return CliOutcome::Done;
    }
    const auto said = records::PtzAnswer::Read(answer);
    // The holder's line comes in addition to the result's line below, so a camera held by another
    // operator gives two lines and any other refusal one.
    if (answer.result == LR_HTTP_STATUS && !said.holder.empty()) {
        context.print(camera + ": held by " + said.holder + " at level " + std::to_string(said.level));
    }
    context.print(camera + ": " + CliResultText(answer.result));
    return CliOutcome::Failed;
}

}  // namespace

// ptz CAMERA CMD SPEED: CMD is a direction number (1-8), "stop" (SPEED names the direction that
// stops), "light" or "wiper" (SPEED 1 on, 0 off).
CliOutcome CliPtz(CliContext& context, const CliArgs& args)
{
    // The words are indexed without a check of their count, so the command's table row must ask
    // for at least three.
    if (!ValidCameraId(context, args[0])) {
        return CliOutcome::Usage;
    }
    const std::string& cmd = args[1];
    const bool onOff = cmd == "light" || cmd == "wiper";
    int32_t speed = 0;
    if (onOff) {
        // The light and the wiper are switched, not moved: 1 on, 0 off and nothing else.
        if (!ParseNumber(args[2].c_str(), 0, 1, &speed)) {
            context.print("invalid " + cmd + " value \"" + args[2] + "\" (1 on, 0 off)");
            return CliOutcome::Usage;
        }
    } else if (!CliNumber(context, args[2], "SPEED", 0, 255, &speed)) {
        return CliOutcome::Usage;
    }
    // The record's code field changes its meaning with CMD. "ptz C 3 40" sends code 3 with value
    // 40, "ptz C stop 3" sends code 3 with stop 1, and "ptz C light 1" sends code 1 under
    // LOT_Ptz_Light.
    int32_t code = LOT_Ptz_Move;
    records::PtzMove move{.cameraId = args[0]};
    if (onOff) {
        code = cmd == "light" ? LOT_Ptz_Light : LOT_Ptz_Wiper;
        move.code = speed;
    } else if (cmd == "stop") {
        move.code = speed;
        move.stop = 1;
    } else {
        // Any word that is not one of the names above must be a direction, so a misspelt "stop" is
        // refused here and never moves the camera.
        if (!CliNumber(context, cmd, "CMD", 1, 8, &move.code)) {
            return CliOutcome::Usage;
        }
        move.value = speed;
    }
    LOGIC_COMMAND command = MakeCliCommand(code);
    move.Write(command);
    return AskPtz(context, command, move.cameraId);
}

// preset CAMERA set|goto|delete N
CliOutcome CliPreset(CliContext& context, const CliArgs& args)
{
    if (!ValidCameraId(context, args[0])) {
        return CliOutcome::Usage;
    }
    records::PtzPreset preset{.cameraId = args[0]};
    const std::string& action = args[1];
    if (action == "set") {
        preset.operation = kPresetSet;
    } else if (action == "goto") {
        preset.operation = kPresetGoto;
    } else if (action == "delete") {
        preset.operation = kPresetDelete;
    } else {
        context.print("invalid action \"" + action + "\" (set, goto or delete)");
        return CliOutcome::Usage;
    }
    if (!CliNumber(context, args[2], "N", 1, 255, &preset.preset)) {
        return CliOutcome::Usage;
    }
    // The name is made from the number, "preset 7" for 7, and goes along with goto and delete as
    // well as set.
    preset.name = "preset " + std::to_string(preset.preset);
    LOGIC_COMMAND command = MakeCliCommand(LOT_Ptz_Preset);
    preset.Write(command);
    return AskPtz(context, command, preset.cameraId);
}

// ptzlock CAMERA take|release
CliOutcome CliPtzLock(CliContext& context, const CliArgs& args)
{
    if (!ValidCameraId(context, args[0])) {
        return CliOutcome::Usage;
    }
    records::PtzLock lock{.cameraId = args[0]};
    if (args[1] == "take") {
        lock.command = kLockTake;
    } else if (args[1] == "release") {
        lock.command = kLockRelease;
    } else {
        context.print("invalid action \"" + args[1] + "\" (take or release)");
        return CliOutcome::Usage;
    }
    LOGIC_COMMAND command = MakeCliCommand(LOT_Ptz_Lock);
    lock.Write(command);
    // When another operator has the camera, AskPtz can name the holder, which tells the user why a
    // take was refused.
    return AskPtz(context, command, lock.cameraId);
}

// alarmout DEVICE CHANNEL on|off
CliOutcome CliAlarmOut(CliContext& context, const CliArgs& args)
{
    // The device is not looked up in the organisation as a PTZ camera is: only the length of its
    // id is checked, and an unknown one is left to the answer. Channels count from 0.
    LOGIC_COMMAND command = MakeCliCommand(LOT_Alarm_ControlOut);
    if (args[0].empty() || args[0].size() > 31) {
        context.print("invalid DEVICE \"" + args[0] + "\"");
        return CliOutcome::Usage;
    }
    records::AlarmControlOut out{.deviceId = args[0]};
    if (!CliNumber(context, args[1], "CHANNEL", 0, 255, &out.channel)) {
        return CliOutcome::Usage;
    }
    if (args[2] == "on" || args[2] == "off") {
        out.command = args[2] == "on" ? kOutputOn : kOutputOff;
    } else {
        context.print("invalid state \"" + args[2] + "\" (on or off)");
        return CliOutcome::Usage;
    }
    out.Write(command);
    return AskCli(context, command);
}

// routes: how many devices the grants have routed, over how many DMS connections.
CliOutcome CliRoutes(CliContext& context, const CliArgs&)
{
    CQueryStore::RouteMap routes;
    // Works on a copy of the routes, so the counting does not touch the store.
    context.store->CopyDmsRoutes(&routes);
    std::set<int64_t> keys;
    for (const auto& route : routes) {
        // The set folds devices that share a connection: three routes with keys 7, 7 and 9 print
        // as 3 device routes over 2 DMS connections.
        keys.insert(route.second.connectionKey);
    }
    context.print(std::to_string(routes.size()) + " device route(s) over " + std::to_string(keys.size()) +
                  " DMS connection(s)");
    return CliOutcome::Done;
}

// matrix DECODER MASK CAMERA [CAMERA ...]
CliOutcome CliMatrix(CliContext& context, const CliArgs& args)
{
    LOGIC_COMMAND command = MakeCliCommand(LOT_Cms_StartMatrix);
    if (args[0].empty() || args[0].size() > 31) {
        context.print("invalid DECODER \"" + args[0] + "\"");
        return CliOutcome::Usage;
    }
    records::CmsStartMatrix start{.decoderId = args[0]};
    if (!CliNumber(context, args[1], "MASK", 1, 0x7FFFFFFF, &start.outputs)) {
        return CliOutcome::Usage;
    }
    // Unsigned, so the table row must ask for at least three words; with fewer than two the
    // difference would wrap to a huge count.
    const size_t cameras = args.size() - 2;
    // All cameras are checked before the task is made, so a bad word returns with nothing to take
    // back.
    for (size_t i = 2; i < args.size(); ++i) {
        if (args[i].empty() || args[i].size() > 31) {
            context.print("invalid CAMERA \"" + args[i] + "\"");
            return CliOutcome::Usage;
        }
    }
    // As the client does: a task of one camera per window joins the pending decoder tasks, the
    // start names it by id, and it leaves them again once answered.
    const int32_t windows = cameras <= 1 ? 1 : (cameras <= 4 ? 4 : 9);
    // Stays -1 unless the callback gets through to its end; that is how its early return is
    // noticed outside.
    int32_t taskId = -1;
    // The callback must have run by the time the call returns, since taskId is read right after
    // it. Three cameras get four windows, the last one left without an item. The loop needs no
    // more than nine cameras, the largest window count.
    context.store->WithPendingDecoderTasks([&](XMLMonitorSchemeParser& pending) {
        MonitorTask* task = pending.AddTask("", windows);
        if (task == nullptr || task->CreateWindows(windows) != 0) {
            return;
        }
        for (size_t i = 0; i < cameras; ++i) {
            task->GetWindow(static_cast<int>(i))->AddItem(args[i + 2].c_str(), 1, 10, -1);
        }
        taskId = task->id;
    });
    if (taskId < 0) {
        context.print("no pending task could be made");
        return CliOutcome::Failed;
    }
    // The id is the only link between the request and the pending task, so the task must stay in
    // the store until the answer is in.
    start.taskId = taskId;
    start.Write(command);
    const CliOutcome outcome = AskCli(context, command);
    // Runs whatever the outcome, a time-out included, so the task does not stay pending. It is
    // found by id because the pointer was only used inside the first callback.
    context.store->WithPendingDecoderTasks([&](XMLMonitorSchemeParser& pending) { pending.DeleteTaskById(taskId); });
    return outcome;
}
