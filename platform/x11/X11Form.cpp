// The saver's window on X: an override-redirect window over the whole
// screen, its holders' pictures as server pixmaps, and the dispatch of its
// input.
#include <X11/Xutil.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/Platform.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11Facility.h"

namespace Platform {

// A plain handle to a server pixmap. Copies share the one pixmap and no destructor frees it;
// UnloadFormWindow does that through the form's holders.
class Picture {
 public:
  Pixmap Image = None;
  unsigned int Width = 0;
  unsigned int Height = 0;
};

class Holder {
 public:
  const HolderDescription* Description = nullptr;
  Picture Kept;
};

class Form {
 public:
  const FormDescription* Description = nullptr;
  FormEvents* Events = nullptr;
  ::Window Window = None;
  GC CopyContext = nullptr;
  std::vector<Holder> Holders;
  // Shown by the saver; the server may have it unmapped for a moment.
  bool Shown = false;
  bool Topmost = false;
  bool Destroyed = false;
  bool PointerGrabbed = false;
  bool KeyboardGrabbed = false;
  bool RaisePending = false;
  std::chrono::steady_clock::time_point NextReclaim;
};

}  // namespace Platform

namespace {

using Platform::Form;
using Clock = std::chrono::steady_clock;

constexpr std::int16_t vbMaximized = 2;
constexpr std::int32_t SRCCOPY = 0x00CC0020;
constexpr std::int32_t HWND_TOPMOST = -1;
constexpr std::int32_t HWND_NOTOPMOST = -2;
constexpr std::int32_t SWP_NOSIZE = 0x0001;
constexpr std::int32_t SWP_NOMOVE = 0x0002;
constexpr std::int32_t SWP_SHOWWINDOW = 0x0040;
// Another client may hold a grab for a while (a menu, a key being
// pressed) or keep raising a window of its own: while the window shows it
// takes back the grabs and the top of the stack, at most this often, so
// that a raise war costs the server little.
constexpr auto ReclaimInterval = std::chrono::milliseconds(100);

// StructureNotifyMask brings the MapNotify that Show waits for; without it Show would block for
// good. VisibilityChangeMask brings the reports on which Deliver raises a covered topmost window
// again.
constexpr long WindowEvents = KeyPressMask | ButtonPressMask |
                              PointerMotionMask | EnterWindowMask |
                              StructureNotifyMask | VisibilityChangeMask;
// While the pointer is grabbed, this mask decides which pointer events arrive, so it repeats the
// pointer events of WindowEvents.
constexpr unsigned int PointerGrabEvents =
    ButtonPressMask | PointerMotionMask | EnterWindowMask;

std::vector<std::unique_ptr<Form>> Forms;
std::int32_t CursorDisplayCount = 0;
Cursor InvisibleCursor = None;
XErrorHandler ReportOtherErrors = nullptr;

// A channel's 8-bit value scaled to the bits of Mask.
unsigned long ChannelBits(unsigned int value, unsigned long mask) {
  // Counts the zero bits below the channel. The mask must have a bit set, or the loop finds no
  // end.
  int shift = 0;
  while (((mask >> shift) & 1) == 0) ++shift;
  // The largest value the channel holds; adding 127 rounds to the nearest step. With mask 0xF800,
  // shift is 11 and top is 31, so 128 becomes (3968 + 127) / 255 = 16, stored as 0x8000.
  const unsigned long top = mask >> shift;
  return (value * top + 127) / 255 << shift;
}

unsigned long PixelOf(const Visual& visual, std::uint32_t rgb) {
  return ChannelBits(rgb >> 16 & 0xFF, visual.red_mask) |
         ChannelBits(rgb >> 8 & 0xFF, visual.green_mask) |
         ChannelBits(rgb & 0xFF, visual.blue_mask);
}

Visual& TrueColourVisual() {
  Display* display = X11::TheDisplay();
  Visual* visual = DefaultVisual(display, X11::TheScreen());
  // PixelOf builds pixels straight from the colour masks, which holds for TrueColor; a visual that
  // looks its pixels up in a changeable colormap would show other colours.
  if (visual->c_class != TrueColor) {
    std::fputs("gorvix104: the display's default visual is not TrueColor\n",
               stderr);
    X11::EndProcess(1);
  }
  return *visual;
}

// Made once on the server; drawing it later only copies it.
Platform::Picture UploadPicture(::Window window, GC context,
                                Platform::StoredBytes bmp) {
  Display* display = X11::TheDisplay();
  Visual& visual = TrueColourVisual();
  const auto depth =
      static_cast<unsigned int>(DefaultDepth(display, X11::TheScreen()));
  const Platform::StoredBitmap bitmap = Platform::ReadStoredBitmap(bmp);
  Platform::Picture picture;
  picture.Width = static_cast<unsigned int>(bitmap.Width);
  picture.Height = static_cast<unsigned int>(bitmap.Height);
  // The pixmap has the screen's default depth, as the window does by copying its parent's.
  // XCopyArea fails between drawables of different depths.
  picture.Image =
      XCreatePixmap(display, window, picture.Width, picture.Height, depth);

  // With no data and a line length of 0, Xlib works out bytes_per_line itself from the width and
  // the 32-bit padding; the buffer is sized from that result.
  XImage* image = XCreateImage(display, &visual, depth, ZPixmap, 0, nullptr,
                               picture.Width, picture.Height, 32, 0);
  std::vector<char> pixels(static_cast<std::size_t>(image->bytes_per_line) *
                           picture.Height);
  image->data = pixels.data();
  for (std::int32_t y = 0; y < bitmap.Height; ++y) {
    for (std::int32_t x = 0; x < bitmap.Width; ++x) {
      // RgbAt counts rows from the top, so the bottom-up BMP comes out upright, and XPutPixel
      // takes care of the image's pixel size and byte order.
      XPutPixel(image, x, y, PixelOf(visual, bitmap.RgbAt(x, y)));
    }
  }
  XPutImage(display, picture.Image, context, image, 0, 0, 0, 0, picture.Width,
            picture.Height);
  image->data = nullptr;  // the vector frees the pixels
  XDestroyImage(image);
  return picture;
}

// None stands for the ordinary cursor, inherited from the parent window. A count of 0 gives None,
// -1 the invisible cursor, which is made on first need and then reused.
Cursor CursorForCount() {
  if (CursorDisplayCount >= 0) return None;
  if (InvisibleCursor == None) {
    Display* display = X11::TheDisplay();
    const char noBits[1] = {0};
    // One zero bit serves as both shape and mask; a mask of 0 leaves the pixel undrawn, so the
    // colour does not matter.
    const Pixmap empty =
        XCreateBitmapFromData(display, X11::TheRoot(), noBits, 1, 1);
    XColor black{};
    InvisibleCursor =
        XCreatePixmapCursor(display, empty, empty, &black, &black, 0, 0);
    XFreePixmap(display, empty);
  }
  return InvisibleCursor;
}

void TryGrabs(Form& form) {
  Display* display = X11::TheDisplay();
  if (!form.PointerGrabbed) {
    form.PointerGrabbed =
        XGrabPointer(display, form.Window, False, PointerGrabEvents,
                     GrabModeAsync, GrabModeAsync, None, None,
                     CurrentTime) == GrabSuccess;
  }
  if (!form.KeyboardGrabbed) {
    form.KeyboardGrabbed =
        XGrabKeyboard(display, form.Window, False, GrabModeAsync, GrabModeAsync,
                      CurrentTime) == GrabSuccess;
  }
  form.NextReclaim = Clock::now() + ReclaimInterval;
}

// With the focus, keys that no grab takes go to the window too: those
// typed after another client's grab ends, before the window's own grab.
void TakeInput(Form& form) {
  XSetInputFocus(X11::TheDisplay(), form.Window, RevertToParent, CurrentTime);
  TryGrabs(form);
}

void ReclaimWhenDue(Form& form) {
  const bool lacking =
      form.RaisePending || !form.PointerGrabbed || !form.KeyboardGrabbed;
  if (!form.Shown || !lacking || Clock::now() < form.NextReclaim) return;
  if (form.RaisePending) XRaiseWindow(X11::TheDisplay(), form.Window);
  form.RaisePending = false;
  TryGrabs(form);
}

// Maps the window and returns once the server has mapped it, which paints
// it with its background: a draw after this cannot be erased by the
// window's first exposure. Input goes to it from then on, wherever it
// happens.
void Show(Form& form) {
  if (form.Shown) return;
  Display* display = X11::TheDisplay();
  XMapRaised(display, form.Window);
  XEvent event;
  do {
    XWindowEvent(display, form.Window, StructureNotifyMask, &event);
  } while (event.type != MapNotify);
  form.Shown = true;
  TakeInput(form);
}

// X reports the modifiers as they were just before the event, so pressing Shift itself does not
// yet carry its bit. Shift and Ctrl held together give 1 + 2 = 3.
std::int16_t ShiftState(unsigned int state) {
  std::int16_t shift = 0;
  if ((state & ShiftMask) != 0) shift |= Platform::vbShiftMask;
  if ((state & ControlMask) != 0) shift |= Platform::vbCtrlMask;
  if ((state & Mod1Mask) != 0) shift |= Platform::vbAltMask;
  return shift;
}

// X counts left, middle, right as 1, 2, 3, while the event bits are left 1, right 2, middle 4:
// button 2 gives 4 and button 3 gives 2.
std::int16_t ButtonBit(unsigned int button) {
  switch (button) {
    case Button1:
      return Platform::vbLeftButton;
    case Button2:
      return Platform::vbMiddleButton;
    case Button3:
      return Platform::vbRightButton;
    default:
      return 0;
  }
}

std::int16_t HeldButtons(unsigned int state) {
  std::int16_t held = 0;
  if ((state & Button1Mask) != 0) held |= Platform::vbLeftButton;
  if ((state & Button2Mask) != 0) held |= Platform::vbMiddleButton;
  if ((state & Button3Mask) != 0) held |= Platform::vbRightButton;
  return held;
}

void RaisePointerReport(Form& form, unsigned int state, int x, int y) {
  std::int16_t button = HeldButtons(state);
  std::int16_t shift = ShiftState(state);
  float X = static_cast<float>(x);
  float Y = static_cast<float>(y);
  form.Events->MouseMove(button, shift, X, Y);
}

[[noreturn]] void CloseAndEnd() {
  // A handler's Cancel can keep its window, but not the process, which ends in the next step.
  for (auto& form : Forms) Platform::UnloadFormWindow(*form);
  X11::EndProcess(0);
}

void Deliver(Form& form, XEvent& event) {
  switch (event.type) {
    case KeyPress: {
      auto keyCode = static_cast<std::int16_t>(event.xkey.keycode);
      std::int16_t shift = ShiftState(event.xkey.state);
      form.Events->KeyDown(keyCode, shift);
      break;
    }
    case ButtonPress: {
      std::int16_t button = ButtonBit(event.xbutton.button);
      // As on Windows, only the left, right and middle buttons press: the
      // wheel (buttons 4 to 7) and the side buttons do not.
      if (button == 0) break;
      std::int16_t shift = ShiftState(event.xbutton.state);
      float X = static_cast<float>(event.xbutton.x);
      float Y = static_cast<float>(event.xbutton.y);
      form.Events->MouseDown(button, shift, X, Y);
      break;
    }
    // A report from another screen has no position on this one.
    case MotionNotify:
      if (event.xmotion.same_screen) {
        RaisePointerReport(form, event.xmotion.state, event.xmotion.x,
                           event.xmotion.y);
      }
      break;
    // The pointer is reported where the window appeared under it.
    case EnterNotify:
      if (event.xcrossing.same_screen) {
        RaisePointerReport(form, event.xcrossing.state, event.xcrossing.x,
                           event.xcrossing.y);
      }
      break;
    case VisibilityNotify:
      if (form.Topmost && event.xvisibility.state != VisibilityUnobscured) {
        form.RaisePending = true;
      }
      break;
    // Another client unmapped it: it shows again, and takes back the input
    // that the server took from it with the unmapping once it is mapped.
    case UnmapNotify:
      if (form.Shown) {
        form.PointerGrabbed = false;
        form.KeyboardGrabbed = false;
        XMapRaised(X11::TheDisplay(), form.Window);
      }
      break;
    case MapNotify:
      if (form.Shown) TakeInput(form);
      break;
    // Another client destroyed it: a close, as a close request is.
    case DestroyNotify:
      CloseAndEnd();
    default:
      // Exposed areas need nothing: the server paints them with the
      // window's black background, as the window keeps no image.
      break;
  }
}

// Gives null for an unknown window and for a destroyed one, whose events may still be queued.
Form* LiveFormOf(::Window window) {
  for (auto& form : Forms) {
    if (form->Window == window && !form->Destroyed) return form.get();
  }
  return nullptr;
}

void CoverScreen(Form& form, int width, int height) {
  XMoveResizeWindow(X11::TheDisplay(), form.Window, 0, 0,
                    static_cast<unsigned int>(width),
                    static_cast<unsigned int>(height));
}

// Keeps the windows over the whole screen when the screen's size changes.
void FollowScreenSize(const XConfigureEvent& root) {
  for (auto& form : Forms) {
    if (!form->Destroyed) CoverScreen(*form, root.width, root.height);
  }
}

// Another client may destroy a window at any moment. What the layer sent
// to it before the DestroyNotify was handled fails harmlessly, and that
// DestroyNotify closes the saver. Every other error goes to the handler
// there was before.
int DropErrorsOfVanishedWindows(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow || error->error_code == BadDrawable) {
    for (auto& form : Forms) {
      if (form->Window == error->resourceid) return 0;
    }
  }
  return ReportOtherErrors(display, error);
}

}  // namespace

