// The download list's decisions as tables.
#include "client/playback/downloadlistrules.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using downloadlistrules::Command;

// The menu as letters: C continue, S stop, D delete, X cancel, A cancel all.
std::string Letters(const std::vector<downloadlistrules::MenuItem>& items)
{
    // The letters keep the order of the items, so the expected strings check the order of the menu
    // as well as its content.
    std::string out;
    for (const auto& item : items) {
        switch (item.command) {
            case Command::kContinue:
                out += 'C';
                break;
            case Command::kStop:
                out += 'S';
                break;
            case Command::kDelete:
                // Delete comes with two wordings under one command; separate letters let the
                // tables tell them apart. Making a std::string compares the characters and not the
                // two pointers.
                out += std::string(item.text) == "you cancel download now?" ? 'X' : 'D';
                break;
            case Command::kCancelAll:
                out += 'A';
                break;
        }
    }
    return out;
}

// Covers the selection of several rows, the missing row and the single row in its different
// states. Pairs of cases that differ in one value mark the borders, such as the retry limit and
// one above it.
TEST(DownloadListRules, TheRowMenuFollowsTheSelectionAndTheDownloadsState)
{
    const struct {
        // Printed when the case fails, to tell which line of the table it was.
        const char* what;
        int selected;
        // False passes a null task, as for a click beside the rows.
        bool row;
        int32_t state;
        int retries;
        // Matters only for a continuable download: 0 and 1 both offer Continue, while 2 leaves
        // Delete without it.
        int right;
        // The length of the list, separate from the number selected. Cancel all appears from two
        // rows on, but not in the menu for several selected rows, hence "CSD" with three rows.
        int rows;
        const char* menu;
    } cases[] = {
        {"several selected", 2, true, kDownloadFinished, 0, 0, 3, "CSD"},
        {"several, no row", 3, false, kDownloadNone, 0, 0, 3, "CSD"},
        {"no row", 1, false, kDownloadNone, 0, 0, 3, ""},
        {"waiting", 1, true, kDownloadWaiting, 0, 0, 1, "SD"},
        {"running", 1, true, kDownloadRunning, 0, 0, 1, "SX"},
        {"refused", 0, true, kDownloadRefused, 0, 0, 1, "SX"},
        {"finished", 1, true, kDownloadFinished, 0, 0, 1, "D"},
        {"finished among others", 1, true, kDownloadFinished, 0, 0, 2, "DA"},
        {"failed, still retried", 1, true, kDownloadFailed, kDownloadRetryLimit, 0, 1, "SD"},
        {"failed past the retries", 1, true, kDownloadFailed, kDownloadRetryLimit + 1, 0, 1, "CD"},
        {"stopped", 1, true, kDownloadStopped, 0, 0, 2, "CDA"},
        {"stopped, no right", 1, true, kDownloadStopped, 0, 1, 1, "CD"},
        {"stopped, camera gone", 1, true, kDownloadStopped, 0, 2, 2, "DA"},
        {"disk full", 1, true, kDownloadDiskFull, 0, 0, 1, "SD"},
    };
    for (const auto& c : cases) {
        // A fresh task for each case, so nothing but the state and the retry count set here
        // differs from the defaults.
        DOWNLOAD_TASK task;
        task.state = c.state;
        task.retryCount = c.retries;
        EXPECT_EQ(Letters(downloadlistrules::RowMenu(c.selected, c.row ? &task : nullptr, c.right, c.rows)), c.menu)
            << c.what;
    }
}

// The retry count matters only together with the failed state: a running download past the limit
// is not continuable, and neither is a failed one exactly at it.
TEST(DownloadListRules, ContinueTakesUpStoppedDownloadsAndThoseGivenUpOn)
{
    const struct {
        int32_t state;
        int retries;
        bool continuable;
    } cases[] = {
        {kDownloadStopped, 0, true},
        {kDownloadFailed, kDownloadRetryLimit + 1, true},
        {kDownloadFailed, kDownloadRetryLimit, false},
        {kDownloadRunning, kDownloadRetryLimit + 1, false},
        {kDownloadWaiting, 0, false},
        {kDownloadFinished, 0, false},
    };
    for (const auto& c : cases) {
        DOWNLOAD_TASK task;
        task.state = c.state;
        task.retryCount = c.retries;
        EXPECT_EQ(downloadlistrules::Continuable(task), c.continuable) << c.state << " " << c.retries;
    }
}

// Running and refused downloads share the cancel question; the other states listed here get the
// delete question.
TEST(DownloadListRules, ADoubleClickAsksToCancelARunningDownloadElseToDeleteIt)
{
    const struct {
        int32_t state;
        const char* question;
    } cases[] = {
        {kDownloadRunning, "you cancel download now?"},      {kDownloadRefused, "you cancel download now?"},
        {kDownloadWaiting, "sure to delete download task?"}, {kDownloadFinished, "sure to delete download task?"},
        {kDownloadStopped, "sure to delete download task?"}, {kDownloadFailed, "sure to delete download task?"},
    };
    // Compares the characters; EXPECT_EQ on two C strings would compare their addresses.
    for (const auto& c : cases)
        EXPECT_STREQ(downloadlistrules::RemoveQuestion(c.state), c.question) << c.state;
}

}  // namespace
