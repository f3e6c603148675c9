// Another client for the X11 fault tests: a small override-redirect window
// that raises itself whenever anything covers it, until the program gets
// SIGUSR1; then the window stays as it is until the program is killed. It
// prints its window id once the window is mapped.
#include <X11/Xlib.h>
#include <poll.h>

#include <csignal>
#include <cstdio>

namespace {

volatile std::sig_atomic_t Raising = 1;

void StopRaising(int /*signal*/) { Raising = 0; }

}  // namespace

int main() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return 1;
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  attributes.background_pixel = WhitePixel(display, DefaultScreen(display));
  attributes.event_mask = VisibilityChangeMask | StructureNotifyMask;
  const Window window = XCreateWindow(
      display, DefaultRootWindow(display), 0, 0, 64, 64, 0, CopyFromParent,
      InputOutput, CopyFromParent,
      CWOverrideRedirect | CWBackPixel | CWEventMask, &attributes);
  XMapRaised(display, window);
  XEvent event;
  do {
    XNextEvent(display, &event);
  } while (event.type != MapNotify);

  // Without SA_RESTART, so that the signal ends the wait below.
  struct sigaction action {};
  action.sa_handler = StopRaising;
  sigemptyset(&action.sa_mask);
  sigaction(SIGUSR1, &action, nullptr);
  std::printf("%lu\n", window);
  std::fflush(stdout);

  pollfd connection{ConnectionNumber(display), POLLIN, 0};
  for (;;) {
    while (XPending(display) > 0) {
      XNextEvent(display, &event);
      if (Raising != 0 && event.type == VisibilityNotify &&
          event.xvisibility.state != VisibilityUnobscured) {
        XRaiseWindow(display, window);
      }
    }
    poll(&connection, 1, -1);
  }
}
