// The window and run-time facility on Win32: the start-up form made from
// its stored description, its events, and the services the saver asks of
// the platform.
#include <windows.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/Platform.h"
#include "platform/win32/CommandArguments.h"

namespace Platform {

namespace {

constexpr std::int16_t MaximizedState = 2;
constexpr int TwipsPerInch = 1440;
constexpr std::size_t BitmapFileHeaderSize = 14;
// Where an ICO file's only directory entry keeps its image's size and place.
constexpr std::size_t IconEntrySideAt = 6;
constexpr std::size_t IconEntryImageSizeAt = 14;
constexpr std::size_t IconEntryImageOffsetAt = 18;
constexpr DWORD IconFormatVersion = 0x00030000;

std::uint32_t ReadLittleEndian32(const unsigned char* Bytes) {
  std::uint32_t Value = 0;
  std::memcpy(&Value, Bytes, sizeof Value);  // the target is little-endian
  return Value;
}

}  // namespace

// A stored picture, ready to copy: a DIB section made once from the BMP,
// kept selected into a memory DC.
class Picture {
 public:
  explicit Picture(StoredBytes Bmp)
      : MemoryDc(::CreateCompatibleDC(nullptr)) {
    // The file's info header, copied out because it sits unaligned.
    BITMAPINFO Info{};
    std::memcpy(&Info.bmiHeader, Bmp.Data + BitmapFileHeaderSize,
                sizeof Info.bmiHeader);
    const StoredBitmap Stored = ReadStoredBitmap(Bmp);
    Width = Stored.Width;
    Height = Stored.Height;
    void* Bits = nullptr;
    Bitmap = ::CreateDIBSection(MemoryDc, &Info, DIB_RGB_COLORS, &Bits,
                                nullptr, 0);
    std::memcpy(Bits, Stored.BottomRow,
                static_cast<std::size_t>(Stored.Stride) *
                    static_cast<std::size_t>(Stored.Height));
    BitmapBefore = ::SelectObject(MemoryDc, Bitmap);
  }
  ~Picture() {
    ::SelectObject(MemoryDc, BitmapBefore);
    ::DeleteDC(MemoryDc);
    ::DeleteObject(Bitmap);
  }
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;

  void CopyTo(HDC Target, int Left, int Top, DWORD RasterOperation) const {
    ::BitBlt(Target, Left, Top, Width, Height, MemoryDc, 0, 0,
             RasterOperation);
  }

 private:
  HDC MemoryDc;
  HBITMAP Bitmap = nullptr;
  HGDIOBJ BitmapBefore = nullptr;
  int Width = 0;
  int Height = 0;
};

// A hidden holder: it is never a window of its own, only the keeper of a
// picture and of its own size.
class Holder {
 public:
  explicit Holder(const HolderDescription& Stored)
      : Description(Stored), Kept(Stored.Picture) {}

  const HolderDescription& Description;
  Picture Kept;
};

class Form {
 public:
  explicit Form(const FormDescription& Stored)
      : Description(Stored), WindowState(Stored.WindowState) {
    for (std::size_t i = 0; i < Stored.HolderCount; ++i) {
      Holders.push_back(std::make_unique<Holder>(Stored.Holders[i]));
    }
  }

