/*
 * Finds the key frame at which a recording is cut, either in a live block or when recording
 * resumes into an existing file. Prime or ScanFile sets the cut time, and Analyse feeds blocks to
 * the maker's stream analyser until a key frame reaches that time, giving the number of bytes from
 * that frame to the block's end. After a ScanFile, ResumeOffset looks for the same frame in the
 * scanned file by sequence number and second. It has to be asked while the found state of that
 * Analyse call still stands, because DestroyAnalyser clears it.
 */
#include "logic/playback/sliceframeanalyse.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "base/log/clogger.h"
#include "platform/stream/streamanalyser.h"
#include "platform/stream/streamframe.h"

namespace {

// Seconds since 1970 of a local date and time.
int64_t LocalSeconds(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second)
{
    // The tm fields count years from 1900 and months from 0: March 2024 is stored as 124 and 2.
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // A negative value lets mktime decide whether daylight saving time applies; 0 would shift
    // summer times by an hour where it does.
    tm.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&tm));
}

int64_t PacketSeconds(const HIKANA_PACKET& p)
{
    return LocalSeconds(p.year, p.month, p.day, p.hour, p.minute, p.second);
}

// Where the key frame with this sequence number starts in the block, or -1 when its header is not
// in the block (it began in an earlier one). The analysers give a frame's length, not its place;
// a block that ends inside a frame would make "the last n bytes" start inside the cut frame.
int64_t FindKeyFrame(const uint8_t* data, int32_t length, uint32_t sequence)
{
    // Decodes headers only, since the frame itself may run past the block. After a header that
    // does not match, the search moves on by one byte, so it needs no frame length.
    const size_t size = static_cast<size_t>(length);
    size_t at = 0;
    while ((at = qelstream::FindFrameHeader(data, size, at)) < size) {
        qelstream::FrameHeader header;
        if (qelstream::DecodeFrameHeader(data + at, size - at, &header) == qelstream::ParseResult::Frame &&
            header.kind == qelstream::FrameKind::Video && header.keyFrame() && header.sequence == sequence) {
            return static_cast<int64_t>(at);
        }
        ++at;
    }
    return -1;
}

// The header's real place wins over the counted length, which serves only when the header is not
// in the block. With length 1000 and a header at 700 the tail is 300; with no header and 1200
// counted it is limited to 1000, so the tail never reaches outside the block.
int32_t TailFrom(const uint8_t* data, int32_t length, uint32_t sequence, int64_t counted)
{
    int64_t at = FindKeyFrame(data, length, sequence);
    int64_t tail = at >= 0 ? length - at : counted;
    if (tail < 0) {
        tail = 0;
    }
    if (tail > length) {
        tail = length;
    }
    return static_cast<int32_t>(tail);
}

}  // namespace

CSliceFrameAnalyse::~CSliceFrameAnalyse()
{
    DestroyAnalyser();
}

// Only the first maker type uses the head. The new handle overwrites the old one, so an earlier
// analyser must have been destroyed before. A maker type that matches neither branch leaves
// handle_ as it was, and -1 there means no analyser.
int32_t CSliceFrameAnalyse::CreateAnalyser(const uint8_t* head)
{
    if (makerType_ == kMakerAnalyzeData) {
        handle_ = HIKANA_CreateStreamEx(kAnalyserBuffer, head);
    } else if (makerType_ == kMakerZervane) {
        int32_t handle = -1;
        if (Zervane_Create(0, &handle) != 0) {
            handle = -1;
        }
        handle_ = handle;
    }
    return handle_ == -1 ? -1 : 0;
}

// Returns to the state before the first block: the next Analyse call creates an analyser from the
// data it gets. The cut time and the cut frame's identity are kept, as ResumeOffset still needs
// them.
void CSliceFrameAnalyse::DestroyAnalyser()
{
    if (handle_ != -1) {
        if (makerType_ == kMakerZervane) {
            Zervane_Destroy(handle_);
        } else if (makerType_ == kMakerAnalyzeData) {
            HIKANA_Destroy(handle_);
        }
    }
    handle_ = -1;
    initNeeded_ = 1;
    found_ = 0;
    laterKeyFrame_ = 0;
}

