#include "platform/x11/X11Connection.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "platform/x11/X11Facility.h"

namespace X11 {

namespace {

Display* Connection = nullptr;
volatile std::sig_atomic_t CloseSignalled = 0;

void NoteCloseRequest(int /*signal*/) { CloseSignalled = 1; }

// Xlib must not be entered again once the connection is broken, and the
// handler may not return into it: leave from here.
int ServerGone(Display* /*display*/) {
  std::fputs("gorvix104: lost the connection to the X server\n", stderr);
  std::_Exit(1);
}

}  // namespace

void ConnectOrExit() {
  Connection = XOpenDisplay(nullptr);
  if (Connection == nullptr) {
    const char* name = XDisplayName(nullptr);
    if (*name == '\0') {
      std::fputs("gorvix104: no display to run on (DISPLAY is not set)\n",
                 stderr);
    } else {
      std::fprintf(stderr, "gorvix104: cannot open display \"%s\"\n", name);
    }
    std::exit(1);
  }
  XSetIOErrorHandler(ServerGone);
  // A write to a closed connection then fails with an error that Xlib
  // reports to ServerGone, instead of killing the process silently.
  std::signal(SIGPIPE, SIG_IGN);
}

void HandleCloseRequests() {
  struct sigaction action {};
  action.sa_handler = NoteCloseRequest;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    sigaction(signal, &action, nullptr);
  }
}

void Disconnect() {
  XCloseDisplay(Connection);
  Connection = nullptr;
}

Display* TheDisplay() { return Connection; }
int TheScreen() { return DefaultScreen(Connection); }
::Window TheRoot() { return RootWindow(Connection, TheScreen()); }

void EndProcess(int ExitCode) {
  XCloseDisplay(Connection);
  std::_Exit(ExitCode);
}

bool CloseRequested() { return CloseSignalled != 0; }

}  // namespace X11
