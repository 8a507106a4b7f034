// The front of the alarm processing: a singleton that owns the processor thread. The main window's
// logic callback hands it every device alarm (2002), the alarm configuration a scheme change
// (2003); the main window starts it while it initialises and stops it (a join) on shut-down.
#pragma once

#include "client/alarm/alarmprocessor.h"
#include "client/shell/clientcontext.h"

// The context's configuration, the current logic module's data store, the context's configuration
// handler's command path and the UI thread's queue; the main window's event post and the PTZ
// panel's preset move are left to the wiring that knows them. The context outlives the services.
AlarmProcessorServices DefaultAlarmProcessorServices(const ClientContext& context);

class CAlarmHandler {
public:
    // Made on first use under its own lock; the thread is not started.
    static CAlarmHandler* GetInstance();
    static void ReleaseInstance();

    CAlarmHandler();
    virtual ~CAlarmHandler();
    CAlarmHandler(const CAlarmHandler&) = delete;
    CAlarmHandler& operator=(const CAlarmHandler&) = delete;

    void Start() { processor_->start(); }
    void Stop() { processor_->stop(); }
    // Queues the record for the processor; 0.
    int PushMessage(const LOGIC_COMMAND& record) { return processor_->PushMessage(record); }
    CAlarmProcessor& Processor() { return *processor_; }

private:
    CAlarmProcessor* processor_;
};
