// Attribute conventions of the configuration documents: numbers with the 32-bit semantics the
// documents were made with, hour:minute times, texts cut into fixed fields, the declaration.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/ov_api/ov_string.h"

class TiXmlDocument;
class TiXmlElement;
class TiXmlNode;

// Reads "hh:mm" into hour and minute: -1 with both unchanged when there is no colon or more than
// two characters stand before it; else 0. No range check ("24:00" gives 24 and 0).
int ParseHourMinute(const char* text, int* hour, int* minute);

namespace docxml {

// Writing. Signed values and flags with "%d", unsigned ones with "%u" (so -5 gives 4294967291).
void SetInt(TiXmlElement* element, const char* name, int32_t value);
void SetUInt(TiXmlElement* element, const char* name, uint32_t value);
// Texts are byte strings written unchanged, whatever they hold (the declaration says UTF-8, the
// windows fill them in the system's code page); a text that is not UTF-8 is read back byte by byte.
void SetText(TiXmlElement* element, const char* name, const char* text);
// "%.2d:%.2d".
void SetHourMinute(TiXmlElement* element, const char* name, int hour, int minute);

// Reading. Each returns false and leaves the output unchanged when the attribute is missing.
// atoi semantics: blanks, sign, decimal digits; 0 without digits; clamped to the int32 range.
bool GetInt(const TiXmlElement* element, const char* name, int32_t* value);
// strtoul semantics, base 10: a minus negates modulo 2^32; overflow gives 4294967295.
bool GetUInt(const TiXmlElement* element, const char* name, uint32_t* value);
// atoi semantics, low 8 or 16 bits kept (flags, presets, windows, stay times).
bool GetByte(const TiXmlElement* element, const char* name, uint8_t* value);
bool GetWord(const TiXmlElement* element, const char* name, uint16_t* value);
// The attribute's text, or null when missing.
const char* GetText(const TiXmlElement* element, const char* name);

// The length of the longest head of `text` of at most `max` bytes that ends on a character
// boundary (UTF-8 as TinyXML reads it), so a cut never leaves half a character behind.
size_t CharBoundaryLength(const char* text, size_t max);

// True when a byte of the text starts a multi-byte sequence whose continuation bytes are missing
// (a text in a single-byte code page). TinyXML's UTF-8 reading would take the bytes after such a
// lead byte, a closing quote included, as part of its character.
bool HasBrokenSequence(const char* text, size_t length);

// Stores a text into a fixed field: at most N - 1 bytes, cut at a character boundary, always
// terminated. A null text leaves the field as it was.
template <size_t N>
void CopyField(char (&field)[N], const char* text)
{
    if (text != nullptr)
        OV_CopyStringN(field, N, text, CharBoundaryLength(text, N - 1));
}

// Appends the declaration (version "1.0", encoding "UTF-8", no standalone part) and the root
// element to an empty document; returns the root.
TiXmlElement* AppendDeclarationAndRoot(TiXmlDocument* doc, const char* rootName);
// Appends an element to `parent` and returns it.
TiXmlElement* AppendElement(TiXmlNode* parent, const char* name);

}  // namespace docxml
