// One port of the player-SDK stand-in: the decoder engine behind both front ends. A port takes
// stream bytes into a bounded input queue (the source buffer: input is refused when it would not
// fit), decodes them on its own thread and hands every picture (planar 4:2:0) and sound block
// (16-bit PCM) to the decode callback. It can also record what it plays (PlayedRecord), play a
// record file, and show its pictures in a video surface itself.
//
// A live stream (the default open mode) shows the newest pictures it has: its decoding thread
// takes all the input that waits and, when the video waiting to be decoded spans more than
// kPsdkLiveLagMs, drops the pictures (and sound) before the newest key frame among it without
// decoding them; when none waits, or what follows it is still too much, it goes on from the next
// key frame (the pictures before it are skipped). A file stream (kPsdkStreamFile) and a played
// file lose nothing.
//
// A port lasts as long as the process; a playback lasts from the opening of a stream or a file to
// its close. What the port keeps for itself (its number, callbacks, chroma order, volume, counters)
// stays from one playback to the next; what one playback sets (its speed, pause and frame steps,
// played time, open mode, picture hold, colour, sound, newest picture, recording, the file it
// plays) ends with it, so every stream or file opens at normal speed, unpaused, with nothing
// played. What is set while no stream is open (the open mode, the picture hold, the colour) is what
// the next one opens with.
//
// Threads: the methods are called from any thread; the decode callback, the analytics callback
// and the file-end callback run on the port's decoding thread ("psdk-port"), a played file is
// read on a reader thread ("psdk-file"). No port lock is held while a callback runs. A stop or
// close asked from one of the port's callbacks does not wait for the decoding thread, which ends
// when the callback returns; that thread cannot play the port again.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/playsdk/mediademux.h"
#include "platform/playsdk/picturecolour.h"
#include "platform/playsdk/playedrecord.h"
#include "platform/playsdk/psdktypes.h"

class HeldPicture;
class IMediaDemux;
class MediaDecoder;
struct DecodedPicture;
struct DecodedSound;

class PsdkPort {
public:
    explicit PsdkPort(long port);
    ~PsdkPort();
    PsdkPort(const PsdkPort&) = delete;
    PsdkPort& operator=(const PsdkPort&) = delete;

    long number() const { return port_; }

    // Opens a stream with its head (may be empty) and a source buffer of that many bytes.
    bool openStream(const uint8_t* head, size_t headSize, long sourceBuffer);
    bool closeStream();
    // Opens a record file (a stream head, if any, then the raw stream) and reads it on a thread.
    bool openFile(const std::string& path);
    bool closeFile();
    bool isOpen() const;

    // The second chroma plane first (V, U) in delivered pictures.
    void setChromaOrderVU(bool vu);
    bool setDecodeCallback(PsdkDecodeCallback callback);
    // Pictures go to this callback by their planes instead of to the decode callback (nullptr:
    // back to the decode callback). A contiguous picture is then made only where the port needs
    // one itself: a window of its own or a colour adjustment.
    bool setPictureCallback(PsdkPictureCallback callback, void* user);
    bool setIvsCallback(PsdkIvsCallback callback, long user);
    bool setFileEndCallback(PsdkFileEndCallback callback, void* user);
    bool setFileRefCallback(PsdkFileRefCallback callback, void* user);
    bool setDrawCallback(PsdkDrawCallback callback, long user);
    // The open mode (kPsdkStreamLive, kPsdkStreamFile) of the open stream, or of the next one while
    // none is open; a stream opens live unless told otherwise. The decoder setting is kept for the
    // callers that set it.
    bool setStreamOpenMode(long mode);
    bool setDecoderSetting(long value);
    // The decoder's pictures the planes callback's caller keeps at most (PsdkKeepPicture: its
    // ring and what its windows show); 0, the default, is no bound. With a bound the decoder
    // makes its picture buffers once, for those and for what decoding holds itself, and a
    // picture waits for one of them to come back instead of taking another: the stream's input
    // waits meanwhile (a live stream drops what is stale, as when it falls behind). A wait longer
    // than kPsdkPictureRoomWaitMs decodes anyway. It belongs to the playback (set before the
    // stream opens, it is the next one's).
    bool setPictureHold(int pictures);

