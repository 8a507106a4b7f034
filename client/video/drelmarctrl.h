// The video-window control as the grid and the live-video handler call it: each method goes to
// the control by its dispatch number. Without a control every call does nothing and returns its
// "none" value (-1 for the selected window, 0 for handles).
#pragma once

#include <cstdint>
#include <string>

#include "platform/component/component.h"
#include "platform/ui/wintypes.h"

// Holds no window state of its own, just the pointer to the control, so each getter asks the
// control afresh and copies of the object drive the same control.
class CDrelmarctrl1 {
public:
    // Stores the pointer without taking ownership or a reference: the control must outlive its use
    // here. A second call replaces the first control, and null detaches it.
    void Attach(qel::component::IControl* control) { control_ = control; }
    // May be null, so check it before use.
    qel::component::IControl* Control() const { return control_; }

    void SetPlayColor(COLORREF colour);                                                    // property 1
    void SetSelectToggles(BOOL on);                                                        // property 2
    BOOL SetWindowCount(int32_t count);                                                    // 6
    void Enlarge(BOOL enlarge);                                                            // 17
    int32_t GetSelectedWindow();                                                           // 19
    BOOL SelectWindow(int32_t window);                                                     // 20
    int32_t GetRenderHandle(int32_t window);                                               // 21
    // The BOOL methods give FALSE both for a zero answer and for none.
    BOOL SetBackColor(COLORREF colour);                                                    // 22
    void SetWindowState(int32_t window, BOOL showBackground);                              // 23
    int16_t GetSitMode(int32_t window);                                                    // 24
    int32_t Initialize(const std::string& path);                                           // 28
    void SetSitMode(int32_t window, int16_t on);                                           // 30
    BOOL SetMaxWindows(int32_t count);                                                     // 31
    void RepaintWindow(int32_t window);                                                    // 32
    void SetSimulateMode(int32_t window, int16_t on);                                      // 33
    void SetMaxPtzStep(int16_t step);                                                      // 35
    int16_t GetSimulateMode(int32_t window);                                               // 36
    void SetWindowText(int32_t window, const std::string& text);                           // 38
    // The int32_t methods that change something, from Initialize to SetWindowTextColor, fall back
    // to -1, which leaves 0 usable as an answer.
    int32_t SplitWindow(int32_t window, int32_t count);                                    // 39
    // Takes the window first and then the part within it; 0 means no handle.
    int32_t GetSubRenderHandle(int32_t window, int32_t sub);                               // 40
    int32_t EndSplit(int32_t window);                                                      // 41
    int32_t SetDefaultTextColor(COLORREF colour);                                          // 42
    int32_t SetWindowTextColor(int32_t window, const std::string& text, COLORREF colour);  // 43

private:
    // Used directly where the answer is ignored, so a failure there goes unnoticed by the caller.
    qel::component::Variant Call(int32_t id, std::vector<qel::component::Variant> args);
    // `none` is the value the caller should read as no answer, so pick one the control's method
    // doesn't use for success.
    int32_t CallInt(int32_t id, std::vector<qel::component::Variant> args, int32_t none);

    // Not owned; null until Attach, and tested before each Invoke.
    qel::component::IControl* control_ = nullptr;
};
