// The folders of a player's snapshot and record files: made before the file is written.
#pragma once

#include <string>

// Creates every missing folder of a file path (the part of it within 255 characters).
void MakePlayerFolders(const std::string& path);
