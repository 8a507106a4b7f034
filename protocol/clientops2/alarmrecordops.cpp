/*
 * Defines the alarm update, alarm search, alarm count and system alarm messages. Most of them are
 * only a descriptor row that the shared form code works from. The count answer is the exception:
 * it builds and parses its own XML, a result element with a count attribute and one plan child per
 * name. Its Encode and Decode must therefore agree on these element and attribute names.
 */
#include "protocol/clientops2/alarmrecordops.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/ov_api/ov_number.h"
#include "base/ov_api/ov_string.h"
#include "base/xml/cxmlmsgdoc.h"
#include "protocol/rud/rudcatalogue.h"
#include "protocol/rud/rudcodec.h"
#include "protocol/rud/rudoperationid.h"

namespace {

// pairSize differs per request, so each row states it explicitly.
FxDesc Form(int32_t operation, uint32_t flags, int32_t pairSize)
{
    return FxDesc{operation, kMethodPost, FxForm::Pairs, flags, nullptr, pairSize};
}

FxDesc Answer(int32_t operation, FxForm form)
{
    return FxDesc{operation, kMethodGet, form, 0, nullptr};
}

}  // namespace

// The update clears the body first, so it can be repeated; the count request's body ends with
// the last pair's "&"; the record list travels as the HTTP text alone (AppendEntries reads it).
FX_DEFINE(CFLCUAlarmUpdateRequest, Form(RUDOP_cuAlarmUpdate, kFxClearBody, 2048))
FX_DEFINE(CFLCUAlarmUpdateResponse, Answer(RUDOP_cuAlarmUpdate, FxForm::Filler))
FX_DEFINE(CFLCUQueryAlarmRequest, Form(RUDOP_cuQueryAlarm, 0, 1024))
FX_DEFINE(CFLCUQueryAlarmResponse, Answer(RUDOP_cuQueryAlarm, FxForm::Bare))
FX_DEFINE(CFLCUQueryAlarmCountRequest, Form(RUDOP_cuQueryAlarmCount, kFxLastAmp, 1024))
RUD_DEFINE_CREATOR(CFLCUQueryAlarmCountResponse)
FX_DEFINE(CFLCUSystemAlarmRequest, Form(RUDOP_cuSystemAlarm, 0, 4224))
FX_DEFINE(CFLCUSystemAlarmResponse, Answer(RUDOP_cuSystemAlarm, FxForm::Filler))

// --- cuQueryAlarmCount ---

CFLCUQueryAlarmCountResponse::CFLCUQueryAlarmCountResponse()
{
    // No descriptor is given for this class, so the constructor sets the operation itself.
    header.operation = RUDOP_cuQueryAlarmCount;
}

int CFLCUQueryAlarmCountResponse::Encode()
{
    std::string text;
    try {
        CXmlMsgDoc doc;
        doc.newDocument("1.0", "UTF-8", "");
        doc.addChild("result");
        doc.setAttrInt("count", count);
        // Each plan is left again before the next is added, which keeps the plans siblings under
        // result. An empty list writes result with its count alone.
        for (const std::string& name : planNames) {
            doc.addChild("plan");
            doc.setAttrValue("name", name.c_str());
            doc.leaveChild();
        }
        doc.leaveChild();
        doc.saveString(text, 5120, 10485760);
    } catch (const std::string&) {
        return -1;
    } catch (const std::bad_alloc&) {
        return -1;
    }
    // At most kBodySize - 1 bytes are copied, and both length fields take the copied count rather
    // than the size of the text, so they match the body.
    const size_t copied = std::min(text.size(), static_cast<size_t>(kBodySize - 1));
    body.assign(text.data(), copied);
    bodyLength = static_cast<int32_t>(copied);
    contentType = kContentXml;
    contentLength = static_cast<int32_t>(copied);
    return EncodePlain(*this);
}

int CFLCUQueryAlarmCountResponse::Decode(const char* data, int length)
{
    const int used = DecodeHttpPart(*this, data, length, true);
    if (used < 0)
        return -1;
    try {
        CXmlMsgDoc doc;
        // A zero or negative bodyLength yields an empty text instead of a huge size_t.
        doc.loadString(std::string(body, static_cast<size_t>(bodyLength > 0 ? bodyLength : 0)).c_str());
        doc.enterChild("result");
        count = OV_StrToL(doc.getAttrValue("count").c_str(), nullptr, 10);
        // The loop below reads a plan before it looks for the next, so it may start only when one
        // exists.
        if (doc.hasChild("plan")) {
            doc.enterChild("plan");
            do
                planNames.push_back(doc.getAttrValue("name"));
            while (doc.nextSibling("plan"));
            doc.leaveChild();
        }
        doc.leaveChild();
    } catch (const std::string&) {
        return -1;
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return used;
}
