// Codecs that several of the client's operations share with each other or with operations of the
// other servers: answers that carry only a session number, the answers of the PTZ requests, and
// the bodies that two operations write and read alike. Each operation class binds them as its
// Encode or Decode and passes its own fields.
#pragma once

#include <cstddef>
#include <cstdint>

#include "protocol/rud/rudmessage.h"

// --- Session answers (cuConnectToDMS, cuStartMatrix, cuControlMatrix, ...) -----------------------

// XML <body><session>%u</session></body>, content type 1; 0, or -1 when it cannot be printed.
int EncodeSession(RUDMessage& message, uint32_t session);
// Strict; requires body/session. An empty "session" element leaves the field as it was. The bytes
// used, or -1.
int DecodeSession(RUDMessage& message, const char* data, int length, uint32_t& session);

// --- PTZ answers (cuPtz, cuCameraOperation, cuPrePoint, cuSit, cuControlOut) -----------------------

// The name of the user holding the camera's PTZ lock: 64 bytes, at most 63 characters.
constexpr size_t kPtzClientNameSize = 64;

// XML clientname, level ("%u"), useless (the message's useless text), content type 1; 0 or -1.
int EncodePtzAnswer(RUDMessage& message, const char* clientname, uint32_t level);
// Strict; "useless" is required, "clientname" and "level" are read when present (level keeps its
// low 8 bits). The bytes used, or -1.
int DecodePtzAnswer(RUDMessage& message, const char* data, int length, char (&clientname)[kPtzClientNameSize],
                    uint8_t& level);
// As above with a 32-bit level (cuControlOut), kept whole.
int DecodePtzAnswer(RUDMessage& message, const char* data, int length, char (&clientname)[kPtzClientNameSize],
                    uint32_t& level);

// --- Bodies shared with operations of the other servers -----------------------------------------

// Status answers (cuGetDeviceStatus, cuCheckUdisk): strict; body/status read as an unsigned
// number, -1 when either element is missing.
int DecodeStatusAnswer(RUDMessage& message, const char* data, int length, uint32_t& status);

// Device status notifications (cuDeviceStatus, internalDeviceStatus): strict, pair buffer 128;
// "status" kept in 8 bits, "id" at most 31 characters.
int DecodeDeviceStatusForm(RUDMessage& message, const char* data, int length, uint8_t& status, char (&id)[32]);

// A form body holding only "session" (cuCancelGrant, stopPlayback). The caller sets the request
// target first; Write... fills the body with content type 5 and returns 0.
int WriteSessionForm(RUDMessage& message, uint32_t session);
// Strict, pair buffer 128.
int DecodeSessionForm(RUDMessage& message, const char* data, int length, uint32_t& session);

// The 32 output flags of a matrix as the number "output": bit i is bit 0 of flag i.
uint32_t MatrixOutputMask(const uint8_t (&flags)[32]);
// Sets flag i to bit i of mask, for all 32 flags.
void SetMatrixOutputFlags(uint8_t (&flags)[32], uint32_t mask);

// The close body (cuCloseMatrix, closeMatrix): clientid, output, matrixId; content type 5. The
// caller sets the request target first. Returns 0.
int WriteMatrixCloseForm(RUDMessage& message, uint32_t clientid, const uint8_t (&output)[32], const char* matrixId);
// Strict, pair buffer 256: clientid, output (into the 32 flags), matrixId (at most 31 characters).
int DecodeMatrixCloseForm(RUDMessage& message, const char* data, int length, uint32_t& clientid, uint8_t (&output)[32],
                          char (&matrixId)[32]);
