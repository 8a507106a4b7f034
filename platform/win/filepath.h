// The one path helper: system texts write paths with "\"; this platform's file names are case
// sensitive while skin and language sets name their files in any case.
#pragma once

#include <string>
#include <string_view>

namespace qel {

// "\" becomes "/"; when the path does not exist as written, every component that does not exist
// is looked up in its folder without regard to ASCII case (the first match in name order wins).
// Components that can't be found are kept as written, so the result also names a new file in an
// existing folder.
std::string ResolvePath(std::string_view path);

// A file named by a system text: resolved as above, a relative name taken in folder (the program
// folder, where alarm documents' "sound/alarm.wav" lies, whatever folder the program runs in).
std::string ResolveIn(std::string_view folder, std::string_view file);

// Compares two names without regard to ASCII case.
bool EqualsNoCase(std::string_view a, std::string_view b);

}  // namespace qel
