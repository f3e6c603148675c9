// The X11 facility's operations against a real server: the test runs on an
// Xvfb of its own and looks at the facility's window through a second
// connection of its own, as another client would.
// gtest first: Xlib's macros would clash with its names.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/Platform.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11Facility.h"
#include "saver/frmMain.h"
#include "saver/frmMainDescription.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::int32_t SRCCOPY = 0x00CC0020;
constexpr std::int32_t SRCPAINT = 0x00EE0086;
constexpr std::int32_t HWND_TOPMOST = -1;
constexpr std::int32_t HWND_NOTOPMOST = -2;
constexpr std::int32_t TopmostFlags = 0x43;  // no size, no move, show
constexpr std::int32_t WM_IME_CONTROL = 0x0283;
constexpr std::int32_t IMC_CLOSESTATUSWINDOW = 0x0021;
constexpr std::int32_t IMC_OPENSTATUSWINDOW = 0x0022;

// A small picture in which every pixel has its own colour.
constexpr std::int32_t PictureWidth = 5;
constexpr std::int32_t PictureHeight = 3;
std::uint32_t PictureColour(std::int32_t x, std::int32_t y) {
  return 0x102030u + static_cast<std::uint32_t>(x) * 0x200000u +
         static_cast<std::uint32_t>(y) * 0x002000u;
}

// A 24-bit bottom-up BMP of the picture.
std::vector<unsigned char> PictureBmp() {
  const std::int32_t stride = (PictureWidth * 3 + 3) / 4 * 4;
  std::vector<unsigned char> bmp(54 + static_cast<std::size_t>(stride) *
                                          PictureHeight);
  auto put32 = [&bmp](std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
      bmp[at + static_cast<std::size_t>(i)] =
          static_cast<unsigned char>(value >> (8 * i));
    }
  };
  bmp[0] = 'B';
  bmp[1] = 'M';
  put32(2, static_cast<std::uint32_t>(bmp.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, PictureWidth);
  put32(22, PictureHeight);
  bmp[26] = 1;
  bmp[28] = 24;
  for (std::int32_t y = 0; y < PictureHeight; ++y) {
    for (std::int32_t x = 0; x < PictureWidth; ++x) {
      const std::uint32_t rgb = PictureColour(x, y);
      const std::size_t at = 54 +
                             static_cast<std::size_t>(PictureHeight - 1 - y) *
                                 static_cast<std::size_t>(stride) +
                             static_cast<std::size_t>(x) * 3;
      bmp[at] = static_cast<unsigned char>(rgb);
      bmp[at + 1] = static_cast<unsigned char>(rgb >> 8);
      bmp[at + 2] = static_cast<unsigned char>(rgb >> 16);
    }
  }
  return bmp;
}

const std::vector<unsigned char>& StoredPicture() {
  static const std::vector<unsigned char> bmp = PictureBmp();
  return bmp;
}

const Platform::FormDescription& TestDescription() {
  static const Platform::HolderDescription holders[] = {
      {"PicImg", 0, 3975, 6015, false,
       {StoredPicture().data(), StoredPicture().size()}},
  };
  static const Platform::FormDescription description = {
      "frmTest", "Form1", 0x000000, 0, 2, 3, false, false, {nullptr, 0},
      holders, 1};
  return description;
}

class RecordingEvents final : public Platform::FormEvents {
 public:
  std::vector<std::string> Log;
  std::int16_t CancelToSet = 0;

  void Load() override { Log.push_back("Load"); }
  void Unload(std::int16_t& Cancel) override {
    Log.push_back("Unload");
    Cancel = CancelToSet;
  }
  void KeyDown(std::int16_t& /*KeyCode*/, std::int16_t& Shift) override {
    Log.push_back("KeyDown shift " + std::to_string(Shift));
  }
  void MouseDown(std::int16_t& Button, std::int16_t& /*Shift*/, float& X,
                 float& Y) override {
    Log.push_back("MouseDown " + std::to_string(Button) + " at " +
                  Position(X, Y));
  }
  void MouseMove(std::int16_t& /*Button*/, std::int16_t& /*Shift*/, float& X,
                 float& Y) override {
    Log.push_back("MouseMove at " + Position(X, Y));
  }

 private:
  static std::string Position(float X, float Y) {
    return std::to_string(static_cast<int>(X)) + "," +
           std::to_string(static_cast<int>(Y));
  }
};

void RunXdotool(const std::string& arguments) {
  ASSERT_EQ(std::system(("xdotool " + arguments).c_str()), 0) << arguments;
}

