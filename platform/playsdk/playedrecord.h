// A playback's recording: what a port's window showed, as the stream carried it. The port hands
// over each unit as it is played (its picture shown, its sound or analytics handed on); a record
// file holds the stream's head, then the played frames byte for byte (frame header and payload),
// from the key frame at or before the picture shown when the recording started to the picture
// shown when it stopped, so that every picture of it decodes and none of it is what the source
// buffer held ahead of the window. The frames played since the newest key frame are kept for that
// (at most kPlayedRecordKeptBytes: a longer group of pictures is let go, and a recording started
// then begins at the next key frame, as one started before any key frame was played does). An
// elementary stream has no frames to begin at: its bytes are written as they are played.
//
// Threads: none of its own; the port calls it under its lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/playsdk/mediademux.h"

class PlayedRecord {
public:
    // A unit played. False when the recording's write failed: the recording has ended.
    bool played(const MediaUnit& unit);
    // Creates the file (its folder must be there) and writes the head and the frames kept; false
    // when a recording runs, the file cannot be made (errno says why) or a write failed.
    bool start(const std::string& path, const std::vector<uint8_t>& head);
    // Closes the file: false when none was open or it did not close cleanly.
    bool stop();
    bool recording() const { return file_ != nullptr; }
    // The bytes kept for a recording that starts (the frames since the newest key frame played).
    size_t keptBytes() const { return sinceKey_.size(); }

private:
    struct Closer {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    bool write(const uint8_t* bytes, size_t size);
    // Writes a unit as the stream carried it; false (and the recording ended) when it fails.
    bool writeUnit(const MediaUnit& unit);

    std::vector<uint8_t> sinceKey_;  // the frames played from the newest key frame on
    bool keyKept_ = false;           // sinceKey_ begins with a key frame
    std::unique_ptr<std::FILE, Closer> file_;
    bool waitingForKey_ = false;  // started with no key frame kept: it begins at the next one
};

// The most bytes of played frames kept for a recording's start.
constexpr size_t kPlayedRecordKeptBytes = 16u << 20;
