// CCmsAnswerReader: what each kind of CMS answer becomes for its requester (the answer table),
// once the session has matched the answer to what was sent and found it a success: files and
// documents parsed into the data store, record, alarm and tag lists kept for their queries, answer
// objects handed over, the file-server list written beside the program.
//
// Threads: the CMS session's thread only.
#pragma once

#include <cstdint>
#include <string>

#include "logic/core/logicmessage.h"

class CCmsRequestTable;
class CLogicMdlImp;
class ICmsStore;
class RUDMessage;

class CCmsAnswerReader {
public:
    // All not owned; they outlive the reader.
    CCmsAnswerReader(CLogicMdlImp* logic, ICmsStore* store, CCmsRequestTable& requests);
    CCmsAnswerReader(const CCmsAnswerReader&) = delete;
    CCmsAnswerReader& operator=(const CCmsAnswerReader&) = delete;

    // A successful answer (status 2xx) to what requester asked; false for an operation the table
    // does not list (it answers nothing).
    bool OnAnswer(RUDMessage* message, int32_t status, const LOGIC_MESSAGE& requester, const char* body,
                  int32_t length);

    // The program folder (with its trailing "/") where the file-server list "filesvr.xml" goes.
    static void SetProgramFolder(const char* folder);

private:
    struct CmsAnswer {
        RUDMessage* message;
        int32_t operation;
        int32_t status;
        const LOGIC_MESSAGE& requester;
        const char* body;
        int32_t length;
    };
    struct AnswerRoute {
        int32_t operation;
        void (*answer)(CCmsAnswerReader& reader, const CmsAnswer& answer);
    };
    static const AnswerRoute kAnswerRoutes[];
    static void AnswerEntryList(CCmsAnswerReader& reader, const CmsAnswer& a);
    static void AnswerWithObject(CCmsAnswerReader& reader, const CmsAnswer& a);
    static void AnswerOk(CCmsAnswerReader& reader, const CmsAnswer& a);
    void Answer(const LOGIC_MESSAGE& requester, int32_t result);
    void AnswerMsg(const LOGIC_MESSAGE& answer);
    void OnUserGroupsResponse(RUDMessage* message, const LOGIC_MESSAGE& requester);
    void OnGetFileResponse(RUDMessage* message, const LOGIC_MESSAGE& requester, const char* body, int32_t length);
    void OnLoadDataResponse(RUDMessage* message, const LOGIC_MESSAGE& requester, const char* body, int32_t length);
    void OnDeviceStatusResponse(RUDMessage* message, const LOGIC_MESSAGE& requester);
    void OnQueryFileResponse(RUDMessage* message, const LOGIC_MESSAGE& requester);
    void OnChangePasswordResponse(const LOGIC_MESSAGE& requester);
    void OnSaveTagResponse(RUDMessage* message, int32_t status, const LOGIC_MESSAGE& requester);
    // Record, alarm and tag lists (51, 109, 114, 139) and the alarm count (171).
    void OnEntryListResponse(int32_t op, int32_t status, const LOGIC_MESSAGE& requester, const char* body,
                             int32_t length);

    CLogicMdlImp* logic_;
    ICmsStore* store_;
    CCmsRequestTable& requests_;
};

// Splits a file-server URL that names two hosts ("scheme://A:80;B:81/files") into its two URLs;
// without a ";" after the first ":" the first is the whole URL (at most 255 characters) and the
// second is empty. false when the hosts are not framed by "//" and a "/" after it.
bool SplitFileServerUrl(const char* url, std::string* first, std::string* second);
