/*
 * Keeps what each simulated decoder would show and turns matrix requests into changes of that
 * state, printing a line only where something really changes. Control, Start and Close take the
 * lock and parse the task, then change the state through SetSplit, SetWindow and ClearOutput,
 * which rely on the lock being held and must not take it again, as the mutex is not recursive.
 * Faults and offline marks are only recorded here: the requests do not look at them, so a caller
 * that wants them obeyed asks FaultOf and Offline first. State is read through a copy made under
 * the lock.
 */
#include "tools/simplatform/simdecoders.h"

#include <cstdio>

#include "model/documents/monitortask.h"
#include "model/documents/tvwalltask.h"
#include "model/documents/xmlmonitorschemeparser.h"
#include "model/documents/xmltvwallschemeparser.h"

namespace {

// One output for each bit of the 32-bit masks of Start and Close; it also keeps their shifts
// within the width of the type.
constexpr int32_t kMaxOutputs = 32;

void PrintDecoderLine(const std::string& line)
{
    std::printf("sim-decoder: %s\n", line.c_str());
    std::fflush(stdout);
}

// An empty list gives "-", so a printed line has a word after "cameras" even when a window is
// cleared.
std::string Joined(const std::vector<std::string>& cameras)
{
    if (cameras.empty())
        return "-";
    std::string out;
    for (const std::string& camera : cameras)
        out += (out.empty() ? "" : ",") + camera;
    return out;
}

std::vector<std::string> CamerasOf(TVWallSubTv* subTv)
{
    std::vector<std::string> cameras;
    for (TVWallTaskItem* item = subTv->GetFirstItem(); item != nullptr; item = subTv->GetNextItem())
        cameras.emplace_back(item->channelId);
    return cameras;
}

}  // namespace

// Writes *status only when a fault is recorded: the code for a refusal, 0 for silence. With kNone
// the caller's value stays as it was.
CSimDecoders::Fault CSimDecoders::FaultOf(const std::string& decoderId, int32_t* status) const
{
    std::lock_guard<std::mutex> guard(lock_);
    auto found = faults_.find(decoderId);
    if (found == faults_.end())
        return Fault::kNone;
    *status = found->second.second;
    return found->second.first;
}

bool CSimDecoders::Offline(const std::string& decoderId) const
{
    std::lock_guard<std::mutex> guard(lock_);
    return offline_.count(decoderId) != 0;
}

// A split below 1 counts as 1. Windows numbered above the new split are dropped, each with its own
// line: going from 4 to 1 with windows 1 and 3 filled prints the split, then window 3 with "-".
void CSimDecoders::SetSplit(const std::string& decoderId, int32_t output, int32_t split)
{
    // Creates the decoder and the output on first use with a split of 1, so a first split of 1
    // prints nothing although the output now appears in the state.
    Output& out = decoders_[decoderId][output];
    if (split < 1)
        split = 1;
    if (out.split != split) {
        out.split = split;
        PrintDecoderLine(decoderId + " out " + std::to_string(output) + " split " + std::to_string(split));
    }
    for (auto it = out.windows.begin(); it != out.windows.end();) {
        if (it->first > split) {
            PrintDecoderLine(decoderId + " out " + std::to_string(output) + " window " + std::to_string(it->first) +
                             " cameras -");
            it = out.windows.erase(it);
        } else {
            ++it;
        }
    }
}

// Setting the list a window already has does nothing, and clearing a window that is not kept is
// such a case. An empty list removes the entry, so the map holds only windows with cameras.
void CSimDecoders::SetWindow(const std::string& decoderId, int32_t output, int32_t window,
                             std::vector<std::string> cameras)
{
    Output& out = decoders_[decoderId][output];
    auto found = out.windows.find(window);
    const std::vector<std::string> before = found != out.windows.end() ? found->second : std::vector<std::string>{};
    if (before == cameras)
        return;
    // Printed before the list is moved into the map below.
    PrintDecoderLine(decoderId + " out " + std::to_string(output) + " window " + std::to_string(window) + " cameras " +
                     Joined(cameras));
    if (cameras.empty())
        out.windows.erase(window);
    else
        out.windows[window] = std::move(cameras);
}

void CSimDecoders::ClearOutput(const std::string& decoderId, int32_t output)
{
    // The numbers are collected first because SetWindow erases from the very map that would be
    // walked.
    std::vector<int32_t> windows;
    for (const auto& entry : decoders_[decoderId][output].windows)
        windows.push_back(entry.first);
    for (int32_t w : windows)
        SetWindow(decoderId, output, w, {});
}

