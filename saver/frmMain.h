#pragma once

#include <cstdint>

#include "platform/Platform.h"

// The saver's one window: a black full-screen surface that shows a pose at
// a random place, erases it, and ends after the user's first input.
class frmMain final : public Platform::FormEvents {
 public:
  explicit frmMain(Platform::Form& Window);

  void Load() override;
  void Unload(std::int16_t& Cancel) override;
  void KeyDown(std::int16_t& KeyCode, std::int16_t& Shift) override;
  void MouseDown(std::int16_t& Button, std::int16_t& Shift, float& X,
                 float& Y) override;
  void MouseMove(std::int16_t& Button, std::int16_t& Shift, float& X,
                 float& Y) override;

  // 0 from start-up; -1 once input asks the saver to end.
  std::int16_t EndRequested = 0;
  // Where the cursor was before the window was shown, in screen pixels.
  Platform::POINT StartCursorPos{};

 private:
  void SetImeStatusWindow(const std::int16_t& bOpen);

  Platform::Holder& PicImg(std::int16_t Index);
  Platform::Holder& PicBlack();

  Platform::Form& Me;
};
