/*
 * Finds switches in a command line held as one text, and reads a single line from a descriptor
 * under a size and a time limit. The reader alternates poll with one-byte reads until a line end,
 * the input's end, a limit or an error decides the result.
 */
#include "base/text/cmdswitches.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace qel {

namespace {

std::string Trim(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return {};
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

std::string SwitchValue(const std::string& text, const std::string& switchText)
{
    if (text.empty() || switchText.empty())
        return {};
    size_t at = text.find(switchText);
    if (at == std::string::npos)
        return {};
    size_t start = at + switchText.size();
    // The search starts behind the switch, so its own dash does not end the value: for "-u" in "-u
    // bob -p x" the cut is " bob ", trimmed to "bob".
    size_t end = text.find('-', start);
    return Trim(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
}

bool HasSwitchWord(const std::string& text, const std::string& switchText)
{
    if (switchText.empty())
        return false;
    // A hit inside a longer word does not end the search: in "-wstdin -w" the word "-w" is found
    // at 8.
    for (size_t at = text.find(switchText); at != std::string::npos; at = text.find(switchText, at + 1)) {
        const size_t after = at + switchText.size();
        if ((at == 0 || IsBlank(text[at - 1])) && (after == text.size() || IsBlank(text[after])))
            return true;
    }
    return false;
}

InputLine ReadInputLine(int fd, size_t maxBytes, int timeoutMs, std::string* line)
{
    // One deadline covers the whole line, so slowly arriving bytes do not extend the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string bytes;
    // One byte at a time: nothing past the line end is taken from the input.
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return InputLine::kTimedOut;
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return InputLine::kFailed;
        if (ready == 0)
            return InputLine::kTimedOut;
        char c = 0;
        const ssize_t n = read(fd, &c, 1);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n < 0)
            return InputLine::kFailed;
        if (n == 0 && bytes.empty())
            return InputLine::kNone;
        if (n == 0 || c == '\n') {
            if (!bytes.empty() && bytes.back() == '\r')
                bytes.pop_back();
            // The buffer may hold maxBytes + 1 bytes here: with maxBytes 3, "abc\r\n" fits once
            // its "\r" is dropped, while "abcd\n" is too long.
            if (bytes.size() > maxBytes)
                return InputLine::kTooLong;
            if (line != nullptr)
                *line = std::move(bytes);
            return InputLine::kRead;
        }
        // A "\r" may still be dropped before the line end.
        if (bytes.size() > maxBytes)
            return InputLine::kTooLong;
        bytes += c;
    }
}

}  // namespace qel
