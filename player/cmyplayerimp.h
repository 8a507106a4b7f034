// The implementation of one player: its SDK port and provider, the ring of decoded pictures and
// their pacing, the window list with renderers and overlays, colour, rotation, region, and the
// frame timer (the SDKs record what they play). Its methods are in cmyplayerimp.cpp (life, port, stream, settings),
// cmyplayerring.cpp (the ring and its pacing) and cmyplayerwindows.cpp (windows and overlays).
//
// Threads: the client's threads call the methods; the decode callback runs on the SDK's
// decoding thread, the frame tick on a frame-timer worker. The player lock guards everything
// but the port and provider; lock order is worker, then player, then renderer. The decode
// callback retimes the timer and queues sound only after releasing the player lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "base/utils/blockpool.h"
#include "platform/playsdk/mediadecoder.h"
#include "platform/playsdk/psdktypes.h"
#include "player/cvideotimer.h"
#include "player/osd.h"
#include "player/ovelaplayer.h"
#include "player/videorender.h"

class PsdkPort;

// A slot of the player's ring. The picture is the decoder's own, kept by reference, when decoded
// is set (nothing was copied: the windows' surfaces get frames that refer to its planes); else the
// contiguous frame (the player's own copy, where it adjusts the colour or turns the picture, or of
// a picture handed as bytes), handed to the windows' surfaces by reference. A slot keeps its
// frame's buffer while it holds a decoded picture, for its next copy.
struct RingPicture {
    std::shared_ptr<VideoFrame> frame;
    std::shared_ptr<const HeldPicture> decoded;
};

struct PLAY_WND_INFO {
    int state = 1;  // 1 playing, 2 paused
    int width = 0;
    int height = 0;
    OvelaHwnd window = 0;
    std::unique_ptr<VideoRender> renderer;
    long port = 0;
    std::unique_ptr<OSD_LIST> osd;
    int rateOsdId = -1;
};

class CMyPlayerImp {
public:
    CMyPlayerImp(long port, OvelaPlayerProvider provider);
    virtual ~CMyPlayerImp();
    CMyPlayerImp(const CMyPlayerImp&) = delete;
    CMyPlayerImp& operator=(const CMyPlayerImp&) = delete;

    // Shared by copies of the exported object; the last release deletes it.
    void addRef() { refs_.fetch_add(1); }
    void release();

    int setDecodeHead(const char* head, int len);
    int setModel(int model);
    int setBufferSize(int frames);
    int addWindow(OvelaHwnd wnd);
    // Tests: which renderer draws the window (VideoRender::kind), none when it is not added.
    const char* rendererOf(OvelaHwnd wnd);
    int removeWindow(OvelaHwnd wnd);
    int play(OvelaHwnd wnd);
    int pause(OvelaHwnd wnd);
    int inputData(const char* data, int len);
    int setRate(int fps);
    int setWidth(OvelaHwnd wnd, int width);
    int setHeight(OvelaHwnd wnd, int height);
    void setOsdEnable(int enable);
    int setOSDTxt(OvelaHwnd wnd, const OSD_INFO_TXT* info, int blink);
    int unsetOSDTxt(OvelaHwnd wnd, int id);
    int setOSDImg(OvelaHwnd wnd, const OSD_INFO_IMG* info, int blink);
    int unsetOSDImg(OvelaHwnd wnd, int id);
    int setRateOsdTxt(const OSD_INFO_TXT* info);
    int setColor(int brightness, int contrast, int saturation, int hue);
    int getColor(int* brightness, int* contrast, int* saturation, int* hue);
    int openSound();
    int setVolume(unsigned short volume);
    unsigned short getVolume();
    int snapPicture(const char* path, int format);
    int startRecord(const char* path, int type);
    int stopRecord();
    int setRotateAngle(int rotation);
    int verticalSyncEnable(int enable);
    int setDisplayRegion(const OVELA_RECT* region, OvelaHwnd wnd, int enable);
    int getPictureSize(long* width, long* height);
    int setRemainLastPicFlag(bool remain);
    int registerDrawFun(OvelaHwnd wnd, OvelaDrawHook hook, long user);
    int setIVSCallBack(OvelaIvsCallback callback, long user);

    // The decode callback both SDKs call.
    static void onDecodedFrame(long port, char* data, long size, PSDK_FRAME_INFO* info, long reserved1, long reserved2);
    // The pictures both SDK ports hand by their planes.
    static void onDecodedPlanes(long port, const PSDK_PICTURE_PLANES* planes, PSDK_FRAME_INFO* info, void* user);
    // The frame timer's callback.
    static void onFrameTimer(TIMER_ITEM* item, void* user, int late);
    // The overlay routine renderers call on the composed picture.
    static void drawOsd(CDrawContext* dc, int width, int height, void* user, PLAY_WND_INFO* entry);

    // One decoded frame, one tick: what the callbacks above do for this player.
    void decoded(char* data, long size, const PSDK_FRAME_INFO& info);
    // A picture by its planes (Y, U, V): the decoder's own picture kept by reference in the ring's
    // write slot, or copied once into it where the player adjusts or turns it.
    void decodedPlanes(const PSDK_PICTURE_PLANES& planes, const PSDK_FRAME_INFO& info);
    // The frame tick; with the timer's item, a tick that finds nothing to show makes the timer
    // idle until a picture arrives, and one whose player has no window that shows pictures (all
    // hidden, of no size or paused) makes it idle until a window shows.
    void frameTick(int late, TIMER_ITEM* item = nullptr);

