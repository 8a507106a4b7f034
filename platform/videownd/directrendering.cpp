/*
 * Finds the application's X display through Qt and asks its server for the extensions; with no
 * application, no X display or a Qt built without xcb the answer is kUnknown, not kNotOffered.
 */
#include "platform/videownd/directrendering.h"

#include <QGuiApplication>

// After Qt's headers: Xlib's macros (None, Bool, Status) would clash with names in them.
#include <X11/Xlib.h>

namespace qel::videownd {

DirectRendering DisplayDirectRendering()
{
#if QT_CONFIG(xcb)
    auto* app = qGuiApp;
    auto* x11 = app != nullptr ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 != nullptr ? x11->display() : nullptr;
    if (display == nullptr) {
        return DirectRendering::kUnknown;
    }
    int opcode = 0;
    int event = 0;
    int error = 0;
    // DRI2 is asked for only when DRI3 is missing; the call requires the three numbers, which go
    // unused.
    const bool offered = XQueryExtension(display, "DRI3", &opcode, &event, &error) != 0 ||
                         XQueryExtension(display, "DRI2", &opcode, &event, &error) != 0;
    return offered ? DirectRendering::kOffered : DirectRendering::kNotOffered;
#else
    return DirectRendering::kUnknown;
#endif
}

}  // namespace qel::videownd
