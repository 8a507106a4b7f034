/*
 * Reads numbers and the password strictly, so that a mistyped option is refused instead of half
 * understood.
 */
#include "tools/qelcli/cliargs.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

bool ParseNumber(const char* text, int64_t min, int64_t max, int32_t* out)
{
    if (text == nullptr || *text == '\0') {
        return false;
    }
    // strtoll sets errno on overflow but does not clear it on success, so an old error would
    // otherwise reject a good number. On failure *out keeps its value.
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < min || value > max) {
        return false;
    }
    *out = static_cast<int32_t>(value);
    return true;
}

bool ReadCliPassword(std::string* password)
{
    if (const char* env = std::getenv("QEL_PASSWORD")) {
        *password = env;
    } else {
        // Byte by byte, so that the lines after it stay unread for the command mode.
        password->clear();
        char c = 0;
        ssize_t got = 0;
        while ((got = ::read(0, &c, 1)) == 1 || (got < 0 && errno == EINTR)) {
            if (got == 1 && c == '\n') {
                break;
            }
            if (got == 1) {
                *password += c;
            }
        }
    }
    // Also strips the '\r' of a line ended by CR LF, and line ends in QEL_PASSWORD; a password of
    // nothing else counts as missing.
    while (!password->empty() && (password->back() == '\r' || password->back() == '\n')) {
        password->pop_back();
    }
    if (password->empty()) {
        std::fprintf(stderr,
                     "qel-cli: no password given: set QEL_PASSWORD or write it as the first line of standard input\n");
        return false;
    }
    return true;
}
