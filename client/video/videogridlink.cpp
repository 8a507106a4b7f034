#include "client/video/videogridlink.h"

#include "client/video/monitorhandler.h"
#include "client/video/videodisplaydlg.h"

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
    const int window = grid_.Control().GetSelectedWindow();
    if (render != nullptr) {
        *render = window >= 0 ? static_cast<HWND>(grid_.Control().GetRenderHandle(window)) : 0;
    }
    return window;
}

void CGridVideoControl::ClearWindowTitle(int window)
{
    grid_.Control().SetWindowText(window, "");
}

void CGridVideoControl::SetWindowState(int window, BOOL flag)
{
    grid_.Control().SetWindowState(window, flag);
}

int CGridVideoControl::ShowWindowText(int window, const std::string& text, COLORREF colour)
{
    return grid_.Control().SetWindowTextColor(window, text, colour);
}

int CGridVideoControl::WindowFromScreenPoint(POINT screenPoint)
{
    return grid_.WindowAtScreenPoint(screenPoint);
}

void CGridVideoControl::CloseAllWindows()
{
    grid_.Handler()->CloseAllWindows();
}
