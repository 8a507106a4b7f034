/*
 * Turns one typed line into key frame bytes. The first word is looked up in three tables of names,
 * then compared with "stop", "digit" and "raw", and the first match builds the frames and returns.
 * Frames go on the end of the caller's vector, which is not cleared here, so several lines can be
 * gathered in one buffer. A refusal returns false and fills the reason only when the caller passed
 * a string for it.
 */
#include "tools/serialkeyboard/keyboardlines.h"

#include <cstdlib>
#include <sstream>

#include "client/serial/keyframe.h"

namespace {

struct Named {
    const char* name;
    uint8_t code;
};

constexpr Named kNumbered[] = {{"layout", 19}, {"camera", 20}, {"window", 21},
                               {"preset", 23}, {"cruise", 25}, {"project", 30}};
constexpr Named kArrows[] = {{"up", 0xD0},     {"down", 0xD1},     {"left", 0xD2},    {"right", 0xD3},
                             {"upleft", 0xD4}, {"downleft", 0xD5}, {"upright", 0xD6}, {"downright", 0xD7}};
constexpr Named kSingle[] = {{"zoomin", 0xD8},   {"zoomout", 0xD9},   {"focusfar", 0xDA}, {"focusnear", 0xDB},
                             {"irisopen", 0xDC}, {"irisclose", 0xDD}, {"enter", 3},       {"clear", 2},
                             {"popup", 0xE0},    {"exit", 0xE1},      {"tree", 22},       {"info", 27},
                             {"alarm", 24},      {"fullscreen", 222}, {"grid1", 33},      {"grid2", 34},
                             {"grid3", 35},      {"ptzpanel", 32}};

void Append(std::vector<uint8_t>& out, const std::vector<uint8_t>& frame)
{
    out.insert(out.end(), frame.begin(), frame.end());
}

// Empty text fails as well, which is how "layout" without a number is refused.
bool AllDigits(const std::string& text)
{
    if (text.empty() || text.size() > 16)
        return false;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

}  // namespace

bool KeyboardLineBytes(const std::string& line, std::vector<uint8_t>& bytes, std::string* error)
{
    std::istringstream words(line);
    std::string word;
    std::string argument;
    // Words after the second are dropped: "up 5 6" is "up 5". A missing second word leaves the
    // argument empty.
    words >> word >> argument;
    auto fail = [&](const std::string& reason) {
        if (error != nullptr)
            *error = reason;
        return false;
    };
    for (const Named& n : kNumbered) {
        if (word != n.name)
            continue;
        if (!AllDigits(argument))
            return fail(word + " wants a number of 1 to 16 digits");
        Append(bytes, EncodeKeyFrame(n.code, 0));
        // A digit frame carries the digit's value, not its character: "camera 12" sends code 20,
        // code 1 with {1}, code 1 with {2}, then code 3.
        for (char c : argument)
            Append(bytes, EncodeKeyFrame(1, 0, {static_cast<uint8_t>(c - '0')}));
        Append(bytes, EncodeKeyFrame(3, 0));
        return true;
    }
    for (const Named& n : kArrows) {
        if (word != n.name)
            continue;
        const int speed = argument.empty() ? 5 : std::atoi(argument.c_str());
        // atoi reads "5x" as 5, so the digit check is what refuses it.
        if (speed < 0 || speed > 255 || (!argument.empty() && !AllDigits(argument)))
            return fail(word + " wants a speed of 0 to 255");
        Append(bytes, EncodeKeyFrame(n.code, static_cast<uint8_t>(speed)));
        return true;
    }
    for (const Named& n : kSingle) {
        if (word == n.name) {
            Append(bytes, EncodeKeyFrame(n.code, 0));
            return true;
        }
    }
    if (word == "stop") {
        Append(bytes, EncodeKeyFrame(0xD0, 0));
        return true;
    }
    if (word == "digit") {
        if (argument.size() != 1 || !AllDigits(argument))
            return fail("digit wants one digit");
        Append(bytes, EncodeKeyFrame(1, 0, {static_cast<uint8_t>(argument[0] - '0')}));
        return true;
    }
    if (word == "raw") {
        // Read again from the line, since argument holds just one of the bytes. They are appended
        // without a frame around them.
        std::istringstream hex(line.substr(line.find("raw") + 3));
        std::string byte;
        while (hex >> byte) {
            char* end = nullptr;
            const long value = std::strtol(byte.c_str(), &end, 16);
            // "ZZ" stops at its first character, "A8x" before its end, and "1FF" is 511.
            if (end == byte.c_str() || *end != '\0' || value < 0 || value > 255)
                return fail("raw wants hexadecimal bytes");
            bytes.push_back(static_cast<uint8_t>(value));
        }
        return true;
    }
    return fail("unknown line: " + line);
}
