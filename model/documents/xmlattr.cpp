/*
 * Converts between C++ values and TinyXML attribute texts. The setters format into a local buffer
 * and hand it to SetAttribute; the getters look the attribute up first and convert after that, so
 * a missing one leaves the output alone. The two byte scanners share TinyXML's own table of
 * sequence lengths, which keeps their idea of a character in line with the parser's. No state is
 * kept between calls.
 */
#include "model/documents/xmlattr.h"

#include <tinyxml.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "base/ov_api/ov_number.h"

int ParseHourMinute(const char* text, int* hour, int* minute)
{
    if (text == nullptr)
        return -1;
    const char* colon = std::strchr(text, ':');
    if (colon == nullptr || colon - text > 2)
        return -1;
    // Zero-filled and one byte larger than the longest accepted hour, so the copied head stays
    // terminated. For ":30" nothing is copied and the empty head gives hour 0.
    char head[3] = {};
    std::memcpy(head, text, static_cast<size_t>(colon - text));
    *hour = OV_Atoi(head);
    *minute = OV_Atoi(colon + 1);
    return 0;
}

namespace docxml {

void SetInt(TiXmlElement* element, const char* name, int32_t value)
{
    // The longest value, "-2147483648", needs 12 bytes with its terminator.
    char text[16];
    std::snprintf(text, sizeof(text), "%d", value);
    element->SetAttribute(name, text);
}

void SetUInt(TiXmlElement* element, const char* name, uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%u", value);
    element->SetAttribute(name, text);
}

namespace {

int SequenceLength(unsigned char lead)
{
    return TiXmlBase::utf8ByteTable[lead];
}

bool IsContinuation(unsigned char c)
{
    return c >= 0x80 && c <= 0xBF;
}

}  // namespace

size_t CharBoundaryLength(const char* text, size_t max)
{
    size_t at = 0;
    while (text[at] != '\0') {
        const int length = SequenceLength(static_cast<unsigned char>(text[at]));
        size_t next = at + 1;
        // A character ends early at the terminator or at a byte that is no continuation, so a lone
        // lead byte counts as one character and the scan stays inside the text.
        for (int i = 1; i < length && text[next] != '\0' && IsContinuation(static_cast<unsigned char>(text[next])); ++i)
            ++next;
        if (next > max)
            break;
        at = next;
    }
    return at;
}

bool HasBrokenSequence(const char* text, size_t length)
{
    for (size_t at = 0; at < length;) {
        const int sequence = SequenceLength(static_cast<unsigned char>(text[at]));
        // Bytes with table length 1 are skipped singly, so a stray continuation byte is not
        // reported as broken.
        if (sequence <= 1) {
            ++at;
            continue;
        }
        for (int i = 1; i < sequence; ++i) {
            if (at + i >= length || !IsContinuation(static_cast<unsigned char>(text[at + i])))
                return true;
        }
        at += static_cast<size_t>(sequence);
    }
    return false;
}

void SetText(TiXmlElement* element, const char* name, const char* text)
{
    element->SetAttribute(name, text != nullptr ? text : "");
}

void SetHourMinute(TiXmlElement* element, const char* name, int hour, int minute)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.2d:%.2d", hour, minute);
    element->SetAttribute(name, text);
}

bool GetInt(const TiXmlElement* element, const char* name, int32_t* value)
{
    const char* text = element->Attribute(name);
    if (text == nullptr)
        return false;
    *value = OV_Atoi(text);
    return true;
}

bool GetUInt(const TiXmlElement* element, const char* name, uint32_t* value)
{
    const char* text = element->Attribute(name);
    if (text == nullptr)
        return false;
    *value = OV_StrToUL(text, nullptr, 10);
    return true;
}

bool GetByte(const TiXmlElement* element, const char* name, uint8_t* value)
{
    // Converting through a local keeps the output untouched on failure. The value is clamped to
    // int32 before it is cut: "99999999999" becomes 2147483647, then 255.
    int32_t v = 0;
    if (!GetInt(element, name, &v))
        return false;
    *value = static_cast<uint8_t>(v);
    return true;
}

bool GetWord(const TiXmlElement* element, const char* name, uint16_t* value)
{
    int32_t v = 0;
    if (!GetInt(element, name, &v))
        return false;
    *value = static_cast<uint16_t>(v);
    return true;
}

const char* GetText(const TiXmlElement* element, const char* name)
{
    return element->Attribute(name);
}

TiXmlElement* AppendDeclarationAndRoot(TiXmlDocument* doc, const char* rootName)
{
    // Linked before the root so that it is printed first; the document owns both nodes from here
    // on.
    doc->LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
    return AppendElement(doc, rootName);
}

TiXmlElement* AppendElement(TiXmlNode* parent, const char* name)
{
    TiXmlElement* element = new TiXmlElement(name);
    parent->LinkEndChild(element);
    return element;
}

}  // namespace docxml
