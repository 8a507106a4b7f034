// The operations of the client's session with the central management server: login, logout,
// heartbeat, user groups, password change, the function message (both ways) and the time
// synchronisation that the server drives. Fields are public: the CMS session fills them before
// Encode and reads them after Decode. Texts are zero-terminated and cut to their field.
#pragma once

#include <cstdint>

#include "protocol/rud/rudmessage.h"

// 41 "cuLogin": form body id, username, password (the peer expects the password as typed).
class CFLCULoginRequest : public RUDMessageRequest {
public:
    CFLCULoginRequest();
    int Encode() override;
    int Decode(const char* data, int length) override;

    char username[64] = {};
    uint32_t id = 0;  // always 0 from the client
    char password[64] = {};
};

// The login answer: XML sessionkey, time, id, expires, addr, alias (all six required).
class CFLCULoginResponse : public RUDMessageResponse {
public:
    CFLCULoginResponse();
    int Encode() override;
    int Decode(const char* data, int length) override;

    // The heartbeat period for a lifetime of expires seconds: two thirds of it in milliseconds
    // (integer arithmetic, so 1 s gives 666 ms). Only a period below kMinHeartbeatPeriodMs (an
    // expires of 0) is raised to it, so the heartbeat never floods the server.
    static constexpr uint32_t kMinHeartbeatPeriodMs = 100;
    static uint32_t HeartbeatPeriodMs(uint32_t expires);

    uint32_t id = 0;  // the client id
    char sessionkey[16] = {};
    int32_t time = 0;
    char addr[20] = {};
    uint32_t expires = 0;
    char alias[64] = {};
};

// 42 "cuLogout": form body id (the client id).
class CFLCULogoutRequest : public RUDMessageRequest {
public:
    CFLCULogoutRequest();
    int Encode() override;
    int Decode(const char* data, int length) override;

    uint32_t id = 0;
};

class CFLCULogoutResponse : public RUDMessageResponse {
public:
    CFLCULogoutResponse();
    int Encode() override;
    int Decode(const char* data, int length) override;
};

// 43 "cuHeartbeat": form body id, expires (seconds since the login answer).
class CFLCUHeartBeatRequest : public RUDMessageRequest {
public:
    CFLCUHeartBeatRequest();
    int Encode() override;
    int Decode(const char* data, int length) override;

    uint32_t id = 0;
    uint32_t expires = 0;
};

// The heartbeat answer (XML unit, time, expires); the client reads none of them.
class CFLCUHeartBeatResponse : public RUDMessageResponse {
public:
    CFLCUHeartBeatResponse();
    int Encode() override;
    int Decode(const char* data, int length) override;

    uint32_t unit = 0;  // the body's unit; the header's is header.unit
    uint32_t time = 0;
    uint32_t expires = 0;
};

// 48 "cuGetUserGroups": GET with the query "?id=N" and an empty body.
class CFLCUGetUsergroupRequest : public RUDMessageRequest {
public:
    CFLCUGetUsergroupRequest();
    int Encode() override;
    int Decode(const char* data, int length) override;

    uint32_t id = 0;
};

// The groups answer: body/groups/groupid..., at most 32 read; patient.
class CFLCUGetUsergroupResponse : public RUDMessageResponse {
public:
    static constexpr int kMaxGroups = 32;
    CFLCUGetUsergroupResponse();
    int Encode() override;
    int Decode(const char* data, int length) override;

    int32_t groupCount = 0;  // does not travel
    uint32_t groupid[kMaxGroups] = {};
};

// 46 "cuChangePassword": form body unitId, newpassword, oldpassword (new before old).
class CFLCUChangePasswordRequest : public RUDMessageRequest {
public:
    CFLCUChangePasswordRequest();
    int Encode() override;
    int Decode(const char* data, int length) override;

    uint32_t unitId = 0;
    char oldpassword[64] = {};
    char newpassword[64] = {};
};

class CFLCUChangePasswordResponse : public RUDMessageResponse {
public:
    CFLCUChangePasswordResponse();
    int Encode() override;
    int Decode(const char* data, int length) override;
};

// 47 "cuFunMessage": form body code (sign-extended), fromtype, totype, param1, param2, msg2, msg1.
class CFLCUMessageRequest : public RUDMessageRequest {
public:
    CFLCUMessageRequest();
    int Encode() override;
    int Decode(const char* data, int length) override;

    int16_t code = 0;
    uint8_t fromtype = 0;
    uint8_t totype = 0;
    uint32_t param1 = 0;
    uint32_t param2 = 0;
    char msg1[256] = {};
    char msg2[256] = {};
};

class CFLCUMessageResponse : public RUDMessageResponse {
public:
    CFLCUMessageResponse();
    int Encode() override;
    int Decode(const char* data, int length) override;
};

// 137 "syncTime" from the CMS: request target ending in "?", form body ip, level, step, time.
class RUDSyncTimeRequest : public RUDMessageRequest {
public:
    RUDSyncTimeRequest();
    int Encode() override;
    int Decode(const char* data, int length) override;

    char ip[20] = {};
    uint32_t level = 0;
    uint32_t step = 0;
    uint32_t time = 0;
};

// The client's answer: XML step (the request's step + 1, set by the CMS session).
class RUDSyncTimeResponse : public RUDMessageResponse {
public:
    RUDSyncTimeResponse();
    int Encode() override;
    int Decode(const char* data, int length) override;

    uint32_t step = 0;
};
