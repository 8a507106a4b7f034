// The video-window control by dispatch number: what its host includes. Windows are 0-35.
//   methods  6 SetWindowCount(I4) -> BOOL        17 Enlarge(BOOL)        19 GetSelectedWindow() -> I4
//            20 SelectWindow(I4) -> BOOL         21 GetRenderHandle(I4) -> I4
//            22 SetBackColor(UI4) -> BOOL        23 SetWindowState(I4, BOOL)
//            24 GetSitMode(I4) -> I2             28 Initialize(BSTR) -> I4
//            30 SetSitMode(I4, I2)               31 SetMaxWindows(I4) -> BOOL
//            32 RepaintWindow(I4)                33 SetSimulateMode(I4, I2)
//            35 SetMaxPtzStep(I2)                36 GetSimulateMode(I4) -> I2
//            38 SetWindowText(I4, BSTR): a window index raised by 512 takes the path of a BMP file
//               that the window shows as its picture (a text replaces the picture and back)
//                                                39 SplitWindow(I4, I4) -> I4
//            40 GetSubRenderHandle(I4, I4) -> I4 41 EndSplit(I4) -> I4
//            42 SetDefaultTextColor(UI4) -> I4   43 SetWindowTextColor(I4, BSTR, UI4) -> I4
//   property 1 play colour (UI4, get and put)
//   property 2 selection toggles (BOOL, get and put; FALSE at creation): set, selecting the
//            selected window again (dispid 20) clears the selection; clear, it shows its page
//   events   -600 Click, -601 DblClick, -605 MouseDown (I2 window, I2 button, I4 x, I4 y),
//            -606 MouseMove (I2 button, I2 shift, I4 x, I4 y), 1 ContextMenu (I4 window, I4 x, I4 y
//            in screen coordinates), 4 VideoMoved (I4 from, I4 to), 6 DragEnd (I4 window),
//            7 SitBox (I4 window, I4 x1, I4 y1, I4 x2, I4 y2, I2 zoom out), 9 SimulatePtz (I4
//            window, I2 direction, I2 step).
// A call with another number of arguments than listed is refused (DISP_E_BADPARAMCOUNT), as is an
// argument that is not of its type (DISP_E_TYPEMISMATCH) and an unknown number
// (DISP_E_MEMBERNOTFOUND).
#pragma once

#include <cstdint>

namespace qel::videownd {

constexpr int kMaxWindows = 36;
constexpr int kMaxSubWindows = 16;
// Dispid 38 with a window index raised by this shows a picture file in the window.
constexpr int kPictureWindowBase = 512;

// Dispatch numbers of the control's methods and property.
enum VideoWndDispId : int32_t {
    VW_PROP_PLAY_COLOR = 1,
    VW_PROP_SELECT_TOGGLES = 2,
    VW_SET_WINDOW_COUNT = 6,
    VW_ENLARGE = 17,
    VW_GET_SELECTED = 19,
    VW_SELECT_WINDOW = 20,
    VW_GET_RENDER_HANDLE = 21,
    VW_SET_BACK_COLOR = 22,
    VW_SET_WINDOW_STATE = 23,
    VW_GET_SIT_MODE = 24,
    VW_INITIALIZE = 28,
    VW_SET_SIT_MODE = 30,
    VW_SET_MAX_WINDOWS = 31,
    VW_REPAINT_WINDOW = 32,
    VW_SET_SIMULATE_MODE = 33,
    VW_SET_MAX_PTZ_STEP = 35,
    VW_GET_SIMULATE_MODE = 36,
    VW_SET_WINDOW_TEXT = 38,
    VW_SPLIT_WINDOW = 39,
    VW_GET_SUB_RENDER_HANDLE = 40,
    VW_END_SPLIT = 41,
    VW_SET_DEFAULT_TEXT_COLOR = 42,
    VW_SET_WINDOW_TEXT_COLOR = 43,
};

// Dispatch numbers of its events.
enum VideoWndEventId : int32_t {
    VWE_CLICK = -600,
    VWE_DBLCLICK = -601,
    VWE_MOUSE_DOWN = -605,
    VWE_MOUSE_MOVE = -606,
    VWE_CONTEXT_MENU = 1,
    VWE_VIDEO_MOVED = 4,
    VWE_DRAG_END = 6,
    VWE_SIT_BOX = 7,
    VWE_RESERVED = 8,
    VWE_SIMULATE_PTZ = 9,
};

// Mouse-PTZ directions of event 9, from the click's place relative to the window's centre. They
// are the direction codes of the client's PTZ move request, which takes them unchanged.
enum SimulateDirection : int16_t {
    SD_UP = 1,
    SD_DOWN = 2,
    SD_LEFT = 3,
    SD_RIGHT = 4,
    SD_UP_LEFT = 5,
    SD_DOWN_LEFT = 6,
    SD_UP_RIGHT = 7,
    SD_DOWN_RIGHT = 8,
};

}  // namespace qel::videownd
