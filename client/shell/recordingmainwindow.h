// A main window for tests: it keeps the commands it is sent (and hands them on to another main
// window when it is given one, whose answer it returns), the notices and the information lines it
// is asked to show and the event receivers as they are registered; the rest does nothing.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "client/shell/mainwindowservices.h"

namespace qel::client::testing {

class RecordingMainWindow : public IMainWindowServices {
public:
    RecordingMainWindow() = default;
    explicit RecordingMainWindow(IMainWindowServices* forward) : forward_(forward) {}

    int SendCommand(LOGIC_COMMAND& command) override
    {
        sent.push_back(command);
        return forward_ != nullptr ? forward_->SendCommand(command) : 0;
    }
    void SetWindowState(int, int) override {}
    void ClearWindowTitle(int) override {}
    void ShowNotice(const std::string& text) override { notices.push_back(text); }
    void AddInfoText(const std::string& text) override { infoLines.push_back(text); }
    void ShowWindowText(int, const std::string&, COLORREF) override {}
    void KillTimer(UINT_PTR) override {}
    void SetReceiver(EventReceiver receiver, ILogicEventSink* sink) override { receivers[receiver] = sink; }
    ILogicEventSink* Receiver(EventReceiver receiver) const override
    {
        auto it = receivers.find(receiver);
        return it != receivers.end() ? it->second : nullptr;
    }

    // The commands sent with this id, in the order they went.
    std::vector<LOGIC_COMMAND> Sent(int32_t id) const
    {
        std::vector<LOGIC_COMMAND> out;
        for (const LOGIC_COMMAND& c : sent)
            if (c.id == id)
                out.push_back(c);
        return out;
    }

    std::vector<LOGIC_COMMAND> sent;
    std::vector<std::string> notices;
    std::vector<std::string> infoLines;
    std::map<EventReceiver, ILogicEventSink*> receivers;

private:
    IMainWindowServices* forward_ = nullptr;
};

}  // namespace qel::client::testing
