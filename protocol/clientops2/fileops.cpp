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

// "<pairs of the message's fields>&<lastName>=<document up to its first zero byte>" into a new
// bodyText of length + 1024 bytes. The pairs before the document are at most 300 characters.
int BuildDocumentBody(FxMessage& message, const char* lastName, const uint8_t* copy, int32_t copyLength,
                      std::unique_ptr<char[]>& bodyText, int32_t& bodyTextLength)
{
    if (copyLength != 0 && copy == nullptr)
        return -1;
    char pairText[512] = {};
    FxFields fields = message.Fields();
    FxEncodePairs(fields, 0, pairText, sizeof(pairText));
    const std::string pairs(pairText);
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

// The document requests: the HTTP text alone; BuildBody writes the body the CMS session sends.
FxDesc Plain(int32_t operation, int32_t method)
{
    return FxDesc{operation, method, FxForm::Bare, 0, nullptr};
}

FxDesc ResultAnswer(int32_t operation)
{
    return FxDesc{operation, kMethodGet, FxForm::Filler, 0, nullptr};
}

const FxDesc kGetFileRequest{RUDOP_cuGetFile, kMethodGet, FxForm::Query, 0, nullptr, 384};
const FxDesc kQueryFileRequest{RUDOP_cuQueryFile, kMethodPost, FxForm::Pairs, kFxUriQuestion, nullptr, 128};
const FxDesc kQueryFileResponse{RUDOP_cuQueryFile, kMethodGet, FxForm::Elements, kFxMinus2, nullptr};
const FxDesc kLoadDataRequest{RUDOP_cuLoadData, kMethodPost, FxForm::Pairs, 0, nullptr, 512};

}  // namespace

FX_DEFINE(CFLCUGetFileRequest, kGetFileRequest)
FX_DEFINE(CFLCUGetFileResponse, Plain(RUDOP_cuGetFile, kMethodGet))
FX_DEFINE(CFLCUQueryFileRequest, kQueryFileRequest)
FX_DEFINE(CFLCUQueryFileResponse, kQueryFileResponse)
FX_DEFINE(CFLCULoadDataRequest, kLoadDataRequest)
FX_DEFINE(CFLCULoadDataResponse, Plain(RUDOP_cuLoadData, kMethodGet))
FX_DEFINE(CFLCUSaveDataRequest, Plain(RUDOP_cuSaveData, kMethodPost))
FX_DEFINE(CFLCUSaveDataResponse, ResultAnswer(RUDOP_cuSaveData))
FX_DEFINE(CFLCUUploadMonitorRequest, Plain(RUDOP_cuUploadMonitorPlay, kMethodPost))
FX_DEFINE(CFLCUUploadMonitorResponse, ResultAnswer(RUDOP_cuUploadMonitorPlay))

// --- cuGetFile ---

int CFLCUGetFileRequest::Encode()
{
    // The whole target is built first: a cut filename would fetch another file.
    char name[32];
    GetOperationName(name, sizeof(name));
    char query[512] = {};
    FxFields fields = Fields();
    FxEncodePairs(fields, 0, query, sizeof(query));
    const std::string target = "http://" + std::string(serverAddress, strnlen(serverAddress, sizeof(serverAddress))) +
                               ":" + std::to_string(serverPort) + "/" + name + "?" + query;
    if (target.size() > kMaxTargetLength)
        return -1;
    OV_CopyString(uri, target.c_str());
    RUDFormBody form(*this);
    form.Text("useless", useless);
    form.Finish();
    return EncodePlain(*this);
}

// --- cuLoadData ---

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

void CFLCUSaveDataRequest::SetData(int length, const void* bytes)
{
    KeepCopy(length, bytes, data, count);
}

int CFLCUSaveDataRequest::BuildBody()
{
    return BuildDocumentBody(*this, "data", data.get(), count, bodyText, bodyTextLength);
}

// --- cuUploadMonitorPlay ---

void CFLCUUploadMonitorRequest::SetData(int length, const void* bytes)
{
    KeepCopy(length, bytes, xml, xmlLength);
}

int CFLCUUploadMonitorRequest::BuildBody()
{
    return BuildDocumentBody(*this, "xml", xml.get(), xmlLength, bodyText, bodyTextLength);
}
