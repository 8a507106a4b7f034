/*
 * Passes calls on to the registered main window through a single shared object, made on first use.
 * The lock covers only making and deleting that object; the forwarding methods take none and read
 * the registered pointer directly.
 */
#include "client/shell/uidepfun.h"

#include "base/log/clogger.h"
#include "client/shell/initlanguage.h"

namespace {

std::mutex g_lock;
CUIDepFun* g_instance = nullptr;

}  // namespace

CUIDepFun* CUIDepFun::GetInstance()
{
    // Tested again inside the lock: two threads asking first make one object.
    if (CUIDepFun* p = __atomic_load_n(&g_instance, __ATOMIC_ACQUIRE))
        return p;
    std::lock_guard<std::mutex> guard(g_lock);
    // The release store pairs with the acquire load above, so a thread that sees the pointer also
    // sees a fully built object.
    if (g_instance == nullptr)
        __atomic_store_n(&g_instance, new CUIDepFun, __ATOMIC_RELEASE);
    return g_instance;
}

// Pointers obtained earlier are invalid after this. A later GetInstance makes a new object, which
// has no main window until one registers.
void CUIDepFun::ReleaseInstance()
{
    std::lock_guard<std::mutex> guard(g_lock);
    delete g_instance;
    g_instance = nullptr;
}

int CUIDepFun::SendCommand(LOGIC_COMMAND& command)
{
    if (main_ == nullptr) {
        QEL_LOG(LOG_WARNING, "command %d dropped: no main window", command.id);
        return -1;
    }
    return main_->SendCommand(command);
}

void CUIDepFun::SetWindowState(int windowIndex, int state)
{
    if (main_)
        main_->SetWindowState(windowIndex, state);
}

void CUIDepFun::ClearWindowTitle(int windowIndex)
{
    if (main_)
        main_->ClearWindowTitle(windowIndex);
}

void CUIDepFun::ShowNotice(const std::string& text)
{
    if (main_)
        main_->ShowNotice(text);
}

void CUIDepFun::AddInfoText(const std::string& text)
{
    if (main_)
        main_->AddInfoText(text);
}

void CUIDepFun::ShowWindowText(int windowIndex, const std::string& text, COLORREF colour)
{
    // The text is translated only when there is a window to show it; ShowNotice and AddInfoText
    // pass theirs on as given.
    if (main_)
        main_->ShowWindowText(windowIndex, CInitLanguage::GetInstance()->Translate(text), colour);
}

void CUIDepFun::KillTimer(UINT_PTR id)
{
    if (main_)
        main_->KillTimer(id);
}
