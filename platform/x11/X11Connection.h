// The layer's one connection to the X server, shared by its parts.
#pragma once

#include <X11/Xlib.h>

namespace X11 {

// The open connection; ConnectOrExit has made it.
Display* TheDisplay();
int TheScreen();
::Window TheRoot();

// Leaves at once with ExitCode, after the requests still buffered have
// gone to the server.
[[noreturn]] void EndProcess(int ExitCode);

// Whether a close-request signal has come since the start.
bool CloseRequested();

}  // namespace X11
