#include "platform/ui/uiqueue.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "platform/ui/cdc.h"
#include "platform/ui/cwnd.h"
#include "platform/ui/handletable.h"
#include "platform/ui/uihandoff.h"

using qel::ui::HandleTable;
using qel::ui::IsUiThread;

namespace qel::ui {

namespace {

// A posted message on its way to the UI thread.
class PostedMessageEvent : public QEvent {
public:
    static QEvent::Type TypeId()
    {
        static const int id = QEvent::registerEventType();
        return static_cast<QEvent::Type>(id);
    }
    PostedMessageEvent(HWND h, UINT m, WPARAM w, LPARAM l) : QEvent(TypeId()), hwnd(h), message(m), wParam(w), lParam(l)
    {
    }
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Work queued for the UI thread (RunOnUiThread): an event of our own, so that the hand-off of the
// work is stated as a posted message's is.
class QueuedWorkEvent : public QEvent {
public:
    static QEvent::Type TypeId()
    {
        static const int id = QEvent::registerEventType();
        return static_cast<QEvent::Type>(id);
    }
    explicit QueuedWorkEvent(std::function<void()> w) : QEvent(TypeId()), work(std::move(w)) {}
    std::function<void()> work;
};

// Lives on the UI thread; posted messages and sends from other threads go through it, so nothing
// ever queues work on a widget that may be gone: the handle is resolved on arrival.
class MessageQueue : public QObject {
public:
    bool event(QEvent* e) override
    {
        AcquireHandoff(e);
        if (e->type() == QueuedWorkEvent::TypeId()) {
            if (auto& work = static_cast<QueuedWorkEvent*>(e)->work)
                work();
            return true;
        }
        if (e->type() != PostedMessageEvent::TypeId())
            return QObject::event(e);
        auto* m = static_cast<PostedMessageEvent*>(e);
        if (CWnd* wnd = HandleTable::Instance().Find(m->hwnd))
            wnd->SendMessage(m->message, m->wParam, m->lParam);
        return true;
    }
};

MessageQueue* g_queue = nullptr;

// Made by InitializeUiLayer on the UI thread; the lock only covers a first use from elsewhere.
MessageQueue* Queue()
{
    static std::mutex lock;
    std::lock_guard<std::mutex> guard(lock);
    if (g_queue == nullptr && QCoreApplication::instance() != nullptr) {
        g_queue = new MessageQueue;
        g_queue->moveToThread(QCoreApplication::instance()->thread());
        QObject::connect(QCoreApplication::instance(), &QObject::destroyed, [] { g_queue = nullptr; });
        g_queue->setParent(QCoreApplication::instance());
    }
    return g_queue;
}

}  // namespace

void InitializeUiLayer()
{
    Queue();
    void InstallInputFilter();
    InstallInputFilter();
    QApplication::setFont(DefaultDialogFont());
}

bool IsUiThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

void RunOnUiThread(std::function<void()> work)
{
    if (QObject* queue = Queue()) {
        auto* event = new QueuedWorkEvent(std::move(work));
        ReleaseHandoff(event);
        QCoreApplication::postEvent(queue, event);
    }
}

void ProcessPendingMessages(int maxMilliseconds)
{
    QElapsedTimer timer;
    timer.start();
    do {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    } while (timer.elapsed() < maxMilliseconds);
}

}  // namespace qel::ui

UINT RegisterWindowMessage(const char* name)
{
    static std::map<std::string, UINT> names;
    static std::mutex lock;
    if (name == nullptr || name[0] == '\0')
        return 0;
    std::lock_guard<std::mutex> guard(lock);
    auto it = names.find(name);
    if (it != names.end())
        return it->second;
    UINT id = 0xC000 + static_cast<UINT>(names.size());
    names[name] = id;
    return id;
}

// --- handle forms ---------------------------------------------------------------------------------

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    qel::ui::WindowEntry entry;
    if (!HandleTable::Instance().Get(hwnd, &entry))
        return FALSE;
    QObject* queue = qel::ui::Queue();
    if (queue == nullptr)
        return FALSE;
    auto* event = new qel::ui::PostedMessageEvent(hwnd, message, wParam, lParam);
    qel::ui::ReleaseHandoff(event);
    QCoreApplication::postEvent(queue, event);
    return TRUE;
}

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (IsUiThread()) {
        CWnd* wnd = HandleTable::Instance().Find(hwnd);
        return wnd ? wnd->SendMessage(message, wParam, lParam) : 0;
    }
    qel::ui::WindowEntry entry;
    QObject* queue = qel::ui::Queue();
    if (!HandleTable::Instance().Get(hwnd, &entry) || queue == nullptr)
        return 0;
    LRESULT result = 0;
    // The sender waits until the UI thread has handled the message.
    qel::ui::ReleaseHandoff(&result);
    QMetaObject::invokeMethod(
        queue,
        [&] {
            qel::ui::AcquireHandoff(&result);
            if (CWnd* wnd = HandleTable::Instance().Find(hwnd))
                result = wnd->SendMessage(message, wParam, lParam);
            qel::ui::ReleaseHandoff(&result);
        },
        Qt::BlockingQueuedConnection);
    qel::ui::AcquireHandoff(&result);
    return result;
}