class X11LayerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    X11::ConnectOrExit();
    Observer = XOpenDisplay(nullptr);
    ASSERT_NE(Observer, nullptr);
  }

  void TearDown() override {
    for (Platform::Form* form : Forms) Platform::UnloadFormWindow(*form);
  }

  Platform::Form& NewForm() {
    Platform::Form& form = X11::CreateForm(TestDescription());
    X11::SetFormEvents(form, Events);
    Forms.push_back(&form);
    return form;
  }

  static ::Window Root() { return DefaultRootWindow(Observer); }
  static int ScreenWidth() { return DisplayWidth(Observer, 0); }
  static int ScreenHeight() { return DisplayHeight(Observer, 0); }

  static ::Window WindowOf(Platform::Form& form) {
    return static_cast<::Window>(Platform::GetWindowHandle(form));
  }

  // The root's children, bottom to top.
  static std::vector<::Window> Stacking() {
    ::Window root = None;
    ::Window parent = None;
    ::Window* children = nullptr;
    unsigned int count = 0;
    XQueryTree(Observer, Root(), &root, &parent, &children, &count);
    std::vector<::Window> stacking(children, children + count);
    XFree(children);
    return stacking;
  }

  static bool Exists(::Window window) {
    const std::vector<::Window> stacking = Stacking();
    return std::find(stacking.begin(), stacking.end(), window) !=
           stacking.end();
  }

  static bool OnTop(::Window window) { return Stacking().back() == window; }

  // The screen's pixels in a rectangle, row by row, 0x00RRGGBB.
  static std::vector<std::uint32_t> ScreenPixels(int x, int y,
                                                 unsigned int width,
                                                 unsigned int height) {
    XImage* image =
        XGetImage(Observer, Root(), x, y, width, height, AllPlanes, ZPixmap);
    std::vector<std::uint32_t> pixels;
    for (unsigned int row = 0; row < height; ++row) {
      for (unsigned int column = 0; column < width; ++column) {
        pixels.push_back(static_cast<std::uint32_t>(
            XGetPixel(image, static_cast<int>(column), static_cast<int>(row)) &
            0xFFFFFF));
      }
    }
    XDestroyImage(image);
    return pixels;
  }

  // A plain window of another client, mapped above all others.
  static ::Window MapOtherWindow(int x, int y, unsigned int width,
                                 unsigned int height) {
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = WhitePixel(Observer, 0);
    const ::Window window = XCreateWindow(
        Observer, Root(), x, y, width, height, 0, CopyFromParent, InputOutput,
        CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(Observer, window);
    XSync(Observer, False);
    return window;
  }

  // Dispatches until done() holds, for two seconds at most.
  static bool DispatchUntil(const std::function<bool()>& done) {
    const auto deadline = Clock::now() + std::chrono::seconds(2);
    while (!done()) {
      if (Clock::now() > deadline) return false;
      Platform::DispatchPendingMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

  static bool CursorVisible() {
    XFixesCursorImage* cursor = XFixesGetCursorImage(Observer);
    bool visible = false;
    for (int i = 0; i < cursor->width * cursor->height; ++i) {
      visible = visible || (cursor->pixels[i] >> 24) != 0;
    }
    XFree(cursor);
    return visible;
  }

  static Display* Observer;
  RecordingEvents Events;
  std::vector<Platform::Form*> Forms;
};

Display* X11LayerTest::Observer = nullptr;

TEST(CommandArgumentsTest, JoinsTheArgumentsWithoutProgramOrLeadingBlanks) {
  const struct {
    std::vector<const char*> argv;
    std::string expected;
  } cases[] = {
      {{"gorvix104"}, ""},
      {{"gorvix104", "/s"}, "/s"},
      {{"/opt/saver/gorvix104", "/p", "1234"}, "/p 1234"},
      {{"gorvix104", "", "/s"}, "/s"},
      {{"gorvix104", " \t/c"}, "/c"},
      {{"gorvix104", "/s", " x  y"}, "/s  x  y"},
      {{"gorvix104", "   "}, ""},
  };
  for (const auto& c : cases) {
    X11::KeepCommandLine(static_cast<int>(c.argv.size()), c.argv.data());
    EXPECT_EQ(Platform::GetCommandArguments(), c.expected) << c.argv.size();
  }
}

TEST_F(X11LayerTest, ScreenSizeIsThePixelsTimesFifteen) {
  const Platform::SizeF twips = Platform::GetScreenSizeTwips();
  EXPECT_EQ(twips.Width, static_cast<float>(ScreenWidth() * 15));
  EXPECT_EQ(twips.Height, static_cast<float>(ScreenHeight() * 15));
}

TEST_F(X11LayerTest, HolderSizeIsItsOwnTwipsOverFifteen) {
  Platform::Form& form = NewForm();
  const Platform::SizeF size =
      Platform::GetHolderSize(Platform::GetFormHolder(form, "PicImg", 0));
  EXPECT_EQ(size.Width, 265.0f);
  EXPECT_EQ(size.Height, 401.0f);
}

TEST_F(X11LayerTest, TickCountFollowsTheMilliseconds) {
  const auto before = static_cast<std::uint32_t>(Platform::GetTickCount());
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const auto passed =
      static_cast<std::uint32_t>(Platform::GetTickCount()) - before;
  EXPECT_GE(passed, 50u);
  EXPECT_LT(passed, 5000u);
}

TEST_F(X11LayerTest, CursorPosIsThePointerOnTheRoot) {
  XWarpPointer(Observer, None, Root(), 0, 0, 0, 0, 123, 45);
  XSync(Observer, False);
  Platform::POINT point{};
  EXPECT_NE(Platform::GetCursorPos(&point), 0);
  EXPECT_EQ(point.x, 123);
  EXPECT_EQ(point.y, 45);
}

TEST_F(X11LayerTest, ImeStatusWindowFollowsOnlyItsOwnControlMessages) {
  const std::int32_t handle = Platform::ImmGetDefaultIMEWnd(0);
  EXPECT_NE(handle, 0);
  EXPECT_EQ(Platform::ImmGetDefaultIMEWnd(0), handle);
  EXPECT_TRUE(X11::ImeStatusWindowOpen());
  const struct {
    std::int32_t hWnd, wMsg, wParam;
    bool openAfter;
  } steps[] = {
      {handle, WM_IME_CONTROL, IMC_CLOSESTATUSWINDOW, false},
      {handle, WM_IME_CONTROL, IMC_CLOSESTATUSWINDOW, false},
      {handle + 1, WM_IME_CONTROL, IMC_OPENSTATUSWINDOW, false},
      {handle, WM_IME_CONTROL + 1, IMC_OPENSTATUSWINDOW, false},
      {handle, WM_IME_CONTROL, IMC_OPENSTATUSWINDOW, true},
      {0, WM_IME_CONTROL, IMC_CLOSESTATUSWINDOW, true},
  };
  for (const auto& step : steps) {
    Platform::SendMessageA(step.hWnd, step.wMsg, step.wParam, 0);
    EXPECT_EQ(X11::ImeStatusWindowOpen(), step.openAfter)
        << std::hex << step.hWnd << " " << step.wMsg << " " << step.wParam;
  }
}

TEST_F(X11LayerTest, FormStartsHiddenAndShowsOverTheWholeScreenInBlack) {
  // Something on the screen first, for the window to cover.
  const ::Window below = MapOtherWindow(0, 0, 64, 64);
  Platform::Form& form = NewForm();
  const ::Window window = WindowOf(form);
  XWindowAttributes attributes{};
  XGetWindowAttributes(Observer, window, &attributes);
  EXPECT_EQ(attributes.map_state, IsUnmapped);
  EXPECT_TRUE(attributes.override_redirect);
  EXPECT_EQ(attributes.border_width, 0);

  Platform::SetWindowMaximized(form, 2);
  Platform::ShowFormWindow(form);
  XGetWindowAttributes(Observer, window, &attributes);
  EXPECT_EQ(attributes.map_state, IsViewable);
  EXPECT_EQ(attributes.x, 0);
  EXPECT_EQ(attributes.y, 0);
  EXPECT_EQ(attributes.width, ScreenWidth());
  EXPECT_EQ(attributes.height, ScreenHeight());
  const auto screen = ScreenPixels(0, 0, static_cast<unsigned>(ScreenWidth()),
                                   static_cast<unsigned>(ScreenHeight()));
  EXPECT_EQ(std::count(screen.begin(), screen.end(), 0u),
            static_cast<long>(screen.size()));
  XDestroyWindow(Observer, below);
}

TEST_F(X11LayerTest, ShownWindowHoldsKeyboardAndPointerUntilUnloaded) {
  Platform::Form& form = NewForm();
  Platform::ShowFormWindow(form);
  EXPECT_EQ(XGrabKeyboard(Observer, Root(), False, GrabModeAsync,
                          GrabModeAsync, CurrentTime),
            AlreadyGrabbed);
  EXPECT_EQ(XGrabPointer(Observer, Root(), False, ButtonPressMask,
                         GrabModeAsync, GrabModeAsync, None, None,
                         CurrentTime),
            AlreadyGrabbed);
  Platform::UnloadFormWindow(form);
  EXPECT_EQ(XGrabKeyboard(Observer, Root(), False, GrabModeAsync,
                          GrabModeAsync, CurrentTime),
            GrabSuccess);
  XUngrabKeyboard(Observer, CurrentTime);
  XSync(Observer, False);
}

TEST_F(X11LayerTest, SetWindowPosRefusesWhatItDoesNotOffer) {
  Platform::Form& form = NewForm();
  const std::int32_t handle = Platform::GetWindowHandle(form);
  const struct {
    std::int32_t hWnd, insertAfter, flags;
  } refused[] = {
      {handle + 1, HWND_TOPMOST, TopmostFlags},
      {handle, 0, TopmostFlags},
      {handle, HWND_TOPMOST, TopmostFlags & ~0x2},
      {handle, HWND_NOTOPMOST, TopmostFlags & ~0x1},
  };
  for (const auto& call : refused) {
    EXPECT_EQ(Platform::SetWindowPos(call.hWnd, call.insertAfter, 0, 0, 0, 0,
                                     call.flags),
              0)
        << call.hWnd << " " << call.insertAfter << " " << call.flags;
  }
  XWindowAttributes attributes{};
  XGetWindowAttributes(Observer, WindowOf(form), &attributes);
  EXPECT_EQ(attributes.map_state, IsUnmapped);
}

TEST_F(X11LayerTest, TopmostShowsTheWindowAndKeepsItAboveUntilNotTopmost) {
  Platform::Form& form = NewForm();
  const ::Window window = WindowOf(form);
  EXPECT_NE(Platform::SetWindowPos(Platform::GetWindowHandle(form),
                                   HWND_TOPMOST, 0, 0, 0, 0, TopmostFlags),
            0);
  XWindowAttributes attributes{};
  XGetWindowAttributes(Observer, window, &attributes);
  EXPECT_EQ(attributes.map_state, IsViewable);
  EXPECT_EQ(attributes.width, ScreenWidth());
  EXPECT_TRUE(OnTop(window));

  const ::Window other = MapOtherWindow(10, 10, 50, 50);
  EXPECT_TRUE(DispatchUntil([window] { return OnTop(window); }));

  EXPECT_NE(Platform::SetWindowPos(Platform::GetWindowHandle(form),
                                   HWND_NOTOPMOST, 0, 0, 0, 0, TopmostFlags),
            0);
  XRaiseWindow(Observer, other);
  XSync(Observer, False);
  EXPECT_FALSE(DispatchUntil([window] { return OnTop(window); }));
  XDestroyWindow(Observer, other);
}

TEST_F(X11LayerTest, CursorIsInvisibleOverTheWindowWhileTheCountIsBelowZero) {
  Platform::Form& form = NewForm();
  Platform::ShowFormWindow(form);
  const struct {
    std::int32_t bShow, count;
    bool visible;
  } steps[] = {{0, -1, false}, {0, -2, false}, {1, -1, false}, {1, 0, true},
               {1, 1, true},   {0, 0, true}};
  for (const auto& step : steps) {
    EXPECT_EQ(Platform::ShowCursor(step.bShow), step.count);
    EXPECT_EQ(CursorVisible(), step.visible) << step.count;
  }
}

TEST_F(X11LayerTest, DrawPictureCopiesItWholeCutOffAtTheEdges) {
  Platform::Form& form = NewForm();
  Platform::ShowFormWindow(form);
  Platform::Picture& picture =
      Platform::GetHolderPicture(Platform::GetFormHolder(form, "PicImg", 0));
  const int right = ScreenWidth() - 3;
  const int bottom = ScreenHeight() - 2;
  const struct {
    int x, y;
  } places[] = {{20, 30}, {-2, -1}, {right, bottom}};
  for (const auto& place : places) {
    Platform::DrawPicture(form, picture, static_cast<float>(place.x),
                          static_cast<float>(place.y), SRCCOPY);
  }
  // Read back with a black border around each place.
  for (const auto& place : places) {
    const int left = std::max(place.x - 1, 0);
    const int top = std::max(place.y - 1, 0);
    const int width =
        std::min(place.x + PictureWidth + 1, ScreenWidth()) - left;
    const int height =
        std::min(place.y + PictureHeight + 1, ScreenHeight()) - top;
    const auto shown = ScreenPixels(left, top, static_cast<unsigned>(width),
                                    static_cast<unsigned>(height));
    for (int row = 0; row < height; ++row) {
      for (int column = 0; column < width; ++column) {
        const int x = left + column - place.x;
        const int y = top + row - place.y;
        const bool inside =
            x >= 0 && x < PictureWidth && y >= 0 && y < PictureHeight;
        EXPECT_EQ(shown[static_cast<std::size_t>(row * width + column)],
                  inside ? PictureColour(x, y) : 0u)
            << "at " << place.x << "," << place.y << " pixel " << x << ","
            << y;
      }
    }
  }
}

TEST_F(X11LayerTest, DrawPictureWithAnotherRasterOperationDrawsNothing) {
  Platform::Form& form = NewForm();
  Platform::ShowFormWindow(form);
  Platform::DrawPicture(
      form,
      Platform::GetHolderPicture(Platform::GetFormHolder(form, "PicImg", 0)),
      0, 0, SRCPAINT);
  const auto shown = ScreenPixels(0, 0, PictureWidth, PictureHeight);
  EXPECT_EQ(std::count(shown.begin(), shown.end(), 0u),
            static_cast<long>(shown.size()));
}

TEST_F(X11LayerTest, ExposedPartOfAPictureTurnsBlack) {
  Platform::Form& form = NewForm();
  Platform::ShowFormWindow(form);
  Platform::DrawPicture(
      form,
      Platform::GetHolderPicture(Platform::GetFormHolder(form, "PicImg", 0)),
      0, 0, SRCCOPY);
  const ::Window other = MapOtherWindow(0, 0, 2, 2);
  XDestroyWindow(Observer, other);
  XSync(Observer, False);
  Platform::DispatchPendingMessages();
  const auto shown = ScreenPixels(0, 0, 3, 1);
  EXPECT_EQ(shown, (std::vector<std::uint32_t>{0, 0, PictureColour(2, 0)}));
}

TEST_F(X11LayerTest, InputIsRaisedOnlyInsideDispatch) {
  Platform::Form& form = NewForm();
  RunXdotool("mousemove 200 100");
  Platform::ShowFormWindow(form);
  ASSERT_TRUE(DispatchUntil([this] { return !Events.Log.empty(); }));
  // Shown under the pointer, the window reports it where it stands.
  EXPECT_EQ(Events.Log, std::vector<std::string>{"MouseMove at 200,100"});
  const struct {
    const char* xdotool;
    const char* raised;
  } inputs[] = {
      {"key a", "KeyDown shift 0"},
      {"keydown shift key a keyup shift", "KeyDown shift 1"},
      {"mousemove 201 100", "MouseMove at 201,100"},
      {"click 1", "MouseDown 1 at 201,100"},
      {"click 3", "MouseDown 2 at 201,100"},
      {"click 2", "MouseDown 4 at 201,100"},
  };
  for (const auto& input : inputs) {
    Events.Log.clear();
    RunXdotool(input.xdotool);
    XSync(Observer, False);
    EXPECT_TRUE(Events.Log.empty()) << "raised outside dispatch";
    EXPECT_TRUE(DispatchUntil([this, &input] {
      return !Events.Log.empty() && Events.Log.back() == input.raised;
    })) << input.xdotool;
  }
  // The wheel and the side buttons raise nothing; the key after them
  // shows that the dispatch ran.
  Events.Log.clear();
  RunXdotool("click 4 click 5 click 8 key a");
  EXPECT_TRUE(DispatchUntil([this] {
    return !Events.Log.empty() && Events.Log.back() == "KeyDown shift 0";
  }));
  EXPECT_EQ(Events.Log, std::vector<std::string>{"KeyDown shift 0"});
}

TEST_F(X11LayerTest, DispatchWithNothingPendingReturnsAtOnce) {
  Platform::Form& form = NewForm();
  Platform::ShowFormWindow(form);
  DispatchUntil([] { return true; });
  const auto start = Clock::now();
  for (int i = 0; i < 100; ++i) Platform::DispatchPendingMessages();
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
}

TEST_F(X11LayerTest, UnloadRaisesUnloadThenDestroysTheWindowShownOrNot) {
  for (bool shown : {false, true}) {
    Events.Log.clear();
    Platform::Form& form = NewForm();
    const ::Window window = WindowOf(form);
    if (shown) Platform::ShowFormWindow(form);
    Platform::UnloadFormWindow(form);
    EXPECT_EQ(Events.Log, std::vector<std::string>{"Unload"});
    EXPECT_FALSE(Exists(window)) << shown;
  }
}

TEST_F(X11LayerTest, UnloadCancelledByTheHandlerKeepsTheWindow) {
  Platform::Form& form = NewForm();
  const ::Window window = WindowOf(form);
  Events.CancelToSet = -1;
  Platform::UnloadFormWindow(form);
  EXPECT_TRUE(Exists(window));
  Events.CancelToSet = 0;
  Platform::UnloadFormWindow(form);
  EXPECT_FALSE(Exists(window));
  EXPECT_EQ(Events.Log, (std::vector<std::string>{"Unload", "Unload"}));
}

TEST_F(X11LayerTest, WindowDestroyedElsewhereCanStillBeDrawnOnAndUnloaded) {
  Platform::Form& form = NewForm();
  Platform::ShowFormWindow(form);
  XDestroyWindow(Observer, WindowOf(form));
  XSync(Observer, False);
  // Before any dispatch has seen the DestroyNotify: a draw that races it,
  // then the unload, fail on the server and report nothing.
  Platform::Picture& picture =
      Platform::GetHolderPicture(Platform::GetFormHolder(form, "PicImg", 0));
  Platform::DrawPicture(form, picture, 0, 0, SRCCOPY);
  Platform::ShowCursor(0);
  Platform::ShowCursor(1);
  Platform::UnloadFormWindow(form);
  EXPECT_EQ(Events.Log, std::vector<std::string>{"Unload"});
}

TEST_F(X11LayerTest, ErrorAboutAnotherResourceStillGetsXlibsReportAndExit) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  NewForm();
  const ::Window gone = MapOtherWindow(0, 0, 8, 8);
  XDestroyWindow(Observer, gone);
  XSync(Observer, False);
  EXPECT_EXIT(
      {
        XMapWindow(X11::TheDisplay(), gone);
        XSync(X11::TheDisplay(), False);
      },
      testing::ExitedWithCode(1), "X Error of failed request: +BadWindow");
}

// frmMain's own handlers, with a look at the facility's state whenever a
// key reaches them.
class WatchedSaver final : public Platform::FormEvents {
 public:
  explicit WatchedSaver(Platform::Form& form) : Saver(form) {}
  std::function<void()> AtKey;

  void Load() override { Saver.Load(); }
  void Unload(std::int16_t& Cancel) override { Saver.Unload(Cancel); }
  void KeyDown(std::int16_t& KeyCode, std::int16_t& Shift) override {
    AtKey();
    Saver.KeyDown(KeyCode, Shift);
  }
  void MouseDown(std::int16_t& Button, std::int16_t& Shift, float& X,
                 float& Y) override {
    Saver.MouseDown(Button, Shift, X, Y);
  }
  void MouseMove(std::int16_t& Button, std::int16_t& Shift, float& X,
                 float& Y) override {
    Saver.MouseMove(Button, Shift, X, Y);
  }

 private:
  frmMain Saver;
};

TEST_F(X11LayerTest, SaverCallsHaveTheirEffectsOnTheFacility) {
  const char* argv[] = {"gorvix104", "/s"};
  X11::KeepCommandLine(2, argv);
  Platform::Form& form = X11::CreateForm(frmMainDescription);
  Forms.push_back(&form);
  WatchedSaver saver(form);
  X11::SetFormEvents(form, saver);
  bool imeOpenAtKey = true;
  bool cursorVisibleAtKey = true;
  bool onTopAtKey = false;
  saver.AtKey = [&] {
    imeOpenAtKey = X11::ImeStatusWindowOpen();
    cursorVisibleAtKey = CursorVisible();
    onTopAtKey = OnTop(WindowOf(form));
  };
  RunXdotool("sleep 0.5 key a &");
  saver.Load();
  EXPECT_FALSE(imeOpenAtKey);
  EXPECT_FALSE(cursorVisibleAtKey);
  EXPECT_TRUE(onTopAtKey);
  EXPECT_TRUE(X11::ImeStatusWindowOpen());
  EXPECT_FALSE(Exists(WindowOf(form)));
  // Hidden once and shown once: the count is back at 0.
  EXPECT_EQ(Platform::ShowCursor(0), -1);
  Platform::ShowCursor(1);
}

}  // namespace
