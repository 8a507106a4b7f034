// The UI thread's message queue: what other threads hand the UI thread (posted messages, sends,
// work) goes through one object living on it, so nothing is ever queued on a widget that may be
// gone by the time it runs (a window's handle is resolved on arrival).
#pragma once

#include <functional>

namespace qel::ui {

// Sets the layer up on the QApplication (UI thread, once): its message queue, the hooks' event
// filter and the dialog font. Safe to call again.
void InitializeUiLayer();
bool IsUiThread();
// Queues work for the UI thread (any thread); dropped when there is no application.
void RunOnUiThread(std::function<void()> work);
// Handles what is queued for the UI thread (tests); at most maxMilliseconds.
void ProcessPendingMessages(int maxMilliseconds = 50);

}  // namespace qel::ui
