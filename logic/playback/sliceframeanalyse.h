// CSliceFrameAnalyse: lets a download continue an interrupted file without duplicating video.
//
// Before the download restarts, ScanFile finds the time of the last key frame of the file on
// disk (reading at most its last 2 MiB); the cut time is that time minus 2 s. While the restarted
// stream comes in, Analyse finds the first key frame not older than the cut time, so that the
// session drops everything before it and appends from that frame on.
//
// Two analysers are used, by the stream's maker type: 1 the maker's (Zervane_*), 2 the second
// vendor's AnalyzeData (HIKANA_*, whose streams begin with the 40-byte stream head).
//
// Threads: one owner at a time (the session's receiving thread, or the processor for a scan).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/ov_api/ov_refcount.h"

class CSliceFrameAnalyse : public OV_IAddRefAble {
public:
    static constexpr int32_t kMakerZervane = 1;
    static constexpr int32_t kMakerAnalyzeData = 2;
    // Analyse: the cut point is not in the data seen so far (the block is dropped).
    static constexpr int32_t kNotFound = -1;
    // Analyse: no analyser could be made for this stream; the caller leaves resume mode and
    // appends everything (the tail is the whole block), as after a failed scan.
    static constexpr int32_t kNoAnalyser = -2;
    // The scan reads at most this much from the end of a file, in chunks of kScanChunk.
    static constexpr int64_t kScanWindow = 0x200000;
    static constexpr int32_t kScanChunk = 0x4000;
    static constexpr uint32_t kAnalyserBuffer = 0x100000;
    // Seconds before the last key frame of the file where the restarted stream is cut.
    static constexpr int64_t kCutMargin = 2;

    CSliceFrameAnalyse() = default;
    ~CSliceFrameAnalyse() override;

    // 0, or -1 when no handle was obtained. Maker type 2 needs the 40-byte stream head.
    int32_t CreateAnalyser(const uint8_t* head);
    void DestroyAnalyser();

    // Scans the file at path with the maker type set before: 0 with the time (seconds since 1970)
    // of its last key frame and the frame sequence value, or, for a file without key frames, the
    // time of its first whole frame (see CutsAtFirstFrame); -1 when the file cannot be opened or
    // holds no usable frame (the cut time is left unchanged then).
    int32_t ScanFile(int64_t* lastFrameTime, int32_t* frameSequence, const char* path);

    // One block of the restarted stream: kNotFound while the cut point has not come; 0 or 1 once
    // it has (1 when another key frame followed it in the block), with *tailLength the bytes at
    // the end of the block to keep, from the cut frame's first byte on (for the second vendor's
    // blocks, past the stream head in front: the tail is stream data only); kNoAnalyser (see
    // above) with *tailLength = length.
    int32_t Analyse(int32_t length, const uint8_t* data, int32_t* tailLength);

    // After Analyse found the cut point: where the same key frame starts in the scanned file, or
    // -1 when the file does not hold it. The file is cut there before the tail is appended, so
    // the frames the file already holds after the cut time (and a frame the interruption left
    // unfinished) are not written twice.
    int64_t ResumeOffset() const;

    // After a scan: when the cut time lies before the first key frame the scanned window holds (the
    // file is a later part of a download and the earlier frames are in the part before), the cut
    // moves to that key frame, so that the file holds the frame where the stream goes on and
    // ResumeOffset finds it. True when the cut moved.
    bool KeepCutInFile();

    // Sets the cut point without scanning (a resume whose last frame is known).
    void Prime(int32_t frameSequence, int64_t lastFrameTime);

    // After a scan of a file that holds no key frame (a later part of a download shorter than the
    // distance between two key frames, or one that begins after the last of them): the stream goes
    // on at the file's first whole frame, whatever its kind, found by its header. Analyse is not
    // used then; the caller finds that frame in the restarted stream (CutFrameSequence and
    // CutFrameMs name it) and ResumeOffset says where it starts in the file.
    bool CutsAtFirstFrame() const { return firstFrameCut_; }
    int64_t CutFrameMs() const { return cutFrameMs_; }

    // The key frame Analyse cut at (valid once Found()).
    uint32_t CutFrameSequence() const { return cutFrameSequence_; }
    int64_t CutFrameSeconds() const { return cutFrameSeconds_; }

    void SetMakerType(int32_t makerType) { makerType_ = makerType; }
    int32_t MakerType() const { return makerType_; }
    int32_t FrameSequence() const { return frameSequence_; }
    int64_t CutTime() const { return cutTime_; }
    int64_t FileSize() const { return fileSize_; }
    bool Found() const { return found_ != 0; }

private:
    int32_t AnalyseZervane(int32_t length, const uint8_t* data, int32_t* tailLength);
    // -1 while the cut point is not found; else the later-key-frame flag, the analyser destroyed.
    int32_t FinishBlock();
    void FindKeyFrames(const std::vector<uint8_t>& window, int64_t from);
    // The first whole frame of a window that starts the file: true when there is one.
    bool FindFirstFrame(const std::vector<uint8_t>& window);
    int32_t AnalyseAnalyzeData(int32_t length, const uint8_t* data, int32_t* tailLength);

    struct KeyFrameAt {
        int64_t offset;
        uint32_t sequence;
        int64_t seconds;
    };

    int32_t handle_ = -1;
    int32_t makerType_ = 0;
    int32_t frameSequence_ = 0;
    int64_t cutTime_ = 0;
    int64_t fileSize_ = 0;
    int32_t initNeeded_ = 1;
    int32_t found_ = 0;
    int32_t laterKeyFrame_ = 0;
    std::vector<KeyFrameAt> fileKeyFrames_;  // key frames of the scanned window
    std::string scannedPath_;
    int64_t windowStart_ = 0;
    uint32_t cutFrameSequence_ = 0;
    int64_t cutFrameSeconds_ = -1;
    bool firstFrameCut_ = false;
    int64_t firstFrameOffset_ = -1;
    int64_t cutFrameMs_ = -1;
};
