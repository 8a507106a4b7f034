// The player's windows: their renderers, their overlays, their sizes and states, and the wake-up
// of the frame timer when one shows again.
#include <mutex>
#include <string>
#include <unordered_map>

#include "base/log/clogger.h"
#include "player/cmyplayerimp.h"

namespace {

// The renderer a window got, and why not the card path, logged once per window (again only when
// that changes): players of one window come and go with every open.
void LogRendererChoice(long port, OvelaHwnd wnd, const char* kind, const std::string& reason)
{
    // Shared by the players of the whole process, so the map has a lock of its own; a player's
    // lock_ would not keep two players apart.
    static std::mutex lock;
    static std::unordered_map<OvelaHwnd, std::string> logged;  // guarded by lock
    // The reason is part of the compared text, so a window that keeps its renderer but fails the
    // card path for a new reason is logged again.
    std::string line = reason.empty() ? std::string(kind) : std::string(kind) + " (not the card path: " + reason + ")";
    {
        std::lock_guard<std::mutex> guard(lock);
        std::string& last = logged[wnd];
        if (last == line) {
            return;
        }
        last = line;
    }
    QEL_LOG(LOG_INFO, "player: window %u (port %ld) is drawn by %s", wnd, port, line.c_str());
}

}  // namespace

// The pointer is borrowed from windows_: it is good only while lock_ is held, because removeWindow
// destroys the entry. Null means the window was not added.
PLAY_WND_INFO* CMyPlayerImp::findWindow(OvelaHwnd wnd)
{
    for (auto& entry : windows_) {
        if (entry->window == wnd) {
            return entry.get();
        }
    }
    return nullptr;
}

// Walks windows_, so the caller holds lock_. A paused window (state 2) does not count, even when
// its renderer is showing.
bool CMyPlayerImp::windowCanShow() const
{
    for (const auto& entry : windows_) {
        if (entry->state == 1 && entry->renderer && entry->renderer->showing()) {
            return true;
        }
    }
    return false;
}

void CMyPlayerImp::windowShown()
{
    bool wake = false;
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        // Test and reset happen under one lock, so when two windows show at the same moment just
        // one of the calls restarts the timer.
        if (timerHidden_ && windowCanShow()) {
            timerHidden_ = false;
            wake = true;
        }
    }
    if (wake) {
        // Done after lock_ is released: a CVideoTimer restart waits for the callbacks its worker
        // is running, and one of those wanting the player lock would deadlock with this thread.
        timer_.restart();
    }
}

// Returns 0, -1 when the window is already here, or -2 when no renderer could be set up; both
// failures leave windows_ as it was.
int CMyPlayerImp::addWindow(OvelaHwnd wnd)
{
    std::unique_lock<std::recursive_mutex> guard(lock_);
    if (findWindow(wnd) != nullptr) {
        return -1;
    }
    // The choice is made once for each window, at init; a later setOsdEnable does not come back to
    // this renderer.
    OsdRoutine osd = osdEnable_ != 0 ? &CMyPlayerImp::drawOsd : nullptr;
    // The card path first; where the window cannot paint on the card, the software renderers.
    std::unique_ptr<VideoRender> renderer;
    std::string notOnCard;
    auto card = std::make_unique<CardRender>();
    if (card->init(port_, wnd, width_, height_, osd, this) == 0) {
        renderer = std::move(card);
    } else {
        notOnCard = card->failure();
        renderer = std::make_unique<DDOffscreenRender>();
        if (renderer->init(port_, wnd, width_, height_, osd, this) != 0) {
            renderer = std::make_unique<GDIRender>();
            if (renderer->init(port_, wnd, width_, height_, osd, this) != 0) {
                return -2;
            }
        }
    }
    LogRendererChoice(port_, wnd, renderer->kind(), notOnCard);
    // Called on the thread that shows the window, never under the player lock.
    renderer->setShownHook([waker = waker_] {
        // The hook holds the waker instead of this, so it can find a null player and do nothing.
        // The waker's lock stays held through windowShown(), so whoever clears the pointer under
        // that lock first waits for a running call.
        std::lock_guard<std::mutex> wakerGuard(waker->lock);
        if (waker->player != nullptr) {
            waker->player->windowShown();
        }
    });
    auto entry = std::make_unique<PLAY_WND_INFO>();
    entry->state = 1;
    entry->width = width_;
    entry->height = height_;
    entry->window = wnd;
    entry->renderer = std::move(renderer);
    entry->port = port_;
    // -1 stands for no rate text yet; setRateOsdTxt tests for it before removing the old one.
    entry->rateOsdId = -1;
    windows_.push_back(std::move(entry));
    // lock_ is recursive, so windowShown() could be called with it held, but its own release would
    // then not free the lock before the timer restart.
    guard.unlock();
    // The hook reports later changes; a window that was showing before the hook was set needs this
    // call to wake the timer.
    windowShown();
    return 0;
}