  const FormDescription& Description;
  HWND Window = nullptr;
  std::int16_t WindowState;
  std::vector<std::unique_ptr<Holder>> Holders;
  FormEvents* Events = nullptr;
};

namespace {

std::int16_t ShiftState() {
  std::int16_t State = 0;
  if (::GetKeyState(VK_SHIFT) < 0) State |= vbShiftMask;
  if (::GetKeyState(VK_CONTROL) < 0) State |= vbCtrlMask;
  if (::GetKeyState(VK_MENU) < 0) State |= vbAltMask;
  return State;
}

std::int16_t ButtonsHeld(WPARAM KeyFlags) {
  std::int16_t Buttons = 0;
  if (KeyFlags & MK_LBUTTON) Buttons |= vbLeftButton;
  if (KeyFlags & MK_RBUTTON) Buttons |= vbRightButton;
  if (KeyFlags & MK_MBUTTON) Buttons |= vbMiddleButton;
  return Buttons;
}

// A mouse message's position in client pixels; the coordinates are signed.
float ClientX(LPARAM Position) {
  return static_cast<float>(static_cast<short>(LOWORD(Position)));
}
float ClientY(LPARAM Position) {
  return static_cast<float>(static_cast<short>(HIWORD(Position)));
}

void RaiseMouseDown(Form& form, std::int16_t Button, LPARAM Position) {
  std::int16_t Shift = ShiftState();
  float X = ClientX(Position);
  float Y = ClientY(Position);
  form.Events->MouseDown(Button, Shift, X, Y);
}

// A close asked for by the platform (Alt+F4, log-off, shut-down) while the
// saver runs: unload as the saver itself would, then end at once, so that
// the window is never destroyed behind the saver's back.
[[noreturn]] void EndOnPlatformClose(Form& form) {
  UnloadFormWindow(form);
  ::ExitProcess(0);
}

LRESULT CALLBACK FormWindowProcedure(HWND Window, UINT Message, WPARAM wParam,
                                     LPARAM lParam) {
  if (Message == WM_NCCREATE) {
    const auto* Creation = reinterpret_cast<const CREATESTRUCTA*>(lParam);
    ::SetWindowLongPtrA(Window, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(Creation->lpCreateParams));
  }
  auto* form =
      reinterpret_cast<Form*>(::GetWindowLongPtrA(Window, GWLP_USERDATA));
  if (form == nullptr || form->Events == nullptr) {
    return ::DefWindowProcA(Window, Message, wParam, lParam);
  }
  switch (Message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      auto KeyCode = static_cast<std::int16_t>(wParam);
      std::int16_t Shift = ShiftState();
      form->Events->KeyDown(KeyCode, Shift);
      // System keys go on to the default handling, which turns Alt+F4
      // into a close.
      if (Message == WM_KEYDOWN) return 0;
      break;
    }
    case WM_LBUTTONDOWN:
      RaiseMouseDown(*form, vbLeftButton, lParam);
      return 0;
    case WM_RBUTTONDOWN:
      RaiseMouseDown(*form, vbRightButton, lParam);
      return 0;
    case WM_MBUTTONDOWN:
      RaiseMouseDown(*form, vbMiddleButton, lParam);
      return 0;
    case WM_MOUSEMOVE: {
      std::int16_t Button = ButtonsHeld(wParam);
      std::int16_t Shift = ShiftState();
      float X = ClientX(lParam);
      float Y = ClientY(lParam);
      form->Events->MouseMove(Button, Shift, X, Y);
      return 0;
    }
    case WM_CLOSE:
    case WM_QUERYENDSESSION:
    case WM_ENDSESSION:
      EndOnPlatformClose(*form);
    default:
      break;
  }
  return ::DefWindowProcA(Window, Message, wParam, lParam);
}

HICON IconFromStoredIco(StoredBytes Ico) {
  const unsigned char* Entry = Ico.Data;
  const int Side = Entry[IconEntrySideAt];
  // The API takes the image bytes as writable but only reads them.
  auto* Image = const_cast<unsigned char*>(
      Ico.Data + ReadLittleEndian32(Entry + IconEntryImageOffsetAt));
  return ::CreateIconFromResourceEx(
      Image, ReadLittleEndian32(Entry + IconEntryImageSizeAt), TRUE,
      IconFormatVersion, Side, Side, LR_DEFAULTCOLOR);
}

SIZE ScreenPixels() {
  return {::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
}

// The window starts hidden, already at the screen's origin and size: a
// maximized popup is not resized by every window manager under Wine.
// This facility only makes what the saver's form asks for: a borderless
// window in pixels that keeps no image of what is drawn on it.
void CreateFormWindow(Form& form, HINSTANCE Instance) {
  const FormDescription& Stored = form.Description;
  WNDCLASSEXA Class{};
  Class.cbSize = sizeof Class;
  Class.lpfnWndProc = FormWindowProcedure;
  Class.hInstance = Instance;
  Class.hIcon = IconFromStoredIco(Stored.Icon);
  Class.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
  Class.hbrBackground = ::CreateSolidBrush(Stored.BackColor);
  Class.lpszClassName = Stored.Name;
  ::RegisterClassExA(&Class);

  // A window owned by another gets no taskbar button; the owner is never
  // shown. A tool window would get none either, but a window manager under
  // Wine never gives such a window the keyboard.
  const HWND Owner =
      Stored.ShowInTaskbar
          ? nullptr
          : ::CreateWindowExA(0, Stored.Name, nullptr, WS_POPUP, 0, 0, 0, 0,
                              nullptr, nullptr, Instance, nullptr);
  const SIZE Screen = ScreenPixels();
  form.Window = ::CreateWindowExA(0, Stored.Name, Stored.Caption, WS_POPUP, 0,
                                  0, Screen.cx, Screen.cy, Owner, nullptr,
                                  Instance, &form);
}

}  // namespace

bool PreviousInstanceRunning() {
  // The mutex is never closed: it marks this instance until the process
  // ends. The first answer stands, since this instance made the mutex.
  static const bool AnotherRunning = [] {
    ::CreateMutexA(nullptr, FALSE, GORVIX_INSTANCE_NAME);
    return ::GetLastError() == ERROR_ALREADY_EXISTS;
  }();
  return AnotherRunning;
}

void EndProgramNow() { ::ExitProcess(0); }

SizeF GetScreenSizeTwips() {
  const HDC Screen = ::GetDC(nullptr);
  const float TwipsPerPixelX =
      static_cast<float>(TwipsPerInch) /
      static_cast<float>(::GetDeviceCaps(Screen, LOGPIXELSX));
  const float TwipsPerPixelY =
      static_cast<float>(TwipsPerInch) /
      static_cast<float>(::GetDeviceCaps(Screen, LOGPIXELSY));
  ::ReleaseDC(nullptr, Screen);
  const SIZE Pixels = ScreenPixels();
  return {static_cast<float>(Pixels.cx) * TwipsPerPixelX,
          static_cast<float>(Pixels.cy) * TwipsPerPixelY};
}

SizeF GetHolderSize(Holder& holder) {
  return {holder.Description.WidthPixels(),
          holder.Description.HeightPixels()};
}

std::string GetCommandArguments() {
  return Win32::ArgumentsAfterProgramPath(::GetCommandLineA());
}

// Takes effect when the window is shown.
void SetWindowMaximized(Form& form, std::int16_t WindowState) {
  form.WindowState = WindowState;
}

void ShowFormWindow(Form& form) {
  if (form.WindowState == MaximizedState) {
    ::ShowWindow(form.Window, SW_SHOWMAXIMIZED);
    // Maximized must mean the whole screen, whatever the window manager.
    const SIZE Screen = ScreenPixels();
    ::MoveWindow(form.Window, 0, 0, Screen.cx, Screen.cy, TRUE);
  } else {
    ::ShowWindow(form.Window, SW_SHOWNORMAL);
  }
  // Painted now, so that a late first paint cannot erase the first pose.
  ::UpdateWindow(form.Window);
}

std::int32_t GetWindowHandle(Form& form) {
  return static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(form.Window));
}

