// The simulated decoders behind the CMS: per decoder and output channel the split and each
// window's camera list, changed by the matrix requests the CMS relays (cuControlMatrix types 0-3,
// cuStartMatrix, cuCloseMatrix). Every change prints one line without logins
// ("sim-decoder: dec1 out 2 split 4", "sim-decoder: dec1 out 2 window 3 cameras ch1_1_2,ch1_1_1";
// outputs as the requests number them, from 0; windows from 1). Faults per decoder: refuse with a
// result, stay silent, or go offline (the device status the CMS answers). Thread-safe.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

class CSimDecoders {
public:
    struct Output {
        int32_t split = 1;
        std::map<int32_t, std::vector<std::string>> windows;  // window (from 1) -> cameras in play order
    };
    enum class Fault { kNone, kRefuse, kSilent };

    // What a request for this decoder meets: none (apply it), a refusal with *status, or silence.
    Fault FaultOf(const std::string& decoderId, int32_t* status) const;
    bool Offline(const std::string& decoderId) const;

    // cuControlMatrix: type 0 a task (the windows of this decoder), 1 one sub-TV's list from the task
    // text, 2 clear the lists of window subTv of output tvIndex (all for -1), 3 the split.
    void Control(const std::string& decoderId, int32_t type, int32_t tvIndex, int32_t subTv, int32_t split,
                 const std::string& task);
    // cuStartMatrix: a monitor task on every output of the mask (window w of the task on window w);
    // cuCloseMatrix: the outputs of the mask emptied.
    void Start(const std::string& decoderId, uint32_t outputs, const std::string& task);
    void Close(const std::string& decoderId, uint32_t outputs);

    // "decoder-state ID" (every output's split and lists, then "state end"), "decoder-fault ID
    // refuse CODE|silent|offline|none". False for another line.
    bool ControlLine(const std::string& line);

    std::map<int32_t, Output> StateOf(const std::string& decoderId) const;
    // The lines "decoder-state" prints.
    std::vector<std::string> StateLines(const std::string& decoderId) const;

private:
    void SetSplit(const std::string& decoderId, int32_t output, int32_t split);
    void SetWindow(const std::string& decoderId, int32_t output, int32_t window, std::vector<std::string> cameras);
    void ClearOutput(const std::string& decoderId, int32_t output);

    mutable std::mutex lock_;
    std::map<std::string, std::map<int32_t, Output>> decoders_;
    std::map<std::string, std::pair<Fault, int32_t>> faults_;
    std::set<std::string> offline_;
};
