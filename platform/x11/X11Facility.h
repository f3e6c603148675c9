// The X11 window facility: what main and the layer's tests call besides
// the platform operations themselves.
#pragma once

#include "platform/Platform.h"

namespace X11 {

// Keeps the arguments that GetCommandArguments gives; argv[0] is the
// program.
void KeepCommandLine(int argc, const char* const* argv);

// Connects to the display that DISPLAY names. Without one it says so in
// one line on stderr and ends the process with exit code 1; so it does if
// the server goes away later.
void ConnectOrExit();

// A SIGTERM, SIGINT or SIGHUP asks to close: the next
// DispatchPendingMessages unloads the windows and ends the process with
// exit code 0.
void HandleCloseRequests();

// Creates a window from its description, hidden, with its holders'
// pictures already on the server.
Platform::Form& CreateForm(const Platform::FormDescription& Description);
void SetFormEvents(Platform::Form& form, Platform::FormEvents& Events);

// Closes the connection; the server drops whatever the program still had.
void Disconnect();

// The state that ImmGetDefaultIMEWnd's window keeps: X has no IME status
// window of that kind, so the facility keeps one of its own.
bool ImeStatusWindowOpen();

}  // namespace X11
