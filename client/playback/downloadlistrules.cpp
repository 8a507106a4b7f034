/*
 * Turns a download's state into the commands and questions offered for it, keeping nothing between
 * calls. RowMenu lets Continuable choose between its two menus for a single row and takes the
 * wording of Delete from RemoveQuestion for the rows that can't be continued.
 */
#include "client/playback/downloadlistrules.h"

namespace downloadlistrules {

namespace {

constexpr const char* kContinueText = "Continue download";
constexpr const char* kStopText = "sure to stop download task?";
constexpr const char* kDeleteText = "sure to delete download task?";
constexpr const char* kCancelText = "you cancel download now?";
constexpr const char* kCancelAllText = "Cancel all download task";

}  // namespace

bool Continuable(const DOWNLOAD_TASK& task)
{
    // The count has to pass the limit: a failed download exactly at it is still restarted by the
    // program. A stopped one qualifies whatever its count.
    return (task.state == kDownloadFailed && task.retryCount > kDownloadRetryLimit) || task.state == kDownloadStopped;
}

std::vector<MenuItem> RowMenu(int selectedRows, const DOWNLOAD_TASK* clicked, int right, int rows)
{
    // Tested before the clicked row, which may therefore be null when several rows are selected.
    if (selectedRows >= 2)
        return {{Command::kContinue, kContinueText}, {Command::kStop, kStopText}, {Command::kDelete, kDeleteText}};
    if (clicked == nullptr)
        return {};
    std::vector<MenuItem> items;
    if (Continuable(*clicked)) {
        if (right != 2)
            items.push_back({Command::kContinue, kContinueText});
        items.push_back({Command::kDelete, kDeleteText});
    } else {
        if (clicked->state != kDownloadFinished)
            items.push_back({Command::kStop, kStopText});
        items.push_back({Command::kDelete, RemoveQuestion(clicked->state)});
    }
    if (rows > 1)
        items.push_back({Command::kCancelAll, kCancelAllText});
    return items;
}

const char* RemoveQuestion(int32_t state)
{
    return state == kDownloadRunning || state == kDownloadRefused ? kCancelText : kDeleteText;
}

}  // namespace downloadlistrules
