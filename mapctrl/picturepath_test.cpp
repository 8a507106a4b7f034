/*
 * Checks MakePictureFetch, which turns a base address, a folder and a picture name into a download
 * URL and a local file path. A usable name returns 0 and fills both outputs; a refused one returns
 * -1 and touches neither.
 */
#include "mapctrl/picturepath.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(PicturePathTest, HostileNamesAreRefused)
{
    // Separators of both kinds, control characters and a doubled dot are refused wherever they
    // stand, so even x..y.jpg fails.
    const std::vector<std::string> refused = {"",         ".",           "..",       "../x.jpg", "a/b.jpg",  "a\\b.jpg",
                                              "x..y.jpg", "/etc/passwd", "a\nb.jpg", "a\tb",     "a\x7f.jpg"};
    for (const std::string& name : refused) {
        // The marker text shows that a refused call leaves both outputs unwritten.
        std::string url = "unset", path = "unset";
        EXPECT_EQ(MakePictureFetch("http://127.0.0.1:80/maps/", "/tmp/m/", name.c_str(), &url, &path), -1) << name;
        EXPECT_EQ(url, "unset") << name;
        EXPECT_EQ(path, "unset") << name;
    }
    std::string url, path;
    EXPECT_EQ(MakePictureFetch("http://127.0.0.1:80/", "", "a.jpg", &url, &path), -1);
    EXPECT_EQ(MakePictureFetch("http://127.0.0.1:80/", "/tmp/m", nullptr, &url, &path), -1);
}

TEST(PicturePathTest, UrlIsEncodedAndThePathStaysBelowTheFolder)
{
    struct Case {
        const char* name;
        const char* folder;
        const char* url;
        const char* path;
    };
    // A folder with or without its closing slash gives one separator. Only the URL is
    // percent-encoded, so a space becomes %20 there and stays a space in the path.
    const std::vector<Case> cases = {
        {"floor2.jpg", "/tmp/m/", "http://127.0.0.1:80/maps/floor2.jpg", "/tmp/m/floor2.jpg"},
        {"Floor 2 #1?.jpg", "/tmp/m", "http://127.0.0.1:80/maps/Floor%202%20%231%3F.jpg", "/tmp/m/Floor 2 #1?.jpg"},
        {"\xE5\x9C\xB0.bmp", "maps/m", "http://127.0.0.1:80/maps/%E5%9C%B0.bmp", "maps/m/\xE5\x9C\xB0.bmp"},
    };
    for (const Case& c : cases) {
        std::string url, path;
        ASSERT_EQ(MakePictureFetch("http://127.0.0.1:80/maps/", c.folder, c.name, &url, &path), 0) << c.name;
        EXPECT_EQ(url, c.url);
        EXPECT_EQ(path, c.path);
    }
}

}  // namespace
