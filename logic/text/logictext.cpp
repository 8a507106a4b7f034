/*
 * Takes addresses, ports and ids out of texts, grades delays, creates folders and sets the local
 * clock. The URL, address, transport and alarm-output parsers look for their separators first and
 * write outputs only once the checks have passed, so a failed call leaves the caller's variables
 * as they were. Two pieces of state outlive a call: the clock setter, which is atomic, and the CMS
 * address, which is read and written under g_cmsLock.
 */
#include "logic/text/logictext.h"

#include <strings.h>

#include <atomic>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

#include "base/ov_api/ov_file.h"
#include "base/ov_api/ov_path.h"
#include "base/ov_api/ov_string.h"
#include "base/text/textscan.h"

namespace {

bool SameNoCase(const char* text, const char* word)
{
    return text != nullptr && strcasecmp(text, word) == 0;
}

// Decimal value of at most `length` characters of text.
int32_t DecimalOf(const char* text, size_t length)
{
    char digits[32];
    // The copy ends the text where the caller's part ends, so ParseDecimal cannot read on into
    // what follows it.
    OV_CopyStringN(digits, sizeof(digits), text, length);
    return ParseDecimal(digits);
}

int32_t SetSystemClock(const OV_DateTime& local)
{
    std::tm tm{};
    tm.tm_year = local.year - 1900;
    tm.tm_mon = local.month - 1;
    tm.tm_mday = local.day;
    tm.tm_hour = local.hour;
    tm.tm_min = local.minute;
    tm.tm_sec = local.second;
    // -1 lets mktime work out whether daylight saving time applies to this local time.
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1)) {
        return 0;
    }
    timespec ts{};
    ts.tv_sec = t;
    return clock_settime(CLOCK_REALTIME, &ts) == 0 ? 1 : 0;
}

// Null selects SetSystemClock. Atomic, so the setter can be replaced while another thread sets the
// time.
std::atomic<LocalClockSetter> g_clockSetter{nullptr};

std::mutex g_cmsLock;
std::string g_cmsAddress;  // guarded by g_cmsLock

// Reads "n.n.n.n" with digits only; false for anything else.
bool ParseOctets(const char* text, uint32_t out[4])
{
    if (text == nullptr) {
        return false;
    }
    const char* p = text;
    for (int i = 0; i < 4; ++i) {
        // Requires a digit first, so an empty number as in "1..2.3" is refused instead of being
        // read as 0.
        if (*p < '0' || *p > '9') {
            return false;
        }
        out[i] = static_cast<uint32_t>(ParseDecimal(p));
        while (*p >= '0' && *p <= '9') {
            ++p;
        }
        if (i < 3) {
            if (*p != '.') {
                return false;
            }
            ++p;
        }
    }
    // Anything after the fourth number, such as the fifth one in "10.1.2.3.4", makes the text
    // invalid.
    return *p == '\0';
}

}  // namespace

int32_t ParseUrlHostPort(char* host, const char* url, int32_t* port)
{
    const char* start = url != nullptr ? std::strstr(url, "//") : nullptr;
    if (start == nullptr) {
        return -1;
    }
    start += 2;
    const char* colon = std::strchr(start, ':');
    if (colon == nullptr || static_cast<size_t>(colon - start) >= kHostTextSize) {
        return -2;
    }
    const char* slash = std::strchr(colon + 1, '/');
    if (slash == nullptr || slash - (colon + 1) > 10) {
        return -3;
    }
    OV_CopyStringN(host, kHostTextSize, start, static_cast<size_t>(colon - start));
    *port = DecimalOf(colon + 1, static_cast<size_t>(slash - (colon + 1)));
    return 0;
}

int32_t ParseAddressPort(char* address, const char* text, int32_t* port)
{
    const char* colon = text != nullptr ? std::strchr(text, ':') : nullptr;
    if (colon == nullptr || static_cast<size_t>(colon - text) >= kHostTextSize) {
        return -2;
    }
    OV_CopyStringN(address, kHostTextSize, text, static_cast<size_t>(colon - text));
    *port = ParseDecimal(colon + 1);
    return 0;
}

int32_t SplitAddressList(const char* text, char* out1, char* out2, char* out3, char* out4, size_t size)
{
    char* outs[4] = {out1, out2, out3, out4};
    // A null text is split like an empty one, which leaves all four outputs empty.
    const char* p = text != nullptr ? text : "";
    for (int i = 0; i < 4; ++i) {
        const char* bar = std::strchr(p, '|');
        size_t length = bar != nullptr ? static_cast<size_t>(bar - p) : std::strlen(p);
        // A null output discards its part; p still moves on, so the later outputs keep their
        // places.
        if (outs[i] != nullptr) {
            OV_CopyStringN(outs[i], size, p, length);
        }
        if (bar == nullptr) {
            // Without this the outputs past the last part would keep what the caller's buffers
            // held before.
            for (int j = i + 1; j < 4; ++j) {
                if (outs[j] != nullptr) {
                    OV_CopyString(outs[j], "", size);
                }
            }
            break;
        }
        p = bar + 1;
    }
    return 0;
}

