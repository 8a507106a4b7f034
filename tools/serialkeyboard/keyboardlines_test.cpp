// The emulator's lines as frames: each line a table row, the frames read back by the client's
// frame parser.
#include "tools/serialkeyboard/keyboardlines.h"

#include <gtest/gtest.h>

#include <vector>

#include "client/serial/keyframe.h"

namespace {

// A frame in a form the tables can spell out; the defaulted comparison lets EXPECT_EQ compare
// whole vectors of them.
struct Sent {
    int code;
    int parameter;
    std::vector<uint8_t> payload;
    bool operator==(const Sent&) const = default;
};

std::vector<Sent> Frames(const std::string& line)
{
    std::vector<uint8_t> bytes;
    // EXPECT rather than ASSERT, because a gtest ASSERT returns without a value and this function
    // has one to return. The null error pointer also exercises the call without a reason.
    EXPECT_TRUE(KeyboardLineBytes(line, bytes, nullptr)) << line;
    CKeyFrameParser parser;
    std::vector<KeyFrame> frames;
    parser.Feed(bytes.data(), bytes.size(), frames);
    std::vector<Sent> sent;
    for (const KeyFrame& f : frames)
        sent.push_back({f.code, f.parameter, f.payload});
    return sent;
}

TEST(KeyboardLines, LinesBecomeTheirFrames)
{
    // "downright" has no argument and so expects the default speed 5, and the "raw" row spells out
    // the frame that "enter" produces.
    struct Case {
        const char* line;
        std::vector<Sent> frames;
    } cases[] = {
        {"layout 9", {{19, 0, {}}, {1, 0, {9}}, {3, 0, {}}}},
        {"window 3", {{21, 0, {}}, {1, 0, {3}}, {3, 0, {}}}},
        {"camera 12", {{20, 0, {}}, {1, 0, {1}}, {1, 0, {2}}, {3, 0, {}}}},
        {"up 5", {{0xD0, 5, {}}}},
        {"downright", {{0xD7, 5, {}}}},
        {"stop", {{0xD0, 0, {}}}},
        {"preset 2", {{23, 0, {}}, {1, 0, {2}}, {3, 0, {}}}},
        {"cruise 1", {{25, 0, {}}, {1, 0, {1}}, {3, 0, {}}}},
        {"popup", {{0xE0, 0, {}}}},
        {"enter", {{3, 0, {}}}},
        {"zoomout", {{0xD9, 0, {}}}},
        {"raw A8 03 00 00 AB", {{3, 0, {}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(Frames(c.line), c.frames);
    }
}

TEST(KeyboardLines, UnknownOrBadLinesSayWhy)
{
    // Each line fails at a different check: no number, a letter in it, 17 digits where 16 is the
    // limit, a speed above 255, two digits for one, a word that is not hexadecimal, and a name in
    // no table.
    for (const char* line :
         {"layout", "camera x1", "camera 12345678901234567", "up 300", "digit 12", "raw ZZ", "dance"}) {
        SCOPED_TRACE(line);
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_FALSE(KeyboardLineBytes(line, bytes, &error));
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
