/*
 * Checks the profile functions through their public calls, on shared fixture files and on files
 * made in a temporary folder. The reading tests go through Get or call the functions directly
 * where the result holds inner terminators or the buffer itself matters. The writing tests mostly
 * compare the whole file afterwards, since a write must leave the other lines as they were and not
 * just store its own key. Writes go to temporary files only, so the fixtures stay the same for
 * every test.
 */
#include "platform/win/profile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <thread>

#include "platform/testing/tempdir.h"

namespace {

using qel::testing::TempDir;

// The build must define the macro as a string naming the fixture folder without a trailing "/",
// which the tests add with the file name.
const std::string kTestData = QEL_PLATFORM_WIN_TESTDATA;

// The strlen check ties the returned count to the terminator, so this helper does not suit lists
// of several names, whose inner terminators end strlen early. The size must be at least 1: with 0
// nothing is written and the '#' filling has no end for strlen to find.
std::string Get(const std::string& file, const char* section, const char* key, const char* def = "",
                uint32_t size = 256)
{
    std::vector<char> buf(size + 1, '#');
    uint32_t n = GetPrivateProfileString(section, key, def, buf.data(), size, file.c_str());
    EXPECT_EQ(n, std::strlen(buf.data()));
    return std::string(buf.data(), n);
}

struct ReadCase {
    const char* section;
    const char* key;
    const char* expected;
};

TEST(ProfileRead, HandWrittenFileWithOddCaseAndQuotes)
{
    const std::string file = kTestData + "/odd-case.ini";
    const ReadCase cases[] = {
        {"Interface", "Language", "English"},        // names in any case; blanks and one pair of quotes go
        {"INTERFACE", "solution", "Default"},        //
        {"interface", "Extra", "(default)"},         // the first section of a name wins, later ones are not read
        {"TimeOutSet", "Login_Process", "20000ms"},  // section name trimmed inside its brackets; first key wins
        {"timeoutset", "Empty", ""},                 // present but empty: empty, not the default
        {"TimeOutSet", "Quoted", "single"},          // single quotes are a pair too
        {"TimeOutSet", "HalfQuoted", "\"open"},      // an unmatched quote stays
        {"TimeOutSet", "Inner", "a \"b\" c"},        // quotes inside stay
        {"TimeOutSet", "TwoPairs", "\"x\""},         // only one pair is stripped
        {"TimeOutSet", "UTF", "漢字テキスト"},
        {"TimeOutSet", "no equals sign here", "(default)"},
        {"Missing", "Language", "(default)"},
        {"TimeOutSet", "  Login_Process  ", "20000ms"},  // the caller's names are trimmed too
    };
    for (const ReadCase& c : cases)
        EXPECT_EQ(Get(file, c.section, c.key, "(default)"), c.expected) << c.section << "/" << c.key;
}

TEST(ProfileRead, ValueIsCutToSizeMinusOneAtACharacterBoundary)
{
    const std::string file = kTestData + "/odd-case.ini";
    // Size 4 leaves three bytes for text; size 1 leaves room for the terminator alone.
    EXPECT_EQ(Get(file, "Interface", "Language", "", 4), "Eng");
    EXPECT_EQ(Get(file, "Interface", "Language", "", 1), "");
    // Each of these characters takes three bytes: 7 bytes of room hold two of them.
    EXPECT_EQ(Get(file, "TimeOutSet", "UTF", "", 8), "漢字");
    char untouched = 'x';
    // With size 0 the function returns before it touches the buffer, so not even a terminator may
    // appear.
    EXPECT_EQ(GetPrivateProfileString("Interface", "Language", "", &untouched, 0, file.c_str()), 0u);
    EXPECT_EQ(untouched, 'x');
}

TEST(ProfileRead, DefaultLosesTrailingBlanksAndMissingFileGivesDefault)
{
    EXPECT_EQ(Get("/nonexistent/x.ini", "A", "B", "value  "), "value");
    EXPECT_EQ(Get("/nonexistent/x.ini", "A", "B", "  lead"), "  lead");
    // The '#' filling shows that a null default still writes a terminator and does not merely
    // return 0.
    std::vector<char> buf(8, '#');
    EXPECT_EQ(GetPrivateProfileString("A", "B", nullptr, buf.data(), 8, "/nonexistent/x.ini"), 0u);
    EXPECT_EQ(buf[0], '\0');
}

// A settings file that is a folder reads as its defaults (no exception), and is never written.
TEST(ProfileRead, AFolderInPlaceOfTheFileGivesDefaultsAndRefusesWrites)
{
    TempDir dir;
    const std::string folder = dir / "Qel_Config.ini";
    std::filesystem::create_directories(folder);
    EXPECT_EQ(Get(folder, "A", "B", "value"), "value");
    EXPECT_EQ(Get(folder, nullptr, nullptr), "");
    EXPECT_EQ(GetPrivateProfileInt("A", "B", 7, folder.c_str()), 7);
    EXPECT_TRUE(qel::profile::SectionNames(folder).empty());
    // The failed load gives an error other than ENOENT, so the write has to stop there; going on
    // would start from an empty document and try to save it over the folder.
    EXPECT_FALSE(WritePrivateProfileString("A", "B", "1", folder.c_str()));
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST(ProfileRead, IntReadsLeadingDigits)
{
    // The default 77 is no row's real value, so it marks the rows that fell back: text without
    // digits gives 0, but an empty or missing value gives 77.
    const std::string file = kTestData + "/odd-case.ini";
    const struct {
        const char* key;
        int expected;
    } cases[] = {
        {"Login_Process", 20000},  // "20000ms"
        {"Negative", -15},
        {"Hex", 0},       // "0x10": the leading 0 only
        {"Empty", 77},    // empty value: the default
        {"Missing", 77},  // missing key: the default
        {"Quoted", 0},    // no digits
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetPrivateProfileInt("TimeOutSet", c.key, 77, file.c_str()), c.expected) << c.key;
}

TEST(ProfileRead, Utf16FilesWithAByteOrderMarkAreRead)
{
    for (const char* name : {"/utf16le-bom.ini", "/utf16be-bom.ini"}) {
        const std::string file = kTestData + name;
        EXPECT_EQ(Get(file, "info", "author"), "Ünïcode Team") << name;
        EXPECT_EQ(Get(file, "String", "System Prompt"), "系统提示") << name;
        // The last character lies outside the 16-bit range and takes a surrogate pair in UTF-16,
        // so this also covers pairs in both byte orders.
        EXPECT_EQ(Get(file, "String", "OK"), "確定 😀") << name;
    }
}

TEST(ProfileRead, ListsOfKeysAndSections)
{
    const std::string file = kTestData + "/odd-case.ini";
    char buf[64];
    uint32_t n = GetPrivateProfileString("Interface", nullptr, "", buf, sizeof buf, file.c_str());
    // The explicit length keeps the inner terminators in the expected string: 8 letters and a
    // zero, twice, make 18. The list's own closing terminator is not counted and is checked next.
    EXPECT_EQ(std::string(buf, n), std::string("LANGUAGE\0Solution\0", 18));
    EXPECT_EQ(buf[n], '\0');
    n = GetPrivateProfileString(nullptr, nullptr, "", buf, sizeof buf, file.c_str());
    EXPECT_EQ(std::string(buf, n), std::string("interface\0TimeOutSet\0", 21));
    // A list that does not fit returns size - 2 and stays double-terminated.
    n = GetPrivateProfileString(nullptr, nullptr, "", buf, 8, file.c_str());
    EXPECT_EQ(n, 6u);
    EXPECT_EQ(std::string(buf, 8), std::string("interf\0\0", 8));
}

TEST(ProfileRead, ListThatFillsTheBufferExactlyBeforeTheNextName)
{
    TempDir dir;
    std::string file = dir.Write("s.ini", "[abcde]\n[x]\n");
    char buf[7];
    std::memset(buf, '#', sizeof buf);
    // "abcde" and its terminator take 6 of the 7 bytes, exactly the limit, so nothing of "x" fits.
    // The room must then come out as 0, as the unsigned 7 - 2 - 6 would wrap; one zero closes the
    // list and size - 2 is returned.
    EXPECT_EQ(GetPrivateProfileString(nullptr, nullptr, "", buf, sizeof buf, file.c_str()), 5u);
    EXPECT_EQ(std::string(buf, 7), std::string("abcde\0\0", 7));
}

TEST(ProfileRead, FileNameWithBackslashesAndAnyCase)
{
    TempDir dir;
    dir.Write("Interface/Default/Login_Config.ini", "[Login]\nWidth=400\n");
    // Separators and the case of folders and file differ from what was written above, so reading
    // 400 and not the default 0 proves that the name was resolved.
    std::string asWritten = dir.path() + "\\interface\\DEFAULT\\login_config.INI";
    EXPECT_EQ(GetPrivateProfileInt("Login", "Width", 0, asWritten.c_str()), 400);
}

TEST(ProfileWrite, ReplacesInPlaceAndKeepsEveryOtherLineInOrder)
{
    TempDir dir;
    const std::string original =
        "; comment\n[Login_Info]\nServerNum=1\n  ServerIP0 = 10.0.0.1 \n\n[Interface]\nLanguage=English\n";
    std::string file = dir.Write("Qel_Config.ini", original);
    ASSERT_TRUE(WritePrivateProfileString("login_info", "SERVERNUM", "2", file.c_str()));
    // The indentation and trailing blank of the ServerIP0 line must come through this write
    // untouched, because lines are saved from their raw text.
    ASSERT_TRUE(WritePrivateProfileString("Login_Info", "ServerIP1", "10.0.0.2", file.c_str()));
    ASSERT_TRUE(WritePrivateProfileString("New", "Key", "v", file.c_str()));
    EXPECT_EQ(TempDir::Read(file),
              "; comment\n[Login_Info]\nServerNum=2\n  ServerIP0 = 10.0.0.1 \nServerIP1=10.0.0.2\n\n"
              "[Interface]\nLanguage=English\n\n[New]\nKey=v\n");
    EXPECT_EQ(Get(file, "Login_Info", "ServerNum"), "2");
}

TEST(ProfileWrite, DeletesKeysAndSections)
{
    TempDir dir;
    std::string file = dir.Write("a.ini", "[A]\nx=1\ny=2\n[B]\nz=3\n");
    ASSERT_TRUE(WritePrivateProfileString("a", "X", nullptr, file.c_str()));
    EXPECT_EQ(TempDir::Read(file), "[A]\ny=2\n[B]\nz=3\n");
    // Key "y" is still in the section, so this shows that a null key removes the section with its
    // contents and stops at "[B]".
    ASSERT_TRUE(WritePrivateProfileString("A", nullptr, nullptr, file.c_str()));
    EXPECT_EQ(TempDir::Read(file), "[B]\nz=3\n");
    EXPECT_FALSE(WritePrivateProfileString(nullptr, "k", "v", file.c_str()));
}

TEST(ProfileWrite, CreatesTheFileKeepsCrLfAndTheMode)
{
    TempDir dir;
    std::string fresh = dir / "new.ini";
    ASSERT_TRUE(WritePrivateProfileString("S", "K", "V", fresh.c_str()));
    EXPECT_EQ(TempDir::Read(fresh), "[S]\nK=V\n");

    std::string crlf = dir.Write("crlf.ini", "[S]\r\nK=1\r\n");
    // The write puts a new file in place of the old one, so the mode has to be carried over; 0600
    // makes a loss visible.
    chmod(crlf.c_str(), 0600);
    ASSERT_TRUE(WritePrivateProfileString("S", "K2", "2", crlf.c_str()));
    EXPECT_EQ(TempDir::Read(crlf), "[S]\r\nK=1\r\nK2=2\r\n");
    struct stat st;
    ASSERT_EQ(stat(crlf.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Nothing is left beside the file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
    EXPECT_FALSE(WritePrivateProfileString("S", "K", "V", (dir / "missing-folder/x.ini").c_str()));
}

TEST(ProfileWrite, Utf16FileStaysUtf16)
{
    TempDir dir;
    // Works on a copy, so that the write does not alter the fixture other tests read.
    std::string file = dir.Write("lang.ini", TempDir::Read(kTestData + "/utf16le-bom.ini"));
    ASSERT_TRUE(WritePrivateProfileString("String", "Exit", "退出", file.c_str()));
    std::string bytes = TempDir::Read(file);
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    EXPECT_EQ(Get(file, "String", "Exit"), "退出");
    // An old key is read back as well, since the write encodes the whole text again and not just
    // the new line.
    EXPECT_EQ(Get(file, "String", "OK"), "確定 😀");
}

// Four threads add 25 different keys each to a file that does not exist at first. Each write loads
// and saves the whole file, so a lock that did not cover both steps would let one save undo
// another; all 100 keys must be found.
TEST(ProfileWrite, ConcurrentWritersLoseNoKey)
{
    TempDir dir;
    std::string file = dir / "c.ini";
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 25; ++i) {
                std::string key = "k" + std::to_string(t) + "_" + std::to_string(i);
                WritePrivateProfileString("S", key.c_str(), "1", file.c_str());
            }
        });
    // The threads must be done before the check, or keys still to be written would count as lost.
    for (auto& th : threads)
        th.join();
    for (int t = 0; t < 4; ++t)
        for (int i = 0; i < 25; ++i) {
            std::string key = "k" + std::to_string(t) + "_" + std::to_string(i);
            EXPECT_EQ(GetPrivateProfileInt("S", key.c_str(), 0, file.c_str()), 1) << key;
        }
}

}  // namespace
