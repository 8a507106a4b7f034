// The PTZ processor (logic module 3): takes the UI's pan-tilt-zoom commands, finds the device and
// channel they are for and the server that serves it, sends them on (preset lists and cruise
// documents to the CMS session, live control, presets, locks and analytics rules to the device's
// DMS session) and answers the UI when the answer comes back, naming the user who holds a lock.
//
// Threads: runs on the processor manager's thread; the data store is reached under its own locks.
#pragma once

#include <cstdint>

#include "logic/core/processorbase.h"

class CDataCenter;
class CLogicMdlImp;

class CPTZProcessor : public CProcessorBase {
public:
    // The DMS statuses that say another user holds the camera (its name comes with them).
    static constexpr int32_t kPtzLockedStatus = 524;
    static constexpr int32_t kLockTakenStatus = 531;

    explicit CPTZProcessor(CLogicMdlImp* logic);
    ~CPTZProcessor() override;

protected:
    int32_t OnRequest(const LOGIC_MESSAGE& msg) override;
    int32_t OnResponse(const LOGIC_MESSAGE& answer, const LOGIC_MESSAGE& request) override;

private:
    // How one code travels: which record names its target, where the processor puts the channel
    // for the server, and what happens without a DMS route.
    enum class Dest { Cms, Dms };
    enum class Form {
        Query,     // records::PtzQuery, the channel and device in the query itself
        Preset,    // records::PtzPreset, then records::PtzPointRoute
        Live,      // records::PtzTarget, then records::PtzDeviceRoute
        Position,  // records::PtzTarget, then records::PtzPointRoute
        Prepared,  // records::PtzPrepared: the device only
        IvsRule,   // records::PtzIvsRule, sent on as records::DmsIvsRule
    };
    // Without a route: result 1 or 36 answered by the framework, or (NoDmsRoute) result 36 with
    // the status slot cleared.
    enum class NoRoute { NotNeeded, Result1, NoDmsRoute, Result36 };
    struct Row {
        int32_t code;
        Dest dest;
        Form form;
        NoRoute noRoute;
    };
    static const Row kRows[];

    // Movement and camera operations for the stream proxy (proxy PTZ mode): the device's address and
    // port, the channel number and the command's two values.
    int32_t SendToProxy(const LOGIC_MESSAGE& msg, CDataCenter* store);
    // With the stream proxy in use, the proxy's number for the channel, else number.
    static int32_t ProxyChannelOr(CDataCenter* store, const char* channelId, int32_t number);
    void Answer(const LOGIC_MESSAGE& command, int32_t result);

    CLogicMdlImp* logic_;  // not owned
};