namespace X11 {

Platform::Form& CreateForm(const Platform::FormDescription& Description) {
  Display* display = TheDisplay();
  const int screen = TheScreen();
  if (Forms.empty()) {
    // The root's ConfigureNotify tells of a new screen size.
    XSelectInput(display, TheRoot(), StructureNotifyMask);
    ReportOtherErrors = XSetErrorHandler(DropErrorsOfVanishedWindows);
  }
  auto form = std::make_unique<Form>();
  form->Description = &Description;

  XSetWindowAttributes attributes{};
  attributes.background_pixel =
      PixelOf(TrueColourVisual(), Platform::RgbOfColour(Description.BackColor));
  // Not managed by a window manager: no frame, no taskbar entry, and it
  // stays where it is put, over the whole screen.
  attributes.override_redirect = True;
  attributes.event_mask = WindowEvents;
  attributes.cursor = CursorForCount();
  form->Window = XCreateWindow(
      display, TheRoot(), 0, 0,
      static_cast<unsigned int>(DisplayWidth(display, screen)),
      static_cast<unsigned int>(DisplayHeight(display, screen)), 0,
      CopyFromParent, InputOutput, CopyFromParent,
      CWBackPixel | CWOverrideRedirect | CWEventMask | CWCursor, &attributes);
  XStoreName(display, form->Window, Description.Caption);

  XGCValues copyValues{};
  copyValues.graphics_exposures = False;
  form->CopyContext =
      XCreateGC(display, form->Window, GCGraphicsExposures, &copyValues);

  form->Holders.reserve(Description.HolderCount);
  for (std::size_t i = 0; i < Description.HolderCount; ++i) {
    const Platform::HolderDescription& holder = Description.Holders[i];
    form->Holders.push_back(
        {&holder,
         UploadPicture(form->Window, form->CopyContext, holder.Picture)});
  }
  XSync(display, False);
  Forms.push_back(std::move(form));
  return *Forms.back();
}

void SetFormEvents(Platform::Form& form, Platform::FormEvents& Events) {
  form.Events = &Events;
}

}  // namespace X11