int32_t ParseServerPort(int32_t* secondPort, const char* transport, int32_t* firstPort)
{
    const char* key = transport != nullptr ? std::strstr(transport, "server_port") : nullptr;
    if (key == nullptr) {
        return -1;
    }
    const char* equals = std::strchr(key, '=');
    if (equals == nullptr) {
        return -2;
    }
    const char* value = equals + 1;
    const char* end = std::strchr(value, ';');
    char text[128];
    OV_CopyStringN(text, sizeof(text), value, end != nullptr ? static_cast<size_t>(end - value) : std::strlen(value));
    // Removes spaces around the value, as in "server_port= 8000 ", before the conversion.
    TrimWhitespace(text);
    *firstPort = ParseDecimal(text);
    const char* dash = std::strchr(text, '-');
    *secondPort = dash != nullptr ? ParseDecimal(dash + 1) : 0;
    return 0;
}

int32_t GetDelayLevel(uint64_t milliseconds)
{
    // The limits are inclusive and ascending, so the first one that fits decides: 20 gives level 1
    // and 21 gives level 2.
    static constexpr uint64_t kUpper[] = {0, 20, 100, 200, 300, 500, 800, 1200, 1600};
    for (int32_t level = 0; level < 9; ++level) {
        if (milliseconds <= kUpper[level]) {
            return level;
        }
    }
    return 9;
}

int32_t CreateDirectoryPath(const char* path)
{
    if (path == nullptr || path[0] == '\0' || std::strlen(path) > 255) {
        return -1;
    }
    return OV_MakeFolderOf(OV_NativePath(path)) == 0 ? 0 : -1;
}

int32_t SplitAlarmOutId(const char* id, char* deviceId, size_t deviceIdSize, int32_t* number)
{
    // The first capital O divides the text: "dev42O3" gives "dev42" and 3.
    const char* o = id != nullptr ? std::strchr(id, 'O') : nullptr;
    if (o == nullptr) {
        return -1;
    }
    OV_CopyStringN(deviceId, deviceIdSize, id, static_cast<size_t>(o - id));
    *number = ParseDecimal(o + 1);
    return 0;
}

int32_t MakeAlarmOutId(const char* deviceId, int32_t number, char* out, size_t size)
{
    OV_FormatString(out, static_cast<int>(size), "%sO%d", deviceId != nullptr ? deviceId : "", number);
    return 0;
}

int32_t GetNvdKind(const char* type)
{
    if (SameNoCase(type, "NVD")) {
        return 1;
    }
    if (SameNoCase(type, "SNVD")) {
        return 2;
    }
    return 0;
}

bool IsSvrDeviceType(const char* type)
{
    return SameNoCase(type, "SVR");
}

void SetLocalClockSetter(LocalClockSetter setter)
{
    g_clockSetter.store(setter);
}

int32_t SetLocalTimeByOffset(int64_t seconds)
{
    // Far beyond the accepted years either way; also keeps the sum below from overflowing.
    constexpr int64_t kFar = 200LL * 366 * 86400;
    if (seconds > kFar || seconds < -kFar) {
        return -1;
    }
    const int64_t target = OV_GetUtcMilliseconds() / 1000 + seconds;
    OV_DateTime local = OV_ToLocalTime(target * 1000);
    // The year is tested in local time and before the setter runs, so a refused offset changes no
    // clock.
    if (local.year < 1970 || local.year > 2035) {
        return -1;
    }
    local.millisecond = 0;
    // Loaded once, so the null test and the call see the same setter even if it is replaced in
    // between.
    LocalClockSetter setter = g_clockSetter.load();
    return setter != nullptr ? setter(local) : SetSystemClock(local);
}

int32_t CompareAddressOctets(const char* a, const char* b)
{
    uint32_t x[4];
    uint32_t y[4];
    if (!ParseOctets(a, x) || !ParseOctets(b, y)) {
        return -1;
    }
    int32_t bits = 0;
    for (int i = 0; i < 4; ++i) {
        if (x[i] != y[i]) {
            // 8 >> i gives 8, 4, 2 and 1 for the four positions; a difference in the first and
            // last numbers yields 8 + 1 = 9.
            bits |= 8 >> i;
        }
    }
    return bits;
}

int32_t SetCmsServerAddress(const char* address)
{
    if (address == nullptr) {
        return 0;
    }
    // Comparing and copying share one hold of the lock, so when two threads bring the same new
    // address only one of them gets 1.
    std::lock_guard<std::mutex> guard(g_cmsLock);
    if (g_cmsAddress == address) {
        return 0;
    }
    g_cmsAddress = address;
    return 1;
}

char* GetCmsServerAddress(char* out, size_t size)
{
    // The caller gets its own copy, made under the lock, so a concurrent set cannot change the
    // string while it is read.
    std::lock_guard<std::mutex> guard(g_cmsLock);
    OV_CopyString(out, g_cmsAddress.c_str(), size);
    return out;
}
