/*
 * Passes calls between the main window and the live grid and holds no state of its own: logic
 * answers and notifications go to the handler, window calls to the control or the handler.
 */
#include "client/video/videogridlink.h"

#include "client/video/drelmarctrl.h"
#include "client/video/monitorhandler.h"

void CMonitorEventSink::OnLogicAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer)
{
    handler_.OnAnswer(request, answer);
}

void CMonitorEventSink::OnLogicNotify(const LOGIC_COMMAND& record)
{
    handler_.OnLogicNotify(record);
}

int CGridVideoControl::GetSelectedWindow(HWND* render)
{
    const int window = control_.GetSelectedWindow();
    // A negative window means none is selected; the handle is then 0, with no look-up.
    if (render != nullptr) {
        *render = window >= 0 ? static_cast<HWND>(control_.GetRenderHandle(window)) : 0;
    }
    return window;
}

void CGridVideoControl::ClearWindowTitle(int window)
{
    control_.SetWindowText(window, "");
}

void CGridVideoControl::SetWindowState(int window, BOOL flag)
{
    control_.SetWindowState(window, flag);
}

int CGridVideoControl::ShowWindowText(int window, const std::string& text, COLORREF colour)
{
    return control_.SetWindowTextColor(window, text, colour);
}

int CGridVideoControl::WindowFromScreenPoint(POINT screenPoint)
{
    // Without a look-up function the answer is -1.
    return windowAt_ ? windowAt_(screenPoint) : -1;
}

void CGridVideoControl::CloseAllWindows()
{
    handler_.CloseAllWindows();
}
