/*
 * Exposes the player as flat functions that hold no state of their own: a port call looks up the
 * PsdkPort for its number and passes the arguments on, so playback state, call order rules and
 * most argument checks live in that object. A port that isn't found gives 0, the same value a
 * refused request gives. The two Convert functions need no port and go straight to the picture
 * file writers. RDZ_GetPlayedTime does the most work here, turning the port's UTC milliseconds
 * into local date fields.
 */
#include "platform/playsdk/reduzi.h"

#include <cstring>
#include <ctime>
#include <vector>

#include "platform/playsdk/picturefile.h"
#include "platform/playsdk/psdkport.h"

namespace {

// The lookup is tied to the kMaker vendor, so the same port number under another vendor is not
// what these calls ask for. The result can be null, and callers test it before use.
PsdkPort* findPort(long port)
{
    return PsdkFindPort(PsdkVendor::kMaker, port);
}

int result(bool ok)
{
    return ok ? 1 : 0;
}

}  // namespace

int RDZ_OpenFile(long port, const char* path)
{
    // The shape repeated below: && stops at the first false operand, so the port method runs only
    // with a port found and, here, a path given.
    PsdkPort* p = findPort(port);
    return result(p != nullptr && path != nullptr && p->openFile(path));
}

int RDZ_CloseFile(long port)
{
    PsdkPort* p = findPort(port);
    return result(p != nullptr && p->closeFile());
}

int RDZ_Play(long port, uint32_t window)
{
    PsdkPort* p = findPort(port);
    return result(p != nullptr && p->play(window));
}

int RDZ_Stop(long port)
{
    PsdkPort* p = findPort(port);
    return result(p != nullptr && p->stop());
}

int RDZ_Pause(long port, int on)
{
    // Any nonzero value of on counts as true, not just 1.
    PsdkPort* p = findPort(port);
    return result(p != nullptr && p->pause(on != 0));
}

int RDZ_Fast(long port)
{
    PsdkPort* p = findPort(port);
    return result(p != nullptr && p->fast());
}

int RDZ_Slow(long port)
{
    PsdkPort* p = findPort(port);
    return result(p != nullptr && p->slow());
}

int RDZ_SetPlayPos(long port, float position)
{
    PsdkPort* p = findPort(port);
    return result(p != nullptr && p->setPlayPos(position));
}

float RDZ_GetPlayPos(long port)
{
    PsdkPort* p = findPort(port);
    // A missing port reads as 0.0, which a caller can't tell from a real position of 0.
    return p != nullptr ? p->playPos() : 0.0f;
}

int RDZ_SetVolume(long port, uint16_t volume)
{
    PsdkPort* p = findPort(port);
    return result(p != nullptr && p->setVolume(volume));
}

int RDZ_StopAllSound()
{
    // What stopSound returns is dropped, so the call reports 1 even when no port was playing
    // sound.
    PsdkForEachPort(PsdkVendor::kMaker, [](PsdkPort& p) { p.stopSound(); });
    return 1;
}

int RDZ_PlaySound(long port)
{
    PsdkPort* p = findPort(port);
    return result(p != nullptr && p->playSound());
}

int RDZ_OpenStream(long port, const unsigned char* head, long headSize, long sourceBuffer)
{
    PsdkPort* p = findPort(port);
    // A null head is accepted together with size 0, which opens a stream without a head. The sign
    // is tested before the cast, since -1 as a size_t would become a huge length.
    if (p == nullptr || headSize < 0 || (head == nullptr && headSize > 0)) {
        return 0;
    }
    return result(p->openStream(head, static_cast<size_t>(headSize), sourceBuffer));
}

int RDZ_InputData(long port, const unsigned char* data, long size)
{
    PsdkPort* p = findPort(port);
    // A negative size is refused before the cast to size_t; size 0 goes through to the port.
    return result(p != nullptr && size >= 0 && p->inputData(data, static_cast<size_t>(size)));
}

