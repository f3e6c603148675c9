#!/usr/bin/python3
"""End-to-end tests of the saver as a user meets it, for any way of
starting it: each test runs it on an Xvfb of its own, reads the screen back
and sends real input.

    test_saver.py --command "build/linux/gorvix104" [--start-allowance S]
                  [--end-allowance S] [--window-manager openbox]
                  [TEST_NAME ...]
    test_saver.py --list
"""

import argparse
import shlex
import signal
import sys
import time
import unittest

import saverexpectations as expect
import saverharness as harness

# Set from the command line.
COMMAND = []
START_ALLOWANCE_S = 0.0
END_ALLOWANCE_S = 0.0
# A window manager to run on each test's display first, or none.
WINDOW_MANAGER = []


class SaverCase(unittest.TestCase):
    """A saver on a screen of its own, and what a test needs to watch it."""

    WIDTH, HEIGHT = 1024, 768
    # Further screens of the display, as "WIDTHxHEIGHTxDEPTH".
    MORE_SCREENS = ()

    def setUp(self):
        self.xvfb = harness.Xvfb(self.WIDTH, self.HEIGHT,
                                 more_screens=self.MORE_SCREENS)
        self.addCleanup(self.xvfb.stop)
        self.x = harness.XConnection(self.xvfb.display)
        self.addCleanup(self.x.close)
        if WINDOW_MANAGER:
            manager = harness.WindowManager(WINDOW_MANAGER, self.xvfb)
            self.addCleanup(manager.stop)
        self.input = harness.Input(self.xvfb)
        self.poses = expect.poses()
        self.x_range, self.y_range = expect.pose_ranges(self.WIDTH,
                                                        self.HEIGHT)
        self.desktop = self.frame().rows

    def launch(self, args=expect.SAVER_ARGUMENTS):
        program = harness.Program(COMMAND, args, self.xvfb)
        self.addCleanup(program.stop)
        return program

    def frame(self):
        return harness.Frame(self.x)

    def screen_state(self, frame):
        """The screen as the saver may show it: "black", or (picture, x, y)
        for one pose on black; None for anything else."""
        if frame.all_black():
            return "black"
        return frame.find(self.poses, self.x_range, self.y_range)

    def wait_for(self, condition, timeout, what):
        """The first frame for which condition holds."""
        deadline = time.monotonic() + timeout
        while True:
            frame = self.frame()
            if condition(frame):
                return frame
            if time.monotonic() > deadline:
                self.fail(f"no {what} within {timeout:.1f} s")

    def wait_for_first_pose(self, program):
        """A frame of the first pose; the screen is the saver's from the
        moment it is covered on."""
        self.wait_for(lambda f: self.screen_state(f) is not None,
                      expect.PROMPT_EXIT_S + START_ALLOWANCE_S,
                      "screen covered by the saver")
        phases = self.follow_screen(1, expect.FIRST_POSE_WITHIN_S
                                    + expect.MARGIN_S + START_ALLOWANCE_S)
        self.assertTrue(program.running())
        return phases[-1][1]

    def follow_screen(self, pose_count, timeout):
        """Reads the screen until pose_count poses have come up, each frame
        the saver's. Gives the runs of alike frames in order, each as
        [state, first frame, last frame]."""
        phases = []
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            frame = self.frame()
            state = self.screen_state(frame)
            if state is None:
                self.fail("the screen shows something other than black "
                          f"with at most one pose of {expect.PICTURE_SIZE} "
                          f"in x {self.x_range}, y {self.y_range}")
            if phases and phases[-1][0] == state:
                phases[-1][2] = frame
                continue
            phases.append([state, frame, frame])
            if sum(phase[0] != "black" for phase in phases) == pose_count:
                return phases
        self.fail(f"not {pose_count} poses within {timeout:.1f} s")

    def cycle_timeout(self, passes):
        return passes * 2 * (expect.WAIT_S + expect.MARGIN_S)

    def end_bound(self):
        """How soon after an input the saver must have ended."""
        return expect.END_BOUND_S + expect.MARGIN_S + END_ALLOWANCE_S

    def assert_ends(self, program, within, code=0):
        self.assertEqual(program.wait_exit(within), code,
                         f"the saver did not end with {code} in {within} s")

    def assert_desktop_back(self):
        self.wait_for(lambda f: f.rows == self.desktop, expect.MARGIN_S,
                      "desktop again after the saver's end")
        self.assertTrue(self.x.cursor_visible(), "the cursor is still hidden")

    def end_with_key(self, program):
        self.input.key()
        self.assert_ends(program, self.end_bound())


def move_one_pixel(test):
    x, y = test.x.query_pointer()
    test.input.move_to(x + 1, y)


# Each asks the saver to end.
ENDING_INPUTS = {
    "key": lambda test: test.input.key("a"),
    "mouse_button": lambda test: test.input.click(1),
    "one_pixel_move": move_one_pixel,
}


