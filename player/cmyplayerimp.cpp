// The player's life, its SDK port and stream, what it is fed and records, colour, sound and the
// settings it keeps; the ring and its pacing are in cmyplayerring.cpp, the windows in
// cmyplayerwindows.cpp.
#include "player/cmyplayerimp.h"

#include <cstring>
#include <mutex>
#include <string>

#include "base/log/clogger.h"
#include "base/ov_api/ov_file.h"
#include "base/ov_api/ov_path.h"
#include "platform/playsdk/playm4.h"
#include "platform/playsdk/psdkport.h"
#include "platform/playsdk/reduzi.h"
#include "platform/surface/videosurface.h"
#include "player/caudiothread.h"
#include "player/cbuffermanager.h"

namespace {

// Source buffer size given to both SDKs when their stream is opened.
constexpr long kSourceBuffer = kPsdkDefaultSourceBuffer;
// Decoder pictures a player holds beside those waiting in its ring: the one its windows show and
// the one a window is painting.
constexpr int kShownPictures = 2;

}  // namespace

// Registers the player under its port, so that a decode callback, which reports only the port, can
// find it. Nothing is opened yet; that waits for the first play.
CMyPlayerImp::CMyPlayerImp(long port, OvelaPlayerProvider provider) : port_(port), provider_(provider)
{
    waker_->player = this;
    CBufferManager::instance()->add(port_, this);
}

// Takes the player apart from the outside in: first the wake-up and the callbacks that lead to it,
// then the SDK stream, the sound, the registry entry and the timer. Windows and ring go last, when
// these sources have been shut off.
CMyPlayerImp::~CMyPlayerImp()
{
    {
        // A window that shows from now on wakes nothing; one showing now has woken the timer.
        std::lock_guard<std::mutex> guard(waker_->lock);
        waker_->player = nullptr;
    }
    if (PsdkPort* port = sdkPort()) {
        port->setPictureCallback(nullptr, nullptr);
    }
    if (provider_ == OVELA_PROVIDER_REDUZI) {
        // The callback is removed before the stop and the close, so that sound decoded during the
        // shutdown is not delivered to a player that is going away.
        RDZ_SetDecCallBack(port_, nullptr);
        RDZ_Stop(port_);
        RDZ_CloseStream(port_);
    } else if (provider_ == OVELA_PROVIDER_PLAYCTRL) {
        PlayM4_SetDecCallBack(port_, nullptr);
        PlayM4_Stop(port_);
        PlayM4_CloseStream(port_);
    }
    CAudioThread::instance()->releaseOwner(port_);
    CBufferManager::instance()->remove(port_, this);
    timer_.stop();
    // Taken only now: the registry's lock must not be taken while a player lock is held, and the
    // calls above take locks of their own.
    std::lock_guard<std::recursive_mutex> guard(lock_);
    windows_.clear();
    ring_.clear();
}

void CMyPlayerImp::release()
{
    // fetch_sub returns the count before the subtraction, so 1 marks the last reference and
    // exactly one caller deletes. A caller must not touch the player after its own release.
    if (refs_.fetch_sub(1) == 1) {
        delete this;
    }
}

// Keeps the stream head for openStream, so it has to be set before the first play. A head shorter
// than kPsdkHeadSize replaces only the first len bytes and leaves the rest as they were. Only the
// PLAYCTRL branch passes it on; the REDUZI stream is opened without one.
int CMyPlayerImp::setDecodeHead(const char* head, int len)
{
    if (len > kPsdkHeadSize || len < 0 || (head == nullptr && len > 0)) {
        return -1;
    }
    std::lock_guard<std::recursive_mutex> guard(lock_);
    memcpy(head_, head, static_cast<size_t>(len));
    return 0;
}

