// The configuration handler's ways out, shared by its parts: commands to the logic module, the data
// store, the information line, the settings' time-outs, the translated texts and boxes and the UI
// thread. The configuration, the language and the main-window way are the client context's: the
// program's own (its configuration, language and main-window way) unless another is set.
//
// Threads: Send, Store, TimeOutOf and OnUiThread from any thread; AddInfoLine from any thread (posted
// to the UI thread when called elsewhere); the setters on the UI thread before use.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "client/shell/clientcontext.h"
#include "logic/core/logicmessage.h"

class CDataCenter;

class CConfigChannel {
public:
    CConfigChannel();
    CConfigChannel(const CConfigChannel&) = delete;
    CConfigChannel& operator=(const CConfigChannel&) = delete;

    // The context the handler works in (null: the program's own); it outlives the channel.
    void SetContext(const ClientContext* context);
    const ClientContext& Context() const { return *context_; }
    CClientConfig& Config() const { return context_->Config(); }
    // The program's message box with the translated text and title "System Prompt"; the button.
    int ShowBox(const std::string& text, unsigned int style) const;

    // Where commands go (the main window's SendCommand unless a driver or test sets another).
    using CommandSender = std::function<int(LOGIC_COMMAND& command)>;
    void SetCommandSender(CommandSender sender) { sender_ = std::move(sender); }
    // The data store (the current logic module's unless set).
    void SetDataStore(CDataCenter* store) { store_ = store; }

    int Send(LOGIC_COMMAND& command) const;
    CDataCenter* Store() const;
    // Runs work on the UI thread: at once when called there, else posted to it.
    static void OnUiThread(std::function<void()> work);
    void AddInfoLine(const std::string& text) const;
    // The [TimeOutSet] value of the index in milliseconds; its default when unset.
    int TimeOutOf(int index) const;
    // The information-line text of a logic record, with the names of the data store.
    std::string EventLine(const LOGIC_COMMAND& record) const;
    // The name of an alarm scheme of the data store's list (empty when unknown).
    std::string SchemeName(uint32_t schemeId) const;

private:
    const ClientContext* context_;
    CommandSender sender_;
    CDataCenter* store_ = nullptr;
};
