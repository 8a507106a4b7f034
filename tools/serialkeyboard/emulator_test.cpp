// The emulator as the demo runs it: a child process whose terminal receives each typed line's
// frames, and whose output is the terminal's name and the lines it refused, nothing more.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "client/serial/keyframe.h"
#include "tools/tests/childprocess.h"

namespace {

constexpr int32_t kWaitMs = 60000;

// Reads the terminal until count frames arrived or kWaitMs passed.
std::vector<KeyFrame> ReadFrames(int fd, size_t count)
{
    CKeyFrameParser parser;
    std::vector<KeyFrame> frames;
    const int64_t end = NowMs() + kWaitMs;
    while (frames.size() < count && NowMs() < end) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0)
            continue;
        uint8_t buffer[256];
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0)
            break;
        parser.Feed(buffer, static_cast<size_t>(got), frames);
    }
    return frames;
}

TEST(KeyboardEmulator, PrintsItsTerminalAndRefusedLinesOnly)
{
    ChildProcess emulator;
    ASSERT_TRUE(emulator.Start(QEL_KEYBOARD_EMULATOR_PATH, {}));
    std::string first;
    ASSERT_TRUE(emulator.ReadLine(&first, kWaitMs));
    const std::string prefix = "keyboard on ";
    ASSERT_EQ(first.rfind(prefix, 0), 0u) << first;
    const std::string device = first.substr(prefix.size(), first.find(' ', prefix.size()) - prefix.size());
    const int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0) << device;
    // Raw, as a serial port is opened: the bytes as they come, no line editing, no echo.
    termios raw{};
    ASSERT_EQ(tcgetattr(fd, &raw), 0);
    cfmakeraw(&raw);
    ASSERT_EQ(tcsetattr(fd, TCSANOW, &raw), 0);

    ASSERT_TRUE(emulator.WriteLine("layout 9"));
    ASSERT_TRUE(emulator.WriteLine("up 3"));
    // layout 9 is the numbered key, its digit and Enter; then the arrow.
    const std::vector<KeyFrame> frames = ReadFrames(fd, 4);
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(frames[0].code, 19);
    EXPECT_EQ(frames[3].code, 0xD0);
    EXPECT_EQ(frames[3].parameter, 3);

    ASSERT_TRUE(emulator.WriteLine("no such key"));
    ASSERT_TRUE(emulator.WaitForText("unknown line: no such key", kWaitMs));
    // The lines before the refusal: only the terminal's name (the frames sent print nothing).
    EXPECT_EQ(emulator.Lines(), (std::vector<std::string>{first, "unknown line: no such key"}));
    emulator.CloseInput();
    EXPECT_EQ(emulator.WaitExit(kWaitMs), 0);
    close(fd);
}

}  // namespace