void CSliceFrameAnalyse::Prime(int32_t frameSequence, int64_t lastFrameTime)
{
    // Otherwise ResumeOffset would answer with the first frame of a file scanned earlier.
    firstFrameCut_ = false;
    frameSequence_ = frameSequence;
    cutTime_ = lastFrameTime - kCutMargin;
}

// Reads the end of the file for its latest key frame and sets the cut time kCutMargin before it.
// The two results are written only when 0 is returned.
int32_t CSliceFrameAnalyse::ScanFile(int64_t* lastFrameTime, int32_t* frameSequence, const char* path)
{
    if (path == nullptr) {
        return -1;
    }
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        QEL_LOG(LOG_INFO, "slicer: cannot open %s to resume", path);
        return -1;
    }
    DestroyAnalyser();
    uint8_t head[qelstream::kStreamHeadSize] = {};
    if (makerType_ == kMakerAnalyzeData) {
        if (std::fread(head, 1, sizeof head, file) != sizeof head) {
            // A file too short for a head still gets an analyser, made from zeros instead of a
            // partly filled head.
            std::memset(head, 0, sizeof head);
        }
    }
    CreateAnalyser(makerType_ == kMakerAnalyzeData ? head : nullptr);

    std::fseek(file, 0, SEEK_END);
    long size = std::ftell(file);
    fileSize_ = size > 0 ? size : 0;
    // A file of kScanWindow + 100 bytes is read from offset 100; a shorter one is read whole, and
    // from is then 0, which the later steps take as "the file's start was seen".
    const int64_t from = fileSize_ >= kScanWindow ? fileSize_ - kScanWindow : 0;
    std::fseek(file, static_cast<long>(from), SEEK_SET);
    std::vector<uint8_t> window(static_cast<size_t>(fileSize_ - from));
    // Shrinks the window to the bytes really read, so a short read leaves no zeros at its end.
    window.resize(std::fread(window.data(), 1, window.size(), file));
    std::fclose(file);

    // Noted now because DestroyAnalyser resets the handle before the answer is needed.
    const bool analysed = handle_ != -1;
    int64_t best = 0;
    int32_t sequence = 0;
    std::vector<uint8_t> chunk(kScanChunk);
    for (size_t at = 0; handle_ != -1 && at < window.size(); at += chunk.size()) {
        const size_t got = std::min(chunk.size(), window.size() - at);
        // The last chunk may be partly filled, and the second analyser is given the full chunk
        // size: the rest must be zeros, not bytes of the chunk before.
        std::memset(chunk.data(), 0, chunk.size());
        std::memcpy(chunk.data(), window.data() + at, got);
        if (makerType_ == kMakerZervane) {
            Zervane_InputData(handle_, chunk.data(), static_cast<int32_t>(got));
            ZERVANE_FRAME_INFO info{};
            while (Zervane_GetNextFrame(handle_, &info) == 0) {
                if (info.frameKind != 1 || info.frameLength == 0 || info.present == 0 || info.excluded != 0) {
                    continue;
                }
                if (info.frameSubKind == 0) {
                    // With >= the later of two key frames in the same second wins. The sequence
                    // restarts at 0 and then rises with the frames that follow: a key frame at
                    // second 100 and frames 5 and 6 give 100 and 6, and a key frame at second 102
                    // sets it to 0 again.
                    if (static_cast<int64_t>(info.timeSeconds) >= best) {
                        best = info.timeSeconds;
                        sequence = 0;
                    }
                } else if (info.frameSubKind == 1 && info.sequence >= sequence) {
                    sequence = info.sequence;
                }
            }
        } else {
            HIKANA_InputData(handle_, chunk.data(), static_cast<uint32_t>(chunk.size()));
            HIKANA_PACKET packet{};
            while (HIKANA_GetOnePacketEx(handle_, &packet) == 0) {
                if (packet.packetType != HIKANA_PACKET_KEY_FRAME || packet.packetSize == 0) {
                    continue;
                }
                int64_t when = PacketSeconds(packet);
                // Here only key frames are looked at, so the reported sequence stays 0.
                if (when >= best) {
                    best = when;
                    sequence = 0;
                }
            }
        }
    }
    DestroyAnalyser();
    fileKeyFrames_.clear();
    // Path and window start are kept for ResumeOffset, which may have to read further back in this
    // file.
    scannedPath_ = path;
    windowStart_ = from;
    firstFrameCut_ = false;
    if (best > 0) {
        FindKeyFrames(window, from);
    }
    if (best <= 0) {
        // No key frame, but whole frames: the file continues the part before it, and the stream
        // goes on at its first frame (the bytes before that header end a frame begun there).
        if (!analysed || from != 0 || !FindFirstFrame(window)) {
            return -1;
        }
        *lastFrameTime = cutFrameSeconds_;
        *frameSequence = 0;
        frameSequence_ = 0;
        // No margin here: the cut is wanted at this very second, not before the file's first whole
        // frame.
        cutTime_ = cutFrameSeconds_;
        return 0;
    }
    *lastFrameTime = best;
    *frameSequence = sequence;
    frameSequence_ = sequence;
    cutTime_ = best - kCutMargin;
    return 0;
}

