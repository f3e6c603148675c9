#!/usr/bin/python3
"""How the X11 build meets a close request, a missing display or one
without TrueColor, a server that goes away, other clients that grab the
input, unmap, destroy or cover its window, a pointer on another screen and
a screen that changes its size.

    test_x11_faults.py --command build/linux/gorvix104
                       --self-raising-window build/.../x11_self_raising_window
                       [TEST_NAME ...]
    test_x11_faults.py --list
"""

import argparse
import os
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "e2e"))

import saverexpectations as expect  # noqa: E402
import saverharness as harness  # noqa: E402
import test_saver  # noqa: E402

# Set from the command line: the helper program that keeps raising a window
# of its own over everything else.
SELF_RAISING_WINDOW = ""

# How long another client holds the keyboard from the saver's start.
OTHER_GRAB_S = 5
# The raise war's length, and the saver's raises in it at its pace of one
# in 100 ms at most, with room to spare.
RAISE_WAR_S = 5
MOST_RAISES_IN_THE_WAR = 100


def wait_until_covered(test):
    """Until the screen is the saver's again: black with at most a pose."""
    test.wait_for(lambda frame: test.screen_state(frame) is not None,
                  expect.MARGIN_S, "screen covered by the saver again")


class NoDisplayTest(unittest.TestCase):

    def test_no_display_gives_one_line_and_a_failure(self):
        unused_display = ":" + str(os.getpid() % 1000 + 7000)
        for display in (None, unused_display):
            with self.subTest(display=display):
                env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
                if display is not None:
                    env["DISPLAY"] = display
                run = subprocess.run(
                    test_saver.COMMAND + expect.SAVER_ARGUMENTS, env=env,
                    capture_output=True, text=True,
                    timeout=expect.PROMPT_EXIT_S)
                self.assertNotEqual(run.returncode, 0)
                self.assertEqual(len(run.stderr.splitlines()), 1, run.stderr)
                self.assertTrue(run.stderr.startswith("gorvix104: "))


class OtherVisualTest(unittest.TestCase):

    def test_display_without_truecolor_gives_one_line_and_exit_code_1(self):
        # Depth 8: the default visual is PseudoColor.
        with harness.Xvfb(640, 480, depth=8) as xvfb:
            keeper = harness.XConnection(xvfb.display)
            self.addCleanup(keeper.close)
            for args in [expect.SAVER_ARGUMENTS] + expect.NON_SAVER_ARGUMENTS:
                with self.subTest(args=args):
                    run = subprocess.run(
                        test_saver.COMMAND + args, env=xvfb.environment(),
                        capture_output=True, text=True,
                        timeout=expect.PROMPT_EXIT_S)
                    self.assertEqual(run.returncode, 1)
                    self.assertEqual(len(run.stderr.splitlines()), 1,
                                     run.stderr)
                    self.assertIn("TrueColor", run.stderr)


