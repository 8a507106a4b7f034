// A control library with a window, for the tests of loading controls at run time: its window,
// timer and log lines go through the program's window layer and logger.
#include <string>

#include "base/log/clogger.h"
#include "platform/component/component.h"
#include "platform/component/dispatchtable.h"
#include "platform/ui/cwnd.h"
#include "platform/videownd/testwindowcontrolids.h"

namespace {

using namespace qel::component;
using namespace qel::videownd::testwindowcontrol;

constexpr UINT_PTR kTimerId = 1;

class TestWindowControl : public CWnd, public IControl {
public:
    int Invoke(DISPID id, uint16_t kind, const std::vector<Variant>& args, Variant* result) override;
    // Keeps one plain pointer, not owned: a later call replaces the sink, and null stops the
    // events.
    void Advise(IEventSink* sink) override { sink_ = sink; }

    HWND CreateControlWindow(HWND parent, const RECT& rect, UINT id) override
    {
        CWnd* parentWnd = CWnd::FromHandle(parent);
        if (parentWnd == nullptr) {
            QEL_LOG(LOG_WARNING, "test window control: no window 0x%x to be a child of", static_cast<unsigned>(parent));
            return 0;
        }
        if (!Create("TestWindowControl", "", WS_CHILD | WS_VISIBLE, rect, parentWnd, id)) {
            return 0;
        }
        QEL_LOG(LOG_INFO, "test window control: window 0x%x under 0x%x", static_cast<unsigned>(m_hWnd),
                static_cast<unsigned>(parent));
        return m_hWnd;
    }

    // A negative ms becomes 0 before the cast, since -1 as a UINT would be 4294967295 ms. False
    // before the window is made.
    bool StartTimer(int32_t ms) { return m_hWnd != 0 && SetTimer(kTimerId, static_cast<UINT>(ms > 0 ? ms : 0)) != 0; }

protected:
    void OnTimer(UINT_PTR id) override
    {
        if (id != kTimerId) {
            return;
        }
        // Stopped before the sink is called, so each start gives one tick, and a sink that starts
        // the timer again from OnEvent keeps its new one.
        KillTimer(kTimerId);
        QEL_LOG(LOG_INFO, "test window control: tick of window 0x%x", static_cast<unsigned>(m_hWnd));
        if (sink_ != nullptr) {
            sink_->OnEvent(TWE_TICK, {Variant::Int32(static_cast<int32_t>(m_hWnd))});
        }
    }

private:
    IEventSink* sink_ = nullptr;
};

// StartTimer's failure comes back as a false Bool in the result, so a host has to look there as
// well as at the returned code.
const DispatchTable<TestWindowControl> kTable = {
    {TW_START_TIMER,
     DISPATCH_METHOD,
     {ArgType::kInt32},
     [](TestWindowControl& c, const DispatchArgs& a) { return Variant::Bool(c.StartTimer(a.Int(0))); }},
};

// Defined below the table because each needs the other: the table's lambda calls into the complete
// class, and this body needs kTable.
int TestWindowControl::Invoke(DISPID id, uint16_t kind, const std::vector<Variant>& args, Variant* result)
{
    return kTable.Invoke(*this, id, kind, args, result);
}

ClassFactory<TestWindowControl> g_windowFactory(ClassInfo{kClassId, "QelTest.Window", "Test window"});

ComponentModule& Module()
{
    // Made on the first call and the same object for every later one; it is given the factory's
    // address, so the factory has to be a lasting object too.
    static ComponentModule module(TypeLibInfo{}, {&g_windowFactory});
    return module;
}

}  // namespace

QEL_COMPONENT_EXPORTS(Module())
