#include "base/ov_api/ov_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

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

}  // namespace