class X11ProcessTest(test_saver.SaverCase):

    def test_close_request_ends_it_at_once_with_exit_code_0(self):
        for close_signal in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal=close_signal.name):
                program = self.launch()
                self.wait_for_first_pose(program)
                program.signal(close_signal)
                self.assert_ends(program, expect.MARGIN_S)
                self.assert_desktop_back()


    def test_server_going_away_ends_it(self):
        program = self.launch()
        self.wait_for_first_pose(program)
        self.x.close()
        self.xvfb.kill()
        code = program.wait_exit(expect.PROMPT_EXIT_S)
        self.assertIsNotNone(code, "the saver outlived its X server")
        self.assertNotEqual(code, 0)
        message = program.stderr_text()
        self.assertEqual(len(message.splitlines()), 1, message)
        self.assertTrue(message.startswith("gorvix104: "), message)

    def keyboard_taken_by_the_saver(self):
        """Whether the saver holds the keyboard now; a probe that got the
        grab gives it back at once."""
        if self.x.grab_keyboard():
            self.x.ungrab_keyboard()
            return False
        return True

    def input_taken_by_the_saver(self, window):
        """Whether the saver's window has the focus and the saver holds the
        keyboard and the pointer now."""
        if self.x.grab_pointer():
            self.x.ungrab_pointer()
            return False
        return (self.keyboard_taken_by_the_saver()
                and self.x.input_focus() == window)

    def launch_and_find_its_window(self):
        self.x.watch_maps()
        program = self.launch()
        window = harness.poll_until(lambda: self.x.mapped_windows()[:1],
                                    expect.PROMPT_EXIT_S)
        self.assertTrue(window, "the saver mapped no window")
        return program, window[0]

    def test_keyboard_held_elsewhere_leaves_the_pointer_to_end_it(self):
        self.assertTrue(self.x.grab_keyboard())
        program = self.launch()
        self.wait_for_first_pose(program)
        self.follow_screen(2, self.cycle_timeout(2))
        self.assertTrue(program.running())
        self.input.click(1)
        self.assert_ends(program, self.end_bound())

    def test_keyboard_given_back_soon_is_grabbed_then(self):
        self.assertTrue(self.x.grab_keyboard())
        program = self.launch()
        self.wait_for_first_pose(program)
        self.x.ungrab_keyboard()
        self.assertTrue(harness.poll_until(self.keyboard_taken_by_the_saver,
                                           timeout=2.0, interval=0.05))
        self.input.key()
        self.assert_ends(program, self.end_bound())

    def test_keys_after_a_long_grab_elsewhere_reach_the_saver_only(self):
        manager = harness.WindowManager(["openbox"], self.xvfb)
        self.addCleanup(manager.stop)
        typed_file = tempfile.NamedTemporaryFile(prefix="typed-")
        self.addCleanup(typed_file.close)
        terminal = subprocess.Popen(
            ["xterm", "-e", "sh", "-c",
             f"stty raw -echo; exec cat >> {typed_file.name}"],
            env=self.xvfb.environment(), stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(terminal.wait)
        self.addCleanup(terminal.kill)

        def typed():
            with open(typed_file.name, encoding="latin-1") as file:
                return file.read()

        def key_reaches_the_terminal():
            count = len(typed())
            self.input.key("x")
            return harness.poll_until(lambda: len(typed()) > count, 0.5)

        self.assertTrue(harness.poll_until(key_reaches_the_terminal, 10),
                        "the terminal got no key")
        before = len(typed())
        # A grab given back that long after the start is still taken.
        self.assertTrue(self.x.grab_keyboard())
        program = self.launch()
        self.wait_for_first_pose(program)
        time.sleep(max(0.0, program.started + OTHER_GRAB_S - time.monotonic()))
        self.x.ungrab_keyboard()
        self.input.xdotool("key", *"abcde")
        code = program.wait_exit(self.end_bound())
        # Once the saver is gone the window manager gives the terminal the
        # focus again: a key typed now comes after any that it got before.
        self.assertTrue(harness.poll_until(key_reaches_the_terminal, 10),
                        "the terminal got no key after the saver")
        self.assertEqual(typed()[before:].strip("x"), "",
                         "keys went into the covered terminal")
        self.assertEqual(code, 0, "the saver did not end on the keys")

    def test_unmapped_by_another_client_it_shows_again_and_takes_the_input(
            self):
        program, window = self.launch_and_find_its_window()
        self.wait_for_first_pose(program)
        self.input.xdotool("windowunmap", window)
        self.assertTrue(harness.poll_until(
            lambda: self.x.mapped_windows().count(window) == 2,
            expect.MARGIN_S), "not mapped again")
        wait_until_covered(self)
        self.follow_screen(1, self.cycle_timeout(1))
        self.assertTrue(harness.poll_until(
            lambda: self.input_taken_by_the_saver(window), expect.MARGIN_S),
            "the saver did not take the focus and the grabs again")
        self.end_with_key(program)
        self.assert_desktop_back()

    def test_destroyed_by_another_client_it_ends_as_closed(self):
        program, window = self.launch_and_find_its_window()
        self.wait_for_first_pose(program)
        self.input.xdotool("windowclose", window)
        self.assert_ends(program, expect.PROMPT_EXIT_S)
        message = program.stderr_text()
        self.assertLessEqual(len(message.splitlines()), 1, message)
        self.assertNotIn("X Error", message)
        self.assert_desktop_back()

    def test_a_self_raising_window_gets_few_raises_from_it(self):
        raiser = subprocess.Popen(
            [SELF_RAISING_WINDOW], env=self.xvfb.environment(),
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
            stderr=subprocess.DEVNULL, text=True)
        self.addCleanup(raiser.wait)
        self.addCleanup(raiser.kill)
        other_window = int(raiser.stdout.readline())
        program, window = self.launch_and_find_its_window()
        self.x.events.clear()
        counted = time.monotonic()
        while time.monotonic() < counted + RAISE_WAR_S:
            self.x.sync()
            time.sleep(0.05)
        restacked = self.x.configured_windows()
        restacks = restacked.count(window)
        self.assertLessEqual(restacks, MOST_RAISES_IN_THE_WAR,
                             f"{restacks} restacks in {RAISE_WAR_S} s")
        # Both kept at it.
        self.assertGreater(restacks, 0)
        self.assertGreater(restacked.count(other_window), 0)
        self.assertTrue(program.running())
        # The other window gives up: the saver's last raise puts it on top.
        raiser.send_signal(signal.SIGUSR1)
        wait_until_covered(self)
        self.follow_screen(1, self.cycle_timeout(1))
        self.end_with_key(program)


class SecondScreenTest(test_saver.SaverCase):
    """The saver on screen 0 of a display with two screens."""

    MORE_SCREENS = ("640x480x24",)

    def test_pointer_on_the_other_screen_ends_it_only_once_it_comes_over(
            self):
        self.input.move_to(100, 100, screen=1)
        program = self.launch()
        self.wait_for_first_pose(program)
        self.input.move_to(200, 150, screen=1)
        self.follow_screen(2, self.cycle_timeout(2))
        self.assertTrue(program.running())
        self.input.move_to(300, 200, screen=0)
        self.assert_ends(program, self.end_bound())
        self.assert_desktop_back()


class ResizedScreenTest(test_saver.SaverCase):
    """A screen that RandR makes larger and smaller while the saver runs.
    Xvfb offers no size beyond the one it starts with: it starts at the
    largest, and goes to the first size before the saver starts."""

    WIDTH, HEIGHT = 1600, 1200
    SIZES = ((1024, 768), (1600, 1200), (800, 600), (1024, 768))

    def setUp(self):
        super().setUp()
        for width, height in set(self.SIZES):
            mode = f"{width}x{height}"
            if (width, height) != (self.WIDTH, self.HEIGHT):
                self.xrandr("--newmode", mode, "0", *[str(width)] * 4,
                            *[str(height)] * 4)
                self.xrandr("--addmode", "screen", mode)
        self.resize(self.SIZES[0])
        # Inside every size: a smaller screen would move the pointer.
        self.input.move_to(100, 100)
        # The saver computes where its poses may go once, at its start.
        self.x_range, self.y_range = expect.pose_ranges(*self.SIZES[0])
        self.desktop = self.frame().rows

    def xrandr(self, *args):
        subprocess.run(["xrandr", *args], env=self.xvfb.environment(),
                       check=True, timeout=30)

    def resize(self, size):
        self.xrandr("--output", "screen", "--mode", f"{size[0]}x{size[1]}")
        # A new connection learns the new size of the screen.
        self.x.close()
        self.x = harness.XConnection(self.xvfb.display)
        self.addCleanup(self.x.close)
        self.assertEqual((self.x.width, self.x.height), size)

    def test_covers_the_whole_screen_again_after_each_resize(self):
        program = self.launch()
        self.wait_for_first_pose(program)
        for size in self.SIZES[1:]:
            with self.subTest(size=size):
                self.resize(size)
                wait_until_covered(self)
                self.follow_screen(1, self.cycle_timeout(1))
        self.assertTrue(program.running())
        self.end_with_key(program)
        self.assert_desktop_back()


def main():
    global SELF_RAISING_WINDOW
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--self-raising-window", default="")
    options, sys.argv[1:] = parser.parse_known_args()
    SELF_RAISING_WINDOW = options.self_raising_window
    return test_saver.main(
        (NoDisplayTest, OtherVisualTest, X11ProcessTest, SecondScreenTest,
         ResizedScreenTest), __doc__.splitlines()[0])


if __name__ == "__main__":
    sys.exit(main())
