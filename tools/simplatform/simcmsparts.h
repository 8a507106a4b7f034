// The helpers the simulated CMS's parts share: its log lines, form bodies, task documents and
// the files it keeps.
#pragma once

#include <string>
#include <vector>

namespace simcms {

// A log line on standard output, flushed at once.
void PrintLine(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// The value of key in a form body "k=v&k=v..."; the last key's value runs to the end when
// toEnd is set (the document of an upload may hold "&").
std::string FormValue(const std::string& body, const std::string& key, bool toEnd);
// One line per camera of a matrix request's task document: "window W camera C" (W from 1), or
// the reason nothing can be listed.
std::vector<std::string> MatrixTaskLines(const std::string& task);
// The file's text; found false (and nothing) when it cannot be read.
std::string ReadFile(const std::string& path, bool* found);
// Writes text to path through a file beside it, so that a reader never sees half of it.
bool KeepFile(const std::string& path, const std::string& text);
// A name that stays inside the documents folder.
bool SafeName(const std::string& name);

}  // namespace simcms
