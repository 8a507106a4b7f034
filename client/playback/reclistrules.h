// The record list's decisions about playing and downloading, without its window: what Play and
// Download apply to in each mode (the records found, the records of an alarm, the local files)
// and the refusal of each (untranslated; the window translates it). Plain data, any thread.
#pragma once

#include <string>
#include <vector>

namespace reclistrules {

inline constexpr int kMaxFiles = 100;  // files downloaded at once from the records found

// The list's modes.
enum class Mode { Records = 1, AlarmRecords = 2, LocalFiles = 3 };
Mode ModeOf(int mode);

// One request: the indexes (among the ticked records) it carries, and its window offset (-1: the
// selected window; otherwise the n-th window after it).
struct Request {
    std::vector<int> files;
    int offset = -1;
    bool operator==(const Request&) const = default;
};

struct Plan {
    std::string refusal;            // empty: go ahead
    std::vector<Request> requests;  // none for the local files: they are opened one by one
    bool hide = false;              // the list hides after the action
};
// Play: the records found go as one request; an alarm's records one request each, window after
// window; the local files need a selected row. ticked: the ticked records (or selected rows).
Plan PlanPlay(Mode mode, int ticked);
// Download: the records found as one batch of at most kMaxFiles; an alarm's records one batch
// each, the list staying; the local files nothing.
Plan PlanDownload(Mode mode, int ticked);

}  // namespace reclistrules