const char* CMyPlayerImp::rendererOf(OvelaHwnd wnd)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    PLAY_WND_INFO* entry = findWindow(wnd);
    return entry != nullptr && entry->renderer ? entry->renderer->kind() : nullptr;
}

// Erasing the entry destroys its renderer and overlays too, under lock_. Returns -1 when the
// window is not in the list.
int CMyPlayerImp::removeWindow(OvelaHwnd wnd)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    for (auto it = windows_.begin(); it != windows_.end(); ++it) {
        if ((*it)->window == wnd) {
            windows_.erase(it);
            return 0;
        }
    }
    return -1;
}

// Marks the entry and keeps its renderer and overlays. From then on windowCanShow() passes over
// the window; an unknown window also gives 0.
int CMyPlayerImp::pause(OvelaHwnd wnd)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (PLAY_WND_INFO* entry = findWindow(wnd)) {
        entry->state = 2;
    }
    return 0;
}

int CMyPlayerImp::setWidth(OvelaHwnd wnd, int width)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (PLAY_WND_INFO* entry = findWindow(wnd)) {
        entry->width = width;
    }
    return 0;
}

// The stored height goes to addText with the texts set from now on; those already in the list are
// not touched here.
int CMyPlayerImp::setHeight(OvelaHwnd wnd, int height)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (PLAY_WND_INFO* entry = findWindow(wnd)) {
        entry->height = height;
    }
    return 0;
}

// addWindow reads this flag to decide whether a new renderer gets drawOsd.
void CMyPlayerImp::setOsdEnable(int enable)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    osdEnable_ = enable;
}

// The list is made on first use, so a window without overlays has none, and drawOsd and the unset
// methods test for that. Call it with lock_ held.
OSD_LIST* CMyPlayerImp::osdList(PLAY_WND_INFO* entry)
{
    if (entry != nullptr && !entry->osd) {
        entry->osd = std::make_unique<OSD_LIST>();
    }
    return entry != nullptr ? entry->osd.get() : nullptr;
}

// On success returns the id from addText, which unsetOSDTxt needs to remove the text; -1 for an
// unknown window or null info.
int CMyPlayerImp::setOSDTxt(OvelaHwnd wnd, const OSD_INFO_TXT* info, int blink)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    PLAY_WND_INFO* entry = findWindow(wnd);
    if (entry == nullptr || info == nullptr) {
        return -1;
    }
    return osdList(entry)->addText(*info, blink, entry->height);
}

// Returns 0 whether or not the window, its list or the text exists, so removing twice does no
// harm.
int CMyPlayerImp::unsetOSDTxt(OvelaHwnd wnd, int id)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    PLAY_WND_INFO* entry = findWindow(wnd);
    if (entry != nullptr && entry->osd) {
        entry->osd->removeText(id);
    }
    return 0;
}

int CMyPlayerImp::setOSDImg(OvelaHwnd wnd, const OSD_INFO_IMG* info, int blink)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    PLAY_WND_INFO* entry = findWindow(wnd);
    if (entry == nullptr || info == nullptr) {
        return -1;
    }
    return osdList(entry)->addImage(*info, blink);
}

int CMyPlayerImp::unsetOSDImg(OvelaHwnd wnd, int id)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    PLAY_WND_INFO* entry = findWindow(wnd);
    if (entry != nullptr && entry->osd) {
        entry->osd->removeImage(id);
    }
    return 0;
}

// Replaces the rate text in each window. The ids are kept per window, as each list gives its own:
// if the first call stored 5, the next removes 5 and stores the new id. Null info leaves the
// present texts in place.
int CMyPlayerImp::setRateOsdTxt(const OSD_INFO_TXT* info)
{
    if (info == nullptr) {
        return 0;
    }
    std::lock_guard<std::recursive_mutex> guard(lock_);
    for (auto& entry : windows_) {
        if (entry->osd && entry->rateOsdId != -1) {
            entry->osd->removeText(entry->rateOsdId);
        }
        entry->rateOsdId = osdList(entry.get())->addText(*info, 0, entry->height);
    }
    return 0;
}

int CMyPlayerImp::verticalSyncEnable(int enable)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    for (auto& entry : windows_) {
        if (entry->renderer) {
            entry->renderer->setVerticalSync(enable);
            return 1;
        }
    }
    return 0;
}

// Returns 1 when the hook reached the window's renderer, 0 when there is no such window or
// renderer.
int CMyPlayerImp::registerDrawFun(OvelaHwnd wnd, OvelaDrawHook hook, long user)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    PLAY_WND_INFO* entry = findWindow(wnd);
    if (entry == nullptr || !entry->renderer) {
        return 0;
    }
    entry->renderer->setDrawFun(hook, user);
    return 1;
}

// The routine addWindow hands to the renderers. It works from the entry alone, and a window
// without a list gets nothing drawn.
void CMyPlayerImp::drawOsd(CDrawContext* dc, int width, int height, void*, PLAY_WND_INFO* entry)
{
    if (dc == nullptr || entry == nullptr || !entry->osd) {
        return;
    }
    DrawOsdList(*dc, width, height, *entry->osd);
}
