#include "base/ov_api/ov_file.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

TEST(OV_ReadFile, ReadsRegularFilesAndNamesEveryOtherCase)
{
    char folder[] = "/tmp/ov_readfile_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string file = std::string(folder) + "/bytes";
    FILE* f = fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite("0123456789", 1, 10, f);
    fclose(f);
    struct Case {
        std::string path;
        size_t limit;
        int error;
        std::string bytes;
    };
    const Case cases[] = {
        {file, 10, 0, "0123456789"},    {file, 9, EFBIG, ""},
        {folder, 100, EISDIR, ""},      {std::string(folder) + "/missing", 100, ENOENT, ""},
        {"/dev/null", 100, EINVAL, ""},
    };
    for (const Case& c : cases) {
        std::string bytes = "left over";
        EXPECT_EQ(OV_ReadFile(c.path, c.limit, &bytes), c.error) << c.path;
        EXPECT_EQ(bytes, c.bytes) << c.path;
    }
    unlink(file.c_str());
    rmdir(folder);
}

// A whole file written beside its name and renamed over it: a new file, a replaced one keeping its
// permissions, and failures that name their cause and leave nothing of the write.
TEST(OV_WriteFile, WritesTheWholeFileOrLeavesWhatWasThere)
{
    char folder[] = "/tmp/ov_writefile_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string file = std::string(folder) + "/bytes";
    ASSERT_EQ(OV_WriteFile(file, "first", 5), 0);
    std::string bytes;
    ASSERT_EQ(OV_ReadFile(file, 100, &bytes), 0);
    EXPECT_EQ(bytes, "first");
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    ASSERT_EQ(chmod(file.c_str(), 0600), 0);
    ASSERT_EQ(OV_WriteFile(file, "second", 6), 0);
    ASSERT_EQ(OV_ReadFile(file, 100, &bytes), 0);
    EXPECT_EQ(bytes, "second");
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // A new file with the permissions asked for, whatever the umask; a replaced one keeps its own.
    const std::string owned = std::string(folder) + "/owned";
    const mode_t umaskBefore = umask(0);
    EXPECT_EQ(OV_WriteFile(owned, "secret", 6, 0600), 0);
    umask(umaskBefore);
    ASSERT_EQ(stat(owned.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(chmod(file.c_str(), 0640), 0);
    ASSERT_EQ(OV_WriteFile(file, "third", 5, 0600), 0);
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    ASSERT_EQ(OV_ReadFile(file, 100, &bytes), 0);
    EXPECT_EQ(bytes, "third");

    EXPECT_EQ(OV_WriteFile(std::string(folder) + "/missing/bytes", "x", 1), ENOENT);
    const std::string taken = std::string(folder) + "/taken";
    ASSERT_EQ(mkdir(taken.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((taken + "/inside").c_str(), 0755), 0);
    EXPECT_NE(OV_WriteFile(taken, "x", 1), 0);  // a folder holding files is not replaced
    // Only the file and the folder: nothing of the failed writes is left.
    DIR* dir = opendir(folder);
    ASSERT_NE(dir, nullptr);
    std::vector<std::string> names;
    while (dirent* e = readdir(dir)) {
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") {
            names.push_back(e->d_name);
        }
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"bytes", "owned", "taken"}));
    rmdir((taken + "/inside").c_str());
    rmdir(taken.c_str());
    unlink(owned.c_str());
    unlink(file.c_str());
    rmdir(folder);
}

// The folder of a file made with every missing level and the mode asked (0777 by default, less the
// umask); what is there is kept, a file in the way is named, and the file's own name is never made.
TEST(OV_MakeFolderOf, MakesEveryMissingFolderBeforeTheFileName)
{
    char folder[] = "/tmp/ov_makefolder_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string base = folder;
    ASSERT_EQ(OV_WriteFile(base + "/file", "x", 1), 0);
    struct Case {
        std::string path;
        unsigned mode;  // 0: the default
        int error;
        std::vector<std::pair<std::string, unsigned>> folders;  // below base, there after the call
        std::string notMade;                                    // below base; empty: none
    };
    const Case cases[] = {
        {base + "/Picture/2012/a.jpg", 0, 0, {{"/Picture", 0755}, {"/Picture/2012", 0755}}, "/Picture/2012/a.jpg"},
        {base + "/Record/day/", 0700, 0, {{"/Record", 0700}, {"/Record/day", 0700}}, ""},
        {base + "/Picture/2012/b.jpg", 0700, 0, {{"/Picture/2012", 0755}}, "/Picture/2012/b.jpg"},  // kept
        {base + "//log//QelClient", 0, 0, {{"/log", 0755}}, "/log/QelClient"},
        {base + "/file/inside/c.jpg", 0, ENOTDIR, {}, "/file/inside"},
        {"picture.jpg", 0, 0, {}, ""},
    };
    const mode_t umaskBefore = umask(022);
    for (const Case& c : cases) {
        EXPECT_EQ(c.mode == 0 ? OV_MakeFolderOf(c.path) : OV_MakeFolderOf(c.path, c.mode), c.error) << c.path;
        for (const auto& [made, mode] : c.folders) {
            struct stat st {};
            ASSERT_EQ(stat((base + made).c_str(), &st), 0) << c.path << ": " << made;
            EXPECT_TRUE(S_ISDIR(st.st_mode)) << made;
            EXPECT_EQ(st.st_mode & 0777, mode) << made;
        }
        if (!c.notMade.empty()) {
            EXPECT_NE(access((base + c.notMade).c_str(), F_OK), 0) << c.path;
        }
    }
    umask(umaskBefore);
    EXPECT_EQ(access("picture.jpg", F_OK), -1);
    EXPECT_NE(OV_MakeFolderOf("/proc/no-such-folder/x/y.jpg"), 0);
    for (const char* made : {"/Picture/2012", "/Picture", "/Record/day", "/Record", "/log"}) {
        rmdir((base + made).c_str());
    }
    unlink((base + "/file").c_str());
    EXPECT_EQ(rmdir(folder), 0);
}

}  // namespace
