// The text of an answer's result code, for the windows that show why a request failed in a
// message box (a broadcast that could not start, ...). The event texts (eventtext.h) cover the
// records that have a text of their own; this one covers any answer by its result alone.
// Threads: any, as long as translate may be called there.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "logic/core/logicmessage.h"

// The translated error text of the answer's result code (result 6: of the server's error number
// in the answer's status, or of the audio format the device differs in, its mismatch; see
// records::TalkAnswer); the translated "unknown error" when none fits.
std::string FormatAnswerError(const LOGIC_COMMAND& answer,
                              const std::function<std::string(const std::string&)>& translate);

// The untranslated reason of a failed talk, broadcast or media session: result 6 by the server's
// error number, or by the audio format the device differs in (audioKind 1 format, 2 bits, 3 or
// more sampling frequency; 0 none); result 11 by the media server's error (521: reconnecting);
// any other result by its code. Null when none fits.
const char* TalkFailureReason(int32_t result, int32_t serverError, int32_t audioKind);

// The device's own audio format that a talk refused for its format carries (records::TalkRefusal:
// codec, bits per sample, sample rate); false for any other answer.
struct TalkDeviceFormat {
    int32_t codec = 0;
    int32_t bits = 0;
    int32_t rate = 0;
};
bool TalkRefusedFormat(const LOGIC_COMMAND& answer, TalkDeviceFormat* format);
