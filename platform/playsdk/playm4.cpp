/*
 * Maps a flat set of calls, each naming a port by number, onto the PsdkPort objects of the second
 * vendor. A typical call looks up the port, lets it do the work and passes the outcome through one
 * helper, which records the port's last error and returns 1 or 0. Calls that return a value, the
 * stop-all-sound call and the two picture converters bypass that helper, so they leave the last
 * error as it was. Stream bytes go in through the input call, and the newest picture can be copied
 * out as a JPEG or BMP image. The error table is the only state held here; playback state lives in
 * the ports.
 */
#include "platform/playsdk/playm4.h"

#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/playsdk/picturefile.h"
#include "platform/playsdk/psdkport.h"

namespace {

// Guards only the table. It is never held during a port's work, because that work is finished
// before result is entered.
std::mutex errorsLock;
std::unordered_map<long, int> lastErrors;  // guarded by errorsLock

// Gives null only for a number outside 0 to kPsdkMaxPorts - 1. A valid number creates its port on
// first use, so even a getter may create one; whether a stream is open is for the port to say.
PsdkPort* findPort(long port)
{
    return PsdkFindPort(PsdkVendor::kSecond, port);
}

// 1 on success; else records the reason for PlayM4_GetLastError and gives 0.
int result(long port, bool ok, int error)
{
    // The table takes any number, so the error of a call with an invalid port can be read back
    // too. A success overwrites the earlier error.
    std::lock_guard<std::mutex> guard(errorsLock);
    lastErrors[port] = ok ? PLAYM4_NOERROR : error;
    return ok ? 1 : 0;
}

// Copies the port's newest picture out, encodes the copy and hands over the image only if it fits
// entirely.
int picture(long port, bool jpeg, unsigned char* buffer, long bufferSize, long* written)
{
    PsdkPort* p = findPort(port);
    std::vector<uint8_t> last;
    std::vector<uint8_t> image;
    int width = 0;
    int height = 0;
    if (p == nullptr || buffer == nullptr || written == nullptr || bufferSize <= 0) {
        return result(port, false, PLAYM4_PARA_OVER);
    }
    if (!p->lastPicture(&last, &width, &height)) {
        return result(port, false, PLAYM4_ORDER_ERROR);
    }
    // The flag is true because ports of this vendor are set to V-first chroma when they are
    // created; false would swap the colours.
    bool ok = jpeg ? EncodeJpeg(last.data(), last.size(), width, height, true, 100, &image)
                   : EncodeBmp(last.data(), last.size(), width, height, true, &image);
    // The size is known only after encoding. When the buffer is too small, neither it nor *written
    // is changed, so the caller does not learn the size needed.
    if (!ok || image.size() > static_cast<size_t>(bufferSize)) {
        return result(port, false, PLAYM4_PARA_OVER);
    }
    memcpy(buffer, image.data(), image.size());
    *written = static_cast<long>(image.size());
    return result(port, true, 0);
}

}  // namespace

int PlayM4_SetStreamOpenMode(long port, long mode)
{
    // The port accepts any mode, so this fails only for a port number out of range.
    PsdkPort* p = findPort(port);
    return result(port, p != nullptr && p->setStreamOpenMode(mode), PLAYM4_PARA_OVER);
}

int PlayM4_OpenStream(long port, const unsigned char* head, long headSize, long sourceBuffer)
{
    PsdkPort* p = findPort(port);
    // A null head is fine with size 0, for a stream that has none. The negative check must precede
    // the cast to size_t below.
    if (p == nullptr || headSize < 0 || headSize > kPsdkHeadSize || (head == nullptr && headSize > 0)) {
        return result(port, false, PLAYM4_PARA_OVER);
    }
    // The port refuses when something is already open, and also when sourceBuffer is not positive;
    // both are reported as an order error.
    return result(port, p->openStream(head, static_cast<size_t>(headSize), sourceBuffer), PLAYM4_ORDER_ERROR);
}

int PlayM4_CloseStream(long port)
{
    // Closing also ends a running recording. With nothing open it reports an order error, yet
    // still discards settings made in advance for the next stream.
    PsdkPort* p = findPort(port);
    return result(port, p != nullptr && p->closeStream(), PLAYM4_ORDER_ERROR);
}

int PlayM4_OpenFile(long port, const char* path)
{
    PsdkPort* p = findPort(port);
    return result(port, p != nullptr && path != nullptr && p->openFile(path), PLAYM4_OPEN_FILE_ERROR);
}

int PlayM4_CloseFile(long port)
{
    PsdkPort* p = findPort(port);
    return result(port, p != nullptr && p->closeFile(), PLAYM4_ORDER_ERROR);
}

