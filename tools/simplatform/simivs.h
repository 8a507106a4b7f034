// What the simulated platform says about video analytics: the event data of analytics alarms, the
// alarm picture messages, and the tracked-object elements the streams of analytics cameras carry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Base64 with "-" as value 63 (RFC 4648 has "/") and "=" padding, as analytics alarms carry their
// event data.
std::string SimBase64(const uint8_t* data, size_t length);

// The event data of an analytics alarm of event type `type`: the rule name at 4, the object the
// event concerns (id `objectId`, a box in the middle of the picture, 1/8192 units) where the type
// keeps one, and a short track for the types that carry one.
std::vector<uint8_t> SimIvsEventData(int32_t type, const std::string& ruleName, int32_t objectId);

// An alarm picture message: the 128-byte header "IVSPIC:<dms>:<seq>:" and a JPEG of the test pattern.
std::vector<uint8_t> SimIvsPictureMessage(const std::string& dms, uint32_t seq, const std::string& deviceId);

// A face event (rule type 279) with `candidates` (0 to 5) candidates from the face database: the
// event data, as the logic module's face saver reads it (the rule name "face" at 4, the face
// picture's offset and length at 596 and 600, the count at 848, the candidates from 852, 1,784
// bytes each: ID code at 0, name at 20, similarity in percent at 40, sex at 44 (0 male), the
// picture's offset and length at 56 and 60), and its picture message, whose picture holds the face
// and the candidates' pictures one after another, each with its role and name burnt in.
struct SimFaceEvent {
    std::vector<uint8_t> eventData;
    std::vector<uint8_t> pictureMessage;
};
// Candidate k (1 to 5) is "Person K" with the ID code "ID-SEQ-K", similarity 96 - 6 k, sex k % 2.
SimFaceEvent SimFaceEventMessages(const std::string& dms, uint32_t seq, const std::string& deviceId,
                                  int32_t candidates);

// Analytics cameras carry an analytics frame with every fifth video frame (every 200 ms).
inline constexpr int64_t kSimIvsEveryFrames = 5;

// The payload of an analytics frame at timeMs: one tracked object (id 1) whose box crosses the
// picture from left to right every 8 s, with its last ten positions.
std::vector<uint8_t> SimIvsObjectFrame(int64_t timeMs);
// The same as a whole container frame appended to out.
void SimAppendIvsFrame(std::vector<uint8_t>& out, uint32_t sequence, int64_t timeMs);
