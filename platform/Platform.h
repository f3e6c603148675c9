// The operations the saver needs of Windows and of its window facility.
// Each platform folder implements all of them; the saver's code calls
// nothing else, so it never knows which platform runs it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/FormDescription.h"

namespace Platform {

struct POINT {
  std::int32_t x;
  std::int32_t y;
};

// --- Windows routines: 32-bit arguments and results, none tested ---

// Writes the cursor's position in screen pixels into *lpPoint.
std::int32_t GetCursorPos(POINT* lpPoint);
// 0 lowers and 1 raises a display count that starts at 0; the cursor shows
// while the count is 0 or more. Gives the new count.
std::int32_t ShowCursor(std::int32_t bShow);
// Makes the window topmost (-1) or not topmost (-2) and shows it; with the
// flags the saver passes it is neither moved nor sized. Nonzero on success.
std::int32_t SetWindowPos(std::int32_t hWnd, std::int32_t hWndInsertAfter,
                          std::int32_t X, std::int32_t Y, std::int32_t cx,
                          std::int32_t cy, std::int32_t wFlags);
std::int32_t SendMessageA(std::int32_t hWnd, std::int32_t wMsg,
                          std::int32_t wParam, std::int32_t lParam);
// Milliseconds since the system started, as a signed counter that wraps.
std::int32_t GetTickCount();
// The default IME window's handle; 0 is possible and is handed on.
std::int32_t ImmGetDefaultIMEWnd(std::int32_t hWnd);

// --- Window and run-time facility ---

// A window made from a FormDescription, with its picture holders. Each
// platform defines it.
class Form;
class Holder;
class Picture;

// Bits of the Shift and Button arguments of the input events.
constexpr std::int16_t vbShiftMask = 1;
constexpr std::int16_t vbCtrlMask = 2;
constexpr std::int16_t vbAltMask = 4;
constexpr std::int16_t vbLeftButton = 1;
constexpr std::int16_t vbRightButton = 2;
constexpr std::int16_t vbMiddleButton = 4;

// The handlers a form's events are raised on; arguments by reference.
class FormEvents {
 public:
  virtual void Load() = 0;
  virtual void Unload(std::int16_t& Cancel) = 0;
  virtual void KeyDown(std::int16_t& KeyCode, std::int16_t& Shift) = 0;
  virtual void MouseDown(std::int16_t& Button, std::int16_t& Shift, float& X,
                         float& Y) = 0;
  virtual void MouseMove(std::int16_t& Button, std::int16_t& Shift, float& X,
                         float& Y) = 0;

 protected:
  ~FormEvents() = default;
};

struct SizeF {
  float Width;
  float Height;
};

bool PreviousInstanceRunning();
// Ends the process at once: nothing after it runs, no Unload is raised.
[[noreturn]] void EndProgramNow();
SizeF GetScreenSizeTwips();
// A holder's own size in pixels, not its picture's.
SizeF GetHolderSize(Holder& holder);
// The command line's arguments, less the program's path and leading blanks.
std::string GetCommandArguments();
void SetWindowMaximized(Form& form, std::int16_t WindowState);
// Shows the window modeless, without owner, and returns at once.
void ShowFormWindow(Form& form);
std::int32_t GetWindowHandle(Form& form);
void ReseedRandomFromClock();
// Uniform in [0, 1), never 1.
float NextRandom();
// The holder keeps owning the picture.
Picture& GetHolderPicture(Holder& holder);
// Copies the whole picture, unscaled, with its top-left corner at (X, Y),
// cut off at the window's edges. The window keeps no image of it.
void DrawPicture(Form& form, Picture& picture, float X, float Y,
                 std::int32_t Opcode);
// Handles every pending message, raising input events, and returns without
// waiting.
void DispatchPendingMessages();
// Raises Unload with a cancel flag of 0; unless a handler set the flag,
// destroys the window, shown or not.
void UnloadFormWindow(Form& form);

// The holder that a form's stored description calls Name, with Index in
// its control array (NoIndex for a holder that is not in an array).
Holder& GetFormHolder(Form& form, const char* Name, std::int16_t Index);

// --- Provided by the program ---

const FormDescription& StartupFormDescription();
// The handlers for the start-up form, made once the facility has created
// the window; they live until the process ends.
FormEvents& CreateStartupForm(Form& form);

}  // namespace Platform