    // State for tests.
    struct Pacing {
        int depth;
        int available;
        int interval;
        bool preBuffering;
        bool ring;
        int width;
        int height;
        int rate;
        bool timerIdle;    // the frame tick found nothing to show and rests its timer
        bool timerHidden;  // no window shows pictures: the timer rests, the newest picture is kept
    };
    Pacing pacing();
    long port() const { return port_; }

private:
    // What a window's renderer calls when its window shows again: it outlives the player in hooks
    // that may be running, and forgets the player when it goes.
    struct ShownWaker {
        std::mutex lock;
        CMyPlayerImp* player = nullptr;  // guarded by lock
    };

    PLAY_WND_INFO* findWindow(OvelaHwnd wnd);  // requires lock_
    OSD_LIST* osdList(PLAY_WND_INFO* entry);   // the entry's list, made on first use; requires lock_
    int recreateRing(int depth);               // requires lock_
    // A frame for the ring's write slot that no surface holds any more; requires lock_.
    std::shared_ptr<VideoFrame> writableFrame(std::shared_ptr<VideoFrame> slot);
    // True when a playing window's renderer shows pictures now (its window is not hidden);
    // requires lock_.
    bool windowCanShow() const;
    // A window may show pictures again (shown, played, added): a timer that rests while no window
    // shows is due at once, so the newest picture appears without waiting. Without the player lock.
    void windowShown();
    // Drops every buffered picture but the newest (no window shows them); requires lock_.
    void keepNewestOnly();
    // The frame tick has passed the picture due (shown or late): the slot passed before it lets go
    // of its decoder picture unless a new picture waits in it. Requires lock_.
    void passDue();
    // Whether the slot holds a picture not yet passed; requires lock_.
    bool waiting(int slot) const;
    // Makes the slot's contiguous frame from the decoded picture it holds by reference (the
    // picture is to be turned); false without memory. Requires lock_.
    bool makeContiguous(RingPicture& slot);
    int openStream();
    // The SDK port behind this player (nullptr for an unknown provider) and the hand-over of
    // its pictures by their planes.
    PsdkPort* sdkPort() const;
    void takePlanes();
    // Tells the port how many decoder pictures the ring and the windows hold at most; requires lock_.
    void holdPictures();
    // The colour panel's adjustment of the second vendor's pictures, in place.
    void adjustColour(uint8_t* luma, uint8_t* first, uint8_t* second, size_t lumaSize) const;
    // Puts a picture of size bytes into the ring and retimes the frame timer; the player lock
    // must not be held. keep() may give the picture by reference (called under the player lock;
    // null: it is copied); else fill writes the slot's bytes, Y, U, V.
    template <typename Fill, typename Keep>
    void storePicture(const PSDK_FRAME_INFO& info, size_t size, const Fill& fill, const Keep& keep);

    const long port_;
    const OvelaPlayerProvider provider_;
    std::atomic<int> refs_{1};
    std::recursive_mutex lock_;  // the player lock

    char head_[kPsdkHeadSize] = {};
    int model_ = 2;
    int depth_ = 8;
    // The ring: depth pictures; empty = none. A shown frame goes to the windows' surfaces by
    // reference; a slot whose frame a surface still holds gets another frame (from spares_)
    // before it is written again, so a frame is never written once it is shown.
    std::vector<RingPicture> ring_;
    std::vector<std::shared_ptr<VideoFrame>> spares_;
    // The blocks of the frames that carry a decoder picture to the windows by reference: they
    // come back here when the windows let go of them (on the windows' threads).
    std::shared_ptr<BlockPool> referenceFrames_ = std::make_shared<BlockPool>(8);
    int lastSlot_ = -1;  // ring slot of the newest picture that entered it, -1 none
    // Ring slot of the picture the frame tick passed last (shown or late), -1 none: it keeps its
    // decoder picture (snapshots take it when none waits); every slot passed before lets go of its
    // own, so the decoder's buffers hold the pictures waiting and this one, not the whole ring.
    int passedSlot_ = -1;
    int available_ = 0;
    int writeIndex_ = 0;
    int readIndex_ = 0;
    bool preBuffering_ = true;
    int width_ = 352;
    int height_ = 288;
    int rate_ = 25;
    size_t frameSize_ = 352 * 288 * 3 / 2;
    int frameType_ = PSDK_FRAME_I420;
    CVideoTimer timer_;
    // The frame tick found nothing to show and made its timer idle: the next picture wakes it.
    bool timerIdle_ = false;
    // The frame tick found no window that shows pictures and made its timer idle: a window that
    // shows wakes it (windowShown); meanwhile only the newest picture is kept.
    bool timerHidden_ = false;
    std::shared_ptr<ShownWaker> waker_ = std::make_shared<ShownWaker>();
    int interval_ = 40;
    bool opened_ = false;
    // Read by the decoding thread without the player lock.
    std::atomic<int> brightness_{64}, contrast_{64}, saturation_{64}, hue_{64};
    std::atomic<bool> playCtrlPlaying_{false};
    int rotation_ = 0;
    OVELA_RECT region_ = {0, 0, 0, 0};
    int osdEnable_ = 0;
    bool remainLast_ = false;
    std::vector<std::unique_ptr<PLAY_WND_INFO>> windows_;
};
