/*
 * Builds the binary records of analytics alarms and tracked objects by writing numbers at fixed
 * offsets into zeroed buffers, so a field left out reads as zero. The alarm side makes event data
 * and, apart from it, a picture message with a text header and JPEGs; a face event makes both
 * together, because its event data holds offsets into its pictures. The stream side goes from
 * SimIvsObjectFrame, which computes the object's path from the time alone, to SimAppendIvsFrame,
 * which wraps it in a container frame.
 */
#include "tools/simplatform/simivs.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "platform/stream/streamframe.h"
#include "tools/simplatform/testpattern.h"

namespace {

constexpr size_t kEventSize = 1200;
constexpr size_t kObjectSize = 680;
constexpr size_t kHeaderSize = 128;
constexpr uint16_t kObjectElement = 1;  // a tracked object (232 bytes)
constexpr size_t kElementSize = 232;
constexpr int64_t kCrossingMs = 8000;
constexpr int64_t kStepMs = 200;

// There is no bounds check: the caller must see that at + 4 lies within b. memcpy allows any
// alignment and writes the host's byte order.
void Put32(std::vector<uint8_t>& b, size_t at, int32_t v)
{
    std::memcpy(b.data() + at, &v, 4);
}

void Put16(std::vector<uint8_t>& b, size_t at, int16_t v)
{
    std::memcpy(b.data() + at, &v, 2);
}

// The object record at `at`: its id and a box around the middle (1/8192 units).
void PutObject(std::vector<uint8_t>& b, size_t at, int32_t id)
{
    Put32(b, at, id);
    // The pairs 3000 and 5200, 2800 and 5400 both average 4100, close to 4096, the middle of 8192.
    Put32(b, at + 140, 3000);
    Put32(b, at + 144, 2800);
    Put32(b, at + 148, 5200);
    Put32(b, at + 152, 5400);
}

}  // namespace

// Takes three bytes at a time as one 24-bit number and cuts it into four 6-bit digits. A short
// last group is filled with zero bits and padded: the single byte 0xFF gives the digits 63 and 48,
// hence "-w==". Empty input gives an empty text.
std::string SimBase64(const uint8_t* data, size_t length)
{
    // Value 63 is "-", not RFC 4648's "/": the client takes a text holding "/" for no data at all.
    static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+-";
    std::string out;
    out.reserve((length + 2) / 3 * 4);
    for (size_t i = 0; i < length; i += 3) {
        const uint32_t n = static_cast<uint32_t>(data[i]) << 16 |
                           (i + 1 < length ? static_cast<uint32_t>(data[i + 1]) << 8 : 0) |
                           (i + 2 < length ? static_cast<uint32_t>(data[i + 2]) : 0);
        out += kDigits[(n >> 18) & 63];
        out += kDigits[(n >> 12) & 63];
        out += i + 1 < length ? kDigits[(n >> 6) & 63] : '=';
        out += i + 2 < length ? kDigits[n & 63] : '=';
    }
    return out;
}

std::vector<uint8_t> SimIvsEventData(int32_t type, const std::string& ruleName, int32_t objectId)
{
    std::vector<uint8_t> data(kEventSize + 2 * kObjectSize, 0);
    // The name is cut at 31 bytes, so the byte at 35 stays zero and ends it.
    std::memcpy(data.data() + 4, ruleName.data(), std::min<size_t>(ruleName.size(), 31));
    // The place of the object depends on the type: some layouts have a count of 1 in front of the
    // record (at 184 or 232), the rest have the record at 184 with no count.
    if (type == 11 || type == 14 || type == 22) {
        Put32(data, 184, 1);
        PutObject(data, 188, objectId);
    } else if (type == 7) {
        Put32(data, 232, 1);
        PutObject(data, 236, objectId);
    } else {
        PutObject(data, 184, objectId);
    }
    if (type == 2 || type == 3) {
        // The rule: a line across the picture a quarter down (a region below it for 3), crossed
        // towards the right-hand side.
        const int16_t rule[4][2] = {{512, 2048}, {7680, 2048}, {7680, 6144}, {512, 6144}};
        // Type 2 takes the first two corners, the line from (512, 2048) to (7680, 2048); type 3
        // takes all four. The count at 988 follows room for 20 points of 4 bytes from 908, and the
        // track below is laid out alike: points from 992, count at 1072.
        const int32_t points = type == 2 ? 2 : 4;
        Put32(data, 988, points);
        for (int32_t i = 0; i < points; ++i) {
            Put16(data, 908 + 4 * static_cast<size_t>(i), rule[i][0]);
            Put16(data, 910 + 4 * static_cast<size_t>(i), rule[i][1]);
        }
        // A track from the left towards the middle.
        Put32(data, 1072, 4);
        for (int16_t i = 0; i < 4; ++i) {
            Put16(data, 992 + 4 * static_cast<size_t>(i), static_cast<int16_t>(1000 + 800 * i));
            Put16(data, 994 + 4 * static_cast<size_t>(i), 4096);
        }
    }
    return data;
}

