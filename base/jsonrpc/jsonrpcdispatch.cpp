/*
 * Waits in select until registered sockets are ready and passes each event to the handler of its
 * source. The handler's return value becomes the set of events to watch next, and 0 takes the
 * source off the list. work() runs until the list is empty, the end time has passed or select
 * fails, and handlers may change the list or call exit() meanwhile.
 */
#include "base/jsonrpc/jsonrpcdispatch.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include "base/net/ov_fdset.h"
#include "base/ov_api/ov_os.h"

namespace JsonRpc {

void JsonRpcDispatch::addSource(JsonRpcSource* source, unsigned eventMask)
{
    sources_.push_back(Entry{source, eventMask});
}

void JsonRpcDispatch::removeSource(JsonRpcSource* source)
{
    auto it = std::find_if(sources_.begin(), sources_.end(), [source](const Entry& e) { return e.source == source; });
    if (it != sources_.end())
        sources_.erase(it);
}

void JsonRpcDispatch::exit()
{
    // Zero is a time long past, so work() stops after the current pass; a negative value would
    // mean no limit. Outside work() it has no lasting effect, since work() sets the end time anew.
    endTime_ = 0.0;
}

double JsonRpcDispatch::now()
{
    return static_cast<double>(OV_GetMilliseconds()) / 1000.0;
}

void JsonRpcDispatch::work(double timeout)
{
    endTime_ = timeout < 0.0 ? -1.0 : now() + timeout;
    while (!sources_.empty()) {
        OV_FdSet readSet, writeSet, errorSet;
        for (const Entry& e : sources_) {
            const int fd = e.source->getfd();
            if (fd < 0)
                continue;
            if ((e.mask & ReadableEvent) != 0)
                readSet.add(fd);
            if ((e.mask & WritableEvent) != 0)
                writeSet.add(fd);
            if ((e.mask & Exception) != 0)
                errorSet.add(fd);
        }
        int32_t seconds = -1;
        int32_t microseconds = 0;
        if (endTime_ >= 0.0) {
            // Never past the end time, so a silent peer costs at most the time-out.
            const double left = std::max(0.0, endTime_ - now());
            // Splits the rest into whole seconds and microseconds: 2.25 s becomes 2 and 250000.
            // Without a limit seconds stays -1.
            seconds = static_cast<int32_t>(left);
            microseconds = static_cast<int32_t>((left - seconds) * 1000000.0);
        }
        const int32_t n = OV_Select(&readSet, &writeSet, &errorSet, seconds, microseconds);
        if (n < 0) {
            JsonRpcUtil::error("Error in JsonRpcDispatch::work: error in select (%d).", errno);
            return;
        }
        // A handler may add or remove sources: walk a snapshot and look each entry up again.
        std::vector<JsonRpcSource*> snapshot;
        for (const Entry& e : sources_)
            snapshot.push_back(e.source);
        for (JsonRpcSource* source : snapshot) {
            auto find = [&] {
                return std::find_if(sources_.begin(), sources_.end(),
                                    [source](const Entry& e) { return e.source == source; });
            };
            if (find() == sources_.end())
                continue;
            const int fd = source->getfd();
            if (fd < 0)
                continue;
            // All bits set stands for "no handler ran", which leaves the mask as it is.
            unsigned newMask = ~0u;
            if (readSet.isSet(fd))
                newMask &= source->handleEvent(ReadableEvent);
            // A source that is done hears nothing more in this pass.
            if (newMask != 0 && writeSet.isSet(fd))
                newMask &= source->handleEvent(WritableEvent);
            if (newMask != 0 && errorSet.isSet(fd))
                newMask &= source->handleEvent(Exception);
            // Looked up again because a handler that adds or removes sources invalidates iterators
            // into the list.
            auto it = find();
            if (newMask == ~0u || it == sources_.end())
                continue;
            if (newMask == 0) {
                // Erased before close(), which may call removeSource() itself and would leave the
                // iterator invalid.
                sources_.erase(it);
                if (!source->getKeepOpen())
                    source->close();
            } else {
                it->mask = newMask;
            }
        }
        // Checked after the handlers, so even a time-out of 0 gives ready sockets one pass.
        if (endTime_ >= 0.0 && now() > endTime_)
            break;
    }
}

}  // namespace JsonRpc
