/*
 * Plays a monitor task, or the tasks of a project by time of day, by cycling cameras through
 * windows. RunProject and RunTask copy what they need out of the scheme, and each call of run on
 * the worker thread makes one Pass, which picks the due task and then moves on the windows whose
 * time is up. lock_ guards the copies, the pause flag and the window arrays. The handler is called
 * with lock_ held, so it must not call back into methods that take it. Scheme access is finished
 * before RunProject and RunTask lock, because SelectTaskByTime enters the scheme while holding
 * lock_.
 */
#include "client/monitor/processmonitorproject.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <set>
#include <thread>
#include <utility>

#include "base/log/clogger.h"
#include "model/documents/xmlmonitorschemeparser.h"

namespace {

constexpr int kPassPause = 100;                // between passes
constexpr int kPausedPause = 1000;             // between passes while paused
constexpr int kFirstRunDelay = 1000;           // before the first pass after a resume or relogin
constexpr uint32_t kEmptyWindowDwell = 10000;  // a window that shows nothing takes its next item
constexpr int kMinutesPerDay = 1440;

int LocalMinutes(std::time_t time)
{
    std::tm local{};
    localtime_r(&time, &local);
    // Drops the date and the seconds: 13:05:40 gives 785.
    return local.tm_hour * 60 + local.tm_min;
}

// The item's stay in milliseconds: the stored seconds read as unsigned, at least one second (a
// stay of 0 would open a camera every pass), at most what a 32-bit tick difference can reach.
uint32_t DwellOf(const MonitorTaskItem& item)
{
    // Worked out in 64 bits so that the product cannot overflow before the cap. A stay of -1 reads
    // as 4294967295 seconds and ends at the cap, about 49.7 days.
    const uint64_t seconds = std::max<uint64_t>(static_cast<uint32_t>(item.stayTime), 1);
    return static_cast<uint32_t>(std::min<uint64_t>(seconds * 1000, UINT32_MAX));
}

}  // namespace

RunnerTask RunnerTask::CopyOf(MonitorTask& task)
{
    RunnerTask copy;
    copy.id = task.id;
    copy.name = task.name;
    // windows gets exactly windowCount entries, and the playing code indexes it on that promise. A
    // stored count of -3 becomes 0, and a window the task does not return stays as an empty list.
    copy.windowCount = std::clamp<int32_t>(task.windowCount, 0, MonitorTask::kMaxWindows);
    copy.windows.resize(static_cast<size_t>(copy.windowCount));
    for (int w = 0; w < copy.windowCount; ++w) {
        MonitorTaskWindow* window = task.GetWindow(w);
        if (window == nullptr)
            continue;
        for (MonitorTaskItem* item = window->GetFirstItem(); item != nullptr; item = window->GetNextItem()) {
            // Items without a camera are left out, so indexes in the copy can differ from those in
            // the scheme.
            if (item->channelId[0] != '\0')
                copy.windows[static_cast<size_t>(w)].push_back(*item);
        }
    }
    return copy;
}

RunnerClock RunnerClock::System()
{
    RunnerClock clock;
    clock.tick = [] {
        using namespace std::chrono;
        // The steady clock does not jump when the system time is set. Cut to 32 bits the tick
        // wraps after about 49.7 days, which the subtraction in PlayWindows allows for.
        return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    };
    clock.minutesOfDay = [] { return LocalMinutes(std::time(nullptr)); };
    clock.minutesOf = [](int32_t time) { return LocalMinutes(static_cast<std::time_t>(time)); };
    return clock;
}

CProcessMonitorProject::CProcessMonitorProject(IMonitorProjectHandler* handler, SchemeAccess scheme, RunnerClock clock)
    : ThreadBase(0, "qel-monitor-run"), handler_(handler), scheme_(std::move(scheme)), clock_(std::move(clock))
{
    ClearWindowArrays();
}

CProcessMonitorProject::~CProcessMonitorProject()
{
    // Ends the thread while the members it uses still exist. The class's own stop() is not run, so
    // no window is cleared and no layout restored; an owner that wants this calls stop() first.
    ThreadBase::stop();
}

bool CProcessMonitorProject::RunProject(const std::string& name)
{
    std::optional<RunnerProject> copy;
    if (scheme_)
        scheme_([&](XMLMonitorSchemeParser& scheme) {
            MonitorProject* project = scheme.FindProject(name.c_str());
            if (project == nullptr)
                return;
            // Names and entries are copied inside the callback, so no pointer into the scheme is
            // kept after it. If the name is not found, copy stays empty and a project already
            // running is not touched.
            copy.emplace();
            copy->name = project->name;
            for (MonitorProjectTask* e = project->GetFirstTask(); e != nullptr; e = project->GetNextTask())
                copy->entries.push_back({e->taskId, e->beginTime});
        });
    if (!copy) {
        QEL_LOG(LOG_INFO, "monitor runner: no project \"%s\" in the monitor scheme", name.c_str());
        return false;
    }
    std::lock_guard<std::mutex> hold(lock_);
    project_ = std::move(copy);
    // Makes the next pass choose an entry afresh, even if it has the same index as the one before.
    currentEntry_ = -1;
    return true;
}

