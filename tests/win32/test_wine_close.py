#!/usr/bin/python3
"""The Windows saver's answer to a close from the platform, under Wine: the
same command line as tests/e2e/test_saver.py.

    test_wine_close.py --command "wine gorvix104.scr" --start-allowance S
    test_wine_close.py --list
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(
    os.path.abspath(__file__))), "e2e"))

import saverexpectations as expect  # noqa: E402
import test_saver  # noqa: E402


class PlatformCloseTest(test_saver.SaverCase):

    def test_alt_f4_ends_it_at_once_with_exit_code_0(self):
        program = self.launch()
        pose = self.wait_for_first_pose(program)
        self.input.key("alt+F4")
        self.assert_ends(program, self.end_bound())
        # Without waiting for the pass: its erase and its gap still lay
        # more than a wait ahead.
        self.assertLess(program.ended - pose.sent, expect.WAIT_S)
        self.assert_desktop_back()


if __name__ == "__main__":
    sys.exit(test_saver.main((PlatformCloseTest,), __doc__.splitlines()[0]))
