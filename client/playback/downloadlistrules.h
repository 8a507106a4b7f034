// The download list's decisions, without its window: the items of its menu over a row, which
// downloads Continue takes up again, and the question a double click asks before a download goes.
// Texts are untranslated. Plain data, any thread.
#pragma once

#include <cstdint>
#include <vector>

#include "client/playback/downloadtask.h"

namespace downloadlistrules {

enum class Command { kContinue, kStop, kDelete, kCancelAll };

struct MenuItem {
    Command command;
    const char* text;
};

// A download the program has given up on (failed past its restarts) or the operator stopped:
// Continue takes it up again.
bool Continuable(const DOWNLOAD_TASK& task);

// The menu over the list: with two rows or more selected, Continue, Stop and Delete; else for the
// row clicked (none: no menu) Continue (unless the camera is gone: right 2) and Delete when it is
// continuable, otherwise Stop (unless finished) and Delete, asked as a cancel while it runs; and
// Cancel all while the list holds more than one row. right: the task's right, looked at only for
// a continuable one.
std::vector<MenuItem> RowMenu(int selectedRows, const DOWNLOAD_TASK* clicked, int right, int rows);

// The question before a double-clicked download goes: a cancel while it runs, else a delete.
const char* RemoveQuestion(int32_t state);

}  // namespace downloadlistrules