bool CProcessMonitorProject::RunTask(const std::string& name)
{
    std::optional<RunnerTask> copy;
    if (scheme_)
        scheme_([&](XMLMonitorSchemeParser& scheme) {
            if (MonitorTask* task = scheme.FindTask(name.c_str()))
                copy = RunnerTask::CopyOf(*task);
        });
    if (!copy) {
        QEL_LOG(LOG_INFO, "monitor runner: no task \"%s\" in the monitor scheme", name.c_str());
        return false;
    }
    std::lock_guard<std::mutex> hold(lock_);
    task_ = std::move(copy);
    // The next pass sets the layout and starts each window at its first item. The thread is not
    // started here.
    newLayout_ = 1;
    return true;
}

std::optional<RunnerTask> CProcessMonitorProject::CopyTaskById(int32_t id)
{
    std::optional<RunnerTask> copy;
    if (scheme_)
        scheme_([&](XMLMonitorSchemeParser& scheme) {
            if (MonitorTask* task = scheme.FindTaskById(id))
                copy = RunnerTask::CopyOf(*task);
        });
    return copy;
}

bool CProcessMonitorProject::start()
{
    {
        std::lock_guard<std::mutex> hold(lock_);
        paused_ = 0;
    }
    return ThreadBase::start();
}

bool CProcessMonitorProject::stop()
{
    // Called before lock_ is taken: a pass holds that lock, and waiting for the thread with it
    // held could block both.
    if (!ThreadBase::stop())
        return false;
    std::lock_guard<std::mutex> hold(lock_);
    // Needs the task's item lists, so it comes before the reset below.
    if (task_)
        StopAllItems();
    if (layoutSet_) {
        handler_->RestoreLayout();
        layoutSet_ = false;
    }
    task_.reset();
    project_.reset();
    paused_ = 0;
    return true;
}

// A pause leaves the thread running with idle passes and the windows as they are. repost counts
// only on a resume: it sets the layout again at once but keeps each window's place in its list.
void CProcessMonitorProject::Pause(int paused, int repost)
{
    {
        std::lock_guard<std::mutex> hold(lock_);
        paused_ = paused;
        if (paused != 0)
            return;
        if (repost != 0 && task_) {
            handler_->SetLayout(std::min(task_->windowCount, kRunnerWindows));
            layoutSet_ = true;
        }
    }
    // Outside the block because start() takes lock_ itself, and a std::mutex cannot be locked
    // twice by one thread.
    start();
}

void CProcessMonitorProject::ResetWindows()
{
    std::lock_guard<std::mutex> hold(lock_);
    ClearWindowArrays();
}

void CProcessMonitorProject::ClearWindowArrays()
{
    std::fill(std::begin(startTick_), std::end(startTick_), 0u);
    // -1 means that no item has been played in the window yet. Its start tick is not read in that
    // state, so 0 there is just a filler.
    std::fill(std::begin(currentItem_), std::end(currentItem_), -1);
}

bool CProcessMonitorProject::HasTask() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return task_.has_value();
}

std::string CProcessMonitorProject::TaskName() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return task_ ? task_->name : std::string();
}

bool CProcessMonitorProject::IsPaused() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return paused_ != 0;
}

void CProcessMonitorProject::Sleep(int milliseconds)
{
    // In slices, so that stop does not wait out a whole second.
    using namespace std::chrono;
    const auto end = steady_clock::now() + std::chrono::milliseconds(milliseconds);
    // A stop request is noticed within about one slice of 20 ms.
    while (!isStopRequested() && steady_clock::now() < end)
        std::this_thread::sleep_for(std::min<steady_clock::duration>(end - steady_clock::now(), 20ms));
}

int CProcessMonitorProject::run()
{
    // Read and cleared in one step, so each request for the delay is served once.
    if (firstRunDelay_.exchange(0) != 0)
        Sleep(kFirstRunDelay);
    if (isStopRequested())
        return 0;
    // Pass has released lock_ when it returns, so other threads can get in during the pause.
    Sleep(Pass());
    return 0;
}

int CProcessMonitorProject::Pass()
{
    std::lock_guard<std::mutex> hold(lock_);
    if (paused_ != 0)
        return kPausedPause;
    if (project_)
        SelectTaskByTime();
    if (task_)
        PlayWindows();
    return kPassPause;
}

