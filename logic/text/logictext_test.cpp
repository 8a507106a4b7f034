/*
 * Checks the text helpers with small input tables and boundary values, among them the longest
 * accepted and shortest refused hosts. The folder test works mainly in a temporary directory. The
 * clock test swaps in a recording setter and a fixed wall clock, so the machine's time is left
 * alone and the expected hour is exact. The kept CMS address is process-wide and stays set after
 * its test.
 */
#include "logic/text/logictext.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "base/test/temp_dir.h"

namespace {

TEST(ParseUrlHostPort, Cases)
{
    struct Case {
        const char* url;
        int32_t result;
        const char* host;
        int32_t port;
    };
    const Case cases[] = {
        {"rtsp://10.1.2.3:554/live/ch1", 0, "10.1.2.3", 554},
        {"rtsp://10.1.2.3:554", -3, "", 0},                              // no "/" after the port
        {"10.1.2.3:554/x", -1, "", 0},                                   // no "//"
        {"rtsp://10.1.2.3/x", -2, "", 0},                                // no ":" at all
        {"rtsp://1234567890123456789:1/", 0, "1234567890123456789", 1},  // 19 characters fit
        {"rtsp://12345678901234567890:1/", -2, "", 0},                   // 20 would leave no room for the NUL
        {"rtsp://h:12345678901/", -3, "", 0},                            // port text of 11 characters
        {"rtsp://h:1234567890/", 0, "h", 1234567890},                    // 10 characters
        {"rtsp://h:/", 0, "h", 0},                                       // empty port text
        {"rtsp://h:55x4/", 0, "h", 55},                                  // stops at the first non-digit
    };
    for (const Case& c : cases) {
        char host[kHostTextSize];
        // Filled with a non-zero character, so the string comparison passes only if the parser
        // wrote the terminating NUL itself.
        std::memset(host, 'Q', sizeof(host));
        int32_t port = -7;
        ASSERT_EQ(ParseUrlHostPort(host, c.url, &port), c.result) << c.url;
        if (c.result == 0) {
            EXPECT_STREQ(host, c.host) << c.url;
            EXPECT_EQ(port, c.port) << c.url;
        }
    }
    char host[kHostTextSize];
    int32_t port = 0;
    EXPECT_EQ(ParseUrlHostPort(host, nullptr, &port), -1);
}

TEST(ParseAddressPort, Cases)
{
    char address[kHostTextSize];
    int32_t port = 0;
    ASSERT_EQ(ParseAddressPort(address, "192.168.10.20:9000", &port), 0);
    EXPECT_STREQ(address, "192.168.10.20");
    EXPECT_EQ(port, 9000);
    EXPECT_EQ(ParseAddressPort(address, "192.168.10.20", &port), -2);
    // 20 characters before the colon fail; the 19 of the next call fit, and its empty port text
    // reads as 0.
    EXPECT_EQ(ParseAddressPort(address, "12345678901234567890:1", &port), -2);
    ASSERT_EQ(ParseAddressPort(address, "1234567890123456789:", &port), 0);
    EXPECT_STREQ(address, "1234567890123456789");
    EXPECT_EQ(port, 0);
    EXPECT_EQ(ParseAddressPort(address, nullptr, &port), -2);
}

TEST(SplitAddressList, Cases)
{
    char a[32], b[32], c[32], d[32];
    SplitAddressList("1.1.1.1:1|2.2.2.2:2|3.3.3.3:3|4.4.4.4:4|5.5.5.5:5", a, b, c, d, sizeof(a));
    EXPECT_STREQ(a, "1.1.1.1:1");
    EXPECT_STREQ(b, "2.2.2.2:2");
    EXPECT_STREQ(c, "3.3.3.3:3");
    EXPECT_STREQ(d, "4.4.4.4:4");
    SplitAddressList("only", a, b, c, d, sizeof(a));
    EXPECT_STREQ(a, "only");
    EXPECT_STREQ(b, "");
    EXPECT_STREQ(d, "");
    // An empty part between two bars still counts as a part, so y lands in the third output.
    SplitAddressList("x||y", a, b, c, d, sizeof(a));
    EXPECT_STREQ(a, "x");
    EXPECT_STREQ(b, "");
    EXPECT_STREQ(c, "y");
    char small[4];
    SplitAddressList("abcdefgh|z", small, b, c, d, sizeof(small));
    EXPECT_STREQ(small, "abc");  // cut to the buffer, still terminated
}

TEST(ParseServerPort, Cases)
{
    int32_t first = -1, second = -1;
    ASSERT_EQ(ParseServerPort(&second, "RTP/AVP;unicast;client_port=4588-4589;server_port=6970-6971;ssrc=1", &first),
              0);
    EXPECT_EQ(first, 6970);
    EXPECT_EQ(second, 6971);
    // second still holds 6971 from the call before, so the check for 0 shows that a missing dash
    // really resets it.
    ASSERT_EQ(ParseServerPort(&second, "RTP/AVP/QKTP;unicast;server_port= 8000 ", &first), 0);
    EXPECT_EQ(first, 8000);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(ParseServerPort(&second, "RTP/AVP;unicast;client_port=1-2", &first), -1);
    EXPECT_EQ(ParseServerPort(&second, "RTP/AVP;server_port", &first), -2);
    EXPECT_EQ(ParseServerPort(&second, nullptr, &first), -1);
    std::string longValue = "server_port=" + std::string(300, '7');
    EXPECT_EQ(ParseServerPort(&second, longValue.c_str(), &first), 0);  // cut to 127 characters
}

TEST(GetDelayLevel, Boundaries)
{
    // Each limit appears with the value one above it, where the level must step up. The last two
    // rows do not fit 32 bits: 4294967296 cut to 32 bits would be 0 and give level 0 instead of 9.
    const std::pair<uint64_t, int32_t> cases[] = {
        {0, 0},    {1, 1},    {20, 1},   {21, 2},   {100, 2},           {101, 3},   {200, 3},
        {201, 4},  {300, 4},  {301, 5},  {500, 5},  {501, 6},           {800, 6},   {801, 7},
        {1200, 7}, {1201, 8}, {1600, 8}, {1601, 9}, {4294967296ULL, 9}, {~0ULL, 9},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetDelayLevel(c.first), c.second) << c.first;
    }
}