int PlayM4_SetDecCallBack(long port, PsdkDecodeCallback callback)
{
    PsdkPort* p = findPort(port);
    return result(port, p != nullptr && p->setDecodeCallback(callback), PLAYM4_PARA_OVER);
}

int PlayM4_Play(long port, uint32_t window)
{
    // Calling this on a port that already plays switches the window and returns to normal speed,
    // unpaused, with pending steps dropped.
    PsdkPort* p = findPort(port);
    return result(port, p != nullptr && p->play(window), PLAYM4_ORDER_ERROR);
}

int PlayM4_Stop(long port)
{
    // The stream stays open, so play may follow without opening it again.
    PsdkPort* p = findPort(port);
    return result(port, p != nullptr && p->stop(), PLAYM4_ORDER_ERROR);
}

int PlayM4_Pause(long port, int on)
{
    // Either value also cancels frame steps that are still pending.
    PsdkPort* p = findPort(port);
    return result(port, p != nullptr && p->pause(on != 0), PLAYM4_ORDER_ERROR);
}

int PlayM4_Fast(long port)
{
    // Goes one speed step up, at most to 4, and still succeeds at the limit. PsdkPicturePeriodMs
    // halves the picture period per step: at 25 pictures a second, 40 ms becomes 20 ms, and 2 ms
    // at step 4.
    PsdkPort* p = findPort(port);
    return result(port, p != nullptr && p->fast(), PLAYM4_ORDER_ERROR);
}

int PlayM4_Slow(long port)
{
    // The opposite of the fast call on the same counter, down to -4, where 40 ms becomes 640 ms.
    // After one fast step, one slow step is normal speed again.
    PsdkPort* p = findPort(port);
    return result(port, p != nullptr && p->slow(), PLAYM4_ORDER_ERROR);
}

int PlayM4_SetPlayPos(long port, float position)
{
    PsdkPort* p = findPort(port);
    return result(port, p != nullptr && p->setPlayPos(position), PLAYM4_PARA_OVER);
}

float PlayM4_GetPlayPos(long port)
{
    PsdkPort* p = findPort(port);
    return p != nullptr ? p->playPos() : 0.0f;
}

int PlayM4_InputData(long port, const unsigned char* data, long size)
{
    // Data is taken whole or not at all: with room for 1000 bytes and 900 held, 200 are refused
    // and 100 accepted, so the caller can offer the same block again later. A port that is not
    // open, or a negative size, gives the same error as a full buffer.
    PsdkPort* p = findPort(port);
    return result(port, p != nullptr && size >= 0 && p->inputData(data, static_cast<size_t>(size)), PLAYM4_BUF_OVER);
}

int PlayM4_GetSourceBufferRemain(long port)
{
    // These are the bytes still held, not the free room.
    PsdkPort* p = findPort(port);
    return p != nullptr ? static_cast<int>(p->sourceBufferRemain()) : 0;
}

int PlayM4_ResetSourceBuffer(long port)
{
    // Queued data is dropped even when no stream is open, though the call then reports failure.
    PsdkPort* p = findPort(port);
    return result(port, p != nullptr && p->resetSourceBuffer(), PLAYM4_ORDER_ERROR);
}

int PlayM4_GetLastError(long port)
{
    std::lock_guard<std::mutex> guard(errorsLock);
    // Uses find so that asking about an unused port adds no entry. Reading does not clear the
    // error.
    auto it = lastErrors.find(port);
    return it == lastErrors.end() ? PLAYM4_NOERROR : it->second;
}

int PlayM4_PlaySound(long port)
{
    PsdkPort* p = findPort(port);
    return result(port, p != nullptr && p->playSound(), PLAYM4_ORDER_ERROR);
}

int PlayM4_StopSound()
{
    // Silences all ports of this vendor that exist so far. The lambda captures nothing because a
    // plain function pointer is expected.
    PsdkForEachPort(PsdkVendor::kSecond, [](PsdkPort& p) { p.stopSound(); });
    return 1;
}

int PlayM4_StopSoundShare(long port)
{
    // Affects this port alone, and succeeds even if its sound was already off.
    PsdkPort* p = findPort(port);
    return result(port, p != nullptr && p->stopSound(), PLAYM4_ORDER_ERROR);
}

int PlayM4_SetVolume(long port, uint16_t volume)
{
    PsdkPort* p = findPort(port);
    return result(port, p != nullptr && p->setVolume(volume), PLAYM4_PARA_OVER);
}

int PlayM4_GetVolume(long port)
{
    PsdkPort* p = findPort(port);
    return p != nullptr ? p->volume() : 0;
}

