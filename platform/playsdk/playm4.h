// Front end of the second vendor's player SDK, by name. Every call reports success as nonzero;
// the reason of the last failure of a port is PlayM4_GetLastError. Pictures reach the decode
// callback with the V plane first; streams may begin with the 40-byte stream head.
#pragma once

#include <cstdint>

#include "platform/playsdk/psdktypes.h"

enum PlayM4Error {
    PLAYM4_NOERROR = 0,
    PLAYM4_PARA_OVER = 1,    // a bad argument
    PLAYM4_ORDER_ERROR = 2,  // called in the wrong state
    PLAYM4_BUF_OVER = 11,    // the source buffer is full
    PLAYM4_OPEN_FILE_ERROR = 3,
    PLAYM4_CREATE_FILE_ERROR = 12,
};

int PlayM4_SetStreamOpenMode(long port, long mode);
int PlayM4_OpenStream(long port, const unsigned char* head, long headSize, long sourceBuffer);
int PlayM4_CloseStream(long port);
int PlayM4_OpenFile(long port, const char* path);
int PlayM4_CloseFile(long port);
int PlayM4_SetDecCallBack(long port, PsdkDecodeCallback callback);
int PlayM4_Play(long port, uint32_t window);
int PlayM4_Stop(long port);
int PlayM4_Pause(long port, int on);
int PlayM4_Fast(long port);
int PlayM4_Slow(long port);
int PlayM4_SetPlayPos(long port, float position);
float PlayM4_GetPlayPos(long port);
int PlayM4_InputData(long port, const unsigned char* data, long size);
int PlayM4_GetSourceBufferRemain(long port);
int PlayM4_ResetSourceBuffer(long port);
int PlayM4_GetLastError(long port);
int PlayM4_PlaySound(long port);
int PlayM4_StopSound();
int PlayM4_StopSoundShare(long port);
int PlayM4_SetVolume(long port, uint16_t volume);
int PlayM4_GetVolume(long port);
int PlayM4_GetPictureSize(long port, long* width, long* height);
int PlayM4_SetColor(long port, long region, int brightness, int contrast, int saturation, int hue);
int PlayM4_SetFileEndCallback(long port, PsdkFileEndCallback callback, void* user);
// The port's newest picture as a JPEG or BMP file image in the caller's buffer.
int PlayM4_GetJPEG(long port, unsigned char* buffer, long bufferSize, long* written);
int PlayM4_GetBMP(long port, unsigned char* buffer, long bufferSize, long* written);
// Type 3: planar 4:2:0 with the V plane first, as delivered by this SDK.
int PlayM4_ConvertToJpegFile(const char* picture, long size, long width, long height, long type, const char* path);
int PlayM4_ConvertToBmpFile(const char* picture, long size, long width, long height, long type, const char* path);
int PlayM4_OneByOne(long port);
// Stepping back needs a decoded-picture history the stand-in does not keep: always 0.
int PlayM4_OneByOneBack(long port);
int PlayM4_RefreshPlay(long port);
int PlayM4_SetFileRefCallBack(long port, PsdkFileRefCallback callback, void* user);
int PlayM4_ResetBuffer(long port, long kind);
int PlayM4_GetBufferValue(long port, long kind);
// Milliseconds played since the stream's first picture.
int PlayM4_GetPlayedTimeEx(long port);
// Records what the port plays into a new file (its folder must be there): the stream head it was
// opened with, then the stream's frames as they are played, from the key frame at or before the
// picture shown now to the one shown when the recording stops (the open stream's; a close ends it).
int PlayM4_StartRecord(long port, const char* path);
int PlayM4_StopRecord(long port);