bool IsDir(const std::string& p)
{
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

TEST(CreateDirectoryPath, FinalSeparatorDecidesTheLastLevel)
{
    TempDir dir;
    const std::string base = dir.path();
    // The closing separator makes "two" a folder to create; without one, as with "four" below, the
    // last name is left out.
    EXPECT_EQ(CreateDirectoryPath((base + "\\one\\two\\").c_str()), 0);
    EXPECT_TRUE(IsDir(base + "/one/two"));
    EXPECT_EQ(CreateDirectoryPath((base + "/three/four").c_str()), 0);
    EXPECT_TRUE(IsDir(base + "/three"));
    EXPECT_FALSE(IsDir(base + "/three/four"));
    EXPECT_EQ(CreateDirectoryPath(base.c_str()), 0);  // exists
    // The proc file system refuses new directories, even for root, so the creation itself fails
    // here. The next path fails on its length, before anything is created.
    EXPECT_EQ(CreateDirectoryPath(("/proc/no-such-dir-" + std::to_string(getpid()) + "/x/").c_str()), -1);
    EXPECT_EQ(CreateDirectoryPath((base + "/" + std::string(300, 'a') + "/").c_str()), -1);
}

TEST(TypeCodes, Tables)
{
    EXPECT_EQ(GetNvdKind("nvd"), 1);
    EXPECT_EQ(GetNvdKind("SNVD"), 2);
    EXPECT_EQ(GetNvdKind("NV"), 0);
    EXPECT_TRUE(IsSvrDeviceType("svr"));
    EXPECT_FALSE(IsSvrDeviceType("SVR1"));
    EXPECT_FALSE(IsSvrDeviceType(nullptr));
}

TEST(AlarmOutId, SplitAndMake)
{
    char out[64];
    // The text made here is fed to the split below, which checks that the two functions agree on
    // the format.
    ASSERT_EQ(MakeAlarmOutId("dev42", 3, out, sizeof(out)), 0);
    EXPECT_STREQ(out, "dev42O3");
    char device[32];
    int32_t number = -1;
    ASSERT_EQ(SplitAlarmOutId(out, device, sizeof(device), &number), 0);
    EXPECT_STREQ(device, "dev42");
    EXPECT_EQ(number, 3);
    EXPECT_EQ(SplitAlarmOutId("dev42", device, sizeof(device), &number), -1);
    EXPECT_EQ(SplitAlarmOutId(nullptr, device, sizeof(device), &number), -1);
}

TEST(CompareAddressOctets, Bits)
{
    EXPECT_EQ(CompareAddressOctets("10.1.2.3", "10.1.2.3"), 0);
    EXPECT_EQ(CompareAddressOctets("10.1.2.3", "10.1.9.3"), 2);
    EXPECT_EQ(CompareAddressOctets("10.1.2.3", "11.1.2.4"), 9);
    EXPECT_EQ(CompareAddressOctets("1.2.3.4", "5.6.7.8"), 15);
    // Too few numbers, too many and letters give -1, which cannot be confused with a set of
    // difference bits, 0 to 15.
    EXPECT_EQ(CompareAddressOctets("10.1.2", "10.1.2.3"), -1);
    EXPECT_EQ(CompareAddressOctets("10.1.2.3.4", "10.1.2.3"), -1);
    EXPECT_EQ(CompareAddressOctets("a.b.c.d", "10.1.2.3"), -1);
    EXPECT_EQ(CompareAddressOctets(nullptr, "10.1.2.3"), -1);
}

OV_DateTime g_set{};
// Takes the place of the system clock setter: it keeps the time it is given and returns 1, which
// SetLocalTimeByOffset passes on as its own result.
int32_t RecordClock(const OV_DateTime& local)
{
    g_set = local;
    return 1;
}
int64_t FixedWallClock()
{
    return 1700000000123LL;  // 2023-11-14 22:13:20.123 UTC
}

TEST(SetLocalTimeByOffset, SetsNowPlusOffsetAndRefusesYearsOutOfRange)
{
    SetLocalClockSetter(RecordClock);
    OV_SetWallClock(FixedWallClock);
    // 22:13:20 plus 3600 seconds is 23:13:20, and the 123 milliseconds are cleared.
    EXPECT_EQ(SetLocalTimeByOffset(3600), 1);
    EXPECT_EQ(g_set.year, 2023);
    EXPECT_EQ(g_set.hour, 23);  // TZ=UTC in the test run
    EXPECT_EQ(g_set.minute, 13);
    EXPECT_EQ(g_set.millisecond, 0);
    // 7320 days ahead is within the far-offset guard and is refused by the year check. The INT64
    // extremes below stop at the guard, before the sum that they would overflow.
    EXPECT_EQ(SetLocalTimeByOffset(20LL * 366 * 86400), -1);   // 2043
    EXPECT_EQ(SetLocalTimeByOffset(-60LL * 366 * 86400), -1);  // before 1970
    EXPECT_EQ(SetLocalTimeByOffset(INT64_MAX), -1);
    EXPECT_EQ(SetLocalTimeByOffset(INT64_MIN), -1);
    // Both hooks are process-wide, so they are set back to null for the tests that follow.
    OV_SetWallClock(nullptr);
    SetLocalClockSetter(nullptr);
}

TEST(SetCmsServerAddress, KeepsOneCopy)
{
    char out[64];
    // This result is not checked, because it depends on the address the process kept before. The
    // call gives the next two a known start.
    SetCmsServerAddress("10.0.0.1");
    EXPECT_EQ(SetCmsServerAddress("10.0.0.1"), 0);
    EXPECT_EQ(SetCmsServerAddress("10.0.0.2"), 1);
    EXPECT_STREQ(GetCmsServerAddress(out, sizeof(out)), "10.0.0.2");
    // A null address reports no change and leaves the kept one in place, as the following read
    // confirms.
    EXPECT_EQ(SetCmsServerAddress(nullptr), 0);
    EXPECT_STREQ(GetCmsServerAddress(out, sizeof(out)), "10.0.0.2");
}

}  // namespace
