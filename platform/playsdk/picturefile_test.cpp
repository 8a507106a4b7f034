// Snapshot files as a program watching the folder sees them: whole or not there, and nothing left
// beside them.
#include "platform/playsdk/picturefile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

class PictureFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("qel-picturefile-" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path dir_;
};

// A D1 picture written again and again to one name while another thread looks at the file as
// fast as it can: every size it sees is the whole file's.
TEST_F(PictureFile, AReaderSeesTheWholeFileOrNone)
{
    constexpr int kWidth = 704;
    constexpr int kHeight = 576;
    std::vector<unsigned char> picture(static_cast<size_t>(kWidth) * kHeight * 3 / 2, 0x80);
    const fs::path file = dir_ / "snap.bmp";
    const uintmax_t whole = 54 + static_cast<uintmax_t>(kWidth) * 3 * kHeight;
    std::atomic<bool> done{false};
    std::atomic<int> looks{0};
    std::vector<uintmax_t> parts;
    std::thread watcher([&] {
        while (!done.load()) {
            std::error_code ec;
            const uintmax_t size = fs::file_size(file, ec);
            if (!ec && size != whole && parts.size() < 8) {
                parts.push_back(size);
            }
            looks.fetch_add(1);
        }
    });
    for (int i = 0; i < 12; ++i) {
        ASSERT_TRUE(WriteBmpFile(picture.data(), picture.size(), kWidth, kHeight, false, file.string()));
    }
    done = true;
    watcher.join();
    EXPECT_GT(looks.load(), 0);
    EXPECT_TRUE(parts.empty()) << "a size of " << parts.front() << " bytes seen, the file has " << whole;
    EXPECT_EQ(fs::file_size(file), whole);
    // Only the file itself is in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

// A file that cannot be written (no such folder, or a folder in the way of its name) is refused
// and leaves nothing.
TEST_F(PictureFile, AFailedWriteSaysSoAndLeavesNothing)
{
    std::vector<unsigned char> picture(64 * 48 * 3 / 2, 0x40);
    EXPECT_FALSE(WriteJpegFile(picture.data(), picture.size(), 64, 48, false, 90, (dir_ / "no/such.jpg").string()));
    fs::create_directories(dir_ / "taken.jpg" / "inside");
    EXPECT_FALSE(WriteJpegFile(picture.data(), picture.size(), 64, 48, false, 90, (dir_ / "taken.jpg").string()));
    EXPECT_TRUE(fs::is_directory(dir_ / "taken.jpg" / "inside"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
    EXPECT_TRUE(WriteJpegFile(picture.data(), picture.size(), 64, 48, false, 90, (dir_ / "ok.jpg").string()));
    EXPECT_GT(fs::file_size(dir_ / "ok.jpg"), 100u);
}

}  // namespace
