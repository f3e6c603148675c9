/*
 * Runs the saver against a fake platform and judges it by the log of platform calls, the simulated
 * screen and the state left behind. A test first sets up the world: command line, screen size,
 * random values, clock and timed inputs. RunSaver then plays the whole run inside one call, and
 * the checks read the results afterwards. The saver repeats its passes until input asks for an
 * end, so a test that starts it also schedules a key, a click, a movement or a close request.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "saver/Module1.h"
#include "saver/frmMain.h"
#include "tests/fake/FakePlatform.h"
#include "tests/fake/TestForm.h"

namespace {

using Fake::ButtonPress;
using Fake::KeyPress;
using Fake::PointerAt;
using Strings = std::vector<std::string>;

// 1 - 2^-24, the largest float below 1. It reaches the top of a range without passing it:
// floor(760 * r) is 759.
constexpr float JustBelowOne = 0.99999994f;
// The whole log entry has to match: the fake's IME window handle 0x5150, WM_IME_CONTROL, then 0x21
// to close or 0x22 to open.
const std::string CloseIme = "SendMessageA(0x5150, 0x283, 0x21, 0)";
const std::string OpenIme = "SendMessageA(0x5150, 0x283, 0x22, 0)";

bool StartsWith(const std::string& text, const std::string& prefix) {
  // A text shorter than the prefix compares unequal, so short entries need no length check.
  return text.compare(0, prefix.size(), prefix) == 0;
}

// Kept apart from the GoogleTest bases so that plain and parameterised fixtures can both inherit
// it. GoogleTest builds a new fixture for each test, so no log or world state carries over.
class SaverRun {
 public:
  Fake::World world;
  // Owns the handlers, since the world is handed just a reference to them. Declared after world,
  // it is destroyed before it.
  std::unique_ptr<frmMain> form;

  // Set up the world before this call: Load holds the saver's whole loop, so settings made later
  // come too late for the run.
  Fake::RunEnd RunSaver() {
    return world.Run(Fake::TestFormDescription(),
                     [this](Platform::Form& window) -> Platform::FormEvents& {
                       form = std::make_unique<frmMain>(window);
                       return *form;
                     });
  }

  // Compares whole entries, so a drawing matches only with the right holder, position and raster
  // operation. It tells nothing about order or number.
  bool Logged(const std::string& entry) const {
    return std::find(world.Log.begin(), world.Log.end(), entry) !=
           world.Log.end();
  }

  int PosesDrawn() const {
    return static_cast<int>(
        std::count_if(world.Log.begin(), world.Log.end(), [](auto& entry) {
          // The prefix stops before the index, so PicImg 0 and PicImg 1 both count while the
          // erasing PicBlack does not. A pass draws one pose, so this is also the number of passes
          // begun.
          return StartsWith(entry, "DrawPicture(PicImg");
        }));
  }

  // Dispatches logged after the first entry starting with From and before
  // the next one starting with To; input events in between are skipped.
  int DispatchesBetween(const std::string& From, const std::string& To) const {
    // From has to be in the log, because the walk starts at the entry after it.
    auto at = std::find_if(world.Log.begin(), world.Log.end(),
                           [&](auto& entry) { return StartsWith(entry, From); });
    int dispatches = 0;
    for (++at; at != world.Log.end() && !StartsWith(*at, To); ++at) {
      if (*at == "DispatchPendingMessages") dispatches += 1;
      if (StartsWith(*at, "DispatchPendingMessages x")) {
        // A run of dispatches is folded into one entry, with the count from character 25 on, after
        // the 23 letters of the name and " x". An input splits a run: x500, > KeyDown, x500 adds
        // up to 1000.
        dispatches += std::stoi(at->substr(25));
      }
    }
    return dispatches;
  }

  // The cursor and the IME status window are as they were before the run.
  void ExpectRestored() const {
    // Load's ShowCursor(0) and Unload's ShowCursor(1) must cancel out; a run that ends before
    // either call also leaves 0.
    EXPECT_EQ(world.CursorDisplayCount, 0);
    EXPECT_TRUE(world.ImeStatusOpen);
  }
};

class Saver : public ::testing::Test, public SaverRun {};

TEST_F(Saver, SecondInstanceEndsBeforeItChangesAnything) {
  world.PreviousInstance = true;
  world.Arguments = "/S";
  const Fake::RunEnd end = RunSaver();
  // Load has no return after EndProgramNow, so the log can stop here only if that call ends the
  // run. /S shows that the instance check comes before the command line.
  EXPECT_EQ(world.Log, (Strings{"PreviousInstanceRunning", "EndProgramNow"}));
  EXPECT_TRUE(end.EndedByEndProgramNow);
  EXPECT_EQ(world.UnloadEvents, 0);
  ExpectRestored();
}

TEST_F(Saver, OtherCommandLineUnloadsWithoutShowingTheWindow) {
  world.Arguments = "/c";
  const Fake::RunEnd end = RunSaver();
  // The cursor is hidden before the command line is read, so even this short run depends on Unload
  // to show it again. The holder is measured twice, for the width and then the height.
  EXPECT_EQ(world.Log, (Strings{"PreviousInstanceRunning",
                                "GetCursorPos",
                                "GetHolderSize(PicImg 1)",
                                "GetScreenSizeTwips",
                                "GetHolderSize(PicImg 1)",
                                "GetScreenSizeTwips",
                                "ShowCursor(0)",
                                "GetCommandArguments",
                                "UnloadFormWindow",
                                "> Unload",
                                "ImmGetDefaultIMEWnd(0)",
                                OpenIme,
                                "ShowCursor(1)"}));
  EXPECT_TRUE(end.LoadReturned);
  EXPECT_TRUE(world.WindowDestroyed);
  EXPECT_EQ(world.UnloadEvents, 1);
  ExpectRestored();
  EXPECT_EQ(world.PixelAt(0, 0), Fake::World::DesktopColour);
}

TEST_F(Saver, SaverRunsOnePassAfterAKeyInTheFirstWait) {
  world.Arguments = "/S";
  // KeyDown just sets EndRequested, which the loop tests at the end of a pass. The rest of the
  // first wait, the erase and the gap therefore still follow in the log.
  world.At(500, KeyPress(65));
  const Fake::RunEnd end = RunSaver();
  EXPECT_EQ(world.Log,
            (Strings{"PreviousInstanceRunning",
                     "GetCursorPos",
                     "GetHolderSize(PicImg 1)",
                     "GetScreenSizeTwips",
                     "GetHolderSize(PicImg 1)",
                     "GetScreenSizeTwips",
                     "ShowCursor(0)",
                     "GetCommandArguments",
                     "SetWindowMaximized(2)",
                     "ShowFormWindow",
                     "GetWindowHandle",
                     "SetWindowPos(0x10040, -1, 0, 0, 0, 0, 0x43)",
                     "ImmGetDefaultIMEWnd(0)",
                     CloseIme,
                     "ReseedRandomFromClock",
                     "NextRandom",
                     "ReseedRandomFromClock",
                     "NextRandom",
                     "ReseedRandomFromClock",
                     "NextRandom",
                     "GetHolderPicture(PicImg 0)",
                     "DrawPicture(PicImg 0, 0, 0, 0xcc0020)",
                     "DispatchPendingMessages x500",
                     "> KeyDown",
                     "DispatchPendingMessages x500",
                     "GetHolderPicture(PicBlack)",
                     "DrawPicture(PicBlack, 0, 0, 0xcc0020)",
                     // The gap's 1000, then the one at the end of the pass.
                     "DispatchPendingMessages x1001",
                     "UnloadFormWindow",
                     "> Unload",
                     "ImmGetDefaultIMEWnd(0)",
                     OpenIme,
                     "ShowCursor(1)"}));
  EXPECT_TRUE(end.LoadReturned);
  EXPECT_EQ(world.UnloadEvents, 1);
  EXPECT_TRUE(world.WindowTopmost);
  EXPECT_EQ(world.WindowState, 2);
  ExpectRestored();
}

TEST_F(Saver, PoseLiesOnBlackAndTheEraseLeavesTheScreenBlack) {
  // Used in the order left, top, pose. floor(2 * 0.75) is 1, which picks PicImg 1.
  world.RandomValues = {0.5f, 0.25f, 0.75f};
  world.At(0, KeyPress(13));
  std::vector<std::uint32_t> whilePoseShown;
  world.AfterDraw = [&](const std::string& holder, std::int32_t, std::int32_t) {
    // Copies the screen right after the pose is drawn, as the erase has covered it by the time the
    // run ends.
    if (holder == "PicImg 1") whilePoseShown = world.Screen;
  };
  RunSaver();
  // floor(760 * 0.5) and floor(368 * 0.25) on a 1024 x 768 screen.
  ASSERT_TRUE(Logged("DrawPicture(PicImg 1, 380, 92, 0xcc0020)"));
  // Stops here if the pose was not drawn, since the loop below indexes the copy.
  ASSERT_FALSE(whilePoseShown.empty());
  for (std::int32_t y = 0; y < 768; ++y) {
    for (std::int32_t x = 0; x < 1024; ++x) {
      const bool inPose = x >= 380 && x < 380 + Fake::PictureWidth &&
                          y >= 92 && y < 92 + Fake::PictureHeight;
      ASSERT_EQ(whilePoseShown[static_cast<std::size_t>(y * 1024 + x)],
                inPose ? Fake::Pose1Colour : 0u)
          << x << "," << y;
      ASSERT_EQ(world.PixelAt(x, y), 0u) << x << "," << y;
    }
  }
}

// The bounds are 200 - 265 = -65 and 300 - 401 = -101, so the counts are -64 and -100. With r just
// below 1, rounding down gives exactly those values as the position.
TEST_F(Saver, PoseOnATinyScreenIsCutOffAtTheEdges) {
  world.ScreenWidthPixels = 200;
  world.ScreenHeightPixels = 300;
  world.RandomValues = {JustBelowOne, JustBelowOne, 0};
  world.At(0, KeyPress(13));
  // Stays -1 if PicImg 0 is not drawn, which no pixel count can equal.
  int posePixels = -1;
  world.AfterDraw = [&](const std::string& holder, std::int32_t, std::int32_t) {
    if (holder != "PicImg 0") return;
    posePixels = static_cast<int>(std::count(
        world.Screen.begin(), world.Screen.end(), Fake::Pose0Colour));
  };
  RunSaver();
  ASSERT_TRUE(Logged("DrawPicture(PicImg 0, -64, -100, 0xcc0020)"));
  // Columns -64..199 and rows -100..292 of the pose; only x, y >= 0 show.
  EXPECT_EQ(posePixels, 200 * 293);
  // The last visible corner of the pose, black again after the erase.
  EXPECT_EQ(world.PixelAt(199, 292), 0u);
}

// The close request ends the run inside a dispatch, so Load does not return and the pose is not
// erased. Unload must still come, and once only, to restore the cursor and the IME window.
TEST_F(Saver, CloseFromThePlatformUnloadsOnceAndExitsNormally) {
  world.At(500, Fake::CloseRequest());
  const Fake::RunEnd end = RunSaver();
  EXPECT_FALSE(end.LoadReturned);
  EXPECT_EQ(end.ExitCode, 0);
  EXPECT_EQ(world.UnloadEvents, 1);
  ExpectRestored();
  const auto close = std::find(world.Log.begin(), world.Log.end(), "> Close");
  ASSERT_NE(close, world.Log.end());
  EXPECT_EQ(Strings(close + 1, world.Log.end()),
            (Strings{"UnloadFormWindow", "> Unload", "ImmGetDefaultIMEWnd(0)",
                     OpenIme, "ShowCursor(1)"}));
}

// --- the command line ---

struct CommandLineCase {
  std::string Arguments;
  bool Runs;
};

class CommandLine : public ::testing::TestWithParam<CommandLineCase>,
                    public SaverRun {};

// The first two characters decide, in either case, and what follows them is ignored. Unload is
// raised once whether or not the window was shown.
TEST_P(CommandLine, OnlySlashSRunsTheSaver) {
  world.Arguments = GetParam().Arguments;
  // Ends the runs that do start; the others return from Load before dispatching anything.
  world.At(0, KeyPress(32));
  RunSaver();
  EXPECT_EQ(Logged("ShowFormWindow"), GetParam().Runs);
  EXPECT_EQ(world.UnloadEvents, 1);
  ExpectRestored();
}

// A leading blank counts as a character here; on X11, KeepCommandLine has stripped it before. The
// case with an embedded null passes its length, 3, or the string would end after the slash.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandLine,
    ::testing::Values(
        CommandLineCase{"/s", true}, CommandLineCase{"/S", true},
        CommandLineCase{"/sfoo", true}, CommandLineCase{"/S 99", true},
        CommandLineCase{"/s" + std::string(100000, '\xff'), true},
        CommandLineCase{"", false}, CommandLineCase{"/", false},
        CommandLineCase{"s", false}, CommandLineCase{"-s", false},
        CommandLineCase{" /s", false}, CommandLineCase{"/c", false},
        CommandLineCase{"/p 1234", false}, CommandLineCase{"/a", false},
        CommandLineCase{std::string("/\0S", 3), false},
        CommandLineCase{std::string(100000, '\xff'), false},
        // Full-width slash and s: not the ASCII letters.
        CommandLineCase{"\xef\xbc\x8f\xef\xbd\x93", false}));

// --- placement ---

struct PlacementCase {
  // Given in twips rather than pixels so that a row can produce half pixels: 15367.5 / 15 - 265 =
  // 759.5.
  float ScreenWidthTwips;
  float ScreenHeightTwips;
  float rX;
  float rY;
  std::int32_t PoseX;
  std::int32_t PoseY;
};

class Placement : public ::testing::TestWithParam<PlacementCase>,
                  public SaverRun {};

TEST_P(Placement, PoseLiesWithinTheBoundsOfTheHolder) {
  const PlacementCase& c = GetParam();
  world.ScreenTwips = Platform::SizeF{c.ScreenWidthTwips, c.ScreenHeightTwips};
  // The third value, 0, fixes the pose at PicImg 0, the holder named in the expected entry.
  world.RandomValues = {c.rX, c.rY, 0};
  world.At(0, KeyPress(13));
  RunSaver();
  EXPECT_TRUE(Logged("DrawPicture(PicImg 0, " + std::to_string(c.PoseX) +
                     ", " + std::to_string(c.PoseY) + ", 0xcc0020)"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, Placement,
    ::testing::Values(
        // 1024 x 768: the largest positions are 759 and 367.
        PlacementCase{15360, 11520, 0, 0, 0, 0},
        PlacementCase{15360, 11520, JustBelowOne, JustBelowOne, 759, 367},
        // Differences of 759.5 and 367.5, then 758.5 and 366.5: ties go to
        // the even neighbour.
        PlacementCase{15367.5f, 11527.5f, JustBelowOne, JustBelowOne, 760, 368},
        PlacementCase{15352.5f, 11512.5f, JustBelowOne, JustBelowOne, 758, 366},
        // 200 x 300 is smaller than the holder: negative counts, positions
        // from the largest bound plus one up to 0, never clamped.
        PlacementCase{3000, 4500, 0, 0, 0, 0},
        PlacementCase{3000, 4500, 0.5f, 0.5f, -32, -50},
        PlacementCase{3000, 4500, JustBelowOne, JustBelowOne, -64, -100},
        // 264 x 400: a count of 0 always gives the lower bound.
        PlacementCase{3960, 6000, JustBelowOne, JustBelowOne, 0, 0}));

struct PoseChoiceCase {
  float r;
  std::string Holder;
};

class PoseChoice : public ::testing::TestWithParam<PoseChoiceCase>,
                   public SaverRun {};

// The index is floor(2 * r): 0.49999997 gives 0 and 0.5 gives 1. The two zeros before it keep the
// position at 0, 0.
TEST_P(PoseChoice, HalfwaySplitsTheTwoPoses) {
  world.RandomValues = {0, 0, GetParam().r};
  world.At(0, KeyPress(13));
  RunSaver();
  EXPECT_TRUE(Logged("GetHolderPicture(" + GetParam().Holder + ")"));
}

INSTANTIATE_TEST_SUITE_P(Table, PoseChoice,
                         ::testing::Values(PoseChoiceCase{0, "PicImg 0"},
                                           PoseChoiceCase{0.49999997f,
                                                          "PicImg 0"},
                                           PoseChoiceCase{0.5f, "PicImg 1"},
                                           PoseChoiceCase{JustBelowOne,
                                                          "PicImg 1"}));

// --- the two waits ---

struct WaitCase {
  std::int32_t StartTick;
  // Milliseconds between one clock reading and the next.
  std::int32_t TickStep;
  int DispatchesWhileShown;
  int DispatchesInGapAndAfter;
};

class Waits : public ::testing::TestWithParam<WaitCase>, public SaverRun {};

// With a step of 500 the wait starts at 0, dispatches after the readings 500 and 1000, and ends on
// 1500: two dispatches. The gap makes two more, plus the one that closes the pass.
TEST_P(Waits, EndOnTheFirstReadingMoreThan1000msOn) {
  world.StartTick = GetParam().StartTick;
  world.TickStep = GetParam().TickStep;
  // With a step of 1001 neither wait dispatches, so the key arrives in the dispatch at the end of
  // the pass and still holds the run to one pose.
  world.At(0, KeyPress(13));
  RunSaver();
  EXPECT_EQ(PosesDrawn(), 1);
  // Fetching PicBlack is the first step after the wait, so its entry closes the count.
  EXPECT_EQ(DispatchesBetween("DrawPicture(PicImg", "GetHolderPicture"),
            GetParam().DispatchesWhileShown);
  EXPECT_EQ(DispatchesBetween("DrawPicture(PicBlack", "UnloadFormWindow"),
            GetParam().DispatchesInGapAndAfter);
}

// Each gap count includes the one dispatch at the end of the pass.
INSTANTIATE_TEST_SUITE_P(
    Table, Waits,
    ::testing::Values(WaitCase{0, 1, 1000, 1001},
                      // Readings 1000 ms after the start do not end a wait.
                      WaitCase{0, 500, 2, 3}, WaitCase{0, 1000, 1, 2},
                      // The first fresh reading ends it: no dispatch.
                      WaitCase{0, 1001, 0, 1},
                      // The counter wraps inside the first wait: past the
                      // largest signed value, and past the largest unsigned.
                      WaitCase{INT32_MAX - 500, 1, 1000, 1001},
                      WaitCase{-500, 1, 1000, 1001}));

// --- end requests ---

struct EndRequestCase {
  const char* Name;
  // Times in milliseconds, each with the input that falls due then.
  std::vector<std::pair<std::int64_t, Fake::Input>> Inputs;
  int Passes;
};

class EndRequest : public ::testing::TestWithParam<EndRequestCase>,
                   public SaverRun {};

// A movement counts only if it differs from the cursor position read at the start of Load, here
// 100, 200. Once set, the request stays: moving back does not clear it. A key at 2004 ms comes
// after the first pass has tested the request, so a second pose is drawn.
TEST_P(EndRequest, TakesEffectAtTheEndOfTheRunningPass) {
  world.Cursor = {100, 200};
  for (auto& [at, input] : GetParam().Inputs) world.At(at, input);
  // Ends the second pass if nothing before did.
  world.At(3000, KeyPress(27));
  const Fake::RunEnd end = RunSaver();
  EXPECT_EQ(PosesDrawn(), GetParam().Passes);
  EXPECT_TRUE(end.LoadReturned);
  EXPECT_EQ(world.UnloadEvents, 1);
  ExpectRestored();
  // Every pose that was drawn was erased.
  EXPECT_EQ(world.PixelAt(0, 0), 0u);
}

// With readings 1 ms apart a pass dispatches from 1 ms to 2003 ms, the last
// time at the end of the pass.
INSTANTIATE_TEST_SUITE_P(
    Table, EndRequest,
    ::testing::Values(
        EndRequestCase{"MoveToTheStartPosition", {{10, PointerAt(100, 200)}}, 2},
        EndRequestCase{"MoveOnePixelInX", {{10, PointerAt(101, 200)}}, 1},
        EndRequestCase{"MoveOnePixelInY", {{10, PointerAt(100, 199)}}, 1},
        EndRequestCase{"MoveAwayAndBack",
                       {{10, PointerAt(99, 200)}, {20, PointerAt(100, 200)}},
                       1},
        EndRequestCase{"AnyKey", {{10, KeyPress(0, 7)}}, 1},
        EndRequestCase{"AnyButton", {{10, ButtonPress(4, 100, 200)}}, 1},
        EndRequestCase{"KeyInTheGap", {{1500, KeyPress(65)}}, 1},
        EndRequestCase{"KeyInTheLastDispatchOfThePass",
                       {{2003, KeyPress(65)}},
                       1},
        EndRequestCase{"KeyJustAfterThePass", {{2004, KeyPress(65)}}, 2}),
    [](const ::testing::TestParamInfo<EndRequestCase>& row) {
      // GoogleTest takes only letters, digits and underscores here, and the names must differ.
      return std::string(row.param.Name);
    });

// --- window utilities ---

struct TopmostCase {
  std::int16_t Mode;
  // 7 stands out from the 0 given for other modes, so it shows whether the call's own result comes
  // back.
  std::int32_t SetWindowPosGives;
  Strings Calls;
  std::int32_t Result;
};

class Topmost : public ::testing::TestWithParam<TopmostCase>, public SaverRun {};

TEST_P(Topmost, OnlyModes0And1PlaceTheWindow) {
  const TopmostCase& c = GetParam();
  world.SetWindowPosResult = c.SetWindowPosGives;
  // No row expects -99, so the check fails if the callback does not run.
  std::int32_t result = -99;
  world.WithForm(Fake::TestFormDescription(), [&](Platform::Form& window) {
    result = Module1::SetFormTopmost(window, c.Mode);
  });
  EXPECT_EQ(world.Log, c.Calls);
  EXPECT_EQ(result, c.Result);
}

// The handle is fetched before the mode is tested, so it is logged for modes 2 and -1 too.
INSTANTIATE_TEST_SUITE_P(
    Table, Topmost,
    ::testing::Values(
        TopmostCase{0,
                    7,
                    {"GetWindowHandle",
                     "SetWindowPos(0x10040, -2, 0, 0, 0, 0, 0x43)"},
                    7},
        // A failed call's 0 is passed back like any other result.
        TopmostCase{1,
                    0,
                    {"GetWindowHandle",
                     "SetWindowPos(0x10040, -1, 0, 0, 0, 0, 0x43)"},
                    0},
        TopmostCase{2, 7, {"GetWindowHandle"}, 0},
        TopmostCase{-1, 7, {"GetWindowHandle"}, 0}));

struct ImeCase {
  std::int32_t ImeWindow;
  std::string Arguments;
  Strings Messages;
};

class ImeStatusWindow : public ::testing::TestWithParam<ImeCase>,
                        public SaverRun {};

// The handle is passed on without a test for 0, and the messages are compared in the order sent:
// close after the window is shown, open at unload.
TEST_P(ImeStatusWindow, EveryCallSendsOneMessageEvenToHandle0) {
  world.ImeWindowHandle = GetParam().ImeWindow;
  world.Arguments = GetParam().Arguments;
  world.At(0, KeyPress(13));
  RunSaver();
  Strings messages;
  for (const std::string& entry : world.Log) {
    if (StartsWith(entry, "SendMessageA")) messages.push_back(entry);
  }
  EXPECT_EQ(messages, GetParam().Messages);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ImeStatusWindow,
    ::testing::Values(
        ImeCase{0x5150, "/s", {CloseIme, OpenIme}},
        // Opened at unload although nothing closed it.
        ImeCase{0x5150, "/c", {OpenIme}},
        ImeCase{0,
                "/s",
                {"SendMessageA(0x0, 0x283, 0x21, 0)",
                 "SendMessageA(0x0, 0x283, 0x22, 0)"}}));

}  // namespace
