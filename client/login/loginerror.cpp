/*
 * Turns the outcome of a failed login step into one translated text. A timeout is looked up by
 * step number alone. Otherwise the result code chooses the text, and LR_HTTP_STATUS goes on to the
 * server's error number through ServerErrorText. The functions keep no state, so calls may come in
 * any order.
 */
#include "client/login/loginerror.h"

#include "client/shell/texttable.h"
#include "logic/core/logicmessage.h"
#include "protocol/rud/rudstatus.h"

namespace {

constexpr const char* kUnknown = "unknown error";

// By step 1..11; steps without a text of their own give kUnknown.
const char* const kTimeoutTexts[] = {
    "Login timeout!", "Get group list timeout!",          "Get organition data timeout!",
    kUnknown,         "Get monitor scheme data timeout!", "Get matrix monitor scheme data timeout!",
    kUnknown,         "Get alarm scheme data timeout!",   "Get audio broadcast group data timeout!",
    kUnknown,         "Get user favorite xml failed!",
};

// The login's steps that fetch the TV-wall organisation.
constexpr int32_t kTvWallStep = 4;

// Returns nullptr for a number without a text, which is not the same as returning kUnknown: on
// nullptr the caller appends the number, while kUnknown is shown bare.
const char* ServerErrorText(int32_t step, int32_t error)
{
    switch (error) {
        case CMS_ERROR_USER_UNKNOWN:
            return "Not found username!";
        case CMS_ERROR_WRONG_PASSWORD:
            return "Invalid password!";
        case CMS_ERROR_INVALID_USER_ID:
            return "Invalid user ID!";
        case CMS_ERROR_USER_LOCKED:
            return "User has been locked!";
        case CMS_ERROR_SESSION_EXIST:
            return "User has login!";
        case CMS_ERROR_SESSION_UNKNOWN:
            return "session is not exist!";
        case CMS_ERROR_NOT_FOUND:
            // The one error number whose text depends on the step: 1 looks up a user, 2 a group.
            return step == 1 ? "Not found username!" : step == 2 ? "No group is allocated!" : kUnknown;
        case CMS_ERROR_PACKET_TOO_LONG:
            return "Packet too long!";
        case CMS_ERROR_NO_GROUP:
            return "No group is allocated!";
        default:
            return nullptr;
    }
}

}  // namespace

std::string LoginErrorText(int32_t step, bool timedOut, int32_t result, int32_t error, const TranslateText& translate)
{
    // A timeout wins over result and error, which are then not read. The range test guards the
    // array index, so step 0 or 12 gives kUnknown.
    if (timedOut)
        return translate(step >= 1 && step <= 11 ? kTimeoutTexts[step - 1] : kUnknown);
    switch (result) {
        case LR_NO_CONNECTION:
            return translate("Can't connect the server,check the ip address and port!");
        case LR_PROXY_UNREACHABLE:
            return translate("Failed to connect proxy!");
        case LR_CONNECTION_LOST:
            return translate(texttable::kConnectionLost);
        case LR_BAD_ANSWER:
            // A TV-wall organisation that can't be read fails its step as a lost answer would.
            if (step == kTvWallStep)
                return translate(kUnknown);
            return translate("File to parse file, please contact the administrator!");
        case LR_HTTP_STATUS:
            if (const char* text = ServerErrorText(step, error))
                return translate(text);
            // The number is added after translation, so the translator sees one fixed text: error
            // 500 gives "unknown error 500".
            return translate(kUnknown) + " " + std::to_string(error);
        default:
            return translate(kUnknown);
    }
}
