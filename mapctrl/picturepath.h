// Where a map picture is fetched from and stored: its file name comes from the server's map
// document, so a name that could leave the local picture folder or change the URL's meaning is
// refused like a failed fetch.
#pragma once

#include <string>

// True for a plain file name: not empty, not "." or "..", no "/", "\", ".." or control characters.
bool IsSafePictureName(const char* name);

// The picture's URL (the image root followed by the percent-encoded name) and its local path
// below imgPath. 0, or -1 (nothing set) when the name is refused or imgPath is empty.
int MakePictureFetch(const char* imgRoot, const char* imgPath, const char* name, std::string* url,
                     std::string* localPath);