// Types 2 and 3 use tvIndex and ignore outputs outside 0 to 31 without a line. Types 0 and 1 take
// the output from the task's windows instead and do not use tvIndex. subTv counts from 0, the kept
// windows from 1.
void CSimDecoders::Control(const std::string& decoderId, int32_t type, int32_t tvIndex, int32_t subTv, int32_t split,
                           const std::string& task)
{
    std::lock_guard<std::mutex> guard(lock_);
    if (type == 2) {
        if (tvIndex < 0 || tvIndex >= kMaxOutputs)
            return;
        if (subTv < 0)
            ClearOutput(decoderId, tvIndex);
        else
            SetWindow(decoderId, tvIndex, subTv + 1, {});
        return;
    }
    if (type == 3) {
        if (tvIndex >= 0 && tvIndex < kMaxOutputs)
            SetSplit(decoderId, tvIndex, split);
        return;
    }
    XMLTVWallSchemeParser scheme;
    if (task.empty() || scheme.ParseString(task.c_str()) != 0) {
        PrintDecoderLine(decoderId + " task unreadable");
        return;
    }
    for (TVWallTask* t = scheme.GetFirstTask(); t != nullptr; t = scheme.GetNextTask()) {
        for (int32_t w = 0; w < static_cast<int32_t>(t->GetSequenceLength()); ++w) {
            TVWallWindow* window = t->GetWindow(w);
            // A wall task may name several decoders; only the windows of this one are applied.
            if (window == nullptr || decoderId != window->decoderId || window->tvIdx < 0 ||
                window->tvIdx >= kMaxOutputs)
                continue;
            const int32_t output = window->tvIdx;
            // The split goes first, so that windows it cuts off are gone before the lists are
            // compared.
            SetSplit(decoderId, output, window->splitNum);
            if (type == 0) {
                std::map<int32_t, std::vector<std::string>> lists;
                for (size_t s = 0; s < window->GetSubTvCount(); ++s) {
                    std::vector<std::string> cameras = CamerasOf(window->GetSubTv(static_cast<int32_t>(s)));
                    if (!cameras.empty())
                        lists[static_cast<int32_t>(s) + 1] = std::move(cameras);
                }
                // Windows filled now but absent from the task get an empty list, which clears
                // them. With 1, 2 and 3 filled and a task for 1 and 4, the loop below sets 1 and 4
                // and empties 2 and 3.
                for (const auto& old : decoders_[decoderId][output].windows) {
                    if (lists.count(old.first) == 0)
                        lists[old.first] = {};
                }
                for (auto& list : lists)
                    SetWindow(decoderId, output, list.first, std::move(list.second));
            } else if (type == 1) {
                TVWallSubTv* sub = window->GetSubTv(subTv);
                if (sub != nullptr)
                    SetWindow(decoderId, output, subTv + 1, CamerasOf(sub));
            }
        }
    }
}

// Only the first task of the document is used, the same on each output of the mask: a mask of 5
// starts it on outputs 0 and 2.
void CSimDecoders::Start(const std::string& decoderId, uint32_t outputs, const std::string& task)
{
    std::lock_guard<std::mutex> guard(lock_);
    XMLMonitorSchemeParser scheme;
    if (task.empty() || scheme.ParseString(task.c_str()) != 0) {
        PrintDecoderLine(decoderId + " task unreadable");
        return;
    }
    MonitorTask* first = scheme.GetFirstTask();
    for (int32_t output = 0; output < kMaxOutputs; ++output) {
        if ((outputs & (1u << output)) == 0 || first == nullptr)
            continue;
        SetSplit(decoderId, output, first->windowCount);
        // Emptying first makes each start print its windows anew, even with unchanged cameras, and
        // clears those the task leaves empty.
        ClearOutput(decoderId, output);
        for (int32_t w = 0; w < first->windowCount; ++w) {
            MonitorTaskWindow* window = first->GetWindow(w);
            if (window == nullptr)
                continue;
            std::vector<std::string> cameras;
            for (MonitorTaskItem* item = window->GetFirstItem(); item != nullptr; item = window->GetNextItem())
                cameras.emplace_back(item->channelId);
            SetWindow(decoderId, output, window->index + 1, std::move(cameras));
        }
    }
}

// Empties the windows but keeps each output's split.
void CSimDecoders::Close(const std::string& decoderId, uint32_t outputs)
{
    std::lock_guard<std::mutex> guard(lock_);
    for (int32_t output = 0; output < kMaxOutputs; ++output) {
        if ((outputs & (1u << output)) != 0)
            ClearOutput(decoderId, output);
    }
}

std::map<int32_t, CSimDecoders::Output> CSimDecoders::StateOf(const std::string& decoderId) const
{
    std::lock_guard<std::mutex> guard(lock_);
    // A lookup with find, so asking about an unknown decoder does not create it.
    auto found = decoders_.find(decoderId);
    return found != decoders_.end() ? found->second : std::map<int32_t, Output>{};
}

// Takes the lock only inside StateOf. The closing "state end" comes for an unknown decoder too, so
// a reader can tell where the list stops.
std::vector<std::string> CSimDecoders::StateLines(const std::string& decoderId) const
{
    std::vector<std::string> lines;
    for (const auto& output : StateOf(decoderId)) {
        const std::string head = decoderId + " state out " + std::to_string(output.first);
        lines.push_back(head + " split " + std::to_string(output.second.split));
        for (const auto& window : output.second.windows)
            lines.push_back(head + " window " + std::to_string(window.first) + " cameras " + Joined(window.second));
    }
    lines.push_back(decoderId + " state end");
    return lines;
}

bool CSimDecoders::ControlLine(const std::string& line)
{
    std::istringstream words(line);
    std::string verb;
    std::string id;
    words >> verb >> id;
    if (verb == "decoder-state" && !id.empty()) {
        for (const std::string& text : StateLines(id))
            PrintDecoderLine(text);
        return true;
    }
    if (verb != "decoder-fault" || id.empty())
        return false;
    std::string kind;
    words >> kind;
    // Taken only after "decoder-state" is dealt with, since StateLines locks for itself.
    std::lock_guard<std::mutex> guard(lock_);
    if (kind == "refuse") {
        int32_t code = 0;
        // A missing, zero or negative code is turned down before anything is recorded.
        if (!(words >> code) || code <= 0)
            return false;
        faults_[id] = {Fault::kRefuse, code};
    } else if (kind == "silent") {
        faults_[id] = {Fault::kSilent, 0};
    } else if (kind == "offline") {
        // Kept apart from the faults, so a decoder can be offline and refuse at once; "none" takes
        // back both.
        offline_.insert(id);
    } else if (kind == "none") {
        faults_.erase(id);
        offline_.erase(id);
    } else {
        return false;
    }
    PrintDecoderLine(id + " fault " + kind);
    return true;
}