Picture& GetHolderPicture(Holder& holder) { return holder.Kept; }

void DrawPicture(Form& form, Picture& picture, float X, float Y,
                 std::int32_t Opcode) {
  // A repaint still pending (of an area that a change of stacking just
  // uncovered, say) would otherwise erase the copy right after it lands.
  ::UpdateWindow(form.Window);
  const HDC Target = ::GetDC(form.Window);
  picture.CopyTo(Target, static_cast<int>(X), static_cast<int>(Y),
                 static_cast<DWORD>(Opcode));
  ::ReleaseDC(form.Window, Target);
}

void DispatchPendingMessages() {
  MSG Message;
  while (::PeekMessageA(&Message, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&Message);
    ::DispatchMessageA(&Message);
  }
}

void UnloadFormWindow(Form& form) {
  std::int16_t Cancel = 0;
  form.Events->Unload(Cancel);
  if (Cancel != 0) return;
  ::DestroyWindow(form.Window);
  form.Window = nullptr;
  form.Holders.clear();
}

Holder& GetFormHolder(Form& form, const char* Name, std::int16_t Index) {
  return *form.Holders.at(HolderPosition(form.Description, Name, Index));
}

}  // namespace Platform

int WINAPI WinMain(HINSTANCE Instance, HINSTANCE, LPSTR, int) {
  Platform::Form form(Platform::StartupFormDescription());
  Platform::CreateFormWindow(form, Instance);
  form.Events = &Platform::CreateStartupForm(form);
  // The saver's whole run happens inside Load, which returns once the
  // window has been unloaded.
  form.Events->Load();
  return 0;
}
