// Reading and writing whole files with every error checked: a folder, a device or a file too large
// is an error code, never an exception or a read past what was asked for; and the one way every
// writer of the program makes the folder it writes into.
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

// Makes the folder a file at path goes into: every missing folder before the path's last "/", each
// made with mode (less the umask, as mkdir does; 0700 for a folder only its user may read). The part
// after the last "/" is the file's name and is not made; a path ending in "/" names the folder itself
// (a path of this platform: the system's "\\" texts go through OV_NativePath). Every writer calls
// it before it creates its file, so that the first write into a new program folder works. 0 (also
// when every folder is there), or the errno value of the step that failed (ENOTDIR when a part of
// the path is a file).
int OV_MakeFolderOf(const std::string& path, unsigned mode = 0777);