    // Starts decoding, or goes on decoding, at normal speed and unpaused; a window (a video-surface
    // handle, 0 = none) also gets the pictures, paced by their rate.
    bool play(uint32_t window);
    bool stop();
    bool pause(bool on);
    // Playing speed of the open stream or file: -4..4 steps from normal, each step doubles or
    // halves; false (and no step) when none is open.
    bool fast();
    bool slow();
    // The steps from normal the open playback plays at (0 when none is open).
    int speed() const;
    // One picture forward while paused (pauses first).
    bool oneByOne();
    // Shows the newest picture in the window again.
    bool refresh();
    // Bytes waiting in the source buffer (kind 1) or pictures waiting to be shown (0 here).
    long bufferValue(long kind) const;
    // Time of the last delivered picture: milliseconds since the stream's first one, and its UTC
    // milliseconds when the stream carries times (else 0).
    int64_t playedMs() const;
    int64_t playedUtcMs() const;

    // False when the stream is not open or the bytes would overflow the source buffer.
    bool inputData(const uint8_t* data, size_t size);
    // Bytes still waiting in the source buffer (0 once the decoder has taken everything).
    long sourceBufferRemain() const;
    bool resetSourceBuffer();

    // Position in a played file, 0..1.
    bool setPlayPos(float position);
    float playPos() const;

    // The port's volume, kept from one playback to the next.
    bool setVolume(uint16_t volume);
    uint16_t volume() const;
    // The colour of the open stream's pictures, or of the next stream's while none is open.
    bool setColor(int brightness, int contrast, int saturation, int hue);
    bool getColor(int* brightness, int* contrast, int* saturation, int* hue) const;
    bool pictureSize(long* width, long* height) const;
    bool playSound();
    bool stopSound();
    bool soundOn() const;

    // Records what the port plays into a new file: the stream head (when there is one), then the
    // stream's frames as they are played, from the key frame at or before the picture shown now
    // (PlayedRecord).
    bool startRecord(const std::string& path);
    bool stopRecord();

    // The newest decoded picture (planar 4:2:0 in the delivered order) for snapshots.
    bool lastPicture(std::vector<uint8_t>* picture, int* width, int* height) const;

    uint64_t decodedPictures() const;
    // Pictures of a live stream dropped before decoding, since the port was made.
    uint64_t droppedPictures() const;
    // Decoded units a live stream keeps for their buffers; read while the port is stopped.
    size_t spareUnits() const { return spareUnits_.size(); }
    // Of those, the ones whose buffer has room for bytes; read while the port is stopped.
    size_t spareUnitsWithRoomFor(size_t bytes) const;
    // The picture buffers the port's decoder has made and not given back; read while the port is
    // stopped.
    size_t pictureBuffers() const;
    // Whether the port holds a decoder (a played stream's; a closed port has let go of it, of its
    // stream reader and of the units and chunks it kept).
    bool holdsDecoder() const;

private:
    struct Chunk {
        std::vector<uint8_t> bytes;
    };
    // A chunk for bytes of that size, from spares_ when there is one; requires lock_.
    Chunk takeChunk(const uint8_t* data, size_t size);

    void decodeLoop();
    // Hands a chunk to the demux (once the stream's kind is known); false while it is not.
    bool feedDemux(const Chunk& chunk);
    // Gives a decoded chunk back for the next input.
    void spareChunk(Chunk&& chunk);
    void spareUnit(MediaUnit&& unit);  // keeps a decoded unit's buffer for the next units
    // Live: takes every chunk waiting in the source buffer into pending_ without blocking; false
    // when decoding stops.
    bool takeWaitingInput();
    // Live: decodes the pending units in order, dropping stale ones before each video unit.
    void decodePending();
    // Live: drops the units before the newest pending key frame when the video waiting spans
    // more than kPsdkLiveLagMs, and the pictures up to the next key frame when even that is too
    // much or none waits; analytics units stay.
    void dropStaleUnits();
    // Before a unit that decodes a picture, with a picture hold: waits until the decoder has a
    // buffer free (kRoom, also when the wait has lasted too long), input arrives (kInput, when
    // asked for: a live stream drops before it waits on) or decoding stops (kStop).
    enum class RoomWait { kRoom, kInput, kStop };
    RoomWait waitForPictureRoom(bool wakeOnInput);
    // The decoder's room callback: a picture buffer came back (any thread).
    static void pictureRoomReturned(void* port);
    void fileLoop(std::string path, uint64_t startOffset);
    // Decodes a unit (its pictures shown at the stream's pace) or hands its analytics on; the
    // unit is played when its first picture is shown, or else once it has been handled.
    void handleUnit(const MediaUnit& unit);
    // The unit being handled has been played: the playback's recording takes it (the second
    // requires lock_).
    void notePlayed();
    void notePlayedLocked();
    void deliverPicture(const DecodedPicture& picture);
    void deliverSound(const DecodedSound& sound);
    // Waits until the next picture is due at the stream's rate and not held by a pause (a pause
    // while it waits holds it too); false when decoding stops. Requires lock_ held through lock,
    // which it is again on return.
    bool pace(int rate, std::unique_lock<std::mutex>& lock);
    void show(const std::vector<uint8_t>& picture, int width, int height);
    std::vector<uint32_t> rgb_;  // the decoding thread's picture for a draw callback
    void stopFileReader(std::unique_lock<std::mutex>& lock);
    void stopDecoder(std::unique_lock<std::mutex>& lock);
    // Joins a decoding thread stopped from its own callback; false (and nothing joined) when
    // called on that thread. Requires lock_ held through lock; unlocks it while joining.
    bool joinRetired(std::unique_lock<std::mutex>& lock);
    // Drops the units an ended decoding thread had taken. Requires lock_ held.
    void forgetPending();
    // Lets go of what decoding made for the stream: the decoder, the stream reader, the kept units
    // and chunks and the working buffers. Requires lock_ held and no decoding thread running (or
    // called by that thread as it ends).
    void releaseDecoding();
    // The decoding thread's body (decodeLoop runs it, then lets go of the decoder of a port closed
    // from one of its callbacks).
    void decodeRun();

