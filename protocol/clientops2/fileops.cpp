#include "protocol/clientops2/fileops.h"

#include <cstring>
#include <string>

#include "base/ov_api/ov_number.h"
#include "base/ov_api/ov_string.h"
#include "base/text/textscan.h"
#include "protocol/rud/rudcatalogue.h"
#include "protocol/rud/rudcodec.h"
#include "protocol/rud/rudoperationid.h"

namespace {

// The owned copy of SetData: length bytes and a zero byte, or none.
void KeepCopy(int length, const void* bytes, std::unique_ptr<uint8_t[]>& copy, int32_t& copyLength)
{
    copy.reset();
    copyLength = 0;
    if (bytes == nullptr || length <= 0)
        return;
    copy.reset(new uint8_t[static_cast<size_t>(length) + 1]);
    std::memcpy(copy.get(), bytes, static_cast<size_t>(length));
    copy[static_cast<size_t>(length)] = 0;
    copyLength = length;
}

// "<pairs>&<lastName>=<document up to its first zero byte>" into a new bodyText of
// length + 1024 bytes. The pairs before the document are at most 300 characters.
int BuildDocumentBody(const std::string& pairs, const char* lastName, const uint8_t* copy, int32_t copyLength,
                      std::unique_ptr<char[]>& bodyText, int32_t& bodyTextLength)
{
    if (copyLength != 0 && copy == nullptr)
        return -1;
    const size_t document = copy != nullptr ? strnlen(reinterpret_cast<const char*>(copy), copyLength) : 0;
    const size_t capacity = (copyLength > 0 ? static_cast<size_t>(copyLength) : 0) + 1024;
    bodyText.reset(new char[capacity]());
    bodyTextLength = static_cast<int32_t>(capacity);
    std::string head = pairs + "&" + lastName + "=";
    OV_CopyString(bodyText.get(), head.c_str(), capacity);
    const size_t used = std::strlen(bodyText.get());
    if (document > 0 && used + document < capacity)
        std::memcpy(bodyText.get() + used, copy, document);
    bodyTextLength = static_cast<int32_t>(std::strlen(bodyText.get()));
    return 0;
}

}  // namespace

RUD_DEFINE_CREATOR(CFLCUGetFileRequest)
RUD_DEFINE_CREATOR(CFLCUGetFileResponse)
RUD_DEFINE_CREATOR(CFLCUQueryFileRequest)
RUD_DEFINE_CREATOR(CFLCUQueryFileResponse)
RUD_DEFINE_CREATOR(CFLCULoadDataRequest)
RUD_DEFINE_CREATOR(CFLCULoadDataResponse)
RUD_DEFINE_CREATOR(CFLCUSaveDataRequest)
RUD_DEFINE_CREATOR(CFLCUSaveDataResponse)
RUD_DEFINE_CREATOR(CFLCUUploadMonitorRequest)
RUD_DEFINE_CREATOR(CFLCUUploadMonitorResponse)

// --- cuGetFile ---

CFLCUGetFileRequest::CFLCUGetFileRequest()
{
    method = kMethodGet;
    header.operation = RUDOP_cuGetFile;
}

int CFLCUGetFileRequest::Encode()
{
    // The whole target is built first: a cut filename would fetch another file.
    char name[32];
    GetOperationName(name, sizeof(name));
    const std::string target = "http://" + std::string(serverAddress, strnlen(serverAddress, sizeof(serverAddress))) +
                               ":" + std::to_string(serverPort) + "/" + name + "?id=" + std::to_string(id) +
                               "&type=" + std::to_string(type) +
                               "&filename=" + std::string(filename, strnlen(filename, sizeof(filename)));
    if (target.size() > kMaxTargetLength)
        return -1;
    OV_CopyString(uri, target.c_str());
    RUDFormBody form(*this);
    form.Text("useless", useless);
    form.Finish();
    return EncodePlain(*this);
}

int CFLCUGetFileRequest::Decode(const char* data, int length)
{
    return DecodeQueryStrict(*this, data, length, 384,
                             {FieldU32("id", id), FieldU32("type", type), FieldText("filename", filename)});
}

CFLCUGetFileResponse::CFLCUGetFileResponse()
{
    header.operation = RUDOP_cuGetFile;
}
int CFLCUGetFileResponse::Encode()
{
    return EncodePlain(*this);
}
int CFLCUGetFileResponse::Decode(const char* data, int length)
{
    return DecodePlain(*this, data, length);
}

// --- cuQueryFile ---

CFLCUQueryFileRequest::CFLCUQueryFileRequest()
{
    method = kMethodPost;
    header.operation = RUDOP_cuQueryFile;
}

int CFLCUQueryFileRequest::Encode()
{
    SetRequestUri(true);
    RUDFormBody form(*this);
    form.Num("id", id);
    form.Finish();
    return EncodePlain(*this);
}

int CFLCUQueryFileRequest::Decode(const char* data, int length)
{
    return DecodeFormStrict(*this, data, length, 128, {FieldU32("id", id)});
}

CFLCUQueryFileResponse::CFLCUQueryFileResponse()
{
    header.operation = RUDOP_cuQueryFile;
}

int CFLCUQueryFileResponse::Encode()
{
    RUDXmlWriter xml;
    xml.Text("lanUrl", lanUrl);
    xml.Text("wanUrl", wanUrl);
    if (xml.PrintInto(*this) != 0)
        return -1;
    return EncodePlain(*this);
}

