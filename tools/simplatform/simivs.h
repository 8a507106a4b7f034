// What the simulated platform says about video analytics: the event data of analytics alarms, the
// alarm picture messages, and the tracked-object elements the streams of analytics cameras carry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Base64 (with "=" padding), as analytics alarms carry their event data.
std::string SimBase64(const uint8_t* data, size_t length);

// The event data of an analytics alarm of event type `type`: the rule name at 4, the object the
// event concerns (id `objectId`, a box in the middle of the picture, 1/8192 units) where the type
// keeps one, and a short track for the types that carry one.
std::vector<uint8_t> SimIvsEventData(int32_t type, const std::string& ruleName, int32_t objectId);

// An alarm picture message: the 128-byte header "IVSPIC:<dms>:<seq>:" and a JPEG of the test pattern.
std::vector<uint8_t> SimIvsPictureMessage(const std::string& dms, uint32_t seq, const std::string& deviceId);

// Analytics cameras carry an analytics frame with every fifth video frame (every 200 ms).
inline constexpr int64_t kSimIvsEveryFrames = 5;

// The payload of an analytics frame at timeMs: one tracked object (id 1) whose box crosses the
// picture from left to right every 8 s, with its last ten positions.
std::vector<uint8_t> SimIvsObjectFrame(int64_t timeMs);
// The same as a whole container frame appended to out.
void SimAppendIvsFrame(std::vector<uint8_t>& out, uint32_t sequence, int64_t timeMs);