namespace Platform {

std::int32_t ShowCursor(std::int32_t bShow) {
  // Calls nest: two hides take the count from 0 to -2, and two shows are needed before the cursor
  // appears again.
  CursorDisplayCount += bShow != 0 ? 1 : -1;
  Display* display = X11::TheDisplay();
  const Cursor cursor = CursorForCount();
  for (auto& form : Forms) {
    // Naming a destroyed window in a request would raise an X error, which by default ends the
    // program.
    if (form->Destroyed) continue;
    if (cursor == None) {
      XUndefineCursor(display, form->Window);
    } else {
      XDefineCursor(display, form->Window, cursor);
    }
  }
  XSync(display, False);
  return CursorDisplayCount;
}

std::int32_t SetWindowPos(std::int32_t hWnd, std::int32_t hWndInsertAfter,
                          std::int32_t /*X*/, std::int32_t /*Y*/,
                          std::int32_t /*cx*/, std::int32_t /*cy*/,
                          std::int32_t wFlags) {
  Form* form = LiveFormOf(static_cast<::Window>(hWnd));
  const bool keepsPlace =
      (wFlags & (SWP_NOSIZE | SWP_NOMOVE)) == (SWP_NOSIZE | SWP_NOMOVE);
  // Only the requests the saver makes are offered: anything else fails.
  if (form == nullptr || !keepsPlace ||
      (hWndInsertAfter != HWND_TOPMOST && hWndInsertAfter != HWND_NOTOPMOST)) {
    return 0;
  }
  if ((wFlags & SWP_SHOWWINDOW) != 0) Show(*form);
  form->Topmost = hWndInsertAfter == HWND_TOPMOST;
  form->RaisePending = false;
  if (form->Topmost) XRaiseWindow(X11::TheDisplay(), form->Window);
  XSync(X11::TheDisplay(), False);
  return 1;
}

SizeF GetHolderSize(Holder& holder) {
  return {holder.Description->WidthPixels(),
          holder.Description->HeightPixels()};
}

void SetWindowMaximized(Form& form, std::int16_t WindowState) {
  if (form.Destroyed || WindowState != vbMaximized) return;
  Display* display = X11::TheDisplay();
  const int screen = X11::TheScreen();
  CoverScreen(form, DisplayWidth(display, screen),
              DisplayHeight(display, screen));
}

void ShowFormWindow(Form& form) {
  if (!form.Destroyed) Show(form);
}

std::int32_t GetWindowHandle(Form& form) {
  // X resource ids leave their top three bits zero, so the handle fits and stays positive;
  // SetWindowPos turns it back into a window.
  return static_cast<std::int32_t>(form.Window);
}

Picture& GetHolderPicture(Holder& holder) { return holder.Kept; }

void DrawPicture(Form& form, Picture& picture, float X, float Y,
                 std::int32_t Opcode) {
  // A plain copy is the only raster operation the saver draws with.
  if (form.Destroyed || Opcode != SRCCOPY) return;
  Display* display = X11::TheDisplay();
  // Rounds to the nearest pixel, halves away from zero: 10.5 becomes 11 and -10.5 becomes -11. The
  // server cuts off what falls outside the window.
  XCopyArea(display, picture.Image, form.Window, form.CopyContext, 0, 0,
            picture.Width, picture.Height, static_cast<int>(std::lround(X)),
            static_cast<int>(std::lround(Y)));
  // Back from the server: the picture is on the screen.
  XSync(display, False);
}

void DispatchPendingMessages() {
  if (X11::CloseRequested()) CloseAndEnd();
  Display* display = X11::TheDisplay();
  while (XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == ConfigureNotify &&
        event.xconfigure.window == X11::TheRoot()) {
      FollowScreenSize(event.xconfigure);
    } else if (Form* form = LiveFormOf(event.xany.window)) {
      Deliver(*form, event);
    }
  }
  for (auto& form : Forms) {
    if (!form->Destroyed) ReclaimWhenDue(*form);
  }
}

void UnloadFormWindow(Form& form) {
  // A second unload does nothing and raises no event, so CloseAndEnd can go through forms that are
  // already gone.
  if (form.Destroyed) return;
  std::int16_t Cancel = 0;
  form.Events->Unload(Cancel);
  if (Cancel != 0) return;
  Display* display = X11::TheDisplay();
  // The holders stay in the vector with ids that are no longer valid; DrawPicture tests Destroyed
  // before it uses one.
  for (Holder& holder : form.Holders) XFreePixmap(display, holder.Kept.Image);
  XFreeGC(display, form.CopyContext);
  // The grabs end with the window.
  XDestroyWindow(display, form.Window);
  XSync(display, False);
  form.Destroyed = true;
}

Holder& GetFormHolder(Form& form, const char* Name, std::int16_t Index) {
  // HolderPosition aborts on a miss, so the index is in range. The reference stays valid because
  // Holders does not change after CreateForm.
  return form.Holders[HolderPosition(*form.Description, Name, Index)];
}

}  // namespace Platform
