// The shell's file operations, over std::filesystem: delete a file or folder with all it holds,
// copy files into a folder.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace qel {

// Deletes the file or the folder with everything in it (a trailing separator is ignored).
// Refuses an empty path, the root and the user's home folder. True when it is gone.
bool DeletePathRecursively(const std::string& path);

// Asked for each file whose name already exists in the destination: true replaces it.
using ReplaceQuestion = std::function<bool(const std::string& target)>;

// Copies each file (folders in the list are skipped) into folder under its own name. A file that
// exists there is replaced only when replace says so (no question: kept). True when every file was
// copied.
bool CopyFilesIntoFolder(const std::string& folder, const std::vector<std::string>& files,
                         const ReplaceQuestion& replace = {});

}  // namespace qel