int RDZ_CloseStream(long port)
{
    PsdkPort* p = findPort(port);
    return result(p != nullptr && p->closeStream());
}

int RDZ_SetDecCallBack(long port, PsdkDecodeCallback callback)
{
    PsdkPort* p = findPort(port);
    return result(p != nullptr && p->setDecodeCallback(callback));
}

int RDZ_ConvertToBmpFile(const char* picture, long size, long width, long height, long, const char* path)
{
    // The unnamed type argument has no effect on the file written. Sizes are checked while still
    // long, before they are narrowed to int for the writer.
    if (picture == nullptr || path == nullptr || size < 0 || width <= 0 || height <= 0) {
        return 0;
    }
    return result(WriteBmpFile(reinterpret_cast<const unsigned char*>(picture), static_cast<size_t>(size),
                               static_cast<int>(width), static_cast<int>(height), false, path));
}

int RDZ_SetStreamOpenMode(long port, long mode)
{
    PsdkPort* p = findPort(port);
    return result(p != nullptr && p->setStreamOpenMode(mode));
}

int RDZ_GetPictureSize(long port, long* width, long* height)
{
    PsdkPort* p = findPort(port);
    return result(p != nullptr && p->pictureSize(width, height));
}

int RDZ_PlaySoundShare(long port)
{
    // There is no separate shared mode: this starts sound just as RDZ_PlaySound does.
    return RDZ_PlaySound(port);
}

int RDZ_StopSoundShare(long port)
{
    PsdkPort* p = findPort(port);
    return result(p != nullptr && p->stopSound());
}

int RDZ_GetVolume(long port)
{
    PsdkPort* p = findPort(port);
    // 0 stands both for a missing port and for a volume of 0.
    return p != nullptr ? p->volume() : 0;
}

int RDZ_GetSourceBufferRemain(long port)
{
    PsdkPort* p = findPort(port);
    return p != nullptr ? static_cast<int>(p->sourceBufferRemain()) : 0;
}

int RDZ_ResetSourceBuffer(long port)
{
    PsdkPort* p = findPort(port);
    return result(p != nullptr && p->resetSourceBuffer());
}

// The region argument is ignored here and in RDZ_GetColor, so calls for different regions reach
// the same port settings.
int RDZ_SetColor(long port, long, int brightness, int contrast, int saturation, int hue)
{
    PsdkPort* p = findPort(port);
    return result(p != nullptr && p->setColor(brightness, contrast, saturation, hue));
}

int RDZ_GetColor(long port, long, int* brightness, int* contrast, int* saturation, int* hue)
{
    PsdkPort* p = findPort(port);
    return result(p != nullptr && p->getColor(brightness, contrast, saturation, hue));
}

int RDZ_SetFileEndCallback(long port, PsdkFileEndCallback callback, void* user)
{
    PsdkPort* p = findPort(port);
    return result(p != nullptr && p->setFileEndCallback(callback, user));
}

int RDZ_StartRecord(long port, const char* path, long)
{
    PsdkPort* p = findPort(port);
    return result(p != nullptr && path != nullptr && p->startRecord(path));
}

int RDZ_StopRecord(long port)
{
    PsdkPort* p = findPort(port);
    return result(p != nullptr && p->stopRecord());
}

int RDZ_CapturePicture(long port, const char* path, long format)
{
    // lastPicture fills a buffer that belongs to this call, and the size is used only after it
    // returned true. That keeps a port without a picture from producing a file.
    PsdkPort* p = findPort(port);
    std::vector<uint8_t> picture;
    int width = 0;
    int height = 0;
    if (p == nullptr || path == nullptr || !p->lastPicture(&picture, &width, &height)) {
        return 0;
    }
    // JPEG is written at quality 100, as this call has no quality argument; any format other than
    // 1 gives BMP.
    return result(format == 1 ? WriteJpegFile(picture.data(), picture.size(), width, height, false, 100, path)
                              : WriteBmpFile(picture.data(), picture.size(), width, height, false, path));
}

