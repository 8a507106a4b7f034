// The record search as the playback window reaches it, for the programs that drive the window
// against the logic module without the search page (live tests, benchmarks, review pictures): the
// queries of a multi-play list, stored by the program and sent as the page sends them.
#pragma once

#include <cstdint>
#include <vector>

#include "client/playback/playbackparts.h"
#include "client/shell/mainwindowservices.h"
#include "logic/core/logiccodes.h"
#include "logic/core/logicmessage.h"

namespace playbacktesting {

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
        c.param[0] = sequence;
        c.param[1] = visitor;
        SetParam64(c, 4, mode);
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
