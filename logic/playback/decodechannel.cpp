/*
 * Plays streams and files through one of two player SDKs, and holds the table of channels and the
 * audio path for talk. Opening a stream or file stores its type, later calls pick the SDK by that
 * type, and closing clears it again, so the order is open, play, control, stop, close. A channel
 * without a known type mostly answers 0 and reaches no SDK. Two things outlast single calls: the
 * base time that dates PlayCtrl playback, and the sound state, which lets Play turn on sound that
 * was asked for too early.
 */
#include "logic/playback/decodechannel.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>

#include "base/log/clogger.h"
#include "base/ov_api/ov_path.h"
#include "logic/text/logictext.h"
#include "platform/playsdk/playm4.h"
#include "platform/playsdk/reduzi.h"

namespace {

// The windows name files as the system writes them ("<folder>\<name>"); the SDKs are handed the
// name this platform gives the file.
std::string NativeName(const char* path)
{
    // A null path becomes an empty string here, so callers that must pass null on to the SDK test
    // the original pointer again.
    return path != nullptr ? OV_NativePath(path) : std::string();
}

PsdkDrawCallback g_ivsDraw = IvsOnDrawDecoder;  // replaced only by tests, before playback starts

// Writes the bytes to a new file (its folders created first); true when all were written.
bool WriteWholeFile(const char* path, const uint8_t* data, size_t size)
{
    CreateDirectoryPath(path);
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) {
        return false;
    }
    bool ok = std::fwrite(data, 1, size, file) == size;
    // fclose stands left of the && so that the file is closed even after a short write; a failed
    // close also makes the result false, since buffered bytes may be lost there.
    ok = std::fclose(file) == 0 && ok;
    return ok;
}

}  // namespace

void CDecodeSoftChannel::OnFileIndex(long, void*) {}

void CDecodeSoftChannel::SetUserData(int64_t baseTime)
{
    // The flag matters only if something is open: BaseTimeOpened clears it, so a time given before
    // the open belongs to the playback about to start.
    std::lock_guard<std::mutex> guard(baseLock_);
    baseTime_ = baseTime;
    baseGivenSinceOpen_ = true;
}

void CDecodeSoftChannel::BaseTimeOpened()
{
    std::lock_guard<std::mutex> guard(baseLock_);
    baseOpen_ = true;
    // The base time itself stays. Given 1000, then opened and closed, it ends as 0; given 1000,
    // opened, given 2000 and closed, it stays 2000 for the next playback, whose own close then
    // drops it.
    baseGivenSinceOpen_ = false;
}

void CDecodeSoftChannel::BaseTimeClosed()
{
    std::lock_guard<std::mutex> guard(baseLock_);
    if (!baseOpen_) {
        return;  // nothing was open: a base time given meanwhile is the next playback's
    }
    if (!baseGivenSinceOpen_) {
        baseTime_ = 0;
    }
    baseOpen_ = false;
    baseGivenSinceOpen_ = false;
}

void CDecodeSoftChannel::SetWindow(uint32_t window)
{
    // Only remembered here; the SDK receives it at the next Play.
    window_ = window;
}

int32_t CDecodeSoftChannel::OpenStream(int32_t, int32_t type, int32_t realTime, const uint8_t* head, int32_t length)
{
    type_ = type;
    int32_t result = 0;
    // The flag is turned round for the SDKs: realTime 0 gives open mode 1, any other value gives
    // 0.
    const long mode = realTime == 0 ? 1 : 0;
    if (type == kTypeReduzi) {
        RDZ_SetStreamOpenMode(port_, mode);
        result = RDZ_OpenStream(port_, nullptr, 0, kReduziSourceBuffer);
    } else if (type == kTypePlayCtrl) {
        PlayM4_SetStreamOpenMode(port_, mode);
        result = PlayM4_OpenStream(port_, head, length, kPlayCtrlSourceBuffer);
    }
    // Set whatever the SDK answered, even for an unknown type such as 9. After a failed open the
    // type and the base time state therefore stay until a close resets them.
    opened_ = 1;
    BaseTimeOpened();
    return result;
}

