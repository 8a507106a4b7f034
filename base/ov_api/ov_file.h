// Reading and writing whole files with every error checked: a folder, a device or a file too large
// is an error code, never an exception or a read past what was asked for.
#pragma once

#include <cstddef>
#include <string>

// Reads a whole regular file into *bytes, every error checked (no exception). 0, or an errno
// value: what open gives (ENOENT, EACCES, ...), EISDIR for a folder and EINVAL for anything else
// that is not a regular file, EFBIG when the file holds more than maxBytes, or read's error.
// *bytes is empty after a failure.
int OV_ReadFile(const std::string& path, size_t maxBytes, std::string* bytes);

// Writes bytes as the whole file at path: written beside it, flushed to the disk and renamed over
// it, so that a reader sees the old file or the new one, never a part of one, and a write that
// fails (or a crash meanwhile) leaves what was there. A replaced file's permissions are kept; a new
// file gets newFileMode (by default readable by all, writable by its owner), whatever the umask.
// With keepReplacedMode false every write gives the file newFileMode (a file of secrets stays its
// owner's even after someone loosened it by hand). The file written beside has its permissions
// before its first byte. 0, or the errno value of the step that failed (nothing of the write is
// left then).
int OV_WriteFile(const std::string& path, const void* data, size_t size, unsigned newFileMode = 0644,
                 bool keepReplacedMode = true);
