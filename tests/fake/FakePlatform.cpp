/*
 * Implements the platform operations on top of one registered World, so the saver's code runs
 * without a real window, clock or screen. Run builds the form, obtains its event handlers and
 * calls Load; the operations called from there act on the World and, as a rule, log themselves.
 * Queued input reaches the handlers only when the code dispatches messages, and time moves only
 * when it reads the tick counter. The end of the process is an exception that unwinds to Run,
 * which turns it into a RunEnd. A World must exist first, since Current throws without one.
 */
#include "tests/fake/FakePlatform.h"

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace Platform {

class Picture {
 public:
  std::string Label;
  StoredBitmap Bitmap;
};

class Holder {
 public:
  const HolderDescription* Description;
  Picture Kept;
};

class Form {
 public:
  const FormDescription* Description = nullptr;
  // Null until Run sets it; a form made by WithForm never gets handlers, so it must not be
  // unloaded.
  FormEvents* Events = nullptr;
  std::vector<std::unique_ptr<Holder>> Holders;
};

}  // namespace Platform

namespace Fake {

namespace {

World* TheWorld = nullptr;

// Thrown to end the process from inside the saver's code.
struct ProcessEnded {
  int ExitCode;
  bool ByEndProgramNow;
};

std::string HolderLabel(const Platform::HolderDescription& holder) {
  return holder.Index == Platform::NoIndex
             ? std::string(holder.Name)
             : std::string(holder.Name) + " " + std::to_string(holder.Index);
}

std::string Hex(std::int32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(value));
  return text;
}

std::string Number(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
  return text;
}

}  // namespace

Input KeyPress(std::int16_t KeyCode, std::int16_t Shift) {
  return {Input::Kind::Key, KeyCode, Shift, 0, 0};
}
Input ButtonPress(std::int16_t Button, float X, float Y) {
  return {Input::Kind::Button, Button, 0, X, Y};
}
Input PointerAt(float X, float Y) { return {Input::Kind::Move, 0, 0, X, Y}; }
Input CloseRequest() { return {Input::Kind::Close}; }

World::World() {
  // Throwing from the constructor means the destructor never runs for the refused World, so the
  // first one stays registered.
  if (TheWorld != nullptr) throw std::logic_error("one fake world at a time");
  TheWorld = this;
}

World::~World() { TheWorld = nullptr; }

World& Current() {
  if (TheWorld == nullptr) throw std::logic_error("no fake world");
  return *TheWorld;
}

void World::At(std::int64_t AtMs, Input input) {
  Queue.push_back({AtMs, input});
}

// Joins repeats by rewriting the last entry: a second NextRandom turns it into "NextRandom x2",
// and a third finds the prefix "NextRandom x", reads 2 and writes x3. Only the last entry is
// looked at, so a different entry in between starts a new run.
void World::Record(const std::string& Entry) {
  if (!Log.empty()) {
    std::string& last = Log.back();
    if (last == Entry) {
      last = Entry + " x2";
      return;
    }
    const std::string prefix = Entry + " x";
    if (last.compare(0, prefix.size(), prefix) == 0) {
      last = prefix + std::to_string(std::stoi(last.substr(prefix.size())) + 1);
      return;
    }
  }
  Log.push_back(Entry);
}

// The first reading leaves the clock at 0, so with a TickStep of 5 the third one gives StartTick +
// 10. Past RunLimitMs it throws a runtime_error, which Run does not catch, so a loop that keeps
// reading the clock fails the test instead of hanging it.
std::int32_t World::ReadTick() {
  if (ClockStarted) NowMs += TickStep;
  ClockStarted = true;
  if (NowMs > RunLimitMs) throw std::runtime_error("the saver never ended");
  // The counter wraps like the real one.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(StartTick) +
                                   static_cast<std::uint32_t>(NowMs));
}

std::uint32_t World::PixelAt(std::int32_t x, std::int32_t y) const {
  return Screen.at(static_cast<std::size_t>(y) *
                       static_cast<std::size_t>(ScreenWidthPixels) +
                   static_cast<std::size_t>(x));
}

