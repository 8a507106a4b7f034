/*
 * Turns typed C++ calls into late-bound dispatch calls on one attached control. Arguments are
 * packed into Variants in the order the control's method expects, and Call or CallInt carries them
 * to Invoke; the two colour and toggle properties go to Invoke directly as property puts. Answers
 * come back through CallInt, which folds a missing control and an unconvertible result into one
 * fallback value chosen by each method. Attach has to come before any call that is meant to reach
 * the control.
 */
#include "client/video/drelmarctrl.h"

#include "platform/videownd/videowndids.h"

using qel::component::Variant;
using namespace qel::videownd;

Variant CDrelmarctrl1::Call(int32_t id, std::vector<Variant> args)
{
    // Stays a default Variant when no control is attached, and what Invoke itself returns is
    // dropped, so callers judge a call by this result alone.
    Variant result;
    if (control_ != nullptr) {
        control_->Invoke(id, qel::component::DISPATCH_METHOD, args, &result);
    }
    return result;
}

int32_t CDrelmarctrl1::CallInt(int32_t id, std::vector<Variant> args, int32_t none)
{
    int32_t value = none;
    // The null test comes first, so a default Variant from Call is never converted as if it were
    // an answer. On a failed conversion `none` is returned, whatever ToInt32 left in `value`.
    if (control_ == nullptr || !Call(id, std::move(args)).ToInt32(&value)) {
        return none;
    }
    return value;
}

void CDrelmarctrl1::SetPlayColor(COLORREF colour)
{
    if (control_ != nullptr) {
        // A property put has no answer to collect, hence the null result pointer.
        control_->Invoke(VW_PROP_PLAY_COLOR, qel::component::DISPATCH_PROPERTYPUT, {Variant::UInt32(colour)}, nullptr);
    }
}

void CDrelmarctrl1::SetSelectToggles(BOOL on)
{
    if (control_ != nullptr) {
        // Comparing with FALSE turns any nonzero BOOL, such as 2, into true.
        control_->Invoke(VW_PROP_SELECT_TOGGLES, qel::component::DISPATCH_PROPERTYPUT, {Variant::Bool(on != FALSE)},
                         nullptr);
    }
}

BOOL CDrelmarctrl1::SetWindowCount(int32_t count)
{
    // With 0 as the fallback, no answer reads as FALSE; any nonzero answer, say 4 or -1, gives
    // TRUE.
    return CallInt(VW_SET_WINDOW_COUNT, {Variant::Int32(count)}, 0) != 0 ? TRUE : FALSE;
}

void CDrelmarctrl1::Enlarge(BOOL enlarge)
{
    Call(VW_ENLARGE, {Variant::Bool(enlarge != FALSE)});
}

int32_t CDrelmarctrl1::GetSelectedWindow()
{
    // The fallback is -1 because 0 is a valid window index.
    return CallInt(VW_GET_SELECTED, {}, -1);
}

BOOL CDrelmarctrl1::SelectWindow(int32_t window)
{
    return CallInt(VW_SELECT_WINDOW, {Variant::Int32(window)}, 0) != 0 ? TRUE : FALSE;
}

int32_t CDrelmarctrl1::GetRenderHandle(int32_t window)
{
    return CallInt(VW_GET_RENDER_HANDLE, {Variant::Int32(window)}, 0);
}

BOOL CDrelmarctrl1::SetBackColor(COLORREF colour)
{
    return CallInt(VW_SET_BACK_COLOR, {Variant::UInt32(colour)}, 0) != 0 ? TRUE : FALSE;
}

void CDrelmarctrl1::SetWindowState(int32_t window, BOOL showBackground)
{
    Call(VW_SET_WINDOW_STATE, {Variant::Int32(window), Variant::Bool(showBackground != FALSE)});
}

int16_t CDrelmarctrl1::GetSitMode(int32_t window)
{
    // The cast keeps the low 16 bits: an answer of 65535 comes back as -1.
    return static_cast<int16_t>(CallInt(VW_GET_SIT_MODE, {Variant::Int32(window)}, 0));
}

int32_t CDrelmarctrl1::Initialize(const std::string& path)
{
    // An answer of -1 from the control looks the same to the caller as no answer at all.
    return CallInt(VW_INITIALIZE, {Variant::String(path)}, -1);
}

void CDrelmarctrl1::SetSitMode(int32_t window, int16_t on)
{
    // Widening to Int32 keeps the sign, so -1 arrives as -1.
    Call(VW_SET_SIT_MODE, {Variant::Int32(window), Variant::Int32(on)});
}

BOOL CDrelmarctrl1::SetMaxWindows(int32_t count)
{
    return CallInt(VW_SET_MAX_WINDOWS, {Variant::Int32(count)}, 0) != 0 ? TRUE : FALSE;
}

void CDrelmarctrl1::RepaintWindow(int32_t window)
{
    Call(VW_REPAINT_WINDOW, {Variant::Int32(window)});
}

void CDrelmarctrl1::SetSimulateMode(int32_t window, int16_t on)
{
    Call(VW_SET_SIMULATE_MODE, {Variant::Int32(window), Variant::Int32(on)});
}

void CDrelmarctrl1::SetMaxPtzStep(int16_t step)
{
    Call(VW_SET_MAX_PTZ_STEP, {Variant::Int32(step)});
}

int16_t CDrelmarctrl1::GetSimulateMode(int32_t window)
{
    return static_cast<int16_t>(CallInt(VW_GET_SIMULATE_MODE, {Variant::Int32(window)}, 0));
}

void CDrelmarctrl1::SetWindowText(int32_t window, const std::string& text)
{
    Call(VW_SET_WINDOW_TEXT, {Variant::Int32(window), Variant::String(text)});
}

int32_t CDrelmarctrl1::SplitWindow(int32_t window, int32_t count)
{
    return CallInt(VW_SPLIT_WINDOW, {Variant::Int32(window), Variant::Int32(count)}, -1);
}

int32_t CDrelmarctrl1::GetSubRenderHandle(int32_t window, int32_t sub)
{
    return CallInt(VW_GET_SUB_RENDER_HANDLE, {Variant::Int32(window), Variant::Int32(sub)}, 0);
}

int32_t CDrelmarctrl1::EndSplit(int32_t window)
{
    return CallInt(VW_END_SPLIT, {Variant::Int32(window)}, -1);
}

int32_t CDrelmarctrl1::SetDefaultTextColor(COLORREF colour)
{
    return CallInt(VW_SET_DEFAULT_TEXT_COLOR, {Variant::UInt32(colour)}, -1);
}

int32_t CDrelmarctrl1::SetWindowTextColor(int32_t window, const std::string& text, COLORREF colour)
{
    // The order window, text, colour is part of the call, since arguments are passed by position.
    return CallInt(VW_SET_WINDOW_TEXT_COLOR, {Variant::Int32(window), Variant::String(text), Variant::UInt32(colour)},
                   -1);
}