int RDZ_ConvertToJpegFile(const char* picture, long width, long height, long, long quality, const char* path)
{
    if (picture == nullptr || path == nullptr || width <= 0 || height <= 0) {
        return 0;
    }
    // The caller passes no byte count, so it is derived as 4:2:0, a full Y plane plus two quarter
    // planes: 352x288 gives 101376 * 3 / 2 = 152064 bytes. The picture buffer must hold at least
    // that many.
    size_t size = static_cast<size_t>(width) * static_cast<size_t>(height) * 3 / 2;
    return result(WriteJpegFile(reinterpret_cast<const unsigned char*>(picture), size, static_cast<int>(width),
                                static_cast<int>(height), false, static_cast<int>(quality), path));
}

int RDZ_SetIVSCallBack(long port, PsdkIvsCallback callback, long user)
{
    PsdkPort* p = findPort(port);
    return result(p != nullptr && p->setIvsCallback(callback, user));
}

int RDZ_OneByOne(long port)
{
    PsdkPort* p = findPort(port);
    return result(p != nullptr && p->oneByOne());
}

int RDZ_OneByOneBack(long)
{
    return 0;
}

int RDZ_RefreshPlay(long port)
{
    PsdkPort* p = findPort(port);
    return result(p != nullptr && p->refresh());
}

int RDZ_SetDecoderSetting(long port, long value)
{
    PsdkPort* p = findPort(port);
    return result(p != nullptr && p->setDecoderSetting(value));
}

int RDZ_SetFileRefCallBack(long port, PsdkFileRefCallback callback, void* user)
{
    PsdkPort* p = findPort(port);
    return result(p != nullptr && p->setFileRefCallback(callback, user));
}

int RDZ_RegisterDrawFun(long port, PsdkDrawCallback callback, long user)
{
    PsdkPort* p = findPort(port);
    return result(p != nullptr && p->setDrawCallback(callback, user));
}

int RDZ_ResetBuffer(long port, long)
{
    PsdkPort* p = findPort(port);
    // The kind is ignored, so this does the same as RDZ_ResetSourceBuffer.
    return result(p != nullptr && p->resetSourceBuffer());
}

int RDZ_GetBufferValue(long port, long kind)
{
    PsdkPort* p = findPort(port);
    return p != nullptr ? static_cast<int>(p->bufferValue(kind)) : 0;
}

int RDZ_GetPlayedTime(long port, long, void* record, long size, long* written)
{
    PsdkPort* p = findPort(port);
    // 24 bytes is six int32 fields; a smaller record is refused before anything is written to it.
    if (p == nullptr || record == nullptr || size < 24) {
        return 0;
    }
    // Zero or less is taken as no time known. The call then returns 0 and leaves record and
    // *written untouched.
    int64_t utcMs = p->playedUtcMs();
    if (utcMs <= 0) {
        return 0;
    }
    // Milliseconds are cut off, not rounded: 5999 ms becomes second 5.
    time_t seconds = static_cast<time_t>(utcMs / 1000);
    // localtime_r fills this local struct instead of the static one localtime shares, so calls on
    // different threads don't overwrite each other. The result follows the process's time zone.
    struct tm local {};
    if (localtime_r(&seconds, &local) == nullptr) {
        return 0;
    }
    // struct tm counts years from 1900 and months from 0, so tm_year 124 and tm_mon 0 become 2024
    // and 1.
    int32_t fields[6] = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                         local.tm_hour,        local.tm_min,     local.tm_sec};
    // Copying bytes puts no alignment demand on the caller's untyped record.
    memcpy(record, fields, sizeof fields);
    // The length is optional; a caller may pass null for it.
    if (written != nullptr) {
        *written = sizeof fields;
    }
    return 1;
}
