/*
 * Answers system queries from two sources: fixed values for colours and control sizes, and Qt for
 * the screen, the cursor, the modifier keys and the mouse buttons. The functions keep no state
 * between calls, so screen and input answers are fetched anew each time.
 */
#include "platform/ui/sysinfo.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

COLORREF GetSysColor(int index)
{
    switch (index) {
        case COLOR_WINDOW:
            return RGB(255, 255, 255);
        case COLOR_WINDOWTEXT:
            return RGB(0, 0, 0);
        case COLOR_HIGHLIGHT:
            // A COLORREF has red in its lowest byte, so this is 0x00D77800, not the 0x0078D7 order
            // of a web colour.
            return RGB(0, 120, 215);
        case COLOR_HIGHLIGHTTEXT:
            return RGB(255, 255, 255);
        case COLOR_BTNFACE:
            return RGB(240, 240, 240);
        case COLOR_BTNSHADOW:
            return RGB(160, 160, 160);
        case COLOR_GRAYTEXT:
            return RGB(109, 109, 109);
        case COLOR_BTNTEXT:
            return RGB(0, 0, 0);
        case COLOR_BTNHIGHLIGHT:
            return RGB(255, 255, 255);
        case COLOR_3DDKSHADOW:
            return RGB(105, 105, 105);
        // The same value as black: a caller cannot tell an unknown index from COLOR_WINDOWTEXT.
        default:
            return 0;
    }
}

int GetSystemMetrics(int index)
{
    // Without a screen the rectangles are empty, so SM_CXSCREEN and SM_CYSCREEN give 0.
    QScreen* screen = QGuiApplication::primaryScreen();
    QRect whole = screen ? screen->geometry() : QRect();
    QRect work = screen ? screen->availableGeometry() : QRect();
    switch (index) {
        case SM_CXSCREEN:
            return whole.width();
        case SM_CYSCREEN:
            return whole.height();
        case SM_CXFULLSCREEN:
            return work.width();
        case SM_CYFULLSCREEN:
            // A work area 1040 high gives 1017. The 23 is the SM_CYCAPTION value below and must
            // change with it.
            return work.height() - 23;  // less the caption, as the system counts it
        case SM_CXVSCROLL:
        case SM_CYHSCROLL:
            return 17;
        case SM_CYCAPTION:
            return 23;
        case SM_CXBORDER:
        case SM_CYBORDER:
            return 1;
        case SM_CXICON:
        case SM_CYICON:
            return 32;
        case SM_CXSMICON:
        case SM_CYSMICON:
            return 16;
        default:
            return 0;
    }
}

BOOL GetCursorPos(POINT* point)
{
    if (point == nullptr)
        return FALSE;
    QPoint p = QCursor::pos();
    *point = POINT{p.x(), p.y()};
    return TRUE;
}

short GetKeyState(int virtualKey)
{
    // 0x8000 does not fit a positive short and becomes -32768, so callers may test either the sign
    // or bit 15.
    constexpr short kDown = static_cast<short>(0x8000);
    // The modifiers are asked of the system at this moment, while mouseButtons follows the mouse
    // events Qt has handled so far.
    Qt::KeyboardModifiers mods = QGuiApplication::queryKeyboardModifiers();
    Qt::MouseButtons buttons = QGuiApplication::mouseButtons();
    switch (virtualKey) {
        case VK_SHIFT:
            return (mods & Qt::ShiftModifier) ? kDown : 0;
        case VK_CONTROL:
            return (mods & Qt::ControlModifier) ? kDown : 0;
        case VK_MENU:
            return (mods & Qt::AltModifier) ? kDown : 0;
        case 0x01:
            return (buttons & Qt::LeftButton) ? kDown : 0;  // VK_LBUTTON
        case 0x02:
            return (buttons & Qt::RightButton) ? kDown : 0;  // VK_RBUTTON
        // Other keys read as up even while they are held.
        default:
            return 0;
    }
}