class SaverTest(SaverCase):

    def test_covers_the_screen_and_shows_one_pose_at_a_time(self):
        program = self.launch()
        self.wait_for_first_pose(program)
        self.assertFalse(self.x.cursor_visible(),
                         "the cursor shows over the saver")
        phases = self.follow_screen(3, self.cycle_timeout(3))
        states = [phase[0] for phase in phases]
        self.assertEqual(states[1::2], ["black"] * (len(states) // 2),
                         "a pose followed another without a black gap")
        # Each phase but the first and the last was seen whole: it began
        # after the last frame before it was sent and ended before the
        # first frame after it came back.
        for before, phase, after in zip(phases, phases[1:], phases[2:]):
            self.assertGreater(after[1].received - before[2].sent,
                               expect.WAIT_S,
                               f"{phase[0]} lasted a second or less")
        self.end_with_key(program)
        self.assert_desktop_back()

    def check_input_ends_it(self, send):
        program = self.launch()
        pose = self.wait_for_first_pose(program)
        send(self)
        sent = time.monotonic()
        self.assert_ends(program, self.end_bound())
        self.assertLessEqual(program.ended - sent, self.end_bound())
        # The running pass still erased the pose and waited its gap.
        self.assertGreater(program.ended - pose.sent, expect.WAIT_S)
        self.assert_desktop_back()

    def test_pointer_report_at_the_start_position_does_not_end_it(self):
        program = self.launch()
        self.wait_for_first_pose(program)
        self.input.move_to(*self.x.query_pointer())
        # A whole pass with its end test, and the next pose is up.
        self.follow_screen(2, self.cycle_timeout(2))
        self.assertTrue(program.running())
        self.end_with_key(program)

    def test_other_command_lines_end_at_once_without_a_window(self):
        self.x.watch_maps()
        for args in expect.NON_SAVER_ARGUMENTS:
            with self.subTest(args=args):
                program = self.launch(args)
                self.assert_ends(program,
                                 expect.PROMPT_EXIT_S + START_ALLOWANCE_S)
                self.assertEqual(self.x.mapped_windows(), [])
                self.assert_desktop_back()

    def test_second_instance_ends_at_once_while_the_first_runs(self):
        first = self.launch()
        self.wait_for_first_pose(first)
        self.x.watch_maps()
        second = self.launch()
        self.assert_ends(second, expect.PROMPT_EXIT_S + START_ALLOWANCE_S)
        self.assertEqual(self.x.mapped_windows(), [])
        self.follow_screen(2, self.cycle_timeout(2))
        self.assertTrue(first.running())
        # Killed, the first leaves no mark behind: a new one runs.
        first.signal(signal.SIGKILL)
        self.assert_ends(first, expect.PROMPT_EXIT_S, -signal.SIGKILL)
        third = self.launch()
        self.wait_for_first_pose(third)
        self.end_with_key(third)

    def test_copies_started_together_never_both_run(self):
        for round_number in range(3):
            with self.subTest(round=round_number):
                copies = [self.launch() for _ in range(3)]
                harness.poll_until(
                    lambda: sum(not c.running() for c in copies) == 2,
                    expect.PROMPT_EXIT_S + START_ALLOWANCE_S)
                running = [c for c in copies if c.running()]
                self.assertEqual(len(running), 1)
                self.assertEqual([c.process.returncode for c in copies
                                  if not c.running()], [0, 0])
                self.wait_for_first_pose(running[0])
                self.end_with_key(running[0])
                self.assert_desktop_back()


for input_name, send_input in ENDING_INPUTS.items():
    setattr(SaverTest, f"test_{input_name}_ends_it_within_the_bound",
            lambda test, send=send_input: test.check_input_ends_it(send))


class SmallScreenTest(SaverCase):
    WIDTH, HEIGHT = 200, 300

    def test_runs_with_the_pose_cut_off_at_the_edges(self):
        program = self.launch()
        _, x, y = self.screen_state(self.wait_for_first_pose(program))
        self.assertTrue(x < 0 or x + expect.PICTURE_SIZE[0] > self.WIDTH)
        self.follow_screen(2, self.cycle_timeout(2))
        self.end_with_key(program)
        self.assert_desktop_back()


def main(cases, description):
    """Runs the named tests of cases, or all of them; --list names them."""
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--command", help="how to start the saver")
    parser.add_argument("--start-allowance", type=float, default=0.0,
                        help="seconds a slow launcher may add to a start")
    parser.add_argument("--end-allowance", type=float, default=0.0,
                        help="seconds a launcher may add to an end")
    parser.add_argument("--window-manager", default="",
                        help="a window manager to run on each display")
    parser.add_argument("--list", action="store_true")
    options, tests = parser.parse_known_args()
    loader = unittest.TestLoader()
    names = [f"{case.__name__}.{name}" for case in cases
             for name in loader.getTestCaseNames(case)]
    if options.list:
        print("\n".join(names))
        return 0
    if not options.command:
        parser.error("--command is needed")
    global COMMAND, START_ALLOWANCE_S, END_ALLOWANCE_S, WINDOW_MANAGER
    COMMAND = shlex.split(options.command)
    START_ALLOWANCE_S = options.start_allowance
    END_ALLOWANCE_S = options.end_allowance
    WINDOW_MANAGER = shlex.split(options.window_manager)
    module = sys.modules[cases[0].__module__]
    suite = loader.loadTestsFromNames(tests or names, module)
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main((SaverTest, SmallScreenTest), __doc__.splitlines()[0]))
