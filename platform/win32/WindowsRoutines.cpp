// The six Windows routines the saver calls, each looked up by name in its
// library on first use; the address found serves every later call.
#include <windows.h>

#include "platform/Platform.h"

namespace Platform {

namespace {

template <typename RoutinePointer>
RoutinePointer BindRoutine(const char* Library, const char* Name) {
  const FARPROC Address = ::GetProcAddress(::LoadLibraryA(Library), Name);
  // Through the generic function pointer, the cast that gcc accepts between
  // unrelated function types.
  return reinterpret_cast<RoutinePointer>(
      reinterpret_cast<void (*)()>(Address));
}

}  // namespace

std::int32_t GetCursorPos(POINT* lpPoint) {
  static const auto Routine = BindRoutine<std::int32_t(WINAPI*)(POINT*)>(
      "user32", "GetCursorPos");
  return Routine(lpPoint);
}

std::int32_t ShowCursor(std::int32_t bShow) {
  static const auto Routine = BindRoutine<std::int32_t(WINAPI*)(std::int32_t)>(
      "user32", "ShowCursor");
  return Routine(bShow);
}

std::int32_t SetWindowPos(std::int32_t hWnd, std::int32_t hWndInsertAfter,
                          std::int32_t X, std::int32_t Y, std::int32_t cx,
                          std::int32_t cy, std::int32_t wFlags) {
  static const auto Routine = BindRoutine<std::int32_t(WINAPI*)(
      std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
      std::int32_t, std::int32_t)>("user32", "SetWindowPos");
  return Routine(hWnd, hWndInsertAfter, X, Y, cx, cy, wFlags);
}

std::int32_t SendMessageA(std::int32_t hWnd, std::int32_t wMsg,
                          std::int32_t wParam, std::int32_t lParam) {
  static const auto Routine = BindRoutine<std::int32_t(WINAPI*)(
      std::int32_t, std::int32_t, std::int32_t, std::int32_t)>("user32",
                                                               "SendMessageA");
  return Routine(hWnd, wMsg, wParam, lParam);
}

std::int32_t GetTickCount() {
  static const auto Routine =
      BindRoutine<std::int32_t(WINAPI*)()>("kernel32", "GetTickCount");
  return Routine();
}

std::int32_t ImmGetDefaultIMEWnd(std::int32_t hWnd) {
  static const auto Routine = BindRoutine<std::int32_t(WINAPI*)(std::int32_t)>(
      "imm32.dll", "ImmGetDefaultIMEWnd");
  return Routine(hWnd);
}

}  // namespace Platform