// Lists the window's whole key frames by their offset in the file. A parsed frame is skipped in
// full, so bytes inside it that look like a header are not taken for one; after a failed parse the
// search moves by one byte. Times are cut to whole seconds, 12999 ms giving 12, to compare with
// the analysers' seconds.
void CSliceFrameAnalyse::FindKeyFrames(const std::vector<uint8_t>& window, int64_t from)
{
    size_t at = 0;
    while ((at = qelstream::FindFrameHeader(window.data(), window.size(), at)) < window.size()) {
        qelstream::FrameView frame;
        size_t used = 0;
        if (qelstream::ParseFrame(window.data() + at, window.size() - at, &frame, &used) !=
            qelstream::ParseResult::Frame) {
            ++at;
            continue;
        }
        const qelstream::FrameHeader& h = frame.header;
        if (h.kind == qelstream::FrameKind::Video && h.keyFrame() && (h.flags & qelstream::kFlagExcluded) == 0) {
            fileKeyFrames_.push_back({from + static_cast<int64_t>(at), h.sequence, h.timeMs / 1000});
        }
        at += used;
    }
}

// Takes the first frame that parses whole, whatever its kind. On success firstFrameCut_ makes
// ResumeOffset return this offset without waiting for Analyse to find a cut.
bool CSliceFrameAnalyse::FindFirstFrame(const std::vector<uint8_t>& window)
{
    size_t at = 0;
    while ((at = qelstream::FindFrameHeader(window.data(), window.size(), at)) < window.size()) {
        qelstream::FrameView frame;
        size_t used = 0;
        if (qelstream::ParseFrame(window.data() + at, window.size() - at, &frame, &used) ==
            qelstream::ParseResult::Frame) {
            firstFrameCut_ = true;
            firstFrameOffset_ = static_cast<int64_t>(at);
            cutFrameSequence_ = frame.header.sequence;
            cutFrameMs_ = frame.header.timeMs;
            cutFrameSeconds_ = frame.header.timeMs / 1000;
            return true;
        }
        ++at;
    }
    return false;
}

// Moves the cut time up to the file's first key frame when it lies before it. With a cut time of
// 995 and a first key frame at 1000 it becomes 1000; otherwise a frame from before the file could
// be chosen, and ResumeOffset would not find it there. A window that starts later in the file
// cannot tell which key frame is first, so nothing changes then.
bool CSliceFrameAnalyse::KeepCutInFile()
{
    if (fileKeyFrames_.empty() || windowStart_ != 0 || fileKeyFrames_.front().seconds <= cutTime_) {
        return false;
    }
    cutTime_ = fileKeyFrames_.front().seconds;
    return true;
}

