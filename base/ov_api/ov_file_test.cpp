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

}  // namespace