void CProcessMonitorProject::SelectTaskByTime()
{
    const std::vector<RunnerProject::Entry>& entries = project_->entries;
    if (entries.empty())
        return;
    const int now = clock_.minutesOfDay();
    int chosen = -1;
    // One more than any elapsed time can be, so the first entry looked at is taken.
    int best = kMinutesPerDay + 1;
    for (size_t k = 0; k < entries.size(); ++k) {
        const int m = clock_.minutesOf(entries[k].beginTime);
        // An entry that begins this very minute wins at once. The formula below would give it
        // 1440, the worst value.
        if (m == now) {
            chosen = static_cast<int>(k);
            break;
        }
        // Minutes since the entry last began, across midnight if need be. At 08:00 (480), entries
        // at 09:00 and 18:00 give 1380 and 840, so yesterday's 18:00 task is still on. On a tie
        // the earlier entry in the list stays.
        const int elapsed = m < now ? now - m : now - m + kMinutesPerDay;
        if (elapsed < best) {
            best = elapsed;
            chosen = static_cast<int>(k);
        }
    }
    if (chosen < 0 || chosen == currentEntry_)
        return;
    // Noted even if the task turns out to be missing, so the lookup and its log line are not
    // repeated on each pass.
    currentEntry_ = chosen;
    // Has to run while task_ is still the old task, whose cameras are to be cleared.
    if (task_)
        StopAllItems();
    ClearWindowArrays();
    task_ = CopyTaskById(entries[static_cast<size_t>(chosen)].taskId);
    if (!task_)
        QEL_LOG(LOG_INFO, "monitor runner: project \"%s\" names task %d, which the scheme lacks",
                project_->name.c_str(), entries[static_cast<size_t>(chosen)].taskId);
    newLayout_ = 1;
}

// The caller holds lock_ and has checked task_. It goes through all listed items, not just the one
// each window is showing.
void CProcessMonitorProject::StopAllItems()
{
    // Each camera and stream once per window: a long list names the same camera many times.
    const int count = std::min(task_->windowCount, kRunnerWindows);
    for (int w = 0; w < count; ++w) {
        std::set<std::pair<std::string, int>> done;
        for (const MonitorTaskItem& item : task_->windows[static_cast<size_t>(w)]) {
            if (done.emplace(item.channelId, item.streamType).second)
                handler_->ClearWindowVideo(item.channelId, item.streamType, w);
        }
    }
}

void CProcessMonitorProject::PlayWindows()
{
    if (newLayout_ != 0) {
        handler_->SetLayout(std::min(task_->windowCount, kRunnerWindows));
        layoutSet_ = true;
        newLayout_ = 0;
        ClearWindowArrays();
    }
    // Read once, so all windows in this pass are measured against the same time.
    const uint32_t now = clock_.tick();
    const int count = std::min(task_->windowCount, kRunnerWindows);
    for (int i = 0; i < count; ++i) {
        // A busy window keeps its place and its start tick and is looked at again on the next
        // pass.
        if (handler_->IsWindowBusy(i) != 0)
            continue;
        const std::string camera = handler_->GetWindowCamera(i);
        const int stream = handler_->GetWindowStream(i);
        const std::vector<MonitorTaskItem>& items = task_->windows[static_cast<size_t>(i)];
        int current = currentItem_[i];
        if (current >= static_cast<int>(items.size()))
            current = -1;
        if (current >= 0) {
            // A window with no picture is not held for the full stay: with a stay of 60 seconds it
            // moves on after 10.
            const uint32_t dwell = camera.empty() ? kEmptyWindowDwell : DwellOf(items[static_cast<size_t>(current)]);
            // Unsigned subtraction stays right when the tick wraps: start 4294967290 and now 10
            // give 16 ms.
            if (now - startTick_[i] < dwell)
                continue;
        }
        if (items.empty())
            continue;
        // After the last item comes the first again: with 3 items, 2 is followed by 0.
        const int next = current < 0 ? 0 : (current + 1) % static_cast<int>(items.size());
        const MonitorTaskItem& nextItem = items[static_cast<size_t>(next)];
        // Happens only with a single item, as (0 + 1) % 1 is 0. An empty window gets it played
        // again, a window already showing it just starts a new stay, and one showing something
        // else is left alone.
        if (next == current) {
            if (camera.empty()) {
                handler_->PlayInWindow(nextItem, i);
                startTick_[i] = now;
            } else if (camera == nextItem.channelId && stream == nextItem.streamType) {
                startTick_[i] = now;
            }
            continue;
        }
        // The window already shows this camera and stream, as when two items in a row differ only
        // in preset, so the video is not stopped first.
        if (camera == nextItem.channelId && stream == nextItem.streamType) {
            handler_->PlayInWindow(nextItem, i);
        } else {
            if (current >= 0) {
                const MonitorTaskItem& shown = items[static_cast<size_t>(current)];
                // The last argument is 1 when the window shows something other than the item
                // played before, and 0 when it still shows that item. What is stopped is what the
                // window really shows.
                if (camera != shown.channelId || stream != shown.streamType)
                    handler_->StopWindowVideo(camera, stream, i, 1);
                else
                    handler_->StopWindowVideo(shown.channelId, shown.streamType, i, 0);
            }
            handler_->PlayInWindow(nextItem, i);
        }
        // Moved on without waiting for a result. If the camera does not open, the window stays
        // empty and the short wait above brings the next item.
        currentItem_[i] = next;
        startTick_[i] = now;
    }
}