int64_t CSliceFrameAnalyse::ResumeOffset() const
{
    if (firstFrameCut_) {
        return firstFrameOffset_;
    }
    if (found_ == 0) {
        return -1;
    }
    for (const KeyFrameAt& k : fileKeyFrames_) {
        // Sequence and second must both match, so a number used again at another time is not
        // mistaken for the cut frame.
        if (k.sequence == cutFrameSequence_ && k.seconds == cutFrameSeconds_) {
            return k.offset;
        }
    }
    // The cut frame may lie before the scanned window (large pictures): look further back, a
    // window at a time, until the frames found are older than it.
    std::FILE* file = scannedPath_.empty() ? nullptr : std::fopen(scannedPath_.c_str(), "rb");
    if (file == nullptr) {
        return -1;
    }
    int64_t result = -1;
    // The window reaches one byte less than a header past the part already scanned. A header that
    // starts one byte before windowStart_ is thus seen whole, while one starting at windowStart_
    // is not searched again.
    int64_t end = windowStart_ + qelstream::kFrameHeaderSize - 1;
    std::vector<uint8_t> window;
    while (result < 0 && windowStart_ > 0 && end > qelstream::kFrameHeaderSize - 1) {
        const int64_t from = end > kScanWindow ? end - kScanWindow : 0;
        window.resize(static_cast<size_t>(end - from));
        std::fseek(file, static_cast<long>(from), SEEK_SET);
        window.resize(std::fread(window.data(), 1, window.size(), file));
        bool older = false;
        size_t at = 0;
        while ((at = qelstream::FindFrameHeader(window.data(), window.size(), at)) < window.size()) {
            qelstream::FrameHeader h;
            // Decoding the header is enough, as a large picture may continue beyond this window.
            if (qelstream::DecodeFrameHeader(window.data() + at, window.size() - at, &h) ==
                    qelstream::ParseResult::Frame &&
                h.kind == qelstream::FrameKind::Video && h.keyFrame()) {
                if (h.sequence == cutFrameSequence_ && h.timeMs / 1000 == cutFrameSeconds_) {
                    result = from + static_cast<int64_t>(at);
                    break;
                }
                // A key frame older than the cut frame means that earlier windows hold only older
                // ones, as long as times rise through the file, so the search can end.
                older = older || h.timeMs / 1000 < cutFrameSeconds_;
            }
            ++at;
        }
        if (older || from == 0) {
            break;
        }
        // The next window overlaps this one by the same header margin.
        end = from + qelstream::kFrameHeaderSize - 1;
    }
    std::fclose(file);
    return result;
}

// Returns kNotFound while no cut is found, kNoAnalyser when the data cannot be analysed, and
// otherwise 1 if another key frame was seen after the cut frame, else 0. The tail length is not
// written with kNotFound, so the caller must not read it then.
int32_t CSliceFrameAnalyse::Analyse(int32_t length, const uint8_t* data, int32_t* tailLength)
{
    if (data == nullptr || length <= 0) {
        return kNotFound;
    }
    if (initNeeded_ != 0) {
        // This analyser is created from the stream head at the start of the first block; reading
        // it from a shorter block would run past the data.
        const bool headFits = length >= static_cast<int32_t>(qelstream::kStreamHeadSize);
        if (makerType_ == kMakerAnalyzeData && !headFits) {
            handle_ = -1;
        } else {
            CreateAnalyser(makerType_ == kMakerAnalyzeData ? data : nullptr);
        }
        // Cleared even when creation failed, so later blocks are passed on whole without another
        // try until DestroyAnalyser is called.
        initNeeded_ = 0;
        found_ = 0;
        laterKeyFrame_ = 0;
        if (handle_ == -1) {
            QEL_LOG(LOG_WARNING, "slicer: no stream analyser for maker type %d; appending all data", makerType_);
            *tailLength = length;
            return kNoAnalyser;
        }
    }
    if (handle_ == -1) {
        // Found before (the analyser is gone), or never made: nothing more to cut.
        *tailLength = length;
        return found_ != 0 ? laterKeyFrame_ : kNoAnalyser;
    }
    int32_t result = makerType_ == kMakerZervane ? AnalyseZervane(length, data, tailLength)
                                                 : AnalyseAnalyzeData(length, data, tailLength);
    return result < 0 ? kNotFound : result;
}

