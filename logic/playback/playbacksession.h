// CPlaybackSession: one recorded stream of the playback processor. Its data comes from an RTP
// receive unit (a media server's stream) or from a device SDK through a device visitor (a direct
// stream). A playback feeds the window's decode channel through a block queue that the session's
// own thread drains; a download writes the download file, in parts of at most the part limit, and a
// resumed download drops what the file already holds with the help of its frame slicer: the file is
// cut where the slicer finds the restarted stream's first kept frame, and the rest is appended.
//
// A download never overwrites a file that already exists: a new download or a new part that would
// land on an existing name fails (new download) or takes the next free name (new part). A finished
// part is flushed to disk and closed before the next one is opened.
//
// Threads: DealNetData runs on the RTP thread or an SDK callback thread, run() on the session's
// thread, the rest on the processor's thread. The session lock guards the file, the decoder
// feeding, the end and the seek; the queue has its own lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "base/utils/threadbase.h"
#include "logic/device/devicevisitor.h"
#include "logic/media/rtpcommunit.h"
#include "logic/playback/playbackdataqueue.h"
#include "logic/playback/sliceframeanalyse.h"

class CPlaybackSession;

// What a playback session plays and where it comes from: the processor fills it when it sets the
// session up, before any data arrives, and it stays as it is while the session's, the RTP and the
// SDK threads read it.
struct PLAYBACK_SOURCE {
    int32_t isDevice = 0;
    int32_t fileIndex = 0;
    int32_t playbackId = 0;
    int32_t mode = 0;
    int32_t windowIndex = -1;
    int64_t connectionKey = 0;  // the RTSP connection (server sessions)
    int32_t cmsSession = 0;
    char mediaUrl[512] = {};
    uint32_t token = 0;
    std::string deviceKey;  // the device visitor (direct sessions)
    RECORD_ENTRY entry{};
    int32_t channel = 0;
    int64_t startTime = 0;
    int64_t endTime = 0;
};

// Events a session raises to its listener.
enum PlaybackEvent : int32_t {
    PBE_DECODER_NOT_OPENED = 1,
    PBE_FINISHED = 3,
    PBE_PROGRESS = 4,
    PBE_SERVER_LOST = 6,
    PBE_NO_RIGHT = 7,
    PBE_UNKNOWN_ID = 8,
    PBE_STREAM_ENDED = 9,
    PBE_STOPPED_BY_CMS = 10,
    PBE_DEVICE_DISCONNECTED = 11,
    PBE_EMPTY_MARKER = 12,
    PBE_NO_SECOND_RIGHT = 13,
    PBE_PART_DONE = 14,
    PBE_DOWNLOAD_DONE = 15,
};

// The playback processor, as its sessions see it.
class IPlaybackListener {
public:
    // value: bytes for progress, else 0. Called on the session's, the RTP, an SDK or the processor's
    // thread.
    virtual void OnPlaybackEvent(int32_t event, CPlaybackSession* session, int64_t value) = 0;
    // pause 1: stop the source, 0: let it go on. 1 when the request was issued, -1 for no session.
    virtual int32_t PauseSource(CPlaybackSession* session, int32_t pause) = 0;

protected:
    ~IPlaybackListener() = default;
};

// The size at which a download continues in a new file part (2,097,152,000 bytes); tests set a
// smaller one. Zero or less puts the default back.
void SetDownloadPartLimit(int64_t bytes);
int64_t DownloadPartLimit();

class CPlaybackSession : public IRTPCommListener, public ThreadBase, public IDevPlaybackListener {
public:
    static constexpr int64_t kDefaultPartLimit = 0x7D000000;
    static constexpr uint32_t kBlockLimit = 2000;
    static constexpr uint32_t kSpareBlocks = 20;
    static constexpr int32_t kHeadSize = 40;
    static constexpr uint32_t kProgressStep = 10240;
    static constexpr int32_t kMakerOwn = 1;
    static constexpr int32_t kMakerVendor = 2;
    static constexpr size_t kResumeCarry = 0x200000;

    CPlaybackSession(int32_t sessionId, const char* id, int32_t makerType, int32_t download, int32_t direct);
    ~CPlaybackSession() override;

    // IRTPCommListener: an empty delivery ends the stream, or raises event 12 when its packet
    // carries the marker bit.
    int32_t OnData(int32_t unitId, const uint8_t* data, int32_t length, CRTPPacket* packet) override;
    int32_t OnClosed(int32_t) override { return 0; }