int32_t CDecodeSoftChannel::CloseStream(int32_t)
{
    // With no stream open the close counts as done and gives 1, whereas CloseFile gives 0.
    int32_t result = 1;
    if (type_ == kTypeReduzi) {
        result = RDZ_CloseStream(port_);
    } else if (type_ == kTypePlayCtrl) {
        result = PlayM4_CloseStream(port_);
    }
    opened_ = 0;
    // Cleared after the SDK call, because the type decides which SDK has to close its port.
    type_ = kTypeNone;
    soundState_ = kSoundNone;
    BaseTimeClosed();
    return result;
}

int32_t CDecodeSoftChannel::OpenFile(int32_t, int32_t type, const char* name)
{
    const std::string native = NativeName(name);
    // Keeps null as null instead of the empty string; otherwise it points into native, which must
    // live until the SDK call returns.
    const char* path = name != nullptr ? native.c_str() : nullptr;
    type_ = type;
    BaseTimeOpened();
    if (type == kTypeReduzi) {
        RDZ_SetFileRefCallBack(port_, OnFileIndex, this);
        return RDZ_OpenFile(port_, path);
    }
    if (type == kTypePlayCtrl) {
        PlayM4_SetFileRefCallBack(port_, OnFileIndex, this);
        return PlayM4_OpenFile(port_, path);
    }
    return 0;
}

int32_t CDecodeSoftChannel::CloseFile(int32_t)
{
    int32_t result = 0;
    if (type_ == kTypeReduzi) {
        result = RDZ_CloseFile(port_);
    } else if (type_ == kTypePlayCtrl) {
        result = PlayM4_CloseFile(port_);
    }
    opened_ = 0;
    type_ = kTypeNone;
    soundState_ = kSoundNone;
    BaseTimeClosed();
    return result;
}

int32_t CDecodeSoftChannel::Play(int32_t index)
{
    int32_t result = 0;
    if (type_ == kTypeReduzi) {
        result = RDZ_Play(port_, window_);
    } else if (type_ == kTypePlayCtrl) {
        result = PlayM4_Play(port_, window_);
    }
    // A sound request that failed earlier is tried again now that the port has been told to play.
    // If it fails once more it stays wanted for the next Play; the result returned is that of the
    // play call alone.
    if (soundState_ == kSoundWanted) {
        PlaySound(index);
    }
    return result;
}

int32_t CDecodeSoftChannel::Stop(int32_t)
{
    if (type_ == kTypeReduzi) {
        return RDZ_Stop(port_);
    }
    if (type_ == kTypePlayCtrl) {
        int32_t result = PlayM4_Stop(port_);
        // Stopping PlayCtrl also ends its recording, while the result is still that of the stop.
        // The type is kept, so Play can follow without a new open.
        PlayM4_StopRecord(port_);
        return result;
    }
    return 0;
}

// Passes on the SDK's answer, where 0 means the block was not taken: PlayCtrl refuses 500010
// bytes, for example, as its source buffer is opened with 500000.
int32_t CDecodeSoftChannel::InputData(int32_t, const uint8_t* data, int32_t length)
{
    if (type_ == kTypeReduzi) {
        return RDZ_InputData(port_, data, length);
    }
    if (type_ == kTypePlayCtrl) {
        return PlayM4_InputData(port_, data, length);
    }
    return 0;
}

// Returns on every path, so it has to be the last statement of a method. Only the call for the
// current type is evaluated. The type is read once per test, so a close on another thread between
// the two reads simply leads to the final 0.
#define QEL_FORWARD(reduziCall, playCtrlCall) \
    if (type_ == kTypeReduzi) {               \
        return reduziCall;                    \
    }                                         \
    if (type_ == kTypePlayCtrl) {             \
        return playCtrlCall;                  \
    }                                         \
    return 0

int32_t CDecodeSoftChannel::Fast(int32_t)
{
    QEL_FORWARD(RDZ_Fast(port_), PlayM4_Fast(port_));
}

int32_t CDecodeSoftChannel::Slow(int32_t)
{
    QEL_FORWARD(RDZ_Slow(port_), PlayM4_Slow(port_));
}