// Ports are looked up by SDK as well as number. The result is null for any other provider, so
// callers test it before use.
PsdkPort* CMyPlayerImp::sdkPort() const
{
    if (provider_ == OVELA_PROVIDER_REDUZI) {
        return PsdkFindPort(PsdkVendor::kMaker, port_);
    }
    if (provider_ == OVELA_PROVIDER_PLAYCTRL) {
        return PsdkFindPort(PsdkVendor::kSecond, port_);
    }
    return nullptr;
}

// openStream calls this after the decode callback is set and before Play, so the first decoded
// picture already takes this way and the hold is in force.
void CMyPlayerImp::takePlanes()
{
    // Pictures come by their planes straight into the ring; sound still comes through the
    // decode callback.
    if (PsdkPort* port = sdkPort()) {
        port->setPictureCallback(&CMyPlayerImp::onDecodedPlanes, nullptr);
    }
    std::lock_guard<std::recursive_mutex> guard(lock_);
    holdPictures();
}

void CMyPlayerImp::holdPictures()
{
    // The ring shows from its half on (its pre-buffer): a window that falls behind further has
    // its pictures wait in the port, undecoded (a few KB each rather than a decoded picture), and
    // the decoder's picture buffers stay as many as this needs.
    if (PsdkPort* port = sdkPort()) {
        // With a depth_ of 20 the port may hold 20 / 2 + 2 = 12 decoded pictures. The value
        // follows depth_, which is read under lock_ by takePlanes.
        port->setPictureHold(depth_ / 2 + kShownPictures);
    }
}

// Opens, hooks up and starts the port, in that order, and stops at the first step that fails. The
// result tells which one: -1 to -3 for open, callback and play with REDUZI, -21 to -23 for the
// same steps with PLAYCTRL, -4 for another provider. The SDK calls themselves answer 0 on failure,
// the reverse of this method.
int CMyPlayerImp::openStream()
{
    if (provider_ == OVELA_PROVIDER_REDUZI) {
        if (RDZ_OpenStream(port_, nullptr, 0, kSourceBuffer) == 0) {
            return -1;
        }
        if (RDZ_SetDecCallBack(port_, &CMyPlayerImp::onDecodedFrame) == 0) {
            return -2;
        }
        takePlanes();
        if (RDZ_Play(port_, 0) == 0) {
            return -3;
        }
        return 0;
    }
    if (provider_ == OVELA_PROVIDER_PLAYCTRL) {
        unsigned char head[kPsdkHeadSize];
        {
            // Copies the head under the lock, so that setDecodeHead can't change it halfway, and
            // leaves the SDK call to run with the lock free.
            std::lock_guard<std::recursive_mutex> guard(lock_);
            memcpy(head, head_, sizeof head);
        }
        if (PlayM4_OpenStream(port_, head, kPsdkHeadSize, kSourceBuffer) == 0) {
            PlayM4_GetLastError(port_);
            return -21;
        }
        if (PlayM4_SetDecCallBack(port_, &CMyPlayerImp::onDecodedFrame) == 0) {
            PlayM4_GetLastError(port_);
            return -22;
        }
        takePlanes();
        if (PlayM4_Play(port_, 0) == 0) {
            PlayM4_GetLastError(port_);
            return -23;
        }
        // From here on getColor answers for this provider.
        playCtrlPlaying_.store(true);
        return 0;
    }
    return -4;
}

// The first call opens the stream and starts the frame timer; later ones only set the window
// playing again. opened_ is set only after openStream succeeded, so a call after a failure tries
// to open again.
int CMyPlayerImp::play(OvelaHwnd wnd)
{
    int rate = 0;
    bool opened = false;
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        // A window the player does not know is no error; the stream is opened all the same.
        if (PLAY_WND_INFO* entry = findWindow(wnd)) {
            entry->state = 1;
        }
        opened = opened_;
    }
    if (opened) {
        windowShown();  // a paused window plays again
        return 0;
    }
    int result = openStream();
    if (result != 0) {
        QEL_LOG(LOG_WARNING, "player: port %ld cannot open its stream (%d)", port_, result);
        return result;
    }
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        preBuffering_ = true;
        opened_ = true;
        rate = rate_;
    }
    // The interval is in whole milliseconds: 25 frames a second give 40, 30 give 33. A rate of 0
    // or less falls back to 40. The rate is the one stored at this moment, so setRate has to come
    // first to count here.
    if (timer_.start(rate > 0 ? 1000 / rate : 40, &CMyPlayerImp::onFrameTimer, this) != 0) {
        // Only a warning: the stream is open and goes on taking data, so play still answers 0.
        QEL_LOG(LOG_WARNING, "player: port %ld has no frame timer (library not started), nothing is drawn", port_);
    }
    return 0;
}

