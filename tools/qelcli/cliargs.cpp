#include "tools/qelcli/cliargs.h"

#include <cerrno>
#include <cstdlib>
#include <iostream>

bool ParseNumber(const char* text, int64_t min, int64_t max, int32_t* out)
{
    if (text == nullptr || *text == '\0') {
        return false;
    }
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
    } else if (!std::getline(std::cin, *password)) {
        password->clear();
    }
    while (!password->empty() && (password->back() == '\r' || password->back() == '\n')) {
        password->pop_back();
    }
    return !password->empty();
}