int32_t CDecodeSoftChannel::Pause(int32_t, int32_t on)
{
    QEL_FORWARD(RDZ_Pause(port_, on), PlayM4_Pause(port_, on));
}

int32_t CDecodeSoftChannel::SetPlayPos(int32_t, float position)
{
    QEL_FORWARD(RDZ_SetPlayPos(port_, position), PlayM4_SetPlayPos(port_, position));
}

float CDecodeSoftChannel::GetPlayPos(int32_t)
{
    QEL_FORWARD(RDZ_GetPlayPos(port_), PlayM4_GetPlayPos(port_));
}

int32_t CDecodeSoftChannel::StepForward(int32_t)
{
    QEL_FORWARD(RDZ_OneByOne(port_), PlayM4_OneByOne(port_));
}

int32_t CDecodeSoftChannel::StepBack(int32_t)
{
    QEL_FORWARD(RDZ_OneByOneBack(port_), PlayM4_OneByOneBack(port_));
}

int32_t CDecodeSoftChannel::GetBufferValue(int32_t, int32_t kind)
{
    QEL_FORWARD(RDZ_GetBufferValue(port_, kind), PlayM4_GetBufferValue(port_, kind));
}

int32_t CDecodeSoftChannel::GetSourceBufferRemain(int32_t)
{
    QEL_FORWARD(RDZ_GetSourceBufferRemain(port_), PlayM4_GetSourceBufferRemain(port_));
}

int32_t CDecodeSoftChannel::ResetSourceBuffer(int32_t)
{
    QEL_FORWARD(RDZ_ResetSourceBuffer(port_), PlayM4_ResetSourceBuffer(port_));
}

int32_t CDecodeSoftChannel::ResetBuffer(int32_t)
{
    if (type_ == kTypeReduzi) {
        // Kind 3 is reset before kind 1, and the result reported is that of kind 1.
        RDZ_ResetBuffer(port_, 3);
        return RDZ_ResetBuffer(port_, 1);
    }
    if (type_ == kTypePlayCtrl) {
        PlayM4_ResetBuffer(port_, 3);
        return PlayM4_ResetBuffer(port_, 1);
    }
    return 0;
}

int32_t CDecodeSoftChannel::RefreshPlay(int32_t)
{
    QEL_FORWARD(RDZ_RefreshPlay(port_), PlayM4_RefreshPlay(port_));
}

int32_t CDecodeSoftChannel::PlaySound(int32_t)
{
    // Only one channel sounds at a time.
    StopAllSound();
    int32_t result = 0;
    if (type_ == kTypeReduzi) {
        result = RDZ_PlaySound(port_);
    } else if (type_ == kTypePlayCtrl) {
        result = PlayM4_PlaySound(port_);
    }
    // With no stream open the result is still 0, so the request is remembered as wanted. The state
    // records this channel's own last request: when another channel's PlaySound silences this one,
    // it does not change.
    if (result != 0) {
        soundState_ = kSoundOn;
        return result;
    }
    soundState_ = kSoundWanted;
    return 0;
}

int32_t CDecodeSoftChannel::StopSound(int32_t)
{
    int32_t result = 0;
    if (type_ == kTypeReduzi) {
        result = RDZ_StopSoundShare(port_);
    } else if (type_ == kTypePlayCtrl) {
        result = PlayM4_StopSoundShare(port_);
    }
    // Replaces a pending kSoundWanted too, so the next Play does not bring the sound back.
    soundState_ = kSoundStopped;
    return result;
}