// Turns the SDK's nonzero for success into 0. Bad arguments, data the SDK refuses and an unknown
// provider all give -1, so the caller can't tell them apart.
int CMyPlayerImp::inputData(const char* data, int len)
{
    if (data == nullptr || len < 0) {
        return -1;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    if (provider_ == OVELA_PROVIDER_REDUZI) {
        return RDZ_InputData(port_, bytes, len) != 0 ? 0 : -1;
    }
    if (provider_ == OVELA_PROVIDER_PLAYCTRL) {
        return PlayM4_InputData(port_, bytes, len) != 0 ? 0 : -1;
    }
    return -1;
}

int CMyPlayerImp::setRate(int fps)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    rate_ = fps;
    return 0;
}

// REDUZI takes the values itself, while for PLAYCTRL they are kept in this object. Unlike play,
// this answers 1 for success and 0 for refusal.
int CMyPlayerImp::setColor(int brightness, int contrast, int saturation, int hue)
{
    if (provider_ == OVELA_PROVIDER_REDUZI) {
        return RDZ_SetColor(port_, 0, brightness, contrast, saturation, hue);
    }
    if (provider_ != OVELA_PROVIDER_PLAYCTRL) {
        return 0;
    }
    // All four are checked against 0 to 128 before the first is stored, so one bad value leaves
    // the old set whole.
    for (int v : {brightness, contrast, saturation, hue}) {
        if (v < 0 || v > 128) {
            return 0;
        }
    }
    // getColor reads under the same lock and so can't see a mix of old and new values.
    std::lock_guard<std::recursive_mutex> guard(lock_);
    brightness_.store(brightness);
    contrast_.store(contrast);
    saturation_.store(saturation);
    hue_.store(hue);
    return 1;
}

int CMyPlayerImp::getColor(int* brightness, int* contrast, int* saturation, int* hue)
{
    if (provider_ == OVELA_PROVIDER_REDUZI) {
        return RDZ_GetColor(port_, 0, brightness, contrast, saturation, hue);
    }
    // The kept values are given out only once the stream has been started, and only when there is
    // a place for all four.
    if (provider_ != OVELA_PROVIDER_PLAYCTRL || !playCtrlPlaying_.load() || brightness == nullptr ||
        contrast == nullptr || saturation == nullptr || hue == nullptr) {
        return 0;
    }
    std::lock_guard<std::recursive_mutex> guard(lock_);
    *brightness = brightness_.load();
    *contrast = contrast_.load();
    *saturation = saturation_.load();
    *hue = hue_.load();
    return 1;
}

// Makes this port the one that is heard, taking the sound from any other. The answer is that of
// setSoundOwner: 1 if it was the owner already, 0 if it is now, -1 if the output can't be opened.
int CMyPlayerImp::openSound()
{
    if (provider_ == OVELA_PROVIDER_PLAYCTRL) {
        PlayM4_PlaySound(port_);
    }
    return CAudioThread::instance()->setSoundOwner(port_);
}

int CMyPlayerImp::setVolume(unsigned short volume)
{
    if (provider_ == OVELA_PROVIDER_REDUZI) {
        return RDZ_SetVolume(port_, volume);
    }
    if (provider_ == OVELA_PROVIDER_PLAYCTRL) {
        return PlayM4_SetVolume(port_, volume);
    }
    return 0;
}

