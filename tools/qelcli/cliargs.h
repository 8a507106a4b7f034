// What every qel-cli command reads the same way: whole numbers of its options and the password.
#pragma once

#include <cstdint>
#include <string>

// A whole decimal number within [min, max]; false for anything else ("9000x", "", "abc").
bool ParseNumber(const char* text, int64_t min, int64_t max, int32_t* out);

// The password from QEL_PASSWORD, else the first line of standard input (never the command line);
// false, said on standard error, when neither gives one.
bool ReadCliPassword(std::string* password);
