// The test window control (testwindowcontrol.cpp, a library the tests load at run time) by
// dispatch number: what its host includes.
//   methods  1 StartTimer(I4 ms): a window timer of the control's window; each tick logs a line
//            and fires event 1, then the timer stops
//   events   1 Tick (I4 the control window's handle)
// Its window is made with the window layer as a child of the host's window, and it logs
// "test window control: window H under P" when it is made.
#pragma once

#include <cstdint>

namespace qel::videownd::testwindowcontrol {

constexpr char kClassId[] = "{2C5E8A41-7D0B-4F63-A1E9-5B3C7D8F0A26}";

enum TestWindowDispId : int32_t {
    TW_START_TIMER = 1,
};

enum TestWindowEventId : int32_t {
    TWE_TICK = 1,
};

}  // namespace qel::videownd::testwindowcontrol