unsigned short CMyPlayerImp::getVolume()
{
    if (provider_ == OVELA_PROVIDER_REDUZI) {
        // Keeps the low 16 bits of the SDK's value to fit the return type.
        return static_cast<unsigned short>(RDZ_GetVolume(port_) & 0xFFFF);
    }
    if (provider_ == OVELA_PROVIDER_PLAYCTRL) {
        return static_cast<unsigned short>(PlayM4_GetVolume(port_) & 0xFFFF);
    }
    return 0;
}

// The type reaches the REDUZI SDK only. Any other provider leaves started at 0, so it ends in the
// same warning and -1 as a file that can't be created.
int CMyPlayerImp::startRecord(const char* path, int type)
{
    if (path == nullptr) {
        return -1;
    }
    // Both SDKs record what their port plays (the stream head it was opened with first), not the
    // bytes they accept ahead of it.
    std::string file = OV_NativePath(path);
    // The folder is made first, so the SDK finds a place to create its file in.
    OV_MakeFolderOf(file);
    int started = 0;
    if (provider_ == OVELA_PROVIDER_REDUZI) {
        started = RDZ_StartRecord(port_, file.c_str(), type);
    } else if (provider_ == OVELA_PROVIDER_PLAYCTRL) {
        started = PlayM4_StartRecord(port_, file.c_str());
    }
    if (started == 0) {
        QEL_LOG(LOG_WARNING, "player: port %ld cannot create record file %s", port_, file.c_str());
        return -1;
    }
    return 0;
}

// Only REDUZI can report a failure; the other providers give 0, also when nothing was being
// recorded.
int CMyPlayerImp::stopRecord()
{
    if (provider_ == OVELA_PROVIDER_REDUZI) {
        return RDZ_StopRecord(port_) != 0 ? 0 : -1;
    }
    if (provider_ == OVELA_PROVIDER_PLAYCTRL) {
        PlayM4_StopRecord(port_);
    }
    return 0;
}

// Takes a step from 0 to 3, not degrees: 90 is refused with 0 and the old rotation stays.
int CMyPlayerImp::setRotateAngle(int rotation)
{
    if (rotation < 0 || rotation > 3) {
        return 0;
    }
    std::lock_guard<std::recursive_mutex> guard(lock_);
    rotation_ = rotation;
    return 1;
}

// wnd only has to be an existing window; the region is kept once for the whole player. A null
// region or enable 0 stores the all-zero rectangle, which drops the earlier one.
int CMyPlayerImp::setDisplayRegion(const OVELA_RECT* region, OvelaHwnd wnd, int enable)
{
    if (!VideoSurfaceRegistry::instance().isWindow(wnd)) {
        return 0;
    }
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (region != nullptr && enable != 0) {
        region_ = *region;
    } else {
        region_ = OVELA_RECT{0, 0, 0, 0};
    }
    return 1;
}

// Asks the SDK and passes its answer on; for another provider the result is 0 and width and height
// are left untouched.
int CMyPlayerImp::getPictureSize(long* width, long* height)
{
    if (provider_ == OVELA_PROVIDER_REDUZI) {
        return RDZ_GetPictureSize(port_, width, height);
    }
    if (provider_ == OVELA_PROVIDER_PLAYCTRL) {
        return PlayM4_GetPictureSize(port_, width, height);
    }
    return 0;
}

int CMyPlayerImp::setRemainLastPicFlag(bool remain)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    remainLast_ = remain;
    return 1;
}

// The callback and user value go straight to the REDUZI port; with another provider nothing is
// stored and the answer is 0.
int CMyPlayerImp::setIVSCallBack(OvelaIvsCallback callback, long user)
{
    if (provider_ != OVELA_PROVIDER_REDUZI) {
        return 0;
    }
    return RDZ_SetIVSCallBack(port_, callback, user);
}
