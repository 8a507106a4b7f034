// Test helper: the UI callback of a logic module under test, collecting what it hands the UI
// (each message copied, as the UI must, with the server key and user value it came with).
// Install() points the callback at one collection; a fixture installs its own in SetUp and calls
// Uninstall() in TearDown, after stopping the module.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/test/collected_items.h"
#include "logic/core/logicmessage.h"

struct DeliveredMessage {
    LOGIC_MESSAGE msg{};
    int32_t serverKey = 0;
    int32_t userValue = 0;
};

class CollectedMessages : public CollectedItems<DeliveredMessage> {
public:
    // The callback to give the module: it appends to the installed collection.
    static int Collect(int32_t serverKey, LOGIC_MESSAGE* msg, int32_t userValue)
    {
        CollectedMessages* target = Installed().load();
        if (target != nullptr && msg != nullptr)
            target->Add(DeliveredMessage{*msg, serverKey, userValue});
        return 0;
    }
    // For collectors fed by a driver or a processor rather than the module's callback.
    void AddMessage(const LOGIC_MESSAGE& msg) { Add(DeliveredMessage{msg, 0, 0}); }
    void Install() { Installed().store(this); }
    static void Uninstall() { Installed().store(nullptr); }

    // A copy of message i (zeroed when there is none).
    LOGIC_MESSAGE Message(size_t i) const { return At(i).msg; }
    std::vector<LOGIC_MESSAGE> Messages() const
    {
        return Where([](const LOGIC_MESSAGE&) { return true; });
    }
    // The messages of the given kind and id, in arrival order.
    std::vector<LOGIC_MESSAGE> OfKind(int32_t kind, int32_t id) const
    {
        return Where([&](const LOGIC_MESSAGE& m) { return m.kind == kind && m.id == id; });
    }
    // The messages for which keep(message) holds, in arrival order.
    template <typename Pred>
    std::vector<LOGIC_MESSAGE> Where(Pred keep) const
    {
        std::vector<LOGIC_MESSAGE> out;
        for (const DeliveredMessage& d : Matching([&](const DeliveredMessage& d) { return keep(d.msg); }))
            out.push_back(d.msg);
        return out;
    }

private:
    static std::atomic<CollectedMessages*>& Installed()
    {
        static std::atomic<CollectedMessages*> installed{nullptr};
        return installed;
    }
};
