// The main window's dispatch of logic answers and notifications, as one table: for a record's kind
// and id, the steps it takes in order (which receiver gets it, the configuration handler, the
// information line, the main window's own handling). The main window runs the steps on the UI
// thread; tests drive the table with codes and a recording target, without windows.
#pragma once

#include <cstdint>
#include <span>

#include "client/services/mainwndsinks.h"
#include "logic/core/logicmessage.h"

enum class RouteStep : uint8_t {
    Receiver,         // the receiver's OnLogicAnswer (answers) or OnLogicNotify (notifications)
    ReceiverNotify2,  // the receiver's OnLogicNotify2 (the PTZ lock changed hands)
    ConfigHandler,    // the configuration handler: OnMainAnswer, or OnLogicEvent for a notification
    InfoLine,         // the record's information line
    ToolBars,         // the tool bars repainted (their connection state)
    AlarmRecord,      // the information-centre record, face pictures, alarm sound and e-map
    AlarmVideo,       // the alarm video window, the main window brought forward
    StreamTypeError,  // the record's window marked and told its stream type is wrong
};

// When a step runs.
enum class RouteWhen : uint8_t {
    Always,
    StateZero,     // the connection lost (its state 0) or the relogin done (not failed)
    StatusNotOne,  // a device's status other than 1
};

struct RouteAction {
    RouteStep step;
    EventReceiver receiver = EventReceiver::Count;  // the receiver steps' receiver
    RouteWhen when = RouteWhen::Always;
};

// What the steps act on: the main window, or a test's recorder.
class IEventRouteTarget {
public:
    virtual ~IEventRouteTarget() = default;
    virtual void Answer(EventReceiver receiver, const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer) = 0;
    virtual void Notify(EventReceiver receiver, const LOGIC_COMMAND& record) = 0;
    virtual void Notify2(EventReceiver receiver, const LOGIC_COMMAND& record) = 0;
    virtual void ConfigAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer) = 0;
    virtual void ConfigEvent(const LOGIC_COMMAND& record) = 0;
    virtual void AddInfoLine(const LOGIC_COMMAND& record) = 0;
    virtual void InvalidateToolBars() = 0;
    virtual void OnAlarmRecord(const LOGIC_COMMAND& record) = 0;
    virtual void OnAlarmVideo(const LOGIC_COMMAND& record) = 0;
    virtual void OnStreamTypeError(const LOGIC_COMMAND& record) = 0;
};

// The steps of an answer (kind LK_RESPONSE) or a notification (LK_NOTIFY) with id; empty: the
// record is dropped.
std::span<const RouteAction> EventRoute(int32_t kind, int32_t id);

// Runs steps for record on target: request is the stored request of an answer (unused for a
// notification).
void RunRoute(std::span<const RouteAction> steps, const LOGIC_COMMAND& request, const LOGIC_COMMAND& record,
              IEventRouteTarget& target);
// The route of record's own kind and id.
void RouteEvent(const LOGIC_COMMAND& request, const LOGIC_COMMAND& record, IEventRouteTarget& target);
