// Tool tips: text shown when the mouse rests on a window.
#pragma once

#include <string>

#include "platform/ui/cwnd.h"

class CToolTipCtrl {
public:
    BOOL Create(CWnd* parent) { return parent != nullptr ? TRUE : FALSE; }
    BOOL AddTool(CWnd* wnd, const std::string& text);
    void UpdateTipText(const std::string& text, CWnd* wnd) { AddTool(wnd, text); }
    void DelTool(CWnd* wnd);
    void Activate(BOOL active) { active_ = active != FALSE; }
    void SetDelayTime(UINT) {}

private:
    bool active_ = true;
};
