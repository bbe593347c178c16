#pragma once
// Whether the display SDL is about to open answers at all. SDL's own connect
// (XOpenDisplay, wl_display_roundtrip) waits for ever on a socket that
// accepts and never replies (a stopped X server, a stale forwarded display),
// and from inside that wait no key or signal ends the viewer. So before SDL
// starts, the display is asked once, as its own protocol's first request,
// with a bound on the wait for the first byte of the reply.
#include <string>

namespace pc::window {

enum class DisplayAnswer {
    Answered,  // it replied (or refused: SDL then fails at once, with its reason)
    Absent,    // nothing to connect to: SDL tries its next driver or says so
    Silent,    // connected, and no byte came back in time
};

// The X display named as DISPLAY names it (":0", "unix:1.0", "host:10").
DisplayAnswer AskX11Display(const std::string& display, int timeoutMs);

// The Wayland display named as WAYLAND_DISPLAY names it, in runtimeDir
// unless the name is a path.
DisplayAnswer AskWaylandDisplay(const std::string& name, const std::string& runtimeDir,
                                int timeoutMs);

}  // namespace pc::window