    // IDevPlaybackListener
    int32_t OnPlaybackData(int32_t handle, const uint8_t* data, int32_t length) override;
    void OnPlaybackPos(int32_t handle, int32_t total, int32_t position) override;
    void OnDeviceDisconnect(int32_t reason) override;

    // Ends a wait for queue space on the delivering thread (and any later one), so that the thread
    // can be stopped or the unit taken off it.
    void RequestStop() { stopFlag_.store(1); }
    // ThreadBase: stop also ends a wait for queue space and closes the decoder's stream.
    bool stop() override;
    int run() override;

    // Starts the session thread unless it runs (again after it ended by itself).
    void StartThread();
    bool ThreadRunning() const { return state() == kRunning; }

    void SetListener(IPlaybackListener* listener) { listener_ = listener; }
    // Opens folder + current file name, appending or (for a new file) creating it; an existing
    // file is never truncated. 0, or -1.
    int32_t OpenDownloadFile(int32_t append);
    // Keeps the folder and the name template; the template is split at its last "." into base
    // name and extension.
    void SetDownloadPath(const char* folder, const char* nameTemplate);
    void SetSpanTimes(int64_t start, int64_t end);
    // Scans the existing file for the resume: 0 with the last frame kept, else resume mode off.
    int32_t ScanExistingFile(const char* path);
    void PrimeResume(int32_t frameSequence, int64_t lastFrameTime);
    // 2 when the stream had ended (the source must be restarted), else 1.
    int32_t ResetForSeek(uint32_t bytePosition);

    // A seek of a server stream: from the seek request until the media server's answer, what the
    // RTP unit delivers is held back, for packets the server sent before it moved may still arrive
    // (UDP, or queued on the TCP data connection) and packets from the new position may come before
    // the answer does.
    void HoldForSeek();
    enum class SeekRelease {
        KeepAll,   // the seek was refused: the stream goes on where it was
        DropAll,   // answered without the first sequence number: what came before is old
        KeepFrom,  // answered with the sequence number of the new position's first packet
    };
    // Ends the hold once every seek held for is answered: the held packets the last seek keeps go
    // on in the order they came (on the calling thread); with KeepFrom, packets older than `first`
    // that still come later are dropped too.
    void ReleaseSeekHold(SeekRelease how, uint16_t first = 0);
    static constexpr size_t kMaxHeldBytes = 0x400000;

    int32_t DealNetData(const uint8_t* data, int32_t length);
    void DealDataFinished();

    CRTPCommUnit* Unit() { return unit_.get(); }
    int32_t SessionId() const { return sessionId_; }
    const std::string& Id() const { return id_; }
    int32_t MakerType() const { return makerType_; }
    int32_t IsDownload() const { return download_; }
    int32_t IsDirect() const { return direct_; }
    std::string FolderPath(const std::string& name) const;
    const std::string& CurrentFileName() const { return currentName_; }
    const std::string& PreviousPartName() const { return previousName_; }
    void SetCurrentFileName(const std::string& name) { currentName_ = name; }
    const std::string& Folder() const { return folder_; }
    const std::string& NameTemplate() const { return nameTemplate_; }
    int64_t WrittenBytes() const { return written_; }
    void SetWrittenBytes(int64_t bytes) { written_ = bytes; }
    uint64_t ReceivedBytes() const { return received_.load(); }
    void SetReceivedBytes(uint64_t bytes) { received_.store(bytes); }
    int64_t SpanStart() const { return reportStart_; }
    int64_t SpanEnd() const { return reportEnd_; }
    int64_t PartStart() const { return partStart_; }
    int64_t PartEnd() const { return partEnd_; }
    bool FileOpen() const { return fd_ >= 0; }
    void SetDeleteFile(bool on) { deleteFile_ = on; }
    void SetResumeMode(bool on) { resumeMode_ = on ? 1 : 0; }
    bool ResumeMode() const { return resumeMode_ != 0; }
    int64_t LastFrameTime() const { return lastFrameTime_; }
    // The time (seconds since 1970) a download's stream was asked to start from; 0 when it plays
    // without a start time.
    void SetStreamFrom(int64_t seconds) { streamFrom_ = seconds; }
    int64_t StreamFrom() const { return streamFrom_; }
    int32_t LastFrameSequence() const { return lastFrameSequence_; }
    CSliceFrameAnalyse& Slicer() { return slicer_; }
    bool Ended() const { return ended_.load() != 0; }
    CPlaybackDataQueue& Queue() { return queue_; }

