// Front end of the maker's player SDK over the decoder engine: one `RDZ_` function a call, named
// after its role. Every call takes the play port first and reports success as nonzero. Pictures
// reach the decode callback with the U plane first.
#pragma once

#include <cstdint>

#include "platform/playsdk/psdktypes.h"

int RDZ_OpenFile(long port, const char* path);
int RDZ_CloseFile(long port);
int RDZ_Play(long port, uint32_t window);
int RDZ_Stop(long port);
int RDZ_Pause(long port, int on);
int RDZ_Fast(long port);
int RDZ_Slow(long port);
int RDZ_SetPlayPos(long port, float position);
float RDZ_GetPlayPos(long port);
int RDZ_SetVolume(long port, uint16_t volume);
int RDZ_StopAllSound();
int RDZ_PlaySound(long port);
int RDZ_OpenStream(long port, const unsigned char* head, long headSize, long sourceBuffer);
int RDZ_InputData(long port, const unsigned char* data, long size);
int RDZ_CloseStream(long port);
int RDZ_SetDecCallBack(long port, PsdkDecodeCallback callback);
int RDZ_ConvertToBmpFile(const char* picture, long size, long width, long height, long type, const char* path);
int RDZ_SetStreamOpenMode(long port, long mode);
int RDZ_GetPictureSize(long port, long* width, long* height);
int RDZ_PlaySoundShare(long port);
int RDZ_StopSoundShare(long port);
int RDZ_GetVolume(long port);
int RDZ_GetSourceBufferRemain(long port);
int RDZ_ResetSourceBuffer(long port);
int RDZ_SetColor(long port, long region, int brightness, int contrast, int saturation, int hue);
int RDZ_GetColor(long port, long region, int* brightness, int* contrast, int* saturation, int* hue);
int RDZ_SetFileEndCallback(long port, PsdkFileEndCallback callback, void* user);
// Records what the port plays into a new file (its folder must be there): the stream head it was
// opened with, if any, then the stream's frames as they are played, from the key frame at or
// before the picture shown now to the one shown when the recording stops. The type is not used.
int RDZ_StartRecord(long port, const char* path, long type);
int RDZ_StopRecord(long port);
// Writes the port's newest picture: format 1 JPEG, else BMP.
int RDZ_CapturePicture(long port, const char* path, long format);
int RDZ_ConvertToJpegFile(const char* picture, long width, long height, long type, long quality, const char* path);
int RDZ_SetIVSCallBack(long port, PsdkIvsCallback callback, long user);
int RDZ_OneByOne(long port);
// Stepping back needs a decoded-picture history the stand-in does not keep: always 0.
int RDZ_OneByOneBack(long port);
int RDZ_RefreshPlay(long port);
int RDZ_SetDecoderSetting(long port, long value);
int RDZ_SetFileRefCallBack(long port, PsdkFileRefCallback callback, void* user);
int RDZ_RegisterDrawFun(long port, PsdkDrawCallback callback, long user);
int RDZ_ResetBuffer(long port, long kind);
int RDZ_GetBufferValue(long port, long kind);
// The local date and time of the last shown picture as six int32 (year, month 1-12, day, hour,
// minute, second) when size allows 24 bytes and the stream carries times; *written = 24.
int RDZ_GetPlayedTime(long port, long kind, void* record, long size, long* written);