void World::DeliverPendingInput() {
  // Input reaches only a window that is on the screen.
  if (TheForm == nullptr || !WindowShown || WindowDestroyed) return;
  // Due input leaves the queue before any handler runs, since a handler may itself dispatch
  // messages or queue more input, which could deliver an event twice or invalidate the iterator.
  // Events go out in the order they were queued, not sorted by AtMs.
  std::vector<Pending> due;
  for (auto it = Queue.begin(); it != Queue.end();) {
    if (it->AtMs <= NowMs) {
      due.push_back(*it);
      it = Queue.erase(it);
    } else {
      ++it;
    }
  }
  Platform::FormEvents& events = *TheForm->Events;
  for (Pending& pending : due) {
    Input& in = pending.What;
    switch (in.What) {
      case Input::Kind::Key:
        Record("> KeyDown");
        events.KeyDown(in.Code, in.Shift);
        break;
      case Input::Kind::Button:
        Record("> MouseDown");
        events.MouseDown(in.Code, in.Shift, in.X, in.Y);
        break;
      case Input::Kind::Move:
        Record("> MouseMove(" + Number(in.X) + ", " + Number(in.Y) + ")");
        events.MouseMove(in.Code, in.Shift, in.X, in.Y);
        break;
      case Input::Kind::Close:
        // As the real facilities do: the window is unloaded at once and
        // the process ends normally.
        Record("> Close");
        // Runs the Unload handler first. If that handler calls EndProgramNow, its exception leaves
        // from here and the run counts as ended that way; otherwise the throw below ends it, even
        // if Cancel was set.
        Platform::UnloadFormWindow(*TheForm);
        throw ProcessEnded{0, false};
    }
  }
}

namespace {

// The form points into Description, which must outlive it. Holders are added in description order,
// which GetFormHolder relies on, and each is allocated separately so references to it stay valid
// while the vector grows.
void Create(Platform::Form& form, const Platform::FormDescription& Description) {
  form.Description = &Description;
  for (std::size_t i = 0; i < Description.HolderCount; ++i) {
    const Platform::HolderDescription& d = Description.Holders[i];
    form.Holders.push_back(std::make_unique<Platform::Holder>(Platform::Holder{
        &d, Platform::Picture{HolderLabel(d),
                              Platform::ReadStoredBitmap(d.Picture)}}));
  }
}

}  // namespace

void World::WithForm(const Platform::FormDescription& Description,
                     const std::function<void(Platform::Form&)>& Use) {
  Platform::Form form;
  Create(form, Description);
  Use(form);
}

RunEnd World::Run(
    const Platform::FormDescription& Description,
    const std::function<Platform::FormEvents&(Platform::Form&)>& Handlers) {
  Screen.assign(static_cast<std::size_t>(ScreenWidthPixels) *
                    static_cast<std::size_t>(ScreenHeightPixels),
                DesktopColour);
  Platform::Form form;
  Create(form, Description);
  WindowState = Description.WindowState;
  TheForm = &form;
  form.Events = &Handlers(form);
  RunEnd end;
  try {
    form.Events->Load();
    // Reached only if Load returns; a ProcessEnded skips it and fills in the other fields instead.
    // Other exceptions pass on to the caller.
    end.LoadReturned = true;
  } catch (const ProcessEnded& ended) {
    end.ExitCode = ended.ExitCode;
    end.EndedByEndProgramNow = ended.ByEndProgramNow;
  }
  TheForm = nullptr;
  return end;
}

}  // namespace Fake

