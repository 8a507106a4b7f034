// Reading files with every error checked: a folder, a device or a file too large is an error
// code, never an exception or a read past what was asked for.
#pragma once

#include <cstddef>
#include <string>

// Reads a whole regular file into *bytes, every error checked (no exception). 0, or an errno
// value: what open gives (ENOENT, EACCES, ...), EISDIR for a folder and EINVAL for anything else
// that is not a regular file, EFBIG when the file holds more than maxBytes, or read's error.
// *bytes is empty after a failure.
int OV_ReadFile(const std::string& path, size_t maxBytes, std::string* bytes);