    // The port whose decoding thread this is, null on every other thread.
    static thread_local const PsdkPort* decodingPort_;

    // What is set for a playback before or while it plays: set while no stream is open, it is the
    // next playback's.
    struct PlaybackSettings {
        long openMode = kPsdkStreamLive;
        int pictureHold = 0;
        PictureColour colour;
    };
    // One playback: made when a stream or a file opens, from what was set for it, and dropped when
    // it closes. Nothing else of a playback is kept anywhere, so nothing of it outlasts it.
    // A playback's source buffer: the input waiting for the decoding thread, and, live, the bytes
    // of the units that thread took from it and has not decoded yet (they still count in it), and
    // a reset of it the thread has still to apply.
    struct SourceBuffer {
        // A vector, so that a live stream's burst of chunks and the decoding thread's swap of them
        // keep their room (a deque's blocks would be made on the receiving thread and freed on the
        // decoding thread).
        std::vector<Chunk> queue;
        long queued = 0;  // the bytes in queue
        long pendingBytes = 0;
        bool discardPending = false;

        long held() const { return queued + pendingBytes; }
        void clearQueue()
        {
            queue.clear();
            queued = 0;
        }
        // The units the decoding thread had taken are gone: their bytes count no more.
        void forgetPending()
        {
            pendingBytes = 0;
            discardPending = false;
        }
    };
    struct Playback {
        Playback() = default;
        explicit Playback(const PlaybackSettings& next) : settings(next) {}

        PlaybackSettings settings;
        std::vector<uint8_t> head;  // the stream head it opened with
        long capacity = 0;          // of its source buffer
        SourceBuffer source;
        uint32_t window = 0;  // where it is shown (0: nowhere)
        int speed = 0;        // steps from normal: each doubles or halves
        bool paused = false;
        int steps = 0;  // pictures let through while paused
        bool sound = false;
        // The time of its last delivered picture: since its first one, and the UTC time of that
        // first one when the stream carries times (0 when not).
        int64_t playedMs = 0;
        int64_t baseUtcMs = 0;
        // Its newest picture shown, for snapshots and refreshes (kept only while it is shown in the
        // port's window), and the size of the pictures decoded.
        std::vector<uint8_t> last;
        int lastWidth = 0, lastHeight = 0;
        PlayedRecord record;
        // A played file (none for a stream): its path, size, where its stream begins, the offset
        // its reader reached and whether the reader reached its end.
        std::string filePath;
        uint64_t fileSize = 0;
        uint64_t fileDataStart = 0;
        uint64_t fileOffset = 0;
        bool fileDone = false;
    };
    // The settings a call changes now: the open playback's, or the next one's. Requires lock_.
    PlaybackSettings& settings() { return open_ ? playback_.settings : next_; }
    const PlaybackSettings& settings() const { return open_ ? playback_.settings : next_; }