namespace Platform {

using Fake::Current;

std::int32_t GetCursorPos(POINT* lpPoint) {
  Current().Record("GetCursorPos");
  *lpPoint = Current().Cursor;
  return 1;
}

std::int32_t ShowCursor(std::int32_t bShow) {
  Current().Record("ShowCursor(" + std::to_string(bShow) + ")");
  Current().CursorDisplayCount += bShow != 0 ? 1 : -1;
  return Current().CursorDisplayCount;
}

std::int32_t SetWindowPos(std::int32_t hWnd, std::int32_t hWndInsertAfter,
                          std::int32_t X, std::int32_t Y, std::int32_t cx,
                          std::int32_t cy, std::int32_t wFlags) {
  Fake::World& world = Current();
  world.Record("SetWindowPos(" + Fake::Hex(hWnd) + ", " +
               std::to_string(hWndInsertAfter) + ", " + std::to_string(X) +
               ", " + std::to_string(Y) + ", " + std::to_string(cx) + ", " +
               std::to_string(cy) + ", " + Fake::Hex(wFlags) + ")");
  // Insert-after values other than -1 and -2 leave the topmost flag alone. The changes happen
  // whatever SetWindowPosResult says, and showing the window here does not repaint Screen, unlike
  // ShowFormWindow.
  if (hWndInsertAfter == -1) world.WindowTopmost = true;
  if (hWndInsertAfter == -2) world.WindowTopmost = false;
  if ((wFlags & 0x40) != 0) world.WindowShown = true;
  return world.SetWindowPosResult;
}

std::int32_t SendMessageA(std::int32_t hWnd, std::int32_t wMsg,
                          std::int32_t wParam, std::int32_t lParam) {
  Fake::World& world = Current();
  world.Record("SendMessageA(" + Fake::Hex(hWnd) + ", " + Fake::Hex(wMsg) +
               ", " + Fake::Hex(wParam) + ", " + std::to_string(lParam) + ")");
  if (hWnd == world.ImeWindowHandle && wMsg == 0x0283) {
    if (wParam == 0x22) world.ImeStatusOpen = true;
    if (wParam == 0x21) world.ImeStatusOpen = false;
  }
  return 0;
}

// Not logged, so polling the clock does not break up runs of equal entries.
std::int32_t GetTickCount() { return Current().ReadTick(); }

std::int32_t ImmGetDefaultIMEWnd(std::int32_t hWnd) {
  Current().Record("ImmGetDefaultIMEWnd(" + std::to_string(hWnd) + ")");
  return Current().ImeWindowHandle;
}

bool PreviousInstanceRunning() {
  Current().Record("PreviousInstanceRunning");
  return Current().PreviousInstance;
}

void EndProgramNow() {
  Current().Record("EndProgramNow");
  // Throwing keeps control from returning to the caller; no Unload event is raised on this path.
  throw Fake::ProcessEnded{0, true};
}

SizeF GetScreenSizeTwips() {
  Current().Record("GetScreenSizeTwips");
  // The override wins; without it, 15 twips per pixel turn 1024 x 768 into 15360 x 11520.
  if (Current().ScreenTwips) return *Current().ScreenTwips;
  return {static_cast<float>(Current().ScreenWidthPixels * 15),
          static_cast<float>(Current().ScreenHeightPixels * 15)};
}

SizeF GetHolderSize(Holder& holder) {
  Current().Record("GetHolderSize(" + holder.Kept.Label + ")");
  return {holder.Description->WidthPixels(),
          holder.Description->HeightPixels()};
}

std::string GetCommandArguments() {
  Current().Record("GetCommandArguments");
  return Current().Arguments;
}

void SetWindowMaximized(Form& /*form*/, std::int16_t WindowState) {
  Current().Record("SetWindowMaximized(" + std::to_string(WindowState) + ")");
  Current().WindowState = WindowState;
}

void ShowFormWindow(Form& form) {
  Fake::World& world = Current();
  world.Record("ShowFormWindow");
  world.WindowShown = true;
  world.Screen.assign(world.Screen.size(),
                      RgbOfColour(form.Description->BackColor));
}

std::int32_t GetWindowHandle(Form& /*form*/) {
  Current().Record("GetWindowHandle");
  return 0x10040;
}

void ReseedRandomFromClock() { Current().Record("ReseedRandomFromClock"); }

float NextRandom() {
  Fake::World& world = Current();
  world.Record("NextRandom");
  if (world.RandomValues.empty()) return 0.0f;
  const float r = world.RandomValues.front();
  world.RandomValues.pop_front();
  return r;
}

Picture& GetHolderPicture(Holder& holder) {
  Current().Record("GetHolderPicture(" + holder.Kept.Label + ")");
  return holder.Kept;
}

void DrawPicture(Form& /*form*/, Picture& picture, float X, float Y,
                 std::int32_t Opcode) {
  Fake::World& world = Current();
  world.Record("DrawPicture(" + picture.Label + ", " + Fake::Number(X) + ", " +
               Fake::Number(Y) + ", " + Fake::Hex(Opcode) + ")");
  // The cast drops the fraction towards zero, so 10.7 becomes 10 and -3.5 becomes -3; the log
  // entry above is made from the untruncated position.
  const auto left = static_cast<std::int32_t>(X);
  const auto top = static_cast<std::int32_t>(Y);
  const StoredBitmap& bitmap = picture.Bitmap;
  for (std::int32_t y = 0; y < bitmap.Height; ++y) {
    for (std::int32_t x = 0; x < bitmap.Width; ++x) {
      const std::int32_t sx = left + x;
      const std::int32_t sy = top + y;
      // Clips pixel by pixel; without it, column -1 would write into the end of the row above.
      if (sx < 0 || sy < 0 || sx >= world.ScreenWidthPixels ||
          sy >= world.ScreenHeightPixels) {
        continue;
      }
      world.Screen[static_cast<std::size_t>(sy) *
                       static_cast<std::size_t>(world.ScreenWidthPixels) +
                   static_cast<std::size_t>(sx)] = bitmap.RgbAt(x, y);
    }
  }
  if (world.AfterDraw) world.AfterDraw(picture.Label, left, top);
}

void DispatchPendingMessages() {
  Current().Record("DispatchPendingMessages");
  Current().DeliverPendingInput();
}

void UnloadFormWindow(Form& form) {
  Fake::World& world = Current();
  world.Record("UnloadFormWindow");
  std::int16_t Cancel = 0;
  world.Record("> Unload");
  // Counted before the handler runs, so an Unload that ends the program by throwing still shows up
  // here, with WindowDestroyed left false.
  ++world.UnloadEvents;
  form.Events->Unload(Cancel);
  if (Cancel == 0) {
    world.WindowDestroyed = true;
    world.WindowShown = false;
  }
}

Holder& GetFormHolder(Form& form, const char* Name, std::int16_t Index) {
  return *form.Holders.at(HolderPosition(*form.Description, Name, Index));
}

}  // namespace Platform
