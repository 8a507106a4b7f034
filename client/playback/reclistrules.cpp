/*
 * Turns a mode and a ticked count into a plan that is either a refusal or a set of requests,
 * without touching windows or records.
 */
#include "client/playback/reclistrules.h"

namespace reclistrules {

namespace {

const char* const kSelectRecord = "you should select a record.";

std::vector<int> Indexes(int count)
{
    std::vector<int> out;
    for (int i = 0; i < count; ++i)
        out.push_back(i);
    return out;
}

}  // namespace

Mode ModeOf(int mode)
{
    // Any value except 1 and 2, zero included, means the local files.
    return mode == 1 ? Mode::Records : mode == 2 ? Mode::AlarmRecords : Mode::LocalFiles;
}

Plan PlanPlay(Mode mode, int ticked)
{
    Plan plan;
    if (ticked <= 0) {
        plan.refusal = kSelectRecord;
        return plan;
    }
    plan.hide = true;
    if (mode == Mode::Records)
        plan.requests.push_back({Indexes(ticked), -1});
    else if (mode == Mode::AlarmRecords)
        for (int i = 0; i < ticked; ++i)
            plan.requests.push_back({{i}, i});
    return plan;
}

Plan PlanDownload(Mode mode, int ticked)
{
    Plan plan;
    // Tested before the count, so local files are never refused here, even with nothing ticked.
    if (mode == Mode::LocalFiles) {
        plan.hide = true;
        return plan;
    }
    if (ticked <= 0) {
        plan.refusal = kSelectRecord;
        return plan;
    }
    if (mode == Mode::Records) {
        // Exactly 100 passes; 101 refuses the whole batch rather than trimming it.
        if (ticked > kMaxFiles) {
            plan.refusal = "The number of selected record is big than 100";
            return plan;
        }
        plan.requests.push_back({Indexes(ticked), -1});
        plan.hide = true;
        return plan;
    }
    // Three ticked records give {0}, {1}, {2}, all at offset -1, where PlanPlay uses offsets 0, 1,
    // 2.
    for (int i = 0; i < ticked; ++i)
        plan.requests.push_back({{i}, -1});
    return plan;
}

}  // namespace reclistrules
