// Small text helpers shared by the logic module and the UI: server addresses out of URLs, address
// lists and RTSP transport headers, device type and maker codes, alarm-output ids, the network
// delay level, directory creation, dotted-address likeness, setting the local clock, and the
// process-wide copy of the CMS address (the only state kept here, under its own lock).
//
// Texts are NUL-terminated 8-bit texts. Decimal conversions stop at the first non-digit and give 0
// for an empty text. Every output text is terminated and cut to its buffer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/ov_api/ov_os.h"
#include "model/datastore/devicecodes.h"  // the device type, maker and camera kind codes

// Address fields are 20 bytes: up to 19 characters and the terminating NUL.
constexpr size_t kHostTextSize = 20;

// host: kHostTextSize bytes. The host is the text after "//" up to the next ":", the port the text
// after that up to the next "/". 0; -1 no "//"; -2 no ":" or a host of 20 characters or more;
// -3 no "/" after the port or a port text longer than 10 characters.
int32_t ParseUrlHostPort(char* host, const char* url, int32_t* port);
// address: kHostTextSize bytes; text "address:port". 0; -2 no ":" or an address of 20
// characters or more.
int32_t ParseAddressPort(char* address, const char* text, int32_t* port);
// Splits at "|" into at most four parts (each output `size` bytes, cut to fit); a text without
// "|" goes whole into the first; parts after the fourth are ignored. 0.
int32_t SplitAddressList(const char* text, char* out1, char* out2, char* out3, char* out4, size_t size);
// From an RTSP Transport value: "server_port=a-b" gives a and b, "server_port=a" gives a and 0.
// 0; -1 no "server_port"; -2 no "=" after it.
int32_t ParseServerPort(int32_t* secondPort, const char* transport, int32_t* firstPort);
// 0 for 0 ms up to 9 above 1600 ms (and for any value of 2^32 or more).
int32_t GetDelayLevel(uint64_t milliseconds);
// Creates every directory named before a "\" (or "/") after the first character, as every writer
// does (OV_MakeFolderOf); the part after the last separator is not created. 0 (also when the path
// exists); -1 when a creation fails or the path is longer than 255 characters.
int32_t CreateDirectoryPath(const char* path);
// "<device id>O<number>": the device id (cut to deviceIdSize) and the number. 0; -1 without "O".
int32_t SplitAlarmOutId(const char* id, char* deviceId, size_t deviceIdSize, int32_t* number);
// Writes "%sO%d" into out (size bytes). 0.
int32_t MakeAlarmOutId(const char* deviceId, int32_t number, char* out, size_t size);
// "NVD" 1, "SNVD" 2, else 0 (letter case ignored).
int32_t GetNvdKind(const char* type);
// True for "SVR" (letter case ignored).
bool IsSvrDeviceType(const char* type);

// Sets the system's local clock to the local time of now + seconds (milliseconds 0). -1 when that
// time's year is outside 1970-2035; otherwise the clock setter's result (nonzero on success).
int32_t SetLocalTimeByOffset(int64_t seconds);
// What sets the clock: by default the system clock (which needs the right to set it; without it
// the result is 0). Tests and hosts that must not touch the clock install their own; null
// restores the default.
using LocalClockSetter = int32_t (*)(const OV_DateTime& local);
void SetLocalClockSetter(LocalClockSetter setter);

// Bits of the dotted-address numbers that differ: 8 first, 4 second, 2 third, 1 fourth; 0 when
// equal; -1 when either text is missing or not four dot-separated numbers.
int32_t CompareAddressOctets(const char* a, const char* b);

// Keeps the CMS address for the process: 1 when it differed and was copied, 0 when equal or
// absent. Any thread.
int32_t SetCmsServerAddress(const char* address);
// Copies the kept CMS address (empty when none) into out; returns out.
char* GetCmsServerAddress(char* out, size_t size);
