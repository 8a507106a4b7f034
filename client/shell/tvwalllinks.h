// The TV-wall side of the alarms: the decoder windows alarms are using, keyed by the text
// "decoder&tv&subtv" (one entry per window, whichever alarm took it last), and the TV-wall
// alarm-link mission in force as the UI thread published it for the alarm processor.
//
// Threads: any. One lock guards the window uses, so the processor's entry and the main window's
// expiry never cross; the mission is an id and an immutable text, swapped under the same lock
// (the published text is never changed, only replaced).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// A decoder window an alarm put a camera on, given back by the main window once its stay has run
// out since its start.
struct DECODER_WINDOW_USE {
    std::string decoderId;
    int32_t tvIdx = 0;
    int32_t subTvIdx = 0;
    int64_t start = 0;  // seconds since the epoch
    int32_t stay = 0;   // seconds
};

class CTvWallLinks {
public:
    // "%s&%d&%d" of decoder id, TV index and sub-TV index.
    static std::string Key(const std::string& decoderId, int32_t tvIdx, int32_t subTvIdx);

    // A new window gets start = now; a window in use gets start = alarmTime. Both take the stay.
    void Enter(const std::string& decoderId, int32_t tvIdx, int32_t subTvIdx, int64_t now, int64_t alarmTime,
               int32_t stay);
    // Removes and returns the entries whose stay has run out at now (or whose start lies after
    // now: the clock went back), in key order.
    std::vector<DECODER_WINDOW_USE> TakeExpired(int64_t now);
    std::map<std::string, DECODER_WINDOW_USE> All();
    void Clear();

    // The mission in force: its id (0 none) and the TV-wall alarm-link document's text; version
    // rises with every publication.
    struct Mission {
        int32_t id = 0;
        uint64_t version = 0;
        std::shared_ptr<const std::string> document;
    };
    void PublishMission(int32_t id, std::string document);
    Mission CurrentMission();

private:
    std::mutex lock_;
    std::map<std::string, DECODER_WINDOW_USE> uses_;  // guarded by lock_
    Mission mission_;                                 // guarded by lock_
};