    const long port_;
    mutable std::mutex lock_;
    std::condition_variable changed_;        // input queued, space freed, stop asked
    std::condition_variable paceWake_;       // stop or pause asked, for the wait until a picture is due
    bool open_ = false;                      // guarded by lock_
    Playback playback_;                      // guarded by lock_: the open one's (a fresh one while none is)
    PlaybackSettings next_;                  // guarded by lock_: what the next playback opens with
    bool playing_ = false;                   // guarded by lock_
    long decoderSetting_ = 0;                // guarded by lock_
    bool roomReturned_ = false;              // guarded by lock_: a picture buffer came back
    PsdkFileRefCallback fileRef_ = nullptr;  // guarded by lock_
    void* fileRefUser_ = nullptr;            // guarded by lock_
    PsdkDrawCallback draw_ = nullptr;        // guarded by lock_
    long drawUser_ = 0;                      // guarded by lock_
    bool stopDecode_ = false;                // guarded by lock_
    bool vuOrder_ = false;                   // guarded by lock_
    std::vector<Chunk> spares_;              // guarded by lock_: decoded chunks, for reuse
    PsdkDecodeCallback callback_ = nullptr;  // guarded by lock_
    PsdkPictureCallback planes_ = nullptr;   // guarded by lock_
    void* planesUser_ = nullptr;             // guarded by lock_
    PsdkIvsCallback ivs_ = nullptr;          // guarded by lock_
    long ivsUser_ = 0;                       // guarded by lock_
    PsdkFileEndCallback fileEnd_ = nullptr;  // guarded by lock_
    void* fileEndUser_ = nullptr;            // guarded by lock_
    uint16_t volume_ = 0xFFFF;               // guarded by lock_
    uint64_t decoded_ = 0;                   // guarded by lock_
    uint64_t dropped_ = 0;                   // guarded by lock_
    // Played file: the reader thread.
    std::thread fileThread_;
    bool stopFile_ = false;  // guarded by lock_

    // Owned by the decoding thread while it runs.
    std::thread decodeThread_;
    // A decoding thread stopped from one of its callbacks, still running to its end; guarded by
    // lock_. play, stop and close join it (from another thread) before a new one starts.
    std::thread retired_;
    std::unique_ptr<IMediaDemux> demux_;
    std::unique_ptr<MediaDecoder> decoder_;
    MediaUnit unit_;                  // the demux's units, in one buffer used again
    std::vector<uint8_t> probeHead_;  // the stream head the demux is chosen with
    bool live_ = false;
    // Live: chunks being demuxed, units demuxed and not yet decoded (in stream order, the whole
    // pictures among them counted), decoded units kept for their buffers, and whether this run has
    // dropped.
    std::vector<Chunk> taken_;
    std::deque<MediaUnit> pending_;
    size_t pendingVideo_ = 0;
    std::vector<MediaUnit> spareUnits_;
    bool droppedInRun_ = false;
    // Live, after a drop to the next key frame: non-key pictures are skipped (skipToKey_), or will
    // be once the key frame kept at the front has been decoded (skipAfterKey_).
    bool skipToKey_ = false;
    bool skipAfterKey_ = false;
    std::vector<uint8_t> probe_;
    std::vector<uint8_t> out_;
    const MediaUnit* handling_ = nullptr;  // the unit being handled until it has been played
    int64_t showDue_ = 0;                  // steady ms when the next picture is due
    // Steady ms when the wait for a picture buffer began, 0 when none waits.
    int64_t roomWaitStart_ = 0;
};

// Keeps a picture a planes callback was handed (width x height, 4:2:0) past the call, by
// reference: within a port's callback, when the planes are the decoder's own picture (later
// pictures are decoded into other buffers). Null for other planes (the port's contiguous copy, a
// caller's own, a converted picture), which the caller copies if it wants them, and without memory.
std::shared_ptr<const HeldPicture> PsdkKeepPicture(const PSDK_PICTURE_PLANES& planes, int width, int height);

// A live stream whose video waiting to be decoded spans more than this drops to its newest
// pending key frame; while more than kPsdkLiveCatchUpPictures wait, pictures leave a tenth faster
// than the stream's rate, so what is left after a drop is caught up.
constexpr int64_t kPsdkLiveLagMs = 400;
constexpr size_t kPsdkLiveCatchUpPictures = 2;
// The longest wait for a picture buffer under a picture hold before the picture is decoded into
// a buffer more (a holder that lets go of nothing).
constexpr int64_t kPsdkPictureRoomWaitMs = 2000;

// The two SDKs have port spaces of their own: 0 .. kPsdkMaxPorts - 1 each. Ports live until the
// process ends; the maker's SDK delivers U before V, the second vendor's V before U.
constexpr long kPsdkMaxPorts = 1024;
// The time between two pictures of a stream of `rate` pictures a second played `speed` steps from
// normal.
int64_t PsdkPicturePeriodMs(int rate, int speed);
enum class PsdkVendor { kMaker = 0, kSecond = 1 };
PsdkPort* PsdkFindPort(PsdkVendor vendor, long port);
// Calls fn for every port of the vendor made so far.
void PsdkForEachPort(PsdkVendor vendor, void (*fn)(PsdkPort&));
