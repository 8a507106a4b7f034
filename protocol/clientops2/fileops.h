// The files and named documents the CMS keeps for the client: fetching a file by type
// ("cuGetFile"), the file server's addresses ("cuQueryFile"), loading and saving a named document
// ("cuLoadData", "cuSaveData") and uploading the monitor scheme ("cuUploadMonitorPlay").
// Fields are public: the CMS session fills them before Encode and reads them after Decode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "protocol/further/furthercodec.h"

// The files "cuGetFile" fetches, by its type field.
enum CmsFileType : uint32_t {
    kCmsFileOrganization = 1,         // a group's organisation, the group id as the file name
    kCmsFileMapDocument = 3,          // the department's map document ("map.xml")
    kCmsFileMonitorScheme = 4,        // the monitor scheme
    kCmsFileByName = 5,               // a file by its name (a linked domain's map, "NAME.xml")
    kCmsFileDoorMap = 6,              // the department's "doormap.xml"
    kCmsFilePeMap = 7,                // the department's "pemap.xml"
    kCmsFileTvWallOrganization = 10,  // a group's TV-wall organisation, the group id as the file name
};

// 44 "cuGetFile" (GET): the query id, type, filename after "http://address:port/cuGetFile?",
// and the body "useless=<useless>".
class CFLCUGetFileRequest : public FxRequest {
public:
    using Base = FxRequest;
    // The request target field holds 255 characters; a longer target is refused, not cut.
    static constexpr size_t kMaxTargetLength = 255;

    CFLCUGetFileRequest();
    void Bind(FxFields& b) override { b("id", id)("type", type)("filename", filename); }
    // 0, or -1 (no text written) when the target with its query exceeds 255 characters.
    int Encode() override;

    uint32_t id = 0;    // the client id
    uint32_t type = 0;  // CmsFileType
    char filename[256] = {};
};

// The answer's body is the file itself (a long file is collected by the stream reader).
class CFLCUGetFileResponse : public FxResponse {
public:
    using Base = FxResponse;
    CFLCUGetFileResponse();
};

// 97 "cuQueryFile": target "http://address:port/cuQueryFile?", form body id.
class CFLCUQueryFileRequest : public FxRequest {
public:
    using Base = FxRequest;
    CFLCUQueryFileRequest();
    void Bind(FxFields& b) override { b("id", id); }

    uint32_t id = 0;
};

// The answer: XML lanUrl, wanUrl (both required; patient).
class CFLCUQueryFileResponse : public FxResponse {
public:
    using Base = FxResponse;
    CFLCUQueryFileResponse();
    void Bind(FxFields& b) override { b("lanUrl", lanUrl)("wanUrl", wanUrl); }

    char lanUrl[512] = {};
    char wanUrl[512] = {};
};

// 87 "cuLoadData": form body clientid, filename.
class CFLCULoadDataRequest : public FxRequest {
public:
    using Base = FxRequest;
    CFLCULoadDataRequest();
    void Bind(FxFields& b) override { b("clientid", clientid)("filename", filename); }

    uint32_t clientid = 0;
    char filename[256] = {};
};

// The answer's body is the pair text "size=N&xml=<document>", read by ParseBody.
class CFLCULoadDataResponse : public FxResponse {
public:
    using Base = FxResponse;
    CFLCULoadDataResponse();

    // Reads size and xml out of the first length bytes of text (the body, or the collected long
    // body, and its Content-Length); 0, or -1 when no text is given. A document may hold "&":
    // when the size pair came before the xml pair and at least size bytes follow "xml=", xml is
    // exactly those size bytes; otherwise xml is the xml pair's value, which ends at "&".
    int ParseBody(const char* text, int length);

    uint32_t size = 0;
    std::unique_ptr<char[]> xml;  // none until parsed; zero-terminated
};

// 86 "cuSaveData": the body "clientid=N&filename=F&count=C&data=<document>" that BuildBody writes
// into bodyText; the CMS session sends it as the body (the long-body path from 8192 bytes on).
class CFLCUSaveDataRequest : public FxRequest {
public:
    using Base = FxRequest;
    CFLCUSaveDataRequest();
    // The pairs in front of the document.
    void Bind(FxFields& b) override { b("clientid", clientid)("filename", filename)("count", count).Flags(kFxFormatU); }

    // Drops the held copy; keeps a copy of length bytes (and a zero byte) when bytes are given
    // and length is not 0, and sets count to length.
    void SetData(int length, const void* bytes);
    // 0, or -1 (bodyText unchanged) when count is set but no copy is held. The document is sent
    // up to its first zero byte, unescaped, as the last pair.
    int BuildBody();

    uint32_t clientid = 0;
    char filename[256] = {};
    int32_t count = 0;
    std::unique_ptr<uint8_t[]> data;
    std::unique_ptr<char[]> bodyText;
    int32_t bodyTextLength = 0;  // capacity while building, then the length of bodyText
};

class CFLCUSaveDataResponse : public FxResponse {
public:
    using Base = FxResponse;
    CFLCUSaveDataResponse();
};

// 49 "cuUploadMonitorPlay": the body "id=N&xml=<monitor scheme>" that BuildBody writes into
// bodyText, sent like cuSaveData.
class CFLCUUploadMonitorRequest : public FxRequest {
public:
    using Base = FxRequest;
    CFLCUUploadMonitorRequest();
    // The pair in front of the scheme.
    void Bind(FxFields& b) override { b("id", id); }

    // As CFLCUSaveDataRequest::SetData, for xml and xmlLength.
    void SetData(int length, const void* bytes);
    // As CFLCUSaveDataRequest::BuildBody.
    int BuildBody();

    uint32_t id = 0;
    int32_t xmlLength = 0;
    std::unique_ptr<uint8_t[]> xml;
    std::unique_ptr<char[]> bodyText;
    int32_t bodyTextLength = 0;
};

class CFLCUUploadMonitorResponse : public FxResponse {
public:
    using Base = FxResponse;
    CFLCUUploadMonitorResponse();
};