    // What the session plays, set by the processor before the session's data starts.
    void SetSource(const PLAYBACK_SOURCE& source) { source_ = source; }
    const PLAYBACK_SOURCE& Source() const { return source_; }
    // The media server's RTSP session, from the SETUP answer (empty before it).
    std::string RtspSession() const;
    void SetRtspSession(const char* session);
    // The device SDK's playback handle of a direct session (-1: none); a seek restarts it.
    int32_t DeviceHandle() const { return deviceHandle_.load(); }
    void SetDeviceHandle(int32_t handle) { deviceHandle_.store(handle); }
    // Whether flow control (or the user's pause toggle) has the source paused.
    bool Paused() const { return paused_.load() != 0; }
    void SetPaused(bool paused) { paused_.store(paused ? 1 : 0); }

private:
    struct HeldPacket {
        std::vector<uint8_t> bytes;
        bool hasSequence = false;
        uint16_t sequence = 0;
        bool marker = false;
    };
    // True when a seek holds the packet back or it is older than the new position.
    bool HeldBack(const uint8_t* data, int32_t length, CRTPPacket* packet);
    int32_t Deliver(const uint8_t* data, int32_t length, bool marker);
    void Raise(int32_t event, int64_t value);
    int32_t DealDownload(const uint8_t* data, int32_t length);
    int32_t DealPlayback(const uint8_t* data, int32_t length);
    void KeepForResume(const uint8_t* data, int32_t length);
    // Where the cut frame's header starts in resumeCarry_, or its size when it is not there.
    size_t CutFrameStart() const;
    int32_t StartNewFilePart();
    int32_t WriteAll(const uint8_t* data, size_t length);
    void CloseFile();

    const int32_t sessionId_;
    const std::string id_;
    const int32_t makerType_;
    const int32_t download_;
    const int32_t direct_;
    IPlaybackListener* listener_ = nullptr;
    PLAYBACK_SOURCE source_;
    mutable std::mutex rtspLock_;
    std::string rtspSession_;                // guarded by rtspLock_
    std::atomic<int32_t> deviceHandle_{-1};  // read by flow control on SDK threads
    std::atomic<int32_t> paused_{0};
    std::unique_ptr<CRTPCommUnit> unit_;
    std::mutex lock_;        // the session lock
    std::mutex threadLock_;  // starting and stopping the session thread
    int fd_ = -1;            // guarded by lock_
    uint32_t positionBase_ = 0;
    std::atomic<uint64_t> received_{0};
    uint64_t fed_ = 0;
    std::atomic<int32_t> seekWait_{0};
    std::atomic<int32_t> ended_{0};
    int64_t lastReported_ = 0;
    int32_t firstBlock_ = 1;
    int32_t decoderOpened_ = 0;
    int32_t eventCounter_ = 0;
    int32_t passCounter_ = 0;
    std::atomic<int32_t> stopFlag_{0};
    CPlaybackDataQueue queue_;
    int64_t written_ = 0;
    int64_t spanStart_ = 0;
    int64_t spanEnd_ = 0;
    std::string nameTemplate_;
    std::string folder_;
    std::string previousName_;
    int64_t partStart_ = 0;
    int64_t partEnd_ = 0;
    std::string currentName_;
    int64_t reportStart_ = 0;
    int64_t reportEnd_ = 0;
    std::string baseName_;
    std::string extension_;
    CSliceFrameAnalyse slicer_;
    int32_t resumeMode_ = 0;
    int64_t lastFrameTime_ = 0;
    int64_t streamFrom_ = 0;
    int32_t lastFrameSequence_ = 0;
    // The stream data (without heads) of the blocks a resume dropped last: the frame the stream
    // goes on at may have begun in one of them.
    std::vector<uint8_t> resumeCarry_;
    bool deleteFile_ = true;
    uint8_t streamHead_[kHeadSize] = {};
    bool haveHead_ = false;
    std::mutex holdLock_;  // the seek hold (RTP thread and processor thread)
    bool holding_ = false;
    int32_t seeksUnanswered_ = 0;
    std::vector<HeldPacket> held_;
    size_t heldBytes_ = 0;
    bool fenced_ = false;  // after a KeepFrom release, until a packet from fence_ on comes
    uint16_t fence_ = 0;
};
