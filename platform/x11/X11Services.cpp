// The platform operations that need no window: time, command line,
// screen, pointer, the IME status window and the single-instance mark.
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <string>

#include "platform/Platform.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11Facility.h"

namespace {

constexpr float TwipsPerPixel = 15;
constexpr std::int32_t WM_IME_CONTROL = 0x0283;
constexpr std::int32_t IMC_CLOSESTATUSWINDOW = 0x0021;
constexpr std::int32_t IMC_OPENSTATUSWINDOW = 0x0022;
// X resource ids keep their top three bits clear, so this handle names no
// real window.
constexpr std::int32_t ImeStatusWindowHandle = 0x494D4500;

std::string CommandArguments;
bool StatusWindowOpen = true;
::Window InstanceMarkOwner = None;

}  // namespace

namespace X11 {

void KeepCommandLine(int argc, const char* const* argv) {
  std::string joined;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) joined += ' ';
    joined += argv[i];
  }
  const auto first = joined.find_first_not_of(" \t");
  CommandArguments = first == std::string::npos ? "" : joined.substr(first);
}

bool ImeStatusWindowOpen() { return StatusWindowOpen; }

}  // namespace X11

namespace Platform {

std::int32_t GetCursorPos(POINT* lpPoint) {
  ::Window root = None;
  ::Window child = None;
  int windowX = 0;
  int windowY = 0;
  unsigned int buttons = 0;
  const Bool onThisScreen =
      XQueryPointer(X11::TheDisplay(), X11::TheRoot(), &root, &child,
                    &lpPoint->x, &lpPoint->y, &windowX, &windowY, &buttons);
  return onThisScreen ? 1 : 0;
}

std::int32_t SendMessageA(std::int32_t hWnd, std::int32_t wMsg,
                          std::int32_t wParam, std::int32_t /*lParam*/) {
  if (hWnd == ImeStatusWindowHandle && wMsg == WM_IME_CONTROL) {
    if (wParam == IMC_OPENSTATUSWINDOW) StatusWindowOpen = true;
    if (wParam == IMC_CLOSESTATUSWINDOW) StatusWindowOpen = false;
  }
  return 0;
}

std::int32_t GetTickCount() {
  const auto sinceBoot = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
  // Kept to 32 bits, the count wraps like the Windows one.
  return static_cast<std::int32_t>(
      static_cast<std::uint32_t>(sinceBoot.count()));
}

std::int32_t ImmGetDefaultIMEWnd(std::int32_t /*hWnd*/) {
  return ImeStatusWindowHandle;
}

// A selection that this program's window owns marks a running instance:
// the server gives it up by itself when that connection closes, however
// the process ended. Testing and taking it under a server grab makes the
// two one step, so two copies started together never both run.
bool PreviousInstanceRunning() {
  Display* display = X11::TheDisplay();
  const std::string markName =
      "_GORVIX104_RUNNING_UID_" + std::to_string(getuid());
  const Atom mark = XInternAtom(display, markName.c_str(), False);
  if (InstanceMarkOwner == None) {
    InstanceMarkOwner = XCreateWindow(display, X11::TheRoot(), 0, 0, 1, 1, 0, 0,
                                      InputOnly, CopyFromParent, 0, nullptr);
  }
  XGrabServer(display);
  const ::Window owner = XGetSelectionOwner(display, mark);
  if (owner == None) {
    XSetSelectionOwner(display, mark, InstanceMarkOwner, CurrentTime);
  }
  XUngrabServer(display);
  XSync(display, False);
  return owner != None && owner != InstanceMarkOwner;
}

void EndProgramNow() { X11::EndProcess(0); }

SizeF GetScreenSizeTwips() {
  Display* display = X11::TheDisplay();
  return {static_cast<float>(DisplayWidth(display, X11::TheScreen())) *
              TwipsPerPixel,
          static_cast<float>(DisplayHeight(display, X11::TheScreen())) *
              TwipsPerPixel};
}

std::string GetCommandArguments() { return CommandArguments; }

}  // namespace Platform
