/*
 * Defines the messages for device status, grants, preset points and cruises. Most classes need
 * only a descriptor, which tells the common Fx code the operation, method, body form and pair
 * buffer size. The preset point answer is the exception: its body is an array of raw records, so
 * it has its own Encode and Decode. The grant answer adds helpers that turn its address fields
 * into one list and split such a list into entries.
 */
#include "protocol/clientops/grantops.h"

#include <algorithm>
#include <cstring>

#include "base/ov_api/ov_number.h"
#include "base/ov_api/ov_string.h"
#include "protocol/rud/rudcatalogue.h"
#include "protocol/rud/rudcodec.h"
#include "protocol/rud/rudoperationid.h"

namespace {

constexpr int kCruisePairSize = 7296;
// Kept as int so that the division in Decode stays in signed arithmetic.
constexpr int kPointSize = static_cast<int>(sizeof(PRESET_POINT));

// Descriptor of a request: a POST with a body of pairs. pairSize has to suit the longest pair the
// operation carries.
FxDesc Form(int32_t operation, int32_t pairSize)
{
    return FxDesc{operation, kMethodPost, FxForm::Pairs, 0, nullptr, pairSize};
}

// Answers keep the method a response is made with.
FxDesc Answer(int32_t operation, FxForm form, uint32_t flags = 0, int32_t pairSize = 0)
{
    return FxDesc{operation, kMethodGet, form, flags, nullptr, pairSize};
}

}  // namespace

FX_DEFINE(CFLCUGetDeviceStatusRequest, Form(RUDOP_cuGetDeviceStatus, 128))
FX_DEFINE(CFLCUGetDeviceStatusResponse, Answer(RUDOP_cuGetDeviceStatus, FxForm::Elements))
FX_DEFINE(CFLCUDeviceGrantRequest, Form(RUDOP_cuDeviceGrant, 1024))
FX_DEFINE(CFLCUDeviceGrantResponse, Answer(RUDOP_cuDeviceGrant, FxForm::Elements))
FX_DEFINE(CFLCUCancelGrantRequest, Form(RUDOP_cuCancelGrant, 128))
FX_DEFINE(CFLCUCancelGrantResponse, Answer(RUDOP_cuCancelGrant, FxForm::Filler))
FX_DEFINE(CFLCUQueryPointRequest, Form(RUDOP_cuQueryPoint, 512))
RUD_DEFINE_CREATOR(CFLCUQueryPointResponse)
FX_DEFINE(CFLCULoadCruiseRequest, Form(RUDOP_cuLoadCruise, 512))
FX_DEFINE(CFLCULoadCruiseResponse, Answer(RUDOP_cuLoadCruise, FxForm::Pairs, kFxTypeAsHeld, kCruisePairSize))
FX_DEFINE(CFLCUSaveCruiseRequest, Form(RUDOP_cuSaveCruise, kCruisePairSize))
FX_DEFINE(CFLCUSaveCruiseResponse, Answer(RUDOP_cuSaveCruise, FxForm::Filler))

// --- cuDeviceGrant ---

void CFLCUDeviceGrantResponse::GetAddressList(char* list, size_t size) const
{
    if (list == nullptr || size == 0)
        return;
    // If ip itself holds a list, everything after the first bar is the result: "x|a:1|b:2" gives
    // "a:1|b:2". Without a bar, the list is built from the two address and port pairs.
    if (const char* bar = std::strchr(ip, '|')) {
        OV_CopyString(list, bar + 1, size);
        return;
    }
    OV_FormatString(list, size, "%s:%d|%s:%d", ip, static_cast<int>(port), devip, static_cast<int>(devport));
}

// Splits "address:port|address:port" and returns the number of entries filled. "a:80||b" gives
// two: a with port 80, and b with port 0.
int CFLCUDeviceGrantResponse::SplitAddressList(const char* list, GRANT_DMS_ADDRESS (&entries)[kMaxDmsAddresses])
{
    // Clearing first gives port 0 to entries without a colon and leaves unused entries empty.
    std::memset(entries, 0, sizeof(entries));
    if (list == nullptr)
        return 0;
    int count = 0;
    const char* p = list;
    while (count < kMaxDmsAddresses) {
        const char* bar = std::strchr(p, '|');
        const size_t entryLength = bar != nullptr ? static_cast<size_t>(bar - p) : std::strlen(p);
        // The search is limited to this entry, so a colon in a later entry is not taken for this
        // one's.
        const char* colon = static_cast<const char*>(std::memchr(p, ':', entryLength));
        const size_t addressLength = colon != nullptr ? static_cast<size_t>(colon - p) : entryLength;
        // Entries without an address, such as "" or ":80", are skipped and use no slot.
        if (addressLength > 0) {
            GRANT_DMS_ADDRESS& e = entries[count++];
            OV_CopyStringN(e.address, sizeof(e.address), p, addressLength);
            if (colon != nullptr) {
                char portText[16];
                // The port is what remains after the address and the colon: for "a:80" that is 4 -
                // 1 - 1 = 2 characters.
                OV_CopyStringN(portText, sizeof(portText), colon + 1, entryLength - addressLength - 1);
                e.port = static_cast<uint16_t>(OV_StrToUL(portText, nullptr, 10));
            }
        }
        if (bar == nullptr)
            break;
        p = bar + 1;
    }
    return count;
}

// --- cuQueryPoint ---

CFLCUQueryPointResponse::CFLCUQueryPointResponse()
{
    header.operation = RUDOP_cuQueryPoint;
}

int CFLCUQueryPointResponse::Encode()
{
    // The cap keeps the copy inside the points array if pointCount is larger.
    const int count = std::min<int>(pointCount, kMaxPoints);
    const size_t size = static_cast<size_t>(count) * sizeof(PRESET_POINT);
    // Records go out as they lie in memory, so a change to the layout of PRESET_POINT changes the
    // wire format.
    body.assign(reinterpret_cast<const char*>(points), size);
    bodyLength = static_cast<int32_t>(size);
    contentLength = bodyLength;
    contentType = kContentOctetStream;
    return EncodePlain(*this);
}

int CFLCUQueryPointResponse::Decode(const char* data, int length)
{
    const int used = DecodeHttpPart(*this, data, length, false);
    if (used < 0)
        return used;
    // Whole records of the bytes that arrived; the record area holds kMaxPoints of them.
    // A negative Content-Length from a peer counts as an empty body.
    const int available = std::max(0, std::min(contentLength, bodyLength));
    // Integer division drops an incomplete last record, and the cap keeps the copy inside points.
    const int count = std::min(available / kPointSize, kMaxPoints);
    std::memcpy(points, body, static_cast<size_t>(count) * sizeof(PRESET_POINT));
    // Only the first pointCount records are valid; those behind them keep their earlier contents.
    pointCount = static_cast<uint8_t>(count);
    return used;
}
