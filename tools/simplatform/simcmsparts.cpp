// The helpers of the simulated CMS's parts: its log lines, form bodies, task documents and files.
#include "tools/simplatform/simcmsparts.h"

#include <cstdarg>
#include <cstdio>
#include <fstream>

#include "base/ov_api/ov_file.h"
#include "model/documents/monitortask.h"
#include "model/documents/tvwalltask.h"
#include "model/documents/xmlmonitorschemeparser.h"
#include "model/documents/xmltvwallschemeparser.h"

namespace simcms {

// Appends the newline itself, so fmt comes without one; the flush lets a reader of a pipe see each
// line as it is logged.
void PrintLine(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    std::vprintf(fmt, args);
    va_end(args);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Goes through the pairs between the "&" and takes the first whose text begins with "key=", so
// "id" does not match "devid=3". With the body "a=1&task=x&y" and the key "task", toEnd gives
// "x&y" and otherwise "x". Nothing is decoded, and a missing key looks the same as an empty value.
std::string FormValue(const std::string& body, const std::string& key, bool toEnd)
{
    size_t at = 0;
    // The end itself is allowed: at equals the size for an empty body or after a trailing "&",
    // where substr still gives an empty pair.
    while (at <= body.size()) {
        const size_t end = body.find('&', at);
        const std::string pair = body.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (pair.compare(0, key.size() + 1, key + "=") == 0) {
            if (toEnd) {
                return body.substr(at + key.size() + 1);
            }
            return pair.substr(key.size() + 1);
        }
        if (end == std::string::npos) {
            break;
        }
        at = end + 1;
    }
    return "";
}

// The text is tried as a monitor task first and as a TV-wall task only when that parse fails. The
// result is never empty: a document that parses but holds no cameras gives the single line "no
// camera".
std::vector<std::string> MatrixTaskLines(const std::string& task)
{
    XMLMonitorSchemeParser scheme;
    if (task.empty())
        return {"no task"};
    if (scheme.ParseString(task.c_str()) != 0) {
        // A TV-wall task (the TV-wall editors' and the alarm links'): each camera with its task's
        // name, the task window and the sub-TV, both from 1.
        XMLTVWallSchemeParser wallScheme;
        if (wallScheme.ParseString(task.c_str()) != 0)
            return {"task unreadable"};
        std::vector<std::string> lines;
        for (TVWallTask* t = wallScheme.GetFirstTask(); t != nullptr; t = wallScheme.GetNextTask())
            for (int32_t w = 0; w < static_cast<int32_t>(t->GetSequenceLength()); ++w) {
                // The window may be null; the condition of the loop below then ends it before its
                // first pass.
                TVWallWindow* window = t->GetWindow(w);
                for (size_t s = 0; window != nullptr && s < window->GetSubTvCount(); ++s) {
                    TVWallSubTv* subTv = window->GetSubTv(static_cast<int32_t>(s));
                    for (TVWallTaskItem* item = subTv != nullptr ? subTv->GetFirstItem() : nullptr; item != nullptr;
                         item = subTv->GetNextItem())
                        lines.push_back(std::string("task ") + t->name + " window " + std::to_string(w + 1) +
                                        " subtv " + std::to_string(s + 1) + " camera " + item->channelId);
                }
            }
        if (lines.empty())
            lines.push_back("no camera");
        return lines;
    }
    std::vector<std::string> lines;
    for (MonitorTask* t = scheme.GetFirstTask(); t != nullptr; t = scheme.GetNextTask()) {
        for (int w = 0; w < t->windowCount; ++w) {
            MonitorTaskWindow* window = t->GetWindow(w);
            if (window == nullptr)
                continue;
            for (MonitorTaskItem* item = window->GetFirstItem(); item != nullptr; item = window->GetNextItem())
                lines.push_back("window " + std::to_string(window->index + 1) + " camera " + item->channelId);
        }
    }
    if (lines.empty())
        lines.push_back("no camera");
    return lines;
}

std::string ReadFile(const std::string& path, bool* found)
{
    std::string text;
    *found = OV_ReadFile(path, 64u << 20, &text) == 0;
    return text;
}

bool KeepFile(const std::string& path, const std::string& text)
{
    // The new file lies in the same folder, so the rename stays within one file system.
    const std::string next = path + ".new";
    {
        // The inner block closes the stream before the rename below.
        std::ofstream out(next, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        // Buffered bytes go out here, so a full disk or a file that did not open shows up now,
        // while the old file at path is still untouched.
        if (!out.flush()) {
            return false;
        }
    }
    return std::rename(next.c_str(), path.c_str()) == 0;
}

// Only a single path component passes: separators of either kind, ".", ".." and the empty name are
// refused, while "a..b" is accepted.
bool SafeName(const std::string& name)
{
    return !name.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
           name != "." && name != "..";
}

}  // namespace simcms
