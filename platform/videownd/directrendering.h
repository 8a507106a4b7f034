// Whether the application's display offers direct rendering, through which an OpenGL library
// reaches a video card: on X, the DRI3 or DRI2 extension of the server. Without either (a virtual
// display such as Xvfb, a VNC server, a display forwarded over the network) Mesa's GLX draws on
// the processor. Asked before an OpenGL context is made, since making one loads the GL driver and
// its shader compiler for the rest of the process and starts the rasteriser's threads.
//
// Threads: the UI thread only (after the QGuiApplication is made).
#pragma once

namespace qel::videownd {

enum class DirectRendering {
    kOffered,
    kNotOffered,
    kUnknown,  // not an X display (nothing to tell it by)
};

DirectRendering DisplayDirectRendering();

}  // namespace qel::videownd