int PlayM4_GetPictureSize(long port, long* width, long* height)
{
    // Fails until the playback has a picture, and also for a null pointer; both count as an order
    // error.
    PsdkPort* p = findPort(port);
    return result(port, p != nullptr && p->pictureSize(width, height), PLAYM4_ORDER_ERROR);
}

int PlayM4_SetColor(long port, long, int brightness, int contrast, int saturation, int hue)
{
    // The unnamed region argument is ignored: the values apply to the whole picture.
    PsdkPort* p = findPort(port);
    return result(port, p != nullptr && p->setColor(brightness, contrast, saturation, hue), PLAYM4_PARA_OVER);
}

int PlayM4_SetFileEndCallback(long port, PsdkFileEndCallback callback, void* user)
{
    PsdkPort* p = findPort(port);
    return result(port, p != nullptr && p->setFileEndCallback(callback, user), PLAYM4_PARA_OVER);
}

int PlayM4_GetJPEG(long port, unsigned char* buffer, long bufferSize, long* written)
{
    return picture(port, true, buffer, bufferSize, written);
}

int PlayM4_GetBMP(long port, unsigned char* buffer, long bufferSize, long* written)
{
    return picture(port, false, buffer, bufferSize, written);
}

int PlayM4_ConvertToJpegFile(const char* picture, long size, long width, long height, long, const char* path)
{
    // Needs no port, so a failure is visible only in the return value. The unnamed type argument
    // is ignored and the chroma is taken as V first.
    if (picture == nullptr || path == nullptr || size < 0 || width <= 0 || height <= 0) {
        return 0;
    }
    return WriteJpegFile(reinterpret_cast<const unsigned char*>(picture), static_cast<size_t>(size),
                         static_cast<int>(width), static_cast<int>(height), true, 100, path)
               ? 1
               : 0;
}

int PlayM4_ConvertToBmpFile(const char* picture, long size, long width, long height, long, const char* path)
{
    if (picture == nullptr || path == nullptr || size < 0 || width <= 0 || height <= 0) {
        return 0;
    }
    return WriteBmpFile(reinterpret_cast<const unsigned char*>(picture), static_cast<size_t>(size),
                        static_cast<int>(width), static_cast<int>(height), true, path)
               ? 1
               : 0;
}

int PlayM4_OneByOne(long port)
{
    // Pauses the playback and asks for one more picture. Requests add up, so three quick calls
    // leave three steps pending.
    PsdkPort* p = findPort(port);
    return result(port, p != nullptr && p->oneByOne(), PLAYM4_ORDER_ERROR);
}

int PlayM4_OneByOneBack(long port)
{
    return result(port, false, PLAYM4_ORDER_ERROR);
}

int PlayM4_RefreshPlay(long port)
{
    PsdkPort* p = findPort(port);
    return result(port, p != nullptr && p->refresh(), PLAYM4_ORDER_ERROR);
}

int PlayM4_SetFileRefCallBack(long port, PsdkFileRefCallback callback, void* user)
{
    PsdkPort* p = findPort(port);
    return result(port, p != nullptr && p->setFileRefCallback(callback, user), PLAYM4_PARA_OVER);
}

int PlayM4_ResetBuffer(long port, long)
{
    // The unnamed kind is ignored; this does the same as resetting the source buffer.
    PsdkPort* p = findPort(port);
    return result(port, p != nullptr && p->resetSourceBuffer(), PLAYM4_ORDER_ERROR);
}

int PlayM4_GetBufferValue(long port, long kind)
{
    // Only kind 1 has a value, the bytes held in the source buffer; other kinds give 0.
    PsdkPort* p = findPort(port);
    return p != nullptr ? static_cast<int>(p->bufferValue(kind)) : 0;
}

int PlayM4_GetPlayedTimeEx(long port)
{
    PsdkPort* p = findPort(port);
    return p != nullptr ? static_cast<int>(p->playedMs()) : 0;
}

int PlayM4_StartRecord(long port, const char* path)
{
    PsdkPort* p = findPort(port);
    if (p == nullptr || path == nullptr) {
        return result(port, false, PLAYM4_PARA_OVER);
    }
    // Checked separately so that the caller can tell a port with nothing open from a file that
    // could not be created.
    if (!p->isOpen()) {
        return result(port, false, PLAYM4_ORDER_ERROR);
    }
    return result(port, p->startRecord(path), PLAYM4_CREATE_FILE_ERROR);
}

int PlayM4_StopRecord(long port)
{
    PsdkPort* p = findPort(port);
    return result(port, p != nullptr && p->stopRecord(), PLAYM4_ORDER_ERROR);
}
