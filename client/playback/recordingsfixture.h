// What the download tests read back: the frames of container files, and the frames the simulated
// media server sends for a recording of its simulated day (the camera's first own recording in the
// platform's record folder, replayed with the entry's times), built with the platform's own
// recordings code from the same files.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "model/datastore/datastorerecords.h"
#include "platform/stream/streamreader.h"
#include "tools/simplatform/simplayback.h"

namespace qel::client::testing::recordings {

// The length of the simulated devices' own recordings (the platform's default).
inline constexpr int64_t kDeviceRecordSeconds = 4;

struct Frame {
    uint32_t sequence;
    int64_t timeMs;
    std::vector<uint8_t> payload;
    bool operator==(const Frame& o) const
    {
        return sequence == o.sequence && timeMs == o.timeMs && payload == o.payload;
    }
};

inline std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The frames of container bytes; false when they end inside a frame or hold bad bytes.
inline bool FramesOf(const std::vector<uint8_t>& bytes, std::vector<Frame>* out)
{
    qelstream::CStreamReader reader(qelstream::CStreamReader::Mode::Strict, false);
    reader.Feed(bytes.data(), bytes.size());
    qelstream::FrameView frame;
    while (reader.Next(&frame) == qelstream::ReadResult::Frame)
        out->push_back({frame.header.sequence, frame.header.timeMs,
                        std::vector<uint8_t>(frame.payload, frame.payload + frame.header.length)});
    return reader.Finish();
}

// The frames of files joined in order (a frame may go on in the next part); false as FramesOf.
inline bool FramesOfFiles(const std::vector<std::string>& paths, std::vector<Frame>* out)
{
    std::vector<uint8_t> joined;
    for (const std::string& path : paths) {
        const std::vector<uint8_t> bytes = ReadFile(path);
        joined.insert(joined.end(), bytes.begin(), bytes.end());
    }
    return FramesOf(joined, out);
}

inline std::string FieldText(const char* text, size_t size)
{
    return std::string(text, strnlen(text, size));
}

// What the simulated media server sends for the day's recording `entry`; simRecords is the folder
// the platform wrote its own recordings into ("DEVICE_chNN_START.rec"), label the camera's name its
// pictures show (a replay redraws them at its own time). Empty when it has none.
inline std::vector<Frame> ServedFrames(const std::string& simRecords, const RECORD_FILE_ENTRY& entry,
                                       const std::string& label)
{
    namespace fs = std::filesystem;
    const std::string device = FieldText(entry.deviceId, sizeof(entry.deviceId));
    char prefix[80];
    std::snprintf(prefix, sizeof(prefix), "%s_ch%02u_", device.c_str(), entry.channelNo + 1);
    std::vector<SimRecordingFile> own;
    for (const auto& file : fs::directory_iterator(simRecords)) {
        const std::string name = file.path().filename().string();
        if (name.rfind(prefix, 0) != 0)
            continue;
        SimRecordingFile f;
        f.deviceId = device;
        f.channel = static_cast<int32_t>(entry.channelNo);
        f.start = std::stoll(name.substr(std::strlen(prefix)));
        f.end = f.start + kDeviceRecordSeconds;
        f.size = fs::file_size(file.path());
        f.name = name;
        f.path = file.path().string();
        own.push_back(f);
    }
    std::vector<Frame> frames;
    if (own.empty())
        return frames;
    std::sort(own.begin(), own.end(),
              [](const SimRecordingFile& a, const SimRecordingFile& b) { return a.start < b.start; });
    SimRecordingFile day = own.front();
    day.start = entry.beginTime;
    day.end = entry.endTime;
    day.shiftMs = (day.start - own.front().start) * 1000;
    day.name = FieldText(entry.fileName, sizeof(entry.fileName));
    day.label = label;
    CSimRecordings recordings;
    recordings.Set({own.front(), day});
    auto stream = recordings.Open(CSimRecordings::FilePath(device + "$" + std::to_string(entry.channelNo), day.name));
    if (!stream)
        return frames;
    stream->Play("", "", 0);
    std::vector<std::vector<uint8_t>> sent;
    for (int64_t at = 1000000; !stream->Due(at, &sent, 100000); at *= 2) {
    }
    std::vector<uint8_t> bytes;
    for (const std::vector<uint8_t>& frame : sent)
        bytes.insert(bytes.end(), frame.begin(), frame.end());
    if (!FramesOf(bytes, &frames))
        frames.clear();
    return frames;
}

}  // namespace qel::client::testing::recordings
