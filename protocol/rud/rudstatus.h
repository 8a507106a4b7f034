// The statuses the platform's servers answer with, named once: the status line of a RUD response
// (a logic answer with result LR_HTTP_STATUS carries it as records::AnswerStatus).
#pragma once

#include <cstdint>

enum ServerStatus : int32_t {
    HTTP_STATUS_OK = 200,
    HTTP_STATUS_SUCCESS_LAST = 299,  // 200..299 is success
    HTTP_STATUS_BAD_REQUEST = 400,
    HTTP_STATUS_UNAUTHORIZED = 401,
    HTTP_STATUS_NOT_FOUND = 404,
    CMS_ERROR_USER_UNKNOWN = 423,
    CMS_ERROR_WRONG_PASSWORD = 424,
    CMS_ERROR_INVALID_USER_ID = 425,
    CMS_ERROR_USER_LOCKED = 426,
    CMS_ERROR_SESSION_EXIST = 427,  // the server still holds a session for this user
    CMS_ERROR_SESSION_UNKNOWN = 428,
    HTTP_STATUS_SERVER_ERROR = 500,
    HTTP_STATUS_UNAVAILABLE = 503,
    CMS_ERROR_PTZ_LOCKED = 524,  // the camera is locked by another user
    CMS_ERROR_NOT_FOUND = 531,
    CMS_ERROR_PACKET_TOO_LONG = 532,
    CMS_ERROR_NO_GROUP = 533,
};

// True for a status in 200..299.
constexpr bool IsSuccessStatus(int32_t status)
{
    return status >= HTTP_STATUS_OK && status <= HTTP_STATUS_SUCCESS_LAST;
}