std::vector<uint8_t> SimIvsPictureMessage(const std::string& dms, uint32_t seq, const std::string& deviceId)
{
    std::vector<uint8_t> body(kHeaderSize, 0);
    const std::string header = "IVSPIC:" + dms + ":" + std::to_string(seq) + ":";
    // At most 127 bytes are copied, so the 128-byte header ends in a zero even with a long dms
    // name, and the JPEG starts at 128 regardless.
    std::memcpy(body.data(), header.data(), std::min(header.size(), kHeaderSize - 1));
    const std::vector<uint8_t> jpeg =
        EncodeTestJpeg(352, 288, deviceId + " alarm " + std::to_string(seq), static_cast<int64_t>(std::time(nullptr)));
    body.insert(body.end(), jpeg.begin(), jpeg.end());
    return body;
}

SimFaceEvent SimFaceEventMessages(const std::string& dms, uint32_t seq, const std::string& deviceId, int32_t candidates)
{
    constexpr size_t kFaceOffset = 596;
    constexpr size_t kCount = 848;
    constexpr size_t kCandidates = 852;
    constexpr size_t kCandidateSize = 1784;
    const int32_t count = std::clamp(candidates, 0, 5);
    SimFaceEvent event;
    // Room for five candidates is there whatever the count, 852 + 5 * 1784 = 9772 bytes; the
    // records past count stay zero.
    event.eventData.assign(kCandidates + 5 * kCandidateSize, 0);
    std::vector<uint8_t>& data = event.eventData;
    std::memcpy(data.data() + 4, "face", 4);
    std::vector<uint8_t> pictures;
    const auto seconds = static_cast<int64_t>(std::time(nullptr));
    // Appends a picture and returns its offset and length. Offsets count from the first picture,
    // not from the start of the message: the 128-byte header is put in front later and is not
    // included.
    auto add = [&pictures, seconds](const std::string& text) {
        const std::vector<uint8_t> jpeg = EncodeTestJpeg(176, 208, text, seconds);
        const auto at = static_cast<int32_t>(pictures.size());
        pictures.insert(pictures.end(), jpeg.begin(), jpeg.end());
        return std::pair<int32_t, int32_t>(at, static_cast<int32_t>(jpeg.size()));
    };
    const auto face = add("Face " + deviceId + " " + std::to_string(seq));
    Put32(data, kFaceOffset, face.first);
    Put32(data, kFaceOffset + 4, face.second);
    Put32(data, kCount, count);
    for (int32_t k = 1; k <= count; ++k) {
        const size_t at = kCandidates + kCandidateSize * static_cast<size_t>(k - 1);
        const std::string id = "ID-" + std::to_string(seq) + "-" + std::to_string(k);
        const std::string name = "Person " + std::to_string(k);
        // Both texts are cut at 19 bytes of their 20, which keeps a closing zero and keeps the ID
        // code out of the name behind it.
        std::memcpy(data.data() + at, id.data(), std::min<size_t>(id.size(), 19));
        std::memcpy(data.data() + at + 20, name.data(), std::min<size_t>(name.size(), 19));
        Put32(data, at + 40, 96 - 6 * k);
        Put32(data, at + 44, k % 2);
        const auto picture = add("Candidate " + std::to_string(k) + " " + name);
        Put32(data, at + 56, picture.first);
        Put32(data, at + 60, picture.second);
    }
    event.pictureMessage.assign(kHeaderSize, 0);
    const std::string header = "IVSPIC:" + dms + ":" + std::to_string(seq) + ":";
    std::memcpy(event.pictureMessage.data(), header.data(), std::min(header.size(), kHeaderSize - 1));
    event.pictureMessage.insert(event.pictureMessage.end(), pictures.begin(), pictures.end());
    return event;
}

std::vector<uint8_t> SimIvsObjectFrame(int64_t timeMs)
{
    std::vector<uint8_t> element(kElementSize, 0);
    Put32(element, 0, 1);
    // Centre x of the last ten steps (1/1024 units), the newest last.
    int32_t entries = 0;
    for (int32_t k = 9; k >= 0; --k) {
        // Older positions are worked out again from earlier times, so no state is kept between
        // frames. At timeMs 4000 the newest x is 64 + 4000 * 896 / 8000 = 512 and the oldest, 1800
        // ms before, is 310. Just after a crossing starts over, the older entries still lie near
        // the right edge.
        const int64_t t = timeMs - k * kStepMs;
        const auto x = static_cast<int16_t>(64 + (t % kCrossingMs) * 896 / kCrossingMs);
        const size_t at = 8 + 8 * static_cast<size_t>(entries++);
        Put16(element, at, x);
        Put16(element, at + 2, 560);
        Put16(element, at + 4, 48);
        Put16(element, at + 6, 96);
    }
    // Ten entries of 8 bytes from offset 8 end at 88, right where the count stands; more entries
    // would overwrite it.
    Put32(element, 88, entries);
    Put32(element, 92, 1);  // active
    std::vector<uint8_t> payload;
    qelstream::AppendElement(payload, kObjectElement, element.data(), element.size());
    return payload;
}

void SimAppendIvsFrame(std::vector<uint8_t>& out, uint32_t sequence, int64_t timeMs)
{
    const std::vector<uint8_t> payload = SimIvsObjectFrame(timeMs);
    qelstream::FrameHeader h;
    h.kind = qelstream::FrameKind::Analytics;
    h.codec = qelstream::Codec::Elements;
    h.sequence = sequence;
    h.timeMs = timeMs;
    qelstream::AppendFrame(out, h, payload.data(), static_cast<uint32_t>(payload.size()));
}