// The two SDKs differ in who writes the file: RDZ gets the path and saves the picture itself,
// while PlayCtrl fills a buffer that is written out here.
int32_t CDecodeSoftChannel::SnapPicture(int32_t, const char* name, int32_t format)
{
    const std::string native = NativeName(name);
    const char* path = name != nullptr ? native.c_str() : nullptr;
    if (type_ == kTypeReduzi) {
        // The first snapshot of a new program folder: its picture folder is made here, as for
        // the other SDK.
        if (path != nullptr)
            CreateDirectoryPath(path);
        return RDZ_CapturePicture(port_, path, format);
    }
    // Format 1 is JPEG and 0 is BMP; for PlayCtrl any other format ends here, before a folder or
    // file is made.
    if (type_ != kTypePlayCtrl || path == nullptr || (format != 0 && format != 1)) {
        return 0;
    }
    const long capacity = format == 1 ? kJpegBuffer : kBmpBuffer;
    // The non-throwing new turns a lack of memory for this large buffer into a plain 0.
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[static_cast<size_t>(capacity)]);
    if (!buffer) {
        return 0;
    }
    long written = 0;
    int32_t result = format == 1 ? PlayM4_GetJPEG(port_, buffer.get(), capacity, &written)
                                 : PlayM4_GetBMP(port_, buffer.get(), capacity, &written);
    // The reported length becomes the write size below, so it must be positive and fit the buffer.
    if (result == 0 || written <= 0 || written > capacity) {
        return 0;
    }
    return WriteWholeFile(path, buffer.get(), static_cast<size_t>(written)) ? result : 0;
}

int32_t CDecodeSoftChannel::SetColor(int32_t, int32_t brightness, int32_t contrast, int32_t saturation, int32_t hue)
{
    QEL_FORWARD(RDZ_SetColor(port_, 0, brightness, contrast, saturation, hue),
                PlayM4_SetColor(port_, 0, brightness, contrast, saturation, hue));
}

int32_t CDecodeSoftChannel::GetPlayedTime(int32_t, int32_t kind, void* record, int32_t size, int32_t* outSize)
{
    if (type_ == kTypeReduzi) {
        long written = 0;
        int32_t result = RDZ_GetPlayedTime(port_, kind, record, size, &written);
        // The size is handed out even when the SDK call fails, and is then whatever the SDK left
        // in written, which starts at 0.
        if (outSize != nullptr) {
            *outSize = static_cast<int32_t>(written);
        }
        return result;
    }
    // Copied under the lock because another thread may set or drop it; the lock is released before
    // the SDK is asked.
    int64_t base = 0;
    {
        std::lock_guard<std::mutex> guard(baseLock_);
        base = baseTime_;
    }
    // The record is six 32-bit fields, hence at least 24 bytes, and without a base time there is
    // nothing to count from.
    if (type_ != kTypePlayCtrl || base <= 0 || record == nullptr || size < 24) {
        return 0;
    }
    const int32_t played = PlayM4_GetPlayedTimeEx(port_);
    if (played <= 0) {
        return 0;
    }
    // Whole seconds only: 320 ms played leaves the base as it is, 2500 ms adds 2.
    std::time_t when = static_cast<std::time_t>(base + played / 1000);
    std::tm local{};
    if (localtime_r(&when, &local) == nullptr) {
        return 0;
    }
    // tm counts years from 1900 and months from 0, so June 2026 arrives as 126 and 5 and leaves as
    // 2026 and 6. The fields are in the process's local time zone.
    const int32_t fields[6] = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                               local.tm_hour,        local.tm_min,     local.tm_sec};
    std::memcpy(record, fields, sizeof fields);
    if (outSize != nullptr) {
        *outSize = sizeof fields;
    }
    return 1;
}

int32_t CDecodeSoftChannel::GetVolume(int32_t)
{
    int32_t volume = 0;
    if (type_ == kTypeReduzi) {
        volume = RDZ_GetVolume(port_);
    } else if (type_ == kTypePlayCtrl) {
        volume = PlayM4_GetVolume(port_);
    }
    // Keeps the low 16 bits, the same width SetVolume passes on, where 65537 would go out as 1.
    return volume & 0xFFFF;
}

int32_t CDecodeSoftChannel::SetVolume(int32_t, int32_t volume)
{
    QEL_FORWARD(RDZ_SetVolume(port_, static_cast<uint16_t>(volume)),
                PlayM4_SetVolume(port_, static_cast<uint16_t>(volume)));
}

