/*
 * Puts a form's window into or out of the topmost layer with a single SetWindowPos call.
 */
#include "saver/Module1.h"

namespace Module1 {

namespace {
constexpr std::int32_t HWND_TOPMOST = -1;
constexpr std::int32_t HWND_NOTOPMOST = -2;
constexpr std::int32_t SWP_NOSIZE = 0x0001;
constexpr std::int32_t SWP_NOMOVE = 0x0002;
constexpr std::int32_t SWP_SHOWWINDOW = 0x0040;
// 0x0043 in all. The first two flags make SetWindowPos ignore the zeros passed for position and
// size.
constexpr std::int32_t TopmostFlags = SWP_NOSIZE | SWP_NOMOVE | SWP_SHOWWINDOW;
}  // namespace

std::int32_t SetFormTopmost(Platform::Form& frm, const std::int16_t& Mode) {
  const std::int32_t hWnd = Platform::GetWindowHandle(frm);
  if (Mode == 0) {
    return Platform::SetWindowPos(hWnd, HWND_NOTOPMOST, 0, 0, 0, 0,
                                  TopmostFlags);
  }
  if (Mode == 1) {
    return Platform::SetWindowPos(hWnd, HWND_TOPMOST, 0, 0, 0, 0,
                                  TopmostFlags);
  }
  // The window stays as it was, say for Mode 2.
  return 0;
}

}  // namespace Module1
