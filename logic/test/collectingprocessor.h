// Test helper: a processor that stands in for the requester (or another neighbour) of the
// processor under test and keeps every answer and notice it is handed, in arrival order.
#pragma once

#include <cstdint>

#include "logic/core/processorbase.h"
#include "logic/test/collectedmessages.h"

class CollectingProcessor : public CProcessorBase {
public:
    explicit CollectingProcessor(const char* name = "collector", CProcessorBase* parent = nullptr)
        : CProcessorBase(parent, name)
    {
    }
    // Stops the thread before the collection goes.
    ~CollectingProcessor() override { stop(); }
    CollectingProcessor(const CollectingProcessor&) = delete;
    CollectingProcessor& operator=(const CollectingProcessor&) = delete;

    CollectedMessages& Received() { return received_; }

protected:
    int32_t OnResponse(const LOGIC_MESSAGE& answer, const LOGIC_MESSAGE&) override
    {
        received_.AddMessage(answer);
        return 0;
    }
    int32_t OnNotify(const LOGIC_MESSAGE& msg) override
    {
        received_.AddMessage(msg);
        return 0;
    }

private:
    CollectedMessages received_;
};