// The value argument reaches only RDZ. For PlayCtrl a recording already running is stopped first,
// so a second start goes on in the new file.
int32_t CDecodeSoftChannel::StartRecord(int32_t, const char* name, int32_t value)
{
    const std::string native = NativeName(name);
    const char* path = name != nullptr ? native.c_str() : nullptr;
    if (type_ == kTypeReduzi) {
        // The first recording of a new program folder: its record folder is made here, as for
        // the other SDK.
        if (path != nullptr)
            CreateDirectoryPath(path);
        return RDZ_StartRecord(port_, path, value);
    }
    if (type_ != kTypePlayCtrl || path == nullptr) {
        return 0;
    }
    // The SDK records what it plays, from its stream head on, as the other SDK does: the bytes it
    // accepts run far ahead of the window (its source buffer).
    PlayM4_StopRecord(port_);
    CreateDirectoryPath(path);
    return PlayM4_StartRecord(port_, path);
}

int32_t CDecodeSoftChannel::StopRecord(int32_t)
{
    if (type_ == kTypeReduzi) {
        return RDZ_StopRecord(port_);
    }
    if (type_ == kTypePlayCtrl) {
        PlayM4_StopRecord(port_);
        // Reported as done even if nothing was being recorded, as the SDK's own result is not
        // looked at.
        return 1;
    }
    return 0;
}

int32_t CDecodeSoftChannel::SetFileEndCallback(int32_t, PsdkFileEndCallback callback, void* user)
{
    // Depends on the type, so it has to follow the open; before that nothing is registered and the
    // result is 0.
    QEL_FORWARD(RDZ_SetFileEndCallback(port_, callback, user), PlayM4_SetFileEndCallback(port_, callback, user));
}

#undef QEL_FORWARD

int32_t CDecodeSoftChannel::SetIvsDraw(uint32_t window, const char* channelKey)
{
    if (window != window_ || channelKey == nullptr) {
        return 0;
    }
    std::strncpy(overlayKey_, channelKey, sizeof overlayKey_ - 1);
    // strncpy leaves out the terminator when the key has 255 characters or more, so the last byte
    // is set by hand and longer keys are cut.
    overlayKey_[sizeof overlayKey_ - 1] = '\0';
    overlay_.window = static_cast<int32_t>(window);
    overlay_.channelKey = overlayKey_;
    // The painter's user value is the address of overlay_, which in turn points at overlayKey_.
    // Both are filled before registering and must stay in place as long as the painter may be
    // called, so the channel has to outlive that use.
    RDZ_RegisterDrawFun(port_, g_ivsDraw, reinterpret_cast<long>(&overlay_));
    // Restarts the display with the side effects of both calls: a PlayCtrl recording ends, and a
    // wanted sound is tried again.
    Stop(0);
    Play(0);
    return 1;
}

void StopAllSound()
{
    RDZ_StopAllSound();
    PlayM4_StopSound();
}

namespace {

// Held while the table is created; it does not guard later use of the channels.
std::mutex g_tableLock;
std::atomic<CDecodeChannelTable*> g_table{nullptr};

}  // namespace

CDecodeChannelTable* CDecodeChannelTable::GetInstance()
{
    // The acquire pairs with the release store below, so a thread that sees the pointer also sees
    // the finished table.
    CDecodeChannelTable* table = g_table.load(std::memory_order_acquire);
    if (table == nullptr) {
        std::lock_guard<std::mutex> guard(g_tableLock);
        // Looked at again under the lock, since another thread may have built the table in the
        // meantime; the mutex already gives the ordering, so relaxed is enough.
        table = g_table.load(std::memory_order_relaxed);
        if (table == nullptr) {
            table = new CDecodeChannelTable;
            g_table.store(table, std::memory_order_release);
            std::atexit([] {
                // Taken out before it is deleted, so that a later GetInstance finds null instead
                // of a dead pointer.
                CDecodeChannelTable* gone = g_table.exchange(nullptr);
                if (gone != nullptr) {
                    gone->Clear();
                    delete gone;
                }
            });
        }
    }
    return table;
}

