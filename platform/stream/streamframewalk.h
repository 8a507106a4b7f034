// Follows the frame container through a stream handed over in pieces of any size, so that a
// recording can begin where a video key frame begins. Bytes that do not form a frame header (the
// stream head in front of the frames, damage) are stepped over until a header is found.
// CRecordStart is the one rule both record paths (the player's and the player SDKs') keep: a
// recording begins at a key frame, so that every picture of it decodes. CRecordFile is the record
// file both of them write by that rule.
//
// Threads: none of their own; their owner serialises the calls (the player's or the port's lock).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class CStreamFrameWalk {
public:
    static constexpr size_t kNone = static_cast<size_t>(-1);

    // Walks over the whole piece. With wantKeyFrame, returns the offset in the piece at which the
    // first video key frame it holds begins, and *carried holds that frame's first header bytes
    // when they came with earlier pieces (written before the piece from the offset on; empty
    // otherwise); kNone when the piece begins no key frame (or none was wanted).
    size_t walk(const uint8_t* data, size_t size, bool wantKeyFrame, std::vector<uint8_t>* carried);

    // Whether a video frame has been walked: before one, no group of pictures has begun.
    bool videoSeen() const { return videoSeen_; }
    // The video frames whose header has been walked over.
    uint64_t videoFrames() const { return videoFrames_; }

private:
    // A header found at data: the payload that follows is skipped; true for a video key frame.
    bool enter(const uint8_t* data);

    std::vector<uint8_t> held_;  // the start of a header cut by the end of the last piece (< 32 bytes)
    uint64_t payloadLeft_ = 0;   // bytes of the current frame's payload still to come
    bool videoSeen_ = false;
    uint64_t videoFrames_ = 0;
};

// Where a recording of a stream fed in pieces writes: from the first video key frame after its
// start. Every piece the stream is fed goes through feed, recording or not, so that the frame
// boundaries are known when a recording starts.
class CRecordStart {
public:
    static constexpr size_t kNone = CStreamFrameWalk::kNone;

    // A recording starts: started in the middle of a group of pictures it waits for the next key
    // frame; started before any picture went in, it holds the whole stream.
    void start() { waiting_ = walk_.videoSeen(); }
    // Walks a piece. While recording: the offset in the piece from which it is written, with
    // *carried the key frame's header bytes that came with earlier pieces (written first; empty
    // otherwise); kNone when nothing of it is written (not recording, or still waiting).
    size_t feed(const uint8_t* data, size_t size, bool recording, std::vector<uint8_t>* carried);
    // Whether the recording still waits for its first key frame.
    bool waiting() const { return waiting_; }

private:
    CStreamFrameWalk walk_;
    bool waiting_ = false;
};

// A record file of a stream's raw input: the stream's head, then the input from the first video key
// frame after the start (CRecordStart). The head is written at once (writeHead, right after
// start), or else the head handed to feed goes before the first input the file takes; a recording
// that ends before a key frame came then holds nothing.
class CRecordFile {
public:
    // Creates the file (its folder must be there); false when a recording runs or the file cannot
    // be made (errno says why).
    bool start(const std::string& path);
    // Writes the stream's head now (nothing when it is empty); a failed write ends the recording.
    bool writeHead(const uint8_t* head, size_t size);
    // Closes the file: false when none was open or it did not close cleanly.
    bool stop();
    bool recording() const { return file_ != nullptr; }
    // A piece of input: walked always, written while recording from the first key frame on, after
    // the head handed here when none was written yet. False when a write failed: the recording
    // has ended.
    bool feed(const uint8_t* data, size_t size, const uint8_t* head = nullptr, size_t headSize = 0);

private:
    struct Closer {
        void operator()(FILE* file) const { fclose(file); }
    };

    std::unique_ptr<FILE, Closer> file_;  // closed with the recording
    bool headPending_ = false;            // nothing written yet: a head handed to feed goes first
    CRecordStart start_;
};
