/*
 * Turns the result of a failed talk or media request into a text. FormatAnswerError reads the
 * status and mismatch from the answer, TalkFailureReason picks an untranslated text by them, and
 * the translator is called last, so the English texts serve as its keys. TalkRefusedFormat works
 * apart from these and reads a refusal for the device's own format.
 */
#include "client/shell/answererror.h"

#include <cstdint>

#include "client/shell/texttable.h"
#include "logic/core/logicmessage.h"
#include "logic/core/records/talkrecords.h"

namespace {

using texttable::Find;
using texttable::Row;

// What the media and talk sessions answer.
constexpr Row kResults[] = {
    {8, "Device was removed"},
    {9, "RTP listen failed"},
    {10, "RTSP connect failed"},
    {13, "RTP connect failed"},
    {19, "No right to talk"},
    {20, "Device talking session is opened"},
    {21, "Open audio collection failed"},
    {22, "Open decode port failed"},
    {LR_TIMED_OUT, texttable::kTimedOut},
    {LR_CONNECTION_LOST, texttable::kConnectionLost},
};

// LR_HTTP_STATUS: the server refused; the answer's status is its error number.
constexpr Row kServer[] = {
    {400, "Login device failed"},    {427, "User has opened talking"},  {432, "Not found device"},
    {525, "No MTS to use"},          {549, "Other user is talking"},    {553, "Not found lower domain"},
    {554, "Not login lower domain"}, {555, "No right in lower domain"}, {558, "Lower domain exception"},
};

// LR_HTTP_STATUS without a server error: the device's audio format differs (the mismatch).
const char* AudioMismatch(int32_t kind)
{
    if (kind == 1)
        return "Audio Format Error!";
    if (kind == 2)
        return "Audio Bits Error!";
    // Kind 7 reads like kind 3, while 0 and negative kinds give null and leave the caller to its
    // fallback text.
    if (kind >= 3)
        return "Sampling Frequency Error!";
    return nullptr;
}

}  // namespace

const char* TalkFailureReason(int32_t result, int32_t serverError, int32_t audioKind)
{
    if (result == LR_HTTP_STATUS) {
        // A listed server error wins over the mismatch; status 0 with kind 2 has no row here and
        // gives "Audio Bits Error!".
        const char* text = Find(kServer, serverError);
        return text != nullptr ? text : AudioMismatch(audioKind);
    }
    if (result == LR_RTSP_STATUS)
        return serverError == 521 ? "MTS is reconnecting device" : "RTSP setup failed";
    return Find(kResults, result);
}

std::string FormatAnswerError(const LOGIC_COMMAND& answer,
                              const std::function<std::string(const std::string&)>& translate)
{
    const auto said = records::TalkAnswer::Read(answer);
    const char* text = TalkFailureReason(answer.result, said.status, said.mismatch);
    const std::string chosen = text != nullptr ? text : "unknown error";
    return translate ? translate(chosen) : chosen;
}

bool TalkRefusedFormat(const LOGIC_COMMAND& answer, TalkDeviceFormat* format)
{
    const auto refusal = records::TalkRefusal::Read(answer);
    // Narrower than AudioMismatch: a kind above 3 or a sample rate of 0 gives false, with format
    // left untouched.
    if (answer.result != LR_HTTP_STATUS || refusal.mismatch < 1 || refusal.mismatch > 3 || refusal.sampleRate <= 0)
        return false;
    // A null format asks only whether the answer is such a refusal.
    if (format != nullptr)
        *format = TalkDeviceFormat{refusal.codec, refusal.bits, refusal.sampleRate};
    return true;
}
