/*
 * Converts a RUD message's header fields to and from the text of the RUD_Asynch line, and builds a
 * request's URI. On reading, the HTTP part hands a header line it does not know to
 * ParseAsynchHeader, which fills header with the help of the by-name setters. On writing,
 * writeExtraHeaders calls BuildAsynchHeader, which uses the matching name getters. Unit and
 * operation are numbers in memory and catalogue names on the wire, so both must be set before a
 * message is encoded.
 */
#include "protocol/rud/rudmessage.h"

#include <cstring>

#include "base/ov_api/ov_number.h"
#include "base/ov_api/ov_string.h"
#include "base/text/textscan.h"
#include "protocol/rud/rudcatalogue.h"
#include "protocol/rud/rudcodec.h"

RUDMessage::RUDMessage() : useless{}, attachmentSize(0) {}

int RUDMessage::ParseAsynchHeader(const char* line)
{
    if (line == nullptr || std::strstr(line, "RUD_Asynch") == nullptr)
        return -1;
    // A colon at index 0 leaves no header name before it, so such a line is refused like one
    // without a colon.
    const int colon = FindCharIndex(line, ':');
    if (colon <= 0)
        return -1;
    // Pairs may come in any order. A key missing from the line leaves its field as it was, and a
    // key not listed here is skipped.
    ScanPairs(line + colon + 1, kDefaultPairSize, [this](const char* name, const char* value) {
        if (std::strcmp(name, "unit") == 0)
            SetUnitByName(value);
        else if (std::strcmp(name, "version") == 0)
            OV_CopyString(header.version, value);
        else if (std::strcmp(name, "session") == 0)
            header.session = OV_StrToUL(value, nullptr, 10);
        else if (std::strcmp(name, "sequence") == 0)
            header.sequence = OV_StrToUL(value, nullptr, 10);
        else if (std::strcmp(name, "id") == 0)
            header.id = OV_StrToUL(value, nullptr, 10);
        else if (std::strcmp(name, "operation") == 0)
            SetOperationByName(value);
    });
    return 0;
}

int RUDMessage::BuildAsynchHeader(char* text, size_t size)
{
    char operationName[32];
    char unitName[16];
    GetOperationName(operationName, sizeof(operationName));
    GetUnitName(unitName, sizeof(unitName));
    // The longest pairs text is 139 characters: 48 for keys and separators, 15 for the version, 31
    // and 15 for the names, and three numbers of 10 digits. Recount when a field is added.
    char pairs[256];
    OV_FormatString(pairs, sizeof(pairs), "%s=%s&%s=%s&%s=%u&%s=%u&%s=%s&%s=%u", "version", header.version, "operation",
                    operationName, "session", header.session, "sequence", header.sequence, "unit", unitName, "id",
                    header.id);
    char line[300];
    OV_FormatString(line, sizeof(line), "%s:%s\r\n", "RUD_Asynch", pairs);
    OV_AppendString(text, line, size);
    return 0;
}

int RUDMessage::SetUnitByName(const char* name)
{
    header.unit = RUDUnitIndex(name);
    return 0;
}

int RUDMessage::GetUnitName(char* out, size_t size) const
{
    OV_CopyString(out, RUDUnitName(header.unit), size);
    return 0;
}

int RUDMessage::SetOperationByName(const char* name)
{
    // A null or unknown name resets an operation set earlier to 0. The null test must come first
    // because strlen needs a string.
    const RUD_OPERATION_ENTRY* row = name == nullptr ? nullptr : RUDFindOperation(name, std::strlen(name));
    header.operation = row == nullptr ? 0 : row->id;
    return 0;
}

int RUDMessage::GetOperationName(char* out, size_t size) const
{
    const RUD_OPERATION_ENTRY* row = RUDFindOperation(header.operation);
    OV_CopyString(out, row == nullptr ? "invalidOperation" : row->name, size);
    return 0;
}

RUDMessageRequest::RUDMessageRequest() : serverAddress{}, serverPort(0) {}

void RUDMessageRequest::SetRequestUri(bool withQuestionMark)
{
    char name[32];
    GetOperationName(name, sizeof(name));
    OV_FormatString(uri, sizeof(uri), "http://%s:%d/%s%s", serverAddress, serverPort, name,
                    withQuestionMark ? "?" : "");
}
