// Stand-ins for the programs that drive the playback window against the logic module without the
// main window or the search page (live tests, benchmarks, review pictures): the main window's
// requests and reports, and the record search's queries of a multi-play list, stored by the
// program and sent as the page sends them.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "client/playback/playbackparts.h"
#include "client/services/mainwndsinks.h"
#include "client/shell/mainwindowservices.h"
#include "logic/core/logiccodes.h"
#include "logic/core/logicmdl.h"
#include "logic/core/logicmessage.h"
#include "logic/core/records/playbackrecords.h"
#include "platform/ui/cwnd.h"

namespace playbacktesting {

// The main window as the playback window reaches it: commands go to the logic module, requests are
// kept until answered, and reports are queued (waking the UI thread) and handed to the window on
// the UI thread as the main window hands them.
class LogicClient : public IMainWindowServices {
public:
    explicit LogicClient(CLogicMdl& logic) : logic_(logic) {}
    int SendCommand(LOGIC_COMMAND& command) override
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (command.kind == LK_REQUEST) {
            command.seq = ++seq_;
            requests_[command.seq] = command;
        }
        logic_.PostRequest(command);
        return 0;
    }
    void SetWindowState(int, int) override {}
    void ClearWindowTitle(int) override {}
    void ShowNotice(const std::string& text) override { notices.push_back(text); }
    void AddInfoText(const std::string&) override {}
    void ShowWindowText(int, const std::string&, COLORREF) override {}
    void KillTimer(UINT_PTR) override {}
    // On the logic thread.
    void Observe(const LOGIC_MESSAGE& msg)
    {
        {
            std::lock_guard<std::mutex> guard(lock_);
            queue_.push_back(msg);
        }
        qel::ui::RunOnUiThread([] {});
    }
    // On the UI thread; without a window the reports are dropped.
    void Dispatch(ILogicEventSink* window)
    {
        std::deque<LOGIC_MESSAGE> batch;
        {
            std::lock_guard<std::mutex> guard(lock_);
            batch.swap(queue_);
        }
        for (const LOGIC_MESSAGE& msg : batch) {
            if (window == nullptr)
                continue;
            if (msg.kind == LK_NOTIFY) {
                window->OnLogicNotify(msg);
            } else if (msg.kind == LK_RESPONSE) {
                LOGIC_COMMAND request{};
                bool found = false;
                {
                    std::lock_guard<std::mutex> guard(lock_);
                    auto it = requests_.find(msg.seq);
                    if (it != requests_.end() && it->second.id == msg.id) {
                        request = it->second;
                        requests_.erase(it);
                        found = true;
                    }
                }
                if (found)
                    window->OnLogicAnswer(request, msg);
            }
        }
    }
    std::vector<std::string> notices;

private:
    CLogicMdl& logic_;
    std::mutex lock_;
    std::map<int32_t, LOGIC_COMMAND> requests_;
    std::deque<LOGIC_MESSAGE> queue_;
    int32_t seq_ = 0;
};

class QueryingSearch : public IPlaybackRecordSearch {
public:
    explicit QueryingSearch(IMainWindowServices& main) : main_(main) {}
    int32_t CurrentSequence() override { return sequences.empty() ? 0 : sequences.front(); }
    int32_t PendingSequence() override { return pending; }
    int QueryCount() override { return static_cast<int>(sequences.size()); }
    int32_t QuerySequence(int row) override { return sequences[static_cast<size_t>(row)]; }
    int SourceChoice() override { return 2; }  // platform
    // The wait ends (its time-out timer); the query stays the one in progress.
    void EndWait() override { ++waitsEnded; }
    void QueryNext() override { ++completed; }
    void SendRecordQuery(int32_t sequence, int32_t visitor, int32_t mode) override
    {
        ++sends;
        pending = sequence;
        LOGIC_COMMAND c{};
        c.id = LOT_Play_QueryRecord;
        c.kind = LK_REQUEST;
        records::PlayQueryRecord{.queryId = sequence, .fromDevice = visitor, .mode = mode}.Write(c);
        main_.SendCommand(c);
    }

    std::vector<int32_t> sequences;
    int32_t pending = 0;
    int completed = 0;
    int sends = 0;
    int waitsEnded = 0;

private:
    IMainWindowServices& main_;
};

}  // namespace playbacktesting
