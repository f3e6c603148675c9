#include "saver/frmMain.h"

#include <cctype>
#include <cmath>
#include <string>

#include "saver/Module1.h"

namespace {

constexpr std::int16_t True = -1;
constexpr std::int16_t False = 0;
constexpr std::int16_t vbMaximized = 2;
constexpr std::int32_t SRCCOPY = 0x00CC0020;
constexpr std::int32_t WM_IME_CONTROL = 0x0283;
constexpr std::int32_t IMC_CLOSESTATUSWINDOW = 0x0021;
constexpr std::int32_t IMC_OPENSTATUSWINDOW = 0x0022;
// The screen is measured in twips; the saver always counts 15 to a pixel.
constexpr std::int32_t TwipsPerPixel = 15;
constexpr std::uint32_t WaitMilliseconds = 1000;

// The largest left or top position that keeps a holder-sized area on a
// screen of the given extent; may be negative on a tiny screen.
std::int32_t LargestPosition(float ScreenTwips, float HolderPixels) {
  const double Difference = static_cast<double>(ScreenTwips) / TwipsPerPixel -
                            static_cast<double>(HolderPixels);
  // Rounds to nearest, ties to even, in the default rounding mode.
  return static_cast<std::int32_t>(std::nearbyint(Difference));
}

// floor(Count * r + Lower): the product is exact in double precision.
double RandomStep(double Count, float r, double Lower) {
  return std::floor(Count * static_cast<double>(r) + Lower);
}

// The tick counter wraps; the unsigned difference stays right across both
// the signed and the unsigned wrap.
bool MoreThanWaitAfter(std::int32_t Reading, std::int32_t WaitStart) {
  return static_cast<std::uint32_t>(Reading) -
             static_cast<std::uint32_t>(WaitStart) >
         WaitMilliseconds;
}

bool IsSaverCommand(const std::string& Arguments) {
  std::string FirstTwo = Arguments.substr(0, 2);
  for (char& c : FirstTwo) {
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return FirstTwo == "/S";
}

}  // namespace

frmMain::frmMain(Platform::Form& Window) : Me(Window) {}

Platform::Holder& frmMain::PicImg(std::int16_t Index) {
  return Platform::GetFormHolder(Me, "PicImg", Index);
}

Platform::Holder& frmMain::PicBlack() {
  return Platform::GetFormHolder(Me, "PicBlack", Platform::NoIndex);
}

void frmMain::Load() {
  if (Platform::PreviousInstanceRunning()) {
    Platform::EndProgramNow();
  }
  EndRequested = 0;
  Platform::GetCursorPos(&StartCursorPos);

  // Each bound reads the holder's size first, then the screen's.
  const std::int32_t MinX = 0;
  const float HolderWidth = Platform::GetHolderSize(PicImg(1)).Width;
  const std::int32_t MaxX =
      LargestPosition(Platform::GetScreenSizeTwips().Width, HolderWidth);
  const std::int32_t MinY = 0;
  const float HolderHeight = Platform::GetHolderSize(PicImg(1)).Height;
  const std::int32_t MaxY =
      LargestPosition(Platform::GetScreenSizeTwips().Height, HolderHeight);
  const std::int16_t MinPose = 0;
  const std::int16_t MaxPose = 1;

  Platform::ShowCursor(0);

  if (!IsSaverCommand(Platform::GetCommandArguments())) {
    Platform::UnloadFormWindow(Me);
    return;
  }

  Platform::SetWindowMaximized(Me, vbMaximized);
  Platform::ShowFormWindow(Me);
  Module1::SetFormTopmost(Me, 1);
  SetImeStatusWindow(False);

  std::int32_t PoseX = 0;
  std::int32_t PoseY = 0;
  std::int16_t PoseIndex = 0;
  std::int32_t WaitStart = 0;
  float r = 0;

  // Busy-waits, dispatching messages, until more than a second has passed.
  auto Wait = [&WaitStart] {
    WaitStart = Platform::GetTickCount();
    while (!MoreThanWaitAfter(Platform::GetTickCount(), WaitStart)) {
      Platform::DispatchPendingMessages();
    }
  };

  do {
    Platform::ReseedRandomFromClock();
    r = Platform::NextRandom();
    PoseX = static_cast<std::int32_t>(
        RandomStep(static_cast<double>(MaxX - MinX + 1), r, MinX));
    Platform::ReseedRandomFromClock();
    r = Platform::NextRandom();
    PoseY = static_cast<std::int32_t>(
        RandomStep(static_cast<double>(MaxY - MinY + 1), r, MinY));
    Platform::ReseedRandomFromClock();
    r = Platform::NextRandom();
    PoseIndex = static_cast<std::int16_t>(RandomStep(
        static_cast<std::int16_t>(MaxPose - MinPose + 1), r, MinPose));

    Platform::DrawPicture(Me, Platform::GetHolderPicture(PicImg(PoseIndex)),
                          static_cast<float>(PoseX), static_cast<float>(PoseY),
                          SRCCOPY);
    Wait();
    Platform::DrawPicture(Me, Platform::GetHolderPicture(PicBlack()),
                          static_cast<float>(PoseX), static_cast<float>(PoseY),
                          SRCCOPY);
    Wait();
    Platform::DispatchPendingMessages();
  } while (EndRequested != -1);

  Platform::UnloadFormWindow(Me);
}

void frmMain::Unload(std::int16_t& /*Cancel*/) {
  SetImeStatusWindow(True);
  Platform::ShowCursor(1);
}

void frmMain::KeyDown(std::int16_t& /*KeyCode*/, std::int16_t& /*Shift*/) {
  EndRequested = -1;
}

void frmMain::MouseDown(std::int16_t& /*Button*/, std::int16_t& /*Shift*/,
                        float& /*X*/, float& /*Y*/) {
  EndRequested = -1;
}

void frmMain::MouseMove(std::int16_t& /*Button*/, std::int16_t& /*Shift*/,
                        float& X, float& Y) {
  // Both tests are made, and joined without short-circuit.
  const bool Moved = (static_cast<double>(X) !=
                      static_cast<double>(StartCursorPos.x)) |
                     (static_cast<double>(Y) !=
                      static_cast<double>(StartCursorPos.y));
  if (Moved) {
    EndRequested = -1;
  }
}

void frmMain::SetImeStatusWindow(const std::int16_t& bOpen) {
  const std::int32_t hIME = Platform::ImmGetDefaultIMEWnd(0);
  const std::int32_t Command =
      bOpen != 0 ? IMC_OPENSTATUSWINDOW : IMC_CLOSESTATUSWINDOW;
  Platform::SendMessageA(hIME, WM_IME_CONTROL, Command, 0);
}
