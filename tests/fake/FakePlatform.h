// A scripted platform for the saver's tests: the test sets the screen, the
// command line and the random values, drives the tick counter and queues
// input for given moments; the fake logs every operation it is asked for
// and keeps a model of the screen's pixels.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Platform.h"

namespace Fake {

struct Input {
  enum class Kind { Key, Button, Move, Close };
  Kind What;
  std::int16_t Code = 0;  // key code or button
  std::int16_t Shift = 0;
  float X = 0;
  float Y = 0;
};

Input KeyPress(std::int16_t KeyCode, std::int16_t Shift = 0);
Input ButtonPress(std::int16_t Button, float X, float Y);
Input PointerAt(float X, float Y);
// What Windows sends at log-off or shut-down.
Input CloseRequest();

// How a run ended.
struct RunEnd {
  int ExitCode = 0;
  bool EndedByEndProgramNow = false;
  bool LoadReturned = false;
};

class World {
 public:
  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // --- settings ---
  bool PreviousInstance = false;
  std::string Arguments = "/s";
  std::int32_t ScreenWidthPixels = 1024;
  std::int32_t ScreenHeightPixels = 768;
  Platform::POINT Cursor{512, 384};
  std::int32_t ImeWindowHandle = 0x5150;
  std::int32_t SetWindowPosResult = 1;
  // Values NextRandom gives in turn; 0 once they run out.
  std::deque<float> RandomValues;

  // Set to report a screen size in twips that is not whole pixels.
  std::optional<Platform::SizeF> ScreenTwips;

  // --- time: the first GetTickCount reading is StartTick at 0 ms; each
  // later reading moves the clock on by TickStep ---
  std::int32_t StartTick = 0;
  std::int32_t TickStep = 1;
  // A run that goes on longer than this is stopped as a failure.
  std::int64_t RunLimitMs = 600000;
  // Queues input for the first dispatch once the clock has reached AtMs.
  void At(std::int64_t AtMs, Input input);

  // Creates the window from Description, raises Load on the handlers that
  // Handlers makes for it, and reports how the process ended.
  RunEnd Run(const Platform::FormDescription& Description,
             const std::function<Platform::FormEvents&(Platform::Form&)>&
                 Handlers);
  // Creates the window, hidden, and hands it to Use without raising Load.
  void WithForm(const Platform::FormDescription& Description,
                const std::function<void(Platform::Form&)>& Use);

  // --- observations ---
  // Every operation in order; runs of one entry are joined as "entry xN".
  std::vector<std::string> Log;
  std::int32_t CursorDisplayCount = 0;
  bool ImeStatusOpen = true;
  bool WindowShown = false;
  bool WindowTopmost = false;
  bool WindowDestroyed = false;
  std::int16_t WindowState = 0;
  int UnloadEvents = 0;
  // The clock at the last GetTickCount reading, in ms from the first.
  std::int64_t NowMs = 0;
  // The screen, row by row, 0x00RRGGBB; the desktop until the window shows.
  static constexpr std::uint32_t DesktopColour = 0x336699;
  std::vector<std::uint32_t> Screen;
  std::uint32_t PixelAt(std::int32_t x, std::int32_t y) const;
  // Called after every DrawPicture, with the picture's holder name.
  std::function<void(const std::string& Holder, std::int32_t X,
                     std::int32_t Y)>
      AfterDraw;

  // --- used by the fake's platform operations ---
  void Record(const std::string& Entry);
  std::int32_t ReadTick();
  void DeliverPendingInput();
  Platform::Form* TheForm = nullptr;

 private:
  struct Pending {
    std::int64_t AtMs;
    Input What;
  };
  std::vector<Pending> Queue;
  bool ClockStarted = false;
};

// The world the platform operations act on; set while a World lives.
World& Current();

}  // namespace Fake