int CFLCUQueryFileResponse::Decode(const char* data, int length)
{
    return DecodeXmlAnswer(*this, data, length, false, {FieldText("lanUrl", lanUrl), FieldText("wanUrl", wanUrl)});
}

// --- cuLoadData ---

CFLCULoadDataRequest::CFLCULoadDataRequest()
{
    method = kMethodPost;
    header.operation = RUDOP_cuLoadData;
}

int CFLCULoadDataRequest::Encode()
{
    SetRequestUri(false);
    RUDFormBody form(*this);
    form.Num("clientid", clientid).Text("filename", filename);
    form.Finish();
    return EncodePlain(*this);
}

int CFLCULoadDataRequest::Decode(const char* data, int length)
{
    return DecodeFormStrict(*this, data, length, 512,
                            {FieldU32("clientid", clientid), FieldText("filename", filename)});
}

CFLCULoadDataResponse::CFLCULoadDataResponse()
{
    header.operation = RUDOP_cuLoadData;
}
int CFLCULoadDataResponse::Encode()
{
    return EncodePlain(*this);
}
int CFLCULoadDataResponse::Decode(const char* data, int length)
{
    return DecodePlain(*this, data, length);
}

int CFLCULoadDataResponse::ParseBody(const char* text, int length)
{
    if (text == nullptr)
        return -1;
    const size_t capacity = length > 0 ? static_cast<size_t>(length) : 1;
    xml.reset(new char[capacity]());
    // The pairs as ScanPairs cuts them, over the first length bytes; a pair may take the whole
    // text (the scratch pair holds length characters, so a lone xml pair keeps its last byte).
    const size_t end = strnlen(text, static_cast<size_t>(length > 0 ? length : 0));
    std::string pair;
    bool sizeSeen = false;
    size_t p = 0;
    for (;;) {
        const void* amp = std::memchr(text + p, '&', end - p);
        const size_t at = amp != nullptr ? static_cast<size_t>(static_cast<const char*>(amp) - text) - p : 0;
        const bool last = at < 1;
        const size_t len = last ? end - p : at;
        pair.assign(text + p, len);
        const size_t eq = pair.find('=');
        if (eq != std::string::npos) {
            pair[eq] = '\0';
            const char* name = TrimWhitespace(pair.data());
            if (std::strcmp(name, "size") == 0) {
                size = OV_StrToUL(TrimWhitespace(pair.data() + eq + 1), nullptr, 10);
                sizeSeen = true;
            } else if (std::strcmp(name, "xml") == 0) {
                const size_t valueAt = p + eq + 1;
                if (sizeSeen && size > 0 && end - valueAt >= size) {
                    // The stated length covers a document that holds "&".
                    OV_CopyStringN(xml.get(), capacity, text + valueAt, size);
                    return 0;
                }
                OV_CopyString(xml.get(), TrimWhitespace(pair.data() + eq + 1), capacity);
            }
        }
        if (last)
            return 0;
        p += at + 1;
    }
}

// --- cuSaveData ---

CFLCUSaveDataRequest::CFLCUSaveDataRequest()
{
    method = kMethodPost;
    header.operation = RUDOP_cuSaveData;
}

int CFLCUSaveDataRequest::Encode()
{
    return EncodePlain(*this);
}
int CFLCUSaveDataRequest::Decode(const char* bytes, int length)
{
    return DecodePlain(*this, bytes, length);
}

void CFLCUSaveDataRequest::SetData(int length, const void* bytes)
{
    KeepCopy(length, bytes, data, count);
}

int CFLCUSaveDataRequest::BuildBody()
{
    const std::string pairs = "clientid=" + std::to_string(clientid) +
                              "&filename=" + std::string(filename, strnlen(filename, sizeof(filename))) +
                              "&count=" + std::to_string(static_cast<uint32_t>(count));
    return BuildDocumentBody(pairs, "data", data.get(), count, bodyText, bodyTextLength);
}

CFLCUSaveDataResponse::CFLCUSaveDataResponse()
{
    header.operation = RUDOP_cuSaveData;
}
int CFLCUSaveDataResponse::Encode()
{
    return EncodeResult(*this);
}
int CFLCUSaveDataResponse::Decode(const char* data, int length)
{
    return DecodeResult(*this, data, length);
}

// --- cuUploadMonitorPlay ---

CFLCUUploadMonitorRequest::CFLCUUploadMonitorRequest()
{
    method = kMethodPost;
    header.operation = RUDOP_cuUploadMonitorPlay;
}

int CFLCUUploadMonitorRequest::Encode()
{
    return EncodePlain(*this);
}
int CFLCUUploadMonitorRequest::Decode(const char* data, int length)
{
    return DecodePlain(*this, data, length);
}

void CFLCUUploadMonitorRequest::SetData(int length, const void* bytes)
{
    KeepCopy(length, bytes, xml, xmlLength);
}

int CFLCUUploadMonitorRequest::BuildBody()
{
    return BuildDocumentBody("id=" + std::to_string(id), "xml", xml.get(), xmlLength, bodyText, bodyTextLength);
}

CFLCUUploadMonitorResponse::CFLCUUploadMonitorResponse()
{
    header.operation = RUDOP_cuUploadMonitorPlay;
}
int CFLCUUploadMonitorResponse::Encode()
{
    return EncodeResult(*this);
}
int CFLCUUploadMonitorResponse::Decode(const char* data, int length)
{
    return DecodeResult(*this, data, length);
}
