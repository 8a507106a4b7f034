// Texts the live-video handler and its parts show (translated before use).
#pragma once

extern const char* const kTextOpeningVideo;       // "Opening the video"
extern const char* const kTextCameraRemoved;      // "Device [Name: %s,Channel id:%s] is removed"
extern const char* const kTextNoMonitorRight;     // "Device [Name: %s,Channel id:%s] is no monitor right"
extern const char* const kTextDeviceOffline;      // "Device %s [Name: %s,Channel id:%s] is offline"
extern const char* const kTextNoDevVisitorRight;  // "Device [Name: %s,Channel id:%s] is no DevVisitor right"
extern const char* const kTextDeviceWasOffline;   // "Device was offline"
extern const char* const kTextBeginRecord;        // "Device%s channel%s Begin Record!"
extern const char* const kTextStopRecord;         // "Device%s channel%s Stop Record!"
extern const char* const kTextRecordStartFailed;  // "Camera[%s][%s] start local record failed"
extern const char* const kTextDiskFull;           // "Disk Full"
