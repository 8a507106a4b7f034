// Number parsing with the 32-bit semantics the protocol and document formats were made with:
// "long" is 32 bits there. Decoders use these, never strtoul/atoi directly, so that "-1" reads as
// 4294967295 and an overlong number saturates exactly as the peers expect.
#pragma once

#include <cstdint>

// Like a 32-bit strtoul: optional blanks and sign, base 0/8/10/16 prefixes; a negative number is
// negated in 32 bits ("-5" gives 4294967291); overflow gives 4294967295. end (may be null)
// receives the first character not used, or the text itself when no digit was read.
uint32_t OV_StrToUL(const char* text, char** end, int base);
// Like a 32-bit strtol: overflow clamps to the int32 range.
int32_t OV_StrToL(const char* text, char** end, int base);
// Like a 32-bit atoi/atol: decimal, clamps to the int32 range; null gives 0.
int32_t OV_Atoi(const char* text);
// Like _strtoui64 / _strtoi64 (64-bit, saturating).
uint64_t OV_StrToUI64(const char* text, char** end, int base);
int64_t OV_StrToI64(const char* text, char** end, int base);
