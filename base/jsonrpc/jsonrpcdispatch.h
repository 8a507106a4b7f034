// The select loop of the JSON-RPC client: waits (with poll(), so any descriptor number works) on
// the watched sources and hands each readiness to its source, which says what to watch next.
// One dispatcher belongs to one thread.
#pragma once

#include <list>

#include "base/jsonrpc/jsonrpcutil.h"

namespace JsonRpc {

class JsonRpcDispatch {
public:
    enum EventType { ReadableEvent = 1, WritableEvent = 2, Exception = 4 };

    JsonRpcDispatch() = default;
    JsonRpcDispatch(const JsonRpcDispatch&) = delete;
    JsonRpcDispatch& operator=(const JsonRpcDispatch&) = delete;

    void addSource(JsonRpcSource* source, unsigned eventMask);
    // Removes the first entry of the source.
    void removeSource(JsonRpcSource* source);
    // Runs until no source is left, the time-out (seconds; negative = none) has passed or exit()
    // was called.
    void work(double timeout);
    // Ends work() after its current pass.
    void exit();
    bool empty() const { return sources_.empty(); }

private:
    struct Entry {
        JsonRpcSource* source;
        unsigned mask;
    };
    // Monotonic seconds.
    static double now();

    std::list<Entry> sources_;
    double endTime_ = -1.0;
};

}  // namespace JsonRpc
