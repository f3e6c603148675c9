"""A Wine prefix that the Windows saver's tests share: made once, then
lent to one test at a time, then removed.

    /usr/bin/python3 wineprefix.py create PREFIX [--unmanaged]
    /usr/bin/python3 wineprefix.py run PREFIX -- COMMAND [ARGS...]
    /usr/bin/python3 wineprefix.py remove PREFIX

run gives COMMAND WINEPREFIX=PREFIX, WINEDEBUG=-all and
WINEDLLOVERRIDES="mscoree,mshtml=" (no installer dialogs), and gives back
its exit code once every Wine process it left behind has ended. create
makes Wine's default prefix, as a new user has it; --unmanaged tunes it for
displays without a window manager.
"""

import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(
    os.path.abspath(__file__))), "e2e"))

from saverharness import Xvfb  # noqa: E402

TIMEOUT_S = 240


def wine_environment(prefix, display_environment):
    return dict(display_environment, WINEPREFIX=os.path.abspath(prefix),
                WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")


def run(env, *command):
    subprocess.run(command, env=env, check=True, timeout=TIMEOUT_S,
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)


def create(prefix, unmanaged):
    shutil.rmtree(prefix, ignore_errors=True)
    with Xvfb(640, 480) as xvfb:
        env = wine_environment(prefix, xvfb.environment())
        run(env, "wineboot", "-i")
        run(env, "wineserver", "-w")
        if unmanaged:
            # Without a window manager, Wine would wait two seconds for one
            # to withdraw every closing window that it lets a manager
            # handle; unmanaged, a window closes at once, as on Windows.
            run(env, "wine", "reg", "add",
                "HKCU\\Software\\Wine\\X11 Driver",
                "/v", "Managed", "/d", "N", "/f")
            run(env, "wineserver", "-w")


def end_wine_processes(env):
    """Ends whatever still runs in the prefix; it reports a failure when
    nothing did."""
    subprocess.run(["wineserver", "-k"], env=env, timeout=TIMEOUT_S)
    run(env, "wineserver", "-w")


def run_in_prefix(prefix, command):
    """A test's Wine processes (the desktop among them) live on the test's
    own X server; ending them with the test keeps the next test's server
    from waiting on them."""
    env = wine_environment(prefix, os.environ)
    try:
        return subprocess.run(command, env=env).returncode
    finally:
        end_wine_processes(env)


def remove(prefix):
    if os.path.isdir(prefix):
        end_wine_processes(wine_environment(prefix, os.environ))
    shutil.rmtree(prefix, ignore_errors=True)


def main(argv):
    if argv[:1] == ["create"] and len(argv) in (2, 3):
        if len(argv) == 3 and argv[2] != "--unmanaged":
            print(__doc__, file=sys.stderr)
            return 2
        create(argv[1], unmanaged=len(argv) == 3)
        return 0
    if len(argv) == 2 and argv[0] == "remove":
        remove(argv[1])
        return 0
    if len(argv) > 3 and argv[0] == "run" and argv[2] == "--":
        return run_in_prefix(argv[1], argv[3:])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