// Adds up the frame lengths from the cut frame on. A non-video frame of 100 bytes, a cut frame of
// 5000 and then frames of 800 and 200 give 6000, since the count restarts at the cut frame. One
// more key frame of 4000 makes it 10000 and the result 1. The sum is only the fallback for
// TailFrom.
int32_t CSliceFrameAnalyse::AnalyseZervane(int32_t length, const uint8_t* data, int32_t* tailLength)
{
    Zervane_InputData(handle_, data, length);
    int64_t tail = 0;
    uint32_t cutSequence = 0;
    ZERVANE_FRAME_INFO info{};
    while (Zervane_GetNextFrame(handle_, &info) == 0) {
        if (info.frameLength == 0 || info.present == 0) {
            // An entry without length or data adds nothing to the block and must not become the
            // cut frame.
            continue;
        }
        if (info.frameKind != 1) {
            tail += info.frameLength;
        } else if (info.frameSubKind == 0) {
            if (found_ == 0) {
                if (static_cast<int64_t>(info.timeSeconds) >= cutTime_) {
                    found_ = 1;
                    cutSequence = static_cast<uint32_t>(info.sequence);
                    cutFrameSequence_ = cutSequence;
                    cutFrameSeconds_ = info.timeSeconds;
                    tail = laterKeyFrame_ != 0 ? tail + info.frameLength : info.frameLength;
                }
            } else {
                laterKeyFrame_ = 1;
                tail += info.frameLength;
            }
        } else if (found_ != 0) {
            tail += info.frameLength;
        }
    }
    if (found_ != 0) {
        *tailLength = TailFrom(data, length, cutSequence, tail);
    }
    return FinishBlock();
}

// Ends the work on one block. Without a cut frame the analyser stays, because a frame may continue
// in the next block.
int32_t CSliceFrameAnalyse::FinishBlock()
{
    if (found_ == 0) {
        return -1;
    }
    // Found: the analyser has done its work.
    int32_t later = laterKeyFrame_;
    // This call clears both flags, so laterKeyFrame_ is read before it and found_ is set again
    // after it for ResumeOffset.
    DestroyAnalyser();
    found_ = 1;
    return later;
}

// Stops at the first key frame that reaches the cut time and leaves the remaining packets unread,
// as FinishBlock then destroys the analyser. A later key frame is therefore not noticed, and a
// found cut gives 0. If the header is not in this block, the packet's own size is the tail, up to
// the block's length.
int32_t CSliceFrameAnalyse::AnalyseAnalyzeData(int32_t length, const uint8_t* data, int32_t* tailLength)
{
    HIKANA_InputData(handle_, data, static_cast<uint32_t>(length));
    HIKANA_PACKET packet{};
    while (HIKANA_GetOnePacketEx(handle_, &packet) == 0) {
        if (packet.packetType == HIKANA_PACKET_KEY_FRAME && packet.packetSize != 0 &&
            PacketSeconds(packet) >= cutTime_) {
            found_ = 1;
            cutFrameSequence_ = packet.sequence;
            cutFrameSeconds_ = PacketSeconds(packet);
            *tailLength = TailFrom(data, length, packet.sequence, packet.packetSize);
            break;
        }
    }
    return FinishBlock();
}