CDecodeChannelTable::~CDecodeChannelTable()
{
    // After the exit handler's own Clear the visited slots and the renderer are null, so this
    // second pass deletes nothing twice.
    Clear();
}

CDecodeChannel* CDecodeChannelTable::GetChannel(int32_t index)
{
    // Tested against the count, not the array size, so a filled slot above a lowered count stays
    // hidden.
    if (index < 0 || index >= count_) {
        return nullptr;
    }
    return channels_[index];
}

int32_t CDecodeChannelTable::CreateChannels(int32_t count)
{
    if (count > kMaxChannels) {
        return 0;
    }
    count_ = count;
    for (int32_t i = 0; i < count; ++i) {
        // Existing channels are kept, so pointers already given out stay valid. Going from 64 to 4
        // and back to 64 shows the same objects again.
        if (channels_[i] == nullptr) {
            channels_[i] = new CDecodeSoftChannel(i);
        }
    }
    return 1;
}

void CDecodeChannelTable::Clear()
{
    for (int32_t i = 0; i < count_; ++i) {
        delete channels_[i];
        // The count is left as it is, so GetChannel gives null for these slots until
        // CreateChannels fills them again.
        channels_[i] = nullptr;
    }
    DropRenderer();
}

void CDecodeChannelTable::DropRenderer()
{
    if (renderer_ != nullptr) {
        renderer_->Close();
        delete renderer_;
        renderer_ = nullptr;
    }
}

// For RDZ the stream is opened, set up and played with window 0, and its shared sound turned on; a
// failure on the way undoes the steps and gives 0. PlayCtrl talk uses no SDK port but a PCM
// renderer owned by the table.
int32_t CDecodeChannelTable::OpenTalkAudio(int32_t port, int32_t type, int32_t codec)
{
    if (type == CDecodeSoftChannel::kTypeReduzi) {
        bool played = false;
        if (RDZ_OpenStream(port, nullptr, 0, CDecodeSoftChannel::kReduziSourceBuffer) != 0) {
            const int32_t mode = RDZ_SetStreamOpenMode(port, 0);
            const int32_t setting = RDZ_SetDecoderSetting(port, 6);
            // Tried even if a setting failed, so the outcome is kept apart to tell the clean-up
            // below whether a stop is needed.
            played = RDZ_Play(port, 0) != 0;
            if (mode != 0 && setting != 0 && played) {
                int32_t shared = RDZ_PlaySoundShare(port);
                if (shared != 0) {
                    return shared;
                }
            }
        }
        if (played) {
            RDZ_Stop(port);
        }
        RDZ_CloseStream(port);
        return 0;
    }
    if (type == CDecodeSoftChannel::kTypePlayCtrl) {
        // Opening again replaces the renderer, which is how a change from 8000 to 16000 samples
        // per second takes effect.
        DropRenderer();
        renderer_ = new qellogic::CPcmRender;
        return renderer_->Open(1, codec == kTalkCodecNarrow ? 8000 : 16000, 16, 0) >= 0 ? 1 : 0;
    }
    return 0;
}

int32_t CDecodeChannelTable::InputTalkAudio(int32_t type, int32_t length, const uint8_t* data, int32_t port)
{
    if (type == CDecodeSoftChannel::kTypeReduzi) {
        return RDZ_InputData(port, data, length);
    }
    if (type == CDecodeSoftChannel::kTypePlayCtrl && renderer_ != nullptr) {
        // The 0 returned afterwards is no sign of failure on this path: it is the same whether the
        // data was written or dropped for want of a renderer.
        renderer_->Write(data, length);
    }
    return 0;
}

int32_t CDecodeChannelTable::CloseTalkAudio(int32_t type, int32_t port)
{
    if (type == CDecodeSoftChannel::kTypeReduzi) {
        // Unlike &&, the bitwise & skips nothing, so the sound, the playing and the stream are all
        // ended even when one call gives 0; the combined result is then 0.
        return RDZ_StopSoundShare(port) & RDZ_Stop(port) & RDZ_CloseStream(port);
    }
    if (type == CDecodeSoftChannel::kTypePlayCtrl) {
        DropRenderer();
    }
    return 0;
}
