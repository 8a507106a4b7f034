// The parts of an alarm scheme (global.xml, enable.xml, link.xml) fetched from the CMS into the
// data store: each part is asked for once until its scheme is reset, a part of another scheme drops
// the first scheme's parts, and the information line tells when a scheme starts and completes.
//
// Threads: Fetch and Reset on the UI thread; OnAnswer on the logic thread. The part states and the
// progress are guarded by lock_.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>

#include "logic/core/logicmessage.h"

class CAnswerWaits;
class CConfigChannel;

class CAlarmSchemeFetch {
public:
    CAlarmSchemeFetch(const CConfigChannel& channel, CAnswerWaits& waits) : channel_(channel), waits_(waits) {}

    // 1 when sent without waiting or answered with result 0, else 0.
    int Fetch(uint32_t schemeId, int part, bool wait, bool showErrors);
    void Reset(uint32_t schemeId);
    // An answer 1607: the part document parsed and stored for its scheme.
    void OnAnswer(LOGIC_COMMAND answer);

    // The state of a part key (scheme id x 10 + part; 1 asked, 2 answered, 0 absent) and the
    // progress of a scheme (tens: parts outstanding, units: parts asked; 0 absent).
    int PartState(uint32_t key);
    int Progress(uint32_t schemeId);

private:
    // The answer's result: 0, or 7 when the document does not parse.
    int32_t StorePart(uint32_t schemeId, int part, const char* text);
    // True when the part was asked for and its scheme has no part outstanding now.
    bool MarkAnswered(uint32_t schemeId, int part);

    const CConfigChannel& channel_;
    CAnswerWaits& waits_;
    std::mutex lock_;
    std::map<uint32_t, int> partStates_;
    std::map<uint32_t, int> progress_;
};
